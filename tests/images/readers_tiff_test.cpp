// The TIFF readers on files built here: both byte orders, strips, the
// three compressions, the predictor, grey, RGB and palette samples, the
// statuses of unsupported and damaged files, and the five-sample reader.
#include <gtest/gtest.h>

#include "readers_support.h"

using rt::Bytes;
using rt::TiffField;

namespace {

// Tag 258 needs one value per sample, so an RGB file gets {8, 8, 8} there. It can be appended out
// of order because tiff_file sorts the fields by tag. Type 4 values are written as 32 bits and
// type 3 values as 16.
std::vector<TiffField> fields(int w, int h, int bits, int samples, int photometric, int compression,
                              int rows_per_strip) {
  std::vector<TiffField> f = {{256, 4, {static_cast<uint32_t>(w)}},
                              {257, 4, {static_cast<uint32_t>(h)}},
                              {259, 3, {static_cast<uint32_t>(compression)}},
                              {262, 3, {static_cast<uint32_t>(photometric)}},
                              {277, 3, {static_cast<uint32_t>(samples)}},
                              {278, 4, {static_cast<uint32_t>(rows_per_strip)}}};
  f.push_back({258, 3, std::vector<uint32_t>(samples, bits)});
  return f;
}

// Splits rows of `row_bytes` into strips and compresses each.
std::vector<Bytes> strips_of(const Bytes& raw, size_t row_bytes, int rows_per_strip, int compression) {
  std::vector<Bytes> out;
  const size_t per = row_bytes * rows_per_strip;
  for (size_t at = 0; at < raw.size(); at += per) {
    // The last strip takes what is left: 23 rows in strips of 5 give four strips of 5 rows and one
    // of 3.
    Bytes s(raw.begin() + at, raw.begin() + std::min(raw.size(), at + per));
    if (compression == 5) s = rt::lzw_encode(s, 8, true);
    if (compression == 32773) s = rt::packbits_encode(s);
    out.push_back(s);
  }
  return out;
}

Bytes pattern(size_t n) {
  Bytes b(n);
  // % binds tighter than ^, so i = 50 gives 99 ^ 1 = 98. The values depend on the index alone, so
  // the same bytes serve as input and as expected result.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7) % 251 ^ (i / 40));
  return b;
}

// Horizontal differencing of 8-bit samples, `step` bytes per pixel.
Bytes difference(const Bytes& raw, size_t row_bytes, int step) {
  Bytes out = raw;
  for (size_t r = 0; r < raw.size(); r += row_bytes) {
    for (size_t i = row_bytes - 1; i >= static_cast<size_t>(step); --i) {
      out[r + i] = static_cast<uint8_t>(raw[r + i] - raw[r + i - step]);
    }
  }
  return out;
}

}  // namespace

TEST(Tiff, RgbStripsInEveryCompressionAndByteOrder) {
  const int w = 37, h = 23;
  const Bytes raw = pattern(w * h * 3);
  for (bool little : {true, false}) {
    for (int compression : {1, 5, 32773}) {
      for (int predictor : {1, 2}) {
        auto f = fields(w, h, 8, 3, 2, compression, 5);
        f.push_back({317, 3, {static_cast<uint32_t>(predictor)}});
        // Differencing restarts at each row, so the rows can be cut into strips afterwards.
        // Whichever predictor is used, the reader must return the undifferenced `raw`.
        const Bytes stored = predictor == 2 ? difference(raw, w * 3, 3) : raw;
        rt::write_file("rgb.tif", rt::tiff_file(little, f, strips_of(stored, w * 3, 5, compression)));
        const rt::Decoded d = rt::decode(qqpitif, "rgb.tif");
        ASSERT_EQ(d.status, 0) << little << " " << compression << " " << predictor;
        EXPECT_EQ(d.rgb, raw) << little << " " << compression << " " << predictor;
      }
    }
  }
}

TEST(Tiff, LargeLzwStripClearsItsTable) {
  const int w = 200, h = 150;
  Bytes raw = pattern(w * h);
  // Scattered values in every third byte keep the repeated strings short, so the table fills
  // sooner. The encoder clears after 3836 new entries, when its next code reaches 4094.
  for (size_t i = 0; i < raw.size(); i += 3) raw[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  // Rows per strip equals the height, which puts all 30000 bytes into one LZW stream.
  auto f = fields(w, h, 8, 1, 1, 5, h);
  rt::write_file("big.tif", rt::tiff_file(true, f, strips_of(raw, w, h, 5)));
  const rt::Decoded d = rt::decode(qqpitif, "big.tif");
  ASSERT_EQ(d.status, 0);
  Bytes grey;
  for (uint8_t v : raw) grey.insert(grey.end(), {v, v, v});
  EXPECT_EQ(d.rgb, grey);
}

TEST(Tiff, GreyBilevelAndPaletteSamples) {
  // Samples are scaled to 0..255. 0xA0 holds the bits 1 0 1 0, giving 255 0 255 0, or the inverse
  // when white is zero. 0x1B holds 0 1 2 3, each times 85. 0x0F 0x52 holds 0 15 5 2, and (15 - v)
  // * 17 gives 255 0 170 221. Of 16-bit samples the high byte remains: 0x00FF becomes 0 in both
  // byte orders.
  struct Case {
    const char* what;
    int bits, photometric;
    bool little;
    Bytes data;   // one row of 4 pixels
    Bytes grey;   // expected grey values
  } cases[] = {
      {"bilevel black is zero", 1, 1, true, {0xA0}, {255, 0, 255, 0}},
      {"bilevel white is zero", 1, 0, true, {0xA0}, {0, 255, 0, 255}},
      {"2 bits", 2, 1, true, {0x1B}, {0, 85, 170, 255}},
      {"4 bits white is zero", 4, 0, false, {0x0F, 0x52}, {255, 0, 170, 221}},
      {"16 bits little-endian", 16, 1, true, {0x34, 0x12, 0xFF, 0x00, 0x00, 0xFF, 0x01, 0x80}, {0x12, 0, 0xFF, 0x80}},
      {"16 bits big-endian", 16, 1, false, {0x12, 0x34, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x01}, {0x12, 0, 0xFF, 0x80}},
  };
  for (const Case& c : cases) {
    rt::write_file("g.tif", rt::tiff_file(c.little, fields(4, 1, c.bits, 1, c.photometric, 1, 1), {c.data}));
    const rt::Decoded d = rt::decode(qqpitif, "g.tif");
    ASSERT_EQ(d.status, 0) << c.what;
    Bytes rgb;
    for (uint8_t v : c.grey) rgb.insert(rgb.end(), {v, v, v});
    EXPECT_EQ(d.rgb, rgb) << c.what;
  }
  // Palette of 4 bits with three colours; index 5 lies past them.
  auto f = fields(3, 1, 4, 1, 3, 1, 1);
  // All red values come first, then all green, then all blue, 16 of each. The high byte of a value
  // is the colour, so 0x99FF gives 0x99 and is not rounded up.
  std::vector<uint32_t> map(48, 0);
  map[0] = 0x1100, map[1] = 0x2200, map[2] = 0x3300;        // red
  map[16] = 0x4400, map[17] = 0x5500, map[18] = 0x6600;     // green
  map[32] = 0x7700, map[33] = 0x8800, map[34] = 0x99FF;     // blue
  f.push_back({320, 3, map});
  // The nibbles 1, 2 and 5 are the three pixels; the last nibble only pads the row to a whole
  // byte.
  rt::write_file("pal.tif", rt::tiff_file(true, f, {{0x12, 0x50}}));
  rt::raster(3, 1, 0, 0, 0);
  EXPECT_EQ(rt::draw(qqpitif, "pal.tif", 0, 0, 3, 1), 0);
  // A map of 48 values holds 16 entries: index 5 exists (black).
  EXPECT_EQ(rt::raster_rgb(3, 1), (Bytes{0x22, 0x55, 0x88, 0x33, 0x66, 0x99, 0, 0, 0}));
  // A map of 9 values holds 3: index 5 draws entry 0 and gives -5.
  map = {0x1100, 0x2200, 0x3300, 0x4400, 0x5500, 0x6600, 0x7700, 0x8800, 0x99FF};
  // The map is still the last element here, since tiff_file sorts its own copy of the fields. With
  // three entries, green now starts at position 3 and blue at 6.
  f.back().values = map;
  rt::write_file("pal.tif", rt::tiff_file(true, f, {{0x12, 0x50}}));
  EXPECT_EQ(rt::draw(qqpitif, "pal.tif", 0, 0, 3, 1), -5);
  // The status is negative, yet the row is drawn: pixels 1 and 2 keep their colours and the third
  // takes entry 0.
  EXPECT_EQ(rt::raster_rgb(3, 1), (Bytes{0x22, 0x55, 0x88, 0x33, 0x66, 0x99, 0x11, 0x44, 0x77}));
}

TEST(Tiff, PackBitsLastStripHoldsFewerRows) {
  const int w = 10, h = 100;
  Bytes raw(w * h);
  // Runs of 30 equal bytes span three rows. Strips of 80 bytes cut them, so the first strip packs
  // runs of 30, 30 and 20. The last strip has 4 rows, 40 bytes.
  for (int i = 0; i < w * h; ++i) raw[i] = static_cast<uint8_t>(i / 30);
  rt::write_file("pb.tif", rt::tiff_file(false, fields(w, h, 8, 1, 1, 32773, 8), strips_of(raw, w, 8, 32773)));
  // The three components differ, so a pixel left undrawn cannot pass for grey.
  rt::raster(w, h, 1, 2, 3);
  ASSERT_EQ(rt::draw(qqpitif, "pb.tif", 0, 0, w, h), 0);
  const Bytes out = rt::raster_rgb(w, h);
  EXPECT_EQ(out[(99 * w + 9) * 3], raw[99 * w + 9]);
  Bytes grey;
  for (uint8_t v : raw) grey.insert(grey.end(), {v, v, v});
  EXPECT_EQ(out, grey);
}

TEST(Tiff, StatusesOfUnsupportedAndDamagedFiles) {
  const Bytes raw = pattern(8 * 8 * 3);
  const auto rgb = fields(8, 8, 8, 3, 2, 1, 4);
  // Replaces the values of a field that is present, keeping its type, or adds the field as 16-bit
  // values. `f` is a copy, so `rgb` stays valid for the next case.
  auto with = [&](uint16_t tag, std::vector<uint32_t> v, std::vector<TiffField> f) {
    for (auto& x : f) {
      if (x.tag == tag) {
        x.values = v;
        return f;
      }
    }
    f.push_back({tag, 3, v});
    return f;
  };
  const std::vector<Bytes> plain = strips_of(raw, 24, 4, 1);
  // Read as 9-bit codes these are all 511, while the first free code of a fresh table is 258.
  Bytes lzw_garbage(60, 0xFF);
  const Bytes good = rt::tiff_file(true, rgb, plain);
  Bytes ifd_past = good;
  // Bytes 4 to 7 hold the IFD offset, low byte first. It becomes 65520, far beyond this small
  // file.
  ifd_past[4] = 0xF0, ifd_past[5] = 0xFF;
  struct Case {
    const char* what;
    Bytes file;
    int status;
  } cases[] = {
      {"planar configuration 2", rt::tiff_file(true, with(284, {2}, rgb), plain), -11},
      {"JPEG compression", rt::tiff_file(true, with(259, {7}, rgb), plain), -11},
      {"four samples", rt::tiff_file(true, with(277, {4}, rgb), plain), -11},
      {"palette of 16 bits", rt::tiff_file(true, fields(8, 8, 16, 1, 3, 1, 8), {raw}), -11},
      {"predictor on 16 bits", rt::tiff_file(true, with(317, {2}, fields(4, 4, 16, 1, 1, 1, 4)), {raw}), -11},
      {"LZW garbage", rt::tiff_file(true, fields(8, 8, 8, 3, 2, 5, 8), {lzw_garbage}), -12},
      {"fewer byte counts than strips", Bytes(), -3},
      {"IFD past the end", ifd_past, -3},
      {"huge", rt::tiff_file(true, fields(1 << 30, 1 << 30, 8, 3, 2, 1, 1), {raw}), -2},
      {"not a TIFF", Bytes{'G', 'I', 'F', '8'}, -3},
  };
  {
    // Byte counts cut short: rewrite the field with one value.
    std::vector<TiffField> f = rgb;
    Bytes file = rt::tiff_file(true, f, plain);
    // Find entry 279 and set its count to 1.
    const uint32_t ifd = file[4] | (file[5] << 8) | (file[6] << 16) | (file[7] << 24);
    // The IFD starts with a 16-bit entry count, followed by entries of 12 bytes: tag at 0, type at
    // 2, value count at 4, value or offset at 8.
    const int n = file[ifd] | (file[ifd + 1] << 8);
    for (int k = 0; k < n; ++k) {
      uint8_t* e = file.data() + ifd + 2 + 12 * k;
      if ((e[0] | (e[1] << 8)) == 279) e[4] = 1, e[5] = e[6] = e[7] = 0;
    }
    // Index 6 is the entry with the empty file above; it must follow if cases are inserted before
    // it.
    cases[6].file = file;
  }
  for (const Case& c : cases) {
    rt::write_file("bad.tif", c.file);
    rt::raster(8, 8, 5, 5, 5);
    EXPECT_EQ(rt::draw(qqpitif, "bad.tif", 0, 0, 8, 8), c.status) << c.what;
    if (c.status == -11) {
      // A file refused with -11 must leave the raster untouched: 8 * 8 * 3 = 192 bytes of 5.
      EXPECT_EQ(rt::raster_rgb(8, 8), Bytes(192, 5)) << c.what;
    }
    EXPECT_EQ(rt::decode(qqpitif, "bad.tif").status, c.status) << c.what;
    // decode ends with a call of qqpgrow, so this checks the state left after that call, not
    // directly after the reader.
    EXPECT_EQ(tor::g_loaded_image, nullptr) << c.what;
  }
  EXPECT_EQ(rt::decode(qqpitif, "no such file.tif").status, -1);
}

TEST(Tiff, StripOffsetPastTheEndStopsWithMinusThree) {
  const Bytes raw = pattern(4 * 4);
  std::vector<Bytes> strips = strips_of(raw, 4, 2, 1);
  Bytes file = rt::tiff_file(false, fields(4, 4, 8, 1, 1, 1, 2), strips);
  // The second strip's offset: find StripOffsets (two LONGs stored before the IFD).
  const uint32_t ifd = (file[4] << 24) | (file[5] << 16) | (file[6] << 8) | file[7];
  const int n = (file[ifd] << 8) | file[ifd + 1];
  for (int k = 0; k < n; ++k) {
    uint8_t* e = file.data() + ifd + 2 + 12 * k;
    if (((e[0] << 8) | e[1]) == 273) {
      // Two 32-bit offsets do not fit into the entry's 4 value bytes, so the entry holds the
      // position of the array instead.
      const uint32_t at = (e[8] << 24) | (e[9] << 16) | (e[10] << 8) | e[11];
      // This is the high byte in big-endian order: the offset 16 becomes 0x7F000010, which is
      // still positive as a signed 32-bit number.
      file[at + 4] = 0x7F;  // second offset far past the end
    }
  }
  rt::write_file("past.tif", file);
  rt::raster(4, 4, 9, 9, 9);
  EXPECT_EQ(rt::draw(qqpitif, "past.tif", 0, 0, 4, 4), -3);
  const Bytes out = rt::raster_rgb(4, 4);
  // raw[0] is 0 and the raster was filled with 9, so a match proves drawing.
  EXPECT_EQ(out[0], raw[0]);        // the first strip was drawn
  EXPECT_EQ(out[2 * 4 * 3], 9);     // the second was not
}

TEST(Tiff, FiveSampleReader) {
  // 3 pixels per strip, two strips, samples (p * 10 + j) * 257 + j.
  const int pixels = 6;
  // The high byte is p * 10 + j and the low byte p * 10 + 2 * j, without carry. Pixel 1, sample 2
  // gives 0x0C0E, so swapped bytes show for every j but 0.
  auto value = [](int p, int j) { return static_cast<uint16_t>((p * 10 + j) * 257 + j); };
  for (bool little : {true, false}) {
    std::vector<Bytes> strips(2);
    for (int p = 0; p < pixels; ++p) {
      for (int j = 0; j < 5; ++j) little ? rt::put16le(strips[p / 3], value(p, j)) : rt::put16be(strips[p / 3], value(p, j));
    }
    rt::write_file("five.tif", rt::tiff_file(little, fields(3, 2, 16, 5, 1, 1, 1), strips));
    int capacity = 0, mode = 0, status = -99;
    std::vector<unsigned short> a(64, 0xAAAA);
    // m = 30 bytes, s = 2: sizes 30 (planes), 6 (one sample), 9 (RGB bytes)
    struct Size {
      int mode, size;
    } sizes[] = {{0, 30}, {3, 6}, {-1, 9}};
    for (const Size& sz : sizes) {
      // With capacity 0 the call only reports the needed size in 16-bit units: 6 * 5 = 30, 6 * 1 =
      // 6, and 18 RGB bytes / 2 = 9.
      capacity = 0, mode = sz.mode;
      qqpltif("five.tif", a.data(), &capacity, &mode, &status);
      EXPECT_EQ(status, sz.size);
      EXPECT_EQ(a[0], 0xAAAA);  // nothing read
    }
    capacity = 64, mode = 3;
    qqpltif("five.tif", a.data(), &capacity, &mode, &status);
    ASSERT_EQ(status, 6);
    // Mode 3 counts samples from 1, so it selects j = 2.
    for (int p = 0; p < pixels; ++p) EXPECT_EQ(a[p], value(p, 2));
    mode = 0;
    qqpltif("five.tif", a.data(), &capacity, &mode, &status);
    ASSERT_EQ(status, 30);
    for (int p = 0; p < pixels; ++p) {
      // Mode 0 stores whole planes one after another: pixel 4 of sample 2 is at 4 + 2 * 6 = 16.
      for (int j = 0; j < 5; ++j) EXPECT_EQ(a[p + j * pixels], value(p, j));
    }
    mode = -1;
    qqpltif("five.tif", a.data(), &capacity, &mode, &status);
    ASSERT_EQ(status, 9);
    const auto* bytes = reinterpret_cast<const uint8_t*>(a.data());
    for (int p = 0; p < pixels; ++p) {
      // Mode -1 packs the high bytes with the samples reversed: the third gives red, the first
      // blue. Pixel 1 becomes 12, 11, 10.
      EXPECT_EQ(bytes[p * 3], value(p, 2) >> 8);
      EXPECT_EQ(bytes[p * 3 + 1], value(p, 1) >> 8);
      EXPECT_EQ(bytes[p * 3 + 2], value(p, 0) >> 8);
    }
    // One unit less than the 9 needed.
    capacity = 8, mode = -1;
    qqpltif("five.tif", a.data(), &capacity, &mode, &status);
    EXPECT_EQ(status, -12);
  }
  int capacity = 10, mode = 1, status = 0;
  // Despite its name the file has three samples of 8 bits, which this reader refuses.
  rt::write_file("four.tif", rt::tiff_file(true, fields(3, 2, 8, 3, 2, 1, 2), {Bytes(18, 1)}));
  std::vector<unsigned short> a(10);
  qqpltif("four.tif", a.data(), &capacity, &mode, &status);
  EXPECT_EQ(status, -11);
  // Only the byte order mark is wrong; the number 42 and the offset that follow are well formed
  // for big-endian.
  rt::write_file("xx.tif", {'X', 'X', 0, 42, 0, 0, 0, 8});
  qqpltif("xx.tif", a.data(), &capacity, &mode, &status);
  EXPECT_EQ(status, -3);
  qqpltif("no such file.tif", a.data(), &capacity, &mode, &status);
  EXPECT_EQ(status, -1);
}
