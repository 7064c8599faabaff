// The window device's own record and the helpers its parts share: up to
// eight graphics windows (slots), each a GDI window with a backing bitmap
// in a memory context, the palette for 4-bit and 8-bit displays, the pen,
// the pending polyline and the state of pauses and cursor input.
#pragma once

#include <cstdint>

#include "frame/device_state.h"
#include "host/host.h"

namespace tor::window {

constexpr int kSlots = 8;
constexpr int kPointCapacity = 100;

struct WindowSlot {
  char* user_title;          // owned copy, or null
  host::HWND window;
  host::HBITMAP bitmap;      // backing bitmap
  host::HDC memory_dc;       // the slot's drawing context
  host::HDC gl_dc;           // kept for the record; OpenGL draws through GDI here
  void* gl_rc;
  int32_t client_width, client_height;
  int32_t bitmap_width, bitmap_height;
  int32_t device_width, device_height;
  int32_t window_x, window_y;
  int32_t last_client_width, last_client_height;
  int32_t clip[4];
  uint8_t open;
  uint8_t host;              // draws into a host window, never destroyed here
  uint8_t finished;
  uint8_t scroll;
  uint8_t hidden;
  uint8_t window_dc;         // the drawing context is the window's own (no backing)
};

}  // namespace tor::window

struct WindowRecord {
  uint8_t* pixel_copy;                 // direct pixel copy, owned
  int32_t* input_x;                    // the caller's arrays (cursor input)
  int32_t* input_y;
  host::HWND window;                   // current slot's window
  host::HWND host_window;              // option 1 of qqwwid
  host::HDC dc;                        // drawing context of the current slot
  tor::window::WindowSlot slots[tor::window::kSlots];
  host::HDC image_dc;
  host::HDC gl_dc;
  void* gl_rc;
  host::HBITMAP bitmap;                // current slot's backing bitmap
  host::HGDIOBJ image_displaced;       // bitmap displaced in the image context
  int32_t host_value;
  host::HPEN pen;
  host::HPALETTE palette;
  host::PALETTEENTRY palette_copy[256];
  host::COLORREF colour_ref;
  host::POINT points[tor::window::kPointCapacity];
  host::POINT* polygon;
  int32_t client_width, client_height;
  int32_t pixel_copy_size;
  uint32_t pen_style;
  host::HGDIOBJ displaced_font;
  host::HFONT font;
  host::BITMAP bitmap_info;
  int32_t point_count;
  int32_t polygon_count;
  int32_t polygon_capacity;            // vertices announced by qqwpol(1)
  int32_t current_slot;
  int32_t main_slot;
  int32_t working_slot;
  int32_t saved_dc;
  int32_t cursor_after;
  int32_t cursor_during;
  int32_t last_input;
  int32_t band_x0, band_y0, band_x1, band_y1;
  int32_t input_count, input_limit;
  int32_t palette_size;
  int32_t text_offset, font_angle, font_height;
  int32_t glyph_base;
  uint8_t show;
  uint8_t initialised;
  uint8_t pause_mode;
  uint8_t pen_only;
  uint8_t host_flag;
  uint8_t host_value_flag;
  uint8_t input_mode;
  uint8_t input_overflow;
  uint8_t palette_mode;                // 0 none, 1 8-bit, 2 4-bit, 3 true colour
  uint8_t palette_resolution;
  uint8_t backing;
  uint8_t continue_key;                // 0 none, 1 RETURN, 2 ESC
  uint8_t opening;
  uint8_t class_registered;
  uint8_t waiting;
  uint8_t halved_index;
  uint8_t font_flag;
  uint8_t page_wait;
  uint8_t border_mode;
  uint8_t position_mode;
  uint8_t scroll_option;
  uint8_t resize_pending;
  uint8_t band_active;                 // rubber band drawn (input count 1)
};

// A picture of a host window kept after qqwfin, so that its window can be
// repainted (toolkit draw widgets).
struct SavedPicture {
  host::HWND window;
  host::HDC memory_dc;
  host::HBITMAP bitmap;
  int32_t client_width, client_height;
  int32_t bitmap_width, bitmap_height;
  uint8_t scroll;
};

namespace tor::window {

// What the first memory context held before the device's own pen, bitmap
// and palette; every context released gets them back.
struct Displaced {
  host::HGDIOBJ pen, bitmap, palette;
  bool saved;
};
extern Displaced g_displaced;

// The record's pen style with the defaults: geometric, square caps, bevel.
uint32_t pen_style_for(int32_t cap, int32_t join);

// A fresh window sub-record (the allocator's creator), null without memory.
WindowRecord* create_window_record();

// The device state with a window sub-record: the allocator's mode 0 or 2.
DeviceState* device_with_window();

// Installs the window branches of the other subsystems (flush, depth,
// image fetch, BDF pixel); idempotent.
void install_hooks();

// True while a metafile is being written through the window routines.
extern bool g_metafile_active;

// True when the window device can draw: a record, a sub-record, an open
// current slot with a drawing context.
inline WindowRecord* drawable(DeviceState* d) {
  if (!d || !d->window || !d->window->dc) return nullptr;
  return d->window;
}

// Replaces the pen selected in the drawing context by one in the colour
// reference with the current line width and pen style.
void make_pen(DeviceState* d);

// A solid brush in the colour reference (the caller deletes it).
host::HBRUSH solid_brush(const WindowRecord* w);

// Draws the buffered points and restarts the buffer (the flush, selector 1).
void flush_points(DeviceState* d);

// The pixel write of the direct path in the current colour.
void direct_pixel(DeviceState* d, int32_t x, int32_t y);

// The logical palette entry that a colour index selects on 8-bit and 4-bit
// displays (by the colour table's kind and the palette resolution).
uint8_t palette_index(const DeviceState* d, int index);

// Stored palette number of a colour index on 8-bit and 4-bit displays, and
// back.
uint8_t index_to_stored(const DeviceState* d, uint8_t index);
uint8_t stored_to_index(const DeviceState* d, uint8_t byte);

// Scroll offsets of a slot (host windows with scroll bars).
void scroll_offsets(const WindowSlot& s, int32_t* ox, int32_t* oy);

// Window teardown: closes every window, releases contexts, the palette and
// the pen, unregisters the class.
void teardown(DeviceState* d);

// Releases the memory context of a slot (displaced objects back, context
// and bitmap deleted).
void release_slot_context(DeviceState* d, WindowSlot& s);

// Releases the saved picture of a window, if any.
void release_saved_picture(DeviceState* d, host::HWND w);

// The drawing-surface set-up for window w in the current slot.
void setup_surface(DeviceState* d, host::HWND w);

// The window procedure of the class "tormain".
host::LRESULT HOST_CALLBACK window_procedure(host::HWND w, host::UINT message, host::WPARAM wp, host::LPARAM lp);

// The message loop of every wait: until the quit message.
void message_loop();

// Dispatches every waiting message (qqwque).
void dispatch_pending();

// Sets the title of slot k to "TORVEK", a blank, k + 1 and `suffix`.
void set_slot_title(DeviceState* d, int k, const char* suffix, bool gl);

// Slot of a window code: 72 to 79 give 0 to 7, every other code 0.
inline int slot_of_code(int code) { return code >= 72 && code <= 79 ? code - 72 : 0; }

// The title base, "TORVEK", with " GL" under OpenGL.
const char* title_base(const DeviceState* d);

// Frame width and height and caption height (0 in border mode).
struct FrameMetrics {
  int fx, fy, cy;
};
FrameMetrics frame_metrics(const WindowRecord* w);

// Default size (size mode 0), caller's size cut to the screen, and the
// default position, as qqwopn computes them.
void default_size(const DeviceState* d, int code, double page_w, double page_h, int* width, int* height);
void cut_to_screen(const DeviceState* d, int* width, int* height);
void default_position(const DeviceState* d, int code, int width, int height, int* x, int* y);

// Restores the cursor after input.
void restore_cursor(const WindowRecord* w);
void show_cursor(int32_t code);

}  // namespace tor::window
