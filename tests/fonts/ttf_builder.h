// A small TrueType file built in memory for the tests: the five tables the
// reader needs, big-endian, with glyphs given as contours or components.
// Tests damage the parts or the finished bytes to make broken files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ttf {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}
inline void set16(Bytes& b, size_t at, uint32_t v) {
  b.at(at) = uint8_t(v >> 8);
  b.at(at + 1) = uint8_t(v);
}

struct Point {
  int x, y;
  bool on = true;
};
using Contour = std::vector<Point>;

// Simple glyph: contours with coordinates written as 16-bit deltas, or with
// short (one-byte) deltas and flag repeats where they fit.
inline Bytes simple_glyph(const std::vector<Contour>& contours) {
  Bytes g;
  int xmin = 0, ymin = 0, xmax = 0, ymax = 0, n = 0;
  for (const auto& c : contours)
    for (const auto& p : c) {
      if (n++ == 0) xmin = xmax = p.x, ymin = ymax = p.y;
      xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
      ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
    }
  put16(g, uint32_t(contours.size()));
  put16(g, uint32_t(int16_t(xmin)) & 0xFFFF);
  put16(g, uint32_t(int16_t(ymin)) & 0xFFFF);
  put16(g, uint32_t(int16_t(xmax)) & 0xFFFF);
  put16(g, uint32_t(int16_t(ymax)) & 0xFFFF);
  int end = -1;
  for (const auto& c : contours) put16(g, uint32_t(end += int(c.size())));
  put16(g, 0);  // no instructions
  std::vector<Point> all;
  for (const auto& c : contours) all.insert(all.end(), c.begin(), c.end());
  std::vector<uint8_t> flags;
  Bytes xs, ys;
  int px = 0, py = 0;
  for (const auto& p : all) {
    uint8_t f = p.on ? 1 : 0;
    int dx = p.x - px, dy = p.y - py;
    auto axis = [&](int d, uint8_t short_bit, uint8_t same_bit, Bytes& out) {
      if (d == 0) {
        f |= same_bit;
      } else if (d > -256 && d < 256) {
        f |= short_bit;
        if (d > 0) f |= same_bit;
        out.push_back(uint8_t(d < 0 ? -d : d));
      } else {
        put16(out, uint32_t(int16_t(d)) & 0xFFFF);
      }
    };
    axis(dx, 2, 16, xs);
    axis(dy, 4, 32, ys);
    flags.push_back(f);
    px = p.x, py = p.y;
  }
  // Runs of equal flags use the repeat count.
  for (size_t i = 0; i < flags.size();) {
    size_t j = i + 1;
    while (j < flags.size() && flags[j] == flags[i] && j - i < 255) ++j;
    if (j - i > 1) {
      g.push_back(flags[i] | 8);
      g.push_back(uint8_t(j - i - 1));
    } else {
      g.push_back(flags[i]);
    }
    i = j;
  }
  g.insert(g.end(), xs.begin(), xs.end());
  g.insert(g.end(), ys.begin(), ys.end());
  return g;
}

struct Component {
  uint16_t glyph;
  int dx, dy;
  // 0 none, 1 one scale, 2 x and y scales, 3 two by two (a, b, c, d)
  int transform = 0;
  double a = 1, b = 0, c = 0, d = 1;
  bool word_args = false;
};

inline uint16_t f2dot14(double v) { return uint16_t(int16_t(v * 16384.0 + (v < 0 ? -0.5 : 0.5))); }

inline Bytes composite_glyph(const std::vector<Component>& parts) {
  Bytes g;
  put16(g, 0xFFFF);  // -1 contours
  for (int i = 0; i < 4; ++i) put16(g, 0);
  for (size_t i = 0; i < parts.size(); ++i) {
    const Component& p = parts[i];
    bool words = p.word_args || p.dx < -128 || p.dx > 127 || p.dy < -128 || p.dy > 127;
    uint16_t flags = 2;  // arguments are x and y offsets
    if (words) flags |= 1;
    if (i + 1 < parts.size()) flags |= 32;
    flags |= p.transform == 1 ? 8 : p.transform == 2 ? 64 : p.transform == 3 ? 128 : 0;
    put16(g, flags);
    put16(g, p.glyph);
    if (words) {
      put16(g, uint32_t(int16_t(p.dx)) & 0xFFFF);
      put16(g, uint32_t(int16_t(p.dy)) & 0xFFFF);
    } else {
      g.push_back(uint8_t(int8_t(p.dx)));
      g.push_back(uint8_t(int8_t(p.dy)));
    }
    if (p.transform == 1) put16(g, f2dot14(p.a));
    if (p.transform == 2) put16(g, f2dot14(p.a)), put16(g, f2dot14(p.d));
    if (p.transform == 3) put16(g, f2dot14(p.a)), put16(g, f2dot14(p.b)), put16(g, f2dot14(p.c)), put16(g, f2dot14(p.d));
  }
  return g;
}

// cmap segment: codes first..last; glyph = code + delta, or the listed ids.
struct Segment {
  uint16_t first, last;
  int delta = 0;
  std::vector<uint16_t> ids;  // non-empty: glyphIdArray entries, one per code
};

inline Bytes cmap_table(const std::vector<Segment>& given, uint16_t platform = 3, uint16_t encoding = 1,
                        uint16_t format = 4) {
  std::vector<Segment> segs = given;
  segs.push_back({0xFFFF, 0xFFFF, 1, {}});
  Bytes sub;
  const uint32_t n = uint32_t(segs.size());
  put16(sub, format);
  put16(sub, 0);  // length, set below
  put16(sub, 0);  // language
  put16(sub, 2 * n);
  put16(sub, 2), put16(sub, 0), put16(sub, 0);  // search fields (not read)
  for (const auto& s : segs) put16(sub, s.last);
  put16(sub, 0);
  for (const auto& s : segs) put16(sub, s.first);
  for (const auto& s : segs) put16(sub, uint32_t(s.delta) & 0xFFFF);
  // idRangeOffset: from its own place to the segment's first id.
  uint32_t ids_before = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (segs[i].ids.empty()) {
      put16(sub, 0);
    } else {
      put16(sub, 2 * (n - i) + 2 * ids_before);
      ids_before += uint32_t(segs[i].ids.size());
    }
  }
  for (const auto& s : segs)
    for (uint16_t id : s.ids) put16(sub, id);
  set16(sub, 2, uint32_t(sub.size()));
  Bytes t;
  put16(t, 0);
  put16(t, 1);  // one encoding record
  put16(t, platform);
  put16(t, encoding);
  put32(t, 12);
  t.insert(t.end(), sub.begin(), sub.end());
  return t;
}

// The parts of a font; `tables` are written in this order by assemble().
struct Font {
  std::vector<std::pair<std::string, Bytes>> tables;

  Bytes* table(const std::string& tag) {
    for (auto& t : tables)
      if (t.first == tag) return &t.second;
    return nullptr;
  }
  void drop(const std::string& tag) {
    for (size_t i = 0; i < tables.size(); ++i)
      if (tables[i].first == tag) tables.erase(tables.begin() + long(i));
  }
};

inline Font make_font(const std::vector<Bytes>& glyphs, const Bytes& cmap, bool long_loca = true) {
  Bytes glyf, loca;
  for (const auto& g : glyphs) {
    if (long_loca) put32(loca, uint32_t(glyf.size()));
    else put16(loca, uint32_t(glyf.size() / 2));
    glyf.insert(glyf.end(), g.begin(), g.end());
    if (glyf.size() % 2) glyf.push_back(0);  // short locations count 16-bit words
  }
  if (long_loca) put32(loca, uint32_t(glyf.size()));
  else put16(loca, uint32_t(glyf.size() / 2));
  Bytes head(54, 0);
  set16(head, 0, 1);      // version 1.0
  set16(head, 18, 1000);  // unitsPerEm
  set16(head, 50, long_loca ? 1 : 0);
  Bytes maxp(32, 0);
  set16(maxp, 0, 1);
  set16(maxp, 4, uint32_t(glyphs.size()));
  return Font{{{"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"loca", loca}, {"maxp", maxp}}};
}

inline Bytes assemble(const Font& font) {
  Bytes out;
  const uint32_t n = uint32_t(font.tables.size());
  put32(out, 0x00010000);
  put16(out, n);
  put16(out, 0), put16(out, 0), put16(out, 0);
  uint32_t offset = 12 + 16 * n;
  for (const auto& t : font.tables) {
    for (char c : t.first) out.push_back(uint8_t(c));
    put32(out, 0);  // checksum (not read)
    put32(out, offset);
    put32(out, uint32_t(t.second.size()));
    offset += uint32_t((t.second.size() + 3) & ~size_t(3));
  }
  for (const auto& t : font.tables) {
    out.insert(out.end(), t.second.begin(), t.second.end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

inline bool write_file(const std::string& name, const Bytes& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace ttf
