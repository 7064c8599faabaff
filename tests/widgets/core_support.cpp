// The toolkit tests' input steps, message capture and object counts, for
// the soft host (its script and counters) and for Win32 (a timer, a hook
// that answers message boxes, the process's GUI resources).
#include "widgets/core_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#ifdef _WIN32
#include <malloc.h>
#include <windows.h>
#else
#include <malloc.h>

#include "host/soft/soft.h"
#endif

namespace wt {

namespace {

std::deque<std::function<void()>> g_steps;
// Steps added while a step runs go before the ones still waiting, in the
// order they are added (a step that opens a nested dialog gives its input
// first).
size_t g_insert = 0;
bool g_in_step = false;

void run_next_step() {
  if (g_steps.empty()) return;
  std::function<void()> f = std::move(g_steps.front());
  g_steps.pop_front();
  bool outer = g_in_step;
  g_in_step = true;
  g_insert = 0;
  f();
  g_in_step = outer;
  g_insert = 0;
}

void add_step(std::function<void()> action) {
  if (g_in_step) {
    size_t at = g_insert < g_steps.size() ? g_insert : g_steps.size();
    g_steps.insert(g_steps.begin() + static_cast<std::ptrdiff_t>(at), std::move(action));
    g_insert = at + 1;
  } else {
    g_steps.push_back(std::move(action));
  }
}

}  // namespace

// ---------------------------------------------------------------- shared

host::HWND window_of(int id) {
  // Straight from the table: also for the records of standalone dialogs,
  // which run without a wgini.
  const tor::widgets::State* s = tor::widgets::g_state;
  if (!s || id < 1 || id > s->count) return nullptr;
  return s->windows[id - 1];
}

host::RECT client_rect_in_main(int id) {
  host::RECT r{};
  host::HWND w = window_of(id);
  host::GetWindowRect(w, &r);
  host::HWND main = host::GetParent(w);
  host::POINT o{0, 0};
  host::ClientToScreen(main, &o);
  return host::RECT{r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
}

std::string text_of(host::HWND w) {
  char buf[512] = {};
  host::GetWindowTextA(w, buf, sizeof buf);
  return buf;
}

host::HWND focus() { return host::GetFocus(); }

namespace {
host::TEXTMETRICW screen_metrics() {
  host::TEXTMETRICW tm{};
  host::HDC dc = host::GetDC(nullptr);
  host::GetTextMetricsW(dc, &tm);
  host::ReleaseDC(nullptr, dc);
  return tm;
}
}  // namespace

int line_height() {
  host::TEXTMETRICW tm = screen_metrics();
  return tm.tmHeight + tm.tmExternalLeading;
}
int char_width() { return screen_metrics().tmAveCharWidth; }

int steps_left() { return static_cast<int>(g_steps.size()); }

void sentinel() {
  step([] {});
}

bool ended_before_sentinel() {
  if (g_steps.size() != 1) return false;
  g_steps.clear();
  return true;
}

#ifndef _WIN32

// ---------------------------------------------------------------- soft host

namespace {

host::HWND g_helper = nullptr;

// A hidden top-level window whose close request takes the next step: the
// script closes it once per step, in the script's order.
host::LRESULT HOST_CALLBACK helper_proc(host::HWND w, host::UINT m, host::WPARAM wp, host::LPARAM lp) {
  if (m == host::WM_CLOSE) {
    run_next_step();
    return 0;
  }
  return host::DefWindowProcW(w, m, wp, lp);
}

host::HWND helper() {
  if (!g_helper) {
    host::WNDCLASSW wc{};
    wc.lpfnWndProc = helper_proc;
    wc.lpszClassName = u"wt_steps";
    host::RegisterClassW(&wc);
    g_helper = host::CreateWindowExW(0, u"wt_steps", u"", host::WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }
  return g_helper;
}

}  // namespace

void Messages::clear() { host::soft::clear_message_log(); }

std::vector<std::string> Messages::texts() const {
  std::vector<std::string> out;
  for (const auto& m : host::soft::message_log()) out.push_back(m.caption + ": " + m.text);
  return out;
}

Session::Session() {
  qqdfree();
  g_steps.clear();
  host::soft::clear_input();
  host::soft::set_idle_policy(host::soft::IdlePolicy::quit);
  helper();
  messages.clear();
}

Session::~Session() {
  g_steps.clear();
  host::soft::clear_input();
  host::MSG m;
  if (host::PeekMessageW(&m, nullptr, host::WM_QUIT, host::WM_QUIT, host::PM_REMOVE))
    ADD_FAILURE() << "a quit message was left for the next loop";
  qqdfree();
}

void step(std::function<void()> action) {
  add_step(std::move(action));
  host::soft::script_close(helper());
}

void type(const char* text) {
  std::string t = text;
  step([t] { host::soft::type_text(t.c_str()); });
}

void key(unsigned vk) {
  step([vk] { host::soft::press_key(vk); });
}

void shift_tab() {
  step([] {
    host::soft::key(host::VK_SHIFT, true);
    host::soft::press_key(host::VK_TAB);
    host::soft::key(host::VK_SHIFT, false);
  });
}

void click(int id) {
  step([id] {
    host::RECT r{};
    host::GetWindowRect(window_of(id), &r);
    host::soft::click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  });
}

void close(host::HWND top) {
  // The close box at the right end of the caption, inside the frame.
  step([top] {
    host::RECT r{};
    host::GetWindowRect(top, &r);
    int frame = host::GetSystemMetrics(host::SM_CXFRAME);
    host::soft::click(r.right - frame - 2 - 9, r.top + frame + 2 + 9);
  });
}

void command(host::HWND w, int command_id) {
  step([w, command_id] { host::PostMessageW(w, host::WM_COMMAND, static_cast<host::WPARAM>(command_id), 0); });
}

int beeps() { return host::soft::beep_count(); }

bool objects(Objects* out, std::string* why) {
  host::soft::ObjectCounts c = host::soft::object_counts();
  out->windows = c.windows;
  out->menus = c.menus;
  out->gdi = c.gdi();
  return true;
}

bool heap_in_use(size_t* out) {
  *out = mallinfo2().uordblks;
  return true;
}

#else

// ---------------------------------------------------------------- Win32

namespace {

std::vector<std::string> g_messages;
HHOOK g_hook = nullptr;

HWND win(host::HWND h) { return reinterpret_cast<HWND>(h); }
UINT_PTR g_timer = 0;
int g_idle_ticks = 0;

LRESULT CALLBACK cbt_hook(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE) {
    HWND w = reinterpret_cast<HWND>(wp);
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    // Only this thread's own boxes (the hook can see other programs' too).
    if (std::strcmp(cls, "#32770") == 0 && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) {
      char caption[256] = {}, text[512] = {};
      GetWindowTextA(w, caption, sizeof caption);
      GetDlgItemTextA(w, 0xFFFF, text, sizeof text);
      g_messages.push_back(std::string(caption) + ": " + text);
      PostMessageW(w, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(g_hook, code, wp, lp);
}

// One step per tick; ticks come only while a loop waits with nothing
// queued. A dialog left waiting after the last step is ended after a while,
// so that a failing test ends instead of hanging.
// Other programs on the same display can take the activation away; the
// dialog gets it back, with the focus where the toolkit last put it.
void reclaim_focus() {
  const tor::widgets::State* s = tor::widgets::g_state;
  if (GetFocus() || !s || s->focus <= 0 || s->focus >= s->count) return;
  HWND f = win(s->windows[s->focus]);
  if (!f || !IsWindow(f)) return;
  HWND top = GetAncestor(f, GA_ROOT);
  SetForegroundWindow(top);
  SetActiveWindow(top);
  SetFocus(f);
}

void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_steps.empty()) {
    reclaim_focus();
    g_idle_ticks = 0;
    run_next_step();
    return;
  }
  if (++g_idle_ticks == 400) PostQuitMessage(0);
}

void set_shift(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_SHIFT] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

}  // namespace

void Messages::clear() { g_messages.clear(); }
std::vector<std::string> Messages::texts() const { return g_messages; }

Session::Session() {
  qqdfree();
  g_steps.clear();
  g_idle_ticks = 0;
  if (!g_hook) g_hook = SetWindowsHookExW(WH_CBT, cbt_hook, nullptr, GetCurrentThreadId());
  if (!g_timer) g_timer = SetTimer(nullptr, 0, 5, tick);
  set_shift(false);
  messages.clear();
}

Session::~Session() {
  g_steps.clear();
  if (g_timer) KillTimer(nullptr, g_timer);
  g_timer = 0;
  MSG m;
  while (PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
  }
  if (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) ADD_FAILURE() << "a quit message was left for the next loop";
  set_shift(false);
  qqdfree();
}

void step(std::function<void()> action) { add_step(std::move(action)); }

void type(const char* text) {
  std::string t = text;
  step([t] {
    HWND f = GetFocus();
    for (unsigned char c : t) PostMessageW(f, WM_CHAR, c, 1);
  });
}

void key(unsigned vk) {
  step([vk] {
    HWND f = GetFocus();
    // F10 is a system key: it opens the menu bar.
    bool sys = vk == VK_F10;
    PostMessageW(f, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1);
    PostMessageW(f, sys ? WM_SYSKEYUP : WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
  });
}

void shift_tab() {
  step([] {
    set_shift(true);
    HWND f = GetFocus();
    PostMessageW(f, WM_KEYDOWN, VK_TAB, 1);
    PostMessageW(f, WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC0000001u));
  });
  step([] { set_shift(false); });
}

void click(int id) {
  step([id] {
    HWND h = win(window_of(id));
    RECT r;
    GetClientRect(h, &r);
    LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(h, WM_LBUTTONUP, 0, at);
  });
}

void close(host::HWND top) {
  step([top] { PostMessageW(win(top), WM_SYSCOMMAND, SC_CLOSE, 0); });
}

void command(host::HWND w, int command_id) {
  step([w, command_id] { PostMessageW(win(w), WM_COMMAND, static_cast<WPARAM>(command_id), 0); });
}

int beeps() { return -1; }

namespace {
BOOL CALLBACK count_window(HWND w, LPARAM lp) {
  ++*reinterpret_cast<int*>(lp);
  EnumChildWindows(w, count_window, lp);
  return TRUE;
}
}  // namespace

bool objects(Objects* out, std::string* why) {
  int windows = 0;
  EnumThreadWindows(GetCurrentThreadId(), count_window, reinterpret_cast<LPARAM>(&windows));
  out->windows = windows;
  DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  if (gdi == 0 && user == 0) {
    // Windows are still counted; GDI objects and menus are not.
    *why = "GetGuiResources reports no GDI or user objects on this host";
    out->gdi = out->menus = -1;
    return false;
  }
  out->menus = static_cast<int>(user);
  out->gdi = static_cast<int>(gdi);
  return true;
}

bool heap_in_use(size_t* out) {
  _HEAPINFO info{};
  size_t used = 0;
  int status;
  while ((status = _heapwalk(&info)) == _HEAPOK)
    if (info._useflag == _USEDENTRY) used += info._size;
  if (status != _HEAPEND) return false;
  *out = used;
  return true;
}

#endif

}  // namespace wt
