// A thousand rounds of opening windows, drawing with every kind of object
// the device makes, and ending them in each of the ways a program can:
// afterwards the system holds exactly the windows, contexts, bitmaps, pens,
// brushes, fonts and palettes it held before.
#include <gtest/gtest.h>

#include <cstdio>

#include "system_counts.h"
#include "window_support.h"

using namespace wt;

namespace {

struct Counts {
  int gdi = 0, user = 0;
#ifndef _WIN32
  host::soft::ObjectCounts soft;
#endif
};

Counts counts() {
  Counts c;
#ifdef _WIN32
  const system_counts::Counts s = system_counts::now();
  c.gdi = s.gdi;
  c.user = s.user;
#else
  c.soft = host::soft::object_counts();
  c.gdi = c.soft.gdi();
  c.user = c.soft.windows + c.soft.classes + c.soft.menus + c.soft.icons + c.soft.cursors;
#endif
  return c;
}

// One round: two windows (buffer mode 3 keeps them off the screen, so that
// a round is quick on every system), pens, brushes, a font, a clip region,
// direct pixel access, and one of four endings.
void round(int n) {
#ifndef _WIN32
  // Every fifth round on a palette display, with its logical palette.
  host::soft::set_screen(1280, 1024, n % 5 == 0 ? 8 : 32);
#endif
  Opened o = open_main(72, 3000, 2100, 1, 3, 0, 120, 90, 10, 10);
  (void)o;
  int pw = 3000, ph = 2100, sm = 1, x = 20, y = 20, w = 100, h = 80, cw = 0, ch = 0;
  qqwopn(73 + n % 3, &pw, &ph, &sm, &x, &y, &w, &h, &cw, &ch);
  int table[256];
  for (int i = 0; i < 256; ++i) table[i] = i * 0x010101;
  qqwvlt(1, table);
  qqwclr(0x010000FF);
  int lw = 3;
  qqwwid(26, &lw, 1);
  qqwdrw(1, 1, 3);
  qqwdrw(60, 40, 2);
  qqwdrw(5, 70, 2);
  qqwfll(10, 10, 20, 20, 40);
  qqwsym(21, 30, 30, 8);
  qqwsym(16, 50, 30, 8);
  qqwpol(3, 0, 1);
  qqwpol(10, 10, 2);
  qqwpol(50, 10, 2);
  qqwpol(30, 40, 2);
  qqwpol(0, 0, 9);
  int fx[3] = {5, 40, 20}, fy[3] = {50, 50, 70};
  qqwftr(fx, fy, 200);
  int widths[233], cs = 0;
  qqwfnt("Arial", 14, n % 2 ? 90 : 0, widths, &cs);
  qqwcha('A', 20, 20, 0);
  int v = 30;
  qqwwid(13, &v, 1);
  v = 0;
  qqwwid(33, &v, 1);  // clipping on: a region
  int status = 0;
  qqwimg(0, &status);
  qqwwpx(3, 3, 7);
  qqwimg(1, &status);
  qqwtit("round");
  qqwsel(1);
  switch (n % 4) {
    case 0: qqwfin(3); qqwfree(); break;     // closed by the pause, then freed
    case 1: qqwfin(2); qqwfree(); break;     // left open, freed
    case 2: qqwcls(1 + (73 + n % 3) - 72); qqwfree(); break;
    case 3: qqwfree(); break;                // freed while drawing
  }
}

}  // namespace

TEST(Resources, NothingLeftAfterAThousandRounds) {
  fresh();
  // The first rounds make what the system keeps for good (caches, stock
  // objects, the class brushes).
  for (int n = 0; n < 10; ++n) round(n);
  const Counts before = counts();
  std::printf("before: gdi %d, user %d%s\n", before.gdi, before.user, before.gdi < 0 ? " (fresh handle slots)" : "");

  for (int n = 10; n < 1010; ++n) {
    round(n);
    if (n % 250 == 9) {
      const Counts now = counts();
      if (before.gdi < 0) {
        // Slots, counted down: a few of the system's own may come and go.
        ASSERT_GE(now.gdi, before.gdi - 8) << "after round " << n;
        ASSERT_GE(now.user, before.user - 8) << "after round " << n;
      } else {
        ASSERT_EQ(now.gdi, before.gdi) << "after round " << n;
        ASSERT_EQ(now.user, before.user) << "after round " << n;
      }
    }
  }
#ifndef _WIN32
  const host::soft::ObjectCounts a = counts().soft, b = before.soft;
  EXPECT_EQ(a.windows, b.windows);
  EXPECT_EQ(a.dcs, b.dcs);
  EXPECT_EQ(a.bitmaps, b.bitmaps);
  EXPECT_EQ(a.pens, b.pens);
  EXPECT_EQ(a.brushes, b.brushes);
  EXPECT_EQ(a.fonts, b.fonts);
  EXPECT_EQ(a.palettes, b.palettes);
  EXPECT_EQ(a.regions, b.regions);
  EXPECT_EQ(a.classes, b.classes);
  EXPECT_EQ(a.icons, b.icons);
  host::soft::set_screen(1280, 1024, 32);
#endif
}
