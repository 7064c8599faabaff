// Demo piece: a plot drawn on a graphics window (axes, curves of several
// widths, marker symbols, a filled polygon, pixels set through direct pixel
// access) and the window's picture saved as PNG. The window is made with
// buffer mode 3 (a backing bitmap, never shown) and ended without a pause,
// so the piece never waits for input.
#include <cmath>
#include <string>

#include "demo.h"
#include "tordll.h"

namespace {

int rgb(int r, int g, int b) { return 0x01000000 | r | g << 8 | b << 16; }

void width(int w) { qqwwid(26, &w, 1); }

void window_plot(const std::string& out_dir) {
  int page_w = 3000, page_h = 2100, size_mode = 1, x = 0, y = 0, w = 640, h = 448, depth = 0;
  int client_w = 0, buffer = 3, options = 2;  // buffer mode 3, white background
  char resolution = 0;
  qqwini(74, &page_w, &page_h, &size_mode, &x, &y, &w, &h, &depth, &resolution, &client_w, &buffer, &options);
  const int cw = client_w, ch = buffer;
  if (cw <= 0 || ch <= 0) {
    demo::progress("window: no window");
    qqwfree();
    return;
  }
  const int left = 60, top = 30, right = cw - 30, bottom = ch - 50;
  qqwclr(rgb(0, 0, 0));
  width(2);
  qqwdrw(left, top, 3);
  qqwdrw(left, bottom, 2);
  qqwdrw(right, bottom, 2);
  width(1);
  for (int i = 0; i <= 10; ++i) {
    const int tx = left + (right - left) * i / 10;
    qqwdrw(tx, bottom, 3);
    qqwdrw(tx, bottom + (i % 5 == 0 ? 10 : 5), 2);
  }
  // A filled band under the first curve.
  float xs[202], ys[202];
  int n = 0;
  for (int i = 0; i <= 100; ++i, ++n) {
    xs[n] = static_cast<float>(left + (right - left) * i / 100.0);
    ys[n] = static_cast<float>(bottom - (bottom - top) * (0.25 + 0.2 * std::sin(i * 0.0628 * 2)));
  }
  for (int i = 100; i >= 0; --i, ++n) {
    xs[n] = static_cast<float>(left + (right - left) * i / 100.0);
    ys[n] = static_cast<float>(bottom - 1);
  }
  int status = 0;
  qqwclr(rgb(200, 220, 255));
  qqwpol2(xs, ys, &n, &status);
  const int colours[3] = {rgb(200, 0, 0), rgb(0, 130, 0), rgb(0, 0, 200)};
  for (int c = 0; c < 3; ++c) {
    qqwclr(colours[c]);
    width(1 + 2 * c);
    for (int i = 0; i <= 200; ++i) {
      const double t = i / 200.0;
      const double v = 0.55 + 0.3 * std::sin(t * 6.283 * (c + 1) / 2 + c) * std::exp(-t * c);
      qqwdrw(left + static_cast<int>(t * (right - left)), bottom - static_cast<int>(v * (bottom - top)), i ? 2 : 3);
    }
    qqwdrw(0, 0, 999);
    width(1);
    for (int i = 0; i <= 10; ++i) {
      const double t = i / 10.0;
      const double v = 0.55 + 0.3 * std::sin(t * 6.283 * (c + 1) / 2 + c) * std::exp(-t * c);
      qqwsym(c == 0 ? 21 : c == 1 ? 16 : 2, left + static_cast<int>(t * (right - left)),
             bottom - static_cast<int>(v * (bottom - top)), 9);
    }
  }
  // A row of pixels through direct access: a colour ramp under the axis.
  qqwimg(0, &status);
  unsigned char ramp[3 * 512];
  const int span = right - left < 512 ? right - left : 512;
  for (int i = 0; i < span; ++i) {
    ramp[3 * i] = static_cast<unsigned char>(255 * i / span);
    ramp[3 * i + 1] = 80;
    ramp[3 * i + 2] = static_cast<unsigned char>(255 - 255 * i / span);
  }
  for (int r = 0; r < 8; ++r) qqwrow(ramp, left, bottom + 20 + r, -span);
  qqwimg(1, &status);
  int device = -74, order = 0, pw = cw, ph = ch, count = 0;
  const std::string png = demo::path(out_dir, "window_plot.png");
  qqppng(const_cast<char*>(png.c_str()), &device, &order, &pw, &ph, nullptr, &count, &status);
  demo::progress("window_plot.png: status " + std::to_string(status));
  if (status == 0) demo::gallery_file("window_plot.png", "a plot on a graphics window (GDI, backing bitmap), saved as PNG");
  qqwfin(2);
  qqwfree();
}

demo::Register piece(90, "window: plot on a graphics window", window_plot);

}  // namespace
