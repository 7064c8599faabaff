// Options and attributes: option indices outside the tables, the dialog
// font and its cache, default colours, status changes of compound widgets,
// new list contents, sizes and window handles of single widgets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "widgets/core_support.h"

namespace w = tor::widgets;
using Strings = std::vector<std::string>;

namespace {

// Sets options, fonts, colours and attributes through the qq calls, then compares the library's
// state record, its own queries and the real windows with what was asked. Options given before
// qqdini shape the dialog it opens; ids returned by the creating calls feed the later queries.
// Tests that open a dialog close it through this helper, which queues an OK for the event loop and
// then enters that loop with qqdfin. The queueing has to come first, since qqdfin is what runs the
// step.
void finish() {
  wt::step([] { qqdsok(); });
  qqdfin();
}

// The start value -9 differs from the -1 and 0 that the tests expect, so a call that writes
// nothing shows up as a mismatch.
int attribute(int id, int selector) {
  int v = -9;
  qqgatt(id, &v, selector);
  return v;
}

// Statuses are set as 1, 2 and 3 but read back through attribute as 0, 1 and 2: setting 3 (hidden)
// is read as 2.
int set_status(int id, int status) { return qqdatt(id, &status, 0); }

host::LOGFONTW font_of(host::HFONT f) {
  host::LOGFONTW lf{};
  host::GetObjectW(f, sizeof lf, &lf);
  return lf;
}

// Measures the font in a memory context of its own. The old object goes back in before the context
// is deleted, because GDI does not delete a font that is still selected, and the library must be
// able to delete this one later.
host::TEXTMETRICW metrics_of(host::HFONT f) {
  host::HDC dc = host::CreateCompatibleDC(nullptr);
  host::HGDIOBJ old = host::SelectObject(dc, f);
  host::TEXTMETRICW tm{};
  host::GetTextMetricsW(dc, &tm);
  host::SelectObject(dc, old);
  host::DeleteDC(dc);
  return tm;
}

}  // namespace

TEST(WidgetOptions, IndicesOutsideTheTablesChangeNothing) {
  wt::Session session;
  // Without this call g_state would be null and the copy on the next line would dereference it.
  ASSERT_EQ(qqdopt(0, 0), 0);   // creates the state
  // A full copy, not a reference: the calls below act on the live record, and the tables are then
  // compared byte by byte with this snapshot.
  w::State before = *w::g_state;
  qqdopt(5, 22);
  qqdopt(5, -1);
  qqdopt(5, 18);
  qqdopt(9, 7);   // not a progress bar style value
  qqdtyp(1, 2);
  qqdtyp(1, 12);
  qqdjus(2, 3);
  qqdjus(2, -1);
  qqdmix(';', 1);
  qqdoff(4, 4);
  qqdpop(6);
  EXPECT_EQ(qqsbfgd(1, 2, 3, 6), 0);
  const w::State& after = *w::g_state;
  EXPECT_EQ(std::memcmp(before.opt, after.opt, sizeof before.opt), 0);
  EXPECT_EQ(std::memcmp(before.typ, after.typ, sizeof before.typ), 0);
  EXPECT_EQ(std::memcmp(before.jus, after.jus, sizeof before.jus), 0);
  EXPECT_EQ(std::memcmp(before.margins, after.margins, sizeof before.margins), 0);
  EXPECT_EQ(std::memcmp(before.colour_set, after.colour_set, sizeof before.colour_set), 0);
  EXPECT_EQ(before.progress_bits, after.progress_bits);
  EXPECT_EQ(before.separator, after.separator);
  EXPECT_EQ(before.menu_ok + before.menu_quit + before.menu_help, after.menu_ok + after.menu_quit + after.menu_help);
  EXPECT_TRUE(session.messages.texts().empty());
}

TEST(WidgetOptions, ProgressBarStyleValuesSwitchOneBitEach) {
  wt::Session session;
  struct Case {
    int value;
    uint32_t bits;
  };
  // The cases build on each other and must stay in this order. An odd value sets a bit and the
  // even value below it clears the same one: 1, 3, 5 and 7 collect 1, 8, 16 and 4, then 0 takes
  // away 1, 2 takes away 8, 4 takes away 16 and 6 clears the last.
  const Case cases[] = {{1, 1}, {3, 1 | 8}, {5, 1 | 8 | 16}, {7, 1 | 8 | 16 | 4}, {0, 8 | 16 | 4}, {2, 16 | 4},
                        {4, 4}, {6, 0}};
  for (const Case& c : cases) {
    qqdopt(c.value, 7);
    EXPECT_EQ(w::g_state->progress_bits, c.bits) << c.value;
  }
}

TEST(WidgetOptions, DialogFontsAreMadeOnceAndStandardGoesBackToTheScreenFont) {
  wt::Session session;
  wt::Objects at_start;
  std::string why;
  // False means that GDI objects could not be counted here; the comparison at the end is then left
  // out instead of failing.
  bool counted = wt::objects(&at_start, &why);
  ASSERT_EQ(qqdfnt("Arial Bold"), 0);
  host::HFONT bold = w::g_state->current_font;
  ASSERT_NE(bold, nullptr);
  host::LOGFONTW lf = font_of(bold);
  EXPECT_EQ(lf.lfHeight, 18);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Arial");
  // The same name at the same height must give back the same handle and leave the count at 1.
  EXPECT_EQ(qqdfnt("Arial Bold"), 0);
  EXPECT_EQ(w::g_state->current_font, bold);
  EXPECT_EQ(w::g_state->font_count, 1);

  // The height is read when a font is made: 18 without this option, 24 for the next font.
  qqdopt(24, 1);
  ASSERT_EQ(qqdfnt("courier italic"), 0);
  host::HFONT courier = w::g_state->current_font;
  lf = font_of(courier);
  EXPECT_EQ(lf.lfHeight, 24);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Courier");
  EXPECT_EQ(w::g_state->font_count, 2);

  // Widgets are laid out with the font's metrics and given the font.
  host::TEXTMETRICW tm = metrics_of(courier);
  int main = 0, label = 0;
  ASSERT_EQ(qqdini(1, &main), 0);
  ASSERT_EQ(qqdlab(main, "x", &label), 0);
  int width = -1;
  qqgatt(label, &width, 1);
  // The default width is 20 characters, measured here in the dialog font and not in the screen
  // font.
  EXPECT_EQ(width, 20 * tm.tmAveCharWidth);
  EXPECT_EQ(attribute(label, 2), tm.tmHeight + tm.tmExternalLeading);
  EXPECT_EQ(reinterpret_cast<host::HFONT>(host::SendMessageW(wt::window_of(label), host::WM_GETFONT, 0, 0)), courier);

  // Done while the dialog is still open: the metrics for further widgets return to those of the
  // screen font.
  ASSERT_EQ(qqdfnt("standard"), 0);
  EXPECT_EQ(w::g_state->line_height, wt::line_height());
  EXPECT_EQ(w::g_state->char_width, wt::char_width());
  EXPECT_EQ(w::g_state->font_state, 2);
  finish();
  // The end of the outermost dialog deletes the fonts.
  EXPECT_EQ(w::g_state->font_count, 0);
  wt::Objects at_end;
  wt::objects(&at_end, &why);
  if (counted) {
    EXPECT_EQ(at_end.gdi, at_start.gdi);
  }
}

TEST(WidgetOptions, TheFontCacheKeepsAHundredFonts) {
  wt::Session session;
  wt::Objects before, full;
  std::string why;
  bool counted = wt::objects(&before, &why);
  // Heights 10 to 110 make 101 different fonts, one more than the cache counts. The last request
  // must still succeed and become the current font, while the count stays at 100.
  for (int height = 10; height < 111; ++height) {
    qqdopt(height, 1);
    ASSERT_EQ(qqdfnt("Arial"), 0);
  }
  EXPECT_EQ(w::g_state->font_count, 100);
  EXPECT_EQ(font_of(w::g_state->current_font).lfHeight, 110);
  wt::objects(&full, &why);
  // No dialog is open, so this really releases the state; during a dialog the call has no effect.
  qqdfree();
  wt::Objects after;
  wt::objects(&after, &why);
  if (counted) {
    // With the screen context held, 101 live fonts would make 102 objects, so this bound also
    // shows that the surplus font was deleted.
    EXPECT_LE(full.gdi - before.gdi, 101);   // the fonts and the screen context
    EXPECT_EQ(after.gdi, before.gdi);
  }
}

TEST(WidgetOptions, DefaultColoursReachNewWidgetsUntilSwitchedOff) {
  wt::Session session;
  EXPECT_EQ(qqsbfgd(10, 20, 30, 0), 0);
  int main = 0, coloured = 0, plain = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdlab(main, "coloured", &coloured), 0);
  // Selector 5 switches the defaults off for widgets made from now on; the label made before keeps
  // its colours, as the brush below shows.
  EXPECT_EQ(qqsbfgd(0, 0, 0, 5), 0);
  ASSERT_EQ(qqdlab(main, "plain", &plain), 0);
  host::HDC dc = host::GetDC(wt::window_of(coloured));
  // Sends the message Windows itself sends to a parent before a static control is painted. The
  // answer is the background brush, and the handler also sets the colours in the given context, so
  // the brush must be asked for before GetBkColor is checked.
  auto brush = [&](int id) {
    return reinterpret_cast<host::HBRUSH>(host::SendMessageW(w::g_state->main_window, host::WM_CTLCOLORSTATIC,
                                                             reinterpret_cast<host::WPARAM>(dc),
                                                             reinterpret_cast<host::LPARAM>(wt::window_of(id))));
  };
  host::LOGBRUSH lb{};
  host::GetObjectW(brush(coloured), sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, host::RGB(10, 20, 30));
  EXPECT_EQ(host::GetBkColor(dc), host::RGB(10, 20, 30));
  // Ids start at 1 and records at 0, hence the subtraction.
  EXPECT_EQ(w::g_state->widgets[plain - 1].colours, 0);
  host::ReleaseDC(wt::window_of(coloured), dc);
  // Own colours of one widget; an identifier out of range is refused.
  EXPECT_EQ(qqsfgd(plain, 200, 0, 0), 0);
  EXPECT_EQ(w::g_state->widgets[plain - 1].colours, w::kOwnText);
  // The ids are 1 to 3 here, so 4 and 0 lie just outside either end. Both calls return 1 and
  // report under their own routine name.
  EXPECT_EQ(qqsbgd(plain + 1, 1, 2, 3), 1);
  EXPECT_EQ(qqsfgd(0, 1, 2, 3), 1);
  EXPECT_EQ(session.messages.texts(), (Strings{"swgbgd: >>>> Not allowed ID!", "swgfgd: >>>> Not allowed ID!"}));
  finish();
}

TEST(WidgetOptions, StatusReachesEveryPartOfABoxAFieldAndAScale) {
  wt::Session session;
  int main = 0, box = 0, field = 0, unrelated = 0, scale = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  // A box takes one id per entry, and the returned id is that of the first: box, box + 1 and box +
  // 2.
  ASSERT_EQ(qqdbox(main, "a|b|c", 1, &box), 0);
  ASSERT_EQ(qqdltxt(main, "Name", "", 60, &field), 0);
  ASSERT_EQ(qqdlab(main, "not the scale's", &unrelated), 0);
  ASSERT_EQ(qqdscl(main, "", "0", "1", "0.5", 1, 0, &scale), 0);
  // IsWindowVisible also depends on the parent windows, so the dialog has to be shown before
  // visibility can be tested.
  ASSERT_EQ(qqdrea(), 0);
  EXPECT_EQ(set_status(box, 3), 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FALSE(host::IsWindowVisible(wt::window_of(box + k))) << k;
    EXPECT_EQ(attribute(box + k, 0), 2) << k;
  }
  EXPECT_EQ(set_status(field, 2), 0);
  EXPECT_EQ(attribute(field, 0), 1);
  EXPECT_EQ(attribute(field - 1, 0), 1);   // its label
  EXPECT_FALSE(host::IsWindowEnabled(wt::window_of(field)));
  EXPECT_TRUE(host::IsWindowVisible(wt::window_of(field)));
  EXPECT_EQ(set_status(scale, 3), 0);
  EXPECT_EQ(attribute(scale + 1, 0), 2);   // the value display
  // The scale has an empty label of its own, so hiding it must not reach back to the label made
  // just before it.
  EXPECT_EQ(attribute(unrelated, 0), 0);
  EXPECT_EQ(set_status(box, 1), 0);
  EXPECT_TRUE(host::IsWindowVisible(wt::window_of(box + 2)));
  EXPECT_EQ(attribute(box + 2, 0), 0);
  finish();
}

TEST(WidgetOptions, NewListEntriesKeepAValidSelection) {
  wt::Session session;
  int main = 0, list = 0, drop = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdlis(main, "a|b|c|d|e", 5, &list), 0);
  ASSERT_EQ(qqddlis(main, "a|b", 2, &drop), 0);
  const char* fewer = "x|y|z";
  // The list had entry 5 selected, which no longer exists among three, so the selection falls back
  // to 1. The drop list had 2, which is still valid and stays.
  EXPECT_EQ(qqdatt(list, fewer, 1), 0);
  EXPECT_EQ(qqdatt(drop, fewer, 1), 0);
  int v = 0;
  qqglis(list, &v);
  EXPECT_EQ(v, 1);
  qqglis(drop, &v);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(host::SendMessageW(wt::window_of(list), host::LB_GETCOUNT, 0, 0), 3);
  // The control counts from 0 and the library from 1, so selection 1 is index 0 here.
  EXPECT_EQ(host::SendMessageW(wt::window_of(list), host::LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(host::SendMessageW(wt::window_of(drop), host::CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(host::SendMessageW(wt::window_of(drop), host::CB_GETCURSEL, 0, 0), 1);
  // Selector 3 empties the list; the selection then reads 0, meaning none.
  EXPECT_EQ(qqdatt(list, 0, 3), 0);
  qqglis(list, &v);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(host::SendMessageW(wt::window_of(list), host::LB_GETCOUNT, 0, 0), 0);
  finish();
}

TEST(WidgetOptions, SizesAndHandlesOfSingleWidgets) {
  wt::Session session;
  EXPECT_EQ(attribute(1, 3), 3);   // at once, before any dialog
  int main = 0, base = 0, label = 0, pop = 0, entry = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdbas(main, 0, &base), 0);
  ASSERT_EQ(qqdlab(base, "x", &label), 0);
  ASSERT_EQ(qqdpup(main, "Menu", &pop), 0);
  ASSERT_EQ(qqdapp(pop, "Entry", &entry), 0);
  EXPECT_EQ(attribute(label, 2), wt::line_height());
  // None of these has a size to report. The output still becomes 0 instead of keeping -9, and the
  // message carries the name of the size routine, not that of qqgatt.
  for (int id : {main, base, pop, entry}) {
    SCOPED_TRACE(id);
    session.messages.clear();
    int v = -9;
    EXPECT_EQ(qqgatt(id, &v, 1), 1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(session.messages.texts(), Strings{"gwgsiz: >>>> Not allowed widget ID!"});
  }
  EXPECT_EQ(attribute(label, 9), -1);   // other selectors leave -1
  // The handle is one 32-bit int: the int after it stays as it was.
  int handle[2] = {0, 0x5A5A5A5A};
  EXPECT_EQ(qqgxid(label, &handle[0]), 0);
  EXPECT_EQ(handle[1], 0x5A5A5A5A);
  // Window handles have 32 significant bits, so the int can be widened again; reading the label's
  // text proves that it is the right window.
  EXPECT_EQ(wt::text_of(host::int_to_handle<host::HWND>(handle[0])), "x");
  // For a menu entry the handle is a menu, kept in the same table as the windows at id - 1.
  EXPECT_EQ(qqgxid(entry, &handle[0]), 0);
  EXPECT_EQ(host::int_to_handle<host::HMENU>(handle[0]), reinterpret_cast<host::HMENU>(w::g_state->windows[entry - 1]));
  EXPECT_NE(handle[0], 0);
  EXPECT_EQ(handle[1], 0x5A5A5A5A);
  int close_off = 3;
  EXPECT_EQ(qqdatt(main, &close_off, 2), 0);
  int no_max = 0;
  EXPECT_EQ(qqdatt(main, &no_max, 5), 0);
  EXPECT_EQ(static_cast<host::DWORD>(host::GetWindowLongW(wt::window_of(main), host::GWL_STYLE)) & host::WS_MAXIMIZEBOX,
            0u);
  finish();
}
