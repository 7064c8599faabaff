// The call sequences the call-sequence target found, written out, so that
// they hold whatever the export table's order does to the kept inputs. Each
// ran into undefined behaviour (signed overflow, an infinite float stored as
// an integer) that the sanitizer builds report; the calls must take the
// values the way they name, or do nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "host/soft/soft.h"
#include "tordll.h"
#include "widgets/widgets.h"

namespace {

std::string out_file(const char* name) {
  const char* out = std::getenv("TOR_TEST_OUT");
  return std::string(out && *out ? out : ".") + "/" + name;
}

void fresh() {
  qqwfree();
  qqdfree();
  host::soft::clear_input();
  host::soft::clear_message_log();
  host::soft::set_idle_policy(host::soft::IdlePolicy::close_windows);
}

void open_window() {
  int pw = 1000, ph = 800, mode = 0, x = 10, y = 10, w = 200, h = 150, depth = 0, cw = 0, buffer = 0, options = 0;
  char resolution = 0;
  qqwini(80, &pw, &ph, &mode, &x, &y, &w, &h, &depth, &resolution, &cw, &buffer, &options);
}

TEST(CallFindings, WidgetIdsAtTheIntRangesEnd) {
  fresh();
  int main = -1, id = 0, value = 0, decimals = 0;
  qqdopt(1, 5);
  ASSERT_EQ(qqdini(0, &main), 0);
  qqdbut(INT_MIN, "x", 0, &id);
  EXPECT_EQ(id, -1);
  qqdlab(INT_MIN, "x", &id);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(qqgscl(INT_MIN, &value, &decimals), 1);
  EXPECT_EQ(qqsbut(INT_MIN, 1), 1);
  host::soft::script_close(tor::widgets::existing()->main_window);
  qqdfin();
  qqdfree();
}

TEST(CallFindings, SpacingFactorsOfAnySize) {
  fresh();
  for (float f : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 3e38f}) {
    float h = f, v = f;
    qqsspc(&h, &v);
    const tor::widgets::State* s = tor::widgets::existing();
    ASSERT_TRUE(s);
    EXPECT_GE(s->hspace, 0);
    EXPECT_LE(s->hspace, 32767);
  }
  qqdfree();
}

TEST(CallFindings, MetafileSizesAndRectanglesAtTheRangesEnd) {
  fresh();
  open_window();
  const std::string file = out_file("far.wmf");
  int status = 99;
  qqwmf1b(file.c_str(), 100, INT_MIN, 0, &status);
  EXPECT_EQ(status, 0);
  qqwmf5(INT_MAX - 1, INT_MIN + 1, INT_MAX, INT_MIN, 1, 2, 3);
  qqwmf2();
  qqwmf1(file.c_str(), INT_MIN, INT_MAX);
  qqwmf2();
  qqwfree();
}

TEST(CallFindings, DialogFarOffScreen) {
  fresh();
  int main = -1, text = -1;
  // The position goes to the main window and, in a form, to its child too.
  qqdpos(-1952098382, 4);
  qqdopt(1, 5);
  ASSERT_EQ(qqdini(2, &main), 0);
  qqdstxt(main, 3, 10, &text);
  qqdrea();
  host::soft::script_close(tor::widgets::existing()->main_window);
  qqdfin();
  qqdfree();
}

TEST(CallFindings, FontAnglesOfManyTurns) {
  fresh();
  open_window();
  int widths[233] = {}, charset = 0;
  for (int angle : {INT_MIN, INT_MAX, -749944321, 214748365}) {
    charset = 0;
    qqwfnt("Arial", 20, angle, widths, &charset);
    EXPECT_EQ(charset, 0);  // the font was made
  }
  qqwfree();
}

}  // namespace
