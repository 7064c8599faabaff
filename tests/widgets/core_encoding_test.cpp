// Conversion of the caller's 8-bit texts to 16-bit window texts and back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "widgets/widgets.h"

namespace w = tor::widgets;

TEST(WidgetEncoding, Placeholder) { EXPECT_EQ(w::wide_length(u"abc"), 3); }
