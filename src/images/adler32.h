// Adler-32 of the zlib stream around a PNG's compressed rows. The writer
// lets zlib make only the raw deflate data and frames it itself, because
// this sum runs several times faster in vector registers than zlib's own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tor::images {

// Continues a sum: start with 1.
uint32_t adler32_update(uint32_t adler, const uint8_t* data, size_t n);

}  // namespace tor::images
