// The TIFF writer: the block of the current device as an uncompressed
// baseline TIFF in Intel byte order, one strip per row, in palette, RGB or
// bilevel form. Header, directory and every table come before the image
// data, so the offsets are known before the picture is fetched.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "images/output_frame.h"
#include "tordll.h"

namespace tor::images {

namespace {

enum class TiffForm { Palette, Rgb, Bilevel };

enum : uint16_t { kShort = 3, kLong = 4, kRational = 5 };

struct IfdEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint32_t value;
};

struct TiffLayout {
  TiffForm form;
  uint32_t width, height;
  uint32_t row_bytes;
  int entries;
  uint32_t d0, d1, d2, d3, d4, d5;
  uint32_t dots;
  uint16_t unit;
};

TiffLayout make_layout(TiffForm form, const Block& b, int32_t resolution) {
  TiffLayout l{};
  l.form = form;
  l.width = static_cast<uint32_t>(b.width);
  l.height = static_cast<uint32_t>(b.height);
  l.row_bytes = form == TiffForm::Rgb ? 3 * l.width : form == TiffForm::Bilevel ? (l.width + 7) / 8 : l.width;
  l.entries = form == TiffForm::Palette ? 14 : 13;
  l.d0 = 12 * static_cast<uint32_t>(l.entries) + 14;
  l.d1 = l.d0 + 4 * l.height;
  l.d2 = l.d1 + 4 * l.height;
  l.d3 = l.d2 + 8;
  l.d4 = l.d3 + 8;
  l.d5 = l.d4 + (form == TiffForm::Rgb ? 6 : form == TiffForm::Palette ? 1536 : 0);
  l.unit = resolution < 0 ? 3 : 2;
  l.dots = resolution == 0 ? 100 : resolution < 0 ? 0u - static_cast<uint32_t>(resolution) : static_cast<uint32_t>(resolution);
  return l;
}

// The size of the whole file must fit the 32-bit offsets.
bool fits_offsets(TiffForm form, const Block& b) {
  const uint64_t w = static_cast<uint64_t>(b.width), h = static_cast<uint64_t>(b.height);
  const uint64_t row = form == TiffForm::Rgb ? 3 * w : form == TiffForm::Bilevel ? (w + 7) / 8 : w;
  return 14 + 12 * 14 + 8 * h + 16 + 1536 + row * h <= 0xFFFFFFFFu;
}

void write_directory(Output& out, const TiffLayout& l) {
  const bool one_row = l.height == 1;
  const uint16_t photometric = l.form == TiffForm::Palette ? 3 : l.form == TiffForm::Rgb ? 2 : 1;
  const IfdEntry entries[14] = {
      {254, kLong, 1, 0},
      {256, kLong, 1, l.width},
      {257, kLong, 1, l.height},
      {258, kShort, l.form == TiffForm::Rgb ? 3u : 1u,
       l.form == TiffForm::Rgb ? l.d4 : l.form == TiffForm::Bilevel ? 1u : 8u},
      {259, kShort, 1, 1},
      {262, kShort, 1, photometric},
      {273, kLong, l.height, one_row ? l.d5 : l.d0},
      {277, kShort, 1, l.form == TiffForm::Rgb ? 3u : 1u},
      {278, kShort, 1, 1},
      {279, kLong, l.height, one_row ? l.row_bytes : l.d1},
      {282, kRational, 1, l.d2},
      {283, kRational, 1, l.d3},
      {296, kShort, 1, l.unit},
      {320, kShort, 768, l.d4},
  };
  out.put_le16(static_cast<uint32_t>(l.entries));
  for (int i = 0; i < l.entries; ++i) {
    const IfdEntry& e = entries[i];
    out.put_le16(e.tag);
    out.put_le16(e.type);
    out.put_le32(e.count);
    // A SHORT stands in the first two bytes of the value field (an offset
    // is a LONG even for SHORT arrays).
    const bool inline_short = e.type == kShort && e.count == 1;
    if (inline_short) {
      out.put_le16(e.value);
      out.put_le16(0);
    } else {
      out.put_le32(e.value);
    }
  }
  out.put_le32(0);
}

void write_tables(Output& out, const TiffLayout& l) {
  for (uint32_t i = 0; i < l.height; ++i) out.put_le32(l.d5 + i * l.row_bytes);
  for (uint32_t i = 0; i < l.height; ++i) out.put_le32(l.row_bytes);
  for (int k = 0; k < 2; ++k) {
    out.put_le32(l.dots);
    out.put_le32(1);
  }
}

// One bit per pixel, most significant first, each row from a byte boundary.
// With `white_only` (negative width) only pure white gives a 1 bit, else
// only pure black gives a 0 bit.
void pack_bilevel(const uint8_t* pixels, bool rgb, const Palette& table, const TiffLayout& l, bool white_only,
                  uint8_t* bits) {
  for (uint32_t y = 0; y < l.height; ++y) {
    uint8_t* row = bits + static_cast<size_t>(y) * l.row_bytes;
    for (uint32_t x = 0; x < l.width; ++x) {
      const size_t i = static_cast<size_t>(y) * l.width + x;
      uint8_t r, g, b;
      if (rgb) {
        r = pixels[3 * i], g = pixels[3 * i + 1], b = pixels[3 * i + 2];
      } else {
        const uint8_t v = pixels[i];
        r = table.red[v], g = table.green[v], b = table.blue[v];
      }
      const bool white = white_only ? (r == 255 && g == 255 && b == 255) : (r | g | b) != 0;
      if (white) row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | 0x80 >> (x & 7));
    }
  }
}

struct TiffRequest {
  int32_t device_code;
  int32_t width_arg, height_arg;
  const int32_t* table;
};

int write_tiff(Output& out, const TiffRequest& r, const TiffLayout& l, const Block& b) {
  static const uint8_t header[8] = {'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00};
  out.put(header, sizeof header);
  write_directory(out, l);
  write_tables(out, l);

  const bool device_true_colour = r.height_arg < 0;
  uint8_t* data = nullptr;
  int status = kStatusOk;
  if (l.form == TiffForm::Rgb) {
    status = fetch_block(r.device_code, b, true, &data);
    if (status != kStatusOk) return status;
    out.put_le16(8), out.put_le16(8), out.put_le16(8);
  } else if (l.form == TiffForm::Palette) {
    Palette palette;
    status = fetch_indexed(r.device_code, b, device_true_colour, r.table, 256, &data, &palette);
    if (status != kStatusOk) return status;
    for (const uint8_t* plane : {palette.red, palette.green, palette.blue})
      for (int i = 0; i < 256; ++i) out.put_le16(plane[i] * 257u);
  } else {
    uint8_t* pixels = nullptr;
    status = fetch_block(r.device_code, b, device_true_colour, &pixels);
    if (status != kStatusOk) return status;
    data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(l.row_bytes) * l.height, 1));
    if (!data) {
      std::free(pixels);
      return kStatusNoMemory;
    }
    Palette table;
    palette_from_table(r.table, device_true_colour ? 0 : 256, &table);
    pack_bilevel(pixels, device_true_colour, table, l, r.width_arg < 0, data);
    std::free(pixels);
  }
  out.put(data, static_cast<size_t>(l.row_bytes) * l.height);
  std::free(data);
  return kStatusOk;
}

}  // namespace

}  // namespace tor::images

using namespace tor::images;

TORAPI int TORCALL qqptif(const char* name, const int* device, const int* byte_order, const int* width,
                          const int* height, const int* table, const int* count, int* resolution) {
  (void)byte_order;  // every field is written byte by byte, low byte first
  if (!resolution) return 0;
  if (!device || !width || !height || !count) {
    *resolution = kStatusNoPicture;
    return 0;
  }
  const TiffRequest r{*device, *width, *height, reinterpret_cast<const int32_t*>(table)};
  const TiffForm form = *count < 0 ? TiffForm::Bilevel : r.device_code < 0 ? TiffForm::Rgb : TiffForm::Palette;
  const Block b = block_for(r.width_arg, r.height_arg);
  int s = check_block(r.device_code, b);
  if (s == kStatusOk && !fits_offsets(form, b)) s = kStatusNoPicture;
  // Index pixels need the caller's colours (palette form and bilevel form).
  if (s == kStatusOk && form != TiffForm::Rgb && r.height_arg >= 0 && !table) s = kStatusNoPicture;
  if (s != kStatusOk) {
    *resolution = s;
    return 0;
  }
  const TiffLayout l = make_layout(form, b, *resolution);
  Output out;
  if (!open_file(&out, name, "wb")) {
    *resolution = kStatusCannotCreate;
    return 0;
  }
  *resolution = close_file(&out, write_tiff(out, r, l, b));
  return 0;
}
