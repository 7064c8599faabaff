// The PDF document writer's state and its internal operations: one record
// per document being written (process-wide for the vector driver, private
// for the raster PDF page), shared by the page content routines.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frame/zlib_stream.h"

namespace tor::pdf {

constexpr int kFontCount = 35;
constexpr int kTableStep = 100;
constexpr int kStreamPiece = 300000;     // compressed content is split at this size
constexpr int kMemoryStep = 512000;      // memory output grows by this much

// Object kinds in the object table.
enum ObjectKind : uint8_t {
  kPlain = 0,
  kContent = 1,
  kPage = 2,
  kImage = 3,
  kForm = 4,
  kOutline = 5,
  kFontBase = 10,  // + standard font index
};

// Discard: an image of impossible size is open; its data is dropped.
enum class StreamKind : uint8_t { None, Content, Image, Discard };

constexpr uint8_t kPathNone = 3;  // the next line starts with a move
constexpr uint8_t kPathLine = 2;  // a line has just been written

struct Bookmark {
  int32_t level;
  int32_t page;
  char* title;  // owned
};

struct PdfState {
  std::FILE* file;
  int32_t page_first_object;
  int32_t content_count;
  int32_t last_content_object;
  int64_t position;          // offset of the next byte of the document
  int32_t next_object;
  int32_t table_capacity;
  int32_t page_width, page_height;
  int32_t text_font, text_size;  // text_size as requested: negative = tenths
  int32_t stream_fill, stream_capacity;
  int32_t memory_capacity;
  int32_t colour[3];         // remembered fill colour, -1 = none
  int32_t image_count, form_count;
  int32_t image_width, image_height;
  int32_t page_number;
  int32_t bookmark_count;
  int64_t stream_start;
  int32_t* offsets;          // object table
  uint8_t* kinds;
  int32_t mask;
  float clip[4];             // x1, y1, x2, y2
  float last_x, last_y;
  uint8_t font_flags[kFontCount];  // 0 unused, 1 pending, 2 written
  uint8_t path_open, text_used, text_open, clip_on, path_state;
  uint8_t in_stream;
  uint8_t compress, compress_requested;
  uint8_t overflow;
  uint8_t memory_mode;
  uint8_t rotate;
  uint8_t* stream_buffer;
  uint8_t* memory;
  Bookmark* bookmarks;

  // Bookkeeping of our own.
  uint8_t document_open;     // between open and close
  uint8_t broken;            // a write failed or the object table could not grow
  StreamKind stream_kind;
  int32_t length_object;     // object that will hold an uncompressed stream's length
  int64_t image_remaining;   // bytes the open image still expects
  int32_t last_image_object; // object of the newest image, 0 = none
  int32_t bookmark_capacity;
  int32_t level_counts[5];   // bookmarks per level
  char* file_name;           // owned copy, to remove a file that failed
};

// The vector driver's document; null until the first qqpdf1.
extern PdfState* g_state;

// Fresh state (all zero, nothing open); null when memory runs out.
PdfState* create_state();
// Frees everything the state owns (file closed, memory buffer, bookmarks).
void destroy_state(PdfState* s);

// Standard font names, index 0 ... 34.
extern const char* const kFontNames[kFontCount];

// Opens a document: option bit 0 compresses, option / 2 selects memory mode.
// Returns 0, -1 (file cannot be created) or -2 (no memory).
int open_document(PdfState& s, const char* name, int width, int height, int option, bool rotate);
// Ends any stream, writes fonts, the page and the rest of the document and
// closes the file. Returns false when the document could not be written
// completely (the file is then removed).
bool close_document(PdfState& s);

// Output: into the open stream, the memory buffer or the file.
void write(PdfState& s, const void* bytes, int64_t n);
void write(PdfState& s, const char* text);

// One line of text built with the text helpers.
struct Line {
  char text[1024];
  Line() { text[0] = '\0'; }
  Line& str(const char* t);     // appended as it stands
  Line& num(int32_t v);         // a space unless the line is empty, then the number
  Line& num(float v, int decimals);
  Line& tight(int32_t v);       // the number with no space before it
};
void write(PdfState& s, const Line& line);

// Object table: records the offset and kind and writes "k 0 obj".
bool register_object(PdfState& s, int32_t k, uint8_t kind);

void begin_content(PdfState& s);
void end_content(PdfState& s);
void begin_image(PdfState& s);  // uses image_width, image_height
void end_image(PdfState& s);
// Ends whichever stream is open.
void end_stream(PdfState& s);
void write_fonts(PdfState& s);
void write_page(PdfState& s);
void finish_document(PdfState& s);

// Deflates n bytes (one call, Z_FINISH); returns a malloc'd buffer and its
// length, or null when memory or zlib fails. `content` says whether the
// bytes are drawing text or image samples.
uint8_t* deflate_block(const uint8_t* data, int64_t n, int64_t* out_length, ZlibContent content);

// Keeps numbers that reach the document finite and of sensible length.
float finite(float v);

// A PDF literal string "(...)" with (, ), \ and CR escaped.
void append_literal(PdfState& s, const char* prefix, const char* text, const char* suffix);

}  // namespace tor::pdf
