// The device state allocator, defaults and colour values.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frame/device_state.h"
#include "host/host.h"
#ifndef _WIN32
#include "host/soft/soft.h"
#endif
#include "tordll.h"

using namespace tor;

namespace {
// Sixteen raw, uninitialised bytes: the tests compare the pointer with null and hand it back to
// std::free, nothing more.
struct WindowRecord* fake_window() { return reinterpret_cast<WindowRecord*>(std::malloc(16)); }
}  // namespace

TEST(DeviceState, NewRecordHasInitialValues) {
  DeviceState* d = allocate_device(nullptr, AllocMode::NoWindow);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->window, nullptr);
  EXPECT_EQ(d->line_width, 1);
  EXPECT_EQ(d->cap_style, 2);
  EXPECT_EQ(d->join_style, 2);
  EXPECT_EQ(d->opacity, 255);
  EXPECT_EQ(d->transparent_colour, -1);
  EXPECT_FLOAT_EQ(d->depth_tolerance, 0.001f);
  EXPECT_EQ(d->blend_everywhere, 1);
  EXPECT_EQ(d->raster, nullptr);
  EXPECT_EQ(d->buffer_state, 0);
  EXPECT_EQ(d->poly_count, 0);
  for (int i = 0; i < kBdfSlots; ++i) EXPECT_EQ(d->bdf_loaded[i], 0);
  // Given back with std::free, so the allocator has to keep taking the record from malloc or its
  // kin.
  std::free(d);
}

TEST(DeviceState, AddingAWindowKeepsTheRecordAndResetsDefaults) {
  DeviceState* d = allocate_device(nullptr, AllocMode::NoWindow);
  // These six differ from the values the first test pins, so a reset that skipped one would show;
  // width and red[3] are set to check the opposite, that they survive.
  d->line_width = 7;
  d->cap_style = 0;
  d->join_style = 1;
  d->opacity = 10;
  d->transparent_colour = 5;
  d->depth_tolerance = 0.5f;
  d->width = 853;
  d->red[3] = 77;
  // Planted non-null, so that finding null afterwards proves the call cleared it.
  g_set_callback = reinterpret_cast<void*>(&fake_window);
  DeviceState* same = allocate_device(d, AllocMode::AddWindow, &fake_window);
  EXPECT_EQ(same, d);
  EXPECT_NE(d->window, nullptr);
  EXPECT_EQ(d->line_width, 1);
  EXPECT_EQ(d->cap_style, 2);
  EXPECT_EQ(d->join_style, 2);
  EXPECT_EQ(d->opacity, 255);
  EXPECT_EQ(d->transparent_colour, -1);
  EXPECT_FLOAT_EQ(d->depth_tolerance, 0.001f);
  EXPECT_EQ(g_set_callback, nullptr);
  EXPECT_EQ(d->width, 853) << "the surface is not touched";
  EXPECT_EQ(d->red[3], 77) << "the colour table is not touched";
  // The window goes first, since its pointer is read out of the record.
  std::free(d->window);
  std::free(d);
}

// A row's r, g and b are compared when rgb is true, its index when it is false; the fields not
// compared hold 0.
struct ColourCase {
  int32_t value;
  bool rgb;
  int r, g, b, index;
};

TEST(DeviceState, ColourValues) {
  const ColourCase cases[] = {
      {0x01FF0000, true, 0, 0, 255, 0},  // pure blue
      {0x01000000 | 0x30 << 8 | 0x20, true, 0x20, 0x30, 0, 0},
      {5, false, 0, 0, 0, 5},
      {261, false, 0, 0, 0, 5},
      {0x02000005, false, 0, 0, 0, 5},  // only a top byte of exactly 1 is RGB
      {-1, false, 0, 0, 0, 255},        // negative: its low byte
  };
  for (const auto& c : cases) {
    // With a top byte of 1, red is the lowest byte, then green, then blue. Otherwise the low byte
    // is the index: 261 is 0x105 and gives 5.
    ColourValue v = decode_colour(c.value);
    EXPECT_EQ(v.is_rgb, c.rgb) << c.value;
    if (c.rgb) {
      EXPECT_EQ(v.r, c.r);
      EXPECT_EQ(v.g, c.g);
      EXPECT_EQ(v.b, c.b);
    } else {
      EXPECT_EQ(v.index, c.index) << c.value;
    }
  }
}

#ifndef _WIN32
TEST(SoftHost, MessageBoxIsRecordedAndWrittenToStderr) {
  // Emptied first, so that the count of 1 below is this test's own box.
  host::soft::clear_message_log();
  testing::internal::CaptureStderr();
  qqwmsg("Plot finished", "qqwmsg test");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "qqwmsg test: Plot finished\n");
  ASSERT_EQ(host::soft::message_log().size(), 1u);
  EXPECT_EQ(host::soft::message_log()[0].caption, "qqwmsg test");
  EXPECT_EQ(host::soft::message_log()[0].text, "Plot finished");
}

TEST(SoftHost, ModuleHandleIsFound) { EXPECT_NE(host::own_module_handle(), nullptr); }
#endif
