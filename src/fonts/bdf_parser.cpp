// The BDF parser: reads a font file line by line into a font record. The
// file is outside input, so every count it announces is bounded by what the
// record holds: glyph lines before CHARS or beyond its count are ignored,
// over-long lines and bitmaps are cut.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fonts/bdf_font.h"
#include "frame/text.h"

namespace tor {

namespace {

bool starts_with(const char* line, const char* keyword) {
  return std::strncmp(line, keyword, std::strlen(keyword)) == 0;
}

// Reads one line into `line` (kBdfLineLimit characters at most, the rest of a
// longer line is skipped), cut at its first CR or LF. False at the end of the
// file.
bool read_line(std::FILE* f, char (&line)[kBdfLineLimit + 1]) {
  int length = 0;
  int c = std::getc(f);
  if (c == EOF) return false;
  bool cut = false;
  for (; c != EOF && c != '\n'; c = std::getc(f)) {
    if (c == '\r') cut = true;
    if (!cut && length < kBdfLineLimit) line[length++] = static_cast<char>(c);
  }
  line[length] = '\0';
  return true;
}

// The file size bounds the glyph count: every glyph needs an "ENDCHAR" line.
long glyph_bound(std::FILE* f) {
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::rewind(f);
  return size < 0 ? 0 : size / 8 + 1;
}

void index_glyphs(BdfFont* font) {
  for (int32_t& g : font->first_glyph) g = -1;
  for (int32_t i = 0; i < font->glyph_count; ++i) {
    int32_t e = font->glyphs[i].encoding;
    if (e >= 0 && e <= kHighestMappedCode && font->first_glyph[e] < 0) font->first_glyph[e] = i;
  }
}

struct Parse {
  BdfFont* font;
  long glyph_limit;
  int32_t next = 0;               // glyph n, the one the per-glyph lines fill
  bool in_bitmap = false;
  bool bitmap_full = false;       // a row did not fit: later rows are dropped too
  int bitmap_length = 0;
  char bitmap[kBdfBitmapLimit + 1] = {};

  BdfGlyph* current() { return next < font->glyph_count ? &font->glyphs[next] : nullptr; }

  int line(const char* text) {
    if (starts_with(text, "COMMENT") || starts_with(text, "STARTFONT") || starts_with(text, "FONT ")) return kBdfOk;
    if (starts_with(text, "SIZE ")) {
      font->point_size = parse_int_token(text, 2);
      font->x_resolution = parse_int_token(text, 3);
      font->y_resolution = parse_int_token(text, 4);
    } else if (starts_with(text, "FONTBOUNDINGBOX")) {
      font->bbox_width = parse_int_token(text, 2);
      font->bbox_height = parse_int_token(text, 3);
      font->bbox_x = parse_int_token(text, 4);
      font->bbox_y = parse_int_token(text, 5);
    } else if (starts_with(text, "CHARS ")) {
      return chars(parse_int_token(text, 2));
    } else if (starts_with(text, "BITMAP")) {
      in_bitmap = true;
      bitmap_full = false;
      bitmap_length = 0;
      bitmap[0] = '\0';
    } else if (starts_with(text, "ENDCHAR")) {
      return endchar();
    } else if (starts_with(text, "ENCODING ")) {
      if (BdfGlyph* g = current()) g->encoding = parse_int_token(text, 2);
    } else if (starts_with(text, "DWIDTH ")) {
      if (BdfGlyph* g = current()) {
        g->advance_x = parse_int_token(text, 2);
        g->advance_y = parse_int_token(text, 3);
      }
    } else if (starts_with(text, "BBX ")) {
      if (BdfGlyph* g = current()) {
        g->box_width = parse_int_token(text, 2);
        g->box_height = parse_int_token(text, 3);
        g->box_x = parse_int_token(text, 4);
        g->box_y = parse_int_token(text, 5);
      }
    } else if (in_bitmap) {
      append_row(text);
    }
    return kBdfOk;
  }

  int chars(int32_t count) {
    if (font->glyphs) return kBdfOk;  // one glyph array per font; a repeated CHARS is ignored
    if (count <= 0) return kBdfOk;
    if (count > glyph_limit) count = static_cast<int32_t>(glyph_limit);
    font->glyphs = static_cast<BdfGlyph*>(std::calloc(static_cast<size_t>(count), sizeof(BdfGlyph)));
    if (!font->glyphs) return kBdfNoMemory;
    font->glyph_count = count;
    return kBdfOk;
  }

  void append_row(const char* text) {
    int length = static_cast<int>(std::strlen(text));
    if (bitmap_full || bitmap_length + length + 1 > kBdfBitmapLimit) {
      bitmap_full = true;
      return;
    }
    std::memcpy(bitmap + bitmap_length, text, static_cast<size_t>(length));
    bitmap_length += length;
    bitmap[bitmap_length++] = '\n';
    bitmap[bitmap_length] = '\0';
  }

  int endchar() {
    in_bitmap = false;
    BdfGlyph* g = current();
    if (!g) return kBdfOk;  // more glyphs than CHARS announced: ignored
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(bitmap_length) + 1));
    if (!copy) return kBdfNoMemory;
    std::memcpy(copy, bitmap, static_cast<size_t>(bitmap_length) + 1);
    g->bitmap = copy;
    bitmap_length = 0;
    bitmap[0] = '\0';
    ++next;
    return kBdfOk;
  }
};

}  // namespace

void free_bdf_font(BdfFont* font) {
  if (!font || font == empty_bdf_font()) return;
  for (int32_t i = 0; i < font->glyph_count; ++i) std::free(font->glyphs[i].bitmap);
  std::free(font->glyphs);
  std::free(font);
}

BdfFont* empty_bdf_font() {
  static BdfFont empty = [] {
    BdfFont f{};
    for (int32_t& g : f.first_glyph) g = -1;
    return f;
  }();
  return &empty;
}

int parse_bdf_file(const char* path, BdfFont** result) {
  *result = nullptr;
  BdfFont* font = static_cast<BdfFont*>(std::calloc(1, sizeof(BdfFont)));
  if (!font) return kBdfNoMemory;
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    std::free(font);
    return kBdfCannotOpen;
  }
  Parse parse{font, glyph_bound(f)};
  int status = kBdfOk;
  char line[kBdfLineLimit + 1];
  while (status == kBdfOk && read_line(f, line)) status = parse.line(line);
  std::fclose(f);
  if (status != kBdfOk) {
    free_bdf_font(font);
    return status;
  }
  index_glyphs(font);
  *result = font;
  return kBdfOk;
}

const BdfGlyph* find_bdf_glyph(const BdfFont* font, int32_t code_point) {
  if (!font) return nullptr;
  if (code_point >= 0 && code_point <= kHighestMappedCode) {
    int32_t i = font->first_glyph[code_point];
    return i >= 0 ? &font->glyphs[i] : nullptr;
  }
  for (int32_t i = 0; i < font->glyph_count; ++i)
    if (font->glyphs[i].encoding == code_point) return &font->glyphs[i];
  return nullptr;
}

}  // namespace tor
