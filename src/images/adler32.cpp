// Adler-32: a = 1 + the bytes, b = the sum of the successive a, both
// modulo 65521. Vector form: in a run of 16-byte blocks, each byte j of N
// adds (N - j) times to b, which is 16 times the bytes of every earlier
// block, summed per block, plus (16 - i) times byte i of its own block.
#include "images/adler32.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tor::images {

namespace {

constexpr uint32_t kModulus = 65521;

// The scalar sum stays below 2^32 for this many bytes between reductions.
constexpr size_t kScalarRun = 5552;

uint32_t scalar_update(uint32_t a, uint32_t b, const uint8_t* p, size_t n, uint32_t* b_out) {
  while (n > 0) {
    const size_t run = std::min(n, kScalarRun);
    n -= run;
    for (size_t i = 0; i < run; ++i) {
      a += p[i];
      b += a;
    }
    p += run;
    a %= kModulus;
    b %= kModulus;
  }
  *b_out = b;
  return a;
}

}  // namespace

uint32_t adler32_update(uint32_t adler, const uint8_t* p, size_t n) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
#if defined(__SSE2__)
  // Runs of up to 2^16 bytes: the weighted sums of a run fit 32-bit lanes,
  // the block sums and their prefix sums 64-bit lanes.
  constexpr size_t kRun = 1 << 16;
  const __m128i zero = _mm_setzero_si128();
  const __m128i weights_low = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weights_high = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (n >= 16) {
    const size_t run = std::min(n, kRun) & ~size_t(15);
    __m128i sums = zero, prefix = zero, weighted = zero;
    for (size_t i = 0; i < run; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      prefix = _mm_add_epi64(prefix, sums);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(x, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), weights_low));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), weights_high));
    }
    alignas(16) uint64_t s[2], q[2];
    alignas(16) uint32_t w[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(s), sums);
    _mm_store_si128(reinterpret_cast<__m128i*>(q), prefix);
    _mm_store_si128(reinterpret_cast<__m128i*>(w), weighted);
    const uint64_t bytes = s[0] + s[1];
    const uint64_t weights = uint64_t(w[0]) + w[1] + w[2] + w[3];
    b = static_cast<uint32_t>((b + uint64_t(run) * a + 16 * (q[0] + q[1]) + weights) % kModulus);
    a = static_cast<uint32_t>((a + bytes) % kModulus);
    p += run;
    n -= run;
  }
#endif
  a = scalar_update(a, b, p, n, &b);
  return b << 16 | a;
}

}  // namespace tor::images
