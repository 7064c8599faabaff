// Pixel and row transfer: conversions, transparency, bottom-up blocks and
// blocks that reach outside the raster.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "picture.h"
#include "tordll.h"

// Pixels are written as an index or as RGB, marked by 0x01 in the top byte with red in the lowest.
// Reading gives an index in both layouts, so green comes back as 3.
TEST(RasterTransfer, SinglePixels) {
  for (bool tc : {false, true}) {
    rt::start(10, 10, tc);
    auto* d = rt::dev();
    d->opacity = 128;
    qqvwpx(3, 4, 2);           // index form
    qqvwpx(5, 4, 0x0100FF00);  // RGB form: green
    int v = -1;
    qqvrpx(3, 4, &v);
    EXPECT_EQ(v, 2);
    qqvrpx(5, 4, &v);
    EXPECT_EQ(v, 3);
    if (tc) {
      EXPECT_EQ(rt::px(3, 4)[0], 255);
      EXPECT_EQ(rt::px(3, 4)[3], 128);
      EXPECT_EQ(rt::px(5, 4)[1], 255);
    }
    // Outside the raster a write is dropped and a read gives 0; v starts at -1 so that an
    // untouched result would show.
    for (auto p : {std::make_pair(10, 0), std::make_pair(-1, 0), std::make_pair(0, 10), std::make_pair(INT_MIN, INT_MAX)}) {
      qqvwpx(p.first, p.second, 1);
      v = -1;
      qqvrpx(p.first, p.second, &v);
      EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(rt::lit_pixels().size(), 2u);
    // Transparency: the transparent index and the transparent components.
    d->transparent_colour = 4;
    qqvwpx(1, 1, 4);
    // 260 is 256 + 4, so its low byte is the transparent index, and the pixel must stay unlit too.
    qqvwpx(1, 1, 260);
    EXPECT_FALSE(rt::lit(1, 1));
    d->transparent_colour = 0x01C8C8C8;
    d->transparent_rgb[0] = d->transparent_rgb[1] = d->transparent_rgb[2] = 200;
    qqvwpx(2, 2, 0x01C8C8C8);
    EXPECT_FALSE(rt::lit(2, 2));
    // Red is 201 against 200; one step in one component is enough for the pixel to be stored.
    qqvwpx(2, 2, 0x01C8C8C9);
    EXPECT_TRUE(rt::lit(2, 2));
    rt::stop();
  }
}

TEST(RasterTransfer, BottomUpRgbBlock) {
  rt::start(30, 30, true);
  for (int x = 10; x < 14; ++x) {
    qqvwpx(x, 20, 0x01000000 | (x << 16) | 20);
    qqvwpx(x, 19, 0x01000000 | (x << 16) | 19);
  }
  // Two rows of four pixels at 3 bytes make 24. A negative width asks for RGB bytes and a negative
  // height for rows going up, so row 20 comes first and row 19 starts at byte 12.
  std::vector<unsigned char> buf(24, 0xEE);
  qqvrdr(buf.data(), 10, 20, -4, -2);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(buf[3 * i], 20);
    EXPECT_EQ(buf[3 * i + 2], 10 + i);
    EXPECT_EQ(buf[12 + 3 * i], 19);
  }
  rt::stop();
}

TEST(RasterTransfer, RowStoreConvertsAndHonoursTransparency) {
  for (bool tc : {false, true}) {
    rt::start(8, 4, tc);
    auto* d = rt::dev();
    qqvfll(0, 1, 7, 1, 2);
    d->transparent_colour = 0;
    unsigned char idx[8] = {0, 3, 0, 4, 0, 1, 0, 3};
    qqvrow(idx, 0, 1, 8);
    std::vector<unsigned char> out(8);
    qqvrdr(out.data(), 0, 1, 8, 1);
    EXPECT_EQ(out, (std::vector<unsigned char>{2, 3, 2, 4, 2, 1, 2, 3}));
    d->transparent_colour = -1;
    unsigned char rgb[6] = {255, 0, 0, 0, 0, 255};
    // Red and blue go to columns 6 and 7. Both are exact table colours, so the indexed raster also
    // returns the RGB bytes unchanged.
    qqvrow(rgb, 6, 2, -2);
    qqvrdr(out.data(), 6, 2, 2, 1);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 4);
    std::vector<unsigned char> back(6);
    qqvrdr(back.data(), 6, 2, -2, 1);
    EXPECT_EQ(back, (std::vector<unsigned char>{255, 0, 0, 0, 0, 255}));
    rt::stop();
  }
}

// The RGB fetch of a true-colour row converts several pixels per step and
// stores a little past them: every start and length gives the pixels, zero
// outside the raster, and not one byte beyond the caller's row.
TEST(RasterTransfer, RgbFetchOfEveryStartAndLength) {
  constexpr int kW = 37;
  rt::start(kW, 2, true);
  // Red is 3x + 1, from 1 to 109, so a zero red byte can only come from outside the raster.
  for (int x = 0; x < kW; ++x) qqvwpx(x, 1, 0x1000000 | (x * 5) << 16 | (200 - x) << 8 | (x * 3 + 1));
  for (int x = -4; x <= kW; ++x)
    for (int n = 1; n <= kW + 9; ++n) {
      std::vector<unsigned char> out(3 * n + 16, 0xEE);
      qqvrdr(out.data(), x, 1, -n, 1);
      for (int i = 0; i < n; ++i) {
        const int c = x + i;
        const bool in = c >= 0 && c < kW;
        ASSERT_EQ(out[3 * i], in ? c * 3 + 1 : 0) << x << " " << n << " " << i;  // red
        ASSERT_EQ(out[3 * i + 1], in ? 200 - c : 0) << x << " " << n << " " << i;
        ASSERT_EQ(out[3 * i + 2], in ? c * 5 : 0) << x << " " << n << " " << i;
      }
      for (size_t i = 3 * n; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << x << " " << n;
    }
  rt::stop();
}

TEST(RasterTransfer, BlocksOutsideTheRasterAreCut) {
  for (bool tc : {false, true}) {
    rt::start(6, 4, tc);
    std::vector<unsigned char> in(3 * 20, 0);
    for (int i = 0; i < 20; ++i) in[3 * i] = 255;  // red
    qqvrow(in.data(), -7, 2, -20);                   // columns -7..12: 0..5 stored
    for (int x = 0; x < 6; ++x) EXPECT_TRUE(rt::lit(x, 2));
    EXPECT_FALSE(rt::lit(0, 1) || rt::lit(0, 3));
    // These four rows lie wholly outside. INT_MAX + 20 does not fit an int, so the cut cannot rest
    // on that sum.
    qqvrow(in.data(), 0, 4, 20);
    qqvrow(in.data(), 0, -1, 20);
    qqvrow(in.data(), INT_MAX, 0, 20);
    qqvrow(in.data(), INT_MIN, 0, -20);
    // Fetching past the edges: outside pixels come back as zero.
    std::vector<unsigned char> out(3 * 8 * 3, 0xEE);
    // Columns -1 to 6 of rows 1 to 3, 24 bytes per row. Offset 3 is column 0, which is red in the
    // middle row alone because just row 2 was stored.
    qqvrdr(out.data(), -1, 1, -8, 3);
    for (int row = 0; row < 3; ++row) {
      const unsigned char* r = out.data() + row * 24;
      EXPECT_EQ(r[0], 0) << "column -1";
      EXPECT_EQ(r[21], 0) << "column 6";
      EXPECT_EQ(r[3], row == 1 ? 255 : 0);
    }
    qqvrdr(out.data(), 0, 3, -2, 3);  // rows 3, 4, 5: two outside
    // Both the columns past INT_MAX and the row above INT_MIN leave the int range; the call just
    // has to return.
    qqvrdr(out.data(), INT_MAX - 2, INT_MIN, 4, -2);
    rt::stop();
  }
}
