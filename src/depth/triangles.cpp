// Gouraud-shaded, depth-tested triangles and colour-index-interpolated
// triangles. Edges are walked row by row in double precision; each row is
// one span, drawn into the raster or, through the window hooks, the window.
#include <cmath>
#include <cstdint>

#include "depth/depth.h"
#include "depth/pixels.h"
#include "raster/raster.h"
#include "tordll.h"

#include "depth/fp.h"

namespace tor::depth {

namespace {

// The vertex ordering on floats: the same comparisons as on integers.
raster::VertexOrder float_order(float e0, float e1, float e2) {
  // Returns the vertex indices in ascending order of value: 7, 3, 5 gives 1, 2, 0. Equal values
  // still give a full permutation, the later index coming first, so 5, 5, 5 gives 2, 1, 0.
  if (e0 >= e1) {
    if (e2 > e1) return e2 < e0 ? raster::VertexOrder{1, 2, 0} : raster::VertexOrder{1, 0, 2};
    return raster::VertexOrder{2, 1, 0};
  }
  if (e2 > e0) return e2 < e1 ? raster::VertexOrder{0, 2, 1} : raster::VertexOrder{0, 1, 2};
  return raster::VertexOrder{2, 0, 1};
}

// x, red, green, blue, depth.
constexpr int kValues = 5;
// Holds either a point on an edge or the change along that edge per row; walk_rows adds one to the
// other slot by slot.
struct Vertex {
  double v[kValues];
};

// Rounds a 0 to 255 colour value to the nearest byte, so 127.5 becomes 128. The limits are tested
// before the cast because converting an out-of-range double to uint8_t is undefined.
inline uint8_t channel_byte(double v) {
  double t = std::trunc(v + 0.5);
  if (!(t > 0)) return 0;  // also NaN
  if (t > 255) return 255;
  return static_cast<uint8_t>(t);
}

// Runs `rows` steps of the edge walk from `first` to `last`, calling
// row(k, a, b) for the rows inside [lo, hi]; both edges advance after every
// row. Rows above the clip are stepped over (a long stretch by multiplying
// instead of adding); the walk stops at the clip bottom, below which no
// later row can draw either.
template <typename Row>
void walk_rows(int64_t first, int64_t last, int64_t lo, int64_t hi, Vertex& a, const Vertex& da, Vertex& b,
               const Vertex& db, Row row) {
  int64_t k = first;
  if (k < lo) {
    // The skip ends at the clip top or one row past last, whichever comes first. With first -5,
    // last 3 and lo 10 it is 9 steps, leaving k at 4: nothing is drawn, yet both edges stand where
    // a full walk would leave them. shaded_triangle and index_triangle rely on that for edge b.
    int64_t skip = (lo < last + 1 ? lo : last + 1) - k;
    // Repeated addition gives the same rounding as walking the rows, so clipping does not shift
    // the edge. Beyond 4194304 rows the loop would cost too much, and a multiplied step is
    // accepted.
    if (skip <= (int64_t{1} << 22)) {
      for (int64_t i = 0; i < skip; ++i)
        for (int j = 0; j < kValues; ++j) {
          a.v[j] += da.v[j];
          b.v[j] += db.v[j];
        }
    } else {
      for (int j = 0; j < kValues; ++j) {
        a.v[j] += da.v[j] * static_cast<double>(skip);
        b.v[j] += db.v[j] * static_cast<double>(skip);
      }
    }
    k += skip;
  }
  int64_t end = last < hi ? last : hi;
  for (; k <= end; ++k) {
    row(k, a, b);
    for (int j = 0; j < kValues; ++j) {
      a.v[j] += da.v[j];
      b.v[j] += db.v[j];
    }
  }
}

struct ShadedSpans {
  DeviceState* d;
  PixelTarget* t;
  bool blend;        // per-pixel blending into 24/32-bit pixels
  bool swap;         // black-white swap
  double alpha;

  // xl <= xr; l and r carry x, the colours and the depth.
  void span(int64_t row, const Vertex& l, const Vertex& r) {
    const raster::ClipRect& c = t->clip;
    double xl = l.v[0], xr = r.v[0];
    // The ends are rounded to pixels, but the interpolation below keeps the unrounded xl and xr.
    int64_t il = raster::trunc_clamped(xl + 0.5), ir = raster::trunc_clamped(xr + 0.5);
    if (row < c.top || row > c.bottom || il > c.right || ir < c.left) return;
    double slope[kValues] = {};
    // When both ends fall on one pixel the slopes stay zero, which avoids dividing by a zero or
    // tiny width.
    if (il != ir)
      for (int j = 1; j < kValues; ++j) slope[j] = (l.v[j] - r.v[j]) / (xl - xr);
    int64_t x0 = il > c.left ? il : c.left, x1 = ir < c.right ? ir : c.right;
    const int32_t y = static_cast<int32_t>(row);
    for (int64_t x = x0; x <= x1; ++x) {
      double v[kValues];
      double fx = static_cast<double>(x);
      for (int j = 1; j < kValues; ++j) {
        // Rounding can put an end pixel just outside the edge: xl 3.4 starts at pixel 3, xr 6.6
        // ends at pixel 7. Such pixels take the end's own values, so colour and depth are not
        // extrapolated beyond the vertices.
        if (fx < xl)
          v[j] = l.v[j];
        else if (fx > xr)
          v[j] = r.v[j];
        else
          v[j] = l.v[j] + (fx - xl) * slope[j];
      }
      const int32_t xi = static_cast<int32_t>(x);
      float* cell = depth_cell(d, xi, y);
      // Without a depth cell the pixel is drawn untested. Smaller depths are nearer. An opaque
      // pixel passes at equal depth, with a small tolerance; a blended one must be nearer by more
      // than 0.001, so a pixel shared by two triangles at the same depth is not blended twice. The
      // negated comparisons also reject a NaN depth.
      if (cell) {
        double stored = *cell;
        if (blend ? !(v[4] + 0.001 < stored) : !(v[4] - 0.000001 <= stored)) continue;
      }
      uint8_t rgb[3] = {channel_byte(v[1]), channel_byte(v[2]), channel_byte(v[3])};
      if (blend) {
        uint8_t old[3];
        // With alpha 0.2, an old value of 200 and a new one of 100 give 180. If the old pixel
        // cannot be read, the new colour is drawn unblended.
        if (t->read_rgb(xi, y, &old[0], &old[1], &old[2]))
          for (int j = 0; j < 3; ++j)
            rgb[j] = channel_byte((1.0 - alpha) * old[j] + alpha * rgb[j]);
      }
      // Works on the final bytes, after blending, and changes exact white and exact black;
      // near-white such as 254, 255, 255 stays as it is.
      if (swap) {
        if (rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255)
          rgb[0] = rgb[1] = rgb[2] = 0;
        else if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0)
          rgb[0] = rgb[1] = rgb[2] = 255;
      }
      t->plot_rgb(xi, y, rgb[0], rgb[1], rgb[2]);
      // Blended pixels record their depth too, so they hide what is drawn behind them later.
      if (cell) *cell = static_cast<float>(v[4]);
    }
  }

  // The left edge is decided anew for each row, since either edge can be on the left and span
  // needs xl <= xr.
  void row(int64_t k, const Vertex& a, const Vertex& b) {
    if (b.v[0] <= a.v[0])
      span(k, b, a);
    else
      span(k, a, b);
  }
};

// Divides by the number of rows between the rounded end rows, so n steps lead from one vertex to
// the other. n must not be zero; the callers handle edges that lie on one row separately.
Vertex step(const Vertex& from, const Vertex& to, int64_t n) {
  Vertex s;
  for (int j = 0; j < kValues; ++j) s.v[j] = (to.v[j] - from.v[j]) / static_cast<double>(n);
  return s;
}

}  // namespace

void shaded_triangle(DeviceState* d, const float* xs, const float* ys, const float* zs, const float* reds,
                     const float* greens, const float* blues, int device) {
  // The hook receives y measured from the bottom: at height 600, y 10 becomes 589. Its last
  // argument is the opacity as a fraction, or -1 when blending is off. With buffer_state 2 the
  // triangle is rasterised below even if opengl is set.
  if (d->buffer_state != 2 && d->opengl) {
    const WindowHooks* h = window_hooks();
    if (!h || !h->gl_triangle) return;
    const float top = static_cast<float>(d->height - 1);
    float y[3] = {top - ys[0], top - ys[1], top - ys[2]};
    h->gl_triangle(d, xs, y, zs, reds, greens, blues, d->blending ? d->opacity / 255.0f : -1.0f);
    return;
  }
  // Lines still pending are drawn first, so that the triangle covers them and not the reverse.
  if (!is_window_code(device)) raster::flush(d, 0);
  PixelTarget target;
  if (!open_target(d, device, &target)) return;
  // If the target cannot blend, the triangle is drawn opaque and uses the opaque depth test.
  ShadedSpans spans{d, &target, d->blending && target.can_blend(), d->white_background && d->bw_swap,
                    d->opacity / 255.0};
  raster::VertexOrder o = float_order(ys[0], ys[1], ys[2]);
  auto vertex = [&](int i) {
    return Vertex{{xs[i], reds[i] * 255.0, greens[i] * 255.0, blues[i] * 255.0, static_cast<double>(zs[i])}};
  };
  Vertex T = vertex(o.lo), M = vertex(o.mid), B = vertex(o.hi);
  const float yT = ys[o.lo], yM = ys[o.mid], yB = ys[o.hi];
  int64_t rT = raster::trunc_clamped(yT + 0.5);
  // Vertices less than 0.1 apart in y share a row even when rounding would separate them: 2.45 and
  // 2.52 would round to rows 2 and 3, but both get 2. A third vertex at 2.58 then follows the
  // middle one to row 2. The order rT <= rM <= rB holds, which the divisions by row counts below
  // depend on.
  int64_t rM = std::fabs(yM - yT) >= 0.1f ? raster::trunc_clamped(yM + 0.5) : rT;
  int64_t rB = std::fabs(yB - yT) < 0.1f ? rT : std::fabs(yB - yM) < 0.1f ? rM : raster::trunc_clamped(yB + 0.5);
  const raster::ClipRect& c = target.clip;

  if (rT == rM && rM == rB) {
    raster::VertexOrder ox = float_order(xs[0], xs[1], xs[2]);
    // The span ends take x and depth from the x order and the colours from
    // the y order.
    auto end = [&](int xi, const Vertex& colour) {
      return Vertex{{xs[xi], colour.v[1], colour.v[2], colour.v[3], static_cast<double>(zs[xi])}};
    };
    spans.span(rT, end(ox.lo, T), end(ox.mid, M));
    spans.span(rT, end(ox.mid, M), end(ox.hi, B));
    return;
  }
  auto row = [&](int64_t k, const Vertex& a, const Vertex& b) { spans.row(k, a, b); };
  // Flat top: the edges start at M and T on the same row and meet at B, so a single walk covers
  // the triangle.
  if (rM == rT) {
    Vertex a = M, b = T;
    int64_t n = rB - rM;
    walk_rows(rM, rB, c.top, c.bottom, a, step(M, B, n), b, step(T, B, n), row);
    return;
  }
  Vertex a = T, b = T;
  // Edge b runs the full height from T to B, and its step serves both parts of the walk.
  Vertex db = step(T, B, rB - rT);
  // The second part continues edge b from where the first left it, so the
  // first part is walked in full even when rows leave the clip.
  walk_rows(rT, rM, c.top, c.bottom, a, step(T, M, rM - rT), b, db, row);
  // Flat bottom: the first walk has already drawn row rM, and a step from M to B would divide by
  // zero.
  if (rB == rM) return;
  Vertex da = step(M, B, rB - rM);
  // Restarting from M drops the rounding error gathered on the way there. The extra step is needed
  // because row rM is already drawn: with rows 0, 4 and 10, the first walk leaves b at row 5, and
  // a must start there too.
  a = M;
  for (int j = 0; j < kValues; ++j) a.v[j] += da.v[j];
  walk_rows(rM + 1, rB, c.top, c.bottom, a, da, b, db, row);
}

namespace {

// Index span: integer ends il <= ir, colour values cl, cr.
void index_span(PixelTarget& t, int64_t row, int64_t il, int64_t ir, double cl, double cr) {
  const raster::ClipRect& c = t.clip;
  if (row < c.top || row > c.bottom || il > c.right || ir < c.left) return;
  // Uses the rounded ends, unlike the shaded span, so no pixel lies outside the interpolated
  // range. From 20 at pixel 10 to 40 at pixel 14 the slope is 5, and pixel 11 gets 25.
  double slope = il != ir ? (cl - cr) / static_cast<double>(il - ir) : 0.0;
  int64_t x0 = il > c.left ? il : c.left, x1 = ir < c.right ? ir : c.right;
  for (int64_t x = x0; x <= x1; ++x) {
    int64_t v = raster::trunc_clamped(static_cast<double>(x - il) * slope + cl + 0.5);
    // Keeps the low eight bits, so a value of 260 is plotted as index 4.
    t.plot_index(static_cast<int32_t>(x), static_cast<int32_t>(row), static_cast<uint8_t>(v & 255));
  }
}

}  // namespace

void index_triangle(DeviceState* d, const int32_t* xs, const int32_t* ys, const int32_t* colours, int device) {
  if (d->opengl) {
    const WindowHooks* h = window_hooks();
    if (!h || !h->gl_index_triangle) return;
    int32_t y[3];
    for (int i = 0; i < 3; ++i) y[i] = static_cast<int32_t>(static_cast<int64_t>(d->height - 1) - ys[i]);
    h->gl_index_triangle(d, xs, y, colours);
    return;
  }
  if (!is_window_code(device)) raster::flush(d, 0);
  PixelTarget t;
  if (!open_target(d, device, &t)) return;
  raster::VertexOrder o = raster::vertex_order(ys[0], ys[1], ys[2]);
  // Widened to 64 bits so that the row differences below cannot overflow for extreme coordinates.
  const int64_t yT = ys[o.lo], yM = ys[o.mid], yB = ys[o.hi];
  const double xT = xs[o.lo], xM = xs[o.mid], xB = xs[o.hi];
  const double cT = colours[o.lo], cM = colours[o.mid], cB = colours[o.hi];
  if (yT == yM && yM == yB) {
    raster::VertexOrder ox = raster::vertex_order(xs[0], xs[1], xs[2]);
    index_span(t, yT, xs[ox.lo], xs[ox.mid], cT, cM);
    index_span(t, yT, xs[ox.mid], xs[ox.hi], cM, cB);
    return;
  }
  const raster::ClipRect& c = t.clip;
  // x and colour of the two edges, as in the shaded walk.
  Vertex a{}, b{}, da{}, db{};
  auto row = [&](int64_t k, const Vertex& ea, const Vertex& eb) {
    int64_t ia = raster::trunc_clamped(ea.v[0] + 0.5), ib = raster::trunc_clamped(eb.v[0] + 0.5);
    if (ia >= ib)
      index_span(t, k, ib, ia, eb.v[1], ea.v[1]);
    else
      index_span(t, k, ia, ib, ea.v[1], eb.v[1]);
  };
  // Fills x and colour and leaves the other slots zero, so walk_rows can advance whole vertices
  // unchanged. dy must not be zero.
  auto edge = [](double x0, double c0, double x1, double c1, double dy) {
    Vertex s{};
    s.v[0] = (x1 - x0) / dy;
    s.v[1] = (c1 - c0) / dy;
    return s;
  };
  if (yM == yT) {
    a.v[0] = xM; a.v[1] = cM;
    b.v[0] = xT; b.v[1] = cT;
    da = edge(xM, cM, xB, cB, static_cast<double>(yB - yM));
    db = edge(xT, cT, xB, cB, static_cast<double>(yB - yT));
    walk_rows(yM, yB, c.top, c.bottom, a, da, b, db, row);
    return;
  }
  a.v[0] = b.v[0] = xT;
  a.v[1] = b.v[1] = cT;
  da = edge(xT, cT, xM, cM, static_cast<double>(yM - yT));
  db = edge(xT, cT, xB, cB, static_cast<double>(yB - yT));
  walk_rows(yT, yM, c.top, c.bottom, a, da, b, db, row);
  if (yB == yM) return;
  da = edge(xM, cM, xB, cB, static_cast<double>(yB - yM));
  // One step past M, as in the shaded walk, because row yM is already drawn.
  a.v[0] = xM + da.v[0];
  a.v[1] = cM + da.v[1];
  walk_rows(yM + 1, yB, c.top, c.bottom, a, da, b, db, row);
}

}  // namespace tor::depth

using tor::DeviceState;

namespace {

// A colour value's components over 255: the table entry for the index form.
void colour_fractions(const DeviceState* d, const int* colours, float* r, float* g, float* b) {
  // Dividing by 255 is undone in shaded_triangle, where multiplying and rounding give back the
  // same byte.
  for (int i = 0; i < 3; ++i) {
    tor::ColourValue v = tor::decode_colour(colours[i]);
    uint8_t cr = v.is_rgb ? v.r : d->red[v.index];
    uint8_t cg = v.is_rgb ? v.g : d->green[v.index];
    uint8_t cb = v.is_rgb ? v.b : d->blue[v.index];
    r[i] = static_cast<float>(cr / 255.0);
    g[i] = static_cast<float>(cg / 255.0);
    b[i] = static_cast<float>(cb / 255.0);
  }
}

}  // namespace

// Returns 0 whether or not anything was drawn, so a caller cannot detect a null argument from the
// result.
TORAPI int TORCALL qqztri3(float* xs, float* ys, float* zs, float* reds, float* greens, float* blues, int device) {
  DeviceState* d = tor::g_device;
  if (!d || !xs || !ys || !zs || !reds || !greens || !blues) return 0;
  tor::depth::shaded_triangle(d, xs, ys, zs, reds, greens, blues, device);
  return 0;
}

// Checks just what it reads itself; null coordinates or depths are caught in qqztri3.
TORAPI int TORCALL qqztri2(float* xs, float* ys, int* colours, float* zs, int device) {
  DeviceState* d = tor::g_device;
  if (!d || !colours) return 0;
  float r[3], g[3], b[3];
  colour_fractions(d, colours, r, g, b);
  return qqztri3(xs, ys, zs, r, g, b, device);
}

TORAPI int TORCALL qqztri(int* xs, int* ys, int* colours, float* zs, int device) {
  if (!xs || !ys) return 0;
  float fx[3], fy[3];
  for (int i = 0; i < 3; ++i) {
    // A float holds integers exactly up to 16777216; larger coordinates may be rounded.
    fx[i] = static_cast<float>(xs[i]);
    fy[i] = static_cast<float>(ys[i]);
  }
  return qqztri2(fx, fy, colours, zs, device);
}

// Here the colours are interpolated as plain index numbers and not decoded as colour values,
// unlike in qqztri.
TORAPI int TORCALL qqdtri(int* xs, int* ys, int* colours, int device) {
  DeviceState* d = tor::g_device;
  if (!d || !xs || !ys || !colours) return 0;
  tor::depth::index_triangle(d, xs, ys, colours, device);
  return 0;
}
