// Decoding speed of the image readers on the standard 853 x 603 plot as
// PNG, GIF and LZW TIFF, beside libpng, giflib and libtiff decoding the same
// files into RGB rows. The files are written once, by those libraries, from
// a plot drawn on the raster device.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "standard_plot.h"
#include "tordll.h"

#ifdef TOR_BENCH_REFERENCE_LIBS
#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#endif

namespace {

// Writes one drawing of the plot out as PNG, GIF and TIFF, then times how fast each file turns
// back into pixels. Every benchmark calls files_ready before its timed loop, so the files exist
// whichever benchmark runs first or is picked by a filter. Without TOR_BENCH_REFERENCE_LIBS no
// files are written, and the reader benchmarks skip with an error. Rates count kW * kH pixels per
// iteration, which makes the readers and the reference libraries directly comparable.
constexpr int kW = 853, kH = 603;

// The standard plot, as RGB rows.
std::vector<uint8_t> draw_plot() { return bench::standard_plot_rgb(); }

#ifdef TOR_BENCH_REFERENCE_LIBS

void write_png(const char* name, const std::vector<uint8_t>& px) {
  png_image image;
  // The simplified libpng API expects a zeroed struct with the version set before it is used.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kW;
  image.height = kH;
  image.format = PNG_FORMAT_RGB;
  // The first 0 keeps the samples as 8-bit; the second is the row stride, where 0 means rows
  // packed without padding, as px holds them.
  png_image_write_to_file(&image, name, 0, px.data(), 0, nullptr);
}

void write_gif(const char* name, const std::vector<uint8_t>& px) {
  std::map<uint32_t, int> index;
  std::vector<GifColorType> colours;
  std::vector<GifByteType> line(kW);
  for (size_t i = 0; i < px.size(); i += 3) {
    // Packs a pixel into one map key: (255, 128, 0) becomes 0xFF8000. The lookup further down must
    // pack in the same order.
    const uint32_t key = (px[i] << 16) | (px[i + 1] << 8) | px[i + 2];
    // Palette indices follow the order in which colours first appear. Once 256 are taken, further
    // colours stay out of the map and are written as index 0.
    if (!index.count(key) && colours.size() < 256) {
      index[key] = static_cast<int>(colours.size());
      colours.push_back({px[i], px[i + 1], px[i + 2]});
    }
  }
  while (colours.size() < 256) colours.push_back({0, 0, 0});
  int error = 0;
  GifFileType* gif = EGifOpenFileName(name, false, &error);
  // GifMakeMapObject accepts only power-of-two counts, which is why the palette is padded to 256.
  // It copies the colours, so the map has to be freed separately at the end.
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifPutScreenDesc(gif, kW, kH, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, kW, kH, false, nullptr);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 3];
      auto it = index.find((p[0] << 16) | (p[1] << 8) | p[2]);
      line[x] = static_cast<GifByteType>(it == index.end() ? 0 : it->second);
    }
    EGifPutLine(gif, line.data(), kW);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
}

void write_tiff(const char* name, const std::vector<uint8_t>& px) {
  TIFF* t = TIFFOpen(name, "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // Each strip is compressed on its own: 603 rows make 37 strips of 16 rows and a last one of 11.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
  // Rows go in from top to bottom because compressed strips have to be written sequentially. The
  // cast is there because libtiff takes a non-const buffer.
  for (int y = 0; y < kH; ++y) TIFFWriteScanline(t, const_cast<uint8_t*>(&px[static_cast<size_t>(y) * kW * 3]), y, 0);
  TIFFClose(t);
}

#endif

// Writes the three files once per run.
bool files_ready() {
  // The static's initialiser runs on the first call only; later calls just return the stored
  // result, which is true only in builds with the reference libraries.
  static bool ready = [] {
    const std::vector<uint8_t> px = draw_plot();
#ifdef TOR_BENCH_REFERENCE_LIBS
    write_png("bench_plot.png", px);
    write_gif("bench_plot.gif", px);
    write_tiff("bench_plot.tif", px);
    // The handler is global to libtiff, so this also keeps warnings out of the timed loop of
    // BM_libtiff_lzw.
    TIFFSetWarningHandler(nullptr);
    return true;
#else
    (void)px;
    return false;
#endif
  }();
  return ready;
}

using Reader = int(TORCALL*)(const char*, int*, int, int*, int*, int*, int*, int*);

void decode_with(benchmark::State& state, Reader reader, const char* name) {
  if (!files_ready()) {
    state.SkipWithError("libpng, giflib or libtiff missing: no files to read");
    return;
  }
  for (auto _ : state) {
    // These are set afresh for each decode because the reader gets pointers to them. Status starts
    // at -99, so a reader that never stores a result counts as failed.
    int device = 0, dw = kW, dh = kH, x = 0, y = 0, status = -99;
    reader(name, &device, 0, &dw, &dh, &x, &y, &status);
    int minus = -1;
    // This call sits inside the loop, so its cost is part of the measured decode time.
    qqpgrow(nullptr, &minus, &minus, &minus);
    if (status != 0) state.SkipWithError("decode failed");
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_tordll_png(benchmark::State& s) { decode_with(s, qqpipng, "bench_plot.png"); }
void BM_tordll_gif(benchmark::State& s) { decode_with(s, qqpigif, "bench_plot.gif"); }
void BM_tordll_tiff_lzw(benchmark::State& s) { decode_with(s, qqpitif, "bench_plot.tif"); }

// The readers drawing into the raster device instead (row sink, store).
void BM_tordll_png_into_raster(benchmark::State& state) {
  if (!files_ready()) return state.SkipWithError("no files");
  for (auto _ : state) {
    // Device 101 replaces the 0 that decode_with passes; the qqpgrow call is not made here.
    int device = 101, dw = kW, dh = kH, x = 0, y = 0, status = -99;
    qqpipng("bench_plot.png", &device, 0, &dw, &dh, &x, &y, &status);
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

BENCHMARK(BM_tordll_png)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tordll_png_into_raster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tordll_gif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tordll_tiff_lzw)->Unit(benchmark::kMillisecond);

#ifdef TOR_BENCH_REFERENCE_LIBS

void BM_libpng(benchmark::State& state) {
  files_ready();
  // Allocated once outside the loop, so the timing leaves out the cost of getting the output
  // buffer.
  std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * 3);
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_file(&image, "bench_plot.png");
    // Has to follow the begin call, which fills in the format found in the file; setting it here
    // asks the finish call to convert to RGB.
    image.format = PNG_FORMAT_RGB;
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_giflib(benchmark::State& state) {
  files_ready();
  std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * 3);
  for (auto _ : state) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName("bench_plot.gif", &error);
    // Decodes the whole file into memory as palette indices, one byte per pixel, not yet as
    // colours.
    DGifSlurp(gif);
    const SavedImage& im = gif->SavedImages[0];
    // An image's own colour table takes precedence over the global one. write_gif passes no local
    // table, so the global one is used for this file.
    const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
    // Expanding indices to RGB is timed too, so that giflib ends with the same kind of output as
    // libpng and libtiff.
    for (size_t i = 0; i < static_cast<size_t>(kW) * kH; ++i) {
      const GifColorType& c = map->Colors[im.RasterBits[i]];
      out[i * 3] = c.Red, out[i * 3 + 1] = c.Green, out[i * 3 + 2] = c.Blue;
    }
    // Closing also frees the saved image and colour tables, so im and map must not be used after
    // this.
    DGifCloseFile(gif, &error);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_libtiff_lzw(benchmark::State& state) {
  files_ready();
  std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * 3);
  for (auto _ : state) {
    TIFF* t = TIFFOpen("bench_plot.tif", "r");
    // Rows are read in ascending order, since LZW data within a strip can only be decoded from its
    // start onwards.
    for (int y = 0; y < kH; ++y) TIFFReadScanline(t, &out[static_cast<size_t>(y) * kW * 3], y, 0);
    TIFFClose(t);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

BENCHMARK(BM_libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libtiff_lzw)->Unit(benchmark::kMillisecond);

#endif

}  // namespace

BENCHMARK_MAIN();
