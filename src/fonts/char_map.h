// The plotting library's character codes and the code points the fonts use:
// codes up to 126 are ASCII, 127 to 190 accented Latin letters and signs,
// 191 to 264 Latin Extended-A letters and two signs. Shared by the BDF fonts,
// the TrueType outlines and the window device's text.
#pragma once

#include <cstdint>

namespace tor {

// Table forms of the mapping: form 1 knows only the Latin-1 letters (codes
// 191 to 263 become a blank, 264 the copyright sign); form 2 also maps the
// Latin Extended-A letters.
constexpr int kCharMapLatin1 = 1;
constexpr int kCharMapExtended = 2;

// The highest code point a mapping can give.
constexpr int kHighestMappedCode = 382;

// Code point of character code `code`; with `identity` every code is itself.
int32_t map_char_code(int32_t code, bool identity, int form);

// The TrueType outlines' own mapping: codes 127 to 186 as table L, 187 the
// copyright sign, 263 the currency sign, 264 the copyright sign, every other
// code unchanged.
int32_t map_truetype_code(int32_t code);

}  // namespace tor
