// Helpers of the image reader tests: small encoders that build fixtures
// byte by byte (PNG chunks, LZW in its GIF and TIFF forms, PackBits, TIFF
// directories), a true-colour raster to draw into, and the loaded image as
// plain vectors.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "images/loaded_image.h"
#include "tordll.h"

namespace rt {

using Bytes = std::vector<uint8_t>;
using Reader = int(TORCALL*)(const char*, int*, int, int*, int*, int*, int*, int*);

inline void write_file(const std::string& name, const Bytes& b) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return;
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

inline Bytes read_file(const std::string& name) {
  Bytes b;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return b;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  return b;
}

inline void put16le(Bytes& b, uint32_t v) { b.push_back(v & 255); b.push_back((v >> 8) & 255); }
inline void put32le(Bytes& b, uint32_t v) { put16le(b, v & 0xffff); put16le(b, v >> 16); }
inline void put16be(Bytes& b, uint32_t v) { b.push_back((v >> 8) & 255); b.push_back(v & 255); }
inline void put32be(Bytes& b, uint32_t v) { put16be(b, v >> 16); put16be(b, v & 0xffff); }

// What a reader produced with device code 0.
struct Decoded {
  int status = -99;
  int width = 0, height = 0;
  Bytes rgb, alpha;
  bool background = false;
};

inline Decoded decode(Reader reader, const std::string& name) {
  Decoded d;
  int device = 0, dw = 100000, dh = 100000, x = 0, y = 0;
  reader(name.c_str(), &device, 0, &dw, &dh, &x, &y, &d.status);
  const tor::LoadedImage* im = tor::g_loaded_image;
  if (im) {
    d.width = im->width;
    d.height = im->height;
    const size_t n = static_cast<size_t>(im->width) * im->height;
    d.rgb.assign(im->pixels, im->pixels + n * 3);
    if (im->alpha) d.alpha.assign(im->alpha, im->alpha + n);
    d.background = im->background != 0;
  }
  int minus = -1;
  qqpgrow(nullptr, &minus, &minus, &minus);
  return d;
}

// A true-colour raster of w x h filled with one colour.
inline void raster(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  qqvfin();
  int ww = w, hh = h, status = 0;
  qqvini(-1, 0, &ww, &hh, 1, &status);
  Bytes row(static_cast<size_t>(w) * 3);
  for (int i = 0; i < w; ++i) row[i * 3] = r, row[i * 3 + 1] = g, row[i * 3 + 2] = b;
  for (int y = 0; y < h; ++y) qqvrow(row.data(), 0, y, -w);
}

inline Bytes raster_rgb(int w, int h) {
  Bytes out(static_cast<size_t>(w) * h * 3);
  qqvrdr(out.data(), 0, 0, -w, h);
  return out;
}

// Draws a file into the raster at (x, y) with device limits dw x dh.
inline int draw(Reader reader, const std::string& name, int x, int y, int dw, int dh, int device = 101) {
  int status = -99;
  reader(name.c_str(), &device, 0, &dw, &dh, &x, &y, &status);
  return status;
}

// ---------------------------------------------------------------- PNG

inline void png_chunk(Bytes& out, const char* type, const Bytes& data) {
  put32be(out, static_cast<uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put32be(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

inline Bytes zlib_compress(const Bytes& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(n);
  compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9);
  out.resize(n);
  return out;
}

// A PNG from already filtered image data (filter bytes included).
// `extra` chunks go between IHDR and IDAT.
inline Bytes png_file(int w, int h, int depth, int type, int interlace, const Bytes& filtered,
                      const std::vector<std::pair<std::string, Bytes>>& extra = {}) {
  Bytes out = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  Bytes ihdr;
  put32be(ihdr, w);
  put32be(ihdr, h);
  ihdr.push_back(static_cast<uint8_t>(depth));
  ihdr.push_back(static_cast<uint8_t>(type));
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(static_cast<uint8_t>(interlace));
  png_chunk(out, "IHDR", ihdr);
  for (const auto& [name, data] : extra) png_chunk(out, name.c_str(), data);
  png_chunk(out, "IDAT", zlib_compress(filtered));
  png_chunk(out, "IEND", {});
  return out;
}

// Applies PNG filter `type` to one row against the row above (unit = bytes
// per complete pixel).
inline Bytes png_filter(int type, const Bytes& row, const Bytes& up, int unit) {
  Bytes out = {static_cast<uint8_t>(type)};
  for (size_t i = 0; i < row.size(); ++i) {
    const int a = i >= static_cast<size_t>(unit) ? row[i - unit] : 0;
    const int b = up[i];
    const int c = i >= static_cast<size_t>(unit) ? up[i - unit] : 0;
    int pred = 0;
    switch (type) {
      case 1: pred = a; break;
      case 2: pred = b; break;
      case 3: pred = (a + b) / 2; break;
      case 4: {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        break;
      }
      default: break;
    }
    out.push_back(static_cast<uint8_t>(row[i] - pred));
  }
  return out;
}

// ---------------------------------------------------------------- LZW

// LZW as GIF (least significant bit first, code size grows when the next
// code reaches the limit) or TIFF (most significant bit first, one code
// early). A clear code starts the data; with clear_when_full the encoder
// clears before the table overflows, else (GIF only) it keeps coding with
// 12-bit codes and a full table.
inline Bytes lzw_encode(const Bytes& data, int min_size, bool tiff, bool clear_when_full = true) {
  Bytes out;
  uint32_t acc = 0;
  int nbits = 0;
  int size = min_size + 1;
  const int clear = 1 << min_size, end = clear + 1;
  auto emit = [&](int code) {
    if (tiff) {
      acc = (acc << size) | code;
      nbits += size;
      while (nbits >= 8) {
        out.push_back(static_cast<uint8_t>(acc >> (nbits - 8)));
        nbits -= 8;
      }
    } else {
      acc |= static_cast<uint32_t>(code) << nbits;
      nbits += size;
      while (nbits >= 8) {
        out.push_back(static_cast<uint8_t>(acc & 255));
        acc >>= 8;
        nbits -= 8;
      }
    }
  };
  std::map<std::pair<int, int>, int> table;
  int next = clear + 2;
  // After each code the decoder adds an entry and then widens its codes;
  // the encoder's count before its own addition is the decoder's after.
  auto grow = [&]() {
    const int limit = 1 << size;
    if ((tiff ? next == limit - 1 : next == limit) && size < 12) ++size;
  };
  emit(clear);
  int w = -1;
  for (uint8_t c : data) {
    if (w < 0) {
      w = c;
      continue;
    }
    auto it = table.find({w, c});
    if (it != table.end()) {
      w = it->second;
      continue;
    }
    emit(w);
    grow();
    if (next < 4096) table[{w, c}] = next++;
    const int full = tiff ? 4094 : 4096;
    if (clear_when_full && next >= full) {
      emit(clear);
      table.clear();
      next = clear + 2;
      size = min_size + 1;
    }
    w = c;
  }
  if (w >= 0) {
    emit(w);
    grow();
  }
  emit(end);
  if (nbits > 0) out.push_back(static_cast<uint8_t>(tiff ? acc << (8 - nbits) : acc));
  return out;
}

// ---------------------------------------------------------------- GIF

// A GIF of indices with a global table (or a local one), optional
// graphic control extension and interlacing (rows given in image order).
struct GifPicture {
  int width = 0, height = 0;
  Bytes indices;            // width * height, image row order
  Bytes palette;            // 3 * 2^k entries
  bool local = false;
  bool interlace = false;
  bool control_extension = false;
  int min_code_size = 8;
  bool clear_when_full = true;
};

inline Bytes gif_file(const GifPicture& s) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  put16le(out, s.width);
  put16le(out, s.height);
  int k = 0;
  while ((2u << k) * 3 < s.palette.size()) ++k;
  out.push_back(static_cast<uint8_t>(s.local ? 0 : 0x80 | k));
  out.push_back(0);
  out.push_back(0);
  if (!s.local) out.insert(out.end(), s.palette.begin(), s.palette.end());
  if (s.control_extension) {
    const Bytes gce = {0x21, 0xF9, 4, 0, 0, 0, 0, 0};
    out.insert(out.end(), gce.begin(), gce.end());
  }
  out.push_back(0x2C);
  put16le(out, 0);
  put16le(out, 0);
  put16le(out, s.width);
  put16le(out, s.height);
  out.push_back(static_cast<uint8_t>((s.local ? 0x80 | k : 0) | (s.interlace ? 0x40 : 0)));
  if (s.local) out.insert(out.end(), s.palette.begin(), s.palette.end());
  Bytes stream = s.indices;
  if (s.interlace) {  // rows in the order of the four passes
    stream.clear();
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p) {
      for (int r = start[p]; r < s.height; r += step[p]) {
        stream.insert(stream.end(), s.indices.begin() + r * s.width, s.indices.begin() + (r + 1) * s.width);
      }
    }
  }
  out.push_back(static_cast<uint8_t>(s.min_code_size));
  const Bytes lzw = lzw_encode(stream, s.min_code_size, false, s.clear_when_full);
  for (size_t i = 0; i < lzw.size(); i += 255) {
    const size_t n = std::min<size_t>(255, lzw.size() - i);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), lzw.begin() + i, lzw.begin() + i + n);
  }
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

// ---------------------------------------------------------------- TIFF

inline Bytes packbits_encode(const Bytes& in) {
  Bytes out;
  size_t i = 0;
  while (i < in.size()) {
    size_t run = 1;
    while (i + run < in.size() && run < 128 && in[i + run] == in[i]) ++run;
    if (run >= 3) {
      out.push_back(static_cast<uint8_t>(1 - static_cast<int>(run)));
      out.push_back(in[i]);
      i += run;
      continue;
    }
    size_t lit = 0;
    while (i + lit < in.size() && lit < 128 &&
           !(i + lit + 2 < in.size() && in[i + lit] == in[i + lit + 1] && in[i + lit] == in[i + lit + 2])) {
      ++lit;
    }
    out.push_back(static_cast<uint8_t>(lit - 1));
    out.insert(out.end(), in.begin() + i, in.begin() + i + lit);
    i += lit;
  }
  return out;
}

struct TiffField {
  uint16_t tag, type;
  std::vector<uint32_t> values;
};

// A TIFF file: the given strips (already compressed), then the IFD. The
// StripOffsets and StripByteCounts fields are added here.
inline Bytes tiff_file(bool little, std::vector<TiffField> fields, const std::vector<Bytes>& strips) {
  Bytes out;
  auto p16 = [&](Bytes& b, uint32_t v) { little ? put16le(b, v) : put16be(b, v); };
  auto p32 = [&](Bytes& b, uint32_t v) { little ? put32le(b, v) : put32be(b, v); };
  out.push_back(little ? 'I' : 'M');
  out.push_back(little ? 'I' : 'M');
  p16(out, 42);
  p32(out, 0);  // IFD offset, patched
  TiffField offsets{273, 4, {}}, counts{279, 4, {}};
  for (const Bytes& s : strips) {
    offsets.values.push_back(static_cast<uint32_t>(out.size()));
    counts.values.push_back(static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  fields.push_back(offsets);
  fields.push_back(counts);
  std::sort(fields.begin(), fields.end(), [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
  // Values longer than 4 bytes go before the IFD.
  std::vector<uint32_t> at(fields.size(), 0);
  for (size_t k = 0; k < fields.size(); ++k) {
    const size_t unit = fields[k].type == 3 ? 2 : 4;
    if (fields[k].values.size() * unit > 4) {
      if (out.size() & 1) out.push_back(0);
      at[k] = static_cast<uint32_t>(out.size());
      for (uint32_t v : fields[k].values) unit == 2 ? p16(out, v) : p32(out, v);
    }
  }
  if (out.size() & 1) out.push_back(0);
  const uint32_t ifd = static_cast<uint32_t>(out.size());
  Bytes head;
  p32(head, ifd);
  std::copy(head.begin(), head.end(), out.begin() + 4);
  p16(out, static_cast<uint32_t>(fields.size()));
  for (size_t k = 0; k < fields.size(); ++k) {
    const TiffField& f = fields[k];
    p16(out, f.tag);
    p16(out, f.type);
    p32(out, static_cast<uint32_t>(f.values.size()));
    const size_t unit = f.type == 3 ? 2 : 4;
    if (f.values.size() * unit > 4) {
      p32(out, at[k]);
    } else {
      Bytes v;
      for (uint32_t x : f.values) unit == 2 ? p16(v, x) : p32(v, x);
      while (v.size() < 4) v.push_back(0);
      out.insert(out.end(), v.begin(), v.end());
    }
  }
  p32(out, 0);
  return out;
}

}  // namespace rt
