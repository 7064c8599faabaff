// Pictures to look at: joins, caps, antialiasing and the symbols drawn into
// a raster and written as PNG into the test's work directory.
#include <gtest/gtest.h>

#include <cmath>

#include "picture.h"
#include "tordll.h"

#ifndef _WIN32
namespace {
// Draws strokes, symbols and a polygon for a person to look at: no pixel is checked, and a test
// whose PNG cannot be made is skipped. style acts on the current device, so it needs an rt::start
// before it, and its settings hold for the lines drawn after it until the next call.
void style(int width, int cap, int join, bool aa = false) {
  tor::raster::LineStyle s;
  s.width = width;
  s.cap = cap;
  s.join = join;
  s.antialias = aa;
  tor::raster::set_line_style(rt::dev(), s);
}
}  // namespace
#endif

TEST(RasterPicture, JoinsCapsAntialiasingSymbols) {
#ifdef _WIN32
  GTEST_SKIP() << "pictures are written on Linux";
#else
  rt::start(320, 240, true, true);
  // Joins (mitre, round, bevel) with caps (flat, round, square).
  for (int j = 0; j < 3; ++j) {
    // The low byte is red, so the three strokes come out red, green and blue.
    qqvclr(0x01000000 | (j == 0 ? 0x0000C0 : j == 1 ? 0x00A000 : 0xC00000));
    style(12, j, j);
    const int x = 20 + j * 100;
    qqvdrw(x, 90, 3);
    qqvdrw(x + 30, 20, 2);
    qqvdrw(x + 60, 90, 2);
    qqvdrw(x + 75, 40, 2);
    qqvdrw(0, 0, 3);
    style(1, 2, 2);
    qqvclr(0x01FFFFFF);
    // A thin white line along the first leg shows whether the thick stroke is centred on its path.
    qqvlin(x, 90, x + 30, 20);
  }
  // Antialiased fan beside a plain one.
  qqvclr(0x01000000);
  for (int k = 0; k < 12; ++k) {
    // Steps of 7.5 degrees, from 0 to 82.5; the sine is subtracted below because rows count
    // downwards.
    const double a = k * 3.14159 / 24;
    style(1, 2, 2, true);
    qqvlin(20, 200, 20 + static_cast<int>(90 * std::cos(a)), 200 - static_cast<int>(90 * std::sin(a)));
    style(1, 2, 2, false);
    qqvlin(120, 200, 120 + static_cast<int>(90 * std::cos(a)), 200 - static_cast<int>(90 * std::sin(a)));
  }
  // The 24 symbols, two rows.
  style(1, 2, 2);
  qqvclr(0x01800080);
  for (int s = 0; s < 24; ++s) qqvsym(s, 225 + (s % 6) * 16, 120 + (s / 6) * 30, 12);
  float xs[] = {230, 300, 310, 250}, ys[] = {237, 233, 221, 224};
  int n = 4, status;
  qqvclr(0x0100A0FF);
  qqvpol(xs, ys, &n, &status);
  // The raster must still exist here, so the PNG comes before rt::stop; the skip waits until the
  // device is freed.
  const std::string png = rt::save_png("raster_picture", 3);
  rt::stop();
  if (png.empty()) GTEST_SKIP() << "no Python with PIL (TOR_PYTHON)";
  std::printf("picture: %s\n", png.c_str());
#endif
}

TEST(RasterPicture, RandomThickPolylines) {
#ifdef _WIN32
  GTEST_SKIP() << "pictures are written on Linux";
#else
  rt::start(300, 200, true, true);
  uint32_t seed = 5;
  auto next = [&](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  };
  const int joins[3] = {0, 1, 2};
  for (int k = 0; k < 9; ++k) {
    qqvclr(0x01000000 | (next(200) << 16) | (next(200) << 8) | next(200));
    // Caps change across the columns and joins down the rows: k = 5 gives width 9, cap 2 and join
    // 1.
    style(4 + k, k % 3, joins[(k / 3) % 3], false);
    const int cx = 50 + (k % 3) * 100, cy = 35 + (k / 3) * 65;
    qqvdrw(cx + next(80) - 40, cy + next(50) - 25, 3);
    for (int i = 0; i < 4; ++i) qqvdrw(cx + next(80) - 40, cy + next(50) - 25, 2);
    qqvdrw(0, 0, 3);
  }
  const std::string png = rt::save_png("raster_thick", 3);
  rt::stop();
  if (png.empty()) GTEST_SKIP() << "no Python with PIL (TOR_PYTHON)";
#endif
}
