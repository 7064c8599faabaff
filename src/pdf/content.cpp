// The page content of the vector PDF driver: paths, line attributes,
// colours, filled rectangles, clipping, characters of the standard fonts,
// images, forms, page changes and the close, written as PDF operators into
// the current content stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/text.h"
#include "pdf/pdf_state.h"
#include "tordll.h"

namespace tor::pdf {

namespace {

// Library codes 127 ... 187 to the WinAnsiEncoding byte of the character.
constexpr uint8_t kCharacterTable[61] = {
    0304, 0326, 0334, 0344, 0366, 0374, 0337, 0305, 0330, 0306, 0345, 0370, 0346, 0321, 0361, 0307,  // 127-142
    0347, 0313, 0317, 0353, 0357, 0301, 0311, 0315, 0323, 0332, 0341, 0351, 0355, 0363, 0372, 0300,  // 143-158
    0310, 0314, 0322, 0331, 0340, 0350, 0354, 0362, 0371, 0302, 0312, 0316, 0324, 0333, 0342, 0352,  // 159-174
    0356, 0364, 0373, 0303, 0343, 0325, 0365, 0335, 0375, 0377, 0241, 0277, 0251,                    // 175-187
};

// With kLastTableCode this must span exactly the 61 entries of kCharacterTable: 187 - 127 + 1 =
// 61. Changing either bound means changing the table with it.
constexpr int kFirstTableCode = 127;
constexpr int kLastTableCode = 187;

// Images larger than this cannot be described by a 32-bit length.
constexpr int64_t kMaxImageBytes = 0x7fffffff - 1024;

// Adds one half and lets the cast cut the fraction, so 2.5 gives 3 and 0.4 gives 0.
int round_half(float v) { return static_cast<int>(finite(v) + 0.5f); }

// The last point stays as it was and only the path state is reset, so the next line_to starts a
// new subpath from where the pen stands.
void stroke_pending(PdfState& s) {
  if (!s.path_open) return;
  write(s, "S\n");
  s.path_open = 0;
  s.path_state = kPathNone;
}

void close_text(PdfState& s) {
  if (!s.text_open) return;
  write(s, "ET\n");
  s.text_open = 0;
}

// What every mode of qqpdf2 does first; lines and fills keep the path open.
void settle(PdfState& s, int mode) {
  // Path and graphics state operators are not allowed between BT and ET, so the text object ends
  // before anything else is written. Mode 2 extends the pending path and mode 5 fills it; stroking
  // in those two would paint the path too early.
  close_text(s);
  if (mode != 2 && mode != 5) stroke_pending(s);
}

// The two ends of the range are written as whole numbers without going through format_float; 128
// becomes 128/255, about 0.502.
void colour_component(Line& line, int c) {
  if (c == 0) {
    line.str("0 ");
  } else if (c == 255) {
    line.str("1 ");
  } else {
    char number[41];
    format_float(static_cast<float>(c) / 255.0f, 3, number, sizeof number, 5);
    line.str(number).str(" ");
  }
}

void write_colour(PdfState& s, const int32_t rgb[3], bool fill) {
  Line line;
  for (int i = 0; i < 3; ++i) colour_component(line, rgb[i]);
  line.str(fill ? "rg\n" : "RG\n");
  write(s, line);
}

// The rectangle has clip[0], clip[1] and clip[2], clip[3] as opposite corners. A PDF clip can only
// be narrowed, so q saves the state first and a later Q is the way to lift it. W only marks the
// path; n ends it without painting.
void write_clip_path(PdfState& s) {
  const float* c = s.clip;
  write(s, "q\n");
  write(s, Line().num(c[0], 2).num(c[1], 2).str(" m\n"));
  write(s, Line().num(c[2], 2).num(c[1], 2).str(" l\n"));
  write(s, Line().num(c[2], 2).num(c[3], 2).str(" l\n"));
  write(s, Line().num(c[0], 2).num(c[3], 2).str(" l\n"));
  write(s, "h W n\n");
}

// Appends a segment from the last point. The move is written here and not in mode 3, so repeated
// moves put nothing in the stream.
void line_to(PdfState& s, float x, float y) {
  float o = 0.0f;
  // A line to the same point inside a running path adds nothing and is dropped. Straight after a
  // move it must show as a dot: at x = 10 the stroke runs from 9.646 to 10.354.
  if (x == s.last_x && y == s.last_y) {
    if (s.path_state == kPathLine) return;
    o = 0.354f;  // a dot: a short stroke centred on the point
  }
  if (s.path_state == kPathNone) write(s, Line().num(s.last_x - o, 2).num(s.last_y, 2).str(" m\n"));
  write(s, Line().num(x + o, 2).num(y, 2).str(" l\n"));
  s.path_open = 1;
  s.last_x = x;
  s.last_y = y;
  s.path_state = kPathLine;
}

// The content stream is ended before the fonts and the page object are written, since objects
// cannot stand inside a stream. page_first_object is taken after write_page, so every object
// numbered from there on belongs to the new page, which is what draw_image tests.
void new_page(PdfState& s) {
  // The clip carries over to the next page: restored here, set again there.
  if (s.clip_on) write(s, "Q\n");
  end_stream(s);
  write_fonts(s);
  write_page(s);
  ++s.page_number;
  s.content_count = 0;
  s.page_first_object = s.next_object;
  begin_content(s);
  if (s.clip_on) write_clip_path(s);
}

// Fractions of the size are cut off, and a pixel counts as three bytes: 30000 by 30000 needs
// 2,700,000,000 bytes and is refused.
void begin_image_of(PdfState& s, float x, float y) {
  end_stream(s);
  const int w = static_cast<int>(finite(x));
  const int h = static_cast<int>(finite(y));
  if (w < 1 || h < 1 || static_cast<int64_t>(w) * h * 3 > kMaxImageBytes) {
    // No image can be made of this: its data is dropped until mode 11.
    s.in_stream = 1;
    s.stream_kind = StreamKind::Discard;
    return;
  }
  s.image_width = w;
  s.image_height = h;
  begin_image(s);
}

// An image fills the unit square, so the matrix stretches it to x by y. The preceding calls are
// mode 10, the data, mode 11, which writes the q, and optionally modes 12 and 13 to place it.
void draw_image(PdfState& s, float x, float y) {
  write(s, Line().num(x, 2).str(" 0 0").num(y, 2).str(" 0 0 cm\n"));
  // Only an image of this page is among its resources.
  if (s.image_count > 0 && s.last_image_object >= s.page_first_object)
    write(s, Line().str("/Image").tight(s.image_count).str(" Do\n"));
  // Written even when no image was drawn, because the q of mode 11 has to be matched.
  write(s, "Q\n");
}

// Zero switches clipping on with the corners stored by modes 16 and 17; any other rounded value
// switches it off.
void clip(PdfState& s, float x) {
  if (round_half(x) != 0) {
    if (s.clip_on) write(s, "Q\n");
    s.clip_on = 0;
    return;
  }
  if (s.clip_on) {
    // Without this Q the new rectangle would be intersected with the old one instead of replacing
    // it.
    write(s, "Q\n");
    if (s.colour[0] >= 0) write_colour(s, s.colour, false);
  }
  write_clip_path(s);
  s.clip_on = 1;
}

// Shows one character as a string of its own. Plain codes go out literally, the rest as an octal
// escape, and codes above the table become a space.
void write_character(PdfState& s, int64_t k) {
  Line line;
  // A bare parenthesis or backslash would upset the string syntax, and a bare carriage return
  // would be read as a line feed.
  if (k < kFirstTableCode && k != '(' && k != ')' && k != '\\' && k != '\r') {
    const char text[2] = {static_cast<char>(k), '\0'};
    // A zero byte would end a C string, so it is written with an explicit length.
    if (k == 0) {
      write(s, "(");
      write(s, text, 1);
      write(s, ") Tj\n");
      return;
    }
    write(s, line.str("(").str(text).str(") Tj\n"));
    return;
  }
  int byte = 32;
  if (k < kFirstTableCode) byte = static_cast<int>(k);
  else if (k <= kLastTableCode) byte = kCharacterTable[k - kFirstTableCode];
  char octal[8];
  int n = 0;
  char digits[4];
  int d = 0;
  // Digits come out lowest first and are reversed below: '(' is 40, giving 0 then 5, written as
  // \50. Fewer than three digits are unambiguous because the closing parenthesis follows.
  do {
    digits[d++] = static_cast<char>('0' + byte % 8);
    byte /= 8;
  } while (byte > 0);
  octal[n++] = '\\';
  while (d > 0) octal[n++] = digits[--d];
  octal[n] = '\0';
  write(s, line.str("(").str(octal).str(") Tj\n"));
}

PdfState* open_state() { return g_state && g_state->document_open ? g_state : nullptr; }

}  // namespace

}  // namespace tor::pdf

using namespace tor::pdf;

// Null coordinates count as zero, and calls without an open document do nothing. settle runs
// before the mode is looked at, so even modes that only store values, such as 15 to 17, end open
// text and stroke a pending path.
TORAPI int TORCALL qqpdf2(float* x, float* y, int mode) {
  PdfState* state = open_state();
  if (!state) return 0;
  PdfState& s = *state;
  const float fx = x ? finite(*x) : 0.0f;
  const float fy = y ? finite(*y) : 0.0f;
  settle(s, mode);
  switch (mode) {
    case 1: close_document(s); break;
    case 2: line_to(s, fx, fy); break;
    case 3:
      s.last_x = fx;
      s.last_y = fy;
      s.path_state = kPathNone;
      break;
    case 4: new_page(s); break;
    case 5:
      // The path is closed and filled by the even-odd rule, without a stroke.
      if (!s.path_open) break;  // nothing to fill
      write(s, "h\n");
      write(s, "f*\n");
      s.path_open = 0;
      s.path_state = kPathNone;
      break;
    case 6: write(s, Line().num(fx, 3).str(" w\n")); break;
    case 7: write(s, Line().num(round_half(fx)).str(" j\n")); break;
    case 8: write(s, Line().num(round_half(fx)).str(" J\n")); break;
    case 9: write(s, Line().num(fx, 3).str(" M\n")); break;
    case 10: begin_image_of(s, fx, fy); break;
    case 11:
      // Out of turn this would write a q that nothing matches. A discarded image passes too, so
      // the caller's sequence stays the same and page content resumes.
      if (s.stream_kind != StreamKind::Image && s.stream_kind != StreamKind::Discard) break;
      end_stream(s);
      begin_content(s);
      write(s, "q\n");
      break;
    case 12: write(s, Line().str("1 0 0 1").num(fx, 2).num(fy, 2).str(" cm\n")); break;
    // Turns the axes 90 degrees counterclockwise.
    case 13: write(s, "0 1 -1 0 0 0 cm\n"); break;
    case 14: draw_image(s, fx, fy); break;
    case 15: s.mask = round_half(fx); break;
    case 16:
      s.clip[0] = fx;
      s.clip[1] = fy;
      break;
    case 17:
      s.clip[2] = fx;
      s.clip[3] = fy;
      break;
    case 18: clip(s, fx); break;
    default: break;
  }
  return 0;
}

// Mode 1 sets the fill colour, any other mode the stroke colour. The pending path is stroked
// first, or it would take on the new colour. Components are clamped, so -5 becomes 0 and 300
// becomes 255.
TORAPI int TORCALL qqpdf3(int red, int green, int blue, int mode) {
  PdfState* state = open_state();
  if (!state) return 0;
  PdfState& s = *state;
  stroke_pending(s);
  close_text(s);
  int32_t rgb[3] = {red, green, blue};
  for (int32_t& c : rgb) c = c < 0 ? 0 : c > 255 ? 255 : c;
  if (mode == 1) std::memcpy(s.colour, rgb, sizeof rgb);
  write_colour(s, rgb, mode == 1);
  return 0;
}

TORAPI int TORCALL qqpdf4(float* x, float* y, float* width, float* height) {
  PdfState* state = open_state();
  if (!state || !x || !y || !width || !height) return 0;
  PdfState& s = *state;
  // A rectangle is its own path: whatever is pending is finished first.
  stroke_pending(s);
  close_text(s);
  // A rectangle thinner than 0.01 is widened to stay visible: zero width at x = 10 becomes 0.708
  // wide from 9.646. The new values are stored in the caller's variables. Negative widths of 0.01
  // or more in size are kept.
  if (!(finite(*width) >= 0.01f || finite(*width) <= -0.01f)) {
    *x = *x - 0.354f;
    *width = 0.708f;
  }
  if (!(finite(*height) >= 0.01f || finite(*height) <= -0.01f)) {
    *y = *y - 0.354f;
    *height = 0.708f;
  }
  write(s, Line().num(*x, 2).num(*y, 2).num(*width, 2).num(*height, 2).str(" re\n"));
  write(s, "f\n");
  return 0;
}

// The signs carry options: a negative code asks for horizontal scaling by matrix[6], a negative
// size is in tenths of a point, so -105 means 10.5. Successive characters of one font and size
// share a text object.
TORAPI int TORCALL qqpdf5(int code, float* matrix, int angle, int font, int size) {
  PdfState* state = open_state();
  if (!state || !matrix || font < 0 || font >= kFontCount) return 0;
  PdfState& s = *state;
  const bool scaling = code < 0;
  // Widened before negating, since the smallest int has no positive counterpart.
  const int64_t k = code < 0 ? -static_cast<int64_t>(code) : code;
  const bool tenths = size < 0;
  int64_t points = size < 0 ? -static_cast<int64_t>(size) : size;
  if (points > 0x7fffffff) points = 0x7fffffff;

  stroke_pending(s);
  // The signed size is compared, so -120 and 12 count as different although both mean 12 points.
  if (s.text_open && (s.text_font != font || s.text_size != size)) close_text(s);
  s.text_font = font;
  s.text_size = size;
  s.text_used = 1;
  if (s.font_flags[font] == 0) s.font_flags[font] = 1;

  if (!s.text_open) {
    write(s, "BT\n");
    Line tf;
    tf.str("/F").tight(font + 1);
    if (tenths) tf.num(static_cast<float>(points) / 10.0f, 1);
    else tf.num(static_cast<int32_t>(points));
    write(s, tf.str(" Tf\n"));
    // Tz takes a percentage: 0.5 is written as 50.
    if (scaling) write(s, Line().num(static_cast<int32_t>(finite(matrix[6] * 100.0f))).str(" Tz\n"));
    s.text_open = 1;
  }

  // Tm replaces the text matrix instead of adding to it, so each character is placed absolutely.
  // Angles 0 and 90 use only the position from the matrix; other angles take all six values.
  Line tm;
  if (angle == 0) tm.str("1 0 0 1").num(matrix[4], 2).num(matrix[5], 2);
  else if (angle == 90) tm.str("0 1 -1 0").num(matrix[4], 2).num(matrix[5], 2);
  else
    for (int i = 0; i < 6; ++i) tm.num(matrix[i], 2);
  write(s, tm.str(" Tm\n"));
  write_character(s, k);
  return 0;
}

// Stores the caller's content as a form object, then draws it on the page, scaled evenly to fit
// the target box and turned if rotate is 1.
TORAPI int TORCALL qqpdf8(const void* content, int* length, float* x, float* y, float* width, float* height,
                          float* place_x, float* place_y, float* target_width, float* target_height,
                          int* compress, int* rotate, int* status) {
  if (!status) return 0;
  PdfState* state = open_state();
  if (!state || !length || *length < 0 || (*length > 0 && !content) || !x || !y || !width || !height ||
      !place_x || !place_y || !target_width || !target_height || !compress || !rotate) {
    *status = 1;  // nothing drawn
    return 0;
  }
  PdfState& s = *state;
  *status = 0;
  close_text(s);
  stroke_pending(s);
  // The form is an object of its own and cannot lie inside the page's content, so that stream is
  // ended here and a new one begun after endobj.
  end_stream(s);

  const float fx = finite(*x), fy = finite(*y), fw = finite(*width), fh = finite(*height);
  register_object(s, s.next_object, kForm);
  ++s.form_count;
  write(s, "<< /Type /XObject /Subtype /Form\n");
  write(s, "   /FormType 1\n");
  write(s, Line()
               .str("   /BBox [")
               .tight(round_half(fx))
               .num(round_half(fy))
               .num(round_half(fx + fw))
               .num(round_half(fy + fh))
               .str("]\n"));
  write(s, "   /Matrix [1 0 0 1 0 0]\n");
  write(s, "   /Resources << /ProcSet [/PDF] >>\n");
  const uint8_t* bytes = static_cast<const uint8_t*>(content);
  uint8_t* packed = nullptr;
  int64_t packed_length = 0;
  if (*compress) packed = deflate_block(bytes, *length, &packed_length, tor::ZlibContent::kText);
  if (!*compress) {
    write(s, Line().str("   /Length").num(*length).str("\n"));
    write(s, ">>\n");
    write(s, "stream\n");
    write(s, bytes, *length);
  } else if (packed) {
    write(s, Line().str("   /Length").num(static_cast<int32_t>(packed_length)).str("\n"));
    write(s, "   /Filter /FlateDecode\n");
    write(s, ">>\n");
    write(s, "stream\n");
    write(s, packed, packed_length);
  } else {
    // Compression gave no result: the content is stored as it is, without a Filter entry, and the
    // form is still drawn.
    write(s, Line().str("   /Length").num(*length).str(" >>\n"));
    write(s, "stream\n");
    write(s, bytes, *length);
  }
  std::free(packed);
  write(s, "endstream\n");
  write(s, "endobj\n");

  begin_content(s);
  const bool rotated = *rotate == 1;
  const float tw = finite(*target_width), th = finite(*target_height);
  write(s, "q\n");
  // The clockwise turn that follows sends the form's width downwards, so a rotated form is first
  // raised by the target height.
  write(s, Line().str("1 0 0 1").num(finite(*place_x) - fx, 2).num(finite(*place_y) - fy + (rotated ? th : 0.0f), 2).str(" cm\n"));
  write(s, rotated ? "0 -1 1 0 0 0 cm\n" : "1 0 0 1 0 0 cm\n");
  // Turned, the form's height lies along the target width. The smaller factor keeps the
  // proportions and fits both ways: 200 by 100 into 100 by 100 gives 0.5 and 1, so 0.5 is used.
  const float sx = rotated ? tw / fh : tw / fw;
  const float sy = rotated ? th / fw : th / fh;
  const float f = sy < sx ? sy : sx;
  write(s, Line().num(f, 2).str(" 0 0").num(f, 2).str(" 0 0 cm\n"));
  write(s, Line().str("/Form").tight(s.form_count).str(" Do\n"));
  write(s, "Q\n");
  return 0;
}
