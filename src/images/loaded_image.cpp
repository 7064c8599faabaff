// The loaded image and the routines that work on it: row fetch, cropping
// and bilinear scaling into a device.
#include "images/loaded_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "images/row_sink.h"
#include "tordll.h"

namespace tor {

// Keeps at most one image in memory, owned by this pointer, which is null when nothing is loaded.
// load_image puts a blank image here for a reader to fill; qqpgrow copies pixels out of it,
// qqpiwin replaces it with a cropped copy, and qqpiscl uses it up to make a scaled one, which is
// either kept here or sent to a device row by row. Code that replaces the image must free the old
// one, since the pixel and alpha buffers belong to it.
LoadedImage* g_loaded_image = nullptr;

// Takes 64-bit sides and tests each before multiplying, so the product cannot overflow. Empty
// sizes count as a format error, oversized ones as lack of memory.
int check_image_size(int64_t w, int64_t h) {
  if (w <= 0 || h <= 0) return kReadFormat;
  if (w > kMaxImageSide || h > kMaxImageSide || w * h > kMaxImagePixels) return kReadNoMemory;
  return kReadOk;
}

// Returns null for a bad size as well as for a failed allocation. The pixels start black and the
// alpha, if requested, at zero; the caller owns the result.
LoadedImage* new_image(int32_t w, int32_t h, bool with_alpha, int32_t device_width,
                       int32_t device_height, uint8_t background) {
  if (check_image_size(w, h) != kReadOk) return nullptr;
  auto* image = static_cast<LoadedImage*>(std::calloc(1, sizeof(LoadedImage)));
  if (!image) return nullptr;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  image->pixels = static_cast<uint8_t*>(std::calloc(n, 3));
  image->alpha = with_alpha ? static_cast<uint8_t*>(std::calloc(n, 1)) : nullptr;
  if (!image->pixels || (with_alpha && !image->alpha)) {
    // The struct was zeroed, so whichever buffer is absent is null and can be passed to free.
    free_image(image);
    return nullptr;
  }
  image->width = w;
  image->height = h;
  image->device_width = device_width;
  image->device_height = device_height;
  image->background = background;
  return image;
}

void free_image(LoadedImage* image) {
  if (!image) return;
  std::free(image->pixels);
  std::free(image->alpha);
  std::free(image);
}

int load_image(int32_t w, int32_t h, bool with_alpha, int32_t device_width, int32_t device_height,
               uint8_t background) {
  // The old image goes first, so both are never held together, but a failure leaves nothing
  // loaded.
  unload_image();
  g_loaded_image = new_image(w, h, with_alpha, device_width, device_height, background);
  return g_loaded_image ? kReadOk : kReadNoMemory;
}

void unload_image() {
  free_image(g_loaded_image);
  // Without this reset a second unload would free the same image twice.
  g_loaded_image = nullptr;
}

namespace {

// Source position and weight of one target coordinate. A side of 1, on
// either end, uses the single row or column instead of dividing by zero.
struct Sample {
  int32_t i0, i1;
  double f;
};

// Maps the first and last target coordinates onto the first and last source ones. Going from 3
// samples to 5, j = 1 gives s = 1 * 2 / 4 = 0.5, halfway between samples 0 and 1.
Sample sample_at(int32_t j, int32_t target, int32_t source) {
  if (source == 1) return {0, 0, 0.0};
  const double s = target == 1 ? 0.0 : static_cast<double>(j) * (source - 1) / (target - 1);
  int32_t i0 = static_cast<int32_t>(s);
  double f = s - i0;
  if (i0 < 0) {
    i0 = 0;
    f = 0.0;
  }
  // Keeps i0 + 1 inside the source: in that example j = 4 gives s = 2, which becomes i0 = 1 with f
  // = 1.0, still sample 2 exactly.
  if (i0 >= source - 1) {
    i0 = source - 2;
    f = 1.0;
  }
  return {i0, i0 + 1, f};
}

// The four weights add up to 1, so the result stays within the range of the inputs. The cast drops
// the fraction: 10 and 21 mixed equally give 15, not 16.
uint8_t blend4(double p00, double p01, double p10, double p11, const Sample& sx, const Sample& sy) {
  const double v = (1 - sy.f) * (1 - sx.f) * p00 + (1 - sy.f) * sx.f * p01 +
                   (1 - sx.f) * sy.f * p10 + sy.f * sx.f * p11;
  return static_cast<uint8_t>(v);
}

}  // namespace

}  // namespace tor

using tor::g_loaded_image;
using tor::LoadedImage;

// A count of -1 is a request to unload the image; other counts below 1 do nothing.
TORAPI int TORCALL qqpgrow(unsigned char* buffer, int* x, int* y, int* count) {
  const int n = *count;
  if (n == -1) {
    tor::unload_image();
    return 0;
  }
  if (n <= 0 || !buffer) return 0;
  // Pixels outside the image (or with no image) come back black.
  std::memset(buffer, 0, static_cast<size_t>(n) * 3);
  const LoadedImage* image = g_loaded_image;
  const int row = *y;
  if (!image || row < 0 || row >= image->height) return 0;
  // Clips the run to the image. With x = -2, n = 5 and a width of 10, first is 0 and last is 3, so
  // three pixels land at buffer positions 2 to 4 and the first two stay black.
  const int64_t first = *x < 0 ? 0 : *x;
  const int64_t last = std::min<int64_t>(static_cast<int64_t>(*x) + n, image->width);
  if (first >= last) return 0;
  std::memcpy(buffer + (first - *x) * 3,
              image->pixels + (static_cast<size_t>(row) * image->width + first) * 3,
              static_cast<size_t>(last - first) * 3);
  return 0;
}

// Consumes the loaded image: after a failure, or after drawing to a device, none is loaded.
TORAPI int TORCALL qqpiscl(int* device, int, int* width, int* height, int* x, int* y, int* status) {
  LoadedImage* source = g_loaded_image;
  if (!source) {
    *status = tor::kReadFormat;
    return 0;
  }
  g_loaded_image = nullptr;  // freed below in every case
  const int32_t tw = *width, th = *height;
  int result = tor::check_image_size(tw, th);
  // A nonzero background drops the alpha from the scaled copy; qqpiwin applies the same rule.
  const bool with_alpha = source->alpha && !source->background;
  LoadedImage* target = nullptr;
  uint8_t* scratch = nullptr;
  if (result == tor::kReadOk) {
    target = tor::new_image(tw, th, with_alpha, source->device_width, source->device_height,
                            source->background);
    scratch = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(tw) * 3));
    if (!target || !scratch) result = tor::kReadNoMemory;
  }
  if (result == tor::kReadOk) {
    const int32_t sw = source->width;
    for (int32_t j = 0; j < th; ++j) {
      // The row pair and its vertical weight are shared by the whole target row; only sx changes
      // per pixel.
      const tor::Sample sy = tor::sample_at(j, th, source->height);
      const uint8_t* r0 = source->pixels + static_cast<size_t>(sy.i0) * sw * 3;
      const uint8_t* r1 = source->pixels + static_cast<size_t>(sy.i1) * sw * 3;
      uint8_t* out = target->pixels + static_cast<size_t>(j) * tw * 3;
      uint8_t* out_alpha = with_alpha ? target->alpha + static_cast<size_t>(j) * tw : nullptr;
      for (int32_t k = 0; k < tw; ++k) {
        const tor::Sample sx = tor::sample_at(k, tw, sw);
        for (int c = 0; c < 3; ++c) {
          out[k * 3 + c] = tor::blend4(r0[sx.i0 * 3 + c], r0[sx.i1 * 3 + c], r1[sx.i0 * 3 + c],
                                       r1[sx.i1 * 3 + c], sx, sy);
        }
        if (out_alpha) {
          const uint8_t* a0 = source->alpha + static_cast<size_t>(sy.i0) * sw;
          const uint8_t* a1 = source->alpha + static_cast<size_t>(sy.i1) * sw;
          out_alpha[k] = tor::blend4(a0[sx.i0], a0[sx.i1], a1[sx.i0], a1[sx.i1], sx, sy);
        }
      }
    }
    if (*device == 0) {
      // Scaling in memory: the scaled picture becomes the loaded image.
      g_loaded_image = target;
      // Ownership has passed to the global, so the cleanup below must not free it.
      target = nullptr;
    } else {
      // The drawing starts only once the whole picture is scaled.
      const tor::ReaderTarget to{*device, source->device_width, source->device_height, *x, *y};
      for (int32_t j = 0; j < th; ++j) {
        tor::sink_row(to, target->pixels + static_cast<size_t>(j) * tw * 3,
                      with_alpha ? target->alpha + static_cast<size_t>(j) * tw : nullptr, scratch,
                      *x, *y + j, tw);
      }
    }
  }
  // Reached on success and failure alike; pointers never filled or handed over are null here.
  std::free(scratch);
  tor::free_image(target);
  tor::free_image(source);
  *status = result;
  return 0;
}

// Returns 1 on failure, with the loaded image left as it was, and 0 on success.
TORAPI int TORCALL qqpiwin(int* x, int* y, int* width, int* height, int* status) {
  const LoadedImage* image = g_loaded_image;
  // Widened so that x0 + w and y0 + h cannot overflow in the bounds test.
  const int64_t x0 = *x, y0 = *y, w = *width, h = *height;
  if (!image || x0 < 0 || y0 < 0 || x0 >= image->width || y0 >= image->height || w <= 0 ||
      h <= 0 || x0 + w > image->width || y0 + h > image->height) {
    *status = tor::kReadFormat;
    return 1;
  }
  const bool with_alpha = image->alpha && !image->background;
  LoadedImage* crop = tor::new_image(static_cast<int32_t>(w), static_cast<int32_t>(h), with_alpha,
                                     image->device_width, image->device_height, image->background);
  if (!crop) {
    *status = tor::kReadNoMemory;
    return 1;
  }
  for (int64_t j = 0; j < h; ++j) {
    // Rows are packed without padding: in an image 100 wide, x0 = 10 and y0 = 5 start at byte (500
    // + 10) * 3 = 1530.
    std::memcpy(crop->pixels + j * w * 3, image->pixels + ((y0 + j) * image->width + x0) * 3,
                static_cast<size_t>(w) * 3);
    if (with_alpha) {
      std::memcpy(crop->alpha + j * w, image->alpha + (y0 + j) * image->width + x0,
                  static_cast<size_t>(w));
    }
  }
  // Must follow the copying, because image still points at the picture freed here.
  tor::unload_image();
  g_loaded_image = crop;
  *status = tor::kReadOk;
  return 0;
}
