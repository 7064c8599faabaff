// A literal, unoptimised rendering of the thin line paths and the polygon
// fill, step by step as the algorithms are written, into an image of its
// own that drops writes outside it. The library's paths (which skip ahead
// and take shortcuts) must give the same bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace ref {

// Draws polylines and polygons pixel by pixel, in indexed or true colour form. The caller sets the
// size, pixel buffer, clip box, width and colour, then calls fast, clipped, antialiased or
// polygon, which all end in plot or mix. Clip edges are inclusive, and the default box is empty.
// The clipping flag matters only to the runs for horizontal and vertical segments. Coordinates are
// widened to long long so that differences of int points cannot overflow.
struct Image {
  int w = 0, h = 0;
  bool tc = false;
  std::vector<uint8_t> px;
  int cl = 0, ct = 0, cr = -1, cb = -1;
  bool clipping = false;
  int width = 1;
  uint8_t rgba[4] = {0, 0, 0, 255};
  uint8_t index = 0;

  int bpp() const { return tc ? 4 : 1; }
  bool in_raster(long long x, long long y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  bool in_clip(long long x, long long y) const { return x >= cl && x <= cr && y >= ct && y <= cb; }
  void plot(long long x, long long y) {
    if (!in_raster(x, y)) return;
    uint8_t* p = &px[(y * w + x) * bpp()];
    if (tc)
      for (int i = 0; i < 4; ++i) p[i] = rgba[i];
    else
      *p = index;
  }
  void plot_clip(long long x, long long y) {
    if (in_clip(x, y)) plot(x, y);
  }

  void hrun(long long xa, long long y, long long xb) {
    long long lo = std::min(xa, xb), hi = std::max(xa, xb);
    if (clipping) {
      if (y < ct || y > cb) return;
      lo = std::max<long long>(lo, cl);
      hi = std::min<long long>(hi, cr);
    }
    for (long long x = lo; x <= hi; ++x) plot(x, y);
    // Extra rows alternate below and above: width 4 adds y + 1, y - 1 and y + 2. They are tested
    // against the clip box even when clipping is off, and the side changes only after a row was
    // drawn. With width 3 and y equal to cb, y + 1 is tried twice and y - 1 is not drawn.
    long long s = 1;
    for (int i = 1; i < width; ++i) {
      long long row = y + s * ((i + 1) / 2);
      if (row >= ct && row <= cb) {
        for (long long x = lo; x <= hi; ++x) plot(x, row);
        s = -s;
      }
    }
  }
  void vrun(long long x, long long ya, long long yb) {
    long long lo = std::min(ya, yb), hi = std::max(ya, yb);
    if (clipping) {
      if (x < cl || x > cr) return;
      lo = std::max<long long>(lo, ct);
      hi = std::min<long long>(hi, cb);
    }
    for (long long y = lo; y <= hi; ++y) plot(x, y);
    long long s = 1;
    for (int i = 1; i < width; ++i) {
      long long col = x + s * ((i + 1) / 2);
      if (col >= cl && col <= cr) {
        for (long long y = lo; y <= hi; ++y) plot(col, y);
        s = -s;
      }
    }
  }

  // Slanted segments ignore both the clip box and the width; only plot's raster check cuts them.
  void fast(const std::vector<std::pair<int, int>>& p) {
    for (size_t k = 1; k < p.size(); ++k) {
      long long x0 = p[k - 1].first, y0 = p[k - 1].second, x1 = p[k].first, y1 = p[k].second;
      if (y0 == y1) {
        hrun(x0, y0, x1);
        continue;
      }
      if (x0 == x1) {
        vrun(x0, y0, y1);
        continue;
      }
      long long dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
      long long sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1, x = x0, y = y0;
      if (dx <= dy) {
        // e moves x once it rises above 0. From (0, 0) to (2, 5) it starts at -2, since the
        // division truncates, and rows 0 to 5 get x = 0, 0, 1, 1, 2, 2.
        long long e = -dy / 2;
        for (long long i = 0; i <= dy; ++i) {
          plot(x, y);
          y += sy;
          e += dx;
          if (e > 0) e -= dy, x += sx;
        }
      } else {
        long long e = -dx / 2;
        for (long long i = 0; i <= dx; ++i) {
          plot(x, y);
          x += sx;
          e += dy;
          if (e > 0) e -= dx, y += sy;
        }
      }
    }
  }

  // Plots one point of a slanted line and its neighbours across the major axis. In indexed form a
  // centre outside the clip box drops the whole group; in true colour the major coordinate alone
  // decides, so neighbours inside the box are still drawn.
  void handle(long long x, long long y, bool ymajor) {
    long long main = ymajor ? y : x;
    bool main_in = ymajor ? (y >= ct && y <= cb) : (x >= cl && x <= cr);
    auto other_in = [&](long long v) { return ymajor ? (v >= cl && v <= cr) : (v >= ct && v <= cb); };
    (void)main;
    if (!tc) {
      if (!in_clip(x, y)) return;
      plot(x, y);
    } else {
      if (!main_in) return;
      if (other_in(ymajor ? x : y)) plot(x, y);
    }
    long long s = 1;
    for (int i = 1; i < width; ++i) {
      long long o = s * ((i + 1) / 2);
      if (ymajor) {
        if (other_in(x + o)) plot(x + o, y);
      } else {
        if (other_in(y + o)) plot(x, y + o);
      }
      // Unlike in hrun, the side changes even when the neighbour was clipped.
      s = -s;
    }
  }

  void clipped(const std::vector<std::pair<int, int>>& p) {
    for (size_t k = 1; k < p.size(); ++k) {
      long long x0 = p[k - 1].first, y0 = p[k - 1].second, x1 = p[k].first, y1 = p[k].second;
      if (y0 == y1) {
        hrun(x0, y0, x1);
        continue;
      }
      if (x0 == x1) {
        vrun(x0, y0, y1);
        continue;
      }
      long long dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
      if (dx <= dy) {
        // Walking downwards whatever the drawing direction decides ties: (1, 2) to (0, 0) passes
        // through (0, 1) here but (1, 1) in fast.
        if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
        long long e = -dy / 2, x = x0;
        for (long long y = y0; y <= y1; ++y) {
          handle(x, y, true);
          e += dx;
          if (e > 0) e -= dy, x += x1 > x0 ? 1 : -1;
        }
      } else {
        if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
        long long e = -dx / 2, y = y0;
        for (long long x = x0; x <= x1; ++x) {
          handle(x, y, false);
          e += dy;
          if (e > 0) e -= dx, y += y1 > y0 ? 1 : -1;
        }
      }
    }
  }

  void mix(long long x, long long y, double a) {
    if (!in_clip(x, y) || !in_raster(x, y)) return;
    uint8_t* q = &px[(y * w + x) * 4];
    for (int i = 0; i < 3; ++i) {
      int old = q[i];
      // Adding 0.5 before truncation rounds to nearest: colour 0 over 255 at a = 0.25 gives
      // 191.75, stored as 191.
      double v = std::trunc(old + (rgba[i] - old) * a + 0.5);
      q[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    q[3] = rgba[3];
  }

  void antialiased(const std::vector<std::pair<int, int>>& p) {
    for (size_t k = 1; k < p.size(); ++k) {
      long long x0 = p[k - 1].first, y0 = p[k - 1].second, x1 = p[k].first, y1 = p[k].second;
      long long dx = x1 - x0, dy = y1 - y0;
      if (dy == 0) {
        hrun(x0, y0, x1);
        continue;
      }
      if (dx == 0) {
        vrun(x0, y0, y1);
        continue;
      }
      if (std::llabs(dx) == std::llabs(dy)) {
        if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
        long long sy = y1 > y0 ? 1 : -1;
        for (long long x = x0, y = y0; x <= x1; ++x, y += sy) plot_clip(x, y);
        continue;
      }
      plot_clip(x1, y1);
      plot_clip(x0, y0);
      if (std::llabs(dy) < std::llabs(dx)) {
        if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
        double g = double(y1 - y0) / double(x1 - x0), y = double(y0);
        for (long long x = x0 + 1; x <= x1 - 1; ++x) {
          // Repeated addition is part of the result: y0 + n * g could round differently and change
          // a byte.
          y += g;
          // The two rows around y share the colour by distance: y = 7.25 gives row 8 a quarter and
          // row 7 three quarters.
          double iy = std::floor(y), f = y - iy;
          mix(x, (long long)iy + 1, f);
          mix(x, (long long)iy, 1 - f);
        }
      } else {
        if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
        double g = double(x1 - x0) / double(y1 - y0), x = double(x0);
        for (long long y = y0 + 1; y <= y1 - 1; ++y) {
          x += g;
          double ix = std::floor(x), f = x - ix;
          mix((long long)ix + 1, y, f);
          mix((long long)ix, y, 1 - f);
        }
      }
    }
  }

  // Even-odd fill, always clipped.
  int polygon(const std::vector<float>& xs, const std::vector<float>& ys) {
    int status = 0, n = static_cast<int>(xs.size());
    double ymin = ys[0], ymax = ys[0];
    for (float v : ys) ymin = std::min<double>(ymin, v), ymax = std::max<double>(ymax, v);
    long long first = (long long)std::trunc(ymin + 0.5), last = (long long)std::trunc(ymax + 0.5);
    if (first > cb || last < ct) return 0;
    first = std::max<long long>(first, ct);
    last = std::min<long long>(last, cb);
    for (long long row = first; row <= last; ++row) {
      double r = double(row);
      std::vector<long long> c;
      for (int i = 0; i < n; ++i) {
        int j = i + 1 == n ? 0 : i + 1;
        double yi = ys[i], yj = ys[j];
        // An edge owns its lower end but not its upper one, so a vertex between two descending
        // edges counts once and a level edge never counts. A square from 45 to 55 fills rows 46 to
        // 55.
        if ((yi < r && r <= yj) || (yj < r && r <= yi)) {
          // Edges less than 0.01 tall use the x of their first vertex instead of dividing by a
          // tiny height.
          double x = std::fabs(yi - yj) >= 0.01 ? xs[i] + (double(xs[j]) - xs[i]) * (r - yi) / (yj - yi) : xs[i];
          // A row keeps 99 crossings at most; further ones are dropped and reported through status
          // while the fill goes on.
          if (c.size() == 99) {
            status = 1;
            continue;
          }
          c.push_back((long long)std::trunc(x + 0.5));
        }
      }
      std::sort(c.begin(), c.end());
      for (size_t i = 0; i + 1 < c.size(); i += 2) {
        long long a = c[i], b = c[i + 1];
        if (a > cr || b < cl) continue;
        a = std::max<long long>(a, cl);
        b = std::min<long long>(b, cr);
        for (long long x = a; x <= b; ++x) plot(x, row);
      }
    }
    return status;
  }
};

}  // namespace ref
