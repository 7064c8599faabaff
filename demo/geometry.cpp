// Demo piece: the plot geometry services at work, as the plotting caller
// uses them: contour lines over scattered samples triangulated by qqdlau,
// evenly spaced streamlines seeded through the seed grid (qqseed1 to
// qqseed4), and a surface drawn with the painter's method from the
// depth-sorted polygon store (qqsini, qqsput, qqsget).
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "demo.h"
#include "tordll.h"

namespace {

constexpr int kRaster = 101;  // device code of the raster device

int rgb(int r, int g, int b) { return 0x01000000 | r | g << 8 | b << 16; }

void set_option(int option, int value) { qqwwid(option, &value, 1); }
void line_width(int w) { set_option(26, w); }
void antialias(bool on) { set_option(34, on ? 2 : 1); }

// A blue-to-red ramp for a value in [0, 1].
int ramp(double t) {
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const int r = static_cast<int>(255 * std::min(1.0, 1.8 * t));
  const int g = static_cast<int>(60 + 170 * std::sin(3.14159 * t));
  const int b = static_cast<int>(255 * std::min(1.0, 1.8 * (1 - t)));
  return rgb(r, g, b);
}

// ASCII text in a BDF font, from (x, y) on the baseline.
struct Label {
  int family, size;
  int widths[233] = {};
  Label(int f, int s) : family(f), size(s) {}
  bool select() {
    int status = 0;
    qqbdf1(&family, &size, widths, &status);
    return status == 0;
  }
  float width(const std::string& text) {
    if (!select()) return 0;
    float w = 0;
    for (unsigned char c : text) w += c >= 32 && c < 127 ? widths[c - 32] / 10.0f : 0;
    return w;
  }
  void draw(const std::string& text, float x, float y) {
    if (!select()) return;
    int angle = 0;
    for (unsigned char ch : text) {
      int c = ch, ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y)), device = kRaster;
      qqbdf2(&c, &ix, &iy, &angle, &device, 0);
      x += c >= 32 && c < 127 ? widths[c - 32] / 10.0f : 0;
    }
  }
  void centred(const std::string& text, float x, float y) { draw(text, x - width(text) / 2, y); }
};

bool open_picture(int* w, int* h) {
  int status = 1;  // white background
  qqvini(-2970, 2100, w, h, 0, &status);
  if (status != 0) demo::progress("geometry: no memory for the picture");
  return status == 0;
}

void save_png(const std::string& out_dir, const std::string& name, int w, int h, const std::string& caption) {
  int device = -kRaster, order = 1, pw = w, ph = -h, count = 0, status = 0;
  qqppng(const_cast<char*>(demo::path(out_dir, name).c_str()), &device, &order, &pw, &ph, nullptr, &count, &status);
  demo::progress(name + ": status " + std::to_string(status));
  if (status == 0) demo::gallery_file(name, caption);
}

void frame_box(int l, int t, int r, int b) {
  qqvclr(rgb(0, 0, 0));
  line_width(1);
  qqvdrw(l, t, 3);
  qqvdrw(r, t, 2);
  qqvdrw(r, b, 2);
  qqvdrw(l, b, 2);
  qqvdrw(l, t, 2);
  qqvdrw(0, 0, 3);
}

// ---- Contours over scattered samples --------------------------------------

double field(double x, double y) {
  return std::exp(-3 * ((x - 0.35) * (x - 0.35) + (y - 0.3) * (y - 0.3))) -
         0.8 * std::exp(-4 * ((x + 0.4) * (x + 0.4) + (y + 0.35) * (y + 0.35))) + 0.25 * x * y;
}

void contours(const std::string& out_dir) {
  int w = 0, h = 0;
  if (!open_picture(&w, &h)) return;
  const int n = 600;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> x(n + 3), y(n + 3), z(n);
  for (int i = 0; i < n; ++i) {
    x[i] = u(rng);
    y[i] = u(rng);
    z[i] = static_cast<float>(field(x[i], y[i]));
  }
  std::vector<int> t1(2 * n + 1), t2(t1.size()), t3(t1.size());
  int ntri = 0, status = 0;
  qqdlau(x.data(), y.data(), n, t1.data(), t2.data(), t3.data(), 2 * n + 1, &ntri, &status);
  demo::progress("contours: " + std::to_string(n) + " samples, " + std::to_string(ntri) + " triangles, status " +
                 std::to_string(status));
  if (status != 0) {
    qqvfin();
    return;
  }
  // The plot square: 520 pixels wide, legend of levels on the right.
  const int left = 60, top = 50, side = 500;
  auto px = [&](float v) { return static_cast<float>(left + (v + 1) * side / 2); };
  auto py = [&](float v) { return static_cast<float>(top + (1 - v) * side / 2); };
  // The triangulation, faint, under the contours.
  qqvclr(rgb(215, 215, 215));
  for (int t = 0; t < ntri; ++t) {
    const int vs[3] = {t1[t] - 1, t2[t] - 1, t3[t] - 1};
    for (int q = 0; q < 3; ++q) {
      const int a = vs[q], b = vs[(q + 1) % 3];
      qqvlin(static_cast<int>(px(x[a])), static_cast<int>(py(y[a])), static_cast<int>(px(x[b])),
             static_cast<int>(py(y[b])));
    }
  }
  // Contour levels: each triangle's crossing segment, by linear
  // interpolation along its edges.
  const int levels = 13;
  const double lo = -0.9, hi = 1.0;
  antialias(true);
  line_width(2);
  for (int k = 0; k < levels; ++k) {
    const double level = lo + (hi - lo) * (k + 0.5) / levels;
    qqvclr(ramp(static_cast<double>(k) / (levels - 1)));
    for (int t = 0; t < ntri; ++t) {
      const int vs[3] = {t1[t] - 1, t2[t] - 1, t3[t] - 1};
      float cx[2], cy[2];
      int found = 0;
      for (int q = 0; q < 3 && found < 2; ++q) {
        const int a = vs[q], b = vs[(q + 1) % 3];
        const double za = z[a], zb = z[b];
        if ((za < level) == (zb < level)) continue;
        const double s = (level - za) / (zb - za);
        cx[found] = px(static_cast<float>(x[a] + s * (x[b] - x[a])));
        cy[found] = py(static_cast<float>(y[a] + s * (y[b] - y[a])));
        ++found;
      }
      if (found == 2) {
        qqvdrw(static_cast<int>(std::lround(cx[0])), static_cast<int>(std::lround(cy[0])), 3);
        qqvdrw(static_cast<int>(std::lround(cx[1])), static_cast<int>(std::lround(cy[1])), 2);
      }
    }
    qqvdrw(0, 0, 3);
  }
  line_width(1);
  antialias(false);
  qqvclr(rgb(60, 60, 60));
  for (int i = 0; i < n; ++i) qqvsym(21, static_cast<int>(px(x[i])), static_cast<int>(py(y[i])), 3);
  frame_box(left, top, left + side, top + side);
  Label title(2, 14), small(3, 10);
  title.centred("Contours of 600 scattered samples (Delaunay triangles)", 426, 32);
  // Legend of the levels.
  small.draw("level", 600, 80);
  for (int k = 0; k < levels; ++k) {
    const double level = lo + (hi - lo) * (k + 0.5) / levels;
    const int yk = 100 + (levels - 1 - k) * 30;
    line_width(3);
    qqvclr(ramp(static_cast<double>(k) / (levels - 1)));
    qqvlin(600, yk, 640, yk);
    line_width(1);
    char text[32];
    const int hundredths = static_cast<int>(std::lround(level * 100));
    const int whole = std::abs(hundredths) / 100, frac = std::abs(hundredths) % 100;
    std::string s = (hundredths < 0 ? "-" : " ") + std::to_string(whole) + "." + (frac < 10 ? "0" : "") +
                    std::to_string(frac);
    std::copy(s.begin(), s.end(), text);
    text[s.size()] = 0;
    qqvclr(rgb(0, 0, 0));
    small.draw(text, 655, static_cast<float>(yk + 4));
  }
  save_png(out_dir, "contours.png", w, h, "contour lines over 600 scattered samples triangulated by qqdlau");
  qqvfin();
}

// ---- Evenly spaced streamlines ---------------------------------------------

// A uniform stream past two opposite vortices, over [0, 4] x [0, 3].
void velocity(double x, double y, double* vx, double* vy) {
  *vx = 0.6;
  *vy = 0.15;
  const double cs[2][3] = {{1.3, 1.6, 1.0}, {2.8, 1.3, -0.8}};
  for (const auto& c : cs) {
    const double dx = x - c[0], dy = y - c[1], r2 = dx * dx + dy * dy + 0.05;
    *vx += -c[2] * dy / r2;
    *vy += c[2] * dx / r2;
  }
}

struct Streamlines {
  static constexpr float kXmax = 4, kYmax = 3, kSep = 0.11f;
  static constexpr int kHalf = 900;  // points per half line at most
  int left = 60, top = 40;
  float scale = 183;
  int lines = 0, points = 0;
  std::vector<float> last_xs, last_ys;  // the line added last

  int px(float x) const { return static_cast<int>(std::lround(left + x * scale)); }
  int py(float y) const { return static_cast<int>(std::lround(top + (kYmax - y) * scale)); }

  bool free_at(float x, float y, float factor) const {
    float fx = x, fy = y, fz = 0, f = factor;
    int status = 1;
    qqseed3(&fx, &fy, &fz, &f, &status);
    return status == 0;
  }

  // One half of a streamline from the seed, forward (dir 1) or backward
  // (dir -1), by midpoint steps of a quarter of the separation; ends where
  // it leaves the domain, comes closer than half the separation to another
  // line, stalls, or closes on itself.
  void half(float x0, float y0, int dir, std::vector<float>& xs, std::vector<float>& ys) const {
    const double h = kSep / 4;
    double x = x0, y = y0;
    for (int step = 0; step < kHalf; ++step) {
      double vx, vy;
      velocity(x, y, &vx, &vy);
      double s = std::hypot(vx, vy);
      if (s < 1e-6) return;
      const double mx = x + dir * 0.5 * h * vx / s, my = y + dir * 0.5 * h * vy / s;
      velocity(mx, my, &vx, &vy);
      s = std::hypot(vx, vy);
      if (s < 1e-6) return;
      x += dir * h * vx / s;
      y += dir * h * vy / s;
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      if (!free_at(fx, fy, 0.5f)) return;
      // Closed orbits around a vortex: stop when the line comes back near
      // its own earlier points.
      for (size_t i = 0; i + 8 < xs.size(); i += 2)
        if (std::hypot(xs[i] - fx, ys[i] - fy) < 0.5 * kSep) return;
      if (dir < 0 && std::hypot(x0 - fx, y0 - fy) < 0.5 * kSep && step > 8) return;
      xs.push_back(fx);
      ys.push_back(fy);
    }
  }

  // Integrates a line through the seed, draws it and hands it to the grid.
  bool add(float x, float y, int first) {
    std::vector<float> bx, by, fx{x}, fy{y};
    half(x, y, -1, bx, by);
    half(x, y, 1, fx, fy);
    // Packed as the backward half reversed, then the forward half.
    std::vector<float> xs(bx.rbegin(), bx.rend()), ys(by.rbegin(), by.rend());
    xs.insert(xs.end(), fx.begin(), fx.end());
    ys.insert(ys.end(), fy.begin(), fy.end());
    if (xs.size() < 6) return false;
    last_xs = xs;
    last_ys = ys;
    double vx, vy;
    velocity(x, y, &vx, &vy);
    // Coloured by the speed at the seed, slow blue to fast red, dark enough
    // to read on white.
    const double t = std::min(1.0, std::hypot(vx, vy) / 2.0);
    qqvclr(rgb(static_cast<int>(30 + 190 * t), 50, static_cast<int>(190 - 160 * t)));
    for (size_t i = 0; i < xs.size(); ++i) qqvdrw(px(xs[i]), py(ys[i]), i == 0 ? 3 : 2);
    qqvdrw(0, 0, 3);
    // An arrow head in the middle shows the direction.
    const size_t m = xs.size() / 2;
    if (m + 1 < xs.size()) {
      const float dx = xs[m + 1] - xs[m], dy = ys[m + 1] - ys[m], d = std::hypot(dx, dy);
      if (d > 0) {
        const float ux = dx / d, uy = dy / d, a = 0.045f;
        float ax[3] = {static_cast<float>(px(xs[m] + ux * a)), static_cast<float>(px(xs[m] - ux * a - uy * a * 0.6f)),
                       static_cast<float>(px(xs[m] - ux * a + uy * a * 0.6f))};
        float ay[3] = {static_cast<float>(py(ys[m] + uy * a)), static_cast<float>(py(ys[m] - uy * a + ux * a * 0.6f)),
                       static_cast<float>(py(ys[m] - uy * a - ux * a * 0.6f))};
        int three = 3, status = 0;
        qqvpol(ax, ay, &three, &status);
      }
    }
    int n1 = static_cast<int>(bx.size()), n2 = static_cast<int>(fx.size()), status = 0;
    std::vector<float> zs(xs.size(), 0.0f);
    qqseed4(xs.data(), ys.data(), zs.data(), &n1, &n2, &first, &status);
    ++lines;
    points += n1 + n2;
    return status == 0;
  }

  // Tries seeds one separation to either side of every point of a line.
  void seeds_beside(const std::vector<float>& xs, const std::vector<float>& ys) {
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      const float dx = xs[i + 1] - xs[i], dy = ys[i + 1] - ys[i], d = std::hypot(dx, dy);
      if (d <= 0) continue;
      for (int side : {-1, 1}) {
        const float sx = xs[i] - side * dy / d * kSep, sy = ys[i] + side * dx / d * kSep;
        if (free_at(sx, sy, 0.95f)) add(sx, sy, 1);
      }
    }
  }

  void run() {
    float xmin = 0, xmax = kXmax, ymin = 0, ymax = kYmax, zmin = 0, zmax = 1, d = kSep;
    int dimension = 2, mode = 0, status = 0;
    qqseed1(&xmin, &xmax, &ymin, &ymax, &zmin, &zmax, &d, &dimension, &mode, &status);
    if (status != 0) {
      demo::progress("streamlines: no memory for the seed grid");
      return;
    }
    // The first line, through the middle; its seeds are tried here, the
    // rest come back from the grid's queue one line at a time.
    add(2.0f, 0.4f, 0);
    const std::vector<float> first_xs = last_xs, first_ys = last_ys;
    seeds_beside(first_xs, first_ys);
    std::vector<float> xs(2 * kHalf + 2), ys(xs.size()), zs(xs.size());
    int n1 = 0, n2 = 0;
    for (;;) {
      status = 0;
      if (qqseed2(xs.data(), ys.data(), zs.data(), &n1, &n2, &status) != 0 || status != 0) break;
      seeds_beside(std::vector<float>(xs.begin(), xs.begin() + n1 + n2),
                   std::vector<float>(ys.begin(), ys.begin() + n1 + n2));
    }
    mode = 1;
    qqseed1(&xmin, &xmax, &ymin, &ymax, &zmin, &zmax, &d, &dimension, &mode, &status);
  }
};

void streamlines(const std::string& out_dir) {
  int w = 0, h = 0;
  if (!open_picture(&w, &h)) return;
  Streamlines s;
  antialias(true);
  s.run();
  antialias(false);
  qqvclr(rgb(0, 0, 0));
  qqvsym(21, s.px(1.3f), s.py(1.6f), 7);
  qqvsym(21, s.px(2.8f), s.py(1.3f), 7);
  frame_box(s.left, s.top, s.px(Streamlines::kXmax), s.py(0));
  Label title(2, 14);
  qqvclr(rgb(0, 0, 0));
  title.centred("Evenly spaced streamlines past two vortices (seed grid)", 426, 28);
  demo::progress("streamlines: " + std::to_string(s.lines) + " lines, " + std::to_string(s.points) + " points");
  save_png(out_dir, "streamlines.png", w, h,
           "evenly spaced streamlines seeded with the seed grid (qqseed1 to qqseed4)");
  qqvfin();
}

// ---- Painter's method with the depth-sorted polygon store -----------------

double hill(double x, double y) {
  const double r = std::sqrt(x * x + y * y);
  return 0.45 * std::cos(6 * r) * std::exp(-1.6 * r) + 0.12 * std::sin(3 * x);
}

void painter(const std::string& out_dir) {
  int w = 0, h = 0;
  if (!open_picture(&w, &h)) return;
  int io = 4;
  qqsini(0, 0, &io);
  if (io != 0) {
    demo::progress("painter: no memory for the polygon store");
    qqvfin();
    return;
  }
  // A view from above the front corner: the key is the distance from the
  // viewer, so that the store hands back the farthest polygon first.
  const double az = 0.6, el = 0.55, ca = std::cos(az), sa = std::sin(az), ce = std::cos(el), se = std::sin(el);
  auto project = [&](double x, double y, double z, float* sx, float* sy, float* depth) {
    const double xr = ca * x - sa * y, yr = sa * x + ca * y;
    *sx = static_cast<float>(426 + 250 * xr);
    *sy = static_cast<float>(330 - 250 * (ce * z + se * yr));
    *depth = static_cast<float>(ce * yr - se * z);
  };
  const int n = 36;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float xs[4], ys[4], key = 0;
      double zsum = 0;
      const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
      for (int k = 0; k < 4; ++k) {
        const double x = -1 + 2.0 * (i + di[k]) / n, y = -1 + 2.0 * (j + dj[k]) / n, z = hill(x, y);
        float d = 0;
        project(x, y, z, &xs[k], &ys[k], &d);
        key += d / 4;
        zsum += z / 4;
      }
      qqsput(xs, ys, &key, static_cast<float>(zsum), &io);
      if (io != 0) break;
    }
  int count = 0;
  qqsini(2, 0, &io);
  qqsini(3, 0, &count);
  demo::progress("painter: " + std::to_string(count) + " polygons sorted by depth");
  line_width(1);
  for (int k = 0; k < count; ++k) {
    float xs[12], ys[12], value = 0;
    int m = 0, status = 0;
    qqsget(xs, ys, k, &value, &m);
    if (m < 3) continue;
    qqvclr(ramp((value + 0.45) / 0.95));
    qqvpol(xs, ys, &m, &status);
    qqvclr(rgb(30, 30, 50));
    for (int q = 0; q <= m; ++q)
      qqvdrw(static_cast<int>(std::lround(xs[q % m])), static_cast<int>(std::lround(ys[q % m])), q == 0 ? 3 : 2);
    qqvdrw(0, 0, 3);
  }
  qqsini(1, 0, &io);
  Label title(2, 14);
  qqvclr(rgb(0, 0, 0));
  title.centred("Surface by the painter's method (depth-sorted polygon store)", 426, 32);
  save_png(out_dir, "painter.png", w, h, "surface of 1296 quadrilaterals drawn far to near from the depth-sorted polygon store");
  qqvfin();
}

void geometry_demo(const std::string& out_dir) {
  contours(out_dir);
  streamlines(out_dir);
  painter(out_dir);
}

demo::Register piece(35, "geometry: contours, streamlines, painter's method", geometry_demo);

}  // namespace
