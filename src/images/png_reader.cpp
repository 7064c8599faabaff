// PNG reader: every colour type and bit depth, tRNS opacity, bKGD
// composition, the five filters and Adam7 interlacing. The image data are
// collected from the IDAT chunks and inflated in one call where libdeflate
// is built in and the image is not too large, else one filtered row at a
// time with zlib.
#include <zlib.h>
#if TOR_USE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "images/adler32.h"
#include "images/loaded_image.h"
#include "images/row_sink.h"
#include "tordll.h"

namespace tor {
namespace {

constexpr int kInflateInitFailed = -3;
constexpr int kCorruptData = -4;
constexpr int kBadPaletteIndex = -5;
constexpr int kInflateEndFailed = -6;

uint32_t be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Column start, column step, row start, row step of the seven Adam7 passes.
constexpr int kAdam7[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                              {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};

struct PngReader {
  InputFile in;
  ReaderTarget to;
  int32_t width = 0, height = 0;
  uint8_t bit_depth = 0, colour_type = 0, interlace = 0;
  int channels = 1;
  int filter_unit = 1;
  uint8_t palette[256 * 3] = {};
  int32_t palette_entries = 0;
  uint8_t transparency[256] = {};
  int32_t transparency_length = 0;
  bool background = false;
  int background_index = -1;        // palette images: resolved after the chunks
  uint8_t background_rgb[3] = {};
  bool alpha_channel = false;
  bool bad_index = false;
  uint8_t* idat = nullptr;
  size_t idat_length = 0, idat_capacity = 0;
  uint8_t* row = nullptr;           // filtered row being inflated, filter byte first
  uint8_t* previous = nullptr;      // the unfiltered row above
  uint8_t* row_buffers[2] = {};     // what row and previous point into, unless into `whole`
  uint8_t* rgb = nullptr;
  uint8_t* opacity = nullptr;
  uint8_t* scratch = nullptr;
  LoadedImage* image = nullptr;     // loaded image, or the interlaced picture being drawn
  bool own_image = false;
  z_stream z{};
  uint32_t adler = 1;               // of the rows inflated so far
  bool bad_header = false;          // a zlib header that zlib refuses
  uint8_t* whole = nullptr;         // every filtered row, when inflated at once
  size_t whole_at = 0;              // the next row in it

  ~PngReader() {
    std::free(idat);
    std::free(row_buffers[0]);
    std::free(row_buffers[1]);
    std::free(rgb);
    std::free(opacity);
    std::free(scratch);
    std::free(whole);
    if (own_image) free_image(image);
  }

  bool has_opacity() const { return alpha_channel || transparency_length > 0; }
  int64_t row_bytes(int64_t n) const { return (n * channels * bit_depth + 7) / 8; }

  int read_header();
  int read_chunks();
  void start_stream();
  bool inflate_whole();
  int inflate_row(int64_t stride, bool* ended, bool* full);
  void unfilter(int64_t bytes);
  void convert(int32_t n);
  void compose(int32_t n);
  int decode_rows();
  bool last_pass(int p) const;
  int decode_interlaced();
  int read();
};

int PngReader::read_header() {
  uint8_t h[8 + 8 + 13 + 4];
  if (in.read(h, sizeof h) < static_cast<int64_t>(sizeof h)) return kReadFormat;
  const int64_t w = be32(h + 16), hh = be32(h + 20);
  bit_depth = h[24];
  colour_type = h[25];
  interlace = h[28];
  const int d = bit_depth;
  switch (colour_type) {
    case 0: channels = 1; if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16) return kReadFormat; break;
    case 2: channels = 3; if (d != 8 && d != 16) return kReadFormat; break;
    case 3: channels = 1; if (d != 1 && d != 2 && d != 4 && d != 8) return kReadFormat; break;
    case 4: channels = 2; if (d != 8 && d != 16) return kReadFormat; break;
    case 6: channels = 4; if (d != 8 && d != 16) return kReadFormat; break;
    default: return kReadFormat;
  }
  if (interlace > 1) return kReadFormat;
  if (int s = check_image_size(w, hh); s != kReadOk) return s;
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(hh);
  alpha_channel = colour_type == 4 || colour_type == 6;
  filter_unit = std::max(1, channels * d / 8);
  return kReadOk;
}

int PngReader::read_chunks() {
  for (;;) {
    uint8_t h[8];
    if (in.read(h, 8) < 8) return kReadOk;  // a cut-off file ends like IEND
    const int64_t length = std::min<int64_t>(be32(h), in.left());
    const uint8_t* type = h + 4;
    auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
    if (is("IEND")) return kReadOk;
    if (is("IDAT")) {
      if (idat_length + length > idat_capacity) {
        size_t grown = std::max<size_t>(idat_capacity * 2, idat_length + length);
        auto* bigger = static_cast<uint8_t*>(std::realloc(idat, grown));
        if (!bigger) return kReadNoMemory;
        idat = bigger;
        idat_capacity = grown;
      }
      idat_length += static_cast<size_t>(in.read(idat + idat_length, length));
    } else if (is("PLTE")) {
      const int64_t keep = std::min<int64_t>(length, sizeof palette);
      in.read(palette, keep);
      palette_entries = static_cast<int32_t>(keep / 3);
      in.skip(length - keep);
    } else if (is("tRNS") && (colour_type == 0 || colour_type == 2 || colour_type == 3)) {
      const int64_t keep = std::min<int64_t>(length, sizeof transparency);
      transparency_length = static_cast<int32_t>(in.read(transparency, keep));
      in.skip(length - keep);
    } else if (is("bKGD")) {
      uint8_t b[6] = {};
      const int64_t keep = std::min<int64_t>(length, sizeof b);
      in.read(b, keep);
      in.skip(length - keep);
      background = true;
      const int hi = bit_depth == 16 ? 0 : 1;  // which byte of each 16-bit value
      if (colour_type == 3) {
        background_index = b[0];
      } else if (colour_type == 0 || colour_type == 4) {
        background_rgb[0] = background_rgb[1] = background_rgb[2] = b[hi];
      } else {
        for (int c = 0; c < 3; ++c) background_rgb[c] = b[c * 2 + hi];
      }
    } else {
      in.skip(length);  // gAMA and every other chunk: not used
    }
    in.skip(std::min<int64_t>(4, in.left()));  // CRC, not checked
  }
}

// The image data are a zlib stream. zlib inflates only the raw deflate
// data within; its header and Adler-32 trailer are checked here, with our
// faster sum, to the same effect as zlib's own checks: a header zlib
// refuses fails the first row, one it would wait for more bytes of ends the
// data, and a trailer is checked when the deflate data end with all four
// of its bytes present.
void PngReader::start_stream() {
  const uint8_t* p = idat;
  size_t n = idat_length;
  bool dry = n < 2;
  if (!dry) {
    const unsigned cmf = p[0], flg = p[1];
    if ((cmf * 256 + flg) % 31 != 0 || (cmf & 15) != Z_DEFLATED || (cmf >> 4) + 8 > MAX_WBITS) {
      bad_header = true;
    } else if (flg & 0x20) {
      // A preset dictionary: refused once its identifier has arrived.
      bad_header = n >= 6;
      dry = !bad_header;
    }
    p += 2, n -= 2;
  }
  z.next_in = dry ? idat + idat_length : const_cast<uint8_t*>(p);
  z.avail_in = dry ? 0 : static_cast<uInt>(n);
}

// Pictures whose filtered rows take more than this are inflated a row at a
// time: above it the rows held at once would come near doubling what the
// reader and the picture it fills take.
constexpr size_t kWholeImageLimit = size_t{64} << 20;

// Inflates every filtered row in one call, when the stream is sound and
// gives exactly the rows the header asks for. Anything else (a damaged or
// short stream, no memory, a picture past the limit) returns false and is
// left to the row-at-a-time path, whose statuses and partial pictures are
// the reader's behaviour for such data.
bool PngReader::inflate_whole() {
#if TOR_USE_LIBDEFLATE
  uint64_t total = 0;
  if (!interlace) {
    total = static_cast<uint64_t>(height) * static_cast<uint64_t>(row_bytes(width) + 1);
  } else {
    for (const auto& pass : kAdam7) {
      if (width <= pass[0] || height <= pass[2]) continue;
      const int64_t pw = (width - pass[0] + pass[1] - 1) / pass[1];
      const int64_t ph = (height - pass[2] + pass[3] - 1) / pass[3];
      total += static_cast<uint64_t>(ph) * static_cast<uint64_t>(row_bytes(pw) + 1);
    }
  }
  if (total == 0 || total > kWholeImageLimit) return false;
  whole = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(total)));
  libdeflate_decompressor* d = whole ? libdeflate_alloc_decompressor() : nullptr;
  const bool done = d && libdeflate_zlib_decompress(d, idat, idat_length, whole, static_cast<size_t>(total),
                                                    nullptr) == LIBDEFLATE_SUCCESS;
  if (d) libdeflate_free_decompressor(d);
  if (!done) {
    std::free(whole);
    whole = nullptr;
  }
  return done;
#else
  return false;
#endif
}

// Inflates one filtered row; an inflate error gives -4. *ended turns true
// when the stream ended or ran dry, and a row that could not be filled is
// padded with zeros (*full false).
int PngReader::inflate_row(int64_t stride, bool* ended, bool* full) {
  if (whole) {
    // Unfiltered where it lies: the row above stays in place for the next.
    row = whole + whole_at;
    whole_at += static_cast<size_t>(stride);
    *full = true;
    return kReadOk;
  }
  if (bad_header) return kCorruptData;
  z.next_out = row;
  z.avail_out = static_cast<uInt>(stride);
  while (z.avail_out > 0) {
    uint8_t* const from = z.next_out;
    const int ret = inflate(&z, Z_NO_FLUSH);
    adler = images::adler32_update(adler, from, static_cast<size_t>(z.next_out - from));
    if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_NEED_DICT) return kCorruptData;
    if (ret == Z_STREAM_END) {
      if (z.avail_in >= 4) {
        const uint8_t* t = z.next_in;
        const uint32_t sum = uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | t[3];
        if (sum != adler) return kCorruptData;
        *ended = true;
      } else if (z.avail_out > 0) {
        *ended = true;  // zlib would wait for the rest of the trailer: the data ran dry
      }
      break;
    }
    if (ret == Z_BUF_ERROR) {
      *ended = true;
      break;
    }
  }
  *full = z.avail_out == 0;
  if (!*full) std::memset(z.next_out, 0, z.avail_out);
  return kReadOk;
}

// Paeth's predictor with p - a, p - b and p - c worked out from the
// neighbours; ties go to left, then up, then upper-left.
inline uint8_t paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  int best = pa, value = a;
  if (pb < best) best = pb, value = b;
  if (pc < best) value = c;
  return static_cast<uint8_t>(value);
}

// The Up filter, sixteen bytes at a time in SSE2, then eight at a time:
// each byte adds modulo 256 without carrying into its neighbour (the low
// seven bits add, the top bit is the exclusive or).
void add_up(uint8_t* r, const uint8_t* up, int64_t bytes) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kTop = 0x8080808080808080ull;
  int64_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= bytes; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + i), _mm_add_epi8(a, b));
  }
#endif
  for (; i + 8 <= bytes; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, r + i, 8);
    std::memcpy(&b, up + i, 8);
    const uint64_t sum = ((a & kLow7) + (b & kLow7)) ^ ((a ^ b) & kTop);
    std::memcpy(r + i, &sum, 8);
  }
  for (; i < bytes; ++i) r[i] = static_cast<uint8_t>(r[i] + up[i]);
}

// Undoes the row's filter in place (row + 1 .. row + bytes) against the
// previous row; the result becomes the previous row.
#if defined(__SSE2__)
// Paeth for whole pixels of 3 or 4 bytes, one pixel per step in 16-bit
// lanes: the left pixel stays in a register instead of going through memory.
template <int kUnit>
void paeth_pixels(uint8_t* r, const uint8_t* up, int64_t bytes) {
  // Byte by byte, so that no wider load meets a narrower store.
  auto load = [](const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    if (kUnit == 4) v |= uint32_t(p[3]) << 24;
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), _mm_setzero_si128());
  };
  auto absolute = [](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); };
  auto pick = [](__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
  };
  const __m128i low_byte = _mm_set1_epi16(0xFF);
  __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
  for (int64_t i = 0; i + kUnit <= bytes; i += kUnit) {
    const __m128i b = load(up + i);
    const __m128i ba = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i pa = absolute(ba), pb = absolute(ac), pc = absolute(_mm_add_epi16(ba, ac));
    const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    const __m128i nearest = pick(_mm_cmpeq_epi16(least, pa), a, pick(_mm_cmpeq_epi16(least, pb), b, c));
    a = _mm_and_si128(_mm_add_epi16(load(r + i), nearest), low_byte);
    const uint32_t v = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(a, a)));
    r[i] = static_cast<uint8_t>(v);
    r[i + 1] = static_cast<uint8_t>(v >> 8);
    r[i + 2] = static_cast<uint8_t>(v >> 16);
    if (kUnit == 4) r[i + 3] = static_cast<uint8_t>(v >> 24);
    c = b;
  }
}
#endif

void PngReader::unfilter(int64_t bytes) {
  uint8_t* r = row + 1;
  const uint8_t* up = previous + 1;
  const int64_t u = filter_unit;
  switch (row[0]) {
    case 1:
      for (int64_t i = u; i < bytes; ++i) r[i] = static_cast<uint8_t>(r[i] + r[i - u]);
      break;
    case 2:
      add_up(r, up, bytes);
      break;
    case 3:
      for (int64_t i = 0; i < u && i < bytes; ++i) r[i] = static_cast<uint8_t>(r[i] + up[i] / 2);
      for (int64_t i = u; i < bytes; ++i) r[i] = static_cast<uint8_t>(r[i] + (r[i - u] + up[i]) / 2);
      break;
    case 4:
#if defined(__SSE2__)
      if (u == 3 && bytes % 3 == 0) {
        paeth_pixels<3>(r, up, bytes);
        break;
      }
      if (u == 4 && bytes % 4 == 0) {
        paeth_pixels<4>(r, up, bytes);
        break;
      }
#endif
      for (int64_t i = 0; i < u && i < bytes; ++i) r[i] = static_cast<uint8_t>(r[i] + up[i]);
      for (int64_t i = u; i < bytes; ++i) {
        r[i] = static_cast<uint8_t>(r[i] + paeth(r[i - u], up[i], up[i - u]));
      }
      break;
    default:
      break;
  }
  std::swap(row, previous);
}

// The unfiltered row (now in `previous`) to n RGB pixels and opacities.
void PngReader::convert(int32_t n) {
  const uint8_t* s = previous + 1;
  const int d = bit_depth;
  uint8_t* out = rgb;
  uint8_t* a = opacity;
  switch (colour_type) {
    case 0: {
      if (d == 16) {
        const bool key = transparency_length >= 2;
        for (int32_t i = 0; i < n; ++i) {
          out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = s[i * 2];
          a[i] = key && s[i * 2] == transparency[0] && s[i * 2 + 1] == transparency[1] ? 0 : 255;
        }
        break;
      }
      const int scale = d == 1 ? 255 : d == 2 ? 85 : d == 4 ? 17 : 1;
      const int mask = (1 << d) - 1;
      const int key = transparency_length >= 2 ? transparency[1] : -1;
      for (int32_t i = 0; i < n; ++i) {
        const int64_t bit = static_cast<int64_t>(i) * d;
        const int v = (s[bit >> 3] >> (8 - d - (bit & 7))) & mask;
        out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = static_cast<uint8_t>(v * scale);
        a[i] = v == key ? 0 : 255;
      }
      break;
    }
    case 2:
      if (d == 8 && transparency_length < 6) {  // the common case: no key colour
        std::memcpy(out, s, static_cast<size_t>(n) * 3);
        std::memset(a, 255, static_cast<size_t>(n));
      } else if (d == 8) {
        const bool key = true;
        for (int32_t i = 0; i < n; ++i) {
          std::memcpy(out + i * 3, s + i * 3, 3);
          a[i] = key && s[i * 3] == transparency[1] && s[i * 3 + 1] == transparency[3] &&
                         s[i * 3 + 2] == transparency[5]
                     ? 0
                     : 255;
        }
      } else {
        const bool key = transparency_length >= 6;
        for (int32_t i = 0; i < n; ++i) {
          for (int c = 0; c < 3; ++c) out[i * 3 + c] = s[i * 6 + c * 2];
          a[i] = key && std::memcmp(s + i * 6, transparency, 6) == 0 ? 0 : 255;
        }
      }
      break;
    case 3: {
      const int mask = (1 << d) - 1;
      for (int32_t i = 0; i < n; ++i) {
        const int64_t bit = static_cast<int64_t>(i) * d;
        int v = (s[bit >> 3] >> (8 - d - (bit & 7))) & mask;
        a[i] = v < transparency_length ? transparency[v] : 255;
        if (v >= palette_entries) {
          bad_index = true;
          v = 0;  // entry 0, black when there is no palette at all
        }
        std::memcpy(out + i * 3, palette + v * 3, 3);
      }
      break;
    }
    case 4: {
      const int step = d / 4;  // bytes per pixel
      for (int32_t i = 0; i < n; ++i) {
        out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = s[i * step];
        a[i] = s[i * step + step / 2];
      }
      break;
    }
    default: {
      const int step = d / 2;
      const int sample = d / 8;
      for (int32_t i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) out[i * 3 + c] = s[i * step + c * sample];
        a[i] = s[i * step + 3 * sample];
      }
    }
  }
}

// Over the bKGD colour; the result is opaque.
void PngReader::compose(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const double a = opacity[i] / 255.0;
    for (int c = 0; c < 3; ++c) {
      rgb[i * 3 + c] = static_cast<uint8_t>(rgb[i * 3 + c] * a + (1.0 - a) * background_rgb[c] + 0.5);
    }
    opacity[i] = 255;
  }
}

int PngReader::decode_rows() {
  const int64_t bytes = row_bytes(width);
  const uint8_t* pass_opacity = has_opacity() && !background ? opacity : nullptr;
  bool ended = false, full = true;
  for (int32_t r = 0; r < height; ++r) {
    if (inflate_row(bytes + 1, &ended, &full) != kReadOk) return kCorruptData;
    unfilter(bytes);
    convert(width);
    if (background && has_opacity()) compose(width);
    sink_row(to, rgb, pass_opacity, scratch, to.x, to.y + r, width);
    // Rows drawn stay drawn; an image whose data end early is not a success.
    if (!full || (ended && r + 1 < height)) return kCorruptData;
  }
  return kReadOk;
}

// Whether no later pass has pixels in this image.
bool PngReader::last_pass(int p) const {
  for (int q = p + 1; q < 7; ++q) {
    if (width > kAdam7[q][0] && height > kAdam7[q][2]) return false;
  }
  return true;
}

int PngReader::decode_interlaced() {
  bool ended = false, full = true;
  int result = kReadOk;
  for (int p = 0; p < 7 && result == kReadOk; ++p) {
    const int cs = kAdam7[p][0], cstep = kAdam7[p][1], rs = kAdam7[p][2], rstep = kAdam7[p][3];
    if (width <= cs || height <= rs) continue;  // no columns or no rows in this pass
    const int32_t pw = (width - cs + cstep - 1) / cstep;
    const int32_t ph = (height - rs + rstep - 1) / rstep;
    const int64_t bytes = row_bytes(pw);
    // A fresh zero row: in `whole` the row above is the last of the pass
    // before, which may be shorter than this pass's rows.
    if (whole) previous = row_buffers[1];
    std::memset(previous, 0, static_cast<size_t>(bytes) + 1);
    for (int32_t j = 0; j < ph; ++j) {
      if (inflate_row(bytes + 1, &ended, &full) != kReadOk) {
        result = kCorruptData;
        break;
      }
      unfilter(bytes);
      convert(pw);
      if (background && has_opacity()) compose(pw);
      const size_t line = static_cast<size_t>(rs + j * rstep) * width;
      for (int32_t k = 0; k < pw; ++k) {
        const size_t at = line + cs + static_cast<size_t>(k) * cstep;
        std::memcpy(image->pixels + at * 3, rgb + k * 3, 3);
        if (image->alpha) image->alpha[at] = opacity[k];
      }
      if (!full || (ended && (j + 1 < ph || !last_pass(p)))) {
        result = kCorruptData;
        break;
      }
    }
  }
  if (to.device != 0) {
    const bool pass_opacity = image->alpha && !background;
    for (int32_t r = 0; r < height; ++r) {
      const size_t at = static_cast<size_t>(r) * width;
      sink_row(to, image->pixels + at * 3, pass_opacity ? image->alpha + at : nullptr, scratch,
               to.x, to.y + r, width);
    }
  }
  return result;
}

int PngReader::read() {
  if (int s = read_header(); s != kReadOk) return s;
  if (int s = read_chunks(); s != kReadOk) return s;
  if (background_index >= 0) {
    if (background_index < palette_entries) std::memcpy(background_rgb, palette + background_index * 3, 3);
  }
  if (to.device == 0 || interlace) {
    image = new_image(width, height, has_opacity(), to.device_width, to.device_height, background);
    if (!image) return kReadNoMemory;
    if (to.device == 0) {
      unload_image();
      g_loaded_image = image;
    } else {
      own_image = true;
    }
  }
  const int64_t stride = row_bytes(width) + 1;
  row = row_buffers[0] = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(stride), 1));
  previous = row_buffers[1] = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(stride), 1));
  rgb = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * 3));
  opacity = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width)));
  scratch = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * 3));
  if (!row || !previous || !rgb || !opacity || !scratch) return kReadNoMemory;

  int result;
  if (inflate_whole()) {
    result = interlace ? decode_interlaced() : decode_rows();
  } else {
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return kInflateInitFailed;
    start_stream();
    result = interlace ? decode_interlaced() : decode_rows();
    if (inflateEnd(&z) != Z_OK && result == kReadOk) result = kInflateEndFailed;
  }
  if (result == kReadOk && bad_index) result = kBadPaletteIndex;
  return result;
}

}  // namespace
}  // namespace tor

TORAPI int TORCALL qqpipng(const char* name, int* device, int, int* device_width, int* device_height,
                           int* x, int* y, int* status) {
  auto* r = new (std::nothrow) tor::PngReader;
  if (!r) {
    *status = tor::kReadNoMemory;
    return 0;
  }
  r->to = tor::reader_target(device, device_width, device_height, x, y);
  const int result = r->in.open(name) ? r->read() : tor::kReadCannotOpen;
  if (r->to.device == 0 && r->image && result != tor::kReadOk) tor::unload_image();
  delete r;
  *status = result;
  return 0;
}
