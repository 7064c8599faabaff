// The device option routine on the raster device (no window needed) and on
// the window sub-record, and the screen query.
#include <gtest/gtest.h>

#include "window_support.h"

using namespace wt;

// Sets options through qqwwid and checks what they leave in the global tor::g_device. A last
// argument of 1 stores the value and 0 reads it back into the same variable. The state outlives a
// call, so each test starts and ends with fresh(), and values set early in a test still count in
// its later checks. Two tests open a raster with qqvini first; the others begin with no device at
// all.
TEST(Options, RasterOnlyOptionsMakeNoWindow) {
  fresh();
  int v = 128;
  qqwwid(19, &v, 1);
  ASSERT_NE(tor::g_device, nullptr);
  EXPECT_EQ(tor::g_device->window, nullptr);
  EXPECT_EQ(tor::g_device->opacity, 128);
  v = 5;
  // Line width also feeds the window's pen. The sub-record is added to the existing device; a
  // rebuilt device would show the default opacity 255 instead of 128.
  qqwwid(26, &v, 1);  // needs the sub-record, keeps the opacity
  ASSERT_NE(tor::g_device->window, nullptr);
  EXPECT_EQ(tor::g_device->line_width, 5);
  EXPECT_EQ(tor::g_device->opacity, 128);
  fresh();
}

TEST(Options, SharedAttributes) {
  fresh();
  int w = 0, h = 0, status = 0;
  qqvini(2970, 2100, &w, &h, 0, &status);
  // Pointers to members let one loop check different fields. The byte-sized fields need a table of
  // their own, because their pointer type differs.
  struct Case {
    int option, value;
    int tor::DeviceState::*field;
    int expected;
  } cases[] = {
      {26, 4, &tor::DeviceState::line_width, 4},  {27, 0, &tor::DeviceState::cap_style, 0},
      {28, 1, &tor::DeviceState::join_style, 1},  {11, 3, &tor::DeviceState::clip_left, 3},
      {12, 4, &tor::DeviceState::clip_top, 4},    {13, 50, &tor::DeviceState::clip_right, 50},
      {14, 60, &tor::DeviceState::clip_bottom, 60}, {25, 95, &tor::DeviceState::font_option, 95},
  };
  // The values pile up: cap 0 and join 1 from this loop are what the first pen style check below
  // relies on.
  for (const Case& c : cases) {
    int v = c.value;
    qqwwid(c.option, &v, 1);
    EXPECT_EQ(tor::g_device->*c.field, c.expected) << "option " << c.option;
  }
  // Only the low byte of an opacity is kept: 300 - 256 = 44. For option 33 the value 1 turns
  // clipping off, while 0 and 2 turn it on; the rows run 2, 1, 0 so that the flag flips each time.
  struct Flag {
    int option, value;
    uint8_t tor::DeviceState::*field;
    int expected;
  } flags[] = {
      {33, 2, &tor::DeviceState::clipping, 1}, {33, 1, &tor::DeviceState::clipping, 0},
      {33, 0, &tor::DeviceState::clipping, 1}, {34, 2, &tor::DeviceState::antialias, 1},
      {34, 1, &tor::DeviceState::antialias, 0}, {21, 1, &tor::DeviceState::blend_everywhere, 0},
      {21, 0, &tor::DeviceState::blend_everywhere, 1}, {3, 257, &tor::DeviceState::bw_swap, 1},
      {19, 300, &tor::DeviceState::opacity, 44},
  };
  for (const Flag& c : flags) {
    int v = c.value;
    qqwwid(c.option, &v, 1);
    EXPECT_EQ(tor::g_device->*c.field, c.expected) << "option " << c.option << " value " << c.value;
  }
  int v = 0;
  qqwwid(17, &v, 1);
  EXPECT_FLOAT_EQ(tor::g_device->depth_tolerance, 0.00001f);
  qqwwid(18, &v, 1);
  EXPECT_FLOAT_EQ(tor::g_device->depth_tolerance, 0.001f);
  // Pen style of flat caps and mitre joins.
  EXPECT_EQ(tor::g_device->window->pen_style, host::PS_GEOMETRIC | host::PS_ENDCAP_FLAT | host::PS_JOIN_ROUND);
  // Only the join changes here. The flat cap must survive, since the pen style is built from both
  // settings.
  v = 0;
  qqwwid(28, &v, 1);
  EXPECT_EQ(tor::g_device->window->pen_style, host::PS_GEOMETRIC | host::PS_ENDCAP_FLAT | host::PS_JOIN_MITER);
  // The defaults come back, the surface stays.
  uint8_t* raster = tor::g_device->raster;
  // Option 99 resets the attributes and has to rebuild the pen style too: cap 2 is square and join
  // 2 is bevel.
  qqwwid(99, &v, 1);
  EXPECT_EQ(tor::g_device->line_width, 1);
  EXPECT_EQ(tor::g_device->cap_style, 2);
  EXPECT_EQ(tor::g_device->join_style, 2);
  EXPECT_EQ(tor::g_device->opacity, 255);
  EXPECT_EQ(tor::g_device->transparent_colour, -1);
  EXPECT_EQ(tor::g_device->raster, raster);
  EXPECT_EQ(tor::g_device->window->pen_style, host::PS_GEOMETRIC | host::PS_ENDCAP_SQUARE | host::PS_JOIN_BEVEL);
  qqvfin();
  fresh();
}

TEST(Options, TransparentColourForms) {
  fresh();
  int w = 0, h = 0, status = 0;
  qqvini(2970, 2100, &w, &h, 0, &status);
  int table[256];
  // Table entries hold red in the high byte, so entry 20 is red 20, green 235, blue 10. The direct
  // form in v below has red in the low byte instead.
  for (int i = 0; i < 256; ++i) table[i] = (i << 16) | ((255 - i) << 8) | (i / 2);
  qqvvlt(1, table);
  int v = 0x01000000 | (20 / 2) << 16 | (255 - 20) << 8 | 20;  // RGB form of entry 20
  // A direct colour that equals a table entry is stored as that entry's index, 20.
  qqwwid(32, &v, 1);
  EXPECT_EQ(tor::g_device->transparent_colour, 20);
  EXPECT_EQ(tor::g_device->transparent_rgb[0], 20);
  EXPECT_EQ(tor::g_device->transparent_rgb[1], 235);
  EXPECT_EQ(tor::g_device->transparent_rgb[2], 10);
  // 261 is 256 + 5: the number is stored unchanged, but the colour is looked up in entry 5, giving
  // red 5 and green 250.
  v = 261;  // index 5
  qqwwid(32, &v, 1);
  EXPECT_EQ(tor::g_device->transparent_colour, 261);
  EXPECT_EQ(tor::g_device->transparent_rgb[0], 5);
  EXPECT_EQ(tor::g_device->transparent_rgb[1], 250);
  v = -1;
  qqwwid(32, &v, 1);
  EXPECT_EQ(tor::g_device->transparent_colour, -1);
  qqvfin();
  fresh();
}

TEST(Options, ReadsAndScreenQuery) {
  fresh();
  int a = 7, b = 7, c = 7, m = 0;
  qqwwsc(&a, &b, &c, &m);  // before any window: the screen itself
  EXPECT_EQ(a, kScreenWidth);
  EXPECT_EQ(b, kScreenHeight);
  EXPECT_GT(c, 0);
  // With m = 1 and no window, the sizes become 0 and c stays as it was; the odd starting values
  // make both visible.
  m = 1;
  a = b = 7;
  c = 9;
  qqwwsc(&a, &b, &c, &m);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 9);
  int v = 12;
  qqwwid(5, &v, 0);
  EXPECT_EQ(v, -1);
  ASSERT_NE(tor::g_device->window, nullptr);  // reads add the sub-record
  v = 12;
  qqwwid(0, &v, 0);
  EXPECT_EQ(v, 0);  // no window yet
  // The null pointer must not be read; getting past this call is the check.
  qqwwid(7, nullptr, 1);  // no value: nothing
  fresh();
}
