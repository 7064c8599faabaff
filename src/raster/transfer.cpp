// Pixel transfer of the raster device: single pixels, the row store used by
// the image readers and the snapshot loader, and the row fetch used by the
// image writers. Blocks that reach outside the raster are cut to it.
#include <algorithm>
#include <cstring>

#include "raster/raster.h"
#include "tordll.h"

namespace tor::raster {

namespace {

// Pixels pass here between caller buffers and the raster memory at d->target, where a row starts
// every row_stride bytes and a pixel takes four bytes in true colour or one palette index byte
// otherwise. Writers skip a pixel that matches the transparent colour, with -1 meaning that none
// is set, while readers return whatever is stored. The exported entry points flush the device
// before they touch the memory; store_row does not, so its callers must have done so. The limits
// applied are the raster's own edges, not the clip rectangle.
bool transparent_index(const DeviceState* d, uint8_t index) {
  return d->transparent_colour != -1 && d->transparent_colour == index;
}

bool transparent_rgb(const DeviceState* d, uint8_t r, uint8_t g, uint8_t b) {
  return d->transparent_colour != -1 && d->transparent_rgb[0] == r && d->transparent_rgb[1] == g &&
         d->transparent_rgb[2] == b;
}

}  // namespace

// Cutting at the left edge also advances the source, so the picture is cropped and not shifted: x
// = -2 with count 5 gives first = 0 and last = 2, and reading starts at the third buffer pixel.
void store_row(DeviceState* d, const uint8_t* buffer, int64_t x, int64_t y, int64_t count, bool rgb) {
  if (!has_raster(d) || !buffer || count <= 0 || y < 0 || y >= d->height) return;
  int64_t first = std::max<int64_t>(x, 0);
  int64_t last = std::min<int64_t>(x + count - 1, d->width - 1);
  if (first > last) return;
  const int bpp = rgb ? 3 : 1;
  const uint8_t* src = buffer + (first - x) * bpp;
  uint8_t* row = d->target + y * d->row_stride;
  const uint8_t alpha = d->opacity;
  for (int64_t col = first; col <= last; ++col, src += bpp) {
    if (rgb) {
      const uint8_t r = src[0], g = src[1], b = src[2];
      // A skipped pixel keeps what the raster already holds, including its opacity byte.
      if (transparent_rgb(d, r, g, b)) continue;
      if (d->true_colour) {
        uint8_t* p = row + col * 4;
        p[0] = r, p[1] = g, p[2] = b, p[3] = alpha;
      } else {
        row[col] = static_cast<uint8_t>(nearest_colour(d, r, g, b));
      }
    } else {
      const uint8_t index = src[0];
      // Index data is compared by palette number, so another index with the same red, green and
      // blue is still stored.
      if (transparent_index(d, index)) continue;
      if (d->true_colour) {
        uint8_t* p = row + col * 4;
        p[0] = d->red[index], p[1] = d->green[index], p[2] = d->blue[index], p[3] = alpha;
      } else {
        row[col] = index;
      }
    }
  }
}

namespace {

// Red, green and blue of n 4-byte pixels, 3 bytes each. Each step stores
// a little more than its pixels (the next step writes over the rest), so
// the last pixels go one by one.
void rgb_of_pixels_plain(const uint8_t* p, uint8_t* o, int64_t n) {
  int64_t i = 0;
  for (; i + 2 <= n; ++i, p += 4, o += 3) std::memcpy(o, p, 4);
  for (; i < n; ++i, p += 4, o += 3) o[0] = p[0], o[1] = p[1], o[2] = p[2];
}

#if TOR_RASTER_AVX2
__attribute__((target("ssse3"))) void rgb_of_pixels_ssse3(const uint8_t* p, uint8_t* o, int64_t n) {
  const __m128i pick = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int64_t i = 0;
  // 16 bytes stored for 12: the last step that may store them is the one
  // whose pixels are followed by two more.
  for (; i + 6 <= n; i += 4, p += 16, o += 12)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), pick));
  rgb_of_pixels_plain(p, o, n - i);
}

bool has_ssse3() {
  static const bool yes = __builtin_cpu_supports("ssse3");
  return yes;
}
#endif

void rgb_of_pixels(const uint8_t* p, uint8_t* o, int64_t n) {
#if TOR_RASTER_AVX2
  if (has_ssse3()) return rgb_of_pixels_ssse3(p, o, n);
#endif
  rgb_of_pixels_plain(p, o, n);
}

// Fetches `count` pixels of row y from column x; pixels outside the raster
// come back as zero bytes.
void fetch_row(const DeviceState* d, uint8_t* out, int64_t x, int64_t y, int64_t count, bool rgb) {
  const int bpp = rgb ? 3 : 1;
  const int64_t first = std::max<int64_t>(x, 0), last = std::min<int64_t>(x + count - 1, d->width - 1);
  if (y < 0 || y >= d->height || first > last) {
    std::memset(out, 0, static_cast<size_t>(count * bpp));
    return;
  }
  // Only the columns outside the raster are cleared.
  std::memset(out, 0, static_cast<size_t>((first - x) * bpp));
  std::memset(out + (last + 1 - x) * bpp, 0, static_cast<size_t>((x + count - 1 - last) * bpp));
  const uint8_t* row = d->target + y * d->row_stride;
  uint8_t* o = out + (first - x) * bpp;
  const int64_t n = last - first + 1;
  if (d->true_colour) {
    const uint8_t* p = row + first * 4;
    if (rgb)
      rgb_of_pixels(p, o, n);
    else
      for (int64_t i = 0; i < n; ++i, p += 4) o[i] = static_cast<uint8_t>(nearest_colour(d, p[0], p[1], p[2]));
  } else {
    const uint8_t* p = row + first;
    if (rgb)
      for (int64_t i = 0; i < n; ++i, o += 3) o[0] = d->red[p[i]], o[1] = d->green[p[i]], o[2] = d->blue[p[i]];
    else
      std::memcpy(o, p, static_cast<size_t>(n));
  }
}

}  // namespace

}  // namespace tor::raster

using namespace tor;
using namespace tor::raster;

// A pixel outside the raster is ignored without an error. The colour is either a palette index or
// a direct RGB value, and each form has its own transparency test before it is converted to the
// raster's depth.
TORAPI int TORCALL qqvwpx(int x, int y, int colour) {
  DeviceState* d = g_device;
  if (!has_raster(d)) return 0;
  flush(d);
  if (x < 0 || y < 0 || x >= d->width || y >= d->height) return 0;
  ColourValue v = decode_colour(colour);
  uint8_t* row = d->target + static_cast<intptr_t>(y) * d->row_stride;
  if (!v.is_rgb) {
    if (d->transparent_colour != -1 && d->transparent_colour == v.index) return 0;
    if (d->true_colour) {
      uint8_t* p = row + x * 4;
      p[0] = d->red[v.index], p[1] = d->green[v.index], p[2] = d->blue[v.index], p[3] = d->opacity;
    } else {
      row[x] = v.index;
    }
  } else {
    if (d->transparent_colour != -1 && d->transparent_rgb[0] == v.r && d->transparent_rgb[1] == v.g &&
        d->transparent_rgb[2] == v.b)
      return 0;
    if (d->true_colour) {
      uint8_t* p = row + x * 4;
      p[0] = v.r, p[1] = v.g, p[2] = v.b, p[3] = d->opacity;
    } else {
      row[x] = static_cast<uint8_t>(nearest_colour(d, v.r, v.g, v.b));
    }
  }
  return 0;
}

// The answer is a palette index in both depths, the nearest one in true colour. It is 0 without a
// raster or outside it, which a caller cannot tell from a real index 0.
TORAPI int TORCALL qqvrpx(int x, int y, int* result) {
  DeviceState* d = g_device;
  int value = 0;
  if (has_raster(d)) {
    flush(d);
    if (x >= 0 && y >= 0 && x < d->width && y < d->height) {
      const uint8_t* p = d->target + static_cast<intptr_t>(y) * d->row_stride;
      value = d->true_colour ? nearest_colour(d, p[x * 4], p[x * 4 + 1], p[x * 4 + 2]) : p[x];
    }
  }
  if (result) *result = value;
  return 0;
}

TORAPI int TORCALL qqvrow(unsigned char* buffer, int x, int y, int count) {
  DeviceState* d = g_device;
  if (!has_raster(d) || !buffer || count == 0) return 0;
  flush(d);
  // The sign of count selects the format: 4 means four index bytes, -4 means four RGB triples in
  // 12 bytes. Widening first keeps the negation of the smallest int from overflowing.
  const int64_t n = count;
  store_row(d, buffer, x, y, n < 0 ? -n : n, n < 0);
  return 0;
}

TORAPI int TORCALL qqvrdr(unsigned char* buffer, int x, int y, int count, int rows) {
  DeviceState* d = g_device;
  if (!has_raster(d) || !buffer || count == 0 || rows == 0) return 0;
  flush(d);
  const int64_t n = count < 0 ? -static_cast<int64_t>(count) : count;
  const int64_t m = rows < 0 ? -static_cast<int64_t>(rows) : rows;
  const bool rgb = count < 0;
  const int64_t row_bytes = n * (rgb ? 3 : 1);
  // A negative row count walks up the raster while the buffer still fills forwards: count -10,
  // rows -3 and y = 7 put rows 7, 6 and 5 at byte offsets 0, 30 and 60.
  for (int64_t i = 0; i < m; ++i) fetch_row(d, buffer + i * row_bytes, x, rows > 0 ? y + i : y - i, n, rgb);
  return 0;
}
