// The standard plot picture of the codec benchmarks: an 853 x 603 white
// true-colour raster with a grid, filled bars, four curves with symbols and
// a frame with ticks, drawn through the exported routines as a caller
// would. Fewer than 256 colours. The same plot scales to any size, and its
// geometry goes through a painter so that a peer library draws the same
// picture.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tordll.h"

namespace bench {

inline constexpr int kPlotWidth = 853, kPlotHeight = 603;

inline int plot_rgb(int r, int g, int b) { return 0x01000000 | r | g << 8 | b << 16; }

// The plot's primitives, at w x h pixels, in drawing order. A painter has
// colour(r, g, b), line(x0, y0, x1, y1), bar(x0, y0, x1, y1, r, g, b),
// polyline(xs, ys, n) and symbol(kind, x, y, size), all in pixels.
template <class Painter>
void paint_standard_plot(Painter& p, int w = kPlotWidth, int h = kPlotHeight) {
  auto X = [w](int64_t x) { return static_cast<int>(x * w / kPlotWidth); };
  auto Y = [h](int64_t y) { return static_cast<int>(y * h / kPlotHeight); };
  const int left = 80, top = 40, right = 820, bottom = 540;
  p.colour(225, 225, 225);
  for (int x = left; x <= right; x += 74) p.line(X(x), Y(top), X(x), Y(bottom));
  for (int y = top; y <= bottom; y += 50) p.line(X(left), Y(y), X(right), Y(y));
  for (int k = 0; k < 12; ++k) {
    const int x0 = left + 20 + k * 60, height = 40 + (k * 37) % 180;
    p.bar(X(x0), Y(bottom - height), X(x0 + 30), Y(bottom) - 1, 120 + k * 10, 170, 240 - k * 12);
  }
  const int colours[4][3] = {{200, 30, 30}, {30, 120, 30}, {30, 60, 200}, {160, 60, 160}};
  // One curve point per pixel column; x in the plot's own 853-wide frame.
  auto curve = [](int c, double x) {
    const double t = (x - 80) / 740.0 * 4.0 * 3.14159265358979;
    return static_cast<int>(290 - std::sin(t + c) * std::exp(-0.15 * t * (c % 2)) * (120 - 20 * c));
  };
  std::vector<int> xs, ys;
  for (int c = 0; c < 4; ++c) {
    p.colour(colours[c][0], colours[c][1], colours[c][2]);
    xs.clear(), ys.clear();
    for (int x = X(left); x <= X(right); ++x) {
      xs.push_back(x);
      ys.push_back(Y(curve(c, w == kPlotWidth ? x : x * double(kPlotWidth) / w)));
    }
    p.polyline(xs.data(), ys.data(), static_cast<int>(xs.size()));
    for (int x = left; x <= right; x += 37) p.symbol(c + 1, X(x), Y(curve(c, x)), X(9) > 9 ? X(9) : 9);
  }
  p.colour(0, 0, 0);
  const int fx[5] = {X(left), X(right), X(right), X(left), X(left)}, fy[5] = {Y(top), Y(top), Y(bottom), Y(bottom), Y(top)};
  p.polyline(fx, fy, 5);
  for (int x = left; x <= right; x += 74) p.line(X(x), Y(bottom), X(x), Y(bottom + 8));
  for (int y = top; y <= bottom; y += 50) p.line(X(left - 8), Y(y), X(left), Y(y));
}

// Our painter: the raster device's exported routines.
struct RasterPainter {
  void colour(int r, int g, int b) { qqvclr(plot_rgb(r, g, b)); }
  void line(int x0, int y0, int x1, int y1) { qqvlin(x0, y0, x1, y1); }
  void bar(int x0, int y0, int x1, int y1, int r, int g, int b) { qqvfll(x0, y0, x1, y1, plot_rgb(r, g, b)); }
  void polyline(const int* xs, const int* ys, int n) {
    for (int i = 0; i < n; ++i) qqvdrw(xs[i], ys[i], i == 0 ? 3 : 2);
  }
  void symbol(int kind, int x, int y, int size) { qqvsym(kind, x, y, size); }
};

// Opens the raster (closing any earlier one) and draws the plot into it.
inline void draw_standard_plot(int w = kPlotWidth, int h = kPlotHeight) {
  qqvfin();
  int status = 1;  // white background
  qqvini(-2970, 2100, &w, &h, 1, &status);
  std::vector<int> table(256);
  for (int i = 0; i < 256; ++i) table[i] = (i * 7 % 256) * 65536 + (i * 13 % 256) * 256 + (i * 29 % 256);
  qqvvlt(1, table.data());
  RasterPainter p;
  paint_standard_plot(p, w, h);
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
