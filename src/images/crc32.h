// CRC-32 of the PNG chunks (reflected polynomial 0xEDB88320).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tor::images {

// Continues a CRC: start with crc32_begin(), feed the bytes, finish with
// crc32_end().
constexpr uint32_t crc32_begin() { return 0xFFFFFFFFu; }
uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t n);
constexpr uint32_t crc32_end(uint32_t crc) { return crc ^ 0xFFFFFFFFu; }

}  // namespace tor::images
