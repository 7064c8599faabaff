// The peer libraries doing the same work as our benchmarks, for the ratio
// table of run.sh: cairo's image surface for the raster workloads (same
// seeded points, widths, joins and caps), cairo's PDF surface for the
// million segments, giflib and libtiff writing the standard plot, qhull
// triangulating the same points, std::sort on the polygon store's keys.
// Names are BM_<our benchmark>_peer so run.sh can pair them.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <gif_lib.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

extern "C" {
#include <libqhull_r/libqhull_r.h>
}

#include "standard_plot.h"
#include "tordll.h"

namespace {

constexpr int kWidth = 853, kHeight = 603;
constexpr int kCount = 20000;

// The generator of bench_raster.cpp.
struct Lcg {
  uint32_t s;
  uint32_t next() { return s = s * 1664525u + 1013904223u; }
  int below(int n) { return static_cast<int>((next() >> 8) % static_cast<uint32_t>(n)); }
};

struct Canvas {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

void colour_of(cairo_t* cr, uint32_t c) {
  cairo_set_source_rgb(cr, (c & 255) / 255.0, (c >> 8 & 255) / 255.0, (c >> 16 & 255) / 255.0);
}

// Our colour table of bench_raster.cpp, for the workloads that select by index.
void table_colour(cairo_t* cr, int i) {
  cairo_set_source_rgb(cr, (i * 7 % 256) / 255.0, (i * 13 % 256) / 255.0, (i * 29 % 256) / 255.0);
}

// Pixel centres: our integer pixel (x, y) is cairo's square around (x + 0.5, y + 0.5).
void polylines(benchmark::State& state, double width, cairo_line_cap_t cap, cairo_line_join_t join, bool antialias) {
  std::vector<int> x(kCount * 50), y(kCount * 50);
  Lcg rng{12345};
  for (int i = 0; i < kCount * 50; ++i) {
    x[i] = rng.below(kWidth);
    y[i] = rng.below(kHeight);
  }
  Canvas c;
  cairo_set_antialias(c.cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(c.cr, width);
  cairo_set_line_cap(c.cr, cap);
  cairo_set_line_join(c.cr, join);
  for (auto _ : state) {
    for (int k = 0; k < kCount; ++k) {
      colour_of(c.cr, static_cast<uint32_t>(k * 2654435761u & 0xFFFFFF));
      const int* xs = &x[k * 50];
      const int* ys = &y[k * 50];
      cairo_move_to(c.cr, xs[0] + 0.5, ys[0] + 0.5);
      for (int i = 1; i < 50; ++i) cairo_line_to(c.cr, xs[i] + 0.5, ys[i] + 0.5);
      cairo_stroke(c.cr);
    }
    cairo_surface_flush(c.surface);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_W1_Thin_peer(benchmark::State& s) { polylines(s, 1, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_JOIN_BEVEL, false); }
void BM_W2_Antialiased_peer(benchmark::State& s) { polylines(s, 1, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_JOIN_BEVEL, true); }
void BM_W3_Width6RoundSquare_peer(benchmark::State& s) {
  polylines(s, 6, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_JOIN_ROUND, false);
}

void BM_W4_Quadrilaterals_peer(benchmark::State& state) {
  Lcg rng{777};
  std::vector<float> xs(kCount * 4), ys(kCount * 4);
  for (int i = 0; i < kCount * 4; ++i) {
    xs[i] = static_cast<float>(rng.below(kWidth * 16)) / 16.0f;
    ys[i] = static_cast<float>(rng.below(kHeight * 16)) / 16.0f;
  }
  Canvas c;
  cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(c.cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (auto _ : state) {
    for (int k = 0; k < kCount; ++k) {
      table_colour(c.cr, k & 255);
      cairo_move_to(c.cr, xs[k * 4] + 0.5, ys[k * 4] + 0.5);
      for (int i = 1; i < 4; ++i) cairo_line_to(c.cr, xs[k * 4 + i] + 0.5, ys[k * 4 + i] + 0.5);
      cairo_close_path(c.cr);
      cairo_fill(c.cr);
    }
    cairo_surface_flush(c.surface);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Symbols of size 10: radius 5, the disc filled (21) or outlined at width 1 (15).
void symbols(benchmark::State& state, bool filled) {
  Lcg rng{4242};
  std::vector<int> x(kCount), y(kCount);
  for (int i = 0; i < kCount; ++i) {
    x[i] = rng.below(kWidth);
    y[i] = rng.below(kHeight);
  }
  Canvas c;
  cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(c.cr, 1);
  for (auto _ : state) {
    for (int k = 0; k < kCount; ++k) {
      table_colour(c.cr, k & 255);
      cairo_new_sub_path(c.cr);
      cairo_arc(c.cr, x[k] + 0.5, y[k] + 0.5, 5, 0, 2 * M_PI);
      if (filled)
        cairo_fill(c.cr);
      else
        cairo_stroke(c.cr);
    }
    cairo_surface_flush(c.surface);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_W5_Symbol21_peer(benchmark::State& s) { symbols(s, true); }
void BM_W6_Symbol15_peer(benchmark::State& s) { symbols(s, false); }

// One pass each: cairo's stroker takes seconds over these crossing polylines.
BENCHMARK(BM_W1_Thin_peer)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_W2_Antialiased_peer)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_W3_Width6RoundSquare_peer)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_W4_Quadrilaterals_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_W5_Symbol21_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_W6_Symbol15_peer)->Unit(benchmark::kMillisecond);

// The segments of bench_pdf.cpp, each stroked on its own as our driver
// strokes them (a move-to ends the previous path); cairo always compresses.
void BM_PdfSegments_peer(benchmark::State& state) {
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_pdf_surface_create("bench_peer.pdf", 595, 842);
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < 1000000; ++i) {
      float x = static_cast<float>(i % 1000) * 0.55f + 10.0f;
      float y = static_cast<float>((i * 7) % 700) * 1.1f + 10.0f;
      cairo_move_to(cr, x, 842 - y);
      cairo_line_to(cr, x + 3.25f, 842 - (y + 1.5f));
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }
  std::remove("bench_peer.pdf");
}
BENCHMARK(BM_PdfSegments_peer)->Unit(benchmark::kMillisecond)->Iterations(3);

// The points of bench_depth.cpp through qhull's Delaunay, with the options
// SciPy's Delaunay uses.
void BM_Delaunay_peer(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<coordT> points(2 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float x = u(rng), y = u(rng);
    points[2 * i] = x;
    points[2 * i + 1] = y;
  }
  int triangles = 0;
  for (auto _ : state) {
    qhT qh_storage;
    qhT* qh = &qh_storage;
    qh_zero(qh, stderr);
    char options[] = "qhull d Qbb Qc Qz Q12";
    const int error = qh_new_qhull(qh, 2, n, points.data(), False, options, nullptr, stderr);
    if (error) {
      state.SkipWithError("qhull failed");
      break;
    }
    triangles = 0;
    facetT* facet;
    FORALLfacets {
      if (!facet->upperdelaunay) ++triangles;
    }
    qh_freeqhull(qh, !qh_ALL);
    int curlong, totlong;
    qh_memfreeshort(qh, &curlong, &totlong);
  }
  state.counters["triangles"] = triangles;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Delaunay_peer)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The polygon store's work done with the standard library: a million quads
// stored with key, colour and tag, the keys sorted (std::sort of key and
// index, descending as the store draws far to near), all fetched back.
void BM_PolygonStore_peer(benchmark::State& state) {
  const int n = 1000000;
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<float> keys(n);
  for (auto& k : keys) k = u(rng);
  struct Quad {
    float x[4], y[4];
    float colour;
    int extra;
  };
  const float xs[4] = {0, 1, 1, 0}, ys[4] = {0, 0, 1, 1};
  for (auto _ : state) {
    std::vector<Quad> store;
    std::vector<std::pair<float, int>> order;
    store.reserve(n);
    order.reserve(n);
    for (int i = 0; i < n; ++i) {
      Quad q;
      std::copy(xs, xs + 4, q.x);
      std::copy(ys, ys + 4, q.y);
      q.colour = 1.0f;
      q.extra = i;
      store.push_back(q);
      order.emplace_back(keys[i], i);
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    long sum = 0;
    float fx[4], fy[4];
    for (int k = 0; k < n; ++k) {
      const Quad& q = store[order[k].second];
      std::copy(q.x, q.x + 4, fx);
      std::copy(q.y, q.y + 4, fy);
      benchmark::DoNotOptimize(fx);
      sum += q.extra;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PolygonStore_peer)->Unit(benchmark::kMillisecond);

// std::sort of the keys alone, for the sort's share of the above.
void BM_PolygonStoreSortOnly_peer(benchmark::State& state) {
  const int n = 1000000;
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<float> keys(n);
  for (auto& k : keys) k = u(rng);
  for (auto _ : state) {
    std::vector<float> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    benchmark::DoNotOptimize(sorted.data());
  }
}
BENCHMARK(BM_PolygonStoreSortOnly_peer)->Unit(benchmark::kMillisecond);

// The standard plot, fetched once as RGB.
const std::vector<uint8_t>& plot_pixels() {
  static const std::vector<uint8_t> pixels = bench::standard_plot_rgb();
  return pixels;
}

long file_size(const char* name) {
  std::FILE* f = std::fopen(name, "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fclose(f);
  return n;
}

// giflib writing the plot as one 8-bit image with a 256-entry table. The
// plot has fewer than 256 colours, so the indices are exact; they are worked
// out before timing (our writer also quantises inside its time).
void BM_Gif_peer(benchmark::State& state) {
  const std::vector<uint8_t>& px = plot_pixels();
  std::map<uint32_t, int> index;
  std::vector<GifColorType> colours;
  for (size_t i = 0; i < px.size(); i += 3) {
    const uint32_t key = (px[i] << 16) | (px[i + 1] << 8) | px[i + 2];
    if (!index.count(key) && colours.size() < 256) {
      index[key] = static_cast<int>(colours.size());
      colours.push_back({px[i], px[i + 1], px[i + 2]});
    }
  }
  while (colours.size() < 256) colours.push_back({0, 0, 0});
  std::vector<GifByteType> indices(static_cast<size_t>(kWidth) * kHeight);
  for (size_t i = 0; i < indices.size(); ++i) {
    auto it = index.find((px[i * 3] << 16) | (px[i * 3 + 1] << 8) | px[i * 3 + 2]);
    indices[i] = static_cast<GifByteType>(it == index.end() ? 0 : it->second);
  }
  for (auto _ : state) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName("bench_peer.gif", false, &error);
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
    for (int y = 0; y < kHeight; ++y) EGifPutLine(gif, &indices[static_cast<size_t>(y) * kWidth], kWidth);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
  }
  state.counters["bytes"] = static_cast<double>(file_size("bench_peer.gif"));
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Gif_peer)->Unit(benchmark::kMillisecond);

// giflib doing all that our writer does: the true-colour plot reduced to
// 256 colours by its own quantiser (GifQuantizeBuffer, a median cut), then
// written as above.
void BM_Gif_quantise_peer(benchmark::State& state) {
  const std::vector<uint8_t>& px = plot_pixels();
  const size_t n = static_cast<size_t>(kWidth) * kHeight;
  std::vector<GifByteType> red(n), green(n), blue(n), indices(n);
  for (size_t i = 0; i < n; ++i) red[i] = px[3 * i], green[i] = px[3 * i + 1], blue[i] = px[3 * i + 2];
  for (auto _ : state) {
    // The quantiser takes its inputs as separate planes, as a caller keeps them.
    GifColorType colours[256];
    int size = 256;
    GifQuantizeBuffer(kWidth, kHeight, &size, red.data(), green.data(), blue.data(), indices.data(), colours);
    int error = 0;
    GifFileType* gif = EGifOpenFileName("bench_peer_quantised.gif", false, &error);
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
    for (int y = 0; y < kHeight; ++y) EGifPutLine(gif, &indices[static_cast<size_t>(y) * kWidth], kWidth);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
  }
  state.counters["bytes"] = static_cast<double>(file_size("bench_peer_quantised.gif"));
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Gif_quantise_peer)->Unit(benchmark::kMillisecond);

// libtiff writing the plot uncompressed in RGB, one strip per row, as ours.
void BM_Tiff_peer(benchmark::State& state) {
  const std::vector<uint8_t>& px = plot_pixels();
  for (auto _ : state) {
    TIFF* t = TIFFOpen("bench_peer.tif", "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
    for (int y = 0; y < kHeight; ++y)
      TIFFWriteScanline(t, const_cast<uint8_t*>(&px[static_cast<size_t>(y) * kWidth * 3]), y, 0);
    TIFFClose(t);
  }
  state.counters["bytes"] = static_cast<double>(file_size("bench_peer.tif"));
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Tiff_peer)->Unit(benchmark::kMillisecond);

// The standard plot through cairo: pixel centres, no antialiasing, width 1,
// as our raster draws it; symbols 1 to 4 are the octagon, triangle, plus and
// cross outlines of half-size size / 2.
struct CairoPainter {
  cairo_t* cr;
  void colour(int r, int g, int b) { cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0); }
  void line(int x0, int y0, int x1, int y1) {
    cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
    cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_stroke(cr);
  }
  void bar(int x0, int y0, int x1, int y1, int r, int g, int b) {
    colour(r, g, b);
    cairo_rectangle(cr, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    cairo_fill(cr);
  }
  void polyline(const int* xs, const int* ys, int n) {
    cairo_move_to(cr, xs[0] + 0.5, ys[0] + 0.5);
    for (int i = 1; i < n; ++i) cairo_line_to(cr, xs[i] + 0.5, ys[i] + 0.5);
    cairo_stroke(cr);
  }
  void symbol(int kind, int x, int y, int size) {
    const double cx = x + 0.5, cy = y + 0.5, q = size / 2;
    switch (kind) {
      case 1:
        for (int i = 0; i < 8; ++i) {
          const double a = (i + 0.5) * 3.14159265358979 / 4;
          (i ? cairo_line_to : cairo_move_to)(cr, cx + q * std::cos(a), cy + q * std::sin(a));
        }
        cairo_close_path(cr);
        break;
      case 2:
        cairo_move_to(cr, cx - q, cy + q);
        cairo_line_to(cr, cx + q, cy + q);
        cairo_line_to(cr, cx, cy - q);
        cairo_close_path(cr);
        break;
      case 3:
        cairo_move_to(cr, cx - q, cy);
        cairo_line_to(cr, cx + q, cy);
        cairo_move_to(cr, cx, cy - q);
        cairo_line_to(cr, cx, cy + q);
        break;
      default:
        cairo_move_to(cr, cx - q, cy - q);
        cairo_line_to(cr, cx + q, cy + q);
        cairo_move_to(cr, cx - q, cy + q);
        cairo_line_to(cr, cx + q, cy - q);
    }
    cairo_stroke(cr);
  }
};

// BM_PlotToPngFile of bench_image_writers: a new surface, the plot on
// white, cairo_surface_write_to_png, the surface released.
void BM_PlotToPngFile_peer(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    CairoPainter p{cr};
    bench::paint_standard_plot(p, w, h);
    cairo_surface_write_to_png(surface, "bench_plot_file_peer.png");
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  state.counters["bytes"] = static_cast<double>(file_size("bench_plot_file_peer.png"));
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_PlotToPngFile_peer)->Args({853, 603})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
