// Depth rendering and plot geometry: the triangulation, the polygon store,
// the seed grid and the shaded triangles, at the sizes plots reach.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "tordll.h"

namespace {

void BM_Delaunay(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<float> x(n + 3), y(n + 3);
  for (int i = 0; i < n; ++i) {
    x[i] = u(rng);
    y[i] = u(rng);
  }
  const int m = 2 * n + 1;
  std::vector<int> t1(m), t2(m), t3(m);
  int ntri = 0, status = 0;
  for (auto _ : state) {
    qqdlau(x.data(), y.data(), n, t1.data(), t2.data(), t3.data(), m, &ntri, &status);
    benchmark::DoNotOptimize(ntri);
  }
  if (status != 0) state.SkipWithError("triangulation failed");
  state.counters["triangles"] = ntri;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Delaunay)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A million quads stored, sorted and fetched back.
void BM_PolygonStore(benchmark::State& state) {
  const int n = 1000000;
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<float> keys(n);
  for (auto& k : keys) k = u(rng);
  float xs[12] = {0, 1, 1, 0}, ys[12] = {0, 0, 1, 1};
  for (auto _ : state) {
    int io = 0;
    qqsini(0, 0, &io);
    for (int i = 0; i < n; ++i) {
      int status;
      qqsput2(xs, ys, 4, &keys[i], 1.0f, i, &status);
    }
    qqsini(2, 0, &io);
    float colour;
    int extra = 0, count = 0;
    long sum = 0;
    for (int k = 0; k < n; ++k) {
      qqsget2(xs, ys, k, &colour, &extra, &count);
      sum += extra;
    }
    benchmark::DoNotOptimize(sum);
    qqsini(1, 0, &io);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PolygonStore)->Unit(benchmark::kMillisecond);

// The sort alone (qqsini mode 2) of the same million keys, stored once.
void BM_PolygonStoreSort(benchmark::State& state) {
  const int n = 1000000;
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  float xs[4] = {0, 1, 1, 0}, ys[4] = {0, 0, 1, 1};
  int io = 0;
  qqsini(0, n, &io);
  for (int i = 0; i < n; ++i) {
    float key = u(rng);
    int status;
    qqsput2(xs, ys, 4, &key, 1.0f, i, &status);
  }
  for (auto _ : state) qqsini(2, 0, &io);
  qqsini(1, 0, &io);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PolygonStoreSort)->Unit(benchmark::kMillisecond);

// A million seed tests among `lines` stored streamlines, spaced d apart as
// the method spaces them: the domain grows with the lines, so the cells
// hold as many points whatever the count. Candidates are spread over the
// whole domain (range 1 = 0), or taken beside one streamline after the
// other as the method takes them (range 1 = 1).
void BM_SeedTest(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const bool beside = state.range(1) != 0;
  const int per_line = 40;
  float xmin = 0, xmax = per_line * 0.5f, ymin = 0, ymax = static_cast<float>(lines), zmin = 0, zmax = 1, d = 1;
  int dim = 2, mode = 0, status = 0;
  qqseed1(&xmin, &xmax, &ymin, &ymax, &zmin, &zmax, &d, &dim, &mode, &status);
  std::vector<float> xs(per_line), ys(per_line), zs(per_line);
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < per_line; ++i) {
      xs[i] = i * 0.5f;
      ys[i] = l + 0.5f;
    }
    int n1 = per_line, n2 = 0, first = l == 0 ? 0 : 1;
    qqseed4(xs.data(), ys.data(), zs.data(), &n1, &n2, &first, &status);
  }
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> ux(xmin, xmax), uy(ymin, ymax);
  std::vector<float> cx(4096), cy(4096);
  std::uniform_real_distribution<float> near(-1.0f, 1.0f);
  for (int i = 0; i < 4096; ++i) {
    cx[i] = ux(rng);
    cy[i] = beside ? near(rng) : uy(rng);
  }
  float factor = 0.5f, z = 0;
  for (auto _ : state) {
    int accepted = 0;
    for (int i = 0; i < 1000000; ++i) {
      // Beside: 40 candidates per streamline, then the next one.
      float y = beside ? static_cast<float>((i / 40) % lines) + 0.5f + cy[i & 4095] : cy[i & 4095];
      qqseed3(&cx[i & 4095], &y, &z, &factor, &status);
      accepted += status == 0;
    }
    benchmark::DoNotOptimize(accepted);
  }
  mode = 1;
  qqseed1(&xmin, &xmax, &ymin, &ymax, &zmin, &zmax, &d, &dim, &mode, &status);
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_SeedTest)->Args({1000, 0})->Args({100000, 0})->Args({1000, 1})->Args({100000, 1})->Unit(benchmark::kMillisecond);

// 100,000 Gouraud triangles of a surface mesh with the depth buffer on.
void BM_ShadedTriangles(benchmark::State& state) {
  int w = 853, h = 603, status = 0;
  qqvini(-2970, 2100, &w, &h, 1, &status);
  qqzbuf(0, &status);
  const int cells = 224;  // 2 * 224 * 224 = 100,352 triangles
  std::vector<float> px((cells + 1) * (cells + 1)), py(px.size()), pz(px.size());
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i) {
      double u = i / double(cells), v = j / double(cells);
      int k = j * (cells + 1) + i;
      px[k] = static_cast<float>(40 + 770 * u + 60 * v);
      py[k] = static_cast<float>(60 + 420 * v + 40 * std::sin(6 * u));
      pz[k] = static_cast<float>(0.5 + 0.3 * std::sin(5 * u) * std::cos(4 * v));
    }
  auto colour = [&](int k) { return static_cast<float>(0.5 + 0.5 * pz[k]); };
  for (auto _ : state) {
    qqzbuf(2, &status);
    for (int j = 0; j < cells; ++j)
      for (int i = 0; i < cells; ++i) {
        int a = j * (cells + 1) + i, b = a + 1, c = a + cells + 1, e = c + 1;
        int tris[2][3] = {{a, b, c}, {b, e, c}};
        for (auto& t : tris) {
          float x[3], y[3], z[3], r[3], g[3], bl[3];
          for (int q = 0; q < 3; ++q) {
            x[q] = px[t[q]];
            y[q] = py[t[q]];
            z[q] = pz[t[q]];
            r[q] = colour(t[q]);
            g[q] = 0.3f;
            bl[q] = 1.0f - r[q];
          }
          qqztri3(x, y, z, r, g, bl, 101);
        }
      }
  }
  qqzbuf(1, &status);
  qqvfin();
  state.SetItemsProcessed(state.iterations() * 2 * cells * cells);
}
BENCHMARK(BM_ShadedTriangles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
