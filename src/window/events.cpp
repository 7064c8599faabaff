// Window events, pages and pauses: qqwfin, qqwnnp, qqwsbf, qqwque, qqwmb2,
// the caller's callbacks and the window procedure of the class "tormain"
// (paint, size, close, keys, scrolling, the mouse of the cursor input, and
// the continue handling that ends a wait).
#include <algorithm>
#include <cstdlib>

#include "frame/text.h"
#include "raster/raster.h"
#include "tordll.h"
#include "window/gl.h"
#include "window/window.h"

namespace tor::window {

namespace {

using SetCallback = void(TORCALL*)(tor_addr, tor_addr);
using PieCallback = void(TORCALL*)(tor_addr, tor_addr, tor_addr, tor_addr, tor_addr, tor_addr, tor_addr, tor_addr,
                                    tor_addr, tor_addr);
using WindowCallback = void(TORCALL*)(int*, int*, int*, int*, int*);

// Slot index of an open window, or -1. A null handle is refused first, since an open slot without
// a window would otherwise match it.
int slot_of_window(const WindowRecord* w, host::HWND win) {
  if (!win) return -1;
  for (int k = 0; k < kSlots; ++k)
    if (w->slots[k].open && w->slots[k].window == win) return k;
  return -1;
}

bool is_current(const WindowRecord* w, host::HWND win) { return win && win == w->window; }

// Copies a slot's picture to its window at the scroll offsets.
void show_slot(const WindowSlot& s, host::HDC target) {
  if (!s.memory_dc || !s.window) return;
  int32_t ox, oy;
  scroll_offsets(s, &ox, &oy);
  // In a paint message the context from BeginPaint is passed in and belongs to the caller. Without
  // one, a context is fetched here and released again at the end.
  host::HDC dc = target ? target : host::GetDC(s.window);
  if (!dc) return;
  // Copies the part of the memory bitmap that starts at the scroll offsets and is as large as the
  // client area.
  host::BitBlt(dc, 0, 0, s.client_width, s.client_height, s.memory_dc, ox, oy, host::SRCCOPY);
  if (!target) host::ReleaseDC(s.window, dc);
}

void show_saved(const SavedPicture& p, host::HDC target) {
  if (!p.memory_dc || !p.window) return;
  // A temporary slot with just the fields that show_slot and scroll_offsets read, so saved
  // pictures scroll and copy by the same code as open slots.
  WindowSlot s{};
  s.window = p.window;
  s.scroll = p.scroll;
  s.bitmap_width = p.bitmap_width;
  s.bitmap_height = p.bitmap_height;
  s.client_width = p.client_width;
  s.client_height = p.client_height;
  s.memory_dc = p.memory_dc;
  show_slot(s, target);
}

void show_all(DeviceState* d) {
  WindowRecord* w = d->window;
  if (d->opengl) {
    gl_show(d);
    return;
  }
  if (!w->backing) return;
  for (const WindowSlot& s : w->slots)
    if (s.open) show_slot(s, nullptr);
}

// Moves the memory context and bitmap of a slot into a saved picture, so that the window can still
// be repainted once the slot is closed. If memory runs out the slot is left unchanged and keeps
// both.
void store_saved_picture(DeviceState* d, WindowSlot& s) {
  auto* p = static_cast<SavedPicture*>(std::malloc(sizeof(SavedPicture)));
  if (!p) return;
  *p = SavedPicture{s.window, s.memory_dc, s.bitmap, s.client_width, s.client_height, s.bitmap_width, s.bitmap_height,
                    s.scroll};
  // An empty entry is reused before the array grows, so the list can have null gaps and its
  // readers test each entry.
  int at = -1;
  for (int i = 0; i < d->saved_picture_count; ++i)
    if (!d->saved_pictures[i]) {
      at = i;
      break;
    }
  if (at < 0) {
    auto* grown = static_cast<SavedPicture**>(
        std::realloc(d->saved_pictures, sizeof(SavedPicture*) * static_cast<size_t>(d->saved_picture_count + 1)));
    // A failed realloc leaves the old array valid, so the list stays usable.
    if (!grown) {
      std::free(p);
      return;
    }
    d->saved_pictures = grown;
    at = d->saved_picture_count++;
  }
  d->saved_pictures[at] = p;
  // The picture owns context and bitmap now; the shared pen goes back.
  host::SelectObject(s.memory_dc, g_displaced.pen ? g_displaced.pen : host::GetStockObject(host::BLACK_PEN));
  WindowRecord* w = d->window;
  // The window record may refer to the same context and bitmap. Clearing these stops later drawing
  // from reaching the saved picture.
  if (w->dc == s.memory_dc) w->dc = nullptr;
  if (w->bitmap == s.bitmap) w->bitmap = nullptr;
  s.memory_dc = nullptr;
  s.bitmap = nullptr;
  s.open = 0;
}

void free_layer(DeviceState* d) {
  if (!d->layer) return;
  // The target and the buffer state are moved off the layer before it is freed, so neither refers
  // to freed memory.
  if (d->target == d->layer) d->target = d->raster;
  if (d->buffer_state == 2) d->buffer_state = d->saved_buffer_state;
  std::free(d->layer);
  d->layer = nullptr;
}

// Takes every message that is waiting without blocking; true when the
// quit message was among them.
bool drain_until_quit() {
  host::MSG msg;
  // PeekMessage returns WM_QUIT like any other message, unlike GetMessage, so it has to be tested
  // for here. Messages behind it stay in the queue.
  while (host::PeekMessageA(&msg, nullptr, 0, 0, host::PM_REMOVE)) {
    if (msg.message == host::WM_QUIT) return true;
    host::TranslateMessage(&msg);
    host::DispatchMessageA(&msg);
  }
  return false;
}

// Handles the right button or the continue key. An input mode is looked at first, then a page
// wait, then the pause of qqwfin, so one click ends just the innermost wait.
void continue_handling(DeviceState* d, host::HWND win, bool from_key) {
  WindowRecord* w = d->window;
  if (!is_current(w, win)) return;
  // Code 6 stands for the right button in last_input. It is stored even when nothing is waiting,
  // so qqwcu4 can poll it later.
  w->last_input = 6;
  switch (w->input_mode) {
    // Only the inputs of qqwcu1 and qqwcu4 end on this button. A freehand curve, a single point
    // and a rubber band ignore it and wait for the left button.
    case 1: case 4:
      host::PostQuitMessage(0);
      restore_cursor(w);
      return;
    case 0: break;
    default: return;
  }
  if (w->page_wait) {
    host::PostQuitMessage(0);
    return;
  }
  if (w->host_flag) return;
  // Pause mode 0 closes everything. Modes 1 and 5 merely end the loop in qqwfin, and mode 5 does
  // so for the key but not for the button.
  if (w->pause_mode == 0) {
    teardown(d);
  } else if ((w->pause_mode == 1 || (w->pause_mode == 5 && from_key)) && w->waiting) {
    // Pause mode 5 ends on the key it names and leaves the windows open.
    host::PostQuitMessage(0);
  }
}

// Moves the scroll position and then redraws through qqwsbf. Line steps are 1 and page steps 10 in
// units of the bar's range, not pixels; scroll_offsets turns the position into pixels.
void scroll(DeviceState* d, host::HWND win, int bar, host::WPARAM wp) {
  int pos = host::GetScrollPos(win, bar);
  int lo = 0, hi = 0;
  host::GetScrollRange(win, bar, &lo, &hi);
  switch (static_cast<int>(host::LOWORD(wp))) {
    case host::SB_LINEUP: pos -= 1; break;
    case host::SB_LINEDOWN: pos += 1; break;
    case host::SB_PAGEUP: pos -= 10; break;
    case host::SB_PAGEDOWN: pos += 10; break;
    // While the thumb is dragged, the message carries the new position in its high word.
    case host::SB_THUMBPOSITION: case host::SB_THUMBTRACK: pos = host::HIWORD(wp); break;
    case host::SB_TOP: pos = 0; break;
    case host::SB_BOTTOM: pos = hi; break;
    // Other codes, such as the end of scrolling, change nothing and need no redraw.
    default: return;
  }
  pos = std::clamp(pos, 0, std::max(hi, 0));
  host::SetScrollPos(win, bar, pos, host::TRUE);
  (void)d;
  qqwsbf();
}

// BeginPaint and EndPaint must be called even when there is nothing to copy. They mark the window
// as up to date, and without them Windows would keep sending WM_PAINT.
void paint(DeviceState* d, host::HWND win) {
  WindowRecord* w = d->window;
  host::PAINTSTRUCT ps{};
  host::HDC dc = host::BeginPaint(win, &ps);
  if (dc && d->opengl) {
    gl_show(d);
  } else if (dc && w->backing) {
    for (const WindowSlot& s : w->slots)
      if (s.open && s.window == win) show_slot(s, dc);
    // A window whose slot has been given up is painted from its saved picture.
    for (int i = 0; i < d->saved_picture_count; ++i)
      if (d->saved_pictures[i] && d->saved_pictures[i]->window == win) show_saved(*d->saved_pictures[i], dc);
  }
  host::EndPaint(win, &ps);
}

// Draws the rubber-band line or rectangle straight on the window by inverting the pixels. Drawing
// it a second time at the same place restores them, so calls must come in pairs with unchanged
// coordinates between them.
void band(const WindowRecord* w, host::HWND win) {
  host::HDC dc = host::GetDC(win);
  if (!dc) return;
  const int old = host::SetROP2(dc, host::R2_NOT);
  if (w->input_mode == 6) {
    host::MoveToEx(dc, w->band_x0, w->band_y0, nullptr);
    host::LineTo(dc, w->band_x1, w->band_y1);
  } else {
    // The empty brush keeps the inside of the rectangle from being inverted too.
    host::HGDIOBJ brush = host::SelectObject(dc, host::GetStockObject(host::NULL_BRUSH));
    // The corners are sorted because the user may drag in any direction. Rectangle leaves out the
    // right and bottom edges, hence the 1 added to each.
    host::Rectangle(dc, std::min(w->band_x0, w->band_x1), std::min(w->band_y0, w->band_y1),
                    std::max(w->band_x0, w->band_x1) + 1, std::max(w->band_y0, w->band_y1) + 1);
    host::SelectObject(dc, brush);
  }
  host::SetROP2(dc, old);
  host::ReleaseDC(win, dc);
}

// Each axis is tested by itself. When the mouse leaves the picture sideways, x keeps its last
// valid value while y still follows.
void move_band_end(const DeviceState* d, WindowRecord* w, int x, int y) {
  if (x >= 0 && x < d->width) w->band_x1 = x;
  if (y >= 0 && y < d->height) w->band_y1 = y;
}

// Stores a point in the caller's arrays, or notes the overflow when they are full or absent. The
// input goes on in that case; collect passes the flag to the caller.
void append_point(WindowRecord* w, int x, int y) {
  if (w->input_count < w->input_limit && w->input_x && w->input_y) {
    w->input_x[w->input_count] = x;
    w->input_y[w->input_count] = y;
    ++w->input_count;
  } else {
    w->input_overflow = 1;
  }
}

// The mouse of the cursor input; false when the default handling applies.
bool mouse(DeviceState* d, host::HWND win, host::UINT message, host::LPARAM lp) {
  WindowRecord* w = d->window;
  if (!is_current(w, win)) return false;
  // These macros keep the sign. While the mouse is captured, positions left of or above the window
  // are negative.
  const int x = host::GET_X_LPARAM(lp), y = host::GET_Y_LPARAM(lp);
  const int mode = w->input_mode;
  if (message == host::WM_MOUSEMOVE) {
    if (mode) show_cursor(w->cursor_during);
    // A freehand curve starts with a press of the left button. Moves before it are not recorded,
    // as input_count is still 0.
    if (mode == 2 && w->input_count > 0) append_point(w, x, y);
    if ((mode == 5 || mode == 6) && w->band_active) {
      // The first call erases the band at its old end and the second draws it at the new one, so
      // the move has to stand between them.
      band(w, win);
      move_band_end(d, w, x, y);
      band(w, win);
    }
    return mode != 0;
  }
  if (message == host::WM_LBUTTONDOWN) {
    w->last_input = 5;
    switch (mode) {
      case 1: append_point(w, x, y); break;
      case 2:
        // Each new press restarts the curve.
        w->input_count = 0;
        append_point(w, x, y);
        break;
      case 3:
        if (w->input_x && w->input_y) {
          w->input_x[0] = x;
          w->input_y[0] = y;
        }
        restore_cursor(w);
        host::PostQuitMessage(0);
        break;
      case 4:
        host::PostQuitMessage(0);
        restore_cursor(w);
        break;
      case 5: case 6:
        w->band_x0 = w->band_x1 = x;
        w->band_y0 = w->band_y1 = y;
        w->band_active = 1;
        show_cursor(w->cursor_during);
        // The first drawing at the press gives the next move a band to erase.
        band(w, win);
        // The capture delivers the button release even when it happens outside the window; without
        // it the input would not end there.
        host::SetCapture(win);
        break;
      default: return false;
    }
    return true;
  }
  // Button up.
  if (mode == 2) {
    // The release ends the freehand input even if no press came before it.
    host::PostQuitMessage(0);
    restore_cursor(w);
    return true;
  }
  if ((mode == 5 || mode == 6) && w->band_active) {
    // Erases the last band before the end point moves. The coordinates stay in the window record,
    // where qqwcu5 and qqwcu6 read them after the loop.
    band(w, win);
    move_band_end(d, w, x, y);
    host::ReleaseCapture();
    restore_cursor(w);
    host::PostQuitMessage(0);
    w->band_active = 0;
    return true;
  }
  return false;
}

}  // namespace

// Converts scroll bar positions to pixel offsets into the bitmap. A slot that does not scroll or
// has no window gives 0 for both.
void scroll_offsets(const WindowSlot& s, int32_t* ox, int32_t* oy) {
  *ox = *oy = 0;
  if (!s.scroll || !s.window) return;
  const int bars[2] = {host::SB_HORZ, host::SB_VERT};
  const int64_t extra[2] = {int64_t{s.bitmap_width} - s.client_width, int64_t{s.bitmap_height} - s.client_height};
  int32_t* out[2] = {ox, oy};
  for (int i = 0; i < 2; ++i) {
    int lo = 0, hi = 0;
    const int pos = host::GetScrollPos(s.window, bars[i]);
    host::GetScrollRange(s.window, bars[i], &lo, &hi);
    if (hi == lo) continue;  // an empty range scrolls nothing
    // The position is scaled from the bar's range to the hidden part of the bitmap. With a bitmap
    // width of 1000, a client width of 600 and a range of 0 to 100, position 25 gives 25 * 400 /
    // 100 = 100 pixels. A bitmap smaller than the client area would give a negative value, which
    // is clamped to 0.
    const int64_t v = (int64_t{pos} - lo) * extra[i] / (int64_t{hi} - lo);
    *out[i] = static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
  }
}

void show_cursor(int32_t code) {
  const char* names[3] = {host::IDC_CROSS, host::IDC_ARROW, host::IDC_UPARROW};
  // Codes outside 1 to 3 leave the cursor as it is.
  if (code >= 1 && code <= 3) host::SetCursor(host::LoadCursorA(nullptr, names[code - 1]));
}

void restore_cursor(const WindowRecord* w) {
  // With cursor_during at 0 the input did not change the cursor, so there is nothing to put back.
  if (w->cursor_during != 0) show_cursor(w->cursor_after);
}

void message_loop() {
  host::MSG msg;
  // GetMessage gives 0 for WM_QUIT and -1 on an error, and the test ends the loop on both. The
  // handlers end a wait by posting the quit message.
  while (host::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    host::TranslateMessage(&msg);
    host::DispatchMessageA(&msg);
  }
}

void dispatch_pending() {
  if (!host::GetQueueStatus(host::QS_ALLINPUT)) return;
  host::MSG msg;
  while (host::PeekMessageA(&msg, nullptr, 0, 0, host::PM_REMOVE)) {
    host::TranslateMessage(&msg);
    host::DispatchMessageA(&msg);
  }
}

host::LRESULT HOST_CALLBACK window_procedure(host::HWND win, host::UINT message, host::WPARAM wp, host::LPARAM lp) {
  DeviceState* d = device_with_window();
  WindowRecord* w = d->window;
  switch (message) {
    case host::WM_CREATE:
      // The drawing surface is set up while the window is being created, and just when the library
      // itself is opening it. qqwfin clears the opening flag.
      if (!w->host_flag && w->opening) setup_surface(d, win);
      return 0;
    case host::WM_DESTROY:
      // Any wait on the current window ends with it, so that closing never
      // leaves a loop without a window to end it.
      if (is_current(w, win) && (w->waiting || w->page_wait || w->input_mode)) host::PostQuitMessage(0);
      return 0;
    case host::WM_SIZE: {
      // A minimised window has no useful client size, so its last size is kept.
      if (wp == host::SIZE_MINIMIZED) return 0;
      const int k = slot_of_window(w, win);
      if (k < 0) return 0;
      WindowSlot& s = w->slots[k];
      host::RECT r{0, 0, 0, 0};
      host::GetClientRect(win, &r);
      // The message can also arrive with the client size unchanged; the callback is prepared for a
      // real change only.
      if (r.right - r.left != s.last_client_width || r.bottom - r.top != s.last_client_height) {
        s.last_client_width = r.right - r.left;
        s.last_client_height = r.bottom - r.top;
        if (g_window_callback) {
          host::RECT wr{0, 0, 0, 0};
          host::GetWindowRect(win, &wr);
          s.window_x = wr.left + host::GetSystemMetrics(host::SM_CXFRAME);
          s.window_y = wr.top + host::GetSystemMetrics(host::SM_CYCAPTION) + host::GetSystemMetrics(host::SM_CYFRAME) - 1;
          // The slot number counts from 1, so 0 can mean that no resize is waiting. qqwwincb reads
          // it and sets it back to 0.
          d->window_callback_count = k + 1;
          if (w->waiting) w->resize_pending = 1;
        }
      }
      return 0;
    }
    case host::WM_EXITSIZEMOVE:
      // A resize during the wait of qqwfin is acted on once the user lets go of the border. It is
      // passed on as a right click, so that continue_handling decides from the pause mode whether
      // the wait ends.
      if (w->resize_pending) {
        host::SendMessageA(win, host::WM_RBUTTONUP, 0, 0);
        w->resize_pending = 0;
        return 0;
      }
      break;
    case host::WM_PAINT:
      paint(d, win);
      return 0;
    case host::WM_CLOSE: {
      const WindowSlot& main = w->slots[w->main_slot];
      // Closing the main window takes down everything; closing another one closes just its own
      // slot. qqwcls counts windows from 1.
      if (main.open && main.window == win) {
        teardown(d);
        return 0;
      }
      bool found = false;
      for (int k = 0; k < kSlots; ++k)
        if (w->slots[k].open && w->slots[k].window == win) {
          qqwcls(k + 1);
          found = true;
        }
      if (found) return 0;
      break;
    }
    case host::WM_KEYDOWN: {
      // Arrow keys produce no WM_CHAR, so their codes 1 to 4 are set here. They are stored even
      // without a running input, which lets qqwcu4 poll them.
      const host::UINT keys[5] = {host::VK_LEFT, host::VK_UP, host::VK_RIGHT, host::VK_DOWN, host::VK_ESCAPE};
      const int codes[5] = {1, 2, 3, 4, 27};
      for (int i = 0; i < 5; ++i)
        if (wp == keys[i] && is_current(w, win)) {
          w->last_input = codes[i];
          if (w->input_mode == 4) {
            host::PostQuitMessage(0);
            restore_cursor(w);
            return 0;
          }
        }
      // Continue key 1 is RETURN and 2 is ESC; 0 means no key, and higher values match none.
      // During an input the key belongs to that input and does not continue.
      if (w->continue_key && !w->input_mode) {
        if (w->continue_key == 1 && wp != host::VK_RETURN) break;
        if (w->continue_key == 2 && wp != host::VK_ESCAPE) break;
        if (w->continue_key > 2) break;
        continue_handling(d, win, true);
        return 0;
      }
      break;
    }
    case host::WM_CHAR:
      if (is_current(w, win)) {
        // Character codes share last_input with the arrow and button codes, and the latest one
        // wins.
        w->last_input = static_cast<int32_t>(wp);
        if (w->input_mode == 4) {
          host::PostQuitMessage(0);
          restore_cursor(w);
          return 0;
        }
      }
      break;
    case host::WM_HSCROLL:
    case host::WM_VSCROLL:
      scroll(d, win, message == host::WM_HSCROLL ? host::SB_HORZ : host::SB_VERT, wp);
      return 0;
    case host::WM_MOUSEMOVE:
    case host::WM_LBUTTONDOWN:
    case host::WM_LBUTTONUP:
      if (mouse(d, win, message, lp)) return 0;
      break;
    case host::WM_RBUTTONUP:
      continue_handling(d, win, false);
      return 0;
    default:
      break;
  }
  return host::DefWindowProcA(win, message, wp, lp);
}

}  // namespace tor::window

using namespace tor;
using namespace tor::window;

// Finishes the picture: it draws what is still waiting, shows the windows and then waits, closes
// them or leaves them open. The last digit of the code is the pause mode. The rest is the continue
// key, or for mode 4 a delay in milliseconds: 15 is mode 5 with RETURN, and 30004 waits 3 seconds.
TORAPI int TORCALL qqwfin(int code) {
  DeviceState* d = g_device;
  if (!d || !d->window) return 0;
  WindowRecord* w = d->window;
  // A negative pause code is taken as "do not wait", which can never hang.
  if (code < 0) code = 2;
  const int pause = code % 10;
  const int delay = pause == 4 ? code / 10 : 0;
  w->pause_mode = static_cast<uint8_t>(pause);
  // Limiting the value to 255 keeps a large code from wrapping round to 1 or 2 in eight bits and
  // enabling a key by accident.
  w->continue_key = pause == 4 ? 0 : static_cast<uint8_t>(std::min(code / 10, 255));
  // Draws the batched polyline before the flush and the copy to the windows, so the last line is
  // part of the picture.
  qqwdrw(0, 0, 3);
  raster::flush(d, 1);
  if (d->clipping && !d->opengl && g_metafile_active && w->dc) host::RestoreDC(w->dc, w->saved_dc);
  show_all(d);
  // The wait, the title and the Close item below all refer to the main window, so it is made
  // current first.
  if (w->current_slot != w->main_slot) qqwsel(w->main_slot + 1);
  if (w->window)
    host::EnableMenuItem(host::GetSystemMenu(w->window, host::FALSE), host::SC_CLOSE, host::MF_BYCOMMAND | host::MF_ENABLED);
  const WindowSlot& cur = w->slots[w->current_slot];
  if (!cur.user_title && !w->host_flag && w->window) {
    char title[160];
    // The limits grow from part to part within the 160 bytes, so a long title base cannot use up
    // the space of the window number and the hint.
    copy_bounded(title, title_base(d), 100);
    append_int(title, w->current_slot + 1, 110);
    // No hint is added when the call does not wait.
    if (code != 2) {
      if (pause == 4) {
        append_bounded(title, " / Delay time", 140);
        append_int(title, delay / 1000, 150);
        append_bounded(title, " seconds", 159);
      } else if (w->continue_key == 0) {
        if (pause != 5) append_bounded(title, " / Click MB2 to continue ...", 159);
      } else if (w->continue_key == 1) {
        append_bounded(title, pause == 5 ? " / Press RETURN to continue ..." : " / Click MB2 or RETURN to continue ...", 159);
      } else if (w->continue_key == 2) {
        append_bounded(title, pause == 5 ? " / Press ESC to continue ..." : " / Click MB2 or ESC to continue ...", 159);
      }
    }
    host::SetWindowTextA(w->window, title);
  }
  if (w->backing && w->host_flag)
    for (WindowSlot& s : w->slots)
      if (s.open && s.host) store_saved_picture(d, s);
  free_layer(d);
  w->opening = 0;
  if (pause != 2 && !w->host_flag) {
    w->waiting = 1;
    const WindowSlot& c = w->slots[w->current_slot];
    // A message loop is entered only with a visible, existing window. Without one the user could
    // do nothing to end it.
    const bool can_wait = c.open && c.window && host::IsWindow(c.window);
    if (pause == 3 || pause == 4 || !w->show || c.hidden || !can_wait) {
      // During the delay no messages are handled, so the window neither repaints nor reacts until
      // it is over.
      if (pause == 4 && w->show && !c.hidden && can_wait) host::Sleep(static_cast<host::DWORD>(delay));
      teardown(d);
      // The teardown's quit message ends the loop at once; nothing blocks.
      drain_until_quit();
    } else {
      message_loop();
    }
    // The loop may have ended by a teardown, so the device and its window are looked up again
    // rather than used through w.
    if (g_device && g_device->window) {
      g_device->window->waiting = 0;
      // 10 cannot come from a last digit, so continue_handling matches no pause mode and later
      // clicks do nothing.
      g_device->window->pause_mode = 10;
    }
    return 0;
  }
  // The windows stay open; the backing bitmaps stay selected, so that the
  // finished windows still repaint their pictures.
  for (WindowSlot& s : w->slots)
    if (s.open && !s.host) s.finished = 1;
  w->pause_mode = 10;
  return 0;
}

// Waits between two pages. page_wait tells continue_handling to end the loop without looking at
// the pause mode.
TORAPI int TORCALL qqwnnp() {
  DeviceState* d = g_device;
  if (!d || !d->window) return 0;
  WindowRecord* w = d->window;
  const int k = w->current_slot;
  if (w->window) set_slot_title(d, k, " / Click MB2 for next page ...", false);
  raster::flush(d, 1);
  // A window that is not shown cannot be clicked, so there is no wait.
  if (!w->show || w->slots[k].hidden || !w->window) return 0;
  host::InvalidateRect(w->window, nullptr, host::TRUE);
  // UpdateWindow paints at once instead of when the queue is next read, so the finished page is
  // visible before the wait starts.
  host::UpdateWindow(w->window);
  w->page_wait = 1;
  message_loop();
  // The window may have been closed during the wait, and then there is no title left to restore.
  if (!g_device || !g_device->window) return 0;
  w->page_wait = 0;
  if (w->slots[k].window) {
    if (w->slots[k].user_title)
      host::SetWindowTextA(w->slots[k].window, w->slots[k].user_title);
    else
      set_slot_title(d, k, "", false);
  }
  return 0;
}

// Brings the windows up to date with the memory bitmaps. It is also called after each scroll step.
TORAPI int TORCALL qqwsbf() {
  DeviceState* d = g_device;
  if (!d || !d->window) return 0;
  WindowRecord* w = d->window;
  bool any = d->saved_picture_count > 0;
  for (const WindowSlot& s : w->slots) any = any || s.open;
  if (!any) return 0;
  raster::flush(d, 1);
  if (host::GetQueueStatus(host::QS_ALLINPUT)) {
    bool painted = false;
    host::MSG msg;
    while (host::PeekMessageA(&msg, nullptr, 0, 0, host::PM_REMOVE)) {
      // The waiting messages are handled first. If a paint message was among them, the copy below
      // is skipped to save doing the work twice.
      painted = painted || msg.message == host::WM_PAINT;
      host::TranslateMessage(&msg);
      host::DispatchMessageA(&msg);
    }
    if (painted) return 0;
  }
  // A message handled above may have closed the windows, so the globals are tested again before d
  // is used.
  if (!g_device || !g_device->window) return 0;
  for (int i = 0; i < d->saved_picture_count; ++i)
    if (d->saved_pictures[i]) show_saved(*d->saved_pictures[i], nullptr);
  show_all(d);
  return 0;
}

TORAPI int TORCALL qqwque() {
  dispatch_pending();
  return 0;
}

TORAPI int TORCALL qqwmb2() {
  DeviceState* d = g_device;
  if (!d || !d->window || !d->window->initialised) return 0;
  WindowRecord* w = d->window;
  // Acts like a click of the right button. SendMessage runs the window procedure directly, so its
  // effect is complete on return.
  if (w->slots[w->current_slot].open && w->window) host::SendMessageA(w->window, host::WM_RBUTTONUP, 0, 0);
  return 0;
}

TORAPI int TORCALL qqwsetcb(tor_addr callback, int* flag) {
  // Any flag other than 1 leaves the present callback in place, whereas qqswincb clears its
  // callback in that case.
  if (flag && *flag == 1) g_set_callback = reinterpret_cast<void*>(callback);
  return 0;
}

TORAPI int TORCALL qqwprjcb(tor_addr a, tor_addr b) {
  // The stored pointer has no type. The cast must match the caller's signature and calling
  // convention, or the stack and the arguments would be wrong.
  if (g_set_callback) reinterpret_cast<SetCallback>(g_set_callback)(a, b);
  return 0;
}

TORAPI int TORCALL qqspiecb(tor_addr callback) {
  g_pie_callback = reinterpret_cast<void*>(callback);
  return 0;
}

TORAPI int TORCALL qqwpiecb(tor_addr a1, tor_addr a2, tor_addr a3, tor_addr a4, tor_addr a5, tor_addr a6, tor_addr a7,
                            tor_addr a8, tor_addr a9, tor_addr a10) {
  // The ten addresses are passed on unread, so the callback works directly on the caller's
  // variables.
  if (g_pie_callback) reinterpret_cast<PieCallback>(g_pie_callback)(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10);
  return 0;
}

TORAPI int TORCALL qqswincb(tor_addr callback, int* flag) {
  g_window_callback = flag && *flag == 1 ? reinterpret_cast<void*>(callback) : nullptr;
  return 0;
}

// Calls the window callback for a resize noted by WM_SIZE. It runs when the program asks for it,
// not inside the window procedure, and a later resize replaces one that has not been reported.
TORAPI int TORCALL qqwwincb() {
  DeviceState* d = g_device;
  if (!d || !g_window_callback || d->window_callback_count == 0 || !d->window) return 0;
  int n = d->window_callback_count;
  if (n < 1 || n > kSlots) return 0;
  // Cleared before the call, so a resize caused by the callback itself is noted anew and not wiped
  // out afterwards.
  d->window_callback_count = 0;
  WindowSlot& s = d->window->slots[n - 1];
  // The position and size are passed by address from the slot itself, so a callback that writes to
  // them changes the slot. The window number is a local copy.
  reinterpret_cast<WindowCallback>(g_window_callback)(&n, &s.window_x, &s.window_y, &s.last_client_width,
                                                     &s.last_client_height);
  return 0;
}
