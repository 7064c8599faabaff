// Cursor input and text: clicks collected up to the capacity, one point,
// keys and buttons of qqwcu4, the rubber band, and characters drawn in a
// system font with their widths.
#include <gtest/gtest.h>

#include <vector>

#include "window_support.h"

using namespace wt;

namespace {

// Gives each test a 240 by 160 client area at 300, 300, so valid client coordinates run from 0 to
// 239 and from 0 to 159. It returns void because ASSERT_EQ leaves the function with a plain
// return.
void open_window() {
  fresh();
  Opened o = open_main(72, 3000, 2100, 1, 0, 0, 240, 160, 300, 300);
  ASSERT_EQ(o.client_w, 240);
  host::SetForegroundWindow(main_window());
  host::SetFocus(main_window());
}

// Takes client coordinates on both hosts. On Windows the messages are only posted, so a click
// waits in the queue and can be made before the query that is to read it.
void click(host::HWND w, int x, int y, bool right = false) {
#ifdef _WIN32
  if (right) {
    host::PostMessageA(w, host::WM_RBUTTONUP, 0, host::MAKELPARAM(x, y));
  } else {
    host::PostMessageA(w, host::WM_LBUTTONDOWN, host::MK_LBUTTON, host::MAKELPARAM(x, y));
    host::PostMessageA(w, host::WM_LBUTTONUP, 0, host::MAKELPARAM(x, y));
  }
#else
  host::POINT p{x, y};
  // The soft host's click names no window, so the point has to be turned into screen coordinates
  // first.
  host::ClientToScreen(w, &p);
  host::soft::click(p.x, p.y, right ? host::soft::right : host::soft::left);
#endif
}

// The move goes through the midpoint before it reaches the end: from 30, 40 to 120, 90 that is 75,
// 65.
void drag(host::HWND w, int x0, int y0, int x1, int y1) {
#ifdef _WIN32
  host::PostMessageA(w, host::WM_LBUTTONDOWN, host::MK_LBUTTON, host::MAKELPARAM(x0, y0));
  host::PostMessageA(w, host::WM_MOUSEMOVE, host::MK_LBUTTON, host::MAKELPARAM((x0 + x1) / 2, (y0 + y1) / 2));
  host::PostMessageA(w, host::WM_MOUSEMOVE, host::MK_LBUTTON, host::MAKELPARAM(x1, y1));
  host::PostMessageA(w, host::WM_LBUTTONUP, 0, host::MAKELPARAM(x1, y1));
#else
  host::POINT a{x0, y0}, b{x1, y1};
  host::ClientToScreen(w, &a);
  host::ClientToScreen(w, &b);
  host::soft::drag(a.x, a.y, b.x, b.y);
#endif
}

void key(host::HWND w, unsigned vk) {
#ifdef _WIN32
  host::PostMessageA(w, host::WM_KEYDOWN, vk, 1);
#else
  (void)w;
  host::soft::press_key(vk);
#endif
}

}  // namespace

TEST(Input, ClicksUpToTheCapacity) {
  open_window();
  host::HWND w = main_window();
  // Makes the points 10, 20 then 20, 21 then 30, 22 then 40, 23 then 50, 24.
  for (int i = 0; i < 5; ++i) click(w, 10 + 10 * i, 20 + i);
  // All input has to be queued before qqwcu1 is called, since the test does nothing more until the
  // call returns.
  click(w, 5, 5, true);
  int xs[3] = {}, ys[3] = {}, capacity = 3, count = -1, overflow = -1;
  qqwcu1(xs, ys, &capacity, &count, &overflow);
  // Five left clicks meet room for three, so the first three are kept and the overflow flag is
  // set. Index 2 holds 10 + 10 * 2 = 30 and 20 + 2 = 22.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(overflow, 1);
  EXPECT_EQ(xs[0], 10);
  EXPECT_EQ(ys[0], 20);
  EXPECT_EQ(xs[2], 30);
  EXPECT_EQ(ys[2], 22);
  EXPECT_EQ(rec()->input_mode, 0);
  // One point.
  click(w, 77, 66);
  int x = 0, y = 0;
  qqwcu3(&x, &y);
  EXPECT_EQ(x, 77);
  EXPECT_EQ(y, 66);
  fresh();
}

TEST(Input, KeysAndButtonsOfTheCursorQuery) {
  open_window();
  host::HWND w = main_window();
  key(w, host::VK_LEFT);
  int x = 0, y = 0, code = 2;
  qqwcu4(&x, &y, &code);
  EXPECT_EQ(code, 1);
  // Mode 4 reports the last key without waiting, and a click as 0.
  key(w, host::VK_UP);
  // The code is both the mode going in and the answer coming out, so it is set again before each
  // call.
  code = 2;
  qqwcu4(&x, &y, &code);
  EXPECT_EQ(code, 2);
  code = 4;
  qqwcu4(&x, &y, &code);
  EXPECT_EQ(code, 2);  // the last key, taken once
  code = 4;
  qqwcu4(&x, &y, &code);
  EXPECT_EQ(code, 0);
  click(w, 20, 20);
  code = 2;
  qqwcu4(&x, &y, &code);
  EXPECT_EQ(code, 5);
  code = 4;
  qqwcu4(&x, &y, &code);
  EXPECT_EQ(code, 0);
  // Mode 1 only moves the cursor, limited to the clip rectangle.
  x = 5000;
  y = 10;
  code = 1;
  qqwcu4(&x, &y, &code);
  host::POINT p{0, 0};
  host::GetCursorPos(&p);
  // GetCursorPos answers in screen coordinates and the window does not lie at the origin. After
  // the conversion 5000 is cut to 239, the last column, while 10 was inside and stays.
  host::ScreenToClient(w, &p);
  EXPECT_EQ(p.x, 239);
  EXPECT_EQ(p.y, 10);
  fresh();
}

TEST(Input, RubberBandRectangle) {
  open_window();
  host::HWND w = main_window();
  drag(w, 30, 40, 120, 90);
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  qqwcu5(&x1, &y1, &x2, &y2);
  EXPECT_EQ(x1, 30);
  EXPECT_EQ(y1, 40);
  EXPECT_EQ(x2, 120);
  EXPECT_EQ(y2, 90);
  fresh();
}

TEST(Input, NoWindowMeansNoWait) {
  fresh();
  // The 7 can only turn into 0 if the call writes its results even without a window.
  int xs[2], ys[2], capacity = 2, count = 7, overflow = 7;
  qqwcu1(xs, ys, &capacity, &count, &overflow);
  EXPECT_EQ(count, 0);
  int x = 0, y = 0, code = 2;
  qqwcu4(&x, &y, &code);
  EXPECT_EQ(code, 0);
  fresh();
}

TEST(Text, FontWidthsAndCharacters) {
  open_window();
  // Indexed by character code minus 32, so 'W', code 87, is at entry 55.
  int widths[233] = {};
  int cs = 0;
  qqwfnt("Arial Bold", 20, 0, widths, &cs);
  ASSERT_EQ(cs, 0);
  EXPECT_GT(widths['W' - 32], widths['i' - 32]);
  EXPECT_EQ(widths['W' - 32] % 10, 0);
  int wl = 0;
  qqwcln('W', 0, &wl);
  EXPECT_EQ(wl, widths['W' - 32]);
  qqwclr(0x01FFFFFF);
  qqwcha('W', 50, 50, 0);
  qqwcha2(264, 80, 50, 0, 0);
  std::vector<uint8_t> pic(240 * 160 * 3);
  qqwrdr(pic.data(), 0, 0, -240, 160);
  // Counts the pixels with a non-zero first byte in a box around both characters. The limit is a
  // low one because the exact shapes depend on the system font.
  int ink = 0;
  for (int y = 40; y < 90; ++y)
    for (int x = 40; x < 110; ++x) ink += pic[(y * 240 + x) * 3] != 0;
  EXPECT_GT(ink, 20);
  // A second font replaces the first; nothing is left after the end.
  qqwfnt("Times", 12, 90, widths, &cs);
  EXPECT_EQ(cs, 0);
  fresh();
}
