// What the depth rendering shares with the window device: the window's part
// of each depth routine is one hook call (pixels of lines and spans, the
// window clear, laying a blended group over the window, the OpenGL calls),
// and the layer rule and depth test that every device uses.
#pragma once

#include <cstdint>

#include "frame/device_state.h"

namespace tor::depth {

// Device codes of 100 or less draw on the window device.
inline bool is_window_code(int device) { return device <= 100; }

// The window device's part. Any hook may be null (no window device yet):
// the routine then draws nothing on the window.
struct WindowHooks {
  // One pixel of a depth-tested line or shaded span, in its final colour:
  // the window writes it for its display (24/32-bit bitmap bytes, SetPixel
  // on 16 bits, palette entry of the nearest colour on 8 bits or less).
  void (*plot_rgb)(DeviceState* d, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);
  // The pixel's present colour, for per-pixel blending; false on displays
  // that cannot blend (fewer than 24 bits).
  bool (*read_rgb)(DeviceState* d, int32_t x, int32_t y, uint8_t* r, uint8_t* g, uint8_t* b);
  // One pixel of an index-interpolated span: the table colour, or the
  // palette entry of the index on 8-bit displays.
  void (*plot_index)(DeviceState* d, int32_t x, int32_t y, uint8_t index);
  // Depth buffer mode 3 on the window: clear to the background.
  void (*clear)(DeviceState* d);
  // Lays the layer's box (inclusive) over the window with layer_pixel();
  // returns 0, or 1 when a bitmap or row buffer cannot be made.
  int (*lay_over)(DeviceState* d, int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Selects the stored colour value again (the window's colour routine).
  void (*select_colour)(DeviceState* d);
  // OpenGL, coordinates already flipped (y = (height - 1) - y): the depth
  // buffer modes 0 to 3; a depth-tested line strip in a colour value (the
  // window's colour routine selects it); a point (n = 1) or line strip
  // (n = 2) of 2D vertices; a triangle with a colour per vertex, alpha < 0
  // meaning glColor3f; an index-coloured triangle of integer vertices with
  // colour values; blending on or off.
  void (*gl_depth)(DeviceState* d, int mode);
  void (*gl_line3)(DeviceState* d, int32_t colour, const float* x, const float* y, const float* z);
  void (*gl_vertices2)(DeviceState* d, int n, const float* x, const float* y);
  void (*gl_triangle)(DeviceState* d, const float* x, const float* y, const float* z, const float* r,
                      const float* g, const float* b, float alpha);
  void (*gl_index_triangle)(DeviceState* d, const int32_t* x, const int32_t* y, const int32_t* colours);
  void (*gl_blend)(DeviceState* d, bool on);
};

// Installed by the window device when it starts; null restores none.
void set_window_hooks(const WindowHooks* hooks);
const WindowHooks* window_hooks();

// The laying-over rule for one layer pixel over a picture pixel (red,
// green, blue at pr, pg, pb). Clears the layer pixel's alpha. Returns the
// layer alpha (0: nothing happened). `background` is the background byte.
uint8_t layer_pixel(const DeviceState* d, uint8_t* layer, uint8_t* pr, uint8_t* pg, uint8_t* pb,
                    uint8_t background);

// True while a blended group draws into a layer that this code made for
// the present picture size (also on the window device, which has no
// raster of its own).
bool drawing_into_layer(const DeviceState* d);

// The depth buffer cell of (x, y), or null when there is none for it (depth
// testing off, or a buffer made for another picture size).
float* depth_cell(const DeviceState* d, int32_t x, int32_t y);

}  // namespace tor::depth
