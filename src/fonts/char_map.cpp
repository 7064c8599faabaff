// The character code tables of the plotting library: table L for the codes
// 127 to 190 (Latin-1 letters and signs) and table U for 191 to 264 (Latin
// Extended-A letters, the currency and copyright signs).
#include "fonts/char_map.h"

namespace tor {

namespace {

constexpr int kLowFirst = 127, kLowLast = 190;
constexpr int kHighFirst = 191, kHighLast = 264;

// Ä Ö Ü ä ö ü ß Å Ø Æ å ø æ Ñ ñ Ç ç Ë Ï ë ï Á É Í Ó Ú á é í ó ú À È Ì Ò Ù
// à è ì ò ù Â Ê Î Ô Û â ê î ô û Ã ã Õ õ Ý ý ÿ ¡ ¿ Ð ð Þ þ
constexpr int16_t kTableL[kLowLast - kLowFirst + 1] = {
    196, 214, 220, 228, 246, 252, 223, 197, 216, 198, 229, 248, 230, 209, 241, 199,
    231, 203, 207, 235, 239, 193, 201, 205, 211, 218, 225, 233, 237, 243, 250, 192,
    200, 204, 210, 217, 224, 232, 236, 242, 249, 194, 202, 206, 212, 219, 226, 234,
    238, 244, 251, 195, 227, 213, 245, 221, 253, 255, 161, 191, 208, 240, 222, 254};

// Ą Ł Ľ Ś Š Ş Ť Ź Ž Ż ą ł ľ ś š ş ť ź ž ż Ŕ Ă Ĺ Ć Č Ę Ě Ď Ń Ň Ő Ř Ů Ű Ţ
// ŕ ă ĺ ć č ę ě ď ń ň ő ř ů ű ţ Ğ İ ğ ı Ġ ġ Ĥ ĥ Ħ ħ Ĵ ĵ Ŭ ŭ Ĉ ĉ Ċ ċ Ĝ ĝ Ŝ ŝ
// ¤ ©
constexpr int16_t kTableU[kHighLast - kHighFirst + 1] = {
    260, 321, 317, 346, 352, 350, 356, 377, 381, 379, 261, 322, 318, 347, 353, 351,
    357, 378, 382, 380, 340, 258, 313, 262, 268, 280, 282, 270, 323, 327, 336, 344,
    366, 368, 354, 341, 259, 314, 263, 269, 281, 283, 271, 324, 328, 337, 345, 367,
    369, 355, 286, 304, 287, 305, 288, 289, 292, 293, 294, 295, 308, 309, 364, 365,
    264, 265, 266, 267, 284, 285, 348, 349, 164, 169};

constexpr int32_t kBlank = 32;
constexpr int32_t kCurrencySign = 164;
constexpr int32_t kCopyrightSign = 169;

}  // namespace

int32_t map_char_code(int32_t code, bool identity, int form) {
  if (identity || code < kLowFirst) return code;
  if (code <= kLowLast) return kTableL[code - kLowFirst];
  if (form == kCharMapLatin1) return code == kHighLast ? kCopyrightSign : kBlank;
  if (code <= kHighLast) return kTableU[code - kHighFirst];
  return kBlank;
}

int32_t map_truetype_code(int32_t code) {
  // Outlines use an older table than the bitmap fonts: 187 is the copyright
  // sign there, and codes from 188 on are taken as code points.
  constexpr int kTableTLast = 186;
  if (code >= kLowFirst && code <= kTableTLast) return kTableL[code - kLowFirst];
  if (code == 187 || code == 264) return kCopyrightSign;
  if (code == 263) return kCurrencySign;
  return code;
}

}  // namespace tor
