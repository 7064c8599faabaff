// Metafile output: the placeable header, the window extent, the records of
// pens, lines, fills, polygons and text, and no object left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "window_support.h"

using namespace wt;

namespace {

// A file that cannot be opened gives an empty vector. The size checks in the tests then fail
// before any byte is read.
std::vector<uint8_t> read_file(const char* name) {
  std::vector<uint8_t> v;
  if (std::FILE* f = std::fopen(name, "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) v.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return v;
}

// Joins two bytes, low byte first. It does not check the range, so callers test the size
// beforehand.
unsigned u16(const std::vector<uint8_t>& v, size_t at) { return v[at] | v[at + 1] << 8; }

// Tries every byte offset, not only the starts of records. Adding on the left of the comparison
// keeps a part longer than the data from wrapping below zero; the answer is then false.
bool has_bytes(const std::vector<uint8_t>& v, const std::vector<uint8_t>& part) {
  for (size_t i = 0; i + part.size() <= v.size(); ++i)
    if (std::equal(part.begin(), part.end(), v.begin() + static_cast<long>(i))) return true;
  return false;
}

// The drawing shared by all three tests; a metafile must already be open. Code 3 moves and code 2
// draws. For the polygon, code 0 announces the number of points, code 2 adds one and code 9 ends
// it.
void draw() {
  qqwmf3(255, 0, 0);
  qqwmf4(10, 10, 3);
  qqwmf4(200, 150, 2);
  qqwmf31(0, 0, 255, 5);
  qqwmf4(20, 300, 2);
  qqwmf5(50, 60, 100, 40, 0, 200, 0);
  qqwmf6(3, 0, 1);
  qqwmf6(300, 300, 2);
  qqwmf6(400, 300, 2);
  qqwmf6(350, 400, 2);
  qqwmf6(1, 1, 2);  // beyond the announced count: dropped
  qqwmf6(0, 0, 9);
}

}  // namespace

TEST(Metafile, PlaceableHeaderAndExtent) {
  fresh();
  // Removes the result of an earlier run, so the bytes read below can only come from this one.
  std::remove("plot.wmf");
  qqwmf1("plot.wmf", -800, 600);
  draw();
  int widths[233], cs = 0;
  qqwfnt("Arial", 20, 0, widths, &cs);
  EXPECT_EQ(cs, 0);
  qqwcha('A', 100, 100, 0);
  qqwmf2();
  const std::vector<uint8_t> v = read_file("plot.wmf");
  ASSERT_GT(v.size(), 40u);
  EXPECT_EQ(u16(v, 0) | u16(v, 2) << 16, 0x9AC6CDD7u);
  EXPECT_EQ(u16(v, 4), 0u);
  EXPECT_EQ(u16(v, 6), 0u);
  EXPECT_EQ(u16(v, 8), 0u);
  EXPECT_EQ(u16(v, 10), 800u);
  EXPECT_EQ(u16(v, 12), 600u);
  EXPECT_EQ(u16(v, 14), 1440u);
  // The checksum is the exclusive or of the first ten words, bytes 0 to 19, and is stored at byte
  // 20. The header is therefore 22 bytes long and the metafile proper starts at 22.
  unsigned sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= u16(v, 2 * i);
  EXPECT_EQ(u16(v, 20), sum);
  // The metafile header follows; SetWindowExt(820, 620) is recorded as
  // function 0x020C with y before x.
  EXPECT_EQ(u16(v, 22), 1u);
  // Low bytes come first: 6C 02 is 0x026C = 620 and 34 03 is 0x0334 = 820, each 20 more than the
  // requested size.
  EXPECT_TRUE(has_bytes(v, {0x0C, 0x02, 0x6C, 0x02, 0x34, 0x03}));
  EXPECT_TRUE(has_bytes(v, {0x13, 0x02, 0x96, 0x00, 0xC8, 0x00}));  // LineTo(200, 150)
  // The temporary file must be gone once qqwmf2 has finished the output.
  EXPECT_EQ(std::fopen("plot.tmp", "rb"), nullptr);
  fresh();
}

TEST(Metafile, UnitsAndPlainFiles) {
  fresh();
  qqwmf1("units", -100, -50);  // a name without a dot: the temporary is "units.tmp"
  draw();
  qqwmf2();
  std::vector<uint8_t> v = read_file("units");
  ASSERT_GT(v.size(), 22u);
  // A negative height selects 254 units per inch where the positive one above gave 1440. The
  // header still stores the height as 50.
  EXPECT_EQ(u16(v, 14), 254u);
  EXPECT_EQ(u16(v, 12), 50u);
  int status = 9;
  EXPECT_EQ(qqwmf1b("plain.wmf", 100, 50, 0, &status), 0);
  EXPECT_EQ(status, 0);
  draw();
  qqwmf2();
  v = read_file("plain.wmf");
  ASSERT_GT(v.size(), 18u);
  EXPECT_EQ(u16(v, 0), 1u);  // no placeable header
  // The directory does not exist, so the open fails: the call returns 1 and the status is -1,
  // against 0 and 0 on success.
  EXPECT_EQ(qqwmf1b("no/such/dir/x.wmf", 100, 50, 0, &status), 1);
  EXPECT_EQ(status, -1);
  qqwmf2();  // nothing open: nothing
  fresh();
}

#ifndef _WIN32
TEST(Metafile, NothingLeftBehind) {
  fresh();
  const host::soft::ObjectCounts before = host::soft::object_counts();
  qqwmf1("left.wmf", -300, 200);
  draw();
  int widths[233], cs = 0;
  // The font is made while the metafile is open, so its release is covered by the counts as well.
  qqwfnt("Times", 14, 0, widths, &cs);
  qqwmf2();
  fresh();
  const host::soft::ObjectCounts after = host::soft::object_counts();
  EXPECT_EQ(after.gdi(), before.gdi());
  EXPECT_EQ(after.metafiles, before.metafiles);
  EXPECT_EQ(after.pens, before.pens);
  EXPECT_EQ(after.fonts, before.fonts);
}
#endif
