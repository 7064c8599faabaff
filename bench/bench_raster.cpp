// The raster device under the standard plot workloads, on an 853 x 603
// true-colour raster: 20,000 polylines of 50 points (thin, antialiased,
// width 6 with round joins and square caps), 20,000 filled quadrilaterals
// and 20,000 symbols. Points come from a seeded generator and lie inside
// the raster, so every run draws the same pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame/device_state.h"
#include "raster/raster.h"
#include "tordll.h"

namespace {

// Times the qqv* drawing calls, kCount shapes per iteration. Each benchmark generates its points
// before the loop, opens the raster with start_raster, draws, and closes it with stop_raster, so
// only the colour and drawing calls are timed. The raster and line style are global state, and the
// style is set after the raster is opened.
constexpr int kWidth = 853, kHeight = 603;
constexpr int kCount = 20000;

struct Lcg {
  uint32_t s;
  // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus.
  uint32_t next() { return s = s * 1664525u + 1013904223u; }
  // Drops the low 8 bits, which have short periods in a generator of this kind. That leaves 24
  // bits, so n must be positive and below 2^24 to reach every value; the largest used here is 853
  // * 16 = 13648.
  int below(int n) { return static_cast<int>((next() >> 8) % static_cast<uint32_t>(n)); }
};

void start_raster() {
  int w = kWidth, h = kHeight, status = 0;
  qqvini(-2970, 2100, &w, &h, 0, &status);
  std::vector<int> table(256);
  // Packs three bytes per entry; index 1 gives 7 * 65536 + 13 * 256 + 29 = 462109. The odd
  // multipliers make all 256 entries distinct.
  for (int i = 0; i < 256; ++i) table[i] = (i * 7 % 256) * 65536 + (i * 13 % 256) * 256 + (i * 29 % 256);
  qqvvlt(1, table.data());
}

void stop_raster() { qqvfin(); }

void line_style(int width, int cap, int join, bool antialias) {
  tor::raster::LineStyle s;
  s.width = width;
  s.cap = cap;
  s.join = join;
  s.antialias = antialias;
  tor::raster::set_line_style(tor::g_device, s);
}

struct Polylines {
  std::vector<int> x, y;
};

Polylines make_polylines() {
  Polylines p;
  Lcg rng{12345};
  p.x.resize(kCount * 50);
  p.y.resize(kCount * 50);
  for (int i = 0; i < kCount * 50; ++i) {
    // x is drawn before y for each point; swapping them would change the picture and break the
    // match with the cairo benchmark, which repeats this sequence.
    p.x[i] = rng.below(kWidth);
    p.y[i] = rng.below(kHeight);
  }
  return p;
}

void draw_polylines(benchmark::State& state, int width, int cap, int join, bool antialias) {
  const Polylines p = make_polylines();
  start_raster();
  line_style(width, cap, join, antialias);
  for (auto _ : state) {
    for (int k = 0; k < kCount; ++k) {
      // The product wraps in 32 bits and its low 24 bits become the colour, so neighbouring
      // polylines differ clearly: k = 1 gives 0x013779B1. The other workloads pass a table index
      // from 0 to 255 instead.
      qqvclr(0x01000000 | (k * 2654435761u & 0xFFFFFF));
      const int* xs = &p.x[k * 50];
      const int* ys = &p.y[k * 50];
      // Code 3 starts a polyline and code 2 draws on to the next point, so 50 points make 49
      // segments.
      qqvdrw(xs[0], ys[0], 3);
      for (int i = 1; i < 50; ++i) qqvdrw(xs[i], ys[i], 2);
    }
    // Follows the last polyline with a new start, as the others are followed, while still inside
    // the timed iteration.
    qqvdrw(0, 0, 3);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  stop_raster();
}

// The cairo counterparts pair cap 2 with square caps, join 2 with bevel and join 1 with round.
void BM_W1_Thin(benchmark::State& state) { draw_polylines(state, 1, 2, 2, false); }
void BM_W2_Antialiased(benchmark::State& state) { draw_polylines(state, 1, 2, 2, true); }
void BM_W3_Width6RoundSquare(benchmark::State& state) { draw_polylines(state, 6, 2, 1, false); }

void BM_W4_Quadrilaterals(benchmark::State& state) {
  Lcg rng{777};
  std::vector<float> xs(kCount * 4), ys(kCount * 4);
  for (int i = 0; i < kCount * 4; ++i) {
    // Corners fall on sixteenths of a pixel, from 0 to 852.9375 in x, which float holds exactly.
    // Their order is random, so a quadrilateral may cross itself.
    xs[i] = static_cast<float>(rng.below(kWidth * 16)) / 16.0f;
    ys[i] = static_cast<float>(rng.below(kHeight * 16)) / 16.0f;
  }
  start_raster();
  for (auto _ : state) {
    for (int k = 0; k < kCount; ++k) {
      qqvclr(k & 255);
      int n = 4, status = 0;
      qqvpol(&xs[k * 4], &ys[k * 4], &n, &status);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  stop_raster();
}

void symbols(benchmark::State& state, int symbol) {
  Lcg rng{4242};
  std::vector<int> x(kCount), y(kCount);
  for (int i = 0; i < kCount; ++i) {
    x[i] = rng.below(kWidth);
    y[i] = rng.below(kHeight);
  }
  start_raster();
  line_style(1, 2, 2, false);
  for (auto _ : state) {
    for (int k = 0; k < kCount; ++k) {
      qqvclr(k & 255);
      // The size is 10, which the cairo counterpart draws as a circle of radius 5.
      qqvsym(symbol, x[k], y[k], 10);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  stop_raster();
}

void BM_W5_Symbol21(benchmark::State& state) { symbols(state, 21); }
void BM_W6_Symbol15(benchmark::State& state) { symbols(state, 15); }

}  // namespace

BENCHMARK(BM_W1_Thin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_W2_Antialiased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_W3_Width6RoundSquare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_W4_Quadrilaterals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_W5_Symbol21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_W6_Symbol15)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
