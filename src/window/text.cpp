// Window text in system fonts: qqwfnt makes the font from a face name,
// height and angle and returns the advance widths of the library's
// character codes; qqwcha and qqwcha2 draw one character, qqwcln measures
// one. Codes become bytes by the character set (ISO 8859-1, -2, -3 or
// Unicode) or by the code mapping of the BDF fonts.
#include <cmath>
#include <cstring>

#include "fonts/char_map.h"
#include "frame/portable_math.h"
#include "tordll.h"
#include "window/gl.h"
#include "window/window.h"

namespace tor::window {

namespace {

// One pair of a Unicode code point and the byte that stands for it in an 8-bit set; to_iso
// searches arrays of these from front to back, so a code point's first entry wins.
struct CodeByte {
  uint16_t code_point;
  uint8_t byte;
};

// Code points above 0x9F and their bytes in ISO 8859-2 and ISO 8859-3.
const CodeByte kIso8859_2[] = {
    {0xA0, 160}, {0xA4, 164}, {0xA7, 167}, {0xA8, 168}, {0xAD, 173}, {0xB0, 176}, {0xB4, 180}, {0xB8, 184},
    {0xC1, 193}, {0xC2, 194}, {0xC4, 196}, {0xC7, 199}, {0xC9, 201}, {0xCB, 203}, {0xCD, 205}, {0xCE, 206},
    {0xD3, 211}, {0xD4, 212}, {0xD6, 214}, {0xD7, 215}, {0xDA, 218}, {0xDC, 220}, {0xDD, 221}, {0xDF, 223},
    {0xE1, 225}, {0xE2, 226}, {0xE4, 228}, {0xE7, 231}, {0xE9, 233}, {0xEB, 235}, {0xED, 237}, {0xEE, 238},
    {0xF3, 243}, {0xF4, 244}, {0xF6, 246}, {0xF7, 247}, {0xFA, 250}, {0xFC, 252}, {0xFD, 253}, {0x102, 195},
    {0x103, 227}, {0x104, 161}, {0x105, 177}, {0x106, 198}, {0x107, 230}, {0x10C, 200}, {0x10D, 232}, {0x10E, 207},
    {0x10F, 239}, {0x110, 208}, {0x111, 240}, {0x118, 202}, {0x119, 234}, {0x11A, 204}, {0x11B, 236}, {0x139, 197},
    {0x13A, 229}, {0x13D, 165}, {0x13E, 181}, {0x141, 163}, {0x142, 179}, {0x143, 209}, {0x144, 241}, {0x147, 210},
    {0x148, 242}, {0x150, 213}, {0x151, 245}, {0x154, 192}, {0x155, 224}, {0x158, 216}, {0x159, 248}, {0x15A, 166},
    {0x15B, 182}, {0x15E, 170}, {0x15F, 186}, {0x160, 169}, {0x161, 185}, {0x162, 222}, {0x163, 254}, {0x164, 171},
    {0x165, 187}, {0x16E, 217}, {0x16F, 249}, {0x170, 219}, {0x171, 251}, {0x179, 172}, {0x17A, 188}, {0x17B, 175},
    {0x17C, 191}, {0x17D, 174}, {0x17E, 190}, {0x2C7, 183}, {0x2D8, 162}, {0x2D9, 255}, {0x2DB, 178}, {0x2DD, 189},
};
const CodeByte kIso8859_3[] = {
    {0xA0, 160}, {0xA3, 163}, {0xA4, 164}, {0xA7, 167}, {0xA8, 168}, {0xAD, 173}, {0xB0, 176}, {0xB2, 178},
    {0xB3, 179}, {0xB4, 180}, {0xB5, 181}, {0xB7, 183}, {0xB8, 184}, {0xBD, 189}, {0xC0, 192}, {0xC1, 193},
    {0xC2, 194}, {0xC4, 196}, {0xC7, 199}, {0xC8, 200}, {0xC9, 201}, {0xCA, 202}, {0xCB, 203}, {0xCC, 204},
    {0xCD, 205}, {0xCE, 206}, {0xCF, 207}, {0xD1, 209}, {0xD2, 210}, {0xD3, 211}, {0xD4, 212}, {0xD6, 214},
    {0xD7, 215}, {0xD9, 217}, {0xDA, 218}, {0xDB, 219}, {0xDC, 220}, {0xDF, 223}, {0xE0, 224}, {0xE1, 225},
    {0xE2, 226}, {0xE4, 228}, {0xE7, 231}, {0xE8, 232}, {0xE9, 233}, {0xEA, 234}, {0xEB, 235}, {0xEC, 236},
    {0xED, 237}, {0xEE, 238}, {0xEF, 239}, {0xF1, 241}, {0xF2, 242}, {0xF3, 243}, {0xF4, 244}, {0xF6, 246},
    {0xF7, 247}, {0xF9, 249}, {0xFA, 250}, {0xFB, 251}, {0xFC, 252}, {0x108, 198}, {0x109, 230}, {0x10A, 197},
    {0x10B, 229}, {0x11C, 216}, {0x11D, 248}, {0x11E, 171}, {0x11F, 187}, {0x120, 213}, {0x121, 245}, {0x124, 166},
    {0x125, 182}, {0x126, 161}, {0x127, 177}, {0x130, 169}, {0x131, 185}, {0x134, 172}, {0x135, 188}, {0x15C, 222},
    {0x15D, 254}, {0x15E, 170}, {0x15F, 186}, {0x16C, 221}, {0x16D, 253}, {0x17B, 175}, {0x17C, 191}, {0x2D8, 162},
    {0x2D9, 255},
};

// Code points below 0xA0 pass unchanged because the tables start there. A code point without an
// entry becomes 32, a blank: 0x141 gives 163 from the ISO 8859-2 table but 32 from the ISO 8859-3
// one.
int to_iso(const CodeByte* table, size_t n, int32_t cp) {
  if (cp < 0xA0) return cp;
  for (size_t i = 0; i < n; ++i)
    if (table[i].code_point == cp) return table[i].byte;
  return 32;
}

// Byte (or, for Unicode, code point) of a character code by character set.
int32_t charset_mapping(int32_t c, int32_t s) {
  // Codes up to 126 are the same in every set, so only the higher ones go through map_char_code.
  // Each set has its own highest code; anything above it, or an unlisted set number, gives a blank
  // (32).
  if (c <= 126) return c;
  if (s == 0 || s == 1) return c <= 190 ? map_char_code(c, false, kCharMapExtended) : 32;
  if (s == 2) {
    if (c > 240) return 32;
    // Letters ISO 8859-2 lacks are drawn as their look-alikes.
    const int32_t from[6] = {169, 172, 174, 177, 187, 188}, to[6] = {202, 219, 234, 251, 208, 240};
    // These results are already ISO 8859-2 bytes and must skip to_iso: code 169 returns 202, the
    // byte the table lists for 0x118.
    for (int i = 0; i < 6; ++i)
      if (c == from[i]) return to[i];
    return to_iso(kIso8859_2, sizeof kIso8859_2 / sizeof kIso8859_2[0], map_char_code(c, false, kCharMapExtended));
  }
  if (s == 3) {
    if (c > 262) return 32;
    return to_iso(kIso8859_3, sizeof kIso8859_3 / sizeof kIso8859_3[0], map_char_code(c, false, kCharMapExtended));
  }
  // The result here is the code point itself and may exceed 255, unlike the results for sets 2 and
  // 3.
  if (s == 11) return c <= 264 ? map_char_code(c, false, kCharMapExtended) : 32;
  return 32;
}

// Independent of the character set that qqwfnt stored; the caller's flag is handed on to
// map_char_code instead.
int32_t code_mapping(int32_t c, bool identity) { return map_char_code(c, identity, kCharMapLatin1); }

bool contains(const char* s, const char* part) { return std::strstr(s, part) != nullptr; }

// Draws character m at (x, y): one byte, or one 16-bit character above 255.
void draw_char(WindowRecord* w, int32_t m, int32_t x, int32_t y) {
  // The font's leading is taken off along the rotated vertical, so that slanted text shifts with
  // its own slant. With an angle of 30 degrees and an offset of 10, (100, 100) becomes (95, 92),
  // since 5.0 and 8.66 are truncated.
  const double a = w->font_angle * 3.1415927 / 180.0;
  const int32_t d = w->text_offset;
  const int32_t px = x - static_cast<int32_t>(d * portable_sin(a)), py = y - static_cast<int32_t>(d * portable_cos(a));
  // A single byte cannot hold these: 352 cut to 8 bits would be drawn as character 96.
  if (m >= 256) {
    const host::WCHAR ch = static_cast<host::WCHAR>(m);
    host::TextOutW(w->dc, px, py, &ch, 1);
  } else {
    const char ch = static_cast<char>(m);
    host::TextOutA(w->dc, px, py, &ch, 1);
  }
}

// Metrics come from the drawing context, or, while a metafile is written
// (whose context measures nothing), from a screen context with the font.
struct MetricsContext {
  host::HDC dc;
  host::HDC screen = nullptr;
  host::HGDIOBJ old = nullptr;
  // Without a metafile the drawing context is used as it is, already holding the font. If no
  // screen context can be had, dc also stays the drawing context and the destructor has nothing to
  // undo.
  MetricsContext(host::HDC drawing, host::HFONT font) : dc(drawing) {
    if (!g_metafile_active) return;
    screen = host::GetDC(nullptr);
    if (!screen) return;
    dc = screen;
    if (font) old = host::SelectObject(screen, font);
  }
  ~MetricsContext() {
    if (!screen) return;
    // The font must leave the screen context before that is released, because GDI does not delete
    // a font that is still selected somewhere and qqwfnt deletes the old one later.
    if (old) host::SelectObject(screen, old);
    host::ReleaseDC(nullptr, screen);
  }
};

}  // namespace

}  // namespace tor::window

using namespace tor;
using namespace tor::window;

TORAPI int TORCALL qqwfnt(const char* name, int height, int angle, int* widths, int* charset) {
  DeviceState* d = g_device;
  // Under OpenGL gl_font takes the whole request and its result is returned; while
  // gl_font_pending() holds, the GDI path below runs instead.
  if (d && d->window && d->opengl && !gl_font_pending()) return gl_font(name, height, angle, widths, charset);
  if (!charset) return 0;
  // The argument carries the character set in and the status out, so it is read before being
  // overwritten. It holds 1 through every early return below and becomes 0 only at the end.
  const int32_t s = *charset;
  *charset = 1;
  if (!d || !d->window || !name || !d->window->dc) return 0;
  WindowRecord* w = d->window;
  d->charset = s;
  w->font_angle = angle;
  w->font_height = height;
  host::LOGFONTA lf{};
  lf.lfHeight = height;
  // Tenths of a degree; an angle whose tenths exceed 32 bits is the same
  // direction a whole number of turns nearer to 0.
  lf.lfEscapement = angle > 214748364 || angle < -214748364 ? 10 * (angle % 360) : 10 * angle;
  // Style comes from case-sensitive words in the name. "Times New Roman Bold" thus asks for face
  // "Times" with bold weight, while a name outside the three families below is passed on whole.
  lf.lfWeight = contains(name, "Bold") ? host::FW_BOLD : host::FW_DONTCARE;
  lf.lfItalic = contains(name, "Italic") ? 1 : 0;
  lf.lfQuality = host::ANTIALIASED_QUALITY;
  const char* face = name;
  if (contains(name, "Arial") && !contains(name, "Unicode")) face = "Arial";
  else if (contains(name, "Courier")) face = "Courier";
  else if (contains(name, "Times")) face = "Times";
  // The structure was zeroed, so stopping one short of the field's size keeps the name terminated;
  // longer names are cut.
  std::strncpy(lf.lfFaceName, face, host::LF_FACESIZE - 1);
  host::HFONT font = host::CreateFontIndirectA(&lf);
  if (!font) return 0;
  host::HGDIOBJ replaced = host::SelectObject(w->dc, font);
  // Every slot's context gets the font before the old one is deleted.
  for (WindowSlot& sl : w->slots)
    if (sl.open && sl.memory_dc && sl.memory_dc != w->dc) host::SelectObject(sl.memory_dc, font);
  // The first call keeps the font that was there before any of ours, which is not ours to delete.
  // Later calls delete the font made by the previous call.
  if (!w->font_flag)
    w->displaced_font = replaced;
  else if (w->font)
    host::DeleteObject(w->font);
  w->font = font;
  // Otherwise each character would fill its cell with the background colour and cover what was
  // drawn beneath.
  host::SetBkMode(w->dc, host::TRANSPARENT);
  w->font_flag = 1;
  MetricsContext mc(w->dc, font);
  host::TEXTMETRICA tm{};
  host::GetTextMetricsA(mc.dc, &tm);
  // draw_char subtracts this from the position, so it must be renewed with each font.
  w->text_offset = tm.tmInternalLeading + tm.tmExternalLeading;
  if (widths) {
    // The caller's array needs 233 entries: widths[0] belongs to code 32 and widths[232] to code
    // 264. Values are tenths of a pixel, so an advance of 7 pixels is stored as 70.
    for (int c = 32; c <= 264; ++c) {
      const int32_t m = d->font_option >= 95 ? code_mapping(c, s != 0) : charset_mapping(c, s);
      const char ch = static_cast<char>(m & 255);
      host::SIZE size{0, 0};
      host::GetTextExtentPoint32A(mc.dc, &ch, 1, &size);
      widths[c - 32] = static_cast<int16_t>(static_cast<int32_t>(size.cx * 10.0));
    }
  }
  *charset = 0;
  return 0;
}

TORAPI int TORCALL qqwcha(int code, int x, int y, int unused) {
  (void)unused;
  DeviceState* d = g_device;
  if (!d || !d->window || !d->window->dc) return 0;
  // Uses the set stored by the last qqwfnt call. The mask keeps the value below 256, so draw_char
  // takes its one-byte branch.
  draw_char(d->window, charset_mapping(code, d->charset) & 255, x, y);
  return 0;
}

TORAPI int TORCALL qqwcha2(int code, int x, int y, int identity, int unused) {
  (void)unused;
  DeviceState* d = g_device;
  // Tested before the drawing context, which the OpenGL branch does not require.
  if (d && d->window && d->opengl) {
    gl_char(d, code_mapping(code, identity != 0), x, y);
    return 0;
  }
  if (!d || !d->window || !d->window->dc) return 0;
  draw_char(d->window, code_mapping(code, identity != 0), x, y);
  return 0;
}

// The width is in tenths of a pixel, as in qqwfnt, and stays 0 when there is no window or drawing
// context.
TORAPI int TORCALL qqwcln(int code, int identity, int* width) {
  DeviceState* d = g_device;
  if (!width) return 0;
  *width = 0;
  if (!d || !d->window || !d->window->dc) return 0;
  MetricsContext mc(d->window->dc, d->window->font);
  host::HDC dc = mc.dc;
  const int32_t m = code_mapping(code, identity != 0);
  host::TEXTMETRICA tm{};
  host::GetTextMetricsA(dc, &tm);
  host::SIZE size{0, 0};
  // The same split at 256 as in draw_char, so the character measured is the one qqwcha2 draws
  // through GDI.
  if (m >= 256) {
    const host::WCHAR ch = static_cast<host::WCHAR>(m);
    host::GetTextExtentPoint32W(dc, &ch, 1, &size);
  } else {
    const char ch = static_cast<char>(m);
    host::GetTextExtentPoint32A(dc, &ch, 1, &size);
  }
  *width = size.cx * 10;
  return 0;
}
