// Raster lines: the polyline batch and its flush, and the rasterisation of
// polylines for every width (single points, thin lines fast and clipped,
// widths 2 and 3 as perpendicular runs, antialiased width 1, thick lines
// as filled quadrilaterals with joins and caps), with the filled disc.
//
// Coordinates may lie anywhere in 32 bits. The paths work in 64 bits and
// start their loops at the first row or column that can reach the raster,
// so a segment far outside costs nothing and never writes out of it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "frame/portable_math.h"
#include "raster/raster.h"
#include "tordll.h"

namespace tor::raster {

namespace {

WindowFlush g_window_flush = nullptr;

inline int64_t iabs(int64_t v) { return v < 0 ? -v : v; }

// --- Bresenham stepping ---------------------------------------------------
//
// Both thin paths step the same way: along the major axis (rows when
// dx <= dy) one pixel per step, the error e starting at -major / 2, the
// minor coordinate moving when e goes above 0. After k steps the minor
// offset is ceil((k * minor - major / 2) / major), which lets a walk start
// at step k without stepping through the pixels before it.
struct Walk {
  int64_t x0, y0;    // first pixel
  int64_t sx, sy;    // step directions (-1, 0, +1)
  uint64_t major, minor;
  bool y_major;      // dx <= dy
};

inline Walk make_walk(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  Walk w;
  w.x0 = x0;
  w.y0 = y0;
  w.sx = x1 > x0 ? 1 : x1 < x0 ? -1 : 0;
  w.sy = y1 > y0 ? 1 : y1 < y0 ? -1 : 0;
  const uint64_t dx = static_cast<uint64_t>(iabs(x1 - x0)), dy = static_cast<uint64_t>(iabs(y1 - y0));
  w.y_major = dx <= dy;
  w.major = w.y_major ? dy : dx;
  w.minor = w.y_major ? dx : dy;
  return w;
}

// Visits the pixels of steps k in [0, major] whose major coordinate lies in
// [lo, hi], in order.
template <class Visit>
void walk_range(const Walk& w, int64_t lo, int64_t hi, Visit visit) {
  const int64_t start = w.y_major ? w.y0 : w.x0;
  const int64_t step = w.y_major ? w.sy : w.sx;
  int64_t klo, khi;
  if (step >= 0) {
    klo = lo - start;
    khi = hi - start;
  } else {
    klo = start - hi;
    khi = start - lo;
  }
  klo = std::max<int64_t>(klo, 0);
  khi = std::min<int64_t>(khi, static_cast<int64_t>(w.major));
  if (klo > khi) return;
  const uint64_t half = w.major / 2;
  const uint64_t kminor = static_cast<uint64_t>(klo) * w.minor;
  uint64_t moved = 0;
  if (w.major > 0 && kminor > half) moved = (kminor - half + w.major - 1) / w.major;
  int64_t e = static_cast<int64_t>(kminor - half - moved * w.major);
  const int64_t minor = static_cast<int64_t>(w.minor), major = static_cast<int64_t>(w.major);
  const int64_t mstep = w.y_major ? w.sx : w.sy;
  int64_t along = start + step * klo;
  int64_t across = (w.y_major ? w.x0 : w.y0) + mstep * static_cast<int64_t>(moved);
  for (int64_t k = klo; k <= khi; ++k) {
    if (w.y_major)
      visit(across, along);
    else
      visit(along, across);
    along += step;
    e += minor;
    if (e > 0) {
      e -= major;
      across += mstep;
    }
  }
}

// The thin segment with both ends in the raster: plain pointer stepping.
template <bool TrueColour>
void fast_segment(const Canvas& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const intptr_t bpp = TrueColour ? 4 : 1;
  const intptr_t step_x = x1 > x0 ? bpp : -bpp;
  const intptr_t step_y = y1 > y0 ? c.stride : -static_cast<intptr_t>(c.stride);
  uint32_t colour;
  std::memcpy(&colour, c.rgba, 4);
  const uint8_t index = c.index;
  uint8_t* p = c.at(x0, y0);
  auto put = [&](uint8_t* q) {
    if (TrueColour)
      std::memcpy(q, &colour, 4);
    else
      *q = index;
  };
  if (dx <= dy) {
    int32_t e = -dy / 2;
    for (int32_t i = 0;; ++i) {
      put(p);
      if (i == dy) break;
      p += step_y;
      e += dx;
      if (e > 0) {
        e -= dy;
        p += step_x;
      }
    }
  } else {
    int32_t e = -dx / 2;
    for (int32_t i = 0;; ++i) {
      put(p);
      if (i == dx) break;
      p += step_x;
      e += dy;
      if (e > 0) {
        e -= dx;
        p += step_y;
      }
    }
  }
}

// Column x from row ya to row yb (any order), within the raster.
void column_in_raster(const Canvas& c, int64_t x, int64_t ya, int64_t yb) {
  if (x < 0 || x >= c.width) return;
  if (ya > yb) std::swap(ya, yb);
  ya = std::max<int64_t>(ya, 0);
  yb = std::min<int64_t>(yb, c.height - 1);
  if (ya > yb) return;
  uint8_t* p = c.at(static_cast<int32_t>(x), static_cast<int32_t>(ya));
  for (int64_t y = ya; y <= yb; ++y, p += c.stride) {
    if (c.true_colour)
      std::memcpy(p, c.rgba, 4);
    else
      *p = c.index;
  }
}

// The further rows (or columns) of a run of width w: offsets +1, -1, +2...,
// a side that lies outside the clip range is skipped without changing side.
template <class Plot>
void run_extras(int64_t main, int width, int64_t clip_lo, int64_t clip_hi, Plot plot) {
  // Beyond this offset both sides lie outside the clip range.
  const int64_t reach = std::max(iabs(main - clip_lo), iabs(clip_hi - main)) + 1;
  int64_t side = 1;
  for (int64_t i = 1; i < width; ++i) {
    const int64_t offset = (i + 1) / 2;
    if (offset > reach) break;
    const int64_t at = main + side * offset;
    if (at >= clip_lo && at <= clip_hi) {
      plot(at);
      side = -side;
    }
  }
}

void vertical_run(const Canvas& c, int64_t x, int64_t ya, int64_t yb, int width, bool clipping) {
  int64_t lo = std::min(ya, yb), hi = std::max(ya, yb);
  if (clipping) {
    if (x < c.clip.left || x > c.clip.right) return;
    lo = std::max<int64_t>(lo, c.clip.top);
    hi = std::min<int64_t>(hi, c.clip.bottom);
    if (lo > hi) return;
  }
  column_in_raster(c, x, lo, hi);
  if (width > 1)
    run_extras(x, width, c.clip.left, c.clip.right, [&](int64_t col) { column_in_raster(c, col, lo, hi); });
}

// The perpendicular offsets of a pixel of the clipped path: 0, then +1, -1,
// +2... for widths 2 and 3 (the side alternates whatever is plotted).
template <class Plot>
void perpendicular(int width, Plot plot) {
  int64_t side = 1;
  for (int64_t i = 1; i < width; ++i) {
    plot(side * ((i + 1) / 2));
    side = -side;
  }
}

// --- Paths -------------------------------------------------------------

void single_point(const DeviceState* d, const Canvas& c, int64_t x, int64_t y) {
  const int64_t w = d->line_width;
  if (w != 1 && d->cap_style != 0) {
    if (d->cap_style == 2) {
      const int64_t left = x - w / 2, top = y - w / 2;
      const int64_t right = left + w - 1, bottom = top + w - 1;
      const int64_t t = std::max<int64_t>(top, c.safe.top), b = std::min<int64_t>(bottom, c.safe.bottom);
      for (int64_t row = t; row <= b; ++row) c.span_clipped(row, left, right);
    } else {
      fill_disc(c, x, y, w / 2, false);
    }
    return;
  }
  c.put_clipped(x, y);
}

void fast_thin(const Canvas& c, int width, const int32_t* xs, const int32_t* ys, int n) {
  for (int k = 1; k < n; ++k) {
    const int32_t x0 = xs[k - 1], y0 = ys[k - 1], x1 = xs[k], y1 = ys[k];
    if (y0 == y1) {
      horizontal_run(c, x0, y0, x1, width, false);
    } else if (x0 == x1) {
      vertical_run(c, x0, y0, y1, width, false);
    } else if (c.whole.contains(x0, y0) && c.whole.contains(x1, y1)) {
      if (c.true_colour)
        fast_segment<true>(c, x0, y0, x1, y1);
      else
        fast_segment<false>(c, x0, y0, x1, y1);
    } else {
      // Points outside the raster: the same pixels, those outside left out.
      const Walk w = make_walk(x0, y0, x1, y1);
      const int64_t lo = 0, hi = w.y_major ? c.height - 1 : c.width - 1;
      walk_range(w, lo, hi, [&](int64_t x, int64_t y) { c.put_in_raster(x, y); });
    }
  }
}

void clipped_thin(const Canvas& c, int width, bool clipping, const int32_t* xs, const int32_t* ys, int n) {
  for (int k = 1; k < n; ++k) {
    int64_t x0 = xs[k - 1], y0 = ys[k - 1], x1 = xs[k], y1 = ys[k];
    if (y0 == y1) {
      horizontal_run(c, x0, y0, x1, width, clipping);
      continue;
    }
    if (x0 == x1) {
      vertical_run(c, x0, y0, y1, width, clipping);
      continue;
    }
    const bool y_major = iabs(x1 - x0) <= iabs(y1 - y0);
    // Ends in order, so that a segment gives the same pixels both ways.
    if (y_major ? y0 > y1 : x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const Walk w = make_walk(x0, y0, x1, y1);
    const ClipRect& clip = c.clip;
    if (y_major) {
      walk_range(w, c.safe.top, c.safe.bottom, [&](int64_t x, int64_t y) {
        if (!c.true_colour && !clip.contains(x, y)) return;
        c.put_clipped(x, y);
        perpendicular(width, [&](int64_t o) { c.put_clipped(x + o, y); });
      });
    } else {
      walk_range(w, c.safe.left, c.safe.right, [&](int64_t x, int64_t y) {
        if (!c.true_colour && !clip.contains(x, y)) return;
        c.put_clipped(x, y);
        perpendicular(width, [&](int64_t o) { c.put_clipped(x, y + o); });
      });
    }
  }
}

// The colour an antialiased line mixes in, held apart from the canvas so
// that the pixel stores cannot alias it.
struct MixColour {
  int r, g, b;
  uint8_t alpha;
};

// Mixes the colour into a pixel with weight a; alpha becomes the opacity.
inline void mix(const Canvas& c, const MixColour& m, int64_t x, int64_t y, double a) {
  if (!c.safe.contains(x, y)) return;
  uint8_t* p = c.at(static_cast<int32_t>(x), static_cast<int32_t>(y));
  uint8_t q[4];
  std::memcpy(q, p, 4);
  // a lies in [0, 1], so the mixed value lies between the old value and
  // the colour: plain truncation is safe.
  q[0] = static_cast<uint8_t>(static_cast<int>(q[0] + (m.r - q[0]) * a + 0.5));
  q[1] = static_cast<uint8_t>(static_cast<int>(q[1] + (m.g - q[1]) * a + 0.5));
  q[2] = static_cast<uint8_t>(static_cast<int>(q[2] + (m.b - q[2]) * a + 0.5));
  q[3] = m.alpha;
  std::memcpy(p, q, 4);
}

// floor() for the antialiased positions without a library call.
inline double floor_of(double v) {
  const double t = static_cast<double>(static_cast<int64_t>(v));
  return t > v ? t - 1 : t;
}

// Steps an antialiased walk of `count` columns (or rows) starting at
// `first`; only the part that can reach [lo, hi] is stepped, and a long
// stretch before it is jumped over in one multiplication.
template <class Step>
void aa_walk(int64_t first, int64_t last, int64_t lo, int64_t hi, double start, double g, Step step) {
  double pos = start;
  int64_t from = first;
  constexpr int64_t kJump = 1 << 16;
  if (lo - first > kJump) {
    from = lo;
    pos = start + g * static_cast<double>(from - first);
  }
  const int64_t to = std::min(last, hi);
  for (int64_t v = from; v <= to; ++v) {
    pos += g;
    step(v, pos);
  }
}

void antialiased(const Canvas& c, bool clipping, const int32_t* xs, const int32_t* ys, int n) {
  const MixColour m{c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]};
  for (int k = 1; k < n; ++k) {
    int64_t x0 = xs[k - 1], y0 = ys[k - 1], x1 = xs[k], y1 = ys[k];
    const int64_t dx = x1 - x0, dy = y1 - y0;
    if (dy == 0) {
      horizontal_run(c, x0, y0, x1, 1, clipping);
      continue;
    }
    if (dx == 0) {
      vertical_run(c, x0, y0, y1, 1, clipping);
      continue;
    }
    if (iabs(dx) == iabs(dy)) {
      if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
      }
      const int64_t sy = y1 > y0 ? 1 : -1;
      const int64_t klo = std::max<int64_t>(0, c.safe.left - x0), khi = std::min<int64_t>(x1 - x0, c.safe.right - x0);
      for (int64_t i = klo; i <= khi; ++i) c.put_clipped(x0 + i, y0 + sy * i);
      continue;
    }
    c.put_clipped(x1, y1);
    c.put_clipped(x0, y0);
    if (iabs(dy) < iabs(dx)) {
      if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
      }
      const double g = static_cast<double>(y1 - y0) / static_cast<double>(x1 - x0);
      aa_walk(x0 + 1, x1 - 1, c.safe.left, c.safe.right, static_cast<double>(y0), g, [&](int64_t x, double y) {
        // floor: a position above row 0 must not weigh row 0 by more than 1
        const double fy = floor_of(y);
        const int64_t iy = static_cast<int64_t>(fy);
        const double f = y - fy;
        mix(c, m, x, iy + 1, f);
        mix(c, m, x, iy, 1 - f);
      });
    } else {
      if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
      }
      const double g = static_cast<double>(x1 - x0) / static_cast<double>(y1 - y0);
      aa_walk(y0 + 1, y1 - 1, c.safe.top, c.safe.bottom, static_cast<double>(x0), g, [&](int64_t y, double x) {
        const double fx = floor_of(x);
        const int64_t ix = static_cast<int64_t>(fx);
        const double f = x - fx;
#if defined(__GNUC__)
        // Each row is a new cache line: ask for the one a few rows ahead.
        const int64_t ahead = ix + static_cast<int64_t>(8 * g);
        if (y + 8 < c.height && ahead >= 0 && ahead < c.width)
          __builtin_prefetch(c.at(static_cast<int32_t>(ahead), static_cast<int32_t>(y + 8)), 1);
#endif
        mix(c, m, ix + 1, y, f);
        mix(c, m, ix, y, 1 - f);
      });
    }
  }
}

// --- Thick polylines ---------------------------------------------------

struct Corners {
  double ax, ay, bx, by, cx, cy, dx, dy;
};

void fill4(const Canvas& c, double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3) {
  const float xs[4] = {static_cast<float>(x0), static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(x3)};
  const float ys[4] = {static_cast<float>(y0), static_cast<float>(y1), static_cast<float>(y2), static_cast<float>(y3)};
  int status;
  fill_polygon(c, xs, ys, 4, &status);
}

void fill3(const Canvas& c, double x0, double y0, double x1, double y1, double x2, double y2) {
  const float xs[3] = {static_cast<float>(x0), static_cast<float>(x1), static_cast<float>(x2)};
  const float ys[3] = {static_cast<float>(y0), static_cast<float>(y1), static_cast<float>(y2)};
  int status;
  fill_polygon(c, xs, ys, 3, &status);
}

// Mitre: the outer edges of two segments extended to where they meet.
void mitre(const Canvas& c, double p1x, double p1y, double p2x, double p2y, double q1x, double q1y, double q2x,
           double q2y, double ex, double ey, double fx, double fy, double px, double py) {
  float ix, iy;
  if (intersect_lines(static_cast<float>(p1x), static_cast<float>(p1y), static_cast<float>(p2x),
                      static_cast<float>(p2y), static_cast<float>(q1x), static_cast<float>(q1y),
                      static_cast<float>(q2x), static_cast<float>(q2y), &ix, &iy))
    fill4(c, ex, ey, ix, iy, fx, fy, px, py);
}

double direction(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (x0 == x1) return y0 < y1 ? -1.570796 : 1.570796;
  return portable_atan2(static_cast<double>(y0 - y1), static_cast<double>(x1 - x0));
}

void thick(const DeviceState* d, const Canvas& c, const int32_t* xs, const int32_t* ys, int n) {
  const double h = d->line_width / 2.0;
  const int64_t radius = static_cast<int64_t>(h);
  const int join = d->join_style, cap = d->cap_style;
  const bool closed = xs[0] == xs[n - 1] && ys[0] == ys[n - 1];
  double first_angle = 0, last_angle = 0;
  Corners prev{}, cur{}, first{};
  for (int k = 1; k < n; ++k) {
    const double px = xs[k - 1], py = ys[k - 1], qx = xs[k], qy = ys[k];
    const double theta = direction(xs[k - 1], ys[k - 1], xs[k], ys[k]);
    if (k == 1) first_angle = theta;
    if (k == n - 1) last_angle = theta;
    double s, co;
    portable_sincos(theta, &s, &co);
    s *= h, co *= h;
    cur = {px - s, py - co, qx - s, qy - co, qx + s, qy + co, px + s, py + co};
    if (k > 1) {
      if (join == 2) {
        fill3(c, prev.bx, prev.by, cur.ax, cur.ay, px, py);
        fill3(c, prev.cx, prev.cy, cur.dx, cur.dy, px, py);
      } else if (join == 0) {
        mitre(c, prev.ax, prev.ay, prev.bx, prev.by, cur.ax, cur.ay, cur.bx, cur.by, prev.bx, prev.by, cur.ax, cur.ay,
              px, py);
        mitre(c, prev.cx, prev.cy, prev.dx, prev.dy, cur.cx, cur.cy, cur.dx, cur.dy, prev.cx, prev.cy, cur.dx, cur.dy,
              px, py);
      }
    }
    fill4(c, cur.ax, cur.ay, cur.bx, cur.by, cur.cx, cur.cy, cur.dx, cur.dy);
    if (join == 1 && k < n - 1) fill_disc(c, xs[k], ys[k], radius, false);
    if (k == 1) first = cur;
    prev = cur;
  }
  if (!closed) {
    if (cap == 2) {
      double s, co;
      portable_sincos(first_angle, &s, &co);
      s *= h, co *= h;
      double ex = co, ey = s;
      const double x0 = xs[0], y0 = ys[0];
      fill4(c, x0 - ex - s, y0 + ey - co, x0 - s, y0 - co, x0 + s, y0 + co, x0 - ex + s, y0 + ey + co);
      portable_sincos(last_angle, &s, &co);
      s *= h, co *= h;
      ex = co, ey = s;
      const double xn = xs[n - 1], yn = ys[n - 1];
      fill4(c, xn - s, yn - co, xn + ex - s, yn - ey - co, xn + ex + s, yn - ey + co, xn + s, yn + co);
    } else if (cap == 1) {
      fill_disc(c, xs[0], ys[0], radius, false);
      fill_disc(c, xs[n - 1], ys[n - 1], radius, false);
    }
    return;
  }
  const double p0x = xs[0], p0y = ys[0];
  if (join == 1) {
    fill_disc(c, xs[0], ys[0], radius, false);
  } else if (join == 2) {
    fill3(c, first.ax, first.ay, cur.bx, cur.by, p0x, p0y);
    fill3(c, first.dx, first.dy, cur.cx, cur.cy, p0x, p0y);
  } else if (join == 0) {
    mitre(c, first.ax, first.ay, first.bx, first.by, cur.ax, cur.ay, cur.bx, cur.by, cur.bx, cur.by, first.ax, first.ay,
          p0x, p0y);
    mitre(c, first.cx, first.cy, first.dx, first.dy, cur.cx, cur.cy, cur.dx, cur.dy, cur.cx, cur.cy, first.dx, first.dy,
          p0x, p0y);
  }
}

// One polygon edge from vertex i to the next. It crosses row r when
// lo < r <= hi, so each edge counts its lower end in y and not its upper.
struct Edge {
  double xi, xj, yi, yj, lo, hi, inverse;
  bool steep;  // height of 0.01 or more: interpolated, else xi
};

inline Edge make_edge(const float* xs, const float* ys, int n, int i) {
  const int j = i + 1 == n ? 0 : i + 1;
  Edge e;
  e.xi = xs[i], e.xj = xs[j], e.yi = ys[i], e.yj = ys[j];
  e.lo = std::min(e.yi, e.yj);
  e.hi = std::max(e.yi, e.yj);
  e.steep = std::fabs(e.yi - e.yj) >= 0.01;
  e.inverse = e.steep ? 1.0 / (e.yj - e.yi) : 0.0;
  return e;
}

// trunc(xi + (xj - xi) * (r - yi) / (yj - yi) + 0.5). The division is the
// cost of a fill; a multiplication by the reciprocal gives the same
// rounded column unless the value lies within a hair of a column
// boundary, where the division decides.
inline int64_t crossing(const Edge& e, double r) {
  const double t = (e.xj - e.xi) * (r - e.yi);
  const double q = t * e.inverse;
  const double v = e.xi + q + 0.5;
  if (v > -1e12 && v < 1e12) {
    const int64_t k = static_cast<int64_t>(v);
    const double frac = v - static_cast<double>(k);
    // The two results differ by a few units in the last place of the
    // larger term; far more than that from a boundary, they round alike.
    const double margin = 1e-9 * (1.0 + std::fabs(e.xi) + std::fabs(q));
    if ((frac > margin && frac < 1.0 - margin) || (frac < -margin && frac > margin - 1.0)) return k;
  }
  return trunc_clamped(e.xi + t / (e.yj - e.yi) + 0.5);
}

// The same, out of line: the stepped rows call it only near a boundary.
__attribute__((noinline, cold)) int64_t crossing_near_boundary(const Edge& e, double r) { return crossing(e, r); }


}  // namespace

void set_window_flush(WindowFlush hook) { g_window_flush = hook; }

void horizontal_run(const Canvas& c, int64_t xa, int64_t y, int64_t xb, int width, bool clipping) {
  int64_t lo = std::min(xa, xb), hi = std::max(xa, xb);
  if (clipping) {
    if (y < c.clip.top || y > c.clip.bottom) return;
    lo = std::max<int64_t>(lo, c.clip.left);
    hi = std::min<int64_t>(hi, c.clip.right);
    if (lo > hi) return;
  }
  c.span_in_raster(y, lo, hi);
  if (width > 1)
    run_extras(y, width, c.clip.top, c.clip.bottom, [&](int64_t row) { c.span_in_raster(row, lo, hi); });
}

void fill_disc(const Canvas& c, int64_t cx, int64_t cy, int64_t r, bool upper_half) {
  if (r < 0) return;
  const double rr = static_cast<double>(r);
  auto run = [&](int64_t j, int64_t row) {
    const double dj = static_cast<double>(j);
    const double half = j == 0 ? 0.0 : std::sqrt(2.0 * rr * dj - dj * dj);
    c.span_clipped(row, trunc_clamped(cx - half + 0.5), trunc_clamped(cx + half + 0.5));
  };
  // Only the rows that meet the clip rectangle: upper rows cy - r + j,
  // lower rows cy + r - j.
  const int64_t top = cy - r, bottom = cy + r;
  for (int64_t j = std::max<int64_t>(0, c.safe.top - top), end = std::min<int64_t>(r, c.safe.bottom - top); j <= end;
       ++j)
    run(j, top + j);
  if (upper_half) return;
  for (int64_t j = std::max<int64_t>(0, bottom - c.safe.bottom), end = std::min<int64_t>(r, bottom - c.safe.top);
       j <= end; ++j)
    run(j, bottom - j);
}

bool intersect_lines(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                     float* y) {
  const bool v1 = x1 == x2, v2 = x3 == x4;
  if (v1 && v2) return false;
  if (!v1 && !v2) {
    const float m1 = (y2 - y1) / (x2 - x1), m2 = (y4 - y3) / (x4 - x3);
    if (std::fabs(m1 - m2) < 0.001f) return false;
    const float b1 = y1 - x1 * m1, b2 = y3 - x3 * m2;
    *x = (b1 - b2) / (m2 - m1);
    *y = (b1 * m2 - b2 * m1) / (m2 - m1);
  } else if (v2) {
    const float m1 = (y2 - y1) / (x2 - x1);
    *x = x3;
    *y = *x * m1 + (y1 - x1 * m1);
  } else {
    const float m2 = (y4 - y3) / (x4 - x3);
    *x = x1;
    *y = *x * m2 + (y3 - x3 * m2);
  }
  return true;
}

namespace {

// The rows an edge crosses, lo < r <= hi, as a range of whole rows.
inline void edge_rows(const Edge& e, int64_t* from, int64_t* to) {
  const double f = std::floor(e.lo), t = std::floor(e.hi);
  *from = f >= -1e15 ? (f < 1e15 ? static_cast<int64_t>(f) + 1 : int64_t(1e15)) : int64_t(-1e15);
  *to = t >= -1e15 ? (t < 1e15 ? static_cast<int64_t>(t) : int64_t(1e15)) : int64_t(-1e15) - 1;
}

// An edge crossing the rows of a band, its column followed row by row.
// The value xi + q + 0.5 steps by a constant; it is trusted where it lies
// well inside a column, and `crossing` decides near a boundary. It is
// taken afresh every kReseed rows, so that the steps' rounding stays far
// below the margin.
struct Active {
  const Edge* e;
  double q, step, v;
  double margin;  // the widest of the rows' margins over the band
  int64_t fixed;  // the column of an edge too flat to interpolate
};
constexpr int kReseed = 1024;

inline void seed(Active& a, double r) {
  const Edge& e = *a.e;
  a.q = (e.xj - e.xi) * (r - e.yi) * e.inverse;
  a.v = e.xi + a.q + 0.5;
}

// The column of a steep edge at a row from its stepped value there.
__attribute__((always_inline)) inline int64_t settle(const Edge& e, double here, double margin, double r) {
  if (here > -1e12 && here < 1e12) {
    const int64_t k = static_cast<int64_t>(here);
    const double frac = here - static_cast<double>(k);
    if ((frac > margin && frac < 1.0 - margin) || (frac < -margin && frac > margin - 1.0)) return k;
  }
  return crossing_near_boundary(e, r);
}

// The same, then the value stepped on to the next row.
__attribute__((always_inline)) inline int64_t step_column(const Edge& e, double& q, double& v, double step,
                                                          double margin, double r) {
  const double here = v;
  q += step;
  v = e.xi + q + 0.5;
  return settle(e, here, margin, r);
}

__attribute__((always_inline)) inline int64_t column(Active& a, double r) {
  if (!a.e->steep) return a.fixed;
  return step_column(*a.e, a.q, a.v, a.step, a.margin, r);
}

__attribute__((always_inline)) inline void sort_pair(int64_t& a, int64_t& b) {
  const int64_t lo = std::min(a, b), hi = std::max(a, b);
  a = lo;
  b = hi;
}

// Two steep edges of a band stepped together, one row per call, each
// column exactly as `step_column` gives it.
struct EdgePair {
  const Edge& ea;
  const Edge& eb;
  const double ma, mb;
#if defined(__SSE2__)
  // Both edges in the two lanes of one register. The lanes step and test
  // exactly as the scalar code does (its two sign cases are one test of
  // the fraction's magnitude); a lane whose value is not well inside a
  // column is settled alone. So is one beyond 32 bits or NaN: the
  // conversion gives INT32_MIN, which leaves a fraction of 1 or more (or
  // NaN), never inside.
  __m128d q, v;
  const __m128d step, xi, low, high;
  EdgePair(const Active& a, const Active& b)
      : ea(*a.e), eb(*b.e), ma(a.margin), mb(b.margin), q(_mm_set_pd(b.q, a.q)), v(_mm_set_pd(b.v, a.v)),
        step(_mm_set_pd(b.step, a.step)), xi(_mm_set_pd(eb.xi, ea.xi)), low(_mm_set_pd(mb, ma)),
        high(_mm_set_pd(1.0 - mb, 1.0 - ma)) {}
  __attribute__((always_inline)) void next(int64_t row, int64_t* xa, int64_t* xb) {
    const __m128d here = v;
    q = _mm_add_pd(q, step);
    v = _mm_add_pd(_mm_add_pd(xi, q), _mm_set1_pd(0.5));
    const __m128i k = _mm_cvttpd_epi32(here);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d frac = _mm_and_pd(_mm_sub_pd(here, _mm_cvtepi32_pd(k)), magnitude);
    const __m128d inside = _mm_and_pd(_mm_cmpgt_pd(frac, low), _mm_cmplt_pd(frac, high));
    *xa = _mm_cvtsi128_si32(k);
    *xb = _mm_cvtsi128_si32(_mm_shuffle_epi32(k, 1));
    const int mask = _mm_movemask_pd(inside);
    if (mask != 3) {
      const double r = static_cast<double>(row);
      if (!(mask & 1)) *xa = settle(ea, _mm_cvtsd_f64(here), ma, r);
      if (!(mask & 2)) *xb = settle(eb, _mm_cvtsd_f64(_mm_unpackhi_pd(here, here)), mb, r);
    }
  }
#else
  double qa, va, qb, vb;
  const double sa, sb;
  EdgePair(const Active& a, const Active& b)
      : ea(*a.e), eb(*b.e), ma(a.margin), mb(b.margin), qa(a.q), va(a.v), qb(b.q), vb(b.v), sa(a.step),
        sb(b.step) {}
  __attribute__((always_inline)) void next(int64_t row, int64_t* xa, int64_t* xb) {
    const double r = static_cast<double>(row);
    *xa = step_column(ea, qa, va, sa, ma, r);
    *xb = step_column(eb, qb, vb, sb, mb, r);
  }
#endif
};

template <class Sink>
void fill_polygon_rows(const ClipRect& clip, const float* xs, const float* ys, int n, int* status, Sink sink) {
  if (status) *status = 0;
  if (n < 1 || !xs || !ys || clip.empty()) return;
  double ymin = ys[0], ymax = ys[0];
  for (int i = 1; i < n; ++i) {
    ymin = std::min<double>(ymin, ys[i]);
    ymax = std::max<double>(ymax, ys[i]);
  }
  int64_t first = trunc_clamped(ymin + 0.5), last = trunc_clamped(ymax + 0.5);
  if (first > clip.bottom || last < clip.top) return;
  first = std::max<int64_t>(first, clip.top);
  last = std::min<int64_t>(last, clip.bottom);
  constexpr int kMaxCrossings = 99;
  int64_t cross[kMaxCrossings];
  auto emit = [&](int64_t row, int count) {
    // Insertion sort: rows rarely hold more than a few crossings.
    for (int i = 1; i < count; ++i) {
      const int64_t v = cross[i];
      int j = i;
      for (; j > 0 && cross[j - 1] > v; --j) cross[j] = cross[j - 1];
      cross[j] = v;
    }
    for (int i = 0; i + 1 < count; i += 2) {
      int64_t a = cross[i], b = cross[i + 1];
      if (a > clip.right || b < clip.left) continue;
      a = std::max<int64_t>(a, clip.left);
      b = std::min<int64_t>(b, clip.right);
      sink(static_cast<int32_t>(row), static_cast<int32_t>(a), static_cast<int32_t>(b));
    }
  };
  // The edges in doubles with their reciprocal height and rows, prepared
  // once; a polygon too large for the stack that cannot get memory is
  // prepared edge by edge on every row instead.
  constexpr int kStackEdges = 32;
  Edge stack_edges[kStackEdges];
  Active stack_active[kStackEdges];
  int64_t stack_rows[2 * kStackEdges];
  Edge* edges = stack_edges;
  Active* active = stack_active;
  int64_t* rows = stack_rows;
  void* block = nullptr;
  if (n > kStackEdges) {
    const size_t un = static_cast<size_t>(n);
    block = std::malloc(un * (sizeof(Edge) + sizeof(Active) + 2 * sizeof(int64_t)));
    edges = static_cast<Edge*>(block);
    active = block ? reinterpret_cast<Active*>(edges + un) : nullptr;
    rows = block ? reinterpret_cast<int64_t*>(active + un) : nullptr;
  }
  if (!edges) {
    for (int64_t row = first; row <= last; ++row) {
      const double r = static_cast<double>(row);
      int count = 0;
      for (int i = 0; i < n; ++i) {
        const Edge e = make_edge(xs, ys, n, i);
        if (!(e.lo < r && r <= e.hi)) continue;
        if (count == kMaxCrossings) {
          if (status) *status = 1;
          continue;
        }
        cross[count++] = e.steep ? crossing(e, r) : trunc_clamped(e.xi + 0.5);
      }
      emit(row, count);
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    edges[i] = make_edge(xs, ys, n, i);
    edge_rows(edges[i], &rows[2 * i], &rows[2 * i + 1]);
  }
  // Bands: between two rows where an edge starts or ends, the same edges
  // (in edge order, so that the crossings kept past the limit are the same)
  // cross every row.
  for (int64_t row = first; row <= last;) {
    int64_t band_end = last;
    int count_active = 0;
    const double r0 = static_cast<double>(row);
    for (int i = 0; i < n; ++i) {
      const int64_t from = rows[2 * i], to = rows[2 * i + 1];
      if (from > row) {
        band_end = std::min(band_end, from - 1);
      } else if (to >= row) {
        band_end = std::min(band_end, to);
        Active& a = active[count_active++];
        a.e = &edges[i];
        a.step = (edges[i].xj - edges[i].xi) * edges[i].inverse;
        a.fixed = edges[i].steep ? 0 : trunc_clamped(edges[i].xi + 0.5);
        if (edges[i].steep) seed(a, r0);
      }
    }
    // q is linear in the row, so its largest size over the band is at an end.
    for (int i = 0; i < count_active; ++i) {
      Active& a = active[i];
      if (!a.e->steep) continue;
      const double q_end = a.q + static_cast<double>(band_end - row) * a.step;
      a.margin = 2e-9 * (1.0 + std::fabs(a.e->xi) + std::max(std::fabs(a.q), std::fabs(q_end)));
    }
    const int kept = std::min(count_active, kMaxCrossings);
    if (count_active > kMaxCrossings && status) *status = 1;
    // The band in pieces of kReseed rows, every steep edge seeded afresh
    // at the start of each.
    for (bool first_piece = true; row <= band_end; first_piece = false) {
      const int64_t piece_end = std::min<int64_t>(band_end, row + (kReseed - 1));
      if (!first_piece)
        for (int i = 0; i < kept; ++i)
          if (active[i].e->steep) seed(active[i], static_cast<double>(row));
      auto span = [&](int64_t xa, int64_t xb) {
        if (xa > clip.right || xb < clip.left) return;
        xa = std::max<int64_t>(xa, clip.left);
        xb = std::min<int64_t>(xb, clip.right);
        sink(static_cast<int32_t>(row), static_cast<int32_t>(xa), static_cast<int32_t>(xb));
      };
      if (kept == 2 && active[0].e->steep && active[1].e->steep) {
        // The common band, of a convex polygon: its two edges in registers.
        EdgePair pair(active[0], active[1]);
        for (; row <= piece_end; ++row) {
          int64_t xa, xb;
          pair.next(row, &xa, &xb);
          if (xa > xb) std::swap(xa, xb);
          span(xa, xb);
        }
        continue;
      }
      if (kept == 4 && active[0].e->steep && active[1].e->steep && active[2].e->steep && active[3].e->steep) {
        // Four edges, the middle band of a crossed or concave
        // quadrilateral: two pairs stepped as above, the crossings ordered
        // by a sorting network, the two spans of the even-odd rule.
        EdgePair p01(active[0], active[1]), p23(active[2], active[3]);
        for (; row <= piece_end; ++row) {
          int64_t x0, x1, x2, x3;
          p01.next(row, &x0, &x1);
          p23.next(row, &x2, &x3);
          sort_pair(x0, x1);
          sort_pair(x2, x3);
          sort_pair(x0, x2);
          sort_pair(x1, x3);
          sort_pair(x1, x2);
          span(x0, x1);
          span(x2, x3);
        }
        continue;
      }
      for (; row <= piece_end; ++row) {
        const double r = static_cast<double>(row);
        for (int i = 0; i < kept; ++i) cross[i] = column(active[i], r);
        emit(row, kept);
      }
    }
  }
  std::free(block);
}

}  // namespace

void fill_polygon_spans(const ClipRect& clip, const float* xs, const float* ys, int n, int* status, SpanSink sink,
                        void* context) {
  fill_polygon_rows(clip, xs, ys, n, status,
                    [&](int32_t y, int32_t x0, int32_t x1) { sink(context, y, x0, x1); });
}

#if TOR_RASTER_AVX2
namespace {
// The true-colour fill compiled for the wide stores as a whole, the span
// stores inline: a call per row would spill the edges' registers.
__attribute__((target("avx2"), flatten)) void fill_polygon_avx2(const Canvas& c, const float* xs, const float* ys,
                                                                int n, int* status, uint32_t colour) {
  uint8_t* const pixels = c.pixels;
  const intptr_t stride = c.stride;
  fill_polygon_rows(c.safe, xs, ys, n, status, [=](int32_t y, int32_t x0, int32_t x1) __attribute__((target("avx2"))) {
    uint8_t* p = pixels + y * stride + 4 * static_cast<intptr_t>(x0);
    const size_t count = static_cast<size_t>(x1 - x0 + 1);
    if (count >= 8)
      fill_pixels_avx2_inline(p, count, colour);
    else
      fill_short_run(p, count, colour);
  });
}

__attribute__((target("avx2,avx512f"), flatten)) void fill_polygon_avx512(const Canvas& c, const float* xs,
                                                                          const float* ys, int n, int* status,
                                                                          uint32_t colour) {
  uint8_t* const pixels = c.pixels;
  const intptr_t stride = c.stride;
  fill_polygon_rows(c.safe, xs, ys, n, status,
                    [=](int32_t y, int32_t x0, int32_t x1) __attribute__((target("avx2,avx512f"))) {
                      uint8_t* p = pixels + y * stride + 4 * static_cast<intptr_t>(x0);
                      const size_t count = static_cast<size_t>(x1 - x0 + 1);
                      if (count >= 16)
                        fill_pixels_avx512_inline(p, count, colour);
                      else if (count >= 8)
                        fill_pixels_avx2_inline(p, count, colour);
                      else
                        fill_short_run(p, count, colour);
                    });
}
}  // namespace
#endif

void fill_polygon(const Canvas& c, const float* xs, const float* ys, int n, int* status) {
  // The rows come clipped to the canvas's safe rectangle, so each is
  // stored straight away, with the colour and the layout settled once.
  if (c.true_colour) {
    uint32_t colour;
    std::memcpy(&colour, c.rgba, 4);
#if TOR_RASTER_AVX2
    if (has_avx512()) return fill_polygon_avx512(c, xs, ys, n, status, colour);
    if (has_avx2()) return fill_polygon_avx2(c, xs, ys, n, status, colour);
#endif
    uint8_t* const pixels = c.pixels;
    const intptr_t stride = c.stride;
    fill_polygon_rows(c.safe, xs, ys, n, status, [=](int32_t y, int32_t x0, int32_t x1) {
      fill_run(pixels + y * stride + 4 * static_cast<intptr_t>(x0), static_cast<size_t>(x1 - x0 + 1), colour);
    });
  } else {
    fill_polygon_rows(c.safe, xs, ys, n, status, [&c](int32_t y, int32_t x0, int32_t x1) {
      std::memset(c.at(x0, y), c.index, static_cast<size_t>(x1 - x0 + 1));
    });
  }
}

void fill_polygon(DeviceState* d, const float* xs, const float* ys, int n, int* status) {
  Canvas c;
  if (status) *status = 0;
  if (!make_canvas(d, &c)) return;
  fill_polygon(c, xs, ys, n, status);
}

void draw_polyline(DeviceState* d, const int32_t* xs, const int32_t* ys, int n) {
  Canvas c;
  if (n < 1 || !make_canvas(d, &c)) return;
  const int width = d->line_width;
  const bool clipping = d->clipping != 0;
  if (width >= 4 && n >= 2) {
    thick(d, c, xs, ys, n);
  } else if (n == 1) {
    single_point(d, c, xs[0], ys[0]);
  } else if (c.true_colour && d->antialias && width == 1) {
    antialiased(c, clipping, xs, ys, n);
  } else if (!clipping && width < 2) {
    fast_thin(c, width, xs, ys, n);
  } else {
    clipped_thin(c, width, clipping, xs, ys, n);
  }
}

void flush(DeviceState* d, int selector) {
  if (!d) return;
  if (selector == 1) {
    if (!d->opengl && g_window_flush) g_window_flush(d);
    return;
  }
  const int n = d->poly_count;
  if (n <= 0 || n > kPolylineCapacity || (n == 1 && d->pen_only)) return;
  draw_polyline(d, d->poly_x, d->poly_y, n);
  d->poly_x[0] = d->poly_x[n - 1];
  d->poly_y[0] = d->poly_y[n - 1];
  d->poly_count = 1;
  d->pen_only = 1;
}

}  // namespace tor::raster

using namespace tor;
using namespace tor::raster;

TORAPI int TORCALL qqvdrw(int x, int y, int mode) {
  DeviceState* d = g_device;
  if (!d) return 0;
  int n = d->poly_count;
  if (n < 0 || n > kPolylineCapacity) n = 0;
  if (mode == 2) {
    if (n > 0 && (x != d->poly_x[n - 1] || y != d->poly_y[n - 1])) {
      d->poly_x[n] = x;
      d->poly_y[n] = y;
      d->poly_count = ++n;
    }
    d->pen_only = 0;
    if (n < kPolylineCapacity) return 0;
  }
  if (n > 1 || (n == 1 && !d->pen_only)) draw_polyline(d, d->poly_x, d->poly_y, n);
  d->poly_x[0] = x;
  d->poly_y[0] = y;
  d->poly_count = 1;
  d->pen_only = 1;
  return 0;
}

TORAPI int TORCALL qqvlin(int x1, int y1, int x2, int y2) {
  qqvdrw(x1, y1, 3);
  qqvdrw(x2, y2, 2);
  return 0;
}
