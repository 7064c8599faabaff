// The one process-wide device state record shared by the raster device, the
// window device, the depth rendering and the metafile output, with its
// allocator and defaults. Field order and initial values follow the record
// that every device routine reads through `g_device`.
#pragma once

#include <cstdint>

struct WindowRecord;   // the window device's own sub-record
struct SavedPicture;   // a picture saved by the window device
struct BdfFont;        // a loaded bitmap font

namespace tor {

constexpr int kPolylineCapacity = 100;
constexpr int kBdfSlots = 12;

struct DeviceState {
  WindowRecord* window;            // null while only the raster device is used
  SavedPicture** saved_pictures;   // window only
  float* depth_buffer;             // valid while depth_on
  BdfFont* bdf_current;            // window only
  BdfFont* bdf_cache[kBdfSlots];   // valid while bdf_loaded[slot]
  uint8_t* target;                 // raster or blending layer
  uint8_t* raster;                 // owned, freed by qqvfin
  uint8_t* layer;                  // blending layer, owned
  uint8_t* window_row_buffer;      // OpenGL row read-back, window only
  int32_t screen_width;
  int32_t screen_height;
  int32_t width;
  int32_t height;
  int32_t clip_left, clip_top, clip_right, clip_bottom;  // inclusive
  int32_t display_depth;
  int32_t charset;
  int32_t transparent_colour;      // colour value, -1 for none
  int32_t line_width;
  int32_t cap_style;               // 0 flat, 1 round, 2 square
  int32_t join_style;              // 0 mitre, 1 round, 2 bevel
  int32_t poly_x[kPolylineCapacity];
  int32_t poly_y[kPolylineCapacity];
  int32_t poly_count;
  float depth_tolerance;
  int32_t saved_picture_count;
  int32_t row_stride;
  int32_t font_option;
  int32_t window_callback_count;
  int32_t colour_value;
  uint8_t transparent_rgb[3];
  uint8_t white_background;
  uint8_t table_kind;
  uint8_t red[256];
  uint8_t green[256];
  uint8_t blue[256];
  uint8_t window_current;
  uint8_t window_image;
  uint8_t colour_index;
  uint8_t colour_rgb[3];
  uint8_t window_colour_byte;
  uint8_t opacity;
  uint8_t buffer_state;            // 0 none, 1 raster, 2 blending layer
  uint8_t saved_buffer_state;
  uint8_t blend_everywhere;
  uint8_t depth_on;
  uint8_t pen_only;
  uint8_t clipping;
  uint8_t opengl;
  uint8_t bw_swap;
  uint8_t blending;
  uint8_t antialias;
  uint8_t true_colour;
  uint8_t bdf_loaded[kBdfSlots];
};

enum class AllocMode { Window = 0, NoWindow = 1, AddWindow = 2 };

// The current device state; null until a device starts and after qqwfree.
extern DeviceState* g_device;

// The module handle stored by the library entry routine.
extern void* g_module;

// The window device's user callbacks (set, pie and window), reset by the
// defaults routine.
extern void* g_set_callback;
extern void* g_pie_callback;
extern void* g_window_callback;

// Returns the record to use; shows "torini" and ends the process when memory
// runs out. Modes 0 and 2 need `create_window`, which makes the window
// sub-record (the window device passes its own). The caller stores the
// result in g_device.
DeviceState* allocate_device(DeviceState* current, AllocMode mode,
                             WindowRecord* (*create_window)() = nullptr);

// Applies the shared drawing defaults (also option 99 of the device
// options). The window device resets its own pen style beside it.
void apply_defaults(DeviceState* d);

// The device state for routines that need no window, created on first use.
DeviceState* device_for_raster();

// Decoded colour value: RGB form when the top byte is exactly 1.
struct ColourValue {
  bool is_rgb;
  uint8_t r, g, b;
  uint8_t index;
};
ColourValue decode_colour(int32_t value);

}  // namespace tor
