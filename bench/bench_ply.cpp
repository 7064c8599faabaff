// PLY writer: collecting and writing a coloured grid surface of 10,000 to
// 1,000,000 triangles. Corners are shared by up to six triangles, so the
// vertex merge does real work; the time should grow linearly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tordll.h"

namespace {

// Adds a grid of cells x cells squares, two triangles each.
void add_surface(int cells) {
  auto corner = [cells](int i, int j, float* x, float* y, float* z, float* r, float* g, float* b, int k) {
    x[k] = static_cast<float>(i) / cells;
    y[k] = static_cast<float>(j) / cells;
    z[k] = std::sin(6.0f * x[k]) * std::cos(4.0f * y[k]);
    r[k] = 0.5f + 0.5f * z[k];
    g[k] = x[k];
    b[k] = 1.0f - y[k];
  };
  float x[3], y[3], z[3], r[3], g[3], b[3];
  int n = 3, status = 0;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      corner(i, j, x, y, z, r, g, b, 0);
      corner(i + 1, j, x, y, z, r, g, b, 1);
      corner(i + 1, j + 1, x, y, z, r, g, b, 2);
      qqply1(x, y, z, r, g, b, &n, &status);
      corner(i, j + 1, x, y, z, r, g, b, 1);
      qqply1(x, y, z, r, g, b, &n, &status);
    }
}

int cells_for(int64_t triangles) { return static_cast<int>(std::lround(std::sqrt(triangles / 2.0))); }

void BM_PlyCollect(benchmark::State& state) {
  const int cells = cells_for(state.range(0));
  for (auto _ : state) {
    add_surface(cells);
    int mode = 1, status = 0;
    qqply2("", "", &mode, &status);  // discard
  }
  state.SetComplexityN(2 * cells * cells);
  state.counters["triangles"] = 2.0 * cells * cells;
}

void BM_PlyCollectAndWrite(benchmark::State& state) {
  const int cells = cells_for(state.range(0));
  const std::string name = "bench_ply_" + std::to_string(state.range(0)) + ".ply";
  for (auto _ : state) {
    add_surface(cells);
    int mode = 0, status = 0;
    qqply2(name.c_str(), "bench surface", &mode, &status);
    if (status != 0) state.SkipWithError("cannot write the file");
  }
  std::remove(name.c_str());
  state.SetComplexityN(2 * cells * cells);
  state.counters["triangles"] = 2.0 * cells * cells;
}

}  // namespace

BENCHMARK(BM_PlyCollect)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PlyCollectAndWrite)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_MAIN();
