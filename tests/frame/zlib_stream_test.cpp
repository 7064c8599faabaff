// Whole-buffer zlib streams: the build's compressor and zlib itself give
// streams that decode to the same data, fit the output area, and report a
// stream that cannot fit.
#include "frame/zlib_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The buffer has one byte more than the expected size, so a stream that decodes to one byte too
// many still returns Z_OK and then fails the caller's comparison by its length. The spare byte
// also keeps the buffer non-empty when n is 0.
Bytes inflated(const Bytes& z, size_t n) {
  Bytes out(n + 1);
  uLongf got = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &got, z.data(), static_cast<uLong>(z.size())), Z_OK);
  out.resize(got);
  return out;
}

using Compress = std::function<int(const uint8_t*, size_t, uint8_t*, size_t, size_t*)>;

// The output area is exactly the promised bound, so a bound that is too small for some input shows
// up here as a failed compression.
Bytes compressed(const Compress& how, const Bytes& in) {
  Bytes out(tor::zlib_stream_bound(in.size()));
  size_t n = 0;
  EXPECT_EQ(how(in.data(), in.size(), out.data(), out.size(), &n), tor::kZlibOk);
  out.resize(n);
  return out;
}

struct Input {
  const char* what;
  Bytes data;
};

// The order matters: the test of a stream that does not fit takes the incompressible bytes by
// their index, 5, so new inputs belong at the end.
std::vector<Input> inputs() {
  std::vector<Input> v;
  v.push_back({"empty", {}});
  v.push_back({"one byte", {7}});
  Bytes text;
  for (int i = 0; text.size() < 300000; ++i) {
    const std::string line = std::to_string(i % 977) + ".25 " + std::to_string(i * 7 % 601) + ".5 l\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  v.push_back({"content text", text});
  v.push_back({"text of the small-input limit", Bytes(text.begin(), text.begin() + 4096)});
  v.push_back({"text just past it", Bytes(text.begin(), text.begin() + 4097)});
  Bytes noise(200000);
  uint32_t seed = 11;
  // Unsigned arithmetic wraps, and the fixed seed gives the same bytes in every run. The top byte
  // is taken because the low bits of such a generator repeat after short periods.
  for (auto& b : noise) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  v.push_back({"incompressible", noise});
  v.push_back({"one colour", Bytes(1 << 20, 0xFF)});
  return v;
}

TEST(ZlibStream, BothCompressorsDecodeToTheInput) {
  using tor::ZlibContent;
  for (const auto& in : inputs()) {
    SCOPED_TRACE(in.what);
    const Bytes zlib = compressed(tor::zlib_compress_with_zlib, in.data);
    EXPECT_EQ(inflated(zlib, in.data.size()), in.data);
    for (ZlibContent content : {ZlibContent::kPixels, ZlibContent::kText}) {
      SCOPED_TRACE(content == ZlibContent::kText ? "text" : "pixels");
      // Binds the content kind as the last argument, which leaves the five-argument form that
      // compressed() calls.
      auto with = [content](auto f) {
        return [f, content](const uint8_t* d, size_t n, uint8_t* o, size_t c, size_t* l) { return f(d, n, o, c, l, content); };
      };
      const Bytes ours = compressed(with(tor::zlib_compress), in.data);
      EXPECT_EQ(inflated(ours, in.data.size()), in.data);
#if TOR_USE_LIBDEFLATE
      const Bytes fast = compressed(with(tor::zlib_compress_with_libdeflate), in.data);
      EXPECT_EQ(inflated(fast, in.data.size()), in.data);
#endif
      // Streams of pictures and text do not grow with the faster
      // compressor; a single repeated byte does, by about 4 % of a stream
      // 1/1000 of its input, at every libdeflate level.
      if (in.data.size() > 1000 && in.data != Bytes(in.data.size(), in.data[0])) {
        EXPECT_LE(ours.size(), zlib.size());
      }
    }
  }
}

TEST(ZlibStream, AStreamThatDoesNotFitIsAFailure) {
  const Bytes noise = inputs()[5].data;
  // Half the input's size, 100000 bytes for 200000 of noise, is too little for any compressor.
  Bytes out(noise.size() / 2);
  size_t n = 0;
  EXPECT_EQ(tor::zlib_compress(noise.data(), noise.size(), out.data(), out.size(), &n), tor::kZlibFailed);
  EXPECT_EQ(tor::zlib_compress_with_zlib(noise.data(), noise.size(), out.data(), out.size(), &n), tor::kZlibFailed);
}

}  // namespace
