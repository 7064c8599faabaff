#include "soak_unstick.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <thread>

namespace soak_unstick {
namespace {

std::atomic<unsigned> g_runs{0};
std::atomic<bool> g_stop{false};
DWORD g_thread = 0;
std::thread g_helper;

// When each dialog was last sent its Cancel (the helper thread's own).
std::map<HWND, DWORD> g_cancelled;

// Message boxes and file dialogs end by their Cancel, the rest by a close
// (and a menu's loop by a cancel of the mode).
BOOL CALLBACK end_window(HWND h, LPARAM) {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  if (lstrcmpW(cls, L"#32770") == 0) {
    // One Cancel, as a user gives it: a dialog already ended waits hidden
    // for its loop to destroy it, and Wine's file dialog, sent a second
    // Cancel meanwhile, frees its records twice. Only a dialog that is
    // still there two seconds later is sent another.
    const DWORD now = GetTickCount();
    auto it = g_cancelled.find(h);
    if (IsWindowVisible(h) && (it == g_cancelled.end() || now - it->second > 2000)) {
      g_cancelled[h] = now;
      PostMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
  } else {
    PostMessageW(h, WM_CANCELMODE, 0, 0);
    PostMessageW(h, WM_CLOSE, 0, 0);
  }
  return TRUE;
}

BOOL CALLBACK list_window(HWND h, LPARAM depth) {
  wchar_t cls[32] = {}, text[32] = {};
  GetClassNameW(h, cls, 32);
  GetWindowTextW(h, text, 32);
  std::fprintf(stderr, "soak: %*s%p %ls \"%ls\"%s%s\n", static_cast<int>(depth) * 2, "", static_cast<void*>(h), cls,
               text, IsWindowVisible(h) ? "" : " hidden", IsWindowEnabled(h) ? "" : " disabled");
  if (depth == 0) EnumChildWindows(h, list_window, 1);
  return TRUE;
}

// What a run stuck for good waits in: the windows and the mouse's owner.
void report_stuck(unsigned run) {
  GUITHREADINFO gi{};
  gi.cbSize = sizeof gi;
  GetGUIThreadInfo(g_thread, &gi);
  std::fprintf(stderr, "soak: run %u stuck; capture %p, active %p, focus %p, flags %lx\n", run,
               static_cast<void*>(gi.hwndCapture), static_cast<void*>(gi.hwndActive), static_cast<void*>(gi.hwndFocus),
               static_cast<unsigned long>(gi.flags));
  EnumThreadWindows(g_thread, list_window, 0);
  std::fflush(stderr);
}

BOOL CALLBACK any_window(HWND h, LPARAM found) {
  if (!IsWindowVisible(h)) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

// A run stuck with none of its windows shown waits in the system's own loop
// of a control already gone (a scroll bar's, that looks at its window only
// when a message comes): a message, as the moves of a user's mouse would
// be, lets it see so. A run stuck with windows shown is a fault, and waits;
// a hidden window left behind shows in the counts.
void wake_if_alone(unsigned run, bool first) {
  if (first) report_stuck(run);
  bool found = false;
  EnumThreadWindows(g_thread, any_window, reinterpret_cast<LPARAM>(&found));
  if (!found) {
    if (first) std::fprintf(stderr, "soak: run %u has no windows shown; woken\n", run);
    PostThreadMessageW(g_thread, WM_NULL, 0, 0);
  }
}

// A run that has not moved on for a while is waiting for a user.
void watch() {
  unsigned seen = g_runs;
  int still = 0;
  while (!g_stop) {
    Sleep(50);
    const unsigned now = g_runs;
    if (now == seen) {
      EnumThreadWindows(g_thread, end_window, 0);
      if (++still % 200 == 0) wake_if_alone(now, still == 200);
    } else {
      g_cancelled.clear();
      still = 0;
    }
    seen = now;
  }
}

// A crash prints the code addresses on the stack (for addr2line), as a
// debugger cannot always be attached under Wine.
LONG WINAPI report_crash(EXCEPTION_POINTERS* e) {
  const CONTEXT* c = e->ContextRecord;
  std::fprintf(stderr, "soak: exception %08lx at %p\n", e->ExceptionRecord->ExceptionCode,
               e->ExceptionRecord->ExceptionAddress);
#ifdef _M_IX86
  const auto* sp = reinterpret_cast<const uintptr_t*>(c->Esp);
#else
  const auto* sp = reinterpret_cast<const uintptr_t*>(c->Rsp);
#endif
  MEMORY_BASIC_INFORMATION mi{};
  for (int i = 0; i < 24; ++i) {
    HMODULE m = nullptr;
    char name[MAX_PATH] = "";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<const char*>(sp[i]), &m) && m)
      GetModuleFileNameA(m, name, sizeof name);
    std::fprintf(stderr, "soak: sp[%d] %p %s+%lx\n", i, reinterpret_cast<void*>(sp[i]), name,
                 static_cast<unsigned long>(sp[i] - reinterpret_cast<uintptr_t>(m)));
  }
  for (int i = 0; i < 4096; ++i) {
    if (!VirtualQuery(sp + i, &mi, sizeof mi) || mi.State != MEM_COMMIT) break;
    MEMORY_BASIC_INFORMATION code{};
    if (VirtualQuery(reinterpret_cast<void*>(sp[i]), &code, sizeof code) && code.State == MEM_COMMIT &&
        (code.Protect & (PAGE_EXECUTE_READ | PAGE_EXECUTE | PAGE_EXECUTE_READWRITE)) &&
        code.AllocationBase == GetModuleHandleA(nullptr))
      std::fprintf(stderr, "soak: stack %p\n", reinterpret_cast<void*>(sp[i]));
  }
  std::fflush(stderr);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void start() {
  SetUnhandledExceptionFilter(report_crash);
  g_thread = GetCurrentThreadId();
  g_helper = std::thread(watch);
}
void next_run() { ++g_runs; }
void stop() {
  g_stop = true;
  if (g_helper.joinable()) g_helper.join();
}

}  // namespace soak_unstick
