// The raster device's internal interface: what the depth rendering, the
// fonts, the image files and the window device share with it. Pixels are
// written through a Canvas, a snapshot of the drawing target and the
// current colour taken at the start of an operation, so that inner loops
// read no device state.
#pragma once

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TOR_RASTER_AVX2 1
#else
#define TOR_RASTER_AVX2 0
#endif

#include "frame/device_state.h"

namespace tor::raster {

// Inclusive rectangle, left <= x <= right and top <= y <= bottom.
struct ClipRect {
  int32_t left, top, right, bottom;
  bool contains(int64_t x, int64_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  bool empty() const { return left > right || top > bottom; }
};

// The drawing target with the colour to plot. `clip` is the clip rectangle
// of the device state as set; `safe` is that rectangle reduced to the
// raster, the one every write is checked against, so that a clip rectangle
// set larger than the raster never lets a write out of it.
struct Canvas {
  uint8_t* pixels = nullptr;
  int32_t stride = 0;
  int32_t width = 0, height = 0;
  bool true_colour = false;
  uint8_t index = 0;         // indexed layout
  uint8_t rgba[4] = {};      // true-colour layout: current colour and opacity
  ClipRect clip{0, 0, -1, -1};
  ClipRect safe{0, 0, -1, -1};
  ClipRect whole{0, 0, -1, -1};  // the raster itself

  uint8_t* at(int32_t x, int32_t y) const {
    return pixels + static_cast<intptr_t>(y) * stride + static_cast<intptr_t>(x) * (true_colour ? 4 : 1);
  }
  // Plots the current colour; the caller has checked (x, y).
  void put(int32_t x, int32_t y) const {
    if (true_colour)
      std::memcpy(at(x, y), rgba, 4);
    else
      *at(x, y) = index;
  }
  // Plots when (x, y) lies in the clip rectangle (and so in the raster).
  void put_clipped(int64_t x, int64_t y) const {
    if (safe.contains(x, y)) put(static_cast<int32_t>(x), static_cast<int32_t>(y));
  }
  // Plots when (x, y) lies in the raster, whatever the clip rectangle.
  void put_in_raster(int64_t x, int64_t y) const {
    if (whole.contains(x, y)) put(static_cast<int32_t>(x), static_cast<int32_t>(y));
  }
  // Columns x0..x1 (any order) of row y, reduced to the clip rectangle.
  inline void span_clipped(int64_t y, int64_t x0, int64_t x1) const;
  // Same, reduced to the raster only (the runs drawn without clipping).
  void span_in_raster(int64_t y, int64_t x0, int64_t x1) const;
};

// Truncation toward zero of a double, kept within a range no raster
// reaches so that huge or invalid values cannot overflow (NaN gives 0).
inline int64_t trunc_clamped(double v) {
  if (!(v == v)) return 0;
  if (v > 1e15) return static_cast<int64_t>(1e15);
  if (v < -1e15) return static_cast<int64_t>(-1e15);
  return static_cast<int64_t>(v);
}

// n 4-byte pixels of one colour from p, with the widest stores the
// processor has (chosen once, at the first call).
void fill_pixels_wide(uint8_t* p, size_t n, uint32_t colour);
inline constexpr size_t kWideSpan = 16;

#if TOR_RASTER_AVX2
// True when the processor has AVX2, AVX-512F (asked once).
bool has_avx2();
bool has_avx512();

// Stores that straddle two cache lines cost two, so the run is written as
// one unaligned store at each end and aligned stores between them (the
// ends overlap the middle with the same colour). Needs n >= 8. Inline, for
// loops compiled for AVX2 as a whole.
__attribute__((target("avx2"), always_inline)) inline void fill_pixels_avx2_inline(uint8_t* p, size_t n,
                                                                                   uint32_t colour) {
  const __m256i eight = _mm256_set1_epi32(static_cast<int>(colour));
  uint8_t* const end = p + 4 * n;
  if (reinterpret_cast<uintptr_t>(p) & 3) {  // pixels off the 4-byte grid: aligned stores would shift them
    for (; p + 32 <= end; p += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), eight);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), eight);
    return;
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), eight);
  uint8_t* q = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 32) & ~uintptr_t(31));
  for (; q + 64 <= end; q += 64) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(q), eight);
    _mm256_store_si256(reinterpret_cast<__m256i*>(q + 32), eight);
  }
  if (q + 32 <= end) _mm256_store_si256(reinterpret_cast<__m256i*>(q), eight);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), eight);
}

// The same with 64-byte stores, which the processors that have them retire
// as fast as 32-byte ones. Needs n >= 16.
__attribute__((target("avx2,avx512f"), always_inline)) inline void fill_pixels_avx512_inline(uint8_t* p, size_t n,
                                                                                            uint32_t colour) {
  const __m512i sixteen = _mm512_set1_epi32(static_cast<int>(colour));
  uint8_t* const end = p + 4 * n;
  _mm512_storeu_si512(p, sixteen);
  uint8_t* q = (reinterpret_cast<uintptr_t>(p) & 3)
                   ? p + 64
                   : reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 64) & ~uintptr_t(63));
  for (; q + 64 <= end; q += 64) _mm512_storeu_si512(q, sixteen);
  _mm512_storeu_si512(end - 64, sixteen);
}
#endif

// n 4-byte pixels of one colour from p, four, two and one at a time.
inline void fill_short_run(uint8_t* p, size_t n, uint32_t colour) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * i), four);
#endif
  const uint64_t pair = colour | static_cast<uint64_t>(colour) << 32;
  for (; i + 2 <= n; i += 2) std::memcpy(p + 4 * i, &pair, 8);
  if (i < n) std::memcpy(p + 4 * i, &colour, 4);
}

// n >= 1 4-byte pixels of one colour from p: short runs inline, two
// pixels at a time, long ones with the wide stores.
inline void fill_run(uint8_t* p, size_t n, uint32_t colour) {
  if (n >= kWideSpan) {
    fill_pixels_wide(p, n, colour);
    return;
  }
  fill_short_run(p, n, colour);
}

inline void Canvas::span_clipped(int64_t y, int64_t x0, int64_t x1) const {
  if (y < safe.top || y > safe.bottom) return;
  if (x0 > x1) {
    const int64_t t = x0;
    x0 = x1;
    x1 = t;
  }
  x0 = x0 < safe.left ? safe.left : x0;
  x1 = x1 > safe.right ? safe.right : x1;
  if (x0 > x1) return;
  int32_t row = static_cast<int32_t>(y);
  if (true_colour) {
    // A local copy of the colour, which stores through the row cannot
    // alias.
    uint32_t colour;
    std::memcpy(&colour, rgba, 4);
    fill_run(at(static_cast<int32_t>(x0), row), static_cast<size_t>(x1 - x0 + 1), colour);
  } else {
    std::memset(at(static_cast<int32_t>(x0), row), index, static_cast<size_t>(x1 - x0 + 1));
  }
}

// True when the device state has a raster to draw into. Drawing routines do
// nothing otherwise (before qqvini, after qqvfin, after a failed qqvini).
bool has_raster(const DeviceState* d);

// Takes the drawing target and the current colour (index, components and
// the opacity as alpha). False when there is no raster.
bool make_canvas(const DeviceState* d, Canvas* c);

// The same canvas with the pixel bytes of a colour value of its own instead
// of the current colour: RGB form gives the components (nearest index in an
// indexed raster), index form the table entry (the index in an indexed one).
bool make_canvas_for_colour(const DeviceState* d, int32_t colour_value, Canvas* c);

// The colour index whose table entry is nearest (sum of absolute
// differences) to (r, g, b); searches the entries the table kind loads.
int nearest_colour(const DeviceState* d, int r, int g, int b);

// Background byte of a true-colour raster: 255 with a white background.
inline uint8_t background_byte(const DeviceState* d) { return d->true_colour && d->white_background ? 255 : 0; }

// Fills `bytes` bytes of a target with the background value.
void fill_background(const DeviceState* d, uint8_t* target, int64_t bytes);

// --- Lines -------------------------------------------------------------

// Draws the pending polyline: selector 0 the raster device's buffer, 1 the
// window device's own (through the hook below, only without OpenGL).
// Every routine that changes pixels or drawing state calls this first.
void flush(DeviceState* d, int selector);
inline void flush(DeviceState* d) { flush(d, 0); }

// The window device's part of the flush: draws and trims its own buffer.
// Set by the window device when it starts; null until then.
using WindowFlush = void (*)(DeviceState* d);
void set_window_flush(WindowFlush hook);

// Draws a polyline of n >= 1 points with the current line settings
// (dispatch to single point, thin, clipped, antialiased or thick paths).
// Leaves the pending polyline alone.
void draw_polyline(DeviceState* d, const int32_t* xs, const int32_t* ys, int n);

// Filled disc of radius r on (cx, cy), clipped; upper half only on request.
void fill_disc(const Canvas& c, int64_t cx, int64_t cy, int64_t r, bool upper_half);

// Horizontal run of row y from xa to xb with the current line width (extra
// rows below and above); reduced to the clip rectangle when `clipping`.
void horizontal_run(const Canvas& c, int64_t xa, int64_t y, int64_t xb, int width, bool clipping);

// Line settings, for callers that set them without the device option
// routine (tests, benchmarks, the option routine itself).
struct LineStyle {
  int32_t width = 1;
  int32_t cap = 2;    // 0 flat, 1 round, 2 square
  int32_t join = 2;   // 0 mitre, 1 round, 2 bevel
  bool antialias = false;
  bool clipping = false;
};
void set_line_style(DeviceState* d, const LineStyle& style);

// --- Polygon fill ------------------------------------------------------

// Receives the rows of a fill: columns x0 <= x1 of row y, already inside
// the clip rectangle given to the fill.
using SpanSink = void (*)(void* context, int32_t y, int32_t x0, int32_t x1);

// Even-odd scan fill of n float vertices, clipped to `clip`; spans go to
// the sink. Status 1 when a row had more than 99 crossings (the first 99
// are used), else 0.
void fill_polygon_spans(const ClipRect& clip, const float* xs, const float* ys, int n, int* status, SpanSink sink,
                        void* context);

// The same into the raster in the current colour.
void fill_polygon(const Canvas& c, const float* xs, const float* ys, int n, int* status);
void fill_polygon(DeviceState* d, const float* xs, const float* ys, int n, int* status);

// Intersection of the lines (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4); false
// for parallel lines (slopes within 0.001) and two vertical ones.
bool intersect_lines(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                     float* y);

// --- Shapes ------------------------------------------------------------

// Indices of the smallest, the middle and the largest of three values.
struct VertexOrder {
  int lo, mid, hi;
};
VertexOrder vertex_order(int32_t e0, int32_t e1, int32_t e2);

// Midpoint circle outline of radius r on (cx, cy) with the line width as
// perpendicular neighbours, clipped; upper half only on request.
void circle_outline(const Canvas& c, int64_t cx, int64_t cy, int64_t r, int width, bool upper_half);

// The marker symbols 0 to 23 as parts of one table. For each outline of
// the symbol, in part order, calls `outline(context, xs, ys, n, filled)`
// with the integer points (filled: the device fills the same points after
// drawing the outline). Returns the round part the device draws itself.
enum class RoundPart { None, Circle, Disc, HalfCircleAndRun, HalfDisc };
using SymbolOutline = void (*)(void* context, const int32_t* xs, const int32_t* ys, int n, bool filled);
RoundPart symbol_parts(int symbol, int32_t x, int32_t y, int64_t r, SymbolOutline outline, void* context);

// --- Rows --------------------------------------------------------------

// Stores `count` pixels from `buffer` into row y from column x, index form
// (1 byte each) or RGB form (3 bytes each), with transparency and colour
// conversion; the part outside the raster is left out.
void store_row(DeviceState* d, const uint8_t* buffer, int64_t x, int64_t y, int64_t count, bool rgb);

// --- Snapshot file ("!Bitmap") --------------------------------------------

constexpr int kSnapshotHeaderSize = 80;

// The nine header integers: width, rows, stored bits per pixel, bytes per
// row, bits per pixel for readers, 32, 0, pixel layout code, palette offset.
struct SnapshotHeader {
  int32_t width, rows, stored_bits, bytes_per_row, bits, thirty_two, zero, layout, palette_offset;
};

// Writes the 80 header bytes for a 5-character device word ("VIRT ",
// "WIN  ", "GL   "). False when an integer does not fit its 5 characters.
bool format_snapshot_header(char out[kSnapshotHeaderSize], const char* device_word, const SnapshotHeader& h);

// Reads the integers of an 80-byte header; false when it does not start
// with the snapshot prefix.
bool parse_snapshot_header(const char in[kSnapshotHeaderSize], SnapshotHeader* h);

// The colour index of a window palette number.
inline uint8_t palette_number_to_index(uint8_t byte, int32_t palette_offset) {
  const int64_t d = static_cast<int64_t>(byte) - palette_offset;
  return static_cast<uint8_t>((d != 0 ? 2 * d - 1 : 0) & 255);
}

}  // namespace tor::raster
