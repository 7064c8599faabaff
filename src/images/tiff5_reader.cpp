// The five-sample TIFF reader: uncompressed images of five 16-bit samples
// per pixel into a caller's array of 16-bit values, as RGB bytes, as one
// chosen sample per pixel or as five sample planes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "images/tiff_reader.h"
#include "tordll.h"

namespace tor {
namespace {

// Units of 16 bits the mode produces for s strips of at most m bytes.
int64_t units_needed(int mode, int64_t m, int64_t s) {
  if (mode == -1) return (m * 3 * s / 10 + 1) / 2;
  if (mode == 0) return m * s / 2;
  return m * s / 10;
}

int read_five(const char* name, uint16_t* array, int capacity, int mode) {
  if (mode < -1 || mode > 5) return kReadFormat;
  auto* t = new (std::nothrow) TiffImage;
  if (!t) return kReadNoMemory;
  struct Owner {
    TiffImage* t;
    ~Owner() { delete t; }
  } owner{t};
  if (!t->in.open(name)) return kReadCannotOpen;
  if (int s = read_tiff_directory(*t, true); s != kReadOk) return s;
  if (t->compression != 1 || t->samples != 5) return kTiffUnsupported;
  if (t->byte_count_count < t->strip_count) return kReadFormat;
  int64_t m = 0;
  for (int64_t s = 0; s < t->strip_count; ++s) m = std::max<int64_t>(m, t->byte_counts[s]);
  const int64_t size = units_needed(mode, m, t->strip_count);
  if (size > INT32_MAX) return kReadNoMemory;
  if (capacity == 0) return static_cast<int>(size);
  if (capacity < size) return kTiffCorrupt;

  if (m > t->in.size) return kReadFormat;  // strips larger than the file
  const int64_t planes = m * t->strip_count / 2 / 5;  // pixels in each plane
  auto* bytes = reinterpret_cast<uint8_t*>(array);
  auto* strip = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(m) + 1));
  if (!strip) return kReadNoMemory;
  int status = static_cast<int>(size);
  int64_t p = 0;  // pixel number over all strips
  for (int64_t s = 0; s < t->strip_count; ++s) {
    const int64_t n = t->byte_counts[s];
    if (!t->in.seek(t->offsets[s]) || t->in.read(strip, n) < n) {
      status = kReadFormat;  // strip outside the file
      break;
    }
    for (int64_t i = 0; i + 10 <= n; i += 10, ++p) {
      uint16_t v[5];
      for (int j = 0; j < 5; ++j) v[j] = t->u16(strip + i + j * 2);
      if (mode == -1) {
        if (p * 3 + 2 >= int64_t{capacity} * 2) break;
        bytes[p * 3] = static_cast<uint8_t>(v[2] >> 8);
        bytes[p * 3 + 1] = static_cast<uint8_t>(v[1] >> 8);
        bytes[p * 3 + 2] = static_cast<uint8_t>(v[0] >> 8);
      } else if (mode == 0) {
        if (p >= planes) break;
        for (int j = 0; j < 5; ++j) array[p + j * planes] = v[j];
      } else {
        if (p >= capacity) break;
        array[p] = v[mode - 1];
      }
    }
  }
  std::free(strip);
  return status;
}

}  // namespace
}  // namespace tor

TORAPI int TORCALL qqpltif(const char* name, unsigned short* array, int* capacity, int* mode, int* status) {
  *status = tor::read_five(name, array, *capacity, *mode);
  return 0;
}
