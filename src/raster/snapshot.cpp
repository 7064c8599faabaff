// The "!Bitmap" snapshot file of the raster device: an 80-byte text header
// of nine integers, then the pixel rows top first. The loader takes any
// file: sizes are read from the header but every copy is bounded by the
// row buffer and the raster, and a short file ends the load with status 3.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/text.h"
#include "raster/raster.h"
#include "tordll.h"

namespace tor::raster {

namespace {

constexpr char kPrefix[] = "!Bitmap TORVEK ";
constexpr int kFieldStart = 20;

enum SnapshotStatus { kOk = 0, kCannotOpen = 1, kNoMemory = 2, kNotSnapshot = 3 };

}  // namespace

bool format_snapshot_header(char out[kSnapshotHeaderSize], const char* device_word, const SnapshotHeader& h) {
  const int32_t v[9] = {h.width, h.rows, h.stored_bits, h.bytes_per_row, h.bits,
                        h.thirty_two, h.zero, h.layout, h.palette_offset};
  std::memset(out, ' ', kSnapshotHeaderSize);
  std::memcpy(out, kPrefix, 15);
  std::memcpy(out + 15, device_word, 5);
  for (int k = 0; k < 9; ++k) {
    char field[16];
    if (format_int(v[k], field, sizeof field, 5, 0) != 5) return false;
    std::memcpy(out + kFieldStart + 6 * k, field, 5);
  }
  return true;
}

bool parse_snapshot_header(const char in[kSnapshotHeaderSize], SnapshotHeader* h) {
  if (std::memcmp(in, kPrefix, 14) != 0) return false;
  char text[kSnapshotHeaderSize - kFieldStart + 1];
  std::memcpy(text, in + kFieldStart, sizeof text - 1);
  text[sizeof text - 1] = '\0';
  int32_t v[9];
  for (int k = 0; k < 9; ++k) v[k] = parse_int_token(text, k + 1);
  *h = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
  return true;
}

namespace {

int save(const DeviceState* d, const char* filename) {
  const bool tc = d->true_colour != 0;
  const int32_t w = d->width;
  SnapshotHeader h{w, d->height, tc ? 24 : 8, tc ? 3 * w : w, tc ? 24 : 8, 32, 0, tc ? 5 : 1, 0};
  char header[kSnapshotHeaderSize];
  // Sizes beyond five digits do not fit the header: no file rather than a
  // file that no reader can take.
  if (!format_snapshot_header(header, "VIRT ", h)) return kNotSnapshot;
  std::FILE* f = std::fopen(filename, "wb");
  if (!f) return kCannotOpen;
  bool ok = std::fwrite(header, 1, kSnapshotHeaderSize, f) == kSnapshotHeaderSize;
  int status = kOk;
  if (tc) {
    uint8_t* row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(3) * w));
    if (!row) {
      status = kNoMemory;
    } else {
      for (int32_t y = 0; ok && y < d->height; ++y) {
        const uint8_t* p = d->target + static_cast<intptr_t>(y) * d->row_stride;
        for (int32_t x = 0; x < w; ++x, p += 4) std::memcpy(row + 3 * x, p, 3);
        ok = std::fwrite(row, 1, static_cast<size_t>(3) * w, f) == static_cast<size_t>(3) * w;
      }
      std::free(row);
    }
  } else {
    const size_t bytes = static_cast<size_t>(d->row_stride) * static_cast<size_t>(d->height);
    ok = ok && std::fwrite(d->target, 1, bytes, f) == bytes;
  }
  // A write that failed (a full disk) is reported like a file that cannot
  // be created.
  if (std::fclose(f) != 0) ok = false;
  if (status == kOk && !ok) status = kCannotOpen;
  return status;
}

int load_rows(DeviceState* d, std::FILE* f, const SnapshotHeader& h) {
  const bool tc = d->true_colour != 0;
  const bool palette = h.layout == 0;
  // Whole picture: the file is the raster's own bytes.
  if (h.bytes_per_row == d->row_stride && h.rows == d->height && h.bits == 8 && !tc) {
    const size_t bytes = static_cast<size_t>(d->row_stride) * static_cast<size_t>(d->height);
    const size_t got = std::fread(d->target, 1, bytes, f);
    if (palette)
      for (size_t i = 0; i < got; ++i) d->target[i] = palette_number_to_index(d->target[i], h.palette_offset);
    return got == bytes ? kOk : kNotSnapshot;
  }
  if (h.rows < 0 || h.bytes_per_row < 0) return kNotSnapshot;
  // 32-bit data needs a known byte order.
  const bool rgb_order = h.layout == 5 || h.layout == 6, bgr_order = h.layout == 4 || h.layout == 7;
  if (h.bits == 32 && !rgb_order && !bgr_order) return kNotSnapshot;
  const int32_t rows = h.rows < d->height ? h.rows : d->height;
  if (rows == 0) return kOk;
  if (h.bytes_per_row == 0) return kNotSnapshot;
  const size_t bpr = static_cast<size_t>(h.bytes_per_row);
  // A header that promises a row longer than the rest of the file is cut
  // short before a buffer of its size is taken.
  const long here = std::ftell(f);
  if (here >= 0 && std::fseek(f, 0, SEEK_END) == 0) {
    const long end = std::ftell(f);
    if (std::fseek(f, here, SEEK_SET) != 0) return kNotSnapshot;
    if (end >= here && static_cast<uint64_t>(end - here) < bpr) return kNotSnapshot;
  }
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(bpr));
  if (!buffer) return kNoMemory;
  int status = kOk;
  const bool same_depth = h.bits == (tc ? 24 : 8) && d->row_stride >= h.bytes_per_row;
  const int64_t columns = h.width < d->width ? h.width : d->width;
  for (int32_t y = 0; y < rows; ++y) {
    if (std::fread(buffer, 1, bpr, f) != bpr) {
      status = kNotSnapshot;
      break;
    }
    uint8_t* row = d->target + static_cast<intptr_t>(y) * d->row_stride;
    if (same_depth) {
      if (h.bits == 8) {
        if (palette)
          for (size_t i = 0; i < bpr; ++i) row[i] = palette_number_to_index(buffer[i], h.palette_offset);
        else
          std::memcpy(row, buffer, bpr);
      } else {
        // No more pixels than the raster row holds, whatever the file's
        // bytes per row say.
        const int64_t pixels = std::min<int64_t>(static_cast<int64_t>(bpr / 3), d->width);
        for (int64_t x = 0; x < pixels; ++x) {
          uint8_t* p = row + 4 * x;
          p[0] = buffer[3 * x], p[1] = buffer[3 * x + 1], p[2] = buffer[3 * x + 2], p[3] = d->opacity;
        }
      }
      continue;
    }
    // Conversion: through the row store, so transparency and colour
    // conversion apply; never more columns than the file row holds.
    if (h.bits == 8) {
      const int64_t n = std::min<int64_t>(columns, static_cast<int64_t>(bpr));
      if (palette)
        for (int64_t i = 0; i < n; ++i) buffer[i] = palette_number_to_index(buffer[i], h.palette_offset);
      store_row(d, buffer, 0, y, n, false);
    } else if (h.bits == 24) {
      store_row(d, buffer, 0, y, std::min<int64_t>(columns, static_cast<int64_t>(bpr / 3)), true);
    } else {
      const int64_t n = std::min<int64_t>(columns, static_cast<int64_t>(bpr / 4));
      for (int64_t i = 0; i < n; ++i) {
        const uint8_t b0 = buffer[4 * i], b1 = buffer[4 * i + 1], b2 = buffer[4 * i + 2];
        buffer[3 * i] = rgb_order ? b0 : b2;
        buffer[3 * i + 1] = b1;
        buffer[3 * i + 2] = rgb_order ? b2 : b0;
      }
      store_row(d, buffer, 0, y, n, true);
    }
  }
  std::free(buffer);
  return status;
}

int load(DeviceState* d, const char* filename) {
  std::FILE* f = std::fopen(filename, "rb");
  if (!f) return kCannotOpen;
  char header[kSnapshotHeaderSize];
  SnapshotHeader h;
  int status;
  if (std::fread(header, 1, kSnapshotHeaderSize, f) != kSnapshotHeaderSize || !parse_snapshot_header(header, &h) ||
      (h.bits != 8 && h.bits != 24 && h.bits != 32))
    status = kNotSnapshot;
  else
    status = load_rows(d, f, h);
  std::fclose(f);
  return status;
}

}  // namespace

}  // namespace tor::raster

using namespace tor;
using namespace tor::raster;

TORAPI int TORCALL qqvfil(const char* filename, int mode, int* status) {
  DeviceState* d = g_device;
  int result = kCannotOpen;
  if (has_raster(d) && filename) {
    flush(d);
    result = mode == 0 ? save(d, filename) : load(d, filename);
  }
  if (status) *status = result;
  return 0;
}
