// List boxes, drop-down combo boxes and scroll bars (controls and the bars
// of a window), driven only by mouse and keyboard input and checked through
// what their parent is told: WM_COMMAND notifications and WM_HSCROLL /
// WM_VSCROLL requests, in order.
#include "host_test.h"

#include <gtest/gtest-spi.h>

#include <algorithm>

#ifndef _WIN32
#include "host/soft/soft.h"
#endif

using namespace hosttest;

namespace {

// ---------------------------------------------------------------- input

#ifdef _WIN32
// SendInput without windows.h, whose names would clash with the host's.
struct MouseInput {
  LONG dx, dy;
  DWORD data, flags, time;
  ULONG_PTR extra;
};
struct Input {
  DWORD type;
  MouseInput mi;
};
extern "C" __declspec(dllimport) UINT __stdcall SendInput(UINT count, Input* inputs, int size);
extern "C" __declspec(dllimport) UINT __stdcall MapVirtualKeyW(UINT code, UINT type);

void send_mouse(DWORD flags) {
  Input in{};
  in.type = 0;
  in.mi.flags = flags;
  SendInput(1, &in, sizeof in);
}
// Keys are posted to the focus window as the system would queue them: under
// Wine on a display without a window manager the keyboard focus follows the
// pointer, so keys given through SendInput may land elsewhere.
HWND g_keys_to = nullptr;
void send_key(unsigned vk, bool down) {
  HWND f = g_keys_to ? g_keys_to : GetFocus();
  if (!f) return;
  if (GetFocus() != f) SetFocus(f);  // taken back, as a user would click it again
  LPARAM lp = 1 | (LPARAM(MapVirtualKeyW(vk, 0) & 0xFF) << 16);
  if (!down) lp |= LPARAM(0xC0000000u);
  PostMessageW(f, down ? WM_KEYDOWN : WM_KEYUP, vk, lp);
}
// Absolute moves in the same queue as the buttons, in 1/65536 of the screen.
void move_to(POINT p) {
  Input in{};
  in.type = 0;
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  in.mi.dx = LONG((int64_t(p.x) * 65536 + w - 1) / w);
  in.mi.dy = LONG((int64_t(p.y) * 65536 + h - 1) / h);
  in.mi.flags = 0x8001;  // MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE
  SendInput(1, &in, sizeof in);
}
void button(bool down) { send_mouse(down ? 0x0002 : 0x0004); }  // MOUSEEVENTF_LEFTDOWN / LEFTUP
#else
HWND g_keys_to = nullptr;
void move_to(POINT p) { soft::mouse_move(p.x, p.y); }
void button(bool down) { soft::mouse_button(soft::left, down); }
void send_key(unsigned vk, bool down) { soft::key(vk, down); }
#endif

// Everything queued is handled; on Win32 input arrives a little later.
void pump() {
  MSG m;
#ifdef _WIN32
  for (int quiet = 0; quiet < 3;) {
    bool any = false;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      if (m.message == WM_QUIT) continue;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    quiet = any ? 0 : quiet + 1;
    Sleep(15);
  }
#else
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
#endif
}

// A window shown is active and in front once the system says so (on Wine
// that comes a little later, and a late activation would move the focus).
void bring_to_front(HWND w) {
  SetForegroundWindow(w);
  pump();
#ifdef _WIN32
  for (int i = 0; i < 100 && (GetForegroundWindow() != w || GetActiveWindow() != w); ++i) {
    SetForegroundWindow(w);
    Sleep(20);
    pump();
  }
#endif
}

POINT on_screen(HWND w, int x, int y) {
  POINT p{x, y};
  ClientToScreen(w, &p);
  return p;
}

// Window coordinates (the frame included), for the bars of a window.
POINT on_window(HWND w, int x, int y) {
  RECT r;
  GetWindowRect(w, &r);
  return {r.left + x, r.top + y};
}

void click_at(POINT p) {
  move_to(p);
  pump();
  button(true);
  button(false);
  pump();
}

void drag_between(POINT a, POINT b) {
  move_to(a);
  pump();
  button(true);
  for (int i = 1; i <= 4; ++i) move_to({a.x + (b.x - a.x) * i / 4, a.y + (b.y - a.y) * i / 4});
  button(false);
  pump();
}

// The window that has the focus for the keys that follow.
void keys_to(HWND w) {
  SetFocus(w);
  g_keys_to = w;
  pump();
}

void press(unsigned vk) {
  send_key(vk, true);
  send_key(vk, false);
  pump();
}

#ifndef _WIN32
void press_with_alt(unsigned vk) {
  send_key(VK_MENU, true);
  send_key(vk, true);
  send_key(vk, false);
  send_key(VK_MENU, false);
  pump();
}
#endif

// ---------------------------------------------------------------- the parent

struct Told {
  UINT message;
  int code;  // notification code, or scroll request
  int pos;   // scroll position in the request
  HWND from;
};
std::vector<Told> g_told;
int g_colour_requests[2] = {0, 0};  // list box, scroll bar
std::vector<HWND> g_combos;

LRESULT HOST_CALLBACK parent_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND: g_told.push_back({m, int(HIWORD(wp)), 0, reinterpret_cast<HWND>(lp)}); return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: g_told.push_back({m, int(LOWORD(wp)), int(short(HIWORD(wp))), reinterpret_cast<HWND>(lp)}); return 0;
    case WM_ACTIVATE:
      // As a dialog does: the control that had the focus gets it back.
      if (LOWORD(wp) != WA_INACTIVE && g_keys_to && IsChild(w, g_keys_to)) {
        SetFocus(g_keys_to);
        return 0;
      }
      break;
    case WM_CTLCOLORLISTBOX: ++g_colour_requests[0]; break;
    case WM_CTLCOLORSCROLLBAR: ++g_colour_requests[1]; break;
    default: break;
  }
  return DefWindowProcW(w, m, wp, lp);
}

const WCHAR kParent[] = u"liststest-parent";

struct Lists : ::testing::Test {
  HWND top = nullptr;
  void SetUp() override {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = parent_proc;
    wc.hInstance = own_module_handle();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kParent;
    ASSERT_NE(RegisterClassExW(&wc), 0);
    top = CreateWindowExW(0, kParent, u"Lists", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 60, 60, 460, 340, nullptr,
                          nullptr, own_module_handle(), nullptr);
    ASSERT_NE(top, nullptr);
    ShowWindow(top, SW_SHOWNORMAL);
    UpdateWindow(top);
    bring_to_front(top);
    g_told.clear();
    g_keys_to = nullptr;
  }
  void TearDown() override {
    DestroyWindow(top);
    pump();
    UnregisterClassW(kParent, own_module_handle());
#ifndef _WIN32
    soft::clear_input();
#endif
  }
  HWND child(const WCHAR* cls, DWORD style, int x, int y, int w, int h, int id = 7) {
    HWND c = CreateWindowExW(0, cls, nullptr, WS_CHILD | WS_VISIBLE | style, x, y, w, h, top,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), own_module_handle(), nullptr);
    if (std::u16string(cls) == u"combobox") g_combos.push_back(c);
    UpdateWindow(top);
    pump();
    return c;
  }
  void fill(HWND list, int n) {
    int first = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = first; i < first + n; ++i) {
      std::u16string s = u"Item " + std::u16string(1, char16_t('A' + i));
      EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, LPARAM(s.c_str())), i);
    }
  }
  // The notifications and requests told so far, as "code" or "code@pos";
  // focus notifications are left out.
  static std::string told(UINT message) {
    std::string s;
    for (const Told& t : g_told) {
      if (t.message != message) continue;
      if (message == WM_COMMAND) {
        bool combo = std::find(g_combos.begin(), g_combos.end(), t.from) != g_combos.end();
        if (combo ? (t.code == int(CBN_SETFOCUS) || t.code == int(CBN_KILLFOCUS))
                  : (t.code == int(LBN_SETFOCUS) || t.code == int(LBN_KILLFOCUS)))
          continue;
      }
      if (!s.empty()) s += ' ';
      s += std::to_string(t.code);
      if (message != WM_COMMAND && (t.code == SB_THUMBTRACK || t.code == SB_THUMBPOSITION)) s += "@" + std::to_string(t.pos);
    }
    return s;
  }
  static void forget() { g_told.clear(); }
  static void again(::testing::Test* t) {
    auto* f = static_cast<Lists*>(t);
    f->TearDown();
    f->SetUp();
  }
};

std::u16string item_text(HWND w, UINT get, UINT len, int i) {
  LRESULT n = SendMessageW(w, len, WPARAM(i), 0);
  if (n < 0) return u"<err>";
  std::u16string s(size_t(n) + 1, u'\0');
  EXPECT_EQ(SendMessageW(w, get, WPARAM(i), LPARAM(s.data())), n);
  s.resize(size_t(n));
  return s;
}


// Under Wine on a display without a window manager the focus is now and then
// taken from the window in the middle of a test, and the control acts on
// that as it should; such an attempt is made again on a new window.
template <class Body>
void with_retries(::testing::Test* fixture, void (*reset)(::testing::Test*), Body body) {
#ifdef _WIN32
  for (int attempt = 0; attempt < 2; ++attempt) {
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter quiet(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      body();
    }
    if (results.size() == 0) return;
    reset(fixture);
  }
#else
  (void)fixture, (void)reset;
#endif
  body();
}

const std::string kSelChange = std::to_string(LBN_SELCHANGE);

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// ---------------------------------------------------------------- scroll bar controls

TEST_F(Lists, ScrollBarControlAsksItsParent) {
  with_retries(this, again, [&] {
    HWND bar = child(u"scrollbar", SBS_HORZ, 20, 20, 200, 16);
    ASSERT_NE(bar, nullptr);
    SetScrollRange(bar, SB_CTL, 0, 100, TRUE);
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    // Arrows of 16, a thumb of 16 at position 0: [16, 32); the track to 184.
    struct {
      int x;
      std::string asked;
    } cases[] = {{5, "0 8"}, {195, "1 8"}, {120, "3 8"}};
    for (const auto& k : cases) {
      forget();
      click_at(on_screen(bar, k.x, 8));
      EXPECT_EQ(told(WM_HSCROLL), k.asked) << "click at " << k.x;
      for (const Told& t : g_told) EXPECT_EQ(t.from, bar);
    }
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0) << "a bar does not move itself";
    // The thumb dragged past the end: tracked to 100, released there.
    forget();
    drag_between(on_screen(bar, 24, 8), on_screen(bar, 198, 8));
    std::string asked = told(WM_HSCROLL);
    EXPECT_EQ(asked.substr(0, 2), "5@") << asked;
    EXPECT_TRUE(ends_with(asked, "5@100 4@100 8")) << asked;
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    // Page areas move with the position the owner sets.
    SetScrollPos(bar, SB_CTL, 100, TRUE);
    forget();
    click_at(on_screen(bar, 60, 8));
    EXPECT_EQ(told(WM_HSCROLL), "2 8");
    // Keys: the ends and the steps, each closed by SB_ENDSCROLL.
    keys_to(bar);
    forget();
    press(VK_HOME);
    press(VK_END);
    press(VK_LEFT);
    press(VK_NEXT);
    EXPECT_EQ(told(WM_HSCROLL), "6 7 0 3");
    EXPECT_GT(g_colour_requests[1], 0) << "the parent chooses the track's colours";
  });
}

TEST_F(Lists, ScrollInfoKeepsThePositionInsideThePage) {
  HWND bar = child(u"scrollbar", SBS_VERT, 20, 20, 16, 200);
  struct {
    int min, max;
    UINT page;
    int pos, expected_pos;
    UINT expected_page;
  } cases[] = {
      {0, 100, 10, 95, 91, 10},   // the last page starts at max - page + 1
      {0, 100, 0, 150, 100, 0},   // no page: up to max
      {0, 100, 0, -5, 0, 0},      // below min
      {0, 9, 50, 5, 0, 10},       // a page larger than the range is the range
      {10, 20, 1, 15, 15, 1},
  };
  for (const auto& k : cases) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, k.min, k.max, k.page, k.pos, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), k.expected_pos);
    SCROLLINFO out{sizeof out, SIF_ALL, -1, -1, 99, -1, -1};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &out));
    EXPECT_EQ(out.nMin, k.min);
    EXPECT_EQ(out.nMax, k.max);
    EXPECT_EQ(out.nPage, k.expected_page);
    EXPECT_EQ(out.nPos, k.expected_pos);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), k.expected_pos);
  }
  EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 3, TRUE), 15) << "the old position";
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 10) << "clamped";
}

// ---------------------------------------------------------------- window scroll bars

TEST_F(Lists, WindowBarsAskTheWindowAndFollowTheirInfo) {
  with_retries(this, again, [&] {
    struct Gone {
      HWND w;
      ~Gone() { DestroyWindow(w); }
    } gone_later{nullptr};
    HWND w = gone_later.w = CreateWindowExW(0, kParent, u"bars", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 80, 80, 300, 240, nullptr,
                             nullptr, own_module_handle(), nullptr);
    ShowWindow(w, SW_SHOWNORMAL);
    UpdateWindow(w);
    bring_to_front(w);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    RECT wr, cr;
    GetWindowRect(w, &wr);
    GetClientRect(w, &cr);
    POINT origin = on_screen(w, 0, 0);
    int bar_x = origin.x - wr.left + cr.right + 8;  // window coordinates
    int top_y = origin.y - wr.top;
    forget();
    click_at(on_window(w, bar_x, top_y + cr.bottom - 5));  // the down arrow
    click_at(on_window(w, bar_x, top_y + 5));              // the up arrow
    EXPECT_EQ(told(WM_VSCROLL), "1 8 0 8");
    for (const Told& t : g_told) EXPECT_EQ(t.from, nullptr) << "a window's own bar names no control";
    // Thumb: track of height - 32, thumb length track * 10 / 100 at the top.
    int track = cr.bottom - 32, thumb = track * 10 / 100;
    forget();
    drag_between(on_window(w, bar_x, top_y + 16 + thumb / 2), on_window(w, bar_x, top_y + 16 + thumb / 2 + (track - thumb)));
    std::string asked = told(WM_VSCROLL);
    EXPECT_TRUE(ends_with(asked, "5@90 4@90 8")) << asked;
    SCROLLINFO out{sizeof out, SIF_POS | SIF_TRACKPOS, 0, 0, 0, -1, -1};
    GetScrollInfo(w, SB_VERT, &out);
    EXPECT_EQ(out.nPos, 0);
    EXPECT_EQ(out.nTrackPos, 0) << "the track position is the position once the drag is over";

    // Nothing to scroll: the bar goes, or stays disabled when asked to.
    RECT before;
    GetClientRect(w, &before);
    SCROLLINFO none{sizeof none, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 5, 10, 0, 0};
    SetScrollInfo(w, SB_HORZ, &none, TRUE);
    RECT kept;
    GetClientRect(w, &kept);
    EXPECT_EQ(kept.bottom, before.bottom);
    forget();
    click_at(on_window(w, 30, top_y + cr.bottom + 8));
  #ifndef _WIN32  // Wine's bars answer clicks even when disabled
    EXPECT_EQ(told(WM_HSCROLL), "") << "a disabled bar asks nothing";
  #endif
    none.fMask = SIF_RANGE | SIF_PAGE;
    SetScrollInfo(w, SB_HORZ, &none, TRUE);
    RECT gone;
    GetClientRect(w, &gone);
    EXPECT_GT(gone.bottom, before.bottom);
    EXPECT_TRUE(EnableScrollBar(w, SB_VERT, ESB_DISABLE_BOTH));
    EXPECT_FALSE(EnableScrollBar(w, SB_VERT, ESB_DISABLE_BOTH)) << "already so";
    forget();
    click_at(on_window(w, bar_x, top_y + 5));
  #ifndef _WIN32
    EXPECT_EQ(told(WM_VSCROLL), "");
  #endif
    EXPECT_TRUE(EnableScrollBar(w, SB_VERT, ESB_ENABLE_BOTH));
  });
}

// ---------------------------------------------------------------- list boxes

TEST_F(Lists, ListBoxMessages) {
  HWND list = child(u"listbox", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 20, 20, 150, 100);
  ASSERT_NE(list, nullptr);
  fill(list, 3);
  EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 1, LPARAM(u"New")), 1);
  EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, WPARAM(-1), LPARAM(u"Last")), 4);
  EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 9, LPARAM(u"Far")), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(item_text(list, LB_GETTEXT, LB_GETTEXTLEN, 1), u"New");
  EXPECT_EQ(item_text(list, LB_GETTEXT, LB_GETTEXTLEN, 2), u"Item B");
  EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 5, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 1, 0), 4) << "the items left";
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 4, 0), LB_ERR);

  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 4, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2) << "a bad index leaves the selection";
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1) << "the selection follows its item";
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, WPARAM(-1), 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);

  int ih = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  EXPECT_GT(ih, 8);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
  fill(list, 12);
  RECT c;
  GetClientRect(list, &c);
  EXPECT_EQ(c.bottom % ih, 0) << "whole items";
  int page = c.bottom / ih;
  EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, 2, 0), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 2);
  EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, 11, 0), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 12 - page) << "the last page is full";
  EXPECT_EQ(told(WM_COMMAND), "") << "nothing done by messages is notified";
}

TEST_F(Lists, ListBoxSelectionByMouseAndKeys) {
  with_retries(this, again, [&] {
    HWND list = child(u"listbox", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 20, 20, 150, 100);
    fill(list, 12);
    int ih = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    RECT c;
    GetClientRect(list, &c);
    int page = c.bottom / ih;
    forget();
    click_at(on_screen(list, 20, 2 * ih + ih / 2));
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(told(WM_COMMAND), kSelChange);
    // The second click of a double click.
    forget();
    click_at(on_screen(list, 20, 2 * ih + ih / 2));
    EXPECT_NE(told(WM_COMMAND).find(std::to_string(LBN_DBLCLK)), std::string::npos) << told(WM_COMMAND);
    keys_to(list);
    struct {
      unsigned vk;
      int sel;
    } keys[] = {{VK_DOWN, 3}, {VK_UP, 2}, {VK_END, 11}, {VK_HOME, 0},
  #ifndef _WIN32  // Wine's page keys depend on more than the rows shown
                {VK_NEXT, page - 1}, {VK_PRIOR, 0}
  #endif
    };
    for (const auto& k : keys) {
      forget();
      press(k.vk);
      EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), k.sel) << "key " << k.vk;
      EXPECT_EQ(told(WM_COMMAND), kSelChange) << "key " << k.vk;
      int top = int(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
      EXPECT_TRUE(k.sel >= top && k.sel < top + page) << "the selection is scrolled into view";
    }
    // The list's own bar scrolls it.
    RECT wr;
    GetWindowRect(list, &wr);
    click_at({wr.right - 9, wr.bottom - 6});
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_GT(g_colour_requests[0], 0);
  });
}

TEST_F(Lists, ListBoxStyles) {
  with_retries(this, again, [&] {
    HWND quiet = child(u"listbox", WS_BORDER | WS_VSCROLL, 20, 20, 120, 100, 1);
    HWND nosel = child(u"listbox", WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOSEL, 150, 20, 120, 100, 2);
    HWND kept = child(u"listbox", WS_BORDER | WS_VSCROLL | LBS_DISABLENOSCROLL, 280, 20, 120, 100, 3);
    fill(quiet, 2);
    fill(nosel, 2);
    fill(kept, 2);
    int ih = int(SendMessageW(quiet, LB_GETITEMHEIGHT, 0, 0));
    forget();
    click_at(on_screen(quiet, 10, ih + 2));
    EXPECT_EQ(SendMessageW(quiet, LB_GETCURSEL, 0, 0), 1) << "selects without LBS_NOTIFY";
    click_at(on_screen(nosel, 10, ih + 2));
  #ifndef _WIN32  // Wine lets the mouse select in an LBS_NOSEL list
    EXPECT_EQ(SendMessageW(nosel, LB_GETSEL, 1, 0), 0) << "LBS_NOSEL selects nothing";
    EXPECT_EQ(told(WM_COMMAND).find(kSelChange), std::string::npos) << told(WM_COMMAND);
  #endif
    // Two items fit: no bar, unless it is kept (disabled).
    RECT a, b;
    GetClientRect(quiet, &a);
    GetClientRect(kept, &b);
    EXPECT_EQ(a.right, 120 - 2);
    EXPECT_EQ(b.right, 120 - 2 - GetSystemMetrics(SM_CXVSCROLL));
    fill(quiet, 8);
    GetClientRect(quiet, &a);
    EXPECT_EQ(a.right, 120 - 2 - GetSystemMetrics(SM_CXVSCROLL)) << "the bar comes with more items";

    // The horizontal bar comes with an extent wider than the list.
    HWND wide = child(u"listbox", WS_BORDER | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, 20, 150, 120, 100, 4);
    fill(wide, 2);
    GetClientRect(wide, &a);
    EXPECT_EQ(a.bottom, 100 - 2);
    SendMessageW(wide, LB_SETHORIZONTALEXTENT, 400, 0);
    EXPECT_EQ(SendMessageW(wide, LB_GETHORIZONTALEXTENT, 0, 0), 400);
    GetClientRect(wide, &b);
    EXPECT_EQ(b.bottom, 100 - 2 - GetSystemMetrics(SM_CYHSCROLL));
    SendMessageW(wide, LB_SETHORIZONTALEXTENT, 50, 0);
    GetClientRect(wide, &b);
    EXPECT_EQ(b.bottom, 100 - 2) << "and goes when it fits";
  });
}

// ---------------------------------------------------------------- drop-down lists

namespace {
HWND open_list_below(HWND combo) {
  RECT r;
  GetWindowRect(combo, &r);
  return WindowFromPoint({r.left + 10, r.bottom + 5});
}
}  // namespace

TEST_F(Lists, DropDownListByMouse) {
  with_retries(this, again, [&] {
    HWND combo = child(u"combobox", CBS_DROPDOWNLIST | WS_VSCROLL, 20, 20, 160, 200);
    ASSERT_NE(combo, nullptr);
    for (const char16_t* s : {u"Red", u"Green", u"Blue", u"Black"}) SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(s));
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 4, 0), CB_ERR);
    EXPECT_EQ(item_text(combo, CB_GETLBTEXT, CB_GETLBTEXTLEN, 2), u"Blue");
    RECT r;
    GetWindowRect(combo, &r);
    EXPECT_LT(r.bottom - r.top, 40) << "the window is the field; the rest is room for the list";
    EXPECT_EQ(told(WM_COMMAND), "");

    click_at(on_screen(combo, 150, 8));
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(told(WM_COMMAND), std::to_string(CBN_DROPDOWN));
    HWND list = open_list_below(combo);
    ASSERT_NE(list, top) << "the list lies over the dialog, below the field";
    RECT lr;
    GetWindowRect(list, &lr);
    EXPECT_EQ(lr.top, r.bottom);
    EXPECT_EQ(lr.left, r.left);
    EXPECT_EQ(lr.right, r.right);
    int ih = int(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    forget();
    click_at(on_screen(list, 20, 2 * ih + ih / 2));
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    std::string said = told(WM_COMMAND);
    EXPECT_EQ(std::count(said.begin(), said.end(), ' ') + 1, 3) << said;
    EXPECT_NE(said.find(std::to_string(CBN_SELCHANGE)), std::string::npos) << said;
    EXPECT_LT(said.find(std::to_string(CBN_SELENDOK)), said.find(std::to_string(CBN_CLOSEUP))) << said;

    // A click outside closes it as cancelled.
    SendMessageW(combo, CB_SETDROPPEDWIDTH, 240, 0);
    click_at(on_screen(combo, 150, 8));
    list = open_list_below(combo);
    GetWindowRect(list, &lr);
    EXPECT_EQ(lr.right - lr.left, 240);
    forget();
    click_at(on_screen(top, 400, 250));
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(told(WM_COMMAND), std::to_string(CBN_SELENDCANCEL) + " " + std::to_string(CBN_CLOSEUP));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  });
}

TEST_F(Lists, DropDownListByKeys) {
  with_retries(this, again, [&] {
    HWND combo = child(u"combobox", CBS_DROPDOWNLIST | WS_VSCROLL, 20, 20, 160, 200);
    for (const char16_t* s : {u"One", u"Two", u"Three"}) SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(s));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    keys_to(combo);
    const std::string change = std::to_string(CBN_SELCHANGE);
    forget();
    press(VK_DOWN);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1) << "arrows on the closed field";
    EXPECT_NE(told(WM_COMMAND).find(change), std::string::npos) << told(WM_COMMAND);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    forget();
    press('T');
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2) << "the next item that begins with the letter";
    EXPECT_NE(told(WM_COMMAND).find(change), std::string::npos) << told(WM_COMMAND);
    press('O');
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);

    forget();
    press(VK_F1 + 3);  // F4
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    press(VK_DOWN);
    press(VK_RETURN);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    std::string said = told(WM_COMMAND);
    EXPECT_EQ(said.substr(0, 1), std::to_string(CBN_DROPDOWN)) << said;
    EXPECT_NE(said.find(change), std::string::npos) << said;
    EXPECT_LT(said.find(std::to_string(CBN_SELENDOK)), said.find(std::to_string(CBN_CLOSEUP))) << said;

    forget();
  #ifndef _WIN32  // alt+down does not reach Wine's combo box through SendInput
    press_with_alt(VK_DOWN);
  #else
    press(VK_F1 + 3);
  #endif
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    press(VK_ESCAPE);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    // (Wine also ends a closed list as cancelled when the focus goes.)
    EXPECT_EQ(told(WM_COMMAND).substr(0, 6), std::to_string(CBN_DROPDOWN) + " " + std::to_string(CBN_SELENDCANCEL) + " " +
                                                 std::to_string(CBN_CLOSEUP));

    forget();
    EXPECT_TRUE(SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0));
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    said = told(WM_COMMAND);
    EXPECT_EQ(said.substr(0, 1), std::to_string(CBN_DROPDOWN)) << said;
    EXPECT_EQ(said.substr(said.size() - 1), std::to_string(CBN_CLOSEUP)) << said;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  });
}

#ifndef _WIN32
// A picture for a person to look at: a dialog with a list box that scrolls,
// an open drop-down list, scroll bar controls and a window with bars.
TEST_F(Lists, Picture) {
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HWND list = child(u"listbox", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 16, 16, 150, 120, 1);
  HWND combo = child(u"combobox", CBS_DROPDOWNLIST | WS_VSCROLL, 190, 16, 150, 120, 2);
  HWND hbar = child(u"scrollbar", SBS_HORZ, 16, 160, 200, 16, 3);
  HWND vbar = child(u"scrollbar", SBS_VERT, 380, 16, 16, 200, 4);
  for (HWND c : {list, combo}) SendMessageW(c, WM_SETFONT, WPARAM(font), TRUE);
  for (const char16_t* s : {u"Linear", u"Logarithmic", u"Polar", u"Contour", u"Surface", u"Bars", u"Pie", u"Vectors",
                            u"Streamlines", u"Map"}) {
    SendMessageW(list, LB_ADDSTRING, 0, LPARAM(s));
    SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(s));
  }
  SendMessageW(list, LB_SETCURSEL, 2, 0);
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 20, 30, 0};
  SetScrollInfo(hbar, SB_CTL, &si, TRUE);
  si.nPos = 70;
  SetScrollInfo(vbar, SB_CTL, &si, TRUE);
  HWND framed = CreateWindowExW(0, kParent, u"Bars", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 300, 250, 200, 140,
                                nullptr, nullptr, own_module_handle(), nullptr);
  ShowWindow(framed, SW_SHOWNOACTIVATE);
  si.nPos = 0;
  SetScrollInfo(framed, SB_VERT, &si, TRUE);
  si.nPos = 50;
  SetScrollInfo(framed, SB_HORZ, &si, TRUE);
  InvalidateRect(top, nullptr, TRUE);
  UpdateWindow(top);
  pump();
  click_at(on_screen(combo, 140, 8));
  HWND dropped = open_list_below(combo);
  ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  pump();

  RECT tr;
  GetWindowRect(top, &tr);
  Canvas shot(520, 420);
  for (HWND w : {top, framed, dropped}) {
    RECT r;
    GetWindowRect(w, &r);
    HDC dc = GetWindowDC(w);
    BitBlt(shot.dc, r.left - tr.left + 10, r.top - tr.top + 10, r.right - r.left, r.bottom - r.top, dc, 0, 0, SRCCOPY);
    ReleaseDC(w, dc);
  }
  shot.save("lists");
  // The selected item is drawn in the highlight colour, the list's bar has
  // its arrows, the open list lies over the dialog.
  RECT lr;
  GetWindowRect(list, &lr);
  int ih = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(GetPixel(shot.dc, lr.left - tr.left + 10 + 100, lr.top - tr.top + 10 + 1 + 2 * ih + ih / 2) & 0xFFFFFF,
            GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(GetPixel(shot.dc, lr.right - tr.left + 10 - 9, lr.top - tr.top + 10 + 8) & 0xFFFFFF, 0u)
      << "the up arrow's glyph";
  DestroyWindow(framed);
}
#endif
