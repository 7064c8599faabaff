// The window device through OpenGL (window code 81): contexts and buffers,
// the primitives drawn beside the same scene on the raster device, depth
// test and blending, pixel transfer, snapshots and outline glyphs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "window_support.h"

namespace {

constexpr int W = 64, H = 48;
constexpr int kRed = 0x010000FF, kGreen = 0x0100FF00, kBlue = 0x01FF0000, kWhite = 0x01FFFFFF;

using Picture = std::vector<uint8_t>;  // RGB rows from the top

// Opens an OpenGL window of W x H; false (with the reason) when this system
// has no OpenGL for windows.
bool open_gl(int buffer = 1, int options = 0) {
  wt::fresh();
  wt::open_main(81, 3000, 2100, 1, buffer, options, W, H, 20, 20);
  return tor::g_device && tor::g_device->opengl == 1;
}

#define OPEN_GL_OR_SKIP(...) \
  if (!open_gl(__VA_ARGS__)) GTEST_SKIP() << "no OpenGL rendering context for a window on this system"

Picture window_picture() {
  Picture p(3 * W * H, 0);
  qqwrdr(p.data(), 0, 0, -W, H);
  return p;
}

Picture raster_picture() {
  Picture p(3 * W * H, 0);
  qqvrdr(p.data(), 0, 0, -W, H);
  return p;
}

void open_raster() {
  wt::fresh();
  int w = W, h = H, status = 0;
  qqvini(-1, 1, &w, &h, 1, &status);
  ASSERT_EQ(status, 0);
}

bool close(const uint8_t* a, const uint8_t* b, int tol) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > tol) return false;
  return true;
}

// Pixels that differ only where rasterisation rules differ: OpenGL puts the
// vertices of integer coordinates on pixel corners, the raster device on
// pixel centres, so edges may move by up to two pixels. Every pixel of one
// picture that the other lacks has its colour in the other picture within
// that distance, except the lone pixel of a sharp vertex, which one device
// may cover and the other not. Returns the number of pixels that fail that,
// and counts the differing pixels in *differing.
int off_edge_differences(const Picture& a, const Picture& b, int tol, int* differing = nullptr) {
  int bad = 0, diff = 0;
  auto near_in = [&](const Picture& p, int x, int y, const uint8_t* c) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int u = x + dx, v = y + dy;
        if (u >= 0 && v >= 0 && u < W && v < H && close(&p[3 * (v * W + u)], c, tol)) return true;
      }
    return false;
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t* pa = &a[3 * (y * W + x)];
      const uint8_t* pb = &b[3 * (y * W + x)];
      if (close(pa, pb, tol)) continue;
      ++diff;
      if (!near_in(b, x, y, pa) || !near_in(a, x, y, pb)) ++bad;
    }
  if (differing) *differing = diff;
  return bad;
}

int count_colour(const Picture& p, const uint8_t* c, int tol) {
  int n = 0;
  for (int i = 0; i < W * H; ++i) n += close(&p[3 * i], c, tol);
  return n;
}

const uint8_t* pixel(const Picture& p, int x, int y) { return &p[3 * (y * W + x)]; }

}  // namespace

// --- Contexts and buffers ----------------------------------------------------

TEST(WindowGl, OpensAContextWithTheBufferingOfTheBufferMode) {
  struct Case {
    int buffer, options;
    bool double_buffer;
    uint8_t background;
  } cases[] = {{0, 0, true, 0}, {1, 2, false, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer);
    OPEN_GL_OR_SKIP(c.buffer, c.options);
    WindowRecord* w = wt::rec();
    ASSERT_NE(w->gl_rc, nullptr);
    EXPECT_EQ(host::wglGetCurrentContext(), static_cast<host::HGLRC>(w->gl_rc));
    EXPECT_EQ(wt::title_of(wt::main_window()), "TORVEK GL 1 / Working");
    host::PIXELFORMATDESCRIPTOR pfd{};
    const int format = host::GetPixelFormat(w->gl_dc);
    ASSERT_GT(format, 0);
    host::DescribePixelFormat(w->gl_dc, format, sizeof pfd, &pfd);
    EXPECT_EQ((pfd.dwFlags & host::PFD_DOUBLEBUFFER) != 0, c.double_buffer);
    EXPECT_GE(pfd.cDepthBits, 16);
    // Cleared to the background, whichever buffer is drawn.
    const Picture p = window_picture();
    const uint8_t bg[3] = {c.background, c.background, c.background};
    EXPECT_EQ(count_colour(p, bg, 0), W * H);
  }
  wt::fresh();
  EXPECT_EQ(host::wglGetCurrentContext(), nullptr);
}

TEST(WindowGl, EachSlotHasItsOwnContext) {
  OPEN_GL_OR_SKIP();
  WindowRecord* w = wt::rec();
  void* first = w->gl_rc;
  int pw = 3000, ph = 2100, mode = 1, x = 200, y = 20, width = W, height = H, cw = 0, ch = 0;
  qqwopn(74, &pw, &ph, &mode, &x, &y, &width, &height, &cw, &ch);
  ASSERT_EQ(tor::g_device->opengl, 1);
  void* second = w->gl_rc;
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  qqwfll(0, 0, W, H, kRed);  // slot 3 only
  qqwsel(1);
  EXPECT_EQ(host::wglGetCurrentContext(), static_cast<host::HGLRC>(first));
  const uint8_t black[3] = {0, 0, 0};
  EXPECT_EQ(count_colour(window_picture(), black, 0), W * H);
  qqwcls(3);
  EXPECT_EQ(w->slots[2].gl_rc, nullptr);
  EXPECT_EQ(host::wglGetCurrentContext(), static_cast<host::HGLRC>(first));
  wt::fresh();
}

#ifndef _WIN32
// What the window shows (and GDI reads): the front buffer. With double
// buffering the picture reaches it when the device shows its windows.
TEST(WindowGl, TheWindowShowsTheFrontBuffer) {
  for (int buffer : {0, 1}) {
    SCOPED_TRACE(buffer);
    OPEN_GL_OR_SKIP(buffer);
    qqwfll(10, 10, 8, 8, kRed);
    host::HDC dc = host::GetDC(wt::main_window());
    EXPECT_EQ(host::GetPixel(dc, 12, 12), buffer == 0 ? host::RGB(0, 0, 0) : host::RGB(255, 0, 0));
    qqwsbf();
    EXPECT_EQ(host::GetPixel(dc, 12, 12), host::RGB(255, 0, 0));
    EXPECT_EQ(host::GetPixel(dc, 9, 12), host::RGB(0, 0, 0));
    host::ReleaseDC(wt::main_window(), dc);
  }
  wt::fresh();
}
#endif

// --- Primitives beside the raster device ------------------------------------

namespace {

// One scene for both devices: `window` selects the window routines.
struct Scene {
  const char* name;
  int tolerance;       // per channel
  bool exact;          // no difference at all, not even on edges
  std::function<void(bool window)> draw;
};

void fill(bool wd, int x, int y, int w, int h, int c) {
  if (wd)
    qqwfll(x, y, w, h, c);
  else
    qqvfll(x, y, x + w - 1, y + h - 1, c);
}

const Scene kScenes[] = {
    {"rectangles", 0, true,
     [](bool wd) {
       fill(wd, 5, 6, 20, 10, kRed);
       fill(wd, 40, 30, 1, 1, kGreen);
       fill(wd, 0, 47, 64, 1, kBlue);
     }},
    {"pixels", 0, true,
     [](bool wd) {
       for (int i = 0; i < 8; ++i) (wd ? qqwpix : qqvpix)(3 + 7 * i, 2 + 5 * i, i % 2 ? kGreen : kWhite);
     }},
    {"polygon of five vertices", 0, true,
     [](bool wd) {
       float xs[5] = {4.2f, 40.7f, 58.0f, 30.3f, 8.0f}, ys[5] = {3.0f, 6.4f, 30.0f, 44.6f, 25.0f};
       int n = 5, status = 0;
       (wd ? qqwclr : qqvclr)(kGreen);
       (wd ? qqwpol2 : qqvpol)(xs, ys, &n, &status);
       EXPECT_EQ(status, 0);
     }},
    {"triangle", 0, false,
     [](bool wd) {
       int xs[3] = {4, 50, 20}, ys[3] = {5, 12, 40};
       (wd ? qqwftr : qqvftr)(xs, ys, kRed);
     }},
    {"quadrilateral", 0, false,
     [](bool wd) {
       float xs[4] = {10, 50, 55, 6}, ys[4] = {4, 8, 40, 36};
       int n = 4, status = 0;
       (wd ? qqwclr : qqvclr)(kBlue);
       (wd ? qqwpol2 : qqvpol)(xs, ys, &n, &status);
     }},
    {"filled symbols", 0, false,
     [](bool wd) {
       (wd ? qqwclr : qqvclr)(kWhite);
       (wd ? qqwsym : qqvsym)(16, 15, 15, 16);
       (wd ? qqwsym : qqvsym)(18, 45, 30, 20);
     }},
    {"lines, depth-tested and plain", 0, false,
     [](bool wd) {
       float xs[2] = {3, 60}, ys[2] = {5, 40}, zs[2] = {0.5f, 0.5f};
       qqzlin2(xs, ys, kRed, zs, wd ? 1 : 101);
       float vx[2] = {50, 50}, vy[2] = {2, 45};
       qqzlin2(vx, vy, kGreen, zs, wd ? 1 : 101);
       float x1 = 5, y1 = 44, x2 = 40, y2 = 44;
       if (wd) {
         qqwclr(kBlue);
         qqgllin(&x1, &y1, &x2, &y2);
       } else {
         qqvclr(kBlue);
         qqvlin(5, 44, 40, 44);
       }
     }},
    {"index-coloured triangle", 0, false,
     [](bool wd) {
       int table[256];
       for (int i = 0; i < 256; ++i) table[i] = (i % 3 == 0 ? 0xFF0000 : i % 3 == 1 ? 0x00FF00 : 0x0000FF);
       (wd ? qqwvlt : qqvvlt)(1, table);
       int xs[3] = {4, 58, 30}, ys[3] = {4, 4, 44}, colours[3] = {3, 3, 3};
       qqdtri(xs, ys, colours, wd ? 1 : 101);
     }},
    {"shaded triangle", 8, false,
     [](bool wd) {
       float xs[3] = {3, 60, 30}, ys[3] = {4, 10, 44}, zs[3] = {0.5f, 0.5f, 0.5f};
       float r[3] = {1, 0, 0}, g[3] = {0, 1, 0}, b[3] = {0, 0, 1};
       qqztri3(xs, ys, zs, r, g, b, wd ? 1 : 101);
     }},
    {"depth test, near then far and far then near", 0, false,
     [](bool wd) {
       int status = 0;
       qqzbuf(0, &status);
       EXPECT_EQ(status, 0);
       const int dev = wd ? 1 : 101;
       float xs[3] = {2, 40, 2}, ys[3] = {2, 2, 40}, xs2[3] = {20, 62, 62}, ys2[3] = {8, 8, 46};
       float nz[3] = {0.2f, 0.2f, 0.2f}, fz[3] = {0.6f, 0.6f, 0.6f};
       float one[3] = {1, 1, 1}, zero[3] = {0, 0, 0};
       qqztri3(xs, ys, nz, one, zero, zero, dev);     // near red
       qqztri3(xs2, ys2, fz, zero, zero, one, dev);   // far blue behind it
       float xs3[3] = {30, 62, 30}, ys3[3] = {20, 20, 46};
       qqztri3(xs3, ys3, fz, zero, one, zero, dev);   // far green
       float xs4[3] = {24, 50, 50}, ys4[3] = {40, 16, 46};
       qqztri3(xs4, ys4, nz, one, one, zero, dev);    // near yellow over it
       qqzbuf(1, &status);
     }},
    {"blended group laid over the picture", 0, false,
     [](bool wd) {
       fill(wd, 0, 0, W, 24, kBlue);
       int status = 0;
       tor::g_device->opacity = 255;
       qqwabl(1, &status);
       float xs[3] = {5, 60, 30}, ys[3] = {10, 14, 40}, zs[3] = {0.5f, 0.5f, 0.5f};
       float r[3] = {1, 1, 1}, g[3] = {1, 0.5f, 0}, b[3] = {0, 0, 0};
       // A group on the window device collects what the raster routines draw.
       qqztri3(xs, ys, zs, r, g, b, 101);
       qqwabl(2, &status);
       EXPECT_EQ(status, 0);
     }},
};

}  // namespace

TEST(WindowGl, PrimitivesMatchTheRasterDevice) {
  for (const Scene& s : kScenes) {
    SCOPED_TRACE(s.name);
    OPEN_GL_OR_SKIP();
    s.draw(true);
    const Picture gl = window_picture();
    open_raster();
    s.draw(false);
    const Picture raster = raster_picture();
    int differing = 0;
    const int bad = off_edge_differences(gl, raster, s.tolerance, &differing);
    if (s.exact)
      EXPECT_EQ(differing, 0);
    else
      EXPECT_LE(bad, 3) << differing << " pixels differ";
    // Something was drawn at all.
    const uint8_t black[3] = {0, 0, 0};
    EXPECT_LT(count_colour(gl, black, 0), W * H);
  }
  wt::fresh();
}

TEST(WindowGl, BlendingMixesWithTheOpacity) {
  for (bool wd : {true, false}) {
    SCOPED_TRACE(wd);
    if (wd) {
      OPEN_GL_OR_SKIP();
    } else {
      open_raster();
    }
    fill(wd, 0, 0, W, H, kWhite);
    tor::g_device->opacity = 128;
    int status = 0;
    qqwabl(3, &status);
    float xs[3] = {0, 63, 0}, ys[3] = {0, 0, 47}, zs[3] = {0.5f, 0.5f, 0.5f};
    float r[3] = {0, 0, 0}, g[3] = {0, 0, 0}, b[3] = {1, 1, 1};
    qqztri3(xs, ys, zs, r, g, b, wd ? 1 : 101);
    qqwabl(4, &status);
    const Picture p = wd ? window_picture() : raster_picture();
    // White under blue at 128/255: (1 - a) * 255 = 127.
    const uint8_t mixed[3] = {127, 127, 255};
    EXPECT_TRUE(close(pixel(p, 5, 5), mixed, 1));
    const uint8_t white[3] = {255, 255, 255};
    EXPECT_TRUE(close(pixel(p, 62, 46), white, 0));
  }
  wt::fresh();
}

// --- Pixel transfer -----------------------------------------------------------

TEST(WindowGl, PixelsGoInAndComeBack) {
  OPEN_GL_OR_SKIP();
  int table[256];
  for (int i = 0; i < 256; ++i) table[i] = i * 65536 + (255 - i) * 256 + 7;
  qqwvlt(1, table);
  qqwwpx(3, 4, 0x01332211);
  qqwwpx(5, 4, 40);
  int v = 1;
  qqwrpx(3, 4, &v);
  EXPECT_EQ(v, 0x01332211);
  v = 0;
  qqwrpx(5, 4, &v);
  EXPECT_EQ(v, 40);

  // A row with a transparent middle is drawn as two runs.
  qqwfll(0, 10, W, 1, kBlue);
  tor::DeviceState* d = tor::g_device;
  d->transparent_colour = 0x01000000;
  d->transparent_rgb[0] = d->transparent_rgb[1] = d->transparent_rgb[2] = 0;
  const uint8_t row[18] = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0};
  qqwrow(const_cast<uint8_t*>(row), 8, 10, -6);
  d->transparent_colour = -1;
  uint8_t got[18];
  qqwrdr(got, 8, 10, -6, 1);
  const uint8_t expect[18] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255, 0};
  EXPECT_EQ(0, std::memcmp(got, expect, sizeof got));

  // A block upwards: row 20, then row 19.
  qqwfll(10, 19, 4, 1, kGreen);
  qqwfll(10, 20, 4, 1, kRed);
  uint8_t block[24];
  qqwrdr(block, 10, 20, -4, -2);
  EXPECT_EQ(block[0], 255);
  EXPECT_EQ(block[1], 0);
  EXPECT_EQ(block[12], 0);
  EXPECT_EQ(block[13], 255);
  wt::fresh();
}

TEST(WindowGl, SnapshotSavesAndLoadsThePicture) {
  OPEN_GL_OR_SKIP();
  qqwfll(5, 5, 30, 20, kRed);
  qqwfll(20, 15, 30, 20, kGreen);
  const Picture before = window_picture();
  int status = -1;
  qqwfil("gl.bmp", 0, &status);
  ASSERT_EQ(status, 0);
  char header[80] = {};
  std::FILE* f = std::fopen("gl.bmp", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fread(header, 1, 80, f), 80u);
  std::fseek(f, 0, SEEK_END);
  // The whole window (the system may make it wider than asked).
  EXPECT_EQ(std::ftell(f), 80 + 3 * tor::g_device->width * tor::g_device->height);
  std::fclose(f);
  EXPECT_EQ(std::string(header + 15, 5), "GL   ");
  qqwers();
  qqwfil("gl.bmp", 1, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(window_picture(), before);

  struct Bad {
    const char* name;
    const char* bytes;
    int status;
  } bad[] = {{"missing.bmp", nullptr, 1}, {"text.bmp", "not a snapshot at all", 3}};
  for (const Bad& b : bad) {
    if (b.bytes) {
      std::FILE* t = std::fopen(b.name, "wb");
      std::fputs(b.bytes, t);
      std::fclose(t);
    }
    qqwfil(b.name, 1, &status);
    EXPECT_EQ(status, b.status) << b.name;
  }
  EXPECT_EQ(window_picture(), before);
  wt::fresh();
}

// --- Outline glyphs -------------------------------------------------------------

TEST(WindowGl, OutlineGlyphsAreDrawnAboveTheBaseline) {
  OPEN_GL_OR_SKIP();
  int widths[233] = {};
  int charset = 0;
  qqwfnt("Arial", 30, 0, widths, &charset);
  ASSERT_EQ(charset, 0);
  WindowRecord* w = wt::rec();
  EXPECT_EQ(w->font_flag, 1);
  EXPECT_NE(w->glyph_base, 0);
  EXPECT_GT(widths['H' - 32], 100);
  qqwclr(kWhite);
  qqwcha2('H', 10, 40, 0, 0);
  const Picture p = window_picture();
  const uint8_t white[3] = {255, 255, 255};
  int inside = 0, outside = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool lit = close(pixel(p, x, y), white, 0);
      // The em is the font height: the capital stands on row 40, about
      // 0.7 of 30 pixels high and 0.72 wide.
      const bool in_box = x >= 10 && x <= 34 && y >= 14 && y <= 40;
      (in_box ? inside : outside) += lit;
    }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  // Both stems and the bar: lit on the stems' rows, dark between them above
  // the bar.
  EXPECT_TRUE(close(pixel(p, 13, 20), white, 0));
  EXPECT_FALSE(close(pixel(p, 20, 20), white, 0));
  EXPECT_TRUE(close(pixel(p, 20, 30), white, 0));

  // A second font replaces the lists; a space draws nothing.
  qqwers();
  qqwfnt("Times", 20, 90, widths, &charset);
  EXPECT_EQ(charset, 0);
  qqwcha2(' ', 30, 30, 0, 0);
  const uint8_t black[3] = {0, 0, 0};
  EXPECT_EQ(count_colour(window_picture(), black, 0), W * H);
  // Rotated by 90 degrees the glyph runs upwards, to the left of x.
  qqwcha2('I', 30, 40, 0, 0);
  const Picture r = window_picture();
  int left = 0, right = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (close(pixel(r, x, y), white, 0)) (x < 31 ? left : right)++;
  EXPECT_GT(left, 10);
  EXPECT_EQ(right, 0);
  wt::fresh();
}
