// The soft host's own promises: display depths and the 8-bit system
// palette, input given through its interface (hit testing, capture, the
// frame's buttons, borders and scroll bars), the idle policy of waits, and
// object counts that show leaks.
#include "host/soft/soft.h"

#include "host_test.h"

using namespace hosttest;
namespace soft = host::soft;

namespace {

// Checks the soft host by feeding it input and display settings through its own interface and
// watching what ordinary window calls then report. Injected input becomes messages once a test
// pumps the queue; the window procedure logs them, and the test reads order and arguments from the
// shared log. The display depth is global state, so a guard object sets it for one test and puts
// 32 bits back on leaving, even after a failed assertion.
struct Depth {
  explicit Depth(int d) { soft::set_screen(1280, 1024, d); }
  ~Depth() { soft::set_screen(1280, 1024, 32); }
};

// Asks for the row width first, so the result includes the padding of the rows. Pixel offsets must
// therefore step by bmWidthBytes, not by width times pixel size.
std::vector<unsigned char> bits_of(HBITMAP b) {
  BITMAP bm{};
  GetObjectA(b, sizeof bm, &bm);
  std::vector<unsigned char> v(size_t(bm.bmWidthBytes) * size_t(bm.bmHeight));
  GetBitmapBits(b, LONG(v.size()), v.data());
  return v;
}

// A bitmap in the format of the display at the time of construction, so declare the Depth guard
// before it. Destruction then runs in reverse, and the surface is gone before the depth changes
// back.
struct Surface {
  HDC screen, dc;
  HBITMAP bmp;
  HGDIOBJ old;
  Surface(int w, int h) {
    screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bmp = CreateCompatibleBitmap(screen, w, h);
    old = SelectObject(dc, bmp);
  }
  ~Surface() {
    // The bitmap must leave the context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
};

// Peeks rather than gets, so an empty queue ends the loop instead of starting an idle wait, which
// could close the test's window. Quit messages are dropped so that they can't end a later test's
// loop.
void pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Logs first, then acts. The three pushes keep the log's vectors parallel, so an index found in
// one is good for the others. The window's user data picks the behaviour: 1 quits on destruction,
// 2 refuses to close, and 0 leaves all to the default procedure.
LRESULT HOST_CALLBACK soft_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  log().messages.push_back(m);
  log().args.push_back({wp, lp});
  log().windows.push_back(w);
  if (m == WM_DESTROY && GetWindowLongPtrW(w, GWLP_USERDATA) == 1) PostQuitMessage(0);
  if (m == WM_CLOSE && GetWindowLongPtrW(w, GWLP_USERDATA) == 2) return 0;  // refuses to close
  return DefWindowProcW(w, m, wp, lp);
}

// Gives a test one visible window with an empty log. The creation messages are pumped out before
// the log is cleared, so what a test finds there was caused by its own steps.
struct Windows : ::testing::Test {
  void SetUp() override {
    soft::clear_input();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = soft_proc;
    wc.hInstance = own_module_handle();
    wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
    wc.lpszClassName = u"softtest";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    w = CreateWindowExW(0, u"softtest", u"soft", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, 100, 100, 400, 300,
                        nullptr, nullptr, own_module_handle(), nullptr);
    ASSERT_NE(w, nullptr);
    pump();
    log().clear();
    // Starts from client point (0, 0), so origin ends as the offset to add to client coordinates
    // before injecting input.
    ClientToScreen(w, &origin);
  }
  void TearDown() override {
    soft::clear_input();
    // The policy outlives a test, and one of them switches it to quit.
    soft::set_idle_policy(soft::IdlePolicy::close_windows);
    // Some tests end with the window already destroyed. One that is left must go before its class
    // can be unregistered.
    if (IsWindow(w)) DestroyWindow(w);
    pump();
    UnregisterClassW(u"softtest", own_module_handle());
  }
  HWND w = nullptr;
  POINT origin{0, 0};  // the client origin on the screen
};

}  // namespace

TEST(Depths, SixteenBitPixelsAreFiveSixFive) {
  Depth d(16);
  Surface s(2, 1);
  SetPixel(s.dc, 0, 0, RGB(255, 0, 0));
  SetPixel(s.dc, 1, 0, RGB(0, 255, 0));
  std::vector<unsigned char> b = bits_of(s.bmp);
  ASSERT_EQ(b.size(), 4u);
  // Red is 0xF800 and green 0x07E0, stored low byte first: 00 F8, then E0 07.
  EXPECT_EQ(b[0], 0x00);
  EXPECT_EQ(b[1], 0xF8);
  EXPECT_EQ(b[2], 0xE0);
  EXPECT_EQ(b[3], 0x07);
  EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetDeviceCaps(s.screen, BITSPIXEL), 16);
}

TEST(Depths, TwentyFourBitRowsArePaddedToTwoBytes) {
  Depth d(24);
  Surface s(3, 2);
  SetPixel(s.dc, 2, 1, RGB(1, 2, 3));
  BITMAP bm{};
  GetObjectA(s.bmp, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  // Three pixels take 9 bytes, rounded up to 10.
  EXPECT_EQ(bm.bmWidthBytes, 10);
  std::vector<unsigned char> b = bits_of(s.bmp);
  // Pixel 2 of the second row starts at 10 + 2 * 3, with its bytes in the order blue, green, red.
  EXPECT_EQ(b[10 + 6], 3);
  EXPECT_EQ(b[10 + 7], 2);
  EXPECT_EQ(b[10 + 8], 1);
}

TEST(Depths, FourBitDisplayHasTheSixteenColours) {
  Depth d(4);
  Surface s(2, 1);
  BITMAP bm{};
  GetObjectA(s.bmp, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 4);
  SetPixel(s.dc, 0, 0, RGB(255, 0, 0));
  // 250 grey isn't among the sixteen colours, so white is stored and the pixel reads back as 255.
  SetPixel(s.dc, 1, 0, RGB(250, 250, 250));
  std::vector<unsigned char> b = bits_of(s.bmp);
  EXPECT_EQ(b[0], 0x9F) << "bright red is colour 9, white 15, high nibble first";
  EXPECT_EQ(GetPixel(s.dc, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetDeviceCaps(s.screen, NUMCOLORS), 16);
  EXPECT_EQ(GetDeviceCaps(s.screen, RASTERCAPS) & RC_PALETTE, 0);
}

// On an 8-bit display the 20 static colours keep both ends of the system
// palette; a realised palette takes the entries from 10 upwards.
TEST(Depths, EightBitPaletteRealisation) {
  Depth d(8);
  Surface s(4, 1);
  EXPECT_NE(GetDeviceCaps(s.screen, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(s.screen, SIZEPALETTE), 256);
  EXPECT_EQ(GetDeviceCaps(s.screen, NUMRESERVED), 20);
  PALETTEENTRY sys[256];
  ASSERT_EQ(GetSystemPaletteEntries(s.screen, 0, 256, sys), 256u);
  EXPECT_EQ(sys[249].peRed, 255);
  EXPECT_EQ(sys[249].peGreen, 0);
  EXPECT_EQ(sys[255].peBlue, 255);
  SetPixel(s.dc, 0, 0, RGB(250, 5, 5));
  EXPECT_EQ(bits_of(s.bmp)[0], 249) << "a plain colour takes the nearest static colour";

  // LOGPALETTE already contains one entry, so the buffer has room to spare for the 129.
  std::vector<unsigned char> mem(sizeof(LOGPALETTE) + 129 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(mem.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 129;
  // PC_NOCOLLAPSE keeps the entries from being matched to colours already in the system palette,
  // so they land in one unbroken run from 10 to 138. The green value wraps at the end: entry 128
  // gets BYTE(256), which is 0.
  for (int i = 0; i < 129; ++i)
    lp->palPalEntry[i] = {BYTE(i), BYTE(2 * i), 7, PC_NOCOLLAPSE};
  HPALETTE pal = CreatePalette(lp);
  ASSERT_NE(pal, nullptr);
  HPALETTE old = SelectPalette(s.dc, pal, TRUE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  // The call returns the previous use. The second call puts the static colours back before the
  // palette is realised; without them the run wouldn't start at 10.
  EXPECT_EQ(SetSystemPaletteUse(s.dc, SYSPAL_NOSTATIC), SYSPAL_STATIC);
  EXPECT_EQ(SetSystemPaletteUse(s.dc, SYSPAL_STATIC), SYSPAL_NOSTATIC);
  EXPECT_EQ(RealizePalette(s.dc), 129u);
  GetSystemPaletteEntries(s.screen, 0, 256, sys);
  for (int i = 0; i < 129; ++i) {
    EXPECT_EQ(sys[10 + i].peRed, i);
    EXPECT_EQ(sys[10 + i].peGreen, BYTE(2 * i));
  }
  EXPECT_EQ(sys[0].peRed, 0);
  // Logical entry 5 sits at system entry 10 + 5, so the bitmap stores 15 and reading the pixel
  // gives the entry's colour (5, 10, 7).
  SetPixel(s.dc, 1, 0, PALETTEINDEX(5));
  EXPECT_EQ(bits_of(s.bmp)[1], 15);
  EXPECT_EQ(GetPixel(s.dc, 1, 0), RGB(5, 10, 7));
  // New colours for the entries keep their places; the pixel shows the new colour.
  PALETTEENTRY e{200, 100, 50, PC_NOCOLLAPSE};
  // Changes the logical palette; the display follows when it is realised again.
  EXPECT_EQ(SetPaletteEntries(pal, 5, 1, &e), 1u);
  RealizePalette(s.dc);
  EXPECT_EQ(bits_of(s.bmp)[1], 15);
  EXPECT_EQ(GetPixel(s.dc, 1, 0), RGB(200, 100, 50));
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(199, 99, 50)), 5u);
  // Inverting works on the index.
  SetROP2(s.dc, R2_NOT);
  // A line leaves out its end point, so just pixel 2 is inverted.
  MoveToEx(s.dc, 2, 0, nullptr);
  LineTo(s.dc, 3, 0);
  EXPECT_EQ(bits_of(s.bmp)[2], 255) << "black (0) inverts to white (255)";
  // The palette has to be out of the context before it is deleted.
  SelectPalette(s.dc, old, TRUE);
  DeleteObject(pal);
}

TEST_F(Windows, ClickInTheClientArea) {
  // Input takes screen coordinates, while the button message must carry client ones: 30 and 40.
  soft::click(origin.x + 30, origin.y + 40);
  pump();
  int down = log().index(WM_LBUTTONDOWN, w), up = log().index(WM_LBUTTONUP, w);
  ASSERT_GE(down, 0) << log().names();
  ASSERT_GT(up, down);
  EXPECT_EQ(GET_X_LPARAM(log().args[size_t(down)].second), 30);
  EXPECT_EQ(GET_Y_LPARAM(log().args[size_t(down)].second), 40);
  EXPECT_EQ(log().args[size_t(down)].first & MK_LBUTTON, MK_LBUTTON);
  EXPECT_TRUE(log().in_order({WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN}));
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS)) << "the class cursor over the client area";
  soft::click(origin.x + 5, origin.y + 5, soft::right);
  pump();
  EXPECT_GE(log().index(WM_RBUTTONUP, w), 0);
}

TEST_F(Windows, CloseButtonUnlessGreyed) {
  RECT wr;
  GetWindowRect(w, &wr);
  // Frame 4, gap 2 and half a box 9 from the right; frame 4 and half the 22 pixel caption from the
  // top. For the window at 100, 100 with width 400 that is (485, 115).
  int x = wr.right - 4 - 2 - 9, y = wr.top + 4 + 11;  // the middle of the close box
  HMENU menu = GetSystemMenu(w, FALSE);
  EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  soft::click(x, y);
  pump();
  EXPECT_TRUE(IsWindow(w)) << "a greyed close item keeps the window";
  EXPECT_FALSE(log().has(WM_CLOSE));
  EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
  soft::click(x, y);
  pump();
  EXPECT_TRUE(log().in_order({WM_NCLBUTTONDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(Windows, DraggingTheCaptionMovesAndTheBorderSizes) {
  RECT before, after;
  GetWindowRect(w, &before);
  // Ten pixels below the top edge lies past the frame of 4 and inside the caption.
  soft::drag(before.left + 100, before.top + 10, before.left + 150, before.top + 40);
  pump();
  GetWindowRect(w, &after);
  EXPECT_EQ(after.left, before.left + 50);
  EXPECT_EQ(after.top, before.top + 30);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_TRUE(log().in_order({WM_ENTERSIZEMOVE, WM_MOVE, WM_EXITSIZEMOVE})) << log().names();
  log().clear();
  // Two pixels in from the corner is on the frame, so both sizes change: from -2 to +38 adds 40,
  // from -2 to +18 adds 20.
  soft::drag(after.right - 2, after.bottom - 2, after.right + 38, after.bottom + 18);
  pump();
  RECT sized;
  GetWindowRect(w, &sized);
  EXPECT_EQ(sized.right, after.right + 40);
  EXPECT_EQ(sized.bottom, after.bottom + 20);
  EXPECT_TRUE(log().in_order({WM_ENTERSIZEMOVE, WM_SIZE, WM_EXITSIZEMOVE})) << log().names();
}

TEST_F(Windows, WheelAndKeysGoToTheFocus) {
  SetFocus(w);
  soft::wheel(origin.x + 10, origin.y + 10, -120);
  // A key pressed without shift gives a small a, whereas typing the capital H needs shift, which
  // must be released afterwards.
  soft::press_key('A');
  soft::type_text("Hi");
  pump();
  int wheel = log().index(WM_MOUSEWHEEL, w);
  ASSERT_GE(wheel, 0);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(log().args[size_t(wheel)].first), -120);
  std::string chars;
  for (size_t i = 0; i < log().messages.size(); ++i)
    if (log().messages[i] == WM_CHAR) chars += char(log().args[i].first);
  EXPECT_EQ(chars, "aHi");
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0) << "shift is up again";
  soft::key(VK_SHIFT, true);
  pump();
  EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
  soft::key(VK_SHIFT, false);
  pump();
  EXPECT_TRUE(log().in_order({WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
}

TEST_F(Windows, CaptureTakesTheMouseOutsideAndDisabledWindowsNothing) {
  SetCapture(w);
  // Left of the client area and far below a window 300 high, so just the capture can bring the
  // move here. The coordinate must be read as signed: -20, not 65516.
  soft::mouse_move(origin.x - 20, origin.y + 500);
  pump();
  int move = log().index(WM_MOUSEMOVE, w);
  ASSERT_GE(move, 0);
  EXPECT_EQ(GET_X_LPARAM(log().args[size_t(move)].second), -20);
  ReleaseCapture();
  log().clear();
  EnableWindow(w, FALSE);
  // The count runs on across tests, so it is compared with its value before the click.
  int beeps = soft::beep_count();
  soft::click(origin.x + 10, origin.y + 10);
  pump();
  EXPECT_FALSE(log().has(WM_LBUTTONDOWN));
  EXPECT_EQ(soft::beep_count(), beeps + 1);
  EnableWindow(w, TRUE);
}

TEST_F(Windows, ScrollBarArrowsAndCursorMoves) {
  // The bar needs a range that isn't empty, or there is nothing to click on.
  SetScrollRange(w, SB_VERT, 0, 100, TRUE);
  RECT cr;
  GetClientRect(w, &cr);
  soft::click(origin.x + cr.right + 8, origin.y + cr.bottom - 8);  // the down arrow
  pump();
  int first = log().index(WM_VSCROLL, w);
  ASSERT_GE(first, 0) << log().names();
  EXPECT_EQ(LOWORD(log().args[size_t(first)].first), SB_LINEDOWN);
  // Looks at the last message of any kind, so nothing may be logged after the end of the scroll.
  EXPECT_EQ(LOWORD(log().args.back().first), SB_ENDSCROLL);
  log().clear();
  SetCursorPos(origin.x + 3, origin.y + 4);
  pump();
  EXPECT_GE(log().index(WM_MOUSEMOVE, w), 0) << "the system follows a moved cursor with a mouse move";
}

// Headless waits end as the user's closing would.
TEST_F(Windows, IdleWaitClosesTheWindowsAndScriptsComeFirst) {
  // With 1 the destruction posts the quit message that ends the loop below.
  SetWindowLongPtrW(w, GWLP_USERDATA, 1);
  soft::script_click(origin.x + 7, origin.y + 8);
  MSG m;
  int n = 0;
  // The count stops a loop that would otherwise hang if no quit ever came.
  while (GetMessageW(&m, nullptr, 0, 0) && ++n < 10000) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_TRUE(log().in_order({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CLOSE, WM_DESTROY}));
}

TEST_F(Windows, IdleWaitQuitsWhenClosingIsRefused) {
  // With 2 the window swallows WM_CLOSE, so the wait itself has to produce the quit.
  SetWindowLongPtrW(w, GWLP_USERDATA, 2);
  MSG m;
  int n = 0;
  while (GetMessageW(&m, nullptr, 0, 0) && ++n < 10000) DispatchMessageW(&m);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_TRUE(log().has(WM_CLOSE));
  // Quit at once under the quit policy.
  soft::set_idle_policy(soft::IdlePolicy::quit);
  log().clear();
  // The chain stops at the first quit. Up to two ordinary messages may still come out of the queue
  // before it.
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0) && GetMessageW(&m, nullptr, 0, 0) && GetMessageW(&m, nullptr, 0, 0));
  EXPECT_FALSE(log().has(WM_CLOSE));
}

TEST(Counts, EveryObjectIsCountedAndFreed) {
  soft::ObjectCounts base = soft::object_counts();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
  HPEN pen = CreatePen(PS_SOLID, 2, 0);
  HBRUSH brush = CreateSolidBrush(0);
  HRGN rgn = CreateRectRgn(0, 0, 2, 2);
  LOGFONTA lf{};
  lf.lfHeight = -12;
  HFONT font = CreateFontIndirectA(&lf);
  soft::ObjectCounts live = soft::object_counts();
  // Two contexts: the screen's and the memory one.
  EXPECT_EQ(live.dcs, base.dcs + 2);
  EXPECT_EQ(live.bitmaps, base.bitmaps + 1);
  EXPECT_EQ(live.pens, base.pens + 1);
  EXPECT_EQ(live.brushes, base.brushes + 1);
  EXPECT_EQ(live.regions, base.regions + 1);
  EXPECT_EQ(live.fonts, base.fonts + 1);
  SelectObject(dc, bmp);
  SelectObject(dc, pen);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(soft::object_counts().pens, base.pens + 1) << "a selected pen lives until it is let go";
  // Deleting the context lets go of the pen and also of the bitmap, which is deleted next.
  DeleteDC(dc);
  EXPECT_EQ(soft::object_counts().pens, base.pens);
  DeleteObject(bmp);
  DeleteObject(brush);
  DeleteObject(rgn);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  soft::ObjectCounts after = soft::object_counts();
  EXPECT_EQ(after.gdi(), base.gdi());
  EXPECT_EQ(after.windows, base.windows);
  EXPECT_FALSE(DeleteObject(pen)) << "a freed handle is gone";
}
