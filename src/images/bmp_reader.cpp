// BMP reader: uncompressed 1, 2, 4, 8, 16, 24 and 32 bits per pixel and the
// RLE8 and RLE4 encodings, rows bottom-up (or top-down for a negative
// height), into the current device or the loaded image.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "images/loaded_image.h"
#include "images/row_sink.h"
#include "tordll.h"

namespace tor {
namespace {

// Decodes a BMP file for qqpibmp, which builds a BmpReader on the heap, sets its target, opens the
// file and calls read. That checks the headers, makes the loaded image when the target device is
// 0, loads the palette, finds the pixels and allocates the row buffers, then passes control to
// decode_rows or decode_rle. Plain rows go through unpack_row and sink_row, RLE runs through
// put_run. Numbers in the file are little-endian, so le16 and le32 assemble them byte by byte,
// whatever the alignment.
uint32_t le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct BmpReader {
  InputFile in;
  ReaderTarget to;
  int32_t width = 0, height = 0;
  bool top_down = false;
  bool loaded = false;             // this call made the loaded image
  int bits = 0;
  uint32_t compression = 0;
  uint8_t palette[256 * 3] = {};   // entries past the file's palette stay black
  uint8_t* file_row = nullptr;
  uint8_t* rgb = nullptr;
  uint8_t* scratch = nullptr;

  ~BmpReader() {
    std::free(file_row);
    std::free(rgb);
    std::free(scratch);
  }

  // Device row of file row i.
  int32_t device_row(int64_t i) const {
    // A bottom-up file stores its lowest row first: with y 0 and height 10, file row 0 lands on
    // row 9, or on row 0 when top_down.
    return static_cast<int32_t>(top_down ? to.y + i : to.y + height - 1 - i);
  }

  void put_indices(const uint8_t* indices, int32_t n, uint8_t* out) const {
    for (int32_t k = 0; k < n; ++k) std::memcpy(out + k * 3, palette + indices[k] * 3, 3);
  }

  // Draws n palette indices at column c of file row i, cut at the image's
  // own width (RLE data may run past it).
  void put_run(const uint8_t* indices, int64_t c, int64_t i, int32_t n) {
    // A run starting outside the image is dropped whole, and one that crosses the right edge is
    // shortened: at width 10, c 8 and n 5 leave 2 pixels. This also keeps n within rgb, which
    // holds just width pixels.
    if (i < 0 || i >= height || c < 0 || c >= width) return;
    n = static_cast<int32_t>(std::min<int64_t>(n, width - c));
    if (to.device == 0) {
      LoadedImage* image = g_loaded_image;
      const int32_t row = device_row(i);
      if (!image || row < 0 || row >= image->height) return;
      put_indices(indices, n, image->pixels + (static_cast<size_t>(row) * image->width + c) * 3);
      return;
    }
    put_indices(indices, n, rgb);
    sink_row(to, rgb, nullptr, scratch, static_cast<int32_t>(to.x + c), device_row(i), n);
  }

  int decode_rows(int64_t row_size);
  int decode_rle(bool four);
  int read();
};

// One pixel row of the file into RGB.
void unpack_row(const BmpReader& r, const uint8_t* src, uint8_t* out) {
  const int32_t w = r.width;
  switch (r.bits) {
    case 32:
      for (int32_t k = 0; k < w; ++k) {
        out[k * 3] = src[k * 4 + 2];
        out[k * 3 + 1] = src[k * 4 + 1];
        out[k * 3 + 2] = src[k * 4];
      }
      break;
    case 24:
      for (int32_t k = 0; k < w; ++k) {
        out[k * 3] = src[k * 3 + 2];
        out[k * 3 + 1] = src[k * 3 + 1];
        out[k * 3 + 2] = src[k * 3];
      }
      break;
    case 16:  // 5-5-5, the top bit unused
      for (int32_t k = 0; k < w; ++k) {
        const uint16_t v = le16(src + k * 2);
        const int c[3] = {(v >> 10) & 31, (v >> 5) & 31, v & 31};
        // Copying the top 3 bits into the low ones spreads 0..31 over 0..255: 31 gives 248 | 7 =
        // 255, 16 gives 128 | 4 = 132.
        for (int j = 0; j < 3; ++j) out[k * 3 + j] = static_cast<uint8_t>((c[j] << 3) | (c[j] >> 2));
      }
      break;
    default: {  // 1, 2, 4, 8: packed indices, most significant bits first
      const int bits = r.bits;
      const int mask = (1 << bits) - 1;
      for (int32_t k = 0; k < w; ++k) {
        const int64_t bit = static_cast<int64_t>(k) * bits;
        // For 4 bits and k = 3, bit is 12: byte 1, shift 8 - 4 - 4 = 0, so the low half of the
        // second byte.
        const int index = (src[bit >> 3] >> (8 - bits - (bit & 7))) & mask;
        std::memcpy(out + k * 3, r.palette + index * 3, 3);
      }
    }
  }
}

int BmpReader::decode_rows(int64_t row_size) {
  for (int64_t i = 0; i < height; ++i) {
    if (in.read(file_row, row_size) < row_size) return kReadFormat;  // pixels cut off
    unpack_row(*this, file_row, rgb);
    sink_row(to, rgb, nullptr, scratch, to.x, device_row(i), width);
  }
  return kReadOk;
}

// Follows the RLE codes with a cursor, column c and file row i. Pixels the codes skip are not
// drawn, and runs past the edges still move the cursor. Only the end-of-bitmap code gives kReadOk;
// a file that ends before it fails even if its rows were complete.
int BmpReader::decode_rle(bool four) {
  uint8_t run[256];
  int64_t c = 0, i = 0;
  for (;;) {
    const int n = in.byte();
    if (n < 0) return kReadFormat;
    if (n > 0) {
      const int value = in.byte();
      if (value < 0) return kReadFormat;
      for (int k = 0; k < n; ++k) {
        // In RLE4 the two halves of value alternate, high first: 0x12 with n = 3 gives 1, 2, 1.
        run[k] = static_cast<uint8_t>(four ? ((k & 1) ? value & 15 : value >> 4) : value);
      }
      put_run(run, c, i, n);
      c += n;
      continue;
    }
    const int e = in.byte();
    if (e < 0) return kReadFormat;
    if (e == 0) {
      c = 0;
      ++i;
    } else if (e == 1) {
      return kReadOk;
    } else if (e == 2) {
      const int dx = in.byte();
      const int dy = in.byte();
      if (dx < 0 || dy < 0) return kReadFormat;
      c += dx;
      i += dy;
    } else {
      // Literal pixels, e from 3 to 255. In RLE4, 5 pixels take 3 bytes, and an odd byte count
      // brings one padding byte, consumed below; left unread, it would be taken for the next code.
      const int bytes = four ? (e + 1) / 2 : e;
      uint8_t packed[256];
      if (in.read(packed, bytes) < bytes) return kReadFormat;
      for (int k = 0; k < e; ++k) {
        run[k] = four ? ((k & 1) ? packed[k / 2] & 15 : packed[k / 2] >> 4) : packed[k];
      }
      put_run(run, c, i, e);
      c += e;
      if ((bytes & 1) && in.byte() < 0) return kReadFormat;
    }
  }
}

int BmpReader::read() {
  uint8_t h[54];
  if (in.read(h, sizeof h) < static_cast<int64_t>(sizeof h)) return kReadFormat;
  const uint32_t pixel_offset = le32(h + 10);
  const uint32_t header_size = le32(h + 14);
  const int32_t w = static_cast<int32_t>(le32(h + 18));
  // Held in 64 bits so that negating the lowest 32-bit value can't overflow before
  // check_image_size sees it.
  const int64_t signed_height = static_cast<int32_t>(le32(h + 22));
  bits = le16(h + 28);
  compression = le32(h + 30);
  const uint32_t colours_used = le32(h + 46);
  // The OS/2 core header (12 bytes) has another layout; it is not read.
  if (header_size < 40) return kReadFormat;
  top_down = signed_height < 0;
  const int64_t hh = top_down ? -signed_height : signed_height;
  if (int s = check_image_size(w, hh); s != kReadOk) return s;
  width = w;
  height = static_cast<int32_t>(hh);
  // Rows are padded to 4 bytes: width 5 at 24 bits is 120 bits, and (120 + 31) / 32 * 4 = 16
  // bytes.
  const int64_t row_size = (static_cast<int64_t>(width) * bits + 31) / 32 * 4;

  if (to.device == 0) {
    // Made before the encoding and depth are checked, so a later refusal leaves an image behind;
    // loaded tells qqpibmp to unload it.
    if (load_image(width, height, false, to.device_width, to.device_height, 0) != kReadOk) {
      return kReadNoMemory;
    }
    loaded = true;
  }
  const bool rle8 = compression == 1 && bits == 8;
  const bool rle4 = compression == 2 && bits == 4;
  if (compression != 0 && !rle8 && !rle4) return kReadFormat;
  const bool indexed = bits == 1 || bits == 2 || bits == 4 || bits == 8;
  if (!indexed && bits != 16 && bits != 24 && bits != 32) return kReadFormat;

  // Version 4 and 5 headers are longer: the palette follows the header.
  const int64_t palette_at = 14 + static_cast<int64_t>(header_size);
  if (!in.seek(palette_at)) return kReadFormat;
  int64_t palette_end = palette_at;
  if (indexed) {
    const int64_t full = int64_t{1} << bits;
    // A count of 0, or one above what the depth can index, means the full table, so k * 3 stays
    // within palette.
    const int64_t entries = colours_used == 0 || colours_used > full ? full : colours_used;
    uint8_t quad[4];
    for (int64_t k = 0; k < entries; ++k) {
      if (in.read(quad, 4) < 4) return kReadFormat;
      palette[k * 3] = quad[2];
      palette[k * 3 + 1] = quad[1];
      palette[k * 3 + 2] = quad[0];
    }
    palette_end = in.tell();
  }
  // Pixels start at the offset the file gives when it is a sensible one,
  // else straight after the palette.
  if (pixel_offset >= palette_end && pixel_offset < in.size) in.seek(pixel_offset);

  file_row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(row_size)));
  rgb = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * 3));
  scratch = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * 3));
  if (!file_row || !rgb || !scratch) return kReadNoMemory;
  if (rle8 || rle4) return decode_rle(rle4);
  return decode_rows(row_size);
}

}  // namespace
}  // namespace tor

TORAPI int TORCALL qqpibmp(const char* name, int* device, int, int* device_width, int* device_height,
                           int* x, int* y, int* status) {
  auto* r = new (std::nothrow) tor::BmpReader;
  if (!r) {
    *status = tor::kReadNoMemory;
    return 0;
  }
  r->to = tor::reader_target(device, device_width, device_height, x, y);
  int result = r->in.open(name) ? r->read() : tor::kReadCannotOpen;
  if (r->loaded && result != tor::kReadOk) tor::unload_image();
  delete r;
  *status = result;
  // The return value is 0 on both paths; the outcome is only in *status.
  return 0;
}
