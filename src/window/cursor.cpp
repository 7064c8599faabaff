// Cursor and mouse input on the current window: points clicked, a
// freehand curve, one point, the cursor position with the key or button
// pressed, and rubber-band rectangles and lines. Each routine sets an input
// mode and runs the message loop until the window procedure ends it.
#include <algorithm>

#include "tordll.h"
#include "window/window.h"

namespace tor::window {

namespace {

// The current window when input can be waited for; null otherwise, so
// that a routine without a window returns at once instead of waiting.
WindowRecord* input_window() {
  // The device, its window record and the current slot must all be present, and the slot's handle
  // must still name an existing window. A nonzero input_mode also gives null, so an input routine
  // called while another input is running returns at once and leaves the running one untouched.
  DeviceState* d = g_device;
  if (!d || !d->window) return nullptr;
  WindowRecord* w = d->window;
  const WindowSlot& s = w->slots[w->current_slot];
  if (!s.open || !s.window || !host::IsWindow(s.window) || w->input_mode) return nullptr;
  return w;
}

// Scroll offsets of the current slot, added to client coordinates to get picture coordinates. They
// stay 0 unless host_flag is set, so the callers can add them without testing.
void offsets(int32_t* ox, int32_t* oy) {
  WindowRecord* w = g_device && g_device->window ? g_device->window : nullptr;
  *ox = *oy = 0;
  if (w && w->host_flag) scroll_offsets(w->slots[w->current_slot], ox, oy);
}

// Runs one input: the Close item of a window other than the main one is
// disabled meanwhile.
void run_input(WindowRecord* w, uint8_t mode) {
  w->input_mode = mode;
  // The handle is copied before the loop because a message handled there may destroy the window.
  // The Close item is enabled again only if this handle still exists.
  host::HWND win = w->window;
  const bool other = w->current_slot != w->main_slot;
  if (other) host::EnableMenuItem(host::GetSystemMenu(win, host::FALSE), host::SC_CLOSE, host::MF_GRAYED | host::MF_DISABLED);
  message_loop();
  if (other && host::IsWindow(win)) host::EnableMenuItem(host::GetSystemMenu(win, host::FALSE), host::SC_CLOSE, host::MF_ENABLED);
}

void end_input() {
  if (g_device && g_device->window) g_device->window->input_mode = 0;
}

// Shared body of qqwcu1 and qqwcu2. It lends the caller's arrays to the window procedure, which
// appends a point per mouse event up to input_limit and sets input_overflow for points beyond it.
// The outputs count and overflow are zeroed first, so an early return reports no points.
int collect(int* xs, int* ys, int* capacity, int* count, int* overflow, uint8_t mode) {
  if (count) *count = 0;
  if (overflow) *overflow = 0;
  WindowRecord* w = input_window();
  if (!w || !xs || !ys) return 0;
  w->input_x = xs;
  w->input_y = ys;
  w->input_count = 0;
  w->input_limit = capacity ? std::max(*capacity, 0) : 0;
  w->input_overflow = 0;
  run_input(w, mode);
  int32_t ox, oy;
  offsets(&ox, &oy);
  const int n = std::clamp(w->input_count, 0, w->input_limit);
  // The points were stored in client coordinates while the loop ran; the scroll offsets are added
  // once here, for the n stored points only.
  for (int i = 0; i < n; ++i) {
    xs[i] += ox;
    ys[i] += oy;
  }
  if (count) *count = n;
  if (overflow) *overflow = w->input_overflow;
  // The caller's arrays are let go before the input mode is cleared, so a later mouse message
  // cannot write to them.
  w->input_x = w->input_y = nullptr;
  end_input();
  return 0;
}

int band(int* x1, int* y1, int* x2, int* y2, uint8_t mode) {
  WindowRecord* w = input_window();
  if (!w) return 0;
  w->input_count = 0;
  w->band_active = 0;
  w->band_x0 = w->band_y0 = w->band_x1 = w->band_y1 = 0;
  host::SetForegroundWindow(w->window);
  host::SetFocus(w->window);
  // The cursor shape otherwise changes on a mouse move or press, so a pointer already resting over
  // the picture gets its input shape here.
  host::POINT p{0, 0};
  host::GetCursorPos(&p);
  host::ScreenToClient(w->window, &p);
  if (p.x >= 0 && p.y >= 0 && p.x < g_device->width && p.y < g_device->height) show_cursor(w->cursor_during);
  run_input(w, mode);
  int32_t ox, oy;
  offsets(&ox, &oy);
  if (x1) *x1 = w->band_x0 + ox;
  if (y1) *y1 = w->band_y0 + oy;
  if (x2) *x2 = w->band_x1 + ox;
  if (y2) *y2 = w->band_y1 + oy;
  w->band_active = 0;
  end_input();
  return 0;
}

}  // namespace

}  // namespace tor::window

using namespace tor;
using namespace tor::window;

TORAPI int TORCALL qqwcu1(int* xs, int* ys, int* capacity, int* count, int* overflow) {
  return collect(xs, ys, capacity, count, overflow, 1);
}

TORAPI int TORCALL qqwcu2(int* xs, int* ys, int* capacity, int* count, int* overflow) {
  return collect(xs, ys, capacity, count, overflow, 2);
}

TORAPI int TORCALL qqwcu3(int* x, int* y) {
  WindowRecord* w = input_window();
  if (!w || !x || !y) return 0;
  w->input_x = x;
  w->input_y = y;
  w->input_count = 0;
  w->input_limit = 1;
  run_input(w, 3);
  int32_t ox, oy;
  offsets(&ox, &oy);
  *x += ox;
  *y += oy;
  w->input_x = w->input_y = nullptr;
  end_input();
  return 0;
}

// mode_and_code is read as the mode and then reused for the result, so it is copied to m before
// being zeroed. Mode 1 only moves the cursor, 0 moves it and then waits, 3 and 4 poll the last
// input without waiting, and other values just wait.
TORAPI int TORCALL qqwcu4(int* x, int* y, int* mode_and_code) {
  if (!x || !y || !mode_and_code) return 0;
  const int m = std::max(*mode_and_code, 0);
  *mode_and_code = 0;
  DeviceState* d = g_device;
  if (!d || !d->window || !d->window->window) return 0;
  WindowRecord* w = d->window;
  int32_t ox, oy;
  offsets(&ox, &oy);
  if (m == 0 || m == 1) {
    // The upper limits pass through std::max because std::clamp needs a low limit that is not
    // above the high one.
    host::POINT p{std::clamp(*x - ox, d->clip_left, std::max(d->clip_left, d->clip_right)),
                  std::clamp(*y - oy, d->clip_top, std::max(d->clip_top, d->clip_bottom))};
    host::ClientToScreen(w->window, &p);
    host::SetCursorPos(p.x, p.y);
    if (m == 1) return 0;
  }
  host::SetForegroundWindow(w->window);
  host::SetFocus(w->window);
  auto cursor = [&] {
    host::POINT p{0, 0};
    host::GetCursorPos(&p);
    host::ScreenToClient(w->window, &p);
    *x = p.x + ox;
    *y = p.y + oy;
  };
  if (m == 3) {
    cursor();
    *mode_and_code = w->last_input;
    w->last_input = 0;
    return 0;
  }
  // Codes 5 and 6 are the mouse buttons, so this poll reports keys only. The stored code is
  // cleared even when a button press is hidden.
  if (m == 4) {
    *mode_and_code = w->last_input == 5 || w->last_input == 6 ? 0 : w->last_input;
    w->last_input = 0;
    return 0;
  }
  if (!input_window()) return 0;
  // The window procedure overwrites -1 with the key or button code, so -1 comes back if the loop
  // ends without either.
  w->last_input = -1;
  run_input(w, 4);
  if (!g_device || !g_device->window) return 0;
  *mode_and_code = w->last_input;
  if (w->window) cursor();
  end_input();
  return 0;
}

TORAPI int TORCALL qqwcu5(int* x1, int* y1, int* x2, int* y2) { return band(x1, y1, x2, y2, 5); }

TORAPI int TORCALL qqwcu6(int* x1, int* y1, int* x2, int* y2) { return band(x1, y1, x2, y2, 6); }
