// What each fuzz target does with one input, shared by the libFuzzer
// programs (fuzz_<name>.cpp) and the regression test that replays the
// inputs they found (tests/fuzz). Every entry writes the bytes to a file in
// the work directory, runs the reader on it the ways a caller would (the
// loaded image and raster devices for the image readers) and returns null,
// or the first promise the reader broke: a status outside those it names, a
// loaded image kept after a failure, counts that disagree between calls.
// Out-of-bounds access and leaks are the sanitizers' part.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "fonts/bdf_font.h"
#include "frame/device_state.h"
#include "images/loaded_image.h"
#include "tordll.h"
#include "widgets/widgets.h"

namespace tor_fuzz {

using Problem = const char*;

// Closing a dialog's window by its frame while the toolkit's close flag is
// on ends the process, as the toolkit's callers expect; the idle policy
// closes the windows of every wait, so the targets keep the flag off.
inline void keep_process() {
  if (tor::widgets::State* s = tor::widgets::existing()) s->close_ends_process = 0;
}

// Where the inputs are written; set once by the program.
inline std::string g_work_dir = ".";

inline void set_work_dir(const std::string& dir) {
  g_work_dir = dir;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(dir) / "fonts", ec);
  // The font directory given to the BDF loader must not be replaced by the
  // installation directory of the environment.
#ifdef _WIN32
  _putenv("TORVEK=");
#else
  unsetenv("TORVEK");
#endif
}

inline std::string work_file(const char* name) { return g_work_dir + "/" + name; }

inline bool write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

inline bool among(int v, std::initializer_list<int> allowed) {
  for (int a : allowed)
    if (v == a) return true;
  return false;
}

// A raster of w x h, true colour or indexed; false when it cannot be made.
inline bool open_raster(bool true_colour, int w, int h) {
  qqvfin();  // a second qqvini would not free the first raster
  int status = 0;
  qqvini(true_colour ? -1 : 1, 1, &w, &h, 1, &status);
  return status == 0;
}

using Reader = int (TORCALL*)(const char*, int*, int, int*, int*, int*, int*, int*);

// After a successful load into memory: rows, a crop, the scaled crop into
// the raster, and that the image is gone afterwards.
inline Problem use_loaded_image(size_t salt) {
  std::vector<unsigned char> row((64 + 8) * 3);
  for (int y : {-1, 0, 1, 7, 100000}) {
    int x = -2, count = 64 + 4;
    qqpgrow(row.data(), &x, &y, &count);
  }
  int x = 1, y = 1, w = 1 + static_cast<int>(salt % 5), h = 1 + static_cast<int>(salt / 5 % 5), status = 99;
  const int failed = qqpiwin(&x, &y, &w, &h, &status);
  if (!among(status, {0, -3}) || (status == 0) != (failed == 0)) return "qqpiwin status";
  if (!open_raster(true, 32, 24)) return nullptr;
  int device = 101, nw = 1 + static_cast<int>(salt % 9), nh = 1 + static_cast<int>(salt / 9 % 7);
  int px = -1, py = 3;
  qqpiscl(&device, 0, &nw, &nh, &px, &py, &status);
  if (!among(status, {0, -2})) return "qqpiscl status";
  if (tor::g_loaded_image) return "loaded image kept after scaling";
  return nullptr;
}

// One image reader over the input: into memory, then into a true-colour
// raster at an offset, then into an indexed raster whose device size the
// caller gives larger than the raster.
inline Problem read_image(Reader reader, const char* file, const uint8_t* data, size_t size,
                          std::initializer_list<int> statuses) {
  const std::string path = work_file(file);
  if (!write_file(path, data, size)) return nullptr;
  int device = 0, dw = 64, dh = 48, x = 0, y = 0, status = 99;
  int minus_one = -1;
  reader(path.c_str(), &device, 0, &dw, &dh, &x, &y, &status);
  if (!among(status, statuses)) return "status (loaded image)";
  // The loaded image stays exactly when the read succeeded.
  const bool present = tor::g_loaded_image != nullptr;
  if (present != (status == 0)) return status == 0 ? "no loaded image after success" : "loaded image kept after failure";
  if (status == 0) {
    if (Problem p = use_loaded_image(size)) return p;
  }
  unsigned char dummy[3];
  qqpgrow(dummy, &x, &y, &minus_one);

  if (open_raster(true, 40, 30)) {
    device = 101, dw = 40, dh = 30, x = -3, y = 2;
    reader(path.c_str(), &device, 0, &dw, &dh, &x, &y, &status);
    if (!among(status, statuses)) return "status (true-colour raster)";
  }
  if (open_raster(false, 40, 30)) {
    device = 150, dw = 100, dh = 100, x = 5, y = -4;
    reader(path.c_str(), &device, 0, &dw, &dh, &x, &y, &status);
    if (!among(status, statuses)) return "status (indexed raster)";
  }
  qqvfin();
  return nullptr;
}

inline Problem run_bmp(const uint8_t* data, size_t size) {
  return read_image(qqpibmp, "input.bmp", data, size, {0, -2, -3});
}

inline Problem run_png(const uint8_t* data, size_t size) {
  return read_image(qqpipng, "input.png", data, size, {0, -2, -3, -4, -5, -6});
}

inline Problem run_gif(const uint8_t* data, size_t size) {
  return read_image(qqpigif, "input.gif", data, size, {0, -2, -3});
}

inline Problem run_tif(const uint8_t* data, size_t size) {
  return read_image(qqpitif, "input.tif", data, size, {0, -2, -3, -5, -11, -12});
}

// The five-sample reader in every mode: the size asked for with capacity
// 0, then into an array of exactly that size, then one unit short.
inline Problem run_ltif(const uint8_t* data, size_t size) {
  const std::string path = work_file("input5.tif");
  if (!write_file(path, data, size)) return nullptr;
  for (int mode : {-1, 0, 1, 3, 5, 6}) {
    int capacity = 0, status = 99;
    qqpltif(path.c_str(), nullptr, &capacity, &mode, &status);
    if (status < 0 && !among(status, {-2, -3, -11, -12})) return "status (size)";
    if (mode == 6 && status >= 0) return "mode 6 accepted";
    if (status <= 0 || status > (1 << 20)) continue;
    const int need = status;
    std::vector<unsigned short> array(static_cast<size_t>(need));
    capacity = need;
    qqpltif(path.c_str(), array.data(), &capacity, &mode, &status);
    if (status != need && status != -3) return "status (read)";
    capacity = need - 1;
    if (capacity > 0) {
      std::vector<unsigned short> shorter(static_cast<size_t>(capacity));
      qqpltif(path.c_str(), shorter.data(), &capacity, &mode, &status);
      if (status != -12) return "capacity one short not refused";
    }
  }
  return nullptr;
}

// The snapshot loader into true-colour and indexed rasters of two sizes
// (40 x 30 is the size the seed files are made for, so that the whole
// picture and same-depth cases are reached).
inline Problem run_snapshot(const uint8_t* data, size_t size) {
  const std::string path = work_file("input.bmp");
  if (!write_file(path, data, size)) return nullptr;
  for (bool tc : {true, false}) {
    for (int w : {40, 17}) {
      if (!open_raster(tc, w, w == 40 ? 30 : 9)) continue;
      int status = 99;
      qqvfil(path.c_str(), 1, &status);
      if (!among(status, {0, 2, 3})) return "qqvfil status";
    }
  }
  qqvfin();
  return nullptr;
}

// qqwfil loading into a window of the window device (the host's display),
// the input as the whole picture (mode 1). The window is opened once and
// stays open between inputs.
inline Problem run_wsnapshot(const uint8_t* data, size_t size) {
  const std::string path = work_file("input.snap");
  if (!write_file(path, data, size)) return nullptr;
  static bool opened = false;
  if (!opened) {
    opened = true;
    int page_w = 3000, page_h = 2100, size_mode = 1, x = 0, y = 0, w = 37, h = 23, depth = 0, client_w = 0;
    int buffer = 0, options = 0;
    char resolution = 0;
    qqwini(74, &page_w, &page_h, &size_mode, &x, &y, &w, &h, &depth, &resolution, &client_w, &buffer, &options);
  }
  int status = 99;
  qqwfil(path.c_str(), 1, &status);
  if (!among(status, {0, 1, 2, 3, 4})) return "qqwfil status";
  return nullptr;
}


// BDF: the input is the font file of one slot (family 3, size 12, so
// "helve12"), loaded afresh for each input, its widths returned, and
// characters drawn on both kinds of raster at several angles.
inline Problem run_bdf(const uint8_t* data, size_t size) {
  const std::string path = work_file("fonts/helve12.bdf");
  if (!write_file(path, data, size)) return nullptr;
  constexpr int kSlot = 9;
  if (tor::DeviceState* d = tor::g_device; d && d->bdf_loaded[kSlot]) {
    // Fonts stay cached for the process; the next input needs the slot free.
    tor::free_bdf_font(d->bdf_cache[kSlot]);
    d->bdf_cache[kSlot] = nullptr;
    d->bdf_loaded[kSlot] = 0;
    d->bdf_current = nullptr;
  }
  int flag = 1, family = 3, font_size = 12, status = 99;
  std::vector<int> widths(233);
  qqbdf1n(g_work_dir.c_str(), &flag, &family, &font_size, widths.data(), &status);
  if (!among(status, {0, 2})) return "qqbdf1n status";
  if (status != 0) return nullptr;
  for (bool tc : {true, false}) {
    if (!open_raster(tc, 48, 40)) continue;
    int device = 101, x = 10, y = 30;
    int angle = 0;
    for (int code = 32; code <= 264; code += code < 127 ? 1 : 7) qqbdf2(&code, &x, &y, &angle, &device, 0);
    for (int a : {90, -37, 180, 1000000000, INT32_MIN}) {
      angle = a;
      for (int code : {65, 103, 127, 300}) qqbdf2(&code, &x, &y, &angle, &device, 0);
    }
  }
  qqvfin();
  return nullptr;
}

// The character codes that the input's own cmap (platform 3, encoding 1,
// format 4) maps, read here with bounds of its own; at most `limit`.
inline std::vector<int> cmap_codes(const uint8_t* data, size_t size, size_t limit) {
  auto u16 = [&](uint64_t at) -> int64_t { return at + 2 <= size ? (data[at] << 8) | data[at + 1] : -1; };
  auto u32 = [&](uint64_t at) -> int64_t {
    return at + 4 <= size ? (int64_t(data[at]) << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) | data[at + 3] : -1;
  };
  std::vector<int> codes;
  const int64_t tables = u16(4);
  for (int64_t i = 0; i < tables && 12 + 16 * uint64_t(i) + 16 <= size; ++i) {
    const uint64_t r = 12 + 16 * uint64_t(i);
    if (std::memcmp(data + r, "cmap", 4) != 0) continue;
    const int64_t off = u32(r + 8);
    const int64_t n = u16(off + 2);
    if (off < 0 || n < 0) break;
    int64_t sub = -1;
    for (int64_t k = 0; k < n && sub < 0; ++k) {
      const uint64_t e = off + 4 + 8 * k;
      if (u16(e) == 3 && u16(e + 2) == 1 && u32(e + 4) >= 0) sub = off + u32(e + 4);
    }
    if (sub < 0 || u16(sub) != 4) break;
    const int64_t seg = u16(sub + 6) / 2;
    for (int64_t s = 0; s < seg; ++s) {
      const int64_t end = u16(sub + 14 + 2 * s), start = u16(sub + 16 + 2 * seg + 2 * s);
      if (start < 0 || end < 0) break;
      for (int64_t c = start; c <= end; ++c) {
        if (codes.size() >= limit) return codes;
        codes.push_back(static_cast<int>(c));
      }
    }
    break;
  }
  return codes;
}

// One outline: a counting call, then arrays of exactly the counted size
// (the same counts, contour counts adding up to the points, finite
// coordinates), then one point and one contour too few (status 6).
inline Problem outline(int code, bool identity) {
  int np = -1, nc = -1, status = identity;
  qqttf2(code, nullptr, nullptr, 0, &np, nullptr, 0, &nc, 100, &status);
  if (!among(status, {0, 2, 3, 7, 8})) return "qqttf2 status (counting)";
  if (status != 0 || np == 0) return nullptr;
  if (np < 0 || nc < 0) return "negative counts";
  if (np > 200000 || nc > 20000) return nullptr;
  std::vector<float> xs(static_cast<size_t>(np)), ys(static_cast<size_t>(np));
  std::vector<int> counts(static_cast<size_t>(nc) + 1);
  int np2 = -1, nc2 = -1;
  status = identity;
  qqttf2(code, xs.data(), ys.data(), np, &np2, counts.data(), nc, &nc2, 100, &status);
  if (status != 0 || np2 != np || nc2 != nc) return "storing call disagrees with the counting call";
  int64_t sum = 0;
  for (int i = 0; i < nc; ++i) sum += counts[static_cast<size_t>(i)];
  if (sum != np) return "contour counts do not add up to the points";
  for (int i = 0; i < np; ++i)
    if (!std::isfinite(xs[static_cast<size_t>(i)]) || !std::isfinite(ys[static_cast<size_t>(i)])) return "coordinate not finite";
  if (np > 1) {
    std::vector<float> sx(static_cast<size_t>(np) - 1), sy(static_cast<size_t>(np) - 1);
    status = identity;
    qqttf2(code, sx.data(), sy.data(), np - 1, &np2, counts.data(), nc, &nc2, 100, &status);
    if (status != 6 || np2 != 0) return "point capacity exceeded without status 6";
  }
  if (nc > 1) {
    std::vector<int> fewer(static_cast<size_t>(nc) - 1);
    status = identity;
    qqttf2(code, xs.data(), ys.data(), np, &np2, fewer.data(), nc - 1, &nc2, 100, &status);
    if (status != 6) return "contour capacity exceeded without status 6";
  }
  return nullptr;
}

// TrueType: the font is loaded; then the outline of every character code
// the font's own cmap names (bounded), and of the library's codes 32 to 264.
inline Problem run_ttf(const uint8_t* data, size_t size) {
  const std::string path = work_file("input.ttf");
  if (!write_file(path, data, size)) return nullptr;
  int status = 99;
  qqttf1(path.c_str(), 1, &status);
  Problem problem = nullptr;
  if (!among(status, {0, 2, 3, 4, 5, 11, 12, 13, 14, 15, 23, 24})) problem = "qqttf1 status";
  if (!problem && status != 0) {
    // A font that did not load has no glyph in range.
    int np = 0, nc = 0, s = 0;
    qqttf2(65, nullptr, nullptr, 0, &np, nullptr, 0, &nc, 100, &s);
    if (s != 8) problem = "outline from a font that did not load";
  }
  if (!problem && status == 0) {
    for (int code : cmap_codes(data, size, 1024))
      if ((problem = outline(code, true))) break;
    for (int code = 32; code <= 264 && !problem; ++code) problem = outline(code, false);
  }
  qqttf3();
  return problem;
}

// FITS: the input is read with every routine (open, keywords in each mode,
// strings, the data array of each unit): statuses stay among those named
// and a data size the reader gives can be read.
inline Problem fits_query(const char* key) {
  for (int mode : {1, 2, 3}) {
    int iv = 0, status = 0;
    float fv = 0;
    qqfits3(key, &iv, &fv, &mode, &status);
    if (status > 0 || status < -2) return "qqfits3 status";
    if (mode == 3 && status == 0 && (iv < 0 || iv > 9)) return "qqfits3 type code";
  }
  for (int size : {1, 9, 400}) {
    std::vector<char> text(static_cast<size_t>(size));
    int status = 0;
    qqfits5(key, text.data(), &size, &status);
    if (!among(status, {0, -1, -2, -4})) return "qqfits5 status";
    if ((status == 0 || status == -4) && std::strlen(text.data()) >= text.size()) return "qqfits5 text not ended";
  }
  return nullptr;
}

inline Problem fits_data() {
  int size = 0, status = 0;
  qqfits4(nullptr, &size, &status);
  if (status < -2) return "qqfits4 status (size)";
  if (status < 0) return nullptr;
  const int want = status;
  std::vector<unsigned char> buf(static_cast<size_t>(want) + 1);
  size = static_cast<int>(buf.size());
  qqfits4(buf.data(), &size, &status);
  if (status != want) return "qqfits4 read a size other than it gave";
  return nullptr;
}

inline Problem run_fits_open(const uint8_t* data, size_t size) {
  int status = 0;
  qqfits1(work_file("input.fits").c_str(), &status);
  if (status != 0 && !(status <= -3 && status >= -5)) return "qqfits1 status";
  if (Problem p = fits_data()) return p;
  for (const char* key : {"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "OBJECT", "EXPTIME", "LONGSTR", "CPLX"})
    if (Problem p = fits_query(key)) return p;
  // A keyword the input chooses: the first eight bytes of its second card.
  if (size >= 88) {
    char key[9];
    std::memcpy(key, data + 80, 8);
    key[8] = '\0';
    if (Problem p = fits_query(key)) return p;
  }
  for (int unit = 1; unit <= 4; ++unit) {
    qqfits6(&unit, &status);
    if (status < -5 || status > 3) return "qqfits6 status";
    if (Problem p = fits_data()) return p;
  }
  return nullptr;
}

inline Problem run_fits(const uint8_t* data, size_t size) {
  if (!write_file(work_file("input.fits"), data, size)) return nullptr;
  Problem p = run_fits_open(data, size);
  int status = 0;
  qqfits2(&status);
  if (!p && status != 0) p = "qqfits2 status";
  return p;
}

}  // namespace tor_fuzz
