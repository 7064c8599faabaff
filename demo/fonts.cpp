// The fonts piece: a plot labelled with the BDF fonts (tick labels, axis
// titles, a rotated axis title, a fan of rotated text, accented letters and
// a sample line of each of the twelve fonts), under a title filled from
// TrueType outlines of a system font found at run time. Saved as a raster
// snapshot and as PNG.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "demo.h"
#include "tordll.h"

namespace {

constexpr int kWidth = 853, kHeight = 603;
constexpr int kRaster = 101;  // device code of the raster device

int rgb(int r, int g, int b) { return 0x01000000 | b << 16 | g << 8 | r; }

// The plotting library's character codes for the letters beyond ASCII: the
// code points of codes 127 to 264, in code order.
constexpr int kExtendedCodePoints[] = {
    196, 214, 220, 228, 246, 252, 223, 197, 216, 198, 229, 248, 230, 209, 241, 199, 231, 203, 207, 235, 239,
    193, 201, 205, 211, 218, 225, 233, 237, 243, 250, 192, 200, 204, 210, 217, 224, 232, 236, 242, 249, 194,
    202, 206, 212, 219, 226, 234, 238, 244, 251, 195, 227, 213, 245, 221, 253, 255, 161, 191, 208, 240, 222,
    254, 260, 321, 317, 346, 352, 350, 356, 377, 381, 379, 261, 322, 318, 347, 353, 351, 357, 378, 382, 380,
    340, 258, 313, 262, 268, 280, 282, 270, 323, 327, 336, 344, 366, 368, 354, 341, 259, 314, 263, 269, 281,
    283, 271, 324, 328, 337, 345, 367, 369, 355, 286, 304, 287, 305, 288, 289, 292, 293, 294, 295, 308, 309,
    364, 365, 264, 265, 266, 267, 284, 285, 348, 349, 164, 169};

// UTF-8 text as character codes (unknown letters become "?").
std::vector<int> codes(const char* utf8) {
  std::vector<int> out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
    int cp = *p++;
    if (cp >= 0xC0 && (*p & 0xC0) == 0x80) cp = ((cp & 0x1F) << 6) | (*p++ & 0x3F);
    if (cp < 127) {
      out.push_back(cp);
      continue;
    }
    int code = '?';
    for (int i = 0; i < int(sizeof kExtendedCodePoints / sizeof kExtendedCodePoints[0]); ++i)
      if (kExtendedCodePoints[i] == cp) code = 127 + i;
    out.push_back(code);
  }
  return out;
}

// BDF text: selects the font and draws the string from (x, y) at the angle,
// advancing by the widths the selection returns (tenths of pixels).
struct Font {
  int family, size;
  int widths[233] = {};
  bool ok = false;
  Font(int f, int s) : family(f), size(s) { select(); }
  void select() {
    int status = 0;
    qqbdf1(&family, &size, widths, &status);
    ok = status == 0;
  }
  float width(const char* text) const {
    float w = 0;
    for (int c : codes(text)) w += c >= 32 && c <= 264 ? float(widths[c - 32]) / 10 : 0;
    return w;
  }
  void draw(const char* text, float x, float y, int angle = 0) {
    select();  // the current font is the last one selected
    const float a = float(angle) * 3.1415927f / 180;
    for (int c : codes(text)) {
      int ix = int(std::lround(x)), iy = int(std::lround(y)), device = kRaster;
      qqbdf2(&c, &ix, &iy, &angle, &device, 0);
      const float w = c >= 32 && c <= 264 ? float(widths[c - 32]) / 10 : 0;
      x += w * std::cos(a);
      y -= w * std::sin(a);
    }
  }
  void centred(const char* text, float x, float y, int angle = 0) {
    const float w = width(text) / 2, a = float(angle) * 3.1415927f / 180;
    draw(text, x - w * std::cos(a), y + w * std::sin(a), angle);
  }
};

void line(int x1, int y1, int x2, int y2) { qqvlin(x1, y1, x2, y2); }

// One contour of a glyph in raster coordinates.
using Ring = std::vector<std::pair<float, float>>;

bool inside(const Ring& ring, float x, float y) {
  bool in = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const auto& [xi, yi] = ring[i];
    const auto& [xj, yj] = ring[j];
    if ((yi > y) != (yj > y) && x < xi + (xj - xi) * (y - yi) / (yj - yi)) in = !in;
  }
  return in;
}

// Fills a glyph's contours: each outer contour (inside an even number of
// others) is one polygon, its holes joined to it by a doubled edge between
// their nearest points, so that the join lies in ink and cancels out.
void fill_glyph(const std::vector<Ring>& rings) {
  const size_t n = rings.size();
  std::vector<int> depth(n, 0), parent(n, -1);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      if (i != j && !rings[i].empty() && rings[j].size() > 2 && inside(rings[j], rings[i][0].first, rings[i][0].second))
        ++depth[i];
  for (size_t i = 0; i < n; ++i) {
    if (depth[i] % 2 == 0) continue;
    // A hole belongs to the deepest outer contour around it.
    for (size_t j = 0; j < n; ++j)
      if (depth[j] == depth[i] - 1 && rings[j].size() > 2 && inside(rings[j], rings[i][0].first, rings[i][0].second))
        parent[i] = int(j);
  }
  for (size_t o = 0; o < n; ++o) {
    if (depth[o] % 2 != 0 || rings[o].size() < 3) continue;
    Ring poly = rings[o];
    for (size_t h = 0; h < n; ++h) {
      if (parent[h] != int(o) || rings[h].size() < 3) continue;
      size_t best_p = 0, best_q = 0;
      float best = 1e30f;
      for (size_t p = 0; p < poly.size(); ++p)
        for (size_t q = 0; q < rings[h].size(); ++q) {
          const float dx = poly[p].first - rings[h][q].first, dy = poly[p].second - rings[h][q].second;
          if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, best_p = p, best_q = q;
        }
      Ring spliced(poly.begin(), poly.begin() + long(best_p) + 1);
      const Ring& hole = rings[h];
      for (size_t k = 0; k < hole.size(); ++k) spliced.push_back(hole[(best_q + k) % hole.size()]);
      spliced.push_back(hole[best_q]);
      spliced.insert(spliced.end(), poly.begin() + long(best_p), poly.end());
      poly.swap(spliced);
    }
    std::vector<float> xs, ys;
    for (const auto& [x, y] : poly) xs.push_back(x), ys.push_back(y);
    int count = int(xs.size()), status = 0;
    qqvpol(xs.data(), ys.data(), &count, &status);
  }
}

// A TrueType title in the current colour. Returns false when no outline
// font is installed.
bool truetype_title(const char* utf8, float x, float baseline, int cap_height) {
  const char* candidates[] = {
      "/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "c:\\windows\\fonts\\times.ttf",
  };
  const char* found = nullptr;
  for (const char* c : candidates) {
    int status = -1;
    qqttf1(c, 1, &status);
    if (status == 0) {
      found = c;
      break;
    }
  }
  if (!found) return false;
  static bool told = false;  // the title and the accented line share the font
  if (!told) demo::progress(std::string("title outlines from ") + found);
  told = true;
  for (int code : codes(utf8)) {
    if (code == ' ') {
      x += 0.3f * float(cap_height);
      continue;
    }
    int n = 0, nc = 0, status = 0;
    qqttf2(code, nullptr, nullptr, 0, &n, nullptr, 0, &nc, cap_height, &status);  // counting call
    if (status != 0 || n == 0) continue;
    std::vector<float> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
    std::vector<int> counts(static_cast<size_t>(nc));
    status = 0;
    qqttf2(code, xs.data(), ys.data(), n, &n, counts.data(), nc, &nc, cap_height, &status);
    if (status != 0) continue;
    float xmax = 0;
    std::vector<Ring> rings(static_cast<size_t>(nc));
    size_t at = 0;
    for (int k = 0; k < nc; ++k)
      for (int i = 0; i < counts[size_t(k)]; ++i, ++at) {
        rings[size_t(k)].push_back({x + xs[at], baseline - ys[at]});
        xmax = std::max(xmax, xs[at]);
      }
    fill_glyph(rings);
    x += xmax + 0.12f * float(cap_height);
  }
  qqttf3();
  return true;
}

void fonts_piece(const std::string& out) {
  int w = kWidth, h = kHeight, status = 1;  // white background
  qqvini(-2970, 2100, &w, &h, 0, &status);
  if (status != 0) {
    demo::progress("no memory for the raster");
    return;
  }

  // Title.
  qqvclr(rgb(20, 40, 110));
  if (!truetype_title("Fonts of tordll: BDF & TrueType", 24, 48, 30))
    demo::progress("skipped the TrueType title: no Liberation or DejaVu font installed");

  Font ticks(3, 10), axis(2, 14), note(1, 14), fan(3, 14);
  if (!ticks.ok || !axis.ok) {
    demo::progress("the BDF fonts were not found below the installation directory");
    qqvfin();
    return;
  }

  // A damped oscillation in a frame with labelled ticks.
  const int left = 70, top = 80, right = 430, bottom = 330;
  qqvclr(rgb(0, 0, 0));
  line(left, top, right, top);
  line(right, top, right, bottom);
  line(right, bottom, left, bottom);
  line(left, bottom, left, top);
  char label[32];
  for (int i = 0; i <= 5; ++i) {
    const int x = left + (right - left) * i / 5;
    line(x, bottom, x, bottom - 5);
    std::snprintf(label, sizeof label, "%d", 2 * i);
    ticks.centred(label, float(x), float(bottom + 14));
  }
  for (int i = 0; i <= 4; ++i) {
    const int y = bottom - (bottom - top) * i / 4;
    line(left, y, left + 5, y);
    std::snprintf(label, sizeof label, "%.1f", -1.0 + 0.5 * i);
    ticks.draw(label, float(left - 6) - ticks.width(label), float(y + 4));
  }
  axis.centred("Zeit t / s", (left + right) / 2.0f, float(bottom + 34));
  axis.centred("Amplitude Ä", float(left - 34), (top + bottom) / 2.0f, 90);
  qqvclr(rgb(200, 40, 30));
  for (int i = 0; i <= 360; ++i) {
    const double t = 10.0 * i / 360;
    const double v = std::exp(-0.25 * t) * std::cos(2.2 * t);
    const int x = left + (right - left) * i / 360, y = int(std::lround((top + bottom) / 2.0 - v * (bottom - top) / 2));
    qqvdrw(x, y, i == 0 ? 3 : 2);
  }
  qqvdrw(0, 0, 3);
  note.draw("e^(-t/4) cos(2.2 t)", 250, 110);

  // A fan of rotated text.
  const float cx = 640, cy = 215;
  for (int a = 0; a < 360; a += 30) {
    const int shade = 40 + a / 3;
    qqvclr(rgb(shade, 90, 200 - a / 3));
    const float r = 30, rad = float(a) * 3.1415927f / 180;
    std::snprintf(label, sizeof label, "%d Grad: Größe", a);
    fan.draw(label, cx + r * std::cos(rad), cy - r * std::sin(rad), a);
  }

  // A sample line of every font, in two columns.
  const char* names[12] = {"complx10", "complx12", "complx14", "complx18", "simplx8", "simplx10",
                           "simplx12", "simplx14", "helve10", "helve12", "helve14", "helve18"};
  const int families[12] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
  const int sizes[12] = {10, 12, 14, 18, 8, 10, 12, 14, 10, 12, 14, 18};
  qqvclr(rgb(0, 0, 0));
  line(20, 368, 833, 368);
  float y = 0;
  for (int i = 0; i < 12; ++i) {
    if (i == 0 || i == 6) y = 376;
    y += float(sizes[i]) * 1.4f + 12;
    Font f(families[i], sizes[i]);
    std::string text = std::string(names[i]) + ": Ärger über Öl, Łódź, Škoda ©";
    f.draw(text.c_str(), i < 6 ? 24.0f : 440.0f, y);
  }

  // Accented letters from the outlines too (the outline table maps the
  // Latin-1 letters and the copyright sign).
  qqvclr(rgb(20, 40, 110));
  truetype_title("TrueType: Ärger über Öl, Ñandú ©", 24, 588, 14);

  const std::string snapshot = demo::path(out, "fonts.snapshot");
  qqvfil(snapshot.c_str(), 0, &status);
  demo::progress("snapshot fonts.snapshot: status " + std::to_string(status));
  if (status == 0) demo::gallery_file("fonts.snapshot", "the fonts picture as a !Bitmap snapshot");
  const std::string png = demo::path(out, "fonts.png");
  int device = -kRaster, order = 1, pw = kWidth, ph = -kHeight, count = 0;
  status = 0;
  qqppng(const_cast<char*>(png.c_str()), &device, &order, &pw, &ph, nullptr, &count, &status);
  demo::progress("fonts.png: status " + std::to_string(status));
  if (status == 0) demo::gallery_file("fonts.png", "BDF labels, rotated and accented text, TrueType title");
  qqvfin();
}

demo::Register piece(40, "fonts", fonts_piece);

}  // namespace
