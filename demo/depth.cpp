// Demo piece: a shaded surface drawn with the depth buffer, with its mesh
// lines depth-tested over it and a translucent water level laid over it
// as a depth-tested blended group; then scattered samples triangulated by
// the library and drawn as colour-interpolated triangles with their edges.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "demo.h"
#include "tordll.h"

namespace {

int rgb(int r, int g, int b) { return 0x01000000 | r | g << 8 | b << 16; }

// Opacity of what is drawn next (option 19 of the device option routine).
void opacity(int alpha) { qqwwid(19, &alpha, 1); }

double surface(double x, double y) {
  return 0.55 * std::exp(-2.5 * ((x - 0.3) * (x - 0.3) + (y + 0.2) * (y + 0.2))) -
         0.35 * std::exp(-3.0 * ((x + 0.4) * (x + 0.4) + (y - 0.4) * (y - 0.4))) +
         0.08 * std::sin(5 * x) * std::cos(4 * y);
}

// Oblique view of the square [-1, 1]^2: screen position and a depth that
// grows away from the viewer (smaller is nearer).
struct View {
  double cx = 426, cy = 330, scale = 230, lift = 260;
  void project(double x, double y, double z, float* sx, float* sy, float* depth) const {
    *sx = static_cast<float>(cx + scale * (x - y) * 0.866);
    *sy = static_cast<float>(cy + scale * (x + y) * 0.42 - lift * z);
    *depth = static_cast<float>(0.5 - 0.2 * (x + y) - 0.05 * z);
  }
};

void colour_of(double z, float* r, float* g, float* b) {
  double t = (z + 0.45) / 1.0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  *r = static_cast<float>(0.15 + 0.85 * t);
  *g = static_cast<float>(0.35 + 0.5 * std::sin(3.14159 * t));
  *b = static_cast<float>(1.0 - 0.85 * t);
}

void save(const std::string& out_dir, const std::string& stem, int w, int h, const std::string& caption) {
  int status = 0;
  const std::string snap = stem + ".bitmap";
  qqvfil(demo::path(out_dir, snap).c_str(), 0, &status);
  demo::progress(snap + ": status " + std::to_string(status));
  if (status == 0) demo::gallery_file(snap, caption + " (!Bitmap snapshot)");
  // The PNG, fetched from the raster device (code 101) in RGB form.
  const std::string png = stem + ".png";
  int device = -101, order = 1, pw = w, ph = -h, count = 0;
  status = 0;
  qqppng(const_cast<char*>(demo::path(out_dir, png).c_str()), &device, &order, &pw, &ph, nullptr, &count, &status);
  demo::progress(png + ": status " + std::to_string(status));
  if (status == 0) demo::gallery_file(png, caption);
}

void shaded_surface(const std::string& out_dir) {
  int w = 0, h = 0, status = 1;  // white background
  qqvini(-2970, 2100, &w, &h, 0, &status);
  if (status != 0) {
    demo::progress("depth: no memory for the picture");
    return;
  }
  qqzbuf(0, &status);
  const View v;
  const int n = 60;
  std::vector<float> sx((n + 1) * (n + 1)), sy(sx.size()), sz(sx.size()), cr(sx.size()), cg(sx.size()),
      cb(sx.size());
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      double x = -1 + 2.0 * i / n, y = -1 + 2.0 * j / n, z = surface(x, y);
      int k = j * (n + 1) + i;
      v.project(x, y, z, &sx[k], &sy[k], &sz[k]);
      colour_of(z, &cr[k], &cg[k], &cb[k]);
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      for (auto t : {std::vector<int>{a, b, c}, std::vector<int>{b, d, c}}) {
        float x[3], y[3], z[3], r[3], g[3], bl[3];
        for (int q = 0; q < 3; ++q) {
          x[q] = sx[t[q]];
          y[q] = sy[t[q]];
          z[q] = sz[t[q]];
          r[q] = cr[t[q]];
          g[q] = cg[t[q]];
          bl[q] = cb[t[q]];
        }
        qqztri3(x, y, z, r, g, bl, 101);
      }
    }
  // Mesh lines every fifth row and column, depth-tested against the
  // surface (the tolerance lets them sit on it).
  for (int j = 0; j <= n; j += 5)
    for (int i = 0; i < n; ++i)
      for (int dir = 0; dir < 2; ++dir) {
        int a = dir ? i * (n + 1) + j : j * (n + 1) + i;
        int b = dir ? a + n + 1 : a + 1;
        float x[2] = {sx[a], sx[b]}, y[2] = {sy[a], sy[b]}, z[2] = {sz[a] - 0.002f, sz[b] - 0.002f};
        qqzlin2(x, y, rgb(30, 30, 60), z, 101);
      }
  // A translucent water level at height 0, laid over the picture as a
  // blended group: its triangles are depth-tested, so the hills stand out
  // of it and the valleys show through it.
  int s = 0;
  if (qqwabl(1, &s) == 0) {
    opacity(120);
    float px[4], py[4], pz[4];
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) v.project(corners[k][0], corners[k][1], 0.0, &px[k], &py[k], &pz[k]);
    for (const auto& t : {std::vector<int>{0, 1, 2}, std::vector<int>{0, 2, 3}}) {
      float x[3], y[3], z[3], r[3] = {0.2f, 0.2f, 0.2f}, g[3] = {0.55f, 0.55f, 0.55f}, b[3] = {0.95f, 0.95f, 0.95f};
      for (int q = 0; q < 3; ++q) {
        x[q] = px[t[q]];
        y[q] = py[t[q]];
        z[q] = pz[t[q]] - 0.001f;
      }
      qqztri3(x, y, z, r, g, b, 101);
    }
    opacity(255);
    qqwabl(2, &s);
  }
  qqzbuf(1, &status);
  save(out_dir, "depth_surface", w, h, "shaded surface with the depth buffer, mesh lines and a translucent water level");
  qqvfin();
}

void scattered(const std::string& out_dir) {
  int w = 0, h = 0, status = 1;
  qqvini(-2970, 2100, &w, &h, 0, &status);
  if (status != 0) return;
  std::vector<int> table(256);
  for (int i = 0; i < 256; ++i) {
    double t = i / 255.0;
    int r = static_cast<int>(255 * std::min(1.0, 1.5 * t)), g = static_cast<int>(255 * std::sin(3.14159 * t));
    int b = static_cast<int>(255 * (1 - t));
    table[i] = r * 65536 + g * 256 + b;
  }
  qqvvlt(1, table.data());
  const int n = 400;
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> x(n + 3), y(n + 3);
  for (int i = 0; i < n; ++i) {
    x[i] = u(rng);
    y[i] = u(rng);
  }
  std::vector<int> t1(2 * n + 1), t2(t1.size()), t3(t1.size());
  int ntri = 0;
  qqdlau(x.data(), y.data(), n, t1.data(), t2.data(), t3.data(), 2 * n + 1, &ntri, &status);
  demo::progress("scattered points: " + std::to_string(ntri) + " triangles, status " + std::to_string(status));
  if (status != 0) {
    qqvfin();
    return;
  }
  auto px = [&](int v) { return static_cast<int>(426 + 270 * x[v - 1]); };
  auto py = [&](int v) { return static_cast<int>(301 - 270 * y[v - 1]); };
  auto value = [&](int v) {
    double z = surface(x[v - 1], y[v - 1]);
    int c = static_cast<int>((z + 0.45) * 255);
    return c < 1 ? 1 : c > 255 ? 255 : c;
  };
  for (int t = 0; t < ntri; ++t) {
    int vs[3] = {t1[t], t2[t], t3[t]};
    int xs[3], ys[3], cs[3];
    for (int q = 0; q < 3; ++q) {
      xs[q] = px(vs[q]);
      ys[q] = py(vs[q]);
      cs[q] = value(vs[q]);
    }
    qqdtri(xs, ys, cs, 101);
  }
  qqvclr(rgb(40, 40, 40));
  for (int t = 0; t < ntri; ++t) {
    int vs[3] = {t1[t], t2[t], t3[t]};
    for (int q = 0; q < 3; ++q) qqvlin(px(vs[q]), py(vs[q]), px(vs[(q + 1) % 3]), py(vs[(q + 1) % 3]));
  }
  qqvdrw(0, 0, 3);
  qqvclr(rgb(0, 0, 0));
  for (int i = 0; i < n; ++i) qqvsym(21, static_cast<int>(426 + 270 * x[i]), static_cast<int>(301 - 270 * y[i]), 5);
  save(out_dir, "delaunay", w, h, "400 scattered samples triangulated by qqdlau, colour-interpolated triangles");
  qqvfin();
}

void depth_demo(const std::string& out_dir) {
  shaded_surface(out_dir);
  scattered(out_dir);
}

demo::Register piece(30, "depth: surface, blended plane, triangulation", depth_demo);

}  // namespace
