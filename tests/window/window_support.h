// Helpers of the window device tests: a fresh device state, the screen the
// host reports, and the soft host's headless input policy.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "frame/device_state.h"
#include "host/host.h"
#include "tordll.h"
#include "window/window.h"

namespace wt {

inline int screen_width() { return host::GetSystemMetrics(host::SM_CXSCREEN); }
inline int screen_height() { return host::GetSystemMetrics(host::SM_CYSCREEN); }
#define kScreenWidth (wt::screen_width())
#define kScreenHeight (wt::screen_height())

// A window handle as the option routine's 32-bit value.
inline int window_value(host::HWND w) { return host::handle_to_int(w); }

// Ends whatever an earlier test left.
inline void fresh() { qqwfree(); }

}  // namespace wt

#ifndef _WIN32
#include "host/soft/soft.h"
#endif

namespace wt {

// Opens the main window: code, page, size mode, buffer mode, options.
struct Opened {
  int x = 0, y = 0, width = 0, height = 0, depth = 0, client_w = 0, client_h = 0;
};
inline Opened open_main(int code, int page_w = 3000, int page_h = 2100, int size_mode = 0, int buffer = 0,
                        int options = 0, int width = 0, int height = 0, int x = 0, int y = 0) {
  Opened o;
  o.x = x;
  o.y = y;
  o.width = width;
  o.height = height;
  char resolution = 0;
  int buffer_and_h = buffer;
  qqwini(code, &page_w, &page_h, &size_mode, &o.x, &o.y, &o.width, &o.height, &o.depth, &resolution, &o.client_w,
         &buffer_and_h, &options);
  o.client_h = buffer_and_h;
  return o;
}

inline WindowRecord* rec() { return tor::g_device ? tor::g_device->window : nullptr; }
inline host::HWND main_window() { return rec() ? rec()->slots[rec()->main_slot].window : nullptr; }

inline std::string title_of(host::HWND w) {
  char buf[256] = {};
  host::GetWindowTextA(w, buf, sizeof buf);
  return buf;
}

// Input that ends a wait, given before the wait starts: the soft host takes
// it from its script, Win32 from the posted messages.
inline void inject_mb2(host::HWND w) {
#ifdef _WIN32
  host::PostMessageA(w, host::WM_RBUTTONUP, 0, host::MAKELPARAM(5, 5));
#else
  host::POINT p{5, 5};
  host::ClientToScreen(w, &p);
  host::soft::script_click(p.x, p.y, host::soft::right);
#endif
}
inline void inject_key(host::HWND w, unsigned vk) {
#ifdef _WIN32
  host::PostMessageA(w, host::WM_KEYDOWN, vk, 1);
#else
  (void)w;
  host::soft::script_key(vk);
#endif
}
inline void inject_close(host::HWND w) {
#ifdef _WIN32
  host::PostMessageA(w, host::WM_CLOSE, 0, 0);
#else
  host::soft::script_close(w);
#endif
}

}  // namespace wt
