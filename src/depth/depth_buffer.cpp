// The software depth buffer and the depth-tested line. Depth values are the
// caller's z (smaller is nearer); the buffer is reset to 2.0, the far value.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "depth/depth.h"
#include "depth/pixels.h"
#include "raster/raster.h"
#include "tordll.h"

#include "depth/fp.h"

namespace tor::depth {

namespace {

const WindowHooks* g_hooks = nullptr;
// The picture size the buffer was made for, so that a later change of size
// (a crop, a new raster) never indexes past it.
int32_t g_depth_width = 0, g_depth_height = 0;

constexpr float kFar = 2.0f;

void fill_far(DeviceState* d) {
  int64_t n = static_cast<int64_t>(g_depth_width) * g_depth_height;
  for (int64_t i = 0; i < n; ++i) d->depth_buffer[i] = kFar;
}

}  // namespace

void set_window_hooks(const WindowHooks* hooks) { g_hooks = hooks; }
const WindowHooks* window_hooks() { return g_hooks; }

float* depth_cell(const DeviceState* d, int32_t x, int32_t y) {
  if (!d->depth_on || !d->depth_buffer) return nullptr;
  if (x < 0 || y < 0 || x >= g_depth_width || y >= g_depth_height) return nullptr;
  return d->depth_buffer + static_cast<intptr_t>(y) * g_depth_width + x;
}

// Software buffer modes; the OpenGL context has a buffer of its own.
int depth_buffer_mode(DeviceState* d, int mode, int device) {
  if (d->opengl && d->buffer_state != 2) {
    if (mode == 0) d->depth_on = 1;
    if (mode == 1) d->depth_on = 0;
    if (g_hooks && g_hooks->gl_depth && mode >= 0 && mode <= 3) g_hooks->gl_depth(d, mode);
    return 0;
  }
  switch (mode) {
    case 0: {
      if (d->depth_on) return 2;
      int64_t n = static_cast<int64_t>(d->width) * d->height;
      if (d->width <= 0 || d->height <= 0 || static_cast<uint64_t>(n) > SIZE_MAX / sizeof(float)) return 1;
      float* buffer = static_cast<float*>(std::malloc(static_cast<size_t>(n) * sizeof(float)));
      if (!buffer) return 1;
      d->depth_buffer = buffer;
      g_depth_width = d->width;
      g_depth_height = d->height;
      d->depth_on = 1;
      fill_far(d);
      return 0;
    }
    case 1:
      if (!d->depth_on) return 2;
      std::free(d->depth_buffer);
      d->depth_buffer = nullptr;
      d->depth_on = 0;
      g_depth_width = g_depth_height = 0;
      return 0;
    case 2:
      if (!d->depth_on) return 2;
      if (d->depth_buffer) fill_far(d);
      return 0;
    case 3:
      if (!d->depth_on) return 2;
      if (!is_window_code(device)) {
        // As the raster's own clear: pending lines first, so that they do
        // not land on the cleared picture later.
        if (raster::has_raster(d)) {
          raster::flush(d, 0);
          raster::fill_background(d, d->target, static_cast<int64_t>(d->row_stride) * d->height);
        }
      } else if (g_hooks && g_hooks->clear) {
        g_hooks->clear(d);
      }
      return 0;
    default:
      return 0;
  }
}

namespace {

// Rows (or columns) of a line walked from `first` to `last` with x and z
// advancing by their steps; only those inside [lo, hi] are visited. The
// sums are carried as the walk carries them, so a skipped stretch is added
// up step by step unless it is too long to matter for any picture.
template <typename Visit>
void walk(int64_t first, int64_t last, int64_t lo, int64_t hi, double u, double z, double du, double dz,
          Visit visit) {
  int64_t start = first;
  if (start < lo) {
    int64_t skip = lo - start;
    if (skip <= (int64_t{1} << 22)) {
      for (int64_t i = 0; i < skip; ++i) {
        u += du;
        z += dz;
      }
    } else {
      u += du * static_cast<double>(skip);
      z += dz * static_cast<double>(skip);
    }
    start = lo;
  }
  int64_t end = last < hi ? last : hi;
  for (int64_t k = start; k <= end; ++k) {
    visit(k, u, z);
    u += du;
    z += dz;
  }
}

}  // namespace

void depth_line(DeviceState* d, const float* xs, const float* ys, int32_t colour, const float* zs, int device) {
  if (d->buffer_state != 2 && d->opengl) {
    if (g_hooks && g_hooks->gl_line3) {
      // The lift towards the viewer is fixed, not the depth tolerance.
      const float top = static_cast<float>(d->height - 1);
      float y[2] = {top - ys[0], top - ys[1]};
      float z[2] = {zs[0] - 0.001f, zs[1] - 0.001f};
      g_hooks->gl_line3(d, colour, xs, y, z);
    }
    return;
  }
  ColourValue cv = decode_colour(colour);
  uint8_t r = cv.is_rgb ? cv.r : d->red[cv.index];
  uint8_t g = cv.is_rgb ? cv.g : d->green[cv.index];
  uint8_t b = cv.is_rgb ? cv.b : d->blue[cv.index];
  PixelTarget target;
  if (!open_target(d, device, &target)) return;
  target.set_colour(r, g, b);
  const double tolerance = d->depth_tolerance;
  auto plot = [&](int64_t x, int64_t y, double z) {
    if (!target.clip.contains(x, y)) return;
    float* cell = depth_cell(d, static_cast<int32_t>(x), static_cast<int32_t>(y));
    if (cell && !(z - tolerance <= static_cast<double>(*cell))) return;
    target.plot(static_cast<int32_t>(x), static_cast<int32_t>(y));
    if (cell) *cell = static_cast<float>(z);
  };
  int64_t x0 = raster::trunc_clamped(xs[0] + 0.5), y0 = raster::trunc_clamped(ys[0] + 0.5);
  int64_t x1 = raster::trunc_clamped(xs[1] + 0.5), y1 = raster::trunc_clamped(ys[1] + 0.5);
  if (x0 == x1 && y0 == y1) {
    plot(x0, y0, zs[0]);
    return;
  }
  int64_t adx = x1 > x0 ? x1 - x0 : x0 - x1;
  int64_t ady = y1 > y0 ? y1 - y0 : y0 - y1;
  if (adx <= ady) {
    int s = ys[0] < ys[1] ? 0 : 1, e = 1 - s;
    int64_t first = s == 0 ? y0 : y1, last = s == 0 ? y1 : y0;
    double n = static_cast<double>(last - first);
    double dx = (static_cast<double>(xs[e]) - xs[s]) / n, dz = (static_cast<double>(zs[e]) - zs[s]) / n;
    walk(first, last, target.clip.top, target.clip.bottom, xs[s], zs[s], dx, dz,
         [&](int64_t row, double x, double z) { plot(raster::trunc_clamped(x + 0.5), row, z); });
  } else {
    int s = xs[0] < xs[1] ? 0 : 1, e = 1 - s;
    int64_t first = s == 0 ? x0 : x1, last = s == 0 ? x1 : x0;
    double n = static_cast<double>(last - first);
    double dy = (static_cast<double>(ys[e]) - ys[s]) / n, dz = (static_cast<double>(zs[e]) - zs[s]) / n;
    walk(first, last, target.clip.left, target.clip.right, ys[s], zs[s], dy, dz,
         [&](int64_t column, double y, double z) { plot(column, raster::trunc_clamped(y + 0.5), z); });
  }
}

}  // namespace tor::depth

using tor::DeviceState;
using tor::g_device;

TORAPI int TORCALL qqzbuf(int mode, int* status) {
  DeviceState* d = g_device;
  int device = status ? *status : 101;
  int s;
  if (!d)
    s = mode == 0 ? 1 : (mode >= 1 && mode <= 3 ? 2 : 0);
  else
    s = tor::depth::depth_buffer_mode(d, mode, device);
  if (status) *status = s;
  return 0;
}

TORAPI int TORCALL qqzlin2(float* xs, float* ys, int colour, float* zs, int device) {
  DeviceState* d = g_device;
  if (!d || !xs || !ys || !zs) return 0;
  tor::depth::depth_line(d, xs, ys, colour, zs, device);
  return 0;
}

TORAPI int TORCALL qqzlin(int* xs, int* ys, int colour, float* zs, int device) {
  if (!xs || !ys) return 0;
  float fx[2] = {static_cast<float>(xs[0]), static_cast<float>(xs[1])};
  float fy[2] = {static_cast<float>(ys[0]), static_cast<float>(ys[1])};
  return qqzlin2(fx, fy, colour, zs, device);
}

TORAPI int TORCALL qqgllin(float* x1, float* y1, float* x2, float* y2) {
  DeviceState* d = g_device;
  const tor::depth::WindowHooks* h = tor::depth::window_hooks();
  if (!d || !x1 || !y1 || !x2 || !y2 || !h || !h->gl_vertices2) return 0;
  const float top = static_cast<float>(d->height - 1);
  float x[2] = {*x1, *x2}, y[2] = {top - *y1, top - *y2};
  bool point = std::fabs(*x1 - *x2) < 0.5f && std::fabs(*y1 - *y2) < 0.5f;
  h->gl_vertices2(d, point ? 1 : 2, x, y);
  return 0;
}
