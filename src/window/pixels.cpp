// Window pixel transfer: direct pixel access (qqwimg) with the copy of the
// backing bitmap's bits in memory, single pixels, rows stored and fetched,
// and the "!Bitmap" snapshot file, on 8-bit (palette numbers), 16-bit
// (GetPixel and SetPixel) and 24- or 32-bit (blue, green, red) displays.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "depth/depth.h"
#include "raster/raster.h"
#include "tordll.h"
#include "window/gl.h"
#include "window/pixels.h"
#include "window/window.h"

namespace tor::window {

// Moves pixels between callers and the window's picture by way of a copy of the bitmap's bits in
// memory. qqwimg takes that copy and holds it over many calls until it is written back; without
// it, Access::begin takes one for a single call and Access::end gives it back. Depths of 8, 24 and
// 32 bits work on the copy, others on the drawing context through GetPixel and SetPixel. On
// palette displays the two converters at the top translate between colour table indexes and stored
// palette numbers, relying on halved_index as take_copy set it. OpenGL windows are handed to the
// gl routines instead.
uint8_t index_to_stored(const DeviceState* d, uint8_t i) {
  const WindowRecord* w = d->window;
  const uint8_t res = w->palette_resolution;
  if (w->palette_mode == 2) {
    if (!w->halved_index || res != 0) return static_cast<uint8_t>(i % 16);
    if (i == 0) return 0;
    if (i == 255) return 15;
    // Spreads 1 to 254 over 1 to 14, as 0 and 15 are kept for the two end colours: 1 gives 1, 128
    // gives 8 and 254 gives 14.
    return static_cast<uint8_t>(static_cast<int>((i - 1) * 13.0 / 253.0 + 1.5));
  }
  if (res == 1) return i;
  // At resolution 0 neighbouring indexes share a number: 1 and 2 both give 11, and 255 gives 138.
  // At other resolutions the index wraps at 128 instead.
  if (w->halved_index) return static_cast<uint8_t>(res == 0 ? (i + 1) / 2 + 10 : (i % 128) + 10);
  return static_cast<uint8_t>(i + 10);
}

// Undoes index_to_stored as far as possible. Where several indexes share a number only one comes
// back: 2 is stored as 11 and read as 1.
uint8_t stored_to_index(const DeviceState* d, uint8_t b) {
  const WindowRecord* w = d->window;
  const uint8_t res = w->palette_resolution;
  if (w->palette_mode == 2) {
    if (!w->halved_index || res != 0) return b;
    if (b == 0) return 0;
    if (b == 15) return 255;
    // Numbers above 15 would run past the table, so 16 is cut from 293 to 255; 8 gives 137.
    return static_cast<uint8_t>(std::min(255, static_cast<int>((b - 1) * 253.0 / 13.0 + 1.5)));
  }
  if (res == 1) return b;
  const int v = b - 10;
  if (w->halved_index && res == 0) return static_cast<uint8_t>(v != 0 ? 2 * v - 1 : 0);
  // The byte wraps the same way in both directions: 250 is stored as 4, and 4 - 10 comes back as
  // 250.
  return static_cast<uint8_t>(v);
}

// --- Pixel access on the copy or the drawing context ---------------------

// Takes the copy of the bitmap's bits (with an image context and bitmap
// of the window's picture when there is no backing bitmap).
bool take_copy(DeviceState* d) {
  WindowRecord* w = d->window;
  // A copy already held is kept, since taking it anew would lose pixels not yet written back.
  if (w->pixel_copy) return true;
  if (!w->dc) return false;
  host::HBITMAP bitmap = w->bitmap;
  if (!w->backing) {
    // A client area of zero size still gets a bitmap of one pixel.
    bitmap = host::CreateCompatibleBitmap(w->dc, std::max(w->client_width, 1), std::max(w->client_height, 1));
    w->image_dc = bitmap ? host::CreateCompatibleDC(w->dc) : nullptr;
    if (!w->image_dc) {
      if (bitmap) host::DeleteObject(bitmap);
      return false;
    }
    w->image_displaced = host::SelectObject(w->image_dc, bitmap);
    // Also on 16 bits, where pixels go to the window itself: the copy is
    // what a snapshot saves.
    host::BitBlt(w->image_dc, 0, 0, w->client_width, w->client_height, w->dc, 0, 0, host::SRCCOPY);
    w->bitmap = bitmap;
  }
  host::BITMAP info{};
  // Multiplied in 64 bits so that a huge bitmap cannot wrap round: 2400 bytes a row, 600 rows and
  // one plane give 1440000.
  const int64_t size = bitmap && host::GetObjectA(bitmap, sizeof info, &info)
                           ? int64_t{info.bmWidthBytes} * info.bmHeight * std::max<int>(info.bmPlanes, 1)
                           : 0;
  w->bitmap_info = info;
  // The limit is there because pixel_copy_size has 32 bits.
  w->pixel_copy = size > 0 && size < INT32_MAX ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size))) : nullptr;
  if (!w->pixel_copy) {
    // Drops the image context made above; with a backing bitmap it does nothing.
    release_image(d);
    return false;
  }
  w->pixel_copy_size = static_cast<int32_t>(size);
  host::GetBitmapBits(bitmap, static_cast<host::LONG>(size), w->pixel_copy);
  w->halved_index = w->palette_size != 256 && d->table_kind != 0 && d->table_kind != 7;
  return true;
}

// The image context and bitmap made without a backing bitmap.
void release_image(DeviceState* d) {
  WindowRecord* w = d->window;
  // With a backing bitmap, w->bitmap belongs to the drawing surface and must survive.
  if (w->backing || !w->image_dc) return;
  // The bitmap has to leave the context before it can be deleted.
  host::SelectObject(w->image_dc, w->image_displaced);
  host::DeleteDC(w->image_dc);
  if (w->bitmap) host::DeleteObject(w->bitmap);
  w->image_dc = nullptr;
  w->bitmap = nullptr;
}

// Writes the copy back (when changed) and frees it.
void give_back(DeviceState* d, bool changed) {
  WindowRecord* w = d->window;
  if (!w->pixel_copy) return;
  // Other layouts were drawn on the drawing context itself; their stale
  // copy must not overwrite it.
  const bool written = changed && copy_layout(w->bitmap_info.bmBitsPixel) && w->bitmap;
  if (written) host::SetBitmapBits(w->bitmap, static_cast<host::DWORD>(w->pixel_copy_size), w->pixel_copy);
  std::free(w->pixel_copy);
  w->pixel_copy = nullptr;
  // Without a backing bitmap the bits went only to the temporary image, so they still have to be
  // shown in the window. This must precede release_image, which destroys the source.
  if (!w->backing && w->image_dc && written)
    host::BitBlt(w->dc, 0, 0, w->client_width, w->client_height, w->image_dc, 0, 0, host::SRCCOPY);
  release_image(d);
}


bool Access::begin(DeviceState* dev) {
  d = dev;
  w = d && d->window ? d->window : nullptr;
  if (!w || !w->dc) return false;
  // Remembers whether the copy is this call's own. One held by qqwimg is used but left in place by
  // end.
  temporary = !w->pixel_copy;
  if (temporary && !take_copy(d)) return false;
  bits = w->bitmap_info.bmBitsPixel;
  width = w->bitmap_info.bmWidth;
  height = w->bitmap_info.bmHeight;
  stride = w->bitmap_info.bmWidthBytes;
  copy = w->pixel_copy;
  return true;
}

// Does nothing to a copy held by qqwimg: changes stay in memory until qqwimg writes them back.
void Access::end(bool changed) {
  if (!temporary || !w) return;
  give_back(d, changed);
}

// Takes 64-bit values so that a start plus an offset cannot wrap. The read and write methods do
// not check bounds, so callers ask here first.
bool Access::inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }

void Access::read(int32_t x, int32_t y, uint8_t rgb[3], int* index) const {
  *index = -1;
  if (!copy_layout(bits)) {
    const host::COLORREF c = host::GetPixel(w->dc, x, y);
    rgb[0] = host::GetRValue(c);
    rgb[1] = host::GetGValue(c);
    rgb[2] = host::GetBValue(c);
  } else if (bits == 24 || bits == 32) {
    // Rows are stride bytes apart, which may exceed width times pixel size. At stride 2400 and 24
    // bits, x 10 and y 2 start at byte 4830.
    const uint8_t* p = copy + static_cast<int64_t>(y) * stride + static_cast<int64_t>(x) * (bits / 8);
    rgb[0] = p[2];
    rgb[1] = p[1];
    rgb[2] = p[0];
  } else if (bits == 8) {
    const uint8_t i = stored_to_index(d, copy[static_cast<int64_t>(y) * stride + x]);
    *index = i;
    rgb[0] = d->red[i];
    rgb[1] = d->green[i];
    rgb[2] = d->blue[i];
  }
}

void Access::write_rgb(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) const {
  if (w->palette_mode == 2 && !copy_layout(bits)) {
    // A 4-bit display shows palette entries: the colour goes through its
    // table index, as an index written would.
    write_index(x, y, static_cast<uint8_t>(raster::nearest_colour(d, r, g, b)));
    return;
  }
  if (bits == 24 || bits == 32) {
    uint8_t* p = copy + static_cast<int64_t>(y) * stride + static_cast<int64_t>(x) * (bits / 8);
    p[0] = b;
    p[1] = g;
    p[2] = r;
  } else if (bits == 8) {
    // A palette display cannot hold the exact colour, so the nearest table entry is stored.
    copy[static_cast<int64_t>(y) * stride + x] = index_to_stored(d, static_cast<uint8_t>(raster::nearest_colour(d, r, g, b)));
  } else {
    host::SetPixel(w->dc, x, y, host::RGB(r, g, b));
  }
}

void Access::write_index(int32_t x, int32_t y, uint8_t i) const {
  if (bits == 8) {
    copy[static_cast<int64_t>(y) * stride + x] = index_to_stored(d, i);
    return;
  }
  // On 4 bits the index names one of the sixteen palette entries; in true
  // colour the palette copy is the colour table.
  const host::PALETTEENTRY& e = w->palette_copy[w->palette_mode == 2 ? index_to_stored(d, i) : i];
  if (bits == 24 || bits == 32) {
    uint8_t* p = copy + static_cast<int64_t>(y) * stride + static_cast<int64_t>(x) * (bits / 8);
    p[0] = e.peBlue;
    p[1] = e.peGreen;
    p[2] = e.peRed;
  } else {
    host::SetPixel(w->dc, x, y, host::RGB(e.peRed, e.peGreen, e.peBlue));
  }
}

namespace {

// A negative count asks for three colour bytes per pixel, a positive one for one index byte.
// Negative rows go upwards: y 50 with rows -3 gives rows 50, 49 and 48. With count -100 and two
// rows the buffer needs 600 bytes.
bool fetch_block(DeviceState* d, uint8_t* buffer, int32_t x, int32_t y, int32_t count, int32_t rows) {
  if (d && d->window && d->opengl) return gl_fetch_block(d, buffer, x, y, count, rows);
  Access a;
  if (!buffer || !a.begin(d)) return false;
  const int64_t n = count < 0 ? -int64_t{count} : count, m = rows < 0 ? -int64_t{rows} : rows;
  const bool rgb = count < 0;
  uint8_t* out = buffer;
  for (int64_t r = 0; r < m; ++r) {
    const int64_t row = rows > 0 ? int64_t{y} + r : int64_t{y} - r;
    for (int64_t c = 0; c < n; ++c) {
      const int64_t col = int64_t{x} + c;
      uint8_t px[3] = {0, 0, 0};
      int index = 0;
      // Pixels outside the picture keep the starting values, black or index 0, so the buffer is
      // always filled to its full size.
      if (a.inside(col, row)) a.read(static_cast<int32_t>(col), static_cast<int32_t>(row), px, &index);
      if (rgb) {
        out[0] = px[0];
        out[1] = px[1];
        out[2] = px[2];
        out += 3;
      } else {
        *out++ = static_cast<uint8_t>(index >= 0 ? index : raster::nearest_colour(d, px[0], px[1], px[2]));
      }
    }
  }
  a.end(false);
  return true;
}

bool transparent_rgb(const DeviceState* d, const uint8_t* p) {
  return d->transparent_colour != -1 && p[0] == d->transparent_rgb[0] && p[1] == d->transparent_rgb[1] &&
         p[2] == d->transparent_rgb[2];
}

}  // namespace

bool window_fetch(uint8_t* buffer, int32_t x, int32_t y, int32_t count, int32_t rows) {
  if (!buffer) {
    // The writers' question before they create a file: does the current
    // window's picture hold the block?
    const DeviceState* d = g_device;
    const WindowRecord* w = d ? d->window : nullptr;
    if (!w || (!w->dc && !d->opengl) || !w->slots[w->current_slot].open) return false;
    const int64_t n = count < 0 ? -int64_t{count} : count, m = rows < 0 ? -int64_t{rows} : rows;
    // For rows going upwards the smallest row is tested: y 50 with rows -3 starts at 48.
    const int64_t top = rows < 0 ? int64_t{y} - m + 1 : y;
    return x >= 0 && top >= 0 && n > 0 && m > 0 && x + n <= d->width && top + m <= d->height;
  }
  return fetch_block(g_device, buffer, x, y, count, rows);
}

// Pixels outside the picture or in the transparent colour are skipped, but the buffer position
// still moves on, so the rest stay in their columns.
void store_row(DeviceState* d, const uint8_t* buf, int32_t x, int32_t y, int32_t count) {
  Access a;
  if (!buf || count == 0 || !a.begin(d)) return;
  const bool rgb = count < 0;
  const int64_t n = rgb ? -int64_t{count} : count;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t col = int64_t{x} + i;
    if (!a.inside(col, y)) continue;
    if (rgb) {
      const uint8_t* p = buf + 3 * i;
      if (transparent_rgb(d, p)) continue;
      a.write_rgb(static_cast<int32_t>(col), y, p[0], p[1], p[2]);
    } else {
      // Only a transparent colour from 0 to 255 is an index. Without the mask test, a value with
      // higher bits set would match by its low byte.
      if (d->transparent_colour != -1 && buf[i] == static_cast<uint8_t>(d->transparent_colour) &&
          (d->transparent_colour & ~255) == 0)
        continue;
      a.write_index(static_cast<int32_t>(col), y, buf[i]);
    }
  }
  a.end(true);
}

}  // namespace tor::window

using namespace tor;
using namespace tor::window;

// Mode 0 starts direct access and any other mode ends it. Status becomes 1 when no copy can be
// taken.
TORAPI int TORCALL qqwimg(int mode, int* status) {
  int local = 0;
  if (!status) status = &local;
  *status = 0;
  DeviceState* d = g_device;
  if (!d || !d->window) return 0;
  WindowRecord* w = d->window;
  raster::flush(d, 1);
  if (d->opengl) return 0;
  if (mode == 0) {
    if (!take_copy(d)) {
      *status = 1;
      return 0;
    }
    const host::BITMAP& info = w->bitmap_info;
    if (d->buffer_state == 2 && d->target) {
      // A blended group is open: the picture becomes the layer's colours.
      const int bpp = info.bmBitsPixel / 8;
      for (int32_t r = 0; r < std::min(d->height, info.bmHeight); ++r)
        for (int32_t c = 0; c < std::min(d->width, info.bmWidth); ++c) {
          uint8_t* t = d->target + (static_cast<int64_t>(r) * d->width + c) * 4;
          if (bpp >= 3) {
            const uint8_t* s = w->pixel_copy + static_cast<int64_t>(r) * info.bmWidthBytes + c * bpp;
            t[0] = s[2];
            t[1] = s[1];
            t[2] = s[0];
          }
          // Cleared for each pixel, even below 24 bits, where the three colour bytes keep their
          // old values.
          t[3] = 0;
        }
      // The layer now holds the picture, so the copy is dropped without touching the window.
      give_back(d, false);
    }
    d->window_image = 1;
    return 0;
  }
  if (d->buffer_state == 2) {
    const depth::WindowHooks* h = depth::window_hooks();
    d->window_image = 0;
    // The corners are inclusive, hence the minus one. The hook's result becomes the status.
    if (h && h->lay_over) *status = h->lay_over(d, 0, 0, d->width - 1, d->height - 1);
    return 0;
  }
  give_back(d, true);
  d->window_image = 0;
  return 0;
}

// Outside direct access each call copies the whole bitmap out and back, so long runs of pixels are
// much cheaper between two qqwimg calls. The transparency tests come first and avoid that work.
TORAPI int TORCALL qqwwpx(int x, int y, int colour) {
  DeviceState* d = g_device;
  Access a;
  if (!d || !d->window) return 0;
  const ColourValue c = decode_colour(colour);
  if (!c.is_rgb && d->transparent_colour != -1 && d->transparent_colour == colour) return 0;
  if (c.is_rgb) {
    const uint8_t p[3] = {c.r, c.g, c.b};
    if (transparent_rgb(d, p)) return 0;
  }
  if (d->opengl) {
    gl_write_pixel(d, x, y, colour);
    return 0;
  }
  if (!a.begin(d)) return 0;
  if (a.inside(x, y)) {
    if (c.is_rgb)
      a.write_rgb(x, y, c.r, c.g, c.b);
    else
      a.write_index(x, y, c.index);
  }
  a.end(true);
  return 0;
}

TORAPI int TORCALL qqwrpx(int x, int y, int* result) {
  DeviceState* d = g_device;
  if (!result) return 0;
  // The result is also an input, 1 asking for a colour instead of an index, so it is read before
  // it is cleared.
  const bool want_rgb = *result == 1;
  *result = 0;
  if (d && d->window && d->opengl) {
    *result = gl_read_pixel(d, x, y, want_rgb);
    return 0;
  }
  Access a;
  if (!d || !d->window || !a.begin(d)) return 0;
  uint8_t px[3] = {0, 0, 0};
  int index = 0;
  if (a.inside(x, y)) a.read(x, y, px, &index);
  // The top byte 1 marks a colour: red 255, green 128 and blue 0 give 0x010080FF.
  if (want_rgb)
    *result = 0x01000000 | px[0] | (px[1] << 8) | (px[2] << 16);
  else
    *result = index >= 0 ? index : raster::nearest_colour(d, px[0], px[1], px[2]);
  a.end(false);
  return 0;
}

TORAPI int TORCALL qqwrow(unsigned char* buffer, int x, int y, int count) {
  DeviceState* d = g_device;
  if (!d || !d->window) return 0;
  if (d->opengl) {
    if (buffer && count != 0) gl_store_row(d, buffer, x, y, count);
    return 0;
  }
  store_row(d, buffer, x, y, count);
  return 0;
}

// If there is no picture to read, the buffer is left as it was and the result is still 0.
TORAPI int TORCALL qqwrdr(unsigned char* buffer, int x, int y, int count, int rows) {
  fetch_block(g_device, buffer, x, y, count, rows);
  return 0;
}
