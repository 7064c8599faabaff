// Pixel access of the window device's pixel routines and hooks: the direct
// pixel copy while qqwimg has made one, else a copy taken for the one call.
#pragma once

#include <cstdint>

#include "window/window.h"

namespace tor::window {

struct Access {
  DeviceState* d = nullptr;
  WindowRecord* w = nullptr;
  uint8_t* copy = nullptr;
  int32_t bits = 0, width = 0, height = 0, stride = 0;
  bool temporary = false;

  // False when the current window has no picture to access.
  bool begin(DeviceState* dev);
  // Writes a temporary copy back when `changed`, else drops it.
  void end(bool changed);
  bool inside(int64_t x, int64_t y) const;
  // The pixel's colour; *index is the colour index where the pixel holds
  // one (8-bit displays), else -1.
  void read(int32_t x, int32_t y, uint8_t rgb[3], int* index) const;
  void write_rgb(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) const;
  void write_index(int32_t x, int32_t y, uint8_t index) const;
};

// True for bitmap layouts that the copy holds (one byte, or blue, green,
// red); other depths are read and written through the drawing context.
inline bool copy_layout(int32_t bits) { return bits == 8 || bits == 24 || bits == 32; }

// The copy of the current bitmap's bits that direct pixel access works on:
// taken (false when no bitmap or memory), and written back when changed
// and freed, whatever the state of a blended group.
bool take_copy(DeviceState* d);
void give_back(DeviceState* d, bool changed);
void release_image(DeviceState* d);

// The image writers' row fetch (qqwrdr) and the row store (qqwrow).
bool window_fetch(uint8_t* buffer, int32_t x, int32_t y, int32_t count, int32_t rows);
void store_row(DeviceState* d, const uint8_t* buf, int32_t x, int32_t y, int32_t count);

}  // namespace tor::window
