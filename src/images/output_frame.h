// The frame every raster image writer stands on: the output rectangle, the
// block a writer fetches, the device choice with its one-call block fetch,
// the colour model of indexed files, the page geometry of the PostScript and
// PDF pages, and a byte output that goes to a file or to a caller's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tor::images {

// Statuses shared by the writers. -6 and -7 are this library's own: a
// picture that cannot be fetched, and a file that could not be written
// completely (a partly written file is always reported).
constexpr int kStatusOk = 0;
constexpr int kStatusCannotCreate = -1;
constexpr int kStatusNoMemory = -2;
constexpr int kStatusNoPicture = -6;    // no such device, empty block, block outside the picture or too large
constexpr int kStatusWriteFailed = -7;  // a write or the close of the file failed

// The output rectangle set by qqpclp; initially off.
struct OutputRect {
  int32_t x, y, width, height, enabled;
};
extern OutputRect g_output_rect;

// The block a writer writes.
struct Block {
  int32_t x, y, width, height;
  int64_t pixels() const { return static_cast<int64_t>(width) * height; }
};

// The output rectangle while it is enabled, else the whole picture given by
// the magnitudes of the width and height arguments.
Block block_for(int32_t width_arg, int32_t height_arg);

// True for device codes that name the raster device (|code| >= 101).
inline bool is_raster_code(int32_t device_code) { return device_code >= 101 || device_code <= -101; }

// kStatusOk when the device named by the code has a picture that holds the
// non-empty block (and each side fits `max_side`), else kStatusNoPicture.
// Writers call this before they create their file.
int check_block(int32_t device_code, const Block& b, int64_t max_side = INT32_MAX);

// Fetches the whole block with one call of the device's row fetch, rows
// top-down, into a new buffer of width × height bytes (index form) or three
// times that (RGB form), placed after `front` spare bytes at the start of
// the buffer (room for a writer to rearrange rows in place) and followed by
// `back` spare bytes (a writer's output area in the same allocation). The
// caller frees it with std::free. Returns kStatusOk, kStatusNoMemory or
// kStatusNoPicture.
int fetch_block(int32_t device_code, const Block& b, bool rgb, uint8_t** pixels, size_t front = 0,
                size_t back = 0);

// Fetches `count` rows of the block from its row `first` into `into`
// (width × count bytes, three times that in RGB form), which the window
// device's fetch gets cleared. The rows must lie inside a block that
// check_block accepted. Returns kStatusOk or kStatusNoPicture.
int fetch_rows(int32_t device_code, const Block& b, bool rgb, int32_t first, int32_t count, uint8_t* into);

// The window device's row fetch (qqwrdr with the same arguments); the window
// device sets it when it starts. Returns false when no window picture can
// give the block; with a null buffer it only answers that, fetching
// nothing (the writers ask before they create their file). While it is
// unset, codes of the window device give kStatusNoPicture.
using WindowFetch = bool (*)(uint8_t* buffer, int32_t x, int32_t y, int32_t count, int32_t rows);
void set_window_fetch(WindowFetch hook);

// A palette of up to 256 entries; entries past `count` are zero.
struct Palette {
  uint8_t red[256], green[256], blue[256];
  int count;
};

// Entry i of a caller's colour table: red bits 16-23, green 8-15, blue 0-7.
void palette_from_table(const int32_t* table, int n, Palette* p);

// The pixels of an indexed file: the block in index form with the caller's
// table when the device holds indices, else the block in RGB form reduced
// by the octree quantiser with its palette. `table_entries` is how many
// entries of `table` are read (at most 256). The indices lie between
// `front` and `back` spare bytes, as for fetch_block. The caller frees
// *indices.
int fetch_indexed(int32_t device_code, const Block& b, bool device_true_colour, const int32_t* table,
                  int table_entries, uint8_t** indices, Palette* palette, size_t front = 0, size_t back = 0);

// Page geometry of the PostScript and PDF pages, in internal units of
// 1/508 inch (twice the caller's tenths of a millimetre).
constexpr double kPointsPerUnit = 72.0 / 508.0;
struct PageGeometry {
  double width, height;      // W, H
  double offset_x, offset_y; // X, Y (PostScript only)
};
PageGeometry page_geometry(int32_t size_flag, int32_t page_width, int32_t page_height, int32_t offset_flag,
                           int32_t offset_x, int32_t offset_y);
// The scale f that fits a w × h block on the page (turned by 90 degrees when
// w > h), in internal units per pixel.
double page_fit(const PageGeometry& g, int32_t w, int32_t h);

// Byte output to a file or, in memory mode, to a caller's buffer: a size
// of 0 only counts (a size query); a piece that does not fit stops the
// writing and sets the position to 0.
struct Output {
  std::FILE* file = nullptr;
  uint8_t* memory = nullptr;
  size_t size = 0;
  size_t position = 0;
  bool stopped = false;  // memory mode: a piece did not fit
  bool failed = false;   // file mode: a write failed

  void put(const void* data, size_t n);
  void put_byte(uint8_t v) { put(&v, 1); }
  void put_le16(uint32_t v);
  void put_le32(uint32_t v);
  void put_be32(uint32_t v);
};

// Opens a file output with the fopen mode; false when it cannot be created.
bool open_file(Output* out, const char* name, const char* mode);
// Closes a file output: `status` when it is already a failure, else
// kStatusWriteFailed when a write or the close failed, else kStatusOk.
int close_file(Output* out, int status);

}  // namespace tor::images
