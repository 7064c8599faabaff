// The frame of the image writers: CRC-32, the octree quantiser's merge
// order and palette walk, the output rectangle, and the statuses for a
// picture that cannot be fetched or a file that cannot be created.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "frame/device_state.h"
#include "images/crc32.h"
#include "images/octree.h"
#include "images/output_frame.h"
#include "writers_support.h"

using namespace writers_test;

namespace {

// Checks the parts the writers share directly, then drives every writer through one common
// signature. The CRC and quantiser tests need no device; the WriterFrame tests work on global
// state, namely the current raster, the output rectangle set by qqpclp and the window fetch hook,
// so whatever a test switches on has to be switched off again. Their subject is the returned
// status: 0 for success, -1 when the file cannot be created, -6 when there is no picture to fetch,
// and -7 when writing fails.
uint32_t crc_of(const char* text) {
  using namespace tor::images;
  return crc32_end(crc32_update(crc32_begin(), reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
}

// Interleaved colour bits, red highest: the order of the leaves in the tree.
uint32_t morton(uint8_t r, uint8_t g, uint8_t b) {
  // Each step appends three bits, from bit 7 down to bit 0, so the key has 24 bits and the first
  // octree branch weighs most. (0, 0, 1) gives 1, (0, 1, 0) gives 2, (1, 0, 0) gives 4 and (128,
  // 0, 0) gives 0x800000.
  uint32_t m = 0;
  for (int bit = 7; bit >= 0; --bit) m = m << 3 | ((r >> bit) & 1) << 2 | ((g >> bit) & 1) << 1 | ((b >> bit) & 1);
  return m;
}

struct Quantised {
  Bytes indices;
  tor::images::Palette palette;
};

// Takes packed RGB triples and returns one index per pixel. A failing status is recorded as a test
// failure, but the caller still gets the result and carries on.
Quantised quantise(const Bytes& rgb) {
  Quantised q;
  q.indices.resize(rgb.size() / 3);
  EXPECT_EQ(tor::images::quantise(rgb.data(), q.indices.size(), q.indices.data(), &q.palette), 0);
  return q;
}

void push(Bytes* rgb, uint8_t r, uint8_t g, uint8_t b) {
  rgb->push_back(r);
  rgb->push_back(g);
  rgb->push_back(b);
}

}  // namespace

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc_of(""), 0u);
  EXPECT_EQ(crc_of("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc_of("IEND"), 0xAE426082u);
  // Split input gives the same CRC as one piece (the 4-byte steps and the tail).
  using namespace tor::images;
  const char* text = "The quick brown fox jumps over the lazy dog";
  uint32_t c = crc32_begin();
  // The 43 characters go in as fourteen pieces of 3 and a last one of 1, which the std::min
  // provides. Only the running value is passed between calls; crc32_end is applied once, after the
  // last piece.
  for (size_t i = 0; i < std::strlen(text); i += 3)
    c = crc32_update(c, reinterpret_cast<const uint8_t*>(text) + i, std::min<size_t>(3, std::strlen(text) - i));
  EXPECT_EQ(crc32_end(c), 0x414FA339u);
}

TEST(Octree, FewColoursKeepTheirValuesInTreeOrder) {
  // Colours given in scrambled order come out as exact palette entries,
  // ordered by their interleaved bits (the depth-first walk of the tree).
  const uint8_t colours[][3] = {{255, 255, 255}, {0, 0, 0}, {128, 0, 0}, {0, 0, 1}, {12, 200, 7}, {1, 0, 0}, {0, 1, 0}};
  Bytes rgb;
  // Each colour occurs three times, so a leaf's average must give back exactly the value it was
  // fed.
  for (int rep = 0; rep < 3; ++rep)
    for (const auto& c : colours) push(&rgb, c[0], c[1], c[2]);
  const Quantised q = quantise(rgb);
  ASSERT_EQ(q.palette.count, 7);
  std::vector<uint32_t> order;
  for (const auto& c : colours) order.push_back(morton(c[0], c[1], c[2]));
  std::sort(order.begin(), order.end());
  // Sorted by key the colours are (0,0,0), (0,0,1), (0,1,0), (1,0,0), (12,200,7), (128,0,0) and
  // white, so (128,0,0) must get index 5 although it was given third.
  for (size_t p = 0; p < rgb.size() / 3; ++p) {
    const uint8_t i = q.indices[p];
    EXPECT_EQ(q.palette.red[i], rgb[3 * p]);
    EXPECT_EQ(q.palette.green[i], rgb[3 * p + 1]);
    EXPECT_EQ(q.palette.blue[i], rgb[3 * p + 2]);
    EXPECT_EQ(order[i], morton(rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]));
  }
}

TEST(Octree, The257thColourMergesTheDeepestInnerNodeCreatedLast) {
  // 256 blues share one branch: 128 inner nodes at level 7 of two leaves
  // each. Red (255, 0, 0) makes a 257th leaf below a new level-7 node; that
  // node (created last) is merged first without gain, then the one made
  // before it, which holds the blues 254 and 255.
  Bytes rgb;
  for (int b = 0; b < 256; ++b) push(&rgb, 0, 0, static_cast<uint8_t>(b));
  push(&rgb, 0, 0, 255);
  push(&rgb, 255, 0, 0);
  push(&rgb, 255, 0, 1);  // reaches the merged red leaf: no new leaf
  push(&rgb, 0, 0, 255);
  const Quantised q = quantise(rgb);
  // The first merge turns one leaf into one leaf and leaves the count at 257; only the second, of
  // two blue leaves, brings it down to 256.
  ASSERT_EQ(q.palette.count, 256);
  for (int b = 0; b < 254; ++b) {
    EXPECT_EQ(q.indices[b], b);
    EXPECT_EQ(q.palette.blue[b], b);
  }
  EXPECT_EQ(q.indices[254], 254);
  // Blue 255 was given its own leaf at first. Its index is 254 because indices are handed out
  // after all merging is done.
  EXPECT_EQ(q.indices[255], 254);
  // Blues 254, 255, 255, 255 average to 254 (truncating).
  EXPECT_EQ(q.palette.blue[254], (254 + 3 * 255) / 4);
  // Pixels 257 and 258 are the two reds. Red's top bit puts their branch behind all the blues, so
  // their shared leaf comes last, at 255.
  EXPECT_EQ(q.indices[257], 255);
  EXPECT_EQ(q.indices[258], 255);
  EXPECT_EQ(q.palette.red[255], 255);
  EXPECT_EQ(q.palette.blue[255], 0);  // (0 + 1) / 2
}

TEST(Octree, ManyColoursGiveAtMost256NearbyEntries) {
  const int w = 300, h = 200;
  const Bytes rgb = gradient_rgb(w, h);
  const Quantised q = quantise(rgb);
  EXPECT_LE(q.palette.count, 256);
  EXPECT_GT(q.palette.count, 200);
  std::set<int> used;
  long long error = 0;
  for (size_t p = 0; p < q.indices.size(); ++p) {
    const int i = q.indices[p];
    // Stops the test before an index beyond the palette is used for the lookups below.
    ASSERT_LT(i, q.palette.count);
    used.insert(i);
    // The error of a pixel is the sum over its three channels, so the limit of 40 below is about
    // 13 per channel.
    error += std::abs(q.palette.red[i] - rgb[3 * p]) + std::abs(q.palette.green[i] - rgb[3 * p + 1]) +
             std::abs(q.palette.blue[i] - rgb[3 * p + 2]);
  }
  EXPECT_EQ(static_cast<int>(used.size()), q.palette.count) << "every leaf holds pixels";
  EXPECT_LT(error / static_cast<long long>(q.indices.size()), 40) << "mean error per pixel";
}

class WriterFrame : public ::testing::Test {
 protected:
  // The rectangle outlives the call that sets it. Clearing it here, even after a failed assertion,
  // keeps it from cropping the pictures of later tests.
  void TearDown() override {
    int x = 0, y = 0, w = 0, h = 0, off = 0;
    qqpclp(&x, &y, &w, &h, &off);
  }
};

// Every writer, called on the raster device (code 101) or another code.
struct WriterCall {
  const char* name;
  int (*call)(const char* file, int device, int width, int height);
};

int call_png(const char* f, int dev, int w, int h) {
  int order = 1, count = 256, status = 99;
  std::vector<int32_t> table(256, 0);
  // The cast is needed because qqppng takes a non-const file name.
  qqppng(const_cast<char*>(f), &dev, &order, &w, &h, table.data(), &count, &status);
  return status;
}
int call_gif(const char* f, int dev, int w, int h) {
  int order = 1, count = 256, bg = 0, version = 1, status = 99;
  std::vector<int32_t> table(256, 0);
  qqpgif(f, &dev, &order, &w, &h, table.data(), &count, &bg, &version, &status);
  return status;
}
int call_tif(const char* f, int dev, int w, int h) {
  int order = 1, count = 256, res = 0;
  std::vector<int32_t> table(256, 0);
  // What res holds after the call is returned as the status.
  qqptif(f, &dev, &order, &w, &h, table.data(), &count, &res);
  return res;
}
int call_bmp(const char* f, int dev, int w, int h) {
  int order = 1, count = 256, status = 99;
  std::vector<int32_t> table(256, 0);
  qqpbmp(f, &dev, &order, &w, &h, table.data(), &count, &status);
  return status;
}
int call_ppm(const char* f, int dev, int w, int h) {
  int unused = 0, status = 99;
  qqpppm(f, &dev, &w, &h, &unused, &status);
  return status;
}
int call_ps(const char* f, int dev, int w, int h) {
  int flag = 0, pw = 0, ph = 0, ox = 0, oy = 0, status = 99;
  // One zero flag serves as both the size and the offset flag, so the page keeps its default
  // geometry.
  qqpps(f, &dev, &w, &h, &flag, &pw, &ph, &flag, &ox, &oy, &status);
  return status;
}

// The name also serves as the file extension and as the trace label.
const WriterCall kWriters[] = {{"png", call_png}, {"gif", call_gif}, {"tif", call_tif},
                               {"bmp", call_bmp}, {"ppm", call_ppm}, {"ps", call_ps}};

TEST_F(WriterFrame, NoPictureGivesItsStatusAndNoFile) {
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.name);
    const std::string file = std::string("nopicture.") + w.name;
    // A file left by an earlier run would make the final check fail for no reason.
    std::remove(file.c_str());
    qqvfin();
    EXPECT_EQ(w.call(file.c_str(), 101, 10, 10), -6) << "no raster";
    {
      Raster r(10, 10, false);
      EXPECT_EQ(w.call(file.c_str(), 1, 10, 10), -6) << "window device code without a window";
      EXPECT_EQ(w.call(file.c_str(), -100, 10, 10), -6);
      EXPECT_EQ(w.call(file.c_str(), 101, 11, 10), -6) << "block wider than the raster";
      EXPECT_EQ(w.call(file.c_str(), 101, 0, 10), -6) << "empty block";
      // Columns 5 to 10 are asked for, one more than the last column, 9.
      int x = 5, y = 5, bw = 6, bh = 1, on = 1;
      qqpclp(&x, &y, &bw, &bh, &on);
      EXPECT_EQ(w.call(file.c_str(), 101, 10, 10), -6) << "rectangle reaching outside";
      x = -1, bw = 2;
      qqpclp(&x, &y, &bw, &bh, &on);
      EXPECT_EQ(w.call(file.c_str(), 101, 10, 10), -6) << "rectangle left of the picture";
      // TearDown runs only after the loop. If the rectangle stayed on, the next writer's -6
      // results could come from it instead of from the case under test.
      on = 0;
      qqpclp(&x, &y, &bw, &bh, &on);
    }
    EXPECT_FALSE(file_exists(file));
  }
}

TEST_F(WriterFrame, UncreatableFileGivesMinusOne) {
  Raster r(4, 3, false);
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.name);
    EXPECT_EQ(w.call("no_such_directory/x.img", 101, 4, 3), -1);
  }
}

TEST_F(WriterFrame, EveryWriterSucceedsOnTheRasterAndTheRectangle) {
  Raster r(9, 7, true);
  r.set_pixels(gradient_rgb(9, 7));
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.name);
    const std::string file = std::string("frame.") + w.name;
    EXPECT_EQ(w.call(file.c_str(), 101, 9, -7), 0);
    EXPECT_EQ(w.call(file.c_str(), -101, 9, -7), 0);
    // Rows 1 to 6 end exactly at the raster's lower edge, so a rectangle touching the border is
    // accepted.
    int x = 2, y = 1, bw = 5, bh = 6, on = 1;
    qqpclp(&x, &y, &bw, &bh, &on);
    EXPECT_EQ(w.call(file.c_str(), 101, 1, -1), 0) << "the arguments only give their signs";
    // Otherwise the next writer's two full-size calls would be cropped and still return 0,
    // unnoticed.
    on = 0;
    qqpclp(&x, &y, &bw, &bh, &on);
  }
}

namespace {
struct WindowCall {
  int32_t x, y, count, rows;
};
// The hook is a plain function pointer and carries no context, so calls and answers are exchanged
// through globals.
std::vector<WindowCall> g_window_calls;
bool g_window_answers = true;

int g_window_queries = 0;

bool fake_window_fetch(uint8_t* buffer, int32_t x, int32_t y, int32_t count, int32_t rows) {
  // A null buffer only asks whether a picture can be fetched; nothing may be written then.
  if (!buffer) {
    ++g_window_queries;
    return g_window_answers;
  }
  g_window_calls.push_back({x, y, count, rows});
  // A negative count asks for RGB, three bytes a pixel, a positive one for single-byte indices: -4
  // with 3 rows makes 36 bytes, 2 with 1 row makes 2.
  const size_t n = static_cast<size_t>(count < 0 ? -count * 3 : count) * static_cast<size_t>(rows);
  for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<uint8_t>(i * 5 + 1);
  return g_window_answers;
}
}  // namespace

TEST_F(WriterFrame, WindowCodesFetchThroughTheWindowDevice) {
  Raster r(4, 3, false);
  tor::DeviceState* d = tor::g_device;
  ASSERT_NE(d, nullptr);
  int stand_in = 0;  // any window record: the writers only ask whether one exists
  d->window = reinterpret_cast<WindowRecord*>(&stand_in);
  tor::images::set_window_fetch(fake_window_fetch);
  g_window_calls.clear();
  g_window_answers = true;
  EXPECT_EQ(call_ppm("window.ppm", 7, 4, 3), 0);
  int x = 1, y = 2, w = 2, h = 1, on = 1;
  qqpclp(&x, &y, &w, &h, &on);
  EXPECT_EQ(call_bmp("window.bmp", 100, 4, 3), 0);
  on = 0;
  qqpclp(&x, &y, &w, &h, &on);
  g_window_answers = false;
  std::remove("window.png");
  EXPECT_EQ(call_png("window.png", -1, 4, 3), -6) << "no window picture to fetch";
  EXPECT_FALSE(file_exists("window.png")) << "asked before the file is created";
  // Both settings are undone before the first ASSERT that could leave the test early; the window
  // pointer refers to a local variable and must not outlive it.
  d->window = nullptr;
  tor::images::set_window_fetch(nullptr);

  EXPECT_GE(g_window_queries, 3) << "every call asks first";
  // Only the PPM and the BMP got as far as fetching. The PNG call was turned down at the question
  // and must not appear here.
  ASSERT_EQ(g_window_calls.size(), 2u);
  // The PPM asks for the whole picture as RGB, the BMP with its positive code for the rectangle as
  // indices.
  const WindowCall expect[] = {{0, 0, -4, 3}, {1, 2, 2, 1}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g_window_calls[i].x, expect[i].x);
    EXPECT_EQ(g_window_calls[i].y, expect[i].y);
    EXPECT_EQ(g_window_calls[i].count, expect[i].count);
    EXPECT_EQ(g_window_calls[i].rows, expect[i].rows);
  }
  const Bytes ppm = read_file("window.ppm");
  // The header \"P6\", \"4 3\", \"255\" takes 11 bytes with its newlines; the fetched bytes must
  // follow unchanged.
  ASSERT_EQ(ppm.size(), 11u + 36);
  for (size_t i = 0; i < 36; ++i) EXPECT_EQ(ppm[11 + i], static_cast<uint8_t>(i * 5 + 1));
}

#ifndef _WIN32
TEST_F(WriterFrame, FailedWritesAreReported) {
  // /dev/full accepts the open and fails the writes.
  if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Raster r(64, 64, true);
  r.set_pixels(gradient_rgb(64, 64));
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.name);
    // A failed write has its own status, distinct from the -1 of a file that cannot be opened.
    EXPECT_EQ(w.call("/dev/full", 101, 64, -64), -7);
  }
}
#endif
