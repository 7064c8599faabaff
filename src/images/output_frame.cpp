// The image output frame: output rectangle, block choice and fetch, indexed
// pictures, page geometry and the byte output shared by every raster image
// writer.
#include "images/output_frame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frame/device_state.h"
#include "images/octree.h"
#include "raster/raster.h"
#include "tordll.h"

namespace tor::images {

// Picks the part of a picture to export, fetches its pixels and emits the finished bytes. A writer
// takes its block from block_for and has check_block accept it. It then gets the pixels through
// fetch_block or fetch_indexed, which both end in fetch_rows, and sends its bytes through an
// Output. Two globals are shared: this rectangle, set by qqpclp and read by block_for, and the
// window hook. fetch_rows calls that hook without testing it, so check_block has to come first.
OutputRect g_output_rect = {0, 0, 0, 0, 0};

namespace {

WindowFetch g_window_fetch = nullptr;

// Widens before negating, so INT32_MIN gives 2147483648 instead of overflowing.
int64_t magnitude(int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : v; }

// Three bytes per pixel of the block must be addressable on this platform.
bool fits_memory(const Block& b) {
  // Both sides must already be positive: a negative one would convert to a huge unsigned value.
  // Two sides of 2^31 - 1 times 3 still stay below 2^64.
  const uint64_t bytes = static_cast<uint64_t>(b.width) * static_cast<uint64_t>(b.height) * 3u;
  return bytes <= static_cast<uint64_t>(SIZE_MAX / 2);
}

}  // namespace

Block block_for(int32_t width_arg, int32_t height_arg) {
  if (g_output_rect.enabled)
    return {g_output_rect.x, g_output_rect.y, g_output_rect.width, g_output_rect.height};
  // INT32_MIN has no magnitude in 32 bits; such a picture cannot exist.
  auto side = [](int32_t v) { return static_cast<int32_t>(std::min<int64_t>(magnitude(v), INT32_MAX)); };
  return {0, 0, side(width_arg), side(height_arg)};
}

void set_window_fetch(WindowFetch hook) { g_window_fetch = hook; }

int check_block(int32_t device_code, const Block& b, int64_t max_side) {
  // The sign tests stand before fits_memory, which relies on them.
  if (b.width <= 0 || b.height <= 0 || b.width > max_side || b.height > max_side || !fits_memory(b))
    return kStatusNoPicture;
  const DeviceState* d = g_device;
  if (!is_raster_code(device_code)) {
    const bool window = d && d->window && g_window_fetch &&
                        g_window_fetch(nullptr, b.x, b.y, b.width, b.height);
    return window ? kStatusOk : kStatusNoPicture;
  }
  if (!raster::has_raster(d)) return kStatusNoPicture;
  // Subtracting the block's size avoids the overflow that b.x + b.width could have. On a picture
  // 100 wide, a block 40 wide may start at x = 60 but not at 61.
  if (b.x < 0 || b.y < 0 || b.x > d->width - b.width || b.y > d->height - b.height) return kStatusNoPicture;
  return kStatusOk;
}

int fetch_rows(int32_t device_code, const Block& b, bool rgb, int32_t first, int32_t count, uint8_t* into) {
  // A negative width asks either device for RGB triples: 640 pixels in RGB form are requested as
  // -640.
  const int32_t width = rgb ? -b.width : b.width;
  if (is_raster_code(device_code)) {
    qqvrdr(into, b.x, b.y + first, width, count);
    return kStatusOk;
  }
  std::memset(into, 0, static_cast<size_t>(b.width) * static_cast<size_t>(count) * (rgb ? 3u : 1u));
  return g_window_fetch(into, b.x, b.y + first, width, count) ? kStatusOk : kStatusNoPicture;
}

int fetch_block(int32_t device_code, const Block& b, bool rgb, uint8_t** pixels, size_t front, size_t back) {
  *pixels = nullptr;
  if (check_block(device_code, b) != kStatusOk) return kStatusNoPicture;
  const size_t bytes = static_cast<size_t>(b.width) * static_cast<size_t>(b.height) * (rgb ? 3u : 1u);
  // Compares by subtraction because the sum itself could wrap; check_block has already bounded
  // bytes.
  if (front > SIZE_MAX - bytes || back > SIZE_MAX - bytes - front) return kStatusNoMemory;
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(front + bytes + back));
  if (!buffer) return kStatusNoMemory;
  if (fetch_rows(device_code, b, rgb, 0, b.height, buffer + front) != kStatusOk) {
    std::free(buffer);
    return kStatusNoPicture;
  }
  *pixels = buffer;
  return kStatusOk;
}

void palette_from_table(const int32_t* table, int n, Palette* p) {
  std::memset(p, 0, sizeof(*p));
  // A null table counts as empty, giving an all-zero palette with count 0.
  n = table ? std::clamp(n, 0, 256) : 0;
  for (int i = 0; i < n; ++i) {
    const uint32_t v = static_cast<uint32_t>(table[i]);
    p->red[i] = static_cast<uint8_t>(v >> 16);
    p->green[i] = static_cast<uint8_t>(v >> 8);
    p->blue[i] = static_cast<uint8_t>(v);
  }
  p->count = n;
}

int fetch_indexed(int32_t device_code, const Block& b, bool device_true_colour, const int32_t* table,
                  int table_entries, uint8_t** indices, Palette* palette, size_t front, size_t back) {
  *indices = nullptr;
  if (!device_true_colour) {
    palette_from_table(table, table_entries, palette);
    return fetch_block(device_code, b, false, indices, front, back);
  }
  std::memset(palette, 0, sizeof(*palette));
  uint8_t* rgb = nullptr;
  // The RGB copy is temporary and needs no spare bytes; front and back apply to the index buffer
  // only.
  int status = fetch_block(device_code, b, true, &rgb);
  if (status != kStatusOk) return status;
  const size_t n = static_cast<size_t>(b.width) * static_cast<size_t>(b.height);
  // A size that would wrap yields null, which the next statement reports as kStatusNoMemory just
  // like a failed malloc.
  uint8_t* out = front > SIZE_MAX - n || back > SIZE_MAX - n - front
                     ? nullptr
                     : static_cast<uint8_t*>(std::malloc(front + n + back));
  status = out ? quantise(rgb, n, out + front, palette) : kStatusNoMemory;
  std::free(rgb);
  if (status != kStatusOk) {
    std::free(out);
    return status;
  }
  *indices = out;
  return kStatusOk;
}

PageGeometry page_geometry(int32_t size_flag, int32_t page_width, int32_t page_height, int32_t offset_flag,
                           int32_t offset_x, int32_t offset_y) {
  // The defaults are 195 x 280 mm with offsets of 7.5 and 10 mm, and stay in force for any flag
  // other than 1.
  PageGeometry g{3900.0, 5600.0, 150.0, 200.0};
  if (size_flag == 1) g.width = 2.0 * page_width, g.height = 2.0 * page_height;
  if (offset_flag == 1) g.offset_x = 2.0 * offset_x, g.offset_y = 2.0 * offset_y;
  return g;
}

// A wide block is measured against the swapped page sides. On the default page, 800 x 400 gives
// 5600 / 800 = 7 and 3900 / 400 = 9.75, so 7 is returned and both sides fit.
double page_fit(const PageGeometry& g, int32_t w, int32_t h) {
  double fx, fy;
  if (w > h)
    fx = g.height / w, fy = g.width / h;
  else
    fx = g.width / w, fy = g.height / h;
  return fy < fx ? fy : fx;
}

void Output::put(const void* data, size_t n) {
  if (file) {
    // The first short write sets failed, and later pieces are skipped; close_file reports it.
    if (!failed && n && std::fwrite(data, 1, n, file) != n) failed = true;
    return;
  }
  if (stopped) return;
  if (size == 0) {
    position += n;
    return;
  }
  // With size 10 and position 8, a piece of 4 exceeds the 2 bytes left and nothing of it is
  // copied. stopped then keeps later, smaller pieces from being written at the reset position. The
  // min keeps the subtraction from wrapping.
  if (n > size - std::min(position, size)) {
    stopped = true;
    position = 0;
    return;
  }
  if (n) std::memcpy(memory + position, data, n);
  position += n;
}

void Output::put_le16(uint32_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  put(b, 2);
}

void Output::put_le32(uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  put(b, 4);
}

void Output::put_be32(uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v)};
  put(b, 4);
}

bool open_file(Output* out, const char* name, const char* mode) {
  *out = Output{};
  if (!name) return false;
  out->file = std::fopen(name, mode);
  return out->file != nullptr;
}

int close_file(Output* out, int status) {
  if (!out->file) return status;
  // Closes even after an earlier failure, so the handle is released. Buffered bytes may reach the
  // disk only here, so the result of fclose counts as a write result.
  const bool closed = std::fclose(out->file) == 0;
  out->file = nullptr;
  if (status != kStatusOk) return status;
  return out->failed || !closed ? kStatusWriteFailed : kStatusOk;
}

}  // namespace tor::images

using namespace tor::images;

TORAPI int TORCALL qqpclp(const int* x, const int* y, const int* width, const int* height, const int* enabled) {
  // A null argument leaves the previous rectangle in force. The values are stored unchecked;
  // check_block judges them when a block is used.
  if (!x || !y || !width || !height || !enabled) return 0;
  g_output_rect = {*x, *y, *width, *height, *enabled};
  return 0;
}
