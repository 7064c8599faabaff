// The BMP writer: the block of the current device as an uncompressed
// Windows bitmap of 8 bits (with palette) or 24 bits per pixel, rows
// bottom-up, each padded with zeros to a multiple of four bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "images/output_frame.h"
#include "tordll.h"

namespace tor::images {

namespace {

// Turns the block of a device into a bitmap file in two stages. qqpbmp packs its arguments into a
// BmpRequest and rejects missing pointers, bad blocks and oversized files before it creates the
// file. write_bmp then fetches all pixels, writes headers, palette and rows, and its status goes
// through close_file to the caller. A negative device code selects 24 bits in both stages; any
// other code gives palette indices.
struct BmpRequest {
  int32_t device_code;
  int32_t height_arg;
  const int32_t* table;
  int colours;        // palette entries, 0 for 24 bits
  uint32_t resolution;  // pixels per metre
};

// Rounds up to a multiple of four: 5 pixels at 24 bits are 15 bytes, (15 + 3) / 4 * 4 = 16. The
// 64-bit result lets qqpbmp test the file size before anything is narrowed.
uint64_t bmp_row_bytes(const Block& b, bool rgb) {
  return (static_cast<uint64_t>(b.width) * (rgb ? 3 : 1) + 3) / 4 * 4;
}

int write_bmp(Output& out, const BmpRequest& r, const Block& b) {
  const bool rgb = r.device_code < 0;
  const size_t row_bytes = static_cast<size_t>(bmp_row_bytes(b, rgb));
  const size_t pixel_bytes = static_cast<size_t>(b.width) * (rgb ? 3 : 1);
  uint8_t* pixels = nullptr;
  Palette palette;
  // Fetching comes before the first put, so a failed fetch leaves no partial header in the output.
  const int status = rgb ? fetch_block(r.device_code, b, true, &pixels)
                         : fetch_indexed(r.device_code, b, r.height_arg < 0, r.table, r.colours, &pixels, &palette);
  if (status != kStatusOk) return status;
  // Zeroed once and reused for all rows. Both copy branches stop at pixel_bytes, so the padding
  // stays zero.
  uint8_t* row = static_cast<uint8_t*>(std::calloc(row_bytes, 1));
  if (!row) {
    std::free(pixels);
    return kStatusNoMemory;
  }

  const uint32_t n = static_cast<uint32_t>(r.colours);
  // Fits in 32 bits because qqpbmp has already checked the total size.
  const uint32_t image_bytes = static_cast<uint32_t>(row_bytes * static_cast<size_t>(b.height));
  out.put("BM", 2);
  // The two headers take 14 + 40 bytes and each palette entry 4, so 256 colours put the pixels at
  // offset 1078, and 24 bits at 54.
  out.put_le32(image_bytes + 54 + 4 * n);
  out.put_le16(0);
  out.put_le16(0);
  out.put_le32(54 + 4 * n);
  out.put_le32(40);
  out.put_le32(static_cast<uint32_t>(b.width));
  out.put_le32(static_cast<uint32_t>(b.height));
  out.put_le16(1);
  out.put_le16(rgb ? 24 : 8);
  out.put_le32(0);
  out.put_le32(image_bytes);
  out.put_le32(r.resolution);
  out.put_le32(r.resolution);
  out.put_le32(n);
  out.put_le32(n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t entry[4] = {palette.blue[i], palette.green[i], palette.red[i], 0};
    out.put(entry, 4);
  }

  // The fetched rows run top to bottom; the positive height in the header promises the reverse.
  for (int32_t y = b.height - 1; y >= 0; --y) {
    const uint8_t* src = pixels + static_cast<size_t>(y) * pixel_bytes;
    if (rgb) {
      for (int32_t x = 0; x < b.width; ++x) {
        // Swaps red and blue, as the format stores blue first.
        row[3 * x] = src[3 * x + 2];
        row[3 * x + 1] = src[3 * x + 1];
        row[3 * x + 2] = src[3 * x];
      }
    } else {
      std::memcpy(row, src, pixel_bytes);
    }
    out.put(row, row_bytes);
  }
  std::free(row);
  std::free(pixels);
  return kStatusOk;
}

}  // namespace

}  // namespace tor::images

using namespace tor::images;

TORAPI int TORCALL qqpbmp(const char* name, const int* device, const int* byte_order, const int* width,
                          const int* height, const int* table, const int* count, int* status) {
  if (!status) return 0;
  if (!device || !byte_order || !width || !height || !count) {
    *status = kStatusNoPicture;
    return 0;
  }
  // The byte-order flag only selects the resolution here: every field is
  // written byte by byte, low byte first.
  const int32_t v = *byte_order;
  // 0 and 1 give 2500, 3000 and -3000 both give 3000. Negating as unsigned keeps the lowest int
  // from overflowing.
  const uint32_t resolution = v == 0 || v == 1 ? 2500u : v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  const bool rgb = *device < 0;
  // An 8-bit bitmap holds at most 256 palette entries.
  const BmpRequest r{*device, *height, reinterpret_cast<const int32_t*>(table), rgb ? 0 : std::clamp(*count, 0, 256),
                     resolution};
  const Block b = block_for(*width, *height);
  int s = check_block(r.device_code, b);
  // Reserves room for the headers and a full palette, even when fewer colours are written, so the
  // 32-bit size fields cannot wrap.
  if (s == kStatusOk && bmp_row_bytes(b, rgb) * static_cast<uint64_t>(b.height) + 54 + 1024 > 0xFFFFFFFFu)
    s = kStatusNoPicture;
  // With a negative height argument or no colours, a null table is accepted.
  if (s == kStatusOk && !rgb && r.height_arg >= 0 && r.colours > 0 && !table) s = kStatusNoPicture;
  if (s != kStatusOk) {
    *status = s;
    return 0;
  }
  Output out;
  if (!open_file(&out, name, "wb")) {
    *status = kStatusCannotCreate;
    return 0;
  }
  *status = close_file(&out, write_bmp(out, r, b));
  return 0;
}
