// The records of the test picture of the metafile tests: what a metafile
// context writes for it on both hosts, and those records as a WMF file.
#pragma once

#include <cstdint>
#include <vector>

namespace hosttest {

// Keeps the expected records of one picture and turns such a list into the bytes of a WMF file. A
// record here is just a function number and its 16-bit parameters; its size is worked out when the
// bytes are written, so editing the parameters can't leave a stale size behind.
struct Record {
  uint16_t function;
  std::vector<uint16_t> params;
};

inline const std::vector<Record>& picture_records() {
  static const std::vector<Record> records = {
    {0x0103, {8, }},
    {0x020B, {0, 0, }},
    {0x020C, {620, 820, }},
    {0x0209, {255, 0, }},
    {0x02FA, {0, 1, 0, 255, 0, }},
    {0x012D, {0, }},
    {0x0214, {20, 10, }},
    {0x0213, {400, 300, }},
    {0x02FC, {0, 0, 255, 0, }},
    {0x012D, {1, }},
    {0x061D, {33, 240, 100, 100, 60, 50, }},
    {0x02FC, {0, 65535, 255, 0, }},
    {0x012D, {2, }},
    {0x01F0, {1, }},
    {0x02FC, {0, 65280, 0, 0, }},
    {0x012D, {1, }},
    {0x0324, {3, 400, 400, 500, 420, 450, 500, }},
    {0x012D, {2, }},
    {0x01F0, {1, }},
    {0x02FB, {40, 0, 0, 0, 0, 0, 0, 0, 4, 29249, 24937, 108, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, }},
    {0x012D, {1, }},
    {0x0102, {1, }},
    {0x0A32, {100, 200, 1, 0, 65, }},
    {0x02FA, {0, 3, 0, 0, 0, }},
    {0x012D, {3, }},
    {0x01F0, {0, }},
    {0x0213, {600, 10, }},
    {0x02FA, {0, 0, 0, 0, 0, }},
    {0x012D, {0, }},
    {0x01F0, {3, }},
    {0x02FB, {16, 7, 0, 0, 700, 0, 0, 0, 8704, 31059, 29811, 28005, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, }},
    {0x012D, {3, }},
    {0x01F0, {1, }},
    {0x0000, {}},
  };
  return records;
}

// A memory metafile of the records: header (4 objects), then the records.
inline std::vector<uint8_t> wmf_bytes(const std::vector<Record>& records) {
  // Words 3, 4, 6 and 7 stay zero until the total length and the largest record are known.
  std::vector<uint16_t> words = {1, 9, 0x0300, 0, 0, 4, 0, 0, 0};
  uint32_t largest = 0;
  for (const Record& r : records) {
    // Sizes count words: two for the size itself, one for the function, so five parameters give 8.
    const uint32_t size = 3 + uint32_t(r.params.size());
    largest = size > largest ? size : largest;
    words.push_back(uint16_t(size));
    words.push_back(uint16_t(size >> 16));
    words.push_back(r.function);
    words.insert(words.end(), r.params.begin(), r.params.end());
  }
  // The total includes the nine header words.
  words[3] = uint16_t(words.size());
  words[4] = uint16_t(words.size() >> 16);
  words[6] = uint16_t(largest);
  words[7] = uint16_t(largest >> 16);
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    // Low byte first, whatever the host's own order: 0x0300 becomes 00 03.
    bytes.push_back(uint8_t(w));
    bytes.push_back(uint8_t(w >> 8));
  }
  return bytes;
}

}  // namespace hosttest
