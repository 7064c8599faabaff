// The window sub-record: its creation with the initial values, the pen
// and brush made in the current colour, and the process-wide objects that
// the device's memory contexts displaced.
#include <cstdlib>

#include "raster/raster.h"
#include "window/window.h"

namespace tor::window {

Displaced g_displaced = {nullptr, nullptr, nullptr, false};
bool g_metafile_active = false;

uint32_t pen_style_for(int32_t cap, int32_t join) {
  uint32_t style = host::PS_GEOMETRIC;
  style |= cap == 0 ? host::PS_ENDCAP_FLAT : cap == 1 ? host::PS_ENDCAP_ROUND : host::PS_ENDCAP_SQUARE;
  style |= join == 2 ? host::PS_JOIN_BEVEL : join == 1 ? host::PS_JOIN_ROUND : host::PS_JOIN_MITER;
  return style;
}

WindowRecord* create_window_record() {
  auto* w = static_cast<WindowRecord*>(std::calloc(1, sizeof(WindowRecord)));
  if (!w) return nullptr;
  w->pause_mode = 10;
  w->working_slot = -1;
  w->cursor_during = 1;
  w->cursor_after = 2;
  w->pen_style = pen_style_for(2, 2);
  install_hooks();
  return w;
}

DeviceState* device_with_window() {
  if (!g_device)
    g_device = allocate_device(nullptr, AllocMode::Window, create_window_record);
  else if (!g_device->window)
    allocate_device(g_device, AllocMode::AddWindow, create_window_record);
  // The defaults routine leaves the window's pen style alone.
  g_device->window->pen_style = pen_style_for(g_device->cap_style, g_device->join_style);
  return g_device;
}

host::HBRUSH solid_brush(const WindowRecord* w) { return host::CreateSolidBrush(w->colour_ref); }

void make_pen(DeviceState* d) {
  WindowRecord* w = d->window;
  if (!w || !w->dc) return;
  host::HPEN pen;
  if (d->line_width != 1) {
    const host::LOGBRUSH brush{host::BS_SOLID, w->colour_ref, 0};
    const int32_t width = d->line_width < 0 ? 0 : d->line_width;
    pen = host::ExtCreatePen(w->pen_style, static_cast<host::DWORD>(width), &brush, 0, nullptr);
  } else {
    pen = host::CreatePen(static_cast<int>(host::PS_SOLID), 1, w->colour_ref);
  }
  if (!pen) return;
  // The pen is shared by every slot's context: each gets the new one before
  // the old one is deleted, so that no context keeps a deleted pen.
  host::SelectObject(w->dc, pen);
  for (WindowSlot& s : w->slots)
    if (s.open && s.memory_dc && s.memory_dc != w->dc) host::SelectObject(s.memory_dc, pen);
  if (w->pen) host::DeleteObject(w->pen);
  w->pen = pen;
}

}  // namespace tor::window
