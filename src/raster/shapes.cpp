// Area primitives of the raster device: filled rectangle and pixel in a
// colour of their own, filled polygon, the 24 marker symbols (built from
// the parts table below), the circle outline and the flat triangle.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "raster/raster.h"
#include "tordll.h"

namespace tor::raster {

VertexOrder vertex_order(int32_t e0, int32_t e1, int32_t e2) {
  if (e0 >= e1) {
    if (e2 > e1) return e2 < e0 ? VertexOrder{1, 2, 0} : VertexOrder{1, 0, 2};
    return {2, 1, 0};
  }
  if (e2 > e0) return e2 < e1 ? VertexOrder{0, 2, 1} : VertexOrder{0, 1, 2};
  return {2, 0, 1};
}

void circle_outline(const Canvas& c, int64_t cx, int64_t cy, int64_t r, int width, bool upper_half) {
  if (r < 0) return;
  // Nothing of a circle whose box misses the clip rectangle can be drawn.
  const int64_t reach = r + (width > 1 ? width : 0);
  if (cx + reach < c.safe.left || cx - reach > c.safe.right || cy + reach < c.safe.top || cy - reach > c.safe.bottom)
    return;
  auto point = [&](int64_t x, int64_t y, bool vertical) {
    c.put_clipped(x, y);
    int64_t side = 1;
    for (int64_t i = 1; i < width; ++i) {
      const int64_t o = side * ((i + 1) / 2);
      if (vertical)
        c.put_clipped(x, y + o);
      else
        c.put_clipped(x + o, y);
      side = -side;
    }
  };
  auto set = [&](int64_t a, int64_t b) {
    point(cx + a, cy - b, true);
    point(cx - a, cy - b, true);
    point(cx + b, cy - a, false);
    point(cx - b, cy - a, false);
    if (upper_half) return;
    point(cx + a, cy + b, true);
    point(cx - a, cy + b, true);
    point(cx + b, cy + a, false);
    point(cx - b, cy + a, false);
  };
  int64_t a = 0, b = r, d = 1 - r;
  set(a, b);
  while (a < b) {
    ++a;
    if (d >= 0) {
      --b;
      d += 2 * (a - b) + 1;
    } else {
      d += 2 * a + 1;
    }
    set(a, b);
  }
}

namespace {

// --- Symbol parts --------------------------------------------------------
//
// A vertex offset is written in units of the half size r and the quarter
// size q = r / 2: 2 is +r, 1 is +q, -1 is -q, -2 is -r.
struct PartLine {
  int count;
  int8_t dx[9], dy[9];
};
struct Part {
  int lines;
  PartLine line[2];
};

enum PartId { kPlus, kCross, kSquare, kOctagon, kTriangleUp, kTriangleDown, kDiamond, kPartCount };

const Part kParts[kPartCount] = {
    // plus
    {2, {{2, {-2, 2}, {0, 0}}, {2, {0, 0}, {-2, 2}}}},
    // cross
    {2, {{2, {-2, 2}, {-2, 2}}, {2, {-2, 2}, {2, -2}}}},
    // square
    {1, {{5, {-2, 2, 2, -2, -2}, {-2, -2, 2, 2, -2}}}},
    // octagon
    {1, {{9, {-1, 1, 2, 2, 1, -1, -2, -2, -1}, {-2, -2, -1, 1, 2, 2, 1, -1, -2}}}},
    // triangle up
    {1, {{4, {0, 2, -2, 0}, {-2, 2, 2, -2}}}},
    // triangle down
    {1, {{4, {0, -2, 2, 0}, {2, -2, -2, 2}}}},
    // diamond
    {1, {{5, {0, 2, 0, -2, 0}, {-2, 0, 2, 0, -2}}}},
};

constexpr unsigned bit(PartId p) { return 1u << p; }

using Round = RoundPart;

struct Symbol {
  unsigned parts;  // outlines, drawn in part order
  bool filled;     // the one part filled after its outline
  Round round;
};

const Symbol kSymbols[24] = {
    {bit(kSquare), false, Round::None},
    {bit(kOctagon), false, Round::None},
    {bit(kTriangleUp), false, Round::None},
    {bit(kPlus), false, Round::None},
    {bit(kCross), false, Round::None},
    {bit(kDiamond), false, Round::None},
    {bit(kTriangleDown), false, Round::None},
    {bit(kCross) | bit(kSquare), false, Round::None},
    {bit(kPlus) | bit(kCross), false, Round::None},
    {bit(kPlus) | bit(kDiamond), false, Round::None},
    {bit(kPlus) | bit(kOctagon), false, Round::None},
    {bit(kTriangleUp) | bit(kTriangleDown), false, Round::None},
    {bit(kPlus) | bit(kSquare), false, Round::None},
    {bit(kCross) | bit(kOctagon), false, Round::None},
    {bit(kSquare) | bit(kTriangleUp), false, Round::None},
    {0, false, Round::Circle},
    {bit(kSquare), true, Round::None},
    {bit(kOctagon), true, Round::None},
    {bit(kTriangleUp), true, Round::None},
    {bit(kDiamond), true, Round::None},
    {bit(kTriangleDown), true, Round::None},
    {0, false, Round::Disc},
    {0, false, Round::HalfCircleAndRun},
    {0, false, Round::HalfDisc},
};

int32_t saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t unit(int8_t code, int64_t r, int64_t q) {
  switch (code) {
    case 2: return r;
    case 1: return q;
    case -1: return -q;
    case -2: return -r;
    default: return 0;
  }
}

struct RasterSymbol {
  DeviceState* d;
  const Canvas* c;
};

// The raster's part of a symbol: the outline through the polyline drawing
// (line width, caps and joins apply), the fill through the polygon fill.
void raster_outline(void* context, const int32_t* xs, const int32_t* ys, int n, bool filled) {
  const RasterSymbol* s = static_cast<const RasterSymbol*>(context);
  draw_polyline(s->d, xs, ys, n);
  if (!filled) return;
  float fx[9], fy[9];
  for (int i = 0; i < n; ++i) fx[i] = static_cast<float>(xs[i]), fy[i] = static_cast<float>(ys[i]);
  int status;
  fill_polygon(*s->c, fx, fy, n, &status);
}

// The rows of a triangle from `from` to `to`, x positions advancing by
// their slopes after each row; rows past the clip bottom are not stepped,
// and a long stretch above the clip top is jumped over at once.
void triangle_rows(const Canvas& c, int64_t from, int64_t to, double& xa, double sa, double& xb, double sb) {
  if (from > to) return;
  constexpr int64_t kJump = 1 << 16;
  int64_t row = from;
  const int64_t skip_to = std::min<int64_t>(c.safe.top, to + 1);
  if (skip_to - from > kJump) {
    const double k = static_cast<double>(skip_to - from);
    xa += sa * k;
    xb += sb * k;
    row = skip_to;
  }
  const int64_t end = std::min<int64_t>(to, c.safe.bottom);
  for (; row <= end; ++row) {
    c.span_clipped(row, trunc_clamped(xa + 0.5), trunc_clamped(xb + 0.5));
    xa += sa;
    xb += sb;
  }
}

}  // namespace

RoundPart symbol_parts(int symbol, int32_t x, int32_t y, int64_t r, SymbolOutline outline, void* context) {
  if (symbol < 0 || symbol > 23) return RoundPart::None;
  const Symbol& s = kSymbols[symbol];
  const int64_t q = r / 2;
  for (int p = 0; p < kPartCount; ++p) {
    if (!(s.parts & (1u << p))) continue;
    const Part& part = kParts[p];
    for (int l = 0; l < part.lines; ++l) {
      const PartLine& line = part.line[l];
      int32_t xs[9], ys[9];
      for (int i = 0; i < line.count; ++i) {
        xs[i] = saturate(x + unit(line.dx[i], r, q));
        ys[i] = saturate(y + unit(line.dy[i], r, q));
      }
      outline(context, xs, ys, line.count, s.filled);
    }
  }
  return s.round;
}

}  // namespace tor::raster

using namespace tor;
using namespace tor::raster;

TORAPI int TORCALL qqvfll(int x1, int y1, int x2, int y2, int colour) {
  DeviceState* d = g_device;
  if (!has_raster(d)) return 0;
  flush(d);
  Canvas c;
  if (!make_canvas_for_colour(d, colour, &c)) return 0;
  // Without clipping the rectangle is the caller's; it is still cut to the
  // raster.
  const ClipRect& limit = d->clipping ? c.safe : c.whole;
  const int64_t l = std::max<int64_t>(x1, limit.left), r = std::min<int64_t>(x2, limit.right);
  const int64_t t = std::max<int64_t>(y1, limit.top), b = std::min<int64_t>(y2, limit.bottom);
  if (l > r || t > b) return 0;
  for (int64_t row = t; row <= b; ++row) c.span_in_raster(row, l, r);
  return 0;
}

TORAPI int TORCALL qqvpix(int x, int y, int colour) {
  DeviceState* d = g_device;
  if (!has_raster(d)) return 0;
  if (x < d->clip_left || x > d->clip_right || y < d->clip_top || y > d->clip_bottom) return 0;
  flush(d);
  Canvas c;
  if (make_canvas_for_colour(d, colour, &c)) c.put_in_raster(x, y);
  return 0;
}

TORAPI int TORCALL qqvpol(float* xs, float* ys, int* n, int* status) {
  DeviceState* d = g_device;
  if (status) *status = 0;
  if (!has_raster(d) || !n) return 0;
  flush(d);
  int result = 0;
  fill_polygon(d, xs, ys, *n, &result);
  if (status) *status = result;
  return 0;
}

TORAPI int TORCALL qqvsym(int symbol, int x, int y, int size) {
  DeviceState* d = g_device;
  if (!has_raster(d)) return 0;
  flush(d);
  Canvas c;
  if (!make_canvas(d, &c)) return 0;
  const int64_t r = size / 2;
  RasterSymbol context{d, &c};
  switch (symbol_parts(symbol, x, y, r, &raster_outline, &context)) {
    case RoundPart::Circle: circle_outline(c, x, y, r, d->line_width, false); break;
    case RoundPart::Disc: fill_disc(c, x, y, r, false); break;
    case RoundPart::HalfCircleAndRun:
      circle_outline(c, x, y, r, d->line_width, true);
      horizontal_run(c, x - r, y, x + r, d->line_width, d->clipping != 0);
      break;
    case RoundPart::HalfDisc: fill_disc(c, x, y, r, true); break;
    case RoundPart::None: break;
  }
  return 0;
}

TORAPI int TORCALL qqvftr(int* xs, int* ys, int colour) {
  DeviceState* d = g_device;
  if (!d || !xs || !ys) return 0;
  qqvclr(colour);
  Canvas c;
  if (!make_canvas(d, &c)) return 0;
  const VertexOrder o = vertex_order(ys[0], ys[1], ys[2]);
  const int64_t x1 = xs[o.lo], y1 = ys[o.lo], x2 = xs[o.mid], y2 = ys[o.mid], x3 = xs[o.hi], y3 = ys[o.hi];
  if (y1 == y3) {
    const VertexOrder ox = vertex_order(xs[0], xs[1], xs[2]);
    c.span_clipped(y1, xs[ox.lo], xs[ox.hi]);
    return 0;
  }
  auto slope = [](int64_t xa, int64_t ya, int64_t xb, int64_t yb) {
    return static_cast<double>(xb - xa) / static_cast<double>(yb - ya);
  };
  if (y2 != y1) {
    double xa = static_cast<double>(x1), xb = xa;
    const double sb = slope(x1, y1, x3, y3);
    triangle_rows(c, y1, y2, xa, slope(x1, y1, x2, y2), xb, sb);
    if (y3 == y2) return 0;
    if (y2 > c.safe.bottom) return 0;  // the lower part lies below the clip
    const double sa = slope(x2, y2, x3, y3);
    xa = static_cast<double>(x2) + sa;
    triangle_rows(c, y2 + 1, y3, xa, sa, xb, sb);
  } else {
    double xa = static_cast<double>(x2), xb = static_cast<double>(x1);
    triangle_rows(c, y1, y3, xa, slope(x2, y2, x3, y3), xb, slope(x1, y1, x3, y3));
  }
  return 0;
}
