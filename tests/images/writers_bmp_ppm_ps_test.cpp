// The BMP, PPM and raster PostScript writers: row padding and order, the
// resolution argument, palettes, the PPM header, the PostScript lines and
// hex data, and (Linux) PIL and Ghostscript reading the files.
#include <map>
#include <sstream>
#include <string>

#include "images/octree.h"
#include "writers_support.h"

using namespace writers_test;

namespace {

// Thin wrappers turn plain values into the addresses the qqp writers want and hand back the
// status, and the tests then compare the bytes of the written file with the pixels put into a
// Raster. The pixels themselves are not arguments, so a Raster has to be alive and filled before a
// wrapper is called. Status starts at 99, so that a writer which left it alone could not pass for
// the 0 of success. Rasters built with true (RGB) are written with a negative height, those built
// with false (indices) with a positive one. The last two tests give the files to outside readers
// instead.
int write_bmp(const char* file, int device, int v, int width, int height, const std::vector<int32_t>& table,
              int count) {
  int status = 99;
  qqpbmp(file, &device, &v, &width, &height, table.data(), &count, &status);
  return status;
}

int write_ppm(const char* file, int device, int width, int height) {
  int unused = 0, status = 99;
  qqpppm(file, &device, &width, &height, &unused, &status);
  return status;
}

// The size and offset triples are each led by a flag. With the defaults both flags are 0 and the
// writer's own page geometry applies; with a flag of 1 the two values after it count, in tenths of
// a millimetre.
int write_ps(const char* file, int device, int width, int height, int size_flag = 0, int pw = 0, int ph = 0,
             int offset_flag = 0, int ox = 0, int oy = 0) {
  int status = 99;
  qqpps(file, &device, &width, &height, &size_flag, &pw, &ph, &offset_flag, &ox, &oy, &status);
  return status;
}

// The file's lines; text mode writes "\r\n" on Windows.
std::vector<std::string> lines_of(const std::string& file) {
  const Bytes b = read_file(file);
  std::string text(b.begin(), b.end());
  std::vector<std::string> out;
  size_t at = 0;
  // A newline ends a line rather than separating two, so a file that ends in one gives no extra
  // empty entry, while an empty line in the middle is kept. Text after the last newline still
  // counts as a line.
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
#ifdef _WIN32
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << "text mode line end";
    if (!line.empty() && line.back() == '\r') line.pop_back();
#endif
    out.push_back(line);
    at = end + 1;
  }
  return out;
}

}  // namespace

TEST(BmpWriter, PaddingPaletteAndBottomUpRows) {
  Raster r(5, 2, false);
  r.set_pixels({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ASSERT_EQ(write_bmp("p8.bmp", 101, 1, 5, 2, r.table, 3), 0);
  const Bytes b = read_file("p8.bmp");
  // Five one-byte pixels are padded to a multiple of four, hence 8 bytes a row. Three palette
  // entries of 4 bytes follow the 54 header bytes, so pixels start at 66 and the file is 66 + 16 =
  // 82 bytes long.
  const uint32_t r8 = 8, offset = 54 + 4 * 3;
  ASSERT_EQ(b.size(), offset + 2 * r8);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 2), "BM");
  const struct {
    size_t at;
    uint32_t value;
  } header[] = {{2, offset + 16}, {10, offset}, {14, 40}, {18, 5}, {22, 2}, {30, 0},
                {34, 16},         {38, 2500},  {42, 2500}, {46, 3}, {50, 3}};
  for (const auto& f : header) EXPECT_EQ(le32(b, f.at), f.value) << "offset " << f.at;
  EXPECT_EQ(le16(b, 6) | le16(b, 8), 0u);
  EXPECT_EQ(le16(b, 26), 1u);
  EXPECT_EQ(le16(b, 28), 8u);
  // Table entries hold red in the lowest byte, but BMP stores blue, green, red, 0. The expected
  // bytes come out in table order, so this check fixes how the table's low byte maps to the file.
  for (int i = 0; i < 3; ++i) {
    const uint32_t c = static_cast<uint32_t>(r.table[i]);
    EXPECT_EQ(hex(Bytes(b.begin() + 54 + 4 * i, b.begin() + 58 + 4 * i)),
              hex({static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0}));
  }
  EXPECT_EQ(hex(Bytes(b.begin() + offset, b.end())), "060708090a000000" "0102030405000000")
      << "bottom row first, 3 zero bytes of padding";

  // 24 bits: blue, green, red; 15 bytes of pixels and one of padding.
  Raster t(5, 2, true);
  t.set_pixels(gradient_rgb(5, 2));
  // The negative device code selects 24 bits. The count of 99 must then be ignored, as there is no
  // palette, and v = -3780 is expected back as a resolution of 3780.
  ASSERT_EQ(write_bmp("p24.bmp", -101, -3780, 5, -2, t.table, 99), 0);
  const Bytes c = read_file("p24.bmp");
  ASSERT_EQ(c.size(), 54u + 2 * 16);
  EXPECT_EQ(le16(c, 28), 24u);
  EXPECT_EQ(le32(c, 10), 54u) << "no palette";
  EXPECT_EQ(le32(c, 38), 3780u);
  EXPECT_EQ(le32(c, 42), 3780u);
  EXPECT_EQ(le32(c, 46), 0u);
  const Bytes top = t.rgb(0, 0, 5, 1), bottom = t.rgb(0, 1, 5, 1);
  // The first file row is picture row 1, the second, 16 bytes later, is picture row 0. Within a
  // pixel, file byte 0 is blue (RGB byte 2) and file byte 2 is red (RGB byte 0).
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(c[54 + 3 * x], bottom[3 * x + 2]);
    EXPECT_EQ(c[54 + 3 * x + 2], bottom[3 * x]);
    EXPECT_EQ(c[54 + 16 + 3 * x], top[3 * x + 2]);
    EXPECT_EQ(c[54 + 16 + 3 * x + 1], top[3 * x + 1]);
  }
  EXPECT_EQ(c[54 + 15], 0);
  EXPECT_EQ(c[54 + 31], 0);

  // The byte-order flag does not change the bytes, only v > 1 the resolution.
  ASSERT_EQ(write_bmp("p24b.bmp", -101, 0, 5, -2, t.table, 0), 0);
  ASSERT_EQ(write_bmp("p24c.bmp", -101, 1, 5, -2, t.table, 0), 0);
  EXPECT_EQ(read_file("p24b.bmp"), read_file("p24c.bmp"));
  ASSERT_EQ(write_bmp("p24d.bmp", -101, 7000, 5, -2, t.table, 0), 0);
  EXPECT_EQ(le32(read_file("p24d.bmp"), 38), 7000u);
}

TEST(BmpWriter, QuantisedPaletteAndColourLimit) {
  const int w = 30, h = 20;
  Raster r(w, h, true);
  const Bytes rgb = gradient_rgb(w, h);
  r.set_pixels(rgb);
  // An RGB raster with the positive device code has to be reduced to a palette first. The count of
  // 1000 is deliberately beyond what 8-bit pixels can address.
  ASSERT_EQ(write_bmp("q.bmp", 101, 1, w, -h, r.table, 1000), 0);
  const Bytes b = read_file("q.bmp");
  EXPECT_EQ(le32(b, 46), 256u) << "an 8-bit bitmap holds at most 256 entries";
  Bytes indices(static_cast<size_t>(w) * h);
  tor::images::Palette palette;
  // Running the quantiser on the same pixels gives the reference, which works because equal input
  // yields equal indices and palette. The writer must therefore pass the pixels on in top-down
  // order, even though it stores rows bottom-up.
  ASSERT_EQ(tor::images::quantise(rgb.data(), indices.size(), indices.data(), &palette), 0);
  // Rows of 30 pixels are padded to 32 bytes. Picture row 0 is the last in the file and starts at
  // 1078 + 32 × 19 = 1686.
  const size_t pixels = 54 + 1024, row = 32;
  for (int y = 0; y < h; ++y)
    EXPECT_EQ(Bytes(b.begin() + static_cast<long>(pixels + row * (h - 1 - y)),
                    b.begin() + static_cast<long>(pixels + row * (h - 1 - y) + w)),
              Bytes(indices.begin() + y * w, indices.begin() + (y + 1) * w));
  // Entry 10 starts at byte 94: blue is there, red two bytes further on at 96.
  EXPECT_EQ(b[54 + 4 * 10], palette.blue[10]);
  EXPECT_EQ(b[54 + 4 * 10 + 2], palette.red[10]);
}

TEST(PpmWriter, HeaderAndRgbRows) {
  Raster r(5, 3, false);
  r.set_pixels(pattern_indices(5, 3));
  // The sign of the device code, which picks the depth of a BMP, must make no difference here:
  // both give 11 header bytes and 5 × 3 × 3 = 45 bytes of RGB, top row first and without padding.
  for (int device : {101, -101}) {
    ASSERT_EQ(write_ppm("p.ppm", device, 5, 3), 0);
    const Bytes p = read_file("p.ppm");
    const std::string head = "P6\n5 3\n255\n";
    ASSERT_EQ(p.size(), head.size() + 45);
    EXPECT_EQ(std::string(p.begin(), p.begin() + static_cast<long>(head.size())), head);
    EXPECT_EQ(Bytes(p.begin() + static_cast<long>(head.size()), p.end()), r.rgb(0, 0, 5, 3));
  }
}

TEST(PsWriter, LandscapeLinesAndHexData) {
  Raster r(41, 1, true);
  r.set_pixels(gradient_rgb(41, 1));
  ASSERT_EQ(write_ps("wide.ps", 101, 41, -1), 0);
  const auto lines = lines_of("wide.ps");
  // The picture is wider than high, so it is turned. After a quarter turn it would extend to the
  // left of the origin, which is why the origin is first moved right by the full 552.756 points.
  // The long side fills 793.701 points and the height follows from the proportions: 793.701 / 41 =
  // 19.359. The bounding box adds the offsets and rounds the far corner up: 28.346 + 793.701 =
  // 822.047 becomes 823.
  const std::vector<std::string> head = {
      "%!PS-Adobe-2.0",
      "%%BoundingBox:  21 28 575 823",
      "%%Creator: TORVEK  10.3",
      "21.260 28.346 translate ",
      "/DeviceRGB setcolorspace",
      "gsave 552.756 0.000 translate ",
      "90 rotate",
      "793.701 19.359 scale ",
      "<<",
      "/ImageType 1",
      "/Width 41",
      "/Height 1",
      "/BitsPerComponent 8",
      "/Decode [0 1 0 1 0 1]",
      "/ImageMatrix [41 0 0 -1 0 1] ",
      "/DataSource currentfile /ASCIIHexDecode filter",
      ">> image",
  };
  // 41 pixels are 123 bytes or 246 hex digits: three lines of 80 and one of 6. An empty line and
  // the closing line come after them.
  ASSERT_EQ(lines.size(), head.size() + 4 + 2);
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]) << "line " << i + 1;
  std::string hexdata;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[head.size() + i].size(), i < 3 ? 80u : 6u);
    hexdata += lines[head.size() + i];
  }
  // The helper's digits are compared in upper case, the form the writer uses.
  std::string upper = hex(r.rgb(0, 0, 41, 1));
  for (char& ch : upper) ch = static_cast<char>(std::toupper(ch));
  EXPECT_EQ(hexdata, upper);
  EXPECT_EQ(lines[head.size() + 4], "");
  EXPECT_EQ(lines[head.size() + 5], "> grestore showpage");
}

TEST(PsWriter, SquareBlockAndCallerGeometry) {
  Raster r(3, 3, false);
  r.set_pixels(pattern_indices(3, 3));
  ASSERT_EQ(write_ps("square.ps", 101, 3, 3), 0);
  auto lines = lines_of("square.ps");
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[5], "gsave 0.000 0.000 translate ");
  // Without the rotate line the scale moves up to index 6; in the turned picture it is at index 7.
  // The width of 552.756 limits a square, so both factors are equal.
  EXPECT_EQ(lines[6], "552.756 552.756 scale ") << "no rotation";
  // Page 100 × 50 mm at offset 10 × 20 mm, in tenths of a millimetre.
  ASSERT_EQ(write_ps("page.ps", 101, 3, 3, 1, 1000, 500, 1, 100, 200), 0);
  lines = lines_of("page.ps");
  // The far corner is offset plus page size, rounded up: 28.346 + 283.465 = 311.811 gives 312, and
  // 56.693 + 141.732 = 198.425 gives 199. The square block is limited by the 50 mm height, hence
  // 141.732 for both factors.
  EXPECT_EQ(lines[1], "%%BoundingBox:  28 56 312 199");
  EXPECT_EQ(lines[3], "28.346 56.693 translate ");
  EXPECT_EQ(lines[6], "141.732 141.732 scale ");
}

#ifndef _WIN32
TEST(IndependentReaders, PilReadsBmpAndPpm) {
  const int w = 37, h = 11;
  struct Case {
    const char* file;
    bool rgb_device;
    int device;
  };
  const Case cases[] = {{"i8.bmp", false, 101}, {"i24.bmp", true, -101}, {"i.ppm", true, 101}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Raster r(w, h, c.rgb_device);
    r.set_pixels(c.rgb_device ? gradient_rgb(w, h) : pattern_indices(w, h));
    const bool ppm = std::string(c.file).find(".ppm") != std::string::npos;
    ASSERT_EQ(ppm ? write_ppm(c.file, c.device, w, r.height_arg())
                  : write_bmp(c.file, c.device, 1, w, r.height_arg(), r.table, 256),
              0);
    Decoded d;
    std::string why;
    // A skip leaves the whole test, so the remaining formats are not tried either.
    if (!pil_decode(c.file, &d, &why)) GTEST_SKIP() << why;
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, h);
    EXPECT_EQ(d.rgb, hex(r.rgb(0, 0, w, h)));
    // Matching colours alone would not reveal a palette and indices that were reordered together,
    // so the 8-bit bitmap has its raw indices compared too.
    if (!ppm && !c.rgb_device) {
      EXPECT_EQ(d.indices, hex(r.indices(0, 0, w, h)));
    }
  }
}

TEST(IndependentReaders, GhostscriptRendersThePostScriptPage) {
  if (!have_program("gs")) GTEST_SKIP() << "Ghostscript (gs) not found";
  // Six saturated colours, landscape (turned) and portrait.
  const uint8_t colours[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
  for (int landscape = 0; landscape < 2; ++landscape) {
    SCOPED_TRACE(landscape);
    const int w = landscape ? 3 : 2, h = landscape ? 2 : 3;
    Raster r(w, h, true);
    Bytes rgb;
    for (const auto& c : colours) rgb.insert(rgb.end(), c, c + 3);
    r.set_pixels(rgb);
    ASSERT_EQ(write_ps("gs.ps", -101, w, -h), 0);
    std::string out;
    ASSERT_EQ(run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r20 -sOutputFile=gs.ppm gs.ps", &out), 0) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    const Bytes page = read_file("gs.ppm");
    // Binary PPM: three header lines (and comments), then pixels.
    size_t at = 0;
    // Comment lines do not count towards the three header lines (magic, size, maximum value). When
    // the loop ends, `at` is the first pixel byte.
    int newlines = 0;
    while (at < page.size() && newlines < 3) {
      const bool comment = page[at] == '#';
      while (at < page.size() && page[at] != '\n') ++at;
      ++at;
      newlines += comment ? 0 : 1;
    }
    std::map<uint32_t, int> seen;
    for (size_t i = at; i + 2 < page.size(); i += 3) ++seen[page[i] << 16 | page[i + 1] << 8 | page[i + 2]];
    // One source pixel is 793.701 / 3 = 264.567 points wide, about 73 dots at 20 per inch, so each
    // colour covers thousands of dots and 50 leaves ample room for clipping and blurred edges.
    // Looking up an absent colour inserts a count of 0, which fails the check.
    for (const auto& c : colours)
      EXPECT_GT(seen[static_cast<uint32_t>(c[0] << 16 | c[1] << 8 | c[2])], 50) << int(c[0]) << " " << int(c[1])
                                                                                 << " " << int(c[2]);
  }
}
#endif
