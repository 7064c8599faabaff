// Test-side helpers: a fresh raster device, pixel access and a PNG of the
// raster (through PIL) for looking at a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/device_state.h"
#include "raster/raster.h"

namespace rt {

// A fresh device state with a raster of w x h (true colour or indexed), a
// grey-ramp colour table of kind 1 with 0 black, 1 white, 2 red, 3 green,
// 4 blue.
void start(int w, int h, bool true_colour, bool white = false);
void stop();

tor::DeviceState* dev();

// The pixel bytes at (x, y): 4 for true colour, 1 for indexed.
const uint8_t* px(int x, int y);
bool lit(int x, int y);  // not background

// The set of non-background pixels as "x,y" strings, sorted.
std::vector<std::pair<int, int>> lit_pixels();

// Writes the raster as PNG into the test's work directory; returns the path
// or "" when no Python with PIL is available. `scale` enlarges each pixel.
std::string save_png(const std::string& name, int scale = 1);

}  // namespace rt
