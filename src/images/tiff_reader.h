// The TIFF header and first IFD, shared by the baseline reader and the
// five-sample reader: the fields both need, read with the file's byte order
// and with every offset checked against the file size.
#pragma once

#include <cstdint>

#include "images/row_sink.h"

namespace tor {

constexpr int kTiffUnsupported = -11;
constexpr int kTiffCorrupt = -12;

struct TiffImage {
  InputFile in;
  bool little = true;              // "II"
  int64_t width = 0, height = 0;
  int64_t compression = 1;
  int64_t photometric = -1;        // -1 while absent
  int64_t bits = 1;                // first BitsPerSample value
  int64_t samples = 1;
  int64_t planar = 1;
  int64_t predictor = 1;
  int64_t rows_per_strip = -1;     // -1 while absent
  uint32_t* offsets = nullptr;
  uint32_t* byte_counts = nullptr;
  int64_t strip_count = 0;
  int64_t byte_count_count = 0;
  bool tiled = false;              // tiles instead of strips: not read
  uint8_t colour_map[256 * 3] = {};  // high bytes; red, green, blue per entry
  int32_t colour_count = 0;

  ~TiffImage();
  uint16_t u16(const uint8_t* p) const {
    return static_cast<uint16_t>(little ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1]);
  }
  uint32_t u32(const uint8_t* p) const {
    return little ? p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24)
                  : (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
  }
};

// Reads the header and the first IFD. strict: only "II" or "MM" are
// accepted. Returns 0, -2 or -3 (not a TIFF header, an IFD or a value
// outside the file). Fills the byte counts of a single uncompressed strip
// and the default rows per strip.
int read_tiff_directory(TiffImage& t, bool strict);

}  // namespace tor
