// Demo piece: a first plot drawn into the raster device the way the
// plotting caller does it (axes with ticks, curves, marker symbols, a
// filled area and a triangle) and saved as a "!Bitmap" snapshot.
#include <cmath>
#include <vector>

#include "demo.h"
#include "tordll.h"

namespace {

constexpr int kRed = 0x010000C0;  // colour values: top byte 1, red in bits 0 to 7
int rgb(int r, int g, int b) { return 0x01000000 | r | g << 8 | b << 16; }

// Line width, cap (0 flat, 1 round, 2 square) and join (0 mitre, 1 round,
// 2 bevel) through the device option routine, options 26, 27 and 28.
void line_style(int width, int cap, int join) {
  qqwwid(26, &width, 1);
  qqwwid(27, &cap, 1);
  qqwwid(28, &join, 1);
}

struct Frame {
  int left, top, right, bottom;
  double x0, x1, y0, y1;
  int px(double x) const { return left + static_cast<int>((x - x0) / (x1 - x0) * (right - left) + 0.5); }
  int py(double y) const { return bottom - static_cast<int>((y - y0) / (y1 - y0) * (bottom - top) + 0.5); }
};

void axes(const Frame& f) {
  qqvclr(rgb(0, 0, 0));
  line_style(2, 2, 0);
  qqvdrw(f.left, f.top, 3);
  qqvdrw(f.left, f.bottom, 2);
  qqvdrw(f.right, f.bottom, 2);
  qqvdrw(0, 0, 3);
  line_style(1, 2, 2);
  for (int i = 0; i <= 10; ++i) {
    const int x = f.left + (f.right - f.left) * i / 10;
    qqvlin(x, f.bottom, x, f.bottom + (i % 5 == 0 ? 10 : 5));
    const int y = f.bottom - (f.bottom - f.top) * i / 10;
    qqvlin(f.left, y, f.left - (i % 5 == 0 ? 10 : 5), y);
  }
  // A light grid.
  qqvclr(rgb(220, 220, 220));
  for (int i = 1; i <= 10; ++i) {
    const int y = f.bottom - (f.bottom - f.top) * i / 10;
    qqvlin(f.left + 1, y, f.right, y);
  }
}

template <class F>
void curve(const Frame& f, F fn, int colour, int width, int cap, int join) {
  qqvclr(colour);
  line_style(width, cap, join);
  const int n = 240;
  for (int i = 0; i <= n; ++i) {
    const double x = f.x0 + (f.x1 - f.x0) * i / n;
    qqvdrw(f.px(x), f.py(fn(x)), i == 0 ? 3 : 2);
  }
  qqvdrw(0, 0, 3);
}

void first_plot(const std::string& out_dir) {
  int w = 0, h = 0, status = 1;  // white background
  qqvini(-2970, 2100, &w, &h, 0, &status);
  if (status != 0) {
    demo::progress("raster: no memory for the picture");
    return;
  }
  std::vector<int> table(256);
  for (int i = 0; i < 256; ++i) table[i] = (255 - i) * 65536 + (i * 3 % 256) * 256 + i;
  table[0] = 0xFFFFFF;
  table[1] = 0x000000;
  qqvvlt(1, table.data());
  const Frame f{90, 50, 800, 540, 0.0, 10.0, -1.2, 1.2};

  // The area under a damped wave, filled first so that lines lie on top.
  std::vector<float> ax, ay;
  for (int i = 0; i <= 100; ++i) {
    const double x = 10.0 * i / 100;
    ax.push_back(static_cast<float>(f.px(x)));
    ay.push_back(static_cast<float>(f.py(0.8 * std::exp(-0.3 * x) * std::sin(2.2 * x))));
  }
  ax.push_back(static_cast<float>(f.px(10)));
  ay.push_back(static_cast<float>(f.py(0)));
  ax.push_back(static_cast<float>(f.px(0)));
  ay.push_back(static_cast<float>(f.py(0)));
  int n = static_cast<int>(ax.size());
  qqvclr(rgb(190, 215, 255));
  qqvpol(ax.data(), ay.data(), &n, &status);

  axes(f);
  curve(f, [](double x) { return std::sin(x); }, kRed, 1, 2, 2);
  curve(f, [](double x) { return 0.9 * std::cos(1.3 * x); }, rgb(0, 140, 0), 4, 1, 1);
  curve(f, [](double x) { return 0.5 * std::sin(3 * x) - 0.4; }, rgb(0, 0, 200), 8, 2, 0);
  curve(f, [](double x) { return 0.8 * std::exp(-0.3 * x) * std::sin(2.2 * x); }, rgb(120, 0, 160), 2, 0, 2);

  // Data points with markers: one symbol family per row.
  line_style(1, 2, 2);
  for (int i = 0; i < 12; ++i) {
    const double x = 0.4 + i * 0.8;
    qqvclr(rgb(200, 90, 0));
    qqvsym(16 + i % 6, f.px(x), f.py(std::sin(x)), 12);
    qqvclr(rgb(0, 0, 0));
    qqvsym(i % 16, f.px(x), f.py(1.1), 12);
  }
  // A legend box with a triangle and a filled disc.
  qqvfll(620, 470, 790, 530, rgb(250, 250, 235));
  int tx[] = {640, 670, 655}, ty[] = {520, 520, 485};
  qqvftr(tx, ty, rgb(255, 160, 0));
  qqvclr(rgb(0, 120, 120));
  qqvsym(21, 720, 500, 40);
  qqvsym(15, 770, 500, 30);

  const std::string name = "first_plot.bitmap";
  qqvfil(demo::path(out_dir, name).c_str(), 0, &status);
  if (status == 0) {
    demo::progress(name + ": 853 x 603 true-colour snapshot");
    demo::gallery_file(name, "first plot on the raster device, saved as a !Bitmap snapshot");
  } else {
    demo::progress(name + ": not written");
  }
  // The same picture as PNG, fetched from the raster device (code 101) in
  // RGB form.
  const std::string png = "first_plot.png";
  int device = -101, order = 1, pw = w, ph = -h, count = 0;
  status = 0;
  qqppng(const_cast<char*>(demo::path(out_dir, png).c_str()), &device, &order, &pw, &ph, nullptr, &count, &status);
  demo::progress(png + ": status " + std::to_string(status));
  if (status == 0) demo::gallery_file(png, "first plot on the raster device: axes, curves, symbols, filled area");
  qqvfin();
}

demo::Register piece(10, "raster: first plot", first_plot);

}  // namespace
