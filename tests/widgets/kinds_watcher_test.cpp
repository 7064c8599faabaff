// The Windows side of the kind tests' message boxes and standalone dialogs:
// a real message box waits for a user, so a hook on the test thread reads
// it as it is activated and a second thread answers it (its default button);
// the hook also gives the next standalone dialog window the input a test
// chose. No tests of its own.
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
  HWND box = nullptr;    // the box activated last, until it is answered
  HWND done = nullptr;   // the box answered last
  DWORD thread = 0;      // the test thread
  unsigned serial = 0, answered = 0;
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

Watcher* g_watcher = nullptr;

// On the test thread itself, as each window is activated: no message box
// goes unseen.
LRESULT CALLBACK on_activate(int code, WPARAM wp, LPARAM lp) {
  Watcher* me = g_watcher;
  if (code == HCBT_ACTIVATE && me) {
    HWND h = reinterpret_cast<HWND>(wp);
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    if (lstrcmpW(cls, L"#32770") == 0) {
      std::lock_guard<std::mutex> g(me->lock);
      if (h != me->box && h != me->done) {
        me->box = h;
        ++me->serial;
      }
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// A second thread reads and answers each box once it has its buttons: the
// box runs its own loop, which the test thread cannot reach.
// The test's input for a standalone dialog goes to its window once it is
// shown (from this thread: the dialog's loop runs on the test thread).
BOOL CALLBACK find_dialog(HWND h, LPARAM out) {
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (IsWindowVisible(h) && !GetParent(h) && lstrcmpW(cls, L"MainWidget") == 0) {
    *reinterpret_cast<HWND*>(out) = h;
    return FALSE;
  }
  return TRUE;
}

void answer_boxes(Watcher* me) {
  for (;;) {
    std::function<void(host::HWND)> act;
    {
      std::lock_guard<std::mutex> g(me->lock);
      if (me->action) act = me->action;
    }
    if (act) {
      HWND d = nullptr;
      EnumThreadWindows(me->thread, find_dialog, reinterpret_cast<LPARAM>(&d));
      if (d) {
        {
          std::lock_guard<std::mutex> g(me->lock);
          me->action = nullptr;
        }
        act(reinterpret_cast<host::HWND>(d));
      }
    }
    HWND h = nullptr;
    int answer = 0;
    {
      std::lock_guard<std::mutex> g(me->lock);
      if (me->serial != me->answered) {
        h = me->box;
        answer = me->answer;
      }
    }
    if (h && !IsWindow(h)) {
      std::lock_guard<std::mutex> g(me->lock);
      if (me->box == h) me->box = nullptr;
      me->answered = me->serial;
    } else if (h) {
      // Its texts are final once it is shown with its buttons; asking the
      // box itself waits for its own loop, which runs after its set-up.
      int id = 0;
      EnumChildWindows(h, find_default, reinterpret_cast<LPARAM>(&id));
      wchar_t caption[256] = {}, text[512] = {};
      DWORD_PTR got = 0;
      if (id && IsWindowVisible(h) &&
          SendMessageTimeoutW(h, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(caption), SMTO_BLOCK, 2000, &got)) {
        if (HWND st = GetDlgItem(h, 0xFFFF))
          SendMessageTimeoutW(st, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 2000, &got);
        {
          std::lock_guard<std::mutex> g(me->lock);
          me->seen.push_back({narrow(caption), narrow(text)});
          me->answered = me->serial;
          me->answer = 0;
          me->box = nullptr;
          me->done = h;
        }
        PostMessageW(h, WM_COMMAND, MAKEWPARAM(answer ? answer : id, BN_CLICKED), 0);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Watcher& watcher() {
  static Watcher* w = [] {
    Watcher* n = new Watcher;   // lives as long as its thread
    g_watcher = n;
    n->thread = GetCurrentThreadId();
    SetWindowsHookExW(WH_CBT, on_activate, nullptr, GetCurrentThreadId());
    std::thread(answer_boxes, n).detach();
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
