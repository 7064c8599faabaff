// A dialog holding every widget kind, drawn by the soft host and written as
// a picture (kinds_gallery.png in the test's work directory) for a person
// to look at; the painted kinds (progress bars, separators, grid lines) are
// checked pixel by pixel.
#ifndef _WIN32
#include "kinds_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kt;

namespace {

// The whole window, frame included, as red-green-blue rows.
struct Picture {
  int width = 0, height = 0;
  std::vector<host::COLORREF> pixels;
  // Rows lie one after another from the top, so with width 200 the point (3, 2) is element 403.
  // Nothing checks the range: x must be in 0..width-1 and y in 0..height-1.
  host::COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Copies the window into a memory bitmap and reads that back pixel by pixel. The window's own DC,
// not its client DC, is the source, so the picture starts at the outer corner of the frame. It
// holds what is on the window at that moment, so paints must be finished before the call.
Picture capture(host::HWND w) {
  Picture p;
  host::RECT r{};
  host::GetWindowRect(w, &r);
  p.width = r.right - r.left;
  p.height = r.bottom - r.top;
  host::HDC wdc = host::GetWindowDC(w);
  host::HDC mem = host::CreateCompatibleDC(wdc);
  host::HBITMAP bm = host::CreateCompatibleBitmap(wdc, p.width, p.height);
  host::HGDIOBJ old = host::SelectObject(mem, bm);
  host::BitBlt(mem, 0, 0, p.width, p.height, wdc, 0, 0, host::SRCCOPY);
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.pixels[static_cast<size_t>(y) * p.width + x] = host::GetPixel(mem, x, y);
  // The bitmap has to be out of the DC before it can be deleted.
  host::SelectObject(mem, old);
  host::DeleteObject(bm);
  host::DeleteDC(mem);
  host::ReleaseDC(w, wdc);
  return p;
}

// Writes a binary PPM beside the target and has Python's PIL convert it to PNG. False if
// TOR_PYTHON is unset or empty, the PPM cannot be opened or the command fails; the PPM is removed
// whether or not the conversion worked.
bool write_png(const Picture& p, const std::string& path) {
  const char* python = std::getenv("TOR_PYTHON");
  if (!python || !*python) return false;
  std::string ppm = path + ".ppm";
  FILE* f = std::fopen(ppm.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", p.width, p.height);
  for (host::COLORREF c : p.pixels) {
    // A COLORREF keeps red in its low byte, while PPM wants the bytes as red, green, blue.
    unsigned char rgb[3] = {static_cast<unsigned char>(c & 255), static_cast<unsigned char>((c >> 8) & 255),
                            static_cast<unsigned char>((c >> 16) & 255)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
  std::string cmd = std::string(python) + " -c \"from PIL import Image; Image.open('" + ppm + "').save('" + path +
                    "')\"";
  bool ok = std::system(cmd.c_str()) == 0;
  std::remove(ppm.c_str());
  return ok;
}

// The point of a widget's window in the picture of the main window.
host::POINT in_picture(host::HWND main, host::HWND w, int x, int y) {
  // Goes through screen coordinates: with the main window at (100, 50) and the client origin of w
  // at (104, 73), the client point (5, 5) is (109, 78) on the screen and (9, 28) in the picture.
  // Both windows must still exist.
  host::RECT mr{};
  host::GetWindowRect(main, &mr);
  host::POINT p{x, y};
  host::ClientToScreen(w, &p);
  return {p.x - mr.left, p.y - mr.top};
}

// For kinds painted on the main window itself, whose geometry is in its client coordinates.
host::POINT main_point(host::HWND main, int x, int y) { return in_picture(main, main, x, y); }

}  // namespace

TEST(KindsPicture, EveryKindInOneDialog) {
  int main = open_dialog(1, "Every widget kind");
  qqdwth(24);
  int left = -1, middle = -1, right = -1;
  qqdbas(main, 0, &left);
  qqdbas(main, 0, &middle);
  qqdbas(main, 0, &right);
  int id = -1;

  // Left column: labels, buttons, fields.
  qqdlab(left, "A label of text", &id);
  // Options stay set for the widgets created after them, so each group is put back once its widget
  // exists.
  qqdopt(32516, 20);   // the information icon of the system
  qqdicon(left, "An icon", 0, 0, "", &id);
  qqdopt(-1, 20);
  unsigned char pixels[16 * 16 * 3];
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      unsigned char* p = pixels + (y * 16 + x) * 3;
      // The ramps end at 15 * 16 = 240, which still fits a byte.
      p[0] = static_cast<unsigned char>(x * 16);
      p[1] = static_cast<unsigned char>(y * 16);
      p[2] = 160;
    }
  qqdimg(left, "An image", pixels, 16, 16, &id);
  qqdbut(left, "A check button", 1, &id);
  qqdpbut(left, "A push button", &id);
  qqdpimg(left, "", pixels, 16, 16, &id);
  qqdcmd(left, "A command button", "true", &id);
  qqdtxt(left, "a text field", &id);
  int labelled = -1;
  qqdltxt(left, "Labelled", "field", 50, &labelled);
  qqdfil(left, "Open a file", "plot.dat", "*.dat", &id);
  int sep_h = -1;
  qqdsep(left, &sep_h);
  int ok = -1, quit = -1;
  qqdok(left, &ok);
  qqdquit(left, &quit);

  // Middle column: values.
  int scale = -1;
  qqdscl(middle, "A scale", "0", "10", "2.5", 1, 0, &scale);
  qqdopt(1, 7);   // continuous
  qqdopt(5, 7);   // frame
  qqdopt(7, 7);   // percentage
  int bar = -1;
  qqdpbar(middle, "0", "100", "10", &bar);
  qqsval(bar, "60");
  // Index 7 carries three separate switches: 0, 4 and 6 undo the 1, 5 and 7 above, so the next bar
  // is segmented.
  qqdopt(0, 7);
  qqdopt(4, 7);
  qqdopt(6, 7);
  int segments = -1;
  qqdpbar(middle, "0", "100", "10", &segments);
  qqsval(segments, "30");
  int list = -1;
  qqdopt(4, 15);
  qqdlis(middle, "first entry|second entry|third entry|fourth entry|fifth entry|sixth entry", 2, &list);
  qqdopt(8, 15);
  qqddlis(middle, "red|green|blue", 3, &id);
  qqdtyp(1, 1);   // one row
  qqdbox(middle, "left|mid|right", 2, &id);
  qqdtyp(0, 1);
  int stxt = -1;
  qqdstxt(middle, 3, 10, &stxt);

  // Right column: table, draw widget, vertical kinds.
  qqdopt(3, 10);
  qqdopt(1, 11);
  qqdopt(1, 9);
  int table = -1;
  qqdtbl(right, 3, 2, &table);
  qqdopt(0, 10);
  qqdopt(0, 11);
  qqdopt(0, 9);
  float factor = 0.5f;
  qqsdrw(&factor);
  int draw = -1;
  qqddraw(right, &draw);
  factor = 1.0f;
  qqsdrw(&factor);
  int horizontal = -1;
  qqdbas(right, 1, &horizontal);
  qqdtyp(1, 4);   // vertical progress bar
  qqdopt(1, 7);
  qqdopt(5, 7);
  qqdopt(7, 7);
  int vbar = -1;
  qqdpbar(horizontal, "0", "10", "1", &vbar);
  qqsval(vbar, "7");
  qqdtyp(0, 4);
  qqdopt(0, 7);
  qqdopt(4, 7);
  qqdopt(6, 7);
  qqdtyp(1, 7);   // vertical separator
  qqdsep(horizontal, &id);
  qqdtyp(0, 7);
  qqdscl(horizontal, "", "0", "1", "0.25", 2, 1, &id);

  // Menus.
  int plot = -1, entry = -1;
  qqdpup(main, "Plot", &plot);
  qqdapp(plot, "Redraw", &entry);
  qqdsep(plot, &id);
  qqdapp(plot, "Print", &id);

  show();
  for (const char* line : {"one line", "two lines", "three lines", "four lines"}) qqstxt(stxt, line);
  qqstbs(table, "x", 0, 1, 1, 0);
  qqstbs(table, "y", 0, 2, 1, 0);
  for (int r = 1; r <= 3; ++r) {
    // Column 0 gets the row number, column 1 the values 1.5, 3 and 4.5, column 2 the squares 1, 4
    // and 9.
    qqstbi(table, r, r, 0, 1);
    float v = static_cast<float>(r) * 1.5f;
    qqstbf(table, &v, -2, r, 1, 1);
    qqstbi(table, r * r, r, 2, 1);
  }
  qqstbi(table, 0xC0FFFF, 2, -1, 2);   // a light yellow row
  // A plot in the draw widget.
  int value = 0;
  // The draw widget's window handle as an int; qqwwid makes it the window that qqwini plots into.
  qqgxid(draw, &value);
  qqwwid(1, &value, 1);
  int page_w = 1000, page_h = 1000, size_mode = 0, x = 0, y = 0, width = 0, height = 0, depth = 0, cw = 0, ch = 0,
      options = 0;
  char resolution = 0;
  qqwini(72, &page_w, &page_h, &size_mode, &x, &y, &width, &height, &depth, &resolution, &cw, &ch, &options);
  // cw and ch were filled in by qqwini, so the fill covers the whole plot area.
  qqwfll(0, 0, cw, ch, 0x01FFFFFF);
  qqwclr(0x010000FF);
  for (int k = 0; k < cw; k += 4) {
    // Subtracted because y grows downwards. With ch = 300 the curve starts at 150, and at k = 20
    // it is at 150 - 99 = 51.
    const int yy = ch / 2 - static_cast<int>((ch / 3) * std::sin(k / 12.0));
    qqwdrw(k, yy, k == 0 ? 0 : 2);
  }
  qqwdrw(0, 0, 999);
  qqwsbf();
  host::HWND m = state()->main_window;
  // The capture reads the window as it stands, so the repaint is forced and the waiting messages
  // are handled first.
  host::InvalidateRect(m, nullptr, host::TRUE);
  host::UpdateWindow(m);
  qqdque();

  Picture pic = capture(m);
  const char* out = std::getenv("TOR_TEST_OUT");
  std::string path = std::string(out ? out : ".") + "/kinds_gallery.png";
  // A picture that cannot be written does not fail the test; the checks below use the pixels in
  // memory.
  if (!write_png(pic, path)) std::printf("no picture written (needs TOR_PYTHON with PIL)\n");

  // Painted kinds: the continuous bar is green from its left, the segmented
  // one stops after its third segment, the separator is an etched line.
  const w::BarGeometry* g = w::slot_ptr<w::BarGeometry>(widget(bar).data1);
  // Three pixels in from the left, past the frame, and well within the 60 percent that is filled.
  host::POINT inside = main_point(m, static_cast<int>(g->x) + 3, static_cast<int>(g->y + g->height / 2));
  EXPECT_EQ(pic.at(inside.x, inside.y), host::RGB(0, 255, 0));
  const w::BarGeometry* s = w::slot_ptr<w::BarGeometry>(widget(segments).data1);
  // A tenth of the width less 4, rounded up: width 120 gives (116 + 9) / 10 = 12. The third
  // segment is then probed at x + 27 and the fourth at x + 39; the value 30 of 100 fills three.
  const int seg = (static_cast<int>(s->width) - 4 + 9) / 10;
  host::POINT third = main_point(m, static_cast<int>(s->x) + 1 + 2 * seg + 2, static_cast<int>(s->y + s->height / 2));
  host::POINT fourth = main_point(m, static_cast<int>(s->x) + 1 + 3 * seg + 2, static_cast<int>(s->y + s->height / 2));
  EXPECT_EQ(pic.at(third.x, third.y), host::RGB(0, 255, 0));
  EXPECT_NE(pic.at(fourth.x, fourth.y), host::RGB(0, 255, 0));
  const w::SeparatorBlock* b = w::slot_ptr<w::SeparatorBlock>(widget(sep_h).data1);
  // The dark row of the etched line is at half height, with the light row directly below it.
  host::POINT dark = main_point(m, b->x + 5, b->y + b->height / 2);
  EXPECT_EQ(pic.at(dark.x, dark.y), host::RGB(100, 100, 100));
  EXPECT_EQ(pic.at(dark.x, dark.y + 1), host::RGB(250, 250, 250));
  // The grid line under the header row of the table.
  // The curve in the draw widget, drawn in red across its middle.
  host::POINT curve = in_picture(m, window_of(draw), 0, ch / 2);
  EXPECT_EQ(pic.at(curve.x, curve.y), host::RGB(255, 0, 0));
  const w::Table* t = w::slot_ptr<w::Table>(widget(table).data1);
  // The line takes the last pixel row of the header row, hence row_height - 1.
  host::POINT grid = in_picture(m, window_of(table), 5, t->row_height - 1);
  EXPECT_EQ(pic.at(grid.x, grid.y), host::RGB(0, 0, 0));
  // The checks above come before this because in_picture asks live windows for their positions.
  finish();
  // Undoes the earlier qqwwid, so that later plots do not go to a window that went with the
  // dialog.
  qqwwid(0, &value, 1);
  qqwfree();
}
#endif
