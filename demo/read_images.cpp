// Reading images back: the PNG, GIF, TIFF and BMP pictures that earlier
// pieces wrote into the gallery are loaded into memory, cropped to their
// middle, scaled and drawn side by side on one raster, saved as PNG.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "demo.h"
#include "tordll.h"

namespace {

using Reader = int(TORCALL*)(const char*, int*, int, int*, int*, int*, int*, int*);

// One row per file type; the four readers share a signature, so a single loop in read_images
// serves them all.
struct Format {
  const char* label;
  std::vector<std::string> extensions;
  Reader reader;
};

// First byte is the most significant: 03 55 (hex) gives 853. n is at most 4, which fills the
// result.
uint32_t be(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}
// Walks from the last byte down, so 55 03 (hex) also gives 853.
uint32_t le(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The picture size from the file's header (the caller knows its files).
bool image_size(const std::string& name, int* w, int* h) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  std::vector<unsigned char> b;
  unsigned char chunk[65536];
  // The whole file is kept, because a TIFF directory may lie at any offset.
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) b.insert(b.end(), chunk, chunk + n);
  std::fclose(f);
  if (b.size() >= 24 && b[1] == 'P' && b[2] == 'N') {
    *w = static_cast<int>(be(&b[16], 4)), *h = static_cast<int>(be(&b[20], 4));
  } else if (b.size() >= 10 && b[0] == 'G') {
    *w = static_cast<int>(le(&b[6], 2)), *h = static_cast<int>(le(&b[8], 2));
  } else if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
    *w = static_cast<int>(le(&b[18], 4)), *h = std::abs(static_cast<int>(le(&b[22], 4)));
  } else if (b.size() >= 8 && (b[0] == 'I' || b[0] == 'M')) {
    const bool l = b[0] == 'I';
    // A read past the end yields 0, so a cut-off directory gives no size instead of an access
    // outside b.
    auto get = [&](size_t at, int n) { return at + n <= b.size() ? (l ? le(&b[at], n) : be(&b[at], n)) : 0u; };
    const uint32_t ifd = get(4, 4);
    const uint32_t n = get(ifd, 2);
    *w = *h = 0;
    for (uint32_t k = 0; k < n; ++k) {
      const size_t e = ifd + 2 + 12 * k;
      // Type 3 is a 16-bit value at the front of the four-byte field; reading all four bytes in a
      // big-endian file would shift it up by 16 bits.
      const uint32_t tag = get(e, 2), value = get(e + 2, 2) == 3 ? get(e + 8, 2) : get(e + 8, 4);
      if (tag == 256) *w = static_cast<int>(value);
      if (tag == 257) *h = static_cast<int>(value);
    }
  } else {
    return false;
  }
  // Also catches a TIFF lacking either size tag, since both sizes started at 0.
  return *w > 0 && *h > 0;
}

// The tile's caption in a white box at its lower left corner, in a BDF font.
void caption(const std::string& text, int x, int y) {
  int family = 2, size = 14, widths[233] = {}, status = 0;
  qqbdf1(&family, &size, widths, &status);
  if (status != 0) return;
  int w = 0;
  for (unsigned char c : text) w += c >= 32 && c < 127 ? widths[c - 32] : 0;
  // Widths are in tenths of a pixel, hence the division; the 12 leaves 6 pixels on each side of
  // the text.
  qqvfll(x, y - 20, x + w / 10 + 12, y + 6, 0x01FFFFFF);
  qqvclr(0x01000000);
  // Kept as a float so fractions add up: three characters of width 75 advance 22.5 pixels, not 21.
  float px = static_cast<float>(x + 6);
  int angle = 0;
  for (unsigned char ch : text) {
    int c = ch, ix = static_cast<int>(std::lround(px)), iy = y, device = 101;
    qqbdf2(&c, &ix, &iy, &angle, &device, 0);
    px += c >= 32 && c < 127 ? widths[c - 32] / 10.0f : 0;
  }
}

void read_images(const std::string& out) {
  const Format formats[] = {{"PNG", {".png"}, qqpipng},
                            {"GIF", {".gif"}, qqpigif},
                            {"TIFF", {".tif", ".tiff"}, qqpitif},
                            {"BMP", {".bmp"}, qqpibmp}};
  std::vector<std::string> names;
  std::error_code ec;
  // Directory order is unspecified, so the names are sorted afterwards to make the choice
  // repeatable. A directory that cannot be opened gives no names, and every format is skipped.
  for (const auto& e : std::filesystem::directory_iterator(out, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());

  const int width = 853, height = 603, tile_w = 416, tile_h = 291;
  int w = width, h = height, status = 1;
  qqvini(-1, 0, &w, &h, 1, &status);
  qqvfll(0, 0, width - 1, height - 1, 0x01F0F0F0);
  int drawn = 0;
  for (int i = 0; i < 4; ++i) {
    const Format& f = formats[i];
    // A true-colour picture when there is one, else the first of its kind.
    std::string file, rgb_file;
    for (const std::string& n : names) {
      // Keeps this piece's own output from an earlier run from being chosen as the PNG input.
      if (n.rfind("read_images", 0) == 0) continue;
      for (const std::string& ext : f.extensions) {
        // The length test comes first so that the subtraction cannot wrap below zero.
        if (n.size() <= ext.size() || n.compare(n.size() - ext.size(), ext.size(), ext) != 0) continue;
        if (file.empty()) file = n;
        if (rgb_file.empty() && (n.find("rgb") != std::string::npos || n.find("_24") != std::string::npos)) rgb_file = n;
      }
    }
    if (!rgb_file.empty()) file = rgb_file;
    int iw = 0, ih = 0;
    if (file.empty() || !image_size(demo::path(out, file), &iw, &ih)) {
      demo::progress(std::string("read_images: no ") + f.label + " file in the gallery yet, skipped");
      continue;
    }
    // Into memory, the middle half cut out, then scaled into its tile.
    int device = 0, dw = width, dh = height, x = 0, y = 0;
    // Device 0 loads into memory, where qqpiwin and qqpiscl then work on the picture.
    f.reader(demo::path(out, file).c_str(), &device, 0, &dw, &dh, &x, &y, &status);
    if (status != 0) {
      demo::progress("read_images: " + file + " read with status " + std::to_string(status) + ", skipped");
      continue;
    }
    // A 640 x 480 picture gives a 320 x 240 cut at (160, 120); the minimum of 1 serves pictures
    // one pixel wide or high.
    int cx = iw / 4, cy = ih / 4, cw = std::max(1, iw / 2), ch = std::max(1, ih / 2);
    qqpiwin(&cx, &cy, &cw, &ch, &status);
    // Height follows the crop's proportions up to the tile's limit: 400 x 200 becomes 408 x 204,
    // while 320 x 240 would need 306 and is held to 283.
    int raster = 101, sw = tile_w - 8, sh = std::max(1, std::min(tile_h - 8, (tile_w - 8) * ch / cw));
    // Column is i % 2 and row i / 2; the last tile starts at (441, 316) and ends within the 853 x
    // 603 raster.
    int tx = 4 + (i % 2) * (width - tile_w), ty = 4 + (i / 2) * (height - tile_h);
    qqpiscl(&raster, 0, &sw, &sh, &tx, &ty, &status);
    if (status == 0) caption(std::string(f.label) + ": " + file, tx + 6, ty + sh - 10);
    demo::progress("read_images: " + file + " (" + f.label + ", " + std::to_string(iw) + " x " + std::to_string(ih) +
                   ") cropped and scaled to " + std::to_string(sw) + " x " + std::to_string(sh) + ": status " +
                   std::to_string(status));
    ++drawn;
  }
  // With no picture read, no file is written, but the raster is still closed below.
  if (drawn > 0) {
    const std::string name = demo::path(out, "read_images.png");
    const int dev = -101, order = 0, count = 0;
    qqppng(const_cast<char*>(name.c_str()), &dev, &order, &width, &height, nullptr, &count, &status);
    demo::progress("read_images.png: status " + std::to_string(status));
    if (status == 0) {
      demo::gallery_file("read_images.png", "PNG, GIF, TIFF and BMP files of the gallery read back, cropped to "
                                            "their middle and scaled with bilinear filtering");
    }
  }
  qqvfin();
}

demo::Register piece(60, "read images", read_images);

}  // namespace
