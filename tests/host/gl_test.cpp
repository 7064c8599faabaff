// WGL conformance: pixel formats and their errors, contexts made current on
// window device contexts, what the window shows of the front and back
// buffers, and the glyph outline lists with their metrics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/host.h"

namespace {

using namespace host;

LRESULT HOST_CALLBACK gl_window_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

constexpr int kW = 40, kH = 30;

struct GlWindow : ::testing::Test {
  HWND window = nullptr;
  HDC dc = nullptr;
  void SetUp() override {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = gl_window_proc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = u"HOSTTEST-GL";
    RegisterClassExW(&wc);
    window = CreateWindowExW(0, u"HOSTTEST-GL", u"gl", WS_POPUP | WS_VISIBLE, 10, 10, kW, kH, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    dc = GetDC(window);
  }
  void TearDown() override {
    wglMakeCurrent(nullptr, nullptr);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    UnregisterClassW(u"HOSTTEST-GL", nullptr);
  }
  static PIXELFORMATDESCRIPTOR request(bool double_buffer) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (double_buffer ? PFD_DOUBLEBUFFER : 0);
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 16;
    return pfd;
  }
  // A context on the window, current; null when the system has none.
  HGLRC start(bool double_buffer) {
    PIXELFORMATDESCRIPTOR pfd = request(double_buffer);
    const int format = ChoosePixelFormat(dc, &pfd);
    if (!format || !SetPixelFormat(dc, format, &pfd)) return nullptr;
    HGLRC rc = wglCreateContext(dc);
    if (rc && !wglMakeCurrent(dc, rc)) {
      wglDeleteContext(rc);
      return nullptr;
    }
    glViewport(0, 0, kW, kH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kW, 0, kH, 1, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return rc;
  }
  // The colour OpenGL reads at window row y (top down), column x.
  static COLORREF read(int x, int y) {
    GLubyte p[4] = {0, 0, 0, 0};
    glReadPixels(x, kH - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return RGB(p[0], p[1], p[2]);
  }
  static void clear_to(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

#define START_OR_SKIP(var, db)                 \
  HGLRC var = start(db);                       \
  if (!var) GTEST_SKIP() << "no OpenGL for windows on this system"

TEST_F(GlWindow, PixelFormatsAreChosenAndDescribed) {
  for (bool db : {true, false}) {
    SCOPED_TRACE(db);
    PIXELFORMATDESCRIPTOR pfd = request(db);
    const int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_GT(format, 0);
    PIXELFORMATDESCRIPTOR got{};
    const int count = DescribePixelFormat(dc, format, sizeof got, &got);
    EXPECT_GE(count, format);
    EXPECT_EQ(got.nSize, sizeof got);
    EXPECT_TRUE(got.dwFlags & PFD_SUPPORT_OPENGL);
    EXPECT_TRUE(got.dwFlags & PFD_DRAW_TO_WINDOW);
    EXPECT_EQ((got.dwFlags & PFD_DOUBLEBUFFER) != 0, db);
    EXPECT_EQ(got.iPixelType, PFD_TYPE_RGBA);
    EXPECT_GE(got.cDepthBits, 16);
  }
  EXPECT_GT(DescribePixelFormat(dc, 1, 0, nullptr), 0);
}

TEST_F(GlWindow, BadArgumentsFailWithTheirErrors) {
  PIXELFORMATDESCRIPTOR pfd = request(false);
  EXPECT_EQ(wglCreateContext(dc), nullptr) << "no pixel format yet";
  // The codes, and a missing descriptor, as the soft host gives them (the
  // system's drivers differ: Wine reads through a null descriptor).
#ifndef _WIN32
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
  EXPECT_EQ(ChoosePixelFormat(dc, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  const HDC bad = reinterpret_cast<HDC>(uintptr_t{0x7FFF0});
  SetLastError(0);
  EXPECT_EQ(ChoosePixelFormat(bad, &pfd), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  PIXELFORMATDESCRIPTOR wrong = pfd;
  wrong.nSize = 12;
  EXPECT_EQ(ChoosePixelFormat(dc, &wrong), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DescribePixelFormat(dc, 999, sizeof pfd, &pfd), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
#endif
  const int format = ChoosePixelFormat(dc, &pfd);
  ASSERT_GT(format, 0);
  ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
  EXPECT_EQ(GetPixelFormat(dc), format);
  // A window keeps its first format.
  PIXELFORMATDESCRIPTOR other = request(true);
  const int second = ChoosePixelFormat(dc, &other);
  if (second != format) {
    EXPECT_FALSE(SetPixelFormat(dc, second, &other));
  }
  HGLRC rc = wglCreateContext(dc);
  ASSERT_NE(rc, nullptr);
#ifndef _WIN32
  SetLastError(0);
  EXPECT_FALSE(wglMakeCurrent(bad, rc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(wglMakeCurrent(dc, reinterpret_cast<HGLRC>(uintptr_t{0x12345})));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
#endif
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_TRUE(wglMakeCurrent(dc, rc));
  EXPECT_EQ(wglGetCurrentContext(), rc);
  EXPECT_EQ(wglGetCurrentDC(), dc);
  // Deleting the current context leaves none current.
  EXPECT_TRUE(wglDeleteContext(rc));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_FALSE(wglDeleteContext(rc));
  HGLRC again = wglCreateContext(dc);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(wglMakeCurrent(dc, again));
  EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_TRUE(wglDeleteContext(again));
}

TEST_F(GlWindow, DoubleBufferingDrawsToTheBackUntilTheSwap) {
  START_OR_SKIP(rc, true);
  GLint buffer = 0;
  glGetIntegerv(GL_DRAW_BUFFER, &buffer);
  EXPECT_EQ(buffer, GLint(GL_BACK));
  clear_to(0, 0, 1);  // back: blue
  glDrawBuffer(GL_FRONT);
  glGetIntegerv(GL_DRAW_BUFFER, &buffer);
  EXPECT_EQ(buffer, GLint(GL_FRONT));
  clear_to(1, 0, 0);  // front: red
  glDrawBuffer(GL_BACK);
  // Reads follow the read buffer.
  EXPECT_EQ(read(5, 5), RGB(0, 0, 255));
  glReadBuffer(GL_FRONT);
  EXPECT_EQ(read(5, 5), RGB(255, 0, 0));
  glFlush();
#ifndef _WIN32
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
#endif
  // The back buffer copied to the front as the window device shows its
  // pictures: pixels read from the back, drawn on the front.
  glReadBuffer(GL_BACK);
  glDrawBuffer(GL_FRONT);
  glRasterPos2i(0, 0);
  glCopyPixels(0, 0, kW / 2, kH, GL_COLOR);
  glDrawBuffer(GL_BACK);
  glFlush();
  glReadBuffer(GL_FRONT);
  EXPECT_EQ(read(kW / 2 - 1, 5), RGB(0, 0, 255));
  EXPECT_EQ(read(kW / 2, 5), RGB(255, 0, 0));
#ifndef _WIN32
  EXPECT_EQ(GetPixel(dc, kW / 2 - 1, 5), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, kW / 2, 5), RGB(255, 0, 0));
#endif
  // A scissored swap still shows the whole back buffer.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  EXPECT_TRUE(SwapBuffers(dc));
  glDisable(GL_SCISSOR_TEST);
#ifndef _WIN32
  // (The system's front buffer after a swap is the window's, which reads
  // back only where the window is shown.)
  EXPECT_EQ(read(kW - 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, kW - 1, 0), RGB(0, 0, 255));
#endif
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(rc);
}

TEST_F(GlWindow, SingleBufferingDrawsWhatTheWindowShows) {
  START_OR_SKIP(rc, false);
  clear_to(0, 1, 0);
  glColor3f(1, 0, 0);
  glBegin(GL_QUADS);
  glVertex2i(10, 10);
  glVertex2i(20, 10);
  glVertex2i(20, 20);
  glVertex2i(10, 20);
  glEnd();
  glFlush();
  // OpenGL rows count from the bottom: GL row 10 is window row kH - 11.
  EXPECT_EQ(read(10, kH - 11), RGB(255, 0, 0));
  EXPECT_EQ(read(10, kH - 10), RGB(0, 255, 0));
#ifndef _WIN32
  EXPECT_EQ(GetPixel(dc, 10, kH - 11), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 19, kH - 20), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 20, kH - 11), RGB(0, 255, 0));
  // What GDI draws on top stays until OpenGL draws again.
  SetPixel(dc, 1, 1, RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));
#endif
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(rc);
}

TEST_F(GlWindow, GlyphOutlinesInEmUnits) {
  START_OR_SKIP(rc, false);
  LOGFONTA lf{};
  lf.lfHeight = -50;
  for (int i = 0; "Arial"[i]; ++i) lf.lfFaceName[i] = "Arial"[i];
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  GLYPHMETRICSFLOAT m[128] = {};
  const GLuint base = glGenLists(128);
  ASSERT_TRUE(wglUseFontOutlinesA(dc, 0, 128, base, 0.0f, 0.0f, WGL_FONT_POLYGONS, m));
  for (int c = 33; c < 127; ++c) EXPECT_TRUE(glIsList(base + c)) << c;
  // A capital H of Arial's metrics: 0.722 em advance, about 0.7 em high (its
  // metric twin, Liberation Sans, 0.688); the space is all advance.
  const GLYPHMETRICSFLOAT& h = m['H'];
  EXPECT_NEAR(h.gmfCellIncX, 0.722, 0.01);
  EXPECT_NEAR(h.gmfCellIncY, 0.0, 1e-6);
  EXPECT_NEAR(h.gmfBlackBoxY, 0.70, 0.03);
  EXPECT_NEAR(h.gmfptGlyphOrigin.y, 0.70, 0.03);
  EXPECT_GT(h.gmfptGlyphOrigin.x, 0.0f);
  EXPECT_LT(h.gmfBlackBoxX, h.gmfCellIncX);
  EXPECT_NEAR(m[' '].gmfCellIncX, 0.278, 0.01);
  EXPECT_GT(m['W'].gmfCellIncX, m['i'].gmfCellIncX);

  // Drawn at 20 pixels to the em from (4, 4): filled, and the list moves
  // on by the advance.
  clear_to(0, 0, 0);
  glColor3f(1, 1, 1);
  glLoadIdentity();
  glTranslatef(4, 4, 0);
  glScalef(20, 20, 1);
  glListBase(base);
  const GLubyte text[2] = {'H', 'H'};
  glCallLists(2, GL_UNSIGNED_BYTE, text);
  glFlush();
  glLoadIdentity();
  int lit = 0, first_right = 0;
  for (int x = 0; x < kW; ++x)
    for (int y = 0; y < kH; ++y)
      if (read(x, y) == RGB(255, 255, 255)) {
        ++lit;
        first_right = std::max(first_right, x);
      }
  EXPECT_GT(lit, 60);
  // Two capitals of 14.4 pixels' advance from x = 4.
  EXPECT_NEAR(first_right, 4 + 14.4 + 20 * (h.gmfptGlyphOrigin.x + h.gmfBlackBoxX), 1.5);
  // The bar in the middle of the first H, the gap above it.
  EXPECT_EQ(read(int(4 + 20 * 0.36), kH - 1 - 4 - 7), RGB(255, 255, 255));
  EXPECT_EQ(read(int(4 + 20 * 0.36), kH - 1 - 4 - 12), RGB(0, 0, 0));

#ifndef _WIN32
  // Bad arguments (Wine takes both).
  EXPECT_FALSE(wglUseFontOutlinesA(dc, 0, 1, base, 0, 0, 7, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  wglMakeCurrent(nullptr, nullptr);
  EXPECT_FALSE(wglUseFontOutlinesA(dc, 0, 1, base, 0, 0, WGL_FONT_POLYGONS, nullptr)) << "no current context";
#endif
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(rc);
  SelectObject(dc, old);
  DeleteObject(font);
}

}  // namespace
