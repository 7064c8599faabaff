// Demo piece: a first plot drawn into the raster device the way the
// plotting caller does it (axes with ticks, curves, marker symbols, a
// filled area and a triangle), with tick labels and a legend in a BDF
// font, saved as a "!Bitmap" snapshot and as PNG.
#include <cmath>
#include <string>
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

// ASCII text in a BDF font on the raster device (code 101), from (x, y) on
// the baseline; `align` 0 left, 1 centred, 2 right.
struct Label {
  int family, size;
  int widths[233] = {};
  Label(int f, int s) : family(f), size(s) {}
  bool select() {
    int status = 0;
    qqbdf1(&family, &size, widths, &status);
    return status == 0;
  }
  void draw(const std::string& text, float x, float y, int align = 0) {
    if (!select()) return;
    float w = 0;
    for (unsigned char c : text) w += c >= 32 && c < 127 ? widths[c - 32] / 10.0f : 0;
    x -= align * w / 2;
    int angle = 0;
    for (unsigned char ch : text) {
      int c = ch, ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y)), device = 101;
      qqbdf2(&c, &ix, &iy, &angle, &device, 0);
      x += c >= 32 && c < 127 ? widths[c - 32] / 10.0f : 0;
    }
  }
};

// A number with one decimal at most ("-1.5", "0", "2").
std::string number(double v) {
  const long tenths = std::lround(v * 10);
  std::string s = std::to_string(std::labs(tenths) / 10);
  if (tenths % 10 != 0) s += "." + std::to_string(std::labs(tenths) % 10);
  return (tenths < 0 ? "-" : "") + s;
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
  Label ticks(3, 10);
  // x: a tick per unit, labelled; y: a tick per half unit.
  for (int i = 0; i <= 10; ++i) {
    const int x = f.px(f.x0 + (f.x1 - f.x0) * i / 10);
    qqvclr(rgb(0, 0, 0));
    qqvlin(x, f.bottom, x, f.bottom + (i % 5 == 0 ? 10 : 6));
    ticks.draw(number(f.x0 + (f.x1 - f.x0) * i / 10), static_cast<float>(x), static_cast<float>(f.bottom + 24), 1);
  }
  const int ny = static_cast<int>(std::lround((f.y1 - f.y0) / 0.5));
  for (int i = 0; i <= ny; ++i) {
    const double v = f.y0 + 0.5 * i;
    const int y = f.py(v);
    qqvclr(rgb(0, 0, 0));
    qqvlin(f.left, y, f.left - (i % 2 == 1 ? 10 : 6), y);
    ticks.draw(number(v), static_cast<float>(f.left - 14), static_cast<float>(y + 4), 2);
    // A light grid.
    if (i > 0) {
      qqvclr(rgb(220, 220, 220));
      qqvlin(f.left + 1, y, f.right, y);
    }
  }
  Label title(2, 14);
  qqvclr(rgb(0, 0, 0));
  title.draw("x", static_cast<float>((f.left + f.right) / 2), static_cast<float>(f.bottom + 46), 1);
  title.draw("Curves, symbols and a filled area on the raster device", static_cast<float>((f.left + f.right) / 2),
             static_cast<float>(f.top - 16), 1);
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
  const Frame f{70, 50, 640, 530, 0.0, 10.0, -1.5, 1.5};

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

  // Data points with markers: the filled symbols on the sine, a row of
  // the outline symbols along the top.
  line_style(1, 2, 2);
  for (int i = 0; i < 12; ++i) {
    const double x = 0.4 + i * 0.8;
    qqvclr(rgb(200, 90, 0));
    qqvsym(16 + i % 6, f.px(x), f.py(std::sin(x)), 12);
    qqvclr(rgb(0, 0, 0));
    qqvsym(i % 16, f.px(x), f.py(1.3), 12);
  }

  // The legend, right of the plot: a sample of each curve with its width,
  // the markers, the filled area and a filled triangle.
  Label text(3, 10);
  const int lx = 660, ly = 80, step = 30;
  qqvfll(lx - 8, ly - 22, 848, ly + 6 * step + 20, rgb(250, 250, 235));
  struct Entry {
    int colour, width, cap, join;
    const char* label;
  };
  const Entry entries[] = {{kRed, 1, 2, 2, "sin x"},
                           {rgb(0, 140, 0), 4, 1, 1, "0.9 cos 1.3x"},
                           {rgb(0, 0, 200), 8, 2, 0, "0.5 sin 3x - 0.4"},
                           {rgb(120, 0, 160), 2, 0, 2, "damped wave"}};
  for (int i = 0; i < 4; ++i) {
    const int y = ly + i * step;
    qqvclr(entries[i].colour);
    line_style(entries[i].width, entries[i].cap, entries[i].join);
    qqvdrw(lx + 4, y, 3);
    qqvdrw(lx + 44, y, 2);
    qqvdrw(0, 0, 3);
    qqvclr(rgb(0, 0, 0));
    text.draw(entries[i].label, lx + 56, static_cast<float>(y + 4));
  }
  line_style(1, 2, 2);
  int y = ly + 4 * step;
  qqvclr(rgb(200, 90, 0));
  qqvsym(17, lx + 24, y, 12);
  qqvclr(rgb(0, 0, 0));
  text.draw("samples of sin x", lx + 56, static_cast<float>(y + 4));
  y += step;
  qqvfll(lx + 6, y - 8, lx + 42, y + 8, rgb(190, 215, 255));
  qqvclr(rgb(0, 0, 0));
  text.draw("area under the wave", lx + 56, static_cast<float>(y + 4));
  y += step;
  int tx[] = {lx + 10, lx + 38, lx + 24}, ty[] = {y + 9, y + 9, y - 10};
  qqvftr(tx, ty, rgb(255, 160, 0));
  qqvclr(rgb(0, 120, 120));
  qqvsym(21, lx + 24, y + 2, 8);
  qqvclr(rgb(0, 0, 0));
  text.draw("triangle and disc", lx + 56, static_cast<float>(y + 4));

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
