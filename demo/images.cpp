// Demo piece: one raster plot (grid, bars, curves, symbols, a filled band)
// written in every raster image format: PNG in true colour, quantised and
// through memory, GIF 87a and 89a, TIFF in palette, RGB and bilevel form,
// BMP in 8 and 24 bits, PPM, PostScript, and a cut-out through the output
// rectangle.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "demo.h"
#include "tordll.h"

namespace {

// The writers get their size from these constants, not from the w and h that draw_plot hands to
// qqvini, so the two must agree.
constexpr int kWidth = 853, kHeight = 603;
constexpr double kPi = 3.14159265358979;

// Red sits in bits 0 to 7, green in 8 to 15, blue in 16 to 23, under a top byte of 1: rgb(255,
// 236, 200) gives 0x01C8ECFF. Nothing is clamped, so a channel outside 0 to 255 would spill into
// its neighbours.
int rgb(int r, int g, int b) { return 0x01000000 | r | g << 8 | b << 16; }

// Height in pixels above the middle line. The factor c % 2 damps only odd curves, to about 0.22 of
// their amplitude at t = 4 pi; amplitudes fall from 170 for c = 0 to 80 for c = 3, which keeps the
// curves inside the frame.
double curve(int c, double t) { return std::sin(t + c * 0.8) * std::exp(-0.12 * t * (c % 2)) * (170 - 30 * c); }

// Leaves the picture open for the writers in images_piece, which ends it with qqvfin.
void draw_plot() {
  int w = kWidth, h = kHeight, status = 1;  // white background
  qqvini(-2970, 2100, &w, &h, 0, &status);
  std::vector<int> table(256);
  // 65793 is 0x010101, so i lands in all three colour bytes: 128 becomes 0x808080.
  for (int i = 0; i < 256; ++i) table[i] = i * 65793;  // grey ramp for the indexed files
  qqvvlt(1, table.data());
  const int left = 80, top = 40, right = 820, bottom = 540, mid = 290;

  // A filled band between two curves, under everything else.
  std::vector<float> xs, ys;
  // The upper edge runs left to right and the lower edge back again. As 740 is a multiple of 4,
  // both have 186 points, and entries k and n - 1 - k share the same x.
  for (int x = left; x <= right; x += 4) {
    const double t = (x - left) / 740.0 * 4 * kPi;
    xs.push_back(static_cast<float>(x));
    ys.push_back(static_cast<float>(mid - 40 - 30 * std::sin(t / 2)));
  }
  for (int x = right; x >= left; x -= 4) {
    const double t = (x - left) / 740.0 * 4 * kPi;
    xs.push_back(static_cast<float>(x));
    ys.push_back(static_cast<float>(mid + 40 - 30 * std::sin(t / 2)));
  }
  // The polygon routine takes at most a few hundred vertices: fill in parts.
  qqvclr(rgb(255, 236, 200));
  const int n = static_cast<int>(xs.size());
  // Each quadrilateral takes two neighbouring upper points and the two lower ones beneath them, in
  // order round the outline. With n = 372, k = 0 joins points 0, 1, 370 and 371, and k stops at
  // 184.
  for (int k = 0; k + 1 < n / 2; ++k) {
    float qx[4] = {xs[k], xs[k + 1], xs[n - 2 - k], xs[n - 1 - k]};
    float qy[4] = {ys[k], ys[k + 1], ys[n - 2 - k], ys[n - 1 - k]};
    int four = 4, ps = 0;
    qqvpol(qx, qy, &four, &ps);
  }

  qqvclr(rgb(220, 220, 220));
  for (int x = left; x <= right; x += 74) qqvlin(x, top, x, bottom);
  for (int y = top; y <= bottom; y += 50) qqvlin(left, y, right, y);

  // The last bar spans x 773 to 797, inside the frame, and the remainder keeps heights between 30
  // and 149.
  for (int k = 0; k < 12; ++k) {
    const int x0 = left + 22 + k * 61, height = 30 + (k * 37) % 120;
    qqvfll(x0, bottom - height, x0 + 24, bottom - 1, rgb(90 + k * 12, 150 + k * 6, 235 - k * 10));
  }

  const int colours[4] = {rgb(200, 30, 30), rgb(20, 130, 40), rgb(30, 60, 210), rgb(150, 50, 170)};
  for (int c = 0; c < 4; ++c) {
    qqvclr(colours[c]);
    for (int x = left; x <= right; ++x) {
      const double t = (x - left) / 740.0 * 4 * kPi;
      // Code 3 moves to the first point without drawing; code 2 draws on from the previous one.
      // Subtracting from mid turns positive values upwards, since y grows downwards.
      qqvdrw(x, static_cast<int>(mid - curve(c, t)), x == left ? 3 : 2);
    }
    qqvdrw(0, 0, 3);
    for (int x = left; x <= right; x += 37) {
      const double t = (x - left) / 740.0 * 4 * kPi;
      qqvsym(c, x, static_cast<int>(mid - curve(c, t)), 11);
    }
  }

  qqvclr(rgb(0, 0, 0));
  qqvdrw(left, top, 3);
  qqvdrw(right, top, 2);
  qqvdrw(right, bottom, 2);
  qqvdrw(left, bottom, 2);
  qqvdrw(left, top, 2);
  for (int x = left; x <= right; x += 74) qqvlin(x, bottom, x, bottom + 8);
  for (int y = top; y <= bottom; y += 50) qqvlin(left - 8, y, left, y);
  qqvdrw(0, 0, 3);
}

// Writes one file; reports and records it.
void done(const std::string& name, int status, const std::string& caption) {
  // A file that failed is reported but kept out of the gallery.
  if (status != 0) {
    demo::progress(name + ": status " + std::to_string(status));
    return;
  }
  demo::progress(name);
  demo::gallery_file(name, caption);
}

void images_piece(const std::string& out) {
  draw_plot();
  std::vector<int> table(256);
  for (int i = 0; i < 256; ++i) table[i] = i * 65793;
  int order = 1, w = kWidth, h = -kHeight, status = 0;
  // The sign selects the form: -101 for true colour, 101 for palette output.
  int rgb_code = -101, indexed_code = 101, count = 256;
  auto at = [&](const char* name) { return demo::path(out, name); };

  std::string f = at("images_rgb.png");
  qqppng(&f[0], &rgb_code, &order, &w, &h, table.data(), &count, &status);
  done("images_rgb.png", status, "PNG, true colour (853 x 603)");

  f = at("images_quantised.png");
  qqppng(&f[0], &indexed_code, &order, &w, &h, table.data(), &count, &status);
  done("images_quantised.png", status, "PNG, palette of 256 colours made by the octree quantiser");

  // Memory mode: ask for the size, then write into a buffer of that size.
  int memory = -256;
  // Zero on entry asks for the size, which comes back in status. The second call therefore starts
  // with status equal to the new buffer length.
  status = 0;
  std::vector<uint8_t> buffer(1);
  qqppng(buffer.data(), &rgb_code, &order, &w, &h, table.data(), &memory, &status);
  const int needed = status;
  if (needed > 0) {
    buffer.resize(static_cast<size_t>(needed));
    qqppng(buffer.data(), &rgb_code, &order, &w, &h, table.data(), &memory, &status);
    if (std::FILE* file = std::fopen(at("images_memory.png").c_str(), "wb")) {
      std::fwrite(buffer.data(), 1, static_cast<size_t>(status), file);
      std::fclose(file);
    }
    // Here success is a byte count, so it is turned into the zero that done expects.
    done("images_memory.png", status == needed ? 0 : -1,
         "PNG written into memory, into a buffer of the size asked first");
  }

  int transparent_width = -kWidth;
  f = at("images_transparent.png");
  // The negative width is what asks for white to be transparent.
  qqppng(&f[0], &rgb_code, &order, &transparent_width, &h, table.data(), &count, &status);
  done("images_transparent.png", status, "PNG with white transparent (tRNS)");

  int background = 0, version = 1;
  qqpgif(at("images_89a.gif").c_str(), &indexed_code, &order, &w, &h, table.data(), &count, &background, &version,
         &status);
  done("images_89a.gif", status, "GIF 89a, quantised, index 0 transparent");
  version = 0;
  qqpgif(at("images_87a.gif").c_str(), &indexed_code, &order, &w, &h, table.data(), &count, &background, &version,
         &status);
  done("images_87a.gif", status, "GIF 87a, quantised");

  // qqptif reads the resolution from this variable and returns its status in it, so it is set anew
  // before each call. Positive means dots per inch, negative dots per centimetre.
  int resolution = 150;
  qqptif(at("images_rgb.tif").c_str(), &rgb_code, &order, &w, &h, table.data(), &count, &resolution);
  done("images_rgb.tif", resolution, "TIFF, RGB, 150 dots per inch");
  resolution = -40;
  qqptif(at("images_palette.tif").c_str(), &indexed_code, &order, &w, &h, table.data(), &count, &resolution);
  done("images_palette.tif", resolution, "TIFF, palette from the quantiser, 40 dots per centimetre");
  int bilevel = -1;
  resolution = 0;
  // A count of -1 selects the bilevel form.
  qqptif(at("images_bilevel.tif").c_str(), &indexed_code, &order, &transparent_width, &h, table.data(), &bilevel,
         &resolution);
  done("images_bilevel.tif", resolution, "TIFF, bilevel: only pure white stays white");

  int bmp_resolution = 3780;
  qqpbmp(at("images_24.bmp").c_str(), &rgb_code, &bmp_resolution, &w, &h, table.data(), &count, &status);
  done("images_24.bmp", status, "BMP, 24 bits, 3780 pixels per metre");
  qqpbmp(at("images_8.bmp").c_str(), &indexed_code, &order, &w, &h, table.data(), &count, &status);
  done("images_8.bmp", status, "BMP, 8 bits, quantised palette");

  int unused = 0;
  qqpppm(at("images.ppm").c_str(), &rgb_code, &w, &h, &unused, &status);
  done("images.ppm", status, "PPM (P6)");

  int flag = 0, zero = 0;
  qqpps(at("images.ps").c_str(), &rgb_code, &w, &h, &flag, &zero, &zero, &flag, &zero, &zero, &status);
  done("images.ps", status, "PostScript page, the plot turned to fit an A4-sized page");

  // The output rectangle: the upper left quarter of the plot.
  int x = 40, y = 20, cw = 420, ch = 300, on = 1, off = 0;
  // The full w and h are still passed below; the rectangle alone cuts the file to 420 x 300, until
  // the second call switches it off.
  qqpclp(&x, &y, &cw, &ch, &on);
  f = at("images_cutout.png");
  qqppng(&f[0], &rgb_code, &order, &w, &h, table.data(), &count, &status);
  qqpclp(&x, &y, &cw, &ch, &off);
  done("images_cutout.png", status, "PNG of the output rectangle (420 x 300 from 40, 20)");

  // Must follow the last writer, as they all read the open picture.
  qqvfin();
}

// The constructor of this namespace-scope object registers the piece during start-up.
demo::Register piece(50, "images: the plot in every raster format", images_piece);

}  // namespace
