// TrueType outlines: a small font built by the test (exact points, mapping,
// composites, capacities), the same routines on damaged files, and the
// outlines of the system's DejaVu and Liberation fonts against fontTools.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fonts/ttf_builder.h"
#include "tordll.h"

namespace {

using ttf::Bytes;
using ttf::Component;
using ttf::Contour;
using ttf::Segment;

// Glyphs of the test font.
enum : uint16_t {
  // The values are glyph indices: test_font() fills its vector by them and the cmap refers to
  // them. kGlyphCount must stay last as the number of glyphs, and LocationsPastTheGlyphData counts
  // on kTruncated being the glyph that ends at the closing location entry.
  kNotdef, kSquare, kArch, kComposite, kSelfRef, kBadComponent, kBadEnds, kAllOff, kOffStart, kTwoContours,
  kTruncated, kGlyphCount
};

// Code points: 65.. as listed, and the mapped signs.
const std::vector<uint16_t> kLetterGlyphs = {kSquare, kArch, kComposite, kSelfRef, kBadComponent,
                                             kBadEnds, 50 /* past numGlyphs */, kAllOff, kOffStart,
                                             kTwoContours, kTruncated};

// Builds the font most tests here start from. kNotdef gets no data, so make_font() gives it equal
// start and end locations, which reads as a blank glyph. long_loca picks 32-bit offsets or halved
// 16-bit ones; the outlines are the same.
ttf::Font test_font(bool long_loca = true) {
  std::vector<Bytes> g(kGlyphCount);
  g[kSquare] = ttf::simple_glyph({{{0, 0}, {100, 0}, {100, 200}, {0, 200}}});  // yMax 200: the capital height
  g[kArch] = ttf::simple_glyph({{{0, 0}, {50, 100, false}, {100, 0}}});
  // The offset -300 does not fit a signed byte, so composite_glyph() writes the arch's offsets as
  // words while the square's 10 and 20 stay bytes. One glyph thus covers both argument sizes, a
  // single scale and a two by two matrix.
  g[kComposite] = ttf::composite_glyph({{kSquare, 10, 20, 1, 0.5}, {kArch, -300, 5, 3, 0, 1, -1, 0}});
  g[kSelfRef] = ttf::composite_glyph({{kSelfRef, 0, 0}});
  g[kBadComponent] = ttf::composite_glyph({{999, 0, 0}});
  g[kBadEnds] = ttf::simple_glyph({{{0, 0}, {10, 0}, {10, 10}}, {{0, 0}}});
  // Ten header bytes come first and each end point takes two, so byte 13 is the low byte of the
  // second one, which was 3.
  g[kBadEnds][10 + 2 * 1 + 1] = 0;  // second end point 0, below the first (2)
  g[kAllOff] = ttf::simple_glyph({{{0, -10, false}, {10, 0, false}, {0, 10, false}, {-10, 0, false}}});
  g[kOffStart] = ttf::simple_glyph({{{50, 100, false}, {100, 0}, {0, 0}}});
  g[kTwoContours] = ttf::simple_glyph({{{0, 0}, {10, 0}, {10, 10}}, {{20, 20}, {30, 20}, {30, 30}, {20, 30}}});
  g[kTruncated] = ttf::simple_glyph({{{0, 0}, {1000, 0}, {1000, 1000}}});
  // Header, end point and instruction length take 14 bytes, so 16 leaves two of the three flags
  // and no coordinates.
  g[kTruncated].resize(16);  // the coordinates are cut off by the next glyph's location
  // The first segment runs from 65 to 75, 'A' to 'K', through the listed ids. The others use a
  // delta: 164 + (1 - 164) = 1, the square. Keep the codes ascending, because cmap_table() appends
  // the closing 0xFFFF segment but does not sort.
  std::vector<Segment> segs = {{65, uint16_t(65 + kLetterGlyphs.size() - 1), 0, kLetterGlyphs},
                               {164, 164, kSquare - 164},
                               {169, 169, kArch - 169},
                               {196, 196, kTwoContours - 196}};
  return ttf::make_font(g, ttf::cmap_table(segs), long_loca);
}

// Goes through a real file in the working directory, since qqttf1 takes a name. The argument 1
// asks for byte swapping, which big-endian font data needs on a little-endian processor. The check
// is EXPECT because ASSERT cannot return from a non-void function.
int load(const std::string& name, const Bytes& bytes) {
  EXPECT_TRUE(ttf::write_file(name, bytes));
  int status = -99;
  qqttf1(name.c_str(), 1, &status);
  return status;
}

// The presets are values no successful call gives, so an output that qqttf2 leaves unset stands
// out.
struct Outline {
  int status = -99, points = -1, contours = -1;
  std::vector<float> x, y;
  std::vector<int> counts;
};

// Calls qqttf2 with buffers filled with -7, so a test can tell which elements were written.
// Capacity 0 makes a counting call; the buffers still get one element, which keeps the pointers
// valid and gives CountingCallStoresNothing something to inspect.
Outline outline(int code, int size, bool identity = true, int capacity = 1000, int contour_capacity = 100) {
  Outline o;
  o.x.assign(size_t(capacity > 0 ? capacity : 1), -7.0f);
  o.y.assign(o.x.size(), -7.0f);
  o.counts.assign(size_t(contour_capacity > 0 ? contour_capacity : 1), -7);
  // The status argument works both ways: it carries the identity flag in and the result out.
  o.status = identity ? 1 : 0;
  qqttf2(code, o.x.data(), o.y.data(), capacity, &o.points, o.counts.data(), contour_capacity, &o.contours, size,
         &o.status);
  // Trims to the points stored. After a counting call the count exceeds the capacity 0, so the
  // untouched -7 element is kept; resizing there would invent points that were never written.
  if (o.points >= 0 && o.points <= capacity) o.x.resize(size_t(o.points)), o.y.resize(size_t(o.points));
  if (o.contours >= 0 && o.contours <= contour_capacity) o.counts.resize(size_t(o.contours));
  return o;
}

class TestFont : public ::testing::Test {
 protected:
  // The loaded font is state inside the library, not in the fixture, so each test loads it afresh
  // and TearDown releases it before the next one.
  void SetUp() override { ASSERT_EQ(load("test.ttf", ttf::assemble(test_font())), 0); }
  void TearDown() override { qqttf3(); }
};

TEST_F(TestFont, SquareIsClosedAndUnscaledAtTheCapitalHeight) {
  Outline o = outline('A', 200);
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o.points, 5);
  ASSERT_EQ(o.contours, 1);
  EXPECT_EQ(o.counts[0], 5);
  // The fifth point repeats the first: contours come back closed. Size 200 over the capital height
  // 200 gives scale 1, so font units appear unchanged.
  const float want[5][2] = {{0, 0}, {100, 0}, {100, 200}, {0, 200}, {0, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(o.x[size_t(i)], want[i][0]) << i;
    EXPECT_FLOAT_EQ(o.y[size_t(i)], want[i][1]) << i;
  }
  Outline half = outline('A', 100);
  EXPECT_FLOAT_EQ(half.y[2], 100.0f) << "size / capital height scales";
}

TEST_F(TestFont, CurvesGiveStepsMinusOnePoints) {
  // Size 20: 20 / 5 = 4 steps, raised to 5, so 4 points per curved piece.
  Outline o = outline('B', 20);
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o.points, 1 + 4 + 1);
  // The four points lie at t = 1/4, 2/4, 3/4 and 1; t = 0 is left out because the previous point
  // already stands there. At t = 1/4, x is 0.375 * 50 + 0.0625 * 100 = 25 font units, or 2.5 after
  // scaling.
  const float k = 20.0f / 200.0f;
  EXPECT_FLOAT_EQ(o.x[0], 0);
  EXPECT_NEAR(o.x[1], k * (2 * 0.25f * 0.75f * 50 + 0.0625f * 100), 1e-4);
  EXPECT_NEAR(o.y[1], k * (2 * 0.25f * 0.75f * 100), 1e-4);
  EXPECT_NEAR(o.x[4], k * 100, 1e-4) << "the last point of a curve is its end";
  EXPECT_NEAR(o.y[4], 0, 1e-4);
  EXPECT_FLOAT_EQ(o.x[5], 0) << "closed by a copy of the first point";
  // Size 100: 20 steps, 19 points per piece.
  EXPECT_EQ(outline('B', 100).points, 1 + 19 + 1);
}

TEST_F(TestFont, OffCurveStartsAndAllOffContoursFollowTheImpliedPoints) {
  // Starts at its first on-curve point, closes by the curve through the
  // leading off-curve point. Size 20: 5 steps, scale 0.1.
  Outline o = outline('I', 20);
  ASSERT_EQ(o.status, 0);
  // The start (100, 0), the straight line to (0, 0), then four curve points. The curve ends on the
  // start itself, so no closing copy is added, unlike for the arch.
  ASSERT_EQ(o.points, 1 + 1 + 4);
  EXPECT_FLOAT_EQ(o.x[0], 10);
  EXPECT_FLOAT_EQ(o.x[1], 0);
  EXPECT_NEAR(o.y[3], 0.1 * 100 * 2 * 0.5 * 0.5, 1e-5) << "the curve's middle";
  EXPECT_FLOAT_EQ(o.x[5], 10);
  EXPECT_FLOAT_EQ(o.y[5], 0);
  // Four off-curve points: four pieces between their midpoints, starting at
  // the midpoint of the last and the first.
  Outline d = outline('H', 20);
  ASSERT_EQ(d.status, 0);
  // The last point is (-10, 0) and the first (0, -10); their midpoint (-5, -5) scaled by 0.1 is
  // the start, and the fourth piece returns to it at index 16.
  ASSERT_EQ(d.points, 1 + 4 * 4);
  EXPECT_FLOAT_EQ(d.x[0], -0.5f);
  EXPECT_FLOAT_EQ(d.y[0], -0.5f);
  EXPECT_FLOAT_EQ(d.x[16], -0.5f);
  EXPECT_FLOAT_EQ(d.y[16], -0.5f);
}

TEST_F(TestFont, CompositeAppliesTransformThenOffset) {
  Outline o = outline('C', 200);  // 40 steps: 39 points per curved piece
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o.contours, 2);
  EXPECT_EQ(o.counts[0], 5);
  EXPECT_EQ(o.counts[1], 1 + 39 + 1);
  // Square scaled by 0.5 then moved by (10, 20).
  EXPECT_FLOAT_EQ(o.x[2], 60);
  // The corner (100, 200) becomes (50, 100) and then (60, 120). Moving before scaling would give
  // (55, 110) instead.
  EXPECT_FLOAT_EQ(o.y[2], 120);
  // Arch through (a, b, c, d) = (0, 1, -1, 0): x' = -y, y' = x; then (-300, 5).
  EXPECT_FLOAT_EQ(o.x[5], -300);
  EXPECT_FLOAT_EQ(o.y[5], 5);
  // Index 5 + 39 is the end of the arch's curve, (100, 0). The matrix turns it into (0, 100) and
  // the offset into (-300, 105); swapping b and c would give y = -95.
  EXPECT_NEAR(o.x[5 + 39], -300, 1e-3);
  EXPECT_NEAR(o.y[5 + 39], 105, 1e-3);
}

// The counts must be the true ones, 4 + 5 = 9 points in 2 contours, although nothing is stored.
TEST_F(TestFont, CountingCallStoresNothing) {
  Outline full = outline(196, 200);
  Outline count = outline(196, 200, true, 0, 0);
  ASSERT_EQ(count.status, 0);
  EXPECT_EQ(count.points, full.points);
  EXPECT_EQ(count.contours, 2);
  EXPECT_EQ(count.x[0], -7.0f);
  EXPECT_EQ(count.counts[0], -7);
}

TEST_F(TestFont, CodesAreMappedUnlessIdentity) {
  struct Case {
    int code, same_as;
  } cases[] = {{127, 196}, {187, 169}, {264, 169}, {263, 164}};
  for (const Case& c : cases) {
    Outline mapped = outline(c.code, 200, false);
    Outline direct = outline(c.same_as, 200, true);
    ASSERT_EQ(mapped.status, 0) << c.code;
    // Without this check two blank outlines would agree and the comparison would prove nothing.
    EXPECT_GT(direct.points, 0) << c.code;
    EXPECT_EQ(mapped.points, direct.points) << c.code;
    EXPECT_EQ(mapped.x, direct.x) << c.code;
  }
  EXPECT_EQ(outline(127, 200, true).points, 0) << "with the identity flag 127 is itself (no glyph)";
}

TEST_F(TestFont, GlyphStatuses) {
  struct Case {
    const char* what;
    int code, capacity, contour_capacity, status;
  } cases[] = {
      {"blank glyph (no outline)", 32, 1000, 100, 0},
      {"code without segment: glyph 0, empty", 300, 1000, 100, 0},
      {"cmap points past numGlyphs", 'G', 1000, 100, 8},
      {"component past numGlyphs", 'E', 1000, 100, 8},
      {"composite that contains itself", 'D', 1000, 100, 7},
      {"end points out of order", 'F', 1000, 100, 3},
      {"glyph cut short by the next location", 'K', 1000, 100, 3},
      {"more points than the capacity", 'A', 4, 100, 6},
      {"more contours than the contour capacity", 'J', 1000, 1, 6},
  };
  for (const Case& c : cases) {
    // The square needs 5 points with its closing copy, so 4 is one too few; 'J' has two contours
    // against a capacity of 1.
    Outline o = outline(c.code, 200, true, c.capacity, c.contour_capacity);
    EXPECT_EQ(o.status, c.status) << c.what;
    // A failed call must report no points, so that a caller does not draw a partial outline.
    if (c.status != 0) {
      EXPECT_EQ(o.points, 0) << c.what;
    }
  }
}

// Loading statuses on broken files, each made from the test font.
TEST(TrueTypeDamage, LoadStatuses) {
  using Edit = void (*)(ttf::Font&);
  // The edits work on the parts before assemble(), which rebuilds the directory, so offsets and
  // lengths match the damaged tables and each status comes from the table itself. In the cmap,
  // byte 2 is the record count, byte 10 the low half of the subtable offset, and 12 + 6 the
  // doubled segment count.
  struct Case {
    const char* what;
    Edit edit;
    int status;
  } cases[] = {
      {"no cmap", [](ttf::Font& f) { f.drop("cmap"); }, 11},
      {"no loca", [](ttf::Font& f) { f.drop("loca"); }, 12},
      {"no head", [](ttf::Font& f) { f.drop("head"); }, 13},
      {"no maxp", [](ttf::Font& f) { f.drop("maxp"); }, 14},
      {"no glyf", [](ttf::Font& f) { f.drop("glyf"); }, 15},
      {"no cmap and no glyf: the later check wins", [](ttf::Font& f) { f.drop("cmap"), f.drop("glyf"); }, 15},
      {"head of 53 bytes", [](ttf::Font& f) { f.table("head")->resize(53); }, 23},
      {"maxp version 0.5 (6 bytes)", [](ttf::Font& f) { f.table("maxp")->resize(6); }, 24},
      {"loca shorter than numGlyphs + 1", [](ttf::Font& f) { f.table("loca")->resize(8); }, 3},
      {"cmap without platform 3 encoding 1",
       [](ttf::Font& f) { *f.table("cmap") = ttf::cmap_table({{65, 65, 1}}, 3, 0); }, 4},
      {"cmap subtable of format 6", [](ttf::Font& f) { *f.table("cmap") = ttf::cmap_table({}, 3, 1, 6); }, 5},
      {"cmap record past its table", [](ttf::Font& f) { ttf::set16(*f.table("cmap"), 10, 0x7000); }, 3},
      {"cmap with more records than bytes", [](ttf::Font& f) { ttf::set16(*f.table("cmap"), 2, 5000); }, 3},
      {"segment count past the table", [](ttf::Font& f) { ttf::set16(*f.table("cmap"), 12 + 6, 0xFFFE); }, 3},
      {"cmap of 3 bytes", [](ttf::Font& f) { f.table("cmap")->resize(3); }, 3},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh font, because the edits change it in place.
    ttf::Font f = test_font();
    c.edit(f);
    EXPECT_EQ(load("damaged.ttf", ttf::assemble(f)), c.status) << c.what;
    Outline o = outline('A', 100);  // a partly loaded font gives no outline
    if (c.status != 0) {
      EXPECT_EQ(o.status, 8) << c.what;
    }
  }
  qqttf3();
}

TEST(TrueTypeDamage, FileLevelStatuses) {
  const Bytes good = ttf::assemble(test_font());
  int status = -99;
  qqttf1("no such file.ttf", 1, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(load("empty.ttf", {}), 3);
  ASSERT_TRUE(ttf::write_file("good.ttf", good));
  // The table count 5 is stored as the bytes 00 05 and reads as 0x0500 = 1280 without swapping,
  // which needs a directory far larger than the file.
  qqttf1("good.ttf", 0, &status);
  EXPECT_EQ(status, 3) << "read unswapped on this processor: 1280 table records";
  Bytes b = good;
  ttf::set16(b, 4, 500);  // more tables than the directory holds
  EXPECT_EQ(load("tables.ttf", b), 3);
  b = good;
  // glyf is the second table, so its 16-byte record starts at 12 + 16, with the offset at byte 8
  // and the length at byte 12. Setting the high byte to 0x7F gives about 2 GB while staying
  // positive as a signed 32-bit number.
  b[12 + 16 * 1 + 8] = 0x7F;  // glyf offset far past the end
  EXPECT_EQ(load("offset.ttf", b), 3);
  b = good;
  b[12 + 16 * 1 + 12] = 0x7F;  // glyf length far past the end
  EXPECT_EQ(load("length.ttf", b), 3);
  // Every cut of the file fails to load, and none reads past what is there.
  for (size_t n = 0; n < good.size(); n += (n < 200 ? 1 : 7)) {
    Bytes cut(good.begin(), good.begin() + long(n));
    EXPECT_NE(load("cut.ttf", cut), 0) << n << " bytes";
  }
  qqttf3();
}

TEST(TrueTypeDamage, LocationsPastTheGlyphData) {
  ttf::Font f = test_font();
  Bytes& loca = *f.table("loca");
  // Entries are four bytes, big-endian, so this sets the high half and moves the start up by 16
  // MB.
  ttf::set16(loca, 4 * kSquare, 0x0100);  // the square starts far past the glyph data
  // The arch ends where the next glyph starts: the low half of entry kArch + 1 is at 4 * kArch +
  // 6. The high half is 0, as the glyph data is far below 64 KB.
  const uint32_t arch_end = uint32_t(loca[4 * kArch + 6]) << 8 | loca[4 * kArch + 7];
  ttf::set16(loca, 4 * kArch + 2, arch_end + 4);  // the arch starts after its end
  ttf::set16(loca, 4 * kGlyphCount + 2, 0xFFF0);  // the last glyph ends past the data
  // Loading succeeds although the locations are wrong; they are judged glyph by glyph when an
  // outline is asked for.
  ASSERT_EQ(load("loca.ttf", ttf::assemble(f)), 0);
  EXPECT_EQ(outline('A', 100).status, 3);
  EXPECT_EQ(outline('B', 100).status, 3);
  EXPECT_EQ(outline('K', 100).status, 3) << "cut short: its coordinates are missing";
  qqttf3();
}

// Random damage to every byte of the test font: loading and outlines give
// statuses and stay inside their buffers (run under AddressSanitizer).
TEST(TrueTypeDamage, FlippedBytesNeverCrash) {
  const Bytes good = ttf::assemble(test_font(false));
  uint32_t seed = 12345;
  // The fixed seed makes a failing round repeatable. The low bits of such a generator have short
  // periods, so they are shifted out.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  int loaded = 0;
  for (int round = 0; round < 1500; ++round) {
    Bytes b = good;
    // The mask is 1 to 255, never 0, so each step really changes its byte.
    for (int k = 0; k < 1 + round % 4; ++k) b[next() % b.size()] ^= uint8_t(1 + next() % 255);
    if (load("flipped.ttf", b) != 0) continue;
    ++loaded;
    for (int code = 30; code < 200; code += 3) {
      Outline o = outline(code, 60, true, 300, 20);
      const int s = o.status;
      EXPECT_TRUE(s == 0 || s == 2 || s == 3 || s == 6 || s == 7 || s == 8) << s;
      if (s == 0) {
        // The scale divides by the capital height, so a height damaged to 0 must not come through
        // as an infinite or NaN coordinate.
        for (float v : o.x) ASSERT_TRUE(std::isfinite(v));
      }
    }
  }
  // Guards against a test that passes because nearly every round was skipped.
  EXPECT_GT(loaded, 100) << "most damage leaves the tables loadable";
  qqttf3();
}

// The same with a real font, whose composites and large tables reach code
// paths the small font does not.
TEST(TrueTypeDamage, FlippedBytesInASystemFont) {
  const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::FILE* f = std::fopen(path, "rb");
  if (!f) GTEST_SKIP() << path << " is not installed";
  Bytes good;
  // c is an int so that the byte 0xFF stays distinct from EOF.
  for (int c; (c = std::fgetc(f)) != EOF;) good.push_back(uint8_t(c));
  std::fclose(f);
  uint32_t seed = 777;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 4; };
  for (int round = 0; round < 40; ++round) {
    Bytes b = good;
    for (int k = 0; k < 200; ++k) b[next() % b.size()] ^= uint8_t(1 + next() % 255);
    if (load("flipped-dejavu.ttf", b) != 0) continue;
    for (int code = 32; code < 400; code += 1) {
      Outline o = outline(code, 40, true, 2000, 50);
      EXPECT_TRUE(o.status == 0 || o.status == 3 || o.status == 6 || o.status == 7 || o.status == 8) << o.status;
    }
  }
  qqttf3();
}

TEST(TrueType, ShortLocationsAndReload) {
  // Short locations hold half the offset, which works because make_font() pads each glyph to an
  // even length.
  ASSERT_EQ(load("short.ttf", ttf::assemble(test_font(false))), 0);
  Outline o = outline('J', 200);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.contours, 2);
  // A second load replaces the first; qqttf3 twice is harmless.
  ASSERT_EQ(load("long.ttf", ttf::assemble(test_font(true))), 0);
  EXPECT_EQ(outline('J', 200).points, o.points);
  qqttf3();
  qqttf3();
  EXPECT_EQ(outline('A', 100).status, 8) << "no font loaded";
}

#ifndef _WIN32
// The system's fonts against fontTools: every glyph of the codes 32 to 382
// (code points, identity flag), as polygons.
TEST(TrueTypeSystemFonts, OutlinesMatchFontTools) {
  const char* python = std::getenv("TOR_PYTHON");
  if (!python || !*python) GTEST_SKIP() << "TOR_PYTHON is not set";
  if (std::system((std::string(python) + " -c 'import fontTools' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "fontTools is missing";
  // Every path needs a slash, as the dump's name is taken from what follows the last one.
  const char* fonts[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
  };
  int checked = 0;
  for (const char* font : fonts) {
    std::FILE* probe = std::fopen(font, "rb");
    if (!probe) {
      std::printf("skipped %s: not installed\n", font);
      continue;
    }
    std::fclose(probe);
    int status = -99;
    qqttf1(font, 1, &status);
    ASSERT_EQ(status, 0) << font;
    const std::string dump = std::string("outlines-") + (std::strrchr(font, '/') + 1) + ".txt";
    std::ofstream out(dump);
    // steps must stay size / 5, the reader's rule for this size; both go into every line of the
    // dump for the checker.
    const int size = 100, steps = 20;
    for (int code = 32; code <= 382; ++code) {
      // Skips the control codes 127 to 159.
      if (code > 126 && code < 160) continue;
      Outline count = outline(code, size, true, 0, 0);
      ASSERT_EQ(count.status, 0) << font << " code " << code;
      // The buffers are exactly as large as the counting call said, so a wrong count shows as
      // status 6. A blank glyph passes 1, since 0 would make this another counting call.
      Outline o = outline(code, size, true, count.points > 0 ? count.points : 1, count.contours > 0 ? count.contours : 1);
      ASSERT_EQ(o.status, 0) << font << " code " << code;
      ASSERT_EQ(o.points, count.points) << "the counting call counts the same";
      ASSERT_EQ(o.contours, count.contours);
      out << code << ' ' << o.status << ' ' << o.points << ' ' << o.contours << ' ' << size << ' ' << steps;
      for (int c : o.counts) out << ' ' << c;
      out << " |";
      char buf[64];
      for (size_t i = 0; i < o.x.size(); ++i) {
        std::snprintf(buf, sizeof buf, " %.5f %.5f", o.x[i], o.y[i]);
        out << buf;
      }
      out << '\n';
    }
    // The dump must be closed first, or the checker could read a file whose end is still in the
    // stream's buffer.
    out.close();
    qqttf3();
    const std::string cmd = std::string(python) + " " TOR_TEST_SOURCE_DIR "/tests/fonts/outline_check.py " + font + " " + dump;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    ++checked;
  }
  // Reports a skip rather than a pass when no font was compared.
  if (checked == 0) GTEST_SKIP() << "neither DejaVu nor Liberation fonts are installed";
}
#endif

}  // namespace
