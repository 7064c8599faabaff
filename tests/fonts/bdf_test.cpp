// BDF fonts: slot and directory selection, the cache, widths through the
// character tables, glyph pixels at angles and clips, damaged files, and the
// twelve fonts the library ships.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fonts/bdf_font.h"
#include "frame/device_state.h"
#include "tordll.h"

#ifdef _WIN32
#include <direct.h>
// The result is ignored by the callers, so a directory left from an earlier run is fine.
#define make_dir(p) _mkdir(p)
#else
#include <sys/stat.h>
#define make_dir(p) mkdir(p, 0755)
#endif

namespace {

// One entry per code, 264 - 32 + 1 = 233, indexed by code - 32.
constexpr int kWidths = 233;  // codes 32 to 264

void set_env(const char* name, const char* value) {
#ifdef _WIN32
  // On Windows an empty value removes the variable, which matches unsetenv below.
  _putenv_s(name, value ? value : "");
#else
  if (value) setenv(name, value, 1); else unsetenv(name);
#endif
}

// Forgets every loaded font and the device state, so that the next request
// reads its file again.
void reset_device() {
  tor::DeviceState* d = tor::g_device;
  if (!d) return;
  // The order matters: the fonts are reached through the device state and qqvfin runs while
  // g_device is still set, so the block itself is freed last and the pointer then cleared.
  for (int s = 0; s < tor::kBdfSlots; ++s)
    if (d->bdf_loaded[s]) tor::free_bdf_font(d->bdf_cache[s]);
  qqvfin();
  std::free(d);
  tor::g_device = nullptr;
}

// One glyph as it is written to the file: advance goes to DWIDTH, the box to BBX, and the rows are
// copied as they stand, so a test can supply rows that do not fit the box.
struct Glyph {
  int encoding;
  int advance;
  int w, h, x, y;
  std::vector<std::string> rows;
};

// A non-empty chars replaces the true glyph count on the CHARS line, which lets a test state a
// wrong one.
std::string bdf_text(const std::vector<Glyph>& glyphs, const std::string& chars = "") {
  std::string s = "STARTFONT 2.1\nFONT -test-font\nSIZE 10 72 72\nFONTBOUNDINGBOX 8 8 0 -2\n";
  s += "CHARS " + (chars.empty() ? std::to_string(glyphs.size()) : chars) + "\n";
  for (const Glyph& g : glyphs) {
    s += "STARTCHAR g\nENCODING " + std::to_string(g.encoding) + "\nSWIDTH 500 0\nDWIDTH " +
         std::to_string(g.advance) + " 0\nBBX " + std::to_string(g.w) + " " + std::to_string(g.h) + " " +
         std::to_string(g.x) + " " + std::to_string(g.y) + "\nBITMAP\n";
    for (const auto& r : g.rows) s += r + "\n";
    s += "ENDCHAR\n";
  }
  return s + "ENDFONT\n";
}

void write_text(const std::string& path, const std::string& text) {
  // Binary mode keeps line ends exactly as given, which the CRLF and CR cases depend on.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// dir/fonts/<file>.bdf
std::string font_file(const std::string& dir, const char* file) {
  make_dir(dir.c_str());
  make_dir((dir + "/fonts").c_str());
  return dir + "/fonts/" + file + ".bdf";
}

// The index is the slot number: 0 to 3 belong to family 1, 4 to 7 to family 2 and 8 to 11 to
// family 3.
const char* const kFiles[12] = {"complx10", "complx12", "complx14", "complx18", "simplx8", "simplx10",
                                "simplx12", "simplx14", "helve10",  "helve12",  "helve14",  "helve18"};

// Twelve fonts whose 'A' is as wide as its slot number + 1 (+ `extra`).
void write_slot_fonts(const std::string& dir, int extra) {
  // Widths are reported as ten times the advance, so slot 0 gives 10, or 1010 with an extra of
  // 100.
  for (int s = 0; s < 12; ++s)
    write_text(font_file(dir, kFiles[s]), bdf_text({{65, s + 1 + extra, 1, 1, 0, 0, {"80"}}}));
}

// The starting values are ones the tests never expect from a load, so an untouched status or width
// shows. A code passed to width must lie in 32 to 264.
struct Selected {
  int status = -9;
  std::vector<int> widths = std::vector<int>(kWidths, -1);
  int width(int code) const { return widths[size_t(code - 32)]; }
};

Selected select(const char* dir, int family, int size) {
  Selected r;
  // A null directory becomes flag 0, which asks for the installation directory.
  int flag = dir ? 1 : 0;
  qqbdf1n(dir ? dir : "", &flag, &family, &size, r.widths.data(), &r.status);
  return r;
}

// Clears TORVEK and the cached fonts on both sides of a test, so neither the caller's environment
// nor an earlier test decides which file is read.
class BdfFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    set_env("TORVEK", nullptr);
    reset_device();
  }
  void TearDown() override {
    reset_device();
    set_env("TORVEK", nullptr);
  }
};

TEST_F(BdfFonts, FamilyAndSizeChooseTheSlot) {
  write_slot_fonts("slots", 0);
  // The smallest size not below the request is chosen, and the largest when none is big enough: in
  // family 1, 11 gives size 12, 17 and 99 give 18, and -5 gives 10.
  struct Case {
    int family, size, slot;
  } cases[] = {{1, 10, 0}, {1, -5, 0}, {1, 11, 1}, {1, 12, 1}, {1, 13, 2}, {1, 16, 2}, {1, 17, 3}, {1, 99, 3},
               {2, 8, 4},  {2, 9, 5},  {2, 10, 5}, {2, 11, 6}, {2, 12, 6}, {2, 13, 7}, {3, 10, 8}, {3, 11, 9},
               {3, 13, 10}, {3, 17, 11}};
  for (const Case& c : cases) {
    Selected r = select("slots", c.family, c.size);
    ASSERT_EQ(r.status, 0) << c.family << "/" << c.size;
    EXPECT_EQ(r.width('A'), 10 * (c.slot + 1)) << "family " << c.family << " size " << c.size;
  }
  for (int family : {0, 4, -1}) {
    Selected r = select("slots", family, 10);
    EXPECT_EQ(r.status, 1) << "family " << family << " selects no slot";
    EXPECT_EQ(r.width('A'), -1) << "widths are left alone";
  }
}

TEST_F(BdfFonts, DirectoryFromFlagOrInstallation) {
  write_slot_fonts("given", 0);
  write_slot_fonts("installed", 100);
  EXPECT_EQ(select("given", 1, 10).width('A'), 10);
  // Slot 0 is cached by now. Without the reset the next request would be answered from memory and
  // never look at the environment.
  reset_device();
  set_env("TORVEK", "installed");
  EXPECT_EQ(select("given", 1, 10).width('A'), 1010) << "the environment replaces the given directory";
  reset_device();
  EXPECT_EQ(select(nullptr, 1, 10).width('A'), 1010) << "flag 0: the installation directory";
  reset_device();
  set_env("TORVEK", nullptr);
  Selected r = select("no such directory", 1, 10);
  EXPECT_EQ(r.status, 1);
  const std::string long_dir(300, 'd');
  EXPECT_EQ(select(long_dir.c_str(), 1, 10).status, 1) << "a path longer than 256 characters";
}

TEST_F(BdfFonts, LoadedSlotIsNotReadAgainAndAMissingOneIsRetried) {
  const std::string path = font_file("cache", "helve12");
  write_text(path, bdf_text({{65, 7, 1, 1, 0, 0, {"80"}}}));
  ASSERT_EQ(select("cache", 3, 12).width('A'), 70);
  // With the file gone, only the cache can still supply the width.
  std::remove(path.c_str());
  Selected again = select("cache", 3, 12);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.width('A'), 70) << "served from the cache";

  std::remove(font_file("cache", "helve14").c_str());  // from an earlier run
  // A failed load must not mark the slot as loaded, or the file written next would never be read.
  EXPECT_EQ(select("cache", 3, 14).status, 1) << "helve14 is missing";
  write_text(font_file("cache", "helve14"), bdf_text({{65, 9, 1, 1, 0, 0, {"80"}}}));
  Selected retried = select("cache", 3, 14);
  EXPECT_EQ(retried.status, 0);
  EXPECT_EQ(retried.width('A'), 90);
}

TEST_F(BdfFonts, WidthsFollowTheCharacterTables) {
  write_text(font_file("widths", "simplx10"),
             bdf_text({{196, 11, 1, 1, 0, 0, {"80"}},   // Ä: code 127
                       {196, 99, 1, 1, 0, 0, {"80"}},   // a later glyph of the same code point is not used
                       {321, 12, 1, 1, 0, 0, {"80"}},   // Ł: code 192
                       {169, 13, 1, 1, 0, 0, {"80"}},   // ©: code 264
                       {32, 4, 0, 0, 0, 0, {}},         // blank: codes 265 and up would map here
                       {66, 5, 1, 1, 0, 0, {"80"}}}));
  // Each expected width is ten times the advance of the mapped code point: code 127 maps to 196,
  // whose first glyph has advance 11, giving 110 and not the 990 of the second.
  Selected r = select("widths", 2, 10);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.width(127), 110);
  EXPECT_EQ(r.width(192), 120);
  EXPECT_EQ(r.width(264), 130);
  EXPECT_EQ(r.width(32), 40);
  EXPECT_EQ(r.width('B'), 50);
  EXPECT_EQ(r.width('C'), 0) << "no glyph: width 0";
  EXPECT_EQ(r.width(128), 0) << "Ö is missing";
}

// An indexed raster of 40 x 40 with colour index 5.
class GlyphPixels : public BdfFonts {
 protected:
  void SetUp() override {
    // The base part comes first because it resets the device, which would discard a raster made
    // before it.
    BdfFonts::SetUp();
    int w = 40, h = 40, status = 0;
    qqvini(100, 100, &w, &h, 1, &status);
    ASSERT_EQ(status, 0);
    qqvclr(5);
  }
  // Does not reset the device, so a second load in the same test needs reset_device and SetUp
  // before it, or the cached font answers instead.
  void load(const std::vector<Glyph>& glyphs) {
    write_text(font_file("pixels", "complx10"), bdf_text(glyphs));
    ASSERT_EQ(select("pixels", 1, 10).status, 0);
  }
  std::vector<std::pair<int, int>> draw(int code, int x, int y, int angle, int device = 101) {
    // Erases the previous character, so the result holds this call's pixels alone.
    qqvers();
    qqbdf2(&code, &x, &y, &angle, &device, 0);
    std::vector<std::pair<int, int>> set;
    // Rows are scanned on the outside, so expected lists must be sorted by y and then by x.
    for (int py = 0; py < 40; ++py)
      for (int px = 0; px < 40; ++px) {
        int v = -1;
        qqvrpx(px, py, &v);
        if (v != 0) set.push_back({px, py});
      }
    return set;
  }
  using Pixels = std::vector<std::pair<int, int>>;
};

TEST_F(GlyphPixels, HexRowsUpperCaseOnlyMostSignificantBitFirst) {
  // A0 is 1010 0000 in binary, which sets columns 0 and 2. The third glyph has its box bottom at
  // -1, so its three rows straddle the baseline.
  load({{65, 8, 8, 1, 0, 0, {"A0"}}, {66, 8, 8, 1, 0, 0, {"a0"}}, {67, 8, 2, 3, 0, -1, {"80", "40", "C0"}}});
  EXPECT_EQ(draw('A', 10, 20, 0), (Pixels{{10, 20}, {12, 20}}));
  EXPECT_TRUE(draw('B', 10, 20, 0).empty()) << "lower-case digits are skipped";
  // Three rows from gy = 1 down to -1: rows y - 1, y, y + 1 (the row below
  // the baseline stays apart from it).
  EXPECT_EQ(draw('C', 10, 20, 0), (Pixels{{10, 19}, {11, 20}, {10, 21}, {11, 21}}));
}

TEST_F(GlyphPixels, Angles) {
  load({{65, 8, 4, 1, 0, 0, {"10"}}});  // one pixel at (gx, gy) = (3, 0)
  EXPECT_EQ(draw('A', 10, 20, 0), (Pixels{{13, 20}}));
  // Positive angles turn counterclockwise while raster rows count downwards, so (3, 0) becomes (0,
  // 3) and lands on row 20 - 3 = 17.
  EXPECT_EQ(draw('A', 10, 20, 90), (Pixels{{10, 17}}));
  EXPECT_EQ(draw('A', 10, 20, -90), (Pixels{{10, 23}}));
  EXPECT_EQ(draw('A', 10, 20, 45), (Pixels{{12, 18}}));  // (2.12, 2.12) rounded
  // The half goes to -1, not -2, which puts the pixel on row 21.
  EXPECT_EQ(draw('A', 10, 20, -30), (Pixels{{13, 21}}));  // (2.60, -1.5) rounded
  EXPECT_EQ(draw('A', 10, 20, 360), (Pixels{{13, 20}}));
}

TEST_F(GlyphPixels, ClippedToTheClipRectangleAndTheRaster) {
  load({{65, 8, 8, 1, 0, 0, {"FF"}}});
  EXPECT_EQ(draw('A', 36, 5, 0).size(), 4u) << "columns 36 to 39 only";
  EXPECT_EQ(draw('A', -4, 5, 0).size(), 4u);
  EXPECT_TRUE(draw('A', 10, 40, 0).empty());
  EXPECT_TRUE(draw('A', 10, -1, 0).empty());
  // The eight columns would end at 2147483647, the largest int, so computing an end of x + 8 would
  // overflow.
  EXPECT_TRUE(draw('A', 2147483640, 5, 0).empty()) << "no overflow far outside";
  tor::g_device->clip_left = 12;
  tor::g_device->clip_right = 13;
  // Both clip edges are inclusive: 12 and 13 are drawn.
  EXPECT_EQ(draw('A', 10, 5, 0), (Pixels{{12, 5}, {13, 5}}));
  tor::g_device->clip_right = 1000;  // wider than the raster
  EXPECT_EQ(draw('A', 36, 5, 0).size(), 4u);
}

TEST_F(GlyphPixels, MissingCharacterUsesGlyph32) {
  std::vector<Glyph> glyphs;
  // The glyph at index 32 has encoding 232 and is the only one with a pixel set, so seeing it
  // proves the fallback goes by position and not by code 32.
  for (int i = 0; i < 33; ++i) glyphs.push_back({200 + i, 5, 1, 1, 0, 0, {i == 32 ? "80" : "00"}});
  load(glyphs);
  EXPECT_EQ(draw('Z', 10, 10, 0), (Pixels{{10, 10}})) << "the glyph at position 32";
  // Drops the 33-glyph font from the cache so the one-glyph file is really read.
  reset_device();
  SetUp();
  load({{66, 5, 1, 1, 0, 0, {"80"}}});
  EXPECT_TRUE(draw('Z', 10, 10, 0).empty()) << "a font of fewer than 33 glyphs draws nothing";
}

TEST_F(GlyphPixels, TrueColourKeepsAlpha) {
  reset_device();
  // Calls the base version by name, because this class's own SetUp would create the indexed raster
  // again.
  BdfFonts::SetUp();
  int w = 8, h = 8, status = 0;
  // The negative first argument selects the raster with four bytes per pixel.
  qqvini(-100, 100, &w, &h, 1, &status);
  ASSERT_EQ(status, 0);
  // The low three bytes are the colour, lowest first: 0x10, 0x20, 0x30. The top byte is not
  // written to the pixel.
  qqvclr(0x01000000 | 0x30 << 16 | 0x20 << 8 | 0x10);
  write_text(font_file("pixels", "complx10"), bdf_text({{65, 8, 1, 1, 0, 0, {"80"}}}));
  ASSERT_EQ(select("pixels", 1, 10).status, 0);
  int code = 'A', x = 2, y = 3, device = 101;
  int angle = 0;
  qqbdf2(&code, &x, &y, &angle, &device, 0);
  tor_addr address = 0;
  qqvptr(&address);
  // Pixel (2, 3) of an 8-wide raster is at byte 3 * 8 * 4 + 2 * 4 = 104.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(address) + 3 * 8 * 4 + 2 * 4;
  EXPECT_EQ(p[0], 0x10);
  EXPECT_EQ(p[1], 0x20);
  EXPECT_EQ(p[2], 0x30);
  EXPECT_EQ(p[3], 0) << "the background's alpha stays";
}

tor::DeviceState* g_hook_device = nullptr;
std::vector<std::pair<int, int>> g_hook_pixels;
// The hook is a plain function pointer and cannot capture, so it reports through the two globals
// above.
void record_pixel(tor::DeviceState* d, int32_t x, int32_t y) {
  g_hook_device = d;
  g_hook_pixels.push_back({x, y});
}

TEST_F(GlyphPixels, WindowDeviceCodesGoToTheWindowPixel) {
  load({{65, 8, 8, 1, 0, 0, {"A0"}}});
  EXPECT_TRUE(draw('A', 10, 20, 0, 100).empty()) << "without a window device nothing is drawn";
  tor::set_bdf_window_pixel(record_pixel);
  g_hook_pixels.clear();
  EXPECT_TRUE(draw('A', 10, 20, 0, 1).empty()) << "not on the raster";
  // Unhooked before the checks, so that later tests do not call into this recorder.
  tor::set_bdf_window_pixel(nullptr);
  EXPECT_EQ(g_hook_pixels, (Pixels{{10, 20}, {12, 20}}));
  EXPECT_EQ(g_hook_device, tor::g_device);
}

// Broken files: each loads with the status shown and every character can
// be drawn at several angles without reading or writing outside a buffer.
TEST_F(GlyphPixels, DamagedFiles) {
  const Glyph a{65, 6, 8, 2, 0, 0, {"FF", "81"}};
  const Glyph b{66, 7, 8, 1, 0, 0, {"C3"}};
  std::string many;
  // Five complete glyphs against a stated count of two. A and B are the first two, so both keep
  // advance 3.
  for (int i = 0; i < 5; ++i) many += "STARTCHAR x\nENCODING " + std::to_string(65 + i) + "\nDWIDTH 3 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n";
  // "COMMENT " and 503 letters make 511 characters, so ENDCHAR stands exactly where a reader
  // limited to 511 would resume. It must not be taken as a keyword there.
  std::string long_comment = "COMMENT " + std::string(503, 'x') + "ENDCHAR and more\n";
  // 2000 hex digits are the 8000 bits the box in that case asks for.
  std::string long_row(2000, 'F');
  std::string tall;
  // 600 rows of two digits make 1200 characters, past the 1023 limit.
  for (int i = 0; i < 600; ++i) tall += "FF\n";
  // Widths show how far each file was understood. A repeated CHARS keeps the first count, so B is
  // missing. An advance of 2147483647 stays at that value instead of overflowing when multiplied
  // by ten. The file cut before B's bitmap has already given B's DWIDTH, so 70 stands.
  struct Case {
    const char* what;
    std::string text;
    int width_a, width_b;  // expected widths of 'A' and 'B' (x 10)
  } cases[] = {
      {"more ENDCHAR than CHARS", "CHARS 2\n" + many, 30, 30},
      {"glyph lines before CHARS",
       "ENCODING 65\nDWIDTH 9 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n" + bdf_text({a, b}), 60, 70},
      {"line longer than 511 characters", long_comment + bdf_text({a, b}), 60, 70},
      {"hex row longer than the line limit",
       bdf_text({{65, 6, 8000, 1, 0, 0, {long_row}}, b}), 60, 70},
      {"bitmap longer than 1023 characters", "CHARS 2\nSTARTCHAR a\nENCODING 65\nDWIDTH 6 0\nBBX 8 600 0 0\nBITMAP\n" +
           tall + "ENDCHAR\n" + bdf_text({b}).substr(bdf_text({b}).find("STARTCHAR")), 60, 70},
      {"CHARS far beyond the file", bdf_text({a, b}, "2000000000"), 60, 70},
      {"negative CHARS", bdf_text({a, b}, "-5"), 0, 0},
      {"CHARS repeated", "CHARS 1\n" + bdf_text({a, b}), 60, 0},
      {"huge box and advance", bdf_text({{65, 2147483647, 2147483647, 2147483647, 2147483600, -2147483600, {"FF"}}, b}),
       2147483647, 70},
      {"file cut inside a glyph", bdf_text({a, b}).substr(0, bdf_text({a, b}).find("C3")), 60, 70},
      {"CRLF line ends", [&] {
         std::string t = bdf_text({a, b}), out;
         for (char c : t) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return out;
       }(), 60, 70},
      {"CR line ends only (one long line)", [&] {
         // Without a newline the whole file is a single line, so no glyph is recognised.
         std::string t = bdf_text({a, b});
         for (char& c : t) c = c == '\n' ? '\r' : c;
         return t;
       }(), 0, 0},
      {"NUL bytes and binary noise", [] {
         std::string t = "CHARS 3\n";
         // The sized constructor is needed because a literal would end at the first NUL. The
         // literal is split after \x01 because the escape would otherwise take in the letters B as
         // hex digits.
         t += std::string(2, '\0') + "ENCODING 65\n\xff\xfe\x01" "BBX 9 9 9\n" + std::string(300, '\x80');
         return t + "\nENDCHAR\n";
       }(), 0, 0},
      {"empty file", "", 0, 0},
  };
  for (const Case& c : cases) {
    // Every case uses the same slot, so without a reset the first file would serve them all.
    reset_device();
    SetUp();
    write_text(font_file("damaged", "simplx8"), c.text);
    Selected r = select("damaged", 2, 8);
    // Even an empty or unreadable text loads with status 0; the damage shows only in the widths.
    ASSERT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.width('A'), c.width_a) << c.what;
    EXPECT_EQ(r.width('B'), c.width_b) << c.what;
    // Runs past both ends of the 32 to 264 range to reach the handling of unmapped codes. Nothing
    // is asserted, as the calls only have to stay within their buffers.
    for (int code = 0; code <= 270; code += 1)
      for (int angle : {0, 90, 33, -30, INT32_MIN, INT32_MAX}) {
        int x = 20, y = 20, device = 101;
        qqbdf2(&code, &x, &y, &angle, &device, 0);
      }
  }
}

// Random damage to a shipped font: loads, widths and glyphs stay in bounds.
TEST_F(GlyphPixels, FlippedBytesInAShippedFont) {
  std::FILE* f = std::fopen(TOR_TEST_SOURCE_DIR "/data/fonts/helve18.bdf", "rb");
  ASSERT_NE(f, nullptr);
  std::string good;
  // An int is needed to tell EOF from a byte of 0xFF.
  for (int c; (c = std::fgetc(f)) != EOF;) good.push_back(char(c));
  std::fclose(f);
  uint32_t seed = 4242;
  // The low bits of this kind of generator repeat quickly, so four are dropped before the
  // remainder is taken. The fixed seed makes each run damage the same bytes.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 4; };
  const char noise[] = "\n\r\0 -9FfENDCHAR";
  for (int round = 0; round < 40; ++round) {
    std::string t = good;
    // The subtraction leaves out the closing NUL, while the NUL inside the text stays available as
    // noise.
    for (int k = 0; k < 100; ++k) t[next() % t.size()] = noise[next() % (sizeof noise - 1)];
    reset_device();
    SetUp();
    write_text(font_file("flipped", "helve18"), t);
    Selected r = select("flipped", 3, 18);
    ASSERT_EQ(r.status, 0);
    for (int code = 32; code <= 264; code += 1) {
      int x = 20, y = 20, device = 101;
      // Angles run from 0 to 39 * 17 = 663 degrees, so full turns are passed as well.
      int angle = round * 17;
      qqbdf2(&code, &x, &y, &angle, &device, 0);
    }
  }
}

// The twelve fonts in data/fonts: every character code has a glyph, sizes
// grow within a family, and a text draws.
TEST_F(BdfFonts, ShippedFontsCoverEveryCode) {
  set_env("TORVEK", TOR_TEST_SOURCE_DIR "/data");
  struct Font {
    int family, size;
  } fonts[] = {{1, 10}, {1, 12}, {1, 14}, {1, 18}, {2, 8}, {2, 10}, {2, 12}, {2, 14},
               {3, 10}, {3, 12}, {3, 14}, {3, 18}};
  int last_family = 0, last_m = 0;
  for (const Font& f : fonts) {
    Selected r = select(nullptr, f.family, f.size);
    ASSERT_EQ(r.status, 0) << f.family << "/" << f.size;
    for (int code = 32; code <= 264; ++code) EXPECT_GT(r.width(code), 0) << "code " << code << " font " << f.family << "/" << f.size;
    // Heights of the list matter: sizes ascend within a family, and the comparison is skipped
    // where a new family begins.
    if (f.family == last_family) {
      EXPECT_GT(r.width('M'), last_m) << f.family << "/" << f.size;
    }
    last_family = f.family;
    last_m = r.width('M');
  }
  int w = 200, h = 40, status = 0;
  qqvini(100, 100, &w, &h, 1, &status);
  qqvclr(1);
  const char* text = "Tg\x7f\xc0";  // T, g, Ä (127), Ł (192)
  int x = 5, y = 30, device = 101;
  int angle = 0;
  for (const char* p = text; *p; ++p) {
    // Where char is signed, 0xC0 would otherwise become -64 instead of code 192.
    int code = static_cast<unsigned char>(*p);
    qqbdf2(&code, &x, &y, &angle, &device, 0);
    x += 20;
  }
  int left = 0, top = 0, right = 0, bottom = 0;
  // Returns the bounds of what was drawn. The characters start at x 5, 25, 45 and 65, so the left
  // limit needs the first of them and the right limit the last.
  qqvcrp(&left, &top, &right, &bottom);
  EXPECT_LT(left, 10);
  EXPECT_GT(right, 60);
  EXPECT_LT(top, 20) << "accents reach above the capitals";
  EXPECT_GT(bottom, 30) << "g descends below the baseline";
}

#ifndef _WIN32
// SetUp has cleared TORVEK and a null directory passes flag 0, so only the built-in default can
// supply the file.
TEST_F(BdfFonts, InstalledDataDirectoryIsTheDefault) {
  // A program in the build tree finds the source tree's data without TORVEK.
  Selected r = select(nullptr, 3, 12);
  EXPECT_EQ(r.status, 0);
  EXPECT_GT(r.width('A'), 0);
}
#endif

}  // namespace
