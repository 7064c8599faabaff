// The TIFF writer: directory entries and offsets of the three forms, the
// one-row case, bilevel bits, resolution units and the colour map, and
// (Linux) tiffinfo, tiffdump and PIL reading the files.
#include <string>

#include "images/octree.h"
#include "writers_support.h"

using namespace writers_test;

namespace {

// Compares the TIFF writer's files byte by byte with offsets worked out by hand. write_tiff hands
// over resolution as the last argument of qqptif, which carries the dots per unit in (0 gives 100
// per inch, a negative value counts per centimetre) and the status out, so 0 means success.
// directory reads the entries, and the tests follow their values to the tables and pixels behind
// them. A negative colour count asks for a bilevel picture.
int write_tiff(const char* file, int device, int width, int height, const std::vector<int32_t>& table, int count,
               int resolution = 0, int order = 1) {
  qqptif(file, &device, &order, &width, &height, table.data(), &count, &resolution);
  return resolution;
}

struct Entry {
  uint32_t tag, type, count, value;
  bool operator==(const Entry& o) const {
    return tag == o.tag && type == o.type && count == o.count && value == o.value;
  }
};

// gtest finds this through argument-dependent lookup and prints the four fields of a mismatch
// instead of raw bytes.
void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{" << e.tag << ", " << e.type << ", " << e.count << ", " << e.value << "}";
}

// The first eight bytes are II, 42 and the directory offset 8. After the 2-byte count come entries
// of 12 bytes, hence 10 + 12 × i. value is read as 32 bits even for a 16-bit type, so its upper
// half must be zero to match.
std::vector<Entry> directory(const Bytes& t) {
  std::vector<Entry> out;
  EXPECT_EQ(hex(Bytes(t.begin(), t.begin() + 8)), "49492a0008000000");
  const uint32_t n = le16(t, 8);
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = 10 + 12 * i;
    out.push_back({le16(t, at), le16(t, at + 2), le32(t, at + 4), le32(t, at + 8)});
  }
  EXPECT_EQ(le32(t, 10 + 12 * n), 0u) << "one directory";
  return out;
}

}  // namespace

TEST(TiffWriter, PaletteLayoutAndColourMap) {
  Raster r(3, 2, false);
  r.table[255] = 0xFFFFFF;
  r.table[7] = 0x010203;
  // The constructor has already loaded the table, so the two changed colours must be sent to the
  // device again.
  qqvvlt(1, r.table.data());
  r.set_pixels({0, 7, 255, 255, 7, 0});
  ASSERT_EQ(write_tiff("pal.tif", 101, 3, 2, r.table, 256), 0);
  const Bytes t = read_file("pal.tif");
  // 14 entries end at 10 + 14 × 12 + 4 = 182. Two row offsets and two byte counts of 4 bytes, two
  // resolutions of 8 bytes and a map of 3 × 256 × 2 = 1536 bytes lead to the pixels at 1750.
  const uint32_t d0 = 182, d1 = 190, d2 = 198, d3 = 206, d4 = 214, d5 = 1750;
  const std::vector<Entry> expect = {
      {254, 4, 1, 0},  {256, 4, 1, 3},    {257, 4, 1, 2},  {258, 3, 1, 8},  {259, 3, 1, 1},
      {262, 3, 1, 3},  {273, 4, 2, d0},   {277, 3, 1, 1},  {278, 3, 1, 1},  {279, 4, 2, d1},
      {282, 5, 1, d2}, {283, 5, 1, d3},   {296, 3, 1, 2},  {320, 3, 768, d4},
  };
  EXPECT_EQ(directory(t), expect);
  ASSERT_EQ(t.size(), d5 + 6);
  EXPECT_EQ(le32(t, d0), d5);
  EXPECT_EQ(le32(t, d0 + 4), d5 + 3);
  EXPECT_EQ(le32(t, d1), 3u);
  EXPECT_EQ(le32(t, d1 + 4), 3u);
  EXPECT_EQ(hex(Bytes(t.begin() + d2, t.begin() + d4)), "64000000010000006400000001000000") << "100/1 twice";
  // The map holds the red, green and blue planes in turn, 512 bytes each. An 8-bit v is stored as
  // v × 257, so 0x010203 gives 257, 514 and 771.
  for (int plane = 0; plane < 3; ++plane) {
    EXPECT_EQ(le16(t, d4 + 512 * plane + 2 * 255), 0xFFFFu) << "white is FF FF in every plane";
    EXPECT_EQ(le16(t, d4 + 512 * plane + 2 * 7), (plane + 1) * 257u);
  }
  EXPECT_EQ(Bytes(t.begin() + d5, t.end()), (Bytes{0, 7, 255, 255, 7, 0}));

  // The byte-order flag does not change the file.
  ASSERT_EQ(write_tiff("pal0.tif", 101, 3, 2, r.table, 256, 0, 0), 0);
  EXPECT_EQ(read_file("pal0.tif"), t);
}

TEST(TiffWriter, RgbOneRowAndResolutionInCentimetres) {
  Raster r(4, 1, true);
  r.set_pixels(gradient_rgb(4, 1));
  ASSERT_EQ(write_tiff("row.tif", -101, 4, -1, r.table, 0, -50), 0);
  const Bytes t = read_file("row.tif");
  // Without a colour map there are 13 entries, so the tables start at 170. One row needs a single
  // 4-byte offset and count, and d4 holds three 16-bit sample sizes.
  const uint32_t d0 = 170, d1 = 174, d2 = 178, d3 = 186, d4 = 194, d5 = 200;
  const std::vector<Entry> expect = {
      {254, 4, 1, 0},  {256, 4, 1, 4},  {257, 4, 1, 1}, {258, 3, 3, d4}, {259, 3, 1, 1},
      {262, 3, 1, 2},  {273, 4, 1, d5}, {277, 3, 1, 3}, {278, 3, 1, 1},  {279, 4, 1, 12},
      {282, 5, 1, d2}, {283, 5, 1, d3}, {296, 3, 1, 3},
  };
  EXPECT_EQ(directory(t), expect) << "one row: offset and byte count stand in the entries";
  ASSERT_EQ(t.size(), d5 + 12);
  EXPECT_EQ(le32(t, d0), d5) << "the tables keep their place";
  EXPECT_EQ(le32(t, d1), 12u);
  EXPECT_EQ(le32(t, d2), 50u);
  EXPECT_EQ(le32(t, d3), 50u);
  EXPECT_EQ(hex(Bytes(t.begin() + d4, t.begin() + d5)), "080008000800");
  EXPECT_EQ(Bytes(t.begin() + d5, t.end()), r.rgb(0, 0, 4, 1));
}

TEST(TiffWriter, BilevelBitsAndWhiteChoice) {
  // Columns: black, white, grey, then black from 3 to 9 but column 9 white.
  Raster r(10, 2, true);
  Bytes rgb(60, 0);
  auto set = [&](int x, int y, uint8_t v) {
    for (int k = 0; k < 3; ++k) rgb[(y * 10 + x) * 3 + k] = v;
  };
  set(1, 0, 255), set(2, 0, 128), set(9, 0, 255), set(8, 1, 1);
  r.set_pixels(rgb);
  // A negative colour count wins over a negative device code.
  ASSERT_EQ(write_tiff("bw.tif", -101, 10, -2, r.table, -1), 0);
  Bytes t = read_file("bw.tif");
  std::vector<Entry> dir = directory(t);
  ASSERT_EQ(dir.size(), 13u);
  EXPECT_EQ(dir[3], (Entry{258, 3, 1, 1}));
  EXPECT_EQ(dir[5], (Entry{262, 3, 1, 1}));
  // Two row offsets, two byte counts and two resolutions put the pixels at 202, with two bytes for
  // each row of ten.
  const uint32_t d5 = 170 + 8 + 8 + 8 + 8;
  EXPECT_EQ(le32(t, 170), d5) << "no colour map, no bits per sample";
  EXPECT_EQ(le32(t, 174), d5 + 2);
  EXPECT_EQ(le32(t, 178), 2u);
  ASSERT_EQ(t.size(), d5 + 4);
  // Any non-black pixel is white: 0110 0000 01.. and row 1: only column 8.
  EXPECT_EQ(hex(Bytes(t.begin() + d5, t.end())), "6040" "0080");

  // Negative width: only pure white is white.
  ASSERT_EQ(write_tiff("bw2.tif", 101, -10, -2, r.table, -1), 0);
  t = read_file("bw2.tif");
  // The greys 128 and 1 turn black. Row 0 keeps columns 1 and 9, that is 0100 0000 01, and row 1
  // is empty.
  EXPECT_EQ(hex(Bytes(t.begin() + d5, t.end())), "4040" "0000");

  // An indexed device: indices looked up in the caller's table.
  Raster q(10, 2, false);
  // These colours are not sent to the device, whose index 0 is still a full green. If its table
  // were used instead of the caller's, all pixels would come out white.
  q.table[0] = 0;
  q.table[1] = 0xFFFFFF;
  q.table[2] = 0x000100;
  Bytes idx(20, 0);
  idx[0] = 1, idx[9] = 2, idx[10] = 1;
  q.set_pixels(idx);
  ASSERT_EQ(write_tiff("bw3.tif", 101, 10, 2, q.table, -1), 0);
  t = read_file("bw3.tif");
  EXPECT_EQ(hex(Bytes(t.begin() + d5, t.end())), "8040" "8000");
}

TEST(TiffWriter, QuantisedPaletteFromTrueColour) {
  const int w = 40, h = 30;
  Raster r(w, h, true);
  const Bytes rgb = gradient_rgb(w, h);
  r.set_pixels(rgb);
  ASSERT_EQ(write_tiff("q.tif", 101, w, -h, r.table, 256, 300), 0);
  const Bytes t = read_file("q.tif");
  Bytes indices(static_cast<size_t>(w) * h);
  tor::images::Palette palette;
  ASSERT_EQ(tor::images::quantise(rgb.data(), indices.size(), indices.data(), &palette), 0);
  // The palette layout with h rows: 182 + 8 × 30 + 16 = 438 for the map and 1974 for the pixels.
  // The two resolutions fill the 16 bytes before the map.
  const uint32_t d4 = 12 * 14 + 14 + 8 * h + 16, d5 = d4 + 1536;
  EXPECT_EQ(Bytes(t.begin() + d5, t.end()), indices);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(le16(t, d4 + 512 + 2 * i), palette.green[i] * 257u);
  EXPECT_EQ(le32(t, d4 - 16), 300u);
}

#ifndef _WIN32
TEST(TiffWriter, IndependentReadersAgree) {
  const bool tiffinfo = have_program("tiffinfo"), tiffdump = have_program("tiffdump");
  // 67 is not a multiple of 8, so a bilevel row ends in a partly used ninth byte.
  const int w = 67, h = 23;
  struct Case {
    const char* file;
    int device, height_sign, count;
    bool rgb_device;
    const char* mode;
  };
  const Case cases[] = {{"i_pal.tif", 101, 1, 256, false, "P"},
                        {"i_rgb.tif", -101, -1, 256, true, "RGB"},
                        {"i_row.tif", -101, -1, 256, true, "RGB"},
                        {"i_bw.tif", 101, -1, -1, true, "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const int rows = std::string(c.file) == "i_row.tif" ? 1 : h;
    Raster r(w, rows, c.rgb_device);
    r.set_pixels(c.rgb_device ? gradient_rgb(w, rows) : pattern_indices(w, rows));
    ASSERT_EQ(write_tiff(c.file, c.device, w, c.height_sign * rows, r.table, c.count, 72), 0);
    std::string out;
    if (tiffinfo) {
      // -D makes tiffinfo read the image data as well. run captures error output too, so warnings
      // can be searched for.
      EXPECT_EQ(run(std::string("tiffinfo -D ") + c.file, &out), 0) << out;
      EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
      // The missing first letter lets this match both Error and error.
      EXPECT_EQ(out.find("rror"), std::string::npos) << out;
    } else {
      std::printf("tiffinfo not found: skipped\n");
    }
    if (tiffdump) {
      EXPECT_EQ(run(std::string("tiffdump ") + c.file, &out), 0) << out;
    }
    Decoded d;
    std::string why;
    if (!pil_decode(c.file, &d, &why)) GTEST_SKIP() << why;
    EXPECT_EQ(d.mode, c.mode);
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, rows);
    if (std::string(c.mode) == "1") {
      Bytes expect;
      for (uint8_t v : r.rgb(0, 0, w, rows)) expect.push_back(v);
      Bytes bw;
      for (size_t i = 0; i < expect.size(); i += 3) {
        // The width is positive, so any non-black pixel is expected as white.
        const uint8_t v = (expect[i] | expect[i + 1] | expect[i + 2]) ? 255 : 0;
        bw.insert(bw.end(), {v, v, v});
      }
      EXPECT_EQ(d.rgb, hex(bw));
    } else {
      EXPECT_EQ(d.rgb, hex(r.rgb(0, 0, w, rows)));
    }
  }
}
#endif
