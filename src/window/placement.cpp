// Window placement and drawing surfaces: the default size from the page's
// aspect ratio, the caller's size cut to the screen, the default position
// by window code and position mode, and the GDI drawing surface (memory
// context, backing bitmap, pen, palette, font) of a new window.
#include <algorithm>
#include <cmath>

#include "frame/text.h"
#include "tordll.h"
#include "window/gl.h"
#include "window/window.h"

namespace tor::window {

// Sizes and places a new window, then gives it a surface to draw on. Widths and heights are those
// of the client area, while positions are those of the outer frame, so the sizing and position
// routines all add the same frame metrics, which are zero for a borderless window. setup_surface
// then chooses between a memory context with a backing bitmap and the window's own context, and
// records it in both the window record and the current slot.
FrameMetrics frame_metrics(const WindowRecord* w) {
  if (w->border_mode) return {0, 0, 0};
  FrameMetrics m{host::GetSystemMetrics(host::SM_CXFRAME), host::GetSystemMetrics(host::SM_CYFRAME),
                 host::GetSystemMetrics(host::SM_CYCAPTION)};
  if (m.cy == 23) m.cy = 22;  // the classic caption height of the layouts callers rely on
  return m;
}

void default_size(const DeviceState* d, int code, double page_w, double page_h, int* width, int* height) {
  const FrameMetrics m = frame_metrics(d->window);
  const int sw = d->screen_width, sh = d->screen_height;
  // A page without a usable size is taken as square.
  page_w = std::fabs(page_w);
  page_h = std::fabs(page_h);
  const double a = page_w > 0 && page_h > 0 ? page_w / page_h : 1.0;
  // The longer page side sets the size and the other follows from the ratio. On a 1920 by 1080
  // screen a 21 by 29.7 page gets height 720 and width 509; code 80 fills the screen side instead.
  if (page_w <= page_h) {
    *height = code == 80 ? sh - m.cy - 2 * m.fy : static_cast<int>(2.0 * sh / 3.0);
    *width = static_cast<int>(*height * a + 0.5);
  } else {
    *width = code == 80 ? sw - 2 * m.fx : static_cast<int>(2.0 * sw / 3.0);
    *height = static_cast<int>(*width / a + 0.5);
  }
  *width = std::max(*width, 1);
  *height = std::max(*height, 1);
}

// Each side is cut by itself, so the aspect ratio may change. With a frame of 8, a width of 1920
// on a 1920 screen becomes 1904.
void cut_to_screen(const DeviceState* d, int* width, int* height) {
  const FrameMetrics m = frame_metrics(d->window);
  if (*width + 2 * m.fx > d->screen_width) *width = d->screen_width - 2 * m.fx;
  if (*height + 2 * m.fy + m.cy > d->screen_height) *height = d->screen_height - 2 * m.fy - m.cy;
  *width = std::max(*width, 1);
  *height = std::max(*height, 1);
}

// Position mode 0 lets the window code choose the place. Modes 1, 2, 4 and 5 mean lower right,
// upper right, lower left and centre; any other value means upper left.
void default_position(const DeviceState* d, int code, int w, int h, int* px, int* py) {
  const FrameMetrics m = frame_metrics(d->window);
  const int sw = d->screen_width, sh = d->screen_height;
  const int pm = d->window->position_mode;
  // Codes 77 to 79 step down and right by sixteenths of the screen: code 78 on a width of 1920
  // starts 240 pixels in, plus the frame.
  const bool cascade = pm == 0 && code >= 77 && code <= 79;
  int x, y;
  if (pm == 0 && (code == 72 || code == 73 || code == 80 || code == 81))
    x = sw - w - 2 * m.fx;
  else if (pm == 1 || pm == 2)
    x = sw - w - 2 * m.fx;
  else if ((code == 76 && pm == 0) || pm == 5)
    x = (sw - w) / 2 - m.fx;
  else if (cascade)
    x = m.fx + static_cast<int>(static_cast<int64_t>(code - 76) * sw / 16);
  else
    x = 0;
  if (pm == 0 && (code == 72 || code == 75 || code == 80 || code == 81))
    y = sh - h - 2 * m.fy - m.cy;
  else if (pm == 1 || pm == 4)
    y = sh - h - 2 * m.fy - m.cy;
  else if ((code == 76 && pm == 0) || pm == 5)
    y = (sh - h) / 2 - m.fy - m.cy / 2;
  else if (cascade)
    y = m.cy + m.fy + static_cast<int>(static_cast<int64_t>(code - 76) * sh / 16) - 1;
  else
    y = 0;
  *px = std::max(x, 0);
  *py = std::max(y, 0);
}

void setup_surface(DeviceState* d, host::HWND win) {
  WindowRecord* w = d->window;
  WindowSlot& s = w->slots[w->current_slot];
  host::RECT r{0, 0, 0, 0};
  host::GetClientRect(win, &r);
  const int cw = r.right - r.left, ch = r.bottom - r.top;
  int bw = cw, bh = ch;
  // A host window with scrolling needs the whole page in the bitmap: a page 2000 wide in a client
  // area of 800 gets 2000.
  if (w->host_flag && w->scroll_option) {
    bw = std::max(d->width, cw);
    bh = std::max(d->height, ch);
  }
  host::HDC window_dc = host::GetDC(win);
  if (!window_dc) return;
  host::POINT size{cw, ch};
  host::DPtoLP(window_dc, &size, 1);
  w->client_width = s.client_width = size.x;
  w->client_height = s.client_height = size.y;
  // OpenGL windows need only the client size recorded above, so they get no GDI surface.
  if (d->opengl) {
    host::ReleaseDC(win, window_dc);
    return;
  }
  host::HDC dc;
  host::HGDIOBJ old_bitmap = nullptr;
  if (w->backing) {
    host::HBITMAP bitmap = host::CreateCompatibleBitmap(window_dc, std::max(bw, 1), std::max(bh, 1));
    dc = bitmap ? host::CreateCompatibleDC(window_dc) : nullptr;
    if (!dc) {
      if (bitmap) host::DeleteObject(bitmap);
      host::ReleaseDC(win, window_dc);
      host::MessageBoxA(nullptr, "Cannot create Bitmap", "torini", host::MB_OK);
      host::PostQuitMessage(0);
      return;
    }
    w->bitmap = s.bitmap = bitmap;
    s.bitmap_width = bw;
    s.bitmap_height = bh;
    old_bitmap = host::SelectObject(dc, bitmap);
    s.window_dc = 0;
  } else {
    dc = window_dc;
    // Marks that the slot's context is the window's own and not a memory context.
    s.window_dc = 1;
  }
  w->dc = dc;
  if (w->font_flag && w->font) {
    host::SelectObject(dc, w->font);
    host::SetBkMode(dc, host::TRANSPARENT);
  }
  host::HGDIOBJ old_pen = w->pen ? host::SelectObject(dc, w->pen) : nullptr;
  host::HGDIOBJ old_palette = nullptr;
  if ((w->palette_mode == 1 || w->palette_mode == 2) && w->palette)
    old_palette = host::SelectPalette(dc, w->palette, host::TRUE);
  host::SetMapMode(dc, host::GetMapMode(window_dc));
  s.memory_dc = dc;
  // Only the first surface records the objects it displaced; later ones must not overwrite them.
  if (!g_displaced.saved) {
    g_displaced.pen = old_pen;
    g_displaced.bitmap = old_bitmap;
    g_displaced.palette = old_palette;
    g_displaced.saved = true;
    if (w->palette_mode != 3) {
      host::SetSystemPaletteUse(dc, host::SYSPAL_NOSTATIC);
      host::SetSystemPaletteUse(dc, host::SYSPAL_STATIC);
      host::RealizePalette(dc);
    }
  }
  // A host window's present contents are copied in so that drawing goes on top of them; other
  // windows start filled with colour 0. Only here is the window's context released, because
  // without a backing bitmap it stays in use for drawing.
  if (w->backing) {
    if (w->host_flag)
      host::BitBlt(dc, 0, 0, cw, ch, window_dc, 0, 0, host::SRCCOPY);
    else
      qqwfll(0, 0, bw, bh, 0);
    host::ReleaseDC(win, window_dc);
  }
}

}  // namespace tor::window
