// Soft host text: logical fonts realised as outline faces found through
// fontconfig (Arial, Times and Courier as the metric-compatible Liberation
// faces), rendered with FreeType; metrics as Win32 derives them from the
// face's Windows ascent and descent; TextOut alignment, background and
// escapement, text extents and DrawText.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_GASP_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "host/soft/internal.h"

namespace host::soft::detail {

// A logical font made ready for drawing: realise() builds it on a font's first use and keeps it in
// Font::face, and measuring and drawing both work from it. The FT_Face inside is borrowed from
// open_face()'s cache, so fonts of one family and style but different heights or angles share it.
// Its size and transform are therefore whatever the last user set, and set_size() must run before
// a glyph is loaded. `face` may be null; the metrics then come from built-in proportions and no
// glyphs are drawn.
struct FontFace {
  FT_Face face = nullptr;
  BYTE family = FF_SWISS;
  double em = 16;        // pixels per em
  TextMetrics tm{};
  bool antialias = false;
  double angle = 0;      // radians, counter-clockwise
  // Advances by character, filled by char_advance(). They depend on `em`, so they belong to this
  // font and not to the shared face.
  std::map<char32_t, int> advances;
};

namespace {

// Started on first use and kept for the whole process; null when FreeType fails to start, which
// open_face() tests before loading anything.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l)) l = nullptr;
    return l;
  }();
  return lib;
}

// Stops at the terminator or after LF_FACESIZE units, so a name that fills its array is not read
// past the end.
std::string utf8_of(const WCHAR* s) {
  std::string out;
  for (int i = 0; i < LF_FACESIZE && s[i]; ++i) {
    char32_t c = s[i];
    if (c < 0x80) out.push_back(char(c));
    else if (c < 0x800) out.push_back(char(0xC0 | (c >> 6))), out.push_back(char(0x80 | (c & 63)));
    else out.push_back(char(0xE0 | (c >> 12))), out.push_back(char(0x80 | ((c >> 6) & 63))), out.push_back(char(0x80 | (c & 63)));
  }
  return out;
}

// ASCII letters only: the bytes of longer UTF-8 sequences lie outside A to Z and pass through
// unchanged.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

// Win32's core faces and the faces that share their metrics.
std::string family_for(const std::string& face, BYTE pitch_family) {
  std::string l = lower(face);
  struct Alias { const char* name; const char* family; };
  static const Alias aliases[] = {
      {"arial", "Liberation Sans"},        {"helvetica", "Liberation Sans"},  {"ms sans serif", "Liberation Sans"},
      {"ms shell dlg", "Liberation Sans"}, {"system", "Liberation Sans"},     {"tahoma", "Liberation Sans"},
      {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"}, {"tms rmn", "Liberation Serif"},
      {"courier new", "Liberation Mono"},  {"courier", "Liberation Mono"},    {"fixedsys", "Liberation Mono"},
      {"terminal", "Liberation Mono"},
      {"arial narrow", "Liberation Sans Narrow"}};
  // The whole name must match, so "Arial" finds its alias but "Arial Black" does not and goes on
  // to fontconfig under its own name.
  for (const Alias& a : aliases)
    if (l == a.name) return a.family;
  if (!l.empty()) return face;
  // Without a face name the low two bits (pitch) and the high four (family) choose; a font that
  // gives neither ends up sans serif.
  if ((pitch_family & 3) == FIXED_PITCH || (pitch_family & 0xF0) == FF_MODERN) return "Liberation Mono";
  if ((pitch_family & 0xF0) == FF_ROMAN) return "Liberation Serif";
  return "Liberation Sans";
}

// Finds and opens the face for a family and style, once for each combination: bold italic
// Liberation Sans has the key "Liberation Sans|bi". The cache owns the faces and they stay open,
// so callers must not release one. Null is a valid result.
FT_Face open_face(const std::string& family, bool bold, bool italic) {
  static std::map<std::string, FT_Face> faces;
  std::string key = family + (bold ? "|b" : "|") + (italic ? "i" : "");
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  FT_Face face = nullptr;
  std::string path;
  int index = 0;
  // Initialised once; if fontconfig does not start, the path stays empty and each lookup ends with
  // a null face.
  static bool fc_ready = [] {
    if (!FcInit()) return false;
    std::atexit([] { FcFini(); });  // fontconfig's caches go with the process
    return true;
  }();
  if (fc_ready) {
    FcPattern* pat = FcPatternCreate();
    if (pat) {
      FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
      FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
      FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
      FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
      // Both substitutions have to come before the match: they add the configured aliases and fill
      // in the properties left unset. FcFontMatch then gives the nearest font, which need not be
      // of the requested family.
      FcConfigSubstitute(nullptr, pat, FcMatchPattern);
      FcDefaultSubstitute(pat);
      FcResult result;
      FcPattern* match = FcFontMatch(nullptr, pat, &result);
      if (match) {
        FcChar8* file = nullptr;
        // The string belongs to `match`, so it is copied into `path` before the pattern is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) path = reinterpret_cast<char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternDestroy(match);
      }
      FcPatternDestroy(pat);
    }
  }
  if (library() && !path.empty() && FT_New_Face(library(), path.c_str(), index, &face)) face = nullptr;
  // A bitmap-only face cannot be set to any em that realise() computes, so it counts as not found.
  if (face && !FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    face = nullptr;
  }
  // Failures are stored as null too, so a missing font costs one search and not one for each use.
  faces[key] = face;
  return face;
}

// Opens the face and derives the Win32 metrics on the first call; later calls return the stored
// result, so changes to f->log after that have no effect. Null means that memory ran out; a font
// without a face still gets usable metrics.
FontFace* realise(Font* f) {
  if (f->face) return f->face.get();
  std::shared_ptr<FontFace> ff(new (std::nothrow) FontFace);
  if (!ff) return nullptr;
  const LOGFONTW& lf = f->log;
  std::string family = family_for(utf8_of(lf.lfFaceName), lf.lfPitchAndFamily);
  bool bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
  ff->face = open_face(family, bold, italic);
  // Judged by the family asked of fontconfig, not by the file it found. "Mono" is tested first,
  // then "Serif"; the rest count as swiss.
  ff->family = family.find("Mono") != std::string::npos ? FF_MODERN : family.find("Serif") != std::string::npos ? FF_ROMAN : FF_SWISS;
  // Every quality but NONANTIALIASED_QUALITY lets the face's own table
  // decide; the system's font smoothing is on by default.
  ff->antialias = lf.lfQuality != NONANTIALIASED_QUALITY;
  // The escapement is in tenths of a degree: 900 is a quarter turn, text running upwards.
  ff->angle = lf.lfEscapement / 10.0 * M_PI / 180.0;
  TextMetrics& tm = ff->tm;
  tm.weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  // Proportions of the em for a font without a face. The else branch below scales them to 1000
  // units, so both branches leave font units and the matching `upem`.
  double win_ascent = 0.905, win_descent = 0.212, upem = 1;
  double avg = 0.44, max_w = 1.0, line_gap = 0.033, hhea_asc = 0.905, hhea_desc = 0.212;
  tm.fixed = false;
  if (ff->face) {
    FT_Face face = ff->face;
    upem = face->units_per_EM;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // FreeType marks a missing OS/2 table with version 0xFFFF; the face's general ascender and
    // descender stand in for it. Descenders there are negative below the baseline, while
    // usWinDescent is positive, hence the sign change.
    if (os2 && os2->version != 0xFFFF) {
      win_ascent = os2->usWinAscent, win_descent = os2->usWinDescent, avg = os2->xAvgCharWidth;
    } else {
      win_ascent = face->ascender, win_descent = -face->descender, avg = face->max_advance_width / 2.0;
    }
    if (hhea) hhea_asc = hhea->Ascender, hhea_desc = -hhea->Descender, line_gap = hhea->Line_Gap;
    max_w = double(face->bbox.xMax - face->bbox.xMin);
    tm.fixed = FT_IS_FIXED_WIDTH(face);
  } else {
    win_ascent *= 1000, win_descent *= 1000, upem = 1000, avg *= 1000, max_w *= 1000, line_gap *= 1000;
    hhea_asc *= 1000, hhea_desc *= 1000;
  }
  // Ascent plus descent in font units, which may exceed the em; the excess becomes the internal
  // leading.
  double cell = win_ascent + win_descent;
  // Heights beyond any screen are cut to a size FreeType renders at once.
  LONG h = lf.lfHeight == 0 ? 16 : std::clamp<LONG>(lf.lfHeight, -2048, 2048);
  auto rounded = [](double v) { return int(std::floor(v + 0.5)); };
  if (h > 0) {
    // A cell height: the whole em that leaves the requested cell, one less
    // when rounding up would make the cell taller (measured).
    int ppem = rounded(h * upem / cell);
    // With the built-in proportions (cell 1117, em 1000) a height of 33 gives 29.54, rounded to
    // 30; but 30 makes a cell of 33.51, which rounds to 34, so 29 is used. A height of 16 gives
    // 14, whose cell of 15.6 rounds to 16, and stays.
    if (rounded(ppem * cell / upem) > h) --ppem;
    ff->em = std::max(1, ppem);
  } else {
    // A negative height is the em itself without internal leading: -12 gives 12 pixels per em, and
    // with the built-in proportions a cell of 11 + 3 = 14.
    ff->em = -double(h);
  }
  tm.ascent = rounded(win_ascent * ff->em / upem);
  tm.descent = rounded(win_descent * ff->em / upem);
  double scale = ff->em / upem;
  // The sum of the two rounded parts, not the rounded cell, so that a row of text is exactly the
  // rows above and below its baseline.
  tm.height = tm.ascent + tm.descent;
  tm.internal = std::max(0, rounded((cell - upem) * scale));
  // The line gap less what the Windows cell already has beyond the hhea ascent and descent; a
  // negative result counts as no external leading.
  double ext = line_gap - ((win_ascent + win_descent) - (hhea_asc + hhea_desc));
  tm.external = ext > 0 ? int(std::lround(ext * scale)) : 0;
  tm.ave = int(std::lround(avg * scale));
  tm.max = int(std::lround(max_w * scale));
  f->face = std::move(ff);
  return f->face.get();
}

// Needs a non-null face. At 72 dpi a point is a pixel, so the size in 26.6 fixed point is em * 64:
// 14 pixels give 896. One of the two branches sets the transform on every call, because the face
// is shared and could still hold another font's rotation. The matrix is 16.16 fixed point, with
// 65536 for 1.
void set_size(FontFace* ff, bool rotated) {
  FT_Set_Char_Size(ff->face, 0, FT_F26Dot6(std::lround(ff->em * 64)), 72, 72);
  if (rotated && ff->angle != 0) {
    FT_Matrix m;
    m.xx = FT_Fixed(std::lround(std::cos(ff->angle) * 65536));
    m.xy = FT_Fixed(std::lround(-std::sin(ff->angle) * 65536));
    m.yx = FT_Fixed(std::lround(std::sin(ff->angle) * 65536));
    m.yy = FT_Fixed(std::lround(std::cos(ff->angle) * 65536));
    FT_Set_Transform(ff->face, &m, nullptr);
  } else {
    FT_Set_Transform(ff->face, nullptr, nullptr);
  }
}

}  // namespace

// False for a null font or when realise() fails; *tm is then left as it was.
bool font_metrics(Font* f, TextMetrics* tm) {
  FontFace* ff = f ? realise(f) : nullptr;
  if (!ff) return false;
  *tm = ff->tm;
  return true;
}

// The width of one character in whole pixels along the baseline, whatever the escapement. A font
// without a face, or a character that fails to load, gets the average width. It changes the shared
// face's size, transform and glyph slot, so a caller in the middle of drawing has to set them
// again.
int char_advance(Font* f, char32_t c) {
  FontFace* ff = f ? realise(f) : nullptr;
  if (!ff) return 0;
  auto it = ff->advances.find(c);
  if (it != ff->advances.end()) return it->second;
  int adv = ff->tm.ave;
  if (ff->face) {
    // Unrotated, because the transform would turn the advance as well and advance.x would no
    // longer be the full width.
    set_size(ff, false);
    // Hinted advances, whole pixels, as the bitmap text of Win32 has them.
    if (!FT_Load_Char(ff->face, c, FT_LOAD_DEFAULT)) adv = int((ff->face->glyph->advance.x + 32) >> 6);
  }
  // The limit bounds the memory of a font; characters beyond it are measured again on each call.
  if (ff->advances.size() < 4096) ff->advances[c] = adv;
  return adv;
}

// The system's shades (measured): coverage in levels 0 to 16 on one ramp,
// level 1 drawing nothing. A level blends the ink towards what is below
// within the range that the ramp gives this ink over black and over white.
constexpr uint8_t kShadeRamp[17] = {0, 77, 104, 124, 140, 154, 167, 178, 189, 199, 208, 217, 225, 233, 240, 248, 255};

// Coverage of 31 gives 30 / 15 = 2 and 255 gives 16. The range from 16 to 30, which would give
// level 1, is folded into 0, so callers have one value to skip.
int shade_level(int cover) { return cover < 31 ? 0 : (cover - 1) / 15; }

// One colour channel. Black ink (0) over white (255) at level 8 gives kShadeRamp[8] = 189; over a
// grey of 128 the same level gives 128 * 189 / 255 = 94. Level 16 gives the ink itself. Neither
// division can be by zero: `under` above the ink means ink < 255, and below it means ink > 0.
int shade(int ink, int under, int level) {
  if (under > ink) {
    int over_white = kShadeRamp[16 - level] + (255 - kShadeRamp[16 - level]) * ink / 255;
    return ink + (under - ink) * (over_white - ink) / (255 - ink);
  }
  if (under < ink) {
    int over_black = kShadeRamp[level] * ink / 255;
    return ink - (ink - under) * (ink - over_black) / ink;
  }
  return ink;
}

// Whether the face's grey-scale table asks for shades at this size (a face
// without one is shaded at every size).
bool gasp_grey(FontFace* ff) {
  FT_Int flags = FT_Get_Gasp(ff->face, FT_UInt(std::max(0L, std::lround(ff->em))));
  return flags == FT_GASP_NO_TABLE || (flags & FT_GASP_DO_GRAY);
}

// Glyphs from the baseline origin (device coordinates) along the escapement.
void draw_text_run(Dc* dc, Font* f, int x, int y, const char32_t* text, int count) {
  FontFace* ff = f ? realise(f) : nullptr;
  Target t;
  // Without a face there is nothing to render: the text keeps its extents and background but shows
  // no glyphs.
  if (!ff || !ff->face || !target_of(dc, &t)) return;
  int bpp = t.bmp->bpp;
  COLORREF ink = dc->s.text;
  uint32_t ink_pixel = colour_to_pixel(dc, bpp, ink);
  // Shades need a bitmap of 16 bits or more; at lower depths, or when the font or its table
  // refuses them, glyphs are rendered in black and white.
  bool blend = ff->antialias && bpp >= 16 && gasp_grey(ff);
  // The direction of the baseline in device coordinates, where y grows downwards: at 90 degrees it
  // is (0, -1).
  double ux = std::cos(ff->angle), uy = -std::sin(ff->angle);
  double pen = 0;
  for (int i = 0; i < count; ++i) {
    int adv = char_advance(f, text[i]);
    // Has to follow char_advance(), which may have left the shared face without its rotation.
    set_size(ff, true);
    FT_Int32 flags = FT_LOAD_RENDER | (blend ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
    if (!FT_Load_Char(ff->face, text[i], flags)) {
      FT_GlyphSlot g = ff->face->glyph;
      // Upright text moves on by the advance of the glyph as it is drawn
      // (hinted for black and white, which may differ from the extents).
      if (ff->angle == 0) adv = int((g->advance.x + 32) >> 6);
      FT_Bitmap& b = g->bitmap;
      int ox = int(std::lround(x + pen * ux)) + g->bitmap_left;
      // bitmap_top counts upwards from the baseline: with the baseline at 100 and a top of 11 the
      // first row is 89.
      int oy = int(std::lround(y + pen * uy)) - g->bitmap_top;
      for (unsigned r = 0; r < b.rows; ++r) {
        // Rows are stepped by the pitch, since they may be padded beyond the glyph's width.
        const unsigned char* row = b.buffer + ptrdiff_t(r) * b.pitch;
        for (unsigned c = 0; c < b.width; ++c) {
          // Black and white rows hold eight pixels to a byte, leftmost in the highest bit: column
          // 10 is bit 5 of byte 1. Both formats end up as coverage from 0 to 255.
          int cover = b.pixel_mode == FT_PIXEL_MODE_MONO ? (((row[c >> 3] >> (7 - (c & 7))) & 1) ? 255 : 0) : row[c];
          int level = blend ? shade_level(cover) : 0;
          if (blend ? level == 0 : cover < 128) continue;
          int px = ox + int(c), py = oy + int(r);
          if (!blend || level == 16) {
            plot(t, px, py, ink_pixel, R2_COPYPEN);
            continue;
          }
          // A partial shade mixes with the pixel below it, so it is read and written directly in
          // bitmap coordinates. That bypasses plot(), and the clip is tested here instead; right
          // and bottom edges are exclusive, and an empty clip list lets nothing through.
          int bx = px + t.ox, by = py + t.oy;
          bool inside = false;
          for (const RECT& rc : t.clip) inside = inside || (bx >= rc.left && bx < rc.right && by >= rc.top && by < rc.bottom);
          if (!inside) continue;
          COLORREF under = pixel_to_colour(bpp, t.bmp->get(bx, by), t.bmp);
          COLORREF out = RGB(shade(GetRValue(ink), GetRValue(under), level), shade(GetGValue(ink), GetGValue(under), level),
                             shade(GetBValue(ink), GetBValue(under), level));
          t.bmp->set(bx, by, colour_to_pixel(dc, bpp, out));
        }
      }
    }
    pen += adv;
  }
  // Leaves the shared face unrotated for users that do not go through set_size().
  FT_Set_Transform(ff->face, nullptr, nullptr);
}

}  // namespace host::soft::detail

namespace host {

using namespace soft::detail;

namespace {

Dc* dc_of(HDC h) { return find_as<Dc>(h, Kind::dc); }

// Bytes 0x80 to 0x9F go through the table (0x80 becomes U+20AC); the others keep their value, as
// do the table's unassigned places such as 0x81. Exactly n bytes are read, and a zero among them
// does not end the text.
std::u32string from_ansi(const char* s, int n) {
  static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::u32string out;
  for (int i = 0; i < n; ++i) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and miss
    // the table.
    unsigned char c = static_cast<unsigned char>(s[i]);
    out.push_back(c >= 0x80 && c < 0xA0 ? high[c - 0x80] : char32_t(c));
  }
  return out;
}

}  // namespace

// For OpenGL's glyph lists (gl_outlines.cpp): a font's FreeType face, and a
// character of the ANSI code page.
void* soft::detail::outline_face(Font* f) {
  FontFace* ff = f ? realise(f) : nullptr;
  // The face still belongs to open_face()'s cache and may be null. Its size is the last one set by
  // any font that shares it, so the caller has to set its own.
  return ff ? static_cast<void*>(ff->face) : nullptr;
}
char32_t soft::detail::ansi_char(unsigned char c) {
  const char s[1] = {static_cast<char>(c)};
  // from_ansi() gives one character for each byte, so element 0 exists.
  return from_ansi(s, 1)[0];
}

namespace {

// Joins surrogate pairs: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The check
// against n keeps a high surrogate at the end from reading past the text; an unpaired one is kept
// as it stands.
std::u32string from_utf16(const WCHAR* s, int n) {
  std::u32string out;
  for (int i = 0; i < n; ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

std::string to_ansi(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) out.push_back(c < 256 ? char(c) : '?');
  return out;
}

// The sum of the whole-pixel advances, without kerning; 0 for empty text.
int run_width(Font* f, const std::u32string& s) {
  int w = 0;
  for (char32_t c : s) w += char_advance(f, c);
  return w;
}

// Text in a metafile: an extended text record without options.
void record_text(Dc* dc, int x, int y, const std::string& bytes) {
  // The order is y before x, then the byte count and a zero for no options.
  std::vector<uint16_t> w{uint16_t(y), uint16_t(x), uint16_t(bytes.size()), 0};
  // Two characters to a word, the first in the low byte, an odd last one padded with zero: "abc"
  // gives 0x6261, 0x0063. The uint8_t casts keep bytes above 0x7F from spreading their sign into
  // the other half.
  for (size_t i = 0; i < bytes.size(); i += 2)
    w.push_back(uint16_t(uint8_t(bytes[i]) | (i + 1 < bytes.size() ? uint8_t(bytes[i + 1]) << 8 : 0)));
  meta_record_words(dc, 0x0A32, w);
}

// Common end of TextOutA, TextOutW and draw_text(). It moves the reference point along and across
// the baseline to where the text starts, fills the background cell, then draws the glyphs.
BOOL text_out(HDC h, int x, int y, const std::u32string& s) {
  Dc* dc = dc_of(h);
  if (!dc) return FALSE;
  // Recorded with its logical coordinates, before any font is needed.
  if (dc->type == Dc::meta) {
    record_text(dc, x, y, to_ansi(s));
    return TRUE;
  }
  Font* f = dc_font(dc);
  TextMetrics tm;
  if (!f || !font_metrics(f, &tm)) return FALSE;
  UINT align = dc->s.align;
  if (align & TA_UPDATECP) x = dc->s.pos.x, y = dc->s.pos.y;
  POINT p = lp_to_dp(dc, x, y);
  int width = run_width(f, s);
  double angle = f->log.lfEscapement / 10.0 * M_PI / 180.0;
  // u runs along the text and v from the baseline towards the top of the cell, both in device
  // coordinates; upright text has u = (1, 0) and v = (0, -1).
  double ux = std::cos(angle), uy = -std::sin(angle), vx = -std::sin(angle), vy = -std::cos(angle);
  double sx = p.x, sy = p.y;
  // TA_CENTER contains the TA_RIGHT bit, so it is compared as a whole and first; otherwise centred
  // text would be set flush right. TA_BASELINE contains TA_BOTTOM in the same way.
  if ((align & TA_CENTER) == TA_CENTER) sx -= width / 2.0 * ux, sy -= width / 2.0 * uy;
  else if (align & TA_RIGHT) sx -= width * ux, sy -= width * uy;
  // The reference point's line: top of the cell, baseline or bottom.
  if ((align & TA_BASELINE) == TA_BASELINE) {
  } else if (align & TA_BOTTOM) {
    // Up by the descent from the bottom of the cell, or below, down by the ascent from its top.
    // With ascent 13 and descent 3, y = 100 puts the baseline at 97 for bottom and 113 for top
    // alignment.
    sx += tm.descent * vx, sy += tm.descent * vy;
  } else {
    sx -= tm.ascent * vx, sy -= tm.ascent * vy;
  }
  if (dc->s.bk_mode == OPAQUE && width > 0) {
    Target t;
    if (target_of(dc, &t)) {
      uint32_t bk = colour_to_pixel(dc, t.bmp->bpp, dc->s.bk);
      if (angle == 0) {
        int top = int(std::lround(sy)) - tm.ascent, left = int(std::lround(sx));
        for (int yy = top; yy < top + tm.height; ++yy) fill_span(t, left, left + width, yy, bk, R2_COPYPEN);
      } else {
        // The rotated cell, sampled at pixel centres.
        double cx[4] = {sx + tm.ascent * vx, sx + tm.ascent * vx + width * ux, sx - tm.descent * vx + width * ux, sx - tm.descent * vx};
        double cy[4] = {sy + tm.ascent * vy, sy + tm.ascent * vy + width * uy, sy - tm.descent * vy + width * uy, sy - tm.descent * vy};
        double minx = *std::min_element(cx, cx + 4), maxx = *std::max_element(cx, cx + 4);
        double miny = *std::min_element(cy, cy + 4), maxy = *std::max_element(cy, cy + 4);
        for (int yy = int(std::floor(miny)); yy <= int(std::ceil(maxy)); ++yy)
          for (int xx = int(std::floor(minx)); xx <= int(std::ceil(maxx)); ++xx) {
            // The pixel's position along and above the baseline. The range for b takes in the top
            // row and leaves out the one at -descent, so ascent 13 and descent 3 give 16 rows, as
            // in the upright case.
            double a = (xx - sx) * ux + (yy - sy) * uy, b = (xx - sx) * vx + (yy - sy) * vy;
            if (a >= 0 && a < width && b <= tm.ascent && b > -tm.descent) plot(t, xx, yy, bk, R2_COPYPEN);
          }
      }
    }
  }
  // After the background, which would cover the glyphs, and whose pixels the shades blend with.
  draw_text_run(dc, f, int(std::lround(sx)), int(std::lround(sy)), s.data(), int(s.size()));
  if (align & TA_UPDATECP) dc->s.pos.x += (align & TA_RIGHT) ? -width : width;
  return TRUE;
}

// Empty text succeeds with width 0 and the full cell height. A metafile has no font metrics here
// and fails.
BOOL text_extent(HDC h, const std::u32string& s, SIZE* size) {
  Dc* dc = dc_of(h);
  if (!dc || !size || dc->type == Dc::meta) return FALSE;
  Font* f = dc_font(dc);
  TextMetrics tm;
  if (!f || !font_metrics(f, &tm)) return FALSE;
  *size = {run_width(f, s), tm.height};
  return TRUE;
}

// One body for TEXTMETRICA and TEXTMETRICW, whose members have the same names. The structure is
// cleared first, so members not set below are 0.
template <class TM>
BOOL text_metrics(HDC h, TM* out) {
  Dc* dc = dc_of(h);
  if (!dc || !out || dc->type == Dc::meta) return FALSE;
  Font* f = dc_font(dc);
  TextMetrics tm;
  if (!f || !font_metrics(f, &tm)) return FALSE;
  *out = TM{};
  out->tmHeight = tm.height;
  out->tmAscent = tm.ascent;
  out->tmDescent = tm.descent;
  out->tmInternalLeading = tm.internal;
  out->tmExternalLeading = tm.external;
  out->tmAveCharWidth = tm.ave;
  out->tmMaxCharWidth = tm.max;
  out->tmWeight = tm.weight;
  out->tmDigitizedAspectX = 96;
  out->tmDigitizedAspectY = 96;
  out->tmFirstChar = 32;
  out->tmLastChar = 255;
  out->tmDefaultChar = 31;
  out->tmBreakChar = 32;
  out->tmItalic = f->log.lfItalic ? 255 : 0;
  out->tmUnderlined = f->log.lfUnderline ? 255 : 0;
  out->tmStruckOut = f->log.lfStrikeOut ? 255 : 0;
  // The fixed-pitch bit is set for variable pitch, as Win32 has it.
  out->tmPitchAndFamily = BYTE(TMPF_TRUETYPE | TMPF_VECTOR | (tm.fixed ? 0 : TMPF_FIXED_PITCH) | f->face->family);
  out->tmCharSet = f->log.lfCharSet;
  return TRUE;
}

// Prepares the text, splits it into lines, and either measures them or hands each to text_out().
// The result is the height of all lines, or 0 on failure. The string is taken by value because it
// is edited on the way.
int draw_text(HDC h, std::u32string s, RECT* r, UINT format) {
  Dc* dc = dc_of(h);
  if (!dc || !r) return 0;
  if (!(format & DT_NOPREFIX)) {
    std::u32string t;
    for (size_t i = 0; i < s.size(); ++i) {
      // "&File" becomes "File" and "A && B" becomes "A & B"; a single mark at the end is dropped.
      if (s[i] == '&') {
        if (i + 1 < s.size() && s[i + 1] == '&') t.push_back('&'), ++i;
        continue;
      }
      t.push_back(s[i]);
    }
    s = t;
  }
  Font* f = dc_font(dc);
  TextMetrics tm;
  if (!f || !font_metrics(f, &tm)) return 0;
  int width = r->right - r->left;
  std::vector<std::u32string> lines;
  if (format & DT_SINGLELINE) {
    for (char32_t& c : s)
      if (c == '\n' || c == '\r') c = ' ';
    lines.push_back(s);
  } else {
    std::u32string cur;
    // Runs one step past the end so that the last line is stored as well. Empty text therefore
    // gives one empty line, and a final line feed adds one.
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i == s.size() || s[i] == '\n') {
        if (!cur.empty() && cur.back() == '\r') cur.pop_back();
        if (format & DT_WORDBREAK) {
          // Break at blanks where the line would leave the rectangle.
          std::u32string line;
          size_t start = 0;
          // The <= lets an empty line through once, so it keeps its place and height.
          while (start <= cur.size()) {
            size_t end = cur.find(' ', start);
            std::u32string word = cur.substr(start, end == std::u32string::npos ? std::u32string::npos : end - start);
            std::u32string trial = line.empty() ? word : line + U" " + word;
            // With characters 10 wide and a width of 50, "aa bb cc" gives "aa bb", which fits
            // exactly, and "cc". A word wider than the rectangle is not split: on an empty line it
            // is accepted whole.
            if (!line.empty() && run_width(f, trial) > width) {
              lines.push_back(line);
              line = word;
            } else {
              line = trial;
            }
            if (end == std::u32string::npos) break;
            start = end + 1;
          }
          lines.push_back(line);
        } else {
          lines.push_back(cur);
        }
        cur.clear();
      } else {
        cur.push_back(s[i]);
      }
    }
  }
  int line_h = tm.height, total = line_h * int(lines.size()), widest = 0;
  for (const auto& l : lines) widest = std::max(widest, run_width(f, l));
  // Measuring draws nothing and moves only the right and bottom edges.
  if (format & DT_CALCRECT) {
    r->right = r->left + widest;
    r->bottom = r->top + total;
    return total;
  }
  int y = r->top;
  // Vertical placement applies to single lines alone: a line of 16 in a height of 40 starts 12
  // below the top.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = r->top + (r->bottom - r->top - line_h) / 2;
    else if (format & DT_BOTTOM) y = r->bottom - line_h;
  }
  // text_out() takes its alignment from the DC. The x and y computed here are top left corners, so
  // the caller's alignment is put aside: TA_RIGHT would shift each line again, and TA_UPDATECP
  // would ignore the coordinates.
  UINT saved = dc->s.align;
  dc->s.align = TA_LEFT | TA_TOP;
  for (const auto& l : lines) {
    int w = run_width(f, l), x = r->left;
    if (format & DT_CENTER) x = r->left + (width - w) / 2;
    else if (format & DT_RIGHT) x = r->right - w;
    text_out(h, x, y, l);
    y += line_h;
  }
  dc->s.align = saved;
  return total;
}

}  // namespace

// Stores the description only; the face is looked up when the font is first measured or drawn.
HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  Font* f = new (std::nothrow) Font;
  if (!f) return nullptr;
  f->log = *lf;
  // The caller's array may be full without a terminator.
  f->log.lfFaceName[LF_FACESIZE - 1] = 0;
  return reinterpret_cast<HFONT>(add_object(f));
}

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  LOGFONTW w;
  // Both structures have the same layout up to the face name, so that part is copied as bytes and
  // only the name is converted.
  std::memcpy(&w, lf, offsetof(LOGFONTA, lfFaceName));
  // strnlen, because a name of LF_FACESIZE characters need not be terminated.
  std::u32string face = from_ansi(lf->lfFaceName, int(strnlen(lf->lfFaceName, LF_FACESIZE)));
  for (int i = 0; i < LF_FACESIZE; ++i) w.lfFaceName[i] = i < int(face.size()) ? WCHAR(face[size_t(i)]) : 0;
  w.lfFaceName[LF_FACESIZE - 1] = 0;
  return CreateFontIndirectW(&w);
}

// The count is exact and a negative one is refused, unlike in DrawTextA, where it means up to the
// terminator.
BOOL TextOutA(HDC h, int x, int y, const char* text, int count) {
  if (!text || count < 0) return FALSE;
  return text_out(h, x, y, from_ansi(text, count));
}

BOOL TextOutW(HDC h, int x, int y, const WCHAR* text, int count) {
  if (!text || count < 0) return FALSE;
  return text_out(h, x, y, from_utf16(text, count));
}

BOOL GetTextMetricsA(HDC h, TEXTMETRICA* tm) { return text_metrics(h, tm); }
BOOL GetTextMetricsW(HDC h, TEXTMETRICW* tm) { return text_metrics(h, tm); }

BOOL GetTextExtentPoint32A(HDC h, const char* text, int count, SIZE* size) {
  if (!text || count < 0) return FALSE;
  return text_extent(h, from_ansi(text, count), size);
}

BOOL GetTextExtentPoint32W(HDC h, const WCHAR* text, int count, SIZE* size) {
  if (!text || count < 0) return FALSE;
  return text_extent(h, from_utf16(text, count), size);
}

// Gives the name the font was created with, not the face that was found for it, and "Arial" when
// that name is empty.
int GetTextFaceA(HDC h, int size, char* face) {
  Dc* dc = dc_of(h);
  Font* f = dc ? dc_font(dc) : nullptr;
  if (!f) return 0;
  std::string name;
  for (int i = 0; i < LF_FACESIZE && f->log.lfFaceName[i]; ++i)
    name.push_back(f->log.lfFaceName[i] < 256 ? char(f->log.lfFaceName[i]) : '?');
  if (name.empty()) name = "Arial";
  // Without a buffer the result is the size needed, terminator included: 6 for "Arial". With one
  // it is the characters copied without the terminator: a size of 4 gives "Ari" and 3.
  if (!face) return int(name.size()) + 1;
  if (size <= 0) return 0;
  int n = std::min<int>(int(name.size()), size - 1);
  std::memcpy(face, name.data(), size_t(n));
  face[n] = 0;
  return n;
}

int DrawTextA(HDC h, const char* text, int count, RECT* r, UINT format) {
  if (!text) return 0;
  if (count < 0) count = int(std::strlen(text));
  return draw_text(h, from_ansi(text, count), r, format);
}

int DrawTextW(HDC h, const WCHAR* text, int count, RECT* r, UINT format) {
  if (!text) return 0;
  // A negative count means that the text is terminated; its length is counted in UTF-16 units, as
  // from_utf16() expects.
  if (count < 0) {
    count = 0;
    while (text[count]) ++count;
  }
  return draw_text(h, from_utf16(text, count), r, format);
}

}  // namespace host
