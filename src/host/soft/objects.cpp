// Soft host: the handle table, object counts, the emulated screen with its
// system palette, and the pixel formats of bitmaps at every display depth
// (the layouts GetBitmapBits and DIB sections give).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "host/soft/internal.h"

namespace host::soft::detail {

namespace {

// Two maps hold the same objects in both directions: objects owns them by handle, handles finds
// the handle from the pointer. An entry has to be added to and erased from both together, or
// handle_of would answer for an object that is gone. The counts cover ordinary objects only; stock
// ones never enter them.
struct Table {
  std::unordered_map<uintptr_t, std::unique_ptr<Object>> objects;
  std::unordered_map<const Object*, uintptr_t> handles;
  // Steps by 4 for each object added, so the first handles are 0x10000, 0x10004 and 0x10008. Zero
  // is left free to mean no object.
  uintptr_t next = 0x10000;
  ObjectCounts counts;
};
Table& table() {
  static Table t;
  return t;
}

// Points into the shared counts so that one function can both raise and lower them. A kind without
// a counter gives null, which count_object takes as nothing to do.
int* counter(Kind k) {
  ObjectCounts& c = table().counts;
  switch (k) {
    case Kind::window: return &c.windows;
    case Kind::dc: return &c.dcs;
    case Kind::bitmap: return &c.bitmaps;
    case Kind::pen: return &c.pens;
    case Kind::brush: return &c.brushes;
    case Kind::font: return &c.fonts;
    case Kind::palette: return &c.palettes;
    case Kind::region: return &c.regions;
    case Kind::icon: return &c.icons;
    case Kind::cursor: return &c.cursors;
    case Kind::metafile: return &c.metafiles;
    case Kind::menu: return &c.menus;
    case Kind::window_class: return &c.classes;
  }
  return nullptr;
}

}  // namespace

void count_object(Kind k, int delta) {
  if (int* c = counter(k)) *c += delta;
}

// Takes ownership of o and returns its new handle, or 0 when o is null or memory runs out. The
// caller must not delete o afterwards.
uintptr_t add_object(Object* o) {
  if (!o) return 0;
  Table& t = table();
  try {
    // Handles never come back after they are freed, so a stale one fails.
    uintptr_t h = t.next;
    t.next += 4;
    t.objects.emplace(h, std::unique_ptr<Object>(o));
    t.handles.emplace(o, h);
    count_object(o->kind, 1);
    return h;
  } catch (const std::bad_alloc&) {
    delete o;
    return 0;
  }
}

// The caller chooses the handle here, and it must not be in use, because emplace keeps an existing
// entry. The stock mark is what later stops remove_object from lowering a count that was never
// raised.
void add_stock(uintptr_t h, Object* o) {
  o->stock = true;
  Table& t = table();
  t.objects.emplace(h, std::unique_ptr<Object>(o));
  t.handles.emplace(o, h);
}

Object* find(uintptr_t h) {
  Table& t = table();
  auto it = t.objects.find(h);
  return it == t.objects.end() ? nullptr : it->second.get();
}

uintptr_t handle_of(const Object* o) {
  Table& t = table();
  auto it = t.handles.find(o);
  return it == t.handles.end() ? 0 : it->second;
}

void remove_object(uintptr_t h) {
  Table& t = table();
  auto it = t.objects.find(h);
  if (it == t.objects.end()) return;
  // Ownership moves to a local first, since erasing the map entry would otherwise destroy the
  // object while its address and kind are still needed. It is destroyed on return, when neither
  // map names it any more. An unknown handle has already returned without effect.
  std::unique_ptr<Object> o = std::move(it->second);
  t.objects.erase(it);
  t.handles.erase(o.get());
  if (!o->stock) count_object(o->kind, -1);
}

// ---------------------------------------------------------------- screen and palette

const PALETTEENTRY kVgaColours[16] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};

namespace {
// The 20 static colours of an 8-bit display: 10 at the bottom, 10 at the top.
const PALETTEENTRY kStaticLow[10] = {{0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},
                                     {128, 128, 0, 0},   {0, 0, 128, 0},     {128, 0, 128, 0},
                                     {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0},
                                     {166, 202, 240, 0}};
const PALETTEENTRY kStaticHigh[10] = {{255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0},
                                      {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
                                      {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},
                                      {255, 255, 255, 0}};
}  // namespace

// Takes 0 to 19 without a check: 9 is the last low colour, 10 the first high one and 19 is white.
const PALETTEENTRY* static_colour(int i) { return i < 10 ? &kStaticLow[i] : &kStaticHigh[i - 10]; }

// TOR_SOFT_SCREEN=WIDTHxHEIGHTxDEPTH picks the emulated display for a
// whole program; anything else in it is ignored.
void screen_from_environment(Screen& s) {
  const char* v = std::getenv("TOR_SOFT_SCREEN");
  if (!v) return;
  int w = 0, h = 0, d = 0;
  char tail = 0;
  // The extra %c catches trailing text: "800x600x8" converts three items and passes, while
  // "800x600x8z" converts four and is refused. The screen is written only after all three numbers
  // pass, so a bad string changes nothing.
  if (std::sscanf(v, "%dx%dx%d%c", &w, &h, &d, &tail) != 3) return;
  if (w < 1 || w > 16384 || h < 1 || h > 16384) return;
  if (d != 32 && d != 24 && d != 16 && d != 8 && d != 4) return;
  s.width = w, s.height = h, s.depth = d;
  s.cursor = {w / 2, h / 2};
}

// Built on first use and never freed. The lambda passes the new screen to the helpers by
// reference, because reset_system_palette() would call screen() again while its static is still
// being initialised.
Screen& screen() {
  static Screen* s = [] {
    Screen* p = new Screen;
    screen_from_environment(*p);
    reset_system_palette_of(*p);
    return p;
  }();
  return *s;
}

void reset_system_palette_of(Screen& s) {
  for (int i = 0; i < 256; ++i) s.system_palette[i] = {0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) {
    s.system_palette[i] = kStaticLow[i];
    // The high colours land on 246 to 255, leaving 10 to 245 black until something fills them.
    s.system_palette[246 + i] = kStaticHigh[i];
  }
  // At depth 4 the 16 VGA colours overwrite entries 0 to 15, so this has to follow the static
  // colours, and the depth must be set before the reset.
  if (s.depth == 4)
    for (int i = 0; i < 16; ++i) s.system_palette[i] = kVgaColours[i];
  std::fill(std::begin(s.owner), std::end(s.owner), uintptr_t(0));
  s.palette_use = SYSPAL_STATIC;
}

void reset_system_palette() { reset_system_palette_of(screen()); }

bool palette_device() { return screen().depth == 8; }

// ---------------------------------------------------------------- bitmaps

bool Bitmap::allocate(int w, int h, int depth, bool as_dib) {
  if (w < 0 || h < 0 || w > 65535 || h > 65535) return false;
  width = w;
  height = h;
  bpp = depth;
  dib = as_dib;
  int64_t row_bits = int64_t(w) * depth;
  // DIB rows are padded to 4 bytes, other bitmaps to 2. A row of 10 pixels at 24 bits has 240
  // bits: 32 bytes as a DIB, 30 otherwise. The 64-bit row_bits keeps the product from overflowing.
  stride = as_dib ? int(((row_bits + 31) / 32) * 4) : int(((row_bits + 15) / 16) * 2);
  // Larger than any display: refused as a system without the memory would.
  if (int64_t(stride) * h > (int64_t(1) << 28)) return false;
  try {
    // Clears every pixel to 0. Zero width or height is accepted and leaves the bits empty, which
    // set_screen uses.
    bits.assign(size_t(stride) * size_t(h), 0);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// Maps a top-down y to storage. In a bottom-up bitmap of height 4, y 0 is the fourth stored row.
// No range check is made here.
uint8_t* Bitmap::row(int y) { return bits.data() + size_t(stride) * size_t(bottom_up ? height - 1 - y : y); }

// Unlike set, this does not check x and y, so callers must keep them inside the bitmap. The
// leftmost pixel sits in the highest bits of a byte: at 1 bit, x 10 is bit 5 of byte 1. Wider
// pixels are read low byte first, and the fourth byte of a 32-bit pixel is left out.
uint32_t Bitmap::get(int x, int y) const {
  const uint8_t* r = const_cast<Bitmap*>(this)->row(y);
  switch (bpp) {
    case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4);
    case 8: return r[x];
    case 16: return uint32_t(r[2 * x]) | (uint32_t(r[2 * x + 1]) << 8);
    case 24: return uint32_t(r[3 * x]) | (uint32_t(r[3 * x + 1]) << 8) | (uint32_t(r[3 * x + 2]) << 16);
    default: return uint32_t(r[4 * x]) | (uint32_t(r[4 * x + 1]) << 8) | (uint32_t(r[4 * x + 2]) << 16);
  }
}

void Bitmap::set(int x, int y, uint32_t v) {
  // Frames and glyphs of windows smaller than themselves reach past the edge.
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* r = row(y);
  switch (bpp) {
    case 1: {
      uint8_t m = uint8_t(0x80 >> (x & 7));
      r[x >> 3] = (v & 1) ? (r[x >> 3] | m) : (r[x >> 3] & ~m);
      break;
    }
    case 4:
      if (x & 1) r[x >> 1] = uint8_t((r[x >> 1] & 0xF0) | (v & 0x0F));
      else r[x >> 1] = uint8_t((r[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
      break;
    case 8: r[x] = uint8_t(v); break;
    case 16: r[2 * x] = uint8_t(v); r[2 * x + 1] = uint8_t(v >> 8); break;
    case 24: r[3 * x] = uint8_t(v); r[3 * x + 1] = uint8_t(v >> 8); r[3 * x + 2] = uint8_t(v >> 16); break;
    default:
      // The fourth byte is not written, so it keeps whatever it held, 0 after allocate.
      r[4 * x] = uint8_t(v); r[4 * x + 1] = uint8_t(v >> 8); r[4 * x + 2] = uint8_t(v >> 16);
      break;
  }
}

// ---------------------------------------------------------------- colours and pixels

namespace {

int distance(const PALETTEENTRY& e, int r, int g, int b) {
  int dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
  return dr * dr + dg * dg + db * db;
}

// The strict comparison lets the lowest index win a tie, which matters when a palette repeats a
// colour. A count of 0 returns 0, so callers check for empty palettes first. The largest distance,
// 3 * 255 * 255 = 195075, is far below the starting value.
int nearest(const PALETTEENTRY* entries, int count, int r, int g, int b) {
  int best = 0, best_d = 1 << 30;
  for (int i = 0; i < count; ++i) {
    int d = distance(entries[i], r, g, b);
    if (d < best_d) best_d = d, best = i;
  }
  return best;
}

// Uses the default palette when there is no context or its handle finds no palette. The result can
// still be null, and callers test for it.
Palette* dc_palette(Dc* dc) {
  uintptr_t h = dc ? dc->s.palette : 0;
  Palette* p = find_as<Palette>(reinterpret_cast<void*>(h), Kind::palette);
  if (!p) p = find_as<Palette>(GetStockObject(DEFAULT_PALETTE), Kind::palette);
  return p;
}

// System index of a logical entry: where realisation put it, else the
// nearest colour of the system palette.
int system_index(Palette* p, int entry) {
  Screen& s = screen();
  // A negative mapping, or an entry past the end of the mapping, means the entry has no place in
  // the system palette yet, and a colour match follows.
  if (entry < int(p->mapping.size()) && p->mapping[size_t(entry)] >= 0) return p->mapping[size_t(entry)];
  const PALETTEENTRY& e = p->entries[size_t(entry)];
  if (s.palette_use == SYSPAL_STATIC) {
    // Unrealised entries match only the static colours.
    int best = 0, best_d = 1 << 30;
    for (int i = 0; i < 256; ++i) {
      // Skips 10 to 245, which other palettes may fill and change.
      if (i >= 10 && i < 246) continue;
      int d = distance(s.system_palette[i], e.peRed, e.peGreen, e.peBlue);
      if (d < best_d) best_d = d, best = i;
    }
    return best;
  }
  return nearest(s.system_palette, 256, e.peRed, e.peGreen, e.peBlue);
}

}  // namespace

uint32_t colour_to_pixel(Dc* dc, int bpp, COLORREF c) {
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  // The top byte says how to read the colour: 1 is a palette index in the low 16 bits, 2 is an RGB
  // to match in the palette, and other values are plain RGB.
  unsigned kind = c >> 24;
  if (kind == 1 || kind == 2) {
    Palette* p = dc_palette(dc);
    if (p && !p->entries.empty()) {
      // An index past the end is clamped to the last entry: 300 in a 20-entry palette gives 19.
      int entry = kind == 1 ? std::min<int>(c & 0xFFFF, int(p->entries.size()) - 1)
                            : nearest(p->entries.data(), int(p->entries.size()), r, g, b);
      if (entry < 0) entry = 0;
      if (bpp == 8 && palette_device()) return uint32_t(system_index(p, entry));
      const PALETTEENTRY& e = p->entries[size_t(entry)];
      // Off a palette display the entry only supplies its RGB, which the switch below then
      // converts for the bitmap's depth.
      r = e.peRed, g = e.peGreen, b = e.peBlue;
    }
  } else if (bpp == 8 && palette_device()) {
    // A plain colour is matched against the context's logical palette.
    Palette* p = dc_palette(dc);
    if (p && !p->entries.empty())
      return uint32_t(system_index(p, nearest(p->entries.data(), int(p->entries.size()), r, g, b)));
  }
  switch (bpp) {
    // White needs a sum above 381, so (127, 127, 127) is black and (128, 127, 127) is white.
    case 1: return (r + g + b) > 3 * 127 ? 1u : 0u;
    case 4: return uint32_t(nearest(kVgaColours, 16, r, g, b));
    case 8: return uint32_t(nearest(screen().system_palette, 256, r, g, b));
    // Packs 5, 6 and 5 bits: (255, 128, 0) becomes 31, 32 and 0, which is 0xFC00.
    case 16: return uint32_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    default: return uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16);
  }
}

COLORREF pixel_to_colour(int bpp, uint32_t v, const Bitmap* bmp) {
  // A DIB of up to 8 bits is read through its own colour table, not the screen's palette. A value
  // past the end of that table reads as black.
  if (bmp && bmp->dib && bpp <= 8) {
    if (v < bmp->colours.size()) {
      const RGBQUAD& q = bmp->colours[v];
      return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    return 0;
  }
  switch (bpp) {
    case 1: return v ? RGB(255, 255, 255) : 0;
    case 4: return RGB(kVgaColours[v & 15].peRed, kVgaColours[v & 15].peGreen, kVgaColours[v & 15].peBlue);
    case 8: {
      const PALETTEENTRY& e = screen().system_palette[v & 255];
      return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    case 16: {
      int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
      // Repeating the top bits in the low ones makes full intensity reach 255: a 5-bit 31 gives
      // 248 | 7 = 255, and 16 gives 132.
      return RGB((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
    }
    default: return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
  }
}

uint32_t apply_rop2(int rop, uint32_t p, uint32_t d, int bpp) {
  uint32_t mask = bpp >= 24 ? 0xFFFFFFu : ((1u << bpp) - 1);
  // The four bits of rop - 1 are a truth table over pen p and destination d, one bit for each
  // combination below. R2_XORPEN is 7, so code 6 keeps the two cases where p and d differ. The
  // final mask removes the high bits that ~ sets.
  unsigned code = unsigned(rop - 1) & 15;
  uint32_t r = 0;
  if (code & 1) r |= ~p & ~d;
  if (code & 2) r |= ~p & d;
  if (code & 4) r |= p & ~d;
  if (code & 8) r |= p & d;
  return r & mask;
}

namespace {
// Takes bitmap coordinates, after the target's offset is added. Right and bottom edges are
// excluded, and an empty clip list lets nothing through.
bool in_clip(const Target& t, int bx, int by) {
  for (const RECT& r : t.clip)
    if (bx >= r.left && bx < r.right && by >= r.top && by < r.bottom) return true;
  return false;
}
}  // namespace

void plot(Target& t, int x, int y, uint32_t v, int rop) {
  int bx = x + t.ox, by = y + t.oy;
  if (!t.bmp || !in_clip(t, bx, by)) return;
  // A plain copy skips reading the old pixel. Other modes read it with the unchecked get, so the
  // clip must stay within the bitmap.
  if (rop == R2_COPYPEN) t.bmp->set(bx, by, v);
  else t.bmp->set(bx, by, apply_rop2(rop, v, t.bmp->get(bx, by), t.bmp->bpp));
}

// Draws from x0 up to but not including x1, once per clip rectangle. Overlapping rectangles would
// apply a mode such as XOR twice to the shared pixels, where plot applies it once.
void fill_span(Target& t, int x0, int x1, int y, uint32_t v, int rop) {
  if (!t.bmp) return;
  int by = y + t.oy;
  for (const RECT& r : t.clip) {
    if (by < r.top || by >= r.bottom) continue;
    // With x0 5, x1 20, an offset of 3 and a rectangle from 10 to 18, the span 8 to 23 is cut to
    // pixels 10 to 17. If nothing overlaps, a is not below b and the loop does not run.
    int a = std::max<int>(x0 + t.ox, r.left), b = std::min<int>(x1 + t.ox, r.right);
    for (int bx = a; bx < b; ++bx) {
      if (rop == R2_COPYPEN) t.bmp->set(bx, by, v);
      else t.bmp->set(bx, by, apply_rop2(rop, v, t.bmp->get(bx, by), t.bmp->bpp));
    }
  }
}

}  // namespace host::soft::detail

namespace host::soft {

ObjectCounts object_counts() { return detail::table().counts; }

// Each argument is judged alone: a bad one keeps the current value while the others still apply,
// unlike the environment string, which is taken whole or not at all.
void set_screen(int width, int height, int depth) {
  detail::Screen& s = detail::screen();
  if (width > 0 && width <= 16384) s.width = width;
  if (height > 0 && height <= 16384) s.height = height;
  if (depth == 32 || depth == 24 || depth == 16 || depth == 8 || depth == 4) s.depth = depth;
  // Drops the old pixels, whose layout belonged to the former size and depth.
  s.surface.allocate(0, 0, s.depth);
  s.cursor = {s.width / 2, s.height / 2};
  // Comes after the depth is stored, since the reset picks its first 16 colours by depth. It also
  // discards entries that were realised before.
  detail::reset_system_palette();
}

}  // namespace host::soft
