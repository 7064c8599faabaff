// The readers' common frame and the BMP reader: the loaded image with row
// fetch, cropping and scaling, the row sink's blending and clipping, and
// BMP files built byte by byte.
#include <gtest/gtest.h>

#include <cstring>

#include "readers_support.h"

using rt::Bytes;

namespace {

// A BMP with a 40-byte header; rows given bottom-up as stored.
Bytes bmp_file(int w, int h, int bits, int compression, const Bytes& palette_bgrx, const Bytes& data,
               uint32_t colours_used = 0) {
  Bytes out = {'B', 'M'};
  const uint32_t offset = 54 + static_cast<uint32_t>(palette_bgrx.size());
  rt::put32le(out, offset + static_cast<uint32_t>(data.size()));
  rt::put32le(out, 0);
  rt::put32le(out, offset);
  rt::put32le(out, 40);
  rt::put32le(out, static_cast<uint32_t>(w));
  rt::put32le(out, static_cast<uint32_t>(h));
  rt::put16le(out, 1);
  rt::put16le(out, bits);
  rt::put32le(out, compression);
  rt::put32le(out, static_cast<uint32_t>(data.size()));
  rt::put32le(out, 2835);
  rt::put32le(out, 2835);
  rt::put32le(out, colours_used);
  rt::put32le(out, 0);
  out.insert(out.end(), palette_bgrx.begin(), palette_bgrx.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Palette of four: black, red, green, blue (blue, green, red, 0 each).
const Bytes kFour = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};

void pixel_is(const Bytes& rgb, int w, int x, int y, int r, int g, int b) {
  const size_t at = (static_cast<size_t>(y) * w + x) * 3;
  EXPECT_EQ(rgb[at], r) << "pixel " << x << "," << y;
  EXPECT_EQ(rgb[at + 1], g) << "pixel " << x << "," << y;
  EXPECT_EQ(rgb[at + 2], b) << "pixel " << x << "," << y;
}

// A loaded w x h image whose pixel (x, y) is (x * 10, y * 10, 7).
void load_ramp(int w, int h, bool alpha = false) {
  tor::load_image(w, h, alpha, 100, 100, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = tor::g_loaded_image->pixels + (y * w + x) * 3;
      p[0] = static_cast<uint8_t>(x * 10), p[1] = static_cast<uint8_t>(y * 10), p[2] = 7;
      if (alpha) tor::g_loaded_image->alpha[y * w + x] = static_cast<uint8_t>(x * 100);
    }
  }
}

}  // namespace

TEST(LoadedImage, RowFetchCopiesPixelsAndMinusOneFrees) {
  load_ramp(12, 3);
  Bytes row(30, 99);
  int x = 0, y = 0, count = 10;
  qqpgrow(row.data(), &x, &y, &count);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(row[i * 3], i * 10);
  // Columns outside the image come back black; a row outside gives zeros.
  x = 8, y = 2, count = 6;
  Bytes tail(18, 99);
  qqpgrow(tail.data(), &x, &y, &count);
  EXPECT_EQ(tail[0], 80);
  EXPECT_EQ(tail[1], 20);
  EXPECT_EQ(tail[3 * 3], 110);
  EXPECT_EQ(tail[4 * 3], 0);
  EXPECT_EQ(tail[5 * 3 + 2], 0);
  count = -1;
  qqpgrow(nullptr, &x, &y, &count);
  EXPECT_EQ(tor::g_loaded_image, nullptr);
  // With no image the buffer is filled with black.
  x = y = 0, count = 2;
  Bytes none(6, 99);
  qqpgrow(none.data(), &x, &y, &count);
  EXPECT_EQ(none, Bytes(6, 0));
}

TEST(LoadedImage, CropKeepsTheRectangleOrFailsWithMinusThree) {
  load_ramp(10, 8, true);
  struct Case {
    int x, y, w, h, status, ret;
  } cases[] = {
      {-1, 0, 2, 2, -3, 1}, {0, 8, 1, 1, -3, 1}, {5, 0, 6, 1, -3, 1},
      {0, 0, 0, 3, -3, 1},  {2, 3, 4, 5, 0, 0},
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y, w = c.w, h = c.h, status = -99;
    EXPECT_EQ(qqpiwin(&x, &y, &w, &h, &status), c.ret);
    EXPECT_EQ(status, c.status) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
  ASSERT_NE(tor::g_loaded_image, nullptr);
  EXPECT_EQ(tor::g_loaded_image->width, 4);
  EXPECT_EQ(tor::g_loaded_image->height, 5);
  const uint8_t* p = tor::g_loaded_image->pixels;
  EXPECT_EQ(p[0], 20);
  EXPECT_EQ(p[1], 30);
  EXPECT_EQ(tor::g_loaded_image->alpha[1], 3 * 100 % 256);
  tor::unload_image();
  int x = 0, y = 0, w = 1, h = 1, status = 0;
  EXPECT_EQ(qqpiwin(&x, &y, &w, &h, &status), 1);
  EXPECT_EQ(status, -3);
}

TEST(LoadedImage, ScalingIsBilinearAndFreesTheImage) {
  // 2 x 2 to 3 x 3: the middle is the average of the four corners.
  tor::load_image(2, 2, false, 5, 5, 0);
  const uint8_t corners[12] = {0, 0, 0, 100, 0, 0, 0, 200, 0, 100, 200, 0};
  std::memcpy(tor::g_loaded_image->pixels, corners, 12);
  rt::raster(5, 5, 1, 1, 1);
  int device = 101, w = 3, h = 3, x = 1, y = 1, status = -99;
  qqpiscl(&device, 0, &w, &h, &x, &y, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(tor::g_loaded_image, nullptr);
  const Bytes out = rt::raster_rgb(5, 5);
  pixel_is(out, 5, 0, 0, 1, 1, 1);
  pixel_is(out, 5, 1, 1, 0, 0, 0);
  pixel_is(out, 5, 2, 1, 50, 0, 0);
  pixel_is(out, 5, 2, 2, 50, 100, 0);
  pixel_is(out, 5, 3, 3, 100, 200, 0);
  pixel_is(out, 5, 1, 3, 0, 200, 0);

  // Sides of 1, in the image or the target, use the single row or column.
  struct Case {
    int sw, sh, tw, th;
  } cases[] = {{1, 1, 4, 3}, {1, 4, 3, 2}, {4, 1, 1, 1}, {3, 3, 1, 4}, {3, 2, 5, 1}};
  for (const Case& c : cases) {
    load_ramp(c.sw, c.sh);
    int dev = 0, tw = c.tw, th = c.th, zx = 0, zy = 0, st = -99;
    qqpiscl(&dev, 0, &tw, &th, &zx, &zy, &st);
    ASSERT_EQ(st, 0);
    ASSERT_NE(tor::g_loaded_image, nullptr);
    EXPECT_EQ(tor::g_loaded_image->width, c.tw);
    const uint8_t* p = tor::g_loaded_image->pixels;
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 7);
    if (c.tw > 1 && c.sw > 1) {
      EXPECT_EQ(p[(c.tw - 1) * 3], (c.sw - 1) * 10);
    }
    tor::unload_image();
  }
  // No image, or a size of 0.
  status = 0;
  qqpiscl(&device, 0, &w, &h, &x, &y, &status);
  EXPECT_EQ(status, -3);
  load_ramp(2, 2);
  w = 0;
  qqpiscl(&device, 0, &w, &h, &x, &y, &status);
  EXPECT_EQ(status, -3);
  EXPECT_EQ(tor::g_loaded_image, nullptr);
}

TEST(LoadedImage, ScaledOpacityBlendsOverTheRaster) {
  load_ramp(3, 1, true);  // opacities 0, 100, 200
  rt::raster(3, 1, 0, 0, 255);
  int device = 101, w = 3, h = 1, x = 0, y = 0, status = -99;
  qqpiscl(&device, 0, &w, &h, &x, &y, &status);
  ASSERT_EQ(status, 0);
  const Bytes out = rt::raster_rgb(3, 1);
  pixel_is(out, 3, 0, 0, 0, 0, 255);
  // out = trunc(new * a + (1 - a) * old + 0.5)
  const double a = 100 / 255.0;
  pixel_is(out, 3, 1, 0, static_cast<int>(10 * a + 0.5), 0,
           static_cast<int>(7 * a + (1 - a) * 255 + 0.5));
}

TEST(Bmp, UncompressedDepthsDecode) {
  // 24 bits, width 1: rows of 4 bytes, blue and red exchanged back.
  rt::write_file("w1.bmp", bmp_file(1, 2, 24, 0, {}, {10, 20, 30, 0, 40, 50, 60, 0}));
  rt::Decoded d = rt::decode(qqpibmp, "w1.bmp");
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(d.rgb, (Bytes{60, 50, 40, 30, 20, 10}));  // bottom-up rows

  // 1 bit, width 33: rows of 8 bytes, most significant bit first.
  Bytes rows(16, 0);
  rows[0] = 0x80;   // bottom row: pixel 0 white
  rows[12] = 0x80;  // top row: pixel 32 white
  rt::write_file("w33.bmp", bmp_file(33, 2, 1, 0, {0, 0, 0, 0, 255, 255, 255, 0}, rows));
  d = rt::decode(qqpibmp, "w33.bmp");
  ASSERT_EQ(d.status, 0);
  pixel_is(d.rgb, 33, 32, 0, 255, 255, 255);
  pixel_is(d.rgb, 33, 0, 0, 0, 0, 0);
  pixel_is(d.rgb, 33, 0, 1, 255, 255, 255);

  // 4 and 8 bits with a palette of four; index 9 lies past it (black).
  rt::write_file("p4.bmp", bmp_file(3, 1, 4, 0, kFour, {0x12, 0x30, 0, 0}, 4));
  d = rt::decode(qqpibmp, "p4.bmp");
  EXPECT_EQ(d.rgb, (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255}));
  rt::write_file("p8.bmp", bmp_file(3, 1, 8, 0, kFour, {3, 9, 1, 0}, 4));
  d = rt::decode(qqpibmp, "p8.bmp");
  EXPECT_EQ(d.rgb, (Bytes{0, 0, 255, 0, 0, 0, 255, 0, 0}));

  // 32 bits (blue, green, red, unused) and a top-down file (negative height).
  rt::write_file("b32.bmp", bmp_file(1, -2, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}));
  d = rt::decode(qqpibmp, "b32.bmp");
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(d.rgb, (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST(Bmp, RunLengthEncodings) {
  // RLE8, 4 x 3: a run, an absolute run with padding, end of line, delta.
  const Bytes rle8 = {2, 1, 0, 3, 2, 3, 1, 0,  // row 0: 1 1 | 2 3 1 (cut at width 4)
                      0, 0,                    // end of line
                      0, 2, 1, 1,              // delta right 1, up 1: row 2, column 1
                      1, 3, 0, 1};             // one pixel of 3, end of bitmap
  rt::write_file("r8.bmp", bmp_file(4, 3, 8, 1, kFour, rle8, 4));
  rt::Decoded d = rt::decode(qqpibmp, "r8.bmp");
  ASSERT_EQ(d.status, 0);
  pixel_is(d.rgb, 4, 0, 2, 255, 0, 0);   // file row 0 is the bottom row
  pixel_is(d.rgb, 4, 2, 2, 0, 255, 0);
  pixel_is(d.rgb, 4, 3, 2, 0, 0, 255);
  pixel_is(d.rgb, 4, 1, 1, 0, 0, 0);     // row 1 skipped
  pixel_is(d.rgb, 4, 0, 0, 0, 0, 0);     // the delta moved past it
  pixel_is(d.rgb, 4, 1, 0, 0, 0, 255);

  // RLE4: runs alternate the nibbles, absolute runs two pixels per byte.
  const Bytes rle4 = {3, 0x12, 0, 3, 0x31, 0x20, 0, 1};
  rt::write_file("r4.bmp", bmp_file(6, 1, 4, 2, kFour, rle4, 4));
  d = rt::decode(qqpibmp, "r4.bmp");
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(d.rgb, (Bytes{255, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 255, 0}));

  // The last run is not followed by the end-of-bitmap code: -3, drawn.
  rt::write_file("r8cut.bmp", bmp_file(2, 1, 8, 1, kFour, {2, 2}, 4));
  rt::raster(2, 1, 9, 9, 9);
  EXPECT_EQ(rt::draw(qqpibmp, "r8cut.bmp", 0, 0, 2, 1), -3);
  EXPECT_EQ(rt::raster_rgb(2, 1), (Bytes{0, 255, 0, 0, 255, 0}));
  EXPECT_EQ(rt::decode(qqpibmp, "r8cut.bmp").status, -3);
  EXPECT_EQ(tor::g_loaded_image, nullptr);
}

TEST(Bmp, StatusesOfBadFiles) {
  struct Case {
    const char* what;
    Bytes file;
    int status;
  } cases[] = {
      {"bit fields", bmp_file(1, 1, 32, 3, {}, Bytes(4, 0)), -3},
      {"RLE8 on 4 bits", bmp_file(1, 1, 4, 1, kFour, {0, 1}, 4), -3},
      {"12 bits", bmp_file(1, 1, 12, 0, {}, Bytes(4, 0)), -3},
      {"pixels cut off", bmp_file(4, 4, 24, 0, {}, Bytes(20, 0)), -3},
      {"header cut off", Bytes{'B', 'M', 0, 0, 0}, -3},
      {"huge", bmp_file(2000000, 2000000, 24, 0, {}, Bytes(64, 0)), -2},
      {"zero width", bmp_file(0, 5, 24, 0, {}, {}), -3},
  };
  for (const Case& c : cases) {
    rt::write_file("bad.bmp", c.file);
    EXPECT_EQ(rt::decode(qqpibmp, "bad.bmp").status, c.status) << c.what;
  }
  EXPECT_EQ(rt::decode(qqpibmp, "no such file.bmp").status, -1);
}

TEST(RowSink, ClipsAtTheDeviceLimitsAndSkipsNegativeColumns) {
  Bytes rows;  // 8 x 1, 24 bits: pixel i has red 10 * (i + 1)
  for (int i = 0; i < 8; ++i) rows.insert(rows.end(), {0, 0, static_cast<uint8_t>(10 * (i + 1))});
  rt::write_file("row.bmp", bmp_file(8, 1, 24, 0, {}, rows));
  rt::raster(8, 3, 1, 2, 3);
  // x = -5: the first five pixels are skipped, the rest start at column 0.
  ASSERT_EQ(rt::draw(qqpibmp, "row.bmp", -5, 0, 8, 3), 0);
  // Device limits of 6 x 2: nothing lands at column 6 or more, or row 2.
  ASSERT_EQ(rt::draw(qqpibmp, "row.bmp", 2, 1, 6, 2), 0);
  ASSERT_EQ(rt::draw(qqpibmp, "row.bmp", 0, 2, 6, 2), 0);
  const Bytes out = rt::raster_rgb(8, 3);
  pixel_is(out, 8, 0, 0, 60, 0, 0);
  pixel_is(out, 8, 2, 0, 80, 0, 0);
  pixel_is(out, 8, 3, 0, 1, 2, 3);
  pixel_is(out, 8, 2, 1, 10, 0, 0);
  pixel_is(out, 8, 5, 1, 40, 0, 0);
  pixel_is(out, 8, 6, 1, 1, 2, 3);
  pixel_is(out, 8, 0, 2, 1, 2, 3);
}

TEST(RowSink, WindowCodesDecodeButDrawNothingWithoutAWindow) {
  rt::write_file("one.bmp", bmp_file(1, 1, 24, 0, {}, {1, 2, 3, 0}));
  rt::raster(2, 2, 9, 9, 9);
  EXPECT_EQ(rt::draw(qqpibmp, "one.bmp", 0, 0, 2, 2, 1), 0);
  EXPECT_EQ(rt::raster_rgb(2, 2), Bytes(12, 9));
}
