// The pixel side of the depth routines: one target that writes either into
// the raster device's drawing target or, through the window hooks, onto
// the window, so that the line and span algorithms exist once.
#pragma once

#include <cstdint>
#include <cstring>

#include "depth/depth.h"
#include "raster/raster.h"

namespace tor::depth {

struct PixelTarget {
  DeviceState* d = nullptr;
  const WindowHooks* hooks = nullptr;  // window device; null for the raster
  uint8_t* pixels = nullptr;
  int32_t stride = 0;
  bool true_colour = false;
  raster::ClipRect clip{0, 0, -1, -1};  // clip rectangle within the surface
  uint8_t rgba[4] = {};
  uint8_t index = 0;
  // Last nearest-colour search, reused while the colour repeats.
  int32_t cached_rgb = -1;
  uint8_t cached_index = 0;

  bool can_blend() const { return hooks ? hooks->read_rgb != nullptr : true_colour; }

  uint8_t nearest(uint8_t r, uint8_t g, uint8_t b) {
    int32_t key = r | (g << 8) | (b << 16);
    if (key != cached_rgb) {
      cached_rgb = key;
      cached_index = static_cast<uint8_t>(raster::nearest_colour(d, r, g, b));
    }
    return cached_index;
  }

  void set_colour(uint8_t r, uint8_t g, uint8_t b) {
    rgba[0] = r;
    rgba[1] = g;
    rgba[2] = b;
    rgba[3] = d->opacity;
    if (!hooks && !true_colour) index = nearest(r, g, b);
  }

  // The colour of set_colour(); (x, y) inside clip.
  void plot(int32_t x, int32_t y) {
    if (hooks) {
      if (hooks->plot_rgb) hooks->plot_rgb(d, x, y, rgba[0], rgba[1], rgba[2]);
      return;
    }
    uint8_t* p = pixels + static_cast<intptr_t>(y) * stride;
    if (true_colour)
      std::memcpy(p + 4 * static_cast<intptr_t>(x), rgba, 4);
    else
      p[x] = index;
  }

  void plot_rgb(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
    if (hooks) {
      if (hooks->plot_rgb) hooks->plot_rgb(d, x, y, r, g, b);
      return;
    }
    uint8_t* p = pixels + static_cast<intptr_t>(y) * stride;
    if (true_colour) {
      p += 4 * static_cast<intptr_t>(x);
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = d->opacity;
    } else {
      p[x] = nearest(r, g, b);
    }
  }

  bool read_rgb(int32_t x, int32_t y, uint8_t* r, uint8_t* g, uint8_t* b) {
    if (hooks) return hooks->read_rgb && hooks->read_rgb(d, x, y, r, g, b);
    if (!true_colour) return false;
    const uint8_t* p = pixels + static_cast<intptr_t>(y) * stride + 4 * static_cast<intptr_t>(x);
    *r = p[0];
    *g = p[1];
    *b = p[2];
    return true;
  }

  void plot_index(int32_t x, int32_t y, uint8_t i) {
    if (hooks) {
      if (hooks->plot_index) hooks->plot_index(d, x, y, i);
      return;
    }
    uint8_t* p = pixels + static_cast<intptr_t>(y) * stride;
    if (true_colour) {
      p += 4 * static_cast<intptr_t>(x);
      p[0] = d->red[i];
      p[1] = d->green[i];
      p[2] = d->blue[i];
      p[3] = d->opacity;
    } else {
      p[x] = i;
    }
  }
};

// The target for a device code; false when there is nothing to draw on (no
// raster, or no window device for a window code).
inline bool open_target(DeviceState* d, int device, PixelTarget* t) {
  t->d = d;
  if (is_window_code(device)) {
    t->hooks = window_hooks();
    if (!t->hooks || d->width <= 0 || d->height <= 0) return false;
    t->clip = raster::ClipRect{d->clip_left < 0 ? 0 : d->clip_left, d->clip_top < 0 ? 0 : d->clip_top,
                               d->clip_right > d->width - 1 ? d->width - 1 : d->clip_right,
                               d->clip_bottom > d->height - 1 ? d->height - 1 : d->clip_bottom};
    return !t->clip.empty();
  }
  raster::Canvas c;
  if (raster::make_canvas(d, &c)) {
    t->pixels = c.pixels;
    t->stride = c.stride;
    t->true_colour = c.true_colour;
    t->clip = c.safe;
    return !t->clip.empty();
  }
  // A blended group on the window device draws into its layer.
  if (!drawing_into_layer(d)) return false;
  t->pixels = d->target;
  t->stride = d->row_stride;
  t->true_colour = d->true_colour;
  t->clip = raster::ClipRect{d->clip_left < 0 ? 0 : d->clip_left, d->clip_top < 0 ? 0 : d->clip_top,
                             d->clip_right > d->width - 1 ? d->width - 1 : d->clip_right,
                             d->clip_bottom > d->height - 1 ? d->height - 1 : d->clip_bottom};
  return !t->clip.empty();
}

}  // namespace tor::depth
