// Draws a fixed list of cases with the host's GDI into 32-bit DIB sections,
// and another with the library's window device into a true-colour window,
// and writes each picture as a PPM file, so that the soft host's pictures
// can be compared with the real system's (the same program built for
// Windows).
#include "host/host.h"
#include "tordll.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace host;

namespace {

// Runs a table of named drawing cases and saves each one as a 320 x 240 picture. cases() and
// window_cases() build lists of closures without drawing anything; main then walks the two lists
// in turn. For a GDI case it makes a new bitmap and device context, runs the closure and converts
// the pixels with write_ppm. For a window case it opens a window through the library, runs the
// closure, reads the pixels back and saves them with write_ppm_rgb. A case's name serves both as
// its file name and as the text that the optional command-line prefix is matched against.
constexpr int kW = 320, kH = 240;

// Pairs a name with a deferred drawing. The name goes into a file path unchanged, so it must hold
// only characters fit for a file name, and two equal names would overwrite one picture with the
// other.
struct Case {
  std::string name;
  std::function<void(HDC)> draw;
};

// Makes a geometric pen even for width 1, because end caps and joins are honoured only by
// geometric pens. The white colour shows against the black that main clears the bitmap to. The
// caller owns the pen; here with_pen takes it over.
HPEN wide_pen(int width, UINT cap, UINT join) {
  LOGBRUSH lb{BS_SOLID, RGB(255, 255, 255), 0};
  return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | cap | join, DWORD(width), &lb, 0, nullptr);
}

// Takes ownership of the pen: it is selected for the length of f and then deleted, so a caller can
// pass a fresh wide_pen and forget it. Other state that f changes, such as the brush, stays
// changed.
void with_pen(HDC dc, HPEN pen, const std::function<void()>& f) {
  HGDIOBJ old = SelectObject(dc, pen);
  f();
  // The old pen must go back first, since a GDI pen should not be deleted while a device context
  // still has it selected. This also holds when f has selected another pen meanwhile.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Segments at many angles from a few centres, and a zigzag polyline.
void star_and_zigzag(HDC dc) {
  for (int k = 0; k < 24; ++k) {
    // Steps of 15 degrees, shifted by 0.05 radians so that no ray is exactly level, upright or
    // diagonal. For k = 0 the end point is (80 + 60, 80 + 3) = (140, 83).
    double a = k * 3.14159265358979 / 12 + 0.05;
    POINT p[2] = {{80, 80}, {80 + int(std::lround(60 * std::cos(a))), 80 + int(std::lround(60 * std::sin(a)))}};
    Polyline(dc, p, 2);
  }
  std::vector<POINT> z;
  // Odd points sit at y = 40 and even ones at 110 + i, so the strokes differ slightly in slope:
  // (170, 110), (182, 40), (194, 112) and so on.
  for (int i = 0; i < 12; ++i) z.push_back({170 + i * 12, i % 2 ? 40 : 110 + i});
  Polyline(dc, z.data(), int(z.size()));
  std::vector<POINT> w;
  // One point per pixel column makes 299 very short strokes, so with a wide pen the joins overlap
  // almost everywhere along the wave.
  for (int i = 0; i < 300; ++i) w.push_back({20 + i, 200 + int(std::lround(20 * std::sin(i * 0.07)))});
  Polyline(dc, w.data(), int(w.size()));
  // All three vertices lie outside the 320 x 240 picture, so these strokes have to be clipped at
  // its borders.
  POINT edge[3] = {{-10, 150}, {330, 170}, {300, -20}};
  Polyline(dc, edge, 3);
}

// Builds the GDI list in a fixed order. The closures run after this function has returned, so they
// capture by value; the inner closures may capture by reference because with_pen calls them at
// once.
std::vector<Case> cases() {
  std::vector<Case> v;
  const UINT caps[] = {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT};
  const UINT joins[] = {PS_JOIN_ROUND, PS_JOIN_BEVEL, PS_JOIN_MITER};
  const char* cap_names[] = {"round", "square", "flat"};
  const char* join_names[] = {"round", "bevel", "miter"};
  // Eight widths, three caps and three joins give 72 cases, from pen_w2_round_round to
  // pen_w9_flat_miter.
  for (int w = 2; w <= 9; ++w)
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 3; ++j)
        v.push_back({"pen_w" + std::to_string(w) + "_" + cap_names[c] + "_" + join_names[j], [=](HDC dc) {
                       with_pen(dc, wide_pen(w, caps[c], joins[j]), [&] { star_and_zigzag(dc); });
                     }});
  // Single joins in cells of 40 x 40: axis-aligned and slanted strokes in
  // and out, sharp and wide turns.
  for (int w : {3, 4, 5, 8})
    for (int j = 1; j < 3; ++j)
      v.push_back({"join_w" + std::to_string(w) + "_" + join_names[j], [=](HDC dc) {
                     with_pen(dc, wide_pen(w, PS_ENDCAP_FLAT, joins[j]), [&] {
                       // Each vector is a direction of travel into the corner; the inner loop
                       // pairs it with two directions out, giving 16 cells.
                       const POINT d[] = {{15, 0}, {0, 15}, {-15, 0}, {0, -15}, {15, 6}, {6, 15}, {-15, 9}, {-6, -15}};
                       int cell = 0;
                       for (const POINT& a : d)
                         for (const POINT& b : {POINT{0, 15}, POINT{15, -4}}) {
                           // Eight cells to a row, with the corner in the middle of its cell. Cell
                           // 9 has its corner at (60, 60). The vectors reach at most 15 from the
                           // corner, within the half cell of 20.
                           int cx = 20 + (cell % 8) * 40, cy = 20 + (cell / 8) * 40;
                           POINT q[3] = {{cx - a.x, cy - a.y}, {cx, cy}, {cx + b.x, cy + b.y}};
                           Polyline(dc, q, 3);
                           ++cell;
                         }
                     });
                   }});
  // Short steps between level and slanted runs, as a sampled curve makes
  // them: the vertex after a level run is where the strokes' seams meet.
  for (int w : {2, 3, 4, 5})
    for (int j = 1; j < 3; ++j)
      v.push_back({"steps_w" + std::to_string(w) + "_" + join_names[j], [=](HDC dc) {
                     with_pen(dc, wide_pen(w, PS_ENDCAP_FLAT, joins[j]), [&] {
                       const POINT d[] = {{3, -1}, {3, 1}, {2, -1}, {2, 1}, {3, -2}, {3, 2}, {-3, -1}, {-3, 1}};
                       int cell = 0;
                       for (const POINT& b : d)
                         for (int run : {2, 3}) {
                           int cx = 20 + (cell % 8) * 40, cy = 20 + (cell / 8) * 40;
                           // The level run has to go the same way as the slanted step, or the path
                           // would double back at the vertex. For b = (-3, 1) and run = 2 the x
                           // values are cx + 2, cx, cx - 3, cx - 6.
                           int sx = b.x > 0 ? 1 : -1;
                           POINT q[4] = {{cx - sx * run, cy}, {cx, cy}, {cx + b.x, cy + b.y}, {cx + 2 * b.x, cy + 2 * b.y}};
                           Polyline(dc, q, 4);
                           // The reverse order, 20 pixels lower: a slanted step first, then a
                           // level run followed by 3 more level pixels, so the last vertex lies
                           // between two strokes in line.
                           POINT r[4] = {{cx - b.x, cy + 20 - b.y}, {cx, cy + 20}, {cx + sx * run, cy + 20}, {cx + sx * (run + 3), cy + 20}};
                           Polyline(dc, r, 4);
                           ++cell;
                         }
                     });
                   }});
  // Right-angled corners of level and upright strokes, turning both ways.
  for (int w : {2, 3, 4})
    for (int j = 1; j < 3; ++j)
      v.push_back({"corners_w" + std::to_string(w) + "_" + join_names[j], [=](HDC dc) {
                     with_pen(dc, wide_pen(w, PS_ENDCAP_FLAT, joins[j]), [&] {
                       // Clockwise as seen on the screen, where y grows downwards. The last point
                       // stops 10 pixels short of the first, so the path stays open and both ends
                       // get caps instead of a join.
                       const POINT cw[] = {{20, 20}, {100, 20}, {100, 100}, {20, 100}, {20, 30}};
                       const POINT ccw[] = {{140, 20}, {140, 100}, {220, 100}, {220, 20}, {150, 20}};
                       Polyline(dc, cw, 5);
                       Polyline(dc, ccw, 5);
                     });
                   }});
  // Turns sharper than the mitre limit, either way round, and a level stroke
  // that turns straight back.
  for (int w : {3, 6})
    for (int j = 1; j < 3; ++j)
      v.push_back({"sharp_w" + std::to_string(w) + "_" + join_names[j], [=](HDC dc) {
                     with_pen(dc, wide_pen(w, PS_ENDCAP_FLAT, joins[j]), [&] {
                       const POINT d[] = {{60, 2}, {60, -3}, {-60, 5}, {5, 60}, {-4, -60}, {40, 30}, {60, 0}, {0, -50}};
                       int cell = 0;
                       for (const POINT& b : d) {
                         int cx = 80 + (cell % 4) * 70, cy = 60 + (cell / 4) * 110;
                         // The first stroke runs right to (cx, cy) and the second leaves by minus
                         // b. With b = (60, 2) it returns almost along itself, with (60, 0)
                         // exactly so, while (-60, 5) carries on nearly straight.
                         const POINT q[3] = {{cx - 60, cy}, {cx, cy}, {cx - b.x, cy - b.y}};
                         // A slanted spike whose end lies at most 3 pixels from its start in x and
                         // in y. The integer division drops fractions, so b = (60, -3) shifts the
                         // end by (3, 0).
                         const POINT r[3] = {{cx - 40, cy + 30}, {cx, cy}, {cx - 40 + b.x / 20, cy + 30 + b.y / 20}};
                         Polyline(dc, q, 3);
                         Polyline(dc, r, 3);
                         ++cell;
                       }
                     });
                   }});
  // Closed figures: the join at the first point, where the last side meets
  // the first, and a rectangle's corners, both ways round.
  for (int w : {2, 3, 5})
    for (int j = 1; j < 3; ++j)
      v.push_back({"closed_w" + std::to_string(w) + "_" + join_names[j], [=](HDC dc) {
                     with_pen(dc, wide_pen(w, PS_ENDCAP_FLAT, joins[j]), [&] {
                       // Polygon and Rectangle also fill with the current brush; the null brush
                       // leaves the outline alone to be compared. It is a stock object, so nothing
                       // has to be deleted.
                       SelectObject(dc, GetStockObject(NULL_BRUSH));
                       // On the screen tri runs clockwise and back runs anticlockwise, while star
                       // crosses itself, so its corners are sharp and its sides overlap.
                       const POINT tri[] = {{30, 20}, {110, 60}, {20, 100}};
                       const POINT back[] = {{140, 100}, {220, 90}, {170, 20}, {150, 60}};
                       const POINT star[] = {{270, 20}, {290, 100}, {240, 45}, {300, 45}, {250, 100}};
                       Polygon(dc, tri, 3);
                       Polygon(dc, back, 4);
                       Polygon(dc, star, 5);
                       Rectangle(dc, 20, 130, 100, 200);
                       // The corners are given with the right and bottom first, unlike the
                       // rectangle before it.
                       Rectangle(dc, 220, 200, 140, 130);
                     });
                   }});
  for (int w = 2; w <= 9; ++w)
    for (int j = 0; j < 3; ++j)
      v.push_back({"dot_w" + std::to_string(w) + "_" + join_names[j], [=](HDC dc) {
                     with_pen(dc, wide_pen(w, PS_ENDCAP_ROUND, joins[j]), [&] {
                       SelectObject(dc, GetStockObject(WHITE_BRUSH));
                       // The box is one unit wide and high, so the size and shape of the mark come
                       // almost wholly from the pen.
                       Ellipse(dc, 50, 50, 51, 51);
                     });
                   }});
  // Outlines and fills of circles in the boxes the symbols use.
  for (int w : {1, 3}) {
    std::string ws = "_w" + std::to_string(w);
    v.push_back({"arc_circle" + ws, [=](HDC dc) {
                   with_pen(dc, wide_pen(w, PS_ENDCAP_ROUND, PS_JOIN_ROUND), [&] {
                     for (int r = 1; r <= 20; ++r) {
                       // Five columns by r % 5 and rows by r / 5: r = 7 is centred on (130, 80).
                       // Multiples of 5 fall in the column at x = 10, so r = 20, centred on (10,
                       // 230), is cut by the left and bottom borders.
                       int x = 10 + (r % 5) * 60, y = 30 + (r / 5) * 50;
                       // Equal start and end points make Arc draw the whole ellipse, so this case
                       // can be set beside ellipse_outline, which uses the same boxes.
                       Arc(dc, x - r, y - r, x + r, y + r, x + r, y, x + r, y);
                     }
                   });
                 }});
    v.push_back({"ellipse_outline" + ws, [=](HDC dc) {
                   with_pen(dc, wide_pen(w, PS_ENDCAP_ROUND, PS_JOIN_ROUND), [&] {
                     SelectObject(dc, GetStockObject(NULL_BRUSH));
                     for (int r = 1; r <= 20; ++r) {
                       int x = 10 + (r % 5) * 60, y = 30 + (r / 5) * 50;
                       Ellipse(dc, x - r, y - r, x + r, y + r);
                     }
                   });
                 }});
    v.push_back({"ellipse_filled" + ws, [=](HDC dc) {
                   with_pen(dc, wide_pen(w, PS_ENDCAP_ROUND, PS_JOIN_ROUND), [&] {
                     SelectObject(dc, GetStockObject(GRAY_BRUSH));
                     for (int r = 1; r <= 20; ++r) {
                       int x = 10 + (r % 5) * 60, y = 30 + (r / 5) * 50;
                       Ellipse(dc, x - r, y - r, x + r, y + r);
                     }
                   });
                 }});
    v.push_back({"half_circle" + ws, [=](HDC dc) {
                   with_pen(dc, wide_pen(w, PS_ENDCAP_ROUND, PS_JOIN_ROUND), [&] {
                     for (int r = 1; r <= 20; ++r) {
                       int x = 10 + (r % 5) * 60, y = 30 + (r / 5) * 50;
                       // From the right end to the left end in the default anticlockwise
                       // direction, which is the upper half. The diameter is then a separate
                       // stroke with its own caps, whereas chord_half draws both as one closed
                       // figure.
                       Arc(dc, x - r, y - r, x + r, y + r, x + r, y, x - r, y);
                       // Arc neither uses nor moves the current position, so LineTo needs it set
                       // to the left end first.
                       MoveToEx(dc, x - r, y, nullptr);
                       LineTo(dc, x + r, y);
                     }
                   });
                 }});
    v.push_back({"chord_half" + ws, [=](HDC dc) {
                   with_pen(dc, wide_pen(w, PS_ENDCAP_ROUND, PS_JOIN_ROUND), [&] {
                     SelectObject(dc, GetStockObject(GRAY_BRUSH));
                     for (int r = 1; r <= 20; ++r) {
                       int x = 10 + (r % 5) * 60, y = 30 + (r / 5) * 50;
                       Chord(dc, x - r, y - r, x + r, y + r, x + r, y, x - r, y);
                     }
                   });
                 }});
    v.push_back({"pie_chord" + ws, [=](HDC dc) {
                   with_pen(dc, wide_pen(w, PS_ENDCAP_ROUND, PS_JOIN_ROUND), [&] {
                     SelectObject(dc, GetStockObject(GRAY_BRUSH));
                     // The last two points need not lie on the ellipse: GDI takes the rays from
                     // the centre of the box through them. Here the centre is (60, 50), and the
                     // slice runs anticlockwise from the ray through (100, 20) to the one through
                     // (10, 70).
                     Pie(dc, 10, 10, 110, 90, 100, 20, 10, 70);
                     Pie(dc, 120, 10, 200, 110, 130, 100, 190, 60);
                     Chord(dc, 210, 10, 310, 90, 300, 80, 220, 10);
                     Arc(dc, 10, 120, 150, 230, 20, 130, 140, 220);
                     Chord(dc, 160, 120, 310, 230, 160, 175, 310, 200);
                   });
                 }});
  }
  // The same figures with the window device's default wide pen (square caps,
  // bevel joins), and pies and chords of boxes that are not square, in both
  // directions.
  for (UINT join : {PS_JOIN_BEVEL, PS_JOIN_MITER}) {
    std::string js = join == PS_JOIN_BEVEL ? "_bevel" : "_miter";
    v.push_back({"arcs_w3_square" + js, [=](HDC dc) {
                   with_pen(dc, wide_pen(3, PS_ENDCAP_SQUARE, join), [&] {
                     SelectObject(dc, GetStockObject(NULL_BRUSH));
                     for (int r = 2; r <= 12; r += 2) {
                       // Radii 2, 4 and on to 12 become columns 50 pixels apart, from x = 20 to x
                       // = 270. Each column holds a full arc, an ellipse, a half chord and a half
                       // arc, one below the other.
                       int x = 20 + (r / 2 - 1) * 50;
                       Arc(dc, x - r, 30 - r, x + r, 30 + r, x + r, 30, x + r, 30);
                       Ellipse(dc, x - r, 90 - r, x + r, 90 + r);
                       Chord(dc, x - r, 150 - r, x + r, 150 + r, x + r, 150, x - r, 150);
                       Arc(dc, x - r, 210 - r, x + r, 210 + r, x + r, 210, x - r, 210);
                     }
                   });
                 }});
  }
  // Wide outlines of ellipses in boxes odd and even, flat and tall: the
  // side each slanted step leans to follows the way round the pen goes.
  for (int w : {2, 4, 5})
    for (UINT join : {PS_JOIN_BEVEL, PS_JOIN_MITER})
      v.push_back({"ellipses_w" + std::to_string(w) + (join == PS_JOIN_BEVEL ? "_bevel" : "_miter"), [=](HDC dc) {
                     with_pen(dc, wide_pen(w, PS_ENDCAP_SQUARE, join), [&] {
                       SelectObject(dc, GetStockObject(NULL_BRUSH));
                       const int sizes[] = {5, 8, 13, 20, 31};
                       for (int i = 0; i < 5; ++i)
                         for (int k = 0; k < 5; ++k) {
                           // The column picks the width and the row the height, with 20 added to
                           // the width in odd rows. For i = 4 and k = 3 the box is 51 x 20 at
                           // (262, 148) and ends at x = 313, still inside the picture.
                           int x = 14 + i * 62, y = 10 + k * 46;
                           Ellipse(dc, x, y, x + sizes[i] + 20 * (k % 2), y + sizes[k]);
                         }
                     });
                   }});
  for (int w : {1, 4})
    for (int dir : {AD_COUNTERCLOCKWISE, AD_CLOCKWISE}) {
      v.push_back({"pie_chord_boxes_w" + std::to_string(w) + (dir == AD_CLOCKWISE ? "_cw" : "_ccw"), [=](HDC dc) {
                     with_pen(dc, wide_pen(w, PS_ENDCAP_ROUND, PS_JOIN_ROUND), [&] {
                       SelectObject(dc, GetStockObject(GRAY_BRUSH));
                       // The direction decides which part of the ellipse lies between the two
                       // rays, so the same points give complementary pieces in the _cw and _ccw
                       // cases.
                       SetArcDirection(dc, dir);
                       Pie(dc, 10, 10, 71, 50, 70, 10, 10, 30);
                       Chord(dc, 80, 10, 120, 75, 120, 40, 80, 10);
                       Pie(dc, 130, 10, 160, 90, 145, 90, 145, 10);
                       Chord(dc, 170, 10, 310, 40, 240, 40, 170, 25);
                       Arc(dc, 10, 100, 90, 150, 90, 100, 10, 150);
                       Arc(dc, 100, 100, 107, 200, 110, 150, 100, 100);
                       Pie(dc, 120, 110, 220, 230, 220, 111, 219, 110);
                       // The last two figures have no outline and show the extent of the fill
                       // alone. with_pen still restores the first pen and deletes its own.
                       SelectObject(dc, GetStockObject(NULL_PEN));
                       Chord(dc, 230, 100, 310, 160, 310, 130, 230, 100);
                       Ellipse(dc, 230, 170, 290, 230);
                     });
                     // with_pen puts back only the pen, so the direction is returned to the
                     // default here.
                     SetArcDirection(dc, AD_COUNTERCLOCKWISE);
                   }});
    }
  // Text: faces, sizes, qualities, upright and turned, the serif and fixed
  // faces named as installed.
  struct Font { const char* face; int height; };
  const Font fonts[] = {{"Arial", 16}, {"Arial", 24}, {"Liberation Serif", 14}, {"Arial", 11}, {"Liberation Mono", 15}};
  const BYTE qualities[] = {DEFAULT_QUALITY, NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY};
  const char* qnames[] = {"default", "nonaa", "aa"};
  for (const Font& f : fonts)
    for (int q = 0; q < 3; ++q)
      for (int esc : {0, 900}) {
        // Only the copy used in the case name has its spaces replaced; the font is still requested
        // by f.face. The name ends in degrees while lfEscapement takes tenths, so 900 appears as
        // 90.
        std::string face = f.face;
        for (char& ch : face)
          if (ch == ' ') ch = '_';
        v.push_back({"text_" + face + std::to_string(f.height) + "_" + qnames[q] + "_" + std::to_string(esc / 10),
                     [=](HDC dc) {
                       // Starting from zeros leaves width and weight to the font mapper, and keeps
                       // the face name terminated, since strncpy below writes at most all but the
                       // last byte.
                       LOGFONTA lf{};
                       // A positive height asks for the height of the character cell; a negative
                       // one would ask for the character height without internal leading.
                       lf.lfHeight = f.height;
                       lf.lfEscapement = esc;
                       lf.lfQuality = qualities[q];
                       std::strncpy(lf.lfFaceName, f.face, sizeof lf.lfFaceName - 1);
                       HFONT font = CreateFontIndirectA(&lf);
                       HGDIOBJ old = SelectObject(dc, font);
                       SetBkMode(dc, TRANSPARENT);
                       SetTextColor(dc, RGB(255, 255, 255));
                       const char* line = "Hag 0,9 Wy";
                       for (int i = 0; line[i]; ++i) {
                         // Each character is placed by its own call, so its position does not
                         // depend on the host's advance widths. At height 16 the step is 16 * 3 /
                         // 5 = 9, doubled to 18, with a sideways drift of 3 pixels per character.
                         int x = esc ? 40 + 3 * i : 10 + (f.height * 3 / 5) * i * 2;
                         int y = esc ? 200 - (f.height * 3 / 5) * i * 2 : 40 + 3 * i;
                         TextOutA(dc, x, y, line + i, 1);
                       }
                       // Here the whole string goes out in one call, so differences in character
                       // spacing do show. The count 16 must match the text.
                       TextOutA(dc, esc ? 200 : 10, esc ? 220 : 120, "Quick jumps 1234", 16);
                       SelectObject(dc, old);
                       DeleteObject(font);
                     }});
      }
  // The core faces by their own names, which both hosts draw with the
  // metric-compatible fonts (the Wine prefix maps them).
  for (const Font& f : {Font{"Times New Roman", 14}, Font{"Courier New", 15}, Font{"Times", 20}, Font{"Courier", 13}})
    for (int esc : {0, 900}) {
      std::string face = f.face;
      for (char& ch : face)
        if (ch == ' ') ch = '_';
      v.push_back({"text_face_" + face + std::to_string(f.height) + "_" + std::to_string(esc / 10), [=](HDC dc) {
                     LOGFONTA lf{};
                     lf.lfHeight = f.height;
                     // lfQuality stays zero, which is DEFAULT_QUALITY, so these cases vary only
                     // the face, height and turn.
                     lf.lfEscapement = esc;
                     std::strncpy(lf.lfFaceName, f.face, sizeof lf.lfFaceName - 1);
                     HFONT font = CreateFontIndirectA(&lf);
                     HGDIOBJ old = SelectObject(dc, font);
                     SetBkMode(dc, TRANSPARENT);
                     SetTextColor(dc, RGB(255, 255, 255));
                     TextOutA(dc, esc ? 100 : 10, esc ? 220 : 60, "Quick jumps 1234 Wy,g", 21);
                     SelectObject(dc, old);
                     DeleteObject(font);
                   }});
    }
  // Grey text on other grounds: how the shades blend with what is below.
  struct Ground { const char* name; COLORREF ink, under; };
  const Ground grounds[] = {{"black_on_white", RGB(0, 0, 0), RGB(255, 255, 255)},
                            {"blue_on_grey", RGB(20, 40, 230), RGB(128, 160, 96)}};
  for (const Ground& g : grounds)
    v.push_back({std::string("text_shades_") + g.name, [=](HDC dc) {
                   // Paints over the black that main leaves, so that the partly covered edge
                   // pixels blend with g.under. The brush is passed to FillRect and never
                   // selected, so it can be deleted straight away.
                   HBRUSH under = CreateSolidBrush(g.under);
                   RECT all{0, 0, kW, kH};
                   FillRect(dc, &all, under);
                   DeleteObject(under);
                   LOGFONTA lf{};
                   lf.lfHeight = 24;
                   lf.lfQuality = ANTIALIASED_QUALITY;
                   std::strncpy(lf.lfFaceName, "Arial", sizeof lf.lfFaceName - 1);
                   HFONT font = CreateFontIndirectA(&lf);
                   HGDIOBJ old = SelectObject(dc, font);
                   SetBkMode(dc, TRANSPARENT);
                   SetTextColor(dc, g.ink);
                   TextOutA(dc, 10, 40, "Quick jumps 1234 over", 21);
                   TextOutA(dc, 10, 120, "sway & glow @ 5678", 18);
                   SelectObject(dc, old);
                   DeleteObject(font);
                 }});
  return v;
}

// Window device cases: polylines by pen moves, symbols and characters.
struct WindowCase {
  std::string name;
  // Takes no device context: it draws into the window the library has open, so it may run only
  // between qqwini and qqwfree.
  std::function<void()> draw;
};

// qqwwid takes its values by address with a count, so this wraps a single value.
void option(int which, int value) { qqwwid(which, &value, 1); }

// The third argument of qqwdrw is 3 for the point that starts a run and 2 for each point joined to
// the one before. The first ray goes from (70, 70) to (124, 81).
void pen_moves() {
  for (int k = 0; k < 12; ++k) {
    double a = k * 3.14159265358979 / 6 + 0.2;
    qqwdrw(70, 70, 3);
    qqwdrw(70 + int(std::lround(55 * std::cos(a))), 70 + int(std::lround(55 * std::sin(a))), 2);
  }
  for (int i = 0; i < 12; ++i) qqwdrw(160 + i * 13, i % 2 ? 30 : 100 + i, i ? 2 : 3);
  for (int i = 0; i < 250; ++i) qqwdrw(20 + i, 190 + int(std::lround(25 * std::sin(i * 0.06))), i ? 2 : 3);
  // Both ends lie outside the window's width of 320, so the stroke crosses the left and right
  // borders.
  qqwdrw(-20, 120, 3);
  qqwdrw(340, 140, 2);
  qqwdrw(0, 0, 999);
}

std::vector<WindowCase> window_cases() {
  std::vector<WindowCase> v;
  for (int w : {3, 6})
    for (int cap = 0; cap < 3; ++cap)
      for (int join = 0; join < 3; ++join)
        v.push_back({"win_lines_w" + std::to_string(w) + "_cap" + std::to_string(cap) + "_join" + std::to_string(join),
                     [=] {
                       // Cap, join and width are all set before the first pen move, so the whole
                       // drawing uses the combination given in the case name.
                       option(27, cap);
                       option(28, join);
                       option(26, w);
                       qqwclr(0x01FFFFFF);
                       pen_moves();
                     }});
  // Single points: a pixel, the round cap's dot or a square by the cap.
  for (int w : {3, 6, 9})
    for (int cap = 0; cap < 3; ++cap)
      for (int join = 0; join < 3; ++join)
        v.push_back({"win_dot_w" + std::to_string(w) + "_cap" + std::to_string(cap) + "_join" + std::to_string(join), [=] {
                       option(27, cap);
                       option(28, join);
                       option(26, w);
                       qqwclr(0x01FFFFFF);
                       qqwdrw(150, 150, 3);
                       // Drawing to the point already reached gives a stroke of no length, leaving
                       // just the mark that the caps make. The move after it begins a new run
                       // elsewhere without drawing.
                       qqwdrw(150, 150, 2);
                       qqwdrw(0, 0, 3);
                     }});
  for (int w : {1, 3})
    for (int size : {6, 9, 16, 25})
      v.push_back({"win_symbols_w" + std::to_string(w) + "_s" + std::to_string(size), [=] {
                     option(26, w);
                     qqwclr(0x01FFFFFF);
                     // Symbols 0 to 23 fill three rows of eight; symbol 23 lands at (286, 170).
                     for (int s = 0; s <= 23; ++s) qqwsym(s, 20 + (s % 8) * 38, 30 + (s / 8) * 70, size);
                   }});
  struct Font { const char* name; int height; };
  const Font fonts[] = {{"Arial", 16}, {"Arial", 24}, {"Arial", 11}, {"Times", 14}};
  for (const Font& f : fonts)
    for (int angle : {0, 90})
      v.push_back({std::string("win_text_") + f.name + std::to_string(f.height) + "_" + std::to_string(angle), [=] {
                     // qqwfnt fills this table, which is indexed from character 32, so every
                     // character of line must have a code of at least 32 and below 265.
                     std::vector<int> widths(233);
                     int charset = 0;
                     qqwclr(0x01FFFFFF);
                     qqwfnt(f.name, f.height, angle, widths.data(), &charset);
                     const char* line = "Hag 0,9 Wy jumps";
                     int x = angle ? 60 : 10, y = angle ? 220 : 40;
                     for (int i = 0; line[i]; ++i) {
                       qqwcha(line[i], x, y, 0);
                       // The pen advances by a tenth of the table value with the fraction dropped,
                       // upwards for turned text and to the right otherwise. The spacing thus
                       // depends on the widths the library reports, unlike the GDI text cases.
                       if (angle) y -= widths[line[i] - 32] / 10;
                       else x += widths[line[i] - 32] / 10;
                     }
                   }});
  return v;
}

// Expects kW * kH * 3 = 230400 bytes in red, green, blue order, top row first and without padding,
// as they go to the file unchanged. False means the file could not be opened or closed.
bool write_ppm_rgb(const std::string& path, const unsigned char* rgb) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", kW, kH);
  std::fwrite(rgb, 1, size_t(kW) * kH * 3, f);
  return std::fclose(f) == 0;
}

// Converts a top-down 32-bit DIB, whose bytes are blue, green, red and one unused, into the red,
// green, blue order of PPM. Rows of four-byte pixels need no padding, so pixel (2, 1) starts at
// byte (320 + 2) * 4 = 1288.
bool write_ppm(const std::string& path, const unsigned char* bgrx) {
  // Binary mode matters on Windows, where text mode would turn each byte of value 10 into two
  // bytes and spoil the picture.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", kW, kH);
  std::vector<unsigned char> row(kW * 3);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const unsigned char* p = bgrx + (y * kW + x) * 4;
      row[x * 3] = p[2], row[x * 3 + 1] = p[1], row[x * 3 + 2] = p[0];
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

}  // namespace

// Returns 2 for a missing argument, 1 at the first case that fails and 0 otherwise. Pictures
// written before a failure stay in place. The output directory must already exist, because fopen
// does not create it.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tor_crosshost OUTDIR [CASE-PREFIX]\n");
    return 2;
  }
  std::string out = argv[1], only = argc > 2 ? argv[2] : "";
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = kW;
  // A negative height makes the bitmap top-down, so its first row in memory is the top one, as
  // write_ppm expects.
  bi.bmiHeader.biHeight = -kH;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  int written = 0;
  for (const Case& c : cases()) {
    // A prefix match: pen_w2 selects nine cases, and an empty prefix matches every name.
    if (c.name.compare(0, only.size(), only) != 0) continue;
    void* bits = nullptr;
    // Each case gets its own bitmap and device context, so brushes, text colours and modes left
    // set by one drawing cannot affect the next.
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = CreateCompatibleDC(nullptr);
    if (!dib || !bits || !mem) {
      std::fprintf(stderr, "tor_crosshost: no surface for %s\n", c.name.c_str());
      return 1;
    }
    HGDIOBJ old = SelectObject(mem, dib);
    std::memset(bits, 0, size_t(kW) * kH * 4);
    c.draw(mem);
    // GDI may hold drawing calls in a batch; they must be carried out before the program reads the
    // bitmap's memory directly.
    GdiFlush();
    if (!write_ppm(out + "/" + c.name + ".ppm", static_cast<const unsigned char*>(bits))) {
      std::fprintf(stderr, "tor_crosshost: cannot write %s\n", c.name.c_str());
      return 1;
    }
    // The bitmap has to be out of the device context before it is deleted, hence this order.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
    ++written;
  }
  for (const WindowCase& c : window_cases()) {
    if (c.name.compare(0, only.size(), only) != 0) continue;
    int page_w = 3000, page_h = 2100, size_mode = 1, x = 0, y = 0, width = kW, height = kH, depth = 0;
    int client_w = 0, buffer_and_h = 0, options = 0;
    char resolution = 0;
    qqwini(74, &page_w, &page_h, &size_mode, &x, &y, &width, &height, &depth, &resolution, &client_w, &buffer_and_h,
           &options);
    // The desktop may grant a different client size. The buffer and the file header are fixed at
    // kW x kH, so any other size ends the run.
    if (client_w != kW || buffer_and_h != kH) {
      std::fprintf(stderr, "tor_crosshost: no %d x %d window for %s\n", kW, kH, c.name.c_str());
      return 1;
    }
    qqwers();
    c.draw();
    // The pen is closed with 999 before the pixels are read, and they are copied into rgb before
    // qqwfree gives up the window.
    qqwdrw(0, 0, 999);
    std::vector<unsigned char> rgb(size_t(kW) * kH * 3);
    qqwrdr(rgb.data(), 0, 0, -kW, kH);
    qqwfree();
    if (!write_ppm_rgb(out + "/" + c.name + ".ppm", rgb.data())) {
      std::fprintf(stderr, "tor_crosshost: cannot write %s\n", c.name.c_str());
      return 1;
    }
    ++written;
  }
  // Counts both lists together. A prefix that matches nothing prints 0 cases and still returns 0.
  std::printf("%d cases\n", written);
  return 0;
}
