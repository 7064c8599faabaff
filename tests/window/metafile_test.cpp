// Metafile output: the placeable header, the window extent, the records of
// pens, lines, fills, polygons and text, and no object left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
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

// The records of a plain metafile after its 18-byte header, each as its
// function and parameter words.
struct Record {
  unsigned function;
  std::vector<unsigned> params;
};
std::vector<Record> records_of(const std::vector<uint8_t>& v) {
  std::vector<Record> out;
  for (size_t at = 18; at + 6 <= v.size();) {
    const size_t words = u16(v, at) | size_t(u16(v, at + 2)) << 16;
    if (words < 3 || at + 2 * words > v.size()) break;
    Record r{u16(v, at + 4), {}};
    for (size_t k = 3; k < words; ++k) r.params.push_back(u16(v, at + 2 * k));
    out.push_back(r);
    at += 2 * words;
  }
  return out;
}

std::string functions(const std::vector<Record>& records) {
  std::string s;
  char b[8];
  for (const Record& r : records) std::snprintf(b, sizeof b, "%04X ", r.function), s += b;
  return s;
}

}  // namespace

// The file holds the records of the calls made, in their order, and nothing
// after the last one but the end record: closing releases the last pen and
// font without writing them into the file.
TEST(Metafile, RecordsAreExactlyThoseOfTheCalls) {
  fresh();
  int status = 9;
  ASSERT_EQ(qqwmf1b("records.wmf", 300, 200, 0, &status), 0);
  qqwmf3(255, 0, 0);
  qqwmf4(10, 10, 3);
  qqwmf31(0, 0, 255, 5);
  int widths[233], cs = 0;
  qqwfnt("Arial", 20, 0, widths, &cs);
  qqwcha('A', 100, 100, 0);
  qqwmf4(200, 150, 2);
  qqwmf2();
  const std::vector<Record> r = records_of(read_file("records.wmf"));
  ASSERT_FALSE(r.empty());
  // Map mode, origin, extent; text colour, pen; move; text colour, pen, the
  // replaced pen deleted; font, background mode, text; line; end.
  EXPECT_EQ(functions(r), "0103 020B 020C 0209 02FA 012D 0214 0209 02FA 012D 01F0 02FB 012D 0102 0A32 0213 0000 ");
  EXPECT_EQ(r.back().function, 0x0000u) << functions(r);
  ASSERT_GE(r.size(), 2u);
  const Record& last = r[r.size() - 2];
  EXPECT_EQ(last.function, 0x0213u) << "LineTo(200, 150) is the last record: " << functions(r);
  EXPECT_EQ(last.params, (std::vector<unsigned>{150, 200}));
  std::remove("records.wmf");
  fresh();
}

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
