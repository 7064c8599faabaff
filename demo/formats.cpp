// Demo piece: a coloured 3-D surface written as a PLY mesh, the way a
// plotting caller hands a shaded surface to 3-D viewers and printers; and a
// small plot written as a Windows metafile with the placeable header.
#include <cmath>
#include <string>

#include "demo.h"
#include "tordll.h"

namespace {

// A damped ripple over [-1, 1]^2, coloured from blue (low) to red (high).
void surface(float u, float v, float* x, float* y, float* z, float* r, float* g, float* b) {
  const float d = std::sqrt(u * u + v * v);
  *x = u;
  *y = v;
  *z = 0.35f * std::cos(9.0f * d) * std::exp(-2.0f * d);
  const float t = (*z + 0.35f) / 0.7f;
  *r = t;
  *g = 0.3f + 0.5f * (1.0f - std::fabs(2.0f * t - 1.0f));
  *b = 1.0f - t;
}

void ply_surface(const std::string& out_dir) {
  const int cells = 60;
  int status = 0, four = 4;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      float x[4], y[4], z[4], r[4], g[4], b[4];
      const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
      for (int k = 0; k < 4; ++k)
        surface(-1.0f + 2.0f * (i + di[k]) / cells, -1.0f + 2.0f * (j + dj[k]) / cells, &x[k], &y[k], &z[k], &r[k],
                &g[k], &b[k]);
      qqply1(x, y, z, r, g, b, &four, &status);
      if (status != 0) break;
    }
  const std::string name = "ripple.ply";
  int mode = 0;
  qqply2(demo::path(out_dir, name).c_str(), "ripple surface", &mode, &status);
  if (status == 0) {
    demo::progress(name + ": 3721 vertices, 3600 coloured quadrilaterals");
    demo::gallery_file(name, "PLY mesh of a coloured ripple surface (ASCII PLY 1.0, shared corners merged)");
  } else {
    demo::progress(name + ": cannot be written");
  }
}

// A plot in metafile units (y downwards): frame, grid, bars, a filled
// area, two curves of different widths and a title in a system font.
void metafile_plot(const std::string& out_dir) {
  const std::string name = "plot.wmf";
  const int w = 1000, h = 700;
  int status = 0;
  if (qqwmf1b(demo::path(out_dir, name).c_str(), w, h, 1, &status) != 0 || status != 0) {
    demo::progress(name + ": cannot be written, status " + std::to_string(status));
    return;
  }
  const int left = 90, top = 80, right = 960, bottom = 620;
  auto px = [&](double x) { return left + static_cast<int>(std::lround((right - left) * x / 10.0)); };
  auto py = [&](double y) { return bottom - static_cast<int>(std::lround((bottom - top) * (y + 1.2) / 2.4)); };
  qqwmf5(0, 0, w, h, 255, 255, 255);
  qqwmf3(215, 215, 215);
  for (int i = 1; i < 6; ++i) {
    qqwmf4(left, top + (bottom - top) * i / 6, 3);
    qqwmf4(right, top + (bottom - top) * i / 6, 2);
  }
  for (int i = 0; i < 10; ++i) {
    const double v = 0.9 * std::sin(0.7 * i + 0.5);
    const int y0 = py(0), y1 = py(v);
    qqwmf5(px(i + 0.3), std::min(y0, y1), px(0.4) - left, std::abs(y1 - y0), 120 + 12 * i, 170, 235 - 12 * i);
  }
  // The area under a damped wave, as one polygon.
  qqwmf3(230, 120, 40);
  const int n = 81;
  qqwmf6(n + 2, 0, 1);
  for (int i = 0; i < n; ++i) {
    const double x = 10.0 * i / (n - 1);
    qqwmf6(px(x), py(0.8 * std::exp(-0.25 * x) * std::cos(2 * x)), 0);
  }
  qqwmf6(px(10), py(0), 0);
  qqwmf6(px(0), py(0), 0);
  qqwmf6(0, 0, 9);
  qqwmf31(20, 60, 180, 5);
  for (int i = 0; i <= 200; ++i) {
    const double x = 10.0 * i / 200;
    qqwmf4(px(x), py(std::sin(x)), i == 0 ? 3 : 2);
  }
  qqwmf31(0, 0, 0, 3);
  qqwmf4(left, top, 3);
  qqwmf4(left, bottom, 2);
  qqwmf4(right, bottom, 2);
  for (int i = 0; i <= 10; ++i) {
    qqwmf4(px(i), bottom, 3);
    qqwmf4(px(i), bottom + 12, 2);
  }
  // The title, in a system font through the window device's text routines.
  int widths[233] = {}, charset = 0;
  qqwfnt("Arial Bold", -30, 0, widths, &charset);  // em height: viewers agree on it
  if (charset == 0) {
    const char* title = "A plot as a Windows metafile";
    int tw = 0;
    for (const char* c = title; *c; ++c) tw += widths[*c - 32];
    int x10 = (w * 10 - tw) / 2;
    for (const char* c = title; *c; ++c) {
      qqwcha(*c, x10 / 10, 20, 0);
      x10 += widths[*c - 32];
    }
  }
  qqwmf2();
  demo::progress(name + ": placeable metafile of " + std::to_string(w) + " x " + std::to_string(h) + " units");
  demo::gallery_file(name, "a plot as a Windows metafile with the placeable header (pens, fills, a polygon, text)");
}

void formats_piece(const std::string& out_dir) {
  ply_surface(out_dir);
  metafile_plot(out_dir);
}

demo::Register piece(80, "formats: PLY surface, metafile plot", formats_piece);

}  // namespace
