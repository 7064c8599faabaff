// The BDF bitmap font records, their parser and the glyph lookup, shared by
// the font selection (qqbdf1n), the glyph drawing (qqbdf2) and the window
// device's text.
#pragma once

#include <cstdint>

#include "fonts/char_map.h"

struct BdfGlyph {
  char* bitmap;             // the BITMAP rows, each ended by a line feed; null until ENDCHAR
  int32_t box_width, box_height, box_x, box_y;  // BBX
  int32_t advance_x, advance_y;                 // DWIDTH
  int32_t encoding;                             // ENCODING
};

struct BdfFont {
  BdfGlyph* glyphs;         // glyph_count records
  int32_t point_size, x_resolution, y_resolution;                 // SIZE
  int32_t bbox_width, bbox_height, bbox_x, bbox_y;                // FONTBOUNDINGBOX
  int32_t glyph_count;      // CHARS
  // Position of the first glyph (in file order) of each code point a
  // character code can map to, -1 for none.
  int32_t first_glyph[tor::kHighestMappedCode + 1];
};

namespace tor {

// Parser results, which are also the statuses of qqbdf1n.
constexpr int kBdfOk = 0;
constexpr int kBdfCannotOpen = 1;
constexpr int kBdfNoMemory = 2;

// Longest line and longest bitmap text kept per glyph; longer input is cut.
constexpr int kBdfLineLimit = 511;
constexpr int kBdfBitmapLimit = 1023;

// Parses the file into a new font record (*font, owned by the caller, freed
// with free_bdf_font). On a non-zero result *font is null.
int parse_bdf_file(const char* path, BdfFont** font);
void free_bdf_font(BdfFont* font);

// The record that stands for a font that could not be loaded: no glyphs.
BdfFont* empty_bdf_font();

// The first glyph whose encoding is `code_point`, or null.
const BdfGlyph* find_bdf_glyph(const BdfFont* font, int32_t code_point);

}  // namespace tor

namespace tor {

struct DeviceState;

// The window device's pixel for glyphs drawn with device codes up to 100
// (OpenGL, direct pixel access or the drawing context); the window device
// registers it when it starts. Until then such glyphs draw nothing. The
// pixel passed lies inside the clip rectangle.
using BdfWindowPixel = void (*)(DeviceState* d, int32_t px, int32_t py);
void set_bdf_window_pixel(BdfWindowPixel plot);

}  // namespace tor
