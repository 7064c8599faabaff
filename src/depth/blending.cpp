// Blended groups: between a start and an end everything the raster routines
// draw lands in a layer of 4-byte pixels, which is then laid over the
// picture with its alpha. Also the switch for per-pixel blending.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "depth/depth.h"
#include "raster/raster.h"
#include "tordll.h"

#include "depth/fp.h"

namespace tor::depth {

namespace {

// The layer this code made and its size: a layer made for a larger
// picture is reused, one too small for the present picture is replaced.
const uint8_t* g_layer = nullptr;
int64_t g_layer_bytes = 0;

// Floor of v / 256: the shift of a signed product rounds toward minus
// infinity.
inline int32_t shift8(int32_t v) { return v >= 0 ? v >> 8 : -((-v + 255) >> 8); }

inline uint8_t mix(uint8_t p, uint8_t l, int32_t a) {
  return static_cast<uint8_t>(p + shift8((a + 1) * (static_cast<int32_t>(l) - p)));
}

struct Box {
  int32_t left, top, right, bottom;
};

// Smallest box holding every layer pixel whose alpha is not 0.
bool layer_box(const DeviceState* d, Box* box) {
  const int32_t w = d->width, h = d->height;
  const intptr_t stride = 4 * static_cast<intptr_t>(w);
  int32_t left = w, top = h, right = -1, bottom = -1;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = d->layer + y * stride;
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < w; ++x)
      if (row[4 * x + 3]) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    if (top == h) top = y;
    bottom = y;
    if (first < left) left = first;
    if (last > right) right = last;
  }
  if (right < 0) return false;
  *box = Box{left, top, right, bottom};
  return true;
}

// The raster device: the rule on the raster's red, green and blue; the
// raster's alpha takes the layer's.
void lay_over_raster(DeviceState* d, const Box& b) {
  const uint8_t background = raster::background_byte(d);
  const intptr_t stride = 4 * static_cast<intptr_t>(d->width);
  for (int32_t y = b.top; y <= b.bottom; ++y) {
    uint8_t* l = d->layer + y * stride + 4 * static_cast<intptr_t>(b.left);
    uint8_t* p = d->raster + y * stride + 4 * static_cast<intptr_t>(b.left);
    for (int32_t x = b.left; x <= b.right; ++x, l += 4, p += 4) {
      uint8_t a = layer_pixel(d, l, p, p + 1, p + 2, background);
      if (a) p[3] = a;
    }
  }
}

// An indexed raster has no alpha to lay over with: the group's layer holds
// colour indices, and every index other than 0 (the background) is copied.
void lay_over_indexed(DeviceState* d) {
  const int64_t n = static_cast<int64_t>(d->row_stride) * d->height;
  for (int64_t i = 0; i < n; ++i)
    if (d->layer[i]) {
      d->raster[i] = d->layer[i];
      d->layer[i] = 0;
    }
}

int lay_over(DeviceState* d) {
  if (!d->layer || d->layer != g_layer || d->width <= 0 || d->height <= 0) return 0;
  const int64_t pixels = static_cast<int64_t>(d->width) * d->height;
  if (g_layer_bytes < (d->true_colour || d->window_current ? 4 : 1) * pixels) return 0;
  if (!d->window_current && !d->opengl) {
    if (!d->raster) return 0;
    if (!d->true_colour) {
      lay_over_indexed(d);
      return 0;
    }
  }
  Box box;
  if (!layer_box(d, &box)) return 0;
  if (!d->window_current && !d->opengl) {
    lay_over_raster(d, box);
    return 0;
  }
  const WindowHooks* h = window_hooks();
  if (h && h->lay_over) return h->lay_over(d, box.left, box.top, box.right, box.bottom);
  // No window to lay over: the group is dropped, and the layer left empty
  // for the next one.
  const intptr_t stride = 4 * static_cast<intptr_t>(d->width);
  for (int32_t y = box.top; y <= box.bottom; ++y)
    for (int32_t x = box.left; x <= box.right; ++x) d->layer[y * stride + 4 * x + 3] = 0;
  return 0;
}

int start_group(DeviceState* d, int* status) {
  raster::flush(d, d->window_current ? 1 : 0);
  // A layer this code did not make, or one made for a smaller picture, is
  // replaced rather than overrun.
  const int64_t pixels = static_cast<int64_t>(d->width) * d->height;
  const int64_t needed = d->window_current ? 4 * pixels : int64_t{d->row_stride} * d->height;
  if (d->layer && (d->layer != g_layer || g_layer_bytes < needed)) {
    std::free(d->layer);
    d->layer = nullptr;
  }
  if (!d->layer) {
    if (d->window_current) {
      // The raster routines then draw into the layer in 4-byte pixels.
      d->row_stride = 4 * d->width;
      d->true_colour = 1;
    }
    const int64_t bytes = static_cast<int64_t>(d->row_stride) * d->height;
    uint8_t* layer = bytes > 0 && static_cast<uint64_t>(bytes) <= SIZE_MAX
                         ? static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1))
                         : nullptr;
    if (!layer) {
      *status = 1;
      return 1;
    }
    d->layer = layer;
    g_layer = layer;
    g_layer_bytes = bytes;
  }
  // An existing layer is reused without clearing: laying over leaves every
  // alpha at 0.
  if (d->window_current) qqvclr(d->colour_value);
  d->target = d->layer;
  // Groups do not nest; a second start keeps the state to return to, so
  // that the end does not leave the device in group state for good.
  if (d->buffer_state != 2) d->saved_buffer_state = d->buffer_state;
  d->buffer_state = 2;
  return 0;
}

void end_group(DeviceState* d, int* status) {
  raster::flush(d, 0);
  // An end without a start changes nothing but the flush.
  if (d->buffer_state != 2) return;
  *status = lay_over(d);
  d->target = d->raster;
  d->buffer_state = d->saved_buffer_state;
  if (d->window_current) {
    const WindowHooks* h = window_hooks();
    if (h && h->select_colour) h->select_colour(d);
  }
}

}  // namespace

bool drawing_into_layer(const DeviceState* d) {
  if (!d || d->buffer_state != 2 || !d->layer || d->target != d->layer || d->layer != g_layer) return false;
  if (d->width <= 0 || d->height <= 0) return false;
  return g_layer_bytes >= static_cast<int64_t>(d->row_stride) * d->height &&
         d->row_stride == (d->true_colour ? 4 : 1) * d->width;
}

uint8_t layer_pixel(const DeviceState* d, uint8_t* layer, uint8_t* pr, uint8_t* pg, uint8_t* pb,
                    uint8_t background) {
  const uint8_t a = layer[3];
  if (a == 0) return 0;
  if (a == 255 || (!d->blend_everywhere && *pr == background && *pg == background && *pb == background)) {
    *pr = layer[0];
    *pg = layer[1];
    *pb = layer[2];
  } else {
    *pr = mix(*pr, layer[0], a);
    *pg = mix(*pg, layer[1], a);
    *pb = mix(*pb, layer[2], a);
  }
  layer[3] = 0;
  return a;
}

}  // namespace tor::depth

TORAPI int TORCALL qqwabl(int mode, int* status) {
  int local = 0;
  if (!status) status = &local;
  tor::DeviceState* d = tor::g_device;
  if (mode >= 1 && mode <= 4) *status = 0;
  if (!d) return mode == 1 ? (*status = 1) : 0;
  const tor::depth::WindowHooks* h = tor::depth::window_hooks();
  switch (mode) {
    case 1:
      return tor::depth::start_group(d, status);
    case 2:
      tor::depth::end_group(d, status);
      return 0;
    case 3:
      d->blending = 1;
      if (d->opengl && h && h->gl_blend) h->gl_blend(d, true);
      return 0;
    case 4:
      d->blending = 0;
      if (d->opengl && h && h->gl_blend) h->gl_blend(d, false);
      return 0;
    default:
      return 0;
  }
}
