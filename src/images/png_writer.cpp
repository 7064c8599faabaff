// The PNG writer: the block of the current device as an 8-bit true-colour
// or palette PNG, to a file or into a caller's memory buffer. The code
// follows the file: signature, IHDR, PLTE, tRNS, one IDAT, IEND.
#if !TOR_USE_LIBDEFLATE
#include <zlib.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frame/zlib_stream.h"
#include "host/host.h"
#include "images/adler32.h"
#include "images/crc32.h"
#include "images/output_frame.h"
#include "tordll.h"

namespace tor::images {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

enum : int {
  kStatusDeflateInit = -3,
  kStatusDeflate = -4,
  kStatusDeflateEnd = -5,
};

void put_chunk(Output& out, const char* type, const uint8_t* data, size_t n) {
  out.put_be32(static_cast<uint32_t>(n));
  out.put(type, 4);
  if (n) out.put(data, n);
  uint32_t crc = crc32_update(crc32_begin(), reinterpret_cast<const uint8_t*>(type), 4);
  crc = crc32_update(crc, data, n);
  out.put_be32(crc32_end(crc));
}

void put_be32_at(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24), p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8), p[3] = static_cast<uint8_t>(v);
}

// Bytes of the filtered rows, and of the output area that follows the
// held rows in the same buffer (one allocation: the heap keeps it for the
// next picture).
size_t filtered_size(size_t row_bytes, size_t rows) { return rows * (row_bytes + 1); }
size_t output_area(size_t size) { return size + size / 100 + 13; }
#if TOR_USE_LIBDEFLATE
// The whole filtered image, then the output area.
size_t work_area(size_t size) { return size + output_area(size); }
#else
size_t work_area(size_t size) { return output_area(size); }
#endif

// Rows of a true-colour file are fetched in strips of about this many
// bytes, which stay in the processor's cache while zlib reads them.
constexpr size_t kStripBytes = 64 * 1024;

#if TOR_USE_LIBDEFLATE
// libdeflate compresses one whole buffer: the rows, each after its filter
// type 0, are laid out at `area` and compressed in one call into the output
// area behind them (or, should its bound exceed that area, into a buffer of
// that bound). The compressor's state failing to come is what a failing
// deflateInit_ means, a stream that does not fit what an unfinished
// deflate means.
// `row_into(y, to)` puts row y at `to` (false when it cannot be fetched).
template <class RowInto>
int compress_rows(RowInto row_into, size_t row_bytes, size_t rows, uint8_t* area, uint8_t** data, size_t* length,
                  uint8_t** extra) {
  *data = *extra = nullptr;
  *length = 0;
  const size_t size = filtered_size(row_bytes, rows);
  uint8_t* filtered = area;
  for (size_t y = 0; y < rows; ++y) {
    uint8_t* to = filtered + y * (row_bytes + 1);
    to[0] = 0;
    if (!row_into(y, to + 1)) return kStatusNoPicture;
  }
  uint8_t* compressed = area + size;
  size_t capacity = output_area(size);
  if (const size_t bound = zlib_stream_bound(size); bound > capacity) {
    compressed = *extra = static_cast<uint8_t*>(std::malloc(bound));
    capacity = bound;
    if (!compressed) return kStatusNoMemory;
  }
  switch (zlib_compress(filtered, size, compressed, capacity, length)) {
    case kZlibOk:
      break;
    case kZlibInitFailed:
      return kStatusDeflateInit;
    case kZlibEndFailed:
      return kStatusDeflateEnd;
    default:
      return kStatusDeflate;
  }
  *data = compressed;
  return kStatusOk;
}
#else
// Filter type 0 before every row: zlib takes the filter byte and then the
// row where `row_at(y)` holds it (null when it cannot be fetched), so the
// rows are never copied to make room for the filter bytes; zlib's output
// does not depend on how its input is split. zlib makes the raw deflate
// data at the default settings, and the stream's header (the one zlib
// writes for them) and Adler-32 trailer are added here, the sum taken
// with our faster routine: the bytes are those of zlib's own stream. The
// stream goes to `area`. That area is always enough at the default
// settings; should a zlib bound ever exceed it, a buffer of that bound is
// taken instead.
template <class RowAt>
int compress_rows(RowAt row_at, size_t row_bytes, size_t rows, uint8_t* area, uint8_t** data, size_t* length,
                  uint8_t** extra) {
  *data = *extra = nullptr;
  *length = 0;
  const size_t size = filtered_size(row_bytes, rows);
  z_stream z;
  std::memset(&z, 0, sizeof(z));
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return kStatusDeflateInit;
  size_t capacity = output_area(size);
  uint8_t* compressed = area;
  constexpr size_t kFrame = 2 + 4;  // header, trailer
  const size_t bound = deflateBound(&z, static_cast<uLong>(size)) + kFrame;
  if (bound > capacity) {
    compressed = *extra = static_cast<uint8_t*>(std::malloc(bound));
    capacity = bound;
    if (!compressed) {
      deflateEnd(&z);
      return kStatusNoMemory;
    }
  }
  z.next_out = compressed + 2;
  z.avail_out = static_cast<uInt>(capacity - kFrame);
  uint8_t filter = 0;
  uint32_t adler = 1;
  int result = Z_OK;
  for (size_t y = 0; y < rows && result == Z_OK; ++y) {
    uint8_t* row = row_at(y);
    if (!row) {
      deflateEnd(&z);
      return kStatusNoPicture;
    }
    z.next_in = &filter;
    z.avail_in = 1;
    result = deflate(&z, Z_NO_FLUSH);
    if (result != Z_OK) break;
    z.next_in = row;
    z.avail_in = static_cast<uInt>(row_bytes);
    result = deflate(&z, Z_NO_FLUSH);
    adler = adler32_update(adler32_update(adler, &filter, 1), row, row_bytes);
  }
  if (result == Z_OK) result = deflate(&z, Z_FINISH);
  const size_t produced = z.total_out + kFrame;
  // 32K window, deflate, default level: what deflateInit puts first.
  compressed[0] = 0x78;
  compressed[1] = 0x9C;
  put_be32_at(compressed + produced - 4, adler);
  const int end = deflateEnd(&z);
  if (result != Z_STREAM_END) return kStatusDeflate;
  if (end != Z_OK) return kStatusDeflateEnd;
  *data = compressed;
  *length = produced;
  return kStatusOk;
}
#endif

struct PngRequest {
  int32_t device_code;
  int32_t width_arg, height_arg;
  const int32_t* table;
  int32_t colour_count;  // magnitude
};

// Writes the whole PNG to `out`; returns the status of the work (the
// output's own state says whether the bytes arrived).
int write_png(Output& out, const PngRequest& r, const Block& b) {
  const bool true_colour_file = r.device_code < 0;
  const bool device_true_colour = r.height_arg < 0;

  out.put(kSignature, sizeof kSignature);
  uint8_t ihdr[13];
  put_be32_at(ihdr, static_cast<uint32_t>(b.width));
  put_be32_at(ihdr + 4, static_cast<uint32_t>(b.height));
  ihdr[8] = 8;
  ihdr[9] = true_colour_file ? 2 : 3;
  ihdr[10] = ihdr[11] = ihdr[12] = 0;
  put_chunk(out, "IHDR", ihdr, sizeof ihdr);

  // A palette file holds the whole block (its indices need the whole
  // picture first), a true-colour file one strip at a time; the output
  // area of the compression follows in the same buffer.
  uint8_t* pixels = nullptr;
  Palette palette;
  const size_t rows = static_cast<size_t>(b.height);
  const size_t row_bytes = static_cast<size_t>(b.width) * (true_colour_file ? 3 : 1);
  const size_t area = work_area(filtered_size(row_bytes, rows));
  // (Whole-buffer compression fetches each row into the work area itself.)
  const size_t strip = TOR_USE_LIBDEFLATE ? 0 : std::clamp<size_t>(kStripBytes / row_bytes, 1, rows);
  int status;
  if (true_colour_file) {
    pixels = static_cast<uint8_t*>(std::malloc(strip * row_bytes + area));
    host::advise_large_block(pixels, strip * row_bytes + area);
    status = pixels ? kStatusOk : kStatusNoMemory;
  } else {
    status = fetch_indexed(r.device_code, b, device_true_colour, r.table, r.colour_count, &pixels, &palette, 0, area);
  }
  if (status != kStatusOk) return status;
  uint8_t* const held_end = pixels + (true_colour_file ? strip : rows) * row_bytes;

  if (!true_colour_file) {
    // No palette given with a quantised picture: the colours it made.
    const int n = r.colour_count ? std::min(r.colour_count, 256) : std::max(palette.count, 1);
    uint8_t plte[3 * 256];
    for (int i = 0; i < n; ++i) {
      plte[3 * i] = palette.red[i];
      plte[3 * i + 1] = palette.green[i];
      plte[3 * i + 2] = palette.blue[i];
    }
    put_chunk(out, "PLTE", plte, 3 * static_cast<size_t>(n));
  }

  if (r.width_arg < 0) {
    // White is transparent in true colour, palette entry 0 in palette files.
    static const uint8_t white[6] = {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF};
    static const uint8_t entry0[1] = {0x00};
    if (true_colour_file)
      put_chunk(out, "tRNS", white, sizeof white);
    else
      put_chunk(out, "tRNS", entry0, sizeof entry0);
  }

  uint8_t* idat = nullptr;
  uint8_t* extra = nullptr;
  size_t idat_length = 0;
#if TOR_USE_LIBDEFLATE
  // Each row goes straight to its place among the filtered rows.
  if (true_colour_file) {
    status = compress_rows(
        [&](size_t y, uint8_t* to) {
          return fetch_rows(r.device_code, b, true, static_cast<int32_t>(y), 1, to) == kStatusOk;
        },
        row_bytes, rows, held_end, &idat, &idat_length, &extra);
  } else {
    status = compress_rows(
        [&](size_t y, uint8_t* to) {
          std::memcpy(to, pixels + y * row_bytes, row_bytes);
          return true;
        },
        row_bytes, rows, held_end, &idat, &idat_length, &extra);
  }
#else
  if (true_colour_file) {
    size_t first = 0, held = 0;  // rows [first, first + held) are in the strip
    auto row_at = [&](size_t y) -> uint8_t* {
      if (y >= first + held) {
        first = y, held = std::min(strip, rows - y);
        if (fetch_rows(r.device_code, b, true, static_cast<int32_t>(first), static_cast<int32_t>(held), pixels) !=
            kStatusOk)
          return nullptr;
      }
      return pixels + (y - first) * row_bytes;
    };
    status = compress_rows(row_at, row_bytes, rows, held_end, &idat, &idat_length, &extra);
  } else {
    status = compress_rows([&](size_t y) { return pixels + y * row_bytes; }, row_bytes, rows, held_end, &idat,
                           &idat_length, &extra);
  }
#endif
  if (status == kStatusOk) put_chunk(out, "IDAT", idat, idat_length);
  std::free(extra);
  std::free(pixels);
  if (status != kStatusOk) return status;

  put_chunk(out, "IEND", nullptr, 0);
  return kStatusOk;
}

}  // namespace

}  // namespace tor::images

using namespace tor::images;

TORAPI int TORCALL qqppng(void* target, const int* device, const int* byte_order, const int* width,
                          const int* height, const int* table, const int* count, int* status) {
  (void)byte_order;  // every field is written byte by byte in PNG order
  if (!status) return 0;
  if (!device || !width || !height || !count) {
    *status = kStatusNoPicture;
    return 0;
  }
  const bool memory_mode = *count < 0;
  const PngRequest r{*device, *width, *height, reinterpret_cast<const int32_t*>(table),
                     static_cast<int32_t>(std::min<int64_t>(memory_mode ? -static_cast<int64_t>(*count) : *count,
                                                            INT32_MAX))};
  const Block b = block_for(r.width_arg, r.height_arg);
  // One deflate call takes at most 4 GiB of filtered rows.
  const int64_t max_side = INT32_MAX;
  int s = check_block(r.device_code, b, max_side);
  const uint64_t filtered = static_cast<uint64_t>(b.height) * (static_cast<uint64_t>(b.width) * 3 + 1);
  if (s == kStatusOk && filtered > 0xFFFFFFF0u) s = kStatusNoPicture;
  // The held rows and the work area share one buffer.
  const uint64_t copies = TOR_USE_LIBDEFLATE ? 3 : 2;
  if (s == kStatusOk && copies * filtered + filtered / 100 + 13 > SIZE_MAX) s = kStatusNoMemory;
  // A palette file of an indexed device needs the caller's colours.
  if (s == kStatusOk && r.device_code >= 0 && r.height_arg >= 0 && (r.colour_count == 0 || !table))
    s = kStatusNoPicture;
  if (s != kStatusOk) {
    *status = s;
    return 0;
  }

  if (memory_mode) {
    Output out;
    out.memory = static_cast<uint8_t*>(target);
    out.size = out.memory && *status > 0 ? static_cast<size_t>(*status) : 0;
    s = write_png(out, r, b);
    // A length that the status cannot hold is no PNG a caller can use.
    if (s == kStatusOk && out.position > static_cast<size_t>(INT32_MAX)) s = kStatusNoPicture;
    *status = s != kStatusOk ? s : static_cast<int>(out.position);
    return 0;
  }

  Output out;
  if (!open_file(&out, static_cast<const char*>(target), "wb")) {
    *status = kStatusCannotCreate;
    return 0;
  }
  s = write_png(out, r, b);
  *status = close_file(&out, s);
  return 0;
}
