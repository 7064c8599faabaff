// The triangulation against a plain reading of the insertion algorithm
// (every open triangle tested at every point): the same triangles in the
// same order and the same statuses; and against SciPy's Delaunay.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "depth/index_sort.h"
#include "tordll.h"

// The reference computes as the library does: in SSE2 on 32-bit x86.
#include "depth/fp.h"

namespace {

struct Result {
  int status = -1;
  int ntri = -1;
  std::vector<std::array<int, 3>> tris;
};

Result run(std::vector<float> x, std::vector<float> y, int m = -1) {
  int n = static_cast<int>(x.size());
  x.resize(n + 3);
  y.resize(n + 3);
  if (m < 0) m = 2 * n + 1;
  std::vector<int> t1(m + 1), t2(m + 1), t3(m + 1);
  Result r;
  qqdlau(x.data(), y.data(), n, t1.data(), t2.data(), t3.data(), m, &r.ntri, &r.status);
  for (int i = 0; i < r.ntri; ++i) r.tris.push_back({t1[i], t2[i], t3[i]});
  return r;
}

// The algorithm read literally: circles recomputed at every test.
Result reference(std::vector<float> x, std::vector<float> y) {
  int n = static_cast<int>(x.size());
  x.resize(n + 3);
  y.resize(n + 3);
  Result r;
  r.ntri = 0;
  int E = std::max(n, 100);
  std::vector<int32_t> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  tor::index_sort(order.data(), x.data(), n);
  float xmin = x[0], xmax = x[0], ymin = y[0], ymax = y[0];
  for (int i = 1; i < n; ++i) {
    xmin = std::min(xmin, x[i]);
    xmax = std::max(xmax, x[i]);
    ymin = std::min(ymin, y[i]);
    ymax = std::max(ymax, y[i]);
  }
  float dm = 3.0f * std::max(xmax - xmin, ymax - ymin);
  float xmid = (xmin + xmax) / 2.0f, ymid = (ymin + ymax) / 2.0f;
  x[n] = static_cast<float>(xmid - 0.866 * dm);
  y[n] = static_cast<float>(ymid - 0.5 * dm);
  x[n + 1] = static_cast<float>(xmid + 0.866 * dm);
  y[n + 1] = static_cast<float>(ymid - 0.5 * dm);
  x[n + 2] = xmid;
  y[n + 2] = static_cast<float>(ymid + dm);
  std::vector<std::array<int, 3>> tri{{n + 1, n + 2, n + 3}};
  std::vector<char> complete{0};
  std::vector<int> inserted;
  for (int k = 0; k < n; ++k) {
    int p = order[k];
    double xp = x[p], yp = y[p];
    bool dup = false;
    for (int i = static_cast<int>(inserted.size()) - 1; i >= 0; --i) {
      int q = inserted[i];
      if (!(std::fabs(double(x[q]) - xp) < 1e-35)) break;
      if (std::fabs(double(y[q]) - yp) < 1e-35) { dup = true; break; }
    }
    if (dup) continue;
    inserted.push_back(p);
    std::vector<std::array<int, 2>> edges;
    for (size_t t = 0; t < tri.size();) {
      if (complete[t]) { ++t; continue; }
      double x1 = x[tri[t][0] - 1], y1 = y[tri[t][0] - 1];
      double x2 = x[tri[t][1] - 1], y2 = y[tri[t][1] - 1];
      double x3 = x[tri[t][2] - 1], y3 = y[tri[t][2] - 1];
      double a = x2 - x1, b = y2 - y1, c = x3 - x1, e = y3 - y1, det = a * e - b * c;
      if (std::fabs(det) < 1e-35) { r.status = 4; return r; }
      double f = 0.5 / det, s = a * a + b * b, tt = c * c + e * e;
      double u = (s * e - tt * b) * f, w = (a * tt - c * s) * f, r2 = u * u + w * w;
      double cx = x1 + u, cy = y1 + w, dx = cx - xp, dx2 = dx * dx;
      if (dx2 >= r2) { complete[t] = 1; ++t; continue; }
      double dy = cy - yp;
      if (dx2 + dy * dy < r2) {
        if (static_cast<int>(edges.size()) + 3 >= E) { r.status = 3; return r; }
        edges.push_back({tri[t][0], tri[t][1]});
        edges.push_back({tri[t][1], tri[t][2]});
        edges.push_back({tri[t][2], tri[t][0]});
        tri[t] = tri.back();
        complete[t] = complete.back();
        tri.pop_back();
        complete.pop_back();
        continue;
      }
      ++t;
    }
    std::vector<char> gone(edges.size(), 0);
    for (size_t i = 0; i < edges.size(); ++i)
      for (size_t j = i + 1; j < edges.size(); ++j)
        if (!gone[i] && !gone[j] && edges[i][0] == edges[j][1] && edges[i][1] == edges[j][0]) gone[i] = gone[j] = 1;
    for (size_t i = 0; i < edges.size(); ++i)
      if (!gone[i]) {
        tri.push_back({edges[i][0], edges[i][1], p + 1});
        complete.push_back(0);
      }
  }
  for (size_t t = 0; t < tri.size();) {
    if (tri[t][0] > n || tri[t][1] > n || tri[t][2] > n) {
      tri[t] = tri.back();
      tri.pop_back();
    } else {
      ++t;
    }
  }
  r.status = 0;
  r.ntri = static_cast<int>(tri.size());
  r.tris = tri;
  return r;
}

void expect_same(const Result& got, const Result& want, const std::string& what) {
  EXPECT_EQ(got.status, want.status) << what;
  if (want.status != 0) {
    EXPECT_EQ(got.ntri, 0) << what;
    return;
  }
  ASSERT_EQ(got.ntri, want.ntri) << what;
  EXPECT_TRUE(got.tris == want.tris) << what;
}

[[maybe_unused]] std::set<std::array<int, 3>> as_set(const std::vector<std::array<int, 3>>& tris) {
  std::set<std::array<int, 3>> s;
  for (auto t : tris) {
    std::sort(t.begin(), t.end());
    s.insert(t);
  }
  return s;
}

}  // namespace

TEST(Delaunay, UnitSquareGivesTwoTriangles) {
  Result r = run({0, 1, 0, 1}, {0, 0, 1, 1});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.ntri, 2);
  for (auto& t : r.tris)
    for (int v : t) {
      EXPECT_GE(v, 1);
      EXPECT_LE(v, 4);
    }
}

TEST(Delaunay, StatusCodes) {
  EXPECT_EQ(run({0, 1, 0}, {0, 0, 1}, 6).status, 1);  // m = 2n
  EXPECT_EQ(run({0, 1, 0}, {0, 0, 1}, 6).ntri, 0);
  EXPECT_EQ(run({0, 1, 0}, {0, 0, 1}, 7).status, 0);
  // A triangle whose determinant falls below 1e-35 has no circle; the next
  // point that tests it stops the triangulation. Points on one line give
  // no triangle at all.
  std::vector<float> tx{0, 1e-19f, 0, 1e-19f}, ty{0, 0, 1e-19f, 1e-19f};
  Result tiny = run(tx, ty);
  expect_same(tiny, reference(tx, ty), "tiny");
  EXPECT_EQ(tiny.status, 4);
  Result line = run({0, 1, 2, 3}, {0, 0, 0, 0});
  EXPECT_EQ(line.status, 0);
  EXPECT_EQ(line.ntri, 0);
  Result none = run({}, {}, 1);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.ntri, 0);
}

TEST(Delaunay, RepeatedPointIsInsertedOnce) {
  std::vector<float> x{0, 1, 0.3f, 1, 0.5f}, y{0, 0, 0.8f, 1, 0.4f};
  Result once = run(x, y);
  x.push_back(0.3f);
  y.push_back(0.8f);
  Result twice = run(x, y);
  EXPECT_EQ(twice.status, 0);
  // Equal x puts the later copy first, so it is the one inserted: compare
  // by coordinates.
  auto corners = [&](const Result& r) {
    std::set<std::vector<std::pair<float, float>>> s;
    for (auto t : r.tris) {
      std::vector<std::pair<float, float>> c;
      for (int v : t) c.push_back({x[v - 1], y[v - 1]});
      std::sort(c.begin(), c.end());
      s.insert(c);
    }
    return s;
  };
  EXPECT_EQ(corners(once), corners(twice));
}

TEST(Delaunay, MatchesTheLiteralAlgorithm) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-5.0f, 5.0f);
  for (int n : {3, 4, 10, 50, 300, 2000}) {
    for (int rep = 0; rep < 3; ++rep) {
      std::vector<float> x(n), y(n);
      for (int i = 0; i < n; ++i) {
        x[i] = u(rng);
        y[i] = u(rng);
      }
      Result got = run(x, y);
      expect_same(got, reference(x, y), "random n=" + std::to_string(n));
      EXPECT_EQ(got.status, 0);
      for (auto& t : got.tris)
        for (int v : t) ASSERT_TRUE(v >= 1 && v <= n);
    }
  }
}

// Rows of equal x, repeats and a coarse grid: long runs of equal x and many
// cocircular points.
TEST(Delaunay, MatchesTheLiteralAlgorithmOnGrids) {
  std::mt19937 rng(5);
  std::vector<float> x, y;
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 25; ++j) {
      x.push_back(static_cast<float>(i) + 0.001f * static_cast<float>(rng() % 100));
      y.push_back(static_cast<float>(j) * 0.5f + 0.001f * static_cast<float>(rng() % 100));
    }
  expect_same(run(x, y), reference(x, y), "jittered grid");
  std::vector<float> cx, cy;
  for (int i = 0; i < 40; ++i) {
    cx.push_back(static_cast<float>(rng() % 7));
    cy.push_back(static_cast<float>(rng() % 400) * 0.01f);
  }
  expect_same(run(cx, cy), reference(cx, cy), "columns with repeats");
  // An exact grid: every square's corners are cocircular.
  std::vector<float> gx, gy;
  for (int i = 0; i < 25; ++i)
    for (int j = 0; j < 20; ++j) {
      gx.push_back(static_cast<float>(i));
      gy.push_back(static_cast<float>(j));
    }
  Result grid = run(gx, gy);
  expect_same(grid, reference(gx, gy), "exact grid");
  EXPECT_EQ(grid.status, 0);
  EXPECT_EQ(grid.ntri, 2 * 24 * 19);
}

TEST(Delaunay, EdgeBufferOverflow) {
  // Points on the left half of a circle, then its centre: every triangle's
  // circle holds the centre, so the cavity needs more than 100 edges.
  for (int k : {20, 40}) {
    std::vector<float> x, y;
    for (int i = 0; i < k; ++i) {
      double t = 1.5707963267948966 + 3.141592653589793 * (i + 0.5) / k;
      x.push_back(static_cast<float>(std::cos(t)));
      y.push_back(static_cast<float>(std::sin(t)));
    }
    x.push_back(0.0f);
    y.push_back(0.0f);
    Result got = run(x, y);
    expect_same(got, reference(x, y), "half circle " + std::to_string(k));
    EXPECT_EQ(got.status, k == 20 ? 0 : 3);
  }
}

#ifndef _WIN32
TEST(Delaunay, SameTrianglesAsScipy) {
  const char* py = std::getenv("TOR_PYTHON");
  if (!py || !*py) GTEST_SKIP() << "TOR_PYTHON is not set";
  std::string probe = std::string(py) + " -c 'import scipy.spatial' 2>/dev/null";
  if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "python3-scipy is missing";
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0.0f, 1000.0f);
  for (int n : {100, 5000}) {
    std::vector<float> x(n), y(n);
    {
      std::ofstream f("points.txt");
      f.precision(9);
      for (int i = 0; i < n; ++i) {
        x[i] = u(rng);
        y[i] = u(rng);
        f << x[i] << ' ' << y[i] << '\n';
      }
    }
    std::string cmd = std::string(py) +
                      " -c 'import numpy, scipy.spatial\n"
                      "p = numpy.loadtxt(\"points.txt\", dtype=numpy.float32).astype(numpy.float64)\n"
                      "t = scipy.spatial.Delaunay(p).simplices\n"
                      "numpy.savetxt(\"tris.txt\", t, fmt=\"%d\")' ";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::set<std::array<int, 3>> want;
    std::ifstream in("tris.txt");
    int a, b, c;
    while (in >> a >> b >> c) {
      std::array<int, 3> t{a + 1, b + 1, c + 1};
      std::sort(t.begin(), t.end());
      want.insert(t);
    }
    Result got = run(x, y);
    ASSERT_EQ(got.status, 0);
    // The enclosing triangle is finite, so some thin triangles on the hull
    // are missing; every triangle given must be one of SciPy's.
    std::set<std::array<int, 3>> mine = as_set(got.tris);
    for (auto& t : mine) EXPECT_TRUE(want.count(t)) << t[0] << ' ' << t[1] << ' ' << t[2];
    // Those missing are not Delaunay once the enclosing corners are added:
    // a corner lies in their circle.
    std::vector<float> ex(x), ey(y);
    ex.resize(n + 3);
    ey.resize(n + 3);
    {
      std::vector<int> a(2 * n + 1), b(2 * n + 1), c(2 * n + 1);
      int nt = 0, st = 0;
      qqdlau(ex.data(), ey.data(), n, a.data(), b.data(), c.data(), 2 * n + 1, &nt, &st);
    }
    size_t missing = 0;
    for (auto& t : want) {
      if (mine.count(t)) continue;
      ++missing;
      double ax = ex[t[0] - 1], ay = ey[t[0] - 1], bx = ex[t[1] - 1], by = ey[t[1] - 1];
      double qx = ex[t[2] - 1], qy = ey[t[2] - 1];
      double d = 2 * (ax * (by - qy) + bx * (qy - ay) + qx * (ay - by));
      double ux = ((ax * ax + ay * ay) * (by - qy) + (bx * bx + by * by) * (qy - ay) + (qx * qx + qy * qy) * (ay - by)) / d;
      double uy = ((ax * ax + ay * ay) * (qx - bx) + (bx * bx + by * by) * (ax - qx) + (qx * qx + qy * qy) * (bx - ax)) / d;
      double r2 = (ax - ux) * (ax - ux) + (ay - uy) * (ay - uy);
      bool corner = false;
      for (int k = n; k < n + 3; ++k) corner |= (ex[k] - ux) * (ex[k] - ux) + (ey[k] - uy) * (ey[k] - uy) < r2;
      EXPECT_TRUE(corner) << "triangle missing: " << t[0] << ' ' << t[1] << ' ' << t[2];
    }
    EXPECT_LT(missing * 20, want.size()) << n;
  }
}
#endif

// Coordinates that are not numbers, infinite or huge, and many repeats:
// the routine returns with some status and never reads or writes outside
// its arrays (the sanitizer builds check the latter).
TEST(Delaunay, HostilePointsEndWithAStatus) {
  const float inf = INFINITY, nan = NAN;
  std::vector<std::vector<std::pair<float, float>>> sets = {
      {{0, 0}, {1, 0}, {0, 1}, {nan, 0.5f}, {0.5f, nan}, {0.3f, 0.3f}},
      {{0, 0}, {1, 0}, {inf, 1}, {0.5f, 0.5f}},
      {{-3e38f, 0}, {3e38f, 0}, {0, 3e38f}, {1, 1}},
      {{1e-40f, 0}, {0, 1e-40f}, {1e-40f, 1e-40f}, {0, 0}},
  };
  std::vector<std::pair<float, float>> same(300, {2.5f, -1.0f});
  sets.push_back(same);
  std::vector<std::pair<float, float>> column;
  for (int i = 0; i < 500; ++i) column.push_back({1.0f, static_cast<float>(i % 37)});
  sets.push_back(column);
  for (auto& s : sets) {
    std::vector<float> x, y;
    for (auto& p : s) {
      x.push_back(p.first);
      y.push_back(p.second);
    }
    Result r = run(x, y);
    EXPECT_GE(r.status, 0);
    EXPECT_LE(r.status, 4);
    int n = static_cast<int>(x.size());
    for (auto& t : r.tris)
      for (int v : t) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, n);
      }
  }
  // A single distinct point spans nothing: the enclosing triangle itself
  // has no circle, and the first point reports it.
  std::vector<float> sx(300, 2.5f), sy(300, -1.0f);
  Result r = run(sx, sy);
  expect_same(r, reference(sx, sy), "one point");
  EXPECT_EQ(r.status, 4);
}
