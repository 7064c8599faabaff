// The one place that turns a whole buffer into a zlib stream: zlib's single
// Z_FINISH call, or libdeflate's single call where the build links it.
#include "frame/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#if TOR_USE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace tor {

namespace {

#if TOR_USE_LIBDEFLATE
// Plot pictures: level 7 gives streams about 5 % smaller than zlib's
// default level in two thirds of its time; level 6 is faster but about 19 %
// larger. PDF drawing text: level 6 is already 1 to 3 % smaller, in a third
// of zlib's time.
int libdeflate_level(ZlibContent content) { return content == ZlibContent::kText ? 6 : 7; }
// On inputs this short libdeflate's streams come out a few bytes longer
// than zlib's (the shortest it stores uncompressed); zlib takes no
// noticeable time over them.
constexpr size_t kSmallInput = 4096;
#endif

}  // namespace

size_t zlib_stream_bound(size_t n) {
  size_t bound = n + n / 100 + 13;
#if TOR_USE_LIBDEFLATE
  bound = std::max(bound, libdeflate_zlib_compress_bound(nullptr, n));
#endif
  return bound;
}

int zlib_compress_with_zlib(const uint8_t* data, size_t n, uint8_t* out, size_t capacity, size_t* length) {
  if (n > UINT_MAX) return kZlibFailed;
  capacity = std::min<size_t>(capacity, UINT_MAX);
  z_stream z{};
  if (deflateInit_(&z, Z_DEFAULT_COMPRESSION, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK)
    return kZlibInitFailed;
  static const uint8_t empty = 0;
  z.next_in = const_cast<Bytef*>(data ? data : &empty);
  z.avail_in = static_cast<uInt>(n);
  z.next_out = out;
  z.avail_out = static_cast<uInt>(capacity);
  const int rc = deflate(&z, Z_FINISH);
  *length = static_cast<size_t>(z.total_out);
  const int end = deflateEnd(&z);
  if (rc != Z_STREAM_END) return kZlibFailed;
  return end == Z_OK ? kZlibOk : kZlibEndFailed;
}

#if TOR_USE_LIBDEFLATE
int zlib_compress_with_libdeflate(const uint8_t* data, size_t n, uint8_t* out, size_t capacity, size_t* length,
                                  ZlibContent content) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(libdeflate_level(content));
  if (!c) return kZlibInitFailed;
  static const uint8_t empty = 0;
  // 0 means the stream did not fit, as zlib's unfinished deflate.
  *length = libdeflate_zlib_compress(c, data ? data : &empty, n, out, capacity);
  libdeflate_free_compressor(c);
  return *length ? kZlibOk : kZlibFailed;
}
#endif

int zlib_compress(const uint8_t* data, size_t n, uint8_t* out, size_t capacity, size_t* length,
                  ZlibContent content) {
#if TOR_USE_LIBDEFLATE
  if (n > kSmallInput) return zlib_compress_with_libdeflate(data, n, out, capacity, length, content);
#else
  (void)content;
#endif
  return zlib_compress_with_zlib(data, n, out, capacity, length);
}

}  // namespace tor
