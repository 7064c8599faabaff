// Window drawing primitives: colour references by palette mode, the
// palette of 8-bit displays, the polyline batch, dots, symbols, triangles,
// and the depth rendering and BDF glyphs drawn through the window hooks.
#include <gtest/gtest.h>

#include <vector>

#include "window_support.h"

using namespace wt;

namespace {

constexpr int kW = 240, kH = 160;

void open_window(int depth = 32) {
  fresh();
#ifndef _WIN32
  host::soft::set_screen(1280, 1024, depth);
#else
  (void)depth;
#endif
  Opened o = open_main(74, 3000, 2100, 1, 0, 0, kW, kH, 0, 0);
  ASSERT_EQ(o.client_w, kW);
}

std::vector<uint8_t> picture() {
  std::vector<uint8_t> v(static_cast<size_t>(kW) * kH * 3);
  qqwrdr(v.data(), 0, 0, -kW, kH);
  return v;
}

bool ink(const std::vector<uint8_t>& p, int x, int y) {
  const uint8_t* q = &p[(static_cast<size_t>(y) * kW + x) * 3];
  return q[0] || q[1] || q[2];
}

// The box of the pixels that are not black.
struct Box {
  int left = kW, top = kH, right = -1, bottom = -1, count = 0;
};
Box box_of(const std::vector<uint8_t>& p) {
  Box b;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (ink(p, x, y)) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
        ++b.count;
      }
  return b;
}

}  // namespace

TEST(Drawing, ColourReferencesOnTrueColour) {
  open_window();
  qqwclr(0x01FF0000);
  EXPECT_EQ(rec()->colour_ref, 16711680u);
  int table[256];
  for (int i = 0; i < 256; ++i) table[i] = (i << 16) | (2 * i % 256) << 8 | 7;
  qqwvlt(1, table);
  qqwclr(5);
  EXPECT_EQ(rec()->colour_ref, host::RGB(5, 10, 7));
  qqwclr(261);
  EXPECT_EQ(rec()->colour_ref, host::RGB(5, 10, 7));
  fresh();
}

#ifndef _WIN32
TEST(Drawing, PaletteOfAnEightBitDisplay) {
  open_window(8);
  EXPECT_EQ(rec()->palette_mode, 1);
  EXPECT_EQ(rec()->palette_size, 129);
  int table[256];
  for (int i = 0; i < 256; ++i) table[i] = (i << 16) | (i << 8) | (255 - i);
  qqwvlt(1, table);
  qqwclr(5);
  EXPECT_EQ(rec()->colour_ref, host::PALETTEINDEX(3));
  qqwclr(6);
  EXPECT_EQ(rec()->colour_ref, host::PALETTEINDEX(3));
  EXPECT_EQ(rec()->palette_copy[3].peRed, 5);
  EXPECT_EQ(rec()->palette_copy[3].peBlue, 250);
  qqwvlt(0, table);
  qqwclr(8);
  EXPECT_EQ(rec()->colour_ref, host::PALETTEINDEX(8));
  qqwclr(16);
  EXPECT_EQ(rec()->colour_ref, host::PALETTEINDEX(8));
  qqwclr(0);
  EXPECT_EQ(rec()->colour_ref, host::PALETTEINDEX(0));
  fresh();
  host::soft::set_screen(1280, 1024, 32);
}
#endif

TEST(Drawing, PolylineBatchAndDots) {
  open_window();
  qqwclr(0x01FFFFFF);
  qqwdrw(10, 10, 3);
  qqwdrw(10, 10, 2);  // the same point: nothing added
  EXPECT_EQ(rec()->point_count, 1);
  for (int i = 1; i < 100; ++i) qqwdrw(10 + i, 10 + (i % 2), 2);
  // The 100th point drew the batch, which restarts at that point.
  EXPECT_EQ(rec()->point_count, 1);
  EXPECT_EQ(rec()->points[0].x, 109);
  EXPECT_TRUE(ink(picture(), 109, 11));
  qqwers();  // selects colour 0
  qqwclr(0x01FFFFFF);
  // One point with width 5 and square caps: the 5 x 5 square at (x-2, y-2).
  int w = 5;
  qqwwid(26, &w, 1);
  qqwdrw(50, 50, 3);
  qqwdrw(50, 50, 2);
  qqwdrw(0, 0, 999);
  Box b = box_of(picture());
  EXPECT_EQ(b.left, 48);
  EXPECT_EQ(b.top, 48);
  EXPECT_EQ(b.right, 52);
  EXPECT_EQ(b.bottom, 52);
  EXPECT_EQ(b.count, 25);
  fresh();
}

TEST(Drawing, SymbolsAndTriangles) {
  open_window();
  qqwclr(0x01FFFFFF);
  qqwsym(0, 20, 20, 1);  // r = 1: a square of side 2
  Box b = box_of(picture());
  EXPECT_EQ(b.left, 19);
  EXPECT_EQ(b.top, 19);
  EXPECT_EQ(b.right, 21);
  EXPECT_EQ(b.bottom, 21);
  qqwers();
  qqwclr(0x01FFFFFF);
  int xs[3] = {3, 9, 5}, ys[3] = {7, 7, 7};
  qqwftr(xs, ys, 0x01FFFFFF);
  b = box_of(picture());
  EXPECT_EQ(b.left, 3);
  EXPECT_EQ(b.right, 9);
  EXPECT_EQ(b.top, 7);
  EXPECT_EQ(b.bottom, 7);
  EXPECT_EQ(b.count, 7);
  qqwers();
  int tx[3] = {10, 60, 30}, ty[3] = {10, 20, 70};
  qqwftr(tx, ty, 0x0100FF00);
  b = box_of(picture());
  EXPECT_GT(b.count, 1000);
  for (int s = 0; s <= 23; ++s) qqwsym(s, 20 + (s % 8) * 25, 100 + (s / 8) * 20, 12);
  EXPECT_GT(box_of(picture()).count, b.count + 100);
  fresh();
}

TEST(Drawing, DepthLinesAndGlyphsThroughTheHooks) {
  open_window();
  int xs[2] = {10, 100}, ys[2] = {30, 30};
  float zs[2] = {0.5f, 0.5f};
  qqzlin(xs, ys, 0x010000FF, zs, 74);
  std::vector<uint8_t> p = picture();
  EXPECT_TRUE(ink(p, 50, 30));
  EXPECT_EQ(p[(30 * kW + 50) * 3], 255);
  // A BDF glyph of the shipped fonts drawn with a window device code.
  qqwers();
  qqwclr(0x01FFFFFF);
  int family = 1, size = 18, flag = 1, status = -9;
  std::vector<int> widths(233);
  qqbdf1n(TOR_TEST_SOURCE_DIR "/data", &flag, &family, &size, widths.data(), &status);
  ASSERT_EQ(status, 0);
  int code = 'W', x = 40, y = 80, device = 74;
  int angle = 0;
  qqbdf2(&code, &x, &y, &angle, &device, 0);
  const Box b = box_of(picture());
  EXPECT_GT(b.count, 20);
  EXPECT_GE(b.left, 40);
  EXPECT_LE(b.bottom, 80);
  fresh();
}

TEST(Drawing, BlendedGroupLaidOverTheWindow) {
  open_window();
  qqwfll(0, 0, kW, kH, 0x01FF0000);  // blue picture
  int status = -1;
  qqwabl(1, &status);
  ASSERT_EQ(status, 0);
  // Red at half opacity in the layer, as the group's drawing leaves it.
  ASSERT_NE(tor::g_device->layer, nullptr);
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 60; ++x) {
      uint8_t* l = tor::g_device->layer + (y * kW + x) * 4;
      l[0] = 255;
      l[1] = l[2] = 0;
      l[3] = 128;
    }
  qqwabl(2, &status);
  EXPECT_EQ(status, 0);
  const std::vector<uint8_t> p = picture();
  const uint8_t* inside = &p[(20 * kW + 20) * 3];
  const uint8_t* outside = &p[(100 * kW + 100) * 3];
  EXPECT_NEAR(inside[0], 128, 2);
  EXPECT_EQ(inside[1], 0);
  EXPECT_NEAR(inside[2], 127, 2);
  EXPECT_EQ(outside[0], 0);
  EXPECT_EQ(outside[2], 255);
  fresh();
}

#ifndef _WIN32
TEST(Drawing, EightBitPictureReadsBackItsIndices) {
  open_window(8);
  int table[256];
  for (int i = 0; i < 256; ++i) table[i] = (i << 16) | (i << 8) | (255 - i);
  qqwvlt(1, table);
  qqwfll(10, 10, 5, 5, 5);  // GDI path: palette entry 3
  int status = 0;
  qqwimg(0, &status);
  qqwfll(30, 10, 5, 5, 7);  // direct path
  qqwwpx(50, 10, 9);
  qqwimg(1, &status);
  uint8_t index[3] = {};
  qqwrdr(&index[0], 12, 12, 1, 1);
  qqwrdr(&index[1], 32, 12, 1, 1);
  qqwrdr(&index[2], 50, 10, 1, 1);
  EXPECT_EQ(index[0], 5);
  EXPECT_EQ(index[1], 7);
  EXPECT_EQ(index[2], 9);
  fresh();
  host::soft::set_screen(1280, 1024, 32);
}
#endif

// Index triangles (qqdtri) on the window draw the colour table's colour of
// each index; on palette displays, through the palette entry of the index.
TEST(Drawing, IndexTrianglesDrawTableColours) {
  const struct {
    int depth, index, table_index;
  } cases[] = {
      {32, 200, 200},
#ifndef _WIN32
      {16, 200, 200},
      {8, 200, 199},   // resolution 0: entry 100 holds colour 199
      {8, 5, 5},
      {4, 118, 118},   // entry 7 holds colour 118
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " bits, index " << c.index);
    open_window(c.depth);
    int table[256];
    for (int& v : table) v = 0;
    table[c.table_index] = 0x0000FF;  // blue, the one colour of the table
    qqwvlt(1, table);
    int xs[3] = {10, 60, 10}, ys[3] = {10, 10, 50}, colours[3] = {c.index, c.index, c.index};
    qqdtri(xs, ys, colours, 74);
    const std::vector<uint8_t> p = picture();
    const uint8_t* q = &p[(20 * kW + 20) * 3];
    EXPECT_EQ(q[0], 0);
    EXPECT_EQ(q[1], 0);
    EXPECT_EQ(q[2], 255);
  }
  fresh();
#ifndef _WIN32
  host::soft::set_screen(1280, 1024, 32);
#endif
}
