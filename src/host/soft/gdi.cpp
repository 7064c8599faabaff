// Soft host GDI: device contexts, pens, brushes, bitmaps, regions and
// palettes, mapping modes, and the rasterisation of lines, polygons,
// rectangles, ellipses, arcs and block transfers, with Win32's pixel rules:
// lines leave out their end pixel, fills leave out the right and bottom
// edges, wide pens are the union of segment, cap and join shapes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "host/soft/internal.h"

namespace host {

using namespace soft::detail;

namespace {

// A stock object's handle is a fixed number, the base plus four times its index: DEFAULT_GUI_FONT,
// index 17, is 0x144. The three ranges must not meet: stock handles end below 0x200, and the
// system colour brushes run from 0x300 to 0x360.
constexpr uintptr_t kStockBase = 0x100;
constexpr uintptr_t kDefaultBitmap = 0x200;
constexpr uintptr_t kSysBrushBase = 0x300;

Dc* dc_of(HDC h) { return find_as<Dc>(h, Kind::dc); }
uintptr_t H(const void* p) { return reinterpret_cast<uintptr_t>(p); }
template <class T>
T* HP(uintptr_t h) { return reinterpret_cast<T*>(h); }

// Builds the predefined objects on the first call and returns at once on later ones. new_dc,
// brush_of, GetStockObject and GetSysColorBrush call it before they use a fixed handle, since
// those handles find nothing until it has run.
void ensure_stock() {
  static bool done = false;
  if (done) return;
  done = true;
  const COLORREF brush_colours[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                     RGB(64, 64, 64), RGB(0, 0, 0)};
  // The loop runs one past the colour table: index 5 is NULL_BRUSH, which takes the style branch
  // and so does not read brush_colours[5].
  for (int i = 0; i < 6; ++i) {
    Brush* b = new Brush;
    if (i == NULL_BRUSH) b->style = BS_NULL;
    else b->colour = brush_colours[i];
    add_stock(kStockBase + 4 * uintptr_t(i), b);
  }
  const COLORREF pen_colours[3] = {RGB(255, 255, 255), 0, 0};
  // The stock pens have consecutive indices from WHITE_PEN: white, black, then the null pen, whose
  // handle is 0x100 + 4 * 8 = 0x120. Width 0 keeps them one pixel wide at any mapping scale,
  // because setup_stroke scales a plain pen only when its width is above 1.
  for (int i = 0; i < 3; ++i) {
    Pen* p = new Pen;
    p->colour = pen_colours[i];
    p->style = i == 2 ? PS_NULL : PS_SOLID;
    p->width = 0;
    add_stock(kStockBase + 4 * uintptr_t(WHITE_PEN + i), p);
  }
  struct FontSpec { int index; const char16_t* face; LONG height, width, weight; BYTE pitch; };
  const FontSpec fonts[] = {{OEM_FIXED_FONT, u"Terminal", 12, 8, 400, FIXED_PITCH | FF_MODERN},
                            {ANSI_FIXED_FONT, u"Courier", 12, 8, 400, FIXED_PITCH | FF_MODERN},
                            {ANSI_VAR_FONT, u"MS Sans Serif", 12, 5, 400, VARIABLE_PITCH | FF_SWISS},
                            {SYSTEM_FONT, u"System", 16, 7, 700, VARIABLE_PITCH | FF_SWISS},
                            {DEVICE_DEFAULT_FONT, u"System", 16, 7, 700, VARIABLE_PITCH | FF_SWISS},
                            {SYSTEM_FIXED_FONT, u"Fixedsys", 15, 8, 400, FIXED_PITCH | FF_MODERN},
                            {DEFAULT_GUI_FONT, u"MS Shell Dlg", -11, 0, 400, VARIABLE_PITCH | FF_SWISS}};
  for (const FontSpec& s : fonts) {
    Font* f = new Font;
    f->log.lfHeight = s.height;
    f->log.lfWidth = s.width;
    f->log.lfWeight = s.weight;
    f->log.lfPitchAndFamily = s.pitch;
    for (int i = 0; s.face[i] && i < LF_FACESIZE - 1; ++i) f->log.lfFaceName[i] = s.face[i];
    add_stock(kStockBase + 4 * uintptr_t(s.index), f);
  }
  Palette* def = new Palette;
  for (int i = 0; i < 20; ++i) {
    def->entries.push_back(*static_colour(i));
    // The 20 default entries map to the two ends of the 256-entry system palette: entries 0 to 9
    // to slots 0 to 9, and entries 10 to 19 to slots 246 to 255. slot_free and SetSystemPaletteUse
    // rely on the same split.
    def->mapping.push_back(i < 10 ? i : 236 + i);
  }
  add_stock(kStockBase + 4 * uintptr_t(DEFAULT_PALETTE), def);
  Bitmap* one = new Bitmap;
  one->allocate(1, 1, 1);
  add_stock(kDefaultBitmap, one);
  // These brushes store the system colour's index instead of a colour, so brush_colour looks the
  // colour up at each use and a changed system colour shows without the brush being rebuilt.
  for (int i = 0; i <= COLOR_INFOBK; ++i) {
    Brush* b = new Brush;
    b->sys_colour = i;
    add_stock(kSysBrushBase + 4 * uintptr_t(i), b);
  }
}

// A brush argument may also be a system colour index plus one.
Brush* brush_of(HBRUSH h) {
  ensure_stock();
  uintptr_t v = H(h);
  // COLOR_WINDOW + 1, for example, arrives as 6 and becomes handle 0x300 + 4 * 5 = 0x314. Values
  // from 1 to 25 are read this way, so no real brush handle may lie in that range.
  if (v >= 1 && v <= uintptr_t(COLOR_INFOBK) + 1) v = kSysBrushBase + 4 * (v - 1);
  return find_as<Brush>(HP<void>(v), Kind::brush);
}

COLORREF brush_colour(const Brush* b) { return b->sys_colour >= 0 ? GetSysColor(b->sys_colour) : b->colour; }

// The selected count says how many context states, current or saved, refer to an object. Each hold
// must be paired with one let_go; too few of either would free an object still in use or keep a
// deleted one for good.
void hold(uintptr_t h) {
  if (Object* o = find(h)) ++o->selected;
}
void let_go(uintptr_t h) {
  Object* o = find(h);
  if (!o) return;
  // The last reference gone, an object that DeleteObject was asked to remove while selected is
  // removed now. Other objects stay alive at a count of zero, ready to be selected again.
  if (--o->selected <= 0) {
    o->selected = 0;
    if (o->delete_pending) remove_object(h);
  }
}
void hold_state(const DcState& s) {
  hold(s.pen), hold(s.brush), hold(s.font), hold(s.palette), hold(s.bitmap);
}
void let_go_state(const DcState& s) {
  let_go(s.pen), let_go(s.brush), let_go(s.font), let_go(s.palette), let_go(s.bitmap);
}

// Makes a context with Win32's default pen, brush, font and palette and takes a reference to each.
// The handle table does not know it yet: the caller still has to pass it to add_object. Returns
// null when memory runs out.
Dc* new_dc(Dc::Type type) {
  ensure_stock();
  Dc* dc = new (std::nothrow) Dc;
  if (!dc) return nullptr;
  dc->type = type;
  dc->s.pen = kStockBase + 4 * BLACK_PEN;
  dc->s.brush = kStockBase + 4 * WHITE_BRUSH;
  dc->s.font = kStockBase + 4 * SYSTEM_FONT;
  dc->s.palette = kStockBase + 4 * DEFAULT_PALETTE;
  // Only a memory context draws into a selected bitmap. It begins with the shared one by one
  // monochrome bitmap, which is why CreateCompatibleBitmap on a fresh memory context gives a
  // monochrome bitmap.
  if (type == Dc::memory) dc->s.bitmap = kDefaultBitmap;
  hold_state(dc->s);
  return dc;
}

// ---------------------------------------------------------------- regions

struct Interval { int a, b; };

std::vector<Interval> band_intervals(const std::vector<RECT>& rs, int y0, int y1) {
  // Gives the horizontal extent of a rectangle list within the band y0 to y1, as sorted intervals
  // that do not touch. It takes rectangles that span the whole band, so no rectangle edge may fall
  // inside it; combine ensures this by cutting at each top and bottom.
  std::vector<Interval> v;
  for (const RECT& r : rs)
    if (r.top <= y0 && r.bottom >= y1) v.push_back({r.left, r.right});
  std::sort(v.begin(), v.end(), [](const Interval& p, const Interval& q) { return p.a < q.a; });
  std::vector<Interval> m;
  for (const Interval& i : v) {
    // Intervals that overlap or merely touch become one: [0, 5) and [5, 9) give [0, 9). The sort
    // by left end is what makes comparing with the last interval enough.
    if (!m.empty() && i.a <= m.back().b) m.back().b = std::max(m.back().b, i.b);
    else m.push_back(i);
  }
  return m;
}

bool covered(const std::vector<Interval>& v, int x) {
  for (const Interval& i : v)
    if (x >= i.a && x < i.b) return true;
  return false;
}

// Combines two rectangle lists by cutting the plane into bands at each distinct top and bottom,
// then each band into cells at each distinct left and right, and testing the cells. For
// {0,0,10,10} AND {5,5,15,15} only the cell from 5 to 10 in the band 5 to 10 passes, which gives
// {5,5,10,10}. The result's rectangles do not overlap, and pat_fill depends on that.
std::vector<RECT> combine(const std::vector<RECT>& a, const std::vector<RECT>& b, int op) {
  std::vector<int> ys;
  for (const RECT& r : a) ys.push_back(r.top), ys.push_back(r.bottom);
  for (const RECT& r : b) ys.push_back(r.top), ys.push_back(r.bottom);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECT> out;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    int y0 = ys[k], y1 = ys[k + 1];
    std::vector<Interval> ia = band_intervals(a, y0, y1), ib = band_intervals(b, y0, y1);
    std::vector<int> xs;
    for (const Interval& i : ia) xs.push_back(i.a), xs.push_back(i.b);
    for (const Interval& i : ib) xs.push_back(i.a), xs.push_back(i.b);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    int start = 0;
    bool open = false;
    for (size_t j = 0; j < xs.size(); ++j) {
      bool in = false;
      // The last x has no cell to its right, so in stays false there and the code below closes a
      // run that is still open.
      if (j + 1 < xs.size()) {
        // Testing a cell's left edge decides the whole cell, because no interval of either list
        // starts or ends between two neighbouring values of xs.
        bool pa = covered(ia, xs[j]), pb = covered(ib, xs[j]);
        switch (op) {
          case RGN_AND: in = pa && pb; break;
          case RGN_OR: in = pa || pb; break;
          case RGN_XOR: in = pa != pb; break;
          case RGN_DIFF: in = pa && !pb; break;
          default: in = pa; break;
        }
      }
      if (in && !open) start = xs[j], open = true;
      if (!in && open) {
        out.push_back({start, y0, xs[j], y1});
        open = false;
      }
    }
  }
  // Join bands that continue one another.
  std::vector<RECT> merged;
  for (const RECT& r : out) {
    bool joined = false;
    // Rectangles arrive band by band from the top, so a merged one can only grow downwards, and
    // only when the new one has the same left and right and starts where it ends. Without this,
    // region_type would call a plain rectangle that was cut into two bands complex.
    for (RECT& m : merged)
      if (m.left == r.left && m.right == r.right && m.bottom == r.top) {
        m.bottom = r.bottom;
        joined = true;
        break;
      }
    if (!joined) merged.push_back(r);
  }
  return merged;
}

int region_type(const std::vector<RECT>& rs) {
  return rs.empty() ? NULLREGION : rs.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Orders two corners into a rectangle. It is needed after mapping, since a negative extent, such
// as the vertical one of the metric modes, swaps top and bottom.
RECT normal(int l, int t, int r, int b) {
  return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// ---------------------------------------------------------------- mapping

double map_x(const DcState& s, double x) {
  // Logical to device: with window origin 10, window extent 100, viewport extent 200 and viewport
  // origin 5, x = 60 maps to 50 * 200 / 100 + 5 = 105. The window extent must not be zero;
  // set_pair refuses a zero extent for this reason.
  return (x - s.win_org.x) * double(s.view_ext.cx) / double(s.win_ext.cx) + s.view_org.x;
}
double map_y(const DcState& s, double y) {
  return (y - s.win_org.y) * double(s.view_ext.cy) / double(s.win_ext.cy) + s.view_org.y;
}
// Device coordinates stay within 2^30, so that their differences fit.
int round_half(double v) {
  // Halves go up, towards plus infinity: 2.5 gives 3 and -2.5 gives -2. The lower bound is tested
  // in negated form so that a NaN, for which the comparison is false, also ends at the lower limit
  // instead of reaching the conversion to int.
  double r = std::floor(v + 0.5);
  if (!(r > -1073741824.0)) return -1073741824;
  if (r > 1073741824.0) return 1073741824;
  return int(r);
}
POINT to_device(const Dc* dc, int x, int y) {
  return {round_half(map_x(dc->s, x)), round_half(map_y(dc->s, y))};
}
double scale_x(const DcState& s) { return std::fabs(double(s.view_ext.cx) / double(s.win_ext.cx)); }

// Sets the extents of the fixed-scale modes so that the window extent is the screen's size in
// logical units and the viewport extent its size in pixels. A screen 1920 pixels wide reports 508
// mm, so MM_LOMETRIC gets a window extent of 5080. It reads map_mode, which must be stored
// beforehand.
void set_metric_extents(Dc* dc) {
  Screen& scr = screen();
  int mm_w = GetDeviceCaps(HP<HDC__>(handle_of(dc)), HORZSIZE);
  int mm_h = GetDeviceCaps(HP<HDC__>(handle_of(dc)), VERTSIZE);
  double per_mm = 1;
  switch (dc->s.map_mode) {
    case MM_LOMETRIC: per_mm = 10; break;
    case MM_HIMETRIC: per_mm = 100; break;
    case MM_LOENGLISH: per_mm = 100 / 25.4; break;
    case MM_HIENGLISH: per_mm = 1000 / 25.4; break;
    case MM_TWIPS: per_mm = 1440 / 25.4; break;
    default: break;
  }
  dc->s.win_ext = {LONG(std::lround(mm_w * per_mm)), LONG(std::lround(mm_h * per_mm))};
  // The negative height makes y grow upwards in these modes, so drawing below the origin needs
  // negative logical y values.
  dc->s.view_ext = {scr.width, -scr.height};
}

// ---------------------------------------------------------------- rasterisation

struct DP { double x, y; };

// The rectangle around everything a target may touch, device coordinates.
RECT clip_box(const Target& t) {
  // The clip list is in surface coordinates, so the target's offset is taken off to get device
  // coordinates. An empty list gives the empty rectangle at 0,0, and loops bounded by it do
  // nothing.
  RECT b{0, 0, 0, 0};
  for (size_t i = 0; i < t.clip.size(); ++i) {
    RECT r{t.clip[i].left - t.ox, t.clip[i].top - t.oy, t.clip[i].right - t.ox, t.clip[i].bottom - t.oy};
    b = i == 0 ? r : RECT{std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right), std::max(b.bottom, r.bottom)};
  }
  return b;
}

// Pixels covered by the shapes of one drawing call, painted once at the end
// so that mixing modes apply once per pixel.
struct Mask {
  // x0 and y0 are the device position of the mask's first cell. Cells are stored row by row, one
  // byte each, so the cell of (x, y) is at (y - y0) * w + (x - x0).
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<uint8_t> m;
  bool init(int ax, int ay, int bx, int by) {
    x0 = ax, y0 = ay, w = std::max(0, bx - ax), h = std::max(0, by - ay);
    // A mask is limited to 2^26 cells, one byte each. On false the mask must not be used;
    // wide_path then draws nothing.
    if (int64_t(w) * h > (int64_t(1) << 26)) return false;
    try {
      m.assign(size_t(w) * size_t(h), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  void set(int x, int y) {
    if (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h) m[size_t(y - y0) * size_t(w) + size_t(x - x0)] = 1;
  }
  // Marks the pixels from a up to but not including b. Both ends and the row are cut to the mask,
  // so callers may pass spans that reach outside it.
  void span(int a, int b, int y) {
    if (y < y0 || y >= y0 + h) return;
    a = std::max(a, x0), b = std::min(b, x0 + w);
    for (int x = a; x < b; ++x) m[size_t(y - y0) * size_t(w) + size_t(x - x0)] = 1;
  }
  bool get(int x, int y) const {
    return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h && m[size_t(y - y0) * size_t(w) + size_t(x - x0)];
  }
};

// Scan conversion at the pixel centres, which lie on integer coordinates:
// a pixel is inside when its centre is, with left and top edges included.
template <class Span>
void scan_polygons(const std::vector<std::vector<DP>>& polys, int mode, int ylo, int yhi, Span span) {
  double ymin = 1e18, ymax = -1e18;
  for (const auto& p : polys)
    for (const DP& d : p) ymin = std::min(ymin, d.y), ymax = std::max(ymax, d.y);
  // Without a single point the start values are unchanged and ymin lies above ymax. Leaving here
  // also keeps 1e18 from being converted to int.
  if (ymin > ymax) return;
  // Rows y with ymin <= y < ymax are visited: a shape from 0 to 4 covers rows 0 to 3. The caller's
  // limits cut this further, so a shape far taller than the surface costs only its visible rows.
  int ya = std::max(ylo, int(std::ceil(ymin))), yb = std::min(yhi, int(std::ceil(ymax)));
  struct Cross { double x; int dir; };
  std::vector<Cross> xs;
  for (int y = ya; y < yb; ++y) {
    xs.clear();
    for (const auto& p : polys) {
      size_t n = p.size();
      for (size_t i = 0; i < n; ++i) {
        DP a = p[i], b = p[(i + 1) % n];
        // A level edge has no single crossing with a row, and its ends are covered by the
        // neighbouring edges, so it is skipped. This also avoids dividing by zero in the crossing
        // below.
        if (a.y == b.y) continue;
        int dir = a.y < b.y ? 1 : -1;
        if (a.y > b.y) std::swap(a, b);
        // An edge counts at its upper end and not at its lower one. A vertex where one edge ends
        // and the next goes on downwards thus gives one crossing, not two, and the crossings of a
        // closed polygon stay paired.
        if (y < a.y || y >= b.y) continue;
        xs.push_back({a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), dir});
      }
    }
    std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += xs[i].dir;
      // With ALTERNATE the gaps between sorted crossings are in, out, in and so on. With winding a
      // gap is inside while the summed edge directions are not zero, so two overlapping loops in
      // the same direction have no hole where they overlap.
      bool inside = mode == ALTERNATE ? (i % 2 == 0) : wind != 0;
      if (!inside) continue;
      // Rounding both crossings up includes a pixel centre on the left edge and leaves out one on
      // the right: crossings at 2.0 and 5.0 give pixels 2, 3 and 4.
      int a = int(std::ceil(xs[i].x)), b = int(std::ceil(xs[i + 1].x));
      if (a < b) span(a, b, y);
    }
  }
}

// Marks the pixels whose centre lies within r of the middle. Unlike scan_polygons it includes
// centres exactly on the boundary on both sides, hence the floor plus one for the exclusive end.
void disc(Mask& m, double cx, double cy, double r) {
  int ya = int(std::ceil(cy - r)), yb = int(std::floor(cy + r));
  for (int y = ya; y <= yb; ++y) {
    double dy = y - cy, q = r * r - dy * dy;
    if (q < 0) continue;
    double s = std::sqrt(q);
    m.span(int(std::ceil(cx - s)), int(std::floor(cx + s)) + 1, y);
  }
}

// Lengths alternate between drawn and gap, starting with drawn, and count pixels along the line's
// longer axis.
const DWORD kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6}, kDashDotDot[] = {9, 3, 3, 3, 3, 3};

// One stroke's pen, resolved for one target: pixel and bk_pixel are raw values in that bitmap's
// depth. dash_pos is state that runs from segment to segment, so the segments of a path must share
// one Stroke for the pattern to continue across corners.
struct Stroke {
  Dc* dc = nullptr;
  Target t;
  Pen* pen = nullptr;
  uint32_t pixel = 0, bk_pixel = 0;
  int rop = R2_COPYPEN;
  bool opaque_gaps = false;
  const DWORD* dashes = nullptr;
  size_t dash_count = 0;
  int dash_scale = 1;
  int64_t dash_pos = 0;
  double width = 1;  // device units
  bool wide = false;
  UINT cap = PS_ENDCAP_ROUND, join = PS_JOIN_ROUND;
};

// Fills in a Stroke from the selected pen. False means nothing is to be drawn, either for lack of
// a target or because the pen is null; draw_elliptic uses the result as its test for having a pen.
bool setup_stroke(Dc* dc, Stroke* s) {
  s->dc = dc;
  if (!target_of(dc, &s->t)) return false;
  s->pen = find_as<Pen>(HP<void>(dc->s.pen), Kind::pen);
  if (!s->pen || (s->pen->style & PS_STYLE_MASK) == PS_NULL) return false;
  int bpp = s->t.bmp->bpp;
  s->pixel = colour_to_pixel(dc, bpp, s->pen->colour);
  s->bk_pixel = colour_to_pixel(dc, bpp, dc->s.bk);
  s->rop = dc->s.rop2;
  // An extended pen is geometric by its type bits, a plain one when wider than 1. The width is
  // scaled by the horizontal scale alone: 3 units at two pixels per unit are 6 pixels. A pen of 4
  // units at a quarter scale comes out at 1.0 and takes the thin path.
  bool geometric = s->pen->extended ? (s->pen->style & PS_TYPE_MASK) == PS_GEOMETRIC : s->pen->width > 1;
  s->width = geometric ? std::max(1.0, s->pen->width * scale_x(dc->s)) : 1.0;
  s->wide = geometric && s->width > 1.0;
  s->cap = s->pen->extended ? (s->pen->style & PS_ENDCAP_MASK) : PS_ENDCAP_ROUND;
  s->join = s->pen->extended ? (s->pen->style & PS_JOIN_MASK) : PS_JOIN_ROUND;
  UINT st = s->pen->style & PS_STYLE_MASK;
  if (!s->wide || s->pen->extended) {
    switch (st) {
      case PS_DASH: s->dashes = kDash, s->dash_count = 2; break;
      case PS_DOT: s->dashes = kDot, s->dash_count = 2; break;
      case PS_DASHDOT: s->dashes = kDashDot, s->dash_count = 4; break;
      case PS_DASHDOTDOT: s->dashes = kDashDotDot, s->dash_count = 6; break;
      case PS_USERSTYLE:
        // The Stroke borrows the pen's own array, so the pen must outlive it. An empty user style
        // leaves dashes null, which dash_on reads as a solid line.
        if (!s->pen->dashes.empty()) s->dashes = s->pen->dashes.data(), s->dash_count = s->pen->dashes.size();
        break;
      default: break;
    }
    if (s->wide) s->dash_scale = std::max(1, int(s->width));
  }
  s->opaque_gaps = dc->s.bk_mode == OPAQUE && !s->wide;
  return true;
}

// Tells whether the pattern draws at dash_pos. With lengths 18 and 6 the cycle is 24: position 20
// is past the first 18 and falls in the gap, while 41 wraps to 17 and is drawn.
bool dash_on(Stroke& s) {
  if (!s.dashes) return true;
  int64_t total = 0;
  for (size_t i = 0; i < s.dash_count; ++i) total += int64_t(s.dashes[i]) * s.dash_scale;
  // Zero-length dashes add up to no cycle; the line is then solid, and the remainder below is not
  // taken by zero.
  if (total <= 0) return true;
  int64_t p = s.dash_pos % total;
  for (size_t i = 0; i < s.dash_count; ++i) {
    p -= int64_t(s.dashes[i]) * s.dash_scale;
    if (p < 0) return (i & 1) == 0;
  }
  return true;
}

// One-pixel line from a to b, b itself left out. The minor coordinate is
// the nearest whole pixel to the ideal line, ties going to the smaller one.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// Integer division in C++ drops the fraction towards zero, which would round differently on the
// two sides of an axis. These two round down and up for either sign: -7 over 2 gives -4 and -3.
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

// Only the steps whose major coordinate lies in [lo, hi) are visited, so a
// line far longer than the surface costs no more than the surface.
template <class Put>
void bresenham(int x0, int y0, int x1, int y1, RECT box, Put put) {
  // The differences are taken in 64 bits, so the doubled products in the formulas below do not
  // overflow int.
  int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  // Finds the steps i whose coordinate start + i * step lies in [lo, hi). Going down from 10 with
  // limits 0 and 8, it gives i from 3, which is coordinate 7, up to but not including 11, so the
  // last one is coordinate 0.
  auto range = [](int64_t start, int step, int64_t n, int64_t lo, int64_t hi, int64_t* a, int64_t* b) {
    if (step > 0) *a = std::max<int64_t>(0, lo - start), *b = std::min<int64_t>(n, hi - start);
    else *a = std::max<int64_t>(0, start - hi + 1), *b = std::min<int64_t>(n, start - lo + 1);
  };
  int64_t a, b;
  // The longer axis moves one pixel per step and the other is computed afresh from i, not
  // accumulated, so starting in the middle of a clipped line gives the same pixels as walking it
  // whole. From (0,0) to (4,2) it yields (0,0), (1,0), (2,1), (3,1). With equal end points the
  // range is empty, so the division by zero length is not reached.
  if (adx >= ady) {
    int sx = dx >= 0 ? 1 : -1;
    range(x0, sx, adx, box.left, box.right, &a, &b);
    for (int64_t i = a; i < b; ++i) put(int(x0 + i * sx), int(y0 + ceil_div(2 * i * dy - adx, 2 * adx)), i);
  } else {
    int sy = dy >= 0 ? 1 : -1;
    // Only the longer axis is cut to the box. The other coordinate can still lie outside it, so
    // put must cope with such pixels.
    range(y0, sy, ady, box.top, box.bottom, &a, &b);
    for (int64_t i = a; i < b; ++i) put(int(x0 + ceil_div(2 * i * dx - ady, 2 * ady)), int(y0 + i * sy), i);
  }
}

// Far ends are brought within 2^28 along the line, which keeps the step
// arithmetic exact; nothing that far is on a surface.
void shorten(POINT& a, POINT b) {
  // Moves a towards b until both coordinates are within the limit; b is left alone. With a.x at
  // -2^29, b.x at 0 and a.y in range, the share is one half and a.x becomes -2^28.
  const double lim = double(1 << 28);
  double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  // The share of the way from a to b at which a coordinate comes back in.
  auto back_in = [&](double p, double d) {
    if (p > lim && d < 0) return (lim - p) / d;
    if (p < -lim && d > 0) return (-lim - p) / d;
    return 0.0;
  };
  double u = std::max(back_in(a.x, dx), back_in(a.y, dy));
  // A share of 1 or more means that the line does not come back within reach before b, so a stays
  // as it is.
  if (u > 0 && u < 1) a = {int(std::lround(a.x + u * dx)), int(std::lround(a.y + u * dy))};
}

// Draws one segment of a thin pen without its end pixel. The next segment of a path starts on that
// pixel, so a corner is painted once, which matters for modes such as R2_XORPEN.
void thin_segment(Stroke& s, POINT a, POINT b) {
  const int lim = 1 << 28;
  if (std::abs(a.x) > lim || std::abs(a.y) > lim || std::abs(b.x) > lim || std::abs(b.y) > lim) {
    shorten(a, b);
    shorten(b, a);
  }
  int64_t base = s.dash_pos;
  bresenham(a.x, a.y, b.x, b.y, clip_box(s.t), [&](int x, int y, int64_t i) {
    // The phase is set from the step number and not counted per painted pixel, because bresenham
    // may begin well after step 0 on a clipped line.
    s.dash_pos = base + i;
    if (dash_on(s)) plot(s.t, x, y, s.pixel, s.rop);
    else if (s.opaque_gaps) plot(s.t, x, y, s.bk_pixel, s.rop);
  });
  // The pattern moves on by the segment's whole length, including clipped steps, so the dashes of
  // the next segment do not depend on how much of this one was visible.
  s.dash_pos = base + std::max(std::abs(int64_t(b.x) - a.x), std::abs(int64_t(b.y) - a.y));
}

void add_poly(std::vector<std::vector<DP>>& polys, std::initializer_list<DP> pts) {
  std::vector<DP> p(pts);
  // This is twice the signed area by the shoelace sum. Its sign gives the direction of the
  // outline, which is turned round when negative so that kept polygons run the same way; one with
  // no area is dropped.
  double area = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const DP& a = p[i];
    const DP& b = p[(i + 1) % p.size()];
    area += a.x * b.y - b.x * a.y;
  }
  if (area < 0) std::reverse(p.begin(), p.end());
  if (area != 0) polys.push_back(std::move(p));
}

// Round caps and joins fill the w x w box from w/2 before the point, so even
// widths lean up and left. Up to width 32 the shape is the system's elliptic
// region, measured: each width's rows give how far the row starts inside the
// box, from the top row to the middle (the lower half mirrors it).
constexpr char kRoundInsets[] = "010101002102100210031100321003210004211004321000532110053211000542210006432110006432110007532211000754321100075432110000864322110008653321100009654321110009754322110000:764332111000:7654321110000:8654322110000;87543321110000;97654322110000<976543221110000<986543321110000";

void round_dot(Mask& m, int x, int y, int w) {
  // Width 4 covers x - 2 to x + 1, and width 5 covers x - 2 to x + 2.
  int left = x - w / 2, top = y - w / 2;
  if (w > 32) {
    disc(m, left + (w - 1) / 2.0, top + (w - 1) / 2.0, w / 2.0);
    return;
  }
  size_t start = 0;
  // Each width k stores one inset per row down to the middle, which is (k + 1) / 2 rows, starting
  // with width 2. Width 5 therefore begins after 1 + 2 + 2 = 5 entries.
  for (int k = 2; k < w; ++k) start += size_t(k + 1) / 2;
  for (int r = 0; r < w; ++r) {
    // The lower half reads the same entries backwards: for width 5 the rows 0 to 4 use insets 0,
    // 1, 2, 1, 0 of that width. This indexing holds for widths up to 32, which the test above
    // ensures.
    int inset = kRoundInsets[start + size_t(std::min(r, w - 1 - r))] - '0';
    m.span(left + inset, left + w - inset, top + r);
  }
}

// Halves rounded away from zero, as the mitre's tip is.
int round_away(double v) { return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// One segment of a wide pen: a quadrilateral on whole pixels. Slanted
// segments put the rounded-down half of the width on the left of their
// travel and the rounded-up half on the right, as the system's pens do;
// axis-aligned ones are rectangles w wide from w/2 above or left of the line.
// Its end faces are what the joins connect (a: left side, b: right side).
// An axis-aligned stroke's faces lie on its rectangle's edges, the far one on
// its last row or column inside, which is where the system's joins start
// from (measured).
struct Face { DP a, b; };
struct Segment {
  std::vector<DP> quad;
  Face start, end;
  DP d;  // direction
};

// Builds the quadrilateral and end faces of one segment. cap1 and cap2 ask for a square extension
// at p1 and p2. False means the points coincide and seg was not filled.
bool segment_of(DP p1, DP p2, int w, bool cap1, bool cap2, Segment* seg) {
  double dx = p2.x - p1.x, dy = p2.y - p1.y;
  if (dx == 0 && dy == 0) return false;
  seg->d = {dx, dy};
  if (dx == 0 || dy == 0) {
    double sq = double(w / 2);
    if (dy == 0) {
      // A pen of width 5 from (0,10) to (20,10) gives left 0, right 20, top 8 and bottom 13. As
      // scan_polygons leaves out right and bottom edges, rows 8 to 12 and columns 0 to 19 are
      // covered, so the end column is left out as in a thin line.
      double l = std::min(p1.x, p2.x), r = std::max(p1.x, p2.x), t = p1.y - double(w / 2), b = t + w;
      // The caps belong to the points, but l and r are sorted. The direction of travel therefore
      // decides which side the extension of p1 or p2 goes to.
      if ((cap1 && dx > 0) || (cap2 && dx < 0)) l -= sq;
      if ((cap2 && dx > 0) || (cap1 && dx < 0)) r += sq;
      seg->quad = {{l, t}, {r, t}, {r, b}, {l, b}};
      if (dx > 0) seg->start = {{l, b}, {l, t}}, seg->end = {{r - 1, b}, {r - 1, t}};
      else seg->start = {{r, t}, {r, b}}, seg->end = {{l + 1, t}, {l + 1, b}};
    } else {
      double t = std::min(p1.y, p2.y), b = std::max(p1.y, p2.y), l = p1.x - double(w / 2), r = l + w;
      if ((cap1 && dy > 0) || (cap2 && dy < 0)) t -= sq;
      if ((cap2 && dy > 0) || (cap1 && dy < 0)) b += sq;
      seg->quad = {{l, t}, {r, t}, {r, b}, {l, b}};
      if (dy > 0) seg->start = {{l, t}, {r, t}}, seg->end = {{l, b - 1}, {r, b - 1}};
      else seg->start = {{r, b}, {l, b}}, seg->end = {{r, t + 1}, {l, t + 1}};
    }
    return true;
  }
  double len = std::hypot(dx, dy);
  // wx and wy are the pen's width measured along the two axes, across the line. For width 10 along
  // (30,40) the length is 50, so wx is 8 and wy is 6; narrow becomes (4,3) and wide (5,4).
  double wx = w * std::fabs(dy) / len, wy = w * std::fabs(dx) / len;
  POINT narrow{round_half(wx / 2), round_half(wy / 2)}, wide{round_half((wx + 1) / 2), round_half((wy + 1) / 2)};
  // The offsets were computed for travel down and to the right. The signs, and for upward travel
  // the exchange of the two halves, carry them over to the other directions while each half keeps
  // its side of the travel.
  if (dx < 0) wide.y = -wide.y, narrow.y = -narrow.y;
  if (dy < 0) {
    std::swap(narrow, wide);
    wide.x = -wide.x, narrow.x = -narrow.x;
  }
  DP off_a{double(-narrow.x), double(narrow.y)}, off_b{double(wide.x), double(-wide.y)};
  // Swapping the components turns an offset across the line into one along it: a narrow half of
  // (4,3) gives an extension of (3,4) for travel along (30,40), about half the width beyond the
  // point.
  DP ext1 = cap1 ? DP{double(narrow.y), double(narrow.x)} : DP{0, 0};
  DP ext2 = cap2 ? DP{double(wide.y), double(wide.x)} : DP{0, 0};
  DP s{p1.x - ext1.x, p1.y - ext1.y}, e{p2.x + ext2.x, p2.y + ext2.y};
  seg->start = {{s.x + off_a.x, s.y + off_a.y}, {s.x + off_b.x, s.y + off_b.y}};
  seg->end = {{e.x + off_a.x, e.y + off_a.y}, {e.x + off_b.x, e.y + off_b.y}};
  seg->quad = {seg->start.a, seg->start.b, seg->end.b, seg->end.a};
  return true;
}

// The outline of a wide pen along device points: the union of the segment
// quadrilaterals, the joins and (for open paths) the caps, each filled by the
// polygon rule on its own.
void wide_path(Stroke& s, const std::vector<POINT>& in, bool closed) {
  // Repeated points are dropped because a segment without length has no direction for faces and
  // joins. On a closed path the last point is dropped when it equals the first, since the closing
  // segment is implied.
  std::vector<DP> p;
  for (const POINT& q : in)
    if (p.empty() || p.back().x != q.x || p.back().y != q.y) p.push_back({double(q.x), double(q.y)});
  if (closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y) p.pop_back();
  // Wider than any surface is as wide as 2^20 pixels, which keeps the
  // whole-pixel arithmetic within int.
  int w = int(std::lround(std::min(s.width, double(1 << 20))));
  double hw = s.width / 2;
  double minx = 1e18, miny = 1e18, maxx = -1e18, maxy = -1e18;
  for (const DP& d : p) minx = std::min(minx, d.x), miny = std::min(miny, d.y), maxx = std::max(maxx, d.x), maxy = std::max(maxy, d.y);
  // A mitre tip may lie up to ten half widths from its vertex, so the mask must reach that far
  // beyond the points or tips would be cut off.
  double pad = hw * 10 + 2;  // room for mitres
  RECT cb = clip_box(s.t);
  Mask m;
  // The bounds are limited to plus and minus 1e9 as doubles before they become int, then cut to
  // the clip box. If the mask is refused, the whole path is left undrawn.
  if (p.empty() || !m.init(std::max<int>(cb.left, int(std::max(-1e9, std::floor(minx - pad)))),
                           std::max<int>(cb.top, int(std::max(-1e9, std::floor(miny - pad)))),
                           std::min<int>(cb.right, int(std::min(1e9, std::ceil(maxx + pad))) + 1),
                           std::min<int>(cb.bottom, int(std::min(1e9, std::ceil(maxy + pad))) + 1)))
    return;
  // Shapes are filled one at a time into the mask. Scanned together, shapes of opposite direction
  // could cancel under the winding rule and leave holes where they overlap.
  auto fill = [&](std::initializer_list<DP> pts) {
    std::vector<std::vector<DP>> one;
    add_poly(one, pts);
    scan_polygons(one, WINDING, m.y0, m.y0 + m.h, [&](int a, int b, int y) { m.span(a, b, y); });
  };
  // Join polygons may cross themselves; they are filled as the system fills
  // its polygon regions, by the odd-even rule.
  auto fill_alt = [&](std::initializer_list<DP> pts) {
    std::vector<std::vector<DP>> one{std::vector<DP>(pts)};
    scan_polygons(one, ALTERNATE, m.y0, m.y0 + m.h, [&](int a, int b, int y) { m.span(a, b, y); });
  };
  bool square = s.cap == PS_ENDCAP_SQUARE, round_cap = s.cap == PS_ENDCAP_ROUND;
  auto dot = [&](DP c) { round_dot(m, int(c.x), int(c.y), w); };
  // A path that shrinks to one point is drawn by its cap alone: a dot for round, a w by w square
  // for square, and nothing for flat.
  if (p.size() == 1) {
    if (round_cap) dot(p[0]);
    else if (square) {
      double lo = -double(w / 2), hi = lo + w;
      fill({{p[0].x + lo, p[0].y + lo}, {p[0].x + hi, p[0].y + lo}, {p[0].x + hi, p[0].y + hi}, {p[0].x + lo, p[0].y + hi}});
    }
  }
  // A closed path has one segment more than an open one, from the last point back to the first. A
  // single point reaches none of the loops below, which test n > 1 or n > 2.
  size_t n = p.size(), segs = closed ? n : n - 1;
  std::vector<Segment> sg(segs);
  for (size_t i = 0; n > 1 && i < segs; ++i) {
    // Square caps are part of the first and last quadrilaterals of an open path, while round caps
    // are added as dots afterwards.
    segment_of(p[i], p[(i + 1) % n], w, !closed && square && i == 0, !closed && square && i + 1 == segs, &sg[i]);
    const auto& q = sg[i].quad;
    fill({q[0], q[1], q[2], q[3]});
  }
  if (n > 1 && !closed && round_cap) {
    dot(p.front());
    dot(p.back());
  }
  // A closed path joins at each of its points and an open one only at its inner points. For v = 0
  // the segment coming in is the last one, hence the remainder.
  size_t first_join = closed ? 0 : 1, last_join = closed ? n : n - 1;
  for (size_t v = first_join; n > 2 && v < last_join; ++v) {
    const Segment& in_seg = sg[(v + segs - 1) % segs];
    const Segment& out_seg = sg[v % segs];
    DP c = p[v];
    if (s.join == PS_JOIN_ROUND) {
      dot(c);
      continue;
    }
    // Bevel: the quadrilateral of the four face corners, which holds the
    // vertex. Mitre: the outer edges carried on to where they meet, within
    // ten half widths of the vertex.
    const Face& f = in_seg.end;
    const Face& g = out_seg.start;
    if (s.join == PS_JOIN_MITER) {
      // The cross product of the two directions. Above zero the path turns clockwise on the screen
      // and the outer corners are the b ends of the faces; below zero they are the a ends, and the
      // two segments change places. Zero means parallel segments, which have no meeting point and
      // fall through to the bevel.
      double det = in_seg.d.x * out_seg.d.y - in_seg.d.y * out_seg.d.x;
      if (det != 0) {
        bool outer_b = det > 0;
        DP e1 = outer_b ? f.b : g.a, e2 = outer_b ? g.b : f.a;
        DP d1 = outer_b ? in_seg.d : out_seg.d, d2 = outer_b ? out_seg.d : in_seg.d;
        // Solves e1 + u * d1 = e2 + v * d2 for u. Because the directions were exchanged for a
        // negative determinant, its absolute value is the right divisor in both cases.
        double u = ((e2.x - e1.x) * d2.y - (e2.y - e1.y) * d2.x) / std::fabs(det);
        DP mp{e1.x + u * d1.x, e1.y + u * d1.y};
        // The squared distance is compared with (5w)^2, so for width 4 the tip may lie up to 20
        // pixels away. A sharper corner takes the bevel below instead.
        if ((mp.x - c.x) * (mp.x - c.x) + (mp.y - c.y) * (mp.y - c.y) <= 100.0 * w * w / 4) {
          DP tip{double(round_away(mp.x)), double(round_away(mp.y))};
          if (outer_b) fill_alt({g.a, f.b, tip, g.b, f.a});
          else fill_alt({f.b, g.a, tip, f.a, g.b});
          continue;
        }
      }
    }
    fill_alt({f.b, g.b, f.a, g.a});
  }
  for (int y = m.y0; y < m.y0 + m.h; ++y)
    for (int x = m.x0; x < m.x0 + m.w; ++x)
      if (m.get(x, y)) plot(s.t, x, y, s.pixel, s.rop);
}

// Strokes a path of device points with the context's pen.
void stroke(Dc* dc, const std::vector<POINT>& pts, bool closed) {
  Stroke s;
  if (pts.empty() || !setup_stroke(dc, &s)) return;
  if (s.wide) {
    wide_path(s, pts, closed);
    return;
  }
  // Each thin segment leaves out its last pixel and the next begins there, so an open path lacks
  // only its final point, while a closed one gets it back as the start of the closing segment.
  for (size_t i = 0; i + 1 < pts.size(); ++i) thin_segment(s, pts[i], pts[i + 1]);
  if (closed && pts.size() > 1) thin_segment(s, pts.back(), pts.front());
}

// Strokes logical points. A path that reaches beyond 2^28 device pixels is
// drawn segment by segment, each cut back along itself to that reach (its
// visible part keeps its direction; joins that far off are not seen).
void stroke_logical(Dc* dc, const POINT* pts, int count, bool closed) {
  // The points are kept as doubles until they are cut. Rounding first would clamp each coordinate
  // to 2^30 on its own and so change the slope of a long line.
  const double lim = double(1 << 28);
  std::vector<DP> d;
  bool far = false;
  for (int i = 0; i < count; ++i) {
    DP p{map_x(dc->s, pts[i].x), map_y(dc->s, pts[i].y)};
    far = far || std::fabs(p.x) > lim || std::fabs(p.y) > lim;
    d.push_back(p);
  }
  auto rounded = [](DP p) { return POINT{round_half(p.x), round_half(p.y)}; };
  if (!far) {
    std::vector<POINT> v;
    for (const DP& p : d) v.push_back(rounded(p));
    stroke(dc, v, closed);
    return;
  }
  auto cut = [&](DP a, DP b) {
    double u = 0;
    for (int axis = 0; axis < 2; ++axis) {
      double p = axis ? a.y : a.x, q = axis ? b.y : b.x, dd = q - p;
      if (p > lim && dd < 0) u = std::max(u, (lim - p) / dd);
      if (p < -lim && dd > 0) u = std::max(u, (-lim - p) / dd);
    }
    // When no part of the way to b brings a within reach, a is returned unchanged; the test in the
    // loop below then finds it out of range and skips the segment.
    return u < 1 ? DP{a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)} : a;
  };
  size_t n = d.size(), segs = closed ? n : n - 1;
  for (size_t i = 0; n > 1 && i < segs; ++i) {
    DP a = d[i], b = d[(i + 1) % n];
    DP a2 = cut(a, b), b2 = cut(b, a);
    if (std::fabs(a2.x) > lim || std::fabs(a2.y) > lim || std::fabs(b2.x) > lim || std::fabs(b2.y) > lim) continue;
    // Each piece is a stroke of its own, so its dash pattern starts again and a wide pen puts caps
    // instead of joins at its ends.
    stroke(dc, {rounded(a2), rounded(b2)}, false);
  }
}

bool brush_pixel(Dc* dc, Target& t, uint32_t* v) {
  // False means that there is nothing to fill with, as for the null brush; v is then not set and
  // must not be used.
  Brush* b = find_as<Brush>(HP<void>(dc->s.brush), Kind::brush);
  if (!b || b->style == BS_NULL) return false;
  *v = colour_to_pixel(dc, t.bmp->bpp, brush_colour(b));
  return true;
}

// Fills the inside of a polygon of device points with the context's brush and mixing mode, without
// its right and bottom edge pixels. Fewer than three points enclose nothing and are ignored.
void fill_device_polygon(Dc* dc, const std::vector<POINT>& pts, int mode) {
  Target t;
  uint32_t v;
  if (pts.size() < 3 || !target_of(dc, &t) || !brush_pixel(dc, t, &v)) return;
  std::vector<std::vector<DP>> polys(1);
  for (const POINT& p : pts) polys[0].push_back({double(p.x), double(p.y)});
  RECT cb = clip_box(t);
  scan_polygons(polys, mode, cb.top, cb.bottom, [&](int a, int b, int y) { fill_span(t, a, b, y, v, dc->s.rop2); });
}

std::vector<POINT> device_points(Dc* dc, const POINT* pts, int count) {
  std::vector<POINT> v;
  v.reserve(size_t(count));
  for (int i = 0; i < count; ++i) v.push_back(to_device(dc, pts[i].x, pts[i].y));
  return v;
}

// ---------------------------------------------------------------- ellipses

struct EllipseBox {
  double cx, cy, rx, ry;
  EllipseBox(RECT r) {
    // The centre and radii are measured between pixel centres. A box from 0 to 10 covers pixels 0
    // to 9, so its centre is 4.5 and its radius 4.5, and a box one pixel across has radius 0.
    cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
    rx = (r.right - r.left - 1) / 2.0, ry = (r.bottom - r.top - 1) / 2.0;
  }
  bool inside(int x, int y, double d) const {
    double ax = rx + 0.5 + d, ay = ry + 0.5 + d;
    if (ax <= 0 || ay <= 0) return false;
    double u = (x - cx) / ax, v = (y - cy) / ay;
    return u * u + v * v <= 1.0;
  }
};

// Device y grows downwards, so it is turned round here: angles start at the right and grow
// counterclockwise on the screen, from -pi to pi.
double angle_of(double cx, double cy, double x, double y) { return std::atan2(cy - y, x - cx); }

// A range of angles that runs counterclockwise from start over span.
struct Sweep {
  double start = 0, span = 2 * M_PI;
  bool full = true;
  bool contains(double a) const {
    if (full) return true;
    // The four pi keep the argument of fmod positive, as fmod keeps the sign of its first
    // argument. The small margin lets a pixel exactly on the end line count as inside in spite of
    // rounding.
    double d = std::fmod(a - start + 4 * M_PI, 2 * M_PI);
    return d <= span + 1e-9;
  }
};

Sweep sweep_of(Dc* dc, const EllipseBox& e, POINT p1, POINT p2) {
  Sweep s;
  // The radial lines start at the middle of the box, rounded down to a
  // whole pixel.
  double mx = std::floor(e.cx + 0.5), my = std::floor(e.cy + 0.5);
  double a1 = angle_of(mx, my, p1.x, p1.y), a2 = angle_of(mx, my, p2.x, p2.y);
  // A Sweep runs counterclockwise, so a clockwise arc is the same set of pixels with start and end
  // exchanged.
  if (dc->s.arc_dir == AD_CLOCKWISE) std::swap(a1, a2);
  double span = std::fmod(a2 - a1 + 4 * M_PI, 2 * M_PI);
  // Two lines at the same angle mean the whole ellipse, not an empty arc. From the top to the
  // right end the span is three quarters of a turn, or 3 * pi / 2.
  s.full = span < 1e-12;
  s.start = a1;
  s.span = s.full ? 2 * M_PI : span;
  return s;
}

// Where the line from the centre at angle a meets the ellipse. A point of
// the left half is the reflection through the centre of the opposite point,
// as the system's symmetric outline has it.
POINT on_ellipse(const EllipseBox& e, double a) {
  double c = std::cos(a), s = std::sin(a);
  // The distance from the centre to the ellipse along the angle, from its polar equation. A zero
  // radius would divide by zero, so such a flat ellipse gives its centre.
  double t = e.rx > 0 && e.ry > 0 ? 1 / std::sqrt(c * c / (e.rx * e.rx) + s * s / (e.ry * e.ry)) : 0;
  if (c < 0 || (c == 0 && s < 0)) {
    POINT q{round_half(e.cx - t * c), round_half(e.cy + t * s)};
    return {int(std::lround(2 * e.cx)) - q.x, int(std::lround(2 * e.cy)) - q.y};
  }
  return {round_half(e.cx + t * c), round_half(e.cy - t * s)};
}
enum class Shape { ellipse, arc, chord, pie };

// The thin outline of the ellipse in a box: the curve sampled at every
// column and every row, each sample rounded to its pixel.
std::vector<POINT> ellipse_outline(const EllipseBox& e, RECT box, RECT cb) {
  std::vector<POINT> pts;
  // Each sample is rounded on the left and upper half and mirrored from there
  // onto the other half, so the outline is symmetric as the system's is.
  auto side = [](double v, double c) {
    // Values beyond the centre are mirrored, rounded and mirrored back. With centre 4.5, 1.5
    // rounds to 2 and its counterpart 7.5 becomes 9 - 2 = 7, where plain rounding would give 8 and
    // an uneven outline.
    return v <= c ? round_half(v) : int(std::lround(2 * c)) - round_half(2 * c - v);
  };
  // A sample on a centre line between two pixels (the end samples of an
  // even box) takes both, as the system's outline of a two-pixel box has it.
  auto add = [&](double x, double y) {
    int x0 = side(x, e.cx), y0 = side(y, e.cy);
    pts.push_back({x0, y0});
    if (x == e.cx && x0 != x) pts.push_back({int(std::floor(x)), y0});
    if (y == e.cy && y0 != y) pts.push_back({x0, int(std::floor(y))});
  };
  // A box one pixel across has no curve to sample and would divide by zero below, so its visible
  // pixels are the outline.
  if (e.rx <= 0 || e.ry <= 0) {
    for (int y = std::max(box.top, cb.top); y < std::min(box.bottom, cb.bottom); ++y)
      for (int x = std::max(box.left, cb.left); x < std::min(box.right, cb.right); ++x) pts.push_back({x, y});
    return pts;
  }
  // Sampling by columns leaves gaps where the curve is steep, and sampling by rows where it is
  // flat; together they close it. Both loops stay within one pixel of cb, so the cost depends on
  // the visible part and not on the size of the ellipse.
  for (int x = std::max(box.left, cb.left - 1); x < std::min(box.right, cb.right + 1); ++x) {
    double u = (x - e.cx) / e.rx;
    if (u * u > 1) continue;
    double d = e.ry * std::sqrt(1 - u * u);
    add(x, e.cy - d), add(x, e.cy + d);
  }
  for (int y = std::max(box.top, cb.top - 1); y < std::min(box.bottom, cb.bottom + 1); ++y) {
    double v = (y - e.cy) / e.ry;
    if (v * v > 1) continue;
    double d = e.rx * std::sqrt(1 - v * v);
    add(e.cx - d, y), add(e.cx + d, y);
  }
  // The order by row and then by column is part of the result: duplicates become neighbours for
  // unique, and the fill in draw_elliptic walks the pixels row by row.
  std::sort(pts.begin(), pts.end(), [](POINT a, POINT b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  pts.erase(std::unique(pts.begin(), pts.end(), [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; }), pts.end());
  return pts;
}

// The system's outline of an ellipse: the lower right quarter walked by the
// midpoint rule from the right end of the middle row down to the bottom, the
// other quarters mirrored from it. Boxes wider or taller than this are drawn
// from the sampled outline below.
constexpr int kWalkLimit = 1 << 14;

std::vector<POINT> quarter_walk(int w, int h) {
  // Returns the lower right quarter in coordinates of the box, from (w - 1, h / 2). A 5 by 5 box
  // gives (4,2), (4,3), (3,4), (2,4). The terms grow with the third power of the size, so they are
  // kept in 64 bits.
  const int64_t a = w - 1, b = h - 1;
  const int64_t step_x = 8 * b * b, step_y = 8 * a * a;
  int64_t dx = 4 * b * b * (1 - a), dy = 4 * a * a * (1 + b % 2), err = dx + dy + a * a * (b % 2);
  std::vector<POINT> q;
  int x = w - 1, y = h / 2;
  while (x >= w / 2 && y < h) {
    q.push_back({x, y});
    // Both tests use the error from before the step, so one pass can move in x and y at once,
    // which makes a diagonal step.
    int64_t e2 = 2 * err;
    bool moved = false;
    if (e2 >= dx) --x, dx += step_x, err += dx, moved = true;
    if (e2 <= dy) ++y, dy += step_y, err += dy, moved = true;
    // If neither test fires, x moves anyway. Without this the loop would stand still, since the
    // error would not change either.
    if (!moved) --x;
  }
  return q;
}

// The outline in drawing order, from the right end round in the arc's
// direction. Each point's angle is taken from its place in the walked
// quarter (not from the mirrored pixel, which an even box shifts by one),
// counted from the right end in the drawing direction; the start and end
// lines are matched against these angles.
struct Outline {
  std::vector<POINT> p;
  std::vector<double> angle;
};

Outline outline_of(RECT box, bool clockwise) {
  const int w = box.right - box.left, h = box.bottom - box.top;
  const std::vector<POINT> q = quarter_walk(w, h);
  const size_t n = q.size();
  Outline o;
  o.p.reserve(4 * n);
  o.angle.reserve(4 * n);
  // Clockwise on the screen: down the right side, along the bottom to the
  // left end, up the left side and back along the top.
  for (size_t k = 0; k < 4 * n; ++k) {
    // Quarters 1 and 3 read the walk backwards so that the points run on round the ellipse. Where
    // two quarters meet, a pixel may come twice in a row, as (2,4) does in a 5 by 5 box; the users
    // of the outline drop such repeats.
    size_t quarter = k / n, j = k % n;
    POINT w0 = q[quarter % 2 ? n - 1 - j : j];
    double a = std::atan2(double(w0.y - h / 2), double(w0.x - w / 2));
    POINT p{quarter == 0 || quarter == 3 ? box.left + w0.x : box.left + w - 1 - w0.x,
            quarter < 2 ? box.top + w0.y : box.top + h - 1 - w0.y};
    const double turn[] = {a, M_PI - a, M_PI + a, 2 * M_PI - a};
    o.p.push_back(p);
    o.angle.push_back(turn[quarter]);
  }
  if (!clockwise) {
    // Counterclockwise is the mirror image: the order reversed, the angles
    // counted the other way.
    std::reverse(o.p.begin(), o.p.end());
    std::reverse(o.angle.begin(), o.angle.end());
    for (double& a : o.angle) a = 2 * M_PI - a;
  }
  return o;
}

// The first outline point at or past a line from the middle of the box at
// angle a (in the drawing direction). A line in the lower half of the turn,
// up to and including the left end, takes a point on it; beyond, only points
// past it (measured).
size_t first_past(const Outline& o, double a) {
  // Near the turn's middle a small margin counts the left end itself as the lower half. The
  // margins of 1e-12 below take up rounding between two angles computed in different ways.
  bool on = a <= M_PI + 1e-9;
  for (size_t i = 0; i < o.p.size(); ++i)
    if (on ? o.angle[i] >= a - 1e-12 : o.angle[i] > a + 1e-12) return i;
  // No point lies past the line, so the search wraps round to the first point of the outline.
  return 0;
}

// How a thin arc ends. With a cosmetic pen it is a polyline and leaves out
// its end pixel. A geometric pen one pixel wide leaves it out only after a
// level or upright step, not after a diagonal one (measured). Either way an
// arc of one pixel is nothing.
enum class ArcEnd { whole, line, after_straight_step };

// The outline points of an arc from the line through p1 to the line through
// p2 (device points), in drawing order.
std::vector<POINT> arc_points(const Outline& o, RECT box, POINT p1, POINT p2, bool clockwise, ArcEnd how) {
  const size_t n = o.p.size();
  std::vector<POINT> pts;
  if (n == 0) return pts;
  const int64_t cx = box.left + (box.right - box.left) / 2, cy = box.top + (box.bottom - box.top) / 2;
  auto angle_to = [&](POINT p) {
    // Device y grows downwards, so taking it as it is makes angles grow clockwise; the sign is
    // turned for the other direction. Either way the result runs in drawing order from 0 to 2 *
    // pi, matching Outline::angle.
    double y = double(p.y - cy) * (clockwise ? 1 : -1);
    double a = std::atan2(y, double(p.x - cx));
    return a < 0 ? a + 2 * M_PI : a;
  };
  // The arc ends just before the first point past the second line. When both lines have the same
  // angle, the end is the point before the start and the arc goes once round.
  size_t start = first_past(o, angle_to(p1)), end = (first_past(o, angle_to(p2)) + n - 1) % n;
  auto same = [&](size_t i, size_t j) { return o.p[i].x == o.p[j].x && o.p[i].y == o.p[j].y; };
  if (how != ArcEnd::whole) {
    bool one = true;
    // The outline can hold the same pixel more than once, so an arc of several points may still be
    // a single pixel, which yields nothing here.
    for (size_t i = start; one && i != end; i = (i + 1) % n) one = same(i, (i + 1) % n);
    if (one) return pts;
    // Steps back over repeats of the end pixel to the last different one. The test above has shown
    // that there is one, so this loop ends. Sharing x or y with the end pixel means that the last
    // step was level or upright.
    size_t j = (end + n - 1) % n;
    while (same(j, end)) j = (j + n - 1) % n;
    if (how == ArcEnd::line || o.p[j].x == o.p[end].x || o.p[j].y == o.p[end].y) end = j;
  }
  // The arc may pass the end of the array, so the index wraps. The end test comes after the point
  // is added: the end belongs to the arc, and an arc with start equal to end still gives one
  // point.
  for (size_t i = start;; i = (i + 1) % n) {
    if (pts.empty() || pts.back().x != o.p[i].x || pts.back().y != o.p[i].y) pts.push_back(o.p[i]);
    if (i == end) break;
  }
  return pts;
}

// Ellipses, arcs, chords and pies of boxes up to the walk limit: the outline
// as walked, the arc's part of it, and for a chord or a pie the polygon it
// closes (through the middle of the box for a pie), filled by the polygon
// rule under the pen.
BOOL draw_walked(Dc* dc, Stroke& s, Target& tg, bool has_pen, bool has_brush, uint32_t fill, RECT box, POINT p1, POINT p2,
                 Shape shape) {
  bool wide = has_pen && s.wide;
  const int w = box.right - box.left, h = box.bottom - box.top;
  RECT cb = clip_box(tg);
  auto fill_polygon = [&](const std::vector<POINT>& poly) {
    if (!has_brush || poly.size() < 3) return;
    std::vector<std::vector<DP>> polys(1);
    for (const POINT& p : poly) polys[0].push_back({double(p.x), double(p.y)});
    scan_polygons(polys, WINDING, cb.top, cb.bottom, [&](int a, int b, int y) { fill_span(tg, a, b, y, fill, dc->s.rop2); });
  };
  if (shape == Shape::ellipse) {
    // A box of one pixel is the wide pen's dot, or nothing.
    if (w == 1 && h == 1 && !wide) return TRUE;
    std::vector<POINT> ring;
    if (w <= 2 || h <= 2) {
      // A box of one or two pixels across is drawn whole, its pixels in
      // turn round the box.
      int r = box.right - 1, b = box.bottom - 1;
      if (h <= 2) {
        for (int x = box.left; x <= r; ++x) ring.push_back({x, box.top});
        for (int x = r; h == 2 && x >= box.left; --x) ring.push_back({x, b});
      } else {
        for (int y = box.top; y <= b; ++y) ring.push_back({r, y});
        for (int y = b; w == 2 && y >= box.top; --y) ring.push_back({box.left, y});
      }
    } else {
      for (const POINT& p : outline_of(box, true).p)
        if (ring.empty() || ring.back().x != p.x || ring.back().y != p.y) ring.push_back(p);
      // The polygon rule leaves out the right and bottom edges. With a pen the ring is drawn over
      // them; without one, the brush paints the ring below so that the figure keeps its size.
      fill_polygon(ring);
    }
    // Without a pen the brush covers the outline too.
    if (!has_pen && has_brush)
      for (const POINT& p : ring) plot(tg, p.x, p.y, fill, dc->s.rop2);
    // The wide pen goes round the other way, counterclockwise on the
    // screen, which decides the side its slanted strokes lean to (measured).
    if (wide) {
      std::reverse(ring.begin(), ring.end());
      wide_path(s, ring, true);
    }
    else if (has_pen)
      for (const POINT& p : ring) plot(s.t, p.x, p.y, s.pixel, s.rop);
    return TRUE;
  }
  // An arc in a box one pixel across is nothing.
  if (w < 2 || h < 2) return TRUE;
  bool clockwise = dc->s.arc_dir == AD_CLOCKWISE;
  Outline o = outline_of(box, clockwise);
  ArcEnd how = ArcEnd::whole;
  // Leaving out the end pixel applies to thin arcs only. Chords and pies need it for their closing
  // lines, and a wide pen covers it with its cap.
  if (shape == Shape::arc && has_pen && !wide)
    how = s.pen->extended && (s.pen->style & PS_TYPE_MASK) == PS_GEOMETRIC ? ArcEnd::after_straight_step : ArcEnd::line;
  std::vector<POINT> pts = arc_points(o, box, p1, p2, clockwise, how);
  if (pts.empty()) return TRUE;
  if (shape == Shape::pie) pts.push_back({box.left + w / 2, box.top + h / 2});
  // A chord of one pixel closes nothing, and a wide arc of one pixel is
  // nothing, as a thin one is.
  if (pts.size() == 1 && (shape == Shape::chord || (shape == Shape::arc && how == ArcEnd::whole))) return TRUE;
  if (shape != Shape::arc) fill_polygon(pts);
  if (!has_pen) return TRUE;
  if (wide) {
    // A closed path of two points goes there and back: round joins are dots
    // at both ends, other joins add nothing at a reversal.
    bool two = pts.size() == 2 || (pts.size() == 3 && pts[2].x == pts[0].x && pts[2].y == pts[0].y);
    if (shape != Shape::arc && two) {
      s.cap = s.join == PS_JOIN_ROUND ? PS_ENDCAP_ROUND : PS_ENDCAP_FLAT;
      wide_path(s, {pts[0], pts[1]}, false);
    } else {
      wide_path(s, pts, shape != Shape::arc);
    }
    return TRUE;
  }
  // A pie's last point is the middle of the box, which belongs to the closing lines and not to the
  // curve, so it is not plotted with the arc.
  size_t arc_end = shape == Shape::pie ? pts.size() - 1 : pts.size();
  for (size_t i = 0; i < arc_end; ++i) plot(s.t, pts[i].x, pts[i].y, s.pixel, s.rop);
  // The closing lines, from the arc's end through the middle for a pie.
  if (shape == Shape::pie) stroke(dc, {pts[arc_end - 1], pts.back(), pts.front()}, false);
  // The closing line leaves out its end pixel, but that is the arc's first pixel and has been
  // plotted already.
  if (shape == Shape::chord) stroke(dc, {pts.back(), pts.front()}, false);
  return TRUE;
}

// Draws the four elliptic figures. Boxes up to kWalkLimit each way go to draw_walked; larger ones
// are handled here with a sampled outline, whose work is bounded by the clip box. FALSE is
// returned only when there is no target.
BOOL draw_elliptic(Dc* dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2, Shape shape) {
  POINT a = to_device(dc, l, t), c = to_device(dc, r, b);
  RECT box = normal(a.x, a.y, c.x, c.y);
  Stroke s;
  Target tg;
  if (!target_of(dc, &tg)) return FALSE;
  bool has_pen = setup_stroke(dc, &s);
  uint32_t fill = 0;
  bool has_brush = shape != Shape::arc && brush_pixel(dc, tg, &fill);
  // Without a pen a walked figure keeps its size: the brush covers the
  // ellipse's outline, and a chord's or a pie's polygon leaves out its right
  // and bottom edges by itself (measured). A sampled one is one pixel
  // smaller each way.
  bool walked = box.right - box.left <= kWalkLimit && box.bottom - box.top <= kWalkLimit;
  if (!has_pen && !walked) box.right -= 1, box.bottom -= 1;
  if (walked && box.right > box.left && box.bottom > box.top)
    return draw_walked(dc, s, tg, has_pen, has_brush, fill, box, to_device(dc, x1, y1), to_device(dc, x2, y2), shape);
  bool wide = has_pen && s.wide;
  if ((box.right <= box.left || box.bottom <= box.top) && !wide) return TRUE;
  // A wide pen still leaves a mark on an empty box, so the box is widened to one pixel to give the
  // outline something to hold.
  if (box.right <= box.left) box.right = box.left + 1;
  if (box.bottom <= box.top) box.bottom = box.top + 1;
  EllipseBox e(box);
  Sweep sw = shape == Shape::ellipse ? Sweep{} : sweep_of(dc, e, to_device(dc, x1, y1), to_device(dc, x2, y2));
  POINT pa = on_ellipse(e, sw.start), pb = on_ellipse(e, sw.start + sw.span);
  RECT cb = clip_box(tg);
  std::vector<POINT> outline = ellipse_outline(e, box, cb);
  // The outline pixels near a point that lie within the sweep, in order
  // from its start.
  auto in_order_near = [&](POINT q) {
    std::vector<std::pair<double, POINT>> v;
    // Only the outline within three pixels of q is sampled, so finding an end of the arc stays
    // cheap on a very large ellipse.
    for (const POINT& p : ellipse_outline(e, box, RECT{q.x - 3, q.y - 3, q.x + 4, q.y + 4})) {
      double a = angle_of(e.cx, e.cy, p.x, p.y);
      if (sw.contains(a)) v.push_back({std::fmod(a - sw.start + 4 * M_PI, 2 * M_PI), p});
    }
    std::sort(v.begin(), v.end(), [](const auto& u, const auto& w) { return u.first < w.first; });
    return v;
  };
  // A thin arc leaves out its end pixel, the last within the sweep, as a
  // line does; a chord's closing line joins the pixels it keeps.
  POINT skip{INT_MIN, INT_MIN};
  if (has_pen && !wide && !sw.full && shape != Shape::pie) {
    // Where the start and end lines meet the outline.
    auto meet = [&](double a) {
      double c = std::cos(a), n = std::sin(a);
      double t = 1 / std::sqrt(c * c / (e.rx * e.rx) + n * n / (e.ry * e.ry));
      return POINT{round_half(e.cx + t * c), round_half(e.cy - t * n)};
    };
    auto first = in_order_near(meet(sw.start)), last = in_order_near(meet(sw.start + sw.span));
    // At least two pixels are needed at the end: the last is skipped and the one before it becomes
    // the new end of the curve, from which the chord's line starts.
    if (!first.empty() && last.size() >= 2) {
      skip = last.back().second;
      pa = first.front().second, pb = last[last.size() - 2].second;
    }
  }
  // The chord's own side: where the middle of the arc lies.
  double mid = sw.start + sw.span / 2;
  DP m{e.cx + e.rx * std::cos(mid), e.cy - e.ry * std::sin(mid)};
  // A cross product whose sign tells on which side of the line from pa to pb a point lies. A pixel
  // belongs to the chord when its sign agrees with that of the arc's middle.
  auto chord_side = [&](double x, double y) { return (pb.x - pa.x) * (y - pa.y) - (pb.y - pa.y) * (x - pa.x); };
  double mside = chord_side(m.x, m.y);
  auto in_shape = [&](int x, int y) {
    bool in_sweep = sw.contains(angle_of(e.cx, e.cy, x, y));
    return shape == Shape::ellipse || (shape == Shape::pie && in_sweep) ||
           (shape == Shape::chord && (sw.full || chord_side(x, y) * mside > 0));
  };
  if (has_brush) {
    // Each row between its outline pixels; the outline itself too when
    // there is no pen to draw it.
    size_t i = 0;
    // Relies on the outline being sorted by row. i and j bound the pixels of one row, and the gaps
    // between neighbouring outline pixels are filled where in_shape agrees; pixels side by side
    // have no gap.
    while (i < outline.size()) {
      size_t j = i;
      while (j < outline.size() && outline[j].y == outline[i].y) ++j;
      int y = outline[i].y;
      for (size_t k = i; k < j; ++k) {
        if (!has_pen && in_shape(outline[k].x, y)) plot(tg, outline[k].x, y, fill, dc->s.rop2);
        if (k + 1 < j)
          for (int x = std::max<int>(outline[k].x + 1, cb.left); x < std::min<int>(outline[k + 1].x, cb.right); ++x)
            if (in_shape(x, y)) plot(tg, x, y, fill, dc->s.rop2);
      }
      i = j;
    }
  }
  if (!has_pen) return TRUE;
  if (wide) {
    // The wide pen strokes the thin outline's pixels in order around the
    // centre, as a path of its own: closed for the whole ellipse.
    int pad = int(std::min(s.width, double(1 << 20))) + 2;
    // The box is enlarged by the pen's width because outline pixels outside the clip box can still
    // have a stroke that reaches into it.
    RECT near{cb.left - pad, cb.top - pad, cb.right + pad, cb.bottom + pad};
    std::vector<std::pair<double, POINT>> ring;
    for (const POINT& p : ellipse_outline(e, box, near)) {
      double a = angle_of(e.cx, e.cy, p.x, p.y);
      if (sw.contains(a)) ring.push_back({std::fmod(a - sw.start + 4 * M_PI, 2 * M_PI), p});
    }
    // Sorting by angle from the sweep's start turns the row order of the outline into a path that
    // wide_path can follow.
    std::stable_sort(ring.begin(), ring.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
    std::vector<POINT> path;
    for (const auto& r : ring) path.push_back(r.second);
    if (!path.empty()) wide_path(s, path, sw.full);
  } else {
    // A whole-circle arc ends where it starts and, as a line does, leaves
    // out its end: the outline pixel last before the start, going round
    // counterclockwise (the other direction is not measured).
    if (shape == Shape::arc && sw.full && dc->s.arc_dir != AD_CLOCKWISE) {
      double last = -1;
      bool from_start = false;
      RECT near{pa.x - 3, pa.y - 3, pa.x + 4, pa.y + 4};
      for (const POINT& p : ellipse_outline(e, box, near)) {
        double d = std::fmod(angle_of(e.cx, e.cy, p.x, p.y) - sw.start + 4 * M_PI, 2 * M_PI);
        // A pixel on the start line can come out just short of a full turn through rounding; it is
        // counted as 0, or it would be taken for the last pixel of the circle.
        if (d > 2 * M_PI - 1e-9) d = 0;
        // Started on the outline's own first pixel (the right end of its
        // centre row), the circle is drawn whole.
        if (d < 1e-9 && p.y == e.cy && p.x > e.cx) from_start = true;
        if (d > last) last = d, skip = p;
      }
      if (from_start) skip = {INT_MIN, INT_MIN};
    }
    for (const POINT& p : outline)
      if (sw.contains(angle_of(e.cx, e.cy, p.x, p.y)) && (p.x != skip.x || p.y != skip.y))
        plot(s.t, p.x, p.y, s.pixel, s.rop);
  }
  if (!sw.full) {
    POINT centre{round_half(e.cx), round_half(e.cy)};
    if (shape == Shape::chord) stroke(dc, skip.x != INT_MIN ? std::vector<POINT>{pb, pa} : std::vector<POINT>{pa, pb, pb}, false);
    if (shape == Shape::pie) stroke(dc, {pb, centre, pa, pa}, false);
  }
  return TRUE;
}

}  // namespace

// ---------------------------------------------------------------- targets

namespace soft::detail {

POINT lp_to_dp(Dc* dc, int x, int y) { return to_device(dc, x, y); }

// Works out where a context draws: the bitmap, the offset ox, oy from device to bitmap
// coordinates, and the clip list in bitmap coordinates. It is worked out for each call, so a moved
// window or a newly selected bitmap is picked up. False means there is no surface, which differs
// from having nothing visible.
bool target_of(Dc* dc, Target* t) {
  t->dc = dc;
  t->clip.clear();
  RECT bounds{};
  if (dc->type == Dc::memory) {
    t->bmp = find_as<Bitmap>(HP<void>(dc->s.bitmap), Kind::bitmap);
    if (!t->bmp) return false;
    t->ox = t->oy = 0;
    bounds = {0, 0, t->bmp->width, t->bmp->height};
  } else if (dc->type == Dc::screen) {
    Screen& s = screen();
    // The screen's surface is made on first use and again when the screen's size or depth no
    // longer matches it.
    if (s.surface.width != s.width || s.surface.height != s.height || s.surface.bpp != s.depth)
      if (!s.surface.allocate(s.width, s.height, s.depth)) return false;
    t->bmp = &s.surface;
    t->ox = t->oy = 0;
    bounds = {0, 0, s.width, s.height};
  } else if (dc->type == Dc::window) {
    gl_show_pending();
    Window* w = window_of(dc->hwnd);
    Window* top = w ? top_level_of(w) : nullptr;
    if (!top || !top->surface) return false;
    t->bmp = top->surface.get();
    // Child windows draw into the bitmap of their top-level window, so a child's offset is the
    // difference between the two origins on the screen.
    POINT wo = window_origin_on_screen(w), to = window_origin_on_screen(top);
    RECT cr = client_in_window(w);
    int ox = wo.x - to.x, oy = wo.y - to.y;
    if (!dc->whole_window) {
      bounds = {ox + cr.left, oy + cr.top, ox + cr.right, oy + cr.bottom};
      ox += cr.left, oy += cr.top;
    } else {
      bounds = {ox, oy, ox + (w->rect.right - w->rect.left), oy + (w->rect.bottom - w->rect.top)};
    }
    t->ox = ox, t->oy = oy;
    // Parents clip their children.
    for (Window* p = window_of(w->parent); p; p = window_of(p->parent)) {
      // Each ancestor's client area is moved into the top-level window's coordinates and
      // intersected, so a child that sticks out of its parent is cut off there.
      POINT po = window_origin_on_screen(p);
      RECT pc = client_in_window(p);
      RECT pr{po.x - to.x + pc.left, po.y - to.y + pc.top, po.x - to.x + pc.right, po.y - to.y + pc.bottom};
      bounds = {std::max(bounds.left, pr.left), std::max(bounds.top, pr.top), std::min(bounds.right, pr.right),
                std::min(bounds.bottom, pr.bottom)};
    }
    if (dc->painting)
      bounds = {std::max<LONG>(bounds.left, dc->paint_clip.left + t->ox),
                std::max<LONG>(bounds.top, dc->paint_clip.top + t->oy),
                std::min<LONG>(bounds.right, dc->paint_clip.right + t->ox),
                std::min<LONG>(bounds.bottom, dc->paint_clip.bottom + t->oy)};
  } else {
    return false;
  }
  // Cutting to the bitmap here guarantees that a pixel inside the clip list exists in the bitmap.
  // SetPixel, GetPixel, pat_fill and StretchBlt use the bitmap after testing the clip list alone.
  bounds = {std::max<LONG>(bounds.left, 0), std::max<LONG>(bounds.top, 0),
            std::min<LONG>(bounds.right, t->bmp->width), std::min<LONG>(bounds.bottom, t->bmp->height)};
  // Nothing is visible, but the target is valid: the clip list stays empty, drawing has no effect
  // and callers still report success.
  if (bounds.left >= bounds.right || bounds.top >= bounds.bottom) return true;
  if (!dc->s.has_clip) {
    t->clip.push_back(bounds);
  } else {
    std::vector<RECT> shifted;
    // The context keeps its clip in device coordinates and it is shifted at each use, so it stays
    // right when the window moves.
    for (RECT r : dc->s.clip) shifted.push_back({r.left + t->ox, r.top + t->oy, r.right + t->ox, r.bottom + t->oy});
    t->clip = combine(shifted, {bounds}, RGN_AND);
  }
  return true;
}

Font* dc_font(Dc* dc) { return find_as<Font>(HP<void>(dc->s.font), Kind::font); }

}  // namespace soft::detail

// ---------------------------------------------------------------- contexts

HDC CreateCompatibleDC(HDC dc) {
  // A null handle is allowed and stands for the screen, but a handle that is no context is
  // refused.
  if (dc && !dc_of(dc)) return nullptr;
  Dc* d = new_dc(Dc::memory);
  return HP<HDC__>(add_object(d));
}

BOOL DeleteDC(HDC h) {
  Dc* dc = dc_of(h);
  if (!dc) return FALSE;
  if (dc->type == Dc::window && !dc->painting) {
    // Window contexts go back with ReleaseDC; DeleteDC frees them as well.
  }
  // The current state and each saved one hold their own references, so all of them are given back
  // before the context goes. Objects waiting for deletion may be removed at this point.
  let_go_state(dc->s);
  for (const DcState& s : dc->saved) let_go_state(s);
  remove_object(H(h));
  return TRUE;
}

HDC GetDC(HWND w) {
  if (!w) {
    Dc* d = new_dc(Dc::screen);
    return HP<HDC__>(add_object(d));
  }
  if (!window_of(w)) return nullptr;
  Dc* d = new_dc(Dc::window);
  if (!d) return nullptr;
  d->hwnd = w;
  return HP<HDC__>(add_object(d));
}

HDC GetWindowDC(HWND w) {
  HDC h = GetDC(w);
  // GetDC made an ordinary client context; this flag makes target_of start at the window's corner
  // instead of the client area. A null window gave a screen context, which has no frame to
  // include.
  if (Dc* d = dc_of(h)) d->whole_window = w != nullptr;
  return h;
}

int ReleaseDC(HWND, HDC h) {
  Dc* dc = dc_of(h);
  // Memory and metafile contexts are not released this way and give 0. The window argument is
  // ignored.
  if (!dc || (dc->type != Dc::window && dc->type != Dc::screen)) return 0;
  return DeleteDC(h);
}

HWND WindowFromDC(HDC h) {
  Dc* dc = dc_of(h);
  return dc ? dc->hwnd : nullptr;
}

int SaveDC(HDC h) {
  Dc* dc = dc_of(h);
  if (!dc) return 0;
  if (dc->type == Dc::meta) meta_record(dc, 0x001E, {});
  try {
    dc->saved.push_back(dc->s);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // The copy on the stack refers to the same objects as the current state, so each gets a second
  // reference. This comes after the push, so a failed push leaves the counts as they were.
  hold_state(dc->s);
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC h, int level) {
  Dc* dc = dc_of(h);
  if (!dc) return FALSE;
  int n = int(dc->saved.size());
  // Negative levels count back from the newest: with three saved states -1 is state 3 and -3 is
  // state 1. Positive levels are the numbers SaveDC returned. A level that does not exist changes
  // nothing.
  int target = level < 0 ? n + level + 1 : level;
  if (target < 1 || target > n) return FALSE;
  if (dc->type == Dc::meta) meta_record(dc, 0x0127, {uint16_t(int16_t(level))});
  // States above the target are thrown away, each giving back its references.
  while (int(dc->saved.size()) > target) {
    let_go_state(dc->saved.back());
    dc->saved.pop_back();
  }
  // The current state's references are given back, while those of the saved state pass to the
  // context with the copy. Calling hold_state here would count them twice, and deleted objects
  // would then stay for good.
  let_go_state(dc->s);
  dc->s = dc->saved.back();
  dc->saved.pop_back();
  return TRUE;
}

int GetDeviceCaps(HDC h, int index) {
  Dc* dc = dc_of(h);
  if (!dc) return 0;
  Screen& s = screen();
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return dc->type == Dc::meta ? DT_METAFILE : DT_RASDISPLAY;
    // The size in millimetres follows from 96 pixels to the inch, in line with LOGPIXELSX below:
    // 1920 pixels give 508 mm. set_metric_extents builds the metric modes on these two values.
    case HORZSIZE: return int(std::lround(s.width * 25.4 / 96));
    case VERTSIZE: return int(std::lround(s.height * 25.4 / 96));
    case HORZRES: return s.width;
    case VERTRES: return s.height;
    case BITSPIXEL: return s.depth;
    case PLANES: return 1;
    case NUMCOLORS: return s.depth == 8 ? 20 : s.depth == 4 ? 16 : -1;
    case RASTERCAPS: return 0x7E99 | (palette_device() ? RC_PALETTE : 0);
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case SIZEPALETTE: return palette_device() ? 256 : 0;
    case NUMRESERVED: return palette_device() ? 20 : 0;
    case COLORRES: return s.depth == 8 ? 18 : s.depth == 16 ? 16 : 24;
    default: return 0;
  }
}

// ---------------------------------------------------------------- objects

HGDIOBJ GetStockObject(int index) {
  ensure_stock();
  // Index 9 is the one gap in the stock numbering; no object is registered for it.
  if (index < 0 || index > DEFAULT_GUI_FONT || index == 9) return nullptr;
  return HP<void>(kStockBase + 4 * uintptr_t(index));
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  Pen* p = new (std::nothrow) Pen;
  if (!p) return nullptr;
  p->style = UINT(style) & PS_STYLE_MASK;
  // Styles beyond PS_INSIDEFRAME, such as PS_USERSTYLE, need data that this call has no way to
  // pass, so they become solid.
  if (p->style > PS_INSIDEFRAME) p->style = PS_SOLID;
  p->width = std::max(0, width);
  // Wide pens made this way are solid.
  if (p->width > 1 && p->style != PS_NULL && p->style != PS_INSIDEFRAME) p->style = PS_SOLID;
  p->colour = colour;
  return HP<HPEN__>(add_object(p));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  return lp ? CreatePen(int(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor) : nullptr;
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD count, const DWORD* styles) {
  if (!brush) return nullptr;
  bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  // A cosmetic pen must have width 1. A dash list of 1 to 16 entries must come with PS_USERSTYLE
  // and must be absent with other styles; anything else gives null.
  if (!geometric && width != 1) return nullptr;
  if ((style & PS_STYLE_MASK) == PS_USERSTYLE ? (count == 0 || count > 16 || !styles) : count != 0) return nullptr;
  Pen* p = new (std::nothrow) Pen;
  if (!p) return nullptr;
  p->extended = true;
  p->style = style;
  p->width = int(std::min<DWORD>(width, 1 << 20));
  p->colour = brush->lbStyle == BS_NULL ? 0 : brush->lbColor;
  // A null brush makes a null pen. Only the style bits are replaced, so type, cap and join are
  // kept.
  if (brush->lbStyle == BS_NULL) p->style = (p->style & ~PS_STYLE_MASK) | PS_NULL;
  for (DWORD i = 0; i < count; ++i) p->dashes.push_back(styles[i]);
  return HP<HPEN__>(add_object(p));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  Brush* b = new (std::nothrow) Brush;
  if (!b) return nullptr;
  b->colour = colour;
  return HP<HBRUSH__>(add_object(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  Brush* b = new (std::nothrow) Brush;
  if (!b) return nullptr;
  b->style = lb->lbStyle == BS_NULL ? BS_NULL : BS_SOLID;  // hatches are drawn solid
  b->colour = lb->lbColor;
  b->hatch = lb->lbHatch;
  return HP<HBRUSH__>(add_object(b));
}

HBRUSH GetSysColorBrush(int index) {
  ensure_stock();
  if (index < 0 || index > COLOR_INFOBK) return nullptr;
  return HP<HBRUSH__>(kSysBrushBase + 4 * uintptr_t(index));
}

// Puts an object in the slot for its kind and returns the one it replaces. Palettes are refused,
// since they go through SelectPalette.
HGDIOBJ SelectObject(HDC h, HGDIOBJ object) {
  Dc* dc = dc_of(h);
  Object* o = find(H(object));
  if (!dc || !o) return nullptr;
  uintptr_t* slot = nullptr;
  switch (o->kind) {
    case Kind::pen: slot = &dc->s.pen; break;
    case Kind::brush: slot = &dc->s.brush; break;
    case Kind::font: slot = &dc->s.font; break;
    case Kind::bitmap: {
      if (dc->type != Dc::memory) return nullptr;
      Bitmap* b = static_cast<Bitmap*>(o);
      // A bitmap lives in one memory context at a time; its depth must suit.
      if (o->selected > 0 && H(object) != dc->s.bitmap && !o->stock) return nullptr;
      if (b->bpp != 1 && b->bpp != screen().depth && !b->dib) return nullptr;
      slot = &dc->s.bitmap;
      break;
    }
    case Kind::region: {
      // For a region the result is the region type, not an earlier object. The clip takes a copy
      // of the rectangles, so the region gains no reference and may be deleted at once.
      int type = SelectClipRgn(h, HP<HRGN__>(H(object)));
      return HP<void>(uintptr_t(type));
    }
    default: return nullptr;
  }
  uintptr_t old = *slot;
  // The recording is tried before the context changes, so a failure leaves the old object
  // selected.
  if (dc->type == Dc::meta && meta_select(dc, H(object)) < 0) return nullptr;
  // The new object is held before the old one is let go. Selecting an object again that is waiting
  // for deletion takes its count from 1 to 2 and back to 1; in the other order it would reach 0
  // and be removed while selected.
  hold(H(object));
  *slot = H(object);
  let_go(old);
  return HP<void>(old);
}

BOOL DeleteObject(HGDIOBJ object) {
  Object* o = find(H(object));
  // Deleting a stock object reports success and does nothing, as its handle must stay valid; an
  // unknown handle reports failure.
  if (!o || o->stock) return o != nullptr;
  switch (o->kind) {
    case Kind::pen: case Kind::brush: case Kind::font: case Kind::palette: case Kind::bitmap: case Kind::region: break;
    default: return FALSE;
  }
  meta_object_deleted(H(object));
  if (o->selected > 0) {
    // A selected object is only marked, and let_go removes it with the last reference. The caller
    // still gets TRUE, and the contexts holding it can go on drawing with it.
    o->delete_pending = true;
    return TRUE;
  }
  remove_object(H(object));
  return TRUE;
}

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
  Dc* dc = dc_of(h);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return HP<void>(dc->s.pen);
    case OBJ_BRUSH: return HP<void>(dc->s.brush);
    case OBJ_FONT: return HP<void>(dc->s.font);
    case OBJ_PAL: return HP<void>(dc->s.palette);
    case OBJ_BITMAP: return HP<void>(dc->s.bitmap);
    default: return nullptr;
  }
}

DWORD GetObjectType(HGDIOBJ object) {
  Object* o = find(H(object));
  if (!o) return 0;
  switch (o->kind) {
    case Kind::pen: return static_cast<Pen*>(o)->extended ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::brush: return OBJ_BRUSH;
    case Kind::font: return OBJ_FONT;
    case Kind::palette: return OBJ_PAL;
    case Kind::bitmap: return OBJ_BITMAP;
    case Kind::region: return OBJ_REGION;
    case Kind::metafile: return OBJ_METAFILE;
    case Kind::dc: {
      Dc* d = static_cast<Dc*>(o);
      return d->type == Dc::memory ? OBJ_MEMDC : d->type == Dc::meta ? OBJ_METADC : OBJ_DC;
    }
    default: return 0;
  }
}

namespace {
int get_object(HGDIOBJ object, int size, void* out, bool wide) {
  Object* o = find(H(object));
  if (!o) return 0;
  // Copies a result under GetObject's rules: without a buffer it returns the size needed, a short
  // buffer gets the first bytes, and a negative size gives 0.
  auto give = [&](const void* data, int n) {
    if (!out) return n;
    if (size < n) n = size;
    if (n < 0) return 0;
    std::memcpy(out, data, size_t(n));
    return n;
  };
  switch (o->kind) {
    case Kind::bitmap: {
      Bitmap* b = static_cast<Bitmap*>(o);
      // The bits pointer is given out for DIB sections only, whose memory the caller shares.
      BITMAP bm{0, b->width, b->height, b->stride, 1, WORD(b->bpp), b->dib ? b->bits.data() : nullptr};
      return give(&bm, int(sizeof bm));
    }
    case Kind::pen: {
      Pen* p = static_cast<Pen*>(o);
      LOGPEN lp{p->style, {p->width, 0}, p->colour};
      return give(&lp, int(sizeof lp));
    }
    case Kind::brush: {
      Brush* b = static_cast<Brush*>(o);
      LOGBRUSH lb{b->style, brush_colour(b), b->hatch};
      return give(&lb, int(sizeof lb));
    }
    case Kind::palette: {
      WORD n = WORD(static_cast<Palette*>(o)->entries.size());
      return give(&n, 2);
    }
    case Kind::font: {
      Font* f = static_cast<Font*>(o);
      if (wide) return give(&f->log, int(sizeof f->log));
      LOGFONTA a;
      // Both font structures are the same up to the face name, so that part is copied as it is.
      // The name is narrowed one character at a time, and those above 255 become question marks.
      std::memcpy(&a, &f->log, offsetof(LOGFONTA, lfFaceName));
      for (int i = 0; i < LF_FACESIZE; ++i) a.lfFaceName[i] = char(f->log.lfFaceName[i] < 256 ? f->log.lfFaceName[i] : '?');
      return give(&a, int(sizeof a));
    }
    default: return 0;
  }
}
}  // namespace

int GetObjectA(HGDIOBJ object, int size, void* out) { return get_object(object, size, out, false); }
int GetObjectW(HGDIOBJ object, int size, void* out) { return get_object(object, size, out, true); }

// ---------------------------------------------------------------- bitmaps

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
  if (width < 0 || height < 0 || planes != 1) return nullptr;
  // A bitmap without width or height becomes a one by one monochrome bitmap instead of failing,
  // whatever depth was asked for.
  if (width == 0 || height == 0) width = height = 1, bpp = 1;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
  Bitmap* b = new (std::nothrow) Bitmap;
  if (!b || !b->allocate(width, height, int(bpp))) {
    delete b;
    return nullptr;
  }
  // Reads as many bytes as the bitmap stores, so the caller's buffer must hold all rows in the
  // bitmap's own row length.
  if (bits) std::memcpy(b->bits.data(), bits, b->bits.size());
  return HP<HBITMAP__>(add_object(b));
}

HBITMAP CreateCompatibleBitmap(HDC h, int width, int height) {
  Dc* dc = dc_of(h);
  if (!dc || width < 0 || height < 0) return nullptr;
  if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  int bpp = screen().depth;
  if (dc->type == Dc::memory) {
    // A memory context makes bitmaps like the one it holds: monochrome at first.
    Bitmap* cur = find_as<Bitmap>(HP<void>(dc->s.bitmap), Kind::bitmap);
    if (cur) bpp = cur->dib ? screen().depth : cur->bpp;
  }
  return CreateBitmap(width, height, 1, UINT(bpp), nullptr);
}

// Makes a bitmap whose memory the caller can write to directly. It is allocated here, and the
// pointer handed back is valid only as long as the bitmap exists.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  // Cleared first, so that a failure leaves the caller a null pointer.
  if (bits) *bits = nullptr;
  if (!info) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int bpp = h.biBitCount;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return nullptr;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
  Bitmap* b = new (std::nothrow) Bitmap;
  if (!b || !b->allocate(h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, bpp, true)) {
    delete b;
    return nullptr;
  }
  b->bottom_up = h.biHeight > 0;
  if (bpp <= 8) {
    // A colour count of 0 means a full table, 16 entries at 4 bits; a larger count than the depth
    // allows is cut to that size.
    size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << bpp) : size_t(1) << bpp;
    for (size_t i = 0; i < n; ++i) {
      if (usage == DIB_RGB_COLORS) {
        b->colours.push_back(info->bmiColors[i]);
      } else {
        // Without DIB_RGB_COLORS the table holds 16-bit palette indices, not colours. They are
        // looked up in the system palette now, so later palette changes do not reach this bitmap.
        const PALETTEENTRY& e = screen().system_palette[reinterpret_cast<const WORD*>(info->bmiColors)[i] & 255];
        b->colours.push_back({e.peBlue, e.peGreen, e.peRed, 0});
      }
    }
  }
  uintptr_t handle = add_object(b);
  if (handle && bits) *bits = b->bits.data();
  return HP<HBITMAP__>(handle);
}

LONG GetBitmapBits(HBITMAP h, LONG size, void* bits) {
  Bitmap* b = find_as<Bitmap>(h, Kind::bitmap);
  if (!b || size < 0) return 0;
  if (!bits) return LONG(b->bits.size());
  LONG n = std::min<LONG>(size, LONG(b->bits.size()));
  std::memcpy(bits, b->bits.data(), size_t(n));
  return n;
}

LONG SetBitmapBits(HBITMAP h, DWORD size, const void* bits) {
  Bitmap* b = find_as<Bitmap>(h, Kind::bitmap);
  if (!b || !bits) return 0;
  size_t n = std::min<size_t>(size, b->bits.size());
  std::memcpy(b->bits.data(), bits, n);
  return LONG(n);
}

int GetDIBits(HDC h, HBITMAP hb, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
  Bitmap* b = find_as<Bitmap>(hb, Kind::bitmap);
  if (!b || !info || !dc_of(h)) return 0;
  BITMAPINFOHEADER& hd = info->bmiHeader;
  // Without a buffer the call only describes the bitmap in the caller's header. biSizeImage rounds
  // each row up to four bytes: 5 pixels at 24 bits take 16 bytes, not 15.
  if (!bits) {
    hd.biWidth = b->width;
    hd.biHeight = b->height;
    hd.biPlanes = 1;
    hd.biBitCount = WORD(b->bpp);
    hd.biCompression = BI_RGB;
    hd.biSizeImage = DWORD(((b->width * b->bpp + 31) / 32) * 4 * b->height);
    return 1;
  }
  if (hd.biBitCount != 24 && hd.biBitCount != 32) return 0;
  int bytes = hd.biBitCount / 8;
  // The row length comes from the bitmap's width, not from the header's biWidth, so the buffer
  // must have room for rows of that size.
  int stride = ((b->width * hd.biBitCount + 31) / 32) * 4;
  bool top_down = hd.biHeight < 0;
  int done = 0;
  for (UINT i = 0; i < lines; ++i) {
    int dib_row = int(start + i);
    if (dib_row >= b->height) break;
    // Rows of a DIB count from the bottom unless its height is negative: in a bitmap 100 high, row
    // 0 is y = 99.
    int y = top_down ? dib_row : b->height - 1 - dib_row;
    uint8_t* out = static_cast<uint8_t*>(bits) + size_t(i) * size_t(stride);
    for (int x = 0; x < b->width; ++x) {
      COLORREF c = pixel_to_colour(b->bpp, b->get(x, y), b);
      // DIB pixels are stored blue, green, red; a fourth byte, where there is one, is set to 0.
      out[x * bytes] = GetBValue(c), out[x * bytes + 1] = GetGValue(c), out[x * bytes + 2] = GetRValue(c);
      if (bytes == 4) out[x * bytes + 3] = 0;
    }
    ++done;
  }
  return done;
}

int SetDIBitsToDevice(HDC h, int x, int y, DWORD w, DWORD ht, int sx, int sy, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT) {
  Dc* dc = dc_of(h);
  Target t;
  if (!dc || !bits || !info || !target_of(dc, &t)) return 0;
  const BITMAPINFOHEADER& hd = info->bmiHeader;
  if (hd.biBitCount != 24 && hd.biBitCount != 32) return 0;
  int bytes = hd.biBitCount / 8, stride = ((hd.biWidth * hd.biBitCount + 31) / 32) * 4;
  int height = hd.biHeight < 0 ? -hd.biHeight : hd.biHeight;
  for (DWORD r = 0; r < ht; ++r) {
    int src_y = sy + int(r);  // from the top of the image
    int dib_row = hd.biHeight < 0 ? src_y : height - 1 - src_y;
    // bits holds only the rows from start to start + lines - 1, so others are skipped and the
    // offset counts from start. In a bottom-up image 100 high, the top row is DIB row 99; with
    // start 90 it is the tenth row of the buffer.
    if (dib_row < int(start) || dib_row >= int(start + lines)) continue;
    const uint8_t* row = static_cast<const uint8_t*>(bits) + size_t(dib_row - int(start)) * size_t(stride);
    for (DWORD c = 0; c < w; ++c) {
      int src_x = sx + int(c);
      if (src_x < 0 || src_x >= hd.biWidth) continue;
      const uint8_t* p = row + src_x * bytes;
      POINT d = to_device(dc, x + int(c), y + int(r));
      plot(t, d.x, d.y, colour_to_pixel(dc, t.bmp->bpp, RGB(p[2], p[1], p[0])), R2_COPYPEN);
    }
  }
  return int(ht);
}

// ---------------------------------------------------------------- regions

HRGN CreateRectRgn(int l, int t, int r, int b) {
  Region* g = new (std::nothrow) Region;
  if (!g) return nullptr;
  RECT n = normal(l, t, r, b);
  // An empty rectangle makes a valid region without rectangles, so region_type can tell an empty
  // region by its empty list.
  if (n.left < n.right && n.top < n.bottom) g->rects.push_back(n);
  return HP<HRGN__>(add_object(g));
}

HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr; }

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  Region* d = find_as<Region>(dest, Kind::region);
  Region* ra = find_as<Region>(a, Kind::region);
  Region* rb = find_as<Region>(b, Kind::region);
  if (!d || !ra || (mode != RGN_COPY && !rb)) return ERROR;
  try {
    // combine builds a new list before it is assigned, so dest may be the same region as a or b.
    // RGN_COPY does not look at b, which may then be null.
    d->rects = mode == RGN_COPY ? ra->rects : combine(ra->rects, rb->rects, mode);
  } catch (const std::bad_alloc&) {
    return ERROR;
  }
  return region_type(d->rects);
}

int GetRgnBox(HRGN h, RECT* r) {
  Region* g = find_as<Region>(h, Kind::region);
  if (!g || !r) return ERROR;
  *r = {0, 0, 0, 0};
  for (size_t i = 0; i < g->rects.size(); ++i) {
    const RECT& q = g->rects[i];
    *r = i == 0 ? q : RECT{std::min(r->left, q.left), std::min(r->top, q.top), std::max(r->right, q.right), std::max(r->bottom, q.bottom)};
  }
  return region_type(g->rects);
}

BOOL PtInRegion(HRGN h, int x, int y) {
  Region* g = find_as<Region>(h, Kind::region);
  if (!g) return FALSE;
  for (const RECT& r : g->rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return TRUE;
  return FALSE;
}

int SelectClipRgn(HDC h, HRGN rgn) {
  Dc* dc = dc_of(h);
  if (!dc) return ERROR;
  if (!rgn) {
    // has_clip and the list are separate facts: no clip means draw everywhere, while a clip with
    // an empty list means draw nothing.
    dc->s.has_clip = false;
    dc->s.clip.clear();
    return SIMPLEREGION;
  }
  Region* g = find_as<Region>(rgn, Kind::region);
  if (!g) return ERROR;
  dc->s.has_clip = true;
  dc->s.clip = g->rects;  // region coordinates are device coordinates
  return region_type(dc->s.clip);
}

int IntersectClipRect(HDC h, int l, int t, int r, int b) {
  Dc* dc = dc_of(h);
  if (!dc) return ERROR;
  if (dc->type == Dc::meta) {
    meta_record(dc, 0x0416, {uint16_t(b), uint16_t(r), uint16_t(t), uint16_t(l)});
    return SIMPLEREGION;
  }
  POINT a = to_device(dc, l, t), c = to_device(dc, r, b);
  RECT n = normal(a.x, a.y, c.x, c.y);
  std::vector<RECT> rect;
  if (n.left < n.right && n.top < n.bottom) rect.push_back(n);
  // Without a clip so far, the rectangle itself becomes the clip. If it is empty, the clip is an
  // empty list and nothing more is drawn until it is changed.
  if (!dc->s.has_clip) dc->s.clip = rect;
  else dc->s.clip = combine(dc->s.clip, rect, RGN_AND);
  dc->s.has_clip = true;
  return region_type(dc->s.clip);
}

int ExcludeClipRect(HDC h, int l, int t, int r, int b) {
  Dc* dc = dc_of(h);
  if (!dc) return ERROR;
  POINT a = to_device(dc, l, t), c = to_device(dc, r, b);
  RECT n = normal(a.x, a.y, c.x, c.y);
  // Taking something away needs a starting area, so a missing clip is replaced by a rectangle over
  // the 16-bit coordinate range. From then on the context has a clip, and drawing beyond that
  // range is cut.
  if (!dc->s.has_clip) dc->s.clip = {RECT{-32768, -32768, 32767, 32767}};
  dc->s.clip = combine(dc->s.clip, {n}, RGN_DIFF);
  dc->s.has_clip = true;
  return region_type(dc->s.clip);
}

int GetClipBox(HDC h, RECT* r) {
  Dc* dc = dc_of(h);
  Target t;
  if (!dc || !r || !target_of(dc, &t)) return ERROR;
  *r = {0, 0, 0, 0};
  for (size_t i = 0; i < t.clip.size(); ++i) {
    RECT q{t.clip[i].left - t.ox, t.clip[i].top - t.oy, t.clip[i].right - t.ox, t.clip[i].bottom - t.oy};
    *r = i == 0 ? q : RECT{std::min(r->left, q.left), std::min(r->top, q.top), std::max(r->right, q.right), std::max(r->bottom, q.bottom)};
  }
  POINT pts[2] = {{r->left, r->top}, {r->right, r->bottom}};
  // The box is found in device coordinates and returned in logical ones. It is ordered again
  // afterwards because a negative extent swaps the corners.
  DPtoLP(h, pts, 2);
  *r = normal(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
  return region_type(t.clip);
}

// ---------------------------------------------------------------- palettes

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 || lp->palNumEntries > 1024) return nullptr;
  Palette* p = new (std::nothrow) Palette;
  if (!p) return nullptr;
  try {
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    // A mapping of -1 marks an entry that has no system palette slot yet; RealizePalette fills it
    // in.
    p->mapping.assign(p->entries.size(), -1);
  } catch (const std::bad_alloc&) {
    delete p;
    return nullptr;
  }
  return HP<HPALETTE__>(add_object(p));
}

HPALETTE SelectPalette(HDC h, HPALETTE pal, BOOL background) {
  Dc* dc = dc_of(h);
  if (!dc || !find_as<Palette>(pal, Kind::palette)) return nullptr;
  uintptr_t old = dc->s.palette;
  if (dc->type == Dc::meta) {
    int slot = meta_select(dc, H(pal));
    if (slot < 0) return nullptr;
  }
  // The new palette is held before the old one is let go, for the same reason as in SelectObject.
  // Nothing is mapped until RealizePalette is called, which reads the background flag stored
  // below.
  hold(H(pal));
  dc->s.palette = H(pal);
  dc->s.palette_background = background != 0;
  let_go(old);
  return HP<HPALETTE__>(old);
}

namespace {
// A slot can be given out when it has no owner and is not reserved. With SYSPAL_STATIC the ten
// slots at each end are reserved, with SYSPAL_NOSTATIC only 0 and 255, otherwise none.
bool slot_free(const Screen& s, int i) {
  bool reserved = s.palette_use == SYSPAL_STATIC ? (i < 10 || i >= 246)
                  : s.palette_use == SYSPAL_NOSTATIC ? (i == 0 || i == 255) : false;
  return !reserved && s.owner[i] == 0;
}

void release_slots(Screen& s, uintptr_t owner) {
  // Owner 0 stands for everyone. The colours stay in the system palette; only the claim on the
  // slots ends.
  for (int i = 0; i < 256; ++i)
    if (s.owner[i] && (owner == 0 || s.owner[i] == owner)) s.owner[i] = 0;
}

bool slot_in_use(const Screen& s, int i) { return !slot_free(s, i); }
}  // namespace

// Gives each entry of the context's palette a slot in the system palette: first a used slot with
// exactly the same colour, then a free slot, then the nearest colour there is. The result counts
// only the slots that received a new colour.
UINT RealizePalette(HDC h) {
  Dc* dc = dc_of(h);
  if (!dc) return GDI_ERROR;
  if (dc->type == Dc::meta) {
    meta_record(dc, 0x0035, {});
    return 0;
  }
  Palette* p = find_as<Palette>(HP<void>(dc->s.palette), Kind::palette);
  if (!p || p->stock || !palette_device()) return 0;
  Screen& s = screen();
  uintptr_t me = H(HP<void>(dc->s.palette));
  // A foreground palette takes the free entries first; a background one
  // keeps the others' entries and uses what is left.
  release_slots(s, dc->s.palette_background ? me : 0);
  UINT mapped = 0;
  for (size_t e = 0; e < p->entries.size(); ++e) {
    const PALETTEENTRY& c = p->entries[e];
    int slot = -1;
    if (c.peFlags & PC_EXPLICIT) {
      // An explicit entry names a system slot in its low word instead of a colour, so it is mapped
      // there directly.
      p->mapping[e] = (c.peRed | (c.peGreen << 8)) & 255;
      continue;
    }
    if (!(c.peFlags & (PC_NOCOLLAPSE | PC_RESERVED))) {
      for (int i = 0; i < 256 && slot < 0; ++i) {
        const PALETTEENTRY& q = s.system_palette[i];
        // Used slots include those taken earlier in this same call, so two equal entries share one
        // slot. Entries flagged PC_NOCOLLAPSE or PC_RESERVED skip this search and ask for a slot
        // of their own.
        if (slot_in_use(s, i) && q.peRed == c.peRed && q.peGreen == c.peGreen && q.peBlue == c.peBlue) slot = i;
      }
      if (slot >= 0) {
        p->mapping[e] = slot;
        continue;
      }
    }
    for (int i = 0; i < 256 && slot < 0; ++i)
      if (slot_free(s, i)) slot = i;
    if (slot < 0) {
      // No slot is free, so the entry takes the closest colour by squared distance and the system
      // palette stays unchanged. The largest distance, 3 * 255 * 255, is well below the starting
      // value, so some slot is found.
      int best_d = 1 << 30;
      for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& q = s.system_palette[i];
        int dr = q.peRed - c.peRed, dg = q.peGreen - c.peGreen, db = q.peBlue - c.peBlue;
        int d = dr * dr + dg * dg + db * db;
        if (d < best_d) best_d = d, slot = i;
      }
      p->mapping[e] = slot;
      continue;
    }
    s.system_palette[slot] = {c.peRed, c.peGreen, c.peBlue, 0};
    s.owner[slot] = me;
    p->mapping[e] = slot;
    ++mapped;
  }
  return mapped;
}

UINT SetPaletteEntries(HPALETTE h, UINT start, UINT count, const PALETTEENTRY* entries) {
  Palette* p = find_as<Palette>(h, Kind::palette);
  if (!p || p->stock || !entries || start >= p->entries.size()) return 0;
  UINT n = std::min<UINT>(count, UINT(p->entries.size()) - start);
  // Only the colours change here. The slots they map to are brought up to date by the next
  // RealizePalette.
  for (UINT i = 0; i < n; ++i) p->entries[start + i] = entries[i];
  return n;
}

UINT GetPaletteEntries(HPALETTE h, UINT start, UINT count, PALETTEENTRY* entries) {
  Palette* p = find_as<Palette>(h, Kind::palette);
  if (!p) return 0;
  if (!entries) return UINT(p->entries.size());
  if (start >= p->entries.size()) return 0;
  UINT n = std::min<UINT>(count, UINT(p->entries.size()) - start);
  for (UINT i = 0; i < n; ++i) entries[i] = p->entries[start + i];
  return n;
}

UINT GetSystemPaletteEntries(HDC h, UINT start, UINT count, PALETTEENTRY* entries) {
  if (!dc_of(h) || !palette_device()) return 0;
  if (!entries) return 256;
  if (start >= 256) return 0;
  UINT n = std::min<UINT>(count, 256 - start);
  for (UINT i = 0; i < n; ++i) entries[i] = screen().system_palette[start + i];
  return n;
}

UINT SetSystemPaletteUse(HDC h, UINT use) {
  if (!dc_of(h) || !palette_device()) return SYSPAL_ERROR;
  if (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC && use != SYSPAL_NOSTATIC256) return SYSPAL_ERROR;
  Screen& s = screen();
  UINT old = s.palette_use;
  // The set of reserved slots is about to change, so all claims are dropped; palettes must be
  // realized again to get slots.
  release_slots(s, 0);
  s.palette_use = use;
  // Going back to static colours rewrites both ends of the system palette, as applications may
  // have changed them meanwhile. Default entry 10 goes to slot 246 and entry 19 to slot 255.
  if (use == SYSPAL_STATIC) {
    Palette* def = find_as<Palette>(GetStockObject(DEFAULT_PALETTE), Kind::palette);
    for (int i = 0; i < 10; ++i) {
      s.system_palette[i] = def->entries[size_t(i)];
      s.system_palette[246 + i] = def->entries[size_t(10 + i)];
    }
  }
  return old;
}

UINT GetSystemPaletteUse(HDC h) { return dc_of(h) && palette_device() ? screen().palette_use : SYSPAL_ERROR; }

UINT GetNearestPaletteIndex(HPALETTE h, COLORREF c) {
  Palette* p = find_as<Palette>(h, Kind::palette);
  if (!p || p->entries.empty()) return CLR_INVALID;
  UINT best = 0;
  int best_d = 1 << 30;
  for (size_t i = 0; i < p->entries.size(); ++i) {
    const PALETTEENTRY& e = p->entries[i];
    int dr = e.peRed - GetRValue(c), dg = e.peGreen - GetGValue(c), db = e.peBlue - GetBValue(c);
    int d = dr * dr + dg * dg + db * db;
    // The strict comparison means that of several equally close entries the lowest index wins.
    if (d < best_d) best_d = d, best = UINT(i);
  }
  return best;
}

COLORREF GetNearestColor(HDC h, COLORREF c) {
  Dc* dc = dc_of(h);
  if (!dc) return CLR_INVALID;
  int bpp = screen().depth;
  return pixel_to_colour(bpp, colour_to_pixel(dc, bpp, c));
}

// ---------------------------------------------------------------- attributes

#define DC_ATTR(SetName, GetName, T, field, meta_fn)            \
  T SetName(HDC h, T v) {                                    \
    Dc* dc = dc_of(h);                                             \
    if (!dc) return T(0);                                       \
    T old = T(dc->s.field);                                  \
    dc->s.field = decltype(dc->s.field)(v);                        \
    if (dc->type == Dc::meta) meta_fn;                             \
    return old;                                                    \
  }                                                                \
  T GetName(HDC h) {                                            \
    Dc* dc = dc_of(h);                                             \
    return dc ? T(dc->s.field) : T(0);                       \
  }

// Each use makes a setter that returns the old value and a getter, both giving 0 for a bad handle.
// The recording expression is expanded inside the setter, so it can use dc and v by name. The arc
// direction is kept in the context but not recorded.
DC_ATTR(SetBkMode, GetBkMode, int, bk_mode, meta_record(dc, 0x0102, {uint16_t(v)}))
DC_ATTR(SetROP2, GetROP2, int, rop2, meta_record(dc, 0x0104, {uint16_t(v)}))
DC_ATTR(SetPolyFillMode, GetPolyFillMode, int, fill_mode, meta_record(dc, 0x0106, {uint16_t(v)}))
DC_ATTR(SetTextAlign, GetTextAlign, UINT, align, meta_record(dc, 0x012E, {uint16_t(v), uint16_t(v >> 16)}))
DC_ATTR(SetArcDirection, GetArcDirection, int, arc_dir, (void)0)
#undef DC_ATTR

COLORREF SetTextColor(HDC h, COLORREF c) {
  Dc* dc = dc_of(h);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->s.text;
  dc->s.text = c;
  if (dc->type == Dc::meta) meta_record(dc, 0x0209, {uint16_t(c), uint16_t(c >> 16)});
  return old;
}
COLORREF GetTextColor(HDC h) {
  Dc* dc = dc_of(h);
  return dc ? dc->s.text : CLR_INVALID;
}
COLORREF SetBkColor(HDC h, COLORREF c) {
  Dc* dc = dc_of(h);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->s.bk;
  dc->s.bk = c;
  if (dc->type == Dc::meta) meta_record(dc, 0x0201, {uint16_t(c), uint16_t(c >> 16)});
  return old;
}
COLORREF GetBkColor(HDC h) {
  Dc* dc = dc_of(h);
  return dc ? dc->s.bk : CLR_INVALID;
}

int SetMapMode(HDC h, int mode) {
  Dc* dc = dc_of(h);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = dc->s.map_mode;
  dc->s.map_mode = mode;
  if (dc->type == Dc::meta) {
    meta_record(dc, 0x0103, {uint16_t(mode)});
    // A recording context stores the mode and writes the record, but its extents are not worked
    // out.
    return old;
  }
  // MM_TEXT puts the extents back to one to one, while the origins are kept. The isotropic and
  // anisotropic modes start from whatever extents were in force until the program sets its own.
  if (mode == MM_TEXT) dc->s.win_ext = {1, 1}, dc->s.view_ext = {1, 1};
  else if (mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) set_metric_extents(dc);
  return old;
}
int GetMapMode(HDC h) {
  Dc* dc = dc_of(h);
  return dc ? dc->s.map_mode : 0;
}

namespace {
// Serves the four origin and extent setters. origin chooses between origin and extent, window
// between window and viewport; the old value goes to old_p or old_s, whichever fits.
BOOL set_pair(HDC h, int x, int y, bool origin, bool window, POINT* old_p, SIZE* old_s) {
  Dc* dc = dc_of(h);
  if (!dc) return FALSE;
  if (origin) {
    POINT& p = window ? dc->s.win_org : dc->s.view_org;
    if (old_p) *old_p = p;
    p = {x, y};
  } else {
    SIZE& s = window ? dc->s.win_ext : dc->s.view_ext;
    if (old_s) *old_s = s;
    // In the other modes the extents are fixed by the mode, so the request is accepted without
    // effect and the old value is still reported.
    if (dc->s.map_mode != MM_ISOTROPIC && dc->s.map_mode != MM_ANISOTROPIC) return TRUE;
    if (x == 0 || y == 0) return FALSE;
    s = {x, y};
    if (dc->s.map_mode == MM_ISOTROPIC && dc->type != Dc::meta) {
      // Same scale both ways: the viewport shrinks along the longer side.
      double sx = double(dc->s.view_ext.cx) / dc->s.win_ext.cx, sy = double(dc->s.view_ext.cy) / dc->s.win_ext.cy;
      // The smaller of the two scales is used for both axes, and each keeps its sign. A window of
      // 100 by 100 with a viewport of 200 by 300 has scales 2 and 3, so the viewport becomes 200
      // by 200. This runs after either extent changes.
      double m = std::min(std::fabs(sx), std::fabs(sy));
      dc->s.view_ext = {LONG(std::lround(dc->s.win_ext.cx * m * (sx < 0 ? -1 : 1))),
                        LONG(std::lround(dc->s.win_ext.cy * m * (sy < 0 ? -1 : 1)))};
    }
  }
  if (dc->type == Dc::meta) {
    uint16_t fn = window ? (origin ? 0x020B : 0x020C) : (origin ? 0x020D : 0x020E);
    // The parameters go into the record last one first, y before x, and each is cut to 16 bits.
    // The other records with a fixed number of parameters in this code keep the same reversed
    // order.
    meta_record(dc, fn, {uint16_t(y), uint16_t(x)});
  }
  return TRUE;
}
}  // namespace

BOOL SetWindowOrgEx(HDC h, int x, int y, POINT* old) { return set_pair(h, x, y, true, true, old, nullptr); }
BOOL SetWindowExtEx(HDC h, int x, int y, SIZE* old) { return set_pair(h, x, y, false, true, nullptr, old); }
BOOL SetViewportOrgEx(HDC h, int x, int y, POINT* old) { return set_pair(h, x, y, true, false, old, nullptr); }
BOOL SetViewportExtEx(HDC h, int x, int y, SIZE* old) { return set_pair(h, x, y, false, false, nullptr, old); }
BOOL GetWindowOrgEx(HDC h, POINT* p) {
  Dc* dc = dc_of(h);
  if (!dc || !p) return FALSE;
  *p = dc->s.win_org;
  return TRUE;
}
BOOL GetWindowExtEx(HDC h, SIZE* s) {
  Dc* dc = dc_of(h);
  if (!dc || !s) return FALSE;
  *s = dc->s.win_ext;
  return TRUE;
}
BOOL GetViewportOrgEx(HDC h, POINT* p) {
  Dc* dc = dc_of(h);
  if (!dc || !p) return FALSE;
  *p = dc->s.view_org;
  return TRUE;
}
BOOL GetViewportExtEx(HDC h, SIZE* s) {
  Dc* dc = dc_of(h);
  if (!dc || !s) return FALSE;
  *s = dc->s.view_ext;
  return TRUE;
}

BOOL LPtoDP(HDC h, POINT* pts, int count) {
  Dc* dc = dc_of(h);
  if (!dc || (!pts && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) pts[i] = to_device(dc, pts[i].x, pts[i].y);
  return TRUE;
}

BOOL DPtoLP(HDC h, POINT* pts, int count) {
  Dc* dc = dc_of(h);
  if (!dc || (!pts && count > 0)) return FALSE;
  const DcState& s = dc->s;
  for (int i = 0; i < count; ++i) {
    // The inverse of map_x and map_y, rounded to whole units. A round trip through LPtoDP need not
    // give back the same point where several logical units share one pixel.
    double x = (pts[i].x - s.view_org.x) * double(s.win_ext.cx) / s.view_ext.cx + s.win_org.x;
    double y = (pts[i].y - s.view_org.y) * double(s.win_ext.cy) / s.view_ext.cy + s.win_org.y;
    pts[i] = {round_half(x), round_half(y)};
  }
  return TRUE;
}

// ---------------------------------------------------------------- drawing

COLORREF SetPixel(HDC h, int x, int y, COLORREF c) {
  Dc* dc = dc_of(h);
  Target t;
  if (!dc) return CLR_INVALID;
  if (dc->type == Dc::meta) {
    meta_record(dc, 0x041F, {uint16_t(c), uint16_t(c >> 16), uint16_t(y), uint16_t(x)});
    return c;
  }
  if (!target_of(dc, &t)) return CLR_INVALID;
  POINT d = to_device(dc, x, y);
  // The clip list is in bitmap coordinates, so the target's offset is added before the test and
  // the write.
  int bx = d.x + t.ox, by = d.y + t.oy;
  bool inside = false;
  for (const RECT& r : t.clip) inside = inside || (bx >= r.left && bx < r.right && by >= r.top && by < r.bottom);
  uint32_t v = colour_to_pixel(dc, t.bmp->bpp, c);
  // A pixel outside the surface is not set; the colour is still the answer.
  if (inside) t.bmp->set(bx, by, v);
  // The colour is read back from the pixel value, so the caller learns what the bitmap's depth
  // could keep of it: in a 16-bit bitmap it may differ from c.
  return pixel_to_colour(t.bmp->bpp, v, t.bmp);
}

COLORREF GetPixel(HDC h, int x, int y) {
  Dc* dc = dc_of(h);
  Target t;
  if (!dc || !target_of(dc, &t)) return CLR_INVALID;
  POINT d = to_device(dc, x, y);
  int bx = d.x + t.ox, by = d.y + t.oy;
  bool inside = false;
  for (const RECT& r : t.clip) inside = inside || (bx >= r.left && bx < r.right && by >= r.top && by < r.bottom);
  if (!inside) return CLR_INVALID;
  return pixel_to_colour(t.bmp->bpp, t.bmp->get(bx, by), t.bmp);
}

BOOL MoveToEx(HDC h, int x, int y, POINT* old) {
  Dc* dc = dc_of(h);
  if (!dc) return FALSE;
  if (old) *old = dc->s.pos;
  // The position is kept in logical units, so a change of mapping before the next LineTo moves the
  // line's start as well.
  dc->s.pos = {x, y};
  if (dc->type == Dc::meta) meta_record(dc, 0x0214, {uint16_t(y), uint16_t(x)});
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC h, POINT* p) {
  Dc* dc = dc_of(h);
  if (!dc || !p) return FALSE;
  *p = dc->s.pos;
  return TRUE;
}

BOOL LineTo(HDC h, int x, int y) {
  Dc* dc = dc_of(h);
  if (!dc) return FALSE;
  if (dc->type == Dc::meta) {
    meta_record(dc, 0x0213, {uint16_t(y), uint16_t(x)});
    dc->s.pos = {x, y};
    return TRUE;
  }
  POINT seg[2] = {dc->s.pos, {x, y}};
  stroke_logical(dc, seg, 2, false);
  // The position moves on even if nothing was drawn, as with a null pen or a hidden window.
  dc->s.pos = {x, y};
  return TRUE;
}

namespace {
void record_points(Dc* dc, uint16_t fn, const POINT* pts, int count) {
  // Unlike the records with a fixed parameter list, this one runs forwards: the count, then x and
  // y of each point.
  std::vector<uint16_t> w{uint16_t(count)};
  for (int i = 0; i < count; ++i) w.push_back(uint16_t(pts[i].x)), w.push_back(uint16_t(pts[i].y));
  meta_record_words(dc, fn, w);
}
}  // namespace

BOOL Polyline(HDC h, const POINT* pts, int count) {
  Dc* dc = dc_of(h);
  if (!dc || !pts || count < 2) return FALSE;
  if (dc->type == Dc::meta) {
    record_points(dc, 0x0325, pts, count);
    return TRUE;
  }
  stroke_logical(dc, pts, count, false);
  return TRUE;
}

BOOL Polygon(HDC h, const POINT* pts, int count) {
  Dc* dc = dc_of(h);
  if (!dc || !pts || count < 2) return FALSE;
  if (dc->type == Dc::meta) {
    record_points(dc, 0x0324, pts, count);
    return TRUE;
  }
  std::vector<POINT> d = device_points(dc, pts, count);
  // The inside is filled first and the pen goes over its edge. With two points the fill does
  // nothing and the pen draws the line there and back.
  fill_device_polygon(dc, d, dc->s.fill_mode);
  stroke_logical(dc, pts, count, true);
  return TRUE;
}

BOOL Rectangle(HDC h, int l, int t, int r, int b) {
  Dc* dc = dc_of(h);
  if (!dc) return FALSE;
  if (dc->type == Dc::meta) {
    meta_record(dc, 0x041B, {uint16_t(b), uint16_t(r), uint16_t(t), uint16_t(l)});
    return TRUE;
  }
  POINT a = to_device(dc, l, t), c = to_device(dc, r, b);
  RECT n = normal(a.x, a.y, c.x, c.y);
  Pen* pen = find_as<Pen>(HP<void>(dc->s.pen), Kind::pen);
  bool has_pen = pen && (pen->style & PS_STYLE_MASK) != PS_NULL;
  // The figure covers left to right - 1 and top to bottom - 1; without a
  // pen one pixel less each way.
  n.right -= 1, n.bottom -= 1;
  if (n.right < n.left || n.bottom < n.top) return TRUE;
  Target tg;
  uint32_t v;
  if (target_of(dc, &tg) && brush_pixel(dc, tg, &v)) {
    RECT f = has_pen ? RECT{n.left + 1, n.top + 1, n.right, n.bottom} : n;
    // A wide pen covers both sides of its line, so the brush fills up to the line and the pen
    // paints over it. An extended cosmetic pen stays thin and keeps the smaller fill.
    if (has_pen && pen->width > 1 && !(pen->extended && (pen->style & PS_TYPE_MASK) != PS_GEOMETRIC)) f = n;
    for (int y = f.top; y < f.bottom; ++y) fill_span(tg, f.left, f.right, y, v, dc->s.rop2);
  }
  // From the top right corner anticlockwise, as the system goes round: a
  // wide pen's joins depend on the direction.
  if (has_pen) stroke(dc, {{n.right, n.top}, {n.left, n.top}, {n.left, n.bottom}, {n.right, n.bottom}}, true);
  return TRUE;
}

BOOL Ellipse(HDC h, int l, int t, int r, int b) {
  Dc* dc = dc_of(h);
  if (!dc) return FALSE;
  if (dc->type == Dc::meta) {
    meta_record(dc, 0x0418, {uint16_t(b), uint16_t(r), uint16_t(t), uint16_t(l)});
    return TRUE;
  }
  return draw_elliptic(dc, l, t, r, b, 0, 0, 0, 0, Shape::ellipse);
}

namespace {
// The common way in for the three arc figures: fn is the metafile function to record, shape the
// figure to draw. Only the recording differs from Ellipse, with the two line points added before
// the box in reversed order.
BOOL arc_like(HDC h, uint16_t fn, Shape shape, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  Dc* dc = dc_of(h);
  if (!dc) return FALSE;
  if (dc->type == Dc::meta) {
    meta_record(dc, fn, {uint16_t(y2), uint16_t(x2), uint16_t(y1), uint16_t(x1), uint16_t(b), uint16_t(r),
                         uint16_t(t), uint16_t(l)});
    return TRUE;
  }
  return draw_elliptic(dc, l, t, r, b, x1, y1, x2, y2, shape);
}
}  // namespace

BOOL Arc(HDC h, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return arc_like(h, 0x0817, Shape::arc, l, t, r, b, x1, y1, x2, y2);
}
BOOL Chord(HDC h, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return arc_like(h, 0x0830, Shape::chord, l, t, r, b, x1, y1, x2, y2);
}
BOOL Pie(HDC h, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return arc_like(h, 0x081A, Shape::pie, l, t, r, b, x1, y1, x2, y2);
}

namespace {
// The ternary raster operation on pixel values: the operation code's byte
// is the truth table over pattern, source and destination bits.
uint32_t rop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d, int bpp) {
  // Bit i of the code is the result for the input bits written as a number, pattern 4, source 2,
  // destination 1. For SRCAND, 0x88, bits 3 and 7 are set; both need source and destination to be
  // 1, so the result is s & d.
  unsigned code = (rop >> 16) & 0xFF;
  switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    default: break;
  }
  // The complements set bits above the pixel's depth, and the mask removes them. At 32 bits only
  // the 24 colour bits are kept.
  uint32_t mask = bpp >= 24 ? 0xFFFFFFu : ((1u << bpp) - 1), r = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!((code >> i) & 1)) continue;
    uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    r |= term;
  }
  return r & mask;
}

bool rop_uses_source(DWORD rop) {
  unsigned c = (rop >> 16) & 0xFF;
  // Compares the half of the table with source 1, bits 2, 3, 6 and 7, with the half with source 0.
  // PATCOPY, 0xF0, gives 0x30 for both and needs no source; SRCCOPY, 0xCC, gives 0x33 against 0.
  return ((c >> 2) & 0x33) != (c & 0x33);
}

void pat_fill(Dc* dc, RECT r, DWORD rop, HBRUSH brush_handle) {
  Target t;
  if (!target_of(dc, &t)) return;
  Brush* b = brush_handle ? brush_of(brush_handle) : find_as<Brush>(HP<void>(dc->s.brush), Kind::brush);
  uint32_t p = 0;
  // The upper four bits of the code are the results with pattern 1, the lower four with pattern 0.
  // If they agree, as in DSTINVERT's 0x55, the brush plays no part, and even a null brush does not
  // stop the operation.
  bool uses_pattern = (((rop >> 16) >> 4) & 0x0F) != (((rop >> 16)) & 0x0F);
  if (uses_pattern) {
    if (!b || b->style == BS_NULL) return;
    p = colour_to_pixel(dc, t.bmp->bpp, brush_colour(b));
  }
  RECT cb = clip_box(t);
  r = {std::max(r.left, cb.left), std::max(r.top, cb.top), std::min(r.right, cb.right), std::min(r.bottom, cb.bottom)};
  for (int y = r.top; y < r.bottom; ++y) {
    int by = y + t.oy;
    // Each clip rectangle is painted in turn. As they do not overlap, no pixel is combined twice,
    // which an inverting operation would undo.
    for (const RECT& c : t.clip) {
      if (by < c.top || by >= c.bottom) continue;
      int a = std::max<int>(r.left + t.ox, c.left), e = std::min<int>(r.right + t.ox, c.right);
      for (int bx = a; bx < e; ++bx) t.bmp->set(bx, by, rop3(rop, p, 0, t.bmp->get(bx, by), t.bmp->bpp));
    }
  }
}
}  // namespace

BOOL PatBlt(HDC h, int x, int y, int w, int ht, DWORD rop) {
  Dc* dc = dc_of(h);
  if (!dc) return FALSE;
  if (dc->type == Dc::meta) {
    meta_record(dc, 0x061D, {uint16_t(rop), uint16_t(rop >> 16), uint16_t(ht), uint16_t(w), uint16_t(y), uint16_t(x)});
    return TRUE;
  }
  POINT a = to_device(dc, x, y), c = to_device(dc, x + w, y + ht);
  pat_fill(dc, normal(a.x, a.y, c.x, c.y), rop, nullptr);
  return TRUE;
}

int FillRect(HDC h, const RECT* r, HBRUSH brush) {
  Dc* dc = dc_of(h);
  if (!dc || !r || !brush_of(brush)) return 0;
  if (dc->type == Dc::meta) {
    // As Win32 records it: the brush selected, a pattern copy, the old one back.
    HGDIOBJ old = SelectObject(h, brush);
    PatBlt(h, r->left, r->top, r->right - r->left, r->bottom - r->top, PATCOPY);
    if (old) SelectObject(h, old);
    return 1;
  }
  // An empty or reversed rectangle paints nothing and still counts as success, unlike in PatBlt,
  // where a negative size is turned round by normal.
  if (r->right <= r->left || r->bottom <= r->top) return 1;
  POINT a = to_device(dc, r->left, r->top), c = to_device(dc, r->right, r->bottom);
  pat_fill(dc, normal(a.x, a.y, c.x, c.y), PATCOPY, brush);
  return 1;
}

int FrameRect(HDC h, const RECT* r, HBRUSH brush) {
  if (!r || r->right <= r->left || r->bottom <= r->top) return 0;
  // Four strips one logical unit thick, inside the rectangle. The corners belong to two strips,
  // which does no harm because FillRect overwrites instead of mixing.
  RECT sides[4] = {{r->left, r->top, r->right, r->top + 1},
                   {r->left, r->bottom - 1, r->right, r->bottom},
                   {r->left, r->top, r->left + 1, r->bottom},
                   {r->right - 1, r->top, r->right, r->bottom}};
  for (const RECT& s : sides) FillRect(h, &s, brush);
  return 1;
}

BOOL InvertRect(HDC h, const RECT* r) {
  if (!r) return FALSE;
  return PatBlt(h, r->left, r->top, r->right - r->left, r->bottom - r->top, DSTINVERT);
}

// Copies a rectangle between contexts with scaling, mirroring and any ternary operation. The
// source is needed only if the operation uses it; otherwise src may be null and its coordinates
// are not looked at.
BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  Dc* dd = dc_of(dest);
  if (!dd) return FALSE;
  if (dd->type == Dc::meta) return FALSE;
  Dc* sd = src ? dc_of(src) : nullptr;
  bool need_src = rop_uses_source(rop);
  if (need_src && !sd) return FALSE;
  Target dt, st;
  if (!target_of(dd, &dt)) return FALSE;
  if (need_src && !target_of(sd, &st)) return FALSE;
  POINT d0 = to_device(dd, x, y), d1 = to_device(dd, x + w, y + h);
  POINT s0 = need_src ? to_device(sd, sx, sy) : POINT{0, 0};
  POINT s1 = need_src ? to_device(sd, sx + sw, sy + sh) : POINT{0, 0};
  // The sizes keep their signs after mapping. A negative one means that the rectangle runs left or
  // up from its starting corner, and source and destination with unlike signs give a mirrored
  // picture.
  int dw = d1.x - d0.x, dh = d1.y - d0.y, sww = s1.x - s0.x, shh = s1.y - s0.y;
  if (dw == 0 || dh == 0) return TRUE;
  Brush* b = find_as<Brush>(HP<void>(dd->s.brush), Kind::brush);
  uint32_t pat = b && b->style != BS_NULL ? colour_to_pixel(dd, dt.bmp->bpp, brush_colour(b)) : 0;
  // Only the part of the destination that can change is worked on; the
  // source is read first, as it may overlap the destination.
  int aw = std::abs(dw), ah = std::abs(dh);
  int left = std::min(d0.x, d1.x), top = std::min(d0.y, d1.y);
  RECT cb = clip_box(dt);
  // i and j count pixels from the destination's top left corner. With left at -20, a width of 100
  // and a clip from 0 to 50, i runs from 20 to 69, so hidden pixels are not worked on.
  int i0 = std::max(0, cb.left - left), i1 = std::min(aw, cb.right - left);
  int j0 = std::max(0, cb.top - top), j1 = std::min(ah, cb.bottom - top);
  if (i0 >= i1 || j0 >= j1) return TRUE;
  int vw = i1 - i0, vh = j1 - j0;
  // A plain copy between bitmaps of one whole-byte format: rows at once.
  if (rop == SRCCOPY && dw > 0 && dh > 0 && sww == dw && shh == dh && st.bmp->bpp == dt.bmp->bpp &&
      st.bmp->bpp >= 8 && !st.bmp->dib && !dt.bmp->dib && st.clip.size() == 1 && dt.clip.size() == 1) {
    const RECT& sc = st.clip[0];
    int sx0 = s0.x + i0 + st.ox, sy0 = s0.y + j0 + st.oy;
    // The whole source area must lie in the single clip rectangle. If part of it is outside, the
    // general path below is taken, which leaves the matching destination pixels alone.
    if (sx0 >= sc.left && sy0 >= sc.top && sx0 + vw <= sc.right && sy0 + vh <= sc.bottom) {
      int bytes = st.bmp->bpp / 8;
      for (int j = 0; j < vh; ++j) {
        int src_row = dh > 0 ? sy0 + j : sy0 + j;
        int dst_row = top + j0 + j + dt.oy;
        // Overlapping copies within one bitmap go bottom-up when moving down.
        if (st.bmp == dt.bmp && dst_row > src_row) {
          int jj = vh - 1 - j;
          src_row = sy0 + jj;
          dst_row = top + j0 + jj + dt.oy;
        }
        std::memmove(dt.bmp->row(dst_row) + size_t(left + i0 + dt.ox) * size_t(bytes),
                     st.bmp->row(src_row) + size_t(sx0) * size_t(bytes), size_t(vw) * size_t(bytes));
      }
      return TRUE;
    }
  }
  std::vector<uint32_t> src_pixels;
  std::vector<uint8_t> valid;
  if (need_src) {
    try {
      src_pixels.assign(size_t(vw) * size_t(vh), 0);
      valid.assign(size_t(vw) * size_t(vh), 0);
    } catch (const std::bad_alloc&) {
      return FALSE;
    }
    Bitmap* sb = st.bmp;
    int dbpp = dt.bmp->bpp, sbpp = sb->bpp;
    // A monochrome source takes its two colours from the destination context: 1 becomes the
    // background colour and 0 the text colour. The other way round, source pixels equal to the
    // source context's background become 1 and the rest 0.
    COLORREF text = dd->s.text, bk = dd->s.bk;
    uint32_t mono_bk = colour_to_pixel(sd, sbpp, sd->s.bk);
    for (int j = j0; j < j1; ++j) {
      for (int i = i0; i < i1; ++i) {
        int u = dw > 0 ? i : aw - 1 - i, v = dh > 0 ? j : ah - 1 - j;
        // Samples the source at the middle of each destination pixel. Shrinking 4 pixels to 2
        // reads pixels 1 and 3. The floor also serves a negative source size: offset -0.5 gives
        // the pixel just before the starting corner.
        int px = s0.x + int(std::floor((u + 0.5) * sww / double(aw))) + st.ox;
        int py = s0.y + int(std::floor((v + 0.5) * shh / double(ah))) + st.oy;
        bool inside = false;
        for (const RECT& c : st.clip) inside = inside || (px >= c.left && px < c.right && py >= c.top && py < c.bottom);
        if (!inside) continue;
        uint32_t sv = sb->get(px, py), out;
        // Equal depths copy the raw value, except from a DIB section of up to 8 bits, whose values
        // are indices into its own colour table and must go through a colour.
        if (sbpp == dbpp && !(sb->dib && sbpp <= 8)) out = sv;
        else if (sbpp == 1 && !sb->dib) out = colour_to_pixel(dd, dbpp, sv ? bk : text);
        else if (dbpp == 1) out = (sv == mono_bk) ? 1u : 0u;
        else out = colour_to_pixel(dd, dbpp, pixel_to_colour(sbpp, sv, sb));
        size_t k = size_t(j - j0) * size_t(vw) + size_t(i - i0);
        src_pixels[k] = out;
        valid[k] = 1;
      }
    }
  }
  for (int j = j0; j < j1; ++j) {
    for (int i = i0; i < i1; ++i) {
      size_t k = size_t(j - j0) * size_t(vw) + size_t(i - i0);
      // A source pixel outside the source's surface or clip has no value, so its destination pixel
      // stays as it was.
      if (need_src && !valid[k]) continue;
      int bx = left + i + dt.ox, by = top + j + dt.oy;
      bool inside = false;
      for (const RECT& c : dt.clip) inside = inside || (bx >= c.left && bx < c.right && by >= c.top && by < c.bottom);
      if (!inside) continue;
      uint32_t sp = need_src ? src_pixels[k] : 0;
      dt.bmp->set(bx, by, rop3(rop, pat, sp, dt.bmp->get(bx, by), dt.bmp->bpp));
    }
  }
  return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  // A plain copy is a stretch with equal sizes. If the two contexts have different mapping modes,
  // the device sizes can still differ and the picture is scaled.
  return StretchBlt(dest, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL GdiFlush() { return TRUE; }

}  // namespace host
