// Rectangles, pixels, symbols, the circle outline and flat triangles.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "picture.h"
#include "tordll.h"

using Pixels = std::vector<std::pair<int, int>>;

namespace {
// Draws shapes on small fresh devices and compares the lit pixels with sets built by hand, sampled
// points or counts; calls with extreme coordinates pass simply by returning. lit_pixels lists
// pixels row by row while the hand-built sets do not, so sorted brings both into one order before
// they are compared. style acts on the current device and must follow rt::start.
void style(int width, bool clipping = false) {
  tor::raster::LineStyle s;
  s.width = width;
  s.clipping = clipping;
  tor::raster::set_line_style(rt::dev(), s);
}
// Also drops duplicates, which the hand-built outlines have wherever two strokes share a corner.
Pixels sorted(Pixels p) {
  std::sort(p.begin(), p.end());
  p.erase(std::unique(p.begin(), p.end()), p.end());
  return p;
}
}  // namespace

TEST(RasterShapes, VertexOrder) {
  struct Case {
    int e0, e1, e2, lo, mid, hi;
  } cases[] = {
      {1, 2, 3, 0, 1, 2}, {1, 3, 2, 0, 2, 1}, {2, 1, 3, 1, 0, 2}, {3, 1, 2, 1, 2, 0},
      {2, 3, 1, 2, 0, 1}, {3, 2, 1, 2, 1, 0}, {5, 5, 5, 2, 1, 0}, {0, 0, 10, 1, 0, 2},
  };
  // The result holds vertex numbers, not values: (1, 3, 2) gives 0, 2, 1. Among equal values the
  // later vertex comes first, as (0, 0, 10) giving 1, 0, 2 shows.
  for (const auto& c : cases) {
    auto o = tor::raster::vertex_order(c.e0, c.e1, c.e2);
    EXPECT_EQ(std::vector<int>({o.lo, o.mid, o.hi}), std::vector<int>({c.lo, c.mid, c.hi}))
        << c.e0 << " " << c.e1 << " " << c.e2;
  }
}

TEST(RasterShapes, PixelOutsideTheClipDoesNotFlush) {
  rt::start(20, 20, false);
  auto* d = rt::dev();
  d->clip_left = 5;
  qqvclr(1);
  // The line stays queued as two points, so poly_count shows whether a later call has flushed it.
  qqvlin(0, 10, 19, 10);
  qqvpix(2, 2, 3);
  EXPECT_EQ(d->poly_count, 2) << "still pending";
  EXPECT_FALSE(rt::lit(2, 2));
  qqvpix(6, 2, 3);
  EXPECT_EQ(*rt::px(6, 2), 3);
  EXPECT_TRUE(rt::lit(0, 10)) << "flushed, unclipped thin line";
  EXPECT_EQ(d->colour_index, 1) << "qqvpix leaves the current colour";
  rt::stop();
}

TEST(RasterShapes, FilledRectangle) {
  for (bool clipping : {false, true}) {
    rt::start(20, 20, true);
    auto* d = rt::dev();
    d->clip_left = 4, d->clip_top = 4, d->clip_right = 15, d->clip_bottom = 15;
    d->clipping = clipping;
    d->opacity = 77;
    qqvclr(2);
    qqvfll(-100, 2, 100, 6, 3);  // far past the raster: cut to it, never beyond
    // Both corners lie outside the box 4 to 15, so they are lit only with clipping off, while (10,
    // 5) is lit both ways.
    EXPECT_EQ(rt::lit(0, 2), !clipping);
    EXPECT_EQ(rt::lit(19, 6), !clipping);
    EXPECT_TRUE(rt::lit(10, 5));
    EXPECT_EQ(rt::px(10, 5)[1], 255);
    EXPECT_EQ(rt::px(10, 5)[3], 77);
    EXPECT_EQ(d->colour_index, 2) << "qqvfll leaves the current colour";
    // INT_MAX - INT_MIN does not fit an int, so a width taken in int would overflow.
    qqvfll(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0x01FFFFFF);
    qqvfll(10, 10, 5, 5, 4);  // reversed: nothing
    rt::stop();
  }
}

TEST(RasterShapes, FilledSquareSymbol) {
  rt::start(100, 100, false);
  qqvclr(1);
  qqvsym(16, 50, 50, 10);
  auto lit = rt::lit_pixels();
  EXPECT_EQ(lit.front(), std::make_pair(45, 45));
  EXPECT_EQ(lit.back(), std::make_pair(55, 55));
  // Size 10 around 50 covers 45 to 55 with both edges, 11 x 11 = 121.
  EXPECT_EQ(lit.size(), 121u);
  rt::stop();
  // The fill alone covers rows 46 to 55: see it in a layer of its own.
  rt::start(100, 100, false);
  qqvclr(1);
  float xs[] = {45, 55, 55, 45, 45}, ys[] = {45, 45, 55, 55, 45};
  int n = 5, status;
  qqvpol(xs, ys, &n, &status);
  auto fill = rt::lit_pixels();
  EXPECT_EQ(fill.front(), std::make_pair(45, 46));
  // Row 45 is missing, since an edge owns only its lower end: 11 columns x 10 rows. In the symbol
  // the outline has to supply that row.
  EXPECT_EQ(fill.size(), 110u);
  rt::stop();
}

TEST(RasterShapes, SymbolOutlines) {
  const int x = 20, y = 20;
  auto line = [](int x0, int y0, int x1, int y1) {
    Pixels p;
    // One step along the longer side per point: exact for the level, upright and 45 degree strokes
    // used here. The ends must differ, or the division by n would be by zero.
    int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i) p.push_back({x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n});
    return p;
  };
  auto join = [](std::initializer_list<Pixels> parts) {
    Pixels all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return sorted(all);
  };
  const Pixels plus = join({line(15, 20, 25, 20), line(20, 15, 20, 25)});
  const Pixels cross = join({line(15, 15, 25, 25), line(15, 25, 25, 15)});
  const Pixels square = join({line(15, 15, 25, 15), line(25, 15, 25, 25), line(25, 25, 15, 25), line(15, 25, 15, 15)});
  const Pixels diamond = join({line(20, 15, 25, 20), line(25, 20, 20, 25), line(20, 25, 15, 20), line(15, 20, 20, 15)});
  // Size 10 reaches 5 pixels either way from (20, 20). Several symbols are unions of simpler ones,
  // and the numbers just outside 0 to 23 must draw nothing.
  struct Case {
    int symbol;
    Pixels want;
  } cases[] = {
      {3, plus}, {4, cross}, {0, square}, {5, diamond}, {7, join({cross, square})}, {8, join({plus, cross})},
      {12, join({plus, square})}, {9, join({plus, diamond})}, {24, {}}, {-1, {}},
  };
  for (const auto& c : cases)
    for (bool tc : {false, true}) {
      rt::start(40, 40, tc);
      qqvclr(1);
      qqvsym(c.symbol, x, y, 10);
      EXPECT_EQ(sorted(rt::lit_pixels()), c.want) << "symbol " << c.symbol;
      rt::stop();
    }
}

TEST(RasterShapes, CirclesAndDiscs) {
  // r = 0: only the centre.
  rt::start(20, 20, false);
  qqvclr(1);
  qqvsym(15, 10, 10, 1);
  EXPECT_EQ(rt::lit_pixels(), (Pixels{{10, 10}}));
  rt::stop();
  // Circle of radius 5: every point at distance about 5, symmetric.
  rt::start(40, 40, true);
  qqvclr(1);
  qqvsym(15, 20, 20, 10);
  auto lit = rt::lit_pixels();
  for (auto p : lit) {
    double dist = std::hypot(p.first - 20, p.second - 20);
    EXPECT_NEAR(dist, 5.0, 0.75);
    EXPECT_TRUE(rt::lit(40 - p.first, p.second) && rt::lit(p.first, 40 - p.second));
  }
  EXPECT_TRUE(rt::lit(25, 20) && rt::lit(20, 15));
  rt::stop();
  // Disc of radius 5 by its row formula.
  rt::start(40, 40, false);
  qqvclr(1);
  qqvsym(21, 20, 20, 10);
  Pixels want;
  for (int j = 0; j <= 5; ++j) {
    // j rows from the top of radius 5 the half width is sqrt(25 - (5 - j)^2) = sqrt(10j - j^2).
    // For j = 2 that is 4, so rows 17 and 23 run from 16 to 24; j = 5 adds the centre row twice,
    // which sorted removes.
    double d = std::sqrt(10.0 * j - j * j);
    int a = static_cast<int>(20 - d + 0.5), b = static_cast<int>(20 + d + 0.5);
    for (int x = a; x <= b; ++x) want.push_back({x, 15 + j}), want.push_back({x, 25 - j});
  }
  EXPECT_EQ(sorted(rt::lit_pixels()), sorted(want));
  rt::stop();
  // Upper halves: nothing below the centre row, except symbol 22's run.
  for (int symbol : {22, 23}) {
    rt::start(40, 40, false);
    qqvclr(1);
    qqvsym(symbol, 20, 20, 10);
    for (auto p : rt::lit_pixels()) EXPECT_LE(p.second, 20) << symbol;
    EXPECT_TRUE(rt::lit(15, 20) && rt::lit(25, 20)) << symbol;
    rt::stop();
  }
  // Wide outline: neighbours across the circle.
  rt::start(40, 40, false);
  qqvclr(1);
  style(3);
  qqvsym(15, 20, 20, 10);
  // Width 3 adds one pixel on either side of radius 5, so points 4 and 6 from the centre are lit.
  EXPECT_TRUE(rt::lit(20, 14) && rt::lit(20, 16) && rt::lit(26, 20) && rt::lit(24, 20));
  rt::stop();
}

TEST(RasterShapes, FilledSymbolsCoverTheirInside) {
  for (int symbol : {16, 17, 18, 19, 20}) {
    rt::start(40, 40, true);
    qqvclr(1);
    qqvsym(symbol, 20, 20, 16);
    EXPECT_TRUE(rt::lit(20, 20)) << symbol;
    EXPECT_TRUE(rt::lit(20, 22)) << symbol;
    rt::stop();
  }
}

TEST(RasterShapes, FlatTopTriangle) {
  for (bool tc : {false, true}) {
    rt::start(20, 20, tc);
    qqvclr(1);
    int xs[] = {0, 10, 5}, ys[] = {0, 0, 10};
    qqvftr(xs, ys, 2);
    EXPECT_EQ(rt::dev()->colour_index, 2) << "qqvftr selects its colour";
    // The level top edge is drawn with both ends, whereas qqvpol leaves out the top row of a
    // square; the tip is a single pixel.
    for (int x = 0; x <= 10; ++x) EXPECT_TRUE(rt::lit(x, 0));
    EXPECT_FALSE(rt::lit(11, 0));
    EXPECT_TRUE(rt::lit(5, 10));
    EXPECT_FALSE(rt::lit(4, 10) || rt::lit(6, 10));
    EXPECT_FALSE(rt::lit(5, 11));
    rt::stop();
  }
}

TEST(RasterShapes, TriangleRowsAndDegenerateCases) {
  rt::start(30, 30, false);
  // Pointed top: rows from the top vertex, upper part then lower part.
  int xs[] = {10, 2, 20}, ys[] = {2, 12, 20};
  qqvftr(xs, ys, 1);
  EXPECT_EQ(rt::lit_pixels().front(), std::make_pair(10, 2));
  EXPECT_TRUE(rt::lit(20, 20));
  // The middle vertex is at row 12, where the upper and lower parts meet; a row without pixels
  // would be a gap.
  for (int y = 2; y <= 20; ++y) {
    int n = 0;
    for (int x = 0; x < 30; ++x) n += rt::lit(x, y);
    EXPECT_GT(n, 0) << y;
  }
  qqvers();
  int hx[] = {25, 3, 9}, hy[] = {7, 7, 7};
  qqvftr(hx, hy, 1);
  auto lit = rt::lit_pixels();
  // Three points on row 7 leave one run, columns 3 to 25.
  EXPECT_EQ(lit.size(), 23u);
  EXPECT_EQ(lit.front(), std::make_pair(3, 7));
  qqvers();
  // Edge differences here exceed int; nothing is asserted, the call only has to return.
  int fx[] = {INT_MIN, INT_MAX, 0}, fy[] = {INT_MIN, 0, INT_MAX};
  qqvftr(fx, fy, 1);
  int gx[] = {-5000000, 40, 10}, gy[] = {-900000, 15, 5000000};
  qqvftr(gx, gy, 1);
  rt::stop();
}

TEST(RasterShapes, SymbolsFarOutsideAndHuge) {
  for (bool tc : {false, true})
    for (int width : {1, 3, 7}) {
      rt::start(30, 30, tc);
      qqvclr(1);
      // Width 3 runs with clipping on, the others without.
      style(width, width == 3);
      for (int s = 0; s < 24; ++s) {
        qqvsym(s, 15, 15, 40);
        qqvsym(s, INT_MAX, INT_MIN, 10);
        qqvsym(s, -100000, 15, 200000);
        qqvsym(s, 15, 15, -10);
      }
      // A huge filled disc still costs only the rows it covers.
      qqvsym(21, 0, 0, INT_MAX);
      qqvsym(23, INT_MIN, 0, INT_MAX);
      rt::stop();
    }
}
