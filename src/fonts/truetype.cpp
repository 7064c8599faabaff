// The TrueType reader: loads the tables of one font file ('head', 'maxp',
// 'loca', 'cmap' format 4, 'glyf') and returns glyph outlines as closed
// polygons, quadratic curves flattened, composite glyphs assembled, scaled so
// that the capital A has the height the caller asks for. The file is outside
// input: every offset, count and index read from it is checked against the
// table it points into.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fonts/char_map.h"
#include "tordll.h"

namespace tor {

namespace {

enum TtfStatus {
  kTtfOk = 0,
  kTtfCannotOpen = 1,
  kTtfNoMemory = 2,
  kTtfTruncated = 3,        // a table, or a glyph inside 'glyf', cannot be read completely
  kTtfNoUnicodeCmap = 4,
  kTtfCmapNotFormat4 = 5,
  kTtfTooManyPoints = 6,    // also too many contours for the contour capacity
  kTtfNoContours = 7,
  kTtfBadGlyph = 8,
  kTtfNoCmap = 11,
  kTtfNoLoca = 12,
  kTtfNoHead = 13,
  kTtfNoMaxp = 14,
  kTtfNoGlyf = 15,
  kTtfHeadLength = 23,
  kTtfMaxpLength = 24,
};

constexpr uint32_t kHeadLength = 54;
constexpr uint32_t kMaxpLength = 32;
constexpr int32_t kCapitalA = 65;
constexpr int kMinCurveSteps = 5;
// Beyond this the polygons are smoother than any pixel shows, and point
// counts stay far below the 32-bit range.
constexpr int kMaxCurveSteps = 1000;
// Composite glyphs may use composite glyphs; the limits stop a damaged file
// from recursing or multiplying work without end.
constexpr int kMaxNesting = 8;
constexpr int kMaxComponents = 1024;

struct TtfFont {
  uint16_t* short_locations;
  uint32_t* long_locations;
  uint16_t* end_codes;
  uint16_t* start_codes;
  uint16_t* deltas;
  uint16_t* range_offsets;      // idRangeOffset[segCount] then glyphIdArray
  uint8_t* glyph_data;          // the whole 'glyf' table
  uint16_t index_to_loc_format;
  int16_t capital_height;
  uint16_t num_glyphs;
  uint16_t cmap_format;
  uint16_t cmap_length;
  uint16_t seg_count;
  uint8_t swap;
  // Bounds of the arrays above and the loading result.
  uint32_t glyph_data_length;
  uint32_t range_count;
  uint16_t units_per_em;
  bool complete;                // every table read: outlines may be asked for
};

TtfFont* g_font = nullptr;

// Values are read in the processor's order and byte-swapped when the
// caller says so (1 on a little-endian processor, the file being big-endian).
uint16_t get16(const uint8_t* p, uint8_t swap) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return swap ? static_cast<uint16_t>((v >> 8) | (v << 8)) : v;
}

uint32_t get32(const uint8_t* p, uint8_t swap) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return swap ? (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24) : v;
}

void release_font() {
  if (!g_font) return;
  std::free(g_font->short_locations);
  std::free(g_font->long_locations);
  std::free(g_font->end_codes);
  std::free(g_font->start_codes);
  std::free(g_font->deltas);
  std::free(g_font->range_offsets);
  std::free(g_font->glyph_data);
  std::free(g_font);
  g_font = nullptr;
}

struct TableRecord {
  bool found;
  uint32_t offset;
  uint32_t length;
};

// Reads a whole table into a new block (at least one byte, so that an empty
// table is not mistaken for a failed allocation).
int read_table(std::FILE* f, long file_size, const TableRecord& t, uint8_t** out) {
  *out = nullptr;
  if (uint64_t(t.offset) + t.length > uint64_t(file_size)) return kTtfTruncated;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(t.length ? t.length : 1));
  if (!block) return kTtfNoMemory;
  if (std::fseek(f, static_cast<long>(t.offset), SEEK_SET) != 0 || std::fread(block, 1, t.length, f) != t.length) {
    std::free(block);
    return kTtfTruncated;
  }
  *out = block;
  return kTtfOk;
}

int load_locations(TtfFont* font, const uint8_t* loca, uint32_t length) {
  const uint32_t entries = uint32_t(font->num_glyphs) + 1;
  const bool long_form = font->index_to_loc_format != 0;
  if (uint64_t(entries) * (long_form ? 4 : 2) > length) return kTtfTruncated;
  if (long_form) {
    font->long_locations = static_cast<uint32_t*>(std::malloc(entries * sizeof(uint32_t)));
    if (!font->long_locations) return kTtfNoMemory;
    for (uint32_t i = 0; i < entries; ++i) font->long_locations[i] = get32(loca + 4 * i, font->swap);
  } else {
    font->short_locations = static_cast<uint16_t*>(std::malloc(entries * sizeof(uint16_t)));
    if (!font->short_locations) return kTtfNoMemory;
    for (uint32_t i = 0; i < entries; ++i) font->short_locations[i] = get16(loca + 2 * i, font->swap);
  }
  return kTtfOk;
}

int parse_cmap(TtfFont* font, const uint8_t* cmap, uint32_t length) {
  const uint8_t swap = font->swap;
  if (length < 4) return kTtfTruncated;
  const uint32_t records = get16(cmap + 2, swap);
  if (4 + 8 * uint64_t(records) > length) return kTtfTruncated;
  uint32_t offset = 0;
  bool found = false;
  for (uint32_t i = 0; i < records && !found; ++i) {
    const uint8_t* r = cmap + 4 + 8 * i;
    if (get16(r, swap) == 3 && get16(r + 2, swap) == 1) {
      offset = get32(r + 4, swap);
      found = true;
    }
  }
  if (!found) return kTtfNoUnicodeCmap;
  if (uint64_t(offset) + 2 > length) return kTtfTruncated;
  const uint8_t* sub = cmap + offset;
  font->cmap_format = get16(sub, swap);
  if (font->cmap_format != 4) return kTtfCmapNotFormat4;
  if (uint64_t(offset) + 14 > length) return kTtfTruncated;
  font->cmap_length = get16(sub + 2, swap);
  font->seg_count = get16(sub + 6, swap) / 2;
  const uint32_t seg = font->seg_count;
  const uint64_t arrays_end = uint64_t(offset) + 16 + 8 * uint64_t(seg);
  if (arrays_end > length) return kTtfTruncated;
  // The glyph index array as the subtable's length gives it, but never past
  // the end of the table.
  int64_t ids = (int64_t(font->cmap_length) - 8 * int64_t(seg) - 16) / 2;
  const int64_t room = int64_t(length - arrays_end) / 2;
  if (ids < 0) ids = 0;
  if (ids > room) ids = room;
  font->range_count = seg + static_cast<uint32_t>(ids);

  const size_t seg_bytes = (seg ? seg : 1) * sizeof(uint16_t);
  font->end_codes = static_cast<uint16_t*>(std::malloc(seg_bytes));
  font->start_codes = static_cast<uint16_t*>(std::malloc(seg_bytes));
  font->deltas = static_cast<uint16_t*>(std::malloc(seg_bytes));
  font->range_offsets = static_cast<uint16_t*>(std::malloc((font->range_count ? font->range_count : 1) * sizeof(uint16_t)));
  if (!font->end_codes || !font->start_codes || !font->deltas || !font->range_offsets) {
    std::free(font->end_codes);
    std::free(font->start_codes);
    std::free(font->deltas);
    std::free(font->range_offsets);
    font->end_codes = font->start_codes = font->deltas = font->range_offsets = nullptr;
    return kTtfNoMemory;
  }
  const uint8_t* ends = sub + 14;
  const uint8_t* starts = ends + 2 * seg + 2;  // after the reserved pad
  const uint8_t* deltas = starts + 2 * seg;
  const uint8_t* ranges = deltas + 2 * seg;
  for (uint32_t i = 0; i < seg; ++i) {
    font->end_codes[i] = get16(ends + 2 * i, swap);
    font->start_codes[i] = get16(starts + 2 * i, swap);
    font->deltas[i] = get16(deltas + 2 * i, swap);
  }
  for (uint32_t i = 0; i < font->range_count; ++i) font->range_offsets[i] = get16(ranges + 2 * i, swap);
  return kTtfOk;
}

// Glyph index of code c by the format 4 segments; the last matching segment
// wins, a value outside the glyph index array gives glyph 0.
int32_t glyph_index(const TtfFont* font, int32_t c) {
  int32_t glyph = 0;
  for (uint32_t i = 0; i < font->seg_count; ++i) {
    if (c < font->start_codes[i] || c > font->end_codes[i]) continue;
    const uint16_t range = font->range_offsets[i];
    if (range == 0) {
      glyph = (c + font->deltas[i]) & 0xFFFF;
      continue;
    }
    const uint64_t at = uint64_t(i) + range / 2 + uint64_t(c - font->start_codes[i]);
    const uint16_t value = at < font->range_count ? font->range_offsets[at] : 0;
    glyph = value ? (value + font->deltas[i]) & 0xFFFF : 0;
  }
  return glyph;
}

// The byte range of glyph g in the glyph data, empty for a glyph without
// outline (the next location equals its own). False for a damaged entry: a
// start past the data or after the end. An end past the data is cut there.
struct GlyphRange {
  uint32_t start, end;
};
bool glyph_range(const TtfFont* font, int32_t g, GlyphRange* range) {
  uint64_t start, end;
  if (font->long_locations) {
    start = font->long_locations[g];
    end = font->long_locations[g + 1];
  } else {
    start = uint64_t(font->short_locations[g]) * 2;
    end = uint64_t(font->short_locations[g + 1]) * 2;
  }
  if (start > font->glyph_data_length || end < start) return false;
  if (end > font->glyph_data_length) end = font->glyph_data_length;
  *range = {static_cast<uint32_t>(start), static_cast<uint32_t>(end)};
  return true;
}

// Bounded reader over one glyph's bytes.
struct GlyphReader {
  const uint8_t* data;
  uint32_t pos, end;
  uint8_t swap;
  bool failed = false;

  bool has(uint32_t n) {
    if (end - pos < n) failed = true;
    return !failed;
  }
  uint8_t u8() { return has(1) ? data[pos++] : 0; }
  uint16_t u16() {
    if (!has(2)) return 0;
    uint16_t v = get16(data + pos, swap);
    pos += 2;
    return v;
  }
  int16_t s16() { return static_cast<int16_t>(u16()); }
  float f2dot14() {
    const int16_t v = s16();
    return float(v >> 14) + float(v & 0x3FFF) / 16384.0f;
  }
  void skip(uint32_t n) {
    if (has(n)) pos += n;
  }
};

struct Point {
  double x, y;
};

// The outline being returned: points and contour counts are stored while
// they fit the caller's capacities and always counted.
struct Outline {
  const TtfFont* font;
  float* xs;
  float* ys;
  int64_t capacity;
  int* contour_points;
  int64_t contour_capacity;
  int steps;
  int64_t points = 0;
  int64_t contours = 0;
  int components = 0;

  void emit(double x, double y) {
    if (points < capacity) {
      xs[points] = static_cast<float>(x);
      ys[points] = static_cast<float>(y);
    }
    ++points;
  }

  // The quadratic curve from l via c to e as steps - 1 points, the last e.
  void curve(Point l, Point c, Point e) {
    const int n = steps - 1;
    if (points >= capacity) {
      points += n;
      return;
    }
    for (int k = 1; k <= n; ++k) {
      const double t = double(k) / n, u = 1.0 - t;
      emit(u * u * l.x + 2 * t * u * c.x + t * t * e.x, u * u * l.y + 2 * t * u * c.y + t * t * e.y);
    }
  }

  // One closed contour of m points. It starts at its first on-curve point
  // (or, with none, at the midpoint of its last and first points), takes two
  // off-curve points in a row as meeting at their midpoint, and closes back
  // to its start, by a curve when the last point is off-curve.
  void contour(const int32_t* px, const int32_t* py, const uint8_t* flags, int32_t m) {
    const int64_t first = points;
    if (m > 0) {
      int32_t on = 0;
      while (on < m && !(flags[on] & 1)) ++on;
      Point s;
      int32_t from, count;  // the points after the start, taken cyclically
      if (on < m) {
        s = {double(px[on]), double(py[on])};
        from = on + 1;
        count = m - 1;
      } else {
        s = {(double(px[m - 1]) + px[0]) / 2, (double(py[m - 1]) + py[0]) / 2};
        from = 0;
        count = m;
      }
      emit(s.x, s.y);
      Point last = s, control{};
      bool pending = false;
      for (int32_t k = 0; k < count; ++k) {
        const int32_t i = (from + k) % m;
        const Point p{double(px[i]), double(py[i])};
        if (flags[i] & 1) {
          if (pending) curve(last, control, p);
          else emit(p.x, p.y);
          last = p;
          pending = false;
        } else {
          if (pending) {
            const Point mid{(control.x + p.x) / 2, (control.y + p.y) / 2};
            curve(last, control, mid);
            last = mid;
          }
          control = p;
          pending = true;
        }
      }
      if (pending) curve(last, control, s);
      else emit(s.x, s.y);
    }
    if (contours < contour_capacity) contour_points[contours] = static_cast<int>(points - first);
    ++contours;
  }
};

// Temporary arrays of one simple glyph, freed on every path.
struct SimpleGlyphArrays {
  uint16_t* ends = nullptr;
  uint8_t* flags = nullptr;
  int32_t* xs = nullptr;
  int32_t* ys = nullptr;
  ~SimpleGlyphArrays() {
    std::free(ends);
    std::free(flags);
    std::free(xs);
    std::free(ys);
  }
};

// Coordinates of one axis: a short value (its sign from `same_or_positive`),
// the same as before, or a signed 16-bit delta.
void read_coordinates(GlyphReader& r, const uint8_t* flags, int32_t n, uint8_t short_bit, uint8_t same_bit,
                      int32_t* out) {
  int32_t value = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t f = flags[i];
    if (f & short_bit) {
      const int32_t d = r.u8();
      value += (f & same_bit) ? d : -d;
    } else if (!(f & same_bit)) {
      value += r.s16();
    }
    out[i] = value;
  }
}

int decode_simple(Outline& o, GlyphReader& r) {
  const int16_t n = r.s16();
  if (n < 1) return kTtfNoContours;
  r.skip(8);  // bounding box
  SimpleGlyphArrays a;
  a.ends = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * n));
  if (!a.ends) return kTtfNoMemory;
  for (int i = 0; i < n; ++i) {
    a.ends[i] = r.u16();
    if (i > 0 && a.ends[i] < a.ends[i - 1]) return kTtfTruncated;  // contours out of order: damaged
  }
  if (r.failed) return kTtfTruncated;
  const int32_t count = int32_t(a.ends[n - 1]) + 1;
  r.skip(r.u16());  // instructions
  a.flags = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(count)));
  a.xs = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(count)));
  a.ys = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(count)));
  if (!a.flags || !a.xs || !a.ys) return kTtfNoMemory;
  for (int32_t i = 0; i < count;) {
    const uint8_t f = r.u8();
    a.flags[i++] = f;
    if (f & 8) {
      for (int repeat = r.u8(); repeat > 0 && i < count; --repeat) a.flags[i++] = f;
    }
    if (r.failed) return kTtfTruncated;
  }
  read_coordinates(r, a.flags, count, 2, 16, a.xs);
  read_coordinates(r, a.flags, count, 4, 32, a.ys);
  if (r.failed) return kTtfTruncated;

  int32_t first = 0;
  for (int i = 0; i < n; ++i) {
    const int32_t end = int32_t(a.ends[i]) + 1;
    o.contour(a.xs + first, a.ys + first, a.flags + first, end - first);
    first = end;
  }
  return kTtfOk;
}

int decode_glyph(Outline& o, int32_t g, int depth);

int decode_composite(Outline& o, GlyphReader& r, int depth) {
  r.skip(10);  // contour count and bounding box
  uint16_t flags;
  do {
    flags = r.u16();
    const uint16_t component = r.u16();
    if (r.failed) return kTtfTruncated;
    if (++o.components > kMaxComponents) return kTtfTruncated;
    const int64_t first = o.points;
    const int status = decode_glyph(o, component, depth + 1);
    if (status != kTtfOk) return status;
    float dx, dy;
    if (flags & 1) {
      dx = r.s16();
      dy = r.s16();
    } else {
      dx = static_cast<int8_t>(r.u8());
      dy = static_cast<int8_t>(r.u8());
    }
    float a = 1, b = 0, c = 0, d = 1;
    if (flags & 8) {
      a = d = r.f2dot14();
    } else if (flags & 64) {
      a = r.f2dot14();
      d = r.f2dot14();
    } else if (flags & 128) {
      a = r.f2dot14();
      b = r.f2dot14();
      c = r.f2dot14();
      d = r.f2dot14();
    }
    if (r.failed) return kTtfTruncated;
    // The arguments are offsets, added after the transform.
    const int64_t stored = o.points < o.capacity ? o.points : o.capacity;
    for (int64_t i = first; i < stored; ++i) {
      const float x = o.xs[i], y = o.ys[i];
      o.xs[i] = a * x + c * y + dx;
      o.ys[i] = b * x + d * y + dy;
    }
  } while (flags & 32);
  return kTtfOk;
}

// Appends the outline of glyph g. A component glyph without contours counts
// as a simple glyph with none; so does one nested too deep.
int decode_glyph(Outline& o, int32_t g, int depth) {
  const TtfFont* font = o.font;
  if (g < 0 || g >= font->num_glyphs) return kTtfBadGlyph;
  GlyphRange range;
  if (!glyph_range(font, g, &range)) return kTtfTruncated;
  if (range.start == range.end) return kTtfOk;  // no outline (a blank)
  GlyphReader r{font->glyph_data, range.start, range.end, font->swap};
  GlyphReader peek = r;
  const int16_t n = peek.s16();
  if (peek.failed) return kTtfTruncated;
  if (n > 0) return decode_simple(o, r);
  if (depth == 0 && n != -1) return kTtfOk;
  if (n == -1 && depth < kMaxNesting) return decode_composite(o, r, depth);
  return kTtfNoContours;
}

int load_font(const char* name, uint8_t swap) {
  release_font();
  g_font = static_cast<TtfFont*>(std::calloc(1, sizeof(TtfFont)));
  if (!g_font) return kTtfNoMemory;
  TtfFont* font = g_font;
  font->swap = swap;
  std::FILE* f = name ? std::fopen(name, "rb") : nullptr;
  if (!f) return kTtfCannotOpen;
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};

  long file_size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) file_size = std::ftell(f);
  if (file_size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return kTtfTruncated;
  uint8_t header[12];
  if (std::fread(header, 1, sizeof header, f) != sizeof header) return kTtfTruncated;
  const uint32_t tables = get16(header + 4, swap);

  TableRecord cmap{}, loca{}, head{}, maxp{}, glyf{};
  struct Wanted {
    const char* tag;
    TableRecord* record;
  };
  const Wanted wanted[] = {{"cmap", &cmap}, {"loca", &loca}, {"head", &head}, {"maxp", &maxp}, {"glyf", &glyf}};
  for (uint32_t i = 0; i < tables; ++i) {
    uint8_t record[16];
    if (std::fread(record, 1, sizeof record, f) != sizeof record) return kTtfTruncated;
    for (const Wanted& w : wanted)
      if (std::memcmp(record, w.tag, 4) == 0) *w.record = {true, get32(record + 8, swap), get32(record + 12, swap)};
  }

  // Later checks overwrite earlier ones; the lengths are checked for tables
  // that are there.
  int status = kTtfOk;
  if (!cmap.found) status = kTtfNoCmap;
  if (!loca.found) status = kTtfNoLoca;
  if (!head.found) status = kTtfNoHead;
  if (!maxp.found) status = kTtfNoMaxp;
  if (!glyf.found) status = kTtfNoGlyf;
  if (head.found && head.length != kHeadLength) status = kTtfHeadLength;
  if (maxp.found && maxp.length != kMaxpLength) status = kTtfMaxpLength;
  if (status != kTtfOk) return status;

  uint8_t* block = nullptr;
  if ((status = read_table(f, file_size, head, &block)) != kTtfOk) return status;
  font->units_per_em = get16(block + 18, swap);
  font->index_to_loc_format = get16(block + 50, swap);
  std::free(block);

  if ((status = read_table(f, file_size, maxp, &block)) != kTtfOk) return status;
  font->num_glyphs = get16(block + 4, swap);
  std::free(block);

  if ((status = read_table(f, file_size, loca, &block)) != kTtfOk) return status;
  status = load_locations(font, block, loca.length);
  std::free(block);
  if (status != kTtfOk) return status;

  if ((status = read_table(f, file_size, cmap, &block)) != kTtfOk) return status;
  status = parse_cmap(font, block, cmap.length);
  std::free(block);
  if (status != kTtfOk) return status;

  if ((status = read_table(f, file_size, glyf, &font->glyph_data)) != kTtfOk) return status;
  font->glyph_data_length = glyf.length;

  int32_t a = glyph_index(font, kCapitalA);
  if (a >= font->num_glyphs) a = 0;
  if (font->num_glyphs > 0) {
    GlyphRange range;
    if (glyph_range(font, a, &range) && range.end - range.start >= 10) font->capital_height = static_cast<int16_t>(get16(font->glyph_data + range.start + 8, swap));
  }
  font->complete = true;
  return kTtfOk;
}

// Counts of a damaged composite may pass the 32-bit range.
int clamp_count(int64_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<int>(n); }

int glyph_outline(int32_t code, float* xs, float* ys, int capacity, int* point_count, int* contour_points,
                  int contour_capacity, int* contour_count, int size, bool identity) {
  *point_count = 0;
  *contour_count = 0;
  const TtfFont* font = g_font;
  if (!font || !font->complete) return kTtfBadGlyph;  // no font: no glyph index is in range
  if (!identity) code = map_truetype_code(code);
  const int32_t g = glyph_index(font, code);
  if (g < 0 || g >= font->num_glyphs) return kTtfBadGlyph;

  Outline o{font, xs, ys, (xs && ys && capacity > 0) ? capacity : 0, contour_points,
            (contour_points && contour_capacity > 0 && capacity > 0) ? contour_capacity : 0};
  int steps = size / 5;
  o.steps = steps < kMinCurveSteps ? kMinCurveSteps : steps > kMaxCurveSteps ? kMaxCurveSteps : steps;
  int status = decode_glyph(o, g, 0);
  if (status == kTtfOk && capacity > 0 && (o.points > capacity || o.contours > o.contour_capacity)) {
    *contour_count = clamp_count(o.contours);  // the point count stays 0
    return kTtfTooManyPoints;
  }
  if (status != kTtfOk) return status;

  *point_count = clamp_count(o.points);
  *contour_count = clamp_count(o.contours);
  if (capacity <= 0) return kTtfOk;  // a counting call

  // A font without a capital A is scaled by its em instead.
  const int32_t height = font->capital_height > 0 ? font->capital_height : font->units_per_em;
  const float factor = height > 0 ? float(size) / float(height) : 1.0f;
  for (int64_t i = 0; i < o.points; ++i) {
    xs[i] *= factor;
    ys[i] *= factor;
  }
  return kTtfOk;
}

}  // namespace

}  // namespace tor

TORAPI int TORCALL qqttf1(const char* name, int swap, int* status) {
  const int result = tor::load_font(name, static_cast<uint8_t>(swap & 0xFF));
  if (status) *status = result;
  return 0;
}

TORAPI int TORCALL qqttf2(int code, float* xs, float* ys, int capacity, int* point_count, int* contour_points,
                          int contour_capacity, int* contour_count, int size, int* status) {
  int np = 0, nc = 0;
  const bool identity = status && *status != 0;
  const int result = tor::glyph_outline(code, xs, ys, capacity, &np, contour_points, contour_capacity, &nc, size,
                                        identity);
  if (point_count) *point_count = np;
  if (contour_count) *contour_count = nc;
  if (status) *status = result;
  return 0;
}

TORAPI int TORCALL qqttf3() {
  tor::release_font();
  return 0;
}
