// Waits, input and callbacks on both hosts: every pause mode with the input
// that ends it (or does not), pages, closing during a wait or an input,
// resizing that ends a wait and reaches the window callback, the set and
// pie callbacks, freehand and rubber-band input with the band drawn by
// inversion, and a host window with scroll bars (offsets in the picture,
// scroll requests, the saved picture repainted at the offsets).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_support.h"

using namespace wt;

namespace {

constexpr unsigned kResize = host::WM_USER + 1;  // the window is resized by its frame
constexpr unsigned kCallMb2 = host::WM_USER + 2;  // the caller ends the wait with qqwmb2

// The main window's procedure wrapped: titles it is given, the pixel under
// the rubber band just before the button comes up, and the actions above.
struct Recorder {
  host::WNDPROC original = nullptr;
  std::vector<std::string> titles;
  host::POINT probe{-1, -1};
  host::COLORREF probed = 0xFFFFFFFF;
  int resize_to_w = 0, resize_to_h = 0;
};
Recorder g_rec;

host::LRESULT HOST_CALLBACK recording_proc(host::HWND w, host::UINT m, host::WPARAM wp, host::LPARAM lp) {
  if (m == host::WM_SETTEXT && lp) g_rec.titles.emplace_back(reinterpret_cast<const char*>(lp));
  if (m == host::WM_LBUTTONUP && g_rec.probe.x >= 0) {
    host::HDC dc = host::GetDC(w);
    g_rec.probed = host::GetPixel(dc, g_rec.probe.x, g_rec.probe.y);
    host::ReleaseDC(w, dc);
  }
  if (m == kResize) {
    host::SetWindowPos(w, nullptr, 0, 0, g_rec.resize_to_w, g_rec.resize_to_h,
                       host::SWP_NOMOVE | host::SWP_NOZORDER);
    host::SendMessageA(w, host::WM_EXITSIZEMOVE, 0, 0);
    return 0;
  }
  if (m == kCallMb2) {
    qqwmb2();
    return 0;
  }
  return host::CallWindowProcA(g_rec.original, w, m, wp, lp);
}

host::HWND open_recorded(int x = 200, int y = 200) {
  fresh();
  open_main(72, 3000, 2100, 1, 0, 0, 240, 160, x, y);
  host::HWND w = main_window();
  g_rec = Recorder{};
  g_rec.original = reinterpret_cast<host::WNDPROC>(
      host::SetWindowLongPtrA(w, host::GWLP_WNDPROC, reinterpret_cast<host::LONG_PTR>(recording_proc)));
  host::SetForegroundWindow(w);
  host::SetFocus(w);
  return w;
}

bool saw_title(const std::string& t) {
  for (const std::string& s : g_rec.titles)
    if (s == t) return true;
  return false;
}

void post(host::HWND w, unsigned m, host::WPARAM wp = 0, host::LPARAM lp = 0) { host::PostMessageA(w, m, wp, lp); }

// Mouse input in client coordinates, as the system would deliver it.
void press(host::HWND w, int x, int y) { post(w, host::WM_LBUTTONDOWN, host::MK_LBUTTON, host::MAKELPARAM(x, y)); }
void move(host::HWND w, int x, int y) { post(w, host::WM_MOUSEMOVE, host::MK_LBUTTON, host::MAKELPARAM(x, y)); }
void release(host::HWND w, int x, int y) { post(w, host::WM_LBUTTONUP, 0, host::MAKELPARAM(x, y)); }

enum Ender { kNone, kMb2, kReturn, kEscape, kCaller, kClose, kEscThenClose, kMb2ThenClose };

void give(host::HWND w, Ender e) {
  switch (e) {
    case kNone: break;
    case kMb2: post(w, host::WM_RBUTTONUP, 0, host::MAKELPARAM(5, 5)); break;
    case kReturn: post(w, host::WM_KEYDOWN, host::VK_RETURN, 1); break;
    case kEscape: post(w, host::WM_KEYDOWN, host::VK_ESCAPE, 1); break;
    case kCaller: post(w, kCallMb2); break;
    case kClose: post(w, host::WM_CLOSE); break;
    case kEscThenClose:
      post(w, host::WM_KEYDOWN, host::VK_ESCAPE, 1);
      post(w, host::WM_CLOSE);
      break;
    case kMb2ThenClose:
      post(w, host::WM_RBUTTONUP, 0, host::MAKELPARAM(5, 5));
      post(w, host::WM_CLOSE);
      break;
  }
}

int status_of_main() {
  int s = -1;
  qqwsta(1, &s);
  return s;
}

}  // namespace

// What each pause code waits for, the title it shows meanwhile, and whether
// the windows are still there when it returns. Input that must not end a
// wait is followed by a close, which does.
TEST(Waits, PauseModesAndTheirInput) {
  const struct {
    int code;
    Ender ender;
    bool open_after;
    const char* title;
  } cases[] = {
      {0, kMb2, false, "TORVEK 1 / Click MB2 to continue ..."},
      {10, kReturn, false, "TORVEK 1 / Click MB2 or RETURN to continue ..."},
      {11, kReturn, true, "TORVEK 1 / Click MB2 or RETURN to continue ..."},
      {11, kEscThenClose, false, "TORVEK 1 / Click MB2 or RETURN to continue ..."},  // ESC is not its key
      {21, kEscape, true, "TORVEK 1 / Click MB2 or ESC to continue ..."},
      {1, kMb2, true, "TORVEK 1 / Click MB2 to continue ..."},
      {1, kCaller, true, "TORVEK 1 / Click MB2 to continue ..."},
      {1, kClose, false, "TORVEK 1 / Click MB2 to continue ..."},
      {0, kClose, false, "TORVEK 1 / Click MB2 to continue ..."},
      {15, kReturn, true, "TORVEK 1 / Press RETURN to continue ..."},
      {25, kEscape, true, "TORVEK 1 / Press ESC to continue ..."},
      {5, kMb2ThenClose, false, "TORVEK 1"},                    // only closing ends mode 5 without a key
      {3, kNone, false, "TORVEK 1 / Click MB2 to continue ..."},  // no wait, closed
      {10004, kNone, false, "TORVEK 1 / Delay time 1 seconds"},
      {2, kNone, true, "TORVEK 1"},
      {12, kNone, true, "TORVEK 1 / Click MB2 or RETURN to continue ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pause code " << c.code << " ender " << c.ender);
    host::HWND w = open_recorded();
    give(w, c.ender);
    qqwfin(c.code);
    EXPECT_EQ(host::IsWindow(w) != 0, c.open_after);
    EXPECT_TRUE(saw_title(c.title)) << (g_rec.titles.empty() ? "" : g_rec.titles.back());
    EXPECT_EQ(rec()->pause_mode, 10);
    EXPECT_EQ(rec()->waiting, 0);
    // An open window is finished only after a pause that did not wait.
    if (c.open_after) EXPECT_EQ(status_of_main(), c.code % 10 == 2 ? 0 : 1);
    else EXPECT_EQ(status_of_main(), 0);
  }
  fresh();
}

TEST(Waits, PagesWaitForMB2) {
  host::HWND w = open_recorded();
  give(w, kMb2);
  qqwnnp();
  EXPECT_TRUE(saw_title("TORVEK 1 / Click MB2 for next page ..."));
  EXPECT_EQ(title_of(w), "TORVEK 1");
  EXPECT_EQ(rec()->page_wait, 0);
  // A user title comes back after the page; closing ends a page wait too.
  qqwtit("Mine");
  give(w, kMb2);
  qqwnnp();
  EXPECT_EQ(title_of(w), "Mine");
  give(w, kClose);
  qqwnnp();
  EXPECT_FALSE(host::IsWindow(w));
  // A hidden window does not wait: the MB2 given stays unused in the queue.
  w = open_recorded();
  qqwhid(1, 1);
  qqwnnp();
  EXPECT_TRUE(host::IsWindow(w));
  fresh();
}

TEST(Waits, ClosingDuringInputReturnsWhatWasCollected) {
  host::HWND w = open_recorded();
  press(w, 10, 11);
  release(w, 10, 11);
  press(w, 20, 21);
  release(w, 20, 21);
  post(w, host::WM_CLOSE);
  int xs[4] = {}, ys[4] = {}, capacity = 4, count = -1, overflow = -1;
  qqwcu1(xs, ys, &capacity, &count, &overflow);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(overflow, 0);
  EXPECT_EQ(xs[1], 20);
  EXPECT_EQ(ys[1], 21);
  EXPECT_FALSE(host::IsWindow(w));
  EXPECT_EQ(rec()->input_mode, 0);
  fresh();
}

namespace {

int g_set_args[2];
int g_pie_args[10];
int g_pie_calls = 0;
int g_window_args[5];
int g_window_calls = 0;

void TORCALL set_callback(tor_addr a, tor_addr b) {
  g_set_args[0] = static_cast<int>(a);
  g_set_args[1] = static_cast<int>(b);
}
void TORCALL other_set_callback(tor_addr, tor_addr) { g_set_args[0] = -1; }
void TORCALL pie_callback(tor_addr a1, tor_addr a2, tor_addr a3, tor_addr a4, tor_addr a5, tor_addr a6, tor_addr a7,
                          tor_addr a8, tor_addr a9, tor_addr a10) {
  const tor_addr all[10] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10};
  for (int i = 0; i < 10; ++i) g_pie_args[i] = static_cast<int>(all[i]);
  ++g_pie_calls;
}
void TORCALL window_callback(int* n, int* x, int* y, int* w, int* h) {
  const int* all[5] = {n, x, y, w, h};
  for (int i = 0; i < 5; ++i) g_window_args[i] = *all[i];
  ++g_window_calls;
}

tor_addr addr(void (TORCALL* f)(tor_addr, tor_addr)) { return reinterpret_cast<tor_addr>(f); }

}  // namespace

TEST(Callbacks, SetAndPieArePassedThrough) {
  fresh();
  int one = 1, zero = 0;
  qqwsetcb(addr(set_callback), &one);
  qqwprjcb(7, 9);
  EXPECT_EQ(g_set_args[0], 7);
  EXPECT_EQ(g_set_args[1], 9);
  qqwsetcb(addr(other_set_callback), &zero);  // a flag other than 1 changes nothing
  qqwprjcb(3, 4);
  EXPECT_EQ(g_set_args[0], 3);
  qqspiecb(reinterpret_cast<tor_addr>(pie_callback));
  qqwpiecb(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
  EXPECT_EQ(g_pie_calls, 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(g_pie_args[i], i + 1);
  qqspiecb(0);
  qqwpiecb(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(g_pie_calls, 1);
  // The defaults clear them.
  int v = 0;
  qqwwid(99, &v, 1);
  g_set_args[0] = 0;
  qqwprjcb(5, 5);
  EXPECT_EQ(g_set_args[0], 0);
  fresh();
}

// A resize during a wait ends it like MB2; the caller then hands the new
// size and place to its window callback, once.
TEST(Callbacks, ResizeEndsTheWaitAndReachesTheWindowCallback) {
  host::HWND w = open_recorded(200, 200);
  int one = 1, zero = 0;
  qqswincb(reinterpret_cast<tor_addr>(window_callback), &one);
  host::RECT before{};
  host::GetWindowRect(w, &before);
  g_rec.resize_to_w = before.right - before.left + 40;
  g_rec.resize_to_h = before.bottom - before.top + 30;
  post(w, kResize);
  g_window_calls = 0;
  qqwfin(1);
  ASSERT_TRUE(host::IsWindow(w));
  qqwwincb();
  ASSERT_EQ(g_window_calls, 1);
  EXPECT_EQ(g_window_args[0], 1);
  const int fx = host::GetSystemMetrics(host::SM_CXFRAME), fy = host::GetSystemMetrics(host::SM_CYFRAME);
  const int cy = host::GetSystemMetrics(host::SM_CYCAPTION);
  EXPECT_EQ(g_window_args[1], before.left + fx);
  EXPECT_EQ(g_window_args[2], before.top + cy + fy - 1);
  EXPECT_EQ(g_window_args[3], 240 + 40);
  EXPECT_EQ(g_window_args[4], 160 + 30);
  qqwwincb();  // the size change was handed over already
  EXPECT_EQ(g_window_calls, 1);
  // Without a window callback nothing is recorded.
  qqswincb(reinterpret_cast<tor_addr>(window_callback), &zero);
  host::SetWindowPos(w, nullptr, 0, 0, 300, 300, host::SWP_NOMOVE | host::SWP_NOZORDER);
  qqswincb(reinterpret_cast<tor_addr>(window_callback), &one);
  qqwwincb();
  EXPECT_EQ(g_window_calls, 1);
  fresh();
}

TEST(Input, FreehandDragUpToTheCapacity) {
  host::HWND w = open_recorded();
  press(w, 10, 10);
  for (int i = 1; i <= 5; ++i) move(w, 10 + 5 * i, 10 + i);
  release(w, 40, 16);
  int xs[3] = {}, ys[3] = {}, capacity = 3, count = -1, overflow = -1;
  qqwcu2(xs, ys, &capacity, &count, &overflow);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(overflow, 1);
  const int ex[3] = {10, 15, 20}, ey[3] = {10, 11, 12};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(xs[i], ex[i]);
    EXPECT_EQ(ys[i], ey[i]);
  }
  // Within the capacity: the whole path and no overflow.
  press(w, 50, 50);
  move(w, 60, 55);
  release(w, 60, 55);
  capacity = 3;
  qqwcu2(xs, ys, &capacity, &count, &overflow);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(overflow, 0);
  EXPECT_EQ(xs[1], 60);
  fresh();
}

// The band is drawn by inverting the window's pixels and erased the same
// way; an end dragged outside the picture keeps its last coordinate inside.
TEST(Input, RubberBandLineByInversion) {
  host::HWND w = open_recorded();
  qqwsbf();  // the black picture on the screen
  g_rec.probe = host::POINT{75, 65};  // on the line from (30, 40) to (120, 90)
  press(w, 30, 40);
  move(w, 100, 60);
  move(w, 120, 90);
  release(w, 120, 90);
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  qqwcu6(&x1, &y1, &x2, &y2);
  EXPECT_EQ(x1, 30);
  EXPECT_EQ(y1, 40);
  EXPECT_EQ(x2, 120);
  EXPECT_EQ(y2, 90);
  EXPECT_EQ(g_rec.probed & 0xFFFFFF, 0xFFFFFFu) << "the band inverts black to white";
  host::HDC dc = host::GetDC(w);
  EXPECT_EQ(host::GetPixel(dc, 75, 65) & 0xFFFFFF, 0u) << "and is erased";
  host::ReleaseDC(w, dc);
  // Outside the picture (240 x 160): x past the right edge, y above the top.
  g_rec.probe = host::POINT{-1, -1};
  press(w, 30, 40);
  move(w, 100, 60);
  move(w, 500, 90);
  move(w, 110, -20);
  release(w, 500, -20);
  qqwcu5(&x1, &y1, &x2, &y2);
  EXPECT_EQ(x2, 110);
  EXPECT_EQ(y2, 90);
  fresh();
}

// A caller's window with scroll bars holding a picture larger than its
// client area: input comes back in picture coordinates, scroll requests
// move the box within the range, and the picture is shown at the offsets.
TEST(Scrolling, HostWindowWithScrollBars) {
  fresh();
  open_main(72, 3000, 2100, 1, 0, 0, 100, 80, 600, 600);
  qqwfin(2);
  host::HWND own = host::CreateWindowExA(0, "tormain", "host", host::WS_OVERLAPPEDWINDOW | host::WS_HSCROLL | host::WS_VSCROLL,
                                         50, 50, 300, 220, nullptr, nullptr, tor::g_module, nullptr);
  ASSERT_NE(own, nullptr);
  host::ShowWindow(own, host::SW_SHOWNORMAL);
  host::SetScrollRange(own, host::SB_HORZ, 0, 100, host::TRUE);
  host::SetScrollRange(own, host::SB_VERT, 0, 100, host::TRUE);
  host::RECT client{};
  host::GetClientRect(own, &client);
  const int cw = client.right, ch = client.bottom;
  ASSERT_GT(cw, 50);
  ASSERT_GT(ch, 50);
  int v = window_value(own);
  qqwwid(1, &v, 1);
  v = 1;
  qqwwid(5, &v, 1);
  // The picture is 200 wider and 100 higher than the client area.
  int pw = 3000, ph = 2100, sm = 1, x = 0, y = 0, w = cw + 200, h = ch + 100, ow = 0, oh = 0;
  qqwopn(73, &pw, &ph, &sm, &x, &y, &w, &h, &ow, &oh);
  EXPECT_EQ(ow, cw + 200);
  EXPECT_EQ(oh, ch + 100);
  EXPECT_EQ(rec()->slots[1].bitmap_width, cw + 200);
  EXPECT_EQ(rec()->slots[1].bitmap_height, ch + 100);
  // Offsets 40 and 25: a click at client (10, 10) is picture (50, 35).
  host::SetScrollPos(own, host::SB_HORZ, 20, host::TRUE);
  host::SetScrollPos(own, host::SB_VERT, 25, host::TRUE);
  press(own, 10, 10);
  release(own, 10, 10);
  int px = 0, py = 0;
  qqwcu3(&px, &py);
  EXPECT_EQ(px, 50);
  EXPECT_EQ(py, 35);
  // So are the points of a freehand curve and the ends of a rubber band.
  press(own, 10, 10);
  move(own, 12, 14);
  release(own, 12, 14);
  int xs[4] = {}, ys[4] = {}, capacity = 4, count = 0, overflow = 0;
  qqwcu2(xs, ys, &capacity, &count, &overflow);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(xs[1], 52);
  EXPECT_EQ(ys[1], 39);
  press(own, 5, 6);
  move(own, 30, 20);
  release(own, 30, 20);
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  qqwcu5(&x1, &y1, &x2, &y2);
  EXPECT_EQ(x1, 45);
  EXPECT_EQ(y1, 31);
  EXPECT_EQ(x2, 70);
  EXPECT_EQ(y2, 45);
  int code = 1;
  px = 60;
  py = 45;
  qqwcu4(&px, &py, &code);  // the cursor goes to client (20, 20)
  host::POINT cursor{0, 0};
  host::GetCursorPos(&cursor);
  host::ScreenToClient(own, &cursor);
  EXPECT_EQ(cursor.x, 20);
  EXPECT_EQ(cursor.y, 20);
  // A red block only the largest horizontal offset shows at the left edge.
  qqwfll(cw + 190, 0, 10, ch + 100, 0x010000FF);
  qqwfin(0);  // host mode: no wait, a saved picture
  const struct {
    int request, thumb, position;
  } requests[] = {
      {host::SB_RIGHT, 0, 100}, {host::SB_LINELEFT, 0, 99}, {host::SB_PAGELEFT, 0, 89}, {host::SB_PAGERIGHT, 0, 99},
      {host::SB_PAGERIGHT, 0, 100}, {host::SB_THUMBPOSITION, 30, 30}, {host::SB_THUMBTRACK, 31, 31},
      {host::SB_LEFT, 0, 0}, {host::SB_LINELEFT, 0, 0}, {host::SB_ENDSCROLL, 0, 0}, {host::SB_RIGHT, 0, 100},
  };
  for (const auto& r : requests) {
    host::SendMessageA(own, host::WM_HSCROLL, static_cast<host::WPARAM>(host::MAKELPARAM(r.request, r.thumb)), 0);
    EXPECT_EQ(host::GetScrollPos(own, host::SB_HORZ), r.position) << "request " << r.request;
  }
  // At offset 200 the block's columns cw + 190 ... cw + 199 are client
  // columns cw - 10 ... cw - 1.
  host::HDC dc = host::GetDC(own);
  EXPECT_EQ(host::GetPixel(dc, cw - 5, 10) & 0xFFFFFF, host::RGB(255, 0, 0));
  EXPECT_EQ(host::GetPixel(dc, cw - 15, 10) & 0xFFFFFF, 0u);
  host::ReleaseDC(own, dc);
  v = 0;
  qqwwid(0, &v, 1);
  qqwwid(5, &v, 1);
  host::DestroyWindow(own);
  fresh();
}
