// Displays of 4 and 16 bits (the soft host's emulated screen): the palette
// of a 4-bit display and how colour indices reach its sixteen entries, and
// pixels, rows and snapshots on both, through the drawing context and
// through direct pixel access.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "window_support.h"

#ifndef _WIN32

using namespace wt;

namespace {

constexpr int kW = 64, kH = 40;

// The main window on a screen of `depth` bits; buffer mode 0 (backing) or
// 1 (drawing straight into the window).
void open_on(int depth, char resolution = 0, int buffer = 0) {
  fresh();
  host::soft::set_screen(1280, 1024, depth);
  int pw = 3000, ph = 2100, sm = 1, x = 0, y = 0, w = kW, h = kH, d = 0, cw = 0, opts = 0;
  int bh = buffer;
  qqwini(74, &pw, &ph, &sm, &x, &y, &w, &h, &d, &resolution, &cw, &bh, &opts);
  ASSERT_EQ(d, depth);
  ASSERT_EQ(cw, kW);
}

void close_all() {
  fresh();
  host::soft::set_screen(1280, 1024, 32);
}

uint32_t rgb_at(int x, int y) {
  uint8_t p[3] = {};
  qqwrdr(p, x, y, -1, 1);
  return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

// A table whose colour j is grey j, except for the colours named.
void load_table(int kind, std::initializer_list<std::pair<int, int>> colours) {
  int t[256];
  for (int i = 0; i < 256; ++i) t[i] = i << 16 | i << 8 | i;
  for (auto [i, c] : colours) t[i] = c;
  qqwvlt(kind, t);
}

}  // namespace

// Colour indices spread over entries 1 to 14, 0 and 255 keep the ends; the
// palette entries hold the table colours those indices come back to.
TEST(FourBit, PaletteEntriesAndIndices) {
  open_on(4);
  EXPECT_EQ(rec()->palette_mode, 2);
  EXPECT_EQ(rec()->palette_size, 16);
  load_table(1, {});
  const int entry_colour[16] = {0, 1, 20, 40, 59, 79, 98, 118, 137, 157, 176, 196, 215, 235, 254, 255};
  for (int e = 0; e < 16; ++e) {
    EXPECT_EQ(rec()->palette_copy[e].peRed, entry_colour[e]) << e;
    EXPECT_EQ(rec()->palette_copy[e].peBlue, entry_colour[e]) << e;
  }
  const struct {
    int index, entry;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {10, 1}, {11, 2}, {118, 7}, {128, 8}, {245, 14}, {254, 14}, {255, 15}, {256 + 11, 2}};
  for (const auto& c : cases) {
    qqwclr(c.index);
    EXPECT_EQ(rec()->colour_ref, host::PALETTEINDEX(c.entry)) << c.index;
  }
  // Red-green-blue values go to their nearest table colour first.
  qqwclr(0x01767676);  // grey 118
  EXPECT_EQ(rec()->colour_ref, host::PALETTEINDEX(7));
  close_all();
}

TEST(FourBit, ResolutionAndSmallTables) {
  const struct {
    int kind;
    char resolution;
    int index, entry, entry_colour_of_5;
  } cases[] = {
      {1, 1, 37, 5, 5},  // a non-zero resolution: index modulo 16, entry e holds colour e
      {7, 0, 21, 5, 5},  // the 16-colour table
      {0, 0, 16, 8, 5},  // the 9-colour table: multiples of 8 give 8
      {0, 0, 13, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " index " << c.index);
    open_on(4, c.resolution);
    load_table(c.kind, {});
    qqwclr(c.index);
    EXPECT_EQ(rec()->colour_ref, host::PALETTEINDEX(c.entry));
    EXPECT_EQ(rec()->palette_copy[5].peGreen, c.entry_colour_of_5);
  }
  close_all();
}

// The sixteen colours of the display show through the palette: an index
// whose entry holds pure blue fills blue, on the GDI path and on the direct
// path, and single pixels and rows read back what was written.
TEST(FourBit, PixelsThroughThePalette) {
  open_on(4);
  load_table(1, {{118, 0x0000FF}, {255, 0xFFFFFF}, {137, 0x00FF00}});  // 118 blue, 137 green
  qqwfll(0, 0, 10, 10, 118);
  EXPECT_EQ(rgb_at(5, 5), 0x0000FFu);
  int status = -1;
  qqwimg(0, &status);
  ASSERT_EQ(status, 0);
  qqwfll(20, 0, 10, 10, 137);  // direct path
  qqwwpx(40, 5, 255);
  qqwwpx(41, 5, 0x01FF0000);  // blue as red-green-blue
  int px = 1;
  qqwrpx(40, 5, &px);
  EXPECT_EQ(px, 0x01FFFFFF);
  px = 0;
  qqwrpx(41, 5, &px);
  EXPECT_EQ(px, 118);
  const uint8_t row[3] = {255, 118, 137};
  qqwrow(const_cast<uint8_t*>(row), 50, 20, 3);
  qqwimg(1, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rgb_at(25, 5), 0x00FF00u);
  EXPECT_EQ(rgb_at(40, 5), 0xFFFFFFu);
  EXPECT_EQ(rgb_at(41, 5), 0x0000FFu);
  uint8_t back[3] = {};
  qqwrdr(back, 50, 20, 3, 1);
  EXPECT_EQ(back[0], 255);
  EXPECT_EQ(back[1], 118);
  EXPECT_EQ(back[2], 137);
  close_all();
}

// Snapshots of either depth load back into a window of that depth, with and
// without a backing bitmap.
TEST(Display, SnapshotRoundTripsOnFourAndSixteenBits) {
  const struct {
    int depth, buffer;
  } cases[] = {{4, 0}, {4, 1}, {16, 0}, {16, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " bits, buffer mode " << c.buffer);
    open_on(c.depth, 0, c.buffer);
    load_table(1, {{118, 0x0000FF}, {137, 0x00FF00}});
    qqwfll(0, 0, kW, kH, 137);
    qqwfll(8, 4, 10, 6, 118);
    int status = -1;
    std::remove("shot.bmp");
    qqwfil("shot.bmp", 0, &status);
    ASSERT_EQ(status, 0);
    qqwers();
    ASSERT_EQ(rgb_at(10, 5), 0u);
    qqwfil("shot.bmp", 1, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rgb_at(10, 5), 0x0000FFu);
    EXPECT_EQ(rgb_at(30, 30), 0x00FF00u);
    if (c.buffer == 1) {
      // Without backing the window itself holds the picture.
      host::HDC dc = host::GetDC(main_window());
      EXPECT_EQ(host::GetPixel(dc, 10, 5), host::RGB(0, 0, 255));
      host::ReleaseDC(main_window(), dc);
    }
  }
  close_all();
}

// A 16-bit display is true colour: colour references are red-green-blue,
// pixels go through SetPixel and GetPixel, direct access included.
TEST(SixteenBit, ColoursPixelsAndRows) {
  open_on(16);
  EXPECT_EQ(rec()->palette_mode, 3);
  qqwclr(0x0100FF00);
  EXPECT_EQ(rec()->colour_ref, host::RGB(0, 255, 0));
  qqwfll(0, 0, 10, 10, 0x0100FF00);
  EXPECT_EQ(rgb_at(3, 3), 0x00FF00u);
  int status = -1;
  qqwimg(0, &status);
  ASSERT_EQ(status, 0);
  qqwfll(10, 0, 5, 5, 0x01FF0000);
  qqwdrw(0, 20, 3);
  qqwdrw(20, 20, 2);
  qqwwpx(30, 30, 0x010000FF);
  const uint8_t row[6] = {255, 255, 0, 0, 255, 255};
  qqwrow(const_cast<uint8_t*>(row), 40, 30, -2);
  int px = 1;
  qqwrpx(30, 30, &px);
  EXPECT_EQ(px, 0x010000FF);
  qqwimg(1, &status);
  EXPECT_EQ(rgb_at(12, 2), 0x0000FFu);
  EXPECT_EQ(rgb_at(10, 20), 0x0000FFu);  // the polyline in the last colour
  EXPECT_EQ(rgb_at(30, 30), 0xFF0000u);
  EXPECT_EQ(rgb_at(40, 30), 0xFFFF00u);
  EXPECT_EQ(rgb_at(41, 30), 0x00FFFFu);
  close_all();
}

#endif
