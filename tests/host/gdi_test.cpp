// GDI conformance: where lines, fills, ellipses and wide pens put their
// pixels, mixing modes, block transfers, clipping, mapping modes and the
// layouts of bitmap bits. The expected pictures are Win32's.
#include <cmath>
#include <cstring>

#include "host_test.h"

using namespace hosttest;

namespace {

// Draws with whatever pen dc holds and leaves the current position at (x1, y1). A thin pen stops
// one pixel short of that point: a line from (8, 8) to (14, 11) ends on (13, 10). What a wide pen
// adds beyond the ends is up to its end caps.
void pen_line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// The caller owns the returned pen and must delete it, most easily by handing it to with_pen. The
// brush description is read during the call, so a local is enough, and a zero count with a null
// array fits because only user-styled pens bring their own dash lengths.
HPEN ext_pen(DWORD style, DWORD width, COLORREF colour = 0) {
  LOGBRUSH lb{BS_SOLID, colour, 0};
  return ExtCreatePen(style, width, &lb, 0, nullptr);
}

// Takes over the pen: it is deleted here, so callers pass a freshly made one and must not use it
// again. The old pen goes back first, because GDI objects should not be deleted while a context
// has them selected. Since draw is a plain function pointer, the lambdas passed in cannot capture
// anything.
void with_pen(HDC dc, HPEN pen, void (*draw)(HDC)) {
  HGDIOBJ old = SelectObject(dc, pen);
  draw(dc);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The picture of `draw` on a 14 x 14 canvas, with the light grey brush; the
// rows below the expected ones must stay white.
::testing::AssertionResult draws(void (*draw)(HDC), const char* expected) {
  // Each figure gets its own canvas, so a null pen, fill mode or arc direction that it leaves set
  // cannot reach the next one.
  Canvas c(14, 14);
  HGDIOBJ old_brush = SelectObject(c.dc, GetStockObject(LTGRAY_BRUSH));
  draw(c.dc);
  // Puts the first brush back whatever the figure selected in the meantime, since some figures
  // swap the grey brush for a null one.
  SelectObject(c.dc, old_brush);
  std::string all = c.map(), want = expected;
  // A map row is 14 characters and a newline, so a picture of six rows compares the first 90 of
  // 210 characters. The remaining 120 only have to be free of '#' and '+', which lets the tables
  // leave out blank rows at the bottom. Each picture row must still be written at full width, or
  // the comparison slips.
  std::string head = all.substr(0, want.size());
  bool rest_blank = all.find_first_of("#+", want.size()) == std::string::npos;
  if (head == want && rest_blank) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "drawn:\n" << all << "expected:\n" << want;
}

struct Picture {
  // Only a label for the reader of the table: the checks report the figure's name and do not
  // compare it with this one. Moving a row in one table therefore means moving it in the other.
  const char* name;
  const char* expected;
};

struct Figure {
  const char* name;
  // A lambda without captures converts to this pointer; one with captures does not compile here,
  // so figures build all they need from the context they are given.
  void (*draw)(HDC);
};

// Each figure draws its picture (the tables pair them by position).
template <size_t N>
void expect_pictures(const Figure (&figures)[N], const Picture (&pictures)[N]) {
  // N is deduced from both arrays, so tables of different lengths do not compile. EXPECT rather
  // than ASSERT lets the remaining figures run after one has failed.
  for (size_t i = 0; i < N; ++i) EXPECT_TRUE(draws(figures[i].draw, pictures[i].expected)) << figures[i].name;
}

}  // namespace

// A line leaves out its end pixel; between two pixels the one with the
// smaller minor coordinate is taken.
TEST(Lines, PixelsInEveryOctantAndOnTies) {
  struct Case { int x, y; const char* pixels; };
  // The pixels are listed row by row from the top and left to right within a row, not in drawing
  // order, so a line going up starts its list at the far end. For the tie rule take (8, 8) to (14,
  // 11): at x = 9 the exact height is 8.5 and row 8 is taken, at x = 11 it is 9.5 and row 9 is
  // taken.
  const Case cases[] = {
      {14, 11, "8,8 9,8 10,9 11,9 12,10 13,10 "},
      {11, 14, "8,8 8,9 9,10 9,11 10,12 10,13 "},
      {5, 14, "8,8 7,9 7,10 6,11 6,12 5,13 "},
      {2, 11, "7,8 8,8 5,9 6,9 3,10 4,10 "},
      {2, 5, "3,5 4,6 5,6 6,7 7,7 8,8 "},
      {5, 2, "5,3 6,4 6,5 7,6 7,7 8,8 "},
      {11, 2, "10,3 10,4 9,5 9,6 8,7 8,8 "},
      {14, 5, "13,5 11,6 12,6 9,7 10,7 8,8 "},
      {14, 10, "8,8 9,8 10,9 11,9 12,9 13,10 "},
      {2, 10, "7,8 8,8 4,9 5,9 6,9 3,10 "},
      {14, 6, "13,6 10,7 11,7 12,7 8,8 9,8 "},
      {2, 6, "3,6 4,7 5,7 6,7 7,8 8,8 "},
      {10, 14, "8,8 8,9 9,10 9,11 9,12 10,13 "},
      {6, 14, "8,8 8,9 7,10 7,11 7,12 6,13 "},
      {10, 2, "10,3 9,4 9,5 9,6 8,7 8,8 "},
      {6, 2, "6,3 7,4 7,5 7,6 8,7 8,8 "},
      {13, 13, "8,8 9,9 10,10 11,11 12,12 "},
      {3, 13, "8,8 7,9 6,10 5,11 4,12 "},
      {8, 15, "8,8 8,9 8,10 8,11 8,12 8,13 8,14 "},
      {15, 8, "8,8 9,8 10,8 11,8 12,8 13,8 14,8 "},
  };
  for (const Case& k : cases) {
    // The farthest end points lie at 15 and the canvas reaches 16, so an end pixel drawn by
    // mistake would show up in the list instead of being clipped away.
    Canvas c(17, 17);
    pen_line(c.dc, 8, 8, k.x, k.y);
    EXPECT_EQ(c.ink(), k.pixels) << "line from (8, 8) to (" << k.x << ", " << k.y << ")";
  }
}

TEST(Lines, PolylineSharesVerticesAndDropsTheLastPixel) {
  Canvas c(10, 10);
  // The first side gives columns 1 to 5 of row 1, the second starts on the shared corner (6, 1)
  // and stops at (6, 4), which makes nine pixels. The corner is thus drawn once, by the side that
  // starts there.
  POINT p[] = {{1, 1}, {6, 1}, {6, 5}};
  Polyline(c.dc, p, 3);
  EXPECT_EQ(c.ink(), "1,1 2,1 3,1 4,1 5,1 6,1 6,2 6,3 6,4 ");
  POINT cur;
  GetCurrentPositionEx(c.dc, &cur);
  EXPECT_EQ(cur.x, 0) << "Polyline leaves the current position alone";
  MoveToEx(c.dc, 2, 8, nullptr);
  LineTo(c.dc, 2, 8);
  // Still the nine pixels of the polyline: with start and end on the same pixel, leaving out the
  // end leaves nothing.
  EXPECT_EQ(c.count_ink(), 9) << "a line of no length draws nothing";
}

TEST(Lines, DashedCosmeticPen) {
  Canvas c(50, 3);
  HPEN dash = CreatePen(PS_DASH, 1, 0);
  HGDIOBJ old = SelectObject(c.dc, dash);
  // The end at x = 50 is left out, so the line fills the row of 50 exactly: dash 18, gap 6, dash
  // 18, gap 6 make 48, and the next dash gets the last two pixels.
  pen_line(c.dc, 0, 1, 50, 1);
  SelectObject(c.dc, old);
  DeleteObject(dash);
  EXPECT_EQ(c.map(), std::string(50, '.') + "\n" + std::string(18, '#') + std::string(6, '.') + std::string(18, '#') +
                         std::string(6, '.') + "##\n" + std::string(50, '.') + "\n");
}

TEST(Lines, NotMixInvertsAndTwiceRestores) {
  Canvas c(12, 4);
  // R2_NOT inverts what is already on the canvas and ignores the pen's colour. White turns black
  // on the first pass over columns 1 to 9 and white again on the second, so both lines must touch
  // exactly the same pixels, each of them once.
  SetROP2(c.dc, R2_NOT);
  pen_line(c.dc, 1, 1, 10, 1);
  EXPECT_EQ(c.count_ink(), 9);
  EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(0, 0, 0));
  pen_line(c.dc, 1, 1, 10, 1);
  EXPECT_EQ(c.count_ink(), 0);
  EXPECT_EQ(GetROP2(c.dc), R2_NOT);
}

TEST(Figures, RectanglesPolygonsEllipsesAndWidePens) {
  // A box leaves out its right and bottom edge: Rectangle(1, 1, 7, 5) covers columns 1 to 6 and
  // rows 1 to 4. Without a pen the filled part is one column and one row smaller still, columns 1
  // to 5 and rows 1 to 3.
  const Figure figures[] = {
      {"rect", [](HDC dc) { Rectangle(dc, 1, 1, 7, 5); }},
      {"rect null pen", [](HDC dc) { SelectObject(dc, GetStockObject(NULL_PEN)); Rectangle(dc, 1, 1, 7, 5); }},
      {"ellipse 10x7", [](HDC dc) { Ellipse(dc, 1, 1, 11, 8); }},
      {"ellipse 5x5", [](HDC dc) { Ellipse(dc, 1, 1, 6, 6); }},
      {"ellipses 2 wide", [](HDC dc) { Ellipse(dc, 1, 1, 3, 3); Ellipse(dc, 5, 1, 7, 5); }},
      {"polygon", [](HDC dc) { POINT p[] = {{1, 1}, {10, 2}, {6, 9}}; Polygon(dc, p, 3); }},
      {"star alt", [](HDC dc) {
         POINT p[] = {{6, 0}, {9, 11}, {0, 4}, {12, 4}, {3, 11}};
         // Without an outline the picture shows the fill alone. In the default alternate mode the
         // middle of the star is crossed twice and stays empty, seen as the gap in columns 5 to 7
         // of row 4.
         SelectObject(dc, GetStockObject(NULL_PEN));
         Polygon(dc, p, 5);
       }},
      {"wide flat", [](HDC dc) { with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 5), [](HDC d) { pen_line(d, 3, 5, 10, 5); }); }},
      {"wide square", [](HDC dc) { with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_SQUARE, 5), [](HDC d) { pen_line(d, 3, 5, 10, 5); }); }},
      {"wide round", [](HDC dc) { with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_ROUND, 5), [](HDC d) { pen_line(d, 3, 5, 10, 5); }); }},
      {"wide 4", [](HDC dc) { with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 4), [](HDC d) { pen_line(d, 3, 5, 10, 5); }); }},
      {"miter", [](HDC dc) {
         with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5), [](HDC d) {
           // With five pixels of width the level stroke covers rows 2 to 6 and the upright one
           // columns 7 to 11. The mitre fills the outer corner out to column 11 of row 2, and the
           // flat end stops at row 11 because row 12 is the end point.
           POINT q[] = {{2, 4}, {9, 4}, {9, 12}};
           Polyline(d, q, 3);
         });
       }},
      {"dot ellipse", [](HDC dc) { with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_ROUND, 5), [](HDC d) { Ellipse(d, 6, 6, 7, 7); }); }},
  };
  // The wide lines run from column 3 to 10 on row 5. Flat ends give columns 3 to 9, square ends
  // add two on each side for 1 to 11. Width 5 covers rows 3 to 7, while width 4 covers rows 3 to
  // 6, with its extra row above the line. The last figure has a box of one pixel, on which the
  // wide round pen leaves a whole dot.
  const Picture pictures[] = {
    {"rect",
     "..............\n"
     ".######.......\n"
     ".#++++#.......\n"
     ".#++++#.......\n"
     ".######.......\n"
     "..............\n"},
    {"rect null pen",
     "..............\n"
     ".+++++........\n"
     ".+++++........\n"
     ".+++++........\n"
     "..............\n"},
    {"ellipse 10x7",
     "..............\n"
     "....####......\n"
     "..##++++##....\n"
     ".#++++++++#...\n"
     ".#++++++++#...\n"
     ".#++++++++#...\n"
     "..##++++##....\n"
     "....####......\n"
     "..............\n"},
    {"ellipse 5x5",
     "..............\n"
     "..###.........\n"
     ".#+++#........\n"
     ".#+++#........\n"
     ".#+++#........\n"
     "..###.........\n"
     "..............\n"},
    {"ellipses 2 wide",
     "..............\n"
     ".##..##.......\n"
     ".##..##.......\n"
     ".....##.......\n"
     ".....##.......\n"
     "..............\n"},
    {"polygon",
     "..............\n"
     ".#####........\n"
     "..#+++#####...\n"
     "..#++++++#....\n"
     "...#+++++#....\n"
     "...#++++#.....\n"
     "....#+++#.....\n"
     ".....#+#......\n"
     ".....#+#......\n"
     "......#.......\n"
     "..............\n"},
    {"star alt",
     "..............\n"
     "......+.......\n"
     "......+.......\n"
     "......+.......\n"
     "+++++...++++..\n"
     "..+++...+++...\n"
     "...++...++....\n"
     "....+...+.....\n"
     "....++.++.....\n"
     "....++.++.....\n"
     "....+...+.....\n"
     "..............\n"},
    {"wide flat",
     "..............\n"
     "..............\n"
     "..............\n"
     "...#######....\n"
     "...#######....\n"
     "...#######....\n"
     "...#######....\n"
     "...#######....\n"
     "..............\n"},
    {"wide square",
     "..............\n"
     "..............\n"
     "..............\n"
     ".###########..\n"
     ".###########..\n"
     ".###########..\n"
     ".###########..\n"
     ".###########..\n"
     "..............\n"},
    {"wide round",
     "..............\n"
     "..............\n"
     "..............\n"
     "..##########..\n"
     ".############.\n"
     ".############.\n"
     ".############.\n"
     "..##########..\n"
     "..............\n"},
    {"wide 4",
     "..............\n"
     "..............\n"
     "..............\n"
     "...#######....\n"
     "...#######....\n"
     "...#######....\n"
     "...#######....\n"
     "..............\n"},
    {"miter",
     "..............\n"
     "..............\n"
     "..##########..\n"
     "..##########..\n"
     "..##########..\n"
     "..##########..\n"
     "..##########..\n"
     ".......#####..\n"
     ".......#####..\n"
     ".......#####..\n"
     ".......#####..\n"
     ".......#####..\n"
     "..............\n"},
    {"dot ellipse",
     "..............\n"
     "..............\n"
     "..............\n"
     "..............\n"
     ".....###......\n"
     "....#####.....\n"
     "....#####.....\n"
     "....#####.....\n"
     ".....###......\n"
     "..............\n"},
  };
  expect_pictures(figures, pictures);
}

// Wide pens as the system draws them: a slanted stroke puts the larger half
// of its width on its right, round ends are the system's small elliptic
// shapes (even widths lean up and left), and a mitre carries the outer edges
// on to their meeting point.
TEST(Figures, WidePensOnWholePixels) {
  const Figure figures[] = {
      {"slanted 3", [](HDC dc) { with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 3), [](HDC d) { pen_line(d, 2, 3, 11, 8); }); }},
      {"slanted square 4", [](HDC dc) {
         with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_SQUARE, 4), [](HDC d) { pen_line(d, 3, 10, 9, 3); });
       }},
      {"round 3", [](HDC dc) { with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_ROUND, 3), [](HDC d) { pen_line(d, 4, 3, 9, 3); }); }},
      {"round 4", [](HDC dc) { with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_ROUND, 4), [](HDC d) { pen_line(d, 4, 3, 9, 3); }); }},
      {"round 6", [](HDC dc) { with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_ROUND, 6), [](HDC d) { pen_line(d, 5, 4, 7, 4); }); }},
      {"slanted miter", [](HDC dc) {
         with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 3), [](HDC d) {
           // The outer edges of the two slanted strokes meet above the corner at (6, 3), so the
           // tip of the mitre reaches row 1.
           POINT q[] = {{1, 11}, {6, 3}, {12, 11}};
           Polyline(d, q, 3);
         });
       }},
      {"circle 6", [](HDC dc) {
         // Replaces the grey brush from draws, so the inside stays '.' and the picture tests the
         // outline alone.
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         Ellipse(dc, 2, 2, 8, 8);
       }},
      {"wide circle", [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         // The box covers columns and rows 2 to 11, and a pen three wide reaches one pixel further
         // on each side, so the ink spans 1 to 12.
         with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 3), [](HDC d) { Ellipse(d, 2, 2, 12, 12); });
       }},
  };
  // The round pens show the lean of even widths. On a line from column 4 to 9 in row 3, width 3 is
  // even on both sides with rows 2 to 4 and columns 3 to 10. Width 4 takes rows 1 to 4 and columns
  // 2 to 10, two pixels to the top and left but only one to the bottom and right.
  const Picture pictures[] = {
    {"slanted 3",
     "..............\n"
     "..............\n"
     "...##.........\n"
     "..#####.......\n"
     ".########.....\n"
     "...########...\n"
     ".....#######..\n"
     ".......#####..\n"
     ".........##...\n"
     "..............\n"},
    {"slanted square 4",
     "..............\n"
     "........##....\n"
     ".......####...\n"
     "......######..\n"
     ".....#######..\n"
     "....#######...\n"
     "....######....\n"
     "...######.....\n"
     "..######......\n"
     ".#######......\n"
     "#######.......\n"
     "######........\n"
     ".####.........\n"
     "..##..........\n"},
    {"round 3",
     "..............\n"
     "..............\n"
     "....######....\n"
     "...########...\n"
     "....######....\n"
     "..............\n"},
    {"round 4",
     "..............\n"
     "...#######....\n"
     "..#########...\n"
     "..#########...\n"
     "...#######....\n"
     "..............\n"},
    {"round 6",
     "..............\n"
     "....####......\n"
     "...######.....\n"
     "..########....\n"
     "..########....\n"
     "...######.....\n"
     "....####......\n"
     "..............\n"},
    {"slanted miter",
     "..............\n"
     "......#.......\n"
     ".....###......\n"
     ".....####.....\n"
     "....######....\n"
     "....#######...\n"
     "...########...\n"
     "..#####.####..\n"
     "..####..#####.\n"
     ".####....#####\n"
     "#####.....####\n"
     "..##.......##.\n"
     "..............\n"},
    {"circle 6",
     "..............\n"
     "..............\n"
     "....##........\n"
     "...#..#.......\n"
     "..#....#......\n"
     "..#....#......\n"
     "...#..#.......\n"
     "....##........\n"
     "..............\n"},
    {"wide circle",
     "..............\n"
     ".....######...\n"
     "...#########..\n"
     "..###########.\n"
     ".######.####..\n"
     ".#####...####.\n"
     ".####.....###.\n"
     ".####.....###.\n"
     ".#####...####.\n"
     ".######.####..\n"
     "..###########.\n"
     "...#########..\n"
     ".....######...\n"
     "..............\n"},
  };
  expect_pictures(figures, pictures);
}

// Joins as the system builds them from the two strokes' end faces: a bevel
// is the quadrilateral of the four face corners, a mitre carries the outer
// edges on to their meeting point, and a level or upright stroke's far face
// lies on its last column or row inside. Right-angled corners turning both
// ways, sharp turns, a stroke that turns back, and mitres between short steps.
TEST(Figures, WidePenJoinsFromTheStrokesFaces) {
  const Figure figures[] = {
      {"frame bevel 2", [](HDC dc) {
         with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 2), [](HDC d) {
           // Goes down, right, up and left, so each corner turns counterclockwise. The bevel
           // leaves out the outermost pixel at two of them, (2, 10) at the lower left and (11, 1)
           // at the upper right, but not at the lower right, where (11, 10) is drawn.
           POINT q[] = {{3, 1}, {3, 10}, {11, 10}, {11, 2}, {5, 2}};
           Polyline(d, q, int(std::size(q)));
         });
       }},
      {"frame bevel 4", [](HDC dc) {
         with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 4), [](HDC d) {
           // The same kind of frame turning clockwise. At the upper right the bevel shows as
           // steps: row 0 ends at column 10, row 1 at 11 and row 2 at 12. The last stroke stops at
           // row 4, right below the first one's rows 0 to 3, so start and end touch without a
           // join.
           POINT q[] = {{2, 2}, {11, 2}, {11, 11}, {2, 11}, {2, 4}};
           Polyline(d, q, int(std::size(q)));
         });
       }},
      {"down and up bevel 5", [](HDC dc) {
         with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 5), [](HDC d) {
           // The start lies above the canvas and the end to the right of it, so both flat ends are
           // clipped and the picture shows just the join and the strokes leading to it.
           POINT q[] = {{6, -7}, {6, 8}, {21, 4}};
           Polyline(d, q, int(std::size(q)));
         });
       }},
      {"left and down bevel 8", [](HDC dc) {
         with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 8), [](HDC d) {
           // Here too the outer points lie off the canvas, at column 21 and row 20, which leaves
           // the join at (6, 5) as the thing tested.
           POINT q[] = {{21, 5}, {6, 5}, {6, 20}};
           Polyline(d, q, int(std::size(q)));
         });
       }},
      {"up and back bevel 4", [](HDC dc) {
         with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 4), [](HDC d) {
           // The second stroke runs back over the first. The bevel between them adds nothing
           // beyond the flat end, so the picture is the plain stroke of columns 4 to 7 and rows 3
           // to 11.
           POINT q[] = {{6, 12}, {6, 3}, {6, 12}};
           Polyline(d, q, int(std::size(q)));
         });
       }},
      {"level into steep miter 5", [](HDC dc) {
         with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5), [](HDC d) {
           // The first stroke is only two pixels long under a pen of five. The last two strokes
           // have the same slope, three across and two down, so the point (8, 8) between them is a
           // join without a turn.
           POINT q[] = {{3, 6}, {5, 6}, {8, 8}, {11, 10}};
           Polyline(d, q, int(std::size(q)));
         });
       }},
      {"short steps miter 2", [](HDC dc) {
         with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 2), [](HDC d) {
           // Nine of the eleven strokes are shorter than the pen is wide, so neighbouring joins
           // overlap and an error in one of them shows in the outline of the whole staircase.
           POINT q[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 12}, {12, 13}};
           Polyline(d, q, int(std::size(q)));
         });
       }},
  };
  const Picture pictures[] = {
    {"frame bevel 2",
     "..............\n"
     "..##.######...\n"
     "..##.#######..\n"
     "..##......##..\n"
     "..##......##..\n"
     "..##......##..\n"
     "..##......##..\n"
     "..##......##..\n"
     "..##......##..\n"
     "..##########..\n"
     "...#########..\n"
     "..............\n"},
    {"frame bevel 4",
     "..#########...\n"
     "..##########..\n"
     "..###########.\n"
     "..###########.\n"
     "####.....####.\n"
     "####.....####.\n"
     "####.....####.\n"
     "####.....####.\n"
     "####.....####.\n"
     "#############.\n"
     "#############.\n"
     "#############.\n"
     "..##########..\n"
     "..............\n"},
    {"down and up bevel 5",
     "....#####.....\n"
     "....#####.....\n"
     "....#####.....\n"
     "....#####.....\n"
     "....#####....#\n"
     "....##########\n"
     "....##########\n"
     "....##########\n"
     ".....#########\n"
     "......########\n"
     ".......####...\n"
     "..............\n"},
    {"left and down bevel 8",
     "..............\n"
     "......########\n"
     "......########\n"
     ".....#########\n"
     "....##########\n"
     "..############\n"
     "..############\n"
     "..############\n"
     "..############\n"
     "..########....\n"
     "..########....\n"
     "..########....\n"
     "..########....\n"
     "..########....\n"},
    {"up and back bevel 4",
     "..............\n"
     "..............\n"
     "..............\n"
     "....####......\n"
     "....####......\n"
     "....####......\n"
     "....####......\n"
     "....####......\n"
     "....####......\n"
     "....####......\n"
     "....####......\n"
     "....####......\n"
     "..............\n"},
    {"level into steep miter 5",
     "..............\n"
     "..............\n"
     "..............\n"
     "..............\n"
     "...######.....\n"
     "...#######....\n"
     "...#########..\n"
     "...##########.\n"
     "...##########.\n"
     "......######..\n"
     ".......#####..\n"
     ".........##...\n"
     "..............\n"},
    {"short steps miter 2",
     ".##...........\n"
     ".###..........\n"
     ".####.........\n"
     "..####........\n"
     "...####.......\n"
     "....####......\n"
     "......##......\n"
     "......###.....\n"
     "......####....\n"
     ".......####...\n"
     "........####..\n"
     "..........##..\n"
     "..........###.\n"
     "..........##..\n"},
  };
  expect_pictures(figures, pictures);
}

TEST(Figures, WindingFillsTheStarsMiddle) {
  Canvas alt(14, 14), wind(14, 14);
  POINT p[] = {{6, 0}, {9, 11}, {0, 4}, {12, 4}, {3, 11}};
  // Both canvases get the same star, and only the fill mode differs; a context starts in alternate
  // mode. The outline goes round the middle twice in one direction: an even number of crossings
  // leaves it empty in alternate mode, while a winding number other than zero fills it.
  for (Canvas* c : {&alt, &wind}) {
    SelectObject(c->dc, GetStockObject(NULL_PEN));
    SelectObject(c->dc, GetStockObject(BLACK_BRUSH));
    if (c == &wind) SetPolyFillMode(c->dc, WINDING);
    Polygon(c->dc, p, 5);
  }
  EXPECT_EQ(GetPixel(alt.dc, 6, 6), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(wind.dc, 6, 6), RGB(0, 0, 0));
  // Winding fills all that alternate fills and the middle besides, so its count must be strictly
  // larger.
  EXPECT_GT(wind.count_ink(), alt.count_ink());
}

// Arcs, chords and pies stay on the ellipse of their box and on their side.
TEST(Figures, ArcChordAndPieKeepToTheirPart) {
  Canvas arc(14, 14), chord(14, 14), pie(14, 14);
  SelectObject(arc.dc, GetStockObject(NULL_BRUSH));
  SelectObject(chord.dc, GetStockObject(LTGRAY_BRUSH));
  SelectObject(pie.dc, GetStockObject(LTGRAY_BRUSH));
  // The last four numbers are two points that only give directions from the middle of the box.
  // From (12, 6) on the right, counterclockwise to (1, 6) on the left, the arc passes over the
  // top.
  Arc(arc.dc, 1, 1, 12, 12, 12, 6, 1, 6);  // upper half, counter-clockwise
  Chord(chord.dc, 1, 1, 12, 12, 12, 6, 1, 6);
  Pie(pie.dc, 1, 1, 12, 12, 12, 6, 6, 1);  // upper right quarter
  SelectObject(chord.dc, GetStockObject(WHITE_BRUSH));
  SelectObject(pie.dc, GetStockObject(WHITE_BRUSH));
  RECT a = arc.ink_box();
  EXPECT_EQ(a.left, 1);
  // ink_box gives the last inked column itself, not the one after it: a box from 1 to 12 has its
  // last pixel in column 11.
  EXPECT_EQ(a.right, 11);
  EXPECT_EQ(a.top, 1);
  // A bound instead of an exact row, so this test does not settle where the arc ends near the
  // middle. The next check then holds the chord to the same last row as the arc.
  EXPECT_LE(a.bottom, 7);
  EXPECT_EQ(chord.ink_box().bottom, a.bottom) << "the chord closes the upper half";
  EXPECT_EQ(GetPixel(chord.dc, 6, 3), RGB(192, 192, 192)) << "inside is the brush";
  RECT p = pie.ink_box();
  // The two straight sides meet in the middle of the box, around column 6, so a quarter on the
  // right must not reach further left than about there.
  EXPECT_GE(p.left, 5);
  EXPECT_EQ(p.right, 11);
  EXPECT_LE(p.bottom, 7);
  EXPECT_EQ(GetPixel(pie.dc, 8, 4), RGB(192, 192, 192));
}

TEST(Pixels, SetPixelGetPixelAndOutside) {
  Canvas c(4, 4);
  EXPECT_EQ(SetPixel(c.dc, 1, 2, RGB(10, 20, 30)), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(c.dc, 1, 2), RGB(10, 20, 30));
  // Column 4 is the first one past a canvas four wide. Outside the bitmap the answer is
  // CLR_INVALID, which is not a colour a pixel could have.
  EXPECT_EQ(GetPixel(c.dc, 4, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(c.dc, -1, 0), CLR_INVALID);
}

TEST(Blocks, BitBltPatBltAndFillRect) {
  Canvas a(8, 8), b(8, 8);
  // Filling this rectangle paints columns 2 to 4 and rows 2 to 3.
  RECT r{2, 2, 5, 4};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(a.dc, &r, red);
  EXPECT_EQ(GetPixel(a.dc, 2, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(a.dc, 5, 2), RGB(255, 255, 255)) << "FillRect leaves out the right edge";
  EXPECT_EQ(GetPixel(a.dc, 2, 4), RGB(255, 255, 255)) << "and the bottom edge";
  // The copy moves the picture one pixel up and left, so the red lands in columns 1 to 3 and rows
  // 1 to 2 of b. Column 4 of b comes from column 5 of a, which is white.
  ASSERT_TRUE(BitBlt(b.dc, 1, 1, 4, 3, a.dc, 2, 2, SRCCOPY));
  EXPECT_EQ(GetPixel(b.dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(b.dc, 3, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(b.dc, 4, 1), RGB(255, 255, 255));
  // Inverts without using a brush: red (255, 0, 0) becomes (0, 255, 255) and white becomes black.
  // The checks after the next PatBlt start from these colours.
  PatBlt(b.dc, 0, 0, 8, 8, DSTINVERT);
  EXPECT_EQ(GetPixel(b.dc, 1, 1), RGB(0, 255, 255));
  EXPECT_EQ(GetPixel(b.dc, 7, 7), RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(b.dc, red);
  // PATINVERT combines brush and canvas by exclusive or. Black at (0, 0) with red gives red, and
  // (0, 255, 255) at (1, 1) with red gives white.
  PatBlt(b.dc, 0, 0, 2, 2, PATINVERT);
  EXPECT_EQ(GetPixel(b.dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(b.dc, 1, 1), RGB(255, 255, 255));
  PatBlt(b.dc, 6, 6, 2, 2, WHITENESS);
  EXPECT_EQ(GetPixel(b.dc, 7, 7), RGB(255, 255, 255));
  // The red brush is still selected here and has to leave the context before it is deleted.
  SelectObject(b.dc, old);
  DeleteObject(red);
  // Overlapping copy within one bitmap moves the picture intact.
  Canvas s(8, 1);
  for (int x = 0; x < 4; ++x) SetPixel(s.dc, x, 0, RGB(x * 10, 0, 0));
  // The reds 0, 10, 20, 30 from columns 0 to 3 go to columns 2 to 5. Copying from left to right in
  // place would overwrite columns 2 and 3 before they are read, and column 5 would get 10 instead
  // of 30.
  BitBlt(s.dc, 2, 0, 4, 1, s.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(s.dc, 5, 0), RGB(30, 0, 0));
  EXPECT_EQ(GetPixel(s.dc, 2, 0), RGB(0, 0, 0));
  Canvas v(1, 4);
  for (int y = 0; y < 4; ++y) SetPixel(v.dc, 0, y, RGB(0, y * 10, 0));
  // The same downwards: the greens 0, 10, 20 of rows 0 to 2 move to rows 1 to 3, leaving 0, 0, 10,
  // 20. This needs the rows copied from the bottom up.
  BitBlt(v.dc, 0, 1, 1, 3, v.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(v.dc, 0, 3), RGB(0, 20, 0));
  EXPECT_EQ(GetPixel(v.dc, 0, 1), RGB(0, 0, 0));
  // Moving back up needs the opposite order, from the top down: rows 1 to 3 hold 0, 10, 20, so row
  // 2 must end as 20. Together the two copies rule out one fixed direction.
  BitBlt(v.dc, 0, 0, 1, 3, v.dc, 0, 1, SRCCOPY);
  EXPECT_EQ(GetPixel(v.dc, 0, 2), RGB(0, 20, 0));
}

TEST(Clipping, RegionsIntersectionAndSavedStates) {
  Canvas c(10, 10);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT all{0, 0, 10, 10};
  int saved = SaveDC(c.dc);
  EXPECT_EQ(saved, 1);
  HRGN rgn = CreateRectRgn(2, 2, 6, 6);
  EXPECT_EQ(SelectClipRgn(c.dc, rgn), SIMPLEREGION);
  DeleteObject(rgn);  // the context keeps a copy
  // Narrows the clip already in place instead of replacing it. Columns 2 to 5 cut at 4 leave
  // columns 4 and 5, rows 2 to 5 stay, and that makes the eight pixels counted below.
  EXPECT_EQ(IntersectClipRect(c.dc, 4, 0, 10, 10), SIMPLEREGION);
  FillRect(c.dc, &all, black);
  EXPECT_EQ(c.count_ink(), 2 * 4);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 4);
  EXPECT_EQ(box.right, 6);
  // Minus one means the most recently saved state. It takes back both clip calls at once, since
  // they came after SaveDC, and uses up the only saved state, so the second RestoreDC below has to
  // fail.
  ASSERT_TRUE(RestoreDC(c.dc, -1));
  c.clear();
  FillRect(c.dc, &all, black);
  EXPECT_EQ(c.count_ink(), 100) << "restoring drops the clip";
  EXPECT_FALSE(RestoreDC(c.dc, -1)) << "nothing left to restore";
  // CombineRgn writes its result into an existing region, so d is created empty first and then
  // reused for each combination.
  HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), d = CreateRectRgn(0, 0, 0, 0);
  // The union of two squares that overlap at a corner is no rectangle, hence the complex result.
  // The point (5, 1) lies in its bounding box but in neither square, so the test for it would
  // catch a region kept only as its box.
  EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(d, 5, 5));
  EXPECT_FALSE(PtInRegion(d, 5, 1));
  EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), SIMPLEREGION);
  EXPECT_EQ(GetRgnBox(d, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.bottom, 4);
  EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(d);
}

TEST(Mapping, AnisotropicScaleAndOrigins) {
  Canvas c(20, 20);
  // The mode has to come first, since the window and viewport extents have no effect while the
  // context is in MM_TEXT. The call returns the mode that was set before.
  EXPECT_EQ(SetMapMode(c.dc, MM_ANISOTROPIC), MM_TEXT);
  SetWindowOrgEx(c.dc, 100, 0, nullptr);
  SetWindowExtEx(c.dc, 200, 100, nullptr);
  // A window of 200 by 100 units now maps to 20 by 10 pixels with its origin at 100, so a device
  // column is (x - 100) * 20 / 200. Logical 300 gives 20, and DPtoLP turns 20 back into 300.
  SetViewportExtEx(c.dc, 20, 10, nullptr);
  POINT p[2] = {{100, 0}, {300, 100}};
  LPtoDP(c.dc, p, 2);
  EXPECT_EQ(p[0].x, 0);
  EXPECT_EQ(p[1].x, 20);
  EXPECT_EQ(p[1].y, 10);
  DPtoLP(c.dc, p, 2);
  EXPECT_EQ(p[1].x, 300);
  EXPECT_EQ(p[1].y, 100);
  // In pixels this is columns 5 to 14 and rows 2 to 5: 150 becomes 5, 250 becomes 15, 20 becomes 2
  // and 60 becomes 6, with the right and bottom edges left out after the mapping.
  RECT r{150, 20, 250, 60};
  FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetMapMode(c.dc, MM_TEXT);
  // GetPixel takes logical coordinates, so the checks below need plain pixels again. Going back to
  // MM_TEXT resets the scale but keeps the window origin, which would otherwise still shift x by
  // 100.
  SetWindowOrgEx(c.dc, 0, 0, nullptr);
  EXPECT_EQ(GetPixel(c.dc, 5, 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 14, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 15, 5), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(c.dc, 5, 6), RGB(255, 255, 255));
}

// GetBitmapBits rows are padded to 2 bytes; GetObject tells the layout.
TEST(Bitmaps, LayoutsOfEveryDepth) {
  struct Case { UINT bpp; int width; LONG bytes_per_row; };
  // A row is the width times the depth in bits, rounded up to whole 16-bit words. Nine pixels of 1
  // bit need 2 bytes, five of 4 bits fill 20 bits and take 4 bytes, and three of 24 bits fill 9
  // bytes and take 10.
  const Case cases[] = {{1, 9, 2}, {4, 5, 4}, {8, 3, 4}, {16, 3, 6}, {24, 3, 10}, {32, 3, 12}};
  for (const Case& k : cases) {
    HBITMAP b = CreateBitmap(k.width, 2, 1, k.bpp, nullptr);
    ASSERT_NE(b, nullptr) << k.bpp;
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(b, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, k.width);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBitsPixel, k.bpp);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmWidthBytes, k.bytes_per_row) << k.bpp;
    std::vector<unsigned char> in(size_t(k.bytes_per_row) * 2), out(in.size());
    // Gives each byte of the buffer, 24 at most, a different value, so swapped bytes or rows
    // cannot pass unnoticed.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 37 + 1);
    EXPECT_EQ(SetBitmapBits(b, DWORD(in.size()), in.data()), LONG(in.size()));
    EXPECT_EQ(GetBitmapBits(b, LONG(out.size()), out.data()), LONG(out.size()));
    // Pixel bits come back; the bits past a row's pixels and the fourth
    // byte of 32-bit pixels are not kept everywhere.
    for (int row = 0; row < 2; ++row)
      for (int bit = 0; bit < k.width * int(k.bpp); ++bit) {
        if (k.bpp == 32 && (bit / 8) % 4 == 3) continue;
        size_t at = size_t(row * k.bytes_per_row + bit / 8);
        // The leftmost pixel sits in the highest bit of a byte. In the 1-bit case of nine pixels,
        // bit 8 is the top bit of the second byte, and the seven padding bits after it are not
        // compared.
        int mask = 0x80 >> (bit % 8);
        ASSERT_EQ(in[at] & mask, out[at] & mask) << k.bpp << " bpp, row " << row << ", bit " << bit;
      }
    DeleteObject(b);
  }
}

TEST(Bitmaps, DisplayBitmapHoldsBlueGreenRed) {
  HDC screen = GetDC(nullptr);
  // Colour depth is the product of both values, since a display may spread its bits over several
  // planes.
  int depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  HBITMAP b = CreateCompatibleBitmap(screen, 3, 2);
  HDC mem = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, b);
  BITMAP bm{};
  GetObjectA(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, depth);
  // The byte order is checked only where a colour channel has a whole byte. On other depths the
  // test stops at comparing the depth.
  if (depth == 24 || depth == 32) {
    SetPixel(mem, 1, 1, RGB(10, 20, 30));
    std::vector<unsigned char> bits(size_t(bm.bmWidthBytes) * 2);
    GetBitmapBits(b, LONG(bits.size()), bits.data());
    // The start of row 1 plus one pixel of 3 or 4 bytes is the pixel (1, 1) set above.
    size_t at = size_t(bm.bmWidthBytes) + size_t(depth / 8);
    EXPECT_EQ(bits[at], 30);
    EXPECT_EQ(bits[at + 1], 20);
    EXPECT_EQ(bits[at + 2], 10);
  }
  // The bitmap leaves the context before it is deleted, and the context goes last.
  SelectObject(mem, old);
  DeleteObject(b);
  DeleteDC(mem);
}

TEST(Bitmaps, MemoryContextStartsMonochrome) {
  HDC mem = CreateCompatibleDC(nullptr);
  // A new memory context holds a monochrome bitmap of one pixel until another is selected, and a
  // compatible bitmap follows what is selected. Colour bitmaps therefore have to be made from a
  // screen context, as in the test above.
  HBITMAP b = CreateCompatibleBitmap(mem, 4, 4);
  BITMAP bm{};
  GetObjectA(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HBITMAP empty = CreateCompatibleBitmap(mem, 0, 5);
  GetObjectA(empty, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 1) << "a zero size gives a 1 x 1 monochrome bitmap";
  EXPECT_EQ(bm.bmHeight, 1);
  DeleteObject(b);
  DeleteObject(empty);
  DeleteDC(mem);
}

TEST(Devices, CapsMatchTheScreenMetrics) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
  // System colour brushes belong to the system, so this one is not deleted.
  EXPECT_NE(GetSysColorBrush(COLOR_BTNFACE), nullptr);
}

TEST(Objects, StockObjectsSelectionAndPens) {
  Canvas c(4, 4);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HGDIOBJ old = SelectObject(c.dc, pen);
  // SelectObject returns the object it replaces, which shows that a fresh canvas starts with the
  // stock black pen. Stock objects are shared and need no deleting.
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), pen);
  LOGPEN lp{};
  EXPECT_EQ(GetObjectA(pen, sizeof lp, &lp), int(sizeof lp));
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
  HPEN ext = ext_pen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 3);
  EXPECT_EQ(GetObjectType(ext), OBJ_EXTPEN);
  LOGBRUSH lb{BS_SOLID, 0, 0};
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr), nullptr) << "cosmetic pens are one pixel wide";
  // Puts the stock pen back so that the deletion below meets a pen no longer in use.
  SelectObject(c.dc, old);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(ext));
  EXPECT_EQ(GetObjectType(c.dc), OBJ_MEMDC);
  EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_PALETTE)), OBJ_PAL);
}

// Far-off coordinates, bad handles and missing arrays: quick failures or
// clipped drawing, never a crash or a long loop.
TEST(Hostile, HugeCoordinatesAndBadArguments) {
  Canvas c(10, 10);
  MoveToEx(c.dc, 0, 0, nullptr);
  // Both coordinates fit in 32 bits, but products of them, as line stepping and clipping use, do
  // not. The slope is exactly one half, so the line passes through (2, 1), where the check looks
  // for it.
  EXPECT_TRUE(LineTo(c.dc, 2000000000, 1000000000));
  EXPECT_EQ(GetPixel(c.dc, 2, 1), RGB(0, 0, 0)) << "the visible part of the line";
  POINT far[] = {{-100000000, -100000000}, {100000000, -90000000}, {0, 100000000}};
  Polygon(c.dc, far, 3);
  Ellipse(c.dc, -100000000, -100000000, 100000000, 100000000);
  // Each edge fits in 32 bits, but the width of 4,000,000,000 does not, so right minus left cannot
  // be computed in a plain int. The fill comes after the polygon and the ellipse and covers
  // whatever they drew, which makes grey the expected colour.
  RECT huge{-2000000000, -2000000000, 2000000000, 2000000000};
  FillRect(c.dc, &huge, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  EXPECT_EQ(GetPixel(c.dc, 9, 9), RGB(128, 128, 128));
  BitBlt(c.dc, -1000000000, -1000000000, 2000000000, 2000000000, c.dc, 0, 0, SRCCOPY);
  HPEN wide = ext_pen(PS_GEOMETRIC | PS_ENDCAP_ROUND, 7);
  HGDIOBJ old = SelectObject(c.dc, wide);
  // The pen is seven wide around row 5, and both round ends lie far outside, so the visible part
  // is a plain band through (5, 5).
  pen_line(c.dc, -300000000, 5, 300000000, 5);
  SelectObject(c.dc, old);
  DeleteObject(wide);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(0, 0, 0));
  EXPECT_EQ(CreateCompatibleBitmap(c.dc, 100000, 100000), nullptr);

  // Values made up to look like handles. Each call given one must report failure through its own
  // return value: null, FALSE, CLR_INVALID or zero.
  HGDIOBJ bogus = reinterpret_cast<HGDIOBJ>(intptr_t(0x7fff0));
  HDC bad_dc = reinterpret_cast<HDC>(intptr_t(0x7fff4));
  EXPECT_EQ(SelectObject(c.dc, bogus), nullptr);
  EXPECT_FALSE(DeleteObject(bogus));
  EXPECT_EQ(GetPixel(bad_dc, 0, 0), CLR_INVALID);
  EXPECT_FALSE(LineTo(bad_dc, 1, 1));
  EXPECT_FALSE(DeleteDC(bad_dc));
  POINT one[] = {{1, 1}};
  EXPECT_FALSE(Polyline(c.dc, one, 1));
#ifndef _WIN32
  // Missing arrays and structures: the soft host refuses them (Win32 faults).
  EXPECT_FALSE(Polyline(c.dc, nullptr, 3));
  EXPECT_FALSE(TextOutA(c.dc, 0, 0, nullptr, 5));
  EXPECT_EQ(CreatePalette(nullptr), nullptr);
  EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
#endif
  EXPECT_FALSE(DestroyWindow(reinterpret_cast<HWND>(intptr_t(0x7fff8))));
  EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(intptr_t(0x7fff8)), WM_USER, 0, 0), 0);
  LOGFONTA lf{};
  // A negative height asks for the size of the characters rather than of the whole line cell.
  // Creating such a font must succeed, and drawing with it must return although hardly any of the
  // letter can fit on ten pixels.
  lf.lfHeight = -1000000;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT giant = CreateFontIndirectA(&lf);
  ASSERT_NE(giant, nullptr);
  // The variable is free for reuse, since the pen it held has already been put back.
  old = SelectObject(c.dc, giant);
  EXPECT_TRUE(TextOutA(c.dc, 0, 0, "W", 1));
  SelectObject(c.dc, old);
  DeleteObject(giant);
}

// A picture of every kind of figure, kept as sampler.png for a person to
// look at; it must hold each colour it was drawn with.
TEST(Pictures, Sampler) {
  Canvas c(320, 200);
  HBRUSH sky = CreateSolidBrush(RGB(200, 220, 255));
  RECT all{0, 0, 320, 200};
  FillRect(c.dc, &all, sky);
  const DWORD caps[3] = {PS_ENDCAP_FLAT, PS_ENDCAP_SQUARE, PS_ENDCAP_ROUND};
  const DWORD joins[3] = {PS_JOIN_MITER, PS_JOIN_BEVEL, PS_JOIN_ROUND};
  for (int i = 0; i < 3; ++i) {
    // Pairs the caps and joins by index, so three strokes show flat with mitre, square with bevel
    // and round with round. Each corner figure stands 50 pixels to the right of the one before.
    HPEN p = ext_pen(PS_GEOMETRIC | caps[i] | joins[i], 9, RGB(200, 0, 0));
    HGDIOBJ o = SelectObject(c.dc, p);
    POINT q[] = {{20 + 50 * i, 20}, {50 + 50 * i, 60}, {20 + 50 * i, 90}};
    Polyline(c.dc, q, 3);
    SelectObject(c.dc, o);
    DeleteObject(p);
  }
  for (int a = 0; a < 24; ++a) {
    // A twelfth of pi is 15 degrees, so 24 lines make a full turn of spokes, 45 pixels long around
    // (250, 50).
    double t = a * 3.14159265 / 12;
    pen_line(c.dc, 250, 50, 250 + int(45 * std::cos(t)), 50 + int(45 * std::sin(t)));
  }
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  HGDIOBJ ob = SelectObject(c.dc, green);
  Ellipse(c.dc, 20, 110, 90, 150);
  Chord(c.dc, 100, 110, 160, 170, 160, 140, 100, 140);
  Pie(c.dc, 170, 110, 230, 170, 230, 140, 200, 110);
  POINT star[] = {{270, 105}, {290, 165}, {240, 128}, {300, 128}, {250, 165}};
  // With winding the middle of the star is filled as well and adds to the green counted below.
  SetPolyFillMode(c.dc, WINDING);
  Polygon(c.dc, star, 5);
  SelectObject(c.dc, ob);
  LOGFONTA lf{};
  lf.lfHeight = -18;
  lf.lfQuality = ANTIALIASED_QUALITY;
  std::strcpy(lf.lfFaceName, "Times New Roman");
  HFONT f = CreateFontIndirectA(&lf);
  // Escapement counts in tenths of a degree, so 300 turns the text by 30 degrees. The structure is
  // reused, and the second font keeps the height and quality of the first.
  lf.lfEscapement = 300;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT turned = CreateFontIndirectA(&lf);
  HGDIOBJ of = SelectObject(c.dc, f);
  // Keeps the sky visible between the letters instead of a box in the background colour.
  SetBkMode(c.dc, TRANSPARENT);
  SetTextColor(c.dc, RGB(0, 0, 160));
  TextOutA(c.dc, 20, 172, "Sampler: lines, fills", 21);
  SelectObject(c.dc, turned);
  // The length counts single bytes, and the degree sign is one byte here, which makes six.
  TextOutA(c.dc, 215, 168, "at 30\xB0", 6);
  SelectObject(c.dc, of);
  DeleteObject(f);
  DeleteObject(turned);
  DeleteObject(green);
  DeleteObject(sky);
  int red = 0, greens = 0, blue = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      COLORREF p = GetPixel(c.dc, x, y);
      // Only exact matches count, so pixels on the smoothed edges of letters, mixed with the sky,
      // do not add to the blue.
      red += p == RGB(200, 0, 0);
      greens += p == RGB(0, 160, 0);
      blue += p == RGB(0, 0, 160);
    }
  EXPECT_GT(red, 500);
  EXPECT_GT(greens, 2000);
  EXPECT_GT(blue, 20);
  // The checks above do not end the test, so the picture is written even if a colour falls short.
  c.save("sampler");
}

TEST(Bitmaps, DibSectionBitsAreTheCallers) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 5;
  bi.bmiHeader.biHeight = -3;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  // Set by CreateDIBSection to the bitmap's own pixel memory. That memory lives as long as the
  // bitmap, so the pointer must not be used after the DeleteObject at the end.
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(dib, nullptr);
  ASSERT_NE(bits, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, dib);
  SetPixel(mem, 1, 2, RGB(10, 20, 30));
  // GDI may hold drawing calls back in a batch, so it has to be flushed before the memory is read
  // directly.
  GdiFlush();
  // Five pixels of 3 bytes are 15, padded to a multiple of 4. With rows stored from the top down,
  // two rows and one pixel lead to (1, 2), whose bytes come as blue, green, red.
  const unsigned char* p = static_cast<const unsigned char*>(bits) + 2 * 16 + 3;  // rows of 16 bytes
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 10);
  // The other direction: a byte written straight into the memory must be visible to GetPixel.
  // Green and red are still zero from the creation of the section.
  static_cast<unsigned char*>(bits)[0] = 255;  // blue of pixel 0, 0
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0, 0, 255));
  BITMAP bm{};
  GetObjectA(dib, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidthBytes, 16);
  EXPECT_EQ(bm.bmBits, bits);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
}

// On a display without a palette a palette index names the colour of the
// selected logical palette.
TEST(Palettes, IndexColoursComeFromTheLogicalPalette) {
  HDC screen = GetDC(nullptr);
  bool palette_display = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
  ReleaseDC(nullptr, screen);
  if (palette_display) GTEST_SKIP() << "an 8-bit display";
  Canvas c(2, 1);
  // LOGPALETTE already contains one entry, so there is room for one more than the 16 used.
  std::vector<unsigned char> mem(sizeof(LOGPALETTE) + 16 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(mem.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 16;
  // Red rises and blue falls in steps of 16, which makes each entry different: entry 3 is (48, 0,
  // 207), the colour expected below.
  for (int i = 0; i < 16; ++i) lp->palPalEntry[i] = {BYTE(16 * i), 0, BYTE(255 - 16 * i), PC_NOCOLLAPSE};
  HPALETTE pal = CreatePalette(lp);
  ASSERT_NE(pal, nullptr);
  HPALETTE old = SelectPalette(c.dc, pal, TRUE);
  RealizePalette(c.dc);
  SetPixel(c.dc, 0, 0, PALETTEINDEX(3));
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(48, 0, 207));
  PALETTEENTRY e[2];
  // Asks for entries 14 to 18, of which only 14 and 15 exist. The array has room for just those
  // two, so the cut also keeps the call within it. The second one is entry 15, with red 16 * 15 =
  // 240.
  EXPECT_EQ(GetPaletteEntries(pal, 14, 5, e), 2u) << "cut to the palette's size";
  EXPECT_EQ(e[1].peRed, 240);
  // The palette has to leave the context before it is deleted.
  SelectPalette(c.dc, old, TRUE);
  DeleteObject(pal);
}

TEST(Figures, ArcFromAPointBackToItIsTheWholeEllipse) {
  Canvas arc(16, 16), ellipse(16, 16);
  // Start and end give the same direction, which means a full turn and not an empty arc. The box
  // is 11 pixels high, so row 7 is its middle row and a pixel of the outline lies on the start
  // line.
  Arc(arc.dc, 2, 2, 13, 13, 13, 7, 13, 7);
  SelectObject(ellipse.dc, GetStockObject(NULL_BRUSH));
  Ellipse(ellipse.dc, 2, 2, 13, 13);
  EXPECT_EQ(arc.map(), ellipse.map());
}

// A wide pen goes round an ellipse counterclockwise: its slanted strokes
// lean to the outside on the left half, so the bevel below the left end of
// the bottom row leaves out the pixel the other way round would draw.
TEST(Figures, WidePenGoesRoundAnEllipseCounterclockwise) {
  Canvas c(20, 20);
  SelectObject(c.dc, GetStockObject(NULL_BRUSH));
  // Compared whole rather than through draws, because the figure needs more than 14 pixels. The
  // outline is not symmetric: row 4 starts at column 3, while row 15, its mirror image, starts at
  // column 4.
  with_pen(c.dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 3), [](HDC d) { Ellipse(d, 2, 2, 18, 18); });
  EXPECT_EQ(c.map(),
            "....................\n"
            "......#########.....\n"
            ".....###########....\n"
            "....############....\n"
            "...######...######..\n"
            "..######.....######.\n"
            ".#####........#####.\n"
            ".#####.........####.\n"
            ".####...........###.\n"
            ".###............###.\n"
            ".###............###.\n"
            ".####...........###.\n"
            ".#####.........####.\n"
            ".#####........#####.\n"
            "..######.....######.\n"
            "....#####...######..\n"
            "....############....\n"
            ".....###########....\n"
            "......#########.....\n"
            "....................\n");
}

// In an even box no pixel lies on the start line: the circle leaves out its
// end, the pixel just below the start.
TEST(Figures, WholeArcOfAnEvenBoxLeavesOutItsEnd) {
  Canvas arc(16, 16), ellipse(16, 16);
  // The box covers rows 1 to 8, so its middle falls between rows 4 and 5 and the start line passes
  // between two pixels of the right edge.
  Arc(arc.dc, 1, 1, 9, 9, 9, 5, 9, 5);
  SelectObject(ellipse.dc, GetStockObject(NULL_BRUSH));
  Ellipse(ellipse.dc, 1, 1, 9, 9);
  std::string expected = ellipse.map();
  // A map row is 16 characters and a newline, so this is the pixel in column 8 of row 5. Checking
  // that the ellipse has it makes sure the next line really removes something.
  ASSERT_EQ(expected[5 * 17 + 8], '#');
  expected[5 * 17 + 8] = '.';
  EXPECT_EQ(arc.map(), expected);
}

// Arcs start at the first outline pixel at or past the start line and end
// before the end line. A cosmetic pen leaves out the arc's end pixel, a
// geometric pen one pixel wide only after a level or upright step. A chord
// and a pie are the polygons they close (the pie through the middle of the
// box), filled under the pen, and without a pen the polygon alone; an
// ellipse without a pen keeps its size, and one of a single pixel is nothing
// unless the pen is wide. A wide pen's closed path of two points goes there
// and back, with its joins at both ends.
TEST(Figures, ArcsChordsAndPiesOfTheWalkedOutline) {
  const Figure figures[] = {
      {"half arc", [](HDC dc) { Arc(dc, 1, 1, 7, 7, 7, 4, 1, 4); }},
      {"half arc clockwise", [](HDC dc) {
         // The same two points as in the first figure, but the walk now goes below the middle, and
         // the picture is that one turned upside down.
         SetArcDirection(dc, AD_CLOCKWISE);
         Arc(dc, 1, 1, 7, 7, 7, 4, 1, 4);
       }},
      {"half arc geometric", [](HDC dc) {
         // The walk runs over (4, 1) and (3, 1) to (2, 2), its last pixel before the end line.
         // That last step is diagonal, so the geometric pen keeps (2, 2), while the cosmetic pen
         // of the first figure leaves it out.
         with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_ROUND, 1), [](HDC d) { Arc(d, 1, 1, 7, 7, 7, 4, 1, 4); });
       }},
      {"left arc", [](HDC dc) { Arc(dc, 1, 1, 7, 7, 4, 1, 4, 7); }},
      {"pie", [](HDC dc) { Pie(dc, 1, 1, 13, 10, 13, 1, 1, 10); }},
      {"pie clockwise", [](HDC dc) {
         SetArcDirection(dc, AD_CLOCKWISE);
         Pie(dc, 1, 1, 12, 13, 2, 12, 12, 4);
       }},
      {"chord", [](HDC dc) { Chord(dc, 1, 1, 12, 9, 12, 6, 2, 1); }},
      {"chord null pen", [](HDC dc) {
         // Shows the closed polygon without its outline, for comparison with the same chord drawn
         // by a pen just above.
         SelectObject(dc, GetStockObject(NULL_PEN));
         Chord(dc, 1, 1, 12, 9, 12, 6, 2, 1);
       }},
      {"ellipse null pen", [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         // Fills rows and columns 1 to 7, the full box, unlike Rectangle, which loses a row and a
         // column without a pen.
         Ellipse(dc, 1, 1, 8, 8);
       }},
      {"thin ellipses of one pixel", [](HDC dc) {
         // One pixel with the thin default pen and then one without a pen: neither leaves a mark.
         Ellipse(dc, 2, 2, 3, 3);
         SelectObject(dc, GetStockObject(NULL_PEN));
         Ellipse(dc, 5, 2, 6, 3);
       }},
      {"wide chord of two pixels", [](HDC dc) {
         with_pen(dc, ext_pen(PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 3), [](HDC d) {
           // Both points lie far above and to the left of the box, so the lines to them cut only a
           // short piece out of the upper left of the outline.
           Chord(d, 1, 1, 12, 12, 0, -10, -10, -10);
         });
       }},
  };
  const Picture pictures[] = {
      {"half arc",
       "..............\n"
       "...##.........\n"
       ".....#........\n"
       "......#.......\n"
       "..............\n"},
      {"half arc clockwise",
       "..............\n"
       "..............\n"
       "..............\n"
       "..............\n"
       "......#.......\n"
       ".....#........\n"
       "...##.........\n"
       "..............\n"},
      {"half arc geometric",
       "..............\n"
       "...##.........\n"
       "..#..#........\n"
       "......#.......\n"
       "..............\n"},
      {"left arc",
       "..............\n"
       "...##.........\n"
       "..#...........\n"
       ".#............\n"
       ".#............\n"
       "..#...........\n"
       "...#..........\n"
       "..............\n"},
      {"pie",
       "..............\n"
       "....######....\n"
       "...#++++++#...\n"
       "..#++++++#....\n"
       ".#++++++#.....\n"
       ".#++++##......\n"
       ".#++##........\n"
       "..##..........\n"
       "..............\n"},
      {"pie clockwise",
       "..............\n"
       "....#####.....\n"
       "...#+++++#....\n"
       "..#+++++++#...\n"
       "..#+++++++#...\n"
       ".#++++++##....\n"
       ".#+++++#......\n"
       ".#++++#.......\n"
       ".#++##........\n"
       "..##..........\n"
       "..#...........\n"
       "..............\n"},
      {"chord",
       "..............\n"
       "....#####.....\n"
       ".....##++#....\n"
       ".......##+#...\n"
       ".........###..\n"
       "...........#..\n"
       "..............\n"},
      {"chord null pen",
       "..............\n"
       "....++++......\n"
       "......+++.....\n"
       "........++....\n"
       "..........+...\n"
       "..............\n"},
      {"ellipse null pen",
       "..............\n"
       "...+++........\n"
       "..+++++.......\n"
       ".+++++++......\n"
       ".+++++++......\n"
       ".+++++++......\n"
       "..+++++.......\n"
       "...+++........\n"
       "..............\n"},
      {"thin ellipses of one pixel", "..............\n"},
      {"wide chord of two pixels",
       "....#.........\n"
       "..####........\n"
       "..###.........\n"
       "...###........\n"
       "..............\n"},
  };
  // The loop runs over the figures and picks the picture at the same index, so a new figure needs
  // its picture at the same place in the other table.
  for (size_t i = 0; i < std::size(figures); ++i) EXPECT_TRUE(draws(figures[i].draw, pictures[i].expected)) << figures[i].name;
}

// The outline is walked, not sampled: along a long flat ellipse the walk
// stays on the second row one column longer than the nearest pixels would.
// And a pie's lines on a box that is not square end where the start and end
// lines meet that outline.
TEST(Figures, WalkedOutlineOfFlatEllipsesAndTheirPies) {
  Canvas flat(100, 12);
  SelectObject(flat.dc, GetStockObject(NULL_BRUSH));
  // The ellipse covers columns 0 to 98 and rows 0 to 9. Column 27 mirrors to 98 - 27 = 71 and row
  // 1 to 9 - 1 = 8, which is the third pixel checked.
  Ellipse(flat.dc, 0, 0, 99, 10);
  EXPECT_EQ(GetPixel(flat.dc, 27, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(flat.dc, 27, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(flat.dc, 71, 8), RGB(0, 0, 0)) << "mirrored below and on the right";
  Canvas pie(120, 100);
  Pie(pie.dc, 10, 10, 110, 90, 100, 20, 10, 70);
  // Samples from both straight sides of the pie. The middle of the box is (60, 50), where the
  // sides meet, and the points at each end of the list lie out near the outline.
  for (POINT p : {POINT{95, 22}, POINT{94, 23}, POINT{91, 25}, POINT{61, 49}, POINT{60, 50}, POINT{15, 67}})
    EXPECT_EQ(GetPixel(pie.dc, p.x, p.y), RGB(0, 0, 0)) << p.x << ", " << p.y;
  EXPECT_EQ(GetPixel(pie.dc, 98, 27), RGB(255, 255, 255)) << "nothing beyond the outline";
}

// Boxes of no to a few pixels, lines through the middle of the box or
// through one point, both directions, thin and wide pens: each figure ends
// and keeps to its box and the pen around it.
TEST(Hostile, TinyArcsChordsAndPies) {
  Canvas c(24, 24);
  SelectObject(c.dc, GetStockObject(LTGRAY_BRUSH));
  for (int pen_width : {1, 3})
    for (int dir : {AD_COUNTERCLOCKWISE, AD_CLOCKWISE})
      for (int w = 0; w <= 4; ++w)
        for (int h = 0; h <= 4; ++h)
          for (int kind = 0; kind < 4; ++kind)
            for (int lines = 0; lines < 3; ++lines) {
              // One canvas serves all 1200 combinations, so the ink of the one before must go
              // first or it would count against this box.
              c.clear();
              HPEN pen = ext_pen(PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND, DWORD(pen_width));
              HGDIOBJ old = SelectObject(c.dc, pen);
              SetArcDirection(c.dc, dir);
              int l = 10, t = 10, r = l + w, b = t + h, mx = l + w / 2, my = t + h / 2;
              // Three cases of direction: both points in the middle of the box, so that they give
              // none; both on the same point outside, which asks for a full turn; and two
              // different points on opposite sides.
              POINT p1 = lines == 0 ? POINT{mx, my} : POINT{r + 5, t}, p2 = lines == 2 ? POINT{l - 5, b} : p1;
              BOOL ok = kind == 0   ? Arc(c.dc, l, t, r, b, p1.x, p1.y, p2.x, p2.y)
                        : kind == 1 ? Chord(c.dc, l, t, r, b, p1.x, p1.y, p2.x, p2.y)
                        : kind == 2 ? Pie(c.dc, l, t, r, b, p1.x, p1.y, p2.x, p2.y)
                                    : Ellipse(c.dc, l, t, r, b);
              SelectObject(c.dc, old);
              DeleteObject(pen);
              // Success is required even for a box without width or height, where there may be
              // nothing to draw.
              EXPECT_TRUE(ok);
              RECT ink = c.ink_box();
              // A negative right edge means no ink at all, which is a valid result for the
              // smallest boxes, so there is nothing to measure.
              if (ink.right < 0) continue;
              // The pen may reach past the box by its own width at most. With a box from 10 to 12
              // and a pen of 3, the ink has to stay within columns 7 to 15.
              EXPECT_TRUE(ink.left >= l - pen_width && ink.top >= t - pen_width && ink.right <= r + pen_width &&
                          ink.bottom <= b + pen_width)
                  << "kind " << kind << " box " << w << " x " << h << " lines " << lines << " pen " << pen_width;
            }
  SetArcDirection(c.dc, AD_COUNTERCLOCKWISE);
}
