// The twelve BDF fonts of the plotting library: selection by family and size,
// loading on first use from the "fonts" directory below the installation
// directory, advance widths, and one glyph drawn at any angle on the raster or
// the window device.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fonts/bdf_font.h"
#include "frame/device_state.h"
#include "frame/portable_math.h"
#include "frame/text.h"
#include "host/host.h"
#include "raster/raster.h"
#include "tordll.h"

namespace tor {

namespace {

constexpr int kFirstCode = 32, kLastCode = 264;  // the codes qqbdf1n returns widths for
constexpr int kPathLimit = 256;
constexpr int kRasterDevice = 101;               // device codes from here on draw on the raster
constexpr int32_t kFallbackGlyph = 32;           // drawn for a character the font lacks

constexpr const char* kSlotFiles[kBdfSlots] = {
    "complx10", "complx12", "complx14", "complx18",
    "simplx8",  "simplx10", "simplx12", "simplx14",
    "helve10",  "helve12",  "helve14",  "helve18"};

// Per family: the sizes that start the second, third and fourth slot.
struct FamilySlots {
  int first_slot;
  int32_t starts[3];
};
constexpr FamilySlots kFamilies[3] = {
    {0, {11, 13, 17}},  // 1 complex
    {4, {9, 11, 13}},   // 2 simplex
    {8, {11, 13, 17}},  // 3 sans-serif
};

// The slot for a family and size; -1 for an unknown family.
int font_slot(int32_t family, int32_t size) {
  if (family < 1 || family > 3) return -1;
  const FamilySlots& f = kFamilies[family - 1];
  int slot = f.first_slot;
  for (int32_t start : f.starts)
    if (size >= start) ++slot;
  return slot;
}

// Directory + "/fonts/" + file + ".bdf" (the platform's separator); false when
// the path would not fit, so that a cut path never opens another file.
bool font_path(const char* directory, const char* file, char (&path)[kPathLimit + 1]) {
  const char separator[2] = {host::kPathSeparator, '\0'};
  const char* parts[] = {directory, separator, "fonts", separator, file, ".bdf"};
  size_t total = 0;
  for (const char* p : parts) total += std::strlen(p);
  if (total > kPathLimit) return false;
  path[0] = '\0';
  for (const char* p : parts) append_bounded(path, p, kPathLimit);
  return true;
}

BdfWindowPixel g_window_pixel = nullptr;

}  // namespace

void set_bdf_window_pixel(BdfWindowPixel plot) { g_window_pixel = plot; }

namespace {

int select_font(const char* directory, int32_t directory_flag, int32_t family, int32_t size, int* widths) {
  const int slot = font_slot(family, size);
  if (slot < 0) return kBdfCannotOpen;
  DeviceState* d = device_for_raster();
  if (!d->bdf_loaded[slot]) {
    char dir[kPathLimit] = "";
    if (directory_flag != 0) {
      copy_bounded(dir, directory ? directory : "", 255);
      qqgenv("TORENV", dir);
    } else {
      qqgenv("TORVEK", dir);
    }
    char path[kPathLimit + 1];
    BdfFont* font = nullptr;
    int status = font_path(dir, kSlotFiles[slot], path) ? parse_bdf_file(path, &font) : kBdfCannotOpen;
    if (status != kBdfOk) {
      // Nothing is cached, so the next request tries the file again.
      d->bdf_current = empty_bdf_font();
      return status;
    }
    d->bdf_cache[slot] = font;
    d->bdf_loaded[slot] = 1;
  }
  d->bdf_current = d->bdf_cache[slot];
  if (widths) {
    for (int c = kFirstCode; c <= kLastCode; ++c) {
      const BdfGlyph* g = find_bdf_glyph(d->bdf_current, map_char_code(c, false, kCharMapExtended));
      // Saturated: the advance comes from the file.
      const int64_t w = g ? int64_t(10) * g->advance_x : 0;
      widths[c - kFirstCode] = static_cast<int>(w > INT32_MAX ? INT32_MAX : w < INT32_MIN ? INT32_MIN : w);
    }
  }
  return kBdfOk;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case is not a digit here
}

// Where a glyph's pixels go: the raster (through a canvas, whose safe
// rectangle is the clip rectangle reduced to the raster) or the window
// device's pixel routine.
struct GlyphTarget {
  DeviceState* d;
  bool raster;
  raster::Canvas canvas;

  void plot(int64_t px, int64_t py) const {
    if (raster) {
      if (!canvas.safe.contains(px, py)) return;
      uint8_t* p = canvas.at(static_cast<int32_t>(px), static_cast<int32_t>(py));
      if (canvas.true_colour) {
        std::memcpy(p, canvas.rgba, 3);  // the alpha byte keeps its value
      } else {
        *p = canvas.index;
      }
    } else if (px >= d->clip_left && px <= d->clip_right && py >= d->clip_top && py <= d->clip_bottom) {
      g_window_pixel(d, static_cast<int32_t>(px), static_cast<int32_t>(py));
    }
  }
};

// False when there is nothing to draw on.
bool make_glyph_target(DeviceState* d, int32_t device, GlyphTarget* t) {
  t->d = d;
  t->raster = device >= kRasterDevice;
  if (!t->raster) return g_window_pixel != nullptr;
  // Lines given before the text are drawn before it.
  raster::flush(d);
  return raster::make_canvas(d, &t->canvas);
}

void draw_glyph(DeviceState* d, int32_t code, int32_t x, int32_t y, int32_t angle, int32_t device) {
  const BdfFont* font = d->bdf_current;
  if (!font) return;
  float sin_a = 0.0f, cos_a = 1.0f;
  if (angle == 90) {
    sin_a = 1.0f;
    cos_a = 0.0f;
  } else if (angle != 0) {
    // In double and then rounded to float, by the library's own functions,
    // so that every target gives the same pixels.
    const double radians = double(angle) * 3.1415927 / 180.0;
    sin_a = static_cast<float>(portable_sin(radians));
    cos_a = static_cast<float>(portable_cos(radians));
  }
  const BdfGlyph* g = find_bdf_glyph(font, map_char_code(code, false, kCharMapExtended));
  if (!g && font->glyph_count > kFallbackGlyph) g = &font->glyphs[kFallbackGlyph];
  if (!g || !g->bitmap) return;
  GlyphTarget target;
  if (!make_glyph_target(d, device, &target)) return;

  // Glyph coordinates grow upwards from the baseline; wide types keep the
  // file's values from overflowing.
  int64_t gx = g->box_x;
  int64_t gy = int64_t(g->box_y) + g->box_height - 1;
  for (const char* p = g->bitmap; *p != '\0'; ++p) {
    if (*p == '\n') {
      gx = g->box_x;
      --gy;
      continue;
    }
    const int nibble = hex_digit(*p);
    if (nibble < 0) continue;
    for (int bit = 3; bit >= 0; --bit, ++gx) {
      if (!((nibble >> bit) & 1)) continue;
      const double u = double(gx) * cos_a - double(gy) * sin_a;
      const double v = double(gx) * sin_a + double(gy) * cos_a;
      // Rounded half up with floor: truncation toward zero would put the
      // rows just below the baseline (and columns left of the origin) onto
      // row 0 (column 0), merging descenders with the baseline row.
      target.plot(x + int64_t(std::floor(u + 0.5)), y - int64_t(std::floor(v + 0.5)));
    }
  }
}

}  // namespace

}  // namespace tor

TORAPI int TORCALL qqbdf1n(const char* directory, int* directory_flag, int* family, int* size, int* widths,
                           int* status) {
  int result = tor::kBdfCannotOpen;
  if (directory_flag && family && size) result = tor::select_font(directory, *directory_flag, *family, *size, widths);
  if (status) *status = result;
  return 0;
}

TORAPI int TORCALL qqbdf1(int* family, int* size, int* widths, int* status) {
  int flag = 0;
  return qqbdf1n(nullptr, &flag, family, size, widths, status);
}

TORAPI int TORCALL qqbdf2(int* code, int* x, int* y, int* angle, int* device, int unused) {
  (void)unused;
  if (!tor::g_device || !code || !x || !y || !angle || !device) return 0;
  tor::draw_glyph(tor::g_device, *code, *x, *y, *angle, *device);
  return 0;
}
