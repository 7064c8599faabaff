// The window branches of the other subsystems, installed when a window
// sub-record is first made: the polyline flush, the image writers' row
// fetch, the depth rendering's pixels and blended groups, and the BDF
// glyph pixel, and the depth rendering's OpenGL calls.
#include <algorithm>

#include "depth/depth.h"
#include "fonts/bdf_font.h"
#include "images/output_frame.h"
#include "images/row_sink.h"
#include "raster/raster.h"
#include "tordll.h"
#include "window/gl.h"
#include "window/pixels.h"
#include "window/window.h"

namespace tor::window {

namespace {

// Reads d->window unchecked, so callers test it first.
bool has_copy(const DeviceState* d) { return d->window_image && d->window->pixel_copy; }

void set_pixel(DeviceState* d, int32_t x, int32_t y, host::COLORREF c) {
  if (d->window->dc) host::SetPixel(d->window->dc, x, y, c);
}

// With a pixel copy, only the copy is written; a point outside it, or a copy that cannot be
// accessed, is dropped without falling back to the device context.
void plot_rgb(DeviceState* d, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  if (!d || !d->window) return;
  if (has_copy(d)) {
    Access a;
    if (a.begin(d) && a.inside(x, y)) a.write_rgb(x, y, r, g, b);
    return;
  }
  set_pixel(d, x, y, host::RGB(r, g, b));
}

// False means the display has under 24 bits or there is no window. Otherwise the result is true,
// and a point outside the pixel copy reads as black.
bool read_rgb(DeviceState* d, int32_t x, int32_t y, uint8_t* r, uint8_t* g, uint8_t* b) {
  if (!d || !d->window || d->display_depth < 24) return false;
  uint8_t px[3] = {0, 0, 0};
  if (has_copy(d)) {
    Access a;
    int index;
    if (a.begin(d) && a.inside(x, y)) a.read(x, y, px, &index);
  } else if (d->window->dc) {
    const host::COLORREF c = host::GetPixel(d->window->dc, x, y);
    px[0] = host::GetRValue(c);
    px[1] = host::GetGValue(c);
    px[2] = host::GetBValue(c);
  }
  *r = px[0];
  *g = px[1];
  *b = px[2];
  return true;
}

// The pixel copy takes the index itself; the device context needs it resolved to a colour first.
void plot_index(DeviceState* d, int32_t x, int32_t y, uint8_t index) {
  if (!d || !d->window) return;
  if (has_copy(d)) {
    Access a;
    if (a.begin(d) && a.inside(x, y)) a.write_index(x, y, index);
    return;
  }
  // Palette displays hold the index's palette entry; in true colour the
  // palette copy is the colour table.
  const WindowRecord* w = d->window;
  const bool palette = w->palette_mode == 1 || w->palette_mode == 2;
  const host::PALETTEENTRY& e = w->palette_copy[palette ? palette_index(d, index) : index];
  set_pixel(d, x, y, host::RGB(e.peRed, e.peGreen, e.peBlue));
}

void clear(DeviceState*) { qqwers(); }

// Returns 0 when there is nothing to lay over and 1 when the pixels cannot be accessed. The edges
// are inclusive.
int lay_over(DeviceState* d, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!d || !d->window || !d->layer) return 0;
  if (d->opengl) return gl_lay_over(d, left, top, right, bottom);
  Access a;
  if (!a.begin(d)) return 1;
  const uint8_t background = d->white_background ? 255 : 0;
  const int32_t x0 = std::max(left, 0), y0 = std::max(top, 0);
  // Both sizes limit the loop: a.width and a.height bound the pixels read and written, while
  // d->width and d->height bound the layer, whose stride is d->width.
  const int32_t x1 = std::min({right, a.width - 1, d->width - 1}), y1 = std::min({bottom, a.height - 1, d->height - 1});
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      uint8_t* layer = d->layer + (static_cast<int64_t>(y) * d->width + x) * 4;
      // A layer pixel whose fourth byte is 0 leaves the window pixel as it is, and is skipped
      // before the slower read.
      if (layer[3] == 0) continue;
      uint8_t px[3];
      int index;
      a.read(x, y, px, &index);
      if (depth::layer_pixel(d, layer, &px[0], &px[1], &px[2], background)) a.write_rgb(x, y, px[0], px[1], px[2]);
    }
  a.end(true);
  return 0;
}

// Passes the record's stored colour through qqwclr again, so that the window draws with it.
void select_colour(DeviceState* d) {
  if (d) qqwclr(d->colour_value);
}

// Only SetPixel is given a colour here; the other two routes take it from the device state.
void bdf_pixel(DeviceState* d, int32_t x, int32_t y) {
  if (!d || !d->window) return;
  if (d->opengl)
    gl_glyph_pixel(d, x, y);
  else if (has_copy(d))
    direct_pixel(d, x, y);
  else
    set_pixel(d, x, y, d->window->colour_ref);
}

// The image readers hand their rows over as a caller would, in RGB form.
void reader_store(const uint8_t* rgb, int32_t x, int32_t y, int32_t n) {
  // The minus sign selects RGB triples, as in gl_store_row; n itself is a positive pixel count.
  // The cast is there because qqwrow takes a non-const pointer.
  qqwrow(const_cast<uint8_t*>(rgb), x, y, -n);
}
void reader_fetch(uint8_t* rgb, int32_t x, int32_t y, int32_t n) { qqwrdr(rgb, x, y, -n, 1); }

// Filled by position, so the order must follow the fields of depth::WindowHooks. The first six
// entries are defined above, the other six are the OpenGL routines from gl.h. It is handed over by
// address and therefore needs static storage.
const depth::WindowHooks kDepthHooks = {plot_rgb,     read_rgb,           plot_index,        clear,
                                        lay_over,     select_colour,      gl_depth,          gl_line3,
                                        gl_vertices2, gl_shaded_triangle, gl_index_triangle, gl_blend};

}  // namespace

void install_hooks() {
  raster::set_window_flush(flush_points);
  images::set_window_fetch(window_fetch);
  set_window_rows(reader_store, reader_fetch);
  depth::set_window_hooks(&kDepthHooks);
  set_bdf_window_pixel(bdf_pixel);
}

}  // namespace tor::window
