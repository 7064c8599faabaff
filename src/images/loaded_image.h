// The loaded image: the one decoded picture a reader keeps in memory for
// device code 0, and the size limits every reader applies before it
// allocates anything for an image.
#pragma once

#include <cstdint>

namespace tor {

struct LoadedImage {
  uint8_t* pixels;         // width * height * 3, red, green, blue, top row first
  uint8_t* alpha;          // width * height opacities, or null
  int32_t width;
  int32_t height;
  int32_t device_width;    // drawing limits given to the reading call
  int32_t device_height;
  uint8_t background;      // composed over its own background: alpha no longer used
};

// Null while no image is loaded.
extern LoadedImage* g_loaded_image;

// A file may declare any size; images beyond these are refused before any
// allocation (status -2), so that a few damaged bytes never ask for
// gigabytes. 2^28 pixels is a 16384 x 16384 picture, 1 GiB with opacity.
constexpr int64_t kMaxImageSide = int64_t{1} << 20;
constexpr int64_t kMaxImagePixels = int64_t{1} << 28;

// 0 when an image of w x h may be decoded, -3 when a side is not positive,
// -2 when it is beyond the limits.
int check_image_size(int64_t w, int64_t h);

// A zeroed (black, transparent) image, or null when memory runs out or the
// size is refused.
LoadedImage* new_image(int32_t w, int32_t h, bool with_alpha, int32_t device_width,
                       int32_t device_height, uint8_t background);
void free_image(LoadedImage* image);

// Makes a new image the loaded one, freeing any earlier one; 0 or -2.
int load_image(int32_t w, int32_t h, bool with_alpha, int32_t device_width,
               int32_t device_height, uint8_t background);
void unload_image();

}  // namespace tor
