// The window device's OpenGL branches (gl.cpp, gl_pixels.cpp): the context
// of each slot, the drawing primitives, glyph lists, pixel transfer and the
// depth rendering's OpenGL hooks. Each is the one call the GDI routine makes
// when the OpenGL flag is set.
#pragma once

#include <cstdint>

#include "depth/depth.h"
#include "window/window.h"

namespace tor::window {

// Pixel format, context, projection and buffers for the current slot's
// window w of the given client size; the new OpenGL flag (0 when a step
// failed, after its message).
uint8_t gl_setup(DeviceState* d, host::HWND w, int32_t width, int32_t height);
// Releases slot k's context (qqwopn, before the slot is made again).
void gl_release_slot(DeviceState* d, int k);
// qqwcls under OpenGL: nothing current, glyph lists and font gone, the
// slot's context deleted.
void gl_close_slot(DeviceState* d, int k);
// qqwsel under OpenGL: the slot's context made current, glyph lists again.
void gl_select_slot(DeviceState* d, int k);
// Window teardown under OpenGL: every context and its window.
void gl_teardown(DeviceState* d);
// What the windows show: every open slot's back buffer copied to its front
// (double buffering), the current slot's context current again, glFlush.
void gl_show(DeviceState* d);

// Drawing primitives.
void gl_colour(DeviceState* d, int32_t colour);
void gl_erase(DeviceState* d);
void gl_fill(DeviceState* d, int32_t x, int32_t y, int32_t w, int32_t h);
void gl_pixel(DeviceState* d, int32_t x, int32_t y);
int gl_polygon(DeviceState* d, const float* xs, const float* ys, int n);
void gl_symbol(DeviceState* d, int symbol, int32_t x, int32_t y, int32_t size);
void gl_triangle(DeviceState* d, const int32_t* xs, const int32_t* ys);
// One pixel of a bitmap glyph in the current colour.
void gl_glyph_pixel(DeviceState* d, int32_t x, int32_t y);

// Text: qqwfnt's OpenGL branch (font in the OpenGL context, outline glyph
// lists) and qqwcha2's (one glyph list).
int gl_font(const char* name, int32_t height, int32_t angle, int32_t* widths, int32_t* charset);
bool gl_font_pending();
void gl_char(DeviceState* d, int32_t m, int32_t x, int32_t y);

// Pixel transfer (gl_pixels.cpp).
void gl_write_pixel(DeviceState* d, int32_t x, int32_t y, int32_t colour);
int32_t gl_read_pixel(DeviceState* d, int32_t x, int32_t y, bool rgb);
void gl_store_row(DeviceState* d, const uint8_t* buffer, int32_t x, int32_t y, int32_t count);
bool gl_fetch_block(DeviceState* d, uint8_t* buffer, int32_t x, int32_t y, int32_t count, int32_t rows);
int gl_save(DeviceState* d, const char* name);
int gl_load(DeviceState* d, const char* name);
int gl_lay_over(DeviceState* d, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The window-only row buffer of width x 4 bytes, made when missing; null
// without memory.
uint8_t* gl_row_buffer(DeviceState* d);
void gl_free_row_buffer(DeviceState* d);

// The depth rendering's OpenGL hooks.
void gl_depth(DeviceState* d, int mode);
void gl_line3(DeviceState* d, int32_t colour, const float* x, const float* y, const float* z);
void gl_vertices2(DeviceState* d, int n, const float* x, const float* y);
void gl_shaded_triangle(DeviceState* d, const float* x, const float* y, const float* z, const float* r,
                        const float* g, const float* b, float alpha);
void gl_index_triangle(DeviceState* d, const int32_t* x, const int32_t* y, const int32_t* colours);
void gl_blend(DeviceState* d, bool on);

}  // namespace tor::window
