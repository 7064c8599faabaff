// Shaded and index triangles against a plain reading of their rules: every
// row walked, every column clipped on its own. Random triangles, many of
// them partly outside the picture, must give the same pixels and depths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "frame/device_state.h"
#include "tordll.h"

// The reference computes as the library does: in SSE2 on 32-bit x86.
#include "depth/fp.h"

using tor::g_device;

namespace {

constexpr int kW = 40, kH = 30;

// The reference picture. Depths start at 2.0, the value qqzbuf(0) fills in, so both sides begin
// equal.
struct Picture {
  std::vector<uint8_t> px;  // RGBA or index
  std::vector<float> z;
  int bpp;
  Picture(int bytes_per_pixel) : px(kW * kH * bytes_per_pixel, 0), z(kW * kH, 2.0f), bpp(bytes_per_pixel) {}
};

struct Order {
  int lo, mid, hi;
};
// Returns the positions of the three values from smallest to largest. The order of ties matters,
// because flat triangles take their colours from it: three equal values give 2, 1, 0.
template <typename T>
Order order3(T e0, T e1, T e2) {
  if (e0 >= e1) {
    if (e2 > e1) return e2 < e0 ? Order{1, 2, 0} : Order{1, 0, 2};
    return Order{2, 1, 0};
  }
  if (e2 > e0) return e2 < e1 ? Order{0, 2, 1} : Order{0, 1, 2};
  return Order{2, 0, 1};
}

// Cuts towards zero, not down: -1.4 + 0.5 = -0.9 becomes 0, so positions just left of the picture
// still land in column 0.
long long tr(double v) { return static_cast<long long>(std::trunc(v)); }
uint8_t byte_of(double v) {
  double t = std::trunc(v + 0.5);
  return t < 0 ? 0 : t > 255 ? 255 : static_cast<uint8_t>(t);
}

// One end of a span, with colours scaled to 0..255. shaded() also uses it for the change per row
// along an edge.
struct End {
  double x, c[3], z;
};

// Needs l.x <= r.x. The columns run from the rounded left end to the rounded right end, both
// included.
void span(Picture& p, long long row, End l, End r) {
  long long il = tr(l.x + 0.5), ir = tr(r.x + 0.5);
  if (row < 0 || row >= kH || il > kW - 1 || ir < 0) return;
  double sc[3] = {0, 0, 0}, sz = 0;
  // A span of one column keeps zero slopes, which avoids dividing by a width that may be zero.
  if (il != ir) {
    for (int j = 0; j < 3; ++j) sc[j] = (l.c[j] - r.c[j]) / (l.x - r.x);
    sz = (l.z - r.z) / (l.x - r.x);
  }
  for (long long x = il < 0 ? 0 : il; x <= (ir > kW - 1 ? kW - 1 : ir); ++x) {
    double c[3], z;
    // Rounding can put a column outside the exact ends; it then takes the end's value instead of
    // extrapolating. With l.x = 2.4 the first column is 2, which lies left of the end and gets
    // l.c.
    for (int j = 0; j < 3; ++j) c[j] = x < l.x ? l.c[j] : x > r.x ? r.c[j] : l.c[j] + (x - l.x) * sc[j];
    z = x < l.x ? l.z : x > r.x ? r.z : l.z + (x - l.x) * sz;
    float& stored = p.z[row * kW + x];
    // Equal depths pass, so a later triangle covers an earlier one at the same depth.
    if (!(z - 0.000001 <= stored)) continue;
    uint8_t* q = &p.px[(row * kW + x) * 4];
    for (int j = 0; j < 3; ++j) q[j] = byte_of(c[j]);
    q[3] = 255;
    // Stores the depth itself without the tolerance, so repeated drawing does not creep nearer.
    stored = static_cast<float>(z);
  }
}

// Sorts the vertices by y and walks two edges down the rows, handing each row to span().
void shaded(Picture& p, const float* xs, const float* ys, const float* zs, const float (*rgb)[3]) {
  Order o = order3(ys[0], ys[1], ys[2]);
  auto end = [&](int i) { return End{xs[i], {rgb[i][0] * 255.0, rgb[i][1] * 255.0, rgb[i][2] * 255.0}, zs[i]}; };
  End T = end(o.lo), M = end(o.mid), B = end(o.hi);
  float yT = ys[o.lo], yM = ys[o.mid], yB = ys[o.hi];
  long long rT = tr(yT + 0.5);
  // Vertices less than 0.1 apart in y share a row even if rounding would part them: 10.48 and
  // 10.52 both go to row 10.
  long long rM = std::fabs(yM - yT) >= 0.1f ? tr(yM + 0.5) : rT;
  long long rB = std::fabs(yB - yT) < 0.1f ? rT : std::fabs(yB - yM) < 0.1f ? rM : tr(yB + 0.5);
  if (rT == rM && rM == rB) {
    // On a single row x and depth follow the x order while colours keep the y order, so the
    // leftmost end gets the colour of the vertex that sorted first by y.
    Order ox = order3(xs[0], xs[1], xs[2]);
    auto at = [&](int i, const End& colour) { End e = colour; e.x = xs[i]; e.z = zs[i]; return e; };
    span(p, rT, at(ox.lo, T), at(ox.mid, M));
    span(p, rT, at(ox.mid, M), at(ox.hi, B));
    return;
  }
  // n must not be zero; the callers leave or branch before two equal rows get here.
  auto stepper = [](const End& a, const End& b, long long n) {
    End s;
    s.x = (b.x - a.x) / n;
    for (int j = 0; j < 3; ++j) s.c[j] = (b.c[j] - a.c[j]) / n;
    s.z = (b.z - a.z) / n;
    return s;
  };
  // Values are summed row by row. Multiplying a step by the row number could differ in the last
  // bits, and the depths are compared exactly.
  auto add = [](End& e, const End& s) {
    e.x += s.x;
    for (int j = 0; j < 3; ++j) e.c[j] += s.c[j];
    e.z += s.z;
  };
  // The edges may cross over in x, so the ends are put in order for span() on each row.
  auto row = [&](long long k, const End& a, const End& b) {
    if (b.x <= a.x)
      span(p, k, b, a);
    else
      span(p, k, a, b);
  };
  // Flat top: both edges start on the first row and run to the bottom vertex.
  if (rM == rT) {
    End a = M, b = T, da = stepper(M, B, rB - rM), db = stepper(T, B, rB - rM);
    for (long long k = rM; k <= rB; ++k) {
      row(k, a, b);
      add(a, da);
      add(b, db);
    }
    return;
  }
  End a = T, b = T, da = stepper(T, M, rM - rT), db = stepper(T, B, rB - rT);
  for (long long k = rT; k <= rM; ++k) {
    row(k, a, b);
    add(a, da);
    add(b, db);
  }
  if (rB == rM) return;
  da = stepper(M, B, rB - rM);
  // Row rM is already drawn, so the short edge restarts exactly at the middle vertex and moves on
  // one row, while the long edge b simply continues.
  a = M;
  add(a, da);
  for (long long k = rM + 1; k <= rB; ++k) {
    row(k, a, b);
    add(a, da);
    add(b, db);
  }
}

// Interpolates between rounded columns, unlike span(), which uses the exact ends.
void index_span(Picture& p, long long row, long long il, long long ir, double cl, double cr) {
  if (row < 0 || row >= kH || il > kW - 1 || ir < 0) return;
  double slope = il != ir ? (cl - cr) / static_cast<double>(il - ir) : 0.0;
  // Clipping moves the start column but not the origin of the slope. An index beyond 255 keeps its
  // low byte: 300 becomes 44.
  for (long long x = il < 0 ? 0 : il; x <= (ir > kW - 1 ? kW - 1 : ir); ++x)
    p.px[row * kW + x] = static_cast<uint8_t>(tr((x - il) * slope + cl + 0.5) & 255);
}

void indexed(Picture& p, const int* xs, const int* ys, const int* cs) {
  Order o = order3(ys[0], ys[1], ys[2]);
  long long yT = ys[o.lo], yM = ys[o.mid], yB = ys[o.hi];
  double xT = xs[o.lo], xM = xs[o.mid], xB = xs[o.hi], cT = cs[o.lo], cM = cs[o.mid], cB = cs[o.hi];
  if (yT == yM && yM == yB) {
    // Columns are sorted by x, colours stay in y order, as in shaded().
    Order ox = order3(xs[0], xs[1], xs[2]);
    index_span(p, yT, xs[ox.lo], xs[ox.mid], cT, cM);
    index_span(p, yT, xs[ox.mid], xs[ox.hi], cM, cB);
    return;
  }
  double xa, xb, ca, cb, sxa, sxb, sca, scb;
  auto row = [&](long long k) {
    long long ia = tr(xa + 0.5), ib = tr(xb + 0.5);
    // Compares the rounded columns and swaps the colours along with them.
    if (ia >= ib)
      index_span(p, k, ib, ia, cb, ca);
    else
      index_span(p, k, ia, ib, ca, cb);
    xa += sxa;
    xb += sxb;
    ca += sca;
    cb += scb;
  };
  if (yM == yT) {
    xa = xM; ca = cM; xb = xT; cb = cT;
    sxa = (xB - xM) / (yB - yM); sca = (cB - cM) / (yB - yM);
    sxb = (xB - xT) / (yB - yT); scb = (cB - cT) / (yB - yT);
    for (long long k = yM; k <= yB; ++k) row(k);
    return;
  }
  xa = xb = xT;
  ca = cb = cT;
  sxa = (xM - xT) / (yM - yT); sca = (cM - cT) / (yM - yT);
  sxb = (xB - xT) / (yB - yT); scb = (cB - cT) / (yB - yT);
  for (long long k = yT; k <= yM; ++k) row(k);
  // A flat bottom ends here; going on would divide by yB - yM = 0.
  if (yB == yM) return;
  sxa = (xB - xM) / (yB - yM); sca = (cB - cM) / (yB - yM);
  xa = xM + sxa;
  ca = cM + sca;
  for (long long k = yM + 1; k <= yB; ++k) row(k);
}

// The sign of the first qqvini() argument selects true colour. A failed ASSERT leaves this helper
// but not the calling test.
void start(bool true_colour) {
  int w = kW, h = kH, status = 0;
  qqvini(true_colour ? -2970 : 2970, 2100, &w, &h, 1, &status);
  ASSERT_EQ(status, 0);
}

}  // namespace

TEST(LiteralTriangles, ShadedWithDepth) {
  start(true);
  int s = 0;
  qqzbuf(0, &s);
  Picture want(4);
  std::mt19937 rng(21);
  // The ranges reach 12 to 15 pixels past each side of the picture, so clipping is met often.
  std::uniform_real_distribution<float> ux(-15.0f, 55.0f), uy(-12.0f, 42.0f), uz(0.0f, 1.0f), uc(0.0f, 1.0f);
  for (int t = 0; t < 400; ++t) {
    float xs[3], ys[3], zs[3], c[3][3];
    for (int i = 0; i < 3; ++i) {
      xs[i] = ux(rng);
      // Some nearly flat triangles and some with shared rows.
      ys[i] = t % 7 == 0 ? 10.0f + 0.03f * i : t % 5 == 0 ? std::round(uy(rng)) : uy(rng);
      zs[i] = uz(rng);
      for (int j = 0; j < 3; ++j) c[i][j] = uc(rng);
    }
    // qqztri3() wants one array per channel, while the reference reads one colour per vertex.
    float r[3] = {c[0][0], c[1][0], c[2][0]}, g[3] = {c[0][1], c[1][1], c[2][1]}, b[3] = {c[0][2], c[1][2], c[2][2]};
    qqztri3(xs, ys, zs, r, g, b, 101);
    shaded(want, xs, ys, zs, c);
  }
  // Compared once after 400 triangles, so the order of drawing and the stored depths count too.
  std::vector<uint8_t> got(g_device->raster, g_device->raster + kW * kH * 4);
  EXPECT_EQ(got, want.px);
  std::vector<float> depth(g_device->depth_buffer, g_device->depth_buffer + kW * kH);
  EXPECT_EQ(depth, want.z);
  qqzbuf(1, &s);
  qqvfin();
}

TEST(LiteralTriangles, IndexInterpolated) {
  start(false);
  Picture want(1);
  std::mt19937 rng(8);
  // Colours up to 400 make the indices wrap past 255, and every ninth triangle is put on row 7
  // alone.
  std::uniform_int_distribution<int> ux(-20, 60), uy(-15, 45), uc(0, 400);
  for (int t = 0; t < 400; ++t) {
    int xs[3], ys[3], cs[3];
    for (int i = 0; i < 3; ++i) {
      xs[i] = ux(rng);
      ys[i] = t % 9 == 0 ? 7 : uy(rng);
      cs[i] = uc(rng);
    }
    qqdtri(xs, ys, cs, 101);
    indexed(want, xs, ys, cs);
  }
  std::vector<uint8_t> got(g_device->raster, g_device->raster + kW * kH);
  EXPECT_EQ(got, want.px);
  qqvfin();
}
