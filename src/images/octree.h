// The octree colour quantiser: reduces a block of red-green-blue pixels to
// at most 256 palette colours for the indexed image files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "images/output_frame.h"

namespace tor::images {

// Maps `pixels` RGB triples to one index byte each and fills the palette
// (count = the number of leaves). Returns kStatusOk or kStatusNoMemory.
int quantise(const uint8_t* rgb, size_t pixels, uint8_t* indices, Palette* palette);

}  // namespace tor::images
