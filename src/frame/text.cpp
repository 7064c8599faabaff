// Number formatting and bounded string helpers.
#include "frame/text.h"

#include <cmath>
#include <cstring>

#include "frame/portable_math.h"

namespace tor {

namespace {

// Both formatters finish here: the text is cut to size - 1 characters and terminated, and the
// returned length is the one after the cut. With size 4 and six characters, three are copied. A
// null dest or a size below 1 writes nothing.
int write_limited(char* dest, int size, const char* text, int length) {
  if (!dest || size <= 0) return 0;
  int n = length < size - 1 ? length : size - 1;
  std::memcpy(dest, text, static_cast<size_t>(n));
  dest[n] = '\0';
  return n;
}

// From here up neighbouring doubles are at least 1 apart, so m + 0.5 is no longer exact.
constexpr double kExactIntegerLimit = 4503599627370496.0;  // 2^52

}  // namespace

int format_int(int32_t value, char* dest, int size, int width, int fill) {
  char digits[16];
  int d = 0;
  bool negative = value < 0;
  int64_t v = value;
  // Negated in 64 bits because the lowest int32_t has no positive counterpart in 32.
  if (negative) v = -v;
  // The body runs once even for 0, which gives the digit "0".
  do {
    digits[d++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);

  char text[64];
  int len = 0;
  // The sign counts towards the width: -42 with width 6 and fill 1 leaves a pad of 3 and gives
  // "000-42".
  int pad = width - d - (negative ? 1 : 0);
  // At most 40 pads, a sign and 10 digits make 51 characters, within text.
  if (pad > 40) pad = 40;  // the text is bounded by the destination anyway
  for (int i = 0; i < pad; ++i) text[len++] = fill == 1 ? '0' : ' ';
  if (negative) text[len++] = '-';
  while (d > 0) text[len++] = digits[--d];
  return write_limited(dest, size, text, len);
}

int format_float(float value, int decimals, char* dest, int size, int width) {
  const int n = decimals;
  bool negative = value < 0.0f;
  double a = std::fabs(static_cast<double>(value));
  // Rounds halves away from zero on the scaled magnitude: 1.25 with one decimal gives floor(12.5 +
  // 0.5) = 13, printed as "1.3".
  double m = n > 0 ? std::floor(a * power_of_ten(n) + 0.5) : std::floor(a + 0.5);

  char digits[101];  // least significant first
  int d = 0;
  // Negated so that a NaN also lands here and prints as zero instead of leaving no digits.
  if (!(m >= 0.5)) {
    digits[d++] = '0';
  } else if (m < kExactIntegerLimit) {
    // m is a whole number here, and below 2^52 the digit loop's fmod and
    // floor((m + 0.5) / 10) are exact, so integer division gives the same
    // digits without the library calls.
    uint64_t k = static_cast<uint64_t>(m);
    while (k > 0) {
      digits[d++] = static_cast<char>('0' + k % 10);
      k /= 10;
    }
  } else {
    while (m >= 0.5 && d < 100) {
      digits[d++] = static_cast<char>('0' + static_cast<int>(std::fmod(m, 10.0) + 0.5));
      m = std::floor((m + 0.5) / 10.0);
    }
  }

  const int sign = negative ? 1 : 0;
  char text[512];
  int len = 0;
  auto put = [&](char c) {
    if (len < static_cast<int>(sizeof text)) text[len++] = c;
  };
  if (width > 0) {
    // The length without padding: 3.14159 with two decimals has digits 314, so 3 + 0 + 1 = 4, and
    // width 8 adds four spaces.
    int counted = (d > n && n >= 0) ? d + sign + 1 : n + sign + 2;
    for (int i = counted; i < width; ++i) put(' ');
  }
  if (negative) put('-');
  if (d <= n) {
    put('0');
    put('.');
    for (int i = 0; i < n - d; ++i) put('0');
  }
  for (int i = d - 1; i >= 0; --i) {
    put(digits[i]);
    // The point follows the first d - n digits: 314 with n = 2 gets it after the 3.
    if (n > 0 && d - i == d - n) put('.');
  }
  if (n == 0) put('.');

  // A negative value that rounds to zero loses its sign here, but only at width 0: "-0.00" becomes
  // "0.00".
  if (width == 0 && len > 0 && text[0] == '-') {
    bool only_zero = true;
    for (int i = 1; i < len; ++i)
      if (text[i] != '0' && text[i] != '.') only_zero = false;
    if (only_zero) {
      std::memmove(text, text + 1, static_cast<size_t>(len - 1));
      --len;
    }
  }
  return write_limited(dest, size, text, len);
}

int copy_bounded(char* dest, const char* src, int limit) {
  if (!dest) return 0;
  int n = 0;
  if (src)
    while (n < limit && src[n] != '\0') {
      dest[n] = src[n];
      ++n;
    }
  dest[n] = '\0';
  return n;
}

// dest must already be terminated; text already at or over limit is kept and its length returned.
int append_bounded(char* dest, const char* src, int limit) {
  if (!dest) return 0;
  int n = static_cast<int>(std::strlen(dest));
  if (src)
    for (int i = 0; src[i] != '\0' && n < limit; ++i) dest[n++] = src[i];
  dest[n] = '\0';
  return n;
}

int append_float(char* dest, float value, int decimals, int limit) {
  char number[41];
  format_float(value, decimals, number, sizeof number, 0);
  if (dest[0] != '\0') append_bounded(dest, " ", limit);
  return append_bounded(dest, number, limit);
}

int append_int(char* dest, int32_t value, int limit) {
  char number[41];
  format_int(value, number, sizeof number, 0, 0);
  if (dest[0] != '\0') append_bounded(dest, " ", limit);
  return append_bounded(dest, number, limit);
}

int32_t parse_int_token(const char* text, int k) {
  if (!text || k < 1) return 0;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const char* p = text;
  for (int token = 0;;) {
    while (*p != '\0' && blank(*p)) ++p;
    if (*p == '\0') return 0;
    if (++token == k) break;
    while (*p != '\0' && !blank(*p)) ++p;
  }
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;  // unsigned: overflow wraps instead of being undefined
  for (; *p != '\0' && *p != ' ' && *p != '\t' && *p != '\n'; ++p)
    if (*p >= '0' && *p <= '9') value = value * 10u + static_cast<uint32_t>(*p - '0');
  // Negation modulo 2^32 lets "-2147483648" come out right.
  return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace tor
