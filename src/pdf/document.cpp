// The PDF document writer: output to a file or a growing memory buffer, the
// object table, content and image streams, the standard font objects, pages,
// the page tree, bookmarks, the information dictionary and the
// cross-reference table; and the exported open, fetch, raw-write, bookmark
// and release routines of the vector driver.
#include "pdf/pdf_state.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "frame/text.h"
#include "frame/zlib_stream.h"
#include "host/host.h"
#include "tordll.h"

namespace tor::pdf {

// The exported routines share this one state: qqpdf1 creates it on first use, it outlives the
// close so that qqpdf6 can still fetch a memory document, and qqpfree releases it.
PdfState* g_state = nullptr;

// The position in this list is the font number: it indexes font_flags and, added to kFontBase,
// becomes the object kind. Reordering entries would therefore change fonts silently, and would
// also break the test for 17 (ZapfDingbats) and 34 (Symbol) in write_fonts.
const char* const kFontNames[kFontCount] = {
    "Times-Roman",           "Times-Bold",
    "Times-Italic",          "Times-BoldItalic",
    "Helvetica",             "Helvetica-Bold",
    "Helvetica-Oblique",     "Helvetica-BoldOblique",
    "Helvetica-Narrow",      "Helvetica-Narrow-Bold",
    "Helvetica-Narrow-Oblique", "Helvetica-Narrow-BoldOblique",
    "NewCenturySchlbk-Roman", "NewCenturySchlbk-Italic",
    "NewCenturySchlbk-Bold", "NewCenturySchlbk-BoldItalic",
    "ZapfChancery-MediumItalic", "ZapfDingbats",
    "Courier",               "Courier-Bold",
    "Courier-Oblique",       "Courier-BoldOblique",
    "AvantGarde-Book",       "AvantGarde-Demi",
    "AvantGarde-BookOblique", "AvantGarde-DemiOblique",
    "Bookman-Light",         "Bookman-LightItalic",
    "Bookman-Demi",          "Bookman-DemiItalic",
    "Palatino-Roman",        "Palatino-Italic",
    "Palatino-Bold",         "Palatino-BoldItalic",
    "Symbol",
};

namespace {

// One byte of the text array stays reserved for the terminating zero.
constexpr int kLineLimit = static_cast<int>(sizeof(Line::text)) - 1;
constexpr int64_t kMaxDocument = 0x7fffffff;  // offsets are 32-bit

// Nothing more of this document can be trusted: a file is removed at the
// close, a memory document is reported like an overflow.
void fail(PdfState& s) {
  // In file mode this flag also stops raw_output from calling fwrite again, while position keeps
  // counting.
  s.broken = 1;
  if (s.memory_mode) s.overflow = 1;
}

// The only place where bytes reach the file or the memory block. A failure does not stop the
// callers: they run on to the end of the document, and the result is judged at the close.
void raw_output(PdfState& s, const uint8_t* p, int64_t n) {
  if (s.memory_mode) {
    if (s.position + n > s.memory_capacity && !s.overflow) {
      int64_t need = s.position + n;
      // Rounds the shortfall up to whole steps: one byte too many adds one step, kMemoryStep + 1
      // bytes add two.
      int64_t steps = (need - s.memory_capacity + kMemoryStep - 1) / kMemoryStep;
      int64_t capacity = s.memory_capacity + steps * kMemoryStep;
      // When realloc fails, the old block stays valid and is still owned by s.memory, so nothing
      // leaks; overflow then blocks further growth and copying.
      void* grown = capacity <= kMaxDocument ? std::realloc(s.memory, static_cast<size_t>(capacity)) : nullptr;
      if (grown) {
        s.memory = static_cast<uint8_t*>(grown);
        s.memory_capacity = static_cast<int32_t>(capacity);
      } else {
        s.overflow = 1;
      }
    }
    if (!s.overflow && s.memory) std::memcpy(s.memory + s.position, p, static_cast<size_t>(n));
  } else if (!s.broken) {
    if (!s.file || std::fwrite(p, 1, static_cast<size_t>(n), s.file) != static_cast<size_t>(n)) fail(s);
  }
  // Position advances even when the bytes were dropped, so object offsets and stream lengths stay
  // consistent with the document as it would have been.
  s.position += n;
  if (s.position > kMaxDocument) fail(s);
}

// On failure the old buffer, its contents and its capacity are untouched, so the caller can go on
// with the smaller one.
bool grow_stream_buffer(PdfState& s, int64_t n) {
  void* grown = std::realloc(s.stream_buffer, static_cast<size_t>(n));
  if (!grown) return false;
  s.stream_buffer = static_cast<uint8_t*>(grown);
  s.stream_capacity = static_cast<int32_t>(n);
  return true;
}

// Writes the dictionary end and the data of a compressed stream (or, when
// zlib or memory fails, the data as it stands), then frees the buffer. The
// first line starts with `indent`, the filter line with `filter_indent`.
void write_compressed(PdfState& s, const char* indent, const char* filter_indent, ZlibContent content) {
  // The caller must have cleared in_stream first. Otherwise the dictionary lines written here
  // would land in the very buffer that is being packed, instead of going to the output.
  int64_t length = 0;
  uint8_t* packed = deflate_block(s.stream_buffer, s.stream_fill, &length, content);
  Line line;
  if (packed) {
    line.str(indent).str("/Length").num(static_cast<int32_t>(length)).str("\n");
    write(s, line);
    write(s, filter_indent);
    write(s, "/Filter /FlateDecode\n");
    write(s, ">>\n");
    write(s, "stream\n");
    write(s, packed, length);
  } else {
    // Without /Filter a reader takes the data literally, so the length given here is the unpacked
    // fill.
    line.str(indent).str("/Length").num(s.stream_fill).str(" >>\n");
    write(s, line);
    write(s, "stream\n");
    write(s, s.stream_buffer, s.stream_fill);
  }
  std::free(packed);
  std::free(s.stream_buffer);
  s.stream_buffer = nullptr;
  s.stream_fill = s.stream_capacity = 0;
  // This flag covers only the stream just ended; compress_requested keeps the wish for the
  // document, and the next begin_content or begin_image tries again.
  s.compress = 0;
}

void free_bookmarks(PdfState& s) {
  for (int i = 0; i < s.bookmark_count; ++i) std::free(s.bookmarks[i].title);
  std::free(s.bookmarks);
  s.bookmarks = nullptr;
  s.bookmark_count = s.bookmark_capacity = 0;
  // qqpdf9 checks these counts for missing parents, so they must start from zero for the next
  // document.
  for (int32_t& c : s.level_counts) c = 0;
}

void free_table(PdfState& s) {
  std::free(s.offsets);
  std::free(s.kinds);
  s.offsets = nullptr;
  s.kinds = nullptr;
  s.table_capacity = 0;
}

void write_offset_entry(PdfState& s, int32_t offset) {
  char entry[32];
  // A cross-reference entry must be exactly 20 bytes, because readers find entry k by
  // multiplication. Ten zero-padded digits plus the ten-character tail give that: offset 1234
  // becomes "0000001234 00000 n " and a newline.
  format_int(offset, entry, 11, 10, 1);
  append_bounded(entry, " 00000 n \n", 30);
  write(s, entry);
}

// The outline tree: entry i is object root + 1 + i; the parent of an entry is
// the last entry before it with a smaller level. Siblings are the children of
// one parent in list order, so a level that skips one still chains up.
int32_t write_outlines(PdfState& s, const int32_t* pages, int32_t page_count) {
  const int n = s.bookmark_count;
  const int32_t root = s.next_object;
  // parent/first/last/prev/next hold entry indices, -1 for the root or none;
  // first and last are indexed by parent + 1.
  int32_t* work = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (6 * static_cast<size_t>(n) + 2)));
  if (!work) {
    fail(s);
    return 0;
  }
  // One block is cut into six arrays: four of n entries and two of n + 1, together 6n + 2. For
  // three bookmarks that is 20 integers, and a single free releases them all.
  int32_t* parent = work;
  int32_t* prev = parent + n;
  int32_t* next = prev + n;
  int32_t* descendants = next + n;
  int32_t* first = descendants + n;  // n + 1 entries
  int32_t* last = first + n + 1;     // n + 1 entries
  for (int i = 0; i <= n; ++i) first[i] = last[i] = -1;
  int32_t stack[8];
  int depth = 0;
  // For levels 0, 1, 1, 0 the parents come out as -1, 0, 0, -1. Entry 0 gets first child 1, last
  // child 2 and two descendants, and the root gets first 0 and last 3.
  for (int i = 0; i < n; ++i) {
    const int32_t level = s.bookmarks[i].level;
    while (depth > 0 && s.bookmarks[stack[depth - 1]].level >= level) --depth;
    parent[i] = depth > 0 ? stack[depth - 1] : -1;
    stack[depth++] = i;  // levels strictly increase on the stack: at most 5 deep
    descendants[i] = 0;
    next[i] = -1;
    // The last child recorded so far is the previous sibling, so this must be read before last is
    // overwritten below.
    prev[i] = last[parent[i] + 1];
    if (prev[i] >= 0) next[prev[i]] = i;
    if (first[parent[i] + 1] < 0) first[parent[i] + 1] = i;
    last[parent[i] + 1] = i;
    // Every ancestor is credited, not just the parent, because /Count of an open entry covers all
    // the levels visible beneath it.
    for (int32_t a = parent[i]; a >= 0; a = parent[a]) ++descendants[a];
  }
  // These numbers are used in references before the objects exist. They hold only because the root
  // and then the entries are registered in list order with no other object in between.
  auto object = [root](int32_t i) { return i < 0 ? root : root + 1 + i; };

  register_object(s, root, kOutline);
  write(s, "<< /Type /Outlines\n");
  write(s, Line().str("   /First").num(root + 1).str(" 0 R\n"));
  write(s, Line().str("   /Last").num(object(last[0])).str(" 0 R\n"));
  // A positive count shows the tree expanded, so all n entries count as visible at the root.
  write(s, Line().str("   /Count").num(n).str("\n"));
  write(s, ">>\n");
  write(s, "endobj\n");

  for (int i = 0; i < n; ++i) {
    const Bookmark& b = s.bookmarks[i];
    register_object(s, object(i), kOutline);
    append_literal(s, "<< /Title (", b.title, ")\n");
    write(s, Line().str("   /Parent").num(object(parent[i])).str(" 0 R\n"));
    if (prev[i] >= 0) write(s, Line().str("   /Prev").num(object(prev[i])).str(" 0 R\n"));
    if (next[i] >= 0) write(s, Line().str("   /Next").num(object(next[i])).str(" 0 R\n"));
    if (descendants[i] > 0) {
      write(s, Line().str("   /First").num(object(first[i + 1])).str(" 0 R\n"));
      write(s, Line().str("   /Last").num(object(last[i + 1])).str(" 0 R\n"));
      write(s, Line().str("   /Count").num(descendants[i]).str("\n"));
    }
    // A bookmark whose page number has no page object keeps its title but gets no destination. The
    // target is the left edge at full page height, and the final 0 leaves the reader's zoom
    // unchanged.
    if (b.page >= 1 && b.page <= page_count)
      write(s, Line().str("   /Dest [").tight(pages[b.page - 1]).str(" 0 R /XYZ 0").num(s.page_height).str(" 0]\n"));
    write(s, ">>\n");
    write(s, "endobj\n");
  }
  std::free(work);
  return root;
}

}  // namespace

// --- Lines and numbers -------------------------------------------------------

Line& Line::str(const char* t) {
  append_bounded(text, t, kLineLimit);
  return *this;
}
Line& Line::num(int32_t v) {
  append_int(text, v, kLineLimit);
  return *this;
}
Line& Line::num(float v, int decimals) {
  append_float(text, finite(v), decimals, kLineLimit);
  return *this;
}
// Formats with no width and no padding, so that the digits join the text before them: a name such
// as /Image3 has to be one token.
Line& Line::tight(int32_t v) {
  char number[16];
  format_int(v, number, sizeof number, 0, 0);
  append_bounded(text, number, kLineLimit);
  return *this;
}

float finite(float v) {
  // Beyond this the numbers only grow long; PDF readers keep far less.
  constexpr float kLimit = 1.0e9f;
  // NaN is the one value that differs from itself; it becomes 0, while infinities fall to the
  // limits below. PDF has no notation for either.
  if (!(v == v)) return 0.0f;
  if (v > kLimit) return kLimit;
  if (v < -kLimit) return -kLimit;
  return v;
}

// Writes the text in runs between the characters that need escaping, so its length is not bound by
// a Line. For a(b) the pieces are a, \(, b and \). A null text leaves just prefix and suffix.
void append_literal(PdfState& s, const char* prefix, const char* text, const char* suffix) {
  write(s, prefix);
  const char* run = text;
  for (const char* p = text; p && *p; ++p) {
    const char* escape = nullptr;
    switch (*p) {
      case '(': escape = "\\("; break;
      case ')': escape = "\\)"; break;
      case '\\': escape = "\\\\"; break;
      case '\r': escape = "\\r"; break;  // a bare CR would be read as LF
      default: break;
    }
    if (!escape) continue;
    write(s, run, p - run);
    write(s, escape);
    run = p + 1;
  }
  // The rest after the last escape, or the whole text if nothing was escaped.
  if (run) write(s, run);
  write(s, suffix);
}

// --- Output ------------------------------------------------------------------

void write(PdfState& s, const char* text) {
  if (text) write(s, text, static_cast<int64_t>(std::strlen(text)));
}

void write(PdfState& s, const Line& line) { write(s, line.text); }

// Routes bytes by stream state: outside a stream they go straight to the output, inside one they
// may be dropped, cut, collected for compression or passed on. Object headers and dictionaries
// must therefore be written while in_stream is 0.
void write(PdfState& s, const void* bytes, int64_t n) {
  if (!bytes || n <= 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  if (s.in_stream) {
    if (s.stream_kind == StreamKind::Discard) return;
    if (s.stream_kind == StreamKind::Image) {
      // An image holds exactly its w x h x 3 bytes; more would corrupt the file.
      if (n > s.image_remaining) n = s.image_remaining;
      s.image_remaining -= n;
      if (n <= 0) return;
    }
    // Only content streams are split. An image buffer was allocated for the whole image, and the
    // cut above keeps the data within it.
    if (s.compress && s.stream_fill + n > s.stream_capacity && s.stream_kind == StreamKind::Content) {
      if (s.stream_fill > 0) {
        // With 100 bytes of room and 150 to write, the current stream is closed and the 150 open
        // the next, so the piece is not torn across two streams. write_page later lists all the
        // content objects in order.
        end_content(s);
        begin_content(s);
      }
      // Compression is tested again because begin_content drops it when it cannot allocate a
      // buffer; the data then goes out directly at the end of this function.
      if (s.compress && n > s.stream_capacity && !grow_stream_buffer(s, n)) {
        // No buffer of its own size: spread the piece over several streams.
        while (n > 0) {
          int64_t piece = s.compress ? s.stream_capacity - s.stream_fill : n;
          // A full buffer leaves no room, so a whole buffer's worth is passed on, and the nested
          // call closes the stream and starts another. No piece exceeds the capacity, so the
          // nested call cannot enter this loop again.
          if (piece <= 0) piece = s.stream_capacity;
          if (piece > n) piece = n;
          write(s, p, piece);
          p += piece;
          n -= piece;
        }
        return;
      }
    }
    if (s.compress) {
      std::memcpy(s.stream_buffer + s.stream_fill, p, static_cast<size_t>(n));
      s.stream_fill += static_cast<int32_t>(n);
      return;
    }
  }
  raw_output(s, p, n);
}

uint8_t* deflate_block(const uint8_t* data, int64_t n, int64_t* out_length, ZlibContent content) {
  // Keeps n plus one percent plus 13 within 31 bits, since lengths are stored as 32-bit numbers.
  // An input of 2,000,000,000 bytes passes, 2,130,000,000 is refused. A null result tells
  // write_compressed to store the data unpacked; otherwise the caller frees the block.
  if (n < 0 || n > 0x7fffffff - n / 100 - 13) return nullptr;
  const size_t capacity = zlib_stream_bound(static_cast<size_t>(n));
  uint8_t* out = static_cast<uint8_t*>(std::malloc(capacity));
  if (!out) return nullptr;
  size_t length = 0;
  if (zlib_compress(data, static_cast<size_t>(n), out, capacity, &length, content) != kZlibOk ||
      length > 0x7fffffff) {
    std::free(out);
    return nullptr;
  }
  *out_length = static_cast<int64_t>(length);
  return out;
}

// --- Objects and streams -----------------------------------------------------

bool register_object(PdfState& s, int32_t k, uint8_t kind) {
  // Must be called outside a stream and immediately before the object's body, because the current
  // position becomes its offset. If the table cannot grow, the object is still written and
  // numbered, but it has no entry and the document is marked as failed.
  bool ok = true;
  if (k >= s.table_capacity) {
    int64_t capacity = s.table_capacity;
    while (k >= capacity) capacity += kTableStep;
    void* offsets = capacity <= 0x1000000 ? std::realloc(s.offsets, sizeof(int32_t) * static_cast<size_t>(capacity)) : nullptr;
    // Stored at once, because realloc may already have freed the old block. The capacity is raised
    // only after both arrays have grown, so a half-finished growth leaves the smaller, valid size
    // in force.
    if (offsets) s.offsets = static_cast<int32_t*>(offsets);
    void* kinds = offsets ? std::realloc(s.kinds, static_cast<size_t>(capacity)) : nullptr;
    if (kinds) {
      s.kinds = static_cast<uint8_t*>(kinds);
      // The new tail is cleared like the calloc'd table in open_document, so that the scans by
      // kind do not read leftover bytes.
      std::memset(s.kinds + s.table_capacity, 0, static_cast<size_t>(capacity - s.table_capacity));
      std::memset(s.offsets + s.table_capacity, 0, sizeof(int32_t) * static_cast<size_t>(capacity - s.table_capacity));
      s.table_capacity = static_cast<int32_t>(capacity);
    } else {
      fail(s);
      ok = false;
    }
  }
  if (ok) {
    s.offsets[k] = static_cast<int32_t>(s.position);
    s.kinds[k] = kind;
    if (kind == kContent) {
      ++s.content_count;
      s.last_content_object = k;
    }
  }
  write(s, Line().num(k).str(" 0 obj\n"));
  s.next_object = k + 1;
  return ok;
}

// Without a buffer the stream falls back to uncompressed output. When compressing, no dictionary
// is written yet, since write_compressed can give the length only after packing.
void begin_content(PdfState& s) {
  s.compress = 0;
  if (s.compress_requested) {
    s.stream_buffer = static_cast<uint8_t*>(std::malloc(kStreamPiece));
    if (s.stream_buffer) {
      s.stream_capacity = kStreamPiece;
      s.compress = 1;
    }
  }
  register_object(s, s.next_object, kContent);
  if (!s.compress) {
    // The length is unknown until the stream ends, so the dictionary points to the object that
    // follows: content object 3 refers to object 4. Registering another object before end_content
    // would make this reference wrong.
    s.length_object = s.next_object;
    write(s, Line().str("<< /Length").num(s.length_object).str(" 0 R >>\n"));
    write(s, "stream\n");
  }
  s.stream_start = s.position;
  // Set only after the header lines, which would otherwise be counted or buffered as stream data.
  s.in_stream = 1;
  s.stream_kind = StreamKind::Content;
  s.stream_fill = 0;
}

void end_content(PdfState& s) {
  // Cleared first so that the closing lines and dictionary bypass the stream handling in write.
  s.in_stream = 0;
  s.stream_kind = StreamKind::None;
  if (s.compress) {
    write_compressed(s, "<< ", "", ZlibContent::kText);
    write(s, "endstream\n");
    write(s, "endobj\n");
    return;
  }
  // Taken before "endstream" is written, so it covers only the data.
  const int64_t length = s.position - s.stream_start;
  write(s, "endstream\n");
  write(s, "endobj\n");
  register_object(s, s.next_object, kPlain);
  write(s, Line().num(static_cast<int32_t>(length)).str("\n"));
  write(s, "endobj\n");
}

void begin_image(PdfState& s) {
  // Widened before multiplying, so that large dimensions do not overflow an int. An image of 640
  // by 480 gives 921,600 bytes.
  const int64_t size = static_cast<int64_t>(s.image_width) * s.image_height * 3;
  s.compress = 0;
  if (s.compress_requested) {
    s.stream_buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (s.stream_buffer) {
      s.stream_capacity = static_cast<int32_t>(size);
      s.compress = 1;
    }
  }
  const int32_t k = s.next_object;
  register_object(s, k, kImage);
  ++s.image_count;
  s.last_image_object = k;
  write(s, "<< /Type /XObject /Subtype /Image\n");
  write(s, "   /ColorSpace /DeviceRGB\n");
  // Three ranges of 255 to 255 make pure white pixels transparent.
  if (s.mask) write(s, "   /Mask [255 255 255 255 255 255]\n");
  write(s, Line().str("   /Width").num(s.image_width).str(" /Height").num(s.image_height).str(" /BitsPerComponent 8\n"));
  // Here the size is known in advance and the dictionary can be completed. When compressing it
  // stays open, and write_compressed adds the length, the filter and the closing brackets.
  if (!s.compress) {
    write(s, Line().str("   /Length").num(static_cast<int32_t>(size)).str("\n"));
    write(s, ">>\n");
    write(s, "stream\n");
  }
  s.stream_start = s.position;
  s.in_stream = 1;
  s.stream_kind = StreamKind::Image;
  s.stream_fill = 0;
  s.image_remaining = size;
}

void end_image(PdfState& s) {
  // Data the caller did not send becomes white, so the stream keeps its length.
  static const uint8_t white[256] = {
#define W16 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255
      W16, W16, W16, W16, W16, W16, W16, W16, W16, W16, W16, W16, W16, W16, W16, W16
#undef W16
  };
  while (s.image_remaining > 0) write(s, white, s.image_remaining < 256 ? s.image_remaining : 256);
  // The white filler has to go through write while the stream is still open, since that is what
  // fills the buffer and counts image_remaining down. With 700 bytes missing it runs as 256, 256
  // and 188.
  s.in_stream = 0;
  s.stream_kind = StreamKind::None;
  if (s.compress) write_compressed(s, "   ", "   ", ZlibContent::kPixels);
  write(s, "endstream\n");
  write(s, "endobj\n");
}

// Does nothing when no stream is open, so close_document can call it without checking. A discarded
// stream has no output to complete.
void end_stream(PdfState& s) {
  switch (s.stream_kind) {
    case StreamKind::Content: end_content(s); break;
    case StreamKind::Image: end_image(s); break;
    case StreamKind::Discard:
      s.in_stream = 0;
      s.stream_kind = StreamKind::None;
      break;
    case StreamKind::None: break;
  }
}

void write_fonts(PdfState& s) {
  for (int f = 0; f < kFontCount; ++f) {
    // A flag of 1 asks for the font and 2 marks it as written, so a font gets one object however
    // many pages use it.
    if (s.font_flags[f] != 1) continue;
    register_object(s, s.next_object, static_cast<uint8_t>(kFontBase + f));
    write(s, "<< /Type /Font\n");
    write(s, "/Subtype /Type1\n");
    write(s, Line().str("/BaseFont /").str(kFontNames[f]).str("\n"));
    // ZapfDingbats and Symbol have their own built-in character sets, which a Latin encoding would
    // not match.
    if (f != 17 && f != 34) write(s, "/Encoding /WinAnsiEncoding\n");
    write(s, ">>\n");
    write(s, "endobj\n");
    s.font_flags[f] = 2;
  }
}

// Writes the page object for the objects numbered from page_first_object on. Streams must be ended
// and fonts written before this, because the resources are found by scanning the kinds of objects
// already registered.
void write_page(PdfState& s) {
  register_object(s, s.next_object, kPage);
  // Capped at the capacity because numbering goes on even when the table could not grow.
  const int32_t end = s.next_object < s.table_capacity ? s.next_object : s.table_capacity;
  write(s, "<<\n");
  write(s, "/Type /Page\n");
  write(s, Line().str("/MediaBox [0 0").num(s.page_width).num(s.page_height).str("]\n"));
  write(s, "/Parent 2 0 R\n");
  if (s.rotate) write(s, "/Rotate 90\n");

  bool image = false, form = false;
  for (int32_t k = s.page_first_object; k < end; ++k) {
    if (s.kinds[k] == kImage) image = true;
    if (s.kinds[k] == kForm) form = true;
  }
  if (s.text_used) {
    write(s, image ? "/Resources << /ProcSet [/PDF /Text /ImageC]\n" : "/Resources << /ProcSet [/PDF /Text]\n");
    write(s, "/Font <<\n");
    // Fonts are searched from object 1, because one written for an earlier page is not written
    // again. The resource name is a fixed 9 below the kind, so changing kFontBase would shift the
    // names.
    for (int32_t k = 1; k < end; ++k)
      if (s.kinds[k] >= kFontBase) write(s, Line().str("/F").tight(s.kinds[k] - 9).num(k).str(" 0 R\n"));
    write(s, ">>\n");
  } else {
    write(s, image ? "/Resources << /ProcSet [/PDF /ImageC]\n" : "/Resources << /ProcSet [/PDF]\n");
  }
  if (image || form) {
    write(s, "/XObject <<\n");
    // Counting runs over the whole document but only this page's objects are listed. After two
    // images on the first page, the first image on the second page is /Image3.
    int32_t images = 0, forms = 0;
    for (int32_t k = 1; k < end; ++k) {
      if (s.kinds[k] == kImage) {
        ++images;
        if (k >= s.page_first_object) write(s, Line().str("/Image").tight(images).num(k).str(" 0 R\n"));
      } else if (s.kinds[k] == kForm) {
        ++forms;
        if (k >= s.page_first_object) write(s, Line().str("/Form").tight(forms).num(k).str(" 0 R\n"));
      }
    }
    write(s, ">>\n");
  }
  write(s, ">>\n");
  // A split stream or an image in between leaves several content objects, which the array gives in
  // drawing order.
  if (s.content_count == 1) {
    write(s, Line().str("/Contents").num(s.last_content_object).str(" 0 R\n"));
  } else {
    write(s, "/Contents [\n");
    for (int32_t k = s.page_first_object; k < end; ++k)
      if (s.kinds[k] == kContent) write(s, Line().num(k).str(" 0 R\n"));
    write(s, "]\n");
  }
  write(s, ">>\n");
  write(s, "endobj\n");
}

void finish_document(PdfState& s) {
  const int32_t end = s.next_object < s.table_capacity ? s.next_object : s.table_capacity;
  int32_t page_count = 0;
  for (int32_t k = 1; k < end; ++k)
    if (s.kinds[k] == kPage) ++page_count;
  // The extra entry keeps the request above zero bytes; malloc(0) may return null, which would
  // look like a failure.
  int32_t* pages = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (static_cast<size_t>(page_count) + 1)));
  if (!pages) fail(s);

  // Objects 1 and 2 were reserved by starting the numbering at 3. Their offsets are set directly,
  // because register_object would reset next_object to a number already used.
  s.offsets[2] = static_cast<int32_t>(s.position);
  write(s, "2 0 obj\n");
  write(s, "<< /Type /Pages /Kids [\n");
  for (int32_t k = 1, i = 0; k < end; ++k) {
    if (s.kinds[k] != kPage) continue;
    if (pages) pages[i++] = k;
    write(s, Line().num(k).str(" 0 R\n"));
  }
  write(s, Line().str("] /Count").num(page_count).str("\n"));
  write(s, ">>\n");
  write(s, "endobj\n");

  // Needs the page object numbers for the destinations, and must precede the catalog, which refers
  // to the returned root. Zero means no outline, as object 0 cannot be referenced.
  const int32_t root = s.bookmark_count > 0 && pages ? write_outlines(s, pages, page_count) : 0;
  std::free(pages);

  s.offsets[1] = static_cast<int32_t>(s.position);
  write(s, "1 0 obj\n");
  write(s, "<< /Type /Catalog /Pages 2 0 R\n");
  if (root) {
    write(s, Line().str("   /Outlines").num(root).str(" 0 R\n"));
    write(s, "   /PageMode /UseOutlines\n");
  }
  write(s, ">>\n");
  write(s, "endobj\n");

  const int32_t info = s.next_object;
  register_object(s, info, kPlain);
  host::SYSTEMTIME t{};
  host::GetLocalTime(&t);
  char date[32];
  char part[8];
  format_int(t.wYear, date, sizeof date, 4, 1);
  // Each part is padded to two digits so that the fields keep their fixed places: hour 9 and
  // minute 7 give 0907.
  for (int v : {t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond}) {
    format_int(v, part, sizeof part, 2, 1);
    append_bounded(date, part, 30);
  }
  write(s, Line().str("<< /CreationDate (D:").str(date).str(")\n"));
  write(s, "/Producer (TORVEK 10.5)\n");
  write(s, ">>\n");
  write(s, "endobj\n");

  // Recorded before the table is written, because startxref must point to the word xref itself.
  const int64_t xref = s.position;
  // One more than the highest object number, since entry 0 counts too: objects 1 to 7 make a size
  // of 8.
  const int32_t count = s.next_object;
  write(s, "xref\n");
  write(s, Line().str("0").num(count).str("\n"));
  write(s, "0000000000 65535 f \n");
  for (int32_t k = 1; k < count; ++k) write_offset_entry(s, k < s.table_capacity ? s.offsets[k] : 0);
  write(s, "trailer\n");
  write(s, Line().str("<< /Size").num(count).str(" /Root 1 0 R /Info").num(info).str(" 0 R\n"));
  write(s, ">>\n");
  write(s, "startxref\n");
  write(s, Line().num(static_cast<int32_t>(xref)).str("\n"));
  write(s, "%%EOF\n");
}

// --- Document lifecycle ------------------------------------------------------

PdfState* create_state() {
  // Zeroed memory stands in for a constructor, so PdfState must stay a plain structure. Null
  // pointers and zero counts are what the release routines expect of unused fields.
  PdfState* s = static_cast<PdfState*>(std::calloc(1, sizeof(PdfState)));
  if (s) {
    s->path_state = kPathNone;
    for (int32_t& c : s->colour) c = -1;
  }
  return s;
}

void destroy_state(PdfState* s) {
  if (!s) return;
  if (s->file) {
    // A document abandoned half-way is not left behind as a file.
    std::fclose(s->file);
    // The file is closed before this because Windows refuses to delete one that is open.
    if (s->file_name) std::remove(s->file_name);
  }
  std::free(s->file_name);
  std::free(s->stream_buffer);
  std::free(s->memory);
  free_bookmarks(*s);
  free_table(*s);
  std::free(s);
}

// Returns 0, -1 if the file cannot be opened, or -2 if memory runs out. Option 0 means a plain
// file, 1 a compressed file, 2 plain memory and 3 compressed memory.
int open_document(PdfState& s, const char* name, int width, int height, int option, bool rotate) {
  s.overflow = 0;
  s.clip_on = 0;
  s.compress_requested = s.compress = option % 2 == 1;
  s.memory_mode = option / 2 != 0;
  s.rotate = rotate;
  for (int32_t& c : s.colour) c = -1;
  s.image_count = s.form_count = 0;
  s.page_number = 1;

  s.offsets = static_cast<int32_t*>(std::calloc(kTableStep, sizeof(int32_t)));
  s.kinds = static_cast<uint8_t*>(std::calloc(kTableStep, 1));
  if (!s.offsets || !s.kinds) {
    free_table(s);
    return -2;
  }
  s.table_capacity = kTableStep;
  s.next_object = 3;

  std::free(s.file_name);
  s.file_name = nullptr;
  if (s.memory_mode) {
    // A finished memory document that was not fetched is given up here.
    std::free(s.memory);
    s.memory = static_cast<uint8_t*>(std::malloc(kMemoryStep));
    if (!s.memory) {
      s.memory_capacity = 0;
      free_table(s);
      return -2;
    }
    s.memory_capacity = kMemoryStep;
  } else {
    size_t length = name ? std::strlen(name) : 0;
    s.file_name = name ? static_cast<char*>(std::malloc(length + 1)) : nullptr;
    if (name && !s.file_name) {
      free_table(s);
      return -2;
    }
    s.file = name ? std::fopen(name, "wb") : nullptr;
    if (!s.file) {
      std::free(s.file_name);
      s.file_name = nullptr;
      free_table(s);
      return -1;
    }
    // Copied only now: a null name cannot get this far, since it leaves the file null.
    std::memcpy(s.file_name, name, length + 1);
  }

  s.page_width = width;
  s.page_height = height;
  s.position = 0;
  s.page_first_object = 1;
  s.content_count = 0;
  s.last_content_object = 0;
  s.path_open = s.text_used = s.text_open = 0;
  s.path_state = kPathNone;
  s.last_x = s.last_y = 0.0f;
  std::memset(s.font_flags, 0, sizeof s.font_flags);
  s.mask = 0;
  s.broken = 0;
  s.in_stream = 0;
  s.stream_kind = StreamKind::None;
  s.last_image_object = 0;
  // Set only once all allocations have succeeded, so the error returns above leave no document
  // marked as open.
  s.document_open = 1;

  // Must be the first output, at position 0. The content stream opened next then starts with the
  // line width, projecting square caps and bevelled joins.
  write(s, "%PDF-1.3\n");
  begin_content(s);
  write(s, "0.709 w\n");
  write(s, "2 J\n");
  write(s, "2 j\n");
  return 0;
}

bool close_document(PdfState& s) {
  // Restores the graphics state saved for the clip, and so has to go into the content stream
  // before it ends.
  if (s.clip_on) write(s, "Q\n");
  s.clip_on = 0;
  end_stream(s);
  // The order is fixed: write_page lists the fonts written here, and finish_document collects the
  // page object written after them.
  write_fonts(s);
  write_page(s);
  finish_document(s);
  bool ok = !s.broken;
  if (s.file) {
    // Buffered data may fail to reach the disk only at this point, so a failed close also counts
    // as a failed document.
    if (std::fclose(s.file) != 0) ok = false;
    s.file = nullptr;
    if (!ok && s.file_name) std::remove(s.file_name);
  }
  // The memory document itself is kept, together with position and overflow, for qqpdf6.
  std::free(s.stream_buffer);
  s.stream_buffer = nullptr;
  free_bookmarks(s);
  free_table(s);
  s.document_open = 0;
  return ok;
}

}  // namespace tor::pdf

using namespace tor::pdf;

TORAPI int TORCALL qqpdf1(const char* name, int width, int height, int option, int* status) {
  if (!status) return 0;
  // The status argument is also an input: a non-zero low byte asks for rotated pages. It has to be
  // read before the result overwrites it.
  const bool rotate = (*status & 0xff) != 0;
  if (!g_state) {
    g_state = create_state();
    if (!g_state) {
      *status = -2;
      return 0;
    }
  }
  // One document at a time: one still open is finished first, not lost.
  if (g_state->document_open) qqpdf2(nullptr, nullptr, 1);
  *status = open_document(*g_state, name, width, height, option, rotate);
  return 0;
}

// Meant to be called twice: with *size 0 it reports the length, then with a buffer of that size it
// copies the document. A negative status means failure; otherwise it is the byte count.
TORAPI int TORCALL qqpdf6(void* buffer, int* size, int* status) {
  if (!status) return 0;
  PdfState* s = g_state;
  if (!size || !s || s->document_open) {
    *status = -2;  // nothing finished to hand over
    return 0;
  }
  if (*size == 0) {
    *status = static_cast<int>(s->position);
  } else if (s->overflow) {
    *status = -1;
  } else if (s->position == 0 || !s->memory || !buffer) {
    *status = -2;
  } else if (s->position <= *size) {
    std::memcpy(buffer, s->memory, static_cast<size_t>(s->position));
    // A successful fetch hands the document over once; asking again gives -2. A buffer that is too
    // small, say 4096 for 5000 bytes, gives -3 and keeps the block for another try.
    std::free(s->memory);
    s->memory = nullptr;
    s->memory_capacity = 0;
    *status = static_cast<int>(s->position);
  } else {
    *status = -3;
  }
  return 0;
}

TORAPI int TORCALL qqpdf7(const void* bytes, int count) {
  PdfState* s = g_state;
  if (!s || !s->document_open || !bytes) return 0;
  // A count of -1 means zero-terminated text; write ignores zero and other negative counts.
  int64_t n = count == -1 ? static_cast<int64_t>(std::strlen(static_cast<const char*>(bytes))) : count;
  write(*s, bytes, n);
  return 0;
}

// Status 1 is a level outside 0 to 4, 2 a missing lower level, 3 no open document or no room in
// the list, and 4 no memory for the title.
TORAPI int TORCALL qqpdf9(const char* title, int* level, int* status) {
  if (!status) return 0;
  PdfState* s = g_state;
  if (!level || *level < 0 || *level > 4) {
    *status = 1;
    return 0;
  }
  if (!s || !s->document_open) {
    *status = 3;  // no document to add to
    return 0;
  }
  const int l = *level;
  // Each lower level must have occurred somewhere before, not necessarily just before. After
  // levels 0, 1, 0 a level 2 is accepted, and write_outlines hangs it under the last 0.
  for (int below = 0; below < l; ++below)
    if (s->level_counts[below] == 0) {
      *status = 2;
      return 0;
    }
  if (s->bookmark_count == s->bookmark_capacity) {
    // Starts at 16 and doubles, so adding many bookmarks seldom moves the list.
    const int32_t capacity = s->bookmark_capacity < 16 ? 16 : s->bookmark_capacity * 2;
    void* grown = capacity < (1 << 24) ? std::realloc(s->bookmarks, sizeof(Bookmark) * static_cast<size_t>(capacity)) : nullptr;
    if (!grown) {
      *status = 3;
      return 0;
    }
    s->bookmarks = static_cast<Bookmark*>(grown);
    s->bookmark_capacity = capacity;
  }
  const size_t length = title ? std::strlen(title) : 0;
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (!copy) {
    *status = 4;
    return 0;
  }
  if (length) std::memcpy(copy, title, length);
  copy[length] = '\0';
  // The list owns the title copy until free_bookmarks, so the caller may reuse its own buffer. The
  // counts change only now, after everything that can fail.
  s->bookmarks[s->bookmark_count++] = Bookmark{l, s->page_number, copy};
  ++s->level_counts[l];
  *status = 0;
  return 0;
}

TORAPI int TORCALL qqpfree(void) {
  // A document still open is abandoned and its file removed, and an unfetched memory document is
  // lost. Clearing the pointer lets the next qqpdf1 start afresh.
  destroy_state(g_state);
  g_state = nullptr;
  return 0;
}
