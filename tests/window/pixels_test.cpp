// Window pictures read back: the same scene on the raster device and on a
// GDI window, direct pixel access, pixels and rows, snapshots saved and
// loaded, and PNG files written from a window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "window_support.h"

using namespace wt;

namespace {

// Draws the same shapes through the raster routines (qqv...) and the window routines (qqw...),
// reads both back as RGB bytes and compares them. Each picture is kW by kH with three bytes per
// pixel, so buffers and offsets depend on these two sizes. raster_scene() frees its device before
// it returns, while window_scene() leaves the window open so that a test can save, erase or reload
// it. The screen depth is set before a window is opened.
constexpr int kW = 240, kH = 160;

// A top byte of 1 marks a direct colour, with red lowest: rgb(1, 2, 3) is 0x01030201. Without it a
// small number such as 77 is a colour table index.
int rgb(int r, int g, int b) { return 0x01000000 | r | (g << 8) | (b << 16); }

// Takes effect on the soft host only; under Win32 the display keeps its own depth.
void set_depth(int depth) {
#ifndef _WIN32
  host::soft::set_screen(1280, 1024, depth);
#else
  (void)depth;
#endif
}

// The client area must be exactly kW by kH, because window_picture() reads that many pixels. A
// failed ASSERT here leaves only this helper, not the calling test.
void open_window() {
  Opened o = open_main(74, 3000, 2100, 1, 0, 0, kW, kH, 0, 0);
  ASSERT_EQ(o.client_w, kW);
  ASSERT_EQ(o.client_h, kH);
}

std::vector<uint8_t> window_picture() {
  std::vector<uint8_t> v(static_cast<size_t>(kW) * kH * 3);
  // The negative width asks for RGB triples; a positive one gives one index byte per pixel.
  qqwrdr(v.data(), 0, 0, -kW, kH);
  return v;
}

// The scene, once through each device's own routines.
enum Device { kRaster, kWindow };
void scene(Device dev, bool diagonal) {
  auto fill = [&](int x, int y, int w, int h, int c) {
    // The raster routine takes inclusive corners, the window routine a width and height: the first
    // fill below ends at 59, 39 on the raster.
    if (dev == kRaster) qqvfll(x, y, x + w - 1, y + h - 1, c); else qqwfll(x, y, w, h, c);
  };
  auto line = [&](int x0, int y0, int x1, int y1, int c) {
    // Pen code 3 moves to the start and 2 draws to the end.
    if (dev == kRaster) { qqvclr(c); qqvdrw(x0, y0, 3); qqvdrw(x1, y1, 2); qqvdrw(0, 0, 999); }
    else { qqwclr(c); qqwdrw(x0, y0, 3); qqwdrw(x1, y1, 2); qqwdrw(0, 0, 999); }
  };
  fill(10, 10, 50, 30, rgb(255, 0, 0));
  fill(70, 20, 1, 1, rgb(0, 255, 0));
  fill(100, 100, 40, 40, rgb(10, 20, 30));
  line(5, 60, 200, 60, rgb(255, 255, 0));
  line(220, 5, 220, 150, rgb(0, 255, 255));
  for (int i = 0; i < 10; ++i) {
    if (dev == kRaster) qqvpix(150 + i, 30, rgb(200, 100, 50)); else qqwpix(150 + i, 30, rgb(200, 100, 50));
  }
  // Slanted shapes are kept apart because the two devices may choose different pixels along their
  // edges.
  if (diagonal) {
    line(10, 150, 200, 80, rgb(255, 255, 255));
    line(30, 70, 90, 150, rgb(128, 0, 255));
    float xs[4] = {120, 200, 180, 110}, ys[4] = {70, 90, 150, 140};
    int n = 4, status = 0;
    if (dev == kRaster) { qqvclr(rgb(0, 0, 255)); qqvpol(xs, ys, &n, &status); }
    else { qqwclr(rgb(0, 0, 255)); qqwpol2(xs, ys, &n, &status); }
  }
}

// Starts from fresh(), as window_scene() does, so the two can be evaluated in either order as
// arguments of one call.
std::vector<uint8_t> raster_scene(bool diagonal) {
  fresh();
  int w = kW, h = kH, status = 0;
  qqvini(-kW, kH, &w, &h, 1, &status);
  scene(kRaster, diagonal);
  qqvdrw(0, 0, 999);
  std::vector<uint8_t> v(static_cast<size_t>(kW) * kH * 3);
  qqvrdr(v.data(), 0, 0, -kW, kH);
  fresh();
  return v;
}

std::vector<uint8_t> window_scene(bool diagonal) {
  fresh();
  open_window();
  scene(kWindow, diagonal);
  std::vector<uint8_t> v = window_picture();
  return v;
}

// Counts pixels, not bytes: one that differs in all three channels adds 1. Both pictures must have
// the same size.
int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); i += 3) n += std::memcmp(&a[i], &b[i], 3) != 0;
  return n;
}

}  // namespace

TEST(Pixels, SameSceneOnRasterAndWindow) {
  set_depth(32);
  // Rectangles, pixels, horizontal and vertical lines: the same pixels.
  EXPECT_EQ(differing(raster_scene(false), window_scene(false)), 0);
  // Slanted lines and a polygon: GDI rasterises its own way; the pictures
  // differ only along the edges (well under the 1000 pixels of those edges).
  const int d = differing(raster_scene(true), window_scene(true));
  EXPECT_LE(d, 300) << d;
  std::printf("scene pixels that differ along slanted edges: %d\n", d);
  fresh();
}

TEST(Pixels, BlockFetchOrderAndForms) {
  set_depth(32);
  fresh();
  open_window();
  for (int x = 10; x < 14; ++x) {
    qqwpix(x, 20, rgb(x, 1, 2));
    qqwpix(x, 19, rgb(x, 3, 4));
  }
  uint8_t buf[24];
  // The negative height walks upwards, so row 20 comes first and row 19 second: 4 * 2 * 3 = 24
  // bytes.
  qqwrdr(buf, 10, 20, -4, -2);
  const uint8_t expected[24] = {10, 1, 2, 11, 1, 2, 12, 1, 2, 13, 1, 2, 10, 3, 4, 11, 3, 4, 12, 3, 4, 13, 3, 4};
  EXPECT_EQ(std::memcmp(buf, expected, 24), 0);
  // Index form through the colour table.
  int table[256];
  for (int i = 0; i < 256; ++i) table[i] = (i << 16) | (i << 8) | i;
  qqwvlt(1, table);
  qqwpix(5, 5, 77);
  uint8_t index = 0;
  qqwrdr(&index, 5, 5, 1, 1);
  EXPECT_EQ(index, 77);
  // The value passed in selects the answer: 1 returns the direct colour, 0 the table index.
  int p = 1;
  qqwrpx(5, 5, &p);
  EXPECT_EQ(p, rgb(77, 77, 77));
  p = 0;
  qqwrpx(5, 5, &p);
  EXPECT_EQ(p, 77);
  fresh();
}

TEST(Pixels, DirectAccessPixelsRowsAndTransparency) {
  set_depth(24);
  fresh();
  open_window();
  int status = 9;
  // Direct access lasts from this call until qqwimg(1), which must also drop the pixel copy. The
  // drawing between them goes through the direct path.
  qqwimg(0, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(tor::g_device->window_image, 1);
  qqwfll(0, 0, 20, 10, rgb(1, 2, 3));  // the direct path
  qqwwpx(30, 30, rgb(9, 8, 7));
  const uint8_t row[9] = {50, 60, 70, 0, 0, 0, 80, 90, 100};
  // This is 0x01000000, direct black, and not index 0.
  int v = rgb(0, 0, 0);
  qqwwid(32, &v, 1);  // black is transparent
  qqwrow(const_cast<uint8_t*>(row), 40, 40, -3);
  v = -1;
  qqwwid(32, &v, 1);
  qqwdrw(0, 50, 3);
  qqwdrw(9, 55, 2);
  qqwimg(1, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(tor::g_device->window_image, 0);
  EXPECT_EQ(rec()->pixel_copy, nullptr);
  std::vector<uint8_t> pic = window_picture();
  // Rows are stored top down without padding: (19, 9) starts at byte (9 * 240 + 19) * 3 = 6537.
  auto at = [&](int x, int y) { return std::vector<uint8_t>(&pic[(y * kW + x) * 3], &pic[(y * kW + x) * 3] + 3); };
  // The fill of 20 by 10 ends at this pixel; the next one to the right must still be background.
  EXPECT_EQ(at(19, 9), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(at(20, 9), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(at(30, 30), (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_EQ(at(40, 40), (std::vector<uint8_t>{50, 60, 70}));
  EXPECT_EQ(at(42, 40), (std::vector<uint8_t>{80, 90, 100}));
  // The direct path's one-pixel line ends on both end points.
  EXPECT_NE(at(0, 50), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_NE(at(9, 55), (std::vector<uint8_t>{0, 0, 0}));
  fresh();
}

TEST(Pixels, SnapshotLoadsBackUnchanged) {
  for (int depth : {24, 32}) {
    set_depth(depth);
    std::vector<uint8_t> before = window_scene(true);
    int status = 9;
    // Mode 0 saves the window and mode 1 loads the file into it.
    qqwfil("window.bmp.snap", 0, &status);
    ASSERT_EQ(status, 0);
    std::FILE* f = std::fopen("window.bmp.snap", "rb");
    ASSERT_NE(f, nullptr);
    // One byte more than the 80 read keeps the header terminated when it is printed on failure.
    char header[81] = {};
    ASSERT_EQ(std::fread(header, 1, 80, f), 80u);
    std::fclose(f);
    EXPECT_EQ(std::string(header, 20), "!Bitmap TORVEK WIN  ");
#ifndef _WIN32
    EXPECT_EQ(std::string(header + 62, 5), depth == 24 ? "    5" : "    4") << header;
#endif
    // Erasing first makes the reload prove something; otherwise the old picture would still match.
    qqwers();
    EXPECT_NE(window_picture(), before);
    qqwfil("window.bmp.snap", 1, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(window_picture(), before);
    qqwfil("no/such/dir/x.snap", 1, &status);
    EXPECT_EQ(status, 1);
    std::FILE* junk = std::fopen("junk.snap", "wb");
    // The text is longer than the 80-byte header, so the load fails on its content (status 3) and
    // not on its length. The window must keep its picture.
    std::fputs("not a snapshot at all, just some text that goes on for eighty bytes or more, surely", junk);
    std::fclose(junk);
    qqwfil("junk.snap", 1, &status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(window_picture(), before);
    fresh();
  }
  set_depth(32);
}

TEST(Pixels, RasterSnapshotLoadsIntoWindow) {
  set_depth(32);
  fresh();
  int w = kW, h = kH, status = 0;
  qqvini(-kW, kH, &w, &h, 1, &status);
  scene(kRaster, true);
  qqvdrw(0, 0, 999);
  std::vector<uint8_t> raster(static_cast<size_t>(kW) * kH * 3);
  qqvrdr(raster.data(), 0, 0, -kW, kH);
  qqvfil("raster.snap", 0, &status);
  ASSERT_EQ(status, 0);
  fresh();
  open_window();
  // Even the slanted edges must match here, because the stored pixels are copied and GDI does not
  // draw the shapes again.
  qqwfil("raster.snap", 1, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(window_picture(), raster);
  fresh();
}

TEST(Pixels, PngOfAWindow) {
  set_depth(32);
  std::vector<uint8_t> pic = window_scene(true);
  // The window's code 74 is passed negated to the writer; the reader in the next test takes it as
  // positive 74.
  int device = -74, order = 0, width = kW, height = kH, count = 0, status = 0;
  qqppng(const_cast<char*>("window.png"), &device, &order, &width, &height, nullptr, &count, &status);
  EXPECT_EQ(status, 0);
  fresh();
#ifndef _WIN32
  const char* py = std::getenv("TOR_PYTHON");
  if (!py) GTEST_SKIP() << "no Python with PIL";
  std::FILE* raw = std::fopen("window.rgb", "wb");
  std::fwrite(pic.data(), 1, pic.size(), raw);
  std::fclose(raw);
  // The script exits with 0 only if the size and every RGB byte match the picture read from the
  // window.
  const std::string cmd = std::string(py) +
                          " -c \"from PIL import Image; im=Image.open('window.png').convert('RGB'); "
                          "import sys; sys.exit(0 if im.size==(240,160) and im.tobytes()==open('window.rgb','rb').read() else 1)\"";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
#endif
}

// A picture read from a file lands in the window through the readers' row
// sink, as it does in a raster.
TEST(Pixels, PngReadIntoAWindow) {
  set_depth(32);
  std::vector<uint8_t> pic = window_scene(true);
  int device = -74, order = 0, width = kW, height = kH, count = 0, status = 0;
  qqppng(const_cast<char*>("window_read.png"), &device, &order, &width, &height, nullptr, &count, &status);
  ASSERT_EQ(status, 0);
  qqwers();
  ASSERT_NE(differing(window_picture(), pic), 0);
  int code = 74, dw = kW, dh = kH, x = 0, y = 0;
  // A starting value the reader must overwrite, so that a 0 afterwards really comes from it.
  status = -9;
  qqpipng("window_read.png", &code, 0, &dw, &dh, &x, &y, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(differing(window_picture(), pic), 0);
  fresh();
}
