// Decoding of a fuzz input into choices: each read takes the next bytes,
// and an input that has run out reads zeros, so that every prefix of an
// input is an input of its own.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace tor_fuzz {

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  bool empty() const { return n_ == 0; }
  size_t left() const { return n_; }
  uint8_t u8() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  uint32_t u32() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | u8();
    return v;
  }
  // lo..hi inclusive, from as few bytes as the range needs.
  int range(int lo, int hi) {
    const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
    uint32_t v = span < 256 ? u8() : span < 65536 ? (u8() << 8 | u8()) : u32();
    if (span != 0xFFFFFFFFu) v %= span + 1;
    return static_cast<int>(static_cast<uint32_t>(lo) + v);
  }
  bool flag() { return u8() & 1; }

  // Any 32-bit value, most often the small ones and the edges.
  int any_int() {
    switch (u8() % 8) {
      case 0: case 1: case 2: return range(-2, 40);
      case 3: return range(-1000, 1000);
      case 4: {
        static const int edges[] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1, 0, 1,
                                    255, 256, 32767, 32768, 65535, 65536, 46341, -46341, 1 << 30};
        return edges[u8() % (sizeof edges / sizeof edges[0])];
      }
      default: return static_cast<int>(u32());
    }
  }
  float any_float() {
    switch (u8() % 8) {
      case 0: return std::numeric_limits<float>::quiet_NaN();
      case 1: return u8() & 1 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
      case 2: {
        static const float edges[] = {0.0f, -0.0f, 1e30f, -1e30f, 1e-30f, 3.4e38f, 2147483648.0f, 0.5f};
        return edges[u8() % (sizeof edges / sizeof edges[0])];
      }
      case 3: {
        const uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
      }
      default: return static_cast<float>(range(-2000, 2000)) / 4.0f;
    }
  }
  // Up to `max` bytes of any value but NUL.
  std::string text(size_t max) {
    const size_t n = static_cast<size_t>(range(0, static_cast<int>(max)));
    std::string s;
    for (size_t k = 0; k < n && !empty(); ++k) {
      const char c = static_cast<char>(u8());
      s += c ? c : ' ';
    }
    return s;
  }

 private:
  const uint8_t* p_;
  size_t n_;
};

}  // namespace tor_fuzz
