// The image writers on the standard 853 x 603 plot picture (axes, grid,
// curves, bars, symbols on a white true-colour raster): every format in
// true colour and, where the format has one, indexed through the octree
// quantiser; PNG also into memory and beside libpng writing the same
// fetched picture with the same filter (None) and zlib level (default).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "standard_plot.h"
#include "tordll.h"

#ifdef TOR_BENCH_LIBPNG
#include <png.h>
#include <zlib.h>
#endif

namespace {

constexpr int kWidth = 853, kHeight = 603;

// The plot every writer benchmark writes; drawn once per program.
void draw_plot() {
  static bool drawn = false;
  if (drawn) return;
  drawn = true;
  bench::draw_standard_plot();
}

std::vector<int> palette_table() {
  std::vector<int> t(256);
  for (int i = 0; i < 256; ++i) t[i] = i * 65793;
  return t;
}

long file_size(const char* name) {
  std::FILE* f = std::fopen(name, "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fclose(f);
  return n;
}

void finish(benchmark::State& state, int status, const char* file) {
  if (status != 0) state.SkipWithError(("status " + std::to_string(status)).c_str());
  state.counters["bytes"] = static_cast<double>(file_size(file));
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// device code: -101 true colour, 101 indexed (through the quantiser, since
// the height says the raster holds true colour).
void BM_Png(benchmark::State& state) {
  draw_plot();
  int device = static_cast<int>(state.range(0)), order = 1, w = kWidth, h = -kHeight, count = 256, status = 0;
  std::vector<int> table = palette_table();
  for (auto _ : state) qqppng(const_cast<char*>("bench_writers.png"), &device, &order, &w, &h, table.data(), &count, &status);
  finish(state, status, "bench_writers.png");
}
BENCHMARK(BM_Png)->Arg(-101)->Arg(101)->Unit(benchmark::kMillisecond);

void BM_PngMemory(benchmark::State& state) {
  draw_plot();
  int device = -101, order = 1, w = kWidth, h = -kHeight, count = -256, status = 0;
  std::vector<int> table = palette_table();
  std::vector<uint8_t> buffer(4 << 20);
  for (auto _ : state) {
    status = static_cast<int>(buffer.size());
    qqppng(buffer.data(), &device, &order, &w, &h, table.data(), &count, &status);
  }
  if (status <= 0) state.SkipWithError("memory mode failed");
  state.counters["bytes"] = status;
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_PngMemory)->Unit(benchmark::kMillisecond);

// The main job end to end: the standard plot drawn at w x h through the
// exported routines (raster opened and released each time) and written by
// qqppng to a file. Against cairo doing the same in bench/compare.
void BM_PlotToPngFile(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  int device = -101, order = 1, pw = w, ph = -h, count = 0, status = 0;
  std::vector<int> table = palette_table();
  for (auto _ : state) {
    bench::draw_standard_plot(w, h);
    qqppng(const_cast<char*>("bench_plot_file.png"), &device, &order, &pw, &ph, table.data(), &count, &status);
    qqvfin();
  }
  finish(state, status, "bench_plot_file.png");
  state.SetItemsProcessed(state.iterations() * w * h);
  bench::draw_standard_plot();  // the raster the other benchmarks write
}
BENCHMARK(BM_PlotToPngFile)->Args({853, 603})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

#ifdef TOR_BENCH_LIBPNG
// libpng on the same picture: the block fetched the same way, then rows
// with filter None at the default zlib level. Argument 0 keeps one block
// buffer for every picture; 1 allocates it per picture, as a writer does.
void BM_Libpng(benchmark::State& state) {
  draw_plot();
  const bool fresh = state.range(0) != 0;
  std::vector<uint8_t> kept(static_cast<size_t>(kWidth) * kHeight * 3);
  for (auto _ : state) {
    std::vector<uint8_t> own(fresh ? kept.size() : 0);
    std::vector<uint8_t>& pixels = fresh ? own : kept;
    qqvrdr(pixels.data(), 0, 0, -kWidth, kHeight);
    std::FILE* f = std::fopen("bench_libpng.png", "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      state.SkipWithError("libpng failed");
      break;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_level(png, Z_DEFAULT_COMPRESSION);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) png_write_row(png, pixels.data() + static_cast<size_t>(y) * kWidth * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
  }
  finish(state, 0, "bench_libpng.png");
}
BENCHMARK(BM_Libpng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

void BM_Gif(benchmark::State& state) {
  draw_plot();
  int device = 101, order = 1, w = kWidth, h = -kHeight, count = 256, bg = 0, version = 1, status = 0;
  std::vector<int> table = palette_table();
  for (auto _ : state) qqpgif("bench_writers.gif", &device, &order, &w, &h, table.data(), &count, &bg, &version, &status);
  finish(state, status, "bench_writers.gif");
}
BENCHMARK(BM_Gif)->Unit(benchmark::kMillisecond);

// count: 256 palette or RGB (by the device code), -1 bilevel.
void BM_Tiff(benchmark::State& state) {
  draw_plot();
  int device = static_cast<int>(state.range(0)), order = 1, w = kWidth, h = -kHeight;
  int count = static_cast<int>(state.range(1)), status = 0;
  std::vector<int> table = palette_table();
  for (auto _ : state) {
    status = 0;
    qqptif("bench_writers.tif", &device, &order, &w, &h, table.data(), &count, &status);
  }
  finish(state, status, "bench_writers.tif");
}
BENCHMARK(BM_Tiff)->Args({-101, 256})->Args({101, 256})->Args({101, -1})->Unit(benchmark::kMillisecond);

void BM_Bmp(benchmark::State& state) {
  draw_plot();
  int device = static_cast<int>(state.range(0)), order = 1, w = kWidth, h = -kHeight, count = 256, status = 0;
  std::vector<int> table = palette_table();
  for (auto _ : state) qqpbmp("bench_writers.bmp", &device, &order, &w, &h, table.data(), &count, &status);
  finish(state, status, "bench_writers.bmp");
}
BENCHMARK(BM_Bmp)->Arg(-101)->Arg(101)->Unit(benchmark::kMillisecond);

void BM_Ppm(benchmark::State& state) {
  draw_plot();
  int device = -101, w = kWidth, h = -kHeight, unused = 0, status = 0;
  for (auto _ : state) qqpppm("bench_writers.ppm", &device, &w, &h, &unused, &status);
  finish(state, status, "bench_writers.ppm");
}
BENCHMARK(BM_Ppm)->Unit(benchmark::kMillisecond);

void BM_PostScript(benchmark::State& state) {
  draw_plot();
  int device = -101, w = kWidth, h = -kHeight, flag = 0, zero = 0, status = 0;
  for (auto _ : state) qqpps("bench_writers.ps", &device, &w, &h, &flag, &zero, &zero, &flag, &zero, &zero, &status);
  finish(state, status, "bench_writers.ps");
}
BENCHMARK(BM_PostScript)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
