// The soft host on an X display: windows shown under a private Xvfb, driven
// from outside with xdotool the way a user drives them, pixels read back
// from the screen with xwd; other X clients (a clipboard owner, a window
// manager) run in child processes. Skips when Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/soft/soft.h"
#include "window/window_support.h"

// After the host's headers: X's macros (None, Bool, Status...) must not reach them.
#include <X11/Xlib.h>
#include <X11/Xatom.h>

namespace {

using namespace host;

constexpr int kWidth = 1024, kHeight = 768;

bool on_path(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// The servers this process started, for the watchdog.
pid_t g_servers[2] = {0, 0};

// Starts an X server; -displayfd picks a free display number and tells it.
// A server now and then fails to start or to take connections (a display
// number just given up by another is still settling), so up to three are
// tried. The display name, or "" when none started.
std::string start_xvfb(pid_t* pid_out) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);  // nothing of the server holds our output open
      dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      std::string geometry = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
      // -noreset: the server must not start over when our last connection
      // closes, as a test that switches to headless and back makes it.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    std::string display = n > 0 ? ":" + std::string(buf, size_t(n)) : "";
    while (!display.empty() && (display.back() == '\n' || display.back() == ' ')) display.pop_back();
    for (int i = 0; !display.empty() && i < 40; ++i) {
      if (Display* d = XOpenDisplay(display.c_str())) {
        XCloseDisplay(d);
        *pid_out = pid;
        return display;
      }
      usleep(50000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return "";
}

// A private X server for the whole program.
struct Xvfb : ::testing::Environment {
  static inline std::string skip_reason;
  static inline std::string display;
  pid_t pid = 0;
  void SetUp() override {
    if (std::getenv("TOR_X11_CHILD")) return;  // a child of a test: its own environment
    for (const char* tool : {"Xvfb", "xdotool", "xwd"})
      if (!on_path(tool)) {
        skip_reason = std::string(tool) + " is not installed";
        return;
      }
    display = start_xvfb(&pid);
    g_servers[0] = pid;
    if (display.empty()) {
      skip_reason = "Xvfb did not start";
      return;
    }
    setenv("DISPLAY", display.c_str(), 1);
    setenv("TOR_SOFT_DISPLAY", "x11", 1);
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};
const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new Xvfb);

#define NEED_DISPLAY()                                                        \
  do {                                                                        \
    if (std::getenv("TOR_X11_CHILD")) GTEST_SKIP() << "child run";           \
    if (!Xvfb::skip_reason.empty()) GTEST_SKIP() << Xvfb::skip_reason;       \
  } while (0)

// A wait that never ends fails the test instead of hanging it.
struct Watchdog {
  explicit Watchdog(unsigned seconds) {
    signal(SIGALRM, [](int) {
      const char msg[] = "x11 test: a wait did not end\n";
      ssize_t r = write(2, msg, sizeof msg - 1);
      (void)r;
      for (pid_t p : g_servers)
        if (p > 0) kill(p, SIGKILL);
      _exit(3);
    });
    alarm(seconds);
  }
  ~Watchdog() { alarm(0); }
};

int run(const std::string& cmd) { return std::system(cmd.c_str()); }

// Takes what is queued, then lets the presenter send everything out.
void pump() {
  MSG m;
  for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  Sleep(0);
}

bool pump_until(const std::function<bool()>& done) {
  for (int i = 0; i < 300; ++i) {
    pump();
    if (done()) return true;
    usleep(10000);
  }
  return false;
}

// ---------------------------------------------------------------- a recording window

struct Seen {
  UINT message;
  WPARAM wp;
  LPARAM lp;
};
std::vector<Seen> g_seen;
std::u16string g_typed;

LRESULT HOST_CALLBACK recording_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_CHAR: g_typed.push_back(char16_t(wp)); break;
    case WM_MOUSEMOVE: case WM_NCMOUSEMOVE: case WM_SETCURSOR: case WM_NCHITTEST: break;
    default: g_seen.push_back({m, wp, lp});
  }
  return DefWindowProcW(h, m, wp, lp);
}

const WCHAR* recording_class() {
  static const WCHAR name[] = u"x11 recording";
  static bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = recording_proc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return name;
}

HWND make_window(DWORD style, int x, int y, int w, int h, const WCHAR* title = u"x11 test") {
  HWND win = CreateWindowExW(0, recording_class(), title, style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(win, nullptr);
  ShowWindow(win, SW_SHOW);
  UpdateWindow(win);
  EXPECT_TRUE(pump_until([&] { return host::soft::presented_window(win) != 0; }));
  return win;
}

const Seen* find_seen(UINT m) {
  for (const Seen& s : g_seen)
    if (s.message == m) return &s;
  return nullptr;
}

POINT client_point(HWND w, int x, int y) {
  POINT p{x, y};
  ClientToScreen(w, &p);
  return p;
}

std::string at(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// ---------------------------------------------------------------- the screen as the display shows it

struct Shot {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  COLORREF pixel(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};

bool screenshot(Shot* s) {
  const char* out = std::getenv("TOR_TEST_OUT");
  std::string dir = out ? out : ".";
  std::string xwd = dir + "/screen.xwd", rgb = dir + "/screen.rgb";
  if (run("xwd -root -silent -out " + xwd) != 0) return false;
  if (run("/usr/bin/convert " + xwd + " -depth 8 rgb:" + rgb) != 0) return false;
  std::ifstream f(rgb, std::ios::binary);
  s->w = kWidth, s->h = kHeight;
  s->rgb.resize(size_t(s->w) * size_t(s->h) * 3);
  f.read(reinterpret_cast<char*>(s->rgb.data()), std::streamsize(s->rgb.size()));
  return bool(f);
}

// Rows of colour bars, a white field and a black diagonal: a picture where
// a wrong offset, a swapped channel or a missing row shows.
void draw_pattern(HWND w) {
  RECT c;
  GetClientRect(w, &c);
  HDC dc = GetDC(w);
  const COLORREF bars[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0), RGB(12, 34, 56)};
  int n = int(std::size(bars));
  for (int i = 0; i < n; ++i) {
    HBRUSH b = CreateSolidBrush(bars[i]);
    RECT r{c.right * i / n, 0, c.right * (i + 1) / n, c.bottom / 2};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  RECT rest{0, c.bottom / 2, c.right, c.bottom};
  FillRect(dc, &rest, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  MoveToEx(dc, 0, c.bottom / 2, nullptr);
  LineTo(dc, c.right, c.bottom);
  ReleaseDC(w, dc);
}

// The test's own connection, to see the X windows as the server has them
// and to play the window manager.
Display* test_display() {
  static Display* d = XOpenDisplay(nullptr);
  return d;
}

RECT x_geometry(HWND w) {
  Display* d = test_display();
  ::Window xw = host::soft::presented_window(w), root = 0, child = 0;
  int x = 0, y = 0, rx = 0, ry = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!d || !xw || !XGetGeometry(d, xw, &root, &x, &y, &width, &height, &border, &depth)) return {};
  XTranslateCoordinates(d, xw, root, 0, 0, &rx, &ry, &child);
  return {rx, ry, rx + int(width), ry + int(height)};
}

// Pixels of the X window that differ from the window's own at the same
// place on the screen; -1 when the X window does not hold the client area.
int mismatches(HWND w, const Shot& s) {
  RECT g = x_geometry(w), wr, c;
  GetWindowRect(w, &wr);
  GetClientRect(w, &c);
  POINT o = client_point(w, 0, 0);
  if (g.left > o.x || g.top > o.y || g.right < o.x + c.right || g.bottom < o.y + c.bottom) return -1;
  HDC dc = GetWindowDC(w);
  int bad = 0;
  for (int y = g.top; y < g.bottom; ++y)
    for (int x = g.left; x < g.right; ++x)
      if (x < 0 || y < 0 || x >= s.w || y >= s.h || GetPixel(dc, x - wr.left, y - wr.top) != s.pixel(x, y)) ++bad;
  ReleaseDC(w, dc);
  return bad;
}

// ---------------------------------------------------------------- tests

TEST(X11, TheEmulatedScreenIsTheDisplays) {
  NEED_DISPLAY();
  EXPECT_EQ(host::soft::presenter(), host::soft::Presenter::x11);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), kWidth);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), kHeight);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  ReleaseDC(nullptr, screen);
}

TEST(X11, TheScreenShowsTheWindowsPixels) {
  NEED_DISPLAY();
  struct Case {
    const char* what;
    DWORD style;
  } cases[] = {
      {"captioned, the window manager's", WS_OVERLAPPEDWINDOW},
      {"captioned with scroll bars, which stay ours", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL},
      {"pop-up without a frame, override-redirect", WS_POPUP},
      {"pop-up with a border", WS_POPUP | WS_BORDER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND w = make_window(c.style, 120, 90, 260, 170);
    // The window manager keeps its hands off pop-ups without a caption.
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(test_display(), host::soft::presented_window(w), &attributes));
    EXPECT_EQ(attributes.override_redirect != 0, (c.style & WS_CAPTION) != WS_CAPTION);
    draw_pattern(w);
    pump();
    Shot s;
    ASSERT_TRUE(screenshot(&s));
    EXPECT_EQ(mismatches(w, s), 0);
    // Another client's window covers part of it and goes: the uncovered
    // part is exposed and painted again.
    Display* d = test_display();
    RECT g = x_geometry(w);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = WhitePixel(d, DefaultScreen(d));
    ::Window cover = XCreateWindow(d, DefaultRootWindow(d), g.left + 5, g.top + 5, 120, 70, 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(d, cover);
    XSync(d, False);
    XDestroyWindow(d, cover);
    XSync(d, False);
    int bad = -1;
    for (int i = 0; i < 5 && bad != 0; ++i) {
      usleep(20000);
      pump();
      ASSERT_TRUE(screenshot(&s));
      bad = mismatches(w, s);
    }
    EXPECT_EQ(bad, 0);
    // Drawing later reaches the screen too, and so does a move.
    SetWindowPos(w, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    HDC dc = GetDC(w);
    RECT r{10, 10, 60, 40};
    HBRUSH b = CreateSolidBrush(RGB(200, 100, 50));
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(w, dc);
    pump();
    ASSERT_TRUE(screenshot(&s));
    EXPECT_EQ(mismatches(w, s), 0);
    DestroyWindow(w);
    pump();
    EXPECT_EQ(host::soft::presented_window(w), 0u);
  }
}

TEST(X11, PointerButtonsWheelAndModifiers) {
  NEED_DISPLAY();
  HWND w = make_window(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
  // A second window in front in the emulated z-order but elsewhere on the
  // screen changes nothing: the display says which window was clicked.
  POINT p = client_point(w, 40, 30);
  struct Case {
    const char* xdotool;
    UINT message;
    WPARAM wp;  // expected bits of wParam
  } cases[] = {
      {"click 1", WM_LBUTTONUP, 0},
      {"click 3", WM_RBUTTONUP, 0},
      {"click 2", WM_MBUTTONUP, 0},
      {"click 4", WM_MOUSEWHEEL, WPARAM(120) << 16},
      {"click 5", WM_MOUSEWHEEL, WPARAM(WORD(-120)) << 16},
      {"keydown shift click 1 keyup shift", WM_LBUTTONUP, MK_SHIFT},
      {"keydown ctrl click 3 keyup ctrl", WM_RBUTTONUP, MK_CONTROL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdotool);
    g_seen.clear();
    ASSERT_EQ(run("xdotool mousemove " + at(p) + " " + c.xdotool), 0);
    ASSERT_TRUE(pump_until([&] { return find_seen(c.message) != nullptr; }));
    const Seen* s = find_seen(c.message);
    EXPECT_EQ(s->wp & c.wp, c.wp);
    if (c.message != WM_MOUSEWHEEL) {
      EXPECT_EQ(GET_X_LPARAM(s->lp), 40);
      EXPECT_EQ(GET_Y_LPARAM(s->lp), 30);
    }
  }
  DestroyWindow(w);
  pump();
}

TEST(X11, ScrollBarsOnTheScreenTakeClicks) {
  NEED_DISPLAY();
  Watchdog dog(30);
  HWND w = make_window(WS_OVERLAPPEDWINDOW | WS_VSCROLL, 100, 100, 300, 200);
  RECT c;
  GetClientRect(w, &c);
  g_seen.clear();
  // The down arrow at the bottom of the bar, right of the client area; the
  // button is held a moment, and the bar's tracking waits for its release.
  POINT arrow = client_point(w, c.right + 8, c.bottom - 8);
  ASSERT_EQ(run("xdotool mousemove " + at(arrow) + " mousedown 1 sleep 0.2 mouseup 1"), 0);
  auto has = [](WPARAM code) {
    for (const Seen& s : g_seen)
      if (s.message == WM_VSCROLL && LOWORD(s.wp) == code) return true;
    return false;
  };
  ASSERT_TRUE(pump_until([&] { return has(SB_ENDSCROLL); }));
  EXPECT_TRUE(has(SB_LINEDOWN));
  DestroyWindow(w);
  pump();
}

TEST(X11, TypingGivesTheLayoutsCharacters) {
  NEED_DISPLAY();
  HWND w = make_window(WS_OVERLAPPEDWINDOW, 150, 120, 300, 200);
  ASSERT_EQ(GetActiveWindow(), w);
  // The active window has the keyboard, wherever the pointer is.
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(test_display(), &focus, &revert);
  EXPECT_EQ(focus, host::soft::presented_window(w));
  ASSERT_EQ(run("xdotool mousemove 1000 740"), 0);
  g_typed.clear();
  g_seen.clear();
  ASSERT_EQ(run("xdotool type --delay 5 'Hi 42!;x'"), 0);
  ASSERT_TRUE(pump_until([&] { return g_typed.size() >= 8; }));
  EXPECT_EQ(g_typed, u"Hi 42!;x");
  // Keys come as virtual keys too: Shift before the capital H.
  std::vector<WPARAM> downs;
  for (const Seen& s : g_seen)
    if (s.message == WM_KEYDOWN) downs.push_back(s.wp);
  ASSERT_GE(downs.size(), 2u);
  EXPECT_EQ(downs[0], WPARAM(VK_SHIFT));
  EXPECT_EQ(downs[1], WPARAM('H'));
  g_typed.clear();
  ASSERT_EQ(run("xdotool key Return BackSpace Delete Left"), 0);
  ASSERT_TRUE(pump_until([&] { return g_typed.size() >= 2; }));
  pump();
  EXPECT_EQ(g_typed, u"\r\b");  // Delete and the arrows type nothing
  DestroyWindow(w);
  pump();
}

TEST(X11, ControlsTakeTypingAndClicks) {
  NEED_DISPLAY();
  HWND w = make_window(WS_OVERLAPPEDWINDOW, 80, 80, 320, 200);
  HWND edit = CreateWindowExW(0, u"edit", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200, 24, w,
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
  HWND button = CreateWindowExW(0, u"button", u"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 50, 80, 26, w,
                                reinterpret_cast<HMENU>(8), nullptr, nullptr);
  if (!edit || !button) {
    DestroyWindow(w);
    pump();
    GTEST_SKIP() << "the edit and button controls are not there yet";
  }
  pump();
  g_seen.clear();
  ASSERT_EQ(run("xdotool mousemove " + at(client_point(w, 40, 20)) + " click 1 type --delay 5 'abc'"), 0);
  ASSERT_TRUE(pump_until([&] { return GetWindowTextLengthW(edit) >= 3; }));
  WCHAR text[16] = {};
  GetWindowTextW(edit, text, 16);
  EXPECT_EQ(std::u16string(text), u"abc");
  ASSERT_EQ(run("xdotool mousemove " + at(client_point(w, 40, 62)) + " click 1"), 0);
  ASSERT_TRUE(pump_until([&] {
    for (const Seen& s : g_seen)
      if (s.message == WM_COMMAND && LOWORD(s.wp) == 8 && HIWORD(s.wp) == BN_CLICKED) return true;
    return false;
  }));
  DestroyWindow(w);
  pump();
}

// The test plays the window manager: it asks for a close, a move and a size
// as one would.
struct Manager {
  Display* dpy = test_display();
  void close(unsigned long xw) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xw;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, xw, False, NoEventMask, &e);
    XSync(dpy, False);
  }
  void place(unsigned long xw, int x, int y, int w, int h) {
    XMoveResizeWindow(dpy, xw, x, y, unsigned(w), unsigned(h));
    XSync(dpy, False);
  }
};

TEST(X11, TheCloseButtonSendsTheCloseRequest) {
  NEED_DISPLAY();
  Manager m;
  ASSERT_NE(m.dpy, nullptr);
  struct Case {
    const char* what;
    bool grey;
  } cases[] = {{"close item enabled", false}, {"close item greyed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND w = make_window(WS_OVERLAPPEDWINDOW, 200, 150, 240, 160);
    if (c.grey) EnableMenuItem(GetSystemMenu(w, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    g_seen.clear();
    m.close(host::soft::presented_window(w));
    if (!c.grey) {
      ASSERT_TRUE(pump_until([&] { return !IsWindow(w); }));
      const Seen* sc = find_seen(WM_SYSCOMMAND);
      ASSERT_NE(sc, nullptr);
      EXPECT_EQ(sc->wp & 0xFFF0, SC_CLOSE);
      EXPECT_NE(find_seen(WM_CLOSE), nullptr);
    } else {
      for (int i = 0; i < 20; ++i) pump();
      EXPECT_TRUE(IsWindow(w));
      EXPECT_EQ(find_seen(WM_CLOSE), nullptr);
      DestroyWindow(w);
      pump();
    }
  }
}

TEST(X11, MovesAndSizesFromTheWindowManager) {
  NEED_DISPLAY();
  Manager m;
  ASSERT_NE(m.dpy, nullptr);
  HWND w = make_window(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
  RECT frame0, client0;
  GetWindowRect(w, &frame0);
  GetClientRect(w, &client0);
  POINT c0 = client_point(w, 0, 0);
  int dx = c0.x - frame0.left, dy = c0.y - frame0.top;
  struct Case {
    const char* what;
    int x, y, cw, ch;
  } cases[] = {
      {"moved", 250, 180, client0.right, client0.bottom},
      {"sized", 250, 180, 400, 260},
      {"moved and sized", 40, 60, 180, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_seen.clear();
    m.place(host::soft::presented_window(w), c.x, c.y, c.cw, c.ch);
    ASSERT_TRUE(pump_until([&] { return find_seen(WM_WINDOWPOSCHANGED) != nullptr; }));
    RECT r;
    GetClientRect(w, &r);
    EXPECT_EQ(r.right, c.cw);
    EXPECT_EQ(r.bottom, c.ch);
    POINT o = client_point(w, 0, 0);
    EXPECT_EQ(o.x, c.x);
    EXPECT_EQ(o.y, c.y);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, c.x - dx);  // the frame goes around the placed client area
    EXPECT_EQ(r.top, c.y - dy);
    const Seen* size = find_seen(WM_SIZE);
    if (std::string(c.what) != "moved") {
      ASSERT_NE(size, nullptr);
      EXPECT_EQ(LOWORD(size->lp), c.cw);
      EXPECT_EQ(HIWORD(size->lp), c.ch);
    }
    const Seen* move = find_seen(WM_MOVE);
    if (std::string(c.what) != "sized") {
      ASSERT_NE(move, nullptr);
      EXPECT_EQ(GET_X_LPARAM(move->lp), c.x);
      EXPECT_EQ(GET_Y_LPARAM(move->lp), c.y);
    } else {
      EXPECT_EQ(move, nullptr);  // the place stayed
    }
  }
  // The grown window's new pixels reach the screen.
  draw_pattern(w);
  pump();
  Shot s;
  ASSERT_TRUE(screenshot(&s));
  EXPECT_EQ(mismatches(w, s), 0);
  DestroyWindow(w);
  pump();
}

TEST(X11, AWaitBlocksWithoutSpinning) {
  NEED_DISPLAY();
  Watchdog dog(30);
  HWND w = make_window(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
  POINT p = client_point(w, 50, 50);
  // The click comes from outside half a second after the wait begins.
  ASSERT_EQ(run("(sleep 0.5; xdotool mousemove " + at(p) + " click 3) >/dev/null 2>&1 &"), 0);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  auto t0 = std::chrono::steady_clock::now();
  MSG msg;
  bool got = false;
  while (!got && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    got = msg.message == WM_RBUTTONUP;
    DispatchMessageW(&msg);
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  getrusage(RUSAGE_SELF, &after);
  auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  double cpu = secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
  EXPECT_TRUE(got);
  EXPECT_GE(wall, 0.3);
  EXPECT_LT(cpu, wall / 4) << "the wait used the processor";
  DestroyWindow(w);
  pump();
}

TEST(X11, RightClickEndsTheWindowDevicesWait) {
  NEED_DISPLAY();
  Watchdog dog(30);
  wt::fresh();
  wt::open_main(72, 3000, 2100, 1, 0, 0, 240, 160, 200, 200);
  HWND w = wt::main_window();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(pump_until([&] { return host::soft::presented_window(w) != 0; }));
  ASSERT_EQ(run("xdotool mousemove " + at(client_point(w, 30, 30)) + " click 3"), 0);
  qqwfin(0);
  EXPECT_FALSE(IsWindow(w));
  wt::fresh();
}

TEST(X11, AMessageBoxWaitsForTheUser) {
  NEED_DISPLAY();
  Watchdog dog(30);
  HWND owner = make_window(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
  g_seen.clear();
  // Escape comes from outside once the box is on the screen; headless, the
  // box would have answered OK at once.
  ASSERT_EQ(run("(xdotool search --sync --onlyvisible --name '^tordll$'; sleep 0.2; xdotool key Escape) >/dev/null 2>&1 &"), 0);
  int answer = MessageBoxA(owner, "Overwrite the plot?", "tordll", MB_OKCANCEL);
  if (!find_seen(WM_ENTERIDLE)) {
    DestroyWindow(owner);
    pump();
    GTEST_SKIP() << "message boxes are not windows yet";
  }
  EXPECT_EQ(answer, IDCANCEL);
  DestroyWindow(owner);
  pump();
}

TEST(X11, AWindowWiderThanXAllowsShowsItsLeftPart) {
  NEED_DISPLAY();
  HWND w = make_window(WS_POPUP, 0, 0, 40000, 120);
  RECT g = x_geometry(w);
  EXPECT_EQ(g.right - g.left, 32767);
  EXPECT_EQ(g.bottom - g.top, 120);
  draw_pattern(w);
  pump();
  Shot s;
  ASSERT_TRUE(screenshot(&s));
  HDC dc = GetDC(w);
  EXPECT_EQ(s.pixel(10, 10), GetPixel(dc, 10, 10));
  EXPECT_EQ(s.pixel(kWidth - 1, 100), GetPixel(dc, kWidth - 1, 100));
  ReleaseDC(w, dc);
  DestroyWindow(w);
  pump();
}

TEST(X11, APopupMenuTakesAClick) {
  NEED_DISPLAY();
  Watchdog dog(30);
  HWND owner = make_window(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
  HMENU menu = CreatePopupMenu();
  ASSERT_NE(menu, nullptr);
  AppendMenuW(menu, MF_STRING, 101, u"First");
  AppendMenuW(menu, MF_STRING, 102, u"Second");
  AppendMenuW(menu, MF_STRING, 103, u"Third");
  POINT at_menu = client_point(owner, 20, 20);
  // The menu opens at the point; the click lands on its second item, below
  // the first, once the menu is there (override-redirect, on top).
  POINT second{at_menu.x + 15, at_menu.y + GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYMENU) / 2 + 2};
  ASSERT_EQ(run("(sleep 0.4; xdotool mousemove " + at(second) + " click 1) >/dev/null 2>&1 &"), 0);
  BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, at_menu.x, at_menu.y, 0, owner, nullptr);
  EXPECT_EQ(chosen, 102);
  DestroyMenu(menu);
  DestroyWindow(owner);
  pump();
}

TEST(X11, SwitchingToHeadlessAndBack) {
  NEED_DISPLAY();
  HWND w = make_window(WS_OVERLAPPEDWINDOW, 100, 100, 200, 150);
  ASSERT_TRUE(host::soft::set_presenter(host::soft::Presenter::headless));
  EXPECT_EQ(host::soft::presenter(), host::soft::Presenter::headless);
  EXPECT_EQ(host::soft::presented_window(w), 0u);
  // Headless, a wait ends by the idle policy instead of blocking.
  {
    Watchdog dog(30);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }
  EXPECT_FALSE(IsWindow(w));
  ASSERT_TRUE(host::soft::set_presenter(host::soft::Presenter::x11));
  HWND again = make_window(WS_OVERLAPPEDWINDOW, 100, 100, 200, 150);
  EXPECT_NE(host::soft::presented_window(again), 0u);
  DestroyWindow(again);
  pump();
}

// ---------------------------------------------------------------- without taking messages

bool viewable(unsigned long xw) {
  XWindowAttributes a{};
  return xw && XGetWindowAttributes(test_display(), xw, &a) && a.map_state == IsViewable;
}

// Whether the server still has the X window, asked without raising an error.
bool exists(unsigned long xw) {
  Display* d = test_display();
  ::Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return false;
  bool found = std::find(kids, kids + n, xw) != kids + n;
  if (kids) XFree(kids);
  return found;
}

// A property of 8-bit items as the server holds it, and its type.
std::string property(::Window w, Atom name, Atom* type = nullptr) {
  Atom t = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(test_display(), w, name, 0, 1 << 20, False, AnyPropertyType, &t, &format, &n, &after, &data) ==
          Success &&
      data) {
    if (format == 8) out.assign(reinterpret_cast<const char*>(data), n);
    XFree(data);
  }
  if (type) *type = t;
  return out;
}

std::string x_title(unsigned long xw) {
  return property(xw, XInternAtom(test_display(), "_NET_WM_NAME", False));
}

TEST(X11, WindowChangesReachTheScreenWithoutTakingMessages) {
  NEED_DISPLAY();
  // Nothing here takes messages: each change must be on the screen when
  // its call returns.
  HWND w = CreateWindowExW(0, recording_class(), u"before", WS_OVERLAPPEDWINDOW, 120, 90, 260, 170, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  unsigned long xw = 0;
  Shot s;
  struct Step {
    const char* what;
    std::function<void()> change;
    std::function<void()> check;
  } steps[] = {
      {"shown, frame and background painted", [&] { ShowWindow(w, SW_SHOW); },
       [&] {
         xw = host::soft::presented_window(w);
         ASSERT_NE(xw, 0u);
         EXPECT_TRUE(viewable(xw));
         ASSERT_TRUE(screenshot(&s));
         EXPECT_EQ(mismatches(w, s), 0);
       }},
      {"drawn on, the drawing after a pause sends everything",
       [&] {
         draw_pattern(w);  // many calls within a few milliseconds
         usleep(30000);
         HDC dc = GetDC(w);
         SetPixel(dc, 3, 3, RGB(1, 2, 3));
         ReleaseDC(w, dc);
       },
       [&] {
         ASSERT_TRUE(screenshot(&s));
         EXPECT_EQ(mismatches(w, s), 0);
         EXPECT_EQ(s.pixel(client_point(w, 3, 3).x, client_point(w, 3, 3).y), RGB(1, 2, 3));
       }},
      {"retitled", [&] { SetWindowTextW(w, u"after \u2713"); },
       [&] { EXPECT_EQ(x_title(xw), "after \xe2\x9c\x93"); }},
      {"moved", [&] { SetWindowPos(w, nullptr, 300, 220, 0, 0, SWP_NOSIZE | SWP_NOZORDER); },
       [&] {
         RECT g = x_geometry(w);
         POINT o = client_point(w, 0, 0);
         EXPECT_EQ(g.left, o.x);
         EXPECT_EQ(g.top, o.y);
       }},
      {"hidden", [&] { ShowWindow(w, SW_HIDE); }, [&] { EXPECT_FALSE(viewable(xw)); }},
      {"shown again with its picture", [&] { ShowWindow(w, SW_SHOW); },
       [&] {
         EXPECT_TRUE(viewable(xw));
         ASSERT_TRUE(screenshot(&s));
         EXPECT_EQ(mismatches(w, s), 0);
       }},
      {"destroyed", [&] { DestroyWindow(w); }, [&] { EXPECT_FALSE(exists(xw)); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    step.check();
  }
  pump();
}

TEST(X11, TheWindowDeviceIsOnTheScreenWhenItsCallsReturn) {
  NEED_DISPLAY();
  const int kRed = 0x010000FF, kGreen = 0x0100FF00;
  struct Case {
    const char* what;
    int code;    // 72 GDI, 81 OpenGL
    int buffer;  // 0 a backing bitmap (OpenGL: a back buffer), 1 drawing straight into the window
  } cases[] = {{"with a backing bitmap", 72, 0},
               {"drawing into the window", 72, 1},
               {"OpenGL, double-buffered", 81, 0},
               {"OpenGL, single-buffered", 81, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wt::fresh();
    wt::open_main(c.code, 3000, 2100, 1, c.buffer, 2, 240, 160, 200, 200);
    HWND w = wt::main_window();
    ASSERT_NE(w, nullptr);
    unsigned long xw = host::soft::presented_window(w);
    ASSERT_NE(xw, 0u) << "qqwini returned before its window was shown";
    EXPECT_TRUE(viewable(xw));
    Shot s;
    ASSERT_TRUE(screenshot(&s));
    EXPECT_EQ(mismatches(w, s), 0);
    POINT red = client_point(w, 20, 20), green = client_point(w, 80, 20);
    EXPECT_EQ(s.pixel(red.x, red.y), RGB(255, 255, 255)) << "the white background";
    // A computation that draws now and then, between no waits at all.
    qqwfll(10, 10, 30, 30, kRed);
    usleep(30000);
    qqwfll(70, 10, 30, 30, kGreen);
    if (c.code == 81 || c.buffer == 0) {
      usleep(30000);
      qqwsbf();  // the refresh (or OpenGL's flush), which looks at the queue first
    }
    ASSERT_TRUE(screenshot(&s));
    EXPECT_EQ(s.pixel(red.x, red.y), RGB(255, 0, 0));
    EXPECT_EQ(s.pixel(green.x, green.y), RGB(0, 255, 0));
    // Left open: the final picture and its final title.
    qqwfin(2);
    ASSERT_TRUE(screenshot(&s));
    EXPECT_EQ(mismatches(w, s), 0);
    EXPECT_EQ(s.pixel(red.x, red.y), RGB(255, 0, 0));
    EXPECT_EQ(s.pixel(green.x, green.y), RGB(0, 255, 0));
    EXPECT_EQ(x_title(xw), c.code == 81 ? "TORVEK GL 1" : "TORVEK 1");
    qqwfree();
    EXPECT_FALSE(exists(xw)) << "qqwfree left its window on the screen";
  }
  pump();
}

// Another X client in a child process, with a connection of its own: body
// writes '1' on its ready pipe once it is set up, then serves. The child
// ends with the guard (or after twenty seconds).
struct OtherClient {
  pid_t pid = -1;
  bool ready = false;
  explicit OtherClient(const std::function<void(int ready)>& body) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      signal(SIGALRM, SIG_DFL);  // not the test's watchdog
      alarm(20);
      close(fds[0]);
      body(fds[1]);
      _exit(0);
    }
    close(fds[1]);
    char c = 0;
    ready = pid > 0 && read(fds[0], &c, 1) == 1 && c == '1';
    close(fds[0]);
  }
  ~OtherClient() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;
};

void say_ready(int fd, bool ok) {
  char c = ok ? '1' : '0';
  ssize_t r = write(fd, &c, 1);
  (void)r;
}

TEST(X11, AWindowManagerThatMapsLateStillShowsTheWindowAtOnce) {
  NEED_DISPLAY();
  Watchdog dog(30);
  // A window manager of our own: it takes the map requests and maps each
  // window 100 ms later, as a real one does after framing it.
  OtherClient wm([](int ready) {
    Display* d = XOpenDisplay(nullptr);
    if (d) {
      XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
      XSync(d, False);
    }
    say_ready(ready, d != nullptr);
    while (d) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MapRequest) {
        usleep(100000);
        XMapWindow(d, e.xmaprequest.window);
        XSync(d, False);
      } else if (e.type == ConfigureRequest) {
        XWindowChanges ch{e.xconfigurerequest.x, e.xconfigurerequest.y, e.xconfigurerequest.width,
                          e.xconfigurerequest.height, 0, 0, 0};
        XConfigureWindow(d, e.xconfigurerequest.window, CWX | CWY | CWWidth | CWHeight, &ch);
        XSync(d, False);
      }
    }
  });
  ASSERT_TRUE(wm.ready);
  HWND w = CreateWindowExW(0, recording_class(), u"managed", WS_OVERLAPPEDWINDOW, 120, 90, 260, 170, nullptr, nullptr,
                           nullptr, nullptr);
  ShowWindow(w, SW_SHOW);
  unsigned long xw = host::soft::presented_window(w);
  EXPECT_TRUE(viewable(xw));
  Shot s;
  ASSERT_TRUE(screenshot(&s));
  EXPECT_EQ(mismatches(w, s), 0) << "pixels sent before the window manager mapped the window were lost";
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(test_display(), &focus, &revert);
  EXPECT_EQ(focus, xw) << "the keyboard focus was asked for before the window could take it";
  DestroyWindow(w);
  pump();
}

// ---------------------------------------------------------------- the clipboard

// Another client that owns CLIPBOARD and offers its bytes as UTF8_STRING
// and/or STRING until it loses the selection; more than a piece of UTF-8
// goes in pieces (INCR), as large texts do.
constexpr size_t kPiece = 65536;
struct ClipboardOwner : OtherClient {
  // answers false: an owner that hangs and never answers.
  ClipboardOwner(const std::string& bytes, bool utf8, bool latin1, bool answers = true)
      : OtherClient([&](int ready) { serve(ready, bytes, utf8, latin1, answers); }) {}
  static void serve(int ready, const std::string& bytes, bool utf8, bool latin1, bool answers) {
    Display* d = XOpenDisplay(nullptr);
    char c = '0';
    Atom clip = 0, utf8_atom = 0, targets = 0, incr = 0;
    ::Window w = 0;
    if (d) {
      clip = XInternAtom(d, "CLIPBOARD", False);
      utf8_atom = XInternAtom(d, "UTF8_STRING", False);
      targets = XInternAtom(d, "TARGETS", False);
      incr = XInternAtom(d, "INCR", False);
      w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
      XSetSelectionOwner(d, clip, w, CurrentTime);
      if (XGetSelectionOwner(d, clip) == w) c = '1';
    }
    say_ready(ready, c == '1');
    if (c != '1') return;
    for (;;) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionClear) return;
      if (e.type != SelectionRequest || !answers) continue;
      const XSelectionRequestEvent& q = e.xselectionrequest;
      XEvent a{};
      a.xselection.type = SelectionNotify;
      a.xselection.requestor = q.requestor;
      a.xselection.selection = q.selection;
      a.xselection.target = q.target;
      a.xselection.time = q.time;
      a.xselection.property = None;
      if (q.target == targets) {
        Atom list[3] = {targets, utf8_atom, XA_STRING};
        XChangeProperty(d, q.requestor, q.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list), 3);
        a.xselection.property = q.property;
      } else if (q.target == utf8_atom && utf8 && bytes.size() > kPiece) {
        long size = long(bytes.size());
        XSelectInput(d, q.requestor, PropertyChangeMask);
        XChangeProperty(d, q.requestor, q.property, incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size),
                        1);
        a.xselection.property = q.property;
        XSendEvent(d, q.requestor, False, NoEventMask, &a);
        XFlush(d);
        // Each deletion of the property asks for the next piece; an empty one ends.
        for (size_t sent = 0, n = 1; n > 0;) {
          XEvent pe;
          XNextEvent(d, &pe);
          if (pe.type != PropertyNotify || pe.xproperty.window != q.requestor || pe.xproperty.atom != q.property ||
              pe.xproperty.state != PropertyDelete)
            continue;
          n = std::min(kPiece, bytes.size() - sent);
          XChangeProperty(d, q.requestor, q.property, utf8_atom, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes.data() + sent), int(n));
          XFlush(d);
          sent += n;
        }
        continue;
      } else if ((q.target == utf8_atom && utf8) || (q.target == XA_STRING && latin1)) {
        XChangeProperty(d, q.requestor, q.property, q.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
        a.xselection.property = q.property;
      }
      XSendEvent(d, q.requestor, False, NoEventMask, &a);
      XFlush(d);
    }
  }
};

std::u16string text_of(HWND w) {
  WCHAR buf[256] = {};
  int n = GetWindowTextW(w, buf, 256);
  return std::u16string(buf, size_t(n > 0 ? n : 0));
}

HWND make_edit(HWND parent) {
  HWND e = CreateWindowExW(0, u"edit", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 280, 24,
                           parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  EXPECT_NE(e, nullptr);
  return e;
}

TEST(X11, PastingTakesAnotherClientsClipboard) {
  NEED_DISPLAY();
  Watchdog dog(60);
  HWND w = make_window(WS_OVERLAPPEDWINDOW, 100, 100, 320, 120);
  HWND e = make_edit(w);
  // A copy of our own first: once another client owns the clipboard, a
  // paste must give that client's text, not ours.
  SetWindowTextW(e, u"ours");
  SendMessageW(e, EM_SETSEL, 0, -1);
  SendMessageW(e, WM_COPY, 0, 0);
  struct Case {
    const char* what;
    std::string bytes;
    bool utf8, latin1, answers;
    const char16_t* pasted;
  } cases[] = {
      {"UTF-8, a single line takes the first", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac" "5\nnext", true, true, true,
       u"Grüße €5"},
      {"Latin-1 only", "caf\xe9", false, true, true, u"café"},
      {"malformed UTF-8", "a\xff\xc3" "b\xf0\x9f\x98\x80", true, false, true, u"a\uFFFD\uFFFDb\U0001F600"},
      {"an owner with no text", "x", false, false, true, u""},
      {"an owner that never answers", "x", true, true, false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipboardOwner other(c.bytes, c.utf8, c.latin1, c.answers);
    ASSERT_TRUE(other.ready);
    SetWindowTextW(e, u"");
    SendMessageW(e, WM_PASTE, 0, 0);
    EXPECT_EQ(text_of(e), std::u16string(c.pasted));
  }
  // A large text comes in pieces, every one of them.
  {
    std::string big(300000, 'x');
    big += "END";
    ClipboardOwner other(big, true, false);
    ASSERT_TRUE(other.ready);
    SendMessageW(e, EM_SETLIMITTEXT, 0, 0);
    SetWindowTextW(e, u"");
    SendMessageW(e, WM_PASTE, 0, 0);
    std::vector<WCHAR> buf(big.size() + 8);
    int n = GetWindowTextW(e, buf.data(), int(buf.size()));
    ASSERT_EQ(n, int(big.size()));
    EXPECT_EQ(std::u16string(buf.data() + n - 4, 4), u"xEND");
  }
  // The last owner has gone: nobody owns the clipboard and nothing is pasted.
  Atom clip = XInternAtom(test_display(), "CLIPBOARD", False);
  // (The server notices the owner's end a moment after it.)
  ASSERT_TRUE(pump_until([&] { return XGetSelectionOwner(test_display(), clip) == 0; }));
  SetWindowTextW(e, u"");
  SendMessageW(e, WM_PASTE, 0, 0);
  EXPECT_EQ(text_of(e), u"");
  // Ctrl+V from the keyboard pastes the same way.
  ClipboardOwner other("typed", true, true);
  ASSERT_TRUE(other.ready);
  SetFocus(e);
  ASSERT_EQ(run("xdotool key ctrl+v"), 0);
  EXPECT_TRUE(pump_until([&] { return text_of(e) == u"typed"; })) << std::string(text_of(e).begin(), text_of(e).end());
  DestroyWindow(w);
  pump();
}

TEST(X11, OtherClientsReadWhatWeCopied) {
  NEED_DISPLAY();
  Watchdog dog(30);
  HWND w = make_window(WS_OVERLAPPEDWINDOW, 100, 100, 320, 120);
  HWND e = make_edit(w);
  SetWindowTextW(e, u"Grüße €5 \U0001F600");
  SetFocus(e);
  SendMessageW(e, EM_SETSEL, 0, -1);
  Display* d = test_display();
  Atom clip = XInternAtom(d, "CLIPBOARD", False);
  ASSERT_EQ(run("xdotool key ctrl+c"), 0);
  ASSERT_TRUE(pump_until([&] { return XGetSelectionOwner(d, clip) != 0; }));
  ::Window me = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom into = XInternAtom(d, "X11_TEST_PASTE", False);
  // Asks for the clipboard as `target` and takes messages until the answer
  // comes; "" when refused.
  auto ask = [&](const char* target, Atom* type) -> std::string {
    XConvertSelection(d, clip, XInternAtom(d, target, False), into, me, CurrentTime);
    XFlush(d);
    XEvent ev{};
    if (!pump_until([&] { return XCheckTypedWindowEvent(d, me, SelectionNotify, &ev) != 0; })) return "no answer";
    if (ev.xselection.property == None) return "";
    return property(me, into, type);
  };
  struct Case {
    const char* target;
    const char* type;
    std::string bytes;
  } cases[] = {
      {"UTF8_STRING", "UTF8_STRING", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac" "5 \xf0\x9f\x98\x80"},
      {"STRING", "STRING", "Gr\xfc\xdf" "e ?5 ?"},
      {"COMPOUND_TEXT", nullptr, ""},  // not offered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Atom type = None;
    EXPECT_EQ(ask(c.target, &type), c.bytes);
    if (c.type) { EXPECT_EQ(type, XInternAtom(d, c.type, False)); }
  }
  // TARGETS names both texts.
  XConvertSelection(d, clip, XInternAtom(d, "TARGETS", False), into, me, CurrentTime);
  XFlush(d);
  XEvent ev{};
  ASSERT_TRUE(pump_until([&] { return XCheckTypedWindowEvent(d, me, SelectionNotify, &ev) != 0; }));
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(d, me, into, 0, 64, False, XA_ATOM, &type, &format, &n, &after, &data), Success);
  std::vector<Atom> offered(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + n);
  XFree(data);
  EXPECT_NE(std::find(offered.begin(), offered.end(), XInternAtom(d, "UTF8_STRING", False)), offered.end());
  EXPECT_NE(std::find(offered.begin(), offered.end(), XA_STRING), offered.end());
  // Cut gives the clipboard away the same way and empties the field.
  SendMessageW(e, EM_SETSEL, 0, 5);
  SendMessageW(e, WM_CUT, 0, 0);
  EXPECT_EQ(ask("UTF8_STRING", &type), "Gr\xc3\xbc\xc3\x9f" "e");
  EXPECT_EQ(text_of(e), u" €5 \U0001F600");
  XDestroyWindow(d, me);
  DestroyWindow(w);
  pump();
}

// ---------------------------------------------------------------- in a fresh process each

bool child_is(const char* role) {
  const char* r = std::getenv("TOR_X11_CHILD");
  return r && std::strcmp(r, role) == 0;
}

// Runs one child test of this program (by its path: under valgrind the
// running executable is valgrind's) with the environment given (env's
// syntax) and returns what it printed.
std::string run_child(const std::string& env, const char* role, const char* test) {
  std::string cmd = "env -u DISPLAY -u TOR_SOFT_DISPLAY -u TOR_SOFT_SCREEN TOR_X11_CHILD=" + std::string(role) + " " +
                    env + " " + TOR_TEST_BINARY_DIR + "/tests/host/test_x11 --gtest_filter=" + test + " 2>/dev/null";
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  return out;
}

// The choice between headless and the display: the child prints what it chose.
TEST(X11Child, Choice) {
  if (!child_is("choice")) GTEST_SKIP() << "run by X11Choice.EnvironmentDecides";
  std::printf("presenter=%s width=%d\n", host::soft::presenter() == host::soft::Presenter::x11 ? "x11" : "headless",
              GetSystemMetrics(SM_CXSCREEN));
}

// An emulated screen of another depth than the display's: the pixels are
// converted as colours.
TEST(X11Child, PixelsAtThisDepth) {
  if (!child_is("depth")) GTEST_SKIP() << "run by X11.EmulatedDepthsShowTheirColours";
  int bad = 0;
  for (DWORD style : {DWORD(WS_OVERLAPPEDWINDOW), DWORD(WS_POPUP | WS_BORDER)}) {
    HWND w = make_window(style, 60, 50, 250, 150);
    draw_pattern(w);
    pump();
    Shot s;
    if (!screenshot(&s)) bad += 100000;
    bad += mismatches(w, s);
    DestroyWindow(w);
    pump();
  }
  HDC screen = GetDC(nullptr);
  std::printf("depth=%d mismatches=%d\n", GetDeviceCaps(screen, BITSPIXEL), bad);
  ReleaseDC(nullptr, screen);
}

// The server goes away under a window: the program goes on headless.
TEST(X11Child, LosingTheDisplay) {
  if (!child_is("lose")) GTEST_SKIP() << "run by X11.LosingTheDisplayLeavesHeadless";
  Watchdog dog(30);
  pid_t pid = 0;
  std::string display = start_xvfb(&pid);
  g_servers[1] = pid;
  ASSERT_FALSE(display.empty());
  setenv("DISPLAY", display.c_str(), 1);
  ASSERT_TRUE(host::soft::set_presenter(host::soft::Presenter::x11));
  HWND w = make_window(WS_OVERLAPPEDWINDOW, 60, 50, 250, 150);
  kill(pid, SIGTERM);  // the server shuts down under its clients
  waitpid(pid, nullptr, 0);
  draw_pattern(w);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  std::printf("survived presenter=%s window=%d\n",
              host::soft::presenter() == host::soft::Presenter::x11 ? "x11" : "headless", IsWindow(w) ? 1 : 0);
}

TEST(X11, EmulatedDepthsShowTheirColours) {
  NEED_DISPLAY();
  for (int depth : {24, 16, 8, 4}) {
    SCOPED_TRACE(depth);
    std::string env = "DISPLAY=" + Xvfb::display + " TOR_SOFT_DISPLAY=x11 TOR_SOFT_SCREEN=" + std::to_string(kWidth) +
                      "x" + std::to_string(kHeight) + "x" + std::to_string(depth);
    std::string out = run_child(env, "depth", "X11Child.PixelsAtThisDepth");
    EXPECT_NE(out.find("depth=" + std::to_string(depth) + " mismatches=0"), std::string::npos) << out;
  }
}

TEST(X11, LosingTheDisplayLeavesHeadless) {
  NEED_DISPLAY();
  std::string out = run_child("", "lose", "X11Child.LosingTheDisplay");
  EXPECT_NE(out.find("survived presenter=headless window=0"), std::string::npos) << out;
}

TEST(X11Choice, EnvironmentDecides) {
  NEED_DISPLAY();
  std::string good = Xvfb::display;
  struct Case {
    const char* display;  // nullptr: unset
    const char* choice;   // TOR_SOFT_DISPLAY, nullptr: unset
    const char* expect;
  } cases[] = {
      {nullptr, nullptr, "presenter=headless width=1280"},
      {"", "x11", "presenter=headless width=1280"},
      {":", nullptr, "presenter=headless width=1280"},
      {"good", "headless", "presenter=headless width=1280"},
      {"good", nullptr, "presenter=x11 width=1024"},
      {"good", "x11", "presenter=x11 width=1024"},
      {"good", "bogus", "presenter=x11 width=1024"},
  };
  for (const Case& c : cases) {
    std::string env;
    if (c.display) env += std::string(" DISPLAY=") + (std::strcmp(c.display, "good") == 0 ? good : std::string(c.display));
    if (c.choice) env += std::string(" TOR_SOFT_DISPLAY=") + c.choice;
    SCOPED_TRACE(env);
    std::string out = run_child(env, "choice", "X11Child.Choice");
    EXPECT_NE(out.find(c.expect), std::string::npos) << out;
  }
}

}  // namespace
