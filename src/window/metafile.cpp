// Windows metafile output: a metafile device context for a file that the
// caller draws into with pens, lines, filled rectangles, polygons and the
// window text routines, and, on request, the 22-byte placeable header
// written in front of the closed file.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/text.h"
#include "tordll.h"
#include "window/window.h"

namespace tor::window {

namespace {

// Keeps one metafile open at a time and draws into it by lending its context to the window record,
// so that window routines using that record's dc write to the file as well. A start through qqwmf1
// or qqwmf1b creates the context, and qqwmf2 closes it, gives the window its old context back,
// adds the placeable header if asked for and frees the state. The pen, line, rectangle and polygon
// calls between them share g_metafile and do nothing when it is null.
struct MetafileState {
  host::HDC dc;
  int32_t pen_flag;
  int32_t placeable;
  int32_t units_254;
  int32_t height, width;
  char file_name[257];
  host::POINT* polygon;
  int32_t polygon_count;
  int32_t polygon_capacity;
  host::HDC previous_dc;  // the window's drawing context, given back at the end
  host::HPEN pen;         // the last pen selected here
};

MetafileState* g_metafile = nullptr;

// Stores the low 16 bits with the low byte first, whatever the host's byte order: 0x9AC6 becomes
// C6 9A.
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Rewrites the file with the placeable header in front; false (with the
// message on the standard output) when a file cannot be opened.
bool write_placeable(const MetafileState& m) {
  char temp[270];
  copy_bounded(temp, m.file_name, 256);
  // The last extension is replaced, so "plot.wmf" gives "plot.tmp". A leading dot is kept, or
  // ".wmf" would leave an empty stem; it becomes ".wmf.tmp".
  char* dot = std::strrchr(temp, '.');
  if (dot && dot != temp) *dot = '\0';
  append_bounded(temp, ".tmp", 269);
  std::FILE* out = std::fopen(temp, "wb");
  if (!out) {
    std::printf("Open error in %s\n", temp);
    return false;
  }
  std::FILE* in = std::fopen(m.file_name, "rb");
  if (!in) {
    std::printf("Open error in %s\n", m.file_name);
    std::fclose(out);
    std::remove(temp);
    return false;
  }
  // Bytes not set below stay zero, which puts the left and top of the bounding box at the origin.
  uint8_t header[22] = {};
  put16(header + 0, 0xCDD7);
  put16(header + 2, 0x9AC6);
  put16(header + 10, static_cast<uint32_t>(m.width));
  put16(header + 12, static_cast<uint32_t>(m.height));
  // Units per inch: with 254 a width of 2540 means ten inches, with 1440 one of 14400 does.
  put16(header + 14, m.units_254 ? 254 : 1440);
  uint32_t sum = 0;
  // The checksum is the exclusive or of the ten words before it, so it must be worked out after
  // all of them are set.
  for (int i = 0; i < 10; ++i) sum ^= static_cast<uint32_t>(header[2 * i] | header[2 * i + 1] << 8);
  put16(header + 20, sum);
  bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
  uint8_t block[256];
  size_t n;
  while (ok && (n = std::fread(block, 1, sizeof block, in)) > 0) ok = std::fwrite(block, 1, n, out) == n;
  std::fclose(in);
  // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
  // write.
  if (std::fclose(out) != 0) ok = false;
  if (!ok) {
    // The metafile stays as GDI wrote it rather than half rewritten.
    std::remove(temp);
    return false;
  }
  // On Windows rename does not replace an existing file, so the old one has to go first.
  std::remove(m.file_name);
  return std::rename(temp, m.file_name) == 0;
}

// The new pen goes in before the old one is deleted, because GDI does not delete a pen that is
// still selected. While pen_flag is 0 the replaced pen is the context's default and is left alone.
void select_pen(MetafileState* m, host::HPEN pen) {
  host::HGDIOBJ replaced = host::SelectObject(m->dc, pen);
  const WindowRecord* w = g_device ? g_device->window : nullptr;
  // The window device's own pen is not this routine's to delete.
  if (m->pen_flag && replaced && !(w && replaced == w->pen)) host::DeleteObject(replaced);
  m->pen_flag = 1;
  m->pen = pen;
}

}  // namespace

}  // namespace tor::window

using namespace tor;
using namespace tor::window;

// The far edge of a rectangle or an extent, within the 32-bit coordinates
// a record holds.
static int far_edge(int start, int length) {
  const long long e = static_cast<long long>(start) + length;
  return e > INT_MAX ? INT_MAX : e < INT_MIN ? INT_MIN : static_cast<int>(e);
}

TORAPI int TORCALL qqwmf1b(const char* name, int width, int height, int placeable, int* status) {
  int local = 0;
  if (!status) status = &local;
  *status = 0;
  if (!name) {
    *status = -1;
    return 1;
  }
  DeviceState* d = device_with_window();
  if (!g_metafile) {
    g_metafile = static_cast<MetafileState*>(std::calloc(1, sizeof(MetafileState)));
    if (!g_metafile) {
      *status = -2;
      return 1;
    }
  } else if (g_metafile->dc) {
    // A metafile still open is closed first, so that no context is lost.
    qqwmf2();
    return qqwmf1b(name, width, height, placeable, status);
  }
  MetafileState* m = g_metafile;
  m->units_254 = height < 0;
  if (height < 0) height = height == INT_MIN ? INT_MAX : -height;
  m->placeable = placeable;
  m->width = width;
  m->height = height;
  copy_bounded(m->file_name, name, 256);
  m->dc = host::CreateMetaFileA(name);
  if (!m->dc) {
    std::free(m);
    g_metafile = nullptr;
    *status = -1;
    return 1;
  }
  host::SetMapMode(m->dc, host::MM_ANISOTROPIC);
  host::SetWindowOrgEx(m->dc, 0, 0, nullptr);
  host::SetWindowExtEx(m->dc, far_edge(width, 20), far_edge(height, 20), nullptr);
  m->previous_dc = d->window->dc;
  d->window->dc = m->dc;
  m->pen_flag = 0;
  d->window_current = 0;
  g_metafile_active = true;
  return 0;
}

TORAPI int TORCALL qqwmf1(const char* name, int width, int height) {
  int status = 0;
  qqwmf1b(name, width < 0 ? (width == INT_MIN ? INT_MAX : -width) : width, height, width < 0, &status);
  if (status == -2) host::MessageBoxA(nullptr, "Not enough memory for WMF output", "torini", host::MB_OK);
  if (status == -1) host::MessageBoxA(nullptr, "File error for WMF output", "torini", host::MB_OK);
  return 0;
}

TORAPI int TORCALL qqwmf2() {
  MetafileState* m = g_metafile;
  if (!m) return 0;
  if (m->dc) {
    WindowRecord* w = g_device ? g_device->window : nullptr;
    // The last pen is deleted only once the context is closed: selecting
    // anything into the open context would add records the caller did not
    // ask for. The window record's font stays its own, selected in its
    // other contexts and deleted with the window device.
    host::HPEN pen = m->pen && !(w && m->pen == w->pen) ? m->pen : nullptr;
    host::HMETAFILE mf = host::CloseMetaFile(m->dc);
    if (mf) host::DeleteMetaFile(mf);
    if (pen) host::DeleteObject(pen);
    if (w && w->dc == m->dc) w->dc = m->previous_dc;
    if (m->placeable) write_placeable(*m);
  }
  std::free(m->polygon);
  std::free(m);
  g_metafile = nullptr;
  g_metafile_active = false;
  return 0;
}

TORAPI int TORCALL qqwmf3(int r, int g, int b) { return qqwmf31(r, g, b, 1); }

TORAPI int TORCALL qqwmf31(int r, int g, int b, int width) {
  MetafileState* m = g_metafile;
  if (!m || !m->dc) return 0;
  const host::COLORREF c = host::RGB(r, g, b);
  // Kept for qqwmf6, which fills its polygons in this colour.
  if (g_device && g_device->window) g_device->window->colour_ref = c;
  host::HPEN pen = host::CreatePen(static_cast<int>(host::PS_SOLID), width, c);
  host::SetTextColor(m->dc, c);
  if (pen) select_pen(m, pen);
  return 0;
}

TORAPI int TORCALL qqwmf4(int x, int y, int pen) {
  MetafileState* m = g_metafile;
  if (!m || !m->dc) return 0;
  if (pen == 2)
    host::LineTo(m->dc, x, y);
  else
    host::MoveToEx(m->dc, x, y, nullptr);
  return 0;
}

TORAPI int TORCALL qqwmf5(int x, int y, int width, int height, int r, int g, int b) {
  MetafileState* m = g_metafile;
  if (!m || !m->dc) return 0;
  const host::RECT rect{x, y, far_edge(x, width), far_edge(y, height)};
  host::HBRUSH brush = host::CreateSolidBrush(host::RGB(r, g, b));
  if (!brush) return 0;
  host::FillRect(m->dc, &rect, brush);
  host::DeleteObject(brush);
  return 0;
}

// Operation 1 starts a polygon with room for x points, 9 fills and discards it, and any other
// value adds a point. Points beyond the announced number are dropped.
TORAPI int TORCALL qqwmf6(int x, int y, int op) {
  MetafileState* m = g_metafile;
  if (!m || !m->dc) return 0;
  if (op == 1) {
    std::free(m->polygon);
    m->polygon_count = m->polygon_capacity = 0;
    m->polygon = x > 0 ? static_cast<host::POINT*>(std::malloc(sizeof(host::POINT) * static_cast<size_t>(x))) : nullptr;
    if (m->polygon) m->polygon_capacity = x;
  } else if (op == 9) {
    const host::COLORREF c = g_device && g_device->window ? g_device->window->colour_ref : 0;
    host::HBRUSH brush = host::CreateSolidBrush(c);
    if (brush && m->polygon && m->polygon_count > 0) {
      host::HGDIOBJ old = host::SelectObject(m->dc, brush);
      host::Polygon(m->dc, m->polygon, m->polygon_count);
      // The brush must be out of the context before it is deleted.
      host::SelectObject(m->dc, old);
    }
    if (brush) host::DeleteObject(brush);
    std::free(m->polygon);
    m->polygon = nullptr;
    m->polygon_count = m->polygon_capacity = 0;
  } else if (m->polygon && m->polygon_count < m->polygon_capacity) {
    m->polygon[m->polygon_count++] = host::POINT{x, y};
  }
  return 0;
}
