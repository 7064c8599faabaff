// Window drawing primitives: colour selection and the colour table with the
// palette of 4-bit and 8-bit displays, erasing, rectangles, pixels, the
// polyline batch and its flush, polygons, marker symbols and flat
// triangles, on the GDI drawing context or, during direct pixel access, on
// the direct pixel copy.
#include <algorithm>
#include <cstdlib>

#include "raster/raster.h"
#include "tordll.h"
#include "window/gl.h"
#include "window/window.h"

namespace tor::window {

namespace {

// GDI coordinates are kept to 27 bits, the range every GDI draws without
// overflow.
int32_t gdi_coord(double v) {
  const int64_t t = raster::trunc_clamped(v);
  return static_cast<int32_t>(std::clamp<int64_t>(t, -(int64_t{1} << 27), int64_t{1} << 27));
}
// Callers add in 64 bits and pass the sum here: x = 2147483647 with a width of 10 comes out as
// 134217728 instead of wrapping to a negative number. A plain int32_t argument would be ambiguous
// between the two overloads.
int32_t gdi_coord(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -(int64_t{1} << 27), int64_t{1} << 27)); }

bool direct(const DeviceState* d) { return d->window_image && d->window && d->window->pixel_copy; }

}  // namespace

// Maps colour number i to a logical palette entry. qqwvlt fills the entries by the reverse
// mapping, so a change here has to be matched there or colours land on the wrong entries.
uint8_t palette_index(const DeviceState* d, int i) {
  const WindowRecord* w = d->window;
  // Nine entries: 0 stays 0, the other multiples of 8 share entry 8, and the rest repeat, so 9
  // gives 1 and 16 gives 8.
  if (d->table_kind == 0) return static_cast<uint8_t>(i == 0 ? 0 : (i % 8 == 0 ? 8 : i % 8));
  if (d->table_kind == 7) return static_cast<uint8_t>(i % 16);
  if (w->palette_mode == 1) {
    int p = i % 256;
    // Two colours share an entry: 1 and 2 give 1, and 255 gives 128, the last entry of the
    // 129-entry palette.
    if (w->palette_resolution == 0) p = (p + 1) / 2;
    else if (w->palette_resolution == 2) p %= 128;
    return static_cast<uint8_t>(p);
  }
  if (w->palette_resolution != 0) return static_cast<uint8_t>(i % 16);
  if (i == 0) return 0;
  if (i == 255) return 15;
  // Colours 1 to 254 are spread over entries 1 to 14, as 0 and 15 are taken by the two cases
  // above: 1 gives 1.5, cut to 1, and 254 gives 14.5, cut to 14.
  return static_cast<uint8_t>(static_cast<int>((i - 1) * 13.0 / 253.0 + 1.5));
}

namespace {

// The polyline points: the direct path's one-pixel lines.
void direct_line(DeviceState* d, host::POINT a, host::POINT b) {
  int64_t x0 = a.x, y0 = a.y;
  const int64_t x1 = b.x, y1 = b.y;
  if (y0 == y1) {
    for (int64_t x = std::min(x0, x1), e = std::max(x0, x1); x <= e; ++x) direct_pixel(d, gdi_coord(x), a.y);
    return;
  }
  if (x0 == x1) {
    for (int64_t y = std::min(y0, y1), e = std::max(y0, y1); y <= e; ++y) direct_pixel(d, a.x, gdi_coord(y));
    return;
  }
  const int64_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int64_t sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
  direct_pixel(d, gdi_coord(x0), gdi_coord(y0));
  if (dx <= dy) {
    // The error starts at minus half the longer distance, and the shorter axis steps whenever it
    // turns positive. From (0,0) to (2,5) it starts at -2 and the pixels are (0,0), (0,1), (1,2),
    // (1,3), (2,4), (2,5).
    int64_t e = -dy / 2;
    for (int64_t i = 0; i < dy; ++i) {
      y0 += sy;
      e += dx;
      if (e > 0) {
        e -= dy;
        x0 += sx;
      }
      direct_pixel(d, gdi_coord(x0), gdi_coord(y0));
    }
  } else {
    int64_t e = -dx / 2;
    for (int64_t i = 0; i < dx; ++i) {
      x0 += sx;
      e += dy;
      if (e > 0) {
        e -= dx;
        y0 += sy;
      }
      direct_pixel(d, gdi_coord(x0), gdi_coord(y0));
    }
  }
}

void fill_rect(DeviceState* d, int32_t x, int32_t y, int32_t w, int32_t h) {
  WindowRecord* r = d->window;
  if (!r->dc) return;
  // FillRect leaves out the right and bottom edges, so x + w and y + h cover exactly w by h
  // pixels.
  const host::RECT rect{x, y, gdi_coord(int64_t{x} + w), gdi_coord(int64_t{y} + h)};
  host::HBRUSH brush = solid_brush(r);
  if (!brush) return;
  host::FillRect(r->dc, &rect, brush);
  host::DeleteObject(brush);
}

// The one-pixel ellipse of a wide round-capped pen is its dot. A GDI may
// stroke that ellipse with the pen's join and draw nothing unless the join
// is round (Wine's does), so the dot takes a round-join pen whatever the
// current join.
void round_dot(DeviceState* d, host::POINT p) {
  WindowRecord* w = d->window;
  const uint32_t style = pen_style_for(1, 1);
  // The current pen serves when it already has this style, and also for a width below 1, which the
  // cast to DWORD could turn into a huge one.
  if (style == w->pen_style || d->line_width < 1) {
    host::Ellipse(w->dc, p.x, p.y, p.x + 1, p.y + 1);
    return;
  }
  const host::LOGBRUSH brush{host::BS_SOLID, w->colour_ref, 0};
  host::HPEN pen = host::ExtCreatePen(style, static_cast<host::DWORD>(d->line_width), &brush, 0, nullptr);
  host::HGDIOBJ old = pen ? host::SelectObject(w->dc, pen) : nullptr;
  host::Ellipse(w->dc, p.x, p.y, p.x + 1, p.y + 1);
  if (pen) {
    host::SelectObject(w->dc, old);
    host::DeleteObject(pen);
  }
}

// Draws the first n entries of w->points. A single point with pen_only set is just a pen position,
// left by a move or an earlier flush, and draws nothing; with pen_only clear it becomes a dot.
void draw_points(DeviceState* d, int n) {
  WindowRecord* w = d->window;
  if (n <= 0 || (n == 1 && w->pen_only)) return;
  if (direct(d)) {
    if (n == 1) direct_pixel(d, w->points[0].x, w->points[0].y);
    for (int i = 0; i + 1 < n; ++i) direct_line(d, w->points[i], w->points[i + 1]);
    return;
  }
  if (!w->dc) return;
  if (n >= 2) {
    host::Polyline(w->dc, w->points, n);
    // A GDI line can stop short of its last point, so the end pixel is set separately.
    host::SetPixel(w->dc, w->points[n - 1].x, w->points[n - 1].y, w->colour_ref);
    return;
  }
  const host::POINT p = w->points[0];
  const int32_t lw = d->line_width;
  if (lw == 1 || d->cap_style == 0) {
    host::SetPixel(w->dc, p.x, p.y, w->colour_ref);
  } else if (d->cap_style == 1) {
    round_dot(d, p);
  } else {
    // The square has lw pixels on each side: for lw = 5, h is 2 and it covers p - 2 to p + 2; for
    // lw = 4 it covers p - 2 to p + 1.
    const int32_t h = lw / 2;
    fill_rect(d, gdi_coord(int64_t{p.x} - h), gdi_coord(int64_t{p.y} - h), lw, lw);
  }
}

// Draws with a solid brush in the colour reference selected.
template <class Draw>
void with_brush(WindowRecord* w, Draw draw) {
  // If no brush can be made, draw still runs with whatever brush the context has.
  host::HBRUSH brush = solid_brush(w);
  host::HGDIOBJ old = brush ? host::SelectObject(w->dc, brush) : nullptr;
  draw();
  if (brush) {
    host::SelectObject(w->dc, old);
    host::DeleteObject(brush);
  }
}

// --- Marker symbols ------------------------------------------------------
//
// The outlines come from the raster device's symbol table; the window draws
// each as a GDI polyline, and fills it for the filled symbols.
struct SymbolDc {
  host::HDC dc;
};

void gdi_outline(void* context, const int32_t* xs, const int32_t* ys, int n, bool filled) {
  const host::HDC dc = static_cast<SymbolDc*>(context)->dc;
  host::POINT pts[9];
  if (n > 9) n = 9;
  for (int i = 0; i < n; ++i) pts[i] = host::POINT{gdi_coord(int64_t{xs[i]}), gdi_coord(int64_t{ys[i]})};
  host::Polyline(dc, pts, n);
  if (filled) host::Polygon(dc, pts, n);
}

}  // namespace

// Sets one pixel of the copy in the current colour. Points outside the bitmap are dropped here, so
// callers may pass unclipped coordinates.
void direct_pixel(DeviceState* d, int32_t x, int32_t y) {
  WindowRecord* w = d->window;
  const host::BITMAP& b = w->bitmap_info;
  if (x < 0 || y < 0 || x >= b.bmWidth || y >= b.bmHeight) return;
  const int depth = b.bmBitsPixel;
  if (depth != 8 && depth != 24 && depth != 32) {
    if (w->dc) host::SetPixel(w->dc, x, y, w->colour_ref);
    return;
  }
  // bmWidthBytes is the full row length with its padding, so it must be used to step between rows.
  // Pixel x = 10 starts at byte 30 with 24 bits and at byte 40 with 32 bits, where the fourth byte
  // stays untouched.
  uint8_t* row = w->pixel_copy + static_cast<int64_t>(y) * b.bmWidthBytes;
  if (depth == 24 || depth == 32) {
    uint8_t* p = row + static_cast<int64_t>(x) * (depth / 8);
    p[0] = host::GetBValue(w->colour_ref);
    p[1] = host::GetGValue(w->colour_ref);
    p[2] = host::GetRValue(w->colour_ref);
  } else {
    // The bitmap holds system palette numbers, as the pixel routines store
    // them, not the logical palette entry of the colour reference.
    row[x] = index_to_stored(d, d->colour_index);
  }
}

// Draws the pending batch and keeps its last point as the start of the next stretch. With 5
// points, points[4] moves to points[0], the count becomes 1 and pen_only is set, so a second flush
// draws nothing.
void flush_points(DeviceState* d) {
  WindowRecord* w = d ? d->window : nullptr;
  if (!w) return;
  const int n = std::clamp(w->point_count, 0, kPointCapacity);
  if (n == 0 || (n == 1 && w->pen_only)) return;
  draw_points(d, n);
  if (n > 1) w->points[0] = w->points[n - 1];
  w->pen_only = 1;
  w->point_count = 1;
}

}  // namespace tor::window

using namespace tor;
using namespace tor::window;

TORAPI int TORCALL qqwclr(int colour) {
  DeviceState* d = g_device;
  if (!d) return 0;
  d->colour_value = colour;
  // The flush stands before the changes to colour_ref and the pen, so that anything it still draws
  // gets the old ones.
  raster::flush(d, 1);
  if (d->opengl && d->window) {
    gl_colour(d, colour);
    return 0;
  }
  WindowRecord* w = d->window;
  if (!w || w->palette_mode == 0) return 0;
  const ColourValue c = decode_colour(colour);
  int i;
  if (c.is_rgb) {
    d->colour_rgb[0] = c.r;
    d->colour_rgb[1] = c.g;
    d->colour_rgb[2] = c.b;
    i = w->palette_mode == 3 ? 0 : raster::nearest_colour(d, c.r, c.g, c.b);
    if (w->palette_mode == 3) w->colour_ref = host::RGB(c.r, c.g, c.b);
  } else {
    i = c.index;
    if (w->palette_mode == 3) {
      const host::PALETTEENTRY& e = w->palette_copy[i];
      d->colour_rgb[0] = e.peRed;
      d->colour_rgb[1] = e.peGreen;
      d->colour_rgb[2] = e.peBlue;
      w->colour_ref = host::RGB(e.peRed, e.peGreen, e.peBlue);
    }
  }
  d->colour_index = static_cast<uint8_t>(i);
  if (w->palette_mode != 3) {
    const uint8_t p = palette_index(d, i);
    w->colour_ref = host::PALETTEINDEX(p);
    d->window_colour_byte = p;
  }
  if (!w->dc) return 0;
  make_pen(d);
  host::SetTextColor(w->dc, w->colour_ref);
  return 0;
}

TORAPI int TORCALL qqwvlt(int kind, int* table) {
  DeviceState* d = g_device;
  if (!d || !table) return 0;
  // Each entry is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. The arrays and
  // table_kind are stored even without a window.
  for (int i = 0; i < 256; ++i) {
    const uint32_t v = static_cast<uint32_t>(table[i]);
    d->red[i] = static_cast<uint8_t>(v >> 16);
    d->green[i] = static_cast<uint8_t>(v >> 8);
    d->blue[i] = static_cast<uint8_t>(v);
  }
  d->table_kind = static_cast<uint8_t>(kind);
  WindowRecord* w = d->window;
  if (!w || w->palette_mode == 0 || d->opengl) return 0;
  if (w->palette_mode != 3 && w->dc) {
    host::SetSystemPaletteUse(w->dc, host::SYSPAL_NOSTATIC);
    host::SetSystemPaletteUse(w->dc, host::SYSPAL_STATIC);
  }
  const uint8_t k = d->table_kind;
  int n = w->palette_size;
  if (k == 0) n = 9;
  if (k == 7) n = 16;
  n = std::min(n, 256);
  for (int e = 0; e < n; ++e) {
    int j = e;
    // Picks the table colour that stands for entry e, the reverse of palette_index. On 16 entries,
    // 15 takes colour 255 and 14 takes 13 * 253 / 13 + 1.5, cut to 254; on 129 entries, 128 takes
    // 2 * 128 - 1 = 255.
    if (w->palette_size != 256 && k != 0 && k != 7) {
      if (w->palette_mode == 2 && w->palette_resolution == 0)
        j = e == 0 ? 0 : e == 15 ? 255 : static_cast<int>((e - 1) * 253.0 / 13.0 + 1.5);
      else if (w->palette_mode == 1 && w->palette_resolution == 0 && e >= 1)
        j = 2 * e - 1;
    }
    j = std::clamp(j, 0, 255);
    const uint8_t flags = w->palette_mode == 3 ? 0 : host::PC_NOCOLLAPSE;
    w->palette_copy[e] = host::PALETTEENTRY{d->red[j], d->green[j], d->blue[j], flags};
  }
  if (w->palette_mode != 3 && w->palette) {
    host::SetPaletteEntries(w->palette, 0, static_cast<host::UINT>(n), w->palette_copy);
    if (w->dc) host::RealizePalette(w->dc);
  }
  return 0;
}

TORAPI int TORCALL qqwfll(int x, int y, int width, int height, int colour) {
  DeviceState* d = g_device;
  if (!d || !d->window || width < 1 || height < 1) return 0;
  qqwclr(colour);
  if (d->opengl) {
    gl_fill(d, x, y, width, height);
    return 0;
  }
  if (direct(d)) {
    const host::BITMAP& b = d->window->bitmap_info;
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{x} + width, b.bmWidth), y1 = std::min<int64_t>(int64_t{y} + height, b.bmHeight);
    for (int64_t r = y0; r < y1; ++r)
      for (int64_t c = x0; c < x1; ++c) direct_pixel(d, static_cast<int32_t>(c), static_cast<int32_t>(r));
    return 0;
  }
  fill_rect(d, x, y, width, height);
  return 0;
}

TORAPI int TORCALL qqwers() {
  DeviceState* d = g_device;
  if (!d || !d->window) return 0;
  raster::flush(d, 1);
  if (d->opengl) {
    gl_erase(d);
    return 0;
  }
  // Erasing is a fill through qqwfll, so colour 0 stays the current colour afterwards.
  qqwfll(0, 0, d->width, d->height, 0);
  return 0;
}

TORAPI int TORCALL qqwpix(int x, int y, int colour) {
  DeviceState* d = g_device;
  if (!d || !d->window) return 0;
  qqwclr(colour);
  if (d->opengl)
    gl_pixel(d, x, y);
  else if (direct(d))
    direct_pixel(d, x, y);
  else if (d->window->dc)
    host::SetPixel(d->window->dc, x, y, d->window->colour_ref);
  return 0;
}

// A pen of 2 adds a line to (x, y); 999 ends the line and ignores x and y; other values draw the
// batch and move to (x, y). Points are only collected until the batch is full, the pen moves or a
// flush comes.
TORAPI int TORCALL qqwdrw(int x, int y, int pen) {
  DeviceState* d = g_device;
  if (!d || !d->window || d->opengl) return 0;
  WindowRecord* w = d->window;
  int n = std::clamp(w->point_count, 0, kPointCapacity);
  if (pen == 2) {
    // A repeated point is not stored, but pen_only is still cleared: a move to (5,5) and a draw to
    // (5,5) leave one point that comes out as a dot.
    if (n > 0 && (x != w->points[n - 1].x || y != w->points[n - 1].y)) {
      w->points[n] = host::POINT{x, y};
      w->point_count = ++n;
    }
    w->pen_only = 0;
    // A full batch falls through and is drawn at once; its last point then starts the next batch,
    // so the line goes on unbroken.
    if (n < kPointCapacity) return 0;
  }
  draw_points(d, n);
  if (pen != 999)
    w->points[0] = host::POINT{x, y};
  else if (n > 1)
    w->points[0] = w->points[n - 1];
  w->pen_only = 1;
  w->point_count = 1;
  return 0;
}

// An op of 1 starts a polygon with x as the number of points, 9 fills and releases it, and other
// values append (x, y). Starting again drops an unfinished polygon.
TORAPI int TORCALL qqwpol(int x, int y, int op) {
  DeviceState* d = g_device;
  if (!d || !d->window) return 0;
  WindowRecord* w = d->window;
  if (op == 1) {
    std::free(w->polygon);
    w->polygon_count = 0;
    w->polygon_capacity = 0;
    w->polygon = x > 0 ? static_cast<host::POINT*>(std::malloc(sizeof(host::POINT) * static_cast<size_t>(x))) : nullptr;
    if (w->polygon) w->polygon_capacity = x;
  } else if (op == 9) {
    raster::flush(d, 1);
    if (w->polygon && w->dc && w->polygon_count > 0)
      with_brush(w, [&] { host::Polygon(w->dc, w->polygon, w->polygon_count); });
    std::free(w->polygon);
    w->polygon = nullptr;
    w->polygon_count = w->polygon_capacity = 0;
  } else if (w->polygon && w->polygon_count < w->polygon_capacity) {
    // Appends beyond the announced count are dropped.
    w->polygon[w->polygon_count++] = host::POINT{x, y};
  }
  return 0;
}

TORAPI int TORCALL qqwpol2(float* xs, float* ys, int* n, int* status) {
  if (status) *status = 0;
  DeviceState* d = g_device;
  if (!d || !d->window || !xs || !ys || !n || *n < 1) return 0;
  WindowRecord* w = d->window;
  raster::flush(d, 1);
  if (d->opengl) {
    const int fill_status = gl_polygon(d, xs, ys, *n);
    if (status) *status = fill_status;
    return 0;
  }
  auto* points = static_cast<host::POINT*>(std::malloc(sizeof(host::POINT) * static_cast<size_t>(*n)));
  if (!points) {
    if (status) *status = 1;
    return 0;
  }
  // Adding 0.5 before the cut rounds to the nearest pixel for coordinates from 0 up: 2.4 gives 2
  // and 2.6 gives 3.
  for (int i = 0; i < *n; ++i) points[i] = host::POINT{gdi_coord(xs[i] + 0.5), gdi_coord(ys[i] + 0.5)};
  if (w->dc) with_brush(w, [&] { host::Polygon(w->dc, points, *n); });
  std::free(points);
  return 0;
}

TORAPI int TORCALL qqwsym(int symbol, int x, int y, int size) {
  DeviceState* d = g_device;
  if (!d || !d->window || symbol < 0 || symbol > 23) return 0;
  WindowRecord* w = d->window;
  raster::flush(d, 1);
  if (d->opengl) {
    gl_symbol(d, symbol, x, y, size);
    return 0;
  }
  if (!w->dc) return 0;
  int64_t r = size / 2;
  if (r == 0) r = 1;
  host::HBRUSH brush = nullptr;
  host::HGDIOBJ old = nullptr;
  // Symbols from 16 on get a brush for their area; 22 is left out because it consists of an open
  // arc and a line.
  if (symbol >= 16 && symbol != 22) {
    brush = solid_brush(w);
    if (brush) old = host::SelectObject(w->dc, brush);
  }
  const int32_t l = gdi_coord(int64_t{x} - r), t = gdi_coord(int64_t{y} - r);
  const int32_t rt = gdi_coord(int64_t{x} + r), b = gdi_coord(int64_t{y} + r);
  switch (symbol) {
    case 15: host::Arc(w->dc, l, t, rt, b, rt, y, rt, y); break;
    case 21: host::Ellipse(w->dc, l, t, rt, b); break;
    case 22:
      // Arc runs counterclockwise by default, here from the right end to the left, which gives the
      // upper half. Chord in case 23 takes the same half, closes it and fills it.
      host::Arc(w->dc, l, t, rt, b, rt, y, l, y);
      host::MoveToEx(w->dc, l, y, nullptr);
      host::LineTo(w->dc, rt, y);
      break;
    case 23: host::Chord(w->dc, l, t, rt, b, rt, y, l, y); break;
    default: {
      SymbolDc context{w->dc};
      raster::symbol_parts(symbol, x, y, r, gdi_outline, &context);
      break;
    }
  }
  if (brush) {
    host::SelectObject(w->dc, old);
    host::DeleteObject(brush);
  }
  return 0;
}

TORAPI int TORCALL qqwftr(int* xs, int* ys, int colour) {
  DeviceState* d = g_device;
  if (!d || !d->window || !xs || !ys) return 0;
  qqwclr(colour);
  if (d->opengl) {
    gl_triangle(d, xs, ys);
    return 0;
  }
  WindowRecord* w = d->window;
  if (!w->dc) return 0;
  if (ys[0] == ys[1] && ys[1] == ys[2]) {
    const raster::VertexOrder o = raster::vertex_order(xs[0], xs[1], xs[2]);
    host::MoveToEx(w->dc, xs[o.lo], ys[0], nullptr);
    // LineTo leaves out its end pixel, hence the + 1: xs of 3, 9 and 5 draw columns 3 to 9. Three
    // equal points also come here and give one pixel.
    host::LineTo(w->dc, gdi_coord(int64_t{xs[o.hi]} + 1), ys[0]);
  } else if (xs[0] == xs[1] && xs[1] == xs[2]) {
    const raster::VertexOrder o = raster::vertex_order(ys[0], ys[1], ys[2]);
    host::MoveToEx(w->dc, xs[0], ys[o.lo], nullptr);
    host::LineTo(w->dc, xs[0], gdi_coord(int64_t{ys[o.hi]} + 1));
  } else {
    const host::POINT pts[3] = {{xs[0], ys[0]}, {xs[1], ys[1]}, {xs[2], ys[2]}};
    with_brush(w, [&] { host::Polygon(w->dc, pts, 3); });
  }
  return 0;
}
