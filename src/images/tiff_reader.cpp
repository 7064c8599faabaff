// Baseline TIFF reader: the first image of the file, bilevel, grey, RGB or
// palette, uncompressed, LZW or PackBits, in strips, with the horizontal
// predictor, in either byte order. Also the IFD reading shared with the
// five-sample reader.
#include "images/tiff_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "images/loaded_image.h"
#include "tordll.h"

namespace tor {

TiffImage::~TiffImage() {
  std::free(offsets);
  std::free(byte_counts);
}

namespace {

struct Entry {
  uint16_t tag, type;
  uint32_t count;
  const uint8_t* field;  // the 4-byte value or offset
};

int type_size(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 13: return 4;
    default: return 0;   // rationals and wider types are not values we read
  }
}

// Reads `n` values of the entry from index `first` into `out`; false when
// they lie outside the file or the type is not an integer one.
bool read_values(TiffImage& t, const Entry& e, int64_t first, int64_t n, uint32_t* out) {
  const int size = type_size(e.type);
  if (size == 0 || first + n > e.count) return false;
  const int64_t bytes = static_cast<int64_t>(e.count) * size;
  const uint8_t* src = e.field;
  uint8_t* block = nullptr;
  if (bytes > 4) {
    const int64_t at = t.u32(e.field) + first * size;
    if (at + n * size > t.in.size || !t.in.seek(at)) return false;
    block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n * size) + 1));
    if (!block || t.in.read(block, n * size) < n * size) {
      std::free(block);
      return false;
    }
    src = block;
  } else {
    src += first * size;
  }
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t* p = src + i * size;
    out[i] = size == 1 ? p[0] : size == 2 ? t.u16(p) : t.u32(p);
  }
  std::free(block);
  return true;
}

// The tags read as one integer.
struct ScalarTag {
  uint16_t tag;
  int64_t TiffImage::*field;
};
constexpr ScalarTag kScalarTags[] = {
    {256, &TiffImage::width},       {257, &TiffImage::height},
    {258, &TiffImage::bits},        {259, &TiffImage::compression},
    {262, &TiffImage::photometric}, {277, &TiffImage::samples},
    {278, &TiffImage::rows_per_strip}, {284, &TiffImage::planar},
    {317, &TiffImage::predictor},
};

// A strip table (offsets or byte counts): its values, never more than the
// file could hold.
int read_strip_table(TiffImage& t, const Entry& e, uint32_t** out, int64_t* count) {
  const int size = type_size(e.type);
  if (size == 0 || static_cast<int64_t>(e.count) * size > t.in.size) return kReadFormat;
  std::free(*out);
  *out = static_cast<uint32_t*>(std::malloc((static_cast<size_t>(e.count) + 1) * sizeof(uint32_t)));
  if (!*out) return kReadNoMemory;
  if (e.count > 0 && !read_values(t, e, 0, e.count, *out)) return kReadFormat;
  *count = e.count;
  return kReadOk;
}

int read_colour_map(TiffImage& t, const Entry& e) {
  const int64_t per_plane = e.count / 3;
  const int64_t keep = std::min<int64_t>(per_plane, 256);
  uint32_t values[256];
  for (int plane = 0; plane < 3; ++plane) {
    if (keep > 0 && !read_values(t, e, plane * per_plane, keep, values)) return kReadFormat;
    for (int64_t i = 0; i < keep; ++i) t.colour_map[i * 3 + plane] = static_cast<uint8_t>(values[i] >> 8);
  }
  t.colour_count = static_cast<int32_t>(keep);
  return kReadOk;
}

}  // namespace

int read_tiff_directory(TiffImage& t, bool strict) {
  uint8_t h[8];
  if (t.in.read(h, 8) < 8) return kReadFormat;
  if (strict && !((h[0] == 'I' && h[1] == 'I') || (h[0] == 'M' && h[1] == 'M'))) return kReadFormat;
  t.little = h[0] == 'I';
  if (!t.in.seek(t.u32(h + 4))) return kReadFormat;
  uint8_t n2[2];
  if (t.in.read(n2, 2) < 2) return kReadFormat;
  const int64_t entries = t.u16(n2);
  const int64_t bytes = entries * 12;
  auto* ifd = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes) + 1));
  if (!ifd) return kReadNoMemory;
  if (t.in.read(ifd, bytes) < bytes) {
    std::free(ifd);
    return kReadFormat;
  }
  int status = kReadOk;
  for (int64_t k = 0; k < entries && status == kReadOk; ++k) {
    const uint8_t* p = ifd + k * 12;
    const Entry e{t.u16(p), t.u16(p + 2), t.u32(p + 4), p + 8};
    if (e.tag == 273) {
      status = read_strip_table(t, e, &t.offsets, &t.strip_count);
    } else if (e.tag == 279) {
      status = read_strip_table(t, e, &t.byte_counts, &t.byte_count_count);
    } else if (e.tag == 320) {
      status = read_colour_map(t, e);
    } else if (e.tag >= 322 && e.tag <= 325) {
      t.tiled = true;
    } else {
      for (const ScalarTag& s : kScalarTags) {
        uint32_t v = 0;
        if (s.tag == e.tag && e.count > 0) {
          if (!read_values(t, e, 0, 1, &v)) status = kReadFormat;
          t.*s.field = v;
        }
      }
    }
  }
  std::free(ifd);
  if (status != kReadOk) return status;
  if (t.byte_count_count == 0 && t.strip_count == 1 && t.compression == 1) {
    // The sizes are any 32-bit values from the file: saturate instead of
    // overflowing, a count past the file is cut to it later anyway.
    const uint64_t per_pixel = uint64_t(uint32_t(t.bits)) * (t.photometric == 2 ? 3 : 1);
    uint64_t bits = 0;
    int64_t count = UINT32_MAX;
    if (!__builtin_mul_overflow(uint64_t(uint32_t(t.width)), uint64_t(uint32_t(t.height)), &bits) &&
        !__builtin_mul_overflow(bits, per_pixel, &bits) && bits / 8 < UINT32_MAX)
      count = int64_t((bits + 7) / 8);
    std::free(t.byte_counts);
    t.byte_counts = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t)));
    if (!t.byte_counts) return kReadNoMemory;
    t.byte_counts[0] = static_cast<uint32_t>(std::min<int64_t>(count, UINT32_MAX));
    t.byte_count_count = 1;
  }
  if (t.rows_per_strip <= 0 || t.rows_per_strip > t.height) t.rows_per_strip = t.height;
  return kReadOk;
}

namespace {

constexpr int kBadColourIndex = -5;

// Decoded strips larger than this are refused (status -2).
constexpr int64_t kMaxStripBytes = int64_t{1} << 30;

struct TiffReader {
  TiffImage t;
  ReaderTarget to;
  int64_t row_bytes = 0;
  int64_t samples = 1;              // per pixel as decoded: 3 for RGB
  uint8_t* strip = nullptr;         // file data of one strip, padded
  uint8_t* decoded = nullptr;
  int64_t decoded_size = 0;
  uint8_t* rgb = nullptr;
  uint8_t* scratch = nullptr;
  bool bad_index = false;
  bool loaded = false;
  // LZW table: where each string stands in the decoded strip
  int64_t start[4096] = {};
  uint16_t length[4096] = {};

  ~TiffReader() {
    std::free(strip);
    std::free(decoded);
    std::free(rgb);
    std::free(scratch);
  }

  int64_t lzw(const uint8_t* in, int64_t n, int* status);
  int64_t packbits(const uint8_t* in, int64_t n, int* status);
  void convert(const uint8_t* src);
  int check();
  int read();
};

// TIFF LZW: codes most significant bit first, the code size growing one
// code early. Returns the bytes produced; *status -12 on corrupt data.
// Every table string already stands in the output: an entry is the string
// of the code before it followed by one byte, so it starts where that code
// was written, and decoding a code is a copy from earlier output.
int64_t TiffReader::lzw(const uint8_t* in, int64_t n, int* status) {
  uint8_t* out = decoded;
  const int64_t cap = decoded_size;
  int64_t produced = 0, bit = 0, last_at = 0;
  const int64_t bits_in = n * 8;
  int size = 9, limit = 512, next = 258, old = -1;
  for (;;) {
    if (bit + size > bits_in) break;  // data used up without an end code
    const int64_t b = bit >> 3;
    const uint32_t v = (in[b] << 16) | (in[b + 1] << 8) | in[b + 2];
    const int code = static_cast<int>((v >> (24 - (bit & 7) - size)) & ((1u << size) - 1));
    bit += size;
    if (code == 257) break;
    if (code == 256) {
      size = 9;
      limit = 512;
      next = 258;
      old = -1;
      continue;
    }
    if (old < 0 && code > 255) {  // the code after a clear stands for itself
      *status = kTiffCorrupt;
      break;
    }
    if (old >= 0) {
      if (code > next || next >= 4096) {
        *status = kTiffCorrupt;
        break;
      }
      start[next] = last_at;
      length[next] = static_cast<uint16_t>((old < 256 ? 1 : length[old]) + 1);
      ++next;
      if (next == limit - 1 && size < 12) {
        ++size;
        limit <<= 1;
      }
    }
    last_at = produced;
    if (code < 256) {
      if (produced >= cap) {
        *status = kTiffCorrupt;
        break;
      }
      out[produced++] = static_cast<uint8_t>(code);
    } else {
      // The entry just made (code == next - 1 after a code not yet in
      // the table) ends with its own first byte, not yet written.
      const int64_t len = length[code];
      const int64_t from = start[code];
      const int64_t fit = std::min(len, cap - produced);
      const int64_t ready = std::min(fit, produced - from);
      std::memcpy(out + produced, out + from, static_cast<size_t>(ready));
      for (int64_t i = ready; i < fit; ++i) out[produced + i] = out[from + i];
      produced += fit;
      if (fit < len) {
        *status = kTiffCorrupt;
        break;
      }
    }
    old = code;
  }
  return produced;
}

int64_t TiffReader::packbits(const uint8_t* in, int64_t n, int* status) {
  uint8_t* out = decoded;
  const int64_t cap = decoded_size;
  int64_t i = 0, produced = 0;
  while (i < n && produced < cap) {
    const int c = static_cast<int8_t>(in[i++]);
    if (c >= 0) {
      const int64_t run = c + 1;
      if (i + run > n || produced + run > cap) {
        *status = kTiffCorrupt;
        break;
      }
      std::memcpy(out + produced, in + i, static_cast<size_t>(run));
      i += run;
      produced += run;
    } else if (c != -128) {
      const int64_t run = 1 - c;
      if (i >= n || produced + run > cap) {
        *status = kTiffCorrupt;
        break;
      }
      std::memset(out + produced, in[i++], static_cast<size_t>(run));
      produced += run;
    }
  }
  return produced;
}

// One row of the image's samples to RGB.
void TiffReader::convert(const uint8_t* src) {
  const int64_t w = t.width;
  const int d = static_cast<int>(t.bits);
  uint8_t* out = rgb;
  if (t.photometric == 3) {
    const int mask = (1 << d) - 1;
    for (int64_t k = 0; k < w; ++k) {
      const int64_t bit = k * d;
      int v = (src[bit >> 3] >> (8 - d - (bit & 7))) & mask;
      if (v >= t.colour_count) {
        bad_index = true;
        v = 0;
      }
      std::memcpy(out + k * 3, t.colour_map + v * 3, 3);
    }
    return;
  }
  const int64_t n = w * samples;  // samples in the row
  // White is zero: every grey value is inverted.
  const uint8_t flip = t.photometric == 0 ? 255 : 0;
  uint8_t* dst = out;
  auto put = [&](int64_t i, uint8_t v) {
    if (samples == 3) {
      dst[i] = v;
    } else {
      dst[i * 3] = dst[i * 3 + 1] = dst[i * 3 + 2] = static_cast<uint8_t>(v ^ flip);
    }
  };
  if (d < 8) {
    const int mask = (1 << d) - 1;
    const int scale = d == 1 ? 255 : d == 2 ? 85 : 17;
    for (int64_t i = 0; i < n; ++i) {
      const int64_t bit = i * d;
      put(i, static_cast<uint8_t>(((src[bit >> 3] >> (8 - d - (bit & 7))) & mask) * scale));
    }
    return;
  }
  if (d == 8 && samples == 3) {
    std::memcpy(out, src, static_cast<size_t>(n));
    return;
  }
  const int bytes = d / 8;
  const int high = t.little ? bytes - 1 : 0;  // the most significant byte of a sample
  for (int64_t i = 0; i < n; ++i) put(i, src[i * bytes + high]);
}

int TiffReader::check() {
  if (t.compression != 1 && t.compression != 5 && t.compression != 32773) return kTiffUnsupported;
  if (t.planar == 2 || t.samples >= 4) return kTiffUnsupported;
  if (t.strip_count == 0) return t.tiled ? kTiffUnsupported : kReadFormat;
  if (t.byte_count_count < t.strip_count) return kReadFormat;
  if (int s = check_image_size(t.width, t.height); s != kReadOk) return s;
  if (t.photometric < 0) t.photometric = t.colour_count > 0 ? 3 : t.samples == 3 ? 2 : 1;
  const int64_t d = t.bits;
  switch (t.photometric) {
    case 0: case 1:
      if (t.samples != 1 || !(d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 24 || d == 32)) {
        return kTiffUnsupported;
      }
      break;
    case 2:
      if (t.samples != 3 || !(d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 24 || d == 32)) {
        return kTiffUnsupported;
      }
      break;
    case 3:
      if (t.samples != 1 || !(d == 1 || d == 2 || d == 4 || d == 8)) return kTiffUnsupported;
      break;
    default:
      return kTiffUnsupported;
  }
  if (t.predictor != 1 && (t.predictor != 2 || d != 8)) return kTiffUnsupported;
  return kReadOk;
}

int TiffReader::read() {
  if (int s = read_tiff_directory(t, false); s != kReadOk) return s;
  if (t.photometric == 3 && t.bits > 8) return kTiffUnsupported;
  if (int s = check(); s != kReadOk) return s;
  const int32_t width = static_cast<int32_t>(t.width), height = static_cast<int32_t>(t.height);
  samples = t.photometric == 2 ? 3 : 1;
  row_bytes = (t.width * t.bits * samples + 7) / 8;

  // Byte counts are cut at the end of the file; the strip buffer is no
  // larger than the file.
  int64_t largest = 0;
  for (int64_t s = 0; s < t.strip_count; ++s) {
    const int64_t room = std::max<int64_t>(0, t.in.size - t.offsets[s]);
    largest = std::max<int64_t>(largest, std::min<int64_t>(t.byte_counts[s], room));
  }
  strip = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(largest) + 4, 1));
  rgb = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * 3));
  scratch = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * 3));
  if (!strip || !rgb || !scratch) return kReadNoMemory;
  if (to.device == 0) {
    if (load_image(width, height, false, to.device_width, to.device_height, 0) != kReadOk) {
      return kReadNoMemory;
    }
    loaded = true;
  }
  if (t.compression != 1) {
    decoded_size = row_bytes * t.rows_per_strip;
    if (decoded_size > kMaxStripBytes) return kReadNoMemory;
    decoded = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(decoded_size)));
    if (!decoded) return kReadNoMemory;
  }

  int status = kReadOk;
  bool cut_off = false;
  const int64_t pixel_step = samples == 3 && t.planar == 1 ? 3 : 1;
  for (int64_t s = 0; s < t.strip_count && status == kReadOk; ++s) {
    const int64_t first_row = s * t.rows_per_strip;
    if (first_row >= t.height) break;
    if (t.offsets[s] >= t.in.size || !t.in.seek(t.offsets[s])) {
      status = kReadFormat;  // strip outside the file
      break;
    }
    const int64_t want = t.byte_counts[s];
    const int64_t got = t.in.read(strip, std::min<int64_t>(want, largest));
    if (got < want) cut_off = true;
    std::memset(strip + got, 0, 4);
    uint8_t* data = strip;
    int64_t n = got;
    if (t.compression == 5) {
      n = lzw(strip, got, &status);
      data = decoded;
    } else if (t.compression == 32773) {
      n = packbits(strip, got, &status);
      data = decoded;
    }
    const int64_t rows = std::min<int64_t>({t.rows_per_strip, n / row_bytes, t.height - first_row});
    for (int64_t k = 0; k < rows; ++k) {
      uint8_t* line = data + k * row_bytes;
      if (t.predictor == 2) {
        for (int64_t i = pixel_step; i < row_bytes; ++i) {
          line[i] = static_cast<uint8_t>(line[i] + line[i - pixel_step]);
        }
      }
      convert(line);
      sink_row(to, rgb, nullptr, scratch, to.x, static_cast<int32_t>(to.y + first_row + k), width);
    }
  }
  if (status == kReadOk && cut_off) status = kReadFormat;
  if (status == kReadOk && bad_index) status = kBadColourIndex;
  return status;
}

}  // namespace
}  // namespace tor

TORAPI int TORCALL qqpitif(const char* name, int* device, int, int* device_width, int* device_height,
                           int* x, int* y, int* status) {
  auto* r = new (std::nothrow) tor::TiffReader;
  if (!r) {
    *status = tor::kReadNoMemory;
    return 0;
  }
  r->to = tor::reader_target(device, device_width, device_height, x, y);
  const int result = r->t.in.open(name) ? r->read() : tor::kReadCannotOpen;
  if (r->loaded && result != tor::kReadOk) tor::unload_image();
  delete r;
  *status = result;
  return 0;
}
