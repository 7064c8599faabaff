// Creation, defaults and colour decoding of the process-wide device state.
#include "frame/device_state.h"

#include <cstdlib>
#include <cstring>

#include "host/host.h"

namespace tor {

DeviceState* g_device = nullptr;
void* g_module = nullptr;
void* g_set_callback = nullptr;
void* g_pie_callback = nullptr;
void* g_window_callback = nullptr;

namespace {

[[noreturn]] void out_of_memory() {
  host::MessageBoxA(nullptr, "Not enough memory for windows output", "torini", host::MB_OK);
  host::ExitProcess(0);
}

}  // namespace

void apply_defaults(DeviceState* d) {
  if (!d) return;
  d->bw_swap = 0;
  d->charset = 0;
  d->depth_tolerance = 0.001f;
  d->window_callback_count = 0;
  d->blend_everywhere = 1;
  d->transparent_colour = -1;
  d->opacity = 255;
  g_set_callback = nullptr;
  g_pie_callback = nullptr;
  g_window_callback = nullptr;
  d->line_width = 1;
  d->cap_style = 2;
  d->join_style = 2;
}

DeviceState* allocate_device(DeviceState* current, AllocMode mode, WindowRecord* (*create_window)()) {
  DeviceState* d = current;
  if (mode == AllocMode::Window || mode == AllocMode::NoWindow) {
    // Zeroed memory: every field the allocator must clear, and no stale
    // pointers in the ones it leaves unset.
    d = static_cast<DeviceState*>(std::calloc(1, sizeof(DeviceState)));
    if (!d) out_of_memory();
  }
  if (mode == AllocMode::Window || mode == AllocMode::AddWindow) {
    d->window = create_window ? create_window() : nullptr;
    if (!d->window) out_of_memory();
  }
  apply_defaults(d);
  return d;
}

DeviceState* device_for_raster() {
  if (!g_device) g_device = allocate_device(nullptr, AllocMode::NoWindow);
  return g_device;
}

ColourValue decode_colour(int32_t value) {
  ColourValue c{};
  uint32_t v = static_cast<uint32_t>(value);
  if ((v >> 24) == 1) {
    c.is_rgb = true;
    c.r = v & 255;
    c.g = (v >> 8) & 255;
    c.b = (v >> 16) & 255;
  } else {
    // The low byte is the remainder modulo 256, also for negative values.
    c.index = v & 255;
  }
  return c;
}

}  // namespace tor
