// Files written by the library's own writers read back to the picture they
// were written from: PNG true colour, palette and with white or entry 0
// transparent, GIF 87a and 89a (clear codes after code 4094), TIFF palette,
// RGB and bilevel, and BMP.
#include <gtest/gtest.h>

#include "readers_support.h"

using rt::Bytes;

namespace {

// An indexed raster with a colour table of 256 distinct colours and a
// picture of noise, runs and gradients, so that the GIF writer's table
// fills and clears.
struct Picture {
  int width = 150, height = 97;
  std::vector<int32_t> table = std::vector<int32_t>(256);
  Bytes indices;

  explicit Picture(bool true_colour) {
    qqvfin();
    int status = 0;
    qqvini(true_colour ? -1 : 1, 1, &width, &height, 1, &status);
    for (int i = 0; i < 256; ++i) table[i] = (i << 16) | ((255 - i) << 8) | ((i * 37) & 255);
    table[255] = 0xFFFFFF;  // white
    table[0] = 0;
    qqvvlt(1, table.data());
    uint32_t s = 99;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        s = s * 1103515245u + 12345u;
        indices.push_back(static_cast<uint8_t>(y < 60 ? (s >> 16) & 255 : y < 80 ? (x / 9) * 3 : (x + y) % 4 * 85));
      }
    }
    for (int y = 0; y < height; ++y) qqvrow(indices.data() + y * width, 0, y, width);
  }
  Bytes rgb() const {
    Bytes out(static_cast<size_t>(width) * height * 3);
    qqvrdr(out.data(), 0, 0, -width, height);
    return out;
  }
};

}  // namespace

TEST(RoundTrip, PngOfEveryForm) {
  for (bool true_colour : {false, true}) {
    Picture p(true_colour);
    const Bytes expected = p.rgb();
    for (int device : {101, -101}) {
      int order = 1, w = p.width, h = true_colour ? -p.height : p.height, count = 256, status = -99;
      qqppng(const_cast<char*>("rt.png"), &device, &order, &w, &h, p.table.data(), &count, &status);
      ASSERT_EQ(status, 0);
      const rt::Decoded d = rt::decode(qqpipng, "rt.png");
      ASSERT_EQ(d.status, 0) << device << " " << true_colour;
      EXPECT_EQ(d.rgb, expected) << device << " " << true_colour;
    }
  }
}

TEST(RoundTrip, PngTransparencyLeavesTheRasterUnderIt) {
  // True colour with a negative width: white is transparent.
  Picture p(true);
  const Bytes picture = p.rgb();
  int device = -101, order = 1, w = -p.width, h = -p.height, count = 0, status = -99;
  qqppng(const_cast<char*>("white.png"), &device, &order, &w, &h, p.table.data(), &count, &status);
  ASSERT_EQ(status, 0);
  rt::raster(p.width, p.height, 10, 20, 30);
  ASSERT_EQ(rt::draw(qqpipng, "white.png", 0, 0, p.width, p.height), 0);
  const Bytes out = rt::raster_rgb(p.width, p.height);
  int white = 0;
  for (size_t i = 0; i < picture.size(); i += 3) {
    const bool is_white = picture[i] == 255 && picture[i + 1] == 255 && picture[i + 2] == 255;
    white += is_white;
    const Bytes want = is_white ? Bytes{10, 20, 30} : Bytes(picture.begin() + i, picture.begin() + i + 3);
    ASSERT_EQ(Bytes(out.begin() + i, out.begin() + i + 3), want) << "pixel " << i / 3;
  }
  EXPECT_GT(white, 0);
}

TEST(RoundTrip, GifOfBothVersions) {
  Picture p(false);
  const Bytes expected = p.rgb();
  for (int version : {0, 1}) {
    int device = 101, order = 1, w = p.width, h = p.height, count = 256, background = 3, status = -99;
    qqpgif("rt.gif", &device, &order, &w, &h, p.table.data(), &count, &background, &version, &status);
    ASSERT_EQ(status, 0);
    const rt::Decoded d = rt::decode(qqpigif, "rt.gif");
    ASSERT_EQ(d.status, 0) << version;
    EXPECT_EQ(d.rgb, expected) << version;
  }
}

TEST(RoundTrip, TiffOfEveryForm) {
  Picture p(false);
  const Bytes expected = p.rgb();
  struct Form {
    const char* what;
    int device, count;
  } forms[] = {{"palette", 101, 256}, {"rgb", -101, 256}, {"bilevel", 101, -1}};
  for (const Form& f : forms) {
    int device = f.device, order = 1, w = p.width, h = p.height, count = f.count, resolution = 0;
    qqptif("rt.tif", &device, &order, &w, &h, p.table.data(), &count, &resolution);
    ASSERT_EQ(resolution, 0) << f.what;
    const rt::Decoded d = rt::decode(qqpitif, "rt.tif");
    ASSERT_EQ(d.status, 0) << f.what;
    if (f.count > 0) {
      EXPECT_EQ(d.rgb, expected) << f.what;
      continue;
    }
    // Bilevel: black stays black, every other colour becomes white.
    for (size_t i = 0; i < expected.size(); i += 3) {
      const uint8_t v = expected[i] | expected[i + 1] | expected[i + 2] ? 255 : 0;
      ASSERT_EQ(Bytes(d.rgb.begin() + i, d.rgb.begin() + i + 3), Bytes(3, v)) << "pixel " << i / 3;
    }
  }
}

TEST(RoundTrip, BmpOfBothForms) {
  Picture p(false);
  const Bytes expected = p.rgb();
  for (int device : {101, -101}) {
    int order = 1, w = p.width, h = p.height, count = 256, status = -99;
    qqpbmp("rt.bmp", &device, &order, &w, &h, p.table.data(), &count, &status);
    ASSERT_EQ(status, 0);
    const rt::Decoded d = rt::decode(qqpibmp, "rt.bmp");
    ASSERT_EQ(d.status, 0) << device;
    EXPECT_EQ(d.rgb, expected) << device;
  }
}
