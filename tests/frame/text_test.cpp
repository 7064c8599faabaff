// Number formatting and string helpers: the exact texts every writer relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frame/text.h"

using namespace tor;

// A fill of 1 pads with zeros and 0 with blanks; the width is a minimum.
struct IntCase {
  int value, width, fill;
  const char* expected;
};

TEST(TextHelpers, IntegerFormatting) {
  // Zeros go in front of the sign, so -5 in width 4 becomes "00-5", and a width too small or
  // negative cuts nothing. The smallest int is written as a difference because 2147483648 is no
  // int literal; its magnitude does not fit an int either, so the formatter cannot simply negate
  // it.
  const IntCase cases[] = {
      {-5, 4, 1, "00-5"}, {-5, 4, 0, "  -5"}, {853, 5, 0, "  853"}, {853, 0, 0, "853"},
      {0, 0, 0, "0"},     {0, 3, 1, "000"},   {-2147483647 - 1, 0, 0, "-2147483648"},
      {42, 1, 0, "42"},   {7, -3, 0, "7"},
  };
  for (const auto& c : cases) {
    char buf[64];
    int n = format_int(c.value, buf, sizeof buf, c.width, c.fill);
    EXPECT_STREQ(buf, c.expected) << c.value << " width " << c.width;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
  }
}

// The size counts the terminator: 4 bytes keep the first three digits, and 1 byte holds the
// terminator alone with a length of 0.
TEST(TextHelpers, IntegerFormattingRespectsSize) {
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(format_int(123456, buf, 4, 0, 0), 3);
  EXPECT_STREQ(buf, "123");
  char one[1] = {'x'};
  EXPECT_EQ(format_int(9, one, 1, 0, 0), 0);
  EXPECT_EQ(one[0], '\0');
}

struct FloatCase {
  float value;
  int decimals, width;
  const char* expected;
};

TEST(TextHelpers, FloatFormatting) {
  // A value that rounds to zero loses its minus sign without a width but keeps it with one: -0.001
  // gives "0.00" and " -0.00". With 0 decimals the point still ends the text, and 2.5 rounds up to
  // "3.".
  const FloatCase cases[] = {
      {3.14159f, 2, 0, "3.14"}, {0.004f, 2, 0, "0.00"},  {-0.001f, 2, 0, "0.00"},
      {12.0f, 0, 0, "12."},     {0.05f, 3, 0, "0.050"},  {-0.001f, 2, 6, " -0.00"},
      {-1.5f, 1, 0, "-1.5"},    {2.5f, 0, 0, "3."},      {0.0f, 0, 0, "0."},
      {0.0f, 2, 0, "0.00"},     {595.0f, 2, 8, "  595.00"}, {-12.25f, 2, 8, "  -12.25"},
      {1.0f, 4, 0, "1.0000"},   {123.456f, 1, 0, "123.5"},
  };
  for (const auto& c : cases) {
    char buf[64];
    int n = format_float(c.value, c.decimals, buf, sizeof buf, c.width);
    EXPECT_STREQ(buf, c.expected) << c.value << " decimals " << c.decimals << " width " << c.width;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
  }
}

namespace {

// The digit-by-digit formatter through pow and fmod, kept as the reference
// that the integer shortcut must match character for character.
int reference_format_float(float value, int decimals, char* dest, int size, int width) {
  const int n = decimals;
  // Negative zero does not compare below zero, so it gets no sign.
  bool negative = value < 0.0f;
  double a = std::fabs(static_cast<double>(value));
  // Rounding the magnitude sends halves away from zero, -2.5 to 3 and then "-3.". A negative count
  // of decimals rounds like 0 but gets no point at the end: 12 with -1 is "12".
  double m = n > 0 ? std::floor(a * std::pow(10.0, n) + 0.5) : std::floor(a + 0.5);

  char digits[101];  // least significant first
  int d = 0;
  // Written as a negation so that NaN, which fails every comparison, also ends up as the single
  // digit 0.
  if (!(m >= 0.5)) {
    digits[d++] = '0';
  } else {
    // Takes the lowest digit and then drops it: 314 gives 4, 31 gives 1, 3 gives 3.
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
    // The length the text will have. 59500 with 2 decimals has 5 digits and a point, 6 in all, so
    // width 8 gets two blanks.
    int counted = (d > n && n >= 0) ? d + sign + 1 : n + sign + 2;
    for (int i = counted; i < width; ++i) put(' ');
  }
  if (negative) put('-');
  // Too few digits to reach past the point: 0.05 with 3 decimals is 50, so "0." and one zero go
  // before it.
  if (d <= n) {
    put('0');
    put('.');
    for (int i = 0; i < n - d; ++i) put('0');
  }
  for (int i = d - 1; i >= 0; --i) {
    put(digits[i]);
    // The point follows the first d - n digits: 314 with 2 decimals gives "3.14". After a leading
    // "0." the difference is zero or less, so no second point is put.
    if (n > 0 && d - i == d - n) put('.');
  }
  if (n == 0) put('.');

  if (width == 0 && len > 0 && text[0] == '-') {
    bool only_zero = true;
    for (int i = 1; i < len; ++i)
      if (text[i] != '0' && text[i] != '.') only_zero = false;
    if (only_zero) {
      std::memmove(text, text + 1, static_cast<size_t>(len - 1));
      --len;
    }
  }
  int n_out = len < size - 1 ? len : size - 1;
  std::memcpy(dest, text, static_cast<size_t>(n_out));
  dest[n_out] = '\0';
  return n_out;
}

}  // namespace

TEST(TextHelpers, FloatFormattingMatchesTheDigitLoopReference) {
  std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, 1.5f, 2.5f, -2.5f, 0.05f, 0.005f, 0.125f, 0.375f,
                               1e-8f, 1e7f, 16777216.0f, 16777217.0f, 4503599627370496.0f, 9007199254740992.0f,
                               1e15f, 1e16f, 1e17f, 1e18f, 1e19f, 1e20f, 1e30f, 3.0e38f, -3.0e38f,
                               std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::quiet_NaN()};
  // Halves at every scale: k + 0.5 over 10^n is where rounding decides.
  for (int n = 0; n <= 6; ++n)
    for (int k = 0; k < 400; ++k) {
      // Most such halves have no exact float, as 0.015 for n 2 and k 1, so the stored value lies a
      // little to one side and the rounding has to see which.
      const float v = static_cast<float>((k + 0.5) / std::pow(10.0, n));
      values.push_back(v);
      values.push_back(-v);
    }
  // Near 2^52 after scaling, where the shortcut hands over to the loop.
  for (int n = 0; n <= 8; ++n)
    for (int k = -40; k <= 40; ++k)
      values.push_back(std::nextafter(static_cast<float>(4503599627370496.0 / std::pow(10.0, n)), 0.0f) +
                       static_cast<float>(k));
  // Any finite float: bit patterns from a seeded generator.
  uint32_t s = 12345;
  // The fixed seed gives the same values on each run, and unsigned arithmetic wraps without
  // undefined behaviour.
  for (int i = 0; i < 20000; ++i) {
    s = s * 1664525u + 1013904223u;
    uint32_t bits = s;
    if ((bits & 0x7F800000u) == 0x7F800000u) continue;  // infinities and NaNs above
    float v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  // Plot-scale coordinates, as the PDF writer and the text files use them.
  for (int i = 0; i < 10000; ++i) {
    s = s * 1664525u + 1013904223u;
    // After the shift s has 24 bits, so the int is not negative and the values run from -500 to
    // just under 1500.
    values.push_back(static_cast<float>(static_cast<int>(s >> 8) % 2000000) / 1000.0f - 500.0f);
  }
  const int decimals[] = {-1, 0, 1, 2, 3, 4, 5, 6, 8, 10, 15, 20};
  int mismatches = 0;
  for (float v : values)
    for (int n : decimals)
      for (int width : {0, 12}) {
        // The longest text, 39 digits before the point and 20 after it with a sign, has 61
        // characters, so no difference is hidden by cutting.
        char got[160], want[160];
        const int gn = format_float(v, n, got, sizeof got, width);
        const int wn = reference_format_float(v, n, want, sizeof want, width);
        // The counter goes up on a mismatch alone; the first nine are printed, the rest just
        // counted.
        if ((gn != wn || std::strcmp(got, want) != 0) && ++mismatches < 10)
          ADD_FAILURE() << v << " decimals " << n << " width " << width << ": " << got << " vs " << want;
      }
  EXPECT_EQ(mismatches, 0);
}

TEST(TextHelpers, FloatFormattingOfHugeValuesStaysBounded) {
  char buf[16];
  // The full text would have 39 digits, the point and 5 decimals, 45 characters; 15 fit beside the
  // terminator.
  int n = format_float(3.0e38f, 5, buf, sizeof buf, 0);
  EXPECT_EQ(n, 15);
  EXPECT_EQ(std::strlen(buf), 15u);
}

TEST(TextHelpers, BoundedCopyAndAppend) {
  char buf[8];
  // Here the limit counts characters without the terminator, so 7 fills a buffer of 8. For
  // appending it bounds the whole text: "abcde" takes two more characters, and a full buffer takes
  // none.
  EXPECT_EQ(copy_bounded(buf, "abcdefghij", 5), 5);
  EXPECT_STREQ(buf, "abcde");
  EXPECT_EQ(append_bounded(buf, "xyz", 7), 7);
  EXPECT_STREQ(buf, "abcdexy");
  EXPECT_EQ(append_bounded(buf, "more", 7), 7);
  EXPECT_STREQ(buf, "abcdexy");

  // A blank separates a number from what is already there, so the first one into an empty line
  // gets none.
  char line[64] = "";
  append_int(line, 853, 63);
  append_int(line, -603, 63);
  append_float(line, 1.5f, 2, 63);
  EXPECT_STREQ(line, "853 -603 1.50");
}

// Tokens count from 1; a k of 0 or past the last token gives 0.
struct TokenCase {
  const char* text;
  int k;
  int expected;
};

TEST(TextHelpers, IntegerTokenParse) {
  // Blanks, tabs and line ends separate tokens, but a letter inside one is passed over: "1a2"
  // reads as 12.
  const TokenCase cases[] = {
      {"  853   603", 2, 603}, {"  853   603", 3, 0}, {"  853   603", 1, 853},
      {"1a2", 1, 12},        {"-42 7", 1, -42},     {"+9\t-3", 2, -3},
      {"12\n34", 1, 12},     {"", 1, 0},            {"5", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_int_token(c.text, c.k), c.expected) << c.text << " k " << c.k;
}
