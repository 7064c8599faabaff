// Whole-buffer zlib streams (header, deflate data, Adler-32 trailer) for the
// PNG image data and the compressed PDF streams. Linux builds make them
// with libdeflate, the Windows DLLs with zlib; either way any zlib reader
// decodes the same data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tor {

enum : int {
  kZlibOk = 0,
  kZlibInitFailed = 1,  // the compressor's state could not be made (memory)
  kZlibFailed = 2,      // the stream did not finish in the output area
  kZlibEndFailed = 3,   // releasing the compressor failed
};

// What a stream holds, for the faster compressor's level: picture rows
// need level 7 to come out no larger than zlib's default level, drawing
// text (PDF content) level 6, which is quicker.
enum class ZlibContent { kPixels, kText };

// An output area that holds the stream of n bytes on every path: at least
// n + n / 100 + 13 bytes.
size_t zlib_stream_bound(size_t n);

// Compresses data[0..n) into out[0..capacity) as one zlib stream with the
// build's compressor; *length receives the stream's size on success.
int zlib_compress(const uint8_t* data, size_t n, uint8_t* out, size_t capacity, size_t* length,
                  ZlibContent content = ZlibContent::kPixels);

// zlib itself at its default level, whatever the build uses: one deflate
// call with Z_FINISH. At most 4 GiB of input.
int zlib_compress_with_zlib(const uint8_t* data, size_t n, uint8_t* out, size_t capacity, size_t* length);

#if TOR_USE_LIBDEFLATE
// libdeflate at the level whose streams of that content are no larger than
// zlib's at its default level.
int zlib_compress_with_libdeflate(const uint8_t* data, size_t n, uint8_t* out, size_t capacity, size_t* length,
                                  ZlibContent content = ZlibContent::kPixels);
#endif

}  // namespace tor
