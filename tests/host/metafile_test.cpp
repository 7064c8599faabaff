// Metafile conformance: the records a metafile context writes for the
// calls of the metafile output and the window text routines, and how its
// objects are numbered.
#include <cstring>
#include <fstream>
#include <iterator>

#include "host_test.h"
#include "metafile_records.h"

using namespace hosttest;

namespace {

// Draws a picture into a metafile context, closes it so that the file is written, and parses that
// file back into records to compare them one by one with the expected list. The drawing calls and
// that list belong together: a changed call, or a changed order of selecting and deleting, shifts
// the object slots and needs the matching edit there.
std::vector<unsigned char> read_file(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Low byte first; at + 1 must lie inside the file, which the callers check beforehand.
uint16_t word(const std::vector<unsigned char>& f, size_t at) { return uint16_t(f[at] | f[at + 1] << 8); }
uint32_t dword(const std::vector<unsigned char>& f, size_t at) { return word(f, at) | uint32_t(word(f, at + 2)) << 16; }

// Starts at byte 18, after the nine header words. A size below 3 can't cover its own fields, and 0
// would never advance, so the walk stops there, as it does at a record running past the end. The
// closing record, function 0, is kept in the result.
std::vector<Record> records(const std::vector<unsigned char>& f) {
  std::vector<Record> out;
  size_t at = 18;
  while (at + 6 <= f.size()) {
    uint32_t size = dword(f, at);
    if (size < 3 || at + size_t(size) * 2 > f.size()) break;
    Record r{word(f, at + 4), {}};
    for (uint32_t i = 3; i < size; ++i) r.params.push_back(word(f, at + i * 2));
    out.push_back(r);
    at += size_t(size) * 2;
    if (r.function == 0) break;
  }
  return out;
}

// What the metafile output draws: mapping, a pen, a line, a filled
// rectangle, a polygon and a character.
void draw_picture(HDC dc) {
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, 820, 620, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  SetTextColor(dc, RGB(255, 0, 0));
  SelectObject(dc, pen);
  MoveToEx(dc, 10, 20, nullptr);
  LineTo(dc, 300, 400);
  HBRUSH fill = CreateSolidBrush(RGB(0, 0, 255));
  RECT r{50, 60, 150, 160};
  // Recorded as height 100, width 100, top 60, left 50. The white stock brush then comes back and
  // takes slot 2, because fill still holds slot 1.
  FillRect(dc, &r, fill);
  DeleteObject(fill);
  HBRUSH poly = CreateSolidBrush(RGB(0, 255, 0));
  HGDIOBJ old_brush = SelectObject(dc, poly);
  POINT p[] = {{400, 400}, {500, 420}, {450, 500}};
  Polygon(dc, p, 3);
  SelectObject(dc, old_brush);
  DeleteObject(poly);
  LOGFONTA lf{};
  lf.lfHeight = 40;
  lf.lfQuality = ANTIALIASED_QUALITY;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT font = CreateFontIndirectA(&lf);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 200, 100, "A", 1);
  // Slots 0 to 2 are held by the first pen, the font and the white brush, so this pen gets 3.
  // Deleting the first pen afterwards frees slot 0 for the stock black pen.
  HPEN pen2 = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
  SelectObject(dc, pen2);
  DeleteObject(pen);
  LineTo(dc, 10, 600);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen2);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

}  // namespace

// Each call becomes its record; an object gets the lowest free slot when it
// is first selected (stock objects too) and gives it back when deleted.
TEST(Metafile, RecordsAndObjectSlots) {
  HDC dc = CreateMetaFileA("picture.wmf");
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_METAFILE);
  draw_picture(dc);
  TEXTMETRICA tm;
  EXPECT_FALSE(GetTextMetricsA(dc, &tm)) << "a metafile context has no metrics";
  HMETAFILE mf = CloseMetaFile(dc);
  ASSERT_NE(mf, nullptr);
  EXPECT_TRUE(DeleteMetaFile(mf));
  std::vector<unsigned char> f = read_file("picture.wmf");
  ASSERT_GE(f.size(), 18u);
  // Four slots were in use at most. The largest record is the font's: 25 parameters and 3 words
  // make 28.
  const uint16_t header[9] = {1, 9, 0x0300, uint16_t(f.size() / 2), uint16_t(f.size() / 2 >> 16), 4, 28, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(word(f, size_t(i) * 2), header[i]) << "header word " << i;
  const std::vector<Record>& expected = picture_records();
  std::vector<Record> got = records(f);
  // Must stop the test on a mismatch, since the loop indexes both lists by the same number.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].function, expected[i].function) << "record " << i;
    EXPECT_EQ(got[i].params, expected[i].params) << "record " << i << ", function " << got[i].function;
  }
#ifndef _WIN32
  // An independent reader draws it.
  if (std::system("command -v wmf2svg > /dev/null 2>&1") != 0) GTEST_SKIP() << "wmf2svg is not installed";
  ASSERT_EQ(std::system("wmf2svg -o picture.svg picture.wmf > wmf2svg.log 2>&1"), 0);
  std::ifstream in("picture.svg");
  std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(svg.find("<line"), std::string::npos);
  EXPECT_NE(svg.find("<polygon"), std::string::npos);
  EXPECT_NE(svg.find(">A<"), std::string::npos);
#endif
}

TEST(Metafile, BadNamesAndUnclosedContexts) {
  EXPECT_EQ(CreateMetaFileA("no-such-dir/x.wmf"), nullptr);
  HDC dc = CreateMetaFileA("dropped.wmf");
  ASSERT_NE(dc, nullptr);
  LineTo(dc, 5, 5);
  // Closing null has to fail without touching the open context, which is closed next.
  EXPECT_EQ(CloseMetaFile(nullptr), nullptr);
  HMETAFILE mf = CloseMetaFile(dc);
  ASSERT_NE(mf, nullptr);
  EXPECT_TRUE(DeleteMetaFile(mf));
  EXPECT_FALSE(DeleteMetaFile(mf)) << "a handle is deleted once";
}
