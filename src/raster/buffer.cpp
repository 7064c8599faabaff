// The raster buffer: creation, clearing, cropping and release, the colour
// table, the current colour and the nearest-colour search.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "raster/raster.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include "tordll.h"

namespace tor::raster {

// Manages the raster held in the device state and the colours used to draw on it. qqvini allocates
// and clears the raster, qqvwin swaps it for a cropped copy and qqvfin frees it, while drawing
// code works through a Canvas, a snapshot of the state that must be made anew after any of these.
// Polylines are batched elsewhere and drawn with the settings in force at the flush, so the entry
// points that clear, crop or change colour, table or line style flush before they touch the state.
bool has_raster(const DeviceState* d) { return d && d->raster && d->target && d->width > 0 && d->height > 0; }

bool make_canvas(const DeviceState* d, Canvas* c) {
  if (!has_raster(d)) return false;
  c->pixels = d->target;
  c->stride = d->row_stride;
  c->width = d->width;
  c->height = d->height;
  c->true_colour = d->true_colour != 0;
  c->index = d->colour_index;
  c->rgba[0] = d->colour_rgb[0];
  c->rgba[1] = d->colour_rgb[1];
  c->rgba[2] = d->colour_rgb[2];
  c->rgba[3] = d->opacity;
  c->clip = {d->clip_left, d->clip_top, d->clip_right, d->clip_bottom};
  c->whole = {0, 0, d->width - 1, d->height - 1};
  // The clip rectangle cut to the raster, with inclusive bounds. On a raster 100 wide, a
  // clip_right of 150 gives safe.right 99 while clip.right stays 150.
  c->safe = {std::max(c->clip.left, 0), std::max(c->clip.top, 0), std::min(c->clip.right, d->width - 1),
             std::min(c->clip.bottom, d->height - 1)};
  return true;
}

// Overrides the colour in the canvas alone, so the device's current colour is untouched. The alpha
// stays the opacity that make_canvas put there.
bool make_canvas_for_colour(const DeviceState* d, int32_t colour_value, Canvas* c) {
  if (!make_canvas(d, c)) return false;
  ColourValue v = decode_colour(colour_value);
  if (v.is_rgb) {
    c->rgba[0] = v.r;
    c->rgba[1] = v.g;
    c->rgba[2] = v.b;
    if (!c->true_colour) c->index = static_cast<uint8_t>(nearest_colour(d, v.r, v.g, v.b));
  } else {
    c->index = v.index;
    c->rgba[0] = d->red[v.index];
    c->rgba[1] = d->green[v.index];
    c->rgba[2] = d->blue[v.index];
  }
  return true;
}

namespace {

void fill_pixels_plain(uint8_t* p, size_t n, uint32_t colour) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
  // Unaligned stores, since a span may start at any pixel. For n = 10 two stores cover 8 pixels
  // and the loop below writes the last 2.
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * i), four);
#endif
  for (; i < n; ++i) std::memcpy(p + 4 * i, &colour, 4);
}

#if TOR_RASTER_AVX2
__attribute__((target("avx2"))) void fill_pixels_avx2(uint8_t* p, size_t n, uint32_t colour) {
  fill_pixels_avx2_inline(p, n, colour);
}

__attribute__((target("avx2,avx512f"))) void fill_pixels_avx512(uint8_t* p, size_t n, uint32_t colour) {
  // A 512-bit register holds 16 pixels of 4 bytes, so a shorter run goes to the AVX2 code.
  if (n >= 16)
    fill_pixels_avx512_inline(p, n, colour);
  else
    fill_pixels_avx2_inline(p, n, colour);
}
#endif

using FillPixels = void (*)(uint8_t*, size_t, uint32_t);

FillPixels choose_fill() {
#if TOR_RASTER_AVX2
  // Widest first: has_avx512 implies has_avx2, so the opposite order would never reach the AVX-512
  // fill.
  if (has_avx512()) return fill_pixels_avx512;
  if (has_avx2()) return fill_pixels_avx2;
#endif
  return fill_pixels_plain;
}

}  // namespace

#if TOR_RASTER_AVX2
bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

bool has_avx512() {
  // AVX2 is required as well because the AVX-512 fill hands its short runs to the AVX2 one.
  static const bool yes = has_avx2() && __builtin_cpu_supports("avx512f");
  return yes;
}
#endif

void fill_pixels_wide(uint8_t* p, size_t n, uint32_t colour) {
  static const FillPixels fill = choose_fill();
  fill(p, n, colour);
}

void Canvas::span_in_raster(int64_t y, int64_t x0, int64_t x1) const {
  Canvas c = *this;
  // Bounds the span by the raster instead of the clip rectangle; horizontal_run has already
  // applied the clip when clipping is on.
  c.safe = whole;
  c.span_clipped(y, x0, x1);
}

int nearest_colour(const DeviceState* d, int r, int g, int b) {
  // The last index searched, one less than the entry count qqvvlt loads for the same table_kind;
  // the two must change together.
  const int n = d->table_kind == 0 ? 8 : d->table_kind == 7 ? 15 : 255;
  auto is = [&](int i, int v) { return d->red[i] == v && d->green[i] == v && d->blue[i] == v; };
  // Exact black or white is taken from either end of the table before an equal entry in the
  // middle, index 0 first.
  if (r == 0 && g == 0 && b == 0) {
    if (is(0, 0)) return 0;
    if (is(n, 0)) return n;
  } else if (r == 255 && g == 255 && b == 255) {
    if (is(0, 255)) return 0;
    if (is(n, 255)) return n;
  }
  auto distance = [&](int i) { return std::abs(r - d->red[i]) + std::abs(g - d->green[i]) + std::abs(b - d->blue[i]); };
  // Components of 0 to 255 differ by at most 765 in sum, so the first entry tried always replaces
  // 1000.
  int best = 1000, best_index = 0;
  // The direction settles ties, since only a strictly smaller distance replaces the best: without
  // blue the highest index wins, otherwise the lowest.
  if (b <= 0) {
    for (int i = n; i >= 0; --i) {
      int e = distance(i);
      if (e == 0) return i;
      if (e < best) best = e, best_index = i;
    }
  } else {
    for (int i = 0; i <= n; ++i) {
      int e = distance(i);
      if (e == 0) return i;
      if (e < best) best = e, best_index = i;
    }
  }
  return best_index;
}

void fill_background(const DeviceState* d, uint8_t* target, int64_t bytes) {
  if (!target || bytes <= 0) return;
  if (d->true_colour && d->white_background) {
    // White with alpha 0, one pass over whole pixels.
    const uint8_t white[4] = {255, 255, 255, 0};
    uint32_t colour;
    // Copying the bytes keeps their order in memory whatever the machine's byte order.
    std::memcpy(&colour, white, 4);
    const int64_t pixels = bytes / 4;
    if (pixels > 0) fill_run(target, static_cast<size_t>(pixels), colour);
    std::memset(target + pixels * 4, 255, static_cast<size_t>(bytes - pixels * 4));
  } else {
    std::memset(target, 0, static_cast<size_t>(bytes));
  }
}

void set_line_style(DeviceState* d, const LineStyle& style) {
  if (!d) return;
  // The pending polyline must be drawn with the old width, caps and joins.
  flush(d);
  d->line_width = style.width;
  d->cap_style = style.cap;
  d->join_style = style.join;
  d->antialias = style.antialias ? 1 : 0;
  d->clipping = style.clipping ? 1 : 0;
}

namespace {

// A raster larger than this cannot be addressed by 32-bit row strides.
constexpr int64_t kMaxRasterBytes = INT32_MAX;

bool is_background(const DeviceState* d, const uint8_t* p, uint8_t bg) {
  // Alpha is ignored in true colour. In a palette raster the background is index 0, whatever bg
  // holds.
  if (d->true_colour) return p[0] == bg && p[1] == bg && p[2] == bg;
  return *p == 0;
}

}  // namespace

}  // namespace tor::raster

using namespace tor;
using namespace tor::raster;

TORAPI int TORCALL qqvini(int page_x, int page_y, int* width, int* height, int explicit_size, int* status) {
  DeviceState* d = device_for_raster();
  d->true_colour = 0;
  int bytes_per_pixel = 1;
  // Held in 64 bits so that negating the smallest int cannot overflow. The sign only selects true
  // colour; the magnitude is the page width.
  int64_t px = page_x;
  if (px < 0) {
    px = -px;
    d->true_colour = 1;
    bytes_per_pixel = 4;
  }
  // status works both ways: its low byte brings in the background choice, so it has to be read
  // before it is zeroed for the result.
  d->white_background = status ? static_cast<uint8_t>(*status & 255) : 0;
  d->window_current = 0;
  if (status) *status = 0;
  int32_t w = 0, h = 0;
  if (explicit_size == 0) {
    // Only the page's orientation matters here: -2970 by 2100 gives 853 by 603 in true colour, and
    // a square page counts as upright.
    if (px > page_y) {
      w = 853;
      h = 603;
    } else {
      w = 603;
      h = 853;
    }
    if (width) *width = w;
    if (height) *height = h;
  } else {
    w = width ? *width : 0;
    h = height ? *height : 0;
  }
  // A size that cannot be allocated is reported as no memory, before the
  // stride can overflow.
  const int64_t stride = static_cast<int64_t>(w) * bytes_per_pixel;
  // The positive tests come first because h is a divisor, and dividing avoids a product that could
  // overflow. At 30000 by 20000 the limit per row is 107374 bytes: one byte per pixel fits, four
  // (120000) do not.
  const bool fits = w > 0 && h > 0 && stride <= kMaxRasterBytes / h;
  d->width = w;
  d->height = h;
  d->row_stride = fits ? static_cast<int32_t>(stride) : 0;
  uint8_t* block = fits ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(stride * h))) : nullptr;
  // A raster still held from before cannot be reached once a new one is
  // started: release it rather than leak it.
  if (d->raster) {
    if (d->target == d->raster) d->target = nullptr;
    std::free(d->raster);
    d->raster = nullptr;
  }
  if (!block) {
    if (status) *status = 1;
    // The return value is 0 here too, so status alone tells of the failure. With raster null,
    // has_raster is false and drawing does nothing.
    return 0;
  }
  host::advise_large_block(block, static_cast<size_t>(stride * h));
  d->raster = block;
  d->target = block;
  d->buffer_state = 1;
  fill_background(d, block, stride * h);
  d->clip_left = 0;
  d->clip_top = 0;
  d->clip_right = w - 1;
  d->clip_bottom = h - 1;
  return 0;
}

TORAPI int TORCALL qqvfin(void) {
  DeviceState* d = g_device;
  if (!d) return 0;
  std::free(d->raster);
  std::free(d->layer);
  d->raster = nullptr;
  d->layer = nullptr;
  return 0;
}

TORAPI int TORCALL qqvers(void) {
  DeviceState* d = g_device;
  if (!has_raster(d)) return 0;
  // A line still pending would otherwise be drawn later, on top of the cleared raster.
  flush(d);
  fill_background(d, d->target, static_cast<int64_t>(d->row_stride) * d->height);
  return 0;
}

TORAPI int TORCALL qqvclr(int colour) {
  DeviceState* d = g_device;
  if (!d) return 0;
  flush(d);
  d->colour_value = colour;
  ColourValue v = decode_colour(colour);
  int index;
  if (v.is_rgb) {
    d->colour_rgb[0] = v.r;
    d->colour_rgb[1] = v.g;
    d->colour_rgb[2] = v.b;
    // True colour keeps the exact RGB and leaves colour_index alone. A palette raster goes on to
    // replace the RGB with the chosen entry's own.
    if (d->true_colour) return 0;
    index = nearest_colour(d, v.r, v.g, v.b);
  } else {
    index = v.index;
  }
  d->colour_index = static_cast<uint8_t>(index);
  d->colour_rgb[0] = d->red[index];
  d->colour_rgb[1] = d->green[index];
  d->colour_rgb[2] = d->blue[index];
  return 0;
}

TORAPI int TORCALL qqvvlt(int kind, int* table) {
  DeviceState* d = g_device;
  if (!d) return 0;
  flush(d);
  // The kind is stored even when table is null, which changes the range nearest_colour searches
  // without loading new entries.
  d->table_kind = static_cast<uint8_t>(kind & 255);
  if (!table) return 0;
  const int count = d->table_kind == 0 ? 9 : d->table_kind == 7 ? 16 : 256;
  for (int i = 0; i < count; ++i) {
    // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000 loads 255, 128, 0.
    const uint32_t v = static_cast<uint32_t>(table[i]);
    d->red[i] = static_cast<uint8_t>((v >> 16) & 255);
    d->green[i] = static_cast<uint8_t>((v >> 8) & 255);
    d->blue[i] = static_cast<uint8_t>(v & 255);
  }
  return 0;
}

TORAPI int TORCALL qqvwin(int* x, int* y, int* w, int* h, int* status) {
  if (status) *status = 0;
  DeviceState* d = g_device;
  auto fail = [&](int code) {
    if (status) *status = code;
    return 1;
  };
  if (!d || !d->raster || !x || !y || !w || !h) return fail(-3);
  const int bpp = d->row_stride == d->width ? 1 : 4;
  // 64-bit copies keep x0 + cw from overflowing. The end is exclusive, so x0 = 10 with cw = 90
  // fits a width of 100.
  const int64_t x0 = *x, y0 = *y, cw = *w, ch = *h;
  if (x0 < 0 || y0 < 0 || x0 >= d->width || y0 >= d->height || x0 + cw > d->width || y0 + ch > d->height)
    return fail(-3);
  // An empty rectangle would leave a raster without pixels behind.
  if (cw <= 0 || ch <= 0) return fail(-3);
  // Pending lines must reach the old raster before its rows are copied and its size changes.
  flush(d);
  uint8_t* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(cw * ch * bpp)));
  // Nothing has been replaced yet, so the old raster stays in use.
  if (!block) return fail(-2);
  for (int64_t r = 0; r < ch; ++r)
    std::memcpy(block + r * cw * bpp, d->raster + (y0 + r) * d->row_stride + x0 * bpp, static_cast<size_t>(cw * bpp));
  // Has to be noted before raster is freed and reassigned.
  const bool target_was_raster = d->target == d->raster;
  std::free(d->raster);
  d->raster = block;
  // The blending layer keeps its own block; only a target that was the
  // raster follows it.
  if (target_was_raster || d->buffer_state != 2) d->target = block;
  d->width = static_cast<int32_t>(cw);
  d->height = static_cast<int32_t>(ch);
  d->row_stride = static_cast<int32_t>(cw * bpp);
  d->clip_right = d->width - 1;
  d->clip_bottom = d->height - 1;
  return 0;
}

TORAPI int TORCALL qqvcrp(int* left, int* top, int* right, int* bottom) {
  DeviceState* d = g_device;
  // Without a raster these come back unchanged. A raster that is all background gives left =
  // width, top = height and -1 for the others, so left > right marks empty in both cases.
  int l = 0, t = 0, r = -1, b = -1;
  if (has_raster(d)) {
    flush(d);
    const int w = d->width, hgt = d->height, bpp = d->true_colour ? 4 : 1;
    const uint8_t bg = background_byte(d);
    l = w;
    t = hgt;
    for (int row = 0; row < hgt; ++row) {
      const uint8_t* p = d->target + static_cast<intptr_t>(row) * d->row_stride;
      // Only columns left of the best so far are tested. The first row with a drawn pixel is still
      // scanned from column 0, as l is w until then, so it sets the top correctly.
      for (int col = 0; col < l; ++col) {
        if (!is_background(d, p + col * bpp, bg)) {
          l = col;
          if (t == hgt) t = row;
          break;
        }
      }
    }
    if (l < w) {
      for (int row = hgt - 1; row >= 0; --row) {
        const uint8_t* p = d->target + static_cast<intptr_t>(row) * d->row_stride;
        // The mirror of the first pass, from the bottom right. With pixels at (3,2) and (7,5) in a
        // 10 by 10 raster, row 5 gives right 7 and bottom 5, and row 2 then tests only columns 9
        // and 8.
        for (int col = w - 1; col > r; --col) {
          if (!is_background(d, p + col * bpp, bg)) {
            r = col;
            if (b == -1) b = row;
            break;
          }
        }
      }
    }
  }
  if (left) *left = l;
  if (top) *top = t;
  if (right) *right = r;
  if (bottom) *bottom = b;
  return 0;
}

TORAPI int TORCALL qqvptr(tor_addr* address) {
  DeviceState* d = g_device;
  // The address is that of the current drawing target, which need not be the raster. Ask again
  // after qqvini or qqvwin, since both free the old raster.
  if (address) *address = d ? reinterpret_cast<tor_addr>(d->target) : 0;
  return 0;
}
