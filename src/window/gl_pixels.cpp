// The window device's pixel transfer through OpenGL: single pixels, rows and
// blocks read with glReadPixels and drawn with glDrawPixels (row y of the
// window is OpenGL's row (height - 1) - y), the "GL   " snapshot file, and a
// blended group laid over the window row by row.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "depth/depth.h"
#include "raster/raster.h"
#include "window/gl.h"

namespace tor::window {

namespace {

// Results of gl_save and gl_load. kCannotOpen also stands for a failed write, and kNotSnapshot for
// a window with no pixels to save or a file that ends before its last needed row.
enum { kOk = 0, kCannotOpen = 1, kNoMemory = 2, kNotSnapshot = 3 };

// What the row buffer was made for, so that a window of another width never
// writes past it.
uint8_t* g_row = nullptr;
// Capacity of g_row in bytes; the two change together, and both are zero when there is no buffer.
int64_t g_row_bytes = 0;

// With height 480, window row 0 becomes 479 and row 479 becomes 0. The subtraction runs in 64 bits
// so that a row far outside the window cannot overflow it; nothing is clamped here.
int32_t flip(const DeviceState* d, int64_t y) { return static_cast<int32_t>(int64_t{d->height} - 1 - y); }

// Writes three bytes and leaves p[3] alone, so callers that draw RGBA set the alpha themselves.
void table_rgb(const DeviceState* d, uint8_t index, uint8_t* p) {
  p[0] = d->red[index];
  p[1] = d->green[index];
  p[2] = d->blue[index];
}

// A transparent colour of -1 means there is none. Otherwise all three components must match
// exactly; alpha is not compared.
bool is_transparent(const DeviceState* d, const uint8_t* p) {
  return d->transparent_colour != -1 && p[0] == d->transparent_rgb[0] && p[1] == d->transparent_rgb[1] &&
         p[2] == d->transparent_rgb[2];
}

// Draws n RGBA pixels rightwards from (x, y). The start must lie within the window: OpenGL marks a
// raster position outside the view volume invalid and then drops the whole run.
void draw_run(DeviceState* d, int64_t x, int64_t y, int64_t n, const uint8_t* rgba) {
  host::glRasterPos2i(static_cast<host::GLint>(x), flip(d, y));
  host::glDrawPixels(static_cast<host::GLsizei>(n), 1, host::GL_RGBA, host::GL_UNSIGNED_BYTE, rgba);
}

}  // namespace

// A larger buffer is kept for a narrower window: 800 pixels need 3200 bytes, which also serve 640.
// Growing it discards the old contents, so callers fill the row after each call.
uint8_t* gl_row_buffer(DeviceState* d) {
  // At least one pixel, because malloc(0) may return null and would then look like a lack of
  // memory.
  const int64_t bytes = 4 * static_cast<int64_t>(std::max(d->width, 1));
  // The record's pointer must match too, since qqwfree frees the buffer through the record and
  // leaves g_row behind.
  if (d->window_row_buffer && d->window_row_buffer == g_row && g_row_bytes >= bytes) return g_row;
  std::free(d->window_row_buffer);
  d->window_row_buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
  g_row = d->window_row_buffer;
  // After a failed allocation the size is 0 and the pointer null, so the next call tries again.
  g_row_bytes = g_row ? bytes : 0;
  return g_row;
}

// May be called repeatedly: freeing null does nothing, and the cleared statics make gl_row_buffer
// allocate anew.
void gl_free_row_buffer(DeviceState* d) {
  std::free(d->window_row_buffer);
  d->window_row_buffer = nullptr;
  g_row = nullptr;
  g_row_bytes = 0;
}

void gl_write_pixel(DeviceState* d, int32_t x, int32_t y, int32_t colour) {
  const ColourValue c = decode_colour(colour);
  uint8_t p[4] = {c.r, c.g, c.b, 255};
  // A colour given as an index replaces the first three bytes from the colour table; the alpha of
  // 255 stays.
  if (!c.is_rgb) table_rgb(d, c.index, p);
  draw_run(d, x, y, 1, p);
}

int32_t gl_read_pixel(DeviceState* d, int32_t x, int32_t y, bool rgb) {
  uint8_t p[4] = {0, 0, 0, 0};
  host::glReadPixels(x, flip(d, y), 1, 1, host::GL_RGBA, host::GL_UNSIGNED_BYTE, p);
  // Red sits in the lowest byte under a marker in the top one: (255, 128, 0) gives 0x010080FF.
  // Without rgb the result is the index of the nearest colour instead.
  if (rgb) return 0x01000000 | p[0] | (p[1] << 8) | (p[2] << 16);
  return raster::nearest_colour(d, p[0], p[1], p[2]);
}

// The sign of count gives the form of buffer: -640 means 640 RGB triples, 640 means 640 colour
// indices of one byte. Either form is widened to RGBA in the row buffer before drawing.
void gl_store_row(DeviceState* d, const uint8_t* buffer, int32_t x, int32_t y, int32_t count) {
  const bool rgb = count < 0;
  // A row longer than the window is cut to the window-only buffer.
  const int64_t n = std::min<int64_t>(rgb ? -int64_t{count} : count, std::max(d->width, 1));
  uint8_t* row = gl_row_buffer(d);
  if (!row || n <= 0) return;
  for (int64_t i = 0; i < n; ++i) {
    uint8_t* p = row + 4 * i;
    if (rgb)
      std::memcpy(p, buffer + 3 * i, 3);
    else
      table_rgb(d, buffer[i], p);
    p[3] = 255;
  }
  if (d->transparent_colour == -1) {
    draw_run(d, x, y, n, row);
    return;
  }
  // Transparent pixels are left out: each run of the others is drawn.
  int64_t start = -1;
  // Runs one step past the end so that a run reaching the last pixel is closed as well. With n = 6
  // and pixels 2 and 3 transparent, it draws 0 to 1 and then 4 to 5.
  for (int64_t i = 0; i <= n; ++i) {
    // The test for i == n comes first, which keeps the transparency test from reading beyond the
    // filled pixels.
    const bool skip = i == n || is_transparent(d, row + 4 * i);
    if (!skip && start < 0) start = i;
    if (skip && start >= 0) {
      draw_run(d, int64_t{x} + start, y, i - start, row + 4 * start);
      start = -1;
    }
  }
}

// Fills buffer without gaps between rows: 3 bytes a pixel for a negative count, one index byte
// otherwise. The caller provides room for all of it; false is returned only for a null buffer.
bool gl_fetch_block(DeviceState* d, uint8_t* buffer, int32_t x, int32_t y, int32_t count, int32_t rows) {
  if (!buffer) return false;
  const int64_t n = count < 0 ? -int64_t{count} : count, m = rows < 0 ? -int64_t{rows} : rows;
  uint8_t* out = buffer;
  for (int64_t r = 0; r < m; ++r) {
    // A negative row count walks upwards: y = 10 with rows = -3 reads rows 10, 9 and 8.
    const int64_t row = rows > 0 ? int64_t{y} + r : int64_t{y} - r;
    if (count < 0) {
      // One row per call, so OpenGL's pack alignment puts no padding between rows; 5 pixels take
      // exactly 15 bytes.
      host::glReadPixels(x, flip(d, row), static_cast<host::GLsizei>(n), 1, host::GL_RGB, host::GL_UNSIGNED_BYTE, out);
      out += 3 * n;
      continue;
    }
    for (int64_t c = 0; c < n; ++c) {
      uint8_t p[4] = {0, 0, 0, 0};
      host::glReadPixels(static_cast<host::GLint>(x + c), flip(d, row), 1, 1, host::GL_RGBA, host::GL_UNSIGNED_BYTE, p);
      *out++ = static_cast<uint8_t>(raster::nearest_colour(d, p[0], p[1], p[2]));
    }
  }
  return true;
}

// Writes the header and then the rows from the top down, each 3 * w bytes. Header and row memory
// are prepared before the file is opened, so a failure there leaves an existing file as it was.
int gl_save(DeviceState* d, const char* name) {
  const int32_t w = d->width, h = d->height;
  raster::SnapshotHeader header{w, h, 24, 3 * w, 24, 32, 0, 5, 0};
  char bytes[raster::kSnapshotHeaderSize];
  if (w <= 0 || h <= 0 || !raster::format_snapshot_header(bytes, "GL   ", header)) return kNotSnapshot;
  uint8_t* row = static_cast<uint8_t*>(std::malloc(3 * static_cast<size_t>(w)));
  if (!row) return kNoMemory;
  std::FILE* f = std::fopen(name, "wb");
  if (!f) {
    std::free(row);
    return kCannotOpen;
  }
  bool ok = std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
  // The first short write ends the loop; the fclose result counts too, because buffered data may
  // reach the disk only then.
  for (int32_t y = 0; y < h && ok; ++y) {
    host::glReadPixels(0, flip(d, y), w, 1, host::GL_RGB, host::GL_UNSIGNED_BYTE, row);
    ok = std::fwrite(row, 1, 3 * static_cast<size_t>(w), f) == 3 * static_cast<size_t>(w);
  }
  std::free(row);
  // A write that failed is reported as a file that cannot be written.
  if (std::fclose(f) != 0 || !ok) return kCannotOpen;
  return kOk;
}

// Draws the file's picture from the window's top left corner, cut to the window. Rows already
// drawn stay when a later one cannot be read.
int gl_load(DeviceState* d, const char* name) {
  std::FILE* f = std::fopen(name, "rb");
  if (!f) return kCannotOpen;
  char bytes[raster::kSnapshotHeaderSize];
  raster::SnapshotHeader h{};
  if (std::fread(bytes, 1, sizeof bytes, f) != sizeof bytes || !raster::parse_snapshot_header(bytes, &h) ||
      (h.bits != 8 && h.bits != 24 && h.bits != 32) || h.rows < 0 || h.width < 0 || h.bytes_per_row <= 0) {
    std::fclose(f);
    return kNotSnapshot;
  }
  const int bpp = h.bits / 8;
  const int64_t rows = std::min<int64_t>(h.rows, d->height);
  // The last limit keeps the loops inside the row read from the file. A width of 800 in a 640
  // window, with 1800 bytes per row at 24 bits, gives 600 columns.
  const int64_t columns = std::min<int64_t>({h.width, d->width, h.bytes_per_row / bpp});
  const size_t bpr = static_cast<size_t>(h.bytes_per_row);
  uint8_t* in = static_cast<uint8_t*>(std::malloc(bpr));
  uint8_t* out = static_cast<uint8_t*>(std::malloc(4 * static_cast<size_t>(std::max<int64_t>(columns, 1))));
  int status = in && out ? kOk : kNoMemory;
  // A window's and a raster's 32-bit rows name their byte order by layout.
  const bool bgr32 = h.layout == 4 || h.layout == 7 || h.layout < 4;
  for (int64_t y = 0; y < rows && status == kOk; ++y) {
    // The full file row is read even when fewer columns are shown, so that the next read starts at
    // the next row.
    if (std::fread(in, 1, bpr, f) != bpr) {
      status = kNotSnapshot;
      break;
    }
    if (columns <= 0) continue;
    host::glRasterPos2i(0, flip(d, y));
    if (h.bits == 24) {
      host::glDrawPixels(static_cast<host::GLsizei>(columns), 1, host::GL_RGB, host::GL_UNSIGNED_BYTE, in);
      continue;
    }
    for (int64_t i = 0; i < columns; ++i) {
      uint8_t* p = out + 4 * i;
      if (h.bits == 32) {
        const uint8_t* q = in + 4 * i;
        p[0] = bgr32 ? q[2] : q[0];
        p[1] = q[1];
        p[2] = bgr32 ? q[0] : q[2];
      } else {
        // Layout 0 holds palette numbers, which are turned into colour indices first; other
        // layouts hold the indices directly.
        const uint8_t index = h.layout == 0 ? raster::palette_number_to_index(in[i], h.palette_offset) : in[i];
        table_rgb(d, index, p);
      }
      p[3] = 255;
    }
    host::glDrawPixels(static_cast<host::GLsizei>(columns), 1, host::GL_RGBA, host::GL_UNSIGNED_BYTE, out);
  }
  // Reached with either pointer null when memory ran out; free accepts that.
  std::free(in);
  std::free(out);
  std::fclose(f);
  return status;
}

// The edges are inclusive and are cut to the window. Returns 1 only when there is no row buffer; a
// rectangle wholly outside draws nothing and returns 0.
int gl_lay_over(DeviceState* d, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  uint8_t* row = gl_row_buffer(d);
  if (!row) return 1;
  const int32_t x0 = std::max(left, 0), x1 = std::min(right, d->width - 1);
  const int32_t y0 = std::max(top, 0), y1 = std::min(bottom, d->height - 1);
  if (x0 > x1) return 0;
  const uint8_t background = d->white_background && d->true_colour ? 255 : 0;
  const int64_t w = int64_t{x1} - x0 + 1;
  for (int32_t y = y0; y <= y1; ++y) {
    host::glReadPixels(x0, flip(d, y), static_cast<host::GLsizei>(w), 1, host::GL_RGBA, host::GL_UNSIGNED_BYTE, row);
    // The layer has 4 bytes a pixel and the window's width as its stride: at width 640, pixel (10,
    // 2) starts at byte (2 * 640 + 10) * 4 = 5160.
    uint8_t* layer = d->layer + (static_cast<int64_t>(y) * d->width + x0) * 4;
    for (int64_t i = 0; i < w; ++i) {
      uint8_t* p = row + 4 * i;
      if (depth::layer_pixel(d, layer + 4 * i, &p[0], &p[1], &p[2], background)) p[3] = 255;
    }
    draw_run(d, x0, y, w, row);
  }
  return 0;
}

}  // namespace tor::window
