// Polyline batching and the line paths, compared pixel for pixel with the
// literal rendering of reference.h, in both layouts, with and without
// clipping, and with points far outside the raster.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>

#include "picture.h"
#include "reference.h"
#include "tordll.h"

using Points = std::vector<std::pair<int, int>>;

namespace {

// Replaces the whole line style of the current device: an argument left out goes back to its
// default here instead of keeping an earlier setting. rt::start has to come first.
void style(int width, int cap = 2, int join = 2, bool aa = false, bool clipping = false) {
  tor::raster::LineStyle s;
  s.width = width;
  s.cap = cap;
  s.join = join;
  s.antialias = aa;
  s.clipping = clipping;
  tor::raster::set_line_style(rt::dev(), s);
}

// Pen code 3 moves and 2 draws. The closing move-to draws the batch still pending, so the raster
// can be compared at once, and as a lone move it adds no pixel. p must hold at least one point.
void draw(const Points& p) {
  qqvdrw(p[0].first, p[0].second, 3);
  for (size_t i = 1; i < p.size(); ++i) qqvdrw(p[i].first, p[i].second, 2);
  qqvdrw(0, 0, 3);
}

// Take this after colour, clip and style are set and before the device draws, so that the
// reference starts from the same background and state. Antialiasing, cap and join are not carried
// over; the caller picks the reference method that fits.
ref::Image reference_of_device() {
  auto* d = rt::dev();
  ref::Image im;
  im.w = d->width;
  im.h = d->height;
  im.tc = d->true_colour;
  im.px.assign(d->raster, d->raster + static_cast<size_t>(d->row_stride) * d->height);
  im.cl = d->clip_left, im.ct = d->clip_top, im.cr = d->clip_right, im.cb = d->clip_bottom;
  im.clipping = d->clipping;
  im.width = d->line_width;
  im.rgba[0] = d->colour_rgb[0], im.rgba[1] = d->colour_rgb[1], im.rgba[2] = d->colour_rgb[2];
  im.rgba[3] = d->opacity;
  im.index = d->colour_index;
  return im;
}

bool same_as(const ref::Image& im) {
  auto* d = rt::dev();
  // Turning a byte offset into a position takes rows to follow each other without padding: in true
  // colour at width 64, byte 261 is pixel 65, so column 1, row 1, byte 1.
  const int bpp = d->true_colour ? 4 : 1;
  int shown = 0;
  for (size_t i = 0; i < im.px.size(); ++i)
    if (im.px[i] != d->raster[i] && shown++ < 8)
      std::printf("differs at %d,%d byte %d: want %d got %d\n", int(i / bpp % d->width), int(i / bpp / d->width),
                  int(i % bpp), im.px[i], d->raster[i]);
  return shown == 0;
}

// The state wraps modulo 2^32. The low bits of such a generator repeat after short periods, so
// eight are dropped and the result lies in 0..16777215.
uint32_t lcg(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s >> 8;
}

}  // namespace

// The move-to is point 1 and the draw to x = 99 is point 100, which makes the batch draw itself.
// Its last point stays as the first of the next batch, so the line goes on without a gap.
TEST(RasterBatch, HundredPointsDrawOnceAndContinue) {
  rt::start(200, 20, false);
  qqvclr(1);
  qqvdrw(0, 0, 3);
  for (int i = 1; i <= 99; ++i) qqvdrw(i, 0, 2);
  EXPECT_EQ(rt::dev()->poly_count, 1) << "the 100th point draws the batch";
  EXPECT_EQ(rt::dev()->poly_x[0], 99);
  EXPECT_TRUE(rt::lit(99, 0));
  EXPECT_FALSE(rt::lit(100, 0));
  qqvdrw(150, 0, 2);
  qqvclr(1);  // flushes
  for (int x = 0; x <= 150; ++x) ASSERT_TRUE(rt::lit(x, 0)) << x;
  EXPECT_FALSE(rt::lit(151, 0));
  rt::stop();
}

TEST(RasterBatch, DrawToWithoutPenAndDots) {
  rt::start(20, 20, false);
  qqvclr(1);
  qqvdrw(5, 5, 2);  // empty buffer: dropped
  qqvers();
  EXPECT_TRUE(rt::lit_pixels().empty());
  qqvdrw(7, 8, 3);
  qqvdrw(7, 8, 2);  // onto the pen: a dot
  EXPECT_EQ(rt::dev()->pen_only, 0);
  qqvers();  // flush happens before clearing: clear after the dot
  qqvdrw(7, 8, 3);
  qqvdrw(7, 8, 2);
  // Selecting a colour first draws the pending dot, which must then be the sole lit pixel.
  qqvclr(2);
  EXPECT_EQ(rt::lit_pixels(), (std::vector<std::pair<int, int>>{{7, 8}}));
  // A lone move-to draws nothing.
  qqvers();
  qqvdrw(3, 3, 3);
  qqvclr(1);
  EXPECT_TRUE(rt::lit_pixels().empty());
  rt::stop();
}

TEST(RasterBatch, FlushUsesTheStateOfTheTimeTheLineWasGiven) {
  rt::start(20, 20, true);
  qqvclr(2);
  qqvlin(0, 0, 10, 0);
  qqvclr(3);  // the pending red line is drawn before green is selected
  EXPECT_EQ(rt::px(5, 0)[0], 255);
  EXPECT_EQ(rt::px(5, 0)[1], 0);
  qqvdrw(10, 5, 2);  // continues from the pen at (10, 0)
  qqvdrw(0, 0, 3);
  EXPECT_EQ(rt::px(10, 3)[1], 255);
  rt::stop();
}

// At width 1 the clipping flag decides between the fast and the clipped path, and both must pick
// the same pixels. Rows are 0.4x rounded to nearest: 0.8 gives 1 at x = 2, 1.2 gives 1 at x = 3,
// 1.6 gives 2 at x = 4.
TEST(RasterLines, FastAndClippedThinGiveTheWrittenPixels) {
  const std::vector<std::pair<int, int>> want{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
  for (bool clipping : {false, true})
    for (bool tc : {false, true}) {
      rt::start(10, 10, tc);
      qqvclr(1);
      style(1, 2, 2, false, clipping);
      qqvlin(0, 0, 5, 2);
      // The colour stays the same; the call is made because it draws the pending line before the
      // pixels are read.
      qqvclr(1);
      EXPECT_EQ(rt::lit_pixels(), want) << "clipping " << clipping << " true colour " << tc;
      rt::stop();
    }
}

// Width 3 lights the rows on both sides of y, width 2 the row below. At y = 19 with width 3 row 18
// is expected to stay dark, while at y = 0 row 1 is still drawn.
TEST(RasterLines, WideRunsAtTheClipEdges) {
  struct Case {
    int width, y, clip_top, clip_bottom;
    std::vector<int> rows;
  } cases[] = {
      {3, 10, 0, 19, {9, 10, 11}},
      {3, 19, 0, 19, {19}},  // below the bottom is tried twice
      {3, 0, 0, 19, {0, 1}},
      {2, 10, 0, 19, {10, 11}},
      {2, 19, 0, 19, {19}},  // one further row, outside: none
  };
  for (const auto& c : cases)
    for (bool tc : {false, true}) {
      rt::start(20, 20, tc);
      auto* d = rt::dev();
      d->clip_top = c.clip_top;
      d->clip_bottom = c.clip_bottom;
      qqvclr(1);
      style(c.width, 2, 2, false, true);
      qqvlin(2, c.y, 8, c.y);
      qqvclr(1);
      std::set<int> rows;
      for (auto p : rt::lit_pixels()) rows.insert(p.second);
      EXPECT_EQ(std::vector<int>(rows.begin(), rows.end()), c.rows) << "width " << c.width << " y " << c.y;
      rt::stop();
    }
}

TEST(RasterLines, WidthTwoSteepLineAddsTheRightNeighbour) {
  rt::start(20, 20, false);
  qqvclr(1);
  style(2, 2, 2, false, true);
  qqvlin(5, 2, 8, 8);
  qqvclr(1);
  for (int y = 2; y <= 8; ++y) {
    // first holds the leftmost lit column, -1 while none is found. Two lit pixels with first + 1
    // among them means they touch.
    int n = 0, first = -1;
    for (int x = 0; x < 20; ++x)
      if (rt::lit(x, y)) {
        if (first < 0) first = x;
        ++n;
      }
    EXPECT_EQ(n, 2) << "row " << y;
    EXPECT_TRUE(rt::lit(first + 1, y));
  }
  rt::stop();
}

// A line whose ends coincide is drawn as its cap alone. The square cap starts at 10 - width / 2 in
// integer division: width 5 covers 8 to 12, width 4 covers 8 to 11.
TEST(RasterLines, SinglePointCaps) {
  struct Case {
    int width, cap;
    int count, left, top;
  } cases[] = {
      {5, 2, 25, 8, 8},   // square with top-left (x - 2, y - 2)
      {5, 0, 1, 10, 10},  // flat: one pixel
      {1, 2, 1, 10, 10},
      {4, 2, 16, 8, 8},
  };
  for (const auto& c : cases) {
    rt::start(30, 30, true);
    qqvclr(1);
    style(c.width, c.cap);
    qqvdrw(10, 10, 3);
    qqvdrw(10, 10, 2);
    qqvclr(1);
    auto lit = rt::lit_pixels();
    ASSERT_EQ(static_cast<int>(lit.size()), c.count) << "width " << c.width << " cap " << c.cap;
    EXPECT_EQ(lit.front(), std::make_pair(c.left, c.top));
    rt::stop();
  }
  // Round cap: the disc of radius w / 2.
  rt::start(30, 30, false);
  qqvclr(1);
  // The radius is 3: the four lit points are at distance 3 from (15, 15), while (12, 12) at about
  // 4.2 and (19, 15) at 4 lie outside.
  style(6, 1);
  qqvlin(15, 15, 15, 15);
  qqvclr(1);
  EXPECT_TRUE(rt::lit(15, 12) && rt::lit(12, 15) && rt::lit(18, 15) && rt::lit(15, 18));
  EXPECT_FALSE(rt::lit(12, 12) || rt::lit(19, 15));
  rt::stop();
}

// Random polylines, some reaching outside the raster and the clip
// rectangle, against the literal paths.
TEST(RasterLines, ThinPathsMatchTheLiteralAlgorithm) {
  uint32_t seed = 12345;
  struct Setup {
    bool tc, clipping, aa;
    int width;
    int cl, ct, cr, cb;
  };
  // Two layouts, two clipping flags, three widths and three clip rectangles make 36 setups;
  // antialiasing adds six, for true colour at width 1.
  std::vector<Setup> setups;
  for (bool tc : {false, true})
    for (bool clipping : {false, true})
      for (int width : {1, 2, 3})
        for (int clip = 0; clip < 3; ++clip) {
          // the raster's own clip, an inner one, one larger than the raster
          int r[3][4] = {{0, 0, 63, 47}, {5, 7, 50, 40}, {-3, -4, 70, 55}};
          setups.push_back({tc, clipping, false, width, r[clip][0], r[clip][1], r[clip][2], r[clip][3]});
          if (tc && width == 1)
            setups.push_back({tc, clipping, true, width, r[clip][0], r[clip][1], r[clip][2], r[clip][3]});
        }
  for (const auto& s : setups) {
    for (int trial = 0; trial < 40; ++trial) {
      rt::start(64, 48, s.tc);
      auto* d = rt::dev();
      // A background that the antialiased mixing can be seen against.
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) qqvwpx(x, y, (x * 7 + y * 3) % 5 == 0 ? 0x01204060 : 0);
      d->clip_left = s.cl, d->clip_top = s.ct, d->clip_right = s.cr, d->clip_bottom = s.cb;
      qqvclr(0x01C08020);
      if (!s.tc) qqvclr(200);
      style(s.width, 2, 2, s.aa, s.clipping);
      Points p;
      const int n = 2 + lcg(seed) % 5;
      // The first 36 trials keep x in -18..81 and y in -26..73, close around the raster. The last
      // four let x run from -1468 to 1531.
      const int spread = trial < 36 ? 100 : 3000;
      for (int i = 0; i < n; ++i)
        p.push_back({static_cast<int>(lcg(seed) % spread) - spread / 2 + 32,
                     static_cast<int>(lcg(seed) % spread) - spread / 2 + 24});
      // Special directions are forced onto the first segment, which exists because n is at least
      // 2. Going 9 right and 9 up leaves neither axis the longer one.
      if (trial % 7 == 0) p[1].second = p[0].second;  // horizontal
      if (trial % 7 == 1) p[1].first = p[0].first;    // vertical
      if (trial % 7 == 2) p[1] = {p[0].first + 9, p[0].second - 9};
      ref::Image im = reference_of_device();
      // The reference must follow the path the device takes for this style. Widths 2 and 3 belong
      // to the clipped one even with the flag off.
      if (s.tc && s.aa)
        im.antialiased(p);
      else if (!s.clipping && s.width < 2)
        im.fast(p);
      else
        im.clipped(p);
      draw(p);
      // The points are printed to identify the failing polyline. The seed runs on across setups
      // and trials, so a trial number alone does not reproduce them.
      if (!same_as(im))
        for (auto q : p) std::printf("  point %d,%d\n", q.first, q.second);
      ASSERT_TRUE(same_as(im)) << "tc " << s.tc << " clipping " << s.clipping << " aa " << s.aa << " width "
                               << s.width << " clip " << s.cl << "," << s.ct << "," << s.cr << "," << s.cb
                               << " trial " << trial;
      rt::stop();
    }
  }
}

TEST(RasterLines, FarOutsideCoordinatesStayInTheRaster) {
  // The extent big - small is 4294967293, which does not fit a 32-bit int, so differences of
  // coordinates need a wider type.
  const int big = INT_MAX - 1, small = INT_MIN + 1;
  const Points lines[] = {
      {{small, small}, {big, big}},
      {{small, 5}, {big, 5}},
      {{7, small}, {7, big}},
      {{small, big}, {big, small}},
      {{-1000000, 3}, {1000000, 17}},
      {{5, -2000000000}, {9, 2000000000}},
      {{big, big}, {big, big}},
  };
  for (bool tc : {false, true})
    for (int width : {1, 2, 3, 4, 9})
      for (bool clipping : {false, true})
        for (bool aa : {false, true}) {
          rt::start(40, 30, tc);
          qqvclr(1);
          style(width, 1 + width % 2, width % 3, aa, clipping);
          for (const auto& p : lines) draw(p);
          // The diagonal through the origin is exact.
          if (width == 1 && !aa) {
            // The first line has equal extents in x and y, so it passes through (i, i). The loop
            // ends at 30 because the raster has 30 rows; the later lines overdraw in the same
            // colour.
            for (int i = 0; i < 30; ++i) EXPECT_TRUE(rt::lit(i, i)) << i;
          }
          rt::stop();
        }
}

TEST(RasterLines, AntialiasedKeepsOpacityAndFullEnds) {
  rt::start(40, 30, true);
  auto* d = rt::dev();
  d->opacity = 200;
  qqvclr(0x01FFFFFF);
  style(1, 2, 2, true);
  qqvlin(2, 3, 30, 12);
  qqvclr(1);
  for (auto p : rt::lit_pixels()) EXPECT_EQ(rt::px(p.first, p.second)[3], 200);
  EXPECT_EQ(rt::px(2, 3)[0], 255);
  EXPECT_EQ(rt::px(30, 12)[0], 255);
  int partial = 0;
  // Adds 1 for a pixel whose red is below full, meaning it was mixed with the black background.
  // The line spans 29 columns and 10 rows.
  for (auto p : rt::lit_pixels()) partial += rt::px(p.first, p.second)[0] < 255;
  EXPECT_GT(partial, 10);
  rt::stop();
}

// Half of width 6 is 3, so the caps stretch rows 10..30 to 7..33 and the body spans columns 7 to
// 13. The checks pair the last lit pixel with the dark one beside it.
TEST(RasterThick, SquareCapsReachHalfTheWidthBeyondTheEnds) {
  for (bool tc : {false, true}) {
    rt::start(30, 45, tc);
    qqvclr(1);
    style(6, 2);
    qqvlin(10, 10, 10, 30);
    qqvclr(1);
    EXPECT_TRUE(rt::lit(10, 7));
    EXPECT_TRUE(rt::lit(10, 33));
    EXPECT_FALSE(rt::lit(10, 6));
    EXPECT_FALSE(rt::lit(10, 34));
    EXPECT_TRUE(rt::lit(7, 20) && rt::lit(13, 20));
    EXPECT_FALSE(rt::lit(6, 20) || rt::lit(14, 20));
    rt::stop();
  }
  // Flat caps stop at the end points.
  rt::start(30, 45, false);
  qqvclr(1);
  style(6, 0);
  qqvlin(10, 10, 10, 30);
  qqvclr(1);
  EXPECT_FALSE(rt::lit(10, 8));
  EXPECT_TRUE(rt::lit(10, 12));
  rt::stop();
}

TEST(RasterThick, JoinsFillTheOuterCorner) {
  // A right angle: the mitre fills the square corner, bevel cuts it, round
  // rounds it.
  struct Case {
    int join;
    bool corner;
  } cases[] = {{0, true}, {2, false}, {1, false}};
  for (const auto& c : cases) {
    rt::start(60, 60, true);
    qqvclr(1);
    // Half the width is 5, so the mitre ends at (45, 45) and covers (44, 44). The bevel cuts along
    // x + y = 85: 88 is outside, 84 inside. The round join has radius 5, and (44, 44) is about 5.7
    // from (40, 40).
    style(10, 0, c.join);
    draw({{10, 40}, {40, 40}, {40, 10}});
    EXPECT_EQ(rt::lit(44, 44), c.corner) << "join " << c.join;
    EXPECT_TRUE(rt::lit(42, 42)) << "join " << c.join;
    rt::stop();
  }
}

TEST(RasterThick, ClosedPolylineHasNoCapsAndJoinsAtTheStart) {
  rt::start(60, 60, false);
  qqvclr(1);
  style(8, 2, 0);
  // The last point repeats the first, which closes the polyline and gives that point a join too.
  // At width 8 the mitre reaches (6, 6), so it takes in (7, 7).
  draw({{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}});
  EXPECT_TRUE(rt::lit(7, 7)) << "mitre at the first point";
  EXPECT_FALSE(rt::lit(5, 10)) << "no square cap";
  rt::stop();
}

TEST(RasterPolygon, FillRulesAndCrossingLimit) {
  rt::start(40, 40, false);
  auto* d = rt::dev();
  qqvclr(1);
  float xs[] = {10, 20, 20, 10}, ys[] = {10, 10, 20, 20};
  int n = 4, status = -1;
  qqvpol(xs, ys, &n, &status);
  EXPECT_EQ(status, 0);
  auto lit = rt::lit_pixels();
  // The fill takes both side columns, 10 to 20, but leaves out the top row, so rows 11 to 20
  // remain.
  EXPECT_EQ(lit.size(), 11u * 10u);
  EXPECT_EQ(lit.front(), std::make_pair(10, 11));
  EXPECT_EQ(lit.back(), std::make_pair(20, 20));
  // A zigzag with 100 crossings per row.
  std::vector<float> zx, zy;
  // Fifty teeth give 50 edges from y = 2 to 8 and 49 back. The two points after the loop add one
  // upright edge at x = 30, which makes 100 crossings in a row, and the fill answers with status
  // 1.
  for (int i = 0; i < 50; ++i) {
    zx.push_back(static_cast<float>(i * 0.5));
    zy.push_back(2);
    zx.push_back(static_cast<float>(i * 0.5 + 0.25));
    zy.push_back(8);
  }
  zx.push_back(30);
  zy.push_back(8);
  zx.push_back(30);
  zy.push_back(2);
  n = static_cast<int>(zx.size());
  qqvpol(zx.data(), zy.data(), &n, &status);
  EXPECT_EQ(status, 1);
  (void)d;
  rt::stop();
}

TEST(RasterPolygon, MatchesTheLiteralFillAndSurvivesAnyFloat) {
  uint32_t seed = 99;
  for (int trial = 0; trial < 200; ++trial) {
    bool tc = trial % 2;
    rt::start(50, 40, tc);
    auto* d = rt::dev();
    // The trials rotate between the raster's own clip, an inner one and one larger than the
    // raster, where the fill has to stop at the raster's edge.
    if (trial % 3 == 1) d->clip_left = 5, d->clip_top = 6, d->clip_right = 40, d->clip_bottom = 30;
    if (trial % 3 == 2) d->clip_left = -5, d->clip_top = -6, d->clip_right = 60, d->clip_bottom = 45;
    qqvclr(1);
    std::vector<float> xs, ys;
    int n = 3 + lcg(seed) % 6;
    for (int i = 0; i < n; ++i) {
      xs.push_back(static_cast<float>(static_cast<int>(lcg(seed) % 8000) - 2000) / 100.0f);
      ys.push_back(static_cast<float>(static_cast<int>(lcg(seed) % 8000) - 2000) / 100.0f);
    }
    ref::Image im = reference_of_device();
    int want = im.polygon(xs, ys), status = -1;
    qqvpol(xs.data(), ys.data(), &n, &status);
    EXPECT_EQ(status, want);
    ASSERT_TRUE(same_as(im)) << "trial " << trial;
    rt::stop();
  }
  rt::start(50, 40, true);
  qqvclr(1);
  // inf is a huge finite float, not infinity. For these values and the negative count the calls
  // just have to return; no status or pixel is compared.
  const float inf = 1e30f, nan = std::nanf("");
  float xs[] = {-inf, inf, nan, 10}, ys[] = {-inf, 20, inf, nan};
  int n = 4, status;
  qqvpol(xs, ys, &n, &status);
  n = -3;
  qqvpol(xs, ys, &n, &status);
  rt::stop();
}

// Crossed and concave quadrilaterals have bands of four edges; here they
// run over more than a thousand rows, so the stepped columns are taken
// afresh inside a band, and the spans reach the raster's edges, where the
// widest stores end. Many quads share the raster, each over the others.
TEST(RasterPolygon, TallQuadrilateralsMatchTheLiteralFill) {
  uint32_t seed = 4711;
  for (int trial = 0; trial < 12; ++trial) {
    rt::start(trial < 6 ? 70 : 1, 2600, trial % 2);
    if (trial % 3 == 2) {
      auto* d = rt::dev();
      d->clip_left = 3, d->clip_top = 500, d->clip_right = 61, d->clip_bottom = 2300;
    }
    // One copy serves the forty quads, as device and reference build up side by side. The colour
    // alone changes between quads and is refreshed in the loop.
    ref::Image im = reference_of_device();
    for (int k = 0; k < 40; ++k) {
      qqvclr(1 + k);
      auto* d = rt::dev();
      im.rgba[0] = d->colour_rgb[0], im.rgba[1] = d->colour_rgb[1], im.rgba[2] = d->colour_rgb[2];
      im.index = d->colour_index;
      std::vector<float> xs, ys;
      for (int i = 0; i < 4; ++i) {
        xs.push_back(static_cast<float>(static_cast<int>(lcg(seed) % 1100) - 150) / 10.0f * (trial < 6 ? 1 : 0.1f));
        ys.push_back(static_cast<float>(lcg(seed) % 28000) / 10.0f - 100.0f);
      }
      im.polygon(xs, ys);
      int n = 4, status;
      qqvpol(xs.data(), ys.data(), &n, &status);
    }
    ASSERT_TRUE(same_as(im)) << "trial " << trial;
    rt::stop();
  }
}

TEST(RasterLines, IntersectionOfLines) {
  float x, y;
  EXPECT_TRUE(tor::raster::intersect_lines(0, 0, 10, 10, 0, 10, 10, 0, &x, &y));
  EXPECT_FLOAT_EQ(x, 5);
  EXPECT_FLOAT_EQ(y, 5);
  // The slopes are 1 and 10.005 / 10 = 1.0005, a difference of 0.0005.
  EXPECT_FALSE(tor::raster::intersect_lines(0, 0, 10, 10, 0, 1, 10, 11.005f, &x, &y)) << "parallel within 0.001";
  // A vertical line has no finite slope, so it is tried as the second line and then as the first.
  // The other line is y = x / 2, giving 2 at x = 4 and 1.5 at x = 3. Two vertical lines give
  // false.
  EXPECT_TRUE(tor::raster::intersect_lines(0, 0, 10, 5, 4, -3, 4, 9, &x, &y));
  EXPECT_FLOAT_EQ(x, 4);
  EXPECT_FLOAT_EQ(y, 2);
  EXPECT_TRUE(tor::raster::intersect_lines(3, -3, 3, 9, 0, 0, 10, 5, &x, &y));
  EXPECT_FLOAT_EQ(x, 3);
  EXPECT_FLOAT_EQ(y, 1.5f);
  EXPECT_FALSE(tor::raster::intersect_lines(1, 0, 1, 5, 2, 0, 2, 5, &x, &y));
}

namespace {
int g_window_flushes = 0;
void count_window_flush(tor::DeviceState*) { ++g_window_flushes; }
}  // namespace

TEST(RasterBatch, WindowSelectorCallsTheWindowPartOnlyWithoutOpenGl) {
  rt::start(10, 10, false);
  auto* d = rt::dev();
  tor::raster::flush(d, 1);  // no window part yet: nothing
  tor::raster::set_window_flush(&count_window_flush);
  tor::raster::flush(d, 1);
  EXPECT_EQ(g_window_flushes, 1);
  d->opengl = 1;
  tor::raster::flush(d, 1);
  EXPECT_EQ(g_window_flushes, 1);
  d->opengl = 0;
  // The line waits as two points, and selector 1 must leave both in the batch.
  qqvlin(0, 0, 5, 5);
  tor::raster::flush(d, 1);
  EXPECT_EQ(d->poly_count, 2) << "the raster's batch is not the window's";
  // The callback is set without naming a device, so it is taken out here to keep it from later
  // tests.
  tor::raster::set_window_flush(nullptr);
  rt::stop();
}

// The thick paths and symbols do not depend on the layout or on the
// clipping flag: the same pixels in an indexed and a true-colour raster.
TEST(RasterThick, SamePixelsInBothLayoutsWithAndWithoutClippingFlag) {
  uint32_t seed = 31;
  for (int trial = 0; trial < 60; ++trial) {
    Points p;
    const int n = 2 + lcg(seed) % 5;
    for (int i = 0; i < n; ++i)
      p.push_back({static_cast<int>(lcg(seed) % 120) - 20, static_cast<int>(lcg(seed) % 100) - 20});
    if (trial % 4 == 0) p.push_back(p.front());  // closed
    const int width = 4 + trial % 9, cap = trial % 3, join = (trial / 3) % 3;
    std::vector<std::pair<int, int>> first;
    // Variant 0 is indexed, 1 true colour with the clipping flag, 2 true colour with antialiasing,
    // which must not change lines of width 4 and more. The first result is the measure for the
    // others.
    for (int variant = 0; variant < 3; ++variant) {
      rt::start(80, 60, variant != 0);
      auto* d = rt::dev();
      d->clip_left = 3, d->clip_top = 2, d->clip_right = 70, d->clip_bottom = 55;
      qqvclr(1);
      style(width, cap, join, variant == 2, variant == 1);
      draw(p);
      qqvsym(trial % 24, 40, 30, 6 + trial);
      auto lit = rt::lit_pixels();
      for (auto q : lit) {
        ASSERT_GE(q.first, 3);
        ASSERT_LE(q.second, 55);
      }
      if (variant == 0)
        first = lit;
      else
        ASSERT_EQ(lit, first) << "trial " << trial << " variant " << variant;
      rt::stop();
    }
  }
}

// Crossings of edges whose ends lie far apart but whose crossing falls in
// the raster: the column is that of the exact division. The later trials
// reach past 2^31, where the fill's 32-bit fast path must hand over.
TEST(RasterPolygon, FarVerticesGiveTheExactCrossings) {
  uint32_t seed = 17;
  for (int trial = 0; trial < 400; ++trial) {
    rt::start(60, 40, trial % 2);
    qqvclr(1);
    const float far = static_cast<float>((trial < 300 ? 1e4 : 1e5) * (1 + lcg(seed) % 100000));
    // The vertices at -far and far have y in 0..39.9, the second lies at y = 0 or above and the
    // fourth at 39.5 or below, so the long edges converge on the visible columns. far grows to
    // 1e9, and to 1e10 from trial 300 on.
    std::vector<float> xs{-far, 30.0f + static_cast<float>(lcg(seed) % 1000) / 997.0f, far,
                          static_cast<float>(lcg(seed) % 60)},
        ys{static_cast<float>(lcg(seed) % 400) / 10.0f, -static_cast<float>(lcg(seed) % 5000) / 7.0f,
           static_cast<float>(lcg(seed) % 400) / 10.0f, 39.5f + static_cast<float>(lcg(seed) % 1000)};
    ref::Image im = reference_of_device();
    im.polygon(xs, ys);
    int n = 4, status;
    qqvpol(xs.data(), ys.data(), &n, &status);
    ASSERT_TRUE(same_as(im)) << "trial " << trial;
    rt::stop();
  }
}
