// The vector PDF driver at plot scale: one page of 1,000,000 line segments,
// written to a file or into memory, with and without compression.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tordll.h"

namespace {

// Times a whole document from qqpdf1 through the qqpdf2 segments to the finished result. The two
// benchmark arguments choose compression and a memory document instead of a file. Finding the
// size, and copying the document out in memory mode, also falls inside the timed loop, and the
// size of the last document is reported as a counter.
constexpr int kSegments = 1000000;

void draw_segments() {
  for (int i = 0; i < kSegments; ++i) {
    // Keeps every segment on the 595 x 842 page: x starts between 10 and 559.45 and y between 10
    // and 778.9, so the far ends reach at most 562.7 and 780.4.
    float x = static_cast<float>(i % 1000) * 0.55f + 10.0f;
    float y = static_cast<float>((i * 7) % 700) * 1.1f + 10.0f;
    qqpdf2(&x, &y, 3);
    x += 3.25f;
    y += 1.5f;
    qqpdf2(&x, &y, 2);
  }
  float x = 0, y = 0;
  qqpdf2(&x, &y, 1);
}

void BM_PdfSegments(benchmark::State& state) {
  const bool compress = state.range(0) != 0;
  const bool memory = state.range(1) != 0;
  const std::string name = "bench_pdf.pdf";
  int64_t bytes = 0;
  for (auto _ : state) {
    int status = 0;
    // The flags add up: 1 for compression, 2 for memory, 3 for both.
    qqpdf1(memory ? "" : name.c_str(), 595, 842, (compress ? 1 : 0) + (memory ? 2 : 0), &status);
    if (status != 0) {
      state.SkipWithError("qqpdf1 failed");
      break;
    }
    draw_segments();
    int size = 0;
    if (memory) {
      // With a null buffer and size 0, status returns the byte count needed. The second call
      // passes a buffer of that size, and its status is the count recorded.
      qqpdf6(nullptr, &size, &status);
      std::vector<char> doc(static_cast<size_t>(status));
      size = status;
      qqpdf6(doc.data(), &size, &status);
      bytes = status;
    } else if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
      std::fseek(f, 0, SEEK_END);
      bytes = std::ftell(f);
      std::fclose(f);
    }
  }
  qqpfree();
  if (!memory) std::remove(name.c_str());
  state.counters["document_bytes"] = static_cast<double>(bytes);
  state.counters["segments_per_s"] =
      benchmark::Counter(static_cast<double>(kSegments) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_PdfSegments)
    ->ArgNames({"compress", "memory"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
