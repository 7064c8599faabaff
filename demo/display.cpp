// Demo piece for a screen: a small dialog chooses how the curves look, and a
// graphics window shows the plot until the right mouse button (MB2) is
// pressed in it. Without a display the piece only says so: the window piece
// has saved the window's picture into the gallery instead.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo.h"
#include "tordll.h"

namespace {

int rgb(int r, int g, int b) { return 0x01000000 | r | g << 8 | b << 16; }

// Linux shows windows on an X display when there is one; TOR_DEMO_HEADLESS
// (any value but 0) keeps the demo off the screen on both systems.
bool have_display() {
  const char* headless = std::getenv("TOR_DEMO_HEADLESS");
  if (headless && *headless && std::strcmp(headless, "0") != 0) return false;
#ifdef _WIN32
  return true;
#else
  const char* mode = std::getenv("TOR_SOFT_DISPLAY");
  if (mode && std::strcmp(mode, "headless") == 0) return false;
  const char* display = std::getenv("DISPLAY");
  return display && *display;
#endif
}

struct Choice {
  int waves = 3;
  int width = 2;
  int colour = 1;  // 1 red, 2 green, 3 blue
  bool symbols = true;
};

// The dialog; false when it could not be opened.
bool ask(Choice* c) {
  qqdtit("tordll demo: the curves");
  qqdopt(1, 5);  // closing the dialog is OK, not the end of the program
  qqdwth(32);    // characters, room for the longest label
  int main = 0, id = 0;
  if (qqdini(0, &main) != 0) return false;
  qqdlab(main, "Choose the curves, then press OK.", &id);
  int waves = 0, width = 0, colour = 0, symbols = 0, ok = 0;
  qqdscl(main, "Waves", "1", "8", "3", 0, 0, &waves);
  qqdscl(main, "Line width", "1", "9", "2", 0, 0, &width);
  qqdlab(main, "Colour of the first curve:", &id);
  qqdbox(main, "Red|Green|Blue", 1, &colour);
  qqdjus(0, 1);  // the check button's text at the left, beside its box
  qqdbut(main, "Symbols on the curves", 1, &symbols);
  qqdok(main, &ok);
  qqdfin();
  int value = 0, decimals = 0;
  if (qqgscl(waves, &value, &decimals) == 0) c->waves = value;
  if (qqgscl(width, &value, &decimals) == 0) c->width = value;
  if (qqgbox(colour, &value) == 0) c->colour = value;
  if (qqgbut(symbols, &value) == 0) c->symbols = value != 0;
  qqdfree();
  return true;
}

void draw(const Choice& c) {
  int page_w = 3000, page_h = 2100, size_mode = 1, x = 0, y = 0, w = 720, h = 500, depth = 0;
  int client_w = 0, buffer = 0, options = 2;  // white background
  char resolution = 0;
  qqwini(74, &page_w, &page_h, &size_mode, &x, &y, &w, &h, &depth, &resolution, &client_w, &buffer, &options);
  const int cw = client_w, ch = buffer;
  if (cw <= 0 || ch <= 0) {
    qqwfree();
    return;
  }
  const int left = 60, top = 30, right = cw - 30, bottom = ch - 50;
  int one = 1;
  qqwwid(26, &one, 1);
  qqwclr(rgb(0, 0, 0));
  qqwdrw(left, top, 3);
  qqwdrw(left, bottom, 2);
  qqwdrw(right, bottom, 2);
  for (int i = 0; i <= 10; ++i) {
    const int tx = left + (right - left) * i / 10;
    qqwdrw(tx, bottom, 3);
    qqwdrw(tx, bottom + (i % 5 == 0 ? 10 : 5), 2);
  }
  const int palette[3] = {rgb(200, 0, 0), rgb(0, 130, 0), rgb(0, 0, 200)};
  for (int k = 0; k < 3; ++k) {
    qqwclr(palette[(c.colour - 1 + k) % 3]);
    int width = k == 0 ? c.width : 1;
    qqwwid(26, &width, 1);
    auto at = [&](double t) {
      const double v = 0.5 + 0.35 * std::sin(t * 3.14159265 * c.waves + k) * std::exp(-t * k * 0.7);
      return bottom - static_cast<int>(v * (bottom - top));
    };
    for (int i = 0; i <= 400; ++i) {
      const double t = i / 400.0;
      qqwdrw(left + static_cast<int>(t * (right - left)), at(t), i ? 2 : 3);
    }
    qqwdrw(0, 0, 999);
    if (c.symbols) {
      qqwwid(26, &one, 1);
      for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        qqwsym(k == 0 ? 21 : k == 1 ? 16 : 2, left + static_cast<int>(t * (right - left)), at(t), 9);
      }
    }
  }
  demo::progress("display: the plot is on the screen; press the right mouse button in it to go on");
  qqwfin(0);
  qqwfree();
}

void display(const std::string&) {
  if (!have_display()) {
    demo::progress("display: no display, so no dialog or waiting window (window_plot.png has the window's picture)");
    return;
  }
  Choice c;
  demo::progress("display: a dialog asks how the curves look");
  if (!ask(&c)) demo::progress("display: no dialog, the plot is drawn as it is");
  draw(c);
}

demo::Register piece(95, "display: a dialog and a window on the screen", display);

}  // namespace
