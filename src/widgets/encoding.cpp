// Conversion between the caller's 8-bit texts and the 16-bit texts of the
// widget windows (ISO 8859-1, UTF-8, Windows-1251, ISO 8859-7), and the
// small 16-bit string helpers the toolkit uses.
#include <cstdlib>

#include "widgets/widgets.h"

namespace tor::widgets {

namespace {

// Bytes 0x80 to 0xFF of code page 1251; 0x98, undefined there, stays U+0098.
const char16_t kWindows1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,

// Bytes 0xA0 to 0xFF of ISO 8859-7 (2003: euro, drachma, ypogegrammeni);
// the undefined 0xAE, 0xD2 and 0xFF read as a space.
};
// Indexed by byte - 0xA0; lower bytes map to themselves in to_wide. to_narrow searches it only for
// units from 0xA0 up, so the space placeholders never match.
const char16_t kIso8859_7[96] = {
    0x00A0, 0x2018, 0x2019, 0x00A3, 0x20AC, 0x20AF, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x037A, 0x00AB, 0x00AC, 0x00AD, 0x0020, 0x2015,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x0384, 0x0385, 0x0386, 0x00B7,
    0x0388, 0x0389, 0x038A, 0x00BB, 0x038C, 0x00BD, 0x038E, 0x038F,
    0x0390, 0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397,
    0x0398, 0x0399, 0x039A, 0x039B, 0x039C, 0x039D, 0x039E, 0x039F,
    0x03A0, 0x03A1, 0x0020, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7,
    0x03A8, 0x03A9, 0x03AA, 0x03AB, 0x03AC, 0x03AD, 0x03AE, 0x03AF,
    0x03B0, 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7,
    0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF,
    0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7,
    0x03C8, 0x03C9, 0x03CA, 0x03CB, 0x03CC, 0x03CD, 0x03CE, 0x0020,
};

enum Encoding { kLatin1 = 0, kUtf8 = 1, kCyrillic = 2, kGreek = 3 };

// Codes other than 0, 2 and 3, negative ones included, mean UTF-8.
Encoding encoding_of(int code) {
  if (code == 0) return kLatin1;
  if (code == 2) return kCyrillic;
  if (code == 3) return kGreek;
  return kUtf8;
}

bool continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Decodes UTF-8 into out (room for as many units as the input has bytes);
// false on a malformed sequence. Code points above U+FFFF become surrogate
// pairs (a 4-byte sequence has room for two units); those beyond U+10FFFF
// become U+FFFD.
bool decode_utf8(const unsigned char* in, char16_t* out) {
  int n = 0;
  while (*in) {
    unsigned char lead = *in;
    uint32_t cp;
    int follow;
    if (lead < 0x80) {
      cp = lead;
      follow = 0;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
      cp = lead & 0x1Fu;
      follow = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      cp = lead & 0x0Fu;
      follow = 2;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
      cp = lead & 0x07u;
      follow = 3;
    } else {
      // A continuation byte in lead position, or a byte from 0xF8 up.
      return false;
    }
    ++in;
    // Each following byte adds six bits: E2 82 AC starts with 2, becomes 2 * 64 + 2 = 130, then
    // 130 * 64 + 44 = 8364, which is U+20AC.
    for (int k = 0; k < follow; ++k, ++in) {
      if (!continuation(*in)) return false;   // also the NUL
      cp = cp * 64 + (*in & 0x3Fu);
    }
    if (cp <= 0xFFFF) {
      out[n++] = static_cast<char16_t>(cp);
    } else if (cp <= 0x10FFFF) {
      // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give
      // DE00.
      cp -= 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out[n++] = u'\uFFFD';
    }
  }
  out[n] = 0;
  return true;
}

// A linear search that returns the first match; table position 64 with base 0x80 is byte 0xC0.
// Characters the code page lacks become a space.
unsigned char lookup(const char16_t* table, int size, int base, char16_t u) {
  for (int k = 0; k < size; ++k)
    if (table[k] == u) return static_cast<unsigned char>(base + k);
  return ' ';
}

}  // namespace

// Null is read as an empty text. The caller frees the result; a null result has already been
// reported. n + 1 units suffice for UTF-8 too, since no sequence yields more units than it has
// bytes.
char16_t* to_wide(const char* text, int code) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  char16_t* out = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
  if (!out) {
    report("Not enough memory");
    return nullptr;
  }
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  switch (encoding_of(code)) {
    case kLatin1:
      // k runs to n inclusive, which carries the terminator over; the two loops below do the same.
      for (size_t k = 0; k <= n; ++k) out[k] = in[k];
      break;
    case kCyrillic:
      for (size_t k = 0; k <= n; ++k) out[k] = in[k] < 0x80 ? in[k] : kWindows1251[in[k] - 0x80];
      break;
    case kGreek:
      for (size_t k = 0; k <= n; ++k) out[k] = in[k] < 0xA0 ? in[k] : kIso8859_7[in[k] - 0xA0];
      break;
    case kUtf8:
      if (!decode_utf8(in, out)) {
        std::free(out);
        report("Syntax error in UTF string");
        return nullptr;
      }
      break;
  }
  return out;
}

char* to_narrow(const char16_t* text, int code) {
  if (!text) text = u"";
  size_t n = static_cast<size_t>(wide_length(text));
  Encoding e = encoding_of(code);
  // A unit needs at most 3 bytes in UTF-8, and a surrogate pair takes 4 of the 6 reserved for it;
  // the other encodings write one byte per unit.
  size_t size = e == kUtf8 ? 3 * n + 1 : n + 1;
  char* out = static_cast<char*>(std::malloc(size));
  if (!out) {
    report("Not enough memory");
    return nullptr;
  }
  unsigned char* o = reinterpret_cast<unsigned char*>(out);
  size_t m = 0;
  for (size_t k = 0; k < n; ++k) {
    char16_t u = text[k];
    switch (e) {
      case kLatin1:
        o[m++] = static_cast<unsigned char>(u & 0xFF);
        break;
      case kCyrillic:
        o[m++] = u < 0x80 ? static_cast<unsigned char>(u) : lookup(kWindows1251, 128, 0x80, u);
        break;
      case kGreek:
        o[m++] = u < 0xA0 ? static_cast<unsigned char>(u) : lookup(kIso8859_7, 96, 0xA0, u);
        break;
      case kUtf8:
        // The test of k + 1 keeps the look-ahead inside the text; the extra ++k below consumes the
        // second half.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n && text[k + 1] >= 0xDC00 && text[k + 1] <= 0xDFFF) {
          // A pair written as one 4-byte sequence, so that what was read
          // comes back unchanged (4 bytes fit the room of two units).
          uint32_t cp = 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(text[k + 1]) - 0xDC00);
          // For U+1F600 the four bytes come out as F0 9F 98 80.
          o[m++] = static_cast<unsigned char>(0xF0 + (cp >> 18));
          o[m++] = static_cast<unsigned char>(0x80 + ((cp >> 12) & 0x3F));
          o[m++] = static_cast<unsigned char>(0x80 + ((cp >> 6) & 0x3F));
          o[m++] = static_cast<unsigned char>(0x80 + (cp & 0x3F));
          ++k;
        } else if (u < 0x80) {
          o[m++] = static_cast<unsigned char>(u);
        } else if (u < 0x800) {
          // U+00E9 becomes C3 A9: 0xC0 + 3 and 0x80 + 0x29.
          o[m++] = static_cast<unsigned char>(0xC0 + (u >> 6));
          o[m++] = static_cast<unsigned char>(0x80 + (u & 0x3F));
        } else {
          o[m++] = static_cast<unsigned char>(0xE0 + (u >> 12));
          o[m++] = static_cast<unsigned char>(0x80 + ((u >> 6) & 0x3F));
          o[m++] = static_cast<unsigned char>(0x80 + (u & 0x3F));
        }
        break;
    }
  }
  o[m] = 0;
  return out;
}

int wide_length(const char16_t* s) {
  int n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

// dest needs room for n + 1 units, since the terminator comes after at most n copied ones. Null
// copies as empty; the return value is the number of units copied.
int wide_copy(char16_t* dest, const char16_t* src, int n) {
  int k = 0;
  if (src)
    for (; k < n && src[k]; ++k) dest[k] = src[k];
  dest[k] = 0;
  return k;
}

// n limits the whole result, not the part added: appending "xyz" to "abc" with n = 5 leaves
// "abcxy".
void wide_append(char16_t* dest, const char16_t* src, int n) {
  int k = wide_length(dest);
  if (src)
    for (; k < n && *src; ++k, ++src) dest[k] = *src;
  dest[k] = 0;
}

// Changes ASCII letters only; accented, Cyrillic and Greek letters stay as they are.
void wide_upper(char16_t* s) {
  for (; s && *s; ++s)
    if (*s >= u'a' && *s <= u'z') *s = static_cast<char16_t>(*s - u'a' + u'A');
}

// Negative, zero or positive by the first differing unit, in code order and case-sensitive. Both
// texts must be non-null.
int wide_compare(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    if (*a != *b || !*a) return int(*a) - int(*b);
  }
}

// Null gives an empty copy. The caller frees the result; unlike in to_wide, a failed allocation is
// not reported here.
char16_t* wide_dup(const char16_t* s) {
  int n = wide_length(s);
  char16_t* out = static_cast<char16_t*>(std::malloc((static_cast<size_t>(n) + 1) * sizeof(char16_t)));
  if (out) wide_copy(out, s, n);
  return out;
}

// Turns exponents such as 1.5D+03 into 1.5e+03, which the C number routines read. Each d is
// replaced wherever it stands, so it suits numeric text alone.
void d_to_e(char* s) {
  for (; s && *s; ++s)
    if (*s == 'd' || *s == 'D') *s = 'e';
}

}  // namespace tor::widgets
