// Running dialogs driven by the input a user gives: typing into masked
// fields, Tab and Shift+Tab, Enter, OK, Quit and Cancel, menus, lists,
// boxes and scales, nested dialogs opened from callbacks, sendok, and the
// rule that closing a dialog any other way ends the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "widgets/core_support.h"

namespace w = tor::widgets;
using Strings = std::vector<std::string>;

namespace {

// The two lists grow separately: record adds to both, record_id to ids alone, so an entry in args
// pairs with the same entry in ids only in tests that register record throughout.
struct Calls {
  std::vector<int> ids;
  std::vector<intptr_t> args;
  void clear() {
    ids.clear();
    args.clear();
  }
};
// Callbacks are registered as plain function addresses and can capture nothing, so they report
// through this global. It outlives a test, which is why tests using it clear it first.
Calls g_calls;

// Matches callbacks registered with qqdacb, whose last argument comes back as arg: registering
// with 77 leaves 77 in args for each call.
void TORCALL record(int* id, tor_addr arg) {
  g_calls.ids.push_back(*id);
  g_calls.args.push_back(static_cast<intptr_t>(arg));
}

// The identifier-only style (swgcbk).
void TORCALL record_id(int* id) { g_calls.ids.push_back(*id); }

// Also used after qqdfin has returned, since the stored text can still be read once the window is
// gone. The text and its terminator must fit in 300 bytes.
std::string field_text(int id) {
  char buf[300] = {};
  qqgtxt(id, buf);
  return buf;
}

host::HWND main_window() { return w::g_state->main_window; }

// The OK menu entry, then a sentinel step that stays when OK ended the dialog.
void ok_by_menu() {
  // main_window() is evaluated while the input is being queued, not when it is played, so qqdini
  // must already have run. The queued input is then consumed inside qqdfin.
  wt::command(main_window(), w::kCommandOk);
  wt::sentinel();
}

}  // namespace

TEST(WidgetEvents, AMaskedFieldRefusesForbiddenCharactersWithABeep) {
  wt::Session session;
  g_calls.clear();
  qqdopt(1, 12);   // digits and signs only
  qqdopt(1, 4);    // callback on every accepted change
  int main = 0, field = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdtxt(main, "12", &field), 0);
  qqdacb(field, reinterpret_cast<tor_addr>(record), 77);
  // A negative count means beeps cannot be counted here, and the check further down is then
  // skipped.
  int beeps = wt::beeps();
  std::string during;
  wt::key(host::VK_END);
  // Starting from "12" with the caret at the end, "3" gives "123", "a" is refused and "-" gives
  // "123-": two accepted changes, one beep.
  wt::type("3a-");
  // Reads the live control while the dialog runs. The later field_text call reads the stored
  // value, so the two checks cover the window and the record separately.
  wt::step([&] { during = wt::text_of(wt::window_of(field)); });
  ok_by_menu();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_EQ(during, "123-");
  EXPECT_EQ(field_text(field), "123-");
  if (beeps >= 0) {
    EXPECT_EQ(wt::beeps(), beeps + 1);
  }
  // One call per accepted character, none for the refused one.
  EXPECT_EQ(g_calls.ids, (std::vector<int>{field, field}));
  EXPECT_EQ(g_calls.args, (std::vector<intptr_t>{77, 77}));
  EXPECT_EQ(wt::steps_left(), 0);
}

TEST(WidgetEvents, WithoutCallbacksOnEveryChangeEnterCallsTheField) {
  for (int every : {0, 1}) {
    SCOPED_TRACE(every);
    wt::Session session;
    g_calls.clear();
    qqdopt(every, 4);
    int main = 0, field = 0;
    ASSERT_EQ(qqdini(0, &main), 0);
    ASSERT_EQ(qqdtxt(main, "", &field), 0);
    // qqdacbk registers the identifier-only form, so it has to be paired with record_id; record
    // expects a second argument.
    qqdacbk(field, reinterpret_cast<tor_addr>(record_id));
    wt::type("ab");
    wt::key(host::VK_RETURN);
    ok_by_menu();
    ASSERT_EQ(qqdfin(), 0);
    EXPECT_TRUE(wt::ended_before_sentinel());
    EXPECT_EQ(field_text(field), "ab");
    // With the option on, "a" and "b" each cause a call and Enter adds none, giving 2. With it
    // off, typing is silent and Enter makes the single call.
    EXPECT_EQ(g_calls.ids.size(), every ? 2u : 1u);
  }
}

TEST(WidgetEvents, TabAndShiftTabVisitTheFocusableWidgetsAndWrap) {
  wt::Session session;
  int main = 0, first = 0, check = 0, push = 0, label = 0, second = 0, ok = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdtxt(main, "one", &first), 0);
  ASSERT_EQ(qqdbut(main, "check", 0, &check), 0);
  ASSERT_EQ(qqdlab(main, "not focusable", &label), 0);
  ASSERT_EQ(qqdpbut(main, "push", &push), 0);
  ASSERT_EQ(qqdtxt(main, "two", &second), 0);
  ASSERT_EQ(qqdok(main, &ok), 0);
  std::vector<host::HWND> seen;
  // The focus has to be read in a queued step, after the key before it has been handled; reading
  // it directly here would happen before the dialog processes any input.
  auto note = [&] { wt::step([&] { seen.push_back(wt::focus()); }); };
  note();
  for (int k = 0; k < 5; ++k) {
    wt::key(host::VK_TAB);
    note();
  }
  wt::shift_tab();
  note();
  wt::shift_tab();
  note();
  ok_by_menu();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  std::vector<host::HWND> expected;
  // The start and five Tabs give first, check, push, second, ok and first again; two Shift+Tabs
  // then go back to ok and second. The label never appears. The handles are looked up after the
  // dialog has ended, so they serve only as values to compare.
  for (int id : {first, check, push, second, ok, first, ok, second}) expected.push_back(wt::window_of(id));
  EXPECT_EQ(seen, expected);
}

TEST(WidgetEvents, TheOkButtonEndsTheDialogWithTheTypedValues) {
  wt::Session session;
  int main = 0, field = 0, check = 0, ok = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdtxt(main, "", &field), 0);
  ASSERT_EQ(qqdbut(main, "check", 1, &check), 0);
  ASSERT_EQ(qqdok(main, &ok), 0);
  // Starting from -1 shows that qqgbut really wrote the value. The box is created checked, so the
  // single click below must turn 1 into 0.
  int state = -1;
  qqgbut(check, &state);
  EXPECT_EQ(state, 1);
  ASSERT_EQ(qqdrea(), 0);
  wt::type("hello");
  wt::click(check);
  wt::click(ok);
  wt::sentinel();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_EQ(field_text(field), "hello");
  qqgbut(check, &state);
  EXPECT_EQ(state, 0);
  EXPECT_FALSE(host::IsWindow(wt::window_of(main)));
  EXPECT_EQ(w::g_state->close_ends_process, 1);   // on again for the next dialog
}

TEST(WidgetEvents, EnterOnAPushButtonClicksIt) {
  wt::Session session;
  g_calls.clear();
  int main = 0, push = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdpbut(main, "push", &push), 0);
  qqdacb(push, reinterpret_cast<tor_addr>(record), 5);
  wt::key(host::VK_RETURN);
  ok_by_menu();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_EQ(g_calls.ids, std::vector<int>{push});
  // A push button that was triggered reads back as 1 after the dialog, which lets a caller see
  // which button was used even without a callback.
  int state = -1;
  qqgbut(push, &state);
  EXPECT_EQ(state, 1);
}

TEST(WidgetEvents, ListsBoxesAndDropDownsStoreTheChosenPosition) {
  wt::Session session;
  g_calls.clear();
  int main = 0, list = 0, box = 0, drop = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdlis(main, "a|b|c|d", 0, &list), 0);
  ASSERT_EQ(qqdbox(main, "x|y|z", 1, &box), 0);
  ASSERT_EQ(qqddlis(main, "p|q|r", 1, &drop), 0);
  qqdacb(list, reinterpret_cast<tor_addr>(record), 0);
  qqdacb(box, reinterpret_cast<tor_addr>(record), 0);
  qqdacb(drop, reinterpret_cast<tor_addr>(record), 0);
  ASSERT_EQ(qqdrea(), 0);
  // What the controls report when the user picks an entry.
  wt::step([&] {
    // Setting the selection by message does not make the control notify its parent, so the
    // notification is posted by hand: the control number, which is the identifier minus one, in
    // the low word and the notification code in the high word. Index 2 counts from zero and is
    // stored as position 3.
    host::SendMessageW(wt::window_of(list), host::LB_SETCURSEL, 2, 0);
    host::PostMessageW(main_window(), host::WM_COMMAND, static_cast<host::WPARAM>(list - 1) | (host::LBN_SELCHANGE << 16),
                       reinterpret_cast<host::LPARAM>(wt::window_of(list)));
  });
  // The entries of a box have consecutive identifiers starting at box, so box + 1 is "y", the
  // second entry.
  wt::click(box + 1);
  wt::step([&] {
    host::SendMessageW(wt::window_of(drop), host::CB_SETCURSEL, 2, 0);
    host::PostMessageW(main_window(), host::WM_COMMAND, static_cast<host::WPARAM>(drop - 1) | (host::CBN_SELCHANGE << 16),
                       reinterpret_cast<host::LPARAM>(wt::window_of(drop)));
  });
  ok_by_menu();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  int v = 0;
  qqglis(list, &v);
  EXPECT_EQ(v, 3);
  qqglis(drop, &v);
  EXPECT_EQ(v, 3);
  qqgbox(box, &v);
  EXPECT_EQ(v, 2);
  // Each of the three entry records holds the chosen position, not just the clicked one. The table
  // is indexed from zero, hence box - 1.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(w::g_state->widgets[box - 1 + k].data1, 2) << k;
  // For the box, the callback receives the identifier of the clicked entry rather than that of the
  // first one.
  EXPECT_EQ(g_calls.ids, (std::vector<int>{list, box + 1, drop}));
}

TEST(WidgetEvents, ScalesFollowTheirScrollRequestsAndCallByTheScaleMode) {
  struct Case {
    int mode;
    int calls;   // for line, track, thumb position, end
  };
  // The same four scroll requests are played under each mode; the stored values must come out the
  // same and only the number of calls may differ.
  for (Case c : {Case{0, 2}, Case{1, 3}, Case{2, 1}}) {
    SCOPED_TRACE(c.mode);
    wt::Session session;
    g_calls.clear();
    qqdopt(c.mode, 6);
    int main = 0, hscale = 0, vscale = 0;
    ASSERT_EQ(qqdini(0, &main), 0);
    // With one decimal the value is held as an integer in tenths: 5 starts as 50, one line step
    // makes it 51, and a thumb position of 20 stands for 2.0.
    ASSERT_EQ(qqdscl(main, "", "0", "10", "5", 1, 0, &hscale), 0);
    ASSERT_EQ(qqdscl(main, "", "0", "10", "10", 0, 1, &vscale), 0);
    qqdacb(hscale, reinterpret_cast<tor_addr>(record), 0);
    host::HWND bar = wt::window_of(hscale);
    auto request = [&](int code, int pos) {
      // Captured by value because code and pos are parameters of request and are gone by the time
      // the step runs.
      wt::step([=] {
        // Windows passes the request code in the low word, the thumb position in the high word and
        // the scroll bar's handle in the last parameter. The position counts only for the two
        // thumb requests, so the others pass 0.
        host::PostMessageW(main_window(), host::WM_HSCROLL, static_cast<host::WPARAM>(code) | (host::WPARAM(pos) << 16),
                           reinterpret_cast<host::LPARAM>(bar));
      });
    };
    int value = 0, decimals = 0, after_line = 0, after_track = 0;
    request(host::SB_LINERIGHT, 0);
    // A step of its own between two requests, so that the posted message has been handled before
    // the value is read.
    wt::step([&] { qqgscl(hscale, &after_line, &decimals); });
    request(host::SB_THUMBTRACK, 20);
    wt::step([&] { qqgscl(hscale, &after_track, &decimals); });
    request(host::SB_THUMBPOSITION, 30);
    request(host::SB_ENDSCROLL, 0);
    ok_by_menu();
    ASSERT_EQ(qqdfin(), 0);
    EXPECT_TRUE(wt::ended_before_sentinel());
    EXPECT_EQ(after_line, 51);     // 100 positions over 0 to 10, one decimal
    EXPECT_EQ(after_track, 20);
    qqgscl(hscale, &value, &decimals);
    EXPECT_EQ(value, 30);
    EXPECT_EQ(decimals, 1);
    EXPECT_EQ(static_cast<int>(g_calls.ids.size()), c.calls);
    // The top of a vertical scale is its maximum.
    qqgscl(vscale, &value, &decimals);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(host::GetScrollPos(wt::window_of(vscale), host::SB_CTL), 0);
  }
}

TEST(WidgetEvents, HelpMenuShowsTheLevelsHelpTextUnderItsTitle) {
  wt::Session session;
  // Title and help text are set before qqdini opens the level that uses them. The message shown
  // joins them as title, colon and text.
  qqdtit("Demo");
  qqdhlp("Press OK when done");
  int main = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  wt::command(main_window(), w::kCommandHelp);
  ok_by_menu();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_EQ(session.messages.texts(), Strings{"Demo: Press OK when done"});
}

TEST(WidgetEvents, TheMenuBarFromTheKeyboardChoosesOk) {
  wt::Session session;
  int main = 0, field = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdtxt(main, "", &field), 0);
  wt::type("abc");
  wt::key(host::VK_F10);      // the bar, on "&Exit"
  wt::key(host::VK_RETURN);   // its menu, on "&OK"
  wt::key(host::VK_RETURN);
  // The sentinel is queued directly instead of through ok_by_menu, because a menu command sent by
  // the test would end the dialog even if the keys had failed to.
  wt::sentinel();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_EQ(field_text(field), "abc");
}

TEST(WidgetEvents, MenuEntriesCallTheirCallbacks) {
  wt::Session session;
  g_calls.clear();
  int main = 0, pop = 0, entry = 0, other = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdpup(main, "Tools", &pop), 0);
  ASSERT_EQ(qqdapp(pop, "First", &entry), 0);
  ASSERT_EQ(qqdapp(pop, "Second", &other), 0);
  qqdacb(other, reinterpret_cast<tor_addr>(record), 9);
  // A menu entry's command number is its identifier minus one, while the callback receives the
  // identifier itself.
  wt::command(main_window(), other - 1);
  ok_by_menu();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_EQ(g_calls.ids, std::vector<int>{other});
  EXPECT_EQ(g_calls.args, std::vector<intptr_t>{9});
}

// ---------------------------------------------------------------- nesting

namespace {

// Counts the levels opened by open_next that are still running; g_deepest keeps its maximum. The
// test's own first dialog is not included.
int g_depth = 0;
int g_deepest = 0;
int g_refused = 0;
std::vector<host::HWND> g_levels;

// Each level's button opens the next level; the ninth is refused and each
// callback then ends the level that called it.
void TORCALL open_next(int*, tor_addr) {
  int main = 0;
  // At the refused level no dialog was opened, so qqdsok acts on the one whose button made this
  // call, and the unwinding starts here.
  if (qqdini(0, &main) != 0) {
    ++g_refused;
    qqdsok();
    return;
  }
  ++g_depth;
  g_deepest = std::max(g_deepest, g_depth);
  g_levels.push_back(wt::window_of(main));
  int button = 0;
  qqdpbut(main, "deeper", &button);
  qqdacb(button, reinterpret_cast<tor_addr>(open_next), 0);
  // Posts a click that is handled once qqdfin below runs this level, and so calls open_next again
  // one level deeper.
  qqsbut(button, 1);
  qqdfin();
  --g_depth;
  // Must come after qqdfin: by then the inner level is closed and the request ends the level that
  // called. Each return thus closes one more level, back to the first dialog.
  qqdsok();
}

}  // namespace

TEST(WidgetEvents, EightNestedDialogsOpenFromCallbacksAndANinthIsRefused) {
  wt::Session session;
  // These are globals shared with the callback, so they are reset before the first click. That
  // click opens level 2, and the seven successful calls reach level 8; the eighth call asks for
  // level 9.
  g_depth = g_deepest = g_refused = 0;
  g_levels.clear();
  int main = 0, button = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdpbut(main, "open", &button), 0);
  qqdacb(button, reinterpret_cast<tor_addr>(open_next), 0);
  wt::click(button);
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_EQ(g_deepest, 7);   // levels 2 to 8 below the first
  EXPECT_EQ(g_refused, 1);
  EXPECT_EQ(session.messages.texts(), Strings{"wgini: >>>> Too many nested widgets!"});
  for (host::HWND h : g_levels) EXPECT_FALSE(host::IsWindow(h));
  // Once the outermost dialog has ended the state is back at level 0 and phase 2, from which
  // qqdini may start again with identifier 1.
  EXPECT_EQ(w::g_state->level, 0);
  EXPECT_EQ(w::g_state->phase, 2);
  // A new dialog starts over with an empty table.
  int again = 0;
  ASSERT_EQ(qqdini(0, &again), 0);
  EXPECT_EQ(again, 1);
  ok_by_menu();
  EXPECT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
}

TEST(WidgetEvents, ANestedDialogReusesTheSlotsOfTheOneBeforeIt) {
  wt::Session session;
  int main = 0, button = 0;
  std::vector<int> first_ids;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdpbut(main, "open", &button), 0);
  for (int round = 0; round < 2; ++round) {
    wt::step([&] {
      int inner = 0, label = 0;
      qqdini(0, &inner);
      qqdlab(inner, "inner", &label);
      first_ids.push_back(inner);
      first_ids.push_back(label);
      // This step must run before those already waiting. Otherwise the second round would open
      // while the first inner dialog is still up, and would get slots 5 and 6 instead of 3 and 4.
      wt::step([] { qqdsok(); });
      qqdfin();
    });
  }
  ok_by_menu();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  // The outer dialog holds identifiers 1 and 2, so each inner one starts at 3; ending it gives its
  // slots back.
  EXPECT_EQ(first_ids, (std::vector<int>{3, 4, 3, 4}));
}

namespace {

// A dialog begun whose close means OK; its window.
host::HWND begin_closable_dialog() {
  qqdopt(1, 5);
  int main = 0;
  qqdini(0, &main);
  return main_window();
}

}  // namespace

// Both dialogs closed at once while the nested one runs (a user's closes
// of both windows, taken by the nested loop): the system keeps a single
// quit message, which the nested loop takes, and the enclosing loop must
// end with its window instead of waiting for a quit that never comes.
TEST(WidgetEvents, ClosingTheEnclosingDialogFromANestedOneEndsBothLoops) {
  wt::Session session;
  const host::HWND outer = begin_closable_dialog();
  ASSERT_TRUE(host::IsWindow(outer));
  wt::step([outer] {
    int inner = 0;
    qqdini(0, &inner);
    const host::HWND nested = main_window();
    wt::step([outer, nested] {
      host::PostMessageW(nested, host::WM_CLOSE, 0, 0);
      host::PostMessageW(outer, host::WM_CLOSE, 0, 0);
    });
    qqdfin();
  });
  wt::sentinel();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_FALSE(host::IsWindow(outer));
  EXPECT_EQ(w::g_state->level, 0);
}

// Only the enclosing dialog closed while a nested one runs: the nested
// loop takes that dialog's quit and ends; the nested dialog goes with it
// rather than stay open with no loop of its own. The quit is left for the
// loop around the nested dialog: a control's own loop (a scroll bar's,
// whose notification opened the dialog) waits for it, its window gone.
TEST(WidgetEvents, ClosingTheEnclosingDialogEndsTheNestedOneWithIt) {
  wt::Session session;
  const host::HWND outer = begin_closable_dialog();
  ASSERT_TRUE(host::IsWindow(outer));
  host::HWND nested = nullptr;
  bool quit_left = false;
  wt::step([outer, &nested, &quit_left] {
    int inner = 0;
    qqdini(0, &inner);
    nested = main_window();
    wt::step([outer] { host::PostMessageW(outer, host::WM_CLOSE, 0, 0); });
    qqdfin();
    host::MSG msg;
    quit_left = host::PeekMessageW(&msg, nullptr, host::WM_QUIT, host::WM_QUIT, host::PM_NOREMOVE);
  });
  wt::sentinel();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_FALSE(host::IsWindow(outer));
  EXPECT_FALSE(host::IsWindow(nested));
  EXPECT_TRUE(quit_left);
  EXPECT_EQ(w::g_state->level, 0);
}

// A nested dialog closed on its own leaves no quit behind: the loop
// around it (the enclosing dialog's, or a control's own) goes on.
TEST(WidgetEvents, ANestedDialogClosedAloneLeavesNoQuit) {
  wt::Session session;
  begin_closable_dialog();
  bool quit_left = true;
  wt::step([&quit_left] {
    int inner = 0;
    qqdini(0, &inner);
    wt::step([] { qqdsok(); });
    qqdfin();
    host::MSG msg;
    quit_left = host::PeekMessageW(&msg, nullptr, host::WM_QUIT, host::WM_QUIT, host::PM_NOREMOVE);
  });
  ok_by_menu();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_FALSE(quit_left);
}

// wgini again while a dialog is still being built (no wgfin yet): the
// unfinished dialog is given up, and its window with it, since no loop of
// its own would ever end it; its wgfin then returns at once.
TEST(WidgetEvents, ADialogBegunAgainBeforeItsLoopLeavesNoWindow) {
  wt::Session session;
  qqdopt(1, 5);  // closing means OK
  wt::Objects before, after;
  std::string why;
  wt::objects(&before, &why);
  int first = 0, second = 0;
  ASSERT_EQ(qqdini(0, &first), 0);
  const host::HWND unfinished = main_window();
  ASSERT_EQ(qqdini(0, &second), 0);
  EXPECT_FALSE(host::IsWindow(unfinished));
  wt::step([] { qqdsok(); });
  ASSERT_EQ(qqdfin(), 0);
  wt::sentinel();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_EQ(w::g_state->level, 0);
  wt::objects(&after, &why);
  EXPECT_EQ(after.windows, before.windows);
}

#ifndef _WIN32
// A file dialog opened (and ended) by a callback while another is open: the
// first still has its own record to write the chosen name into. (Under
// Wine the shared record, cleared under the open dialog, crashed it.)
TEST(WidgetEvents, AFileDialogOpenedWhileAnotherIsOpenLeavesTheFirstItsRecord) {
  wt::Session session;
  char outer[300] = "", inner[300] = "";
  wt::step([&inner] {
    const host::HWND focus = host::GetFocus();
    qqddfl("Inner", inner, "*");
    host::SetFocus(focus);  // back in the first one's name field
  });
  wt::key(host::VK_ESCAPE);  // the inner one
  wt::type("plot");
  wt::key(host::VK_RETURN);
  qqddfl("Outer", outer, "*");
  const size_t n = std::strlen(outer);
  ASSERT_GE(n, 4u);
  EXPECT_STREQ(outer + n - 4, "plot");
  EXPECT_STREQ(inner, "");
}
#endif

// ---------------------------------------------------------------- ending

namespace {

host::HWND g_drop_main = nullptr;
bool g_alive_in_callback = false;

// Looks at the window right after qqdsok, still inside the callback: the request must not destroy
// the dialog under the code that is handling its message.
void TORCALL send_ok(int*, tor_addr) {
  qqdsok();
  g_alive_in_callback = host::IsWindow(g_drop_main) != 0;
}

}  // namespace

TEST(WidgetEvents, SendOkFromADropDownCallbackEndsTheDialogAfterTheCallback) {
  wt::Session session;
  int main = 0, drop = 0, field = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdtxt(main, "", &field), 0);
  ASSERT_EQ(qqddlis(main, "a|b", 1, &drop), 0);
  qqdacb(drop, reinterpret_cast<tor_addr>(send_ok), 0);
  g_drop_main = wt::window_of(main);
  wt::type("typed");
  wt::step([&] {
    host::SendMessageW(wt::window_of(drop), host::CB_SETCURSEL, 1, 0);
    // Sent rather than posted, so the callback runs inside this call and the dialog is asked to
    // end while the drop-down's notification is still being handled. Index 1 becomes position 2.
    host::SendMessageW(main_window(), host::WM_COMMAND, static_cast<host::WPARAM>(drop - 1) | (host::CBN_SELCHANGE << 16),
                       reinterpret_cast<host::LPARAM>(wt::window_of(drop)));
  });
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(g_alive_in_callback);
  EXPECT_FALSE(host::IsWindow(g_drop_main));
  EXPECT_EQ(field_text(field), "typed");
  int v = 0;
  qqglis(drop, &v);
  EXPECT_EQ(v, 2);
  // The quit of the destroyed window does not end the next dialog.
  int next = 0, label = 0;
  // Set by a step of the second dialog. If a quit message were left over, its qqdfin would return
  // before that step and ran would stay false.
  bool ran = false;
  ASSERT_EQ(qqdini(0, &next), 0);
  qqdlab(next, "next", &label);
  wt::step([&] { ran = true; });
  ok_by_menu();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_TRUE(ran);
}

TEST(WidgetEvents, CloseMeansOkEndsTheDialogWithCurrentValues) {
  wt::Session session;
  // Makes closing the window count as OK. Without this option a close ends the process, as the
  // WidgetEnding tests expect.
  qqdopt(1, 5);
  int main = 0, field = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdtxt(main, "", &field), 0);
  wt::type("kept");
  wt::close(main_window());
  wt::sentinel();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_EQ(field_text(field), "kept");
}

TEST(WidgetEvents, AStandaloneListEndsByCancelOrByEnterOnOk) {
  wt::Session session;
  // The dialog's list, OK and Cancel are the last three records while it runs.
  auto record_from_end = [](int k) { return w::g_state->windows[w::g_state->count - k]; };
  // selection is both input and output. It starts at 2 so that a cancelled choice can be told from
  // an accepted one, and status starts at a value neither outcome gives.
  int selection = 2, status = -1;
  // Queued before qqddls because that call creates the windows, runs them and returns only at the
  // end. The handles must be looked up inside the step, when the records exist.
  wt::step([&] {
    host::HWND list = record_from_end(3);
    host::SendMessageW(list, host::LB_SETCURSEL, 0, 0);
    host::SendMessageW(host::GetParent(list), host::WM_COMMAND,
                       static_cast<host::WPARAM>(w::g_state->count - 3) | (host::LBN_SELCHANGE << 16),
                       reinterpret_cast<host::LPARAM>(list));
  });
  // Identifiers are one above the table index, so count itself names the last record, Cancel. The
  // extra step delays reading count until the dialog is open.
  wt::step([&] { wt::click(w::g_state->count); });
  wt::sentinel();
  qqddls("Pick one", "a|b|c", &selection);
  EXPECT_TRUE(wt::ended_before_sentinel());
  // The list had moved to its first entry, but Cancel leaves the caller's 2 in place and gives
  // status 1.
  EXPECT_EQ(selection, 2);
  qqgdwg(&status);
  EXPECT_EQ(status, 1);

  wt::step([&] {
    host::HWND list = record_from_end(3);
    host::SendMessageW(list, host::LB_SETCURSEL, 0, 0);
    host::SendMessageW(host::GetParent(list), host::WM_COMMAND,
                       static_cast<host::WPARAM>(w::g_state->count - 3) | (host::LBN_SELCHANGE << 16),
                       reinterpret_cast<host::LPARAM>(list));
    // Enter acts on the focused button, so the focus is moved to OK, the second record from the
    // end. The first entry is then returned as 1, with status 0.
    host::SetFocus(record_from_end(2));
  });
  wt::key(host::VK_RETURN);
  wt::sentinel();
  qqddls("Pick one", "a|b|c", &selection);
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_EQ(selection, 1);
  qqgdwg(&status);
  EXPECT_EQ(status, 0);
}

// The ways that end the process: run in a child process, which must end
// with status 0 before its wgfin returns.
class WidgetEnding : public testing::Test {
 protected:
  // Takes a plain function pointer, so the lambdas passed in cannot capture and get both
  // identifiers as arguments. Exit status 2 means the dialog could not be opened and 3 that qqdfin
  // returned, so neither can be mistaken for the expected 0.
  static void run(void (*give_input)(int main, int quit)) {
    wt::Session session;
    int main = 0, quit = 0;
    if (qqdini(0, &main) != 0) std::exit(2);
    qqdquit(main, &quit);
    give_input(main, quit);
    qqdfin();
    std::exit(3);   // wgfin returned: the process was not ended
  }
};

TEST_F(WidgetEnding, ClosingTheWindowEndsTheProcess) {
  EXPECT_EXIT(run([](int main, int) { wt::close(wt::window_of(main)); }), testing::ExitedWithCode(0), "");
}

TEST_F(WidgetEnding, TheQuitButtonEndsTheProcess) {
  EXPECT_EXIT(run([](int, int quit) { wt::click(quit); }), testing::ExitedWithCode(0), "");
}

TEST_F(WidgetEnding, TheQuitMenuEntryEndsTheProcess) {
  EXPECT_EXIT(run([](int main, int) { wt::command(wt::window_of(main), w::kCommandQuit); }),
              testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------- tables

namespace {

struct CellCall {
  int id, row, column;
  bool operator==(const CellCall&) const = default;
};
std::vector<CellCall> g_cells;

void TORCALL record_cell(int* id, int* row, int* column) { g_cells.push_back({*id, *row, *column}); }

// Takes a one-based table identifier and a zero-based cell number; gives null when the table has
// no data or the cell does not exist. It is also used after qqdfin, so the table's record must
// outlast its window.
host::HWND cell_window(int table, int k) {
  auto* t = w::slot_ptr<w::Table>(w::g_state->widgets[table - 1].data1);
  return t && k < t->cell_count ? t->cells[k]->window : nullptr;
}

}  // namespace

TEST(WidgetEvents, TableCellsReportRowAndColumnButHeadersNever) {
  for (int editable : {1, 0}) {
    SCOPED_TRACE(editable);
    wt::Session session;
    g_cells.clear();
    // Decides whether the cells can be edited. Editable cells call back for each accepted
    // character, read-only ones on Enter, so both runs need different input and expect different
    // calls.
    qqdopt(editable, 8);
    qqdopt(1, 10);   // a header row
    qqdopt(5, 12);   // digits only in the cells
    int main = 0, table = 0, after = 0;
    ASSERT_EQ(qqdini(0, &main), 0);
    // Two data rows and two columns plus the header row make six cells, 0 to 5. Cell k lies in row
    // k / 2 and column k % 2 + 1, so cell 5 is row 2, column 2.
    ASSERT_EQ(qqdtbl(main, 2, 2, &table), 0);
    ASSERT_EQ(qqdtxt(main, "", &after), 0);
    ASSERT_EQ(qqdacb2(table, reinterpret_cast<tor_addr>(record_cell)), 0);
    std::vector<host::HWND> focus_seen;
    // Cells row by row: the header row (0, 1) and (0, 2), then the data;
    // cell 3 is row 1, column 2.
    wt::step([&] { host::SetFocus(cell_window(table, 3)); });
    if (editable) {
      wt::type("4x2");
    } else {
      wt::key(host::VK_RETURN);
    }
    wt::step([&] { host::SetFocus(cell_window(table, 0)); });
    wt::key(host::VK_RETURN);   // header cell: no call
    // Header cells stay silent but still take part in the Tab order: from cell 0 the focus moves
    // to cell 1, also a header.
    wt::key(host::VK_TAB);
    wt::step([&] { focus_seen.push_back(wt::focus()); });
    wt::step([&] { host::SetFocus(cell_window(table, 5)); });
    wt::key(host::VK_TAB);      // from the last cell to the next widget
    wt::step([&] { focus_seen.push_back(wt::focus()); });
    ok_by_menu();
    ASSERT_EQ(qqdfin(), 0);
    EXPECT_TRUE(wt::ended_before_sentinel());
    std::vector<CellCall> expected;
    if (editable)
      expected = {{table, 1, 2}, {table, 1, 2}};   // "4" and "2"; the letter is refused
    else
      expected = {{table, 1, 2}};
    EXPECT_EQ(g_cells, expected);
    EXPECT_EQ(focus_seen, (std::vector<host::HWND>{cell_window(table, 1), wt::window_of(after)}));
    char text[100] = {};
    qqgtbs(table, 1, 2, text);
    EXPECT_STREQ(text, editable ? "42" : "");
  }
}

TEST(WidgetEvents, DoEventsServesADialogShownWithReawgt) {
  wt::Session session;
  g_calls.clear();
  EXPECT_EQ(qqdque(), 1);   // no dialog
  int main = 0, push = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdpbut(main, "push", &push), 0);
  qqdacb(push, reinterpret_cast<tor_addr>(record), 1);
  ASSERT_EQ(qqdrea(), 0);
  EXPECT_TRUE(host::IsWindowVisible(wt::window_of(main)));
  ASSERT_EQ(qqsbut(push, 1), 0);   // a click, posted
  // The click is only waiting in the message queue at this point; the callback runs when qqdque
  // serves it.
  EXPECT_TRUE(g_calls.ids.empty());
  EXPECT_EQ(qqdque(), 0);
  EXPECT_EQ(g_calls.ids, std::vector<int>{push});
  // Serving events does not close the dialog, so it is still ended through qqdfin.
  wt::step([] { qqdsok(); });
  qqdfin();
}

TEST(WidgetEvents, AScrolledMainWidgetShiftsItsInnerWindow) {
  wt::Session session;
  qqdtyp(1, 11);
  qqdsiz(200, 150);
  int main = 0, id = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  // Twenty labels need more height than the 150 requested, which makes the inner window taller
  // than the frame around it.
  for (int k = 0; k < 20; ++k) qqdlab(main, "line", &id);
  host::HWND outer = w::g_state->outer_frame;
  host::HWND inner = wt::window_of(main);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(host::GetParent(inner), outer);
  ASSERT_EQ(qqdrea(), 0);
  host::RECT before{}, client{}, after{};
  host::GetWindowRect(inner, &before);
  host::GetClientRect(outer, &client);
  int lo = 0, hi = 0;
  host::GetScrollRange(outer, host::SB_VERT, &lo, &hi);
  host::SendMessageW(outer, host::WM_VSCROLL, host::SB_BOTTOM, 0);
  host::GetWindowRect(inner, &after);
  host::POINT origin{0, 0};
  // GetWindowRect gives screen coordinates, so the frame's client origin is converted to the
  // screen as well before the two are compared.
  host::ClientToScreen(outer, &origin);
  int inner_h = before.bottom - before.top;
  EXPECT_GT(inner_h, client.bottom);
  // Scrolled to the bottom, the inner window is shifted up by the part that does not fit: a height
  // of 500 in a client area of 150 would put its top at -350.
  EXPECT_EQ(after.top - origin.y, -(inner_h - client.bottom));
  EXPECT_EQ(host::GetScrollPos(outer, host::SB_VERT), hi);
  wt::step([] { qqdsok(); });
  wt::sentinel();
  qqdfin();
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_FALSE(host::IsWindow(outer));
}

// ---------------------------------------------------------------- drawing

namespace {

// A flat list of pairs, identifier then direction, so each turn of the wheel adds two entries.
std::vector<int> g_wheel;
void TORCALL record_wheel(int* id, int* direction) {
  g_wheel.push_back(*id);
  g_wheel.push_back(*direction);
}

}  // namespace

TEST(WidgetEvents, WheelTurnsAndClicksOverADrawWidget) {
  wt::Session session;
  g_calls.clear();
  g_wheel.clear();
  int main = 0, with = 0, without = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqddraw(main, &with), 0);
  ASSERT_EQ(qqddraw(main, &without), 0);
  ASSERT_EQ(qqdacb3(with, reinterpret_cast<tor_addr>(record_wheel)), 0);
  ASSERT_EQ(qqdacb(with, reinterpret_cast<tor_addr>(record), 4), 0);
  ASSERT_EQ(qqdrea(), 0);
  // Windows gives the pointer of a wheel message in screen coordinates. The message goes to the
  // main window, so the point alone tells which draw widget is meant.
  auto centre = [](int id) {
    host::RECT r{};
    host::GetWindowRect(wt::window_of(id), &r);
    return host::MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  host::HWND m = wt::window_of(main);
  host::SendMessageW(m, host::WM_MOUSEWHEEL, host::WPARAM(120) << 16, centre(with));
  // The turn is a signed 16-bit number in the high word: -120 becomes 65416 there and must be read
  // back as negative to give direction -1.
  host::SendMessageW(m, host::WM_MOUSEWHEEL, host::WPARAM(uint16_t(-120)) << 16, centre(with));
  host::SendMessageW(m, host::WM_MOUSEWHEEL, host::WPARAM(120) << 16, centre(without));
  EXPECT_EQ(g_wheel, (std::vector<int>{with, 1, with, -1}));
  // A press inside the draw widget reaches the main window as a child
  // notification; the click callback keeps its plain style after swgcb3.
  host::RECT r = wt::client_rect_in_main(with);
  // The point of this notification is relative to the main window's client area, unlike that of
  // the wheel messages, so the widget's rectangle is taken in those coordinates.
  host::SendMessageW(m, host::WM_PARENTNOTIFY, host::WM_LBUTTONDOWN, host::MAKELPARAM(r.left + 5, r.top + 5));
  EXPECT_EQ(g_calls.ids, std::vector<int>{with});
  EXPECT_EQ(g_calls.args, std::vector<intptr_t>{4});
  wt::step([] { qqdsok(); });
  qqdfin();
}

TEST(WidgetEvents, OwnerDrawnButtonsGetARaisedFrame) {
  wt::Session session;
  int main = 0, push = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdpbut(main, "push", &push), 0);
  ASSERT_EQ(qqdrea(), 0);
  host::HWND b = wt::window_of(push);
  // Forces the pending paint to happen now; without it the pixels could be read before the frame
  // is drawn.
  host::UpdateWindow(b);
  host::RECT r{};
  host::GetClientRect(b, &r);
  host::HDC dc = host::GetDC(b);
  // The system colours are mapped to what this device can show, so that the comparison also holds
  // where colours are rounded.
  host::COLORREF light = host::GetNearestColor(dc, host::GetSysColor(host::COLOR_BTNHIGHLIGHT));
  host::COLORREF dark = host::GetNearestColor(dc, host::GetSysColor(host::COLOR_BTNSHADOW));
  EXPECT_EQ(host::GetPixel(dc, 1, 1), light);
  EXPECT_EQ(host::GetPixel(dc, r.right / 2, 0), light);
  EXPECT_EQ(host::GetPixel(dc, r.right - 1, r.bottom / 2), dark);
  EXPECT_EQ(host::GetPixel(dc, r.right / 2, r.bottom - 2), dark);
  host::ReleaseDC(b, dc);
  wt::step([] { qqdsok(); });
  qqdfin();
}

TEST(WidgetEvents, ACommandThatCannotStartIsReportedAndStillCallsBack) {
  wt::Session session;
  g_calls.clear();
  int main = 0, cmd = 0;
  ASSERT_EQ(qqdini(0, &main), 0);
  ASSERT_EQ(qqdcmd(main, "Run", "tor-no-such-program-here", &cmd), 0);
  qqdacb(cmd, reinterpret_cast<tor_addr>(record), 0);
  wt::click(cmd);
  ok_by_menu();
  ASSERT_EQ(qqdfin(), 0);
  EXPECT_TRUE(wt::ended_before_sentinel());
  EXPECT_EQ(session.messages.texts(), Strings{"wgcmd: >>>> Command tor-no-such-program-here failed!"});
  EXPECT_EQ(g_calls.ids, std::vector<int>{cmd});
}

// In a child process: a wrong end of the process would look like success.
TEST(WidgetEvents, AChildWindowOfTheToolkitGoingAwayDoesNotEndTheDialog) {
  // Status 7 needs both the later step to have run and the dialog to have ended by OK; 8 means one
  // of them failed and 2 that the setup did. A process ended by the toolkit would leave 0, which
  // differs from all three.
  auto body = [] {
    wt::Session session;
    int main = 0, table = 0;
    if (qqdini(0, &main) != 0 || qqdtbl(main, 1, 1, &table) != 0) std::exit(2);
    bool later = false;
    // The destroyed window belongs to the table, not to the dialog, so the message loop must go on
    // and reach the next step.
    wt::step([&] { host::DestroyWindow(wt::window_of(table)); });
    wt::step([&] { later = true; });
    ok_by_menu();
    qqdfin();
    std::exit(later && wt::ended_before_sentinel() ? 7 : 8);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(7), "");
}
