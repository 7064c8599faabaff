// Number formatting and string helpers: the exact texts every writer relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/text.h"

using namespace tor;

struct IntCase {
  int value, width, fill;
  const char* expected;
};

TEST(TextHelpers, IntegerFormatting) {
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

TEST(TextHelpers, FloatFormattingOfHugeValuesStaysBounded) {
  char buf[16];
  int n = format_float(3.0e38f, 5, buf, sizeof buf, 0);
  EXPECT_EQ(n, 15);
  EXPECT_EQ(std::strlen(buf), 15u);
}

TEST(TextHelpers, BoundedCopyAndAppend) {
  char buf[8];
  EXPECT_EQ(copy_bounded(buf, "abcdefghij", 5), 5);
  EXPECT_STREQ(buf, "abcde");
  EXPECT_EQ(append_bounded(buf, "xyz", 7), 7);
  EXPECT_STREQ(buf, "abcdexy");
  EXPECT_EQ(append_bounded(buf, "more", 7), 7);
  EXPECT_STREQ(buf, "abcdexy");

  char line[64] = "";
  append_int(line, 853, 63);
  append_int(line, -603, 63);
  append_float(line, 1.5f, 2, 63);
  EXPECT_STREQ(line, "853 -603 1.50");
}

struct TokenCase {
  const char* text;
  int k;
  int expected;
};

TEST(TextHelpers, IntegerTokenParse) {
  const TokenCase cases[] = {
      {"  853   603", 2, 603}, {"  853   603", 3, 0}, {"  853   603", 1, 853},
      {"1a2", 1, 12},        {"-42 7", 1, -42},     {"+9\t-3", 2, -3},
      {"12\n34", 1, 12},     {"", 1, 0},            {"5", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_int_token(c.text, c.k), c.expected) << c.text << " k " << c.k;
}
