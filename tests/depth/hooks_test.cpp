// The window device's part of the depth routines goes through one hook per
// branch: recorded here with a fake window, to show what each receives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "depth/depth.h"
#include "frame/device_state.h"
#include "tordll.h"

using tor::DeviceState;
using tor::g_device;

namespace {

// The hooks append here in call order, name and arguments in one string, so a test that counts
// entries checks the arguments as well.
std::vector<std::string> g_calls;
// A hook that writes here replaces the whole content, so a test has to look before the next such
// call. gl_triangle stores three y values and then alpha, which puts alpha at index 3.
std::vector<float> g_values;
constexpr int kW = 20, kH = 10;
uint8_t g_window[kW * kH * 3];

// Indexes without a bounds check, so the coordinates have to arrive already clipped to the 20 x 10
// window.
void plot_rgb(DeviceState*, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = &g_window[(y * kW + x) * 3];
  p[0] = r;
  p[1] = g;
  p[2] = b;
  g_calls.push_back("plot");
}
// Leaves no entry in g_calls; a read shows up through the blended value that plot_rgb stores
// afterwards.
bool read_rgb(DeviceState*, int32_t x, int32_t y, uint8_t* r, uint8_t* g, uint8_t* b) {
  const uint8_t* p = &g_window[(y * kW + x) * 3];
  *r = p[0];
  *g = p[1];
  *b = p[2];
  return true;
}
void clear(DeviceState*) { g_calls.push_back("clear"); }
// Takes the part of the window's compositing. The corners are inclusive, and each 4-byte layer
// pixel is mixed in place into a 3-byte window pixel.
int lay_over(DeviceState* d, int32_t l, int32_t t, int32_t r, int32_t b) {
  g_calls.push_back("lay_over " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " +
                    std::to_string(b));
  for (int32_t y = t; y <= b; ++y)
    for (int32_t x = l; x <= r; ++x) {
      uint8_t* p = &g_window[(y * kW + x) * 3];
      tor::depth::layer_pixel(d, d->layer + (y * kW + x) * 4, p, p + 1, p + 2, 0);
    }
  return 0;
}
void select_colour(DeviceState*) { g_calls.push_back("select_colour"); }
void gl_depth(DeviceState*, int mode) { g_calls.push_back("gl_depth " + std::to_string(mode)); }
void gl_line3(DeviceState*, int32_t, const float* x, const float* y, const float* z) {
  g_calls.push_back("gl_line3");
  g_values = {x[0], y[0], z[0], x[1], y[1], z[1]};
}
void gl_vertices2(DeviceState*, int n, const float* x, const float* y) {
  g_calls.push_back("gl_vertices2 " + std::to_string(n));
  g_values = {x[0], y[0], x[1], y[1]};
}
void gl_triangle(DeviceState*, const float*, const float* y, const float*, const float*, const float*, const float*,
                 float alpha) {
  g_calls.push_back("gl_triangle");
  g_values = {y[0], y[1], y[2], alpha};
}
void gl_blend(DeviceState*, bool on) { g_calls.push_back(on ? "gl_blend on" : "gl_blend off"); }

// Entries are matched to members by position; the third and the eleventh are null.
const tor::depth::WindowHooks kHooks = {plot_rgb, read_rgb, nullptr, clear, lay_over, select_colour,
                                        gl_depth, gl_line3, gl_vertices2, gl_triangle, nullptr, gl_blend};

// A window-device state without a raster, as the window device leaves it.
struct FakeWindow {
  explicit FakeWindow(bool opengl) {
    tor::device_for_raster();
    qqvfin();
    g_device->window_current = 1;
    g_device->opengl = opengl;
    g_device->width = kW;
    g_device->height = kH;
    g_device->row_stride = kW;
    g_device->true_colour = 0;
    // The clip bounds are inclusive, hence 19 and 9 at the far sides.
    g_device->clip_left = g_device->clip_top = 0;
    g_device->clip_right = kW - 1;
    g_device->clip_bottom = kH - 1;
    g_device->buffer_state = 0;
    tor::depth::set_window_hooks(&kHooks);
    // Emptied after the set-up calls, so the counts in a test start from its own calls.
    g_calls.clear();
    std::fill(std::begin(g_window), std::end(g_window), 0);
  }
  // g_device outlives the test, so changed fields are put back here. Opacity is not among them,
  // which is why the tests that change it set it back to 255 themselves.
  ~FakeWindow() {
    tor::depth::set_window_hooks(nullptr);
    qqvfin();
    g_device->window_current = 0;
    g_device->opengl = 0;
    g_device->depth_on = 0;
    g_device->blending = 0;
    g_device->true_colour = 0;
  }
};

int count(const std::string& what) {
  int n = 0;
  for (auto& c : g_calls) n += c == what;
  return n;
}

}  // namespace

TEST(WindowHooks, SoftwareLinesAndTrianglesPlotThroughTheWindow) {
  FakeWindow w(false);
  float xs[2] = {2, 9}, ys[2] = {3, 3}, zs[2] = {1, 1};
  qqzlin2(xs, ys, 0x01000000 | 200, zs, 1);
  // Columns 2 to 9 with both ends included make 8 plots on row 3.
  EXPECT_EQ(count("plot"), 8);
  EXPECT_EQ(g_window[(3 * kW + 5) * 3], 200);
  int s = 5;
  qqzbuf(0, &s);
  // qqzbuf() takes a device code in s and returns its status there, so s is filled again before
  // mode 3.
  s = 100;
  qqzbuf(3, &s);
  EXPECT_EQ(count("clear"), 1);
  qqzbuf(1, &s);
}

TEST(WindowHooks, BlendingReadsTheWindowPixel) {
  FakeWindow w(false);
  g_window[(2 * kW + 2) * 3] = 100;
  int s = 0;
  qqwabl(3, &s);
  // Half-opaque full red over red 100 gives 49.8 + 128 + 0.5 = 178.3, cut to 178.
  g_device->opacity = 128;
  float xs[3] = {0, 6, 0}, ys[3] = {0, 0, 6}, zs[3] = {1, 1, 1}, r[3] = {1, 1, 1}, z0[3] = {0, 0, 0};
  qqztri3(xs, ys, zs, r, z0, z0, 1);
  // trunc((1 - 128/255) * 100 + 128/255 * 255 + 0.5)
  EXPECT_EQ(g_window[(2 * kW + 2) * 3], 178);
  qqwabl(4, &s);
  g_device->opacity = 255;
}

TEST(WindowHooks, GroupLaidOverTheWindow) {
  FakeWindow w(false);
  g_window[(4 * kW + 6) * 3] = 255;
  int s = -1;
  ASSERT_EQ(qqwabl(1, &s), 0);
  g_device->opacity = 128;
  // Raster-code drawing lands in the layer.
  float xs[2] = {6, 8}, ys[2] = {4, 5}, zs[2] = {1, 1};
  qqzlin2(xs, ys, 0x01000000 | 200, zs, 101);
  // Restored before the group ends: the mix uses the 128 stored in the layer pixel, not the
  // opacity in force now.
  g_device->opacity = 255;
  qqwabl(2, &s);
  EXPECT_EQ(s, 0);
  // The box is the extent of what was drawn into the layer, from (6, 4) to (8, 5).
  ASSERT_EQ(count("lay_over 6 4 8 5"), 1);
  EXPECT_EQ(count("select_colour"), 1);
  // Alpha 128 weighs as 129/256: 129 * -55 = -7095, which the shift rounds down to -28, so 255
  // becomes 227.
  EXPECT_EQ(g_window[(4 * kW + 6) * 3], 255 + ((129 * (200 - 255)) >> 8));
}

TEST(WindowHooks, OpenGlBranchesFlipTheRows) {
  FakeWindow w(true);
  int s = 0;
  qqzbuf(0, &s);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(g_device->depth_on, 1);
  // In OpenGL mode depth_on is set although no depth buffer is allocated in memory.
  EXPECT_EQ(g_device->depth_buffer, nullptr);
  float xs[2] = {1, 5}, ys[2] = {2, 7}, zs[2] = {0.5f, 0.25f};
  qqzlin2(xs, ys, 3, zs, 1);
  ASSERT_EQ(count("gl_line3"), 1);
  EXPECT_FLOAT_EQ(g_values[1], 7.0f);  // (height - 1) - 2
  // The depth 0.5 less a tolerance of 0.001 is what reaches the hook.
  EXPECT_FLOAT_EQ(g_values[2], 0.499f);
  // Both ends round to pixel (3, 3), so a single vertex is sent; moving x2 to 8 below makes it
  // two.
  float x1 = 3, y1 = 3, x2 = 3.4f, y2 = 2.6f;
  qqgllin(&x1, &y1, &x2, &y2);
  EXPECT_EQ(count("gl_vertices2 1"), 1);
  x2 = 8;
  qqgllin(&x1, &y1, &x2, &y2);
  EXPECT_EQ(count("gl_vertices2 2"), 1);
  qqwabl(3, &s);
  // 51 / 255 = 0.2 is the alpha the triangle hook must receive.
  g_device->opacity = 51;
  float tx[3] = {0, 1, 2}, ty[3] = {0, 1, 9}, tz[3] = {0, 0, 0}, c[3] = {1, 1, 1};
  qqztri3(tx, ty, tz, c, c, c, 1);
  ASSERT_EQ(count("gl_triangle"), 1);
  EXPECT_FLOAT_EQ(g_values[2], 0.0f);
  EXPECT_FLOAT_EQ(g_values[3], 0.2f);
  qqwabl(4, &s);
  g_device->opacity = 255;
  qqzbuf(1, &s);
  // These counts cover the whole test, so a repeated switch in either direction would fail them.
  EXPECT_EQ(count("gl_depth 0"), 1);
  EXPECT_EQ(count("gl_depth 1"), 1);
  EXPECT_EQ(count("gl_blend on"), 1);
  EXPECT_EQ(count("gl_blend off"), 1);
}
