// The device option routine shared by every device (clip rectangle, line
// width, caps, joins, opacity, transparency, clipping, antialiasing, depth
// tolerance, blending rule) with the window device's own settings (host
// window, scroll bars, cursors), and the screen and window size query.
#include "raster/raster.h"
#include "tordll.h"
#include "window/window.h"

namespace tor::window {

namespace {

// Options that act on the window sub-record, and every read.
bool needs_window(int option, int set) {
  if (!set) return true;
  switch (option) {
    case 0: case 1: case 2: case 5: case 20:
    case 26: case 27: case 28: case 29: case 30: case 33:
      return true;
    default:
      return false;
  }
}

bool window_drawing(const DeviceState* d) { return (d->window_current || g_metafile_active) && d->window; }

void set_clip(DeviceState* d, int option, int32_t v) {
  if (option == 11 && !d->window_current) raster::flush(d, 0);
  int32_t* fields[4] = {&d->clip_left, &d->clip_top, &d->clip_right, &d->clip_bottom};
  *fields[option - 11] = v;
  if (d->window_current && d->window) {
    WindowRecord* w = d->window;
    w->slots[w->current_slot].clip[option - 11] = v;
  }
}

void set_line_width(DeviceState* d, int32_t v) {
  if (!d->window_current) raster::flush(d, 0);
  d->line_width = v;
  if (window_drawing(d)) {
    // OpenGL windows draw through GDI in this port, so one pen serves both.
    raster::flush(d, 1);
    make_pen(d);
  }
}

void set_cap_join(DeviceState* d, int option, int32_t v) {
  raster::flush(d, d->window_current ? 1 : 0);
  if (option == 27)
    d->cap_style = v;
  else
    d->join_style = v;
  // Kept in step with the styles whatever the device, for the next pen.
  if (d->window) d->window->pen_style = pen_style_for(d->cap_style, d->join_style);
}

void set_transparent(DeviceState* d, int32_t v) {
  d->transparent_colour = v;
  if (v == -1) return;
  const ColourValue c = decode_colour(v);
  if (c.is_rgb) {
    d->transparent_rgb[0] = c.r;
    d->transparent_rgb[1] = c.g;
    d->transparent_rgb[2] = c.b;
    // Index-form comparisons then match the nearest table colour.
    d->transparent_colour = raster::nearest_colour(d, c.r, c.g, c.b);
  } else {
    d->transparent_rgb[0] = d->red[c.index];
    d->transparent_rgb[1] = d->green[c.index];
    d->transparent_rgb[2] = d->blue[c.index];
  }
}

void set_clipping(DeviceState* d, int32_t v) {
  if (!d->window_current) raster::flush(d, 0);
  const uint8_t on = v != 1;
  if (!window_drawing(d)) {
    d->clipping = on;
    return;
  }
  WindowRecord* w = d->window;
  if (d->window_current) {
    raster::flush(d, 1);
    if (w->dc) {
      host::HRGN region = host::CreateRectRgn(d->clip_left, d->clip_top, d->clip_right + 1, d->clip_bottom + 1);
      if (region) {
        host::SelectClipRgn(w->dc, region);
        host::DeleteObject(region);
      }
    }
  } else if (w->dc) {
    if (d->clipping) host::RestoreDC(w->dc, w->saved_dc);
    if (v == 0) {
      w->saved_dc = host::SaveDC(w->dc);
      host::IntersectClipRect(w->dc, d->clip_left, d->clip_top, d->clip_right, d->clip_bottom);
    }
  }
  d->clipping = on;
}

void set_cursor_after(DeviceState* d, int32_t v) {
  WindowRecord* w = d->window;
  w->cursor_after = v;
  const char* names[3] = {host::IDC_CROSS, host::IDC_ARROW, host::IDC_UPARROW};
  if (v >= 1 && v <= 3 && w->window) {
    host::HCURSOR cursor = host::LoadCursorA(nullptr, names[v - 1]);
    host::SetClassLongA(w->window, host::GCL_HCURSOR, host::handle_to_int(cursor));
  }
}

void set_option(DeviceState* d, int option, int32_t v) {
  WindowRecord* w = d->window;
  switch (option) {
    case 0: w->host_flag = 0; w->host_value_flag = 0; break;
    case 1: w->host_window = host::int_to_handle<host::HWND>(v); w->host_flag = 1; break;
    case 2: w->host_value = v; w->host_value_flag = 1; break;
    case 3: d->bw_swap = static_cast<uint8_t>(v); break;
    case 5: w->scroll_option = static_cast<uint8_t>(v); break;
    case 11: case 12: case 13: case 14: set_clip(d, option, v); break;
    case 17: d->depth_tolerance = 0.00001f; break;
    case 18: d->depth_tolerance = 0.001f; break;
    case 19: d->opacity = static_cast<uint8_t>(v); break;
    case 20: w->cursor_during = v; break;
    case 21: d->blend_everywhere = static_cast<uint8_t>(1 - v); break;
    case 25: d->font_option = v; break;
    case 26: set_line_width(d, v); break;
    case 27: case 28: set_cap_join(d, option, v); break;
    case 30: set_cursor_after(d, v); break;
    case 32: set_transparent(d, v); break;
    case 33: set_clipping(d, v); break;
    case 34: d->antialias = static_cast<uint8_t>(v - 1); break;
    case 99:
      apply_defaults(d);
      if (w) w->pen_style = pen_style_for(d->cap_style, d->join_style);
      break;
    default: break;
  }
}

}  // namespace

}  // namespace tor::window

using namespace tor;
using namespace tor::window;

TORAPI int TORCALL qqwwid(int option, int* value, int set) {
  DeviceState* d = device_for_raster();
  if (needs_window(option, set) && !d->window) {
    // The sub-record is added without the defaults routine: a raster
    // caller's opacity or transparency set a moment ago stays as it is.
    d->window = create_window_record();
    if (!d->window) {
      host::MessageBoxA(nullptr, "Not enough memory for windows output", "torini", host::MB_OK);
      host::ExitProcess(0);
    }
    d->window->pen_style = pen_style_for(d->cap_style, d->join_style);
  }
  if (!value) return 0;
  if (!set) {
    *value = -1;
    if (option == 0) *value = host::handle_to_int(d->window->window);
    if (option == 2) *value = host::handle_to_int(d->window->bitmap);
    return 0;
  }
  set_option(d, option, *value);
  return 0;
}

TORAPI int TORCALL qqwwsc(int* a, int* b, int* c, int* m) {
  int32_t va = 0, vb = 0, vc = 0;  // c is left alone for modes 1 and 2 before a start
  const int mode = m ? *m : 0;
  DeviceState* d = g_device;
  const bool started = d && d->window && d->window->initialised;
  if (mode != 1 && mode != 2) {
    if (started) {
      va = d->screen_width;
      vb = d->screen_height;
      vc = d->display_depth;
    } else {
      host::HDC screen = host::GetDC(nullptr);
      va = host::GetDeviceCaps(screen, host::HORZRES);
      vb = host::GetDeviceCaps(screen, host::VERTRES);
      vc = host::GetDeviceCaps(screen, host::BITSPIXEL) * host::GetDeviceCaps(screen, host::PLANES);
      host::ReleaseDC(nullptr, screen);
    }
  } else if (started) {
    dispatch_pending();
    vc = 0;
    host::RECT r{0, 0, 0, 0};
    // The message dispatch may have ended the device.
    WindowRecord* w = g_device && g_device->window ? g_device->window : nullptr;
    if (w && w->window) {
      if (mode == 1 && host::GetClientRect(w->window, &r)) {
        va = r.right - r.left;
        vb = r.bottom - r.top;
      } else if (mode == 2 && host::GetWindowRect(w->window, &r)) {
        va = r.left;
        vb = r.top;
      }
    }
  }
  if (a) *a = va;
  if (b) *b = vb;
  if (c && (started || (mode != 1 && mode != 2))) *c = vc;
  return 0;
}
