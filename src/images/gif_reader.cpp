// GIF reader: the first image of a GIF file with its global or local colour
// table, LZW image data and optional interlacing, into the current device
// or the loaded image. Extensions before and after the image are skipped.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "images/loaded_image.h"
#include "images/row_sink.h"
#include "tordll.h"

namespace tor {
namespace {

constexpr int kTableSize = 4096;
constexpr int kNoMoreCodes = -1;

// First row and row step of the four interlace passes.
constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

struct GifReader {
  InputFile in;
  ReaderTarget to;
  int32_t screen_width = 0, screen_height = 0;
  int32_t width = 0, height = 0;
  // Indices go up to the clear code (2048 at most); entries past the
  // file's table stay black.
  uint8_t colours[2048 * 3] = {};
  int32_t colour_count = 0;
  bool interlaced = false;
  int pass = 0;
  int32_t row_number = 0;           // image row of the row being filled
  bool rows_done = false;
  uint8_t* row = nullptr;
  int32_t fill = 0;                 // pixels in row
  uint8_t* scratch = nullptr;
  bool loaded = false;

  // Code input: whole data sub-blocks, read least significant bit first.
  uint8_t codes[260] = {};
  int32_t code_fill = 0;
  int64_t bit_pos = 0;
  int code_size = 0;
  bool terminator_seen = false;
  int input_status = kReadOk;

  uint16_t prefix[kTableSize] = {};
  uint16_t suffix[kTableSize] = {};
  uint16_t stack[kTableSize + 2] = {};

  ~GifReader() {
    std::free(row);
    std::free(scratch);
  }

  bool read_table(int32_t entries) {
    colour_count = entries;
    std::memset(colours, 0, sizeof colours);
    return in.read(colours, entries * 3) == entries * 3;
  }
  int read_code();
  void next_row();
  // Appends the sp pixels stack[sp - 1] .. stack[0] to the rows.
  void put_pixels(int sp) {
    while (sp > 0 && !rows_done) {
      const int n = std::min(sp, width - fill);
      uint8_t* p = row + fill * 3;
      for (int k = 0; k < n; ++k, p += 3) {
        const uint8_t* c = colours + stack[--sp] * 3;
        p[0] = c[0], p[1] = c[1], p[2] = c[2];
      }
      fill += n;
      if (fill == width) next_row();
    }
  }
  int decode();
  int read();
};

// The next code, or kNoMoreCodes when the data sub-blocks are used up (the
// block terminator was read, or the file ended: input_status says which).
int GifReader::read_code() {
  while (bit_pos + code_size > int64_t{code_fill} * 8) {
    if (terminator_seen || input_status != kReadOk) return kNoMoreCodes;
    if (code_fill > 2) {  // keep the last two bytes: they hold the unread bits
      codes[0] = codes[code_fill - 2];
      codes[1] = codes[code_fill - 1];
      bit_pos -= int64_t{code_fill - 2} * 8;
      code_fill = 2;
    }
    const int n = in.byte();
    if (n < 0) {
      input_status = kReadFormat;
      return kNoMoreCodes;
    }
    if (n == 0) {
      terminator_seen = true;
      return kNoMoreCodes;
    }
    if (in.read(codes + code_fill, n) < n) {
      input_status = kReadFormat;
      return kNoMoreCodes;
    }
    code_fill += n;
  }
  const int64_t b = bit_pos >> 3;
  const uint32_t bits = codes[b] | (codes[b + 1] << 8) | (static_cast<uint32_t>(codes[b + 2]) << 16);
  bit_pos += code_size;
  return static_cast<int>((bits >> (bit_pos - code_size - b * 8)) & ((1u << code_size) - 1));
}

void GifReader::next_row() {
  sink_row(to, row, nullptr, scratch, to.x, to.y + row_number, width);
  fill = 0;
  if (!interlaced) {
    rows_done = ++row_number >= height;
    return;
  }
  row_number += kPassStep[pass];
  while (row_number >= height) {
    if (++pass == 4) {
      rows_done = true;
      return;
    }
    row_number = kPassStart[pass];
  }
}

int GifReader::decode() {
  const int m = in.byte();
  if (m < 2 || m > 11) return kReadFormat;
  const int clear = 1 << m, end = clear + 1;
  int next = clear + 2;
  code_size = m + 1;
  int limit = 1 << code_size;
  int old = -1, first = 0;
  for (;;) {
    int c = read_code();
    if (c == kNoMoreCodes) break;
    if (c == end) return kReadOk;
    if (c == clear) {
      code_size = m + 1;
      limit = 1 << code_size;
      next = clear + 2;
      old = -1;
      continue;
    }
    if (old < 0) {  // the first code after a clear stands for itself
      if (c > clear) return kReadFormat;
      stack[0] = static_cast<uint16_t>(c);
      put_pixels(1);
      old = first = c;
      continue;
    }
    // A code may name the entry about to be made (old string + its first
    // byte); anything past that is corrupt data.
    if (c > next || (c == next && next >= kTableSize)) return kReadFormat;
    int sp = 0;
    int code = c;
    if (c == next) {
      stack[sp++] = static_cast<uint16_t>(first);
      code = old;
    }
    while (code >= clear) {
      if (code <= end || sp >= kTableSize) return kReadFormat;
      stack[sp++] = suffix[code];
      code = prefix[code];
    }
    first = code;
    stack[sp++] = static_cast<uint16_t>(code);
    put_pixels(sp);
    if (next < kTableSize) {
      prefix[next] = static_cast<uint16_t>(old);
      suffix[next] = static_cast<uint16_t>(first);
      if (++next == limit && code_size < 12) {
        ++code_size;
        limit <<= 1;
      }
    }
    old = c;
  }
  // No end code: a file cut off is an error; data that simply stop at the
  // block terminator are accepted when every row arrived.
  if (input_status != kReadOk) return input_status;
  return rows_done ? kReadOk : kReadFormat;
}

int GifReader::read() {
  uint8_t h[13];
  if (in.read(h, sizeof h) < static_cast<int64_t>(sizeof h)) return kReadFormat;
  screen_width = h[6] | (h[7] << 8);
  screen_height = h[8] | (h[9] << 8);
  if ((h[10] & 0x80) && !read_table(2 << (h[10] & 7))) return kReadFormat;
  // Extensions are skipped block by block, so that a 0x2C inside their
  // data (a comment, say) is not taken for the image separator; any other
  // stray byte before the image is dropped.
  for (;;) {
    const int b = in.byte();
    if (b < 0 || b == 0x3B) return kReadFormat;  // no image before the end
    if (b == 0x2C) break;
    if (b == 0x21) {
      if (in.byte() < 0) return kReadFormat;
      for (int n = in.byte(); n != 0; n = in.byte()) {
        if (n < 0 || !in.skip(n)) return kReadFormat;
      }
    }
  }
  if (to.device == 0) {
    if (int s = check_image_size(screen_width, screen_height); s != kReadOk) return s;
    if (load_image(screen_width, screen_height, false, to.device_width, to.device_height, 0) != kReadOk) {
      return kReadNoMemory;
    }
    loaded = true;
  }
  uint8_t d[9];
  if (in.read(d, sizeof d) < static_cast<int64_t>(sizeof d)) return kReadFormat;
  width = d[4] | (d[5] << 8);
  height = d[6] | (d[7] << 8);
  interlaced = (d[8] & 0x40) != 0;
  if ((d[8] & 0x80) && !read_table(2 << (d[8] & 7))) return kReadFormat;
  if (int s = check_image_size(width, height); s != kReadOk) return s;
  row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * 3));
  scratch = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * 3));
  if (!row || !scratch) return kReadNoMemory;
  if (int s = decode(); s != kReadOk) return s;
  if (terminator_seen) return kReadOk;
  int b = in.byte();
  if (b == 0x21) {
    in.byte();  // label
    for (int n = in.byte(); n > 0; n = in.byte()) {
      if (!in.skip(n)) break;
    }
    b = in.byte();
  }
  return b == 0 ? kReadOk : kReadFormat;
}

}  // namespace
}  // namespace tor

TORAPI int TORCALL qqpigif(const char* name, int* device, int, int* device_width, int* device_height,
                           int* x, int* y, int* status) {
  auto* r = new (std::nothrow) tor::GifReader;
  if (!r) {
    *status = tor::kReadNoMemory;
    return 0;
  }
  r->to = tor::reader_target(device, device_width, device_height, x, y);
  const int result = r->in.open(name) ? r->read() : tor::kReadCannotOpen;
  if (r->loaded && result != tor::kReadOk) tor::unload_image();
  delete r;
  *status = result;
  return 0;
}
