#include "soak_unstick.h"

#include <windows.h>

#include <atomic>
#include <thread>

namespace soak_unstick {
namespace {

std::atomic<unsigned> g_runs{0};
std::atomic<bool> g_stop{false};
DWORD g_thread = 0;
std::thread g_helper;

// Message boxes and file dialogs end by their Cancel, the rest by a close
// (and a menu's loop by a cancel of the mode).
BOOL CALLBACK end_window(HWND h, LPARAM) {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  if (lstrcmpW(cls, L"#32770") == 0) {
    PostMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  } else {
    PostMessageW(h, WM_CANCELMODE, 0, 0);
    PostMessageW(h, WM_CLOSE, 0, 0);
  }
  return TRUE;
}

// A run that has not moved on for a while is waiting for a user.
void watch() {
  unsigned seen = g_runs;
  while (!g_stop) {
    Sleep(50);
    const unsigned now = g_runs;
    if (now == seen) EnumThreadWindows(g_thread, end_window, 0);
    seen = now;
  }
}

}  // namespace

void start() {
  g_thread = GetCurrentThreadId();
  g_helper = std::thread(watch);
}
void next_run() { ++g_runs; }
void stop() {
  g_stop = true;
  if (g_helper.joinable()) g_helper.join();
}

}  // namespace soak_unstick
