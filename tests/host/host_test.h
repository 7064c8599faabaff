// Helpers for the host conformance tests: a white bitmap to draw on, its
// pixels as text, a window procedure that records what it is sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"

namespace hosttest {

using namespace host;

// A memory context with a bitmap of the display's depth, cleared to white.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  int w, h;
  Canvas(int width, int height) : w(width), h(height) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bmp = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bmp);
    clear();
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  void clear() {
    RECT r{0, 0, w, h};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // One character per pixel: '.' white, '#' black, '+' any other colour.
  std::string map() const {
    std::string s;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
        s += c == RGB(255, 255, 255) ? '.' : c == 0 ? '#' : '+';
      }
      s += '\n';
    }
    return s;
  }
  // The pixels that are not white, as "x,y" in row order.
  std::string ink() const {
    std::string s;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((GetPixel(dc, x, y) & 0xFFFFFF) != RGB(255, 255, 255)) s += std::to_string(x) + "," + std::to_string(y) + " ";
    return s;
  }
  int count_ink() const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += (GetPixel(dc, x, y) & 0xFFFFFF) != RGB(255, 255, 255);
    return n;
  }
  RECT ink_box() const {
    RECT r{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((GetPixel(dc, x, y) & 0xFFFFFF) != RGB(255, 255, 255)) {
          if (x < r.left) r.left = x;
          if (y < r.top) r.top = y;
          if (x > r.right) r.right = x;
          if (y > r.bottom) r.bottom = y;
        }
    return r;
  }
  // A picture of the canvas for a person to look at (Linux: PNG through PIL).
  void save(const char* name) const {
#ifndef _WIN32
    std::string ppm = std::string(name) + ".ppm";
    std::FILE* f = std::fopen(ppm.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        unsigned char px[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
        std::fwrite(px, 1, 3, f);
      }
    std::fclose(f);
    const char* py = std::getenv("TOR_PYTHON");
    if (!py) return;
    std::string cmd = std::string(py) + " -c \"from PIL import Image; Image.open('" + ppm + "').save('" + name +
                      ".png')\"";
    if (std::system(cmd.c_str()) == 0) std::remove(ppm.c_str());
#else
    (void)name;
#endif
  }
};

// Messages a window procedure was sent, in order.
struct Log {
  std::vector<UINT> messages;
  std::vector<std::pair<WPARAM, LPARAM>> args;
  std::vector<HWND> windows;
  void clear() { messages.clear(), args.clear(), windows.clear(); }
  bool has(UINT m) const {
    for (UINT x : messages)
      if (x == m) return true;
    return false;
  }
  int index(UINT m, HWND w = nullptr) const {
    for (size_t i = 0; i < messages.size(); ++i)
      if (messages[i] == m && (!w || windows[i] == w)) return int(i);
    return -1;
  }
  // The messages of `order` appear in that order (others may lie between).
  bool in_order(std::initializer_list<UINT> order) const {
    size_t i = 0;
    for (UINT m : order) {
      while (i < messages.size() && messages[i] != m) ++i;
      if (i == messages.size()) return false;
      ++i;
    }
    return true;
  }
  std::string names() const {
    std::string s;
    char buf[16];
    for (UINT m : messages) {
      std::snprintf(buf, sizeof buf, "%04X ", m);
      s += buf;
    }
    return s;
  }
};

inline Log& log() {
  static Log l;
  return l;
}

}  // namespace hosttest
