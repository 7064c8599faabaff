// The PNG reader on files built here: bit depths, the five filters, Adam7,
// palettes and their transparency, bKGD composition, and the statuses of
// damaged data.
#include <gtest/gtest.h>

#include "readers_support.h"

using rt::Bytes;

namespace {

// An 8-bit-per-sample image of w x h pixels of `bpp` bytes, made of a
// pattern that exercises every filter.
Bytes pattern(int w, int h, int bpp) {
  Bytes b(static_cast<size_t>(w) * h * bpp);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>((i * 37) ^ (i / 7) * 11);
  return b;
}

// Rows of `raw` filtered with filter type (row % 5).
Bytes filter_rows(const Bytes& raw, int w, int h, int bpp) {
  Bytes out;
  Bytes up(static_cast<size_t>(w) * bpp, 0);
  for (int y = 0; y < h; ++y) {
    Bytes row(raw.begin() + y * w * bpp, raw.begin() + (y + 1) * w * bpp);
    const Bytes f = rt::png_filter(y % 5, row, up, bpp);
    out.insert(out.end(), f.begin(), f.end());
    up = row;
  }
  return out;
}

// Adam7 passes of an 8-bit-per-sample image, each row filtered by Paeth.
Bytes adam7(const Bytes& raw, int w, int h, int bpp) {
  const int p[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                       {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
  Bytes out;
  for (const auto& q : p) {
    Bytes up;
    for (int y = q[2]; y < h; y += q[3]) {
      Bytes row;
      for (int x = q[0]; x < w; x += q[1]) {
        row.insert(row.end(), raw.begin() + (y * w + x) * bpp, raw.begin() + (y * w + x + 1) * bpp);
      }
      if (row.empty()) break;
      if (up.empty()) up.assign(row.size(), 0);
      const Bytes f = rt::png_filter(4, row, up, bpp);
      out.insert(out.end(), f.begin(), f.end());
      up = row;
    }
  }
  return out;
}

Bytes rgb_of_grey(const Bytes& g) {
  Bytes out;
  for (uint8_t v : g) out.insert(out.end(), {v, v, v});
  return out;
}

}  // namespace

TEST(Png, GreyOfOneBitIsBlackAndWhite) {
  // 9 x 2: rows 0b10100000 0b1xxxxxxx and the inverse.
  const Bytes data = {0, 0xA0, 0x80, 0, 0x5F, 0x00};
  rt::write_file("g1.png", rt::png_file(9, 2, 1, 0, 0, data));
  const rt::Decoded d = rt::decode(qqpipng, "g1.png");
  ASSERT_EQ(d.status, 0);
  const Bytes grey = {255, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 255, 255, 255, 255, 0};
  EXPECT_EQ(d.rgb, rgb_of_grey(grey));
  EXPECT_TRUE(d.alpha.empty());
}

TEST(Png, EveryFilterAndInterlacingGiveTheSamePixels) {
  struct Case {
    int type, bpp, w, h;
  } cases[] = {{2, 3, 13, 11}, {6, 4, 9, 10}, {4, 2, 17, 5}, {0, 1, 1, 9}, {2, 3, 1, 1}, {6, 4, 3, 17}};
  for (const Case& c : cases) {
    const Bytes raw = pattern(c.w, c.h, c.bpp);
    Bytes rgb, alpha;
    for (int i = 0; i < c.w * c.h; ++i) {
      const uint8_t* p = raw.data() + i * c.bpp;
      if (c.bpp >= 3) rgb.insert(rgb.end(), {p[0], p[1], p[2]});
      else rgb.insert(rgb.end(), {p[0], p[0], p[0]});
      if (c.bpp == 4) alpha.push_back(p[3]);
      if (c.bpp == 2) alpha.push_back(p[1]);
    }
    for (int interlace = 0; interlace < 2; ++interlace) {
      const Bytes data = interlace ? adam7(raw, c.w, c.h, c.bpp) : filter_rows(raw, c.w, c.h, c.bpp);
      rt::write_file("f.png", rt::png_file(c.w, c.h, 8, c.type, interlace, data));
      const rt::Decoded d = rt::decode(qqpipng, "f.png");
      ASSERT_EQ(d.status, 0) << "type " << c.type << " interlace " << interlace;
      EXPECT_EQ(d.rgb, rgb) << "type " << c.type << " " << c.w << "x" << c.h << " interlace " << interlace;
      EXPECT_EQ(d.alpha, alpha) << "type " << c.type << " interlace " << interlace;
      if (alpha.empty()) continue;
      // Drawn into the raster, every pixel is blended over what was there.
      rt::raster(c.w, c.h, 40, 80, 120);
      ASSERT_EQ(rt::draw(qqpipng, "f.png", 0, 0, c.w, c.h), 0);
      const Bytes out = rt::raster_rgb(c.w, c.h);
      const uint8_t under[3] = {40, 80, 120};
      for (int i = 0; i < c.w * c.h; ++i) {
        const double a = alpha[i] / 255.0;
        for (int k = 0; k < 3; ++k) {
          ASSERT_EQ(out[i * 3 + k], static_cast<int>(rgb[i * 3 + k] * a + (1 - a) * under[k] + 0.5))
              << "type " << c.type << " interlace " << interlace << " pixel " << i;
        }
      }
    }
  }
}

TEST(Png, PaletteIndexPastThePaletteDrawsEntryZero) {
  // 2 bits: indices 0, 1, 3 with a palette of two and tRNS for entry 0.
  const Bytes plte = {10, 20, 30, 40, 50, 60};
  rt::write_file("p.png", rt::png_file(3, 1, 2, 3, 0, {0, 0x1C}, {{"PLTE", plte}, {"tRNS", {7}}}));
  const rt::Decoded d = rt::decode(qqpipng, "p.png");
  EXPECT_EQ(d.status, -5);
  EXPECT_EQ(tor::g_loaded_image, nullptr);
  rt::raster(3, 1, 0, 0, 0);
  EXPECT_EQ(rt::draw(qqpipng, "p.png", 0, 0, 3, 1), -5);
  // Entry 0 has opacity 7 and is blended; index 3 uses entry 0's colour but
  // is opaque (past the transparency chunk).
  const double a = 7 / 255.0;
  const int r0 = static_cast<int>(10 * a + 0.5), g0 = static_cast<int>(20 * a + 0.5),
            b0 = static_cast<int>(30 * a + 0.5);
  EXPECT_EQ(rt::raster_rgb(3, 1), (Bytes{static_cast<uint8_t>(r0), static_cast<uint8_t>(g0),
                                         static_cast<uint8_t>(b0), 40, 50, 60, 10, 20, 30}));
}

TEST(Png, WhiteKeyedRgbLeavesTheRasterUnderItsWhitePixels) {
  const Bytes data = {0, 255, 255, 255, 1, 2, 3, 255, 255, 254};
  const Bytes trns = {0, 255, 0, 255, 0, 255};
  rt::write_file("key.png", rt::png_file(3, 1, 8, 2, 0, data, {{"tRNS", trns}}));
  rt::raster(3, 1, 9, 8, 7);
  ASSERT_EQ(rt::draw(qqpipng, "key.png", 0, 0, 3, 1), 0);
  EXPECT_EQ(rt::raster_rgb(3, 1), (Bytes{9, 8, 7, 1, 2, 3, 255, 255, 254}));
  // Grey of 16 bits keys on the whole 16-bit value.
  const Bytes g16 = {0, 0x12, 0x34, 0x12, 0x35};
  rt::write_file("key16.png", rt::png_file(2, 1, 16, 0, 0, g16, {{"tRNS", {0x12, 0x34}}}));
  const rt::Decoded d = rt::decode(qqpipng, "key16.png");
  EXPECT_EQ(d.rgb, (Bytes{0x12, 0x12, 0x12, 0x12, 0x12, 0x12}));
  EXPECT_EQ(d.alpha, (Bytes{0, 255}));
}

TEST(Png, RgbaOverItsBackgroundIsComposedAndOpaque) {
  const Bytes data = {0, 200, 100, 0, 128, 0, 0, 0, 0};
  const Bytes bkgd = {0, 0x10, 0, 0x20, 0, 0xF0};  // low bytes of an 8-bit image
  rt::write_file("bg.png", rt::png_file(2, 1, 8, 6, 0, data, {{"bKGD", bkgd}}));
  const rt::Decoded d = rt::decode(qqpipng, "bg.png");
  ASSERT_EQ(d.status, 0);
  EXPECT_TRUE(d.background);
  const double a = 128 / 255.0;
  auto mix = [a](int c, int b) { return static_cast<uint8_t>(c * a + (1 - a) * b + 0.5); };
  EXPECT_EQ(d.rgb, (Bytes{mix(200, 0x10), mix(100, 0x20), mix(0, 0xF0), 0x10, 0x20, 0xF0}));
  // Drawn, the composed pixels replace the raster's.
  rt::raster(2, 1, 1, 1, 1);
  ASSERT_EQ(rt::draw(qqpipng, "bg.png", 0, 0, 2, 1), 0);
  EXPECT_EQ(rt::raster_rgb(2, 1), d.rgb);
}

TEST(Png, StatusesOfDamagedFiles) {
  const Bytes raw = pattern(20, 20, 3);
  const Bytes good = rt::png_file(20, 20, 8, 2, 0, filter_rows(raw, 20, 20, 3));
  Bytes bad_stream = good;
  bad_stream[8 + 25 + 8] ^= 0xFF;  // first byte of the zlib header in IDAT
  Bytes cut = good;
  cut.resize(good.size() / 2);
  struct Case {
    const char* what;
    Bytes file;
    int status;
  } cases[] = {
      {"corrupt zlib stream", bad_stream, -4},
      {"cut in the image data", cut, -4},
      {"colour type 5", rt::png_file(1, 1, 8, 5, 0, {0, 0}), -3},
      {"RGB of 4 bits", rt::png_file(1, 1, 4, 2, 0, {0, 0}), -3},
      {"zero width", rt::png_file(0, 1, 8, 0, 0, {0}), -3},
      {"huge", rt::png_file(0x7fffffff, 0x7fffffff, 8, 6, 0, {0}), -2},
      {"header only", Bytes(good.begin(), good.begin() + 20), -3},
  };
  for (const Case& c : cases) {
    rt::write_file("bad.png", c.file);
    EXPECT_EQ(rt::decode(qqpipng, "bad.png").status, c.status) << c.what;
    EXPECT_EQ(tor::g_loaded_image, nullptr) << c.what;
  }
  // Rows decoded before the data ran out stay drawn.
  rt::write_file("cut.png", cut);
  rt::raster(20, 20, 0, 0, 0);
  EXPECT_EQ(rt::draw(qqpipng, "cut.png", 0, 0, 20, 20), -4);
  const Bytes out = rt::raster_rgb(20, 20);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 60, raw.begin()));
  EXPECT_EQ(rt::decode(qqpipng, "no such file.png").status, -1);
}

// A stream whose Adler-32 is wrong is refused by the one-call inflation and
// decoded row by row: the rows come out as from the sound file, and the
// damage is reported once the stream's end shows it.
TEST(Png, DamagedTrailerDecodesTheRowsAsTheSoundFile) {
  struct Case {
    const char* what;
    int w, h, depth, type, interlace, bpp;
  } cases[] = {
      {"RGB", 37, 29, 8, 2, 0, 3},
      {"RGBA, interlaced", 33, 27, 8, 6, 1, 4},
      {"grey", 64, 40, 8, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes raw = pattern(c.w, c.h, c.bpp);
    const Bytes filtered = c.interlace ? adam7(raw, c.w, c.h, c.bpp) : filter_rows(raw, c.w, c.h, c.bpp);
    const Bytes good = rt::png_file(c.w, c.h, c.depth, c.type, c.interlace, filtered);
    Bytes bad = good;
    bad[good.size() - 12 - 4 - 1] ^= 0x01;  // last byte of the Adler-32, before IDAT's CRC and IEND
    rt::write_file("sound.png", good);
    rt::write_file("trailer.png", bad);
    const rt::Decoded sound = rt::decode(qqpipng, "sound.png");
    ASSERT_EQ(sound.status, 0);
    rt::raster(c.w, c.h, 1, 2, 3);
    EXPECT_EQ(rt::draw(qqpipng, "sound.png", 0, 0, c.w, c.h), 0);
    const Bytes drawn = rt::raster_rgb(c.w, c.h);
    rt::raster(c.w, c.h, 1, 2, 3);
    EXPECT_EQ(rt::draw(qqpipng, "trailer.png", 0, 0, c.w, c.h), -4);
    const Bytes damaged = rt::raster_rgb(c.w, c.h);
    // The last row inflated, where the sum fails, is not placed; every
    // other row is (in Adam7 the last row of the last pass is an odd one).
    const size_t row = static_cast<size_t>(c.w) * 3;
    const int failed = c.interlace && (c.h - 1) % 2 == 0 ? c.h - 2 : c.h - 1;
    for (int y = 0; y < c.h; ++y) {
      if (y == failed) continue;
      EXPECT_TRUE(std::equal(drawn.begin() + y * row, drawn.begin() + (y + 1) * row, damaged.begin() + y * row))
          << "row " << y;
    }
  }
}
