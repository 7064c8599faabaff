// Shared pieces of the image writer tests: a raster with a known picture,
// file bytes, little/big-endian fields, and (Linux) the independent tools
// that decode what the writers wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tordll.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace writers_test {

using Bytes = std::vector<uint8_t>;

inline Bytes read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool file_exists(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

inline uint32_t le16(const Bytes& b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }
inline uint32_t le32(const Bytes& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
inline uint32_t be32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b.at(at)) << 24 | b.at(at + 1) << 16 | b.at(at + 2) << 8 | b.at(at + 3);
}

// A raster of w × h pixels (true colour or indexed) with the 256-entry
// colour table `table` (red × 65536 + green × 256 + blue) and its pixels
// set row by row: RGB triples for true colour, indices otherwise. There is
// one raster device: a new Raster replaces the one before it.
struct Raster {
  int width, height;
  bool true_colour;
  std::vector<int32_t> table;

  Raster(int w, int h, bool rgb) : width(w), height(h), true_colour(rgb), table(256) {
    qqvfin();
    int status = 0;
    qqvini(rgb ? -1 : 1, 1, &width, &height, 1, &status);
    EXPECT_EQ(status, 0);
    for (int i = 0; i < 256; ++i) table[i] = (i * 7 % 256) << 16 | (255 - i) << 8 | (i * 13 % 256);
    qqvvlt(1, table.data());
  }
  ~Raster() { qqvfin(); }

  void set_pixels(const Bytes& pixels) {
    const int bpp = true_colour ? 3 : 1;
    for (int y = 0; y < height; ++y)
      qqvrow(const_cast<uint8_t*>(pixels.data()) + static_cast<size_t>(y) * width * bpp, 0, y,
             true_colour ? -width : width);
  }
  // The picture as the writers fetch it.
  Bytes rgb(int x, int y, int w, int h) const {
    Bytes out(static_cast<size_t>(w) * h * 3);
    qqvrdr(out.data(), x, y, -w, h);
    return out;
  }
  Bytes indices(int x, int y, int w, int h) const {
    Bytes out(static_cast<size_t>(w) * h);
    qqvrdr(out.data(), x, y, w, h);
    return out;
  }
  // The height argument that tells the writers what the device holds.
  int height_arg() const { return true_colour ? -height : height; }
};

// A picture with many colours: smooth gradients and a few sharp bands.
inline Bytes gradient_rgb(int w, int h) {
  Bytes p(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 3];
      q[0] = static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
      q[1] = static_cast<uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
      q[2] = static_cast<uint8_t>((x / 7 + y / 5) % 2 ? 200 : (x * y) % 256);
    }
  return p;
}

inline Bytes pattern_indices(int w, int h) {
  Bytes p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((x * 3 + y * 11) % 256);
  return p;
}

// Colours of indices through a colour table.
inline Bytes through_table(const Bytes& indices, const std::vector<int32_t>& table) {
  Bytes out;
  for (uint8_t i : indices) {
    out.push_back(static_cast<uint8_t>(table[i] >> 16));
    out.push_back(static_cast<uint8_t>(table[i] >> 8));
    out.push_back(static_cast<uint8_t>(table[i]));
  }
  return out;
}

inline std::string hex(const Bytes& b) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (uint8_t v : b) s += d[v >> 4], s += d[v & 15];
  return s;
}

#ifndef _WIN32
// Runs a command; its standard output and exit status.
inline int run(const std::string& command, std::string* output) {
  output->clear();
  std::FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
  const int rc = pclose(p);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline bool have_program(const std::string& name) {
  std::string out;
  return run("command -v " + name, &out) == 0 && !out.empty();
}

inline std::string python() {
  const char* py = std::getenv("TOR_PYTHON");
  if (!py || !*py) return "";
  std::string out;
  if (run(std::string(py) + " -c 'import PIL'", &out) != 0) return "";
  return py;
}

// What PIL decodes from an image file: its mode, size, the pixels in RGB
// and, for palette images, the index bytes.
struct Decoded {
  std::string mode;
  int width = 0, height = 0;
  std::string rgb, indices;  // hexadecimal
};

inline bool pil_decode(const std::string& file, Decoded* d, std::string* error) {
  const std::string py = python();
  if (py.empty()) {
    *error = "Python with PIL not found";
    return false;
  }
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1]); im.load()\n"
      "print(im.mode, im.size[0], im.size[1])\n"
      "print(im.convert('RGB').tobytes().hex())\n"
      "print(im.tobytes().hex() if im.mode == 'P' else '-')\n";
  {
    std::ofstream s("pil_decode.py");
    s << script;
  }
  std::string out;
  if (run(py + " pil_decode.py '" + file + "'", &out) != 0) {
    *error = "PIL failed: " + out;
    return false;
  }
  char mode[16] = "";
  if (std::sscanf(out.c_str(), "%15s %d %d", mode, &d->width, &d->height) != 3) {
    *error = "unexpected PIL output: " + out.substr(0, 200);
    return false;
  }
  d->mode = mode;
  const size_t l1 = out.find('\n'), l2 = out.find('\n', l1 + 1), l3 = out.find('\n', l2 + 1);
  d->rgb = out.substr(l1 + 1, l2 - l1 - 1);
  d->indices = out.substr(l2 + 1, l3 - l2 - 1);
  return true;
}
#endif

}  // namespace writers_test
