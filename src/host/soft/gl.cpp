// Soft host OpenGL: pixel formats of windows, rendering contexts that Mesa
// draws offscreen, and the OpenGL entry points. A context's front buffer is
// Mesa's own framebuffer, copied into the window's pixels whenever GDI looks
// at the window after OpenGL drew; a double-buffered format's back buffer is
// a framebuffer object of the same size, shown by SwapBuffers.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "host/host.h"
#include "host/soft/internal.h"
#include "host/soft/x11.h"

// Mesa's headers define the GL names as macros: they come after the host's.
#define GL_GLEXT_PROTOTYPES
#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

namespace host::soft::detail {

namespace {

// The GDI-visible part in which the formats differ; colour layout is the same for all and is
// filled in by describe. The flags also decide whether a context gets a back buffer.
struct Format {
  DWORD flags;
  BYTE depth_bits, stencil_bits;
};

// Every format is 32-bit colour without destination alpha, as the system's
// generic formats are: blended pixels read back opaque.
constexpr DWORD kWindowGl = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
// Format numbers given to programs start at 1, so format n is kFormats[n - 1] and 0 is free to
// mean "none". The order matters too: ChoosePixelFormat keeps the earlier of two equally good
// entries.
const Format kFormats[] = {
    {kWindowGl | PFD_DOUBLEBUFFER | PFD_SWAP_COPY, 24, 8},
    {kWindowGl, 24, 8},
    {kWindowGl | PFD_DOUBLEBUFFER | PFD_SWAP_COPY, 16, 0},
    {kWindowGl, 16, 0},
};
constexpr int kFormatCount = int(sizeof kFormats / sizeof kFormats[0]);

// One level of the attribute stack as the program sees it. The mask is kept because a pop may
// restore only the groups that its push saved.
struct PushedBuffers {
  GLbitfield mask;
  GLenum draw, read;
};

// Everything behind one HGLRC. The contexts() map owns it, but the Mesa context inside has no
// destructor of its own and is destroyed by wglDeleteContext before the entry is erased.
struct Context {
  OSMesaContext mesa = nullptr;
  // Number from 1 as in kFormats; wglMakeCurrent demands that the window has the same one.
  int format = 0;
  bool double_buffer = false;
  HWND window = nullptr;  // the window it was last made current on
  int width = 0, height = 0;
  // Mesa draws straight into this memory while the context is current, so any reallocation must be
  // followed by make_mesa_current.
  std::vector<uint8_t> front;  // RGBA rows from the top: Mesa's framebuffer
  // Created only for double-buffered formats, the first time bind_to sizes the buffers. With a
  // 24/8 format depth_rb holds the stencil bits as well.
  GLuint fbo = 0, colour_rb = 0, depth_rb = 0;
  // The buffers in the program's own terms, tracked for double-buffered contexts: Mesa itself only
  // sees framebuffer 0 or the framebuffer object.
  GLenum draw = GL_FRONT, read = GL_FRONT;
  std::vector<PushedBuffers> pushed;
  // Set by touched() and by a fresh bind, cleared by finish_and_show: the window may lag behind
  // the front buffer.
  bool dirty = false;
};

std::map<uintptr_t, int>& window_formats() {
  static std::map<uintptr_t, int> m;
  return m;
}
// Keyed by the numeric value of the HGLRC. The unique_ptr keeps a Context at a fixed address, so
// g_current stays valid while other entries come and go.
std::map<uintptr_t, std::unique_ptr<Context>>& contexts() {
  static std::map<uintptr_t, std::unique_ptr<Context>> m;
  return m;
}
// Only counts up, so the handle of a deleted context is not given out again and a stale one fails
// in context_of.
uintptr_t g_next_context = 0x6C000;
// Borrowed from contexts(); wglDeleteContext clears it before erasing the entry. These three
// variables are set and cleared together.
Context* g_current = nullptr;
HGLRC g_current_handle = nullptr;
HDC g_current_dc = nullptr;

Context* context_of(HGLRC rc) {
  auto it = contexts().find(reinterpret_cast<uintptr_t>(rc));
  return it == contexts().end() ? nullptr : it->second.get();
}

// The window behind a window context; null for other contexts and bad handles.
Window* dc_window(HDC h) {
  Dc* dc = find_as<Dc>(h, Kind::dc);
  if (!dc || dc->type != Dc::window) return nullptr;
  return window_of(dc->hwnd);
}

// Gives 0 for a window without a format, which no valid format number equals.
int format_of(HWND w) {
  auto it = window_formats().find(reinterpret_cast<uintptr_t>(w));
  return it == window_formats().end() ? 0 : it->second;
}

// The caller must have checked that i lies between 1 and kFormatCount; the table is indexed
// without a test.
void describe(int i, PIXELFORMATDESCRIPTOR* p) {
  const Format& f = kFormats[i - 1];
  *p = PIXELFORMATDESCRIPTOR{};
  p->nSize = sizeof *p;
  p->nVersion = 1;
  p->dwFlags = f.flags;
  p->iPixelType = PFD_TYPE_RGBA;
  p->cColorBits = 32;
  // The shifts describe pixels of the form 0x00RRGGBB. The alpha bits keep the zero of the cleared
  // structure.
  p->cRedBits = 8, p->cRedShift = 16;
  p->cGreenBits = 8, p->cGreenShift = 8;
  p->cBlueBits = 8, p->cBlueShift = 0;
  p->cDepthBits = f.depth_bits;
  p->cStencilBits = f.stencil_bits;
  p->iLayerType = PFD_MAIN_PLANE;
}

// Copies the front buffer into the window's pixels.
void show_front(Context* c) {
  Window* w = window_of(c->window);
  Window* top = w ? top_level_of(w) : nullptr;
  // Only top-level windows own pixels. Without a window or a surface there is nowhere to copy to,
  // and the call does nothing.
  if (!top || !top->surface) return;
  Bitmap* b = top->surface.get();
  POINT wo = window_origin_on_screen(w), to = window_origin_on_screen(top);
  RECT cr = client_in_window(w);
  // Place of the client area inside the top-level surface. With the window at screen (110, 80),
  // its top-level window at (100, 50) and the client area inset by (2, 2), ox is 12 and oy is 32.
  const int ox = wo.x - to.x + cr.left, oy = wo.y - to.y + cr.top;
  // The window may have changed size since bind_to sized the buffers, so only the part common to
  // both is copied.
  const int cw = std::min<int>(c->width, cr.right - cr.left), ch = std::min<int>(c->height, cr.bottom - cr.top);
  for (int y = 0; y < ch; ++y) {
    const int by = oy + y;
    if (by < 0 || by >= b->height) continue;
    // Rows follow each other from the top without padding, because make_mesa_current turns
    // OSMESA_Y_UP off; each pixel takes four bytes, of which the fourth is ignored.
    const uint8_t* p = c->front.data() + size_t(y) * size_t(c->width) * 4;
    for (int x = 0; x < cw; ++x, p += 4) {
      const int bx = ox + x;
      // A child may reach beyond its top-level window, so each column is checked against the
      // surface, as each row is above.
      if (bx >= 0 && bx < b->width) b->set(bx, by, colour_to_pixel(nullptr, b->bpp, RGB(p[0], p[1], p[2])));
    }
  }
}

// Points Mesa's draw and read bindings back at what c->draw and c->read say. Code here that binds
// framebuffers for its own ends calls this afterwards. Single-buffered contexts have only
// framebuffer 0 and need nothing.
void bind_buffers(Context* c) {
  if (!c->double_buffer) return;
  const bool draw_back = c->draw == GL_BACK || c->draw == GL_BACK_LEFT;
  const bool read_back = c->read == GL_BACK || c->read == GL_BACK_LEFT;
  ::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_back ? c->fbo : 0);
  ::glBindFramebuffer(GL_READ_FRAMEBUFFER, read_back ? c->fbo : 0);
}

// Works through Mesa's current context, so c must be current in Mesa when this is called. It
// finishes the drawing, copies the front buffer into the window's surface and then has the window
// presented.
void finish_and_show(Context* c) {
  // Mesa hands the front buffer out only while it is the draw framebuffer.
  if (c->double_buffer) {
    ::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ::glFinish();
    // The program may still be drawing to the back buffer, so its bindings return as soon as the
    // front is finished.
    bind_buffers(c);
  } else {
    ::glFinish();
  }
  show_front(c);
  c->dirty = false;
  present_drawn(c->window);
}

// Hands Mesa the front vector as its framebuffer, which must already hold width * height * 4
// bytes. The row order is set afterwards because OSMesaPixelStore acts on the current context.
bool make_mesa_current(Context* c) {
  if (!OSMesaMakeCurrent(c->mesa, c->front.data(), GL_UNSIGNED_BYTE, c->width, c->height)) return false;
  OSMesaPixelStore(OSMESA_Y_UP, 0);
  return true;
}

// Puts what the window shows into a freshly sized front buffer, as a window's
// front buffer starts with the window's picture.
void load_window_picture(Context* c) {
  Window* w = window_of(c->window);
  Window* top = w ? top_level_of(w) : nullptr;
  // Tight RGB rows, starting black, so that pixels lying outside the surface come out black.
  std::vector<uint8_t> rows(size_t(c->width) * size_t(c->height) * 3, 0);
  if (top && top->surface) {
    Bitmap* b = top->surface.get();
    POINT wo = window_origin_on_screen(w), to = window_origin_on_screen(top);
    RECT cr = client_in_window(w);
    const int ox = wo.x - to.x + cr.left, oy = wo.y - to.y + cr.top;
    for (int y = 0; y < c->height; ++y)
      for (int x = 0; x < c->width; ++x) {
        const int bx = ox + x, by = oy + y;
        if (bx < 0 || by < 0 || bx >= b->width || by >= b->height) continue;
        COLORREF col = pixel_to_colour(b->bpp, b->get(bx, by), b);
        // glDrawPixels takes the bottom row first, while y counts from the top: with a height of
        // 100, y = 0 goes to row 99.
        uint8_t* p = rows.data() + (size_t(c->height - 1 - y) * size_t(c->width) + size_t(x)) * 3;
        p[0] = GetRValue(col), p[1] = GetGValue(col), p[2] = GetBValue(col);
      }
  }
  ::glPushAttrib(GL_ALL_ATTRIB_BITS);
  ::glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  ::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  ::glDrawBuffer(GL_FRONT);
  ::glDisable(GL_SCISSOR_TEST);
  ::glDisable(GL_DEPTH_TEST);
  ::glDisable(GL_BLEND);
  ::glDisable(GL_ALPHA_TEST);
  ::glDisable(GL_STENCIL_TEST);
  ::glDisable(GL_TEXTURE_2D);
  ::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  ::glDepthMask(GL_TRUE);
  ::glPixelZoom(1, 1);
  ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  ::glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  ::glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  ::glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  ::glClearDepth(1.0);
  ::glClear(GL_DEPTH_BUFFER_BIT);
  ::glWindowPos2i(0, 0);
  ::glDrawPixels(c->width, c->height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  // The back buffer has a depth buffer of its own. It is cleared here while the scissor test is
  // still off and depth writes are on; its colour is left alone.
  if (c->double_buffer) {
    ::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c->fbo);
    ::glClear(GL_DEPTH_BUFFER_BIT);
  }
  // Bindings come back before the attributes are popped, as the pop applies the saved draw buffer
  // to whichever framebuffer is bound at that moment.
  bind_buffers(c);
  ::glPopClientAttrib();
  ::glPopAttrib();
}

// Sizes the buffers for window w and makes the context current on them.
bool bind_to(Context* c, HWND hw, Window* w) {
  RECT cr = client_in_window(w);
  // An empty client area still gets a 1 by 1 buffer, so Mesa is not given a zero size.
  const int width = std::max<int>(1, cr.right - cr.left), height = std::max<int>(1, cr.bottom - cr.top);
  // Another window or another size means new buffers. Rebinding to the same window at the same
  // size keeps what was drawn.
  const bool fresh = c->window != hw || c->width != width || c->height != height || c->front.empty();
  if (fresh) {
    try {
      c->front.assign(size_t(width) * size_t(height) * 4, 0);
    } catch (const std::bad_alloc&) {
      SetLastError(8);  // ERROR_NOT_ENOUGH_MEMORY
      return false;
    }
    // Recorded only after the allocation has succeeded, so a failure leaves the old window and
    // size in place.
    c->window = hw;
    c->width = width;
    c->height = height;
  }
  // Needed even when nothing changed, since another context may have been Mesa's current one. It
  // also has to precede the framebuffer calls below, which act on the current context.
  if (!make_mesa_current(c)) {
    SetLastError(8);
    return false;
  }
  if (!fresh) return true;
  if (c->double_buffer) {
    // The names are made once and reused; only the storage is allocated anew for each size.
    if (!c->fbo) {
      ::glGenFramebuffers(1, &c->fbo);
      ::glGenRenderbuffers(1, &c->colour_rb);
      ::glGenRenderbuffers(1, &c->depth_rb);
    }
    ::glBindRenderbuffer(GL_RENDERBUFFER, c->colour_rb);
    ::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width, height);
    ::glBindRenderbuffer(GL_RENDERBUFFER, c->depth_rb);
    ::glRenderbufferStorage(GL_RENDERBUFFER, kFormats[c->format - 1].stencil_bits ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16,
                            width, height);
    ::glBindFramebuffer(GL_FRAMEBUFFER, c->fbo);
    ::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c->colour_rb);
    ::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c->depth_rb);
    // The packed depth and stencil storage is one renderbuffer attached at both points; the 16-bit
    // format has no stencil to attach.
    if (kFormats[c->format - 1].stencil_bits)
      ::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, c->depth_rb);
    ::glDrawBuffer(GL_COLOR_ATTACHMENT0);
    ::glReadBuffer(GL_COLOR_ATTACHMENT0);
  }
  load_window_picture(c);
  // The front buffer now holds new content, so the next show copies it out even if the program
  // draws nothing.
  c->dirty = true;
  return true;
}

// Pending drawing is shown first, because finishing it needs the context still current in Mesa.
void release_current() {
  if (g_current) {
    if (g_current->dirty) finish_and_show(g_current);
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  }
  g_current = nullptr;
  g_current_handle = nullptr;
  g_current_dc = nullptr;
}

// Copies the back buffer to the front, whatever the scissor says.
void swap(Context* c) {
  // A blit is clipped by the scissor test of the draw framebuffer, so the test is switched off for
  // the copy and its state put back afterwards.
  const GLboolean scissor = ::glIsEnabled(GL_SCISSOR_TEST);
  ::glDisable(GL_SCISSOR_TEST);
  ::glBindFramebuffer(GL_READ_FRAMEBUFFER, c->fbo);
  ::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  ::glBlitFramebuffer(0, 0, c->width, c->height, 0, 0, c->width, c->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  bind_buffers(c);
  if (scissor) ::glEnable(GL_SCISSOR_TEST);
  // The blit only reads the back buffer, so its picture survives the swap, as PFD_SWAP_COPY
  // promises.
  finish_and_show(c);
}

// Called by the entry points that may change the picture. Without a current context there is
// nothing to mark.
inline void touched() {
  if (g_current) g_current->dirty = true;
}

}  // namespace

// GDI is about to look at or draw on a window: what OpenGL drew comes first.
void gl_show_pending() {
  // Looking at the current context is enough: wglMakeCurrent and release_current show a dirty
  // context before it stops being current.
  if (g_current && g_current->dirty) finish_and_show(g_current);
}

}  // namespace host::soft::detail

// Mesa's offscreen renderer keeps the framebuffers it made for the life of
// the process; the leak checker of sanitizer builds is told so (weak: a
// program may give suppressions of its own).
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace host {

using namespace soft::detail;

// ---------------------------------------------------------------- pixel formats

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
  if (!find_as<Dc>(dc, Kind::dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!pfd || pfd->nSize != sizeof *pfd || pfd->nVersion != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The double-buffer choice must match unless it is left open; then the
  // depth closest to the request, more bits before fewer.
  int best = 0, best_score = 1 << 30;
  // Lowest score wins. Asked for double buffering with 16 depth and 8 stencil bits, format 1
  // scores 24 - 16 = 8 and format 3 scores 0 + 100, so format 1 is chosen; without the stencil
  // request format 3 wins with 0.
  for (int i = 1; i <= kFormatCount; ++i) {
    const Format& f = kFormats[i - 1];
    if (!(pfd->dwFlags & PFD_DOUBLEBUFFER_DONTCARE) &&
        ((pfd->dwFlags & PFD_DOUBLEBUFFER) != 0) != ((f.flags & PFD_DOUBLEBUFFER) != 0))
      continue;
    // No entry of kFormats draws to bitmaps, so a request for that finds nothing and the call
    // returns 0.
    if ((pfd->dwFlags & PFD_DRAW_TO_BITMAP) && !(f.flags & PFD_DRAW_TO_BITMAP)) continue;
    int want = (pfd->dwFlags & PFD_DEPTH_DONTCARE) ? 0 : pfd->cDepthBits;
    // The 1000 puts a format with too few depth bits behind one with enough: a request for 20 bits
    // scores 4 for the 24-bit format and 1004 for the 16-bit one.
    int score = f.depth_bits >= want ? f.depth_bits - want : 1000 + want - f.depth_bits;
    if (pfd->cStencilBits > f.stencil_bits) score += 100;
    // The strict comparison keeps the lower number on a tie: with PFD_DOUBLEBUFFER_DONTCARE
    // formats 1 and 2 score alike and 1, the double-buffered one, is returned.
    if (score < best_score) best = i, best_score = score;
  }
  if (!best) SetLastError(ERROR_INVALID_PIXEL_FORMAT);
  return best;
}

int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd) {
  if (!find_as<Dc>(dc, Kind::dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Without a structure the call only asks how many formats there are, so the format number is not
  // checked.
  if (!pfd) return kFormatCount;
  if (format < 1 || format > kFormatCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  PIXELFORMATDESCRIPTOR d;
  describe(format, &d);
  // A caller with a shorter structure gets only the leading bytes that fit; nSize still tells the
  // full size.
  std::memcpy(pfd, &d, std::min<size_t>(bytes, sizeof d));
  return kFormatCount;
}

// The descriptor argument is ignored, as the format number alone decides. Setting the format a
// window already has succeeds again.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
  if (!find_as<Dc>(dc, Kind::dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Window* w = dc_window(dc);
  // Formats draw to windows only; a window keeps the first format it is given.
  if (!w || format < 1 || format > kFormatCount) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  HWND hw = find_as<Dc>(dc, Kind::dc)->hwnd;
  const int old = format_of(hw);
  if (old && old != format) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  try {
    window_formats()[reinterpret_cast<uintptr_t>(hw)] = format;
  } catch (const std::bad_alloc&) {
    SetLastError(8);
    return FALSE;
  }
  return TRUE;
}

int GetPixelFormat(HDC dc) {
  Dc* d = find_as<Dc>(dc, Kind::dc);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Memory and other non-window contexts have no format, so they end in the same error as a window
  // that was not given one.
  const int f = d->type == Dc::window && window_of(d->hwnd) ? format_of(d->hwnd) : 0;
  if (!f) SetLastError(ERROR_INVALID_PIXEL_FORMAT);
  return f;
}

// ---------------------------------------------------------------- contexts

HGLRC wglCreateContext(HDC dc) {
  if (!find_as<Dc>(dc, Kind::dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Window* w = dc_window(dc);
  // The context takes its format from the window, so SetPixelFormat must have come first.
  const int format = w ? format_of(find_as<Dc>(dc, Kind::dc)->hwnd) : 0;
  if (!format) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return nullptr;
  }
  std::unique_ptr<Context> c(new (std::nothrow) Context);
  if (!c) {
    SetLastError(8);
    return nullptr;
  }
  const Format& f = kFormats[format - 1];
  c->format = format;
  c->double_buffer = (f.flags & PFD_DOUBLEBUFFER) != 0;
  // The initial buffers OpenGL prescribes: back for double-buffered contexts, front for the
  // others.
  c->draw = c->read = c->double_buffer ? GL_BACK : GL_FRONT;
  // Mesa's software renderer draws 3-byte pixels wrongly: 4-byte ones, the
  // alpha byte unused.
  c->mesa = OSMesaCreateContextExt(OSMESA_RGBA, f.depth_bits, f.stencil_bits, 0, nullptr);
  if (!c->mesa) {
    SetLastError(8);
    return nullptr;
  }
  const uintptr_t handle = g_next_context++;
  try {
    contexts()[handle] = std::move(c);
  } catch (const std::bad_alloc&) {
    SetLastError(8);
    return nullptr;
  }
  return reinterpret_cast<HGLRC>(handle);
}

// The order matters: a current context is shown and detached first, then its Mesa context is
// destroyed, and last the entry that holds both is erased.
BOOL wglDeleteContext(HGLRC rc) {
  Context* c = context_of(rc);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (c == g_current) release_current();
  OSMesaDestroyContext(c->mesa);
  contexts().erase(reinterpret_cast<uintptr_t>(rc));
  return TRUE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC rc) {
  // A null context means "make none current", whatever dc is.
  if (!rc) {
    release_current();
    return TRUE;
  }
  Context* c = context_of(rc);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Window* w = dc_window(dc);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  HWND hw = find_as<Dc>(dc, Kind::dc)->hwnd;
  if (format_of(hw) != c->format) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  // The old context must be shown while Mesa still has it current. This also covers the same
  // context moving to another window, since bind_to replaces its window and front buffer.
  if (g_current && g_current->dirty) finish_and_show(g_current);
  // After a failed bind no context counts as current, and the entry points then pass straight to
  // Mesa.
  if (!bind_to(c, hw, w)) {
    g_current = nullptr;
    g_current_handle = nullptr;
    g_current_dc = nullptr;
    return FALSE;
  }
  g_current = c;
  g_current_handle = rc;
  g_current_dc = dc;
  return TRUE;
}

HGLRC wglGetCurrentContext() { return g_current_handle; }
HDC wglGetCurrentDC() { return g_current_dc; }

BOOL SwapBuffers(HDC dc) {
  Dc* d = find_as<Dc>(dc, Kind::dc);
  Window* w = dc_window(dc);
  if (!d || !w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!format_of(d->hwnd)) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  // The context that draws into this window: the current one, else the last
  // one made current on it.
  Context* c = g_current && g_current->window == d->hwnd ? g_current : nullptr;
  if (!c)
    for (auto& [handle, ctx] : contexts())
      if (ctx->window == d->hwnd) c = ctx.get();
  if (!c) return TRUE;  // nothing drawn yet
  // The context that owns the picture need not be the current one. It is made current in Mesa
  // alone for the swap, and g_current stays as it is.
  if (c != g_current && !make_mesa_current(c)) return FALSE;
  if (c->double_buffer)
    swap(c);
  else
    finish_and_show(c);
  // Gives Mesa back the context the program believes current, or none.
  if (c != g_current) {
    if (g_current)
      make_mesa_current(g_current);
    else
      OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  }
  return TRUE;
}

// ---------------------------------------------------------------- buffers and queries

void glDrawBuffer(GLenum mode) {
  touched();
  Context* c = g_current;
  if (!c || !c->double_buffer) return ::glDrawBuffer(mode);
  switch (mode) {
    case GL_BACK:
    case GL_BACK_LEFT:
      // Remembered under the program's name, for bind_buffers and for queries of GL_DRAW_BUFFER.
      c->draw = mode;
      ::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c->fbo);
      // A framebuffer object has no GL_BACK; its colour buffer goes by the name of the attachment.
      return ::glDrawBuffer(GL_COLOR_ATTACHMENT0);
    case GL_FRONT:
    case GL_FRONT_LEFT:
    case GL_LEFT:
    case GL_FRONT_AND_BACK:
      c->draw = mode;
      ::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      return ::glDrawBuffer(GL_FRONT);
    default:
      return ::glDrawBuffer(mode);  // the error OpenGL gives
  }
}

// Works as glDrawBuffer does but for the read binding, and marks nothing dirty because choosing
// where to read changes no pixels.
void glReadBuffer(GLenum mode) {
  Context* c = g_current;
  if (!c || !c->double_buffer) return ::glReadBuffer(mode);
  switch (mode) {
    case GL_BACK:
    case GL_BACK_LEFT:
      c->read = mode;
      ::glBindFramebuffer(GL_READ_FRAMEBUFFER, c->fbo);
      return ::glReadBuffer(GL_COLOR_ATTACHMENT0);
    case GL_FRONT:
    case GL_FRONT_LEFT:
    case GL_LEFT:
      c->read = mode;
      ::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      return ::glReadBuffer(GL_FRONT);
    default:
      return ::glReadBuffer(mode);
  }
}

// Mesa saves its own attributes, but not which framebuffer was bound, so the draw and read choice
// is stacked alongside.
void glPushAttrib(GLbitfield mask) {
  if (g_current) {
    try {
      g_current->pushed.push_back({mask, g_current->draw, g_current->read});
    } catch (const std::bad_alloc&) {
    }
  }
  ::glPushAttrib(mask);
}

void glPopAttrib() {
  touched();
  Context* c = g_current;
  if (c && !c->pushed.empty()) {
    // The popped draw and read buffers belong to the framebuffers they were
    // set on.
    const PushedBuffers p = c->pushed.back();
    c->pushed.pop_back();
    // The draw buffer belongs to the colour-buffer group and the read buffer to the pixel-mode
    // group. A push of GL_ENABLE_BIT alone therefore restores neither.
    if (p.mask & GL_COLOR_BUFFER_BIT) c->draw = p.draw;
    if (p.mask & GL_PIXEL_MODE_BIT) c->read = p.read;
    // Must precede Mesa's pop. After a push with GL_BACK and a switch to GL_FRONT, the framebuffer
    // object is bound again here, and Mesa's pop then sets GL_COLOR_ATTACHMENT0 on it.
    bind_buffers(c);
  }
  ::glPopAttrib();
}

namespace {
// Answers what Mesa would report in its own terms, such as GL_COLOR_ATTACHMENT0 for the back
// buffer. True means *v is set; on false the caller asks Mesa.
bool buffer_query(GLenum name, GLint* v) {
  Context* c = g_current;
  if (!c) return false;
  if (name == GL_DOUBLEBUFFER) return *v = c->double_buffer, true;
  if (!c->double_buffer) return false;
  if (name == GL_DRAW_BUFFER) return *v = GLint(c->draw), true;
  if (name == GL_READ_BUFFER) return *v = GLint(c->read), true;
  return false;
}
}  // namespace

void glGetIntegerv(GLenum name, GLint* values) {
  if (values && buffer_query(name, values)) return;
  ::glGetIntegerv(name, values);
}

// Uses an integer in between, since buffer_query writes a GLint; any value but 0 becomes GL_TRUE.
void glGetBooleanv(GLenum name, GLboolean* values) {
  GLint v = 0;
  if (values && buffer_query(name, &v)) {
    *values = v ? GL_TRUE : GL_FALSE;
    return;
  }
  ::glGetBooleanv(name, values);
}

void glGetFloatv(GLenum name, GLfloat* values) {
  GLint v = 0;
  if (values && buffer_query(name, &v)) {
    *values = GLfloat(v);
    return;
  }
  ::glGetFloatv(name, values);
}

// Shows the front buffer whether or not it is marked dirty, so a program drawing to a
// single-buffered window sees its picture at each flush.
void glFlush() {
  ::glFlush();
  if (g_current) finish_and_show(g_current);
}

void glFinish() {
  // finish_and_show calls Mesa's glFinish itself, so Mesa is called directly only without a
  // current context.
  if (g_current)
    finish_and_show(g_current);
  else
    ::glFinish();
}

// These queries change no pixels and go to Mesa without touched().
GLenum glGetError() { return ::glGetError(); }
const GLubyte* glGetString(GLenum name) { return ::glGetString(name); }
GLboolean glIsEnabled(GLenum cap) { return ::glIsEnabled(cap); }
GLboolean glIsList(GLuint list) { return ::glIsList(list); }

// Reads from the framebuffer that glReadBuffer or bind_buffers bound last, so back-buffer reads
// reach the framebuffer object.
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels) {
  ::glReadPixels(x, y, width, height, format, type, pixels);
}

// ---------------------------------------------------------------- drawing and state

#define TOR_GL_FORWARD(name, params, args) \
  void name params {                       \
    touched();                             \
    ::name args;                           \
  }

// Each line defines a host function that marks the current context dirty and then calls Mesa's
// function of the same name. State setters mark it too, which costs at most one extra copy to the
// window.
TOR_GL_FORWARD(glBegin, (GLenum mode), (mode))
TOR_GL_FORWARD(glEnd, (), ())
TOR_GL_FORWARD(glVertex2i, (GLint x, GLint y), (x, y))
TOR_GL_FORWARD(glVertex2f, (GLfloat x, GLfloat y), (x, y))
TOR_GL_FORWARD(glVertex2d, (GLdouble x, GLdouble y), (x, y))
TOR_GL_FORWARD(glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
TOR_GL_FORWARD(glVertex3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))
TOR_GL_FORWARD(glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))
TOR_GL_FORWARD(glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
TOR_GL_FORWARD(glColor3ub, (GLubyte r, GLubyte g, GLubyte b), (r, g, b))
TOR_GL_FORWARD(glNormal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
TOR_GL_FORWARD(glClear, (GLbitfield mask), (mask))
TOR_GL_FORWARD(glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
TOR_GL_FORWARD(glClearDepth, (GLclampd depth), (depth))
TOR_GL_FORWARD(glEnable, (GLenum cap), (cap))
TOR_GL_FORWARD(glDisable, (GLenum cap), (cap))
TOR_GL_FORWARD(glDepthFunc, (GLenum func), (func))
TOR_GL_FORWARD(glDepthMask, (GLboolean flag), (flag))
TOR_GL_FORWARD(glBlendFunc, (GLenum source, GLenum destination), (source, destination))
TOR_GL_FORWARD(glShadeModel, (GLenum mode), (mode))
TOR_GL_FORWARD(glLineWidth, (GLfloat width), (width))
TOR_GL_FORWARD(glPointSize, (GLfloat size), (size))
TOR_GL_FORWARD(glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
TOR_GL_FORWARD(glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
TOR_GL_FORWARD(glMatrixMode, (GLenum mode), (mode))
TOR_GL_FORWARD(glLoadIdentity, (), ())
TOR_GL_FORWARD(glOrtho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f), (l, r, b, t, n, f))
TOR_GL_FORWARD(glPushMatrix, (), ())
TOR_GL_FORWARD(glPopMatrix, (), ())
TOR_GL_FORWARD(glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
TOR_GL_FORWARD(glTranslated, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))
TOR_GL_FORWARD(glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
TOR_GL_FORWARD(glScaled, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))
TOR_GL_FORWARD(glRotatef, (GLfloat a, GLfloat x, GLfloat y, GLfloat z), (a, x, y, z))
TOR_GL_FORWARD(glDeleteLists, (GLuint list, GLsizei range), (list, range))
TOR_GL_FORWARD(glNewList, (GLuint list, GLenum mode), (list, mode))
TOR_GL_FORWARD(glEndList, (), ())
TOR_GL_FORWARD(glCallList, (GLuint list), (list))
TOR_GL_FORWARD(glCallLists, (GLsizei n, GLenum type, const GLvoid* lists), (n, type, lists))
TOR_GL_FORWARD(glListBase, (GLuint base), (base))
TOR_GL_FORWARD(glRasterPos2i, (GLint x, GLint y), (x, y))
TOR_GL_FORWARD(glRasterPos2f, (GLfloat x, GLfloat y), (x, y))
TOR_GL_FORWARD(glDrawPixels, (GLsizei w, GLsizei h, GLenum f, GLenum t, const GLvoid* p), (w, h, f, t, p))
TOR_GL_FORWARD(glCopyPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum t), (x, y, w, h, t))
TOR_GL_FORWARD(glPixelStorei, (GLenum name, GLint value), (name, value))

#undef TOR_GL_FORWARD

GLuint glGenLists(GLsizei range) { return ::glGenLists(range); }

// ---------------------------------------------------------------- GLU

GLUtesselator* gluNewTess() { return reinterpret_cast<GLUtesselator*>(::gluNewTess()); }
// The host's GLUtesselator and GLU's are separate opaque types for the same object, so the pointer
// is only cast on its way through.
void gluDeleteTess(GLUtesselator* t) { ::gluDeleteTess(reinterpret_cast<::GLUtesselator*>(t)); }
// GLU stores callbacks under one generic function type; each must really have the signature that
// its which value calls for.
void gluTessCallback(GLUtesselator* t, GLenum which, GLUtessCallback callback) {
  ::gluTessCallback(reinterpret_cast<::GLUtesselator*>(t), which, reinterpret_cast<_GLUfuncptr>(callback));
}
void gluTessProperty(GLUtesselator* t, GLenum which, GLdouble value) {
  ::gluTessProperty(reinterpret_cast<::GLUtesselator*>(t), which, value);
}
void gluTessNormal(GLUtesselator* t, GLdouble x, GLdouble y, GLdouble z) {
  ::gluTessNormal(reinterpret_cast<::GLUtesselator*>(t), x, y, z);
}
void gluTessBeginPolygon(GLUtesselator* t, GLvoid* data) {
  ::gluTessBeginPolygon(reinterpret_cast<::GLUtesselator*>(t), data);
}
void gluTessBeginContour(GLUtesselator* t) { ::gluTessBeginContour(reinterpret_cast<::GLUtesselator*>(t)); }
// GLU hands data back to the vertex callback, so what it points to must live until the polygon has
// ended.
void gluTessVertex(GLUtesselator* t, GLdouble* location, GLvoid* data) {
  ::gluTessVertex(reinterpret_cast<::GLUtesselator*>(t), location, data);
}
void gluTessEndContour(GLUtesselator* t) { ::gluTessEndContour(reinterpret_cast<::GLUtesselator*>(t)); }
void gluTessEndPolygon(GLUtesselator* t) { ::gluTessEndPolygon(reinterpret_cast<::GLUtesselator*>(t)); }

}  // namespace host
