// The raster buffer: creation, clearing, cropping, bounding box, the colour
// table, colour selection and the nearest-colour search.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "picture.h"
#include "tordll.h"

namespace {
// The pointer is cleared after the free, so a second call in a row finds no device and releases
// nothing; the test below relies on that at the end of its loop and after it.
void fresh_device() {
  rt::stop();
  if (tor::g_device) {
    std::free(tor::g_device);
    tor::g_device = nullptr;
  }
}
}  // namespace

// The sign of page_x picks the layout. A negative one gives four bytes a pixel, so 853 columns
// make a stride of 853 * 4 = 3412; a positive one gives one byte and a stride of 853. The square
// 2100 x 2100 page takes the upright 603 x 853 size.
TEST(RasterBuffer, DefaultSizesAndLayouts) {
  struct Case {
    int page_x, page_y;
    int width, height, stride;
    bool tc;
  } cases[] = {
      {-2970, 2100, 853, 603, 3412, true},
      {2970, 2100, 853, 603, 853, false},
      {2100, 2100, 603, 853, 603, false},
      {-2100, 2970, 603, 853, 2412, true},
  };
  for (const auto& c : cases) {
    fresh_device();
    // With a fifth argument of 0 the sizes are outputs, so the 1 x 1 given here must be
    // overwritten. The tests that pass 1 there have their own sizes used.
    int w = 1, h = 1, status = 0;
    qqvini(c.page_x, c.page_y, &w, &h, 0, &status);
    auto* d = tor::g_device;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(d->row_stride, c.stride);
    EXPECT_EQ(d->true_colour, c.tc);
    EXPECT_EQ(d->buffer_state, 1);
    EXPECT_EQ(d->target, d->raster);
    EXPECT_EQ(d->clip_right, c.width - 1);
    EXPECT_EQ(d->clip_bottom, c.height - 1);
    tor_addr address = 0;
    qqvptr(&address);
    EXPECT_EQ(address, reinterpret_cast<tor_addr>(d->target));
  }
  fresh_device();
}

// A second start without qqvfin releases the first raster (the leak checker
// of the sanitizer build sees it otherwise); a failed one leaves no raster.
TEST(RasterBuffer, SecondStartReleasesTheFirstRaster) {
  fresh_device();
  int w = 40, h = 30, status = 0;
  qqvini(-1, 1, &w, &h, 1, &status);
  ASSERT_EQ(status, 0);
  w = 20;
  h = 10;
  qqvini(-1, 1, &w, &h, 1, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(tor::g_device->width, 20);
  qqvpix(5, 5, 0x01FFFFFF);
  // The device outlives a failed start, but its raster and target are null. A drawing routine
  // therefore has to test the raster and not just the device pointer.
  w = -1;
  qqvini(-1, 1, &w, &h, 1, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(tor::g_device->raster, nullptr);
  EXPECT_EQ(tor::g_device->target, nullptr);
  qqvpix(5, 5, 0x01FFFFFF);  // no raster: nothing happens
  fresh_device();
}

TEST(RasterBuffer, WhiteBackgroundAndEmptyBoundingBox) {
  rt::start(30, 20, true, true);
  for (auto p : {std::make_pair(0, 0), std::make_pair(29, 19), std::make_pair(13, 7)}) {
    const uint8_t* q = rt::px(p.first, p.second);
    EXPECT_EQ(q[0], 255);
    EXPECT_EQ(q[1], 255);
    EXPECT_EQ(q[2], 255);
    EXPECT_EQ(q[3], 0);
  }
  int l, t, r, b;
  // With nothing drawn the box comes back crossed: left and top hold the raster's size, right and
  // bottom hold -1. A caller can tell an empty picture by right < left.
  qqvcrp(&l, &t, &r, &b);
  EXPECT_EQ(l, 30);
  EXPECT_EQ(t, 20);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(b, -1);
  // Black on white is not background; qqvers restores the white.
  qqvwpx(4, 5, 0x01000000);
  qqvcrp(&l, &t, &r, &b);
  EXPECT_EQ(l, 4);
  qqvers();
  EXPECT_EQ(rt::px(4, 5)[0], 255);
  EXPECT_EQ(rt::px(4, 5)[3], 0);
  rt::stop();
}

TEST(RasterBuffer, BoundingBox) {
  for (bool tc : {false, true}) {
    rt::start(40, 30, tc);
    qqvwpx(10, 20, 1);
    int l, t, r, b;
    qqvcrp(&l, &t, &r, &b);
    EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({10, 20, 10, 20}));
    // (3, 25) supplies the left and bottom edges and (30, 2) the top and right ones, while the
    // earlier (10, 20) falls inside. The edges are inclusive, so a single pixel had left equal to
    // right.
    qqvwpx(3, 25, 1);
    qqvwpx(30, 2, 1);
    qqvcrp(&l, &t, &r, &b);
    EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({3, 2, 30, 25}));
    // The pending polyline is drawn first.
    qqvclr(1);
    qqvlin(0, 29, 39, 29);
    qqvcrp(&l, &t, &r, &b);
    EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({0, 2, 39, 29}));
    rt::stop();
  }
}

TEST(RasterBuffer, NearestColourSearch) {
  rt::start(4, 4, false);
  auto* d = rt::dev();
  // Kind 0: entries 0 and 8 black, only nine searched.
  int table[256] = {};
  table[3] = 0x102030;
  table[5] = 0x102030;
  table[1] = 0xFFFFFF;
  qqvvlt(0, table);
  // Black stands at 0, 2, 4, 6, 7 and 8 here, and 0 wins although a blue of 0 otherwise searches
  // from the top down.
  EXPECT_EQ(tor::raster::nearest_colour(d, 0, 0, 0), 0);
  // Equal distance at 3 and 5: blue 0 searches downwards.
  for (int i = 0; i <= 8; ++i) d->red[i] = d->green[i] = d->blue[i] = 200;
  // Entry 3 is off by (10, -10, 0) and entry 5 by (-10, 10, 0), a squared distance of 200 both
  // times. The entry met first keeps a tie, so the direction of the search decides between them.
  d->red[3] = 20, d->green[3] = 0, d->blue[3] = 0;
  d->red[5] = 0, d->green[5] = 20, d->blue[5] = 0;
  EXPECT_EQ(tor::raster::nearest_colour(d, 10, 10, 0), 5);
  d->blue[3] = 5, d->blue[5] = 5;
  EXPECT_EQ(tor::raster::nearest_colour(d, 10, 10, 5), 3);
  d->red[1] = d->green[1] = d->blue[1] = 255;
  EXPECT_EQ(tor::raster::nearest_colour(d, 255, 255, 255), 1) << "white by distance";
  d->red[20] = 1, d->green[20] = 2, d->blue[20] = 3;
  EXPECT_NE(tor::raster::nearest_colour(d, 1, 2, 3), 20) << "kind 0 searches 0 to 8 only";
  // Black not at 0 but at the last searched entry.
  d->red[8] = d->green[8] = d->blue[8] = 0;
  EXPECT_EQ(tor::raster::nearest_colour(d, 0, 0, 0), 8);
  // Kind 7 searches to 15; an exact hit returns at once.
  std::vector<int> t16(256, 0x808080);
  t16[15] = 0x010203;
  qqvvlt(7, t16.data());
  EXPECT_EQ(tor::raster::nearest_colour(d, 1, 2, 3), 15);
  EXPECT_EQ(d->red[16], 16) << "kind 7 loads sixteen entries";
  rt::stop();
}

TEST(RasterBuffer, ColourSelection) {
  rt::start(4, 4, true);
  auto* d = rt::dev();
  qqvclr(2);
  EXPECT_EQ(d->colour_index, 2);
  EXPECT_EQ(d->colour_rgb[0], 255);
  // Blue sits in bits 16 to 23 and red in the low byte, the reverse of the words given to qqvvlt,
  // where 0x010203 loads red 1 and blue 3.
  qqvclr(0x01FF0000);  // pure blue, RGB form
  EXPECT_EQ(d->colour_index, 2) << "true colour keeps the index";
  EXPECT_EQ(d->colour_rgb[2], 255);
  EXPECT_EQ(d->colour_rgb[0], 0);
  // 261 is 256 + 5, and the low byte alone selects the entry.
  qqvclr(261);
  EXPECT_EQ(d->colour_index, 5);
  qqvclr(0x02000004);  // top byte 2: index 4
  EXPECT_EQ(d->colour_index, 4);
  EXPECT_EQ(d->colour_rgb[2], 255);
  EXPECT_EQ(d->colour_value, 0x02000004);
  rt::stop();
  rt::start(4, 4, false);
  qqvclr(0x0100FF00);  // green, nearest entry 3
  EXPECT_EQ(rt::dev()->colour_index, 3);
  EXPECT_EQ(rt::dev()->colour_rgb[1], 255);
  rt::stop();
}

TEST(RasterBuffer, Crop) {
  for (bool tc : {false, true}) {
    rt::start(20, 10, tc);
    auto* d = rt::dev();
    d->clip_left = 2;
    // These two pixels are the corners of the window cropped below: 5 + 10 - 1 = 14 and 4 + 5 - 1
    // = 8. They must land at (0, 0) and (9, 4).
    qqvwpx(5, 4, 2);
    qqvwpx(14, 8, 3);
    struct Bad {
      int x, y, w, h;
    } bad[] = {{1, 0, 20, 10}, {0, 0, 21, 1}, {-1, 0, 2, 2}, {0, 10, 1, 1}, {20, 0, 1, 1}, {0, 0, 0, 5}};
    // The first window ends at column 21 of 20, others start one past an edge or have no width. A
    // refusal must leave the raster's size as it was.
    for (auto b : bad) {
      int status = 0;
      EXPECT_EQ(qqvwin(&b.x, &b.y, &b.w, &b.h, &status), 1);
      EXPECT_EQ(status, -3);
      EXPECT_EQ(d->width, 20);
    }
    int x = 5, y = 4, w = 10, h = 5, status = 9;
    EXPECT_EQ(qqvwin(&x, &y, &w, &h, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(d->width, 10);
    EXPECT_EQ(d->height, 5);
    EXPECT_EQ(d->row_stride, tc ? 40 : 10);
    EXPECT_EQ(d->clip_right, 9);
    EXPECT_EQ(d->clip_bottom, 4);
    EXPECT_EQ(d->clip_left, 2) << "left and top are kept";
    EXPECT_EQ(d->target, d->raster);
    int v;
    qqvrpx(0, 0, &v);
    EXPECT_EQ(v, 2);
    qqvrpx(9, 4, &v);
    EXPECT_EQ(v, 3);
    rt::stop();
  }
}

TEST(RasterBuffer, TableLoadCounts) {
  rt::start(2, 2, false);
  auto* d = rt::dev();
  // The kind 1 load leaves red 10 well past entry 15, which marks the entries that the shorter
  // loads after it must not touch.
  std::vector<int> a(256, 0x0A0B0C);
  qqvvlt(1, a.data());
  std::vector<int> b(256, 0x010203);
  qqvvlt(0, b.data());
  EXPECT_EQ(d->red[8], 1);
  EXPECT_EQ(d->green[8], 2);
  EXPECT_EQ(d->blue[8], 3);
  EXPECT_EQ(d->red[9], 10) << "kind 0 loads nine";
  qqvvlt(256 + 7, b.data());
  EXPECT_EQ(d->table_kind, 7) << "low byte of the kind";
  EXPECT_EQ(d->red[15], 1);
  EXPECT_EQ(d->red[16], 10);
  rt::stop();
}

TEST(RasterBuffer, FailedStartLeavesNothingToDrawInto) {
  struct Case {
    int w, h;
  } cases[] = {{INT_MAX, INT_MAX}, {0, 10}, {-5, 10}, {100000, 100000}};
  for (const auto& c : cases) {
    rt::start(10, 10, true);
    int w = c.w, h = c.h, status = 0;
    qqvini(-100, 10, &w, &h, 1, &status);  // releases the 10 x 10 raster
    EXPECT_EQ(status, 1);
    EXPECT_EQ(rt::dev()->raster, nullptr);
    // Every routine is now a no-op rather than a write through a stale size.
    qqvclr(1);
    qqvlin(0, 0, 50, 50);
    qqvfll(0, 0, 100, 100, 1);
    qqvsym(21, 5, 5, 40);
    qqvers();
    unsigned char row[12];
    qqvrdr(row, 0, 0, -4, 1);
    int s;
    qqvfil("nothing.bmp", 0, &s);
    EXPECT_EQ(s, 1);
    std::free(tor::g_device);
    tor::g_device = nullptr;
  }
}

namespace {
using StoreRun = void (*)(uint8_t*, size_t, uint32_t);

#if TOR_RASTER_AVX2
__attribute__((target("avx2"))) void avx2_run(uint8_t* p, size_t n, uint32_t c) {
  tor::raster::fill_pixels_avx2_inline(p, n, c);
}
__attribute__((target("avx2,avx512f"))) void avx512_run(uint8_t* p, size_t n, uint32_t c) {
  tor::raster::fill_pixels_avx512_inline(p, n, c);
}
#endif
}  // namespace

// The span stores the fills pick by processor: every one this processor has,
// at every length and at every byte offset (pixels off the 4-byte grid
// too), writes exactly its run and nothing beside it.
TEST(RasterBuffer, SpanStoresOfEveryLengthAndOffset) {
  struct Path {
    const char* name;
    StoreRun run;
    size_t min_n;
    bool present;
  };
  std::vector<Path> paths = {{"dispatched", tor::raster::fill_run, 1, true},
                             {"short", tor::raster::fill_short_run, 1, true}};
#if TOR_RASTER_AVX2
  paths.push_back({"avx2", avx2_run, 8, tor::raster::has_avx2()});
  paths.push_back({"avx512", avx512_run, 16, tor::raster::has_avx512()});
#endif
  const uint32_t colour = 0x80C0FF11u;
  for (const Path& path : paths) {
    if (!path.present) continue;
    for (size_t offset = 0; offset < 68; ++offset)
      for (size_t n = path.min_n; n <= 300; ++n) {
        std::vector<uint8_t> area(64 + 68 + 4 * 300 + 64, 0xEE);
        // The vector's own alignment is only 16, so start the run at a
        // fixed 64-byte boundary plus the offset.
        uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(area.data()) + 63) & ~uintptr_t(63));
        uint8_t* p = base + offset;
        path.run(p, n, colour);
        for (uint8_t* q = area.data(); q < area.data() + area.size(); ++q) {
          const ptrdiff_t i = q - p;
          const bool inside = i >= 0 && i < static_cast<ptrdiff_t>(4 * n);
          const uint8_t want = inside ? static_cast<uint8_t>(colour >> (8 * (i % 4))) : 0xEE;
          ASSERT_EQ(*q, want) << path.name << " offset " << offset << " n " << n << " byte " << i;
        }
      }
  }
}
