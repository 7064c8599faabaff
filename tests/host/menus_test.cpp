// Menus: the menu objects and their items, the menu bar in the frame, and
// (on the soft host, driven by injected mouse and keyboard input) tracking
// the bar, pop-up menus and the system menu, with the messages the owner is
// sent and the command it gets after the menu closes.
#include <functional>

#include "host_test.h"
#ifndef _WIN32
#include "host/soft/soft.h"
#endif

using namespace hosttest;

namespace {

// Casts u"" literals to WCHAR, which relies on WCHAR being a 16-bit unit. An L"" literal would
// instead have the width of the platform's wchar_t.
const WCHAR* T(const char16_t* s) { return reinterpret_cast<const WCHAR*>(s); }

std::function<void(HWND)> g_on_idle;  // called on the owner's first WM_ENTERIDLE
// Stays installed until a test replaces it or TearDown clears it, unlike the one-shot g_on_idle,
// so a handler has to cope with being called for several menus.
std::function<void(UINT, WPARAM)> g_on_init;  // WM_INITMENU and WM_INITMENUPOPUP

// Appends to three parallel vectors, so one index gives the message, its arguments and its window;
// commands() depends on that. Logging comes before the hooks, so messages caused by a hook are
// recorded after the one that triggered it.
LRESULT HOST_CALLBACK menu_owner_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  log().messages.push_back(m);
  log().args.push_back({wp, lp});
  log().windows.push_back(w);
  if ((m == WM_INITMENU || m == WM_INITMENUPOPUP) && g_on_init) g_on_init(m, wp);
  if (m == WM_ENTERIDLE && g_on_idle) {
    // The handler is moved aside and the global cleared before the call, because a handler may
    // install its own successor. Clearing afterwards would wipe that successor, and calling
    // through the global would destroy the closure while it still runs.
    auto f = g_on_idle;
    g_on_idle = nullptr;
    f(reinterpret_cast<HWND>(lp));
  }
  return DefWindowProcW(w, m, wp, lp);
}

// Empties the queue and returns without waiting. A menu opened by a dispatched message runs its
// own loop inside DispatchMessageW, so by the time this returns the menu has closed and a command
// it posted has been delivered.
void pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// The WM_COMMAND identifiers the owner got, in order.
[[maybe_unused]] std::vector<WPARAM> commands(UINT which = WM_COMMAND) {
  // Keeps the whole wParam, so comparing an entry with 901 also checks that the high word is 0.
  std::vector<WPARAM> out;
  for (size_t i = 0; i < log().messages.size(); ++i)
    if (log().messages[i] == which) out.push_back(log().args[i].first);
  return out;
}

// Ownership runs from the window to bar and from bar to file, so destroying the window frees both
// menus. A test that takes the bar off has to put it back or destroy it itself.
struct Menus : ::testing::Test {
  void SetUp() override {
#ifndef _WIN32
    // Input left over from an earlier test would otherwise be played into this window.
    soft::clear_input();
#endif
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = menu_owner_proc;
    wc.hInstance = own_module_handle();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = T(u"menutest");
    ASSERT_NE(RegisterClassExW(&wc), 0);
    // The bar of the widget toolkit's main window: Exit with OK and Quit, then Help.
    bar = CreateMenu();
    file = CreatePopupMenu();
    // The tests count on this layout: 901 at position 0, greyed 902 at 1, the separator at 2 and
    // 900 at 3.
    AppendMenuW(file, MF_STRING, 901, T(u"&OK"));
    AppendMenuW(file, MF_STRING | MF_GRAYED, 902, T(u"&Greyed"));
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, 900, T(u"&Quit"));
    // With MF_POPUP the identifier argument carries the sub-menu's handle, and from here on bar
    // owns file.
    AppendMenuW(bar, MF_POPUP, UINT_PTR(file), T(u"&Exit"));
    AppendMenuW(bar, MF_STRING, 999, T(u"&Help"));
    w = CreateWindowExW(0, T(u"menutest"), T(u"menus"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                        bar, own_module_handle(), nullptr);
    ASSERT_NE(w, nullptr);
    pump();
    // Drops the messages of creating and showing the window, so a test sees only what it caused
    // itself.
    log().clear();
  }
  void TearDown() override {
    // The handlers capture the fixture or locals of the test body, so they go before DestroyWindow
    // can send further messages.
    g_on_idle = nullptr;
    g_on_init = nullptr;
#ifndef _WIN32
    soft::clear_input();
#endif
    // The window may be gone already, or never made if SetUp failed. It has to be destroyed before
    // the class, which cannot be unregistered while a window uses it.
    if (IsWindow(w)) DestroyWindow(w);
    pump();
    UnregisterClassW(T(u"menutest"), own_module_handle());
  }
  // A point on the menu bar, `dx` pixels into it.
  POINT on_bar(int dx) const {
    RECT wr;
    GetWindowRect(w, &wr);
    POINT c{0, 0};
    ClientToScreen(w, &c);
    // The bar sits directly on top of the client area, so half a row above the client's origin is
    // the middle of the bar. With a row of 20 pixels that is 10 pixels up.
    return {c.x + dx, c.y - GetSystemMetrics(SM_CYMENU) / 2};
  }
  HMENU bar = nullptr, file = nullptr;
  HWND w = nullptr;
};

}  // namespace

TEST(MenuObjects, ItemsByPositionAndByCommand) {
  HMENU m = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(AppendMenuW(m, MF_STRING, 10, T(u"&Ten")));
  EXPECT_TRUE(AppendMenuW(m, MF_SEPARATOR, 0, nullptr));
  EXPECT_TRUE(AppendMenuW(sub, MF_STRING, 30, T(u"Thirty")));
  EXPECT_TRUE(AppendMenuW(m, MF_POPUP, UINT_PTR(sub), T(u"Sub")));
  // After this and the next insertion the order is 5, 7, 10, separator, sub-menu.
  EXPECT_TRUE(InsertMenuW(m, 0, MF_BYPOSITION | MF_STRING, 5, T(u"Five")));
  EXPECT_TRUE(InsertMenuW(m, 10, MF_BYCOMMAND | MF_STRING, 7, T(u"Seven"))) << "before the item with command 10";
  // A search by command goes down into sub-menus. Command 30 lives in sub, so 25 lands there: m
  // stays at five items and sub grows to two.
  EXPECT_TRUE(InsertMenuW(m, 30, MF_BYCOMMAND | MF_STRING, 25, T(u"In the sub-menu")));
  ASSERT_EQ(GetMenuItemCount(m), 5);
  // A separator reports 0. An item that opens a sub-menu reports -1, just like a position off
  // either end.
  struct { int pos; UINT id; } ids[] = {{0, 5}, {1, 7}, {2, 10}, {3, 0}, {4, UINT(-1)}, {5, UINT(-1)}, {-1, UINT(-1)}};
  for (auto c : ids) EXPECT_EQ(GetMenuItemID(m, c.pos), c.id) << "position " << c.pos;
  EXPECT_EQ(GetSubMenu(m, 4), sub);
  EXPECT_EQ(GetSubMenu(m, 2), nullptr);
  EXPECT_EQ(GetMenuItemCount(sub), 2);
  EXPECT_EQ(GetMenuItemID(sub, 0), 25u);

  // States by command reach into sub-menus; the old state comes back.
  EXPECT_EQ(CheckMenuItem(m, 30, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
  // The call returns the state before the change, so this line also proves that the previous call
  // set the check mark.
  EXPECT_EQ(CheckMenuItem(m, 30, MF_BYCOMMAND | MF_UNCHECKED), DWORD(MF_CHECKED));
  // Position 2 is command 10, which the next line reads back by its command.
  EXPECT_EQ(EnableMenuItem(m, 2, MF_BYPOSITION | MF_GRAYED), BOOL(MF_ENABLED));
  EXPECT_EQ(GetMenuState(m, 10, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), MF_GRAYED);
  EXPECT_EQ(GetMenuState(m, 3, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  // For a sub-menu item the flags are in the low byte and the item count in the high byte; sub
  // holds 25 and 30, hence 2.
  UINT popup = GetMenuState(m, 4, MF_BYPOSITION);
  EXPECT_EQ(popup & MF_POPUP, MF_POPUP);
  EXPECT_EQ(popup >> 8, 2u) << "a sub-menu's state holds its item count";
  EXPECT_EQ(GetMenuState(m, 77, MF_BYCOMMAND), UINT(-1));
  EXPECT_EQ(EnableMenuItem(m, 77, MF_BYCOMMAND | MF_GRAYED), -1);
  EXPECT_EQ(CheckMenuItem(m, 9, MF_BYPOSITION | MF_CHECKED), DWORD(-1));

  // Removing keeps a sub-menu alive, deleting destroys it.
  EXPECT_TRUE(RemoveMenu(m, 4, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemCount(sub), 2);
  // Goes back in as the last item, position 4 again, which is the one deleted next.
  EXPECT_TRUE(AppendMenuW(m, MF_POPUP, UINT_PTR(sub), T(u"Sub")));
  EXPECT_TRUE(DeleteMenu(m, 4, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemCount(sub), -1);
  // Only four items are left, so position 4 is now past the end.
  EXPECT_FALSE(DeleteMenu(m, 4, MF_BYPOSITION));
  EXPECT_FALSE(RemoveMenu(m, 1234, MF_BYCOMMAND));
  EXPECT_TRUE(DestroyMenu(m));
  // A destroyed handle makes the calls from here on fail with their error values.
  EXPECT_FALSE(DestroyMenu(m));
  EXPECT_EQ(GetMenuItemCount(m), -1);
  EXPECT_FALSE(AppendMenuW(m, MF_STRING, 1, T(u"x")));
  EXPECT_EQ(GetSubMenu(m, 0), nullptr);
}

TEST(MenuObjects, DestroyingAMenuDestroysItsSubMenus) {
  // Three levels, so destroying the top one has to recurse rather than free just its direct
  // sub-menu.
  HMENU top = CreateMenu(), mid = CreatePopupMenu(), leaf = CreatePopupMenu();
  AppendMenuW(leaf, MF_STRING, 1, T(u"leaf"));
  AppendMenuW(mid, MF_POPUP, UINT_PTR(leaf), T(u"leaf"));
  AppendMenuW(top, MF_POPUP, UINT_PTR(mid), T(u"mid"));
#ifndef _WIN32
  // The soft host refuses a sub-menu that is not a menu (Wine takes it).
  EXPECT_FALSE(AppendMenuW(top, MF_POPUP, UINT_PTR(12345), T(u"not a menu")));
#endif
  // Still one item: the refused append left nothing behind.
  EXPECT_EQ(GetMenuItemCount(top), 1);
  EXPECT_TRUE(DestroyMenu(top));
  EXPECT_EQ(GetMenuItemCount(mid), -1);
  EXPECT_EQ(GetMenuItemCount(leaf), -1);
}

TEST_F(Menus, TheBarTakesARowOfTheFrame) {
  EXPECT_EQ(GetMenu(w), bar) << "the menu argument of a top-level window is its bar";
  RECT with, without;
  GetClientRect(w, &with);
  // Cleared before each SetMenu, so that the WM_SIZE found afterwards comes from that call.
  log().clear();
  EXPECT_TRUE(SetMenu(w, nullptr));
  GetClientRect(w, &without);
  EXPECT_EQ(without.bottom - with.bottom, GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(without.right, with.right);
  EXPECT_TRUE(log().has(WM_SIZE));
  EXPECT_EQ(GetMenu(w), nullptr);
  EXPECT_EQ(GetMenuItemCount(bar), 2) << "SetMenu does not destroy the menu it takes off";
  log().clear();
  // Putting the bar back also returns it to the window, which destroys it in TearDown.
  EXPECT_TRUE(SetMenu(w, bar));
  GetClientRect(w, &with);
  EXPECT_EQ(without.bottom - with.bottom, GetSystemMetrics(SM_CYMENU));
  EXPECT_TRUE(log().has(WM_SIZE));
  EXPECT_TRUE(DrawMenuBar(w));

  // Both rectangles start from the same client area, and the menu flag only pushes the top edge
  // further up. If the frame alone gave -30 and the row were 20 high, a.top would be -50 and the
  // difference 20.
  RECT a{0, 0, 200, 100}, b = a;
  AdjustWindowRectEx(&a, WS_OVERLAPPEDWINDOW, TRUE, 0);
  AdjustWindowRectEx(&b, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(b.top - a.top, GetSystemMetrics(SM_CYMENU));
}

TEST_F(Menus, DestroyingTheWindowDestroysItsBar) {
  DestroyWindow(w);
  EXPECT_EQ(GetMenuItemCount(bar), -1);
  EXPECT_EQ(GetMenuItemCount(file), -1);
}

TEST_F(Menus, ASystemMenuWithACloseItem) {
  HMENU sys = GetSystemMenu(w, FALSE);
  ASSERT_NE(sys, nullptr);
  // Repeated calls give the same handle, so a change made through it, such as greying an item,
  // applies to the window's own menu.
  EXPECT_EQ(GetSystemMenu(w, FALSE), sys);
  EXPECT_NE(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND), UINT(-1));
  EXPECT_NE(GetMenuState(sys, SC_MOVE, MF_BYCOMMAND), UINT(-1));
  // TRUE resets the system menu to its default and returns no handle.
  EXPECT_EQ(GetSystemMenu(w, TRUE), nullptr);
}

#ifndef _WIN32

TEST_F(Menus, ClickingThroughTheBarSendsTheMenuMessagesAndThenTheCommand) {
  // Counted before the menu opens, so a pop-up window left behind shows up as a difference at the
  // end.
  int windows = soft::object_counts().windows;
  POINT exit = on_bar(10);
  // The click is only queued here and takes effect in pump(), which is why the idle handler can
  // still be installed after it.
  soft::click(exit.x, exit.y);
  g_on_idle = [](HWND popup) {
    // The Exit menu is open: its first item (OK) is chosen by the mouse.
    RECT r;
    ASSERT_TRUE(GetWindowRect(popup, &r));
    soft::mouse_move(r.left + 20, r.top + 10);
    soft::click(r.left + 20, r.top + 10);
  };
  pump();
  EXPECT_TRUE(log().in_order({WM_ENTERMENULOOP, WM_INITMENU, WM_MENUSELECT, WM_INITMENUPOPUP, WM_MENUSELECT,
                              WM_EXITMENULOOP, WM_COMMAND}))
      << log().names();
  int init = log().index(WM_INITMENU), popup = log().index(WM_INITMENUPOPUP);
  // Both messages carry a menu handle in wParam: the bar for WM_INITMENU, the menu about to open
  // for WM_INITMENUPOPUP.
  EXPECT_EQ(log().args[size_t(init)].first, WPARAM(reinterpret_cast<uintptr_t>(bar)));
  EXPECT_EQ(log().args[size_t(popup)].first, WPARAM(reinterpret_cast<uintptr_t>(file)));
  EXPECT_EQ(commands(), std::vector<WPARAM>{901}) << "identifier in the low word, 0 in the high word";
  EXPECT_GT(log().index(WM_COMMAND), log().index(WM_EXITMENULOOP)) << "the command comes after the menu closed";
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(soft::object_counts().windows, windows) << "the pop-up window is gone";
}

TEST_F(Menus, KeyboardNavigation) {
  // F10 enters the bar and the first Down opens Exit with 901 selected. The second Down reaches
  // 902, since greyed items can be selected, and the third steps over the separator to 900. Enter
  // on 902 does nothing and leaves the menu open, so that case needs two Escapes: one for the
  // pop-up, one for the bar.
  struct Case {
    const char* name;
    std::vector<unsigned> keys;
    std::vector<WPARAM> expected;
  } cases[] = {
      {"F10, down, Enter: the first item", {VK_F10, VK_DOWN, VK_RETURN}, {901}},
      {"down skips the separator", {VK_F10, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, {900}},
      {"a greyed item is not chosen", {VK_F10, VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE, VK_ESCAPE}, {}},
      {"Escape closes without a command", {VK_F10, VK_DOWN, VK_ESCAPE, VK_ESCAPE}, {}},
      {"Alt alone opens the bar; right to Help", {VK_MENU, VK_RIGHT, VK_RETURN}, {999}},
      {"right from an open menu opens the next", {VK_F10, VK_DOWN, VK_RIGHT, VK_RETURN}, {999}},
      {"up wraps to the last item", {VK_F10, VK_DOWN, VK_UP, VK_RETURN}, {900}},
      {"a mnemonic in the open menu", {VK_F10, VK_DOWN, 'Q'}, {900}},
  };
  for (const Case& c : cases) {
    log().clear();
    // The keys are all queued first; the menu loop started by the first of them consumes the rest.
    for (unsigned k : c.keys) soft::press_key(k);
    pump();
    EXPECT_EQ(commands(), c.expected) << c.name << ": " << log().names();
    EXPECT_FALSE(log().in_order({WM_EXITMENULOOP, WM_ENTERMENULOOP})) << c.name << ": one menu loop";
    EXPECT_TRUE(log().has(WM_EXITMENULOOP)) << c.name;
  }
}

TEST_F(Menus, TheProgramMayChangeTheMenuAsItOpens) {
  // Items added when the pop-up is about to show can be chosen.
  g_on_init = [this](UINT m, WPARAM menu) {
    // The count is 4 only before the addition, so the item is added once even if the menu opens
    // again.
    if (m == WM_INITMENUPOPUP && menu == WPARAM(reinterpret_cast<uintptr_t>(file)) && GetMenuItemCount(file) == 4)
      AppendMenuW(file, MF_STRING, 777, T(u"&Dynamic"));
  };
  // End jumps to the last item, which is the one added while the menu was opening.
  for (unsigned k : {unsigned(VK_F10), unsigned(VK_DOWN), unsigned(VK_END), unsigned(VK_RETURN)}) soft::press_key(k);
  pump();
  EXPECT_EQ(commands(), std::vector<WPARAM>{777}) << log().names();

  // A bar emptied, or destroyed, by WM_INITMENU closes the menu.
  for (bool destroy : {false, true}) {
    log().clear();
    g_on_init = [this, destroy](UINT m, WPARAM) {
      if (m != WM_INITMENU) return;
      if (destroy) DestroyMenu(bar);
      else
        while (GetMenuItemCount(bar) > 0) DeleteMenu(bar, 0, MF_BYPOSITION);
    };
    POINT exit = on_bar(10);
    soft::click(exit.x, exit.y);
    // This click and the Return would choose something if a menu were still open, so an empty
    // command list shows that tracking stopped.
    soft::click(exit.x + 30, exit.y + 30);
    soft::press_key(VK_RETURN);
    pump();
    EXPECT_TRUE(commands().empty()) << destroy;
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(Menus, AltAndALetterOpensThatMenu) {
  // Alt is held while E is pressed, which makes it the bar's mnemonic. After the release, O goes
  // to the open menu and picks "&OK".
  soft::key(VK_MENU, true);
  soft::press_key('E');
  soft::key(VK_MENU, false);
  soft::press_key('O');
  pump();
  EXPECT_EQ(commands(), std::vector<WPARAM>{901}) << log().names();
}

TEST_F(Menus, ARightJustifiedItemSitsAtTheRightEnd) {
  AppendMenuW(bar, MF_STRING | MF_RIGHTJUSTIFY, 42, T(u"&Right"));
  // A bar changed while its window is showing has to be redrawn explicitly.
  DrawMenuBar(w);
  RECT c;
  GetClientRect(w, &c);
  // The bar is as wide as the client area. In a client 380 pixels wide the clicks fall at 375, on
  // the right-justified item, and at 190, between it and the items on the left.
  POINT right = on_bar(c.right - 5), middle = on_bar(c.right / 2);
  soft::click(middle.x, middle.y);  // the empty middle of the bar: no menu
  pump();
  EXPECT_FALSE(log().has(WM_ENTERMENULOOP));
  soft::click(right.x, right.y);  // a command item of the bar is chosen by its click
  pump();
  EXPECT_EQ(commands(), std::vector<WPARAM>{42}) << log().names();
}

TEST_F(Menus, WithoutInputTheMenuClosesUnchosen) {
  int windows = soft::object_counts().windows;
  POINT exit = on_bar(10);
  soft::click(exit.x, exit.y);
  // No handler supplies more input, so the soft host ends the menu loop once the queue runs dry;
  // otherwise this call would not return.
  pump();
  EXPECT_TRUE(log().in_order({WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP})) << log().names();
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(soft::object_counts().windows, windows);
}

TEST_F(Menus, APressOutsideClosesTheMenu) {
  POINT exit = on_bar(10);
  soft::click(exit.x, exit.y);
  // The window covers y from 100 to 400, so a point at y 900 lies outside it and its menu.
  g_on_idle = [](HWND) { soft::click(20, 900); };
  pump();
  EXPECT_TRUE(commands().empty());
  EXPECT_TRUE(log().has(WM_EXITMENULOOP));
}

TEST_F(Menus, NestedPopupOpensOnHoverAndItsItemIsChosen) {
  HMENU nested = CreatePopupMenu();
  AppendMenuW(nested, MF_STRING, 501, T(u"Inner"));
  AppendMenuW(file, MF_POPUP, UINT_PTR(nested), T(u"&More"));
  POINT exit = on_bar(10);
  soft::click(exit.x, exit.y);
  // The handlers form a chain: the first gets the Exit pop-up and hovers over "More", and that
  // opens the nested menu, whose window the next idle message passes to the second.
  g_on_idle = [this, nested](HWND popup) {
    RECT r;
    GetWindowRect(popup, &r);
    // "More" is the last item: just above the bottom edge.
    soft::mouse_move(r.left + 20, r.bottom - 8);
    g_on_idle = [nested](HWND inner) {
      RECT q;
      GetWindowRect(inner, &q);
      soft::click(q.left + 20, q.top + 10);
      (void)nested;
    };
    (void)this;
  };
  pump();
  EXPECT_EQ(commands(), std::vector<WPARAM>{501}) << log().names();
  int popups = 0;
  // Adds 1 for each match; the two are file and nested.
  for (UINT m : log().messages) popups += m == WM_INITMENUPOPUP;
  EXPECT_EQ(popups, 2);
}

TEST_F(Menus, TrackPopupMenuReturnsTheCommandOrPostsIt) {
  // Attached to no window or other menu, so nothing else frees it and the test destroys it at the
  // end.
  HMENU p = CreatePopupMenu();
  AppendMenuW(p, MF_STRING, 41, T(u"One"));
  AppendMenuW(p, MF_STRING, 42, T(u"Two"));
  AppendMenuW(p, MF_STRING | MF_GRAYED, 43, T(u"Three"));
  // Two items down from the top: the second item.
  g_on_idle = [](HWND popup) {
    RECT r;
    GetWindowRect(popup, &r);
    // Three rows of equal height: in a pop-up 60 pixels high a row is 20, and the click lands at
    // 20 + 10 = 30, the middle of the second row.
    int item = (r.bottom - r.top) / 3;
    soft::click(r.left + 20, r.top + item + item / 2);
  };
  // Returns only after the menu has closed, so the click has to come from the idle handler inside
  // its loop.
  EXPECT_EQ(TrackPopupMenu(p, TPM_RETURNCMD, 300, 300, 0, w, nullptr), 42);
  pump();
  EXPECT_TRUE(commands().empty()) << "TPM_RETURNCMD posts nothing";
  EXPECT_TRUE(log().in_order({WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_EXITMENULOOP}));
  int enter = log().index(WM_ENTERMENULOOP);
  EXPECT_EQ(log().args[size_t(enter)].first, WPARAM(TRUE)) << "a pop-up menu's loop";

  log().clear();
  // Queued before the call, as the loop picks them up once it runs. Nothing is selected at first,
  // so one Down reaches item 41.
  soft::press_key(VK_DOWN);
  soft::press_key(VK_RETURN);
  // Without TPM_RETURNCMD the result only tells success. The command is posted, and so appears in
  // the log after pump().
  EXPECT_TRUE(TrackPopupMenu(p, 0, 300, 300, 0, w, nullptr));
  pump();
  EXPECT_EQ(commands(), std::vector<WPARAM>{41});

  log().clear();
  g_on_idle = [](HWND popup) {
    RECT r;
    GetWindowRect(popup, &r);
    soft::click(r.left + 20, r.bottom - 8);  // greyed: nothing, then no input: closed
  };
  EXPECT_EQ(TrackPopupMenu(p, TPM_RETURNCMD, 300, 300, 0, w, nullptr), 0);
  log().clear();
  EXPECT_EQ(TrackPopupMenu(p, TPM_RETURNCMD | TPM_NONOTIFY, 300, 300, 0, w, nullptr), 0) << "no input: cancelled";
  EXPECT_FALSE(log().has(WM_INITMENU) || log().has(WM_ENTERMENULOOP) || log().has(WM_ENTERIDLE))
      << "TPM_NONOTIFY sends nothing: " << log().names();
  EXPECT_FALSE(TrackPopupMenu(nullptr, 0, 0, 0, 0, w, nullptr));
  EXPECT_FALSE(TrackPopupMenu(p, 0, 0, 0, 0, nullptr, nullptr));
  DestroyMenu(p);
}

TEST_F(Menus, TheSystemMenuSendsSystemCommands) {
  // Alt+Space opens the system menu; the letter after the release is a mnemonic inside it.
  soft::key(VK_MENU, true);
  soft::press_key(VK_SPACE);
  soft::key(VK_MENU, false);
  soft::press_key('N');  // Minimize
  pump();
  std::vector<WPARAM> sys = commands(WM_SYSCOMMAND);
  ASSERT_FALSE(sys.empty());
  // The last entry is the one checked, because opening the menu by keyboard can itself arrive as
  // WM_SYSCOMMAND. The low four bits of wParam are used by the system and have to be masked off
  // before comparing.
  EXPECT_EQ(sys.back() & 0xFFF0, WPARAM(SC_MINIMIZE)) << log().names();

  // Greyed close item: neither the menu nor the close box closes the window.
  EnableMenuItem(GetSystemMenu(w, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  log().clear();
  soft::key(VK_MENU, true);
  soft::press_key(VK_SPACE);
  soft::key(VK_MENU, false);
  soft::press_key('C');
  // Closes the menu, which stays open when a greyed item is picked.
  soft::press_key(VK_ESCAPE);
  pump();
  EXPECT_TRUE(IsWindow(w));
  EXPECT_FALSE(log().has(WM_CLOSE));
}

TEST_F(Menus, OpenMenuScreenshot) {
  CheckMenuItem(file, 901, MF_BYCOMMAND | MF_CHECKED);
  POINT exit = on_bar(10);
  soft::click(exit.x, exit.y);
  // Filled in by the inner handler. It starts out all zero, so the check that bottom exceeds top
  // fails if that handler never ran.
  RECT seen{};
  g_on_idle = [this, &seen](HWND popup) {
    // A menu opened by a click on the bar has no item selected yet. Down selects the first one,
    // and the next idle message comes after that, when the highlight can be captured.
    soft::press_key(VK_DOWN);
    g_on_idle = [this, &seen, popup](HWND) {
      // The owner and its open menu, as the screen shows them.
      RECT wr, pr;
      GetWindowRect(w, &wr);
      GetWindowRect(popup, &pr);
      seen = pr;
      // The canvas has its origin at the owner's top left corner and reaches far enough right and
      // down to hold both windows.
      Canvas c(int(std::max(wr.right, pr.right) - wr.left), int(std::max(wr.bottom, pr.bottom) - wr.top));
      // The owner is copied first and the pop-up over it, as they are stacked on screen.
      // GetWindowDC is needed to include the frame and the bar, which a client DC leaves out.
      for (HWND h : {w, popup}) {
        RECT r;
        GetWindowRect(h, &r);
        HDC dc = GetWindowDC(h);
        BitBlt(c.dc, r.left - wr.left, r.top - wr.top, r.right - r.left, r.bottom - r.top, dc, 0, 0, SRCCOPY);
        ReleaseDC(h, dc);
      }
      c.save("menu_open");
      // The highlighted first item.
      COLORREF hl = GetPixel(c.dc, pr.left - wr.left + 10, pr.top - wr.top + 6);
      EXPECT_EQ(hl & 0xFFFFFF, GetSysColor(COLOR_HIGHLIGHT));
      // One Escape for the pop-up and one for the bar, so the loop ends and pump() returns.
      soft::press_key(VK_ESCAPE);
      soft::press_key(VK_ESCAPE);
    };
  };
  pump();
  EXPECT_GT(seen.bottom, seen.top);
  RECT bar_row;
  GetWindowRect(w, &bar_row);
  POINT c{0, 0};
  ClientToScreen(w, &c);
  // The top of the client area is also the lower edge of the bar.
  EXPECT_EQ(seen.top, c.y) << "the menu drops from under the bar";
}

#else

TEST_F(Menus, TrackingOnlyOnTheSoftHost) {
  GTEST_SKIP() << "tracking the menus is driven by the soft host's injected input; Wine's menu loop takes its input "
                  "from the X server";
}

#endif
