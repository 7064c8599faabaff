// The demo's plot as a vector PDF: two pages of axes, clipped curves, a
// filled area, labels in several standard fonts, an image with a colour bar
// and bookmarks; and the raster plot as a one-page PDF.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "demo.h"
#include "tordll.h"

namespace {

constexpr int kPageWidth = 842;  // A4 landscape, points
constexpr int kPageHeight = 595;

// Standard font indices of the driver.
constexpr int kTimesBold = 1;
constexpr int kHelvetica = 4;
constexpr int kHelveticaOblique = 6;
constexpr int kCourier = 18;
constexpr int kSymbol = 34;

// The driver takes addresses, so the by-value x and y serve as its arguments. The mode comes first
// here so that both coordinates can default to zero for modes called without them, such as 1, 4, 5
// and 11.
void op(int mode, float x = 0, float y = 0) { qqpdf2(&x, &y, mode); }
void move(float x, float y) { op(3, x, y); }
void draw(float x, float y) { op(2, x, y); }
void stroke_rgb(int r, int g, int b) { qqpdf3(r, g, b, 0); }
void fill_rgb(int r, int g, int b) { qqpdf3(r, g, b, 1); }
void box(float x, float y, float w, float h) { qqpdf4(&x, &y, &w, &h); }

// The status is dropped, so a bookmark that fails does not stop the page. Level 0 is used for a
// page's title, level 1 for entries within it.
void bookmark(const char* title, int level) {
  int status = 0;
  qqpdf9(title, &level, &status);
}

// Text as single characters, advanced by the published widths of the
// standard fonts (thousandths of the size, characters 32 to 126).
constexpr short kHelveticaWidths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778,
    722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278,
    278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};
constexpr short kTimesBoldWidths[95] = {
    250, 333, 555, 500, 500, 1000, 833, 278, 333, 333, 500, 570, 250, 333, 250, 278, 500, 500, 500, 500,
    500, 500, 500, 500, 500, 500, 333, 333, 570, 570, 570, 500, 930, 722, 667, 722, 722, 667, 611, 778,
    778, 389, 500, 778, 667, 944, 722, 778, 611, 778, 722, 556, 667, 722, 722, 1000, 722, 722, 667, 333,
    278, 333, 581, 500, 333, 500, 556, 444, 556, 444, 333, 500, 556, 278, 333, 556, 278, 833, 556, 500,
    556, 556, 444, 389, 333, 556, 500, 722, 500, 500, 444, 394, 220, 394, 520};

float char_width(unsigned char c, int font) {
  if (font == kCourier) return 600;
  // Symbol has a width for 'w' alone; another letter of that font would advance by 600.
  if (font == kSymbol) return c == 'w' ? 686 : 600;
  // Keeps the index c - 32 within 0 to 94, the extent of both tables. For 'A', code 65, the index
  // is 33: 667 in Helvetica, 722 in Times Bold.
  if (c < 32 || c > 126) return 600;
  return font == kTimesBold ? kTimesBoldWidths[c - 32] : kHelveticaWidths[c - 32];
}

// Has to add up the same advances as text(), since centring and right alignment are computed from
// it. A "w" in Symbol at size 14 gives 686 * 14 / 1000 = 9.604 points; an empty string gives 0.
float text_width(const char* s, int size, int font) {
  float w = 0;
  for (; *s; ++s) w += char_width(static_cast<unsigned char>(*s), font);
  return w * static_cast<float>(size) / 1000;
}

void text(const char* s, float x, float y, int font, int size, int angle = 0) {
  for (; *s; ++s) {
    // Identity matrix with the pen position in elements 4 and 5, rebuilt for every character
    // because the pen has moved. The rotation is passed separately as the angle.
    float m[7] = {1, 0, 0, 1, x, y, 1};
    qqpdf5(static_cast<unsigned char>(*s), m, angle, font, size);
    const float advance = char_width(static_cast<unsigned char>(*s), font) * static_cast<float>(size) / 1000;
    // An angle of 90 moves the pen up the page; any other value still advances it to the right.
    if (angle == 90) y += advance;
    else x += advance;
  }
}

void centred(const char* s, float x, float y, int font, int size) { text(s, x - text_width(s, size, font) / 2, y, font, size); }

// Maps data linearly to page points, with y growing upwards. On the curves page px(6) is 90 + 6 /
// 12 * 680 = 430 and py(0) is 90 + 1.2 / 2.4 * 420 = 300. Values outside the range are not
// clamped, and an empty range would divide by zero.
struct Frame {
  float left, bottom, width, height;
  float x0, x1, y0, y1;  // data range
  float px(float x) const { return left + (x - x0) / (x1 - x0) * width; }
  float py(float y) const { return bottom + (y - y0) / (y1 - y0) * height; }
};

// Sets the stroke colour itself but leaves the fill colour to the caller; both pages choose black
// beforehand. The steps must be positive, or the tick loops would not end.
void axes(const Frame& f, const char* xlabel, const char* ylabel, float xstep, float ystep) {
  stroke_rgb(0, 0, 0);
  op(6, 1.0f);
  move(f.left, f.bottom);
  draw(f.left + f.width, f.bottom);
  draw(f.left + f.width, f.bottom + f.height);
  draw(f.left, f.bottom + f.height);
  draw(f.left, f.bottom);
  op(6, 0.6f);
  char label[32];
  // The margin of 1e-3 keeps the last tick when repeated float additions land slightly past the
  // end of the range.
  for (float x = f.x0; x <= f.x1 + 1e-3f; x += xstep) {
    move(f.px(x), f.bottom);
    draw(f.px(x), f.bottom + 6);
    std::snprintf(label, sizeof label, "%g", std::round(x * 100) / 100 + 0.0f);
    centred(label, f.px(x), f.bottom - 16, kHelvetica, 10);
  }
  for (float y = f.y0; y <= f.y1 + 1e-3f; y += ystep) {
    move(f.left, f.py(y));
    draw(f.left + 6, f.py(y));
    // Rounding to two decimals hides the error summed up in y. Adding 0.0f turns a negative zero
    // into a positive one, so the middle tick reads "0" and not "-0".
    std::snprintf(label, sizeof label, "%g", std::round(y * 100) / 100 + 0.0f);
    text(label, f.left - 8 - text_width(label, 10, kHelvetica), f.py(y) - 3.5f, kHelvetica, 10);
  }
  centred(xlabel, f.left + f.width / 2, f.bottom - 36, kHelveticaOblique, 12);
  // The text runs upwards, so its start is lowered by half its width to centre it on the frame's
  // height.
  text(ylabel, f.left - 40, f.bottom + f.height / 2 - text_width(ylabel, 12, kHelveticaOblique) / 2, kHelveticaOblique,
       12, 90);
}

// Hands over two opposite corners before mode 18 with 0. The call of mode 18 with 1 in curves_page
// is its counterpart and must follow the last clipped curve.
void clip_to(const Frame& f) {
  op(16, f.left, f.bottom);
  op(17, f.left + f.width, f.bottom + f.height);
  op(18, 0);
}

void curves_page() {
  const Frame f{90, 90, 680, 420, 0, 12, -1.2f, 1.2f};
  bookmark("Damped oscillations", 0);
  fill_rgb(0, 0, 0);
  centred("Damped oscillations", kPageWidth / 2.0f, 550, kTimesBold, 18);
  bookmark("Axes and labels", 1);
  axes(f, "time t / s", "amplitude", 2, 0.4f);

  bookmark("Curves", 1);
  clip_to(f);
  // The area under the first curve, filled.
  fill_rgb(190, 215, 245);
  // The outline starts and ends on the zero line, so its closing edge runs along that line and the
  // parts below zero are filled as well.
  move(f.px(0), f.py(0));
  for (int i = 0; i <= 240; ++i) {
    float t = 12.0f * static_cast<float>(i) / 240;
    draw(f.px(t), f.py(std::exp(-t / 4) * std::cos(2 * t)));
  }
  draw(f.px(12), f.py(0));
  op(5);
  // A decay of 1e9 keeps the exponential factor at practically 1 up to t = 12, which makes the
  // third curve undamped without a special case.
  const struct {
    float decay, omega;
    int r, g, b;
  } curves[] = {{4, 2, 20, 60, 160}, {8, 3, 200, 40, 30}, {1e9f, 1.3f, 30, 140, 60}};
  op(6, 1.6f);
  for (const auto& c : curves) {
    stroke_rgb(c.r, c.g, c.b);
    for (int i = 0; i <= 600; ++i) {
      float t = 12.0f * static_cast<float>(i) / 600;
      float v = 1.3f * std::exp(-t / c.decay) * std::cos(c.omega * t);  // overshoots: the clip cuts it
      if (i == 0) move(f.px(t), f.py(v));
      else draw(f.px(t), f.py(v));
    }
  }
  op(18, 1);
  // Legend, in Courier, with a Greek omega from the Symbol font, on a white
  // ground that hides the curves under it.
  fill_rgb(255, 255, 255);
  // Must come after the curves and before the legend's text. The longest name has 16 characters,
  // 16 * 600 * 9 / 1000 = 86.4 points, and so ends at 718.4, inside the box's right edge at 734.
  box(594, 442, 140, 66);
  const char* names[] = {"exp(-t/4) cos 2t", "exp(-t/8) cos 3t", "cos 1.3t"};
  for (int i = 0; i < 3; ++i) {
    float y = 480 - 16.0f * static_cast<float>(i);
    stroke_rgb(curves[i].r, curves[i].g, curves[i].b);
    move(600, y + 3);
    draw(625, y + 3);
    fill_rgb(0, 0, 0);
    text(names[i], 632, y, kCourier, 9);
  }
  text("w", 600, 496, kSymbol, 14);
  text(" = 2, 3, 1.3", 600 + text_width("w", 14, kSymbol), 496, kHelvetica, 12);
}

void colour(float v, int* r, int* g, int* b) {
  // Blue, white, red.
  v = v < 0 ? 0 : v > 1 ? 1 : v;
  // The halves meet at white: 0 gives (0, 0, 255), 0.25 gives (127, 127, 255), 0.5 falls into the
  // second branch with (255, 255, 255), and 1 gives (255, 0, 0).
  if (v < 0.5f) {
    *r = *g = static_cast<int>(255 * v * 2);
    *b = 255;
  } else {
    *r = 255;
    *g = *b = static_cast<int>(255 * (1 - v) * 2);
  }
}

void image_page() {
  // Has to precede the bookmark and the title, which belong to the second page.
  op(4);
  op(6, 0.709f);
  bookmark("Colour map", 0);
  fill_rgb(0, 0, 0);
  centred("sin x cos y on a 96 x 64 grid", kPageWidth / 2.0f, 550, kTimesBold, 18);
  const int w = 96, h = 64;
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // Rows are stored from the top down while y grows upwards, hence h - 1 - j: the last row, j
      // = 63, holds y = 0.
      float x = 6.2832f * static_cast<float>(i) / w, y = 6.2832f * static_cast<float>(h - 1 - j) / h;
      int r, g, b;
      colour(0.5f + 0.5f * std::sin(x) * std::cos(y), &r, &g, &b);
      // Three bytes per pixel with no padding between rows, so the second row starts at byte 288.
      unsigned char* p = &pixels[3 * (static_cast<size_t>(j) * w + i)];
      p[0] = static_cast<unsigned char>(r);
      p[1] = static_cast<unsigned char>(g);
      p[2] = static_cast<unsigned char>(b);
    }
  const Frame f{90, 90, 600, 400, 0, 6.2832f, 0, 6.2832f};
  op(15, 0);
  // The pixel dimensions go ahead of the data, whose length must agree with them: 96 * 64 * 3 =
  // 18432 bytes. Position and size come from the Frame that axes() uses, so the ticks fit the
  // picture.
  op(10, w, h);
  qqpdf7(pixels.data(), static_cast<int>(pixels.size()));
  op(11);
  op(12, f.left, f.bottom);
  op(14, f.width, f.height);
  axes(f, "x", "y", 1, 1);
  bookmark("Colour bar", 1);
  // Dividing by 99 makes the first cell exactly 0 and the last exactly 1. The 100 cells of 4
  // points reach from 90 to 490, the height of the image beside them.
  for (int k = 0; k < 100; ++k) {
    int r, g, b;
    colour(static_cast<float>(k) / 99, &r, &g, &b);
    fill_rgb(r, g, b);
    box(720, 90 + 4.0f * static_cast<float>(k), 30, 4.0f);
  }
  stroke_rgb(0, 0, 0);
  op(6, 0.8f);
  move(720, 90);
  draw(750, 90);
  draw(750, 490);
  draw(720, 490);
  draw(720, 90);
  fill_rgb(0, 0, 0);
  text("-1", 758, 86, kHelvetica, 10);
  text("0", 758, 286, kHelvetica, 10);
  text("+1", 758, 486, kHelvetica, 10);
}

// The document must be open before either page draws, and mode 1 and qqpfree come after both. If
// opening fails, nothing is drawn and the caller goes on to the raster version.
void vector_pdf(const std::string& out) {
  const std::string name = demo::path(out, "pdf_vector.pdf");
  int status = 0;
  qqpdf1(name.c_str(), kPageWidth, kPageHeight, 1, &status);
  if (status != 0) {
    demo::progress("pdf_vector.pdf: cannot be created");
    return;
  }
  curves_page();
  image_page();
  op(1);
  qqpfree();
  demo::progress("pdf_vector.pdf: two pages, clipped curves, fonts, image, bookmarks");
  demo::gallery_file("pdf_vector.pdf", "vector PDF: two pages with clipped curves, a filled area, "
                                        "text in five standard fonts, an image and bookmarks");
}

// --- The raster plot as a one-page PDF ----------------------------------------

int rgb(int r, int g, int b) { return 1 << 24 | b << 16 | g << 8 | r; }

void raster_pdf(const std::string& out) {
  int w = 853, h = 603, status = 1;  // true colour on a white background
  qqvini(-1, 1, &w, &h, 1, &status);
  if (status != 0) {
    demo::progress("pdf_raster.pdf: no raster");
    return;
  }
  const int left = 80, top = 40, right = 820, bottom = 540;
  auto px = [&](double t) { return left + static_cast<int>((right - left) * t / 12.0); };
  // Raster rows grow downwards, so v is subtracted from the middle row 290: v = 1 gives 290 - 208
  // = 82. The plotted values stay within -1 to 1, inside the frame's range of 1.2 either way, so
  // no clipping is needed.
  auto py = [&](double v) { return (top + bottom) / 2 - static_cast<int>((bottom - top) / 2.4 * v); };
  // The area under the first curve.
  std::vector<float> xs, ys;
  xs.push_back(static_cast<float>(px(0)));
  ys.push_back(static_cast<float>(py(0)));
  for (int i = 0; i <= 240; ++i) {
    double t = 12.0 * i / 240;
    xs.push_back(static_cast<float>(px(t)));
    ys.push_back(static_cast<float>(py(std::exp(-t / 4) * std::cos(2 * t))));
  }
  xs.push_back(static_cast<float>(px(12)));
  ys.push_back(static_cast<float>(py(0)));
  int n = static_cast<int>(xs.size());
  qqvclr(rgb(190, 215, 245));
  qqvpol(xs.data(), ys.data(), &n, &status);
  const struct {
    double decay, omega;
    int colour;
  } curves[] = {{4, 2, rgb(20, 60, 160)}, {8, 3, rgb(200, 40, 30)}, {1e9, 1.3, rgb(30, 140, 60)}};
  for (const auto& c : curves) {
    qqvclr(c.colour);
    for (int i = 0; i <= 600; ++i) {
      double t = 12.0 * i / 600;
      double v = std::exp(-t / c.decay) * std::cos(c.omega * t);
      qqvdrw(px(t), py(v), i == 0 ? 3 : 2);
    }
    // Lifts the pen to end this curve before the next one sets its colour.
    qqvdrw(0, 0, 3);
  }
  qqvclr(rgb(0, 0, 0));
  qqvdrw(left, top, 3);
  qqvdrw(right, top, 2);
  qqvdrw(right, bottom, 2);
  qqvdrw(left, bottom, 2);
  qqvdrw(left, top, 2);
  for (int t = 0; t <= 12; t += 2) {
    qqvdrw(px(t), bottom, 3);
    qqvdrw(px(t), bottom - 8, 2);
  }
  for (int k = -2; k <= 2; ++k) {
    qqvdrw(left, py(0.5 * k), 3);
    qqvdrw(left + 8, py(0.5 * k), 2);
  }
  qqvdrw(0, 0, 3);
  for (int i = 0; i < 3; ++i) qqvsym(i + 1, 640, 80 + 20 * i, 10);

  const std::string name = demo::path(out, "pdf_raster.pdf");
  int device = 101, width = w, height = -h, zero = 0, option = 1;
  qqppdf(name.c_str(), &device, &width, &height, &zero, &zero, &zero, &zero, &zero, &zero, &option, &status);
  // The raster must last until qqppdf has taken the picture from it. Ending it ahead of the status
  // test covers both outcomes.
  qqvfin();
  if (status != 0) {
    demo::progress("pdf_raster.pdf: status " + std::to_string(status));
    return;
  }
  demo::progress("pdf_raster.pdf: the raster plot as a one-page PDF");
  demo::gallery_file("pdf_raster.pdf", "raster plot (853 x 603, true colour) as a one-page PDF, turned to landscape");
}

demo::Register piece(70, "pdf", [](const std::string& out) {
  vector_pdf(out);
  raster_pdf(out);
});

}  // namespace
