// Conversion of the caller's 8-bit texts to the 16-bit texts of the widget
// windows and back, under each encoding code, and the malformed UTF-8 that
// must be refused with a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "widgets/core_support.h"

namespace w = tor::widgets;

namespace {

std::u16string wide(const char* bytes, int code) {
  char16_t* p = w::to_wide(bytes, code);
  if (!p) return u"<none>";
  std::u16string s(p);
  std::free(p);
  return s;
}

std::string narrow(const std::u16string& text, int code) {
  char* p = w::to_narrow(text.c_str(), code);
  if (!p) return "<none>";
  std::string s(p);
  std::free(p);
  return s;
}

struct Case {
  const char* bytes;
  int code;
  std::u16string units;
};

}  // namespace

TEST(WidgetEncoding, BytesBecomeTheCodePointsOfTheirEncodingAndBack) {
  const Case cases[] = {
      {"\xE9", 0, u"\u00E9"},
      {"caf\xC3\xA9", 1, u"caf\u00E9"},
      {"\xE2\x82\xAC", 1, u"\u20AC"},
      {"\xC0\xFF", 2, u"\u0410\u044F"},
      {"\x88\xB9", 2, u"\u20AC\u2116"},
      {"\x98", 2, u"\u0098"},          // undefined in 1251, kept
      {"\xA4\xA5\xAA", 3, u"\u20AC\u20AF\u037A"},
      {"\xC1\xF9", 3, u"\u0391\u03C9"},
      {"\x90", 3, u"\u0090"},          // below the Greek range, as it is
      {"abc", 7, u"abc"},              // unknown codes are UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " bytes " << c.bytes);
    EXPECT_EQ(wide(c.bytes, c.code), c.units);
    EXPECT_EQ(narrow(c.units, c.code), c.bytes);
  }
}

TEST(WidgetEncoding, EmptyTextStaysEmptyInEveryEncoding) {
  for (int code : {0, 1, 2, 3}) {
    EXPECT_EQ(wide("", code), u"");
    EXPECT_EQ(narrow(u"", code), "");
  }
}

TEST(WidgetEncoding, UnitsWithoutAPlaceInTheTableBecomeSpaces) {
  EXPECT_EQ(narrow(u"a\u00E9b", 2), "a b");
  EXPECT_EQ(narrow(u"\u0410\u4E00", 3), "  ");
  // The undefined Greek bytes read as spaces.
  EXPECT_EQ(wide("\xAE\xD2\xFF", 3), u"   ");
  // Latin-1 keeps the low byte.
  EXPECT_EQ(narrow(u"\u0141", 0), "\x41");
}

TEST(WidgetEncoding, UnitsBecomeOneToThreeUtf8Bytes) {
  EXPECT_EQ(narrow(u"A\u00E9\u20AC", 1), "A\xC3\xA9\xE2\x82\xAC");
  // Over-long forms are taken as they come.
  EXPECT_EQ(wide("\xC1\x81", 1), u"A");
}

TEST(WidgetEncoding, FourByteSequencesBecomeSurrogatePairsAndComeBack) {
  EXPECT_EQ(wide("\xF0\x9F\x98\x80", 1), u"\U0001F600");
  EXPECT_EQ(narrow(u"\U0001F600", 1), "\xF0\x9F\x98\x80");
  // Beyond the last code point: the replacement character.
  EXPECT_EQ(wide("\xF7\xBF\xBF\xBF", 1), u"\uFFFD");
}

TEST(WidgetEncoding, MalformedUtf8IsRefusedWithAMessage) {
  wt::Messages messages;
  const char* bad[] = {"\xC3\x28", "\xC3", "\xE2\x82", "\x80", "\xBF", "\xF8\x80\x80\x80", "\xFF", "ab\xE2\x28\xAC"};
  ASSERT_NE(w::fetch("wgtest"), nullptr);
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    messages.clear();
    EXPECT_EQ(w::to_wide(b, 1), nullptr);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"wgtest: >>>> Syntax error in UTF string!"});
  }
  qqdfree();
}

TEST(WidgetEncoding, StringHelpers) {
  char16_t buf[8];
  EXPECT_EQ(w::wide_copy(buf, u"abcdef", 4), 4);
  EXPECT_EQ(std::u16string(buf), u"abcd");
  w::wide_append(buf, u"xyz", 6);
  EXPECT_EQ(std::u16string(buf), u"abcdxy");
  w::wide_upper(buf);
  EXPECT_EQ(std::u16string(buf), u"ABCDXY");
  EXPECT_EQ(w::wide_compare(u"abc", u"abc"), 0);
  EXPECT_EQ(w::wide_compare(u"abd", u"abc"), 1);
  EXPECT_LT(w::wide_compare(u"ab", u"abc"), 0);
  char number[] = "1.5d3";
  w::d_to_e(number);
  EXPECT_STREQ(number, "1.5e3");
}
