// The benchmark workloads (fewer of each) drawn on a full-size raster in
// both layouts and reduced to a digest of every byte, so that a faster span
// writer, crossing test or stroker shows at once if it moves a pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "picture.h"
#include "tordll.h"

namespace {

constexpr int kW = 853, kH = 603;

struct Lcg {
  uint32_t s;
  uint32_t next() { return s = s * 1664525u + 1013904223u; }
  int below(int n) { return static_cast<int>((next() >> 8) % static_cast<uint32_t>(n)); }
};

uint64_t digest(bool tc) {
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = rt::px(x, y);
      for (int i = 0; i < (tc ? 4 : 1); ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
  return h;
}

void style(int width, int cap, int join, bool antialias) {
  tor::raster::LineStyle s;
  s.width = width;
  s.cap = cap;
  s.join = join;
  s.antialias = antialias;
  tor::raster::set_line_style(tor::g_device, s);
}

void polylines(int count) {
  Lcg rng{12345};
  for (int k = 0; k < count; ++k) {
    qqvclr(0x01000000 | (k * 2654435761u & 0xFFFFFF));
    qqvdrw(rng.below(kW), rng.below(kH), 3);
    for (int i = 1; i < 50; ++i) qqvdrw(rng.below(kW), rng.below(kH), 2);
  }
  qqvdrw(0, 0, 3);
}

void quadrilaterals(int count) {
  Lcg rng{777};
  for (int k = 0; k < count; ++k) {
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
      xs[i] = static_cast<float>(rng.below(kW * 16)) / 16.0f;
      ys[i] = static_cast<float>(rng.below(kH * 16)) / 16.0f;
    }
    qqvclr(k & 255);
    int n = 4, status = 0;
    qqvpol(xs, ys, &n, &status);
  }
}

void symbols(int symbol, int count) {
  Lcg rng{4242};
  for (int k = 0; k < count; ++k) {
    qqvclr(k & 255);
    const int x = rng.below(kW), y = rng.below(kH);
    qqvsym(symbol, x, y, 10);
  }
}

struct Workload {
  const char* name;
  void (*draw)();
  uint64_t true_colour, indexed;
  // The 32-bit Windows build evaluates the antialiasing weights and the
  // mitre intersections in x87 registers, which round a few of them the
  // other way; those digests hold for the 64-bit build only.
  bool x87_sensitive = false;
};

TEST(RasterWorkloads, DrawTheSameBytesAsBefore) {
  const Workload workloads[] = {
      {"thin", [] { style(1, 2, 2, false), polylines(300); }, 0x4b818fbd6db0fd73ull, 0x928d672102c0e43dull},
      {"antialiased", [] { style(1, 2, 2, true), polylines(300); }, 0xa747d5252a9f5e68ull, 0x928d672102c0e43dull, true},
      {"width 6 round square", [] { style(6, 2, 1, false), polylines(200); }, 0xfb1ea11f6ac7e74cull, 0x7cb141354b23d43aull},
      {"width 9 mitre flat", [] { style(9, 0, 0, false), polylines(100); }, 0xe80ee23ed6027383ull, 0x9ae4457cf5fe39f2ull, true},
      {"width 5 bevel round", [] { style(5, 1, 2, false), polylines(100); }, 0x0ebc5e8d2f1a209aull, 0x842f790e243b5bdbull},
      {"quadrilaterals", [] { quadrilaterals(400); }, 0x2790c1421d2b0c4cull, 0x3f91453fba03433aull},
      {"symbol 21", [] { style(1, 2, 2, false), symbols(21, 2000); }, 0x6c82478390ee68c2ull, 0xf23448d31dca9adcull},
      {"symbol 15", [] { style(1, 2, 2, false), symbols(15, 2000); }, 0x1d45f759eda61fb1ull, 0xde3c8f86afeca7ffull},
      {"symbol 17 width 3", [] { style(3, 2, 2, false), symbols(17, 2000); }, 0xef1c755f60166ec3ull, 0xbca3df86cd165c7aull},
  };
  for (const auto& w : workloads)
    for (bool tc : {true, false}) {
#if defined(_WIN32) && !defined(_WIN64)
      if (w.x87_sensitive) continue;
#endif
      rt::start(kW, kH, tc);
      w.draw();
      const uint64_t got = digest(tc);
      EXPECT_EQ(got, tc ? w.true_colour : w.indexed) << w.name << (tc ? " true colour" : " indexed");
      rt::stop();
    }
}

}  // namespace
