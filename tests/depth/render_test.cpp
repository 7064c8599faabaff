// The depth buffer, depth-tested lines, blended groups and shaded triangles
// on the raster device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/device_state.h"
#include "tordll.h"

using tor::g_device;

namespace {

constexpr int kW = 40, kH = 30;
// The device code that sends the depth routines to the raster; the codes 0, 1 and 100 used further
// down mean the window.
constexpr int kRaster = 101;

// Bit 24 marks the value as RGB rather than a table index, and red sits in the low byte: rgb(200,
// 0, 0) is 0x010000c8.
int rgb(int r, int g, int b) { return (1 << 24) | r | (g << 8) | (b << 16); }

// A raster of kW x kH, true colour unless asked otherwise, with a grey
// ramp as colour table (index i is (i, i, i)).
struct Raster {
  // status carries the choice of background in, 1 for white, and the result out. A negative first
  // argument asks for true colour.
  explicit Raster(bool true_colour = true, bool white = false) {
    int w = kW, h = kH, status = white ? 1 : 0;
    qqvini(true_colour ? -2970 : 2970, 2100, &w, &h, 1, &status);
    EXPECT_EQ(status, 0);
    std::vector<int> table(256);
    for (int i = 0; i < 256; ++i) table[i] = i * 65536 + i * 256 + i;
    qqvvlt(255, table.data());
  }
  // The depth buffer outlives qqvfin(), so it is given back separately, and first. The fields
  // after that are shared through g_device and would otherwise leak into the next test.
  ~Raster() {
    int s = 0;
    if (g_device->depth_on) qqzbuf(1, &s);
    qqvfin();
    g_device->opacity = 255;
    g_device->blending = 0;
    g_device->bw_swap = 0;
    g_device->blend_everywhere = 1;
    g_device->depth_tolerance = 0.001f;
  }
  // The row width is fixed at kW, so tests that crop or enlarge the raster index it by hand.
  static const uint8_t* px(int x, int y) {
    int bpp = g_device->true_colour ? 4 : 1;
    return g_device->raster + (y * kW + x) * bpp;
  }
  // Red is the lowest byte and alpha the highest, so opaque red reads 0xff0000ff.
  static uint32_t rgba(int x, int y) {
    const uint8_t* p = px(x, y);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
  }
  // Counts pixels with any colour, so it suits true colour on a black background; a pixel drawn in
  // black is not counted.
  static int count_drawn() {
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += px(x, y)[0] || px(x, y)[1] || px(x, y)[2];
    return n;
  }
};

// s is the device code going in and the status coming out.
int zbuf(int mode, int in = kRaster) {
  int s = in;
  qqzbuf(mode, &s);
  return s;
}

void line(float x0, float y0, float z0, float x1, float y1, float z1, int colour) {
  float xs[2] = {x0, x1}, ys[2] = {y0, y1}, zs[2] = {z0, z1};
  qqzlin2(xs, ys, colour, zs, kRaster);
}

void tri(std::vector<float> x, std::vector<float> y, std::vector<float> z, std::vector<int> colours) {
  qqztri2(x.data(), y.data(), colours.data(), z.data(), kRaster);
}

}  // namespace

TEST(DepthBuffer, ModesAndStatuses) {
  Raster r;
  // Status 2 reports a mode that does not fit the present state: switching off, resetting or
  // clearing without a buffer, or switching on twice.
  EXPECT_EQ(zbuf(1), 2);
  EXPECT_EQ(zbuf(2), 2);
  EXPECT_EQ(zbuf(3), 2);
  EXPECT_EQ(zbuf(0), 0);
  ASSERT_NE(g_device->depth_buffer, nullptr);
  for (int i = 0; i < kW * kH; ++i) ASSERT_EQ(g_device->depth_buffer[i], 2.0f);
  float* kept = g_device->depth_buffer;
  EXPECT_EQ(zbuf(0), 2);
  EXPECT_EQ(g_device->depth_buffer, kept);
  // A changed depth proves that mode 2 refills the existing buffer.
  g_device->depth_buffer[7] = 0.25f;
  EXPECT_EQ(zbuf(2), 0);
  EXPECT_EQ(g_device->depth_buffer[7], 2.0f);
  // A mode that is not known still returns status 0 while the buffer is on.
  EXPECT_EQ(zbuf(9), 0);
  qqvpix(3, 3, rgb(9, 9, 9));
  EXPECT_EQ(zbuf(3), 0);  // clears the picture
  EXPECT_EQ(Raster::rgba(3, 3), 0u);
  EXPECT_EQ(zbuf(1), 0);
  EXPECT_EQ(g_device->depth_on, 0);
  EXPECT_EQ(zbuf(1), 2);
}

TEST(DepthBuffer, FarValueAndTolerance) {
  Raster r;
  zbuf(0);
  // Both ends coincide, so one pixel is tested: 2.0005 - 0.001 lies below the far value 2.0 and
  // passes, while 2.002 - 0.001 = 2.001 does not.
  line(5, 5, 2.0005f, 5, 5, 2.0005f, rgb(255, 0, 0));
  EXPECT_EQ(Raster::rgba(5, 5), 0xff0000ffu);
  EXPECT_EQ(g_device->depth_buffer[5 * kW + 5], 2.0005f);  // z, not z - t
  line(6, 5, 2.002f, 6, 5, 2.002f, rgb(255, 0, 0));
  EXPECT_EQ(Raster::rgba(6, 5), 0u);
}

TEST(DepthBuffer, CrossingLinesAndTheTolerance) {
  for (float tolerance : {0.001f, 0.00001f}) {
    Raster r;
    // Set in each round, because the Raster destructor puts 0.001 back.
    g_device->depth_tolerance = tolerance;
    zbuf(0);
    line(0, 10, 0.5f, 20, 10, 0.5f, rgb(255, 0, 0));
    // Green lies 0.0005 behind red. The tolerance 0.001 brings it to 0.4995, in front of 0.5, so
    // it covers the crossing; 0.00001 leaves it behind.
    line(10, 0, 0.5005f, 10, 20, 0.5005f, rgb(0, 255, 0));
    uint32_t crossing = Raster::rgba(10, 10);
    EXPECT_EQ(crossing, tolerance == 0.001f ? 0xff00ff00u : 0xff0000ffu) << tolerance;
    // Away from the crossing the stored depth is still 2.0, so green is drawn with either
    // tolerance.
    EXPECT_EQ(Raster::rgba(10, 3), 0xff00ff00u);
  }
}

TEST(DepthLine, PixelsOfSteepAndFlatLines) {
  Raster r;
  // Steep: rows 0 to 9, x = 0, 1/3, 2/3 ... rounded.
  line(0, 0, 1, 3, 9, 1, rgb(255, 255, 255));
  const int columns[10] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3};
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Raster::px(x, y)[0] != 0, x == columns[y]) << x << "," << y;
  // One pixel for each of the 10 rows, as the line is steeper than it is wide.
  EXPECT_EQ(Raster::count_drawn(), 10);
  // Flat, drawn from the point with the smaller x, also given second.
  qqvers();
  line(30, 20, 1, 20, 16, 1, rgb(255, 255, 255));
  // A flat line has one pixel per column, and 20 to 30 makes 11. Halfway, at column 25, the row is
  // 18.
  EXPECT_EQ(Raster::count_drawn(), 11);
  EXPECT_NE(Raster::px(20, 16)[0], 0);
  EXPECT_NE(Raster::px(30, 20)[0], 0);
  EXPECT_NE(Raster::px(25, 18)[0], 0);
  // A line mostly outside the picture draws its visible part only.
  qqvers();
  // The length is far beyond the picture, yet the 40 pixels of the row are drawn, one per column.
  line(-1e7f, 2, 1, 1e7f, 2, 1, rgb(255, 255, 255));
  EXPECT_EQ(Raster::count_drawn(), kW);
}

TEST(DepthLine, OnePixelWhenTheEndsCoincide) {
  Raster r;
  zbuf(0);
  // Both ends round to (4, 4). The single pixel takes the depth of the first point, 0.3, not 0.9.
  line(4.2f, 4.4f, 0.3f, 3.6f, 3.8f, 0.9f, rgb(0, 0, 255));
  EXPECT_EQ(Raster::count_drawn(), 1);
  EXPECT_EQ(g_device->depth_buffer[4 * kW + 4], 0.3f);
}

TEST(DepthLine, IndexedRasterTakesTheNearestColour) {
  Raster r(false);
  // The grey ramp has no such colour; entry 100 is nearest, with differences of 0, 2 and 2.
  line(1, 1, 1, 8, 1, 1, rgb(100, 102, 98));
  EXPECT_EQ(Raster::px(4, 1)[0], 100);
  line(1, 2, 1, 8, 2, 1, 77);  // index form
  EXPECT_EQ(Raster::px(4, 2)[0], 77);
}

TEST(BlendedGroup, StartAndEndSwitchTheTarget) {
  Raster r;
  int status = -1;
  EXPECT_EQ(qqwabl(1, &status), 0);
  EXPECT_EQ(status, 0);
  ASSERT_NE(g_device->layer, nullptr);
  // While a group is open, target points to the layer and buffer_state is 2; ending it returns
  // them to the raster and 1.
  EXPECT_EQ(g_device->target, g_device->layer);
  EXPECT_EQ(g_device->buffer_state, 2);
  qqwabl(2, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(g_device->target, g_device->raster);
  EXPECT_EQ(g_device->buffer_state, 1);
}

// The mix is under + ((alpha + 1) * (layer - under) >> 8), with the shift rounding down. Black
// under 200 gives 129 * 200 >> 8 = 100; white under 0 gives 255 - 129 = 126; and 100 under 200
// gives 100 + 50 = 150.
TEST(BlendedGroup, LayingOver) {
  struct Case {
    const char* what;
    bool white;
    uint8_t everywhere, alpha;
    int layer_red;
    uint8_t under_red;  // 0: untouched background
    uint8_t want_red;
  } cases[] = {
      {"half over black", false, 1, 128, 200, 0, 100},
      {"opaque copies", false, 1, 255, 200, 0, 200},
      {"half over drawn white, rounded down", false, 1, 128, 0, 255, 126},
      {"half over white background, mixed", true, 1, 128, 200, 0, 227},
      {"half over white background, copied", true, 0, 128, 200, 0, 200},
      {"half over drawn pixel, mixed even so", true, 0, 128, 200, 100, 150},
  };
  for (const Case& c : cases) {
    Raster r(true, c.white);
    // Drawing before the group marks the pixel as drawn, which sets it apart from untouched
    // background.
    if (c.under_red) qqvpix(5, 5, rgb(c.under_red, c.under_red, c.under_red));
    // With 0 here, untouched background takes the layer colour unmixed, while a pixel drawn
    // earlier is still mixed.
    g_device->blend_everywhere = c.everywhere;
    int status = -1;
    qqwabl(1, &status);
    // Applies to the drawing in the layer, which records it as alpha; it is back at 255 before the
    // group is laid over.
    g_device->opacity = c.alpha;
    qqvpix(5, 5, rgb(c.layer_red, c.layer_red, c.layer_red));
    g_device->opacity = 255;
    qqwabl(2, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Raster::px(5, 5)[0], c.want_red) << c.what;
    // The pixel ends up with the alpha of the layer, even where the colour was mixed with an
    // opaque one.
    EXPECT_EQ(Raster::px(5, 5)[3], c.alpha) << c.what;
    // Laying over also empties the layer, so the next group starts clear.
    EXPECT_EQ(g_device->layer[(5 * kW + 5) * 4 + 3], 0) << c.what;
  }
}

TEST(BlendedGroup, EmptyGroupChangesNothing) {
  Raster r(true, true);
  qqvpix(1, 1, rgb(10, 20, 30));
  std::vector<uint8_t> before(g_device->raster, g_device->raster + kW * kH * 4);
  int status = -1;
  qqwabl(1, &status);
  // Filling the whole picture at opacity 0 must leave the group empty.
  g_device->opacity = 0;
  qqvfll(0, 0, kW - 1, kH - 1, rgb(255, 0, 0));
  g_device->opacity = 255;
  qqwabl(2, &status);
  EXPECT_EQ(status, 0);
  // The comparison takes in the alpha bytes, so even an invisible change would fail.
  EXPECT_EQ(std::memcmp(before.data(), g_device->raster, before.size()), 0);
  // The layer is reused for the next group, still empty.
  uint8_t* layer = g_device->layer;
  qqwabl(1, &status);
  EXPECT_EQ(g_device->layer, layer);
  qqwabl(2, &status);
}

TEST(BlendedGroup, PerPixelBlendingSwitch) {
  Raster r;
  int status = -1;
  qqwabl(3, &status);
  EXPECT_EQ(g_device->blending, 1);
  qqwabl(4, &status);
  EXPECT_EQ(g_device->blending, 0);
}

TEST(ShadedTriangle, FlatTriangleIsOneRowOfTwoSpans) {
  Raster r;
  // The ys differ by 0.07 at most, under the limit of 0.1, so the triangle falls on row 5 as spans
  // 2..10 and 10..20. The shared column 10 counts once, which gives 19 pixels.
  tri({2, 20, 10}, {5.0f, 5.05f, 4.98f}, {1, 1, 1}, {rgb(255, 0, 0), rgb(255, 0, 0), rgb(255, 0, 0)});
  EXPECT_EQ(Raster::count_drawn(), 19);
  for (int x = 2; x <= 20; ++x) EXPECT_EQ(Raster::rgba(x, 5), 0xff0000ffu) << x;
}

TEST(ShadedTriangle, CoverageAndVertexColours) {
  Raster r;
  tri({0, 20, 0}, {0, 0, 20}, {1, 1, 1}, {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)});
  // Rows 0 to 20, row k from column 0 to 20 - k.
  EXPECT_EQ(Raster::count_drawn(), 21 * 22 / 2);
  EXPECT_EQ(Raster::rgba(0, 0), 0xff0000ffu);
  EXPECT_EQ(Raster::rgba(20, 0), 0xff00ff00u);
  EXPECT_EQ(Raster::rgba(0, 20), 0xffff0000u);
  // Halfway between red and green each channel is 127.5, and adding 0.5 before cutting gives 128.
  const uint8_t* mid = Raster::px(10, 0);
  EXPECT_EQ(mid[0], 128);
  EXPECT_EQ(mid[1], 128);
}

TEST(ShadedTriangle, DepthTestWithAndWithoutBlending) {
  Raster r;
  zbuf(0);
  std::vector<float> x{0, 20, 0}, y{0, 0, 20}, z{0.5f, 0.5f, 0.5f};
  std::vector<int> red{rgb(200, 0, 0), rgb(200, 0, 0), rgb(200, 0, 0)};
  std::vector<int> green{rgb(0, 200, 0), rgb(0, 200, 0), rgb(0, 200, 0)};
  tri(x, y, z, red);
  tri(x, y, z, green);  // same depth: drawn over
  EXPECT_EQ(Raster::rgba(3, 3), 0xff00c800u);
  qqvers();
  // Mode 2 returns the depths to 2.0, so the blended part starts from a fresh buffer.
  zbuf(2);
  int status;
  qqwabl(3, &status);
  g_device->opacity = 128;
  tri(x, y, z, red);
  std::vector<uint8_t> once(g_device->raster, g_device->raster + kW * kH * 4);
  EXPECT_EQ(Raster::px(3, 3)[0], 100);  // trunc(127/255 * 0 + 128/255 * 200 + 0.5)
  // With blending on, an equal depth is rejected, unlike the opaque case above. Otherwise the
  // second pass would mix again and raise red from 100 to 150.
  tri(x, y, z, red);
  EXPECT_EQ(std::memcmp(once.data(), g_device->raster, once.size()), 0);
}

// With bw_swap set, pure white is drawn as black and pure black as white.
TEST(ShadedTriangle, BlackWhiteSwapOnWhiteBackground) {
  Raster r(true, true);
  g_device->bw_swap = 1;
  tri({0, 10, 0}, {0, 0, 10}, {1, 1, 1}, {rgb(255, 255, 255), rgb(255, 255, 255), rgb(255, 255, 255)});
  EXPECT_EQ(Raster::rgba(2, 2), 0xff000000u);
  tri({20, 30, 20}, {0, 0, 10}, {1, 1, 1}, {rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0)});
  EXPECT_EQ(Raster::rgba(22, 2), 0xffffffffu);
}

TEST(ShadedTriangle, IndexAndRgbColoursGiveTheSamePicture) {
  std::vector<uint8_t> pictures[2];
  // Form 0 passes table indices and form 1 the same greys as RGB. The ramp makes them equal at the
  // vertices, so the interpolated pictures must match byte for byte.
  for (int form = 0; form < 2; ++form) {
    Raster r;
    std::vector<int> c = form ? std::vector<int>{rgb(10, 10, 10), rgb(90, 90, 90), rgb(250, 250, 250)}
                              : std::vector<int>{10, 90, 250};
    int xs[3] = {1, 35, 12}, ys[3] = {2, 9, 28};
    float zs[3] = {1, 1, 1};
    qqztri(xs, ys, c.data(), zs, kRaster);
    pictures[form].assign(g_device->raster, g_device->raster + kW * kH * 4);
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST(IndexTriangle, InterpolatedIndicesStayInRange) {
  Raster r(false);
  int xs[3] = {0, 30, 5}, ys[3] = {0, 4, 25}, colours[3] = {10, 20, 30};
  qqdtri(xs, ys, colours, kRaster);
  int drawn = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t v = Raster::px(x, y)[0];
      // 0 is the background here; the vertex colours 10 to 30 cannot interpolate to it.
      if (!v) continue;
      ++drawn;
      EXPECT_GE(v, 10);
      EXPECT_LE(v, 30);
    }
  // The triangle has an area of (30 * 25 - 5 * 4) / 2 = 365, so 300 is a loose lower bound.
  EXPECT_GT(drawn, 300);
  EXPECT_EQ(Raster::px(0, 0)[0], 10);
  EXPECT_EQ(Raster::px(30, 4)[0], 20);
  // One row: spans L..C and C..R with the colours in y order.
  qqvers();
  // Column 0 belongs to the vertex with colour 10 but shows 30, since colours are not sorted along
  // with x.
  int hx[3] = {0, 20, 10}, hy[3] = {3, 3, 3}, hc[3] = {10, 20, 30};
  qqdtri(hx, hy, hc, kRaster);
  EXPECT_EQ(Raster::px(0, 3)[0], 30);   // y order of equal ys is 2, 1, 0
  EXPECT_EQ(Raster::px(10, 3)[0], 20);
  EXPECT_EQ(Raster::px(20, 3)[0], 10);
}

TEST(DepthRoutines, WindowCodesWithoutAWindowDrawNothing) {
  Raster r;
  float xs[3] = {0, 10, 0}, ys[3] = {0, 0, 10}, zs[3] = {1, 1, 1};
  int colours[3] = {rgb(255, 0, 0), rgb(255, 0, 0), rgb(255, 0, 0)};
  // The codes 1, 100 and 0 address a window. With none open, the calls must not fall back to the
  // raster.
  qqztri2(xs, ys, colours, zs, 1);
  qqzlin2(xs, ys, rgb(255, 0, 0), zs, 100);
  int ix[3] = {0, 10, 0}, iy[3] = {0, 0, 10};
  qqdtri(ix, iy, colours, 0);
  EXPECT_EQ(Raster::count_drawn(), 0);
}

TEST(DepthRoutines, CropAfterTheBufferKeepsItsIndexing) {
  Raster r;
  zbuf(0);
  int x = 0, y = 0, w = 20, h = 10, status = 0;
  // The crop shrinks the raster to 20 x 10 after the depth buffer was made for 40 x 30, so the two
  // no longer share a row width.
  ASSERT_EQ(qqvwin(&x, &y, &w, &h, &status), 0);
  float xs[3] = {0, 60, 0}, ys[3] = {0, 0, 60}, zs[3] = {1, 1, 1};
  int colours[3] = {rgb(255, 0, 0), rgb(255, 0, 0), rgb(255, 0, 0)};
  qqztri2(xs, ys, colours, zs, kRaster);
  // The last pixel of the cropped picture, indexed with its new width of 20; the triangle covers
  // it, as 19 + 9 is below 60.
  EXPECT_EQ(g_device->raster[(9 * 20 + 19) * 4], 255);
}

TEST(DepthRoutines, HostileCoordinatesStayInThePicture) {
  Raster r;
  zbuf(0);
  const float nan = NAN, inf = INFINITY;
  // Each row holds three x, y pairs, split into separate arrays in the loop.
  const float cases[][6] = {
      {nan, 10, 20, 0, 5, 25},   {0, 0, 1e30f, 5, 3, -1e30f}, {-1e9f, -1e9f, 1e9f, 2e9f, 5, 1e9f},
      {inf, 0, 0, inf, 5, 5},    {0, -inf, 10, 0, 5, inf},    {3, 4, 3, 4, 3, 4},
  };
  for (const auto& c : cases) {
    float xs[3] = {c[0], c[2], c[4]}, ys[3] = {c[1], c[3], c[5]}, zs[3] = {0.5f, nan, 0.2f};
    float reds[3] = {1, 2, -1}, greens[3] = {0, nan, 1}, blues[3] = {inf, 0, 1};
    qqztri3(xs, ys, zs, reds, greens, blues, kRaster);
    qqzlin2(xs, ys, rgb(1, 2, 3), zs, kRaster);
    // The extreme integers make plain int differences between vertices overflow, so edge
    // arithmetic has to be done in a wider type.
    int ix[3] = {INT32_MIN, INT32_MAX, 5}, iy[3] = {INT32_MAX, 0, INT32_MIN}, cs[3] = {INT32_MAX, -7, 300};
    qqdtri(ix, iy, cs, kRaster);
  }
  // No pixel is checked; getting here without a crash is the result.
  SUCCEED();
}

TEST(DepthRoutines, BufferFromASmallerPictureIsNotOverrun) {
  {
    Raster small;
    zbuf(0);
    // Ends the picture but leaves the 40 x 30 depth buffer in place, so the 80 x 60 raster opened
    // next meets a buffer that is too small.
    qqvfin();
    int w = 2 * kW, h = 2 * kH, status = 0;
    qqvini(-2970, 2100, &w, &h, 1, &status);
    ASSERT_EQ(status, 0);
    float xs[3] = {0, 79, 0}, ys[3] = {0, 0, 59}, zs[3] = {1, 1, 1};
    int colours[3] = {rgb(9, 9, 9), rgb(9, 9, 9), rgb(9, 9, 9)};
    qqztri2(xs, ys, colours, zs, kRaster);
    float lx[2] = {0, 79}, ly[2] = {59, 0}, lz[2] = {0.5f, 0.5f};
    qqzlin2(lx, ly, rgb(200, 0, 0), lz, kRaster);
    // The line is near row 7 at column 70, so this pixel shows the triangle's colour alone.
    EXPECT_EQ(g_device->raster[(1 * 80 + 70) * 4], 9);  // outside the old buffer: drawn untested
  }
}

TEST(BlendedGroup, PendingLinesGoWhereTheyWereGiven) {
  Raster r;
  qqvclr(rgb(0, 255, 0));
  qqvdrw(1, 1, 3);
  // In qqvdrw() a last argument of 3 moves to a point and 2 draws to it.
  qqvdrw(10, 1, 2);  // pending when the group starts: belongs to the raster
  int status = -1;
  qqwabl(1, &status);
  // Starting the group has to draw the waiting line first, while the target is still the raster.
  EXPECT_EQ(Raster::rgba(5, 1), 0xff00ff00u);
  EXPECT_EQ(g_device->layer[(1 * kW + 5) * 4 + 3], 0);
  qqvclr(rgb(255, 0, 0));
  qqvdrw(1, 3, 3);
  qqvdrw(10, 3, 2);  // pending when the group ends: drawn into the layer
  // Ending has to draw the waiting line before laying the layer over, or it would miss the group.
  qqwabl(2, &status);
  EXPECT_EQ(Raster::rgba(5, 3), 0xff0000ffu);
  EXPECT_EQ(g_device->layer[(3 * kW + 5) * 4 + 3], 0);
}

// The window device has no raster: a group started there draws into a
// 4-byte layer, which raster-code triangles reach as well. Without a window
// to lay it over, the group is dropped and the layer left empty.
TEST(BlendedGroup, WindowGroupDrawsIntoItsLayer) {
  Raster r(false);
  // Drops the raster but keeps the picture size, which the group then uses for its layer.
  qqvfin();
  g_device->window_current = 1;
  int status = -1;
  ASSERT_EQ(qqwabl(1, &status), 0);
  // Starting the group switches the state to 4 bytes per pixel, although the device was opened
  // with an index raster.
  EXPECT_EQ(g_device->row_stride, 4 * kW);
  EXPECT_EQ(g_device->true_colour, 1);
  float xs[3] = {0, 10, 0}, ys[3] = {0, 0, 10}, zs[3] = {1, 1, 1};
  int colours[3] = {rgb(255, 0, 0), rgb(255, 0, 0), rgb(255, 0, 0)};
  qqztri2(xs, ys, colours, zs, kRaster);
  EXPECT_EQ(g_device->layer[(2 * kW + 2) * 4 + 0], 255);
  EXPECT_EQ(g_device->layer[(2 * kW + 2) * 4 + 3], 255);
  qqwabl(2, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(g_device->layer[(2 * kW + 2) * 4 + 3], 0);
  // The Raster destructor does not reset these window fields, so they are put back by hand.
  g_device->window_current = 0;
  g_device->true_colour = 0;
  g_device->row_stride = kW;
  // A layer is reused by later groups, so the pointer is cleared along with the memory.
  std::free(g_device->layer);
  g_device->layer = nullptr;
}

TEST(BlendedGroup, UnmatchedStartsAndEnds) {
  Raster r;
  int status = -1;
  // Ending without a start is not an error: the status is 0 and the target stays the raster.
  qqwabl(2, &status);  // no group open
  EXPECT_EQ(status, 0);
  EXPECT_EQ(g_device->buffer_state, 1);
  EXPECT_EQ(g_device->target, g_device->raster);
  qqwabl(1, &status);
  // The second start adds no level, so the single end below closes the group and lays the blue
  // pixel over the raster.
  qqwabl(1, &status);  // groups do not nest
  qqvpix(2, 2, rgb(0, 0, 255));
  qqwabl(2, &status);
  EXPECT_EQ(g_device->buffer_state, 1);
  EXPECT_EQ(g_device->target, g_device->raster);
  EXPECT_EQ(Raster::rgba(2, 2), 0xffff0000u);
}
