// What the image readers share: the call arguments, a buffered input file
// that reads -1 at its end, and the row sink that hands each decoded RGB row
// to the loaded image (device code 0), the window device (1 to 100) or the
// raster device (101 and more).
#pragma once

#include <cstdint>
#include <cstdio>

namespace tor {

// Reader statuses shared by every format.
constexpr int kReadOk = 0;
constexpr int kReadCannotOpen = -1;
constexpr int kReadNoMemory = -2;
constexpr int kReadFormat = -3;

struct ReaderTarget {
  int32_t device;          // 0 loaded image, 1..100 window, 101.. raster
  int32_t device_width;    // drawing is clipped to these
  int32_t device_height;
  int32_t x, y;            // where the image's top-left pixel goes
};

// The window device's row store and fetch in RGB form (what qqwrow and
// qqwrdr do with a negative count), set when the window device starts.
// While they are unset, rows for window codes are dropped and fetch black.
using WindowRowStore = void (*)(const uint8_t* rgb, int32_t x, int32_t y, int32_t n);
using WindowRowFetch = void (*)(uint8_t* rgb, int32_t x, int32_t y, int32_t n);
void set_window_rows(WindowRowStore store, WindowRowFetch fetch);

// Reads the pointer arguments every reader takes.
ReaderTarget reader_target(const int* device, const int* device_width, const int* device_height,
                           const int* x, const int* y);

// A file read through a read-ahead buffer. Every read is bounded by the
// real file size, so a length field from the file never sizes anything by
// itself.
struct InputFile {
  std::FILE* file = nullptr;
  int64_t size = 0;        // bytes in the file
  int64_t start = 0;       // file offset of buffer[0]
  int32_t fill = 0;
  int32_t pos = 0;
  uint8_t buffer[4096];

  bool open(const char* name);   // "rb"; false when it cannot be opened
  void close();
  ~InputFile() { close(); }

  int64_t tell() const { return start + pos; }
  int64_t left() const { return size - tell(); }
  // Next byte, -1 at the end of the file.
  int byte() {
    if (pos < fill) return buffer[pos++];
    return refill() ? buffer[pos++] : -1;
  }
  // Reads n bytes; returns how many there were (fewer at the end).
  int64_t read(void* dest, int64_t n);
  bool skip(int64_t n) { return seek(tell() + n); }
  // false (and the position unchanged) when offset lies past the end.
  bool seek(int64_t offset);

 private:
  bool refill();
};

// Stores an RGB row of n pixels at (x, y) of the target. With an alpha row
// the pixels are blended over what the device holds under them; scratch
// holds n * 3 bytes. The loaded image gets the row at column 0 of row y.
void sink_row(const ReaderTarget& target, const uint8_t* rgb, const uint8_t* alpha,
              uint8_t* scratch, int32_t x, int32_t y, int32_t n);

}  // namespace tor
