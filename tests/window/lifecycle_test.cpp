// Window lifecycle, placement and pauses: titles, sizes and positions by
// window code and position mode, selection, closing, the pause modes of
// qqwfin with the input that ends them, and the release of every object.
#include <gtest/gtest.h>

#include "window_support.h"

using namespace wt;

namespace {

// One table row: what is passed in, then the expected position of the outer frame and the expected
// size of the client area. CallerSizeAtTheDefaultPosition uses page_w and page_h for the requested
// window size instead and passes a fixed 3000 by 2100 page.
struct Placement {
  int code, options, page_w, page_h;
  int x, y, width, height;
};

}  // namespace

#ifndef _WIN32
// The soft host: 1280 x 1024 screen, frame 4, caption 22.
TEST(Placement, DefaultSizesAndPositions) {
  // The usual width is two thirds of the screen, 1280 * 2 / 3 = 853, and the height follows the
  // page, 853 * 2100 / 3000 = 597. Code 80 fills the screen as far as the page shape allows: 1024
  // - 8 - 22 = 994 high gives 994 * 2100 / 3000 = 696 wide, and the landscape page gives 1272 by
  // 890. Without a border the full 1024 is usable, which gives 717.
  const Placement cases[] = {
      {74, 0, 3000, 2100, 0, 0, 853, 597},
      {72, 0, 3000, 2100, 1280 - 853 - 8, 1024 - 597 - 8 - 22, 853, 597},
      {73, 0, 3000, 2100, 1280 - 853 - 8, 0, 853, 597},
      {75, 0, 3000, 2100, 0, 1024 - 597 - 8 - 22, 853, 597},
      {76, 0, 3000, 2100, (1280 - 853) / 2 - 4, (1024 - 597) / 2 - 4 - 11, 853, 597},
      {78, 0, 3000, 2100, 164, 153, 853, 597},
      {80, 0, 2100, 3000, 1280 - 696 - 8, 1024 - 994 - 8 - 22, 696, 994},
      {80, 0, 3000, 2100, 0, 1024 - 890 - 8 - 22, 1272, 890},
      {77, 0, 3000, 2100, 84, 89, 853, 597},    // cascaded by sixteenths of the screen
      {79, 0, 3000, 2100, 244, 217, 853, 597},
      {81, 0, 3000, 2100, 419, 397, 853, 597},  // the small default size, bottom right
      {76, 10, 3000, 2100, 419, 397, 853, 597},  // position mode 1 for any code
      {75, 20, 3000, 2100, 419, 0, 853, 597},    // 2: top right
      {79, 30, 3000, 2100, 0, 0, 853, 597},      // 3: top left, no cascade
      {73, 40, 3000, 2100, 0, 397, 853, 597},    // 4: bottom left
      {78, 50, 3000, 2100, 209, 198, 853, 597},  // 5: centred
      {80, 50, 3000, 2100, 0, 52, 1272, 890},
      {76, 100, 3000, 2100, 213, 213, 853, 597},   // border mode: no frame or caption anywhere
      {78, 100, 3000, 2100, 160, 127, 853, 597},
      {80, 100, 2100, 3000, 563, 0, 717, 1024},
      {74, 112, 3000, 2100, 427, 427, 853, 597},   // with position mode 1 and a white background
      {74, 10, 3000, 2100, 1280 - 853 - 8, 1024 - 597 - 8 - 22, 853, 597},  // position mode 1: bottom right
      {72, 30, 3000, 2100, 0, 0, 853, 597},                                   // 3: top left
      {72, 50, 3000, 2100, (1280 - 853) / 2 - 4, (1024 - 597) / 2 - 4 - 11, 853, 597},
      {72, 100, 3000, 2100, 1280 - 853, 1024 - 597, 853, 597},                // border mode: the corner
  };
  for (const Placement& c : cases) {
    // Every row has to open the first window of a fresh state, as windows left from the row before
    // would change titles and the current slot.
    fresh();
    Opened o = open_main(c.code, c.page_w, c.page_h, 0, 0, c.options);
    SCOPED_TRACE(testing::Message() << "code " << c.code << " options " << c.options);
    EXPECT_EQ(o.width, c.width);
    EXPECT_EQ(o.height, c.height);
    EXPECT_EQ(o.x, c.x);
    EXPECT_EQ(o.y, c.y);
    EXPECT_EQ(o.client_w, c.width);
    EXPECT_EQ(o.client_h, c.height);
    // The outer rectangle is checked against the host itself, not only against the values qqwopn
    // reports. A client area of 853 by 597 gives 861 by 627 with frame and caption, and stays 853
    // by 597 in border mode.
    host::RECT r{};
    host::GetWindowRect(main_window(), &r);
    EXPECT_EQ(r.left, c.x);
    EXPECT_EQ(r.top, c.y);
    const int frame = c.options >= 100 ? 0 : 4, caption = c.options >= 100 ? 0 : 22;
    EXPECT_EQ(r.right - r.left, c.width + 2 * frame);
    EXPECT_EQ(r.bottom - r.top, c.height + 2 * frame + caption);
    const std::string base = c.code == 81 ? "TORVEK GL " : "TORVEK ";
    // The number in the title is the code minus 71, so 74 shows 3. Codes 80 and 81 would give 9
    // and 10, which are above 8, and show 1 instead.
    EXPECT_EQ(title_of(main_window()), c.options >= 100 ? " " : base + std::to_string(c.code - 71 > 8 ? 1 : c.code - 71) + " / Working");
  }
  fresh();
}

// Size mode 2: the caller's size, cut to the screen, at the device's place.
TEST(Placement, CallerSizeAtTheDefaultPosition) {
  // Here the third and fourth values are the requested size. Centring 300 by 200 for code 76 gives
  // (1280 - 300) / 2 - 4 = 486 and (1024 - 200) / 2 - 4 - 11 = 397.
  const Placement cases[] = {
      {76, 0, 300, 200, 486, 397, 300, 200},
      {78, 0, 300, 200, 164, 153, 300, 200},
      {72, 0, 5000, 5000, 0, 0, 1272, 994},  // the whole screen with its frame and caption
      {73, 100, 5000, 5000, 0, 0, 1280, 1024},
  };
  for (const Placement& c : cases) {
    fresh();
    // The 7, 7 is a position that size mode 2 must ignore; no row expects it back.
    Opened o = open_main(c.code, 3000, 2100, 2, 0, c.options, c.page_w, c.page_h, 7, 7);
    SCOPED_TRACE(testing::Message() << "code " << c.code << " size " << c.page_w);
    EXPECT_EQ(o.width, c.width);
    EXPECT_EQ(o.height, c.height);
    EXPECT_EQ(o.x, c.x);
    EXPECT_EQ(o.y, c.y);
    EXPECT_EQ(o.client_w, c.width);
    EXPECT_EQ(o.client_h, c.height);
  }
  fresh();
}
#endif

TEST(Lifecycle, CallerSizeAndPosition) {
  fresh();
  // Size mode 1 keeps x and y and cuts only the size.
  Opened o = open_main(74, 3000, 2100, 1, 0, 0, 300, 200, 40, 50);
  EXPECT_EQ(o.x, 40);
  EXPECT_EQ(o.y, 50);
  EXPECT_EQ(o.client_w, 300);
  EXPECT_EQ(o.client_h, 200);
  EXPECT_EQ(tor::g_device->width, 300);
  EXPECT_EQ(tor::g_device->height, 200);
  // The clip limits are inclusive, so a width of 300 ends at 299 and a height of 200 at 199.
  EXPECT_EQ(tor::g_device->clip_right, 299);
  EXPECT_EQ(tor::g_device->clip_bottom, 199);
  EXPECT_EQ(tor::g_device->window_current, 1);
  fresh();
  o = open_main(74, 3000, 2100, 1, 0, 0, 100000, 100000, 0, 0);
  // Only an upper bound is tested, because frame and caption sizes differ between hosts.
  EXPECT_LE(o.width, kScreenWidth);
  EXPECT_LE(o.height, kScreenHeight);
  fresh();
}

TEST(Lifecycle, SlotsTitlesAndSelection) {
  fresh();
  open_main(72, 3000, 2100, 1, 0, 0, 200, 150, 0, 0);
  // qqwopn takes its arguments by pointer, so each one needs a variable even where the test does
  // not read it back.
  int pw = 3000, ph = 2100, sm = 1, x = 10, y = 10, w = 200, h = 150, cw = 0, ch = 0;
  qqwopn(74, &pw, &ph, &sm, &x, &y, &w, &h, &cw, &ch);
  // Code 74 belongs to window number 3, which is kept at slot index 2. The public calls below
  // count from 1, the slots array and current_slot from 0.
  host::HWND w3 = rec()->slots[2].window;
  // Only the current window carries the "/ Working" suffix. Opening or selecting another one takes
  // it from the window that was current before.
  EXPECT_EQ(title_of(main_window()), "TORVEK 1");
  EXPECT_EQ(title_of(w3), "TORVEK 3 / Working");
  // A different width lets tor::g_device->width show which window the device is following after
  // the later qqwsel.
  w = 180;
  qqwopn(75, &pw, &ph, &sm, &x, &y, &w, &h, &cw, &ch);
  host::HWND w4 = rec()->slots[3].window;
  EXPECT_EQ(title_of(w3), "TORVEK 3");
  EXPECT_EQ(title_of(w4), "TORVEK 4 / Working");
  EXPECT_EQ(tor::g_device->width, 180);
  qqwsel(3);
  EXPECT_EQ(rec()->current_slot, 2);
  EXPECT_EQ(tor::g_device->width, 200);
  EXPECT_EQ(title_of(w3), "TORVEK 3 / Working");
  EXPECT_EQ(title_of(w4), "TORVEK 4");
  qqwtit("My plot");
  EXPECT_EQ(title_of(w3), "My plot");
  int status = 9;
  qqwsta(3, &status);
  EXPECT_EQ(status, 1);
  qqwcls(3);  // the main slot becomes current again
  EXPECT_FALSE(host::IsWindow(w3));
  EXPECT_EQ(rec()->current_slot, 0);
  EXPECT_EQ(tor::g_device->width, 200);
  qqwsta(3, &status);
  EXPECT_EQ(status, 0);
  qqwsta(0, &status);
  EXPECT_EQ(status, 1);
  // A second argument of 1 hides the window and 0 shows it again; the window itself exists
  // throughout.
  qqwhid(4, 1);
  EXPECT_FALSE(host::IsWindowVisible(w4));
  qqwhid(4, 0);
  EXPECT_TRUE(host::IsWindowVisible(w4));
  qqwsel(9);  // no such slot: nothing
  EXPECT_EQ(rec()->current_slot, 0);
  // Window 4 is still open here, so this also shows that qqwfree destroys windows nobody closed
  // and then drops the device.
  qqwfree();
  EXPECT_FALSE(host::IsWindow(w4));
  EXPECT_EQ(tor::g_device, nullptr);
}

TEST(Lifecycle, BufferModeThreeIsNeverShown) {
  fresh();
  // The fifth argument is the buffer mode. With 3 the window exists and has its bitmap but stays
  // invisible.
  open_main(74, 3000, 2100, 1, 3, 0, 240, 160, 0, 0);
  EXPECT_FALSE(host::IsWindowVisible(main_window()));
  EXPECT_NE(rec()->bitmap, nullptr);
  // Not shown: the pause does not wait and ends the windows.
  qqwfin(0);
  EXPECT_EQ(main_window(), nullptr);
  fresh();
}

TEST(Lifecycle, RasterFirstThenWindowResetsDefaults) {
  fresh();
  int w = 0, h = 0, status = 0;
  // Creates the device through the raster side, before there is any window.
  qqvini(2970, 2100, &w, &h, 0, &status);
  // Moves both settings away from their defaults, so the 255 and -1 below show that opening the
  // window put them back.
  int v = 128;
  qqwwid(19, &v, 1);
  v = 7;
  qqwwid(32, &v, 1);
  open_main(74, 3000, 2100, 1, 0, 0, 240, 160, 0, 0);
  EXPECT_EQ(tor::g_device->opacity, 255);
  EXPECT_EQ(tor::g_device->transparent_colour, -1);
  EXPECT_NE(tor::g_device->raster, nullptr);  // the raster stays
  fresh();
}

TEST(Pause, ModeTwoReturnsAtOnceAndMarksFinished) {
  fresh();
  // Code 74 opens slot index 2 directly, which leaves slots 0 and 1 unused.
  open_main(74, 3000, 2100, 1, 0, 0, 240, 160, 0, 0);
  host::HWND w = main_window();
  qqwfin(2);
  int status = 9;
  qqwsta(1, &status);
  EXPECT_EQ(status, 0);  // slot 0 was never opened
  // This window was opened, and its status is 0 only because qqwfin(2) marked it finished. The
  // window is still on the screen, without the "/ Working" suffix, until fresh() removes it.
  qqwsta(3, &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(host::IsWindow(w));
  EXPECT_EQ(title_of(w), "TORVEK 3");
  fresh();
  EXPECT_FALSE(host::IsWindow(w));
}

TEST(Pause, MB2EndsModeZeroAndClosesTheWindows) {
  fresh();
  open_main(72, 3000, 2100, 1, 0, 0, 240, 160, 200, 200);
  host::HWND w = main_window();
  int pw = 3000, ph = 2100, sm = 1, x = 10, y = 10, ww = 200, hh = 150, cw = 0, ch = 0;
  qqwopn(73, &pw, &ph, &sm, &x, &y, &ww, &hh, &cw, &ch);
  host::HWND w2 = rec()->slots[1].window;
  // The button has to be injected before qqwfin, which waits on this same thread. It goes to the
  // main window alone, yet both windows must be closed afterwards.
  inject_mb2(w);
  qqwfin(0);
  EXPECT_FALSE(host::IsWindow(w));
  EXPECT_FALSE(host::IsWindow(w2));
  EXPECT_EQ(rec()->pause_mode, 10);
  // The waiting flag has to be down again once the pause has ended.
  EXPECT_EQ(rec()->waiting, 0);
  fresh();
}

TEST(Pause, ReturnEndsModeElevenAndKeepsTheWindows) {
  fresh();
  open_main(72, 3000, 2100, 1, 0, 0, 240, 160, 200, 200);
  host::HWND w = main_window();
  // The key is meant for the window with the focus, so the focus is set before the key is
  // injected.
  host::SetFocus(w);
  inject_key(w, host::VK_RETURN);
  // Code 11 accepts RETURN as well as MB2, as its title says, while code 1 further down names MB2
  // only. Both leave the window open with the pause title still in place.
  qqwfin(11);
  EXPECT_TRUE(host::IsWindow(w));
  EXPECT_EQ(title_of(w), "TORVEK 1 / Click MB2 or RETURN to continue ...");
  // A second pause on the same windows, ended by MB2.
  inject_mb2(w);
  qqwfin(1);
  EXPECT_TRUE(host::IsWindow(w));
  EXPECT_EQ(title_of(w), "TORVEK 1 / Click MB2 to continue ...");
  fresh();
}

TEST(Pause, ClosingTheMainWindowEndsTheWait) {
  fresh();
  open_main(72, 3000, 2100, 1, 0, 0, 240, 160, 200, 200);
  host::HWND w = main_window();
  // Mode 1 normally keeps the windows, as the test before shows. Closing the main window must
  // still end the wait, and then the window is gone.
  inject_close(w);
  qqwfin(1);
  EXPECT_FALSE(host::IsWindow(w));
  // The next start registers the class again and remakes palette and pen.
  Opened o = open_main(72, 3000, 2100, 1, 0, 0, 240, 160, 200, 200);
  EXPECT_EQ(o.client_w, 240);
  EXPECT_NE(rec()->pen, nullptr);
  EXPECT_EQ(rec()->class_registered, 1);
  inject_mb2(main_window());
  qqwfin(0);
  fresh();
}

TEST(Pause, TitlesOfThePauseCodes) {
  // A null title stands for a mode that must close the window. For the others the title is
  // compared if the window is still there after the pause.
  struct Case {
    int code;
    const char* title;
  } cases[] = {
      {3, nullptr},
      {44, "TORVEK 1 / Delay time 0 seconds"},
      {12, "TORVEK 1 / Click MB2 or RETURN to continue ..."},
      {2, "TORVEK 1"},
      {22, "TORVEK 1 / Click MB2 or ESC to continue ..."},
  };
  for (const Case& c : cases) {
    fresh();
    open_main(72, 3000, 2100, 1, 0, 0, 240, 160, 200, 200);
    host::HWND w = main_window();
    qqwfin(c.code);
    if (c.title) {
      // Modes that keep the window show their title afterwards.
      if (host::IsWindow(w)) {
        EXPECT_EQ(title_of(w), c.title) << c.code;
      }
    } else {
      EXPECT_FALSE(host::IsWindow(w)) << c.code;
    }
  }
  fresh();
}

#ifndef _WIN32
TEST(Pause, HeadlessWaitEndsByThePolicy) {
  fresh();
  // Input left over from an earlier test could end the wait, and then the idle policy would not be
  // what is tested.
  host::soft::clear_input();
  open_main(72, 3000, 2100, 1, 0, 0, 240, 160, 200, 200);
  host::HWND w = main_window();
  qqwfin(0);  // nothing injected: the idle policy closes the window
  EXPECT_FALSE(host::IsWindow(w));
  fresh();
}

TEST(Lifecycle, NothingLeftAfterFree) {
  fresh();
  // Taken after fresh() and used as the base, so objects that the host holds anyway do not count
  // as left over.
  const host::soft::ObjectCounts before = host::soft::object_counts();
  // The second round starts from what qqwfree left, so a start after a full release is covered
  // too.
  for (int round = 0; round < 2; ++round) {
    open_main(72, 3000, 2100, 1, 0, 0, 240, 160, 200, 200);
    int pw = 3000, ph = 2100, sm = 1, x = 10, y = 10, ww = 200, hh = 150, cw = 0, ch = 0;
    qqwopn(74, &pw, &ph, &sm, &x, &y, &ww, &hh, &cw, &ch);
    // Opening a code that is already open has to give up the objects of the first window, or the
    // counts at the end would be too high.
    qqwopn(74, &pw, &ph, &sm, &x, &y, &ww, &hh, &cw, &ch);  // reopened
    // The calls from here to the title use colour, line width, lines, a symbol and a title text,
    // so that drawing objects exist when the windows are released.
    qqwclr(0x01FF0000);
    int lw = 3;
    qqwwid(26, &lw, 1);
    qqwdrw(1, 1, 3);
    qqwdrw(50, 40, 2);
    qqwsym(21, 30, 30, 10);
    qqwtit("kept title");
    // Mode 2 returns without waiting and keeps the windows, so qqwfree has to release them all by
    // itself.
    qqwfin(2);
    qqwfree();
  }
  const host::soft::ObjectCounts after = host::soft::object_counts();
  EXPECT_EQ(after.windows, before.windows);
  EXPECT_EQ(after.dcs, before.dcs);
  EXPECT_EQ(after.bitmaps, before.bitmaps);
  EXPECT_EQ(after.pens, before.pens);
  EXPECT_EQ(after.brushes, before.brushes);
  EXPECT_EQ(after.fonts, before.fonts);
  EXPECT_EQ(after.palettes, before.palettes);
  EXPECT_EQ(after.regions, before.regions);
  EXPECT_EQ(after.classes, before.classes);
}
#endif

TEST(Lifecycle, HostWindowKeepsASavedPicture) {
  fresh();
#ifndef _WIN32
  const host::soft::ObjectCounts before = host::soft::object_counts();
#endif
  // This first window has to come before the caller's own one: opening it registers the window
  // class that CreateWindowExA needs below.
  open_main(72, 3000, 2100, 1, 0, 0, 240, 160, 200, 200);
  qqwfin(2);
  // A window of the caller's (a draw widget in the toolkit).
  host::HWND own = host::CreateWindowExA(0, "tormain", "host", host::WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr,
                                         nullptr, tor::g_module, nullptr);
  ASSERT_NE(own, nullptr);
  // Settings are passed as int values, so the handle goes through window_value. It has to be set
  // before qqwopn, which then adopts this window instead of creating one.
  int v = wt::window_value(own);
  qqwwid(1, &v, 1);
  int pw = 3000, ph = 2100, sm = 1, x = 0, y = 0, w = 0, h = 0, cw = 0, ch = 0;
  qqwopn(73, &pw, &ph, &sm, &x, &y, &w, &h, &cw, &ch);
  EXPECT_EQ(rec()->slots[1].host, 1);
  EXPECT_EQ(rec()->slots[1].window, own);
  // Puts something into the window, so there is a picture to save when it is finished.
  qqwfll(10, 10, 20, 20, 0x0100FF00);
  qqwfin(0);  // never waits in host mode
  EXPECT_TRUE(host::IsWindow(own));
  // The caller's window survives the pause, and its picture is kept in the device together with
  // the handle it belongs to.
  EXPECT_EQ(tor::g_device->saved_picture_count, 1);
  ASSERT_NE(tor::g_device->saved_pictures[0], nullptr);
  EXPECT_EQ(tor::g_device->saved_pictures[0]->window, own);
  qqwsbf();
  v = 0;
  qqwwid(0, &v, 1);
  // The caller created this window and has to destroy it. The window count was taken before it
  // existed and must match again at the end.
  host::DestroyWindow(own);
  qqwfree();
#ifndef _WIN32
  const host::soft::ObjectCounts after = host::soft::object_counts();
  EXPECT_EQ(after.gdi(), before.gdi());
  EXPECT_EQ(after.windows, before.windows);
#endif
}
