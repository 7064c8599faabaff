// The library's own number formatting and bounded string helpers, used for
// every text it writes (file headers, PDF operators, messages) so that the
// output is the same on every platform and locale.
#pragma once

#include <cstdint>

namespace tor {

// Decimal integer right-aligned in at least `width` characters; fill 1 pads
// with zeros (before the minus sign), otherwise with spaces. Writes at most
// size - 1 characters and a NUL; returns the length.
int format_int(int32_t value, char* dest, int size, int width, int fill);

// Fixed-point float with `decimals` digits after the point ("12." for 0
// decimals); width > 0 pads with spaces in front. Returns the length.
int format_float(float value, int decimals, char* dest, int size, int width);

// Copies at most `limit` characters and a NUL (dest needs limit + 1 bytes).
int copy_bounded(char* dest, const char* src, int limit);

// Appends while the total length is below `limit`, then a NUL.
int append_bounded(char* dest, const char* src, int limit);

// Appends a space (unless dest is empty) and the formatted number.
int append_float(char* dest, float value, int decimals, int limit);
int append_int(char* dest, int32_t value, int limit);

// The signed integer of the k-th (1-based) blank-separated token, digits
// only ("1a2" gives 12); 0 when there are fewer tokens.
int32_t parse_int_token(const char* text, int k);

}  // namespace tor
