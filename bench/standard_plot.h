// The standard plot picture of the codec benchmarks: an 853 x 603 white
// true-colour raster with a grid, filled bars, four curves with symbols and
// a frame with ticks, drawn through the exported routines as a caller
// would. Fewer than 256 colours.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tordll.h"

namespace bench {

inline constexpr int kPlotWidth = 853, kPlotHeight = 603;

inline int plot_rgb(int r, int g, int b) { return 0x01000000 | r | g << 8 | b << 16; }

// Opens the raster (closing any earlier one) and draws the plot into it.
inline void draw_standard_plot() {
  qqvfin();
  int w = kPlotWidth, h = kPlotHeight, status = 1;  // white background
  qqvini(-2970, 2100, &w, &h, 0, &status);
  std::vector<int> table(256);
  for (int i = 0; i < 256; ++i) table[i] = (i * 7 % 256) * 65536 + (i * 13 % 256) * 256 + (i * 29 % 256);
  qqvvlt(1, table.data());
  const int left = 80, top = 40, right = 820, bottom = 540;
  qqvclr(plot_rgb(225, 225, 225));
  for (int x = left; x <= right; x += 74) qqvlin(x, top, x, bottom);
  for (int y = top; y <= bottom; y += 50) qqvlin(left, y, right, y);
  for (int k = 0; k < 12; ++k) {
    const int x0 = left + 20 + k * 60, height = 40 + (k * 37) % 180;
    qqvfll(x0, bottom - height, x0 + 30, bottom - 1, plot_rgb(120 + k * 10, 170, 240 - k * 12));
  }
  const int colours[4] = {plot_rgb(200, 30, 30), plot_rgb(30, 120, 30), plot_rgb(30, 60, 200), plot_rgb(160, 60, 160)};
  auto curve = [](int c, int x) {
    const double t = (x - 80) / 740.0 * 4.0 * 3.14159265358979;
    return static_cast<int>(290 - std::sin(t + c) * std::exp(-0.15 * t * (c % 2)) * (120 - 20 * c));
  };
  for (int c = 0; c < 4; ++c) {
    qqvclr(colours[c]);
    for (int x = left; x <= right; ++x) qqvdrw(x, curve(c, x), x == left ? 3 : 2);
    for (int x = left; x <= right; x += 37) qqvsym(c + 1, x, curve(c, x), 9);
  }
  qqvclr(plot_rgb(0, 0, 0));
  qqvdrw(left, top, 3);
  qqvdrw(right, top, 2);
  qqvdrw(right, bottom, 2);
  qqvdrw(left, bottom, 2);
  qqvdrw(left, top, 2);
  for (int x = left; x <= right; x += 74) qqvlin(x, bottom, x, bottom + 8);
  for (int y = top; y <= bottom; y += 50) qqvlin(left - 8, y, left, y);
  qqvdrw(0, 0, 3);
}

// The plot as rows of red, green and blue bytes.
inline std::vector<uint8_t> standard_plot_rgb() {
  draw_standard_plot();
  std::vector<uint8_t> px(static_cast<size_t>(kPlotWidth) * kPlotHeight * 3);
  qqvrdr(px.data(), 0, 0, -kPlotWidth, kPlotHeight);
  return px;
}

}  // namespace bench
