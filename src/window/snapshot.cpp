// The window's "!Bitmap" snapshot file: the bitmap's own bytes saved in one
// piece, and loaded back in one piece when the layouts agree, row by row
// when only the size differs, or converted through the row store.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "raster/raster.h"
#include "tordll.h"
#include "window/gl.h"
#include "window/pixels.h"
#include "window/window.h"

namespace tor::window {

namespace {

enum { kOk = 0, kCannotOpen = 1, kNoMemory = 2, kNotSnapshot = 3, kIncompatible = 4 };

int own_layout(const WindowRecord* w, int bits) {
  return bits == 24 ? 5 : bits == 32 ? 4 : bits <= 8 ? w->palette_resolution : 0;
}

int save(DeviceState* d, const char* name) {
  Access a;
  if (!a.begin(d)) return kCannotOpen;
  const host::BITMAP& b = a.w->bitmap_info;
  raster::SnapshotHeader h{b.bmWidth, b.bmHeight, b.bmPlanes == 1 ? b.bmBitsPixel : b.bmPlanes, b.bmWidthBytes,
                           b.bmBitsPixel, 32, 0, own_layout(a.w, b.bmBitsPixel), b.bmBitsPixel <= 8 ? 10 : 0};
  char header[raster::kSnapshotHeaderSize];
  int status = kOk;
  if (!raster::format_snapshot_header(header, "WIN  ", h)) {
    status = kNotSnapshot;
  } else if (std::FILE* f = std::fopen(name, "wb")) {
    const size_t bytes = static_cast<size_t>(a.w->pixel_copy_size);
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    ok = ok && std::fwrite(a.copy, 1, bytes, f) == bytes;
    // A write that failed is reported as a file that cannot be written.
    if (std::fclose(f) != 0 || !ok) status = kCannotOpen;
  } else {
    status = kCannotOpen;
  }
  a.end(false);
  return status;
}

void shift_palette_numbers(uint8_t* p, size_t n, int offset) {
  if (offset == 10) return;
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(p[i] + 10 - offset);
}

int load(DeviceState* d, const char* name) {
  std::FILE* f = std::fopen(name, "rb");
  if (!f) return kCannotOpen;
  char header[raster::kSnapshotHeaderSize];
  raster::SnapshotHeader h{};
  if (std::fread(header, 1, sizeof header, f) != sizeof header || !raster::parse_snapshot_header(header, &h) ||
      (h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32) || h.rows < 0 || h.bytes_per_row <= 0 ||
      h.width < 0) {
    std::fclose(f);
    return kNotSnapshot;
  }
  const bool window_bytes = std::memcmp(header + 15, "WIN  ", 5) == 0;
  Access a;
  if (!a.begin(d)) {
    std::fclose(f);
    return kCannotOpen;
  }
  const int wb = a.bits;
  int layout = h.layout;
  if (h.bits == 32 && layout < 4) layout = 4;
  int status = kOk;
  const bool same = h.bits == wb && layout == own_layout(a.w, wb);
  // 4-bit rows are only taken as they are, by a window of the same layout.
  if ((h.bits != wb && (h.bits < 8 || h.bits == 16)) || (h.bits < 8 && !same)) {
    status = kIncompatible;
  } else if (same && h.bytes_per_row == a.stride && h.rows == a.height) {
    const size_t bytes = static_cast<size_t>(a.stride) * static_cast<size_t>(a.height);
    if (std::fread(a.copy, 1, bytes, f) != bytes) status = kNotSnapshot;
    if (h.bits == 8) {
      if (layout == 1)
        for (size_t i = 0; i < bytes; ++i) a.copy[i] = index_to_stored(d, a.copy[i]);
      else
        shift_palette_numbers(a.copy, bytes, h.palette_offset);
    }
  } else {
    const int32_t rows = std::min(h.rows, a.height);
    const size_t bpr = static_cast<size_t>(h.bytes_per_row);
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(bpr));
    if (!buffer) status = kNoMemory;
    const int64_t columns = std::min<int64_t>(h.width, a.width);
    for (int32_t y = 0; y < rows && status == kOk; ++y) {
      if (std::fread(buffer, 1, bpr, f) != bpr) {
        status = kNotSnapshot;
        break;
      }
      uint8_t* row = a.copy + static_cast<int64_t>(y) * a.stride;
      if (same && h.bytes_per_row <= a.stride) {
        std::memcpy(row, buffer, bpr);
        if (h.bits == 8 && layout != 1) shift_palette_numbers(row, bpr, h.palette_offset);
        continue;
      }
      if (h.bits == 8) {
        const int64_t n = std::min<int64_t>(columns, static_cast<int64_t>(bpr));
        for (int64_t i = 0; i < n; ++i) {
          const uint8_t index = layout == 0 ? raster::palette_number_to_index(buffer[i], h.palette_offset) : buffer[i];
          a.write_index(static_cast<int32_t>(i), y, index);
        }
      } else if (h.bits == 16) {
        std::memcpy(row, buffer, std::min<size_t>(bpr, static_cast<size_t>(a.stride)));
      } else {
        const int bpp = h.bits / 8;
        const int64_t n = std::min<int64_t>(columns, static_cast<int64_t>(bpr) / bpp);
        // A window's own bytes are blue, green, red; a raster's 24-bit rows
        // red, green, blue; 32-bit rows say their order by the layout.
        const bool bgr = h.bits == 24 ? window_bytes : (layout == 4 || layout == 7);
        for (int64_t i = 0; i < n; ++i) {
          const uint8_t* p = buffer + bpp * i;
          a.write_rgb(static_cast<int32_t>(i), y, bgr ? p[2] : p[0], p[1], bgr ? p[0] : p[2]);
        }
      }
    }
    std::free(buffer);
  }
  // 4- and 16-bit rows are the bitmap's own bytes: written back here, since
  // the end of pixel access writes back only the layouts it reads itself.
  if (status == kOk && !copy_layout(wb) && (h.bits == 4 || h.bits == 16) && a.w->bitmap) {
    host::SetBitmapBits(a.w->bitmap, static_cast<host::DWORD>(a.w->pixel_copy_size), a.copy);
    if (!a.w->backing && a.w->image_dc)
      host::BitBlt(a.w->dc, 0, 0, a.w->client_width, a.w->client_height, a.w->image_dc, 0, 0, host::SRCCOPY);
  }
  std::fclose(f);
  a.end(true);
  return status;
}

}  // namespace

}  // namespace tor::window

using namespace tor;
using namespace tor::window;

TORAPI int TORCALL qqwfil(const char* name, int mode, int* status) {
  int result = kCannotOpen;
  DeviceState* d = g_device;
  if (name && d && d->window && d->opengl)
    result = mode == 0 ? gl_save(d, name) : gl_load(d, name);
  else if (name && d && d->window)
    result = mode == 0 ? save(d, name) : load(d, name);
  if (status) *status = result;
  return 0;
}
