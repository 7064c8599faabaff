// Window and message conformance: classes, the order of creation and
// destruction messages, geometry of the frame, the queue (posted, sent,
// quit, paint), window longs and subclassing, focus, capture, scroll bars,
// the system menu and cursors.
#include "host_test.h"

using namespace hosttest;

namespace {

// Creates windows, acts on them through the Win32 calls, and checks both the messages that their
// procedures receive and the state that the calls report. Most tests use ClassFixture, whose class
// logs each message in a shared log before DefWindowProcW handles it. Such a test makes a window,
// often clears the log to drop the creation traffic, does one thing, and asks the log for order,
// presence or arguments. Sent messages reach the procedure at once, posted ones only when a loop
// or drain dispatches them. Windows have to be gone before their class can be unregistered.
LRESULT HOST_CALLBACK record_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // The three lists grow in step, so an index found for a message also picks its arguments and
  // window. Logging comes before the default handling, so messages sent from inside that handling
  // appear after the one that caused them.
  log().messages.push_back(m);
  log().args.push_back({wp, lp});
  log().windows.push_back(w);
  return DefWindowProcW(w, m, wp, lp);
}

// The exit code 7 comes back as wParam of WM_QUIT. Everything is still passed to record_proc, so
// logging and default handling stay as in the fixture's class.
LRESULT HOST_CALLBACK quit_on_destroy_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) PostQuitMessage(7);
  return record_proc(w, m, wp, lp);
}

const WCHAR kClass[] = u"hosttest";

// Must hold the replaced procedure before sub_proc is installed, because sub_proc forwards every
// message through it.
WNDPROC g_previous = nullptr;
int g_seen = 0;
LRESULT HOST_CALLBACK sub_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 5) ++g_seen;
  // A procedure value read from a window can be a handle instead of a plain address, which
  // CallWindowProcW resolves and a direct call would not.
  return CallWindowProcW(g_previous, h, m, wp, lp);
}

// Registers the class anew for each test and removes it afterwards, so changes to class values
// such as cursor or icon do not reach the next test.
struct ClassFixture : ::testing::Test {
  void SetUp() override {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = record_proc;
    // Room for two pointer-sized values, addressed by byte offsets 0 and sizeof(LONG_PTR).
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hInstance = own_module_handle();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClass;
    // If this fails, the test body is skipped but TearDown still runs.
    ASSERT_NE(RegisterClassExW(&wc), 0);
    log().clear();
    // Messages that an earlier test left in the thread's queue are used up here.
    drain();
  }
  void TearDown() override {
    // Handles can be dead by now: tests destroy windows themselves, and a parent takes its
    // children with it.
    for (HWND w : made)
      if (IsWindow(w)) DestroyWindow(w);
    drain();
    // Fails while a window of the class exists, so this also checks that none was left over.
    EXPECT_TRUE(UnregisterClassW(kClass, own_module_handle()));
  }
  // For a child window the menu argument carries the control id, which is why the int is widened
  // and cast to HMENU. The text "title" has five characters, and several tests count on that
  // length. The handle is kept for TearDown even when creation failed, as IsWindow then filters it
  // out.
  HWND make(DWORD style, int x = 100, int y = 100, int w = 300, int h = 200, HWND parent = nullptr, int id = 0) {
    HWND wnd = CreateWindowExW(0, kClass, u"title", style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), own_module_handle(), nullptr);
    made.push_back(wnd);
    return wnd;
  }
  // Dispatches until the queue is empty. A pending WM_PAINT keeps coming back until its area is
  // validated; the loop ends because record_proc passes it on to DefWindowProcW, which does that.
  // Keys are not translated here, so no characters arise.
  static void drain() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      // A leftover quit is swallowed, or it would end the message loop of a later test.
      if (m.message == WM_QUIT) continue;
      DispatchMessageW(&m);
    }
  }
  std::vector<HWND> made;
};

}  // namespace

TEST(Classes, RegisterTwiceFailsAndUnregisterFrees) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = record_proc;
  wc.hInstance = own_module_handle();
  wc.lpszClassName = u"hosttest-twice";
  ATOM a = RegisterClassExW(&wc);
  ASSERT_NE(a, 0);
  // The same name for the same module is already taken.
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  WNDCLASSEXW got{};
  got.cbSize = sizeof got;
  EXPECT_FALSE(GetClassInfoExW(nullptr, u"hosttest-twice", &got)) << "no instance: system classes only";
  EXPECT_TRUE(GetClassInfoExW(own_module_handle(), u"hosttest-twice", &got));
  EXPECT_EQ(got.lpfnWndProc, record_proc);
  // The upper-case name frees the class registered in lower case, so the next call has nothing
  // left to free.
  EXPECT_TRUE(UnregisterClassW(u"HOSTTEST-TWICE", own_module_handle())) << "class names ignore case";
  EXPECT_FALSE(UnregisterClassW(u"hosttest-twice", own_module_handle()));
  EXPECT_EQ(CreateWindowExW(0, u"hosttest-twice", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
}

// A window handle passed through a 32-bit int comes back as the same
// handle; negative values sign-extend as the system's own 32-bit handles do.
TEST_F(ClassFixture, HandlesSurviveA32BitInt) {
  HWND w = make(WS_OVERLAPPEDWINDOW);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(int_to_handle<HWND>(handle_to_int(w)), w);
  EXPECT_TRUE(IsWindow(int_to_handle<HWND>(handle_to_int(w))));
  // Sign extension keeps the value -2 at 64 bits; zero extension would turn it into 4294967294.
  EXPECT_EQ(reinterpret_cast<intptr_t>(int_to_handle<HWND>(-2)), intptr_t(-2));
  EXPECT_EQ(handle_to_int(reinterpret_cast<HWND>(intptr_t(-2))), -2);
}

TEST_F(ClassFixture, CreationSendsItsMessagesInOrder) {
  HWND w = make(WS_OVERLAPPEDWINDOW);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(log().in_order({WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE})) << log().names();
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_FALSE(log().has(WM_SHOWWINDOW));
  EXPECT_FALSE(log().has(WM_SIZE)) << "a hidden window learns its size when first shown";
  WCHAR title[16] = {};
  // The count leaves out the terminator.
  EXPECT_EQ(GetWindowTextW(w, title, 16), 5);
  EXPECT_EQ(std::u16string(title), u"title");
  // From here on the log holds only what showing the window causes.
  log().clear();
  ShowWindow(w, SW_SHOWNORMAL);
  EXPECT_TRUE(IsWindowVisible(w));
  // Activation and focus fall between the two position messages, because showing the window
  // activates it as part of the position change.
  EXPECT_TRUE(log().in_order({WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE,
                              WM_SETFOCUS, WM_ERASEBKGND, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}))
      << log().names();
  // DefWindowProcW answers WM_ACTIVATE by setting the focus; a procedure that kept that message to
  // itself would not get it.
  EXPECT_EQ(GetFocus(), w);
  EXPECT_EQ(GetActiveWindow(), w);
}

TEST_F(ClassFixture, DestroyGoesToTheParentThenTheChildren) {
  HWND parent = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, parent, 42);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), parent);
  EXPECT_EQ(GetDlgCtrlID(child), 42);
  EXPECT_EQ(GetDlgItem(parent, 42), child);
  EXPECT_TRUE(IsChild(parent, child));
  log().clear();
  EXPECT_TRUE(DestroyWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  // Looked up per window, since parent and child share one procedure and one log. Destruction
  // passes the tree twice: WM_DESTROY on the way down, while the children still exist, and
  // WM_NCDESTROY on the way back up.
  int pd = log().index(WM_DESTROY, parent), cd = log().index(WM_DESTROY, child);
  int pn = log().index(WM_NCDESTROY, parent), cn = log().index(WM_NCDESTROY, child);
  ASSERT_TRUE(pd >= 0 && cd >= 0 && pn >= 0 && cn >= 0) << log().names();
  EXPECT_LT(pd, cd) << "WM_DESTROY: the parent first";
  EXPECT_LT(cn, pn) << "WM_NCDESTROY: the children first";
  // The handle is dead, so a second call reports failure.
  EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(ClassFixture, FrameAndClientGeometry) {
  HWND w = make(WS_OVERLAPPEDWINDOW, 50, 60, 400, 300);
  RECT wr, cr;
  ASSERT_TRUE(GetWindowRect(w, &wr));
  ASSERT_TRUE(GetClientRect(w, &cr));
  EXPECT_EQ(wr.left, 50);
  EXPECT_EQ(wr.top, 60);
  EXPECT_EQ(wr.right - wr.left, 400);
  EXPECT_EQ(cr.left, 0);
  // The client area lies inside a frame with a caption on top.
  RECT adjust = cr;
  // Grows the client rectangle outwards from 0, 0, so left and top become negative. With a frame
  // of 4 and a caption of 22 they are -4 and -26, which puts the client origin at 50 + 4 = 54 and
  // 60 + 26 = 86.
  AdjustWindowRectEx(&adjust, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(adjust.right - adjust.left, 400);
  EXPECT_EQ(adjust.bottom - adjust.top, 300);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  EXPECT_EQ(origin.x, 50 - adjust.left);
  EXPECT_EQ(origin.y, 60 - adjust.top);
  // Converts the point in place, back to where it started.
  ScreenToClient(w, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  // A popup without border is all client.
  HWND p = make(WS_POPUP, 5, 6, 70, 80);
  GetClientRect(p, &cr);
  EXPECT_EQ(cr.right, 70);
  EXPECT_EQ(cr.bottom, 80);
}

TEST_F(ClassFixture, MovingSendsPositionAndSize) {
  HWND w = make(WS_OVERLAPPEDWINDOW);
  log().clear();
  ASSERT_TRUE(MoveWindow(w, 20, 30, 500, 400, TRUE));
  EXPECT_TRUE(log().in_order({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED})) << log().names();
  int size = log().index(WM_SIZE), move = log().index(WM_MOVE);
  // Both indexes are used to look up arguments below, so a missing message has to stop the test
  // here.
  ASSERT_GE(size, 0);
  ASSERT_GE(move, 0);
  RECT cr;
  GetClientRect(w, &cr);
  // WM_SIZE packs the client width into the low word and the height into the high word; the
  // window's outer 500 x 400 is not what it carries.
  EXPECT_EQ(LOWORD(log().args[size_t(size)].second), cr.right);
  EXPECT_EQ(HIWORD(log().args[size_t(size)].second), cr.bottom);
  POINT o{0, 0};
  ClientToScreen(w, &o);
  EXPECT_EQ(GET_X_LPARAM(log().args[size_t(move)].second), o.x) << "WM_MOVE carries the client origin";
  // With both flags set the zeros are ignored, and only the place in the stacking order changes.
  SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_NE(GetWindowLongPtrW(w, GWL_EXSTYLE) & LONG_PTR(WS_EX_TOPMOST), 0);
}

TEST_F(ClassFixture, QueueOrderQuitAndSentMessages) {
  HWND w = make(WS_POPUP);
  PostMessageW(w, WM_USER + 1, 1, 0);
  PostMessageW(w, WM_USER + 2, 2, 0);
  // Sets a quit state on the thread rather than queueing a message in line, so the message posted
  // after it is still delivered first.
  PostQuitMessage(3);
  PostMessageW(w, WM_USER + 3, 3, 0);
  MSG m;
  std::vector<UINT> got;
  while (GetMessageW(&m, nullptr, 0, 0)) got.push_back(m.message);
  // GetMessageW returns 0 for WM_QUIT but still fills in the struct, so the exit code can be read
  // after the loop.
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  // The quit message comes after everything posted.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], WM_USER + 1);
  EXPECT_EQ(got[2], WM_USER + 3);
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(intptr_t(0x7777)), WM_USER, 0, 0));
  log().clear();
  EXPECT_EQ(SendMessageW(w, WM_GETTEXTLENGTH, 0, 0), 5);
  EXPECT_EQ(log().messages.size(), 1u) << "sent messages run at once";
  PostMessageW(w, WM_USER + 9, 0, 0);
  // The high word tells which kinds are in the queue now, the low word which have arrived since
  // the last call; hence the shift by 16.
  EXPECT_NE(GetQueueStatus(QS_ALLINPUT) & (QS_POSTMESSAGE << 16), 0u);
  // Looking without removing leaves the message for the next call, which takes it, so the third
  // finds nothing.
  EXPECT_TRUE(PeekMessageW(&m, w, WM_USER + 9, WM_USER + 9, PM_NOREMOVE));
  EXPECT_TRUE(PeekMessageW(&m, w, WM_USER + 9, WM_USER + 9, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&m, w, WM_USER + 9, WM_USER + 9, PM_REMOVE));
}

TEST_F(ClassFixture, TranslateTurnsKeysIntoCharacters) {
  HWND w = make(WS_POPUP | WS_VISIBLE);
  SetFocus(w);
  // The low word of lParam is the repeat count, 1, and the byte above it the scan code, 0x1E.
  MSG key{w, WM_KEYDOWN, 'A', 0x001E0001, 0, {}};
  // Leaves the key message as it is and posts a separate WM_CHAR, which is why the result is
  // fetched from the queue.
  EXPECT_TRUE(TranslateMessage(&key));
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, w, WM_CHAR, WM_CHAR, PM_REMOVE));
  // The virtual key is the capital 'A', but without Shift or Caps Lock the character is the small
  // letter.
  EXPECT_EQ(m.wParam, WPARAM('a'));
  MSG enter{w, WM_KEYDOWN, VK_RETURN, 0x001C0001, 0, {}};
  TranslateMessage(&enter);
  ASSERT_TRUE(PeekMessageW(&m, w, WM_CHAR, WM_CHAR, PM_REMOVE));
  EXPECT_EQ(m.wParam, WPARAM('\r'));
  // Bit 24 is set as well, marking an extended key: 0x4B with that bit gives 0x014B.
  MSG arrow{w, WM_KEYDOWN, VK_LEFT, 0x014B0001, 0, {}};
  TranslateMessage(&arrow);
  EXPECT_FALSE(PeekMessageW(&m, w, WM_CHAR, WM_CHAR, PM_REMOVE)) << "arrows give no character";
}

TEST_F(ClassFixture, PaintComesFromTheInvalidArea) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Uses up the paint due from the first showing, so that only the rectangle below is pending.
  UpdateWindow(w);
  drain();
  RECT r{10, 20, 30, 40};
  InvalidateRect(w, &r, TRUE);
  RECT u;
  EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.bottom, 40);
  log().clear();
  UpdateWindow(w);
  // The erase comes second because it is sent from BeginPaint, which DefWindowProcW calls while
  // handling WM_PAINT, and because the area was invalidated with TRUE.
  EXPECT_TRUE(log().in_order({WM_PAINT, WM_ERASEBKGND})) << log().names();
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE)) << "painting validated it";
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  // A null rectangle means the whole client area, and FALSE asks for no erase.
  InvalidateRect(w, nullptr, FALSE);
  // Even PM_REMOVE does not use up a WM_PAINT that has an update area. Only validating ends it,
  // here through BeginPaint and EndPaint, as the last check shows.
  ASSERT_TRUE(PeekMessageW(&m, w, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_EQ(m.hwnd, w);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  ASSERT_NE(dc, nullptr);
  RECT cr;
  GetClientRect(w, &cr);
  EXPECT_EQ(ps.rcPaint.right, cr.right);
  EXPECT_EQ(ps.rcPaint.bottom, cr.bottom);
  EndPaint(w, &ps);
  EXPECT_FALSE(PeekMessageW(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(ClassFixture, WindowDcDrawsIntoTheClientArea) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150);
  UpdateWindow(w);
  HDC dc = GetDC(w);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(WindowFromDC(dc), w);
  // Coordinates count from the client area's corner, not from the window's frame.
  SetPixel(dc, 3, 4, RGB(200, 10, 20));
  EXPECT_EQ(GetPixel(dc, 3, 4), RGB(200, 10, 20));
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP b = CreateCompatibleBitmap(dc, 20, 20);
  HGDIOBJ old = SelectObject(mem, b);
  RECT r{0, 0, 20, 20};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(mem, &r, green);
  BitBlt(dc, 10, 10, 20, 20, mem, 0, 0, SRCCOPY);
  // The copy covers 10 to 29 on both axes, so 15, 15 lies inside it.
  EXPECT_EQ(GetPixel(dc, 15, 15), RGB(0, 255, 0));
  // The bitmap has to leave the memory context before it is deleted.
  SelectObject(mem, old);
  DeleteObject(b);
  DeleteObject(green);
  DeleteDC(mem);
  EXPECT_EQ(ReleaseDC(w, dc), 1);
}

TEST_F(ClassFixture, LongsSubclassingAndExtraBytes) {
  HWND w = make(WS_POPUP);
  // The return value is the previous one, so 0 is right for a fresh window and does not signal
  // failure.
  EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 1234);
  // The index is a byte offset, here the second of the two slots that SetUp reserved.
  EXPECT_EQ(SetWindowLongPtrW(w, sizeof(LONG_PTR), 99), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, sizeof(LONG_PTR)), 99);
  EXPECT_EQ(DWORD(GetWindowLongPtrW(w, GWL_STYLE)) & WS_POPUP, WS_POPUP);
  g_seen = 0;
  // Saved before the exchange below, so sub_proc has somewhere to forward its very first message.
  g_previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
  EXPECT_EQ(g_previous, record_proc);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub_proc))),
            record_proc);
  log().clear();
  SendMessageW(w, WM_USER + 5, 0, 0);
  EXPECT_EQ(g_seen, 1);
  EXPECT_TRUE(log().has(WM_USER + 5)) << "the old procedure is called through";
  SetWindowTextA(w, "plain");
  char text[16];
  EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 5);
  EXPECT_STREQ(text, "plain");
  // A buffer of 3 holds two characters and the terminator.
  EXPECT_EQ(GetWindowTextA(w, text, 3), 2) << "cut to the buffer";
  EXPECT_STREQ(text, "pl");
}

TEST_F(ClassFixture, FocusCaptureAndEnabling) {
  HWND parent = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = make(WS_CHILD | WS_VISIBLE, 5, 5, 40, 40, parent, 7);
  log().clear();
  // Returns the previous holder: the parent got the focus when it was shown, and creating the
  // child did not move it.
  EXPECT_EQ(SetFocus(child), parent);
  EXPECT_EQ(GetFocus(), child);
  EXPECT_GE(log().index(WM_KILLFOCUS, parent), 0);
  EXPECT_GE(log().index(WM_SETFOCUS, child), 0);
  EXPECT_EQ(SetCapture(child), nullptr);
  EXPECT_EQ(GetCapture(), child);
  log().clear();
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_GE(log().index(WM_CAPTURECHANGED, child), 0);
  // The return value tells whether the window was disabled before the call, not whether the call
  // succeeded.
  EXPECT_FALSE(EnableWindow(child, FALSE)) << "it was enabled";
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_TRUE(EnableWindow(child, TRUE)) << "it was disabled";
  EXPECT_TRUE(IsWindowEnabled(child));
}

TEST_F(ClassFixture, ScrollBarsOfTheWindow) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL);
  RECT before;
  GetClientRect(w, &before);
  EXPECT_TRUE(SetScrollRange(w, SB_VERT, 0, 100, TRUE));
  int lo = -1, hi = -1;
  EXPECT_TRUE(GetScrollRange(w, SB_VERT, &lo, &hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  // Each call returns the position before it: 0 at first, then 40, although the 150 asked for is
  // cut to 100.
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 40, TRUE), 0);
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 150, TRUE), 40);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 100) << "kept inside the range";
  SetScrollRange(w, SB_HORZ, 0, 0, TRUE);
  RECT after;
  GetClientRect(w, &after);
  // The vertical bar stays, so the width is unchanged; only the horizontal bar's strip goes to the
  // client area.
  EXPECT_EQ(after.right, before.right);
  EXPECT_GT(after.bottom, before.bottom) << "an empty range hides the bar";
}

TEST_F(ClassFixture, SystemMenuCloseItem) {
  HWND w = make(WS_OVERLAPPEDWINDOW);
  // FALSE asks for the window's own copy of the menu, so greying an item does not affect other
  // windows.
  HMENU menu = GetSystemMenu(w, FALSE);
  ASSERT_NE(menu, nullptr);
  // Returns the item's previous state, and -1 if there is no such item, so MF_ENABLED also proves
  // that the close item exists.
  EXPECT_EQ(EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED), BOOL(MF_ENABLED));
  EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), MF_GRAYED | MF_DISABLED);
  EXPECT_EQ(EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED), BOOL(MF_GRAYED | MF_DISABLED));
  EXPECT_EQ(GetSystemMenu(make(WS_POPUP), FALSE), nullptr) << "no system menu without WS_SYSMENU";
}

TEST_F(ClassFixture, CursorsAndClassLongs) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), cross = LoadCursorA(nullptr, IDC_CROSS);
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(cross, nullptr);
  EXPECT_NE(arrow, cross);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_CROSS), cross) << "system cursors are shared";
  SetCursor(cross);
  // Returns the cursor set by the line before.
  EXPECT_EQ(SetCursor(arrow), cross);
  EXPECT_EQ(GetCursor(), arrow);
  HWND w = make(WS_POPUP);
  // The previous value is the arrow that SetUp gave the class. The change is made to the class,
  // not to this window alone.
  EXPECT_EQ(reinterpret_cast<HCURSOR>(SetClassLongPtrW(w, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cross))), arrow);
  EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(w, GCLP_HCURSOR)), cross);
  ASSERT_TRUE(SetCursorPos(200, 150));
  POINT p;
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 200);
  EXPECT_EQ(p.y, 150);
  EXPECT_EQ(LoadImageA(nullptr, "no-such-file.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
}

TEST_F(ClassFixture, IconFromAFile) {
  // A 2 x 2 icon of 32 bits: header, one directory entry, bitmap and mask.
  std::vector<unsigned char> f = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0};
  // Writes the lowest byte first, the order that the icon format uses.
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) f.push_back(static_cast<unsigned char>(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { f.push_back(static_cast<unsigned char>(v)), f.push_back(static_cast<unsigned char>(v >> 8)); };
  // Size of the image data: a 40-byte bitmap header, four pixels of 4 bytes, and two mask rows of
  // 4 bytes, 64 in all.
  put32(40 + 16 + 8);
  // Offset of the image data: the 6-byte file header plus one 16-byte directory entry.
  put32(22);
  // The height is 4 for an icon of 2 rows, because it counts the colour rows and the mask rows
  // together.
  put32(40), put32(2), put32(4), put16(1), put16(32), put32(0), put32(0), put32(0), put32(0), put32(0), put32(0);
  // Stored as the bytes FF 00 00 FF, that is blue, green, red, alpha: opaque blue.
  for (int i = 0; i < 4; ++i) put32(0xFF0000FFu);
  // Two mask bits per row, each row padded to 32 bits; zero bits mask nothing out.
  put32(0), put32(0);
  std::FILE* out = std::fopen("tiny.ico", "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(f.data(), 1, f.size(), out);
  // Closing writes out the buffered bytes, which have to be in the file before it is loaded.
  std::fclose(out);
  HANDLE icon = LoadImageA(nullptr, "tiny.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE);
  ASSERT_NE(icon, nullptr);
  HWND w = make(WS_OVERLAPPEDWINDOW);
  SetClassLongPtrW(w, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
  EXPECT_EQ(reinterpret_cast<HANDLE>(GetClassLongPtrW(w, GCLP_HICON)), icon);
  // The class lets go of the icon first, so it never holds a destroyed handle.
  SetClassLongPtrW(w, GCLP_HICON, 0);
  EXPECT_TRUE(DestroyIcon(static_cast<HICON>(icon)));
  // A truncated file is refused.
  out = std::fopen("cut.ico", "wb");
  // Thirty bytes end 8 bytes into the bitmap header, while the directory entry still promises 64
  // bytes from offset 22.
  std::fwrite(f.data(), 1, 30, out);
  std::fclose(out);
  EXPECT_EQ(LoadImageA(nullptr, "cut.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
}

TEST_F(ClassFixture, QuitFromDestroyEndsTheLoop) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(quit_on_destroy_proc));
  // Dispatching this sets off the whole chain: DefWindowProcW destroys the window, WM_DESTROY is
  // sent, the procedure posts the quit, and GetMessageW then returns 0.
  PostMessageW(w, WM_CLOSE, 0, 0);
  MSG m;
  int loops = 0;
  // The cap ends the loop if messages keep coming without a quit; the check for WM_QUIT then
  // fails.
  while (GetMessageW(&m, nullptr, 0, 0) && loops < 1000) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
    ++loops;
  }
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(IsWindow(w)) << "DefWindowProc destroys on WM_CLOSE";
}

namespace {
std::string g_created;
// The class is registered through the 8-bit call, so lParam of WM_CREATE points to the 8-bit form
// of the struct. The name is copied into a string of its own, because the struct belongs to the
// creation call.
LRESULT HOST_CALLBACK ansi_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE) g_created = reinterpret_cast<const CREATESTRUCTA*>(lp)->lpszName;
  return DefWindowProcA(w, m, wp, lp);
}
}  // namespace

// An 8-bit class gets 8-bit texts in its creation and text messages.
TEST(Classes, EightBitClassAndTexts) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ansi_proc;
  wc.hInstance = own_module_handle();
  wc.lpszClassName = "hosttest-ansi";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND w = CreateWindowExA(0, "hosttest-ansi", "caf\xE9", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, own_module_handle(),
                           nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(g_created, "caf\xE9");
  WCHAR wide[8] = {};
  GetWindowTextW(w, wide, 8);
  // In code page 1252 the byte 0xE9 stands for U+00E9, so the number is the same in both forms.
  EXPECT_EQ(wide[3], 0xE9);
  char text[8] = {};
  EXPECT_EQ(GetWindowTextA(w, text, 8), 4);
  EXPECT_STREQ(text, "caf\xE9");
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassA("hosttest-ansi", own_module_handle()));
}

TEST_F(ClassFixture, ChildContextsAreClippedAndSystemColourBrushesFill) {
  HWND parent = make(WS_POPUP | WS_VISIBLE, 200, 200, 100, 100);
  HWND child = make(WS_CHILD | WS_VISIBLE, 10, 10, 40, 30, parent, 3);
  // The first paint is finished here; coming later, it could cover the fill that is tested below.
  UpdateWindow(parent);
  drain();
  HDC dc = GetDC(child);
  RECT huge{-1000, -1000, 1000, 1000};
  // A system colour index plus one may stand in for a brush handle; the one is added so that index
  // 0 does not look like a null handle.
  FillRect(dc, &huge, reinterpret_cast<HBRUSH>(intptr_t(COLOR_WINDOWTEXT + 1)));
  ReleaseDC(child, dc);
  // The parent was made without WS_CLIPCHILDREN, so its context also reaches the pixels under the
  // child.
  HDC pdc = GetDC(parent);
  EXPECT_EQ(GetPixel(pdc, 10, 10), RGB(0, 0, 0)) << "the child's corner";
  // The child starts at 10, 10 and is 40 x 30, so 49, 39 is its last pixel and x = 50 the first
  // one outside.
  EXPECT_EQ(GetPixel(pdc, 49, 39), RGB(0, 0, 0));
  EXPECT_NE(GetPixel(pdc, 50, 39), RGB(0, 0, 0)) << "outside the child";
  EXPECT_NE(GetPixel(pdc, 9, 10), RGB(0, 0, 0));
  ReleaseDC(parent, pdc);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  // The popup parent has no frame, so its client origin is its own corner: 200 + 10.
  EXPECT_EQ(p.x, 210);
  EXPECT_EQ(p.y, 210);
  EXPECT_EQ(WindowFromPoint(POINT{215, 215}), child);
  EXPECT_EQ(WindowFromPoint(POINT{205, 205}), parent);
}

// A window made as the client size plus two frames and a caption has that
// client size; on the soft host's 1280 x 1024 screen the metrics are 4 and 22.
TEST_F(ClassFixture, FrameMetricsGiveTheClientSize) {
  int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME), cy = GetSystemMetrics(SM_CYCAPTION);
  // With metrics of 4 and 22 this asks for 853 + 8 = 861 by 597 + 22 + 8 = 627.
  HWND w = make(WS_OVERLAPPEDWINDOW, 0, 0, 853 + 2 * fx, 597 + cy + 2 * fy);
  RECT cr;
  GetClientRect(w, &cr);
  EXPECT_EQ(cr.right, 853);
  EXPECT_EQ(cr.bottom, 597);
#ifndef _WIN32
  // Fixed numbers are checked only off Windows, where the soft host sets them; on Windows they
  // depend on the system's settings.
  EXPECT_EQ(fx, 4);
  EXPECT_EQ(fy, 4);
  EXPECT_EQ(cy, 22);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
#endif
}

TEST_F(ClassFixture, HitTestingTheFrame) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, 100, 100, 300, 200);
  RECT wr, cr;
  GetWindowRect(w, &wr);
  GetClientRect(w, &cr);
  POINT c{cr.right / 2, cr.bottom / 2};
  ClientToScreen(w, &c);
  int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME), cy = GetSystemMetrics(SM_CYCAPTION);
  struct Case { int x, y; LRESULT expected; };
  // Screen points worked out from the window's edges. With a frame of 4 and a caption of 22 the
  // window spans 100 to 400 by 100 to 300, so the caption point is 250, 115 and the corner point
  // 399, 299. Right and bottom are exclusive, hence the -1 and -2. The scroll bar point lies half
  // a bar's width inside the right frame.
  const Case cases[] = {
      {c.x, c.y, HTCLIENT},
      {wr.left + 150, wr.top + fy + cy / 2, HTCAPTION},
      {wr.left + 1, wr.top + 100, HTLEFT},
      {wr.right - 2, wr.top + 100, HTRIGHT},
      {wr.left + 150, wr.bottom - 1, HTBOTTOM},
      {wr.right - 1, wr.bottom - 1, HTBOTTOMRIGHT},
      {wr.right - fx - GetSystemMetrics(SM_CXVSCROLL) / 2, c.y, HTVSCROLL},
      {wr.right + 5, wr.top + 5, HTNOWHERE},
  };
  // The point travels in screen coordinates, x in the low word and y in the high one, and the
  // answer comes from DefWindowProcW through record_proc.
  for (const Case& k : cases)
    EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(k.x, k.y)), k.expected) << k.x << ", " << k.y;
}
