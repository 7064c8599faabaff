// The raster buffer, colour table, colour selection and nearest colour.
#include <gtest/gtest.h>

#include "picture.h"
#include "tordll.h"

TEST(RasterBuffer, Smoke) {
  rt::start(20, 10, true);
  qqvclr(2);
  qqvlin(0, 0, 5, 2);
  qqvers();
  rt::stop();
}
