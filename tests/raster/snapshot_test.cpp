// The "!Bitmap" snapshot: the header as written, round trips between the
// layouts, hand-made files of every case, and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "picture.h"
#include "tordll.h"

namespace {

std::vector<unsigned char> read_file(const char* name) {
  std::vector<unsigned char> v;
  if (std::FILE* f = std::fopen(name, "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) v.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
  }
  return v;
}

void write_file(const char* name, const std::vector<unsigned char>& v) {
  std::FILE* f = std::fopen(name, "wb");
  ASSERT_NE(f, nullptr);
  if (!v.empty()) std::fwrite(v.data(), 1, v.size(), f);
  std::fclose(f);
}

std::vector<unsigned char> header(const char* device, std::vector<int> v) {
  char h[81];
  std::snprintf(h, sizeof h, "!Bitmap TORVEK %s%5d %5d %5d %5d %5d %5d %5d %5d %5d       ", device, v[0], v[1], v[2],
                v[3], v[4], v[5], v[6], v[7], v[8]);
  return std::vector<unsigned char>(h, h + 80);
}

int load(const char* name) {
  int status = -9;
  qqvfil(name, 1, &status);
  return status;
}

}  // namespace

TEST(RasterSnapshot, TrueColourFileHeaderAndSize) {
  int w = 0, h = 0, status = 0;
  rt::start(1, 1, true);
  qqvfin();
  qqvini(-2970, 2100, &w, &h, 0, &status);
  qqvwpx(852, 602, 0x01030201);
  qqvfil("tc.bmp", 0, &status);
  EXPECT_EQ(status, 0);
  auto bytes = read_file("tc.bmp");
  ASSERT_EQ(bytes.size(), 80u + 603u * 2559u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 80),
            "!Bitmap TORVEK VIRT   853   603    24  2559    24    32     0     5     0       ");
  EXPECT_EQ(bytes[bytes.size() - 3], 1);
  EXPECT_EQ(bytes[bytes.size() - 1], 3);
  // Into an indexed raster of the same size: the nearest colour index.
  rt::start(853, 603, false);
  EXPECT_EQ(load("tc.bmp"), 0);
  int v;
  qqvrpx(852, 602, &v);
  EXPECT_EQ(v, 0) << "(1,2,3) is nearest to black";
  rt::stop();
}

TEST(RasterSnapshot, RoundTrips) {
  for (bool from_tc : {false, true})
    for (bool to_tc : {false, true}) {
      rt::start(12, 9, from_tc);
      for (int i = 0; i < 12; ++i) qqvwpx(i, i % 9, i % 5);
      int status;
      qqvfil("trip.bmp", 0, &status);
      ASSERT_EQ(status, 0);
      rt::start(12, 9, to_tc);
      qqvwpx(0, 8, 3);
      EXPECT_EQ(load("trip.bmp"), 0);
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
          int v;
          qqvrpx(x, y, &v);
          EXPECT_EQ(v, x % 9 == y && x < 12 && (y == x % 9) ? x % 5 : 0) << x << "," << y;
        }
      rt::stop();
    }
}

TEST(RasterSnapshot, HandMadeFiles) {
  struct Case {
    const char* name;
    std::vector<int> ints;
    std::vector<unsigned char> data;
    bool tc_raster;
    int status;
    std::vector<int> want;  // indices of the first row's first pixels
  } cases[] = {
      // window palette numbers, whole picture: d = b - 10, 2d - 1
      {"palette whole", {4, 2, 8, 4, 8, 32, 0, 0, 10}, {10, 11, 12, 13, 10, 10, 10, 10}, false, 0, {0, 1, 3, 5}},
      // palette numbers, conversion (raster is wider)
      {"palette conversion", {3, 1, 8, 3, 8, 32, 0, 0, 10}, {11, 12, 10}, false, 0, {1, 3, 0, 0}},
      // 8-bit indices copied (same depth, narrower file)
      {"indices", {2, 2, 8, 2, 8, 32, 0, 1, 0}, {3, 4, 2, 1}, false, 0, {3, 4, 0, 0}},
      // 32-bit blue, green, red, unused
      {"bgr32", {2, 1, 32, 8, 32, 32, 0, 4, 0}, {255, 0, 0, 0, 0, 255, 0, 0}, false, 0, {4, 3, 0, 0}},
      // 32-bit red, green, blue, unused
      {"rgb32", {2, 1, 32, 8, 32, 32, 0, 5, 0}, {255, 0, 0, 0, 0, 255, 0, 0}, true, 0, {2, 3, 0, 0}},
      // 32-bit with an unknown layout: rejected
      {"layout9", {2, 1, 32, 8, 32, 32, 0, 9, 0}, {1, 2, 3, 4, 5, 6, 7, 8}, true, 3, {0, 0, 0, 0}},
      // 24-bit into true colour with more bytes per row than the raster row
      // holds pixels: never past the row
      {"wide rows", {4, 1, 24, 16, 24, 32, 0, 5, 0}, std::vector<unsigned char>(16, 255), true, 0, {1, 1, 1, 1}},
      // a row shorter than its width claims: only what it holds
      {"short rows", {4, 1, 24, 3, 24, 32, 0, 5, 0}, {0, 255, 0}, false, 0, {3, 0, 0, 0}},
      {"16 bits", {4, 1, 16, 8, 16, 32, 0, 5, 0}, std::vector<unsigned char>(8, 1), false, 3, {0, 0, 0, 0}},
      // truncated pixel data: the rows read are kept
      {"truncated", {4, 2, 8, 4, 8, 32, 0, 1, 0}, {1, 2, 3}, false, 3, {1, 2, 3, 0}},
      {"truncated rows", {4, 3, 24, 12, 24, 32, 0, 5, 0}, std::vector<unsigned char>(12, 255), false, 3, {1, 1, 1, 1}},
      {"negative rows", {4, -3, 8, 4, 8, 32, 0, 1, 0}, {}, false, 3, {0, 0, 0, 0}},
      {"negative bytes", {4, 3, 8, -4, 8, 32, 0, 1, 0}, {}, false, 3, {0, 0, 0, 0}},
      {"huge row", {4, 3, 8, 99999, 8, 32, 0, 1, 0}, {1, 2}, false, 3, {0, 0, 0, 0}},
      {"no rows", {4, 0, 8, 4, 8, 32, 0, 1, 0}, {}, false, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    rt::start(4, 2, c.tc_raster);
    auto file = header("WIN  ", c.ints);
    file.insert(file.end(), c.data.begin(), c.data.end());
    write_file("made.bmp", file);
    EXPECT_EQ(load("made.bmp"), c.status) << c.name;
    for (int x = 0; x < 4; ++x) {
      int v;
      qqvrpx(x, 0, &v);
      EXPECT_EQ(v, c.want[x]) << c.name << " pixel " << x;
    }
    rt::stop();
  }
}

TEST(RasterSnapshot, DamagedAndMissingFiles) {
  rt::start(4, 4, true);
  EXPECT_EQ(load("no such file.bmp"), 1);
  write_file("empty.bmp", {});
  EXPECT_EQ(load("empty.bmp"), 3);
  auto good = header("VIRT ", {4, 4, 24, 12, 24, 32, 0, 5, 0});
  write_file("short.bmp", std::vector<unsigned char>(good.begin(), good.begin() + 79));
  EXPECT_EQ(load("short.bmp"), 3);
  auto wrong = good;
  wrong[3] = 'X';
  write_file("wrong.bmp", wrong);
  EXPECT_EQ(load("wrong.bmp"), 3);
  int status;
  qqvfil("no such dir/x.bmp", 0, &status);
  EXPECT_EQ(status, 1);
  // Any bytes after the prefix: no crash, no write outside, a named status.
  uint32_t seed = 7;
  for (int trial = 0; trial < 1000; ++trial) {
    std::vector<unsigned char> f(good.begin(), good.begin() + 20);
    const int n = 60 + static_cast<int>((seed = seed * 1664525u + 1013904223u) >> 24);
    for (int i = 0; i < n; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const unsigned v = seed >> 24;
      f.push_back(static_cast<unsigned char>(v % 3 == 0 ? ' ' : v % 3 == 1 ? '0' + v % 10 : v));
    }
    if (trial % 2) {  // plausible header, random sizes
      std::vector<int> ints{static_cast<int>(seed % 9), static_cast<int>(seed % 7), 8, static_cast<int>(seed % 40),
                            trial % 3 == 0 ? 8 : trial % 3 == 1 ? 24 : 32, 32, 0, static_cast<int>(seed % 8), 1};
      auto h = header("VIRT ", ints);
      std::copy(h.begin(), h.end(), f.begin());
    }
    write_file("fuzz.bmp", f);
    const int s = load("fuzz.bmp");
    ASSERT_TRUE(s == 0 || s == 3) << trial;
    if (trial == 500) rt::start(3, 5, false);
  }
  rt::stop();
}

TEST(RasterSnapshot, SizesThatDoNotFitTheHeader) {
  rt::start(40000, 1, true);  // 3 x width has six digits
  int status;
  qqvfil("wide.bmp", 0, &status);
  EXPECT_EQ(status, 3);
  rt::stop();
}
