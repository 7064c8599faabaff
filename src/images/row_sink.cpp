// The readers' common frame: the buffered input file and the row sink that
// blends and stores decoded rows into the loaded image or a device.
#include "images/row_sink.h"

#include <cmath>
#include <cstring>

#include "images/loaded_image.h"
#include "tordll.h"

namespace tor {

// Decoders pull bytes through InputFile, whose start, fill and pos tie the buffer to a file
// offset, and push each finished row through sink_row. A read yields nothing until open has
// succeeded, because refill gives up without a file. For device 0 the row is copied straight into
// g_loaded_image; otherwise it is clipped, blended if alpha is given, and passed to store_row,
// which picks the raster call or the hook installed by set_window_rows.
ReaderTarget reader_target(const int* device, const int* device_width, const int* device_height,
                           const int* x, const int* y) {
  return ReaderTarget{*device, *device_width, *device_height, *x, *y};
}

bool InputFile::open(const char* name) {
  close();
  if (!name) return false;
  file = std::fopen(name, "rb");
  if (!file) return false;
  // Size stays 0 if the length can't be found, so refill then reports the end at once.
  size = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    if (end > 0) size = end;
  }
  std::fseek(file, 0, SEEK_SET);
  start = 0;
  fill = pos = 0;
  return true;
}

void InputFile::close() {
  if (file) std::fclose(file);
  file = nullptr;
}

bool InputFile::refill() {
  // Callers come here only with the buffer used up, so adding fill moves start to the offset fread
  // continues from.
  start += fill;
  pos = fill = 0;
  if (!file || start >= size) return false;
  fill = static_cast<int32_t>(std::fread(buffer, 1, sizeof buffer, file));
  return fill > 0;
}

int64_t InputFile::read(void* dest, int64_t n) {
  auto* out = static_cast<uint8_t*>(dest);
  int64_t done = 0;
  while (done < n) {
    if (pos >= fill && !refill()) break;
    const int64_t take = std::min<int64_t>(n - done, fill - pos);
    std::memcpy(out + done, buffer + pos, static_cast<size_t>(take));
    pos += static_cast<int32_t>(take);
    done += take;
  }
  return done;
}

bool InputFile::seek(int64_t offset) {
  if (!file || offset < 0 || offset > size) return false;
  // The upper bound is inclusive: with start 0 and fill 4096, offset 4096 sets pos to 4096 and the
  // next read refills.
  if (offset >= start && offset <= start + fill) {
    pos = static_cast<int32_t>(offset - start);
    return true;
  }
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
  start = offset;
  fill = pos = 0;
  return true;
}

namespace {

// The one place that knows how a device stores and fetches RGB rows.
// The window device has no row store yet: with no window to draw on, its
// rows are dropped and the decoding still runs to give its status.
WindowRowStore g_window_store = nullptr;
WindowRowFetch g_window_fetch = nullptr;

void store_row(int32_t device, const uint8_t* rgb, int32_t x, int32_t y, int32_t n) {
  if (device > 100)
    qqvrow(const_cast<uint8_t*>(rgb), x, y, -n);
  else if (g_window_store)
    g_window_store(rgb, x, y, n);
}

void fetch_row(int32_t device, uint8_t* rgb, int32_t x, int32_t y, int32_t n) {
  if (device > 100)
    qqvrdr(rgb, x, y, -n, 1);
  else if (g_window_fetch)
    g_window_fetch(rgb, x, y, n);
  else
    std::memset(rgb, 0, static_cast<size_t>(n) * 3);
}

}  // namespace

void set_window_rows(WindowRowStore store, WindowRowFetch fetch) {
  g_window_store = store;
  g_window_fetch = fetch;
}

void sink_row(const ReaderTarget& target, const uint8_t* rgb, const uint8_t* alpha,
              uint8_t* scratch, int32_t x, int32_t y, int32_t n) {
  if (n <= 0) return;
  if (target.device == 0) {
    LoadedImage* image = g_loaded_image;
    if (!image || y < 0 || y >= image->height) return;
    // A longer row would spill into the next one.
    const int32_t m = std::min(n, image->width);
    const size_t at = static_cast<size_t>(y) * image->width;
    std::memcpy(image->pixels + at * 3, rgb, static_cast<size_t>(m) * 3);
    if (alpha && image->alpha) std::memcpy(image->alpha + at, alpha, static_cast<size_t>(m));
    return;
  }
  if (y < 0 || y >= target.device_height || x >= target.device_width) return;
  // For x = -3 and n = 10, three pixels (9 bytes) are skipped, leaving n = 7 at x = 0.
  if (x < 0) {
    const int64_t skip = -static_cast<int64_t>(x);
    if (skip >= n) return;
    rgb += skip * 3;
    if (alpha) alpha += skip;
    n -= static_cast<int32_t>(skip);
    x = 0;
  }
  n = static_cast<int32_t>(std::min<int64_t>(n, static_cast<int64_t>(target.device_width) - x));
  // Still needed after the clipping above: a negative x passes the width test even when
  // device_width is 0.
  if (n <= 0) return;
  if (!alpha) {
    store_row(target.device, rgb, x, y, n);
    return;
  }
  // The background is fetched into scratch and blended in place, so the caller's rgb row stays
  // unchanged.
  fetch_row(target.device, scratch, x, y, n);
  for (int32_t i = 0; i < n; ++i) {
    const double a = alpha[i] / 255.0;
    for (int c = 0; c < 3; ++c) {
      // Adding 0.5 rounds to nearest: alpha 51 with 200 over 100 gives 40 + 80 + 0.5, stored as
      // 120.
      const double v = rgb[i * 3 + c] * a + (1.0 - a) * scratch[i * 3 + c] + 0.5;
      scratch[i * 3 + c] = static_cast<uint8_t>(v);
    }
  }
  store_row(target.device, scratch, x, y, n);
}

}  // namespace tor
