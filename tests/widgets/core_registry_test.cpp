// The widget registry and the layout: identifiers, the common checks and
// their messages, the growth of the table, and the geometry of vertical,
// horizontal and form arrangements, spacings, margins and default widths,
// read back through gwgsiz and the windows' rectangles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/core_support.h"

namespace w = tor::widgets;
using Strings = std::vector<std::string>;

namespace {

// Builds small dialogs and checks the ids, error messages and positions that result. Expected
// positions are computed from the font and screen metrics gathered here, so the tests hold for
// different fonts and screen sizes. The usual order is options, qqdini for the main widget,
// children, checks, and then an OK queued for the loop that qqdfin runs. The last argument of
// qqdini and the layout argument of qqdbas choose the arrangement, and each widget made moves the
// place of the next one.
struct Metrics {
  int lh = wt::line_height();
  int cw = wt::char_width();
  int hs = static_cast<int>(4.0f * static_cast<float>(wt::char_width()));
  // The cast cuts off the fraction: a line height of 15 gives a spacing of 7, not 8.
  int vs = static_cast<int>(0.5f * static_cast<float>(wt::line_height()));
  int width = 20 * wt::char_width();
};

// Selector 1 gives the width and 2 the height; -9 remains if the query writes nothing.
int size_of(int id, int selector) {
  int v = -9;
  qqgatt(id, &v, selector);
  return v;
}

// Ends the open dialog at once (its loop runs one step).
void finish() {
  wt::step([] { qqdsok(); });
  qqdfin();
}

int screen_w() { return host::GetSystemMetrics(host::SM_CXSCREEN); }
int screen_h() { return host::GetSystemMetrics(host::SM_CYSCREEN); }

}  // namespace

TEST(WidgetRegistry, IdentifiersAreConsecutiveFromTheMainWidget) {
  wt::Session session;
  int main = 0, a = 0, base = 0, b = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdlab(main, "a", &a), 0);
  // A base has no text of its own but still takes an id, so the label inside it gets 4.
  ASSERT_EQ(qqdbas(main, 0, &base), 0);
  ASSERT_EQ(qqdlab(base, "b", &b), 0);
  EXPECT_EQ(main, 1);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(base, 3);
  EXPECT_EQ(b, 4);
  finish();
  EXPECT_TRUE(session.messages.texts().empty());
}

TEST(WidgetRegistry, ChecksReportWithTheRoutineNameAndLeaveTheIdAtMinusOne) {
  wt::Session session;
  int id = 0;
  // Nothing is open yet, so each call up to the first comparison must fail, and the messages are
  // expected in the order of the calls.
  EXPECT_EQ(qqdbas(1, 0, &id), 1);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(qqdfin(), 1);
  int value = 0;
  EXPECT_EQ(qqgatt(1, &value, 0), 1);
  int handle = 0;
  EXPECT_EQ(qqgxid(1, &handle), 1);
  EXPECT_EQ(qqdacb(1, 0, 0), 1);
  EXPECT_EQ(session.messages.texts(),
            (Strings{"wgbas: >>>> No call to wgini before!", "wgfin: >>>> No call to wgini!",
                     "gwgatt: >>>> Routine must be used between wgini and wgfin!",
                     "gwgxid: >>>> No call to wgini before!",
                     "swgcb: >>>> Routine must be used between wgini and wgfin!"}));

  session.messages.clear();
  int main = 0, label = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdlab(main, "x", &label), 0);
  struct Bad {
    int parent;
  };
  // The main widget is 1 and the label 2. This tries zero, a negative id, the first id not yet
  // given out, one far beyond it, and a widget that exists but cannot hold children.
  for (int parent : {0, -5, 3, 1000, label}) {
    SCOPED_TRACE(parent);
    // Set back each round, so that the -1 below must have been written by this very call.
    id = 0;
    EXPECT_EQ(qqdbas(parent, 0, &id), 1);
    EXPECT_EQ(id, -1);
  }
  EXPECT_EQ(qqgatt(0, &value, 0), 1);
  EXPECT_EQ(qqgatt(label + 1, &value, 0), 1);
  EXPECT_EQ(qqdacb(main, 0, 0), 1);
  EXPECT_EQ(qqdacb(label, 0, 0), 1);
  EXPECT_EQ(qqdacb2(label, 0), 1);
  EXPECT_EQ(qqdacb3(label, 0), 1);
  // One message for each of the five parents tried; those of the calls after the loop are appended
  // in call order.
  Strings expected(5, "wgbas: >>>> Not allowed parent ID!");
  for (const char* m : {"gwgatt: >>>> Not allowed widget ID!", "gwgatt: >>>> Not allowed widget ID!",
                        "swgcb: >>>> Callbacks cannot be defined for parent widgets!",
                        "swgcb: >>>> Callbacks cannot be defined for label widgets!",
                        "swgcb2: >>>> Widget is not a TABLE widget!", "swgcb3: >>>> Widget is not a DRAW widget!"})
    expected.push_back(m);
  EXPECT_EQ(session.messages.texts(), expected);
  finish();
  // After the dialog: queries of its widgets still work, those that need an
  // open dialog do not.
  session.messages.clear();
  // The handle query only needs some earlier wgini, while qqgatt needs a dialog that is open now.
  // That is why their messages differed before the first dialog too.
  EXPECT_EQ(qqgxid(label, &handle), 0);
  EXPECT_EQ(qqgatt(label, &value, 0), 1);
  EXPECT_EQ(session.messages.texts(), Strings{"gwgatt: >>>> Routine must be used between wgini and wgfin!"});
}

TEST(WidgetRegistry, TheTableGrowsPastItsFirstHundredRecords) {
  wt::Session session;
  int main = 0, first = 0, id = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdlab(main, "first", &first), 0);
  for (int k = 0; k < 250; ++k) ASSERT_EQ(qqdlab(main, "x", &id), 0);
  // The main widget, the first label and 250 more make 252 records.
  EXPECT_EQ(id, 252);
  // The table grows by a hundred at a time: 100, 200, 300. Doubling would have ended at 400.
  EXPECT_EQ(w::g_state->capacity, 300);
  // A widget recorded before the table grew must still be found under its id.
  EXPECT_EQ(wt::text_of(wt::window_of(first)), "first");
  EXPECT_EQ(size_of(id, 2), wt::line_height());
  finish();
}

TEST(WidgetRegistry, MessagesAreCutAt132Characters) {
  wt::Session session;
  std::string long_text(200, 'm');
  qqwgerr(long_text.c_str(), "caller");
  std::string shown = ">>>> " + long_text;
  // The limit of 132 includes the five characters of the arrow prefix, which leaves 127 of the 200
  // letters. The caller's name in front is not counted.
  shown.resize(132);
  EXPECT_EQ(session.messages.texts(), Strings{"caller: " + shown});
}

TEST(WidgetRegistry, FreeDuringADialogChangesNothing) {
  wt::Session session;
  int main = 0, label = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdlab(main, "kept", &label), 0);
  w::State* before = w::g_state;
  qqdfree();
  // The same state record must still be in use, since the open dialog and its label depend on it.
  EXPECT_EQ(w::g_state, before);
  finish();
  // With the dialog ended the same call does release the state and sets the pointer to null.
  qqdfree();
  EXPECT_EQ(w::g_state, nullptr);
}

// ---------------------------------------------------------------- layout

TEST(WidgetLayout, VerticalChildrenStackWithTheSpacingAndTheMainWidth) {
  wt::Session session;
  Metrics m;
  int main = 0, l[3] = {};
  ASSERT_EQ(qqdini(0, &main), 0);
  for (int& id : l) ASSERT_EQ(qqdlab(main, "label", &id), 0);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    host::RECT r = wt::client_rect_in_main(l[k]);
    EXPECT_EQ(r.left, m.hs / 2);
    // With a line height of 16 and a spacing of 8 the tops are 8, 32 and 56.
    EXPECT_EQ(r.top, m.vs + k * (m.lh + m.vs));
    EXPECT_EQ(size_of(l[k], 1), m.width);
    EXPECT_EQ(size_of(l[k], 2), m.lh);
    // Compares the real window with the size the library reports, which could otherwise agree with
    // itself and still be wrong.
    EXPECT_EQ(r.right - r.left, m.width);
  }
  ASSERT_EQ(qqdrea(), 0);
  // The window fits the widgets: extents plus half a spacing and a spacing,
  // the frame on both sides, room for the caption and the menu bar.
  host::RECT win{};
  host::GetWindowRect(wt::window_of(main), &win);
  int fx = host::GetSystemMetrics(host::SM_CXFRAME), fy = host::GetSystemMetrics(host::SM_CYFRAME);
  int cy = host::GetSystemMetrics(host::SM_CYCAPTION);
  EXPECT_EQ(win.right - win.left, m.hs / 2 + m.width + m.hs / 2 + 2 * fx);
  // The spacing after the last row is taken off and a closing one added, so the two cancel out:
  // with line height 16 and spacing 8 the inner height is 8 + 72 = 80.
  EXPECT_EQ(win.bottom - win.top, m.vs + 3 * (m.lh + m.vs) - m.vs + m.vs + 2 * fy + 2 * cy);
  finish();
}

TEST(WidgetLayout, HorizontalBaseRowThenTheNextChildBelowItsTallestWidget) {
  wt::Session session;
  Metrics m;
  int main = 0, row = 0, label = 0, field = 0, below = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdbas(main, 1, &row), 0);
  ASSERT_EQ(qqdlab(row, "left", &label), 0);
  ASSERT_EQ(qqdtxt(row, "right", &field), 0);
  ASSERT_EQ(qqdlab(main, "below", &below), 0);
  host::RECT a = wt::client_rect_in_main(label), b = wt::client_rect_in_main(field), c = wt::client_rect_in_main(below);
  // Multiplied before dividing, so a line height of 15 gives 22 and not 15.
  int field_h = m.lh * 3 / 2;
  EXPECT_EQ(a.left, m.hs / 2);
  EXPECT_EQ(a.top, m.vs);
  // The row advances by a widget's width plus a full spacing; only the left edge uses half of one.
  EXPECT_EQ(b.left, m.hs / 2 + m.width + m.hs);
  EXPECT_EQ(b.top, m.vs);
  EXPECT_EQ(a.right - a.left, m.width);
  EXPECT_EQ(b.right - b.left, m.width);
  EXPECT_EQ(b.bottom - b.top, field_h);
  EXPECT_EQ(c.left, m.hs / 2);
  // The row is as high as the field, not the label before it: with line height 16 and spacing 8
  // the next child starts at 8 + 24 + 8 = 40.
  EXPECT_EQ(c.top, m.vs + field_h + m.vs);
  finish();
}

TEST(WidgetLayout, ABaseAfterABaseGetsAnExtraSpacingALeafDoesNot) {
  Metrics m;
  for (bool second_base : {false, true}) {
    SCOPED_TRACE(second_base);
    // A new session for each round, so the second layout does not inherit anything from the first.
    wt::Session session;
    int main = 0, base = 0, inner = 0, next = 0, leaf = 0;
    ASSERT_EQ(qqdini(0, &main), 0);
    ASSERT_EQ(qqdbas(main, 0, &base), 0);
    ASSERT_EQ(qqdlab(base, "in first", &inner), 0);
    if (second_base) {
      ASSERT_EQ(qqdbas(main, 0, &next), 0);
      ASSERT_EQ(qqdlab(next, "in second", &leaf), 0);
    } else {
      ASSERT_EQ(qqdlab(main, "after", &leaf), 0);
    }
    // With line height 16 and spacing 8, a label after the base starts at 32, and one inside a
    // second base at 40.
    int expected = m.vs + (m.lh + m.vs) + (second_base ? m.vs : 0);
    EXPECT_EQ(wt::client_rect_in_main(leaf).top, expected);
    finish();
  }
}

TEST(WidgetLayout, FormChildrenTakeTheSetPositionAndSizeOffsetByTheirBase) {
  wt::Session session;
  int main = 0, direct = 0, base = 0, inner = 0;
  ASSERT_EQ(qqdini(2, &main), 0);
  // Position and size are set before the widget they are meant for. Given after qqdini they place
  // the next child; given before it they place the main window.
  qqdpos(10, 20);
  qqdsiz(100, 30);
  ASSERT_EQ(qqdlab(main, "direct", &direct), 0);
  qqdpos(50, 60);
  qqdsiz(200, 100);
  ASSERT_EQ(qqdbas(main, 2, &base), 0);
  qqdpos(5, 7);
  qqdsiz(40, 12);
  ASSERT_EQ(qqdlab(base, "inner", &inner), 0);
  host::RECT d = wt::client_rect_in_main(direct), i = wt::client_rect_in_main(inner);
  EXPECT_EQ(d.left, 10);
  EXPECT_EQ(d.top, 20);
  EXPECT_EQ(d.right - d.left, 100);
  EXPECT_EQ(d.bottom - d.top, 30);   // the set size replaces the natural height
  // The inner position counts from the base: 50 + 5 across and 60 + 7 down.
  EXPECT_EQ(i.left, 55);
  EXPECT_EQ(i.top, 67);
  EXPECT_EQ(size_of(inner, 1), 40);
  EXPECT_EQ(size_of(inner, 2), 12);
  finish();
}

TEST(WidgetLayout, MarginsMoveWidgetsAndWidenTheirSteps) {
  wt::Session session;
  Metrics m;
  // The second argument chooses the side: 0 is left, 1 top and 3 bottom, as the checks below show.
  qqdoff(3, 0);
  qqdoff(5, 1);
  qqdoff(7, 3);
  qqdoff(99, 4);   // not a margin
  int main = 0, a = 0, b = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdlab(main, "a", &a), 0);
  ASSERT_EQ(qqdlab(main, "b", &b), 0);
  host::RECT ra = wt::client_rect_in_main(a), rb = wt::client_rect_in_main(b);
  EXPECT_EQ(ra.left, m.hs / 2 + 3);
  EXPECT_EQ(ra.top, m.vs + 5);
  // The first label's step grows by its top and bottom margins, and the second label is then moved
  // down by its own top margin. With line height 16 and spacing 8 that is 8 + 36 + 5 = 49.
  EXPECT_EQ(rb.top, m.vs + (m.lh + m.vs + 5 + 7) + 5);
  finish();
}

TEST(WidgetLayout, DefaultWidthInCharactersOrPercentOfTheScreen) {
  wt::Session session;
  Metrics m;
  struct Case {
    int setting;
    int width;
    const char* message;
  };
  // Positive settings count characters and negative ones are percentages of the screen width. The
  // order matters: 0 and -101 are refused, so the 50 percent set before them stays in force. -100
  // is still accepted.
  const Case cases[] = {
      {10, 10 * m.cw, nullptr},
      {-50, screen_w() * 50 / 100, nullptr},
      {0, screen_w() * 50 / 100, "swgwth: >>>> Bad value!"},
      {-101, screen_w() * 50 / 100, "swgwth: >>>> Bad value!"},
      {-100, screen_w(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    session.messages.clear();
    // A refused value also returns 0; only the message tells the two apart.
    EXPECT_EQ(qqdwth(c.setting), 0);
    int main = 0, label = 0;
    ASSERT_EQ(qqdini(1, &main), 0);
    ASSERT_EQ(qqdlab(main, "x", &label), 0);
    EXPECT_EQ(size_of(label, 1), c.width);
    EXPECT_EQ(session.messages.texts(), c.message ? Strings{c.message} : Strings{});
    finish();
  }
}

TEST(WidgetLayout, SpacingFactorsInCharactersOrPercentOfTheScreen) {
  wt::Session session;
  Metrics m;
  int main = 0, a = 0, b = 0;
  ASSERT_EQ(qqdini(1, &main), 0);   // set-up done, metrics known
  float h = 2.0f, v = -1.0f;
  EXPECT_EQ(qqsspc(&h, &v), 0);
  float bad = -100.5f, ok = 1.0f;
  // One bad value discards the pair: the horizontal factor stays at 2 and does not become 1, which
  // the distance between the labels shows.
  EXPECT_EQ(qqsspc(&ok, &bad), 0);   // both ignored
  EXPECT_EQ(session.messages.texts(), Strings{"swgspc: >>>> Bad value!"});
  ASSERT_EQ(qqdlab(main, "a", &a), 0);
  ASSERT_EQ(qqdlab(main, "b", &b), 0);
  host::RECT ra = wt::client_rect_in_main(a), rb = wt::client_rect_in_main(b);
  // The first row and column keep the offsets of the set-up.
  EXPECT_EQ(ra.left, m.hs / 2);
  EXPECT_EQ(ra.top, m.vs);
  EXPECT_EQ(rb.left - ra.left, m.width + 2 * m.cw);
  // A row does not show the vertical spacing, so it is read from the state. The percentage is
  // taken of the screen width even for this direction: 1 percent of 1920 is cut to 19.
  EXPECT_EQ(w::g_state->vspace, static_cast<int>(1.0f * static_cast<float>(screen_w()) / 100.0f));
  finish();
}

TEST(WidgetLayout, ASetSizeIsKeptAndCentringUsesTheWindowsOwnSize) {
  wt::Session session;
  qqdsiz(300, 200);
  // Asks for centring; on a 1920 by 1080 screen a 300 by 200 window lands at 810, 440.
  qqdopt(1, 0);
  int main = 0, label = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdlab(main, "x", &label), 0);
  ASSERT_EQ(qqdrea(), 0);
  host::RECT r{};
  host::GetWindowRect(wt::window_of(main), &r);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
  EXPECT_EQ(r.left, (screen_w() - 300) / 2);
  EXPECT_EQ(r.top, (screen_h() - 200) / 2);
  // Children fit inside the frame.
  int hs = static_cast<int>(4.0f * static_cast<float>(wt::char_width()));
  // The label fills the set width instead of taking the default 20 characters. With a character
  // width of 7 and a frame of 4 that leaves 300 - 2 * (14 + 4) = 264.
  EXPECT_EQ(size_of(label, 1), 300 - 2 * (hs / 2 + host::GetSystemMetrics(host::SM_CXFRAME)));
  finish();
}

TEST(WidgetLayout, ANestedDialogOpensBelowAndRightOfItsParent) {
  wt::Session session;
  qqdpos(100, 80);
  int main = 0, label = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdlab(main, "x", &label), 0);
  // The extents of the enclosing dialog as its wgfin left them.
  Metrics m;
  int right = m.hs / 2 + m.width + m.hs / 2, bottom = m.vs + m.lh + m.vs;
  host::RECT nested{};
  // Runs inside the outer loop. The inner dialog queues its own OK and ends in its own qqdfin;
  // only then does the last qqdsok end the outer one.
  wt::step([&] {
    int inner = 0;
    ASSERT_EQ(qqdini(0, &inner), 0);
    host::GetWindowRect(wt::window_of(inner), &nested);
    wt::step([] { qqdsok(); });
    qqdfin();
    qqdsok();
  });
  qqdfin();
  // The offset is three quarters of the parent's width and two thirds of its height, in whole
  // numbers. A width of 168 gives 100 + 126 = 226, and a height of 32 gives 80 + 21 = 101.
  EXPECT_EQ(nested.left, 100 + 3 * right / 4);
  EXPECT_EQ(nested.top, 80 + 2 * bottom / 3);
}
