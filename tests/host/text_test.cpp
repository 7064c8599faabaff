// Text conformance: font metrics of the core faces, extents, where TextOut
// puts its ink by alignment and escapement, background, DrawText.
#include <cstring>
#include <set>

#include "host_test.h"

using namespace hosttest;

namespace {

// Draws and measures text through GDI calls on small canvases, then compares the numbers returned
// and the pixels left with fixed expectations. A test makes a Canvas, passes a font from make_font
// straight to a Selected, and asks that object for metrics and extents on the same context. The
// drawing tests then set mode, colours or alignment, draw, and read back the ink box or the single
// pixels. A Selected has to be declared after its Canvas, so that its destructor runs while the
// canvas still exists.
HFONT make_font(const char* face, LONG height, LONG escapement = 0, LONG weight = 0, BYTE quality = DEFAULT_QUALITY) {
  // Fields left at zero ask for defaults: with width 0 the font mapper picks the width that suits
  // the height.
  LOGFONTA lf{};
  lf.lfHeight = height;
  // Tenths of a degree, counterclockwise. The orientation stays 0, because in the compatible
  // graphics mode the escapement sets both.
  lf.lfEscapement = escapement;
  lf.lfWeight = weight;
  lf.lfQuality = quality;
  // The struct starts zeroed and its last byte is never written, so a longer name is cut but still
  // terminated.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

}  // namespace

// Takes ownership of the font: the caller passes a fresh one and must not delete it. The context
// must outlive this object.
struct Selected {
  HDC dc;
  HFONT font;
  HGDIOBJ old;
  Selected(HDC d, HFONT f) : dc(d), font(f), old(SelectObject(d, f)) {}
  ~Selected() {
    // The old font goes back first, since a font should not be deleted while a context still has
    // it selected.
    SelectObject(dc, old);
    DeleteObject(font);
  }
  // A fatal assertion cannot be used in a function that returns a value, so a failed call is
  // recorded and the test goes on with zeroed metrics.
  TEXTMETRICA metrics() const {
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    return tm;
  }
  SIZE extent(const char* s) const {
    SIZE e{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, s, int(std::strlen(s)), &e));
    return e;
  }
};

// Arial's cell from its Windows ascent and descent: a negative height is
// the em, a positive one the whole cell.
TEST(Fonts, ArialMetricsAndExtents) {
  // The first column is the request, the rest is what must come back. In each row h is ascent plus
  // descent, and h less the internal leading is the em: -20 gives 18 + 4 = 22 and 22 - 2 = 20,
  // while +20 gives a cell of 20 and an em of 18.
  struct Case { LONG height; LONG h, ascent, descent, internal, external, ave; LONG hello; };
  const Case cases[] = {{-20, 22, 18, 4, 2, 1, 12, 108}, {20, 20, 16, 4, 2, 1, 11, 98},
                        {-13, 15, 12, 3, 2, 0, 8, 70},   {-11, 12, 10, 2, 1, 0, 6, 58}};
  Canvas c(4, 4);
  for (const Case& k : cases) {
    // Destroyed at the end of each pass, so the next size starts from the canvas's original font.
    Selected s(c.dc, make_font("Arial", k.height));
    TEXTMETRICA tm = s.metrics();
    EXPECT_EQ(tm.tmHeight, k.h) << k.height;
    EXPECT_EQ(tm.tmAscent, k.ascent) << k.height;
    EXPECT_EQ(tm.tmDescent, k.descent) << k.height;
    EXPECT_EQ(tm.tmInternalLeading, k.internal) << k.height;
    EXPECT_EQ(tm.tmExternalLeading, k.external) << k.height;
    EXPECT_EQ(tm.tmAveCharWidth, k.ave) << k.height;
    // The request leaves the weight at 0, which means no preference and must come back as regular.
    EXPECT_EQ(tm.tmWeight, 400);
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "set for a variable pitch";
    SIZE e = s.extent("Hello, World");
    EXPECT_EQ(e.cx, k.hello) << k.height;
    EXPECT_EQ(e.cy, k.h);
    // No kerning: a run is the sum of its characters.
    EXPECT_EQ(s.extent("AV").cx, s.extent("A").cx + s.extent("V").cx);
  }
}

// A cell height takes the whole em nearest to it, one less where that em
// would make the cell taller; ascent and descent are rounded from that em
// on their own, so the cell may differ from the request.
TEST(Fonts, CellHeightsTakeAWholeEm) {
  // The em is h less internal: Arial 13 and 14 both end at 14 - 1 = 13. Arial 33 gets 26 + 6 = 32,
  // one below the request, and Liberation Serif 14 gets 12 + 3 = 15, one above it.
  struct Case { const char* face; LONG height, h, ascent, descent, internal; };
  const Case cases[] = {{"Arial", 13, 14, 11, 3, 1},           {"Arial", 14, 14, 11, 3, 1},
                        {"Arial", 33, 32, 26, 6, 3},           {"Liberation Serif", 14, 15, 12, 3, 1},
                        {"Liberation Mono", 21, 20, 15, 5, 2}};
  Canvas c(4, 4);
  for (const Case& k : cases) {
    Selected s(c.dc, make_font(k.face, k.height));
    TEXTMETRICA tm = s.metrics();
    EXPECT_EQ(tm.tmHeight, k.h) << k.face << " " << k.height;
    EXPECT_EQ(tm.tmAscent, k.ascent) << k.face << " " << k.height;
    EXPECT_EQ(tm.tmDescent, k.descent) << k.face << " " << k.height;
    EXPECT_EQ(tm.tmInternalLeading, k.internal) << k.face << " " << k.height;
  }
}

TEST(Fonts, BoldIsHeavierAndWider) {
  Canvas c(4, 4);
  LONG regular;
  {
    Selected s(c.dc, make_font("Arial", -20));
    regular = s.extent("Hello, World").cx;
  }
  Selected s(c.dc, make_font("Arial", -20, 0, FW_BOLD));
  EXPECT_EQ(s.metrics().tmWeight, FW_BOLD);
  EXPECT_GT(s.extent("Hello, World").cx, regular);
}

TEST(Fonts, CourierIsFixedPitch) {
  Canvas c(4, 4);
  Selected s(c.dc, make_font("Courier New", -13));
  // The mapper may answer a request with another face, so the name is read back from the context
  // rather than assumed.
  char face[64] = {};
  GetTextFaceA(c.dc, 64, face);
  if (std::strstr(face, "Sans")) GTEST_SKIP() << "this system has no face for Courier New (" << face << ")";
  TEXTMETRICA tm = s.metrics();
  EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "clear for a fixed pitch";
  EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_MODERN);
  EXPECT_EQ(s.extent("iiii").cx, s.extent("WWWW").cx);
}

TEST(TextOut, AlignmentPlacesTheCell) {
  Canvas c(120, 80);
  Selected s(c.dc, make_font("Arial", -20));
  TEXTMETRICA tm = s.metrics();
  // Neither letter reaches below the baseline, which the exact check of the ink's bottom relies
  // on.
  SIZE e = s.extent("Hx");
  SetBkMode(c.dc, TRANSPARENT);
  struct Case { UINT align; int x, y; int left, right, top, bottom; };  // the cell the ink must lie in
  // Each row works out the cell from the reference point. With ascent 18 and descent 4, the
  // baseline case at y = 40 spans 22 to 44 and the bottom case 18 to 40. The centred case gets one
  // extra unit on each side, because halving an odd width rounds.
  const Case cases[] = {
      {TA_LEFT | TA_TOP, 10, 10, 10, 10 + e.cx, 10, 10 + tm.tmHeight},
      {TA_LEFT | TA_BASELINE, 10, 40, 10, 10 + e.cx, 40 - tm.tmAscent, 40 + tm.tmDescent},
      {TA_LEFT | TA_BOTTOM, 10, 40, 10, 10 + e.cx, 40 - tm.tmHeight, 40},
      {TA_RIGHT | TA_TOP, 100, 10, 100 - e.cx, 100, 10, 10 + tm.tmHeight},
      {TA_CENTER | TA_TOP, 60, 10, 60 - e.cx / 2 - 1, 60 + e.cx / 2 + 1, 10, 10 + tm.tmHeight},
  };
  for (const Case& k : cases) {
    // Ink of the case before would widen the box.
    c.clear();
    SetTextAlign(c.dc, k.align);
    ASSERT_TRUE(TextOutA(c.dc, k.x, k.y, "Hx", 2));
    RECT ink = c.ink_box();
    EXPECT_GE(ink.left, k.left) << k.align;
    // The box's right and bottom are the last inked column and row, so they must stay strictly
    // below the cell's end.
    EXPECT_LT(ink.right, k.right) << k.align;
    EXPECT_GE(ink.top, k.top) << k.align;
    EXPECT_LT(ink.bottom, k.bottom) << k.align;
    // The capital stands on the baseline, its top near the ascent.
    int baseline = k.top + tm.tmAscent;
    // For top alignment at y = 10 with ascent 18 the baseline is 28, and the last inked row is 27.
    EXPECT_EQ(ink.bottom, baseline - 1) << k.align;
    EXPECT_LE(ink.top, k.top + tm.tmInternalLeading + 2) << k.align;
    // Catches a run that lost a letter, which would still lie inside the cell.
    EXPECT_GT(ink.right - ink.left, e.cx / 2) << k.align;
  }
}

TEST(TextOut, ColourAndOpaqueBackground) {
  Canvas c(80, 40);
  Selected s(c.dc, make_font("Arial", -20));
  SetTextColor(c.dc, RGB(255, 0, 0));
  SetBkColor(c.dc, RGB(0, 0, 255));
  // Nothing has set the mode yet, so this checks the default, which the painted cell below depends
  // on.
  EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
  TextOutA(c.dc, 5, 5, "Ti", 2);
  SIZE e = s.extent("Ti");
  TEXTMETRICA tm = s.metrics();
  int red = 0, blue = 0, other = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      COLORREF p = GetPixel(c.dc, x, y);
      // Half-open on both axes, so the area is exactly the extent's width times the font's height.
      bool in_cell = x >= 5 && x < 5 + e.cx && y >= 5 && y < 5 + tm.tmHeight;
      if (p == RGB(255, 0, 0) || p == RGB(0, 0, 255)) {
        (p == RGB(255, 0, 0) ? red : blue) += 1;
        EXPECT_TRUE(in_cell) << x << "," << y;
      } else if (p != RGB(255, 255, 255)) {
        ++other;  // smoothed edges, where the system smooths text
        EXPECT_TRUE(in_cell) << x << "," << y;
      } else {
        EXPECT_FALSE(in_cell) << x << "," << y << " is inside the cell and not painted";
      }
    }
  // A cell filled with background alone would satisfy the sum below; this makes sure that there
  // are letters in it.
  EXPECT_GT(red, 20);
  EXPECT_EQ(red + blue + other, e.cx * tm.tmHeight) << "the whole cell is painted";
}

// Shades come from the face's grey-scale table at its size, for every
// quality but NONANTIALIASED_QUALITY, in the system's 16 levels: black on
// white takes only the values of its ramp.
TEST(TextOut, ShadesFollowTheFaceTableInSixteenLevels) {
  const std::set<int> ramp = {255, 240, 233, 225, 217, 208, 199, 189, 178, 167, 154, 140, 124, 104, 77, 0};
  struct Case { LONG height; BYTE quality; bool shaded; };
  // Size and quality decide together: at 24 the default quality is shaded as well, while at 16
  // even ANTIALIASED_QUALITY gives plain black and white.
  const Case cases[] = {{24, ANTIALIASED_QUALITY, true},
                        {24, DEFAULT_QUALITY, true},
                        {24, NONANTIALIASED_QUALITY, false},
                        {16, ANTIALIASED_QUALITY, false}};
  for (const Case& k : cases) {
    Canvas c(120, 30);
    Selected s(c.dc, make_font("Arial", k.height, 0, 0, k.quality));
    SetBkMode(c.dc, TRANSPARENT);
    TextOutA(c.dc, 2, 2, "Wave, sag 0@", 12);
    std::set<int> seen;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        COLORREF p = GetPixel(c.dc, x, y);
        // Unequal channels would mean colour fringes from subpixel smoothing.
        EXPECT_EQ(GetRValue(p), GetBValue(p));
        seen.insert(GetRValue(p));
      }
    for (int v : seen) EXPECT_TRUE(ramp.count(v)) << v << " at height " << k.height;
    // Black and white alone make two values; a third one proves shading.
    EXPECT_EQ(seen.size() > 2, k.shaded) << seen.size() << " levels at height " << k.height << ", quality " << int(k.quality);
  }
}

// A shade blends towards what is below within the ink's own range.
TEST(TextOut, ShadesOnAColouredGround) {
  Canvas c(120, 30);
  HBRUSH ground = CreateSolidBrush(RGB(128, 160, 96));
  RECT all{0, 0, c.w, c.h};
  FillRect(c.dc, &all, ground);
  // FillRect takes the brush as an argument and never leaves it selected, so it can go at once.
  DeleteObject(ground);
  Selected s(c.dc, make_font("Arial", 24, 0, 0, ANTIALIASED_QUALITY));
  SetBkMode(c.dc, TRANSPARENT);
  SetTextColor(c.dc, RGB(20, 40, 230));
  TextOutA(c.dc, 2, 2, "Wave, sag 0@", 12);
  // Each shade of this ink on this ground, from the lightest to the ink.
  const std::set<COLORREF> shades = {
      RGB(128, 160, 96),  RGB(121, 152, 151), RGB(118, 149, 161), RGB(115, 145, 170), RGB(111, 141, 177),
      RGB(107, 137, 184), RGB(104, 133, 190), RGB(99, 128, 196),  RGB(95, 123, 201),  RGB(90, 118, 205),
      RGB(84, 112, 210),  RGB(79, 105, 214),  RGB(72, 98, 219),   RGB(63, 88, 222),   RGB(52, 75, 226),
      RGB(20, 40, 230)};
  // Counts the seen colours that are in the table. Equality with the number seen means that no
  // other colour occurred, though some shades may be absent.
  size_t kinds = 0;
  std::set<COLORREF> seen;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) seen.insert(GetPixel(c.dc, x, y) & 0xFFFFFF);
  for (COLORREF v : seen) kinds += shades.count(v);
  EXPECT_EQ(kinds, seen.size());
  // Ground and ink alone would pass the check above, so a fair number of shades in between is
  // required.
  EXPECT_GT(seen.size(), 8u);
}

TEST(TextOut, EscapementTurnsTheText) {
  Canvas c(60, 100);
  Selected s(c.dc, make_font("Arial", -20, 900));
  SetBkMode(c.dc, TRANSPARENT);
  TEXTMETRICA tm = s.metrics();
  // The extent is measured as if the text were horizontal, so e.cx is the length that the turned
  // run takes upwards.
  SIZE e = s.extent("Hello");
  TextOutA(c.dc, 10, 90, "Hello", 5);
  RECT ink = c.ink_box();
  // Upwards from the reference point, the cell's top to the left.
  EXPECT_GE(ink.left, 10);
  EXPECT_LT(ink.right, 10 + tm.tmHeight + 1);
  EXPECT_LE(ink.bottom, 90);
  EXPECT_GE(ink.top, 90 - e.cx - 1);
  // Text drawn without the turn would be wider than tall.
  EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);
  c.save("rotated_text");
}

TEST(TextOut, DrawTextAlignsInTheRectangle) {
  Canvas c(200, 60);
  Selected s(c.dc, make_font("Arial", -13));
  SetBkMode(c.dc, TRANSPARENT);
  RECT calc{0, 0, 0, 0};
  // DT_CALCRECT only measures: it draws nothing, sets the rectangle to the text's size and returns
  // the height.
  int h = DrawTextA(c.dc, "Centred", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(h, s.metrics().tmHeight);
  EXPECT_EQ(calc.right, s.extent("Centred").cx);
  RECT r{0, 0, 200, 60};
  DrawTextA(c.dc, "Centred", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  RECT ink = c.ink_box();
  // The cell is centred, not the ink. Side bearings and the room for descenders shift the ink a
  // little, hence the tolerance of 4.
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 4);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30, 4);
  c.clear();
  RECT right{0, 0, 200, 60};
  // The ampersand marks the next letter for underlining and is not drawn itself.
  DrawTextA(c.dc, "&Right", -1, &right, DT_RIGHT | DT_TOP | DT_SINGLELINE);
  ink = c.ink_box();
  EXPECT_GE(ink.right, 190);
  EXPECT_LT(ink.top, 10);
}
