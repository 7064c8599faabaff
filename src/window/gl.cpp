// The window device through OpenGL: the rendering context of each slot (its
// set-up, selection, release), the drawing primitives in immediate mode with
// y flipped to (height - 1) - y, the outline glyph lists of the window font,
// and the depth rendering's OpenGL hooks.
#include <algorithm>
#include <cstdlib>

#include "frame/text.h"
#include "raster/raster.h"
#include "tordll.h"
#include "window/gl.h"

namespace tor::window {

namespace {

host::HGLRC rc_of(void* p) { return static_cast<host::HGLRC>(p); }

// The subtraction runs in 64 bits so that an extreme y cannot overflow before the narrowing cast.
// With height 480, y 0 becomes 479 and y 479 becomes 0.
int32_t flip(const DeviceState* d, int32_t y) { return static_cast<int32_t>(int64_t{d->height} - 1 - y); }

// The message of a failed set-up step, with the system's error number.
void report(const char* text) {
  // Read before any other call, since a later system call could replace the error number.
  const int32_t code = static_cast<int32_t>(host::GetLastError());
  char message[96];
  copy_bounded(message, text, 64);
  append_int(message, code, 95);
  host::MessageBoxA(nullptr, message, "torini", host::MB_OK);
}

// Makes one display list per character code 0 to 255, numbered from glyph_base, so code 65 lands
// in list glyph_base + 65. The lists go into whichever context is current, so the right one must
// be selected first.
void build_glyph_lists(WindowRecord* w) {
  // wglUseFontOutlinesA takes its shapes from the font selected in the device context, so the
  // selection has to come first.
  host::SelectObject(w->gl_dc, w->font);
  host::SetBkMode(w->gl_dc, host::TRANSPARENT);
  host::wglUseFontOutlinesA(w->gl_dc, 0, 256, static_cast<host::DWORD>(w->glyph_base), 0.0f, 0.0f,
                            static_cast<int>(host::WGL_FONT_POLYGONS), nullptr);
}

// Glyph lists and font go; the font is first taken out of the context.
void drop_font(WindowRecord* w) {
  if (!w->font_flag) return;
  // glDeleteLists acts on the current context, which is why the callers run this before they call
  // wglMakeCurrent with nulls.
  if (w->glyph_base) host::glDeleteLists(static_cast<host::GLuint>(w->glyph_base), 256);
  if (w->gl_dc && w->displaced_font) host::SelectObject(w->gl_dc, w->displaced_font);
  if (w->font) host::DeleteObject(w->font);
  w->font = nullptr;
  w->displaced_font = nullptr;
  w->glyph_base = 0;
  // With the flag cleared, a second call returns at once and gl_char draws nothing.
  w->font_flag = 0;
}

// Deletes slot k's context and lets its device context go.
void delete_context(DeviceState* d, WindowSlot& s) {
  WindowRecord* w = d->window;
  if (s.gl_rc) host::wglDeleteContext(rc_of(s.gl_rc));
  if (s.gl_dc) host::ReleaseDC(s.window, s.gl_dc);
  // The window record mirrors the context in use. It is cleared only when it holds this slot's
  // context, so removing another slot's context leaves it alone.
  if (w->gl_rc == s.gl_rc) {
    w->gl_rc = nullptr;
    w->gl_dc = nullptr;
  }
  s.gl_rc = nullptr;
  s.gl_dc = nullptr;
}

// Resolves a colour without touching the device state: a direct RGB value gives its own parts,
// anything else is looked up in the device's three colour tables.
void colour_of(const DeviceState* d, int32_t colour, uint8_t* r, uint8_t* g, uint8_t* b) {
  const ColourValue c = decode_colour(colour);
  *r = c.is_rgb ? c.r : d->red[c.index];
  *g = c.is_rgb ? c.g : d->green[c.index];
  *b = c.is_rgb ? c.b : d->blue[c.index];
}

struct SymbolContext {
  const DeviceState* d;
};

// Callback for raster::symbol_parts. The line strip does not close itself, so a closed outline
// needs its first point repeated at the end. A filled part gets its outline first and then the
// polygon over the same points.
void gl_outline(void* context, const int32_t* xs, const int32_t* ys, int n, bool filled) {
  const DeviceState* d = static_cast<SymbolContext*>(context)->d;
  host::glBegin(host::GL_LINE_STRIP);
  for (int i = 0; i < n; ++i) host::glVertex2i(xs[i], flip(d, ys[i]));
  host::glEnd();
  if (!filled) return;
  host::glBegin(host::GL_POLYGON);
  for (int i = 0; i < n; ++i) host::glVertex2i(xs[i], flip(d, ys[i]));
  host::glEnd();
}

// Spans of the polygon fill, drawn as pixel rows in the current colour and
// opacity.
struct SpanContext {
  DeviceState* d;
  // Holds four bytes per pixel. gl_span accepts spans of at most d->width pixels, so that is the
  // longest row written here.
  uint8_t* row;
};

// Callback for raster::fill_polygon_spans, with both ends inclusive: x0 = 3 and x1 = 5 give n = 3
// pixels. The colour comes from colour_rgb, not from OpenGL's current colour, and the opacity byte
// mixes with the picture only while blending is on.
void gl_span(void* context, int32_t y, int32_t x0, int32_t x1) {
  auto* c = static_cast<SpanContext*>(context);
  DeviceState* d = c->d;
  const int64_t n = int64_t{x1} - x0 + 1;
  // A span reaching outside the device is dropped whole, not trimmed; gl_polygon therefore narrows
  // the clip rectangle beforehand. OpenGL would also draw nothing from a raster position outside
  // the view.
  if (n <= 0 || x0 < 0 || int64_t{x1} >= d->width) return;
  for (int64_t i = 0; i < n; ++i) {
    uint8_t* p = c->row + 4 * i;
    p[0] = d->colour_rgb[0];
    p[1] = d->colour_rgb[1];
    p[2] = d->colour_rgb[2];
    p[3] = d->opacity;
  }
  host::glRasterPos2i(x0, flip(d, y));
  host::glDrawPixels(static_cast<host::GLsizei>(n), 1, host::GL_RGBA, host::GL_UNSIGNED_BYTE, c->row);
}

// True only while gl_font is inside its call of qqwfnt; other code reads it through
// gl_font_pending.
bool g_font_pending = false;

}  // namespace

// --- Contexts --------------------------------------------------------------

uint8_t gl_setup(DeviceState* d, host::HWND win, int32_t width, int32_t height) {
  WindowRecord* w = d->window;
  WindowSlot& s = w->slots[w->current_slot];
  host::PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  // With backing, drawing goes to a back buffer that gl_show copies to the screen; without it,
  // drawing goes straight to the front buffer.
  pfd.dwFlags = host::PFD_DRAW_TO_WINDOW | host::PFD_SUPPORT_OPENGL | (w->backing ? host::PFD_DOUBLEBUFFER : 0);
  pfd.iPixelType = host::PFD_TYPE_RGBA;
  pfd.cColorBits = static_cast<host::BYTE>(d->display_depth);
  pfd.cDepthBits = 16;
  host::HDC dc = host::GetDC(win);
  w->gl_dc = s.gl_dc = dc;
  // A failed step leaves nothing behind: the window then draws nothing.
  auto fail = [&](const char* text) {
    // The report comes before the clean-up, whose own system calls could overwrite the error
    // number.
    report(text);
    delete_context(d, s);
    return uint8_t{0};
  };
  // A null device context yields format 0, so a failed GetDC ends in the same error path as a
  // missing pixel format.
  const int format = dc ? host::ChoosePixelFormat(dc, &pfd) : 0;
  if (!format) return fail("Pixel format for OPENGL not available:");
  if (!host::SetPixelFormat(dc, format, &pfd)) return fail("Can't set pixel format for OPENGL:");
  host::HGLRC rc = host::wglCreateContext(dc);
  if (!rc) return fail("Can't create an OPENGL rendering context:");
  w->gl_rc = s.gl_rc = rc;
  if (!host::wglMakeCurrent(dc, rc)) return fail("Can't activate the OPENGL rendering context:");
  // Display lists belong to a context and the new one has none, so an existing font is built again
  // under the same glyph_base.
  if (w->font_flag && w->font) build_glyph_lists(w);
  host::glViewport(0, 0, width, height);
  host::glMatrixMode(host::GL_PROJECTION);
  host::glLoadIdentity();
  // One unit is one pixel, with y growing upwards. The near and far values 1 and -1 keep the sign
  // of z, so z = -0.5 gets depth 0.25 and z = 0.5 gets 0.75: the smaller z is nearer.
  host::glOrtho(0, width, 0, height, 1, -1);
  host::glMatrixMode(host::GL_MODELVIEW);
  host::glLoadIdentity();
  const host::GLenum buffer = w->backing ? host::GL_BACK : host::GL_FRONT;
  host::glDrawBuffer(buffer);
  host::glReadBuffer(buffer);
  host::glDisable(host::GL_DEPTH_TEST);
  // From here on glClear is also limited to the scissor box, which affects gl_erase and the
  // clearing modes of gl_depth.
  host::glEnable(host::GL_SCISSOR_TEST);
  const float v = d->white_background ? 1.0f : 0.0f;
  host::glClearColor(v, v, v, 1.0f);
  host::glClear(host::GL_COLOR_BUFFER_BIT);
  return 1;
}

// Removes only the slot's OpenGL side; the window and its open mark stay. A slot without a context
// returns before the font is touched.
void gl_release_slot(DeviceState* d, int k) {
  WindowRecord* w = d->window;
  WindowSlot& s = w->slots[k];
  if (!s.gl_rc) return;
  drop_font(w);
  host::wglMakeCurrent(nullptr, nullptr);
  delete_context(d, s);
  gl_free_row_buffer(d);
}

void gl_close_slot(DeviceState* d, int k) {
  WindowRecord* w = d->window;
  WindowSlot& s = w->slots[k];
  // The lists belong to the current context: deleted while it is current.
  drop_font(w);
  host::wglMakeCurrent(nullptr, nullptr);
  if (s.gl_rc) delete_context(d, s);
  gl_free_row_buffer(d);
  // Closing another window leaves the current one drawing.
  const WindowSlot& cur = w->slots[w->current_slot];
  // The font was dropped above, so no glyph lists need building for the context that is taken up
  // again.
  if (w->current_slot != k && cur.gl_rc) {
    host::wglMakeCurrent(cur.gl_dc, rc_of(cur.gl_rc));
    w->gl_dc = cur.gl_dc;
    w->gl_rc = cur.gl_rc;
  }
}

// Makes slot k's context the one drawn to. The glyph lists are rebuilt on each selection because
// they are tied to a context, while the font itself is shared through the window record.
void gl_select_slot(DeviceState* d, int k) {
  WindowRecord* w = d->window;
  WindowSlot& s = w->slots[k];
  gl_free_row_buffer(d);
  w->gl_dc = s.gl_dc;
  w->gl_rc = s.gl_rc;
  if (!s.gl_rc) return;
  host::wglMakeCurrent(s.gl_dc, rc_of(s.gl_rc));
  if (w->font_flag && w->font) build_glyph_lists(w);
}

void gl_teardown(DeviceState* d) {
  WindowRecord* w = d->window;
  drop_font(w);
  host::wglMakeCurrent(nullptr, nullptr);
  for (WindowSlot& s : w->slots) {
    if (!s.gl_rc) continue;
    // Kept in a local because the slot's handle is still needed by ReleaseDC in delete_context,
    // and the window may be destroyed only after that.
    host::HWND win = s.window;
    delete_context(d, s);
    // A window whose slot has host set is left standing; only its handle is forgotten.
    if (win && !s.host) host::DestroyWindow(win);
    if (w->window == win) w->window = nullptr;
    s.window = nullptr;
    s.open = 0;
  }
  gl_free_row_buffer(d);
}

// Brings the drawing to the screen. With backing, each open slot with a context is copied from
// back to front. A copy is used because a buffer swap would leave the back buffer's contents
// undefined, while later drawing adds to them.
void gl_show(DeviceState* d) {
  WindowRecord* w = d->window;
  if (w->backing) {
    for (WindowSlot& s : w->slots) {
      if (!s.open || !s.gl_rc) continue;
      host::wglMakeCurrent(s.gl_dc, rc_of(s.gl_rc));
      host::glDrawBuffer(host::GL_FRONT);
      host::glRasterPos2i(0, 0);
      // The source is the read buffer, which gl_setup set to the back buffer; the target is the
      // front buffer chosen just above.
      host::glCopyPixels(0, 0, s.device_width, s.device_height, host::GL_COLOR);
      host::glDrawBuffer(host::GL_BACK);
    }
    const WindowSlot& cur = w->slots[w->current_slot];
    // The loop leaves the last slot it visited current, so the selected slot's context has to be
    // put back.
    if (cur.gl_rc) host::wglMakeCurrent(cur.gl_dc, rc_of(cur.gl_rc));
  }
  host::glFlush();
}

// --- Drawing ---------------------------------------------------------------

void gl_colour(DeviceState* d, int32_t colour) {
  const ColourValue c = decode_colour(colour);
  colour_of(d, colour, &d->colour_rgb[0], &d->colour_rgb[1], &d->colour_rgb[2]);
  if (!c.is_rgb) d->colour_index = c.index;
  host::glColor3f(d->colour_rgb[0] / 255.0f, d->colour_rgb[1] / 255.0f, d->colour_rgb[2] / 255.0f);
}

void gl_erase(DeviceState*) { host::glClear(host::GL_COLOR_BUFFER_BIT); }

void gl_fill(DeviceState* d, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The quad's edges lie on pixel borders, so that it covers w x h pixels.
  const int64_t top = int64_t{d->height} - y, bottom = top - h;
  const auto c = [](int64_t v) { return static_cast<host::GLint>(v); };
  host::glBegin(host::GL_QUADS);
  host::glVertex2i(x, c(top));
  host::glVertex2i(c(int64_t{x} + w), c(top));
  host::glVertex2i(c(int64_t{x} + w), c(bottom));
  host::glVertex2i(x, c(bottom));
  host::glEnd();
}

void gl_pixel(DeviceState* d, int32_t x, int32_t y) {
  host::glBegin(host::GL_POINTS);
  host::glVertex2i(x, flip(d, y));
  host::glEnd();
}

// Triangles and quads go to OpenGL directly, without the device's clip rectangle being applied
// here. Other counts are filled span by span through gl_span. The result is the span filler's
// status, or 0 for the direct path and when no row buffer is available.
int gl_polygon(DeviceState* d, const float* xs, const float* ys, int n) {
  if (n == 3 || n == 4) {
    host::glBegin(n == 3 ? host::GL_TRIANGLES : host::GL_QUADS);
    const double top = double(d->height) - 1;
    for (int i = 0; i < n; ++i)
      host::glVertex2i(static_cast<host::GLint>(raster::trunc_clamped(xs[i] + 0.5)),
                       static_cast<host::GLint>(raster::trunc_clamped(top - ys[i] + 0.5)));
    host::glEnd();
    return 0;
  }
  uint8_t* row = gl_row_buffer(d);
  if (!row) return 0;
  SpanContext context{d, row};
  const raster::ClipRect clip{std::max(d->clip_left, 0), std::max(d->clip_top, 0), std::min(d->clip_right, d->width - 1),
                              std::min(d->clip_bottom, d->height - 1)};
  int status = 0;
  raster::fill_polygon_spans(clip, xs, ys, n, &status, gl_span, &context);
  return status;
}

void gl_symbol(DeviceState* d, int symbol, int32_t x, int32_t y, int32_t size) {
  // Circles and half circles are drawn by GDI only.
  if (symbol == 15 || symbol >= 21) return;
  // A size of 0 or 1 halves to 0 and is raised to a radius of 1; size 7 gives 3.
  int64_t r = size / 2;
  if (r == 0) r = 1;
  SymbolContext context{d};
  raster::symbol_parts(symbol, x, y, r, gl_outline, &context);
}

void gl_triangle(DeviceState* d, const int32_t* xs, const int32_t* ys) {
  host::glBegin(host::GL_TRIANGLES);
  for (int i = 0; i < 3; ++i) host::glVertex2i(xs[i], flip(d, ys[i]));
  host::glEnd();
}

// Sends colour_rgb as a one-pixel image, so OpenGL's current colour plays no part.
void gl_glyph_pixel(DeviceState* d, int32_t x, int32_t y) {
  host::glRasterPos2i(x, flip(d, y));
  host::glDrawPixels(1, 1, host::GL_RGB, host::GL_UNSIGNED_BYTE, d->colour_rgb);
}

// --- Text ------------------------------------------------------------------

bool gl_font_pending() { return g_font_pending; }

// Returns 0 in every case; the outcome is in *charset, where nonzero means failure. Without a
// place for it, nothing is done.
int gl_font(const char* name, int32_t height, int32_t angle, int32_t* widths, int32_t* charset) {
  DeviceState* d = g_device;
  WindowRecord* w = d->window;
  if (!charset) return 0;
  if (!w->gl_dc) {
    *charset = 1;
    return 0;
  }
  const bool had_lists = w->font_flag != 0;
  // Saved before qqwfnt runs, so the old lists can still be deleted whatever that call does to the
  // record.
  const int32_t old_base = w->glyph_base;
  // The font request, selection and metrics are the GDI routine's, made on
  // the OpenGL context's device context; the rotation goes to the outlines.
  g_font_pending = true;
  // qqwfnt is to work on w->dc, so the OpenGL device context stands in for the duration of the
  // call and the former one is put back afterwards.
  host::HDC drawing = w->dc;
  w->dc = w->gl_dc;
  qqwfnt(name, height, 0, widths, charset);
  w->dc = drawing;
  g_font_pending = false;
  w->font_angle = angle;
  if (*charset != 0) return 0;
  if (had_lists && old_base) host::glDeleteLists(static_cast<host::GLuint>(old_base), 256);
  w->glyph_base = static_cast<int32_t>(host::glGenLists(256));
  host::wglUseFontOutlinesA(w->gl_dc, 0, 256, static_cast<host::DWORD>(w->glyph_base), 0.0f, 0.0f,
                            static_cast<int>(host::WGL_FONT_POLYGONS), nullptr);
  return 0;
}

void gl_char(DeviceState* d, int32_t m, int32_t x, int32_t y) {
  const WindowRecord* w = d->window;
  if (!w->font_flag) return;
  // Only the low byte selects a glyph: 321 gives 65.
  const uint8_t glyph = static_cast<uint8_t>(m & 255);
  host::glPushMatrix();
  host::glPushAttrib(host::GL_LIST_BIT);
  host::glListBase(static_cast<host::GLuint>(w->glyph_base));
  host::glLoadIdentity();
  host::glTranslatef(static_cast<float>(x), static_cast<float>(flip(d, y)), 0.0f);
  // Transformations reach the vertices in reverse order: the glyph is rotated about its origin,
  // then enlarged from unit size to the font height, then moved into place. The outline lists also
  // advance the matrix by the character width, which glPopMatrix undoes.
  host::glScaled(w->font_height, w->font_height, 1.0);
  host::glRotatef(static_cast<float>(w->font_angle), 0.0f, 0.0f, 1.0f);
  host::glCallLists(1, host::GL_UNSIGNED_BYTE, &glyph);
  host::glPopAttrib();
  host::glPopMatrix();
}

// --- Depth rendering -------------------------------------------------------

void gl_depth(DeviceState*, int mode) {
  switch (mode) {
    case 0:
      host::glEnable(host::GL_DEPTH_TEST);
      // An equal depth passes, so a later line or triangle at the same z draws over the earlier
      // one.
      host::glDepthFunc(host::GL_LEQUAL);
      host::glClear(host::GL_DEPTH_BUFFER_BIT);
      break;
    case 1: host::glDisable(host::GL_DEPTH_TEST); break;
    case 2: host::glClear(host::GL_DEPTH_BUFFER_BIT); break;
    case 3: host::glClear(host::GL_COLOR_BUFFER_BIT); break;
    default: break;
  }
}

// Takes y as OpenGL has it, growing upwards; neither this nor the other depth rendering routines
// below flip it.
void gl_line3(DeviceState*, int32_t colour, const float* x, const float* y, const float* z) {
  qqwclr(colour);
  host::glBegin(host::GL_LINE_STRIP);
  host::glVertex3f(x[0], y[0], z[0]);
  host::glVertex3f(x[1], y[1], z[1]);
  host::glEnd();
}

void gl_vertices2(DeviceState*, int n, const float* x, const float* y) {
  // A line strip with a single vertex draws nothing, hence the point.
  host::glBegin(n == 1 ? host::GL_POINTS : host::GL_LINE_STRIP);
  for (int i = 0; i < n; ++i) host::glVertex2f(x[i], y[i]);
  host::glEnd();
}

void gl_shaded_triangle(DeviceState*, const float* x, const float* y, const float* z, const float* r,
                        const float* g, const float* b, float alpha) {
  host::glBegin(host::GL_TRIANGLES);
  for (int i = 0; i < 3; ++i) {
    // A negative alpha means opaque, as glColor3f sets alpha to 1. The vertex colours stay in
    // OpenGL without reaching colour_rgb, so gl_colour must be called before drawing in the
    // device's colour again.
    if (alpha < 0)
      host::glColor3f(r[i], g[i], b[i]);
    else
      host::glColor4f(r[i], g[i], b[i], alpha);
    host::glVertex3f(x[i], y[i], z[i]);
  }
  host::glEnd();
}

void gl_index_triangle(DeviceState* d, const int32_t* x, const int32_t* y, const int32_t* colours) {
  host::glBegin(host::GL_TRIANGLES);
  for (int i = 0; i < 3; ++i) {
    uint8_t r, g, b;
    colour_of(d, colours[i], &r, &g, &b);
    host::glColor3f(r / 255.0f, g / 255.0f, b / 255.0f);
    host::glVertex2i(x[i], y[i]);
  }
  host::glEnd();
}

void gl_blend(DeviceState*, bool on) {
  if (on) {
    host::glEnable(host::GL_BLEND);
    // With alpha 0.25, a value of 0.8 over 0.4 gives 0.2 + 0.3 = 0.5. The result depends on what
    // is already drawn, so the drawing order matters.
    host::glBlendFunc(host::GL_SRC_ALPHA, host::GL_ONE_MINUS_SRC_ALPHA);
  } else {
    host::glDisable(host::GL_BLEND);
  }
}

}  // namespace tor::window
