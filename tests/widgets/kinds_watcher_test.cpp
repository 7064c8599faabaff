// The Windows side of the kind tests' message boxes and standalone dialogs:
// a real message box waits for a user, so a second thread reads and answers
// it (its default button), and runs the input a test gives for the next
// standalone dialog window. No tests of its own.
#ifdef _WIN32
#include "kinds_support.h"

#include <windows.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace kt {

namespace {

struct Watcher {
  std::mutex lock;
  std::vector<Message> seen;
  std::function<void(host::HWND)> action;
  int answer = 0;
  DWORD thread = 0;
};

std::string narrow(const wchar_t* s) {
  std::string out;
  for (; *s; ++s) out.push_back(*s < 128 ? static_cast<char>(*s) : '?');
  return out;
}

BOOL CALLBACK find_default(HWND child, LPARAM out) {
  wchar_t cls[32] = {};
  GetClassNameW(child, cls, 32);
  if (lstrcmpiW(cls, L"Button") == 0 && (GetWindowLongW(child, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON) {
    *reinterpret_cast<int*>(out) = GetDlgCtrlID(child);
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK visit(HWND h, LPARAM self) {
  Watcher* me = reinterpret_cast<Watcher*>(self);
  if (!IsWindowVisible(h)) return TRUE;
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (lstrcmpW(cls, L"#32770") == 0) {
    wchar_t caption[256] = {}, text[512] = {};
    GetWindowTextW(h, caption, 256);
    if (HWND st = GetDlgItem(h, 0xFFFF)) GetWindowTextW(st, text, 512);
    int id = IDOK;
    EnumChildWindows(h, find_default, reinterpret_cast<LPARAM>(&id));
    {
      std::lock_guard<std::mutex> g(me->lock);
      me->seen.push_back({narrow(caption), narrow(text)});
      if (me->answer) id = me->answer;
      me->answer = 0;
    }
    PostMessageW(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    for (int k = 0; k < 400 && IsWindow(h); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return FALSE;
  }
  if (lstrcmpW(cls, L"MainWidget") == 0 && !GetParent(h)) {
    std::function<void(host::HWND)> act;
    {
      std::lock_guard<std::mutex> g(me->lock);
      act.swap(me->action);
    }
    if (act) {
      act(reinterpret_cast<host::HWND>(h));
      return FALSE;
    }
  }
  return TRUE;
}

Watcher& watcher() {
  static Watcher* w = [] {
    Watcher* n = new Watcher;   // lives as long as its thread
    n->thread = GetCurrentThreadId();
    std::thread([n] {
      for (;;) {
        EnumThreadWindows(n->thread, visit, reinterpret_cast<LPARAM>(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }).detach();
    return n;
  }();
  return *w;
}

}  // namespace

std::vector<Message> messages() {
  Watcher& w = watcher();
  std::lock_guard<std::mutex> g(w.lock);
  return w.seen;
}

void clear_messages() {
  Watcher& w = watcher();
  std::lock_guard<std::mutex> g(w.lock);
  w.seen.clear();
}

void answer_next_box(int id) {
  Watcher& w = watcher();
  std::lock_guard<std::mutex> g(w.lock);
  w.answer = id;
}

void on_next_dialog(std::function<void(host::HWND)> act) {
  Watcher& w = watcher();
  std::lock_guard<std::mutex> g(w.lock);
  w.action = std::move(act);
}

}  // namespace kt
#endif
