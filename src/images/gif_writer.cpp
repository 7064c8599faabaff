// The GIF writer: the block of the current device as one 8-bit image with a
// 256-entry global colour table, version 87a, or 89a with the background
// index made transparent. The LZW coder starts afresh once code 4094 has
// been assigned.
#include <cstdlib>
#include <cstring>

#include "images/output_frame.h"
#include "tordll.h"

namespace tor::images {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstCode = 258;
constexpr int kCodeLimit = 4095;  // a clear follows the assignment of 4094

// The strings of the current table: prefix code and next pixel -> code. A
// slot belongs to the table whose generation it carries, so starting afresh
// is one increment instead of clearing the slots. At most 3837 strings live
// in 8192 slots.
constexpr int kSlotBits = 13;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
struct StringTable {
  struct Slot {
    uint32_t generation;
    uint32_t string_code;  // (prefix << 8 | pixel) << 12 | code
  } slots[1u << kSlotBits];
  uint32_t generation;
  void clear() { ++generation; }
};

inline uint32_t slot_of(uint32_t string) { return (string * 2654435761u) >> (32 - kSlotBits); }

// Packs codes least significant bit first and writes them as sub-blocks of
// 255 bytes.
struct CodePacker {
  Output* out;
  uint8_t buffer[256];
  int position = 0;
  uint64_t bits = 0;
  int count = 0;

  explicit CodePacker(Output* o) : out(o) {}

  void emit(uint32_t code, int width) {
    bits |= static_cast<uint64_t>(code) << count;
    count += width;
    while (count >= 8) {
      buffer[position++] = static_cast<uint8_t>(bits);
      bits >>= 8;
      count -= 8;
      if (position == 255) {
        out->put_byte(255);
        out->put(buffer, 255);
        position = 0;
      }
    }
  }

  // The current byte goes out even when none of its bits is used.
  void flush() {
    buffer[position] = static_cast<uint8_t>(bits);
    out->put_byte(static_cast<uint8_t>(position + 1));
    out->put(buffer, static_cast<size_t>(position + 1));
  }
};

void lzw_encode(const uint8_t* pixels, size_t n, StringTable* t, Output* out) {
  CodePacker packer(out);
  int code_size = 9;
  int next_code = kFirstCode;
  t->clear();
  packer.emit(kClearCode, 9);
  uint32_t prefix = pixels[0];
  for (size_t i = 1; i < n; ++i) {
    const uint32_t string = prefix << 8 | pixels[i];
    uint32_t h = slot_of(string);
    const uint32_t generation = t->generation;
    bool found = false;
    for (;; h = (h + 1) & kSlotMask) {
      const StringTable::Slot& s = t->slots[h];
      if (s.generation != generation) break;
      if (s.string_code >> 12 == string) {
        prefix = s.string_code & 0xFFF;
        found = true;
        break;
      }
    }
    if (found) continue;
    t->slots[h] = {generation, string << 12 | static_cast<uint32_t>(next_code)};
    packer.emit(prefix, code_size);
    prefix = pixels[i];
    if (next_code == 1 << code_size) ++code_size;
    ++next_code;
    if (next_code == kCodeLimit) {
      packer.emit(kClearCode, code_size);
      next_code = kFirstCode;
      code_size = 9;
      t->clear();
    }
  }
  packer.emit(prefix, code_size);
  packer.emit(kEndCode, code_size);
  packer.flush();
}

struct GifRequest {
  int32_t device_code;
  int32_t height_arg;
  const int32_t* table;
  uint8_t background;
  bool version_89a;
};

int write_gif(Output& out, const GifRequest& r, const Block& b) {
  StringTable* table = static_cast<StringTable*>(std::calloc(1, sizeof(StringTable)));
  if (!table) return kStatusNoMemory;

  out.put(r.version_89a ? "GIF89a" : "GIF87a", 6);
  out.put_le16(static_cast<uint32_t>(b.width));
  out.put_le16(static_cast<uint32_t>(b.height));
  out.put_byte(0xF7);  // global table of 256 entries, 8-bit colour resolution
  out.put_byte(r.background);
  out.put_byte(0);

  uint8_t* indices = nullptr;
  Palette palette;
  int status = fetch_indexed(r.device_code, b, r.height_arg < 0, r.table, 256, &indices, &palette);
  if (status != kStatusOk) {
    std::free(table);
    return status;
  }

  uint8_t colours[768];
  for (int i = 0; i < 256; ++i) {
    colours[3 * i] = palette.red[i];
    colours[3 * i + 1] = palette.green[i];
    colours[3 * i + 2] = palette.blue[i];
  }
  out.put(colours, sizeof colours);

  if (r.version_89a) {
    const uint8_t control[8] = {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, r.background, 0x00};
    out.put(control, sizeof control);
  }

  out.put_byte(0x2C);
  out.put_le16(0);
  out.put_le16(0);
  out.put_le16(static_cast<uint32_t>(b.width));
  out.put_le16(static_cast<uint32_t>(b.height));
  out.put_byte(0);

  out.put_byte(8);  // LZW minimum code size
  lzw_encode(indices, static_cast<size_t>(b.pixels()), table, &out);
  out.put_byte(0x00);
  out.put_byte(0x3B);

  std::free(indices);
  std::free(table);
  return kStatusOk;
}

}  // namespace

}  // namespace tor::images

using namespace tor::images;

TORAPI int TORCALL qqpgif(const char* name, const int* device, const int* byte_order, const int* width,
                          const int* height, const int* table, const int* count, const int* background,
                          const int* version, int* status) {
  (void)byte_order;  // the 16-bit fields are written byte by byte, low byte first
  (void)count;
  if (!status) return 0;
  if (!device || !width || !height || !background || !version) {
    *status = kStatusNoPicture;
    return 0;
  }
  const GifRequest r{*device, *height, reinterpret_cast<const int32_t*>(table), static_cast<uint8_t>(*background),
                     *version == 1};
  const Block b = block_for(*width, *height);
  int s = check_block(r.device_code, b, 65535);
  if (s == kStatusOk && r.height_arg >= 0 && !table) s = kStatusNoPicture;
  if (s != kStatusOk) {
    *status = s;
    return 0;
  }
  Output out;
  if (!open_file(&out, name, "wb")) {
    *status = kStatusCannotCreate;
    return 0;
  }
  *status = close_file(&out, write_gif(out, r, b));
  return 0;
}
