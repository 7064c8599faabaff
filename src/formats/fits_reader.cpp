// FITS reader: one open file, its primary header and one selected
// header-data unit. Headers are read card by card (80 bytes, 36 to a
// 2880-byte block); data come back as the file's bytes, unscaled and in the
// file's byte order. Every size a header claims is checked against the file
// before it is used, so a damaged file gives a status, never a wild read.
#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "tordll.h"

namespace {

constexpr int kCard = 80;
constexpr int kBlock = 2880;
constexpr int kCardsPerBlock = kBlock / kCard;
// Axis keywords carry at most three digits, so no more axes can be named.
constexpr int kMaxAxes = 999;

enum UnitKind { kPrimary = 0, kImage = 1, kTable = 2, kBinTable = 3 };

enum ValueKind {
  kInteger = 0,
  kFloat = 1,
  kEmptyString = 2,
  kString = 3,
  kTrue = 4,
  kFalse = 5,
  kIntComplex = 6,
  kFloatComplex = 7,
  kNoValue = 8,
  kUndefined = 9,
};

// One parsed header: what the unit selection and the data array need.
struct Header {
  int kind = kPrimary;
  int bitpix = -1;
  int naxis = -1;
  int* axes = nullptr;  // min(naxis, kMaxAxes) entries, -1 until found
  int64_t size = 0;     // bytes, 80 per card read
};

struct FitsState {
  std::FILE* file = nullptr;
  int64_t file_size = 0;
  int unit_number = 1;
  int64_t unit_start = 0;
  Header header;
  bool header_valid = false;  // the selected unit passed the checks
};

FitsState* g_fits = nullptr;

void free_header(Header& h) {
  std::free(h.axes);
  h = Header{};
}

bool seek_to(std::FILE* f, int64_t offset) {
  if (offset < 0 || offset > static_cast<int64_t>(LONG_MAX)) return false;
  return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0;
}

bool read_card(std::FILE* f, char* card) { return std::fread(card, 1, kCard, f) == static_cast<size_t>(kCard); }

bool is_end_card(const char* card) { return std::memcmp(card, "END     ", 8) == 0; }

// Index of the value text (two characters after the first "= "), or -1.
int value_start(const char* card) {
  for (int i = 0; i + 1 < kCard; ++i)
    if (card[i] == '=' && card[i + 1] == ' ') return i + 2;
  return -1;
}

// Leading blanks, an optional sign and at least one digit; the magnitude
// saturates so that a damaged card cannot overflow.
bool parse_integer(const char* text, int len, int64_t* out) {
  int i = 0;
  while (i < len && text[i] == ' ') ++i;
  bool negative = false;
  if (i < len && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= len || text[i] < '0' || text[i] > '9') return false;
  int64_t v = 0;
  for (; i < len && text[i] >= '0' && text[i] <= '9'; ++i)
    if (v < (int64_t{1} << 40)) v = v * 10 + (text[i] - '0');
  *out = negative ? -v : v;
  return true;
}

int clamp_int(int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// The integer value of a card, when it has one.
bool card_integer(const char* card, int* out) {
  int start = value_start(card);
  int64_t v;
  if (start < 0 || !parse_integer(card + start, kCard - start, &v)) return false;
  *out = clamp_int(v);
  return true;
}

// The axis number of an "NAXISn" keyword: one to three digits in columns 6
// to 8, blanks after them; 0 when the card names no axis.
int axis_number(const char* card) {
  int n = 0, i = 5;
  for (; i < 8 && card[i] >= '0' && card[i] <= '9'; ++i) n = n * 10 + (card[i] - '0');
  if (i == 5) return 0;
  for (; i < 8; ++i)
    if (card[i] != ' ') return 0;
  return n;
}

bool contains(const char* card, const char* word) {
  const size_t n = std::strlen(word);
  for (size_t i = 0; i + n <= static_cast<size_t>(kCard); ++i)
    if (std::memcmp(card + i, word, n) == 0) return true;
  return false;
}

// Reads one header from the current position. Returns 0, -2 (no memory),
// or the check that failed: -3 BITPIX, -4 NAXIS, -5 an axis.
int parse_header(std::FILE* f, Header& h, bool extensions) {
  free_header(h);
  char card[kCard];
  int64_t cards = 0;
  bool ended = false;
  while (read_card(f, card)) {
    ++cards;
    if (is_end_card(card)) {
      ended = true;
      break;
    }
    int value;
    if (std::memcmp(card, "BITPIX  ", 8) == 0) {
      if (card_integer(card, &value)) h.bitpix = value;
    } else if (std::memcmp(card, "NAXIS", 5) == 0) {
      if (card[5] == ' ') {
        if (!card_integer(card, &value)) continue;
        std::free(h.axes);
        h.axes = nullptr;
        h.naxis = value;
        const int slots = value < kMaxAxes ? value : kMaxAxes;
        if (slots > 0) {
          h.axes = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(slots)));
          if (!h.axes) return -2;
          for (int i = 0; i < slots; ++i) h.axes[i] = -1;
        }
      } else {
        const int n = axis_number(card);
        if (n >= 1 && n <= h.naxis && n <= kMaxAxes && card_integer(card, &value)) h.axes[n - 1] = value;
      }
    } else if (extensions && std::memcmp(card, "XTENSION", 8) == 0) {
      if (contains(card, "IMAGE")) h.kind = kImage;
      else if (contains(card, "BINTABLE")) h.kind = kBinTable;
      else if (contains(card, "TABLE")) h.kind = kTable;
    }
  }
  // The header fills whole blocks; a file cut inside the padding just ends.
  if (ended && cards % kCardsPerBlock != 0) {
    int64_t rest = kCardsPerBlock - cards % kCardsPerBlock;
    while (rest-- > 0 && read_card(f, card)) ++cards;
  }
  h.size = cards * kCard;

  if (h.bitpix == -1) return -3;
  if (h.naxis < 0) return -4;
  if (h.naxis > kMaxAxes) return -5;
  for (int i = 0; i < h.naxis; ++i)
    if (h.axes[i] < 0) return -5;
  return 0;
}

// Bytes of the data array: |BITPIX| / 8 (at least 1) times the product of
// the axes, 0 without axes. Saturates far above any file size.
int64_t data_bytes(const Header& h) {
  if (h.naxis <= 0) return 0;
  int64_t bytes = static_cast<int64_t>(h.bitpix) / 8;
  if (bytes < 0) bytes = -bytes;
  if (bytes == 0) bytes = 1;
  constexpr int64_t kHuge = int64_t{1} << 62;
  for (int i = 0; i < h.naxis; ++i) {
    const int64_t a = h.axes[i];
    if (a == 0) return 0;
    bytes = bytes > kHuge / a ? kHuge : bytes * a;
  }
  return bytes;
}

// Parses the primary header into the state (the file is at its start).
int read_primary(FitsState& s) {
  s.unit_number = 1;
  s.unit_start = 0;
  const int status = parse_header(s.file, s.header, false);
  s.header_valid = status == 0;
  return status;
}

// Walks the units from the start of the file to unit n and selects it.
int select_unit(FitsState& s, int n) {
  if (n < 1) return -3;  // no such unit
  Header h;
  int64_t start = 0;
  for (int unit = 1;; ++unit) {
    if (start > s.file_size) start = s.file_size;  // past the end: no header to read
    if (!seek_to(s.file, start)) {
      free_header(h);
      return -1;
    }
    const int status = parse_header(s.file, h, true);
    if (unit == n) {
      free_header(s.header);
      s.header = h;
      s.unit_number = n;
      s.unit_start = start;
      s.header_valid = status == 0;
      return status == 0 ? s.header.kind : status;
    }
    // Without this unit's sizes the next one cannot be found.
    if (status != 0) {
      free_header(h);
      return status;
    }
    const int64_t data = (data_bytes(h) + kBlock - 1) / kBlock * kBlock;
    start = data > s.file_size ? s.file_size + 1 : start + h.size + data;
  }
}

// Keyword search in the primary header. Returns the card's value text start
// (the card is in `card`), -1 when absent. The file stays after the card.
int find_keyword(FitsState& s, const char* keyword, char* card) {
  char key[8];
  int i = 0;
  for (; i < 8 && keyword && keyword[i] != '\0'; ++i) key[i] = keyword[i];
  for (; i < 8; ++i) key[i] = ' ';
  if (!seek_to(s.file, 0)) return -1;
  while (read_card(s.file, card)) {
    if (is_end_card(card)) return -1;
    if (std::memcmp(card, key, 8) == 0) return 1;
  }
  return -1;
}

// What the value text holds, and where its string or number lies.
struct Value {
  int kind;
  int string_start;  // index of the opening quote (kinds 2, 3)
  int number_end;    // end of the text before any comment
};

Value classify(const char* text, int len) {
  Value v{kNoValue, -1, len};
  bool decimal = false, complex = false, in_string = false;
  int counted = 0;
  char previous = ' ';
  for (int i = 0; i < len; ++i) {
    const char c = text[i];
    if (in_string) {
      if (c != '\'') {
        ++counted;
      } else if (i + 1 < len && text[i + 1] == '\'') {
        ++counted;
        ++i;
      } else {
        v.kind = counted > 0 ? kString : kEmptyString;
        return v;
      }
      continue;
    }
    if (c == '/') {
      v.number_end = i;
      break;
    }
    if (c == '\'') {
      in_string = true;
      v.string_start = i;
      counted = 0;
      continue;
    }
    if (c == ' ') continue;
    if (c == '.') {
      decimal = true;
    } else if (c == '(') {
      complex = true;
    } else {
      if (counted == 0 && c == 'T') {
        v.kind = kTrue;
        return v;
      }
      if (counted == 0 && c == 'F') {
        v.kind = kFalse;
        return v;
      }
      // An exponent makes a number floating even without a point (1E+20).
      if ((c == 'E' || c == 'D') && previous >= '0' && previous <= '9') decimal = true;
      ++counted;
    }
    previous = c;
  }
  if (in_string) v.kind = kUndefined;
  else if (counted == 0) v.kind = kNoValue;
  else if (complex) v.kind = decimal ? kFloatComplex : kIntComplex;
  else v.kind = decimal ? kFloat : kInteger;
  return v;
}

// A FITS real number ("D" exponents allowed) as a 32-bit float.
bool parse_real(const char* text, int len, float* out) {
  char buf[kCard + 1];
  int n = 0, i = 0;
  while (i < len && text[i] == ' ') ++i;
  if (i < len && text[i] == '+') ++i;
  for (; i < len && text[i] != ' ' && n < kCard; ++i) buf[n++] = (text[i] == 'D' || text[i] == 'd') ? 'E' : text[i];
  double d = 0.0;
  auto [end, ec] = std::from_chars(buf, buf + n, d);
  if (end == buf) return false;
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves d alone: tell overflow from underflow by the exponent.
    const bool negative = buf[0] == '-';
    const char* e = static_cast<const char*>(std::memchr(buf, 'E', static_cast<size_t>(n)));
    const bool tiny = e && e + 1 < buf + n && e[1] == '-';
    d = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative) d = -d;
  }
  if (d > FLT_MAX) *out = std::numeric_limits<float>::infinity();
  else if (d < -FLT_MAX) *out = -std::numeric_limits<float>::infinity();
  else *out = static_cast<float>(d);
  return true;
}

// Appends a quoted string (from its opening quote) to out[*out_len..limit),
// a doubled quote as one; sets *truncated when it does not fit.
void append_string(const char* text, int len, int open, char* out, int* out_len, int limit, bool* truncated) {
  for (int i = open + 1; i < len; ++i) {
    char c = text[i];
    if (c == '\'') {
      if (i + 1 < len && text[i + 1] == '\'') ++i;
      else return;
    }
    if (*out_len >= limit) {
      *truncated = true;
      return;
    }
    out[(*out_len)++] = c;
  }
}

}  // namespace

TORAPI int TORCALL qqfits1(const char* name, int* status) {
  if (g_fits) {
    std::fclose(g_fits->file);
    free_header(g_fits->header);
    delete g_fits;
    g_fits = nullptr;
  }
  std::FILE* f = name ? std::fopen(name, "rb") : nullptr;
  if (!f) {
    *status = -1;
    return 0;
  }
  g_fits = new (std::nothrow) FitsState;
  if (!g_fits) {
    std::fclose(f);
    *status = -2;
    return 0;
  }
  g_fits->file = f;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  g_fits->file_size = size >= 0 ? size : LONG_MAX;
  std::rewind(f);
  *status = read_primary(*g_fits);
  if (*status == -2) {  // nothing usable is left open
    int ignored;
    qqfits2(&ignored);
  }
  return 0;
}

TORAPI int TORCALL qqfits2(int* status) {
  if (!g_fits) {
    *status = -1;
    return 0;
  }
  std::fclose(g_fits->file);
  free_header(g_fits->header);
  delete g_fits;
  g_fits = nullptr;
  *status = 0;
  return 0;
}

TORAPI int TORCALL qqfits3(const char* keyword, int* ivalue, float* fvalue, int* mode, int* status) {
  *ivalue = -1;
  if (!g_fits) {
    *status = -3;
    return 0;
  }
  char card[kCard];
  if (find_keyword(*g_fits, keyword, card) < 0) {
    *status = -1;
    return 0;
  }
  const int start = value_start(card);
  const char* text = start >= 0 ? card + start : card;
  const int len = start >= 0 ? kCard - start : 0;
  const Value v = start >= 0 ? classify(text, len) : Value{kUndefined, -1, 0};
  *status = 0;
  if (*mode == 3) {
    *ivalue = v.kind;
  } else if (*mode == 1) {
    int64_t n;
    if (v.kind == kTrue) *ivalue = 1;
    else if (v.kind == kFalse) *ivalue = 0;
    else if (v.kind == kInteger && parse_integer(text, v.number_end, &n) && n >= INT_MIN && n <= INT_MAX)
      *ivalue = static_cast<int>(n);
    else *status = -2;
  } else {
    float f;
    if ((v.kind == kInteger || v.kind == kFloat) && parse_real(text, v.number_end, &f)) *fvalue = f;
    else *status = -2;
  }
  return 0;
}

TORAPI int TORCALL qqfits4(void* buffer, int* size, int* status) {
  if (!g_fits) {
    *status = -3;
    return 0;
  }
  const FitsState& s = *g_fits;
  const int64_t bytes = s.header_valid ? data_bytes(s.header) : 0;
  const int64_t start = s.unit_start + s.header.size;
  if (bytes > INT_MAX) {  // no buffer a caller can pass holds it
    *status = -1;
    return 0;
  }
  if (*size == 0) {
    // The header's claim is checked against the file before the caller
    // allocates a buffer for it.
    *status = start + bytes > s.file_size ? -2 : static_cast<int>(bytes);
    return 0;
  }
  if (*size < bytes || !buffer) {
    *status = -1;
    return 0;
  }
  if (!seek_to(s.file, start) || std::fread(buffer, 1, static_cast<size_t>(bytes), s.file) != static_cast<size_t>(bytes)) {
    *status = -2;
    return 0;
  }
  *status = static_cast<int>(bytes);
  return 0;
}

TORAPI int TORCALL qqfits5(const char* keyword, char* text, int* size, int* status) {
  if (!g_fits) {
    *status = -3;
    return 0;
  }
  char card[kCard];
  if (find_keyword(*g_fits, keyword, card) < 0) {
    *status = -1;
    return 0;
  }
  int start = value_start(card);
  Value v = start >= 0 ? classify(card + start, kCard - start) : Value{kUndefined, -1, 0};
  if (v.kind != kString && v.kind != kEmptyString) {
    *status = -2;
    return 0;
  }
  const int limit = *size - 1;
  if (limit < 0 || !text) {
    *status = -4;
    return 0;
  }
  int len = 0;
  bool truncated = false;
  append_string(card + start, kCard - start, v.string_start, text, &len, limit, &truncated);
  // A long string goes on in CONTINUE cards: "&" at the end of a part says so.
  while (!truncated && len > 0 && text[len - 1] == '&') {
    char next[kCard];
    if (!read_card(g_fits->file, next) || std::memcmp(next, "CONTINUE", 8) != 0) break;
    v = classify(next + 8, kCard - 8);
    if (v.kind != kString && v.kind != kEmptyString) break;
    --len;
    append_string(next + 8, kCard - 8, v.string_start, text, &len, limit, &truncated);
  }
  text[len] = '\0';
  *status = truncated ? -4 : 0;
  return 0;
}

TORAPI int TORCALL qqfits6(int* unit, int* status) {
  if (!g_fits) {
    *status = -6;
    return 0;
  }
  *status = select_unit(*g_fits, *unit);
  return 0;
}
