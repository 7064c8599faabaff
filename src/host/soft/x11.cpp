// The X11 presenter: every visible top-level window of the soft host becomes
// an X window of the same place and size showing the window's own pixels;
// the display's pointer, keyboard, exposures, window manager moves, sizes
// and close requests come back as the soft host's input. libX11 and libXext
// are loaded when a display is first wanted, so the library runs without
// them; headless, nothing here touches X.
//
// Captioned windows are managed by the window manager, which draws the
// title bar, border and close button: their X window is the rest (menu bar,
// scroll bars and client area). Pop-ups without a caption (menus, lists,
// tooltips) are override-redirect and show the whole window, border
// included.
#include "host/soft/x11.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "host/soft/internal.h"

// The system headers give the types and constants; the functions are
// looked up at run time.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/extensions/XShm.h>

namespace host::soft::detail {

namespace {

// ---------------------------------------------------------------- the libraries

#define TOR_XLIB_FUNCTIONS(F)                                                                                   \
  F(XOpenDisplay) F(XCloseDisplay) F(XCreateWindow) F(XDestroyWindow) F(XMapWindow) F(XMapRaised)              \
  F(XUnmapWindow) F(XMoveResizeWindow) F(XStoreName) F(XChangeProperty) F(XInternAtom) F(XSetWMProtocols)      \
  F(XPending) F(XNextEvent) F(XFlush) F(XSync) F(XCreateGC) F(XFreeGC) F(XPutImage) F(XCreateImage)            \
  F(XLookupString) F(XLookupKeysym) F(XCreateFontCursor) F(XDefineCursor) F(XFreeCursor)                       \
  F(XCreatePixmapCursor) F(XCreateBitmapFromData) F(XFreePixmap) F(XSetErrorHandler) F(XTranslateCoordinates)  \
  F(XSetWMNormalHints) F(XMatchVisualInfo) F(XCreateColormap) F(XFreeColormap) F(XSetInputFocus)               \
  F(XSetTransientForHint) F(XRefreshKeyboardMapping) F(XRaiseWindow) F(XNextRequest) F(XSetIOErrorHandler)   \
  F(XSetClassHint) F(XCheckTypedEvent) F(XCheckTypedWindowEvent) F(XGetWindowAttributes) F(XSetSelectionOwner)     \
  F(XGetSelectionOwner) F(XConvertSelection) F(XGetWindowProperty) F(XDeleteProperty) F(XSendEvent) F(XFree)   \
  F(XMaxRequestSize)
#define TOR_XEXT_FUNCTIONS(F) F(XShmQueryExtension) F(XShmCreateImage) F(XShmAttach) F(XShmDetach) F(XShmPutImage)

struct Lib {
  void* x11 = nullptr;
  void* xext = nullptr;
#define TOR_DECLARE(name) decltype(&::name) name = nullptr;
  TOR_XLIB_FUNCTIONS(TOR_DECLARE)
  TOR_XEXT_FUNCTIONS(TOR_DECLARE)
#undef TOR_DECLARE
  // Newer libX11 only: lets a lost connection end the presenter instead of
  // the process.
  void (*XSetIOErrorExitHandler)(::Display*, void (*)(::Display*, void*), void*) = nullptr;
};

bool load(Lib& lib) {
  if (lib.x11) return true;
  void* h = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!h) return false;
  bool ok = true;
#define TOR_LOOKUP(name) ok = (lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(h, #name))) && ok;
  TOR_XLIB_FUNCTIONS(TOR_LOOKUP)
#undef TOR_LOOKUP
  if (!ok) {
    dlclose(h);
    return false;
  }
  lib.XSetIOErrorExitHandler = reinterpret_cast<decltype(lib.XSetIOErrorExitHandler)>(dlsym(h, "XSetIOErrorExitHandler"));
  lib.x11 = h;
  // Without MIT-SHM the pictures go through the connection.
  if (void* e = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL)) {
    bool all = true;
#define TOR_LOOKUP(name) all = (lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(e, #name))) && all;
    TOR_XEXT_FUNCTIONS(TOR_LOOKUP)
#undef TOR_LOOKUP
    if (all) lib.xext = e;
    else dlclose(e);
  }
  return true;
}

// ---------------------------------------------------------------- state

struct Shown {
  ::Window xw = 0;
  bool managed = false;  // captioned: the window manager frames the client area
  RECT placed{};         // the X window on the screen, as last told or learnt
  std::u16string title;
  bool mapped = false;
  bool focus_told = false;
  unsigned long configure_serial = 0;  // configure events older than our last request are echoes
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shm_attached = false;
  bool full = true;  // every pixel goes out on the next push (new, resized, exposed)
  bool awaiting_map = false;  // asked to map; a window manager maps it a moment later
  // The last sending for drawing on the window, which bounds how often
  // drawing sends (the message loop's sendings have their own bound).
  std::chrono::steady_clock::time_point drawn_push{};
  Cursor cursor = 0;
};

struct State {
  Lib lib;
  ::Display* dpy = nullptr;
  bool decided = false;
  bool dead = false;
  bool busy = false;
  bool input = false;  // the display gave input since the last present
  int screen = 0;
  ::Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;  // ours when the default visual is not true colour
  GC gc = nullptr;
  Atom wm_protocols = 0, wm_delete = 0, net_wm_name = 0, utf8 = 0;
  bool use_shm = false;
  std::map<uintptr_t, Shown> shown;  // window handle -> its X window
  std::map<int, Cursor> cursors;     // cursor font glyph -> cursor
  Cursor blank = 0;
  std::chrono::steady_clock::time_point last_push{};
  bool shift = false, control = false, alt = false;  // as told to the soft host
  unsigned long focus_serial = 0;  // our last focus request: focus events before it are old news
  int last_error = 0;
  int changing = 0;             // window changes under way (WindowChange)
  bool top_changed = false;     // one of them changed a top-level window
  bool pixels_pending = false;  // drawn since the last push
  // The clipboard: an unmapped window of ours owns the selection and
  // receives the text of others.
  ::Window selection_window = 0;
  Atom clipboard = 0, targets = 0, timestamp = 0, incr = 0, transfer = 0;
  std::u16string clip_text;  // what we serve while we own the selection
  Time clip_time = CurrentTime, last_time = CurrentTime;  // ownership's start; the last input's time
};

State& pr() {
  static State p;
  return p;
}

int on_error(::Display*, XErrorEvent* e) {
  pr().last_error = e->error_code;
  return 0;
}

// A lost connection: said once, and the program goes on headless (the
// default handlers end the process).
int on_io_error(::Display*) {
  if (!pr().dead) std::fprintf(stderr, "tordll: the X display went away; windows are no longer shown\n");
  pr().dead = true;
  return 0;
}
void on_connection_lost(::Display*, void*) { pr().dead = true; }

// ---------------------------------------------------------------- choosing

enum class Wanted { automatic, headless, x11 };

Wanted wanted() {
  const char* v = std::getenv("TOR_SOFT_DISPLAY");
  if (!v) return Wanted::automatic;
  if (std::strcmp(v, "headless") == 0) return Wanted::headless;
  if (std::strcmp(v, "x11") == 0) return Wanted::x11;
  return Wanted::automatic;
}

void close_display();

bool open_display() {
  State& p = pr();
  if (p.dpy) return !p.dead;
  if (!load(p.lib)) return false;
  Lib& x = p.lib;
  ::Display* d = x.XOpenDisplay(nullptr);
  if (!d) return false;
  p.dpy = d;
  p.dead = false;
  x.XSetErrorHandler(on_error);
  if (x.XSetIOErrorExitHandler) {
    x.XSetIOErrorHandler(on_io_error);
    x.XSetIOErrorExitHandler(d, on_connection_lost, nullptr);
  }
  p.screen = DefaultScreen(d);
  p.root = RootWindow(d, p.screen);
  p.visual = DefaultVisual(d, p.screen);
  p.depth = DefaultDepth(d, p.screen);
  p.colormap = 0;
  if (p.visual->c_class != TrueColor) {
    // Pixels are sent as colours, so a true colour visual is needed.
    XVisualInfo vi{};
    if (!x.XMatchVisualInfo(d, p.screen, 24, TrueColor, &vi)) {
      close_display();
      return false;
    }
    p.visual = vi.visual;
    p.depth = vi.depth;
    p.colormap = x.XCreateColormap(d, p.root, p.visual, AllocNone);
  }
  p.gc = x.XCreateGC(d, p.root, 0, nullptr);
  p.wm_protocols = x.XInternAtom(d, "WM_PROTOCOLS", False);
  p.wm_delete = x.XInternAtom(d, "WM_DELETE_WINDOW", False);
  p.net_wm_name = x.XInternAtom(d, "_NET_WM_NAME", False);
  p.utf8 = x.XInternAtom(d, "UTF8_STRING", False);
  p.clipboard = x.XInternAtom(d, "CLIPBOARD", False);
  p.targets = x.XInternAtom(d, "TARGETS", False);
  p.timestamp = x.XInternAtom(d, "TIMESTAMP", False);
  p.incr = x.XInternAtom(d, "INCR", False);
  p.transfer = x.XInternAtom(d, "TORDLL_CLIPBOARD", False);
  XSetWindowAttributes sa{};
  sa.event_mask = PropertyChangeMask;  // the pieces of a large text from another client
  p.selection_window = x.XCreateWindow(d, p.root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &sa);
  p.clip_text.clear();
  p.use_shm = x.xext && x.XShmQueryExtension(d) != 0;
  return true;
}

void free_image(Shown& s) {
  State& p = pr();
  if (!s.image) return;
  if (s.shm_attached) {
    p.lib.XShmDetach(p.dpy, &s.shm);
    p.lib.XSync(p.dpy, False);
    shmdt(s.shm.shmaddr);
    s.shm_attached = false;
    s.image->data = nullptr;
  }
  s.image->f.destroy_image(s.image);  // frees the data we malloc'd
  s.image = nullptr;
}

void forget(Shown& s) {
  State& p = pr();
  free_image(s);
  if (s.xw && !p.dead) p.lib.XDestroyWindow(p.dpy, s.xw);
  s.xw = 0;
}

void close_display() {
  State& p = pr();
  if (!p.dpy) return;
  if (!p.dead) {
    for (auto& [h, s] : p.shown) forget(s);
    for (auto& [glyph, c] : p.cursors) p.lib.XFreeCursor(p.dpy, c);
    if (p.blank) p.lib.XFreeCursor(p.dpy, p.blank);
    if (p.gc) p.lib.XFreeGC(p.dpy, p.gc);
    if (p.selection_window) p.lib.XDestroyWindow(p.dpy, p.selection_window);
    if (p.colormap) p.lib.XFreeColormap(p.dpy, p.colormap);
    p.lib.XCloseDisplay(p.dpy);
  }
  p.shown.clear();
  p.cursors.clear();
  p.blank = 0;
  p.gc = nullptr;
  p.selection_window = 0;
  p.clip_text.clear();
  p.colormap = 0;
  p.dpy = nullptr;
  p.dead = false;
}

int emulated_depth(int x_depth) {
  if (x_depth >= 24) return 32;
  if (x_depth >= 15) return 16;
  if (x_depth == 8 || x_depth == 4) return x_depth;
  return 32;
}

void decide() {
  State& p = pr();
  if (p.decided) return;
  p.decided = true;
  Wanted w = wanted();
  if (w == Wanted::headless) return;
  const char* name = std::getenv("DISPLAY");
  if (w == Wanted::automatic && (!name || !*name)) return;
  if (!open_display() && w == Wanted::x11)
    std::fprintf(stderr, "tordll: no X display could be opened; windows are not shown\n");
}

// ---------------------------------------------------------------- windows

std::string utf8_of(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    if (c < 0x80) out.push_back(char(c));
    else if (c < 0x800) out.push_back(char(0xC0 | (c >> 6))), out.push_back(char(0x80 | (c & 63)));
    else if (c < 0x10000)
      out.push_back(char(0xE0 | (c >> 12))), out.push_back(char(0x80 | ((c >> 6) & 63))), out.push_back(char(0x80 | (c & 63)));
    else
      out.push_back(char(0xF0 | (c >> 18))), out.push_back(char(0x80 | ((c >> 12) & 63))),
          out.push_back(char(0x80 | ((c >> 6) & 63))), out.push_back(char(0x80 | (c & 63)));
  }
  return out;
}

void tell_title(Shown& s, const std::u16string& title) {
  State& p = pr();
  s.title = title;
  std::string latin;
  for (char16_t c : title) latin.push_back(c < 0x100 ? char(c) : '?');
  p.lib.XStoreName(p.dpy, s.xw, latin.c_str());
  std::string u = utf8_of(title);
  p.lib.XChangeProperty(p.dpy, s.xw, p.net_wm_name, p.utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(u.data()), int(u.size()));
}

bool captioned(const Window* w) { return (w->style & WS_CAPTION) == WS_CAPTION; }

// X sizes are 16-bit; a larger window shows its top left part.
constexpr int kLargestSide = 32767;
unsigned side(LONG from, LONG to) { return unsigned(std::clamp(int(to - from), 1, kLargestSide)); }

// The border and caption of a managed window, which the window manager
// draws instead: left, top, right and bottom widths.
RECT frame_of(const Window* w) {
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, w->style, FALSE, w->ex_style);
  return {-r.left, -r.top, r.right, r.bottom};
}

// Where the X window lies on the screen: a managed window without its
// frame, a pop-up whole.
RECT area_of(const Window* w, bool managed) {
  if (!managed) return w->rect;
  RECT f = frame_of(w);
  RECT a{w->rect.left + f.left, w->rect.top + f.top, w->rect.right - f.right, w->rect.bottom - f.bottom};
  if (a.right < a.left) a.right = a.left;
  if (a.bottom < a.top) a.bottom = a.top;
  return a;
}

void tell_size_hints(Shown& s, const Window* w) {
  State& p = pr();
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PPosition | PSize;
  hints.x = s.placed.left, hints.y = s.placed.top;
  hints.width = int(side(s.placed.left, s.placed.right)), hints.height = int(side(s.placed.top, s.placed.bottom));
  if (!(w->style & WS_THICKFRAME)) {
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = hints.max_width = hints.width;
    hints.min_height = hints.max_height = hints.height;
  }
  p.lib.XSetWMNormalHints(p.dpy, s.xw, &hints);
}

bool make_window(uintptr_t h, Shown& s, const Window* w) {
  State& p = pr();
  Lib& x = p.lib;
  s.managed = captioned(w);
  s.placed = area_of(w, s.managed);
  XSetWindowAttributes a{};
  unsigned long mask = CWBackPixmap | CWBorderPixel | CWEventMask | CWOverrideRedirect;
  a.background_pixmap = None;  // the server leaves exposed pixels to us: no flicker
  a.border_pixel = 0;
  a.override_redirect = s.managed ? False : True;
  a.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                 KeyPressMask | KeyReleaseMask | EnterWindowMask | FocusChangeMask;
  if (p.colormap) {
    a.colormap = p.colormap;
    mask |= CWColormap;
  }
  s.configure_serial = x.XNextRequest(p.dpy);
  s.xw = x.XCreateWindow(p.dpy, p.root, s.placed.left, s.placed.top, side(s.placed.left, s.placed.right),
                         side(s.placed.top, s.placed.bottom), 0, p.depth, InputOutput, p.visual, mask, &a);
  if (!s.xw) return false;
  if (s.managed) {
    Atom protocols[] = {p.wm_delete};
    x.XSetWMProtocols(p.dpy, s.xw, protocols, 1);
    tell_size_hints(s, w);
    if (Window* owner = window_of(w->owner)) {
      auto it = p.shown.find(handle_of(owner));
      if (it != p.shown.end() && it->second.xw) x.XSetTransientForHint(p.dpy, s.xw, it->second.xw);
    }
  }
  // Window managers and task bars group our windows by the class.
  char name[] = "tordll", cls[] = "Tordll";
  XClassHint hint{name, cls};
  x.XSetClassHint(p.dpy, s.xw, &hint);
  tell_title(s, w->title);
  (void)h;
  return true;
}

bool should_show(const Window* w) {
  return (w->style & WS_VISIBLE) && !w->minimized && !w->destroying && w->surface && w->rect.right > w->rect.left &&
         w->rect.bottom > w->rect.top;
}

// The X windows follow the soft host's: made, moved, sized, titled, shown,
// hidden and destroyed as theirs are.
void follow_windows() {
  State& p = pr();
  Lib& x = p.lib;
  std::vector<HWND> tops = top_levels();
  for (auto it = p.shown.begin(); it != p.shown.end();) {
    Window* w = window_of(reinterpret_cast<HWND>(it->first));
    if (!w || w->parent || std::find(tops.begin(), tops.end(), reinterpret_cast<HWND>(it->first)) == tops.end()) {
      forget(it->second);
      it = p.shown.erase(it);
    } else {
      ++it;
    }
  }
  // Back to front, so that new pop-ups map above their owners.
  for (auto t = tops.rbegin(); t != tops.rend(); ++t) {
    uintptr_t h = reinterpret_cast<uintptr_t>(*t);
    Window* w = window_of(*t);
    if (!w) continue;
    bool show = should_show(w);
    auto it = p.shown.find(h);
    if (it == p.shown.end()) {
      if (!show) continue;
      Shown s;
      if (!make_window(h, s, w)) continue;
      it = p.shown.emplace(h, s).first;
    }
    Shown& s = it->second;
    if (captioned(w) != s.managed) {
      // A caption came or went: the window manager's part changes, so the
      // X window is made again.
      forget(s);
      p.shown.erase(it);
      continue;
    }
    RECT a = area_of(w, s.managed);
    if (show && (a.left != s.placed.left || a.top != s.placed.top || a.right != s.placed.right || a.bottom != s.placed.bottom)) {
      bool sized = a.right - a.left != s.placed.right - s.placed.left || a.bottom - a.top != s.placed.bottom - s.placed.top;
      s.placed = a;
      s.configure_serial = x.XNextRequest(p.dpy);
      x.XMoveResizeWindow(p.dpy, s.xw, a.left, a.top, side(a.left, a.right), side(a.top, a.bottom));
      if (s.managed) tell_size_hints(s, w);
      if (sized) s.full = true;
    }
    if (w->title != s.title) tell_title(s, w->title);
    if (show && !s.mapped) {
      if (s.managed) x.XMapWindow(p.dpy, s.xw);
      else x.XMapRaised(p.dpy, s.xw);
      s.mapped = true;
      s.full = true;
      s.awaiting_map = s.managed;
    } else if (!show && s.mapped) {
      x.XUnmapWindow(p.dpy, s.xw);
      s.mapped = false;
      s.awaiting_map = false;
      s.focus_told = false;
    }
  }
  // The active window has the keyboard.
  HWND active = GetActiveWindow();
  for (auto& [h, s] : p.shown) {
    bool is_active = reinterpret_cast<HWND>(h) == active && s.mapped && s.managed;
    if (is_active && !s.focus_told) {
      p.focus_serial = x.XNextRequest(p.dpy);
      x.XRaiseWindow(p.dpy, s.xw);
      x.XSetInputFocus(p.dpy, s.xw, RevertToParent, CurrentTime);
    }
    s.focus_told = is_active;
  }
}

// ---------------------------------------------------------------- pixels

struct Channel {
  int shift = 0, bits = 0;
};
Channel channel_of(unsigned long mask) {
  Channel c;
  if (!mask) return c;
  while (!(mask & 1)) mask >>= 1, ++c.shift;
  while (mask & 1) mask >>= 1, ++c.bits;
  return c;
}
unsigned long scale_to(int v, Channel c) {
  if (c.bits <= 0) return 0;
  unsigned long max = (1ul << c.bits) - 1;
  return ((unsigned long)(v) * max + 127) / 255 << c.shift;
}

bool make_image(Shown& s, int width, int height) {
  State& p = pr();
  Lib& x = p.lib;
  free_image(s);
  if (p.use_shm) {
    XImage* im = x.XShmCreateImage(p.dpy, p.visual, unsigned(p.depth), ZPixmap, nullptr, &s.shm, unsigned(width),
                                   unsigned(height));
    if (im) {
      size_t bytes = size_t(im->bytes_per_line) * size_t(height);
      int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
      void* addr = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
      if (addr != reinterpret_cast<void*>(-1)) {
        s.shm.shmid = id;
        s.shm.shmaddr = im->data = static_cast<char*>(addr);
        s.shm.readOnly = False;
        p.last_error = 0;
        x.XShmAttach(p.dpy, &s.shm);
        x.XSync(p.dpy, False);
        shmctl(id, IPC_RMID, nullptr);  // freed when both sides let go
        if (p.last_error == 0) {
          s.image = im;
          s.shm_attached = true;
          std::memset(im->data, 0, bytes);
          return true;
        }
        shmdt(addr);
      } else if (id >= 0) {
        shmctl(id, IPC_RMID, nullptr);
      }
      im->data = nullptr;
      im->f.destroy_image(im);
    }
    // A server that cannot share our memory (a remote one) gets the pixels
    // through the connection from now on.
    p.use_shm = false;
  }
  int pad = 32;
  XImage* im = x.XCreateImage(p.dpy, p.visual, unsigned(p.depth), ZPixmap, 0, nullptr, unsigned(width),
                              unsigned(height), pad, 0);
  if (!im) return false;
  size_t bytes = size_t(im->bytes_per_line) * size_t(height);
  im->data = static_cast<char*>(std::calloc(bytes ? bytes : 1, 1));
  if (!im->data) {
    im->f.destroy_image(im);
    return false;
  }
  s.image = im;
  return true;
}

// Converts the window's pixels into the image and sends what changed (all
// of it after an exposure or a new size).
void push(Shown& s, Window* w) {
  State& p = pr();
  Bitmap* b = w->surface.get();
  if (!b || !s.mapped) return;
  int width = int(s.placed.right - s.placed.left), height = int(s.placed.bottom - s.placed.top);
  if (width <= 0 || height <= 0) return;
  width = std::min(width, kLargestSide), height = std::min(height, kLargestSide);
  if (!s.image || s.image->width != width || s.image->height != height) {
    if (!make_image(s, width, height)) return;
    s.full = true;
  }
  XImage* im = s.image;
  RECT f = s.managed ? frame_of(w) : RECT{0, 0, 0, 0};
  int ox = f.left, oy = f.top;
  Channel cr = channel_of(im->red_mask), cg = channel_of(im->green_mask), cb = channel_of(im->blue_mask);
  // A depth-32 visual would take the unused byte as alpha.
  bool fast = b->bpp == 32 && p.depth == 24 && im->bits_per_pixel == 32 && im->byte_order == LSBFirst && im->red_mask == 0xFF0000 &&
              im->green_mask == 0xFF00 && im->blue_mask == 0xFF;
  int x0 = width, x1 = -1, y0 = height, y1 = -1;
  for (int y = 0; y < height; ++y) {
    int sy = y + oy;
    char* dst_row = im->data + size_t(im->bytes_per_line) * size_t(y);
    int first = width, last = -1;
    if (fast && sy >= 0 && sy < b->height && ox >= 0 && ox + width <= b->width) {
      // Whole rows at a time: the window's pixels have the display's layout
      // (the fourth byte, unused by both, goes along).
      const uint8_t* src = b->row(sy) + size_t(ox) * 4;
      size_t bytes = size_t(width) * 4;
      if (!s.full && std::memcmp(dst_row, src, bytes) == 0) continue;
      first = 0, last = width - 1;
      if (!s.full) {
        while (std::memcmp(dst_row + size_t(first) * 4, src + size_t(first) * 4, 4) == 0) ++first;
        while (std::memcmp(dst_row + size_t(last) * 4, src + size_t(last) * 4, 4) == 0) --last;
      }
      std::memcpy(dst_row + size_t(first) * 4, src + size_t(first) * 4, size_t(last - first + 1) * 4);
      x0 = std::min(x0, first), x1 = std::max(x1, last);
      y0 = std::min(y0, y), y1 = y;
      continue;
    }
    for (int xx = 0; xx < width; ++xx) {
      int sx = xx + ox;
      unsigned long v = 0;
      bool inside = sx >= 0 && sy >= 0 && sx < b->width && sy < b->height;
      if (fast) {
        uint32_t pix = 0;
        if (inside) std::memcpy(&pix, b->row(sy) + size_t(sx) * 4, 4);
        pix &= 0xFFFFFFu;
        uint32_t old;
        std::memcpy(&old, dst_row + size_t(xx) * 4, 4);
        if (old != pix || s.full) {
          std::memcpy(dst_row + size_t(xx) * 4, &pix, 4);
          first = std::min(first, xx), last = xx;
        }
        continue;
      }
      if (inside) {
        COLORREF col = pixel_to_colour(b->bpp, b->get(sx, sy), b);
        v = scale_to(GetRValue(col), cr) | scale_to(GetGValue(col), cg) | scale_to(GetBValue(col), cb);
      }
      if (s.full || im->f.get_pixel(im, xx, y) != v) {
        im->f.put_pixel(im, xx, y, v);
        first = std::min(first, xx), last = xx;
      }
    }
    if (last >= 0) {
      x0 = std::min(x0, first), x1 = std::max(x1, last);
      y0 = std::min(y0, y), y1 = y;
    }
  }
  s.full = false;
  if (x1 < 0) return;
  unsigned cw = unsigned(x1 - x0 + 1), ch = unsigned(y1 - y0 + 1);
  if (s.shm_attached) {
    p.lib.XShmPutImage(p.dpy, s.xw, p.gc, im, x0, y0, x0, y0, cw, ch, False);
    // The server reads the shared pixels later; they must not change before.
    p.lib.XSync(p.dpy, False);
  } else {
    p.lib.XPutImage(p.dpy, s.xw, p.gc, im, x0, y0, x0, y0, cw, ch);
  }
}

void push_all() {
  State& p = pr();
  for (auto& [h, s] : p.shown)
    if (Window* w = window_of(reinterpret_cast<HWND>(h))) push(s, w);
  p.last_push = std::chrono::steady_clock::now();
}

// ---------------------------------------------------------------- the cursor

// System cursor number -> the cursor font's glyph.
struct CursorGlyph {
  int id, glyph;
};
const CursorGlyph kCursorGlyphs[] = {
    {32512, 68 /* left_ptr */},         {32513, 152 /* xterm */},           {32514, 150 /* watch */},
    {32515, 34 /* crosshair */},        {32516, 114 /* sb_up_arrow */},     {32640, 52 /* fleur */},
    {32642, 14 /* bottom_right_corner */}, {32643, 12 /* bottom_left_corner */}, {32644, 108 /* sb_h_double_arrow */},
    {32645, 116 /* sb_v_double_arrow */}, {32646, 52 /* fleur */},          {32648, 24 /* circle */},
    {32649, 60 /* hand2 */},            {32650, 150 /* watch */},           {32651, 92 /* question_arrow */},
};

Cursor cursor_now() {
  State& p = pr();
  Lib& x = p.lib;
  // ShowCursor gives the count only by changing it; it is put back at once.
  int count = ShowCursor(FALSE) + 1;
  ShowCursor(TRUE);
  if (count < 0) {
    if (!p.blank) {
      static const char none[1] = {0};
      Pixmap pm = x.XCreateBitmapFromData(p.dpy, p.root, none, 1, 1);
      XColor black{};
      p.blank = x.XCreatePixmapCursor(p.dpy, pm, pm, &black, &black, 0, 0);
      x.XFreePixmap(p.dpy, pm);
    }
    return p.blank;
  }
  int glyph = 68;
  if (Icon* c = find_as<Icon>(GetCursor(), Kind::cursor))
    for (const CursorGlyph& shape : kCursorGlyphs)
      if (shape.id == c->id) glyph = shape.glyph;
  auto it = p.cursors.find(glyph);
  if (it != p.cursors.end()) return it->second;
  Cursor made = x.XCreateFontCursor(p.dpy, unsigned(glyph));
  p.cursors[glyph] = made;
  return made;
}

void follow_cursor() {
  State& p = pr();
  Cursor c = cursor_now();
  for (auto& [h, s] : p.shown)
    if (s.cursor != c) {
      p.lib.XDefineCursor(p.dpy, s.xw, c);
      s.cursor = c;
    }
}

// ---------------------------------------------------------------- input

// X key symbol -> virtual key, for the keys that are not letters or digits.
struct KeyName {
  unsigned keysym, vk;
};
const KeyName kKeys[] = {
    {XK_BackSpace, 0x08}, {XK_Tab, 0x09},      {XK_ISO_Left_Tab, 0x09}, {XK_Return, 0x0D},   {XK_KP_Enter, 0x0D},
    {XK_Pause, 0x13},     {XK_Escape, 0x1B},   {XK_space, 0x20},        {XK_Prior, 0x21},    {XK_Next, 0x22},
    {XK_End, 0x23},       {XK_Home, 0x24},     {XK_Left, 0x25},         {XK_Up, 0x26},       {XK_Right, 0x27},
    {XK_Down, 0x28},      {XK_Print, 0x2C},    {XK_Insert, 0x2D},       {XK_Delete, 0x2E},   {XK_KP_Home, 0x24},
    {XK_KP_Left, 0x25},   {XK_KP_Up, 0x26},    {XK_KP_Right, 0x27},     {XK_KP_Down, 0x28},  {XK_KP_Prior, 0x21},
    {XK_KP_Next, 0x22},   {XK_KP_End, 0x23},   {XK_KP_Begin, 0x0C},     {XK_KP_Insert, 0x2D}, {XK_KP_Delete, 0x2E},
    {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B}, {XK_KP_Subtract, 0x6D},  {XK_KP_Decimal, 0x6E}, {XK_KP_Divide, 0x6F},
    {XK_Shift_L, 0x10},   {XK_Shift_R, 0x10},  {XK_Control_L, 0x11},    {XK_Control_R, 0x11}, {XK_Alt_L, 0x12},
    {XK_Alt_R, 0x12},     {XK_Meta_L, 0x12},   {XK_Meta_R, 0x12},       {XK_Caps_Lock, 0x14}, {XK_Num_Lock, 0x90},
    {XK_Scroll_Lock, 0x91}, {XK_Super_L, 0x5B}, {XK_Super_R, 0x5C},     {XK_Menu, 0x5D},     {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},     {XK_comma, 0xBC},    {XK_minus, 0xBD},        {XK_period, 0xBE},   {XK_slash, 0xBF},
    {XK_grave, 0xC0},     {XK_bracketleft, 0xDB}, {XK_backslash, 0xDC}, {XK_bracketright, 0xDD}, {XK_apostrophe, 0xDE},
    {XK_less, 0xE2},
};

unsigned vk_of(KeySym k) {
  if (k >= XK_a && k <= XK_z) return unsigned(k - XK_a + 'A');
  if (k >= XK_A && k <= XK_Z) return unsigned(k);
  if (k >= XK_0 && k <= XK_9) return unsigned(k);
  if (k >= XK_KP_0 && k <= XK_KP_9) return unsigned(0x60 + (k - XK_KP_0));
  if (k >= XK_F1 && k <= XK_F24) return unsigned(0x70 + (k - XK_F1));
  for (const KeyName& n : kKeys)
    if (n.keysym == k) return n.vk;
  return 0;
}

void tell_key(unsigned vk, bool down, unsigned character) {
  State& p = pr();
  if (vk == 0x10) p.shift = down;
  if (vk == 0x11) p.control = down;
  if (vk == 0x12) p.alt = down;
  display_key(vk, down, character);
  p.input = true;
}

// The modifiers as the display had them just before the event, for keys
// pressed while the pointer was elsewhere.
void follow_modifiers(unsigned state) {
  State& p = pr();
  if (bool(state & ShiftMask) != p.shift) tell_key(0x10, (state & ShiftMask) != 0, 0);
  if (bool(state & ControlMask) != p.control) tell_key(0x11, (state & ControlMask) != 0, 0);
  if (bool(state & Mod1Mask) != p.alt) tell_key(0x12, (state & Mod1Mask) != 0, 0);
}

uintptr_t handle_of_xwindow(::Window xw, Shown** out) {
  for (auto& [h, s] : pr().shown)
    if (s.xw == xw) {
      *out = &s;
      return h;
    }
  return 0;
}

POINT on_screen(const Shown& s, int x, int y) { return {s.placed.left + x, s.placed.top + y}; }

void key_event(XKeyEvent& e) {
  State& p = pr();
  follow_modifiers(e.state);
  char text[8] = {};
  KeySym typed = 0;
  int n = p.lib.XLookupString(&e, text, sizeof text, &typed, nullptr);
  KeySym base = p.lib.XLookupKeysym(&e, 0);
  // The keypad follows Num Lock, which only the looked-up symbol knows.
  bool keypad = typed >= XK_KP_Space && typed <= XK_KP_9;
  unsigned vk = vk_of(keypad ? typed : base);
  if (!vk) vk = vk_of(typed);
  unsigned character = 0;
  if (n == 1) character = static_cast<unsigned char>(text[0]);  // Latin-1
  else if ((typed & 0xFF000000u) == 0x01000000u && (typed & 0xFFFFFF) < 0x10000) character = unsigned(typed & 0xFFFF);
  if (vk == 0x2E) character = 0;  // Delete types nothing
  bool down = e.type == KeyPress;
  if (!vk && !character) return;
  tell_key(vk, down, character);
}

void pointer_event(const Shown& s, uintptr_t h, int x, int y, int button, bool down, unsigned state) {
  State& p = pr();
  follow_modifiers(state);
  POINT at = on_screen(s, x, y);
  display_pointer(reinterpret_cast<void*>(h), at.x, at.y, button, down);
  p.input = true;
}

void configure_event(Shown& s, uintptr_t h, const XConfigureEvent& e) {
  State& p = pr();
  if (!s.managed || e.serial < s.configure_serial) return;
  int rx = 0, ry = 0;
  ::Window child = 0;
  if (!p.lib.XTranslateCoordinates(p.dpy, s.xw, p.root, 0, 0, &rx, &ry, &child)) return;
  RECT now{rx, ry, rx + e.width, ry + e.height};
  if (now.left == s.placed.left && now.top == s.placed.top && now.right == s.placed.right && now.bottom == s.placed.bottom)
    return;
  bool sized = now.right - now.left != s.placed.right - s.placed.left || now.bottom - now.top != s.placed.bottom - s.placed.top;
  s.placed = now;
  if (sized) s.full = true;
  HWND hw = reinterpret_cast<HWND>(h);
  Window* w = window_of(hw);
  if (!w) return;
  // The window manager placed what we show; our frame goes around it.
  RECT f = frame_of(w);
  SetWindowPos(hw, nullptr, now.left - f.left, now.top - f.top, (now.right - now.left) + f.left + f.right,
               (now.bottom - now.top) + f.top + f.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  p.input = true;
}

// The window manager's close button: the close request the caption's own
// close box gives, unless the class or the system menu has it greyed.
constexpr int kClassStyle = -26;  // GCL_STYLE

void close_request(HWND h) {
  if (!IsWindow(h)) return;
  if (GetClassLongPtrW(h, kClassStyle) & CS_NOCLOSE) return;
  if (GetMenuState(GetSystemMenu(h, FALSE), SC_CLOSE, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) return;
  PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  pr().input = true;
}

// ---------------------------------------------------------------- the clipboard

// UTF-8 from another client: malformed bytes become U+FFFD; the text ends
// at a NUL, as a Windows clipboard text does.
std::u16string from_utf8(const unsigned char* b, size_t n) {
  std::u16string out;
  static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
  size_t i = 0;
  while (i < n && b[i]) {
    unsigned c = b[i];
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    char32_t v = more == 0 ? c : c & (0x3Fu >> more);
    size_t j = i + 1;
    while (j < i + 1 + size_t(more) && j < n && (b[j] & 0xC0) == 0x80) v = (v << 6) | (b[j++] & 0x3F);
    bool whole = j == i + 1 + size_t(more);
    i = j;  // a broken sequence ends where its next byte is no continuation
    if (!whole || v < least[more] || v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) {
      out.push_back(u'\uFFFD');
    } else if (v >= 0x10000) {
      v -= 0x10000;
      out.push_back(char16_t(0xD800 + (v >> 10)));
      out.push_back(char16_t(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(char16_t(v));
    }
  }
  return out;
}

std::string latin1_of(const std::u16string& s) {
  std::string out;
  for (char16_t c : s)
    if (!(c >= 0xDC00 && c < 0xE000)) out.push_back(c < 0x100 ? char(c) : '?');  // a pair is one character
  return out;
}

bool own_clipboard() {
  State& p = pr();
  return p.selection_window && p.lib.XGetSelectionOwner(p.dpy, p.clipboard) == p.selection_window;
}

// Another client asks for our text: TARGETS, TIMESTAMP, UTF8_STRING and
// STRING (Latin-1, '?' for what it lacks) are answered; anything else, or a
// text larger than one request carries, is refused.
void serve_selection(const XSelectionRequestEvent& r) {
  State& p = pr();
  Lib& x = p.lib;
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.property = None;
  reply.xselection.time = r.time;
  Atom property = r.property != None ? r.property : r.target;  // obsolete clients give none
  bool ours = r.selection == p.clipboard && r.owner == p.selection_window &&
              (r.time == CurrentTime || p.clip_time == CurrentTime || r.time >= p.clip_time);
  if (ours) {
    size_t largest = size_t(x.XMaxRequestSize(p.dpy)) * 4 - 64;
    if (r.target == p.targets) {
      Atom list[] = {p.targets, p.timestamp, p.utf8, XA_STRING};
      x.XChangeProperty(p.dpy, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), int(std::size(list)));
      reply.xselection.property = property;
    } else if (r.target == p.timestamp) {
      long t = long(p.clip_time);
      x.XChangeProperty(p.dpy, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&t), 1);
      reply.xselection.property = property;
    } else if (r.target == p.utf8 || r.target == XA_STRING) {
      std::string bytes = r.target == p.utf8 ? utf8_of(p.clip_text) : latin1_of(p.clip_text);
      if (bytes.size() <= largest) {
        x.XChangeProperty(p.dpy, r.requestor, property, r.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
        reply.xselection.property = property;
      }
    }
  }
  x.XSendEvent(p.dpy, r.requestor, False, NoEventMask, &reply);
  x.XFlush(p.dpy);
}

void selection_cleared(const XSelectionClearEvent& e) {
  State& p = pr();
  if (e.selection == p.clipboard) p.clip_text.clear();
}

// The events that run no window procedure: exposures and the clipboard's.
// Taken out of turn; everything else stays queued for the message loop.
void take_quiet_events() {
  State& p = pr();
  Lib& x = p.lib;
  XEvent e;
  Shown* s = nullptr;
  while (!p.dead && x.XCheckTypedEvent(p.dpy, Expose, &e))
    if (handle_of_xwindow(e.xany.window, &s)) s->full = true;
  while (!p.dead && x.XCheckTypedEvent(p.dpy, SelectionRequest, &e)) serve_selection(e.xselectionrequest);
  while (!p.dead && x.XCheckTypedEvent(p.dpy, SelectionClear, &e)) selection_cleared(e.xselectionclear);
}

// Waits for an event of `type` on our selection window that `match`
// accepts, `ms` milliseconds at most (an owner that hangs must not hang
// us). Exposures and clipboard requests are served meanwhile; other events
// stay queued.
template <class Match>
bool await_selection_event(int type, XEvent* e, int ms, Match match) {
  State& p = pr();
  Lib& x = p.lib;
  using namespace std::chrono;
  auto deadline = steady_clock::now() + milliseconds(ms);
  for (;;) {
    if (p.dead) return false;
    if (x.XCheckTypedWindowEvent(p.dpy, p.selection_window, type, e)) {
      if (match(*e)) return true;
      continue;
    }
    take_quiet_events();
    auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(p.dpy), POLLIN, 0};
    poll(&fd, 1, int(std::min<long long>(left, 20)));
  }
}

// Reads and deletes our transfer property: its type and bytes.
bool take_transfer(Atom* type, std::string* bytes) {
  State& p = pr();
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Lengths are in 32-bit units: up to 64 MiB at once.
  int got = p.lib.XGetWindowProperty(p.dpy, p.selection_window, p.transfer, 0, 16L << 20, True, AnyPropertyType, type,
                                     &format, &count, &after, &data);
  bool ok = got == Success;
  if (ok && data && format == 8) bytes->assign(reinterpret_cast<const char*>(data), count);
  if (data) p.lib.XFree(data);
  return ok;
}

// A text too large for one request comes in pieces: deleting the property
// asks for the next, an empty piece ends it.
constexpr size_t kLargestClipboard = size_t(64) << 20;
bool take_incremental(std::string* bytes, Atom* type) {
  State& p = pr();
  XEvent e;
  bytes->clear();
  for (;;) {
    bool arrived = await_selection_event(PropertyNotify, &e, 1000, [&](const XEvent& ev) {
      return ev.xproperty.atom == p.transfer && ev.xproperty.state == PropertyNewValue;
    });
    std::string piece;
    if (!arrived || !take_transfer(type, &piece)) return false;
    if (piece.empty()) return true;
    if (bytes->size() + piece.size() > kLargestClipboard) return false;
    bytes->append(piece);
  }
}

// Asks the owner for the selection as `target` and waits for its answer.
enum class Answer { text, refused, silent };
Answer convert_selection(Atom target, std::u16string* text) {
  State& p = pr();
  Lib& x = p.lib;
  x.XDeleteProperty(p.dpy, p.selection_window, p.transfer);
  x.XConvertSelection(p.dpy, p.clipboard, target, p.transfer, p.selection_window, CurrentTime);
  x.XFlush(p.dpy);
  XEvent e;
  if (!await_selection_event(SelectionNotify, &e, 1000, [&](const XEvent& ev) {
        return ev.xselection.selection == p.clipboard && ev.xselection.target == target;  // not a late answer
      }))
    return Answer::silent;
  if (e.xselection.property == None) return Answer::refused;
  // The property's own changes so far are old news for a transfer in pieces.
  while (x.XCheckTypedWindowEvent(p.dpy, p.selection_window, PropertyNotify, &e)) {
  }
  Atom type = None;
  std::string bytes;
  if (!take_transfer(&type, &bytes)) return Answer::refused;
  if (type == p.incr) {
    x.XFlush(p.dpy);  // the deletion starts the pieces
    if (!take_incremental(&bytes, &type)) return Answer::silent;
  }
  if (type == p.utf8) {
    *text = from_utf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  } else if (type == XA_STRING) {
    text->clear();
    for (unsigned char c : bytes) {
      if (!c) break;
      text->push_back(char16_t(c));
    }
  } else {
    return Answer::refused;
  }
  return Answer::text;
}

void handle(XEvent& e) {
  State& p = pr();
  if (e.type == MappingNotify) {
    p.lib.XRefreshKeyboardMapping(&e.xmapping);
    return;
  }
  if (e.xany.window == p.selection_window && p.selection_window) {
    if (e.type == SelectionRequest) serve_selection(e.xselectionrequest);
    else if (e.type == SelectionClear) selection_cleared(e.xselectionclear);
    return;
  }
  if (e.type == KeyPress || e.type == KeyRelease) p.last_time = e.xkey.time;
  if (e.type == ButtonPress || e.type == ButtonRelease) p.last_time = e.xbutton.time;
  Shown* s = nullptr;
  uintptr_t h = handle_of_xwindow(e.xany.window, &s);
  if (!h) return;
  switch (e.type) {
    case Expose: s->full = true; break;
    case ConfigureNotify: configure_event(*s, h, e.xconfigure); break;
    case ClientMessage:
      if (e.xclient.message_type == p.wm_protocols && Atom(e.xclient.data.l[0]) == p.wm_delete)
        close_request(reinterpret_cast<HWND>(h));
      break;
    case ButtonPress:
    case ButtonRelease: {
      unsigned b = e.xbutton.button;
      bool down = e.type == ButtonPress;
      if (b == Button4 || b == Button5) {
        // The wheel: one notch a press.
        if (down) {
          follow_modifiers(e.xbutton.state);
          POINT at = on_screen(*s, e.xbutton.x, e.xbutton.y);
          wheel(at.x, at.y, b == Button4 ? 120 : -120);
          p.input = true;
        }
        break;
      }
      int button = b == Button1 ? left : b == Button2 ? middle : b == Button3 ? right : -2;
      if (button >= 0) pointer_event(*s, h, e.xbutton.x, e.xbutton.y, button, down, e.xbutton.state);
      break;
    }
    case MotionNotify: pointer_event(*s, h, e.xmotion.x, e.xmotion.y, -1, false, e.xmotion.state); break;
    case EnterNotify: pointer_event(*s, h, e.xcrossing.x, e.xcrossing.y, -1, false, e.xcrossing.state); break;
    case KeyPress:
    case KeyRelease: key_event(e.xkey); break;
    case FocusIn:
      // The window manager gave this window the keyboard. Focus we asked for
      // ourselves, before the active window changed again, is not news; a
      // disabled window (the owner of a modal box) stays inactive.
      if (e.xfocus.mode == NotifyNormal && e.xfocus.serial >= p.focus_serial && s->managed &&
          GetActiveWindow() != reinterpret_cast<HWND>(h) && IsWindowEnabled(reinterpret_cast<HWND>(h))) {
        s->focus_told = true;
        SetForegroundWindow(reinterpret_cast<HWND>(h));
        p.input = true;
      }
      break;
    case UnmapNotify:
      if (s->mapped && s->managed) s->full = true;  // iconified by the window manager: all again when back
      break;
    default: break;
  }
}

// A window manager maps a managed window itself, a moment after we ask:
// the change waits for that (half a second at most), so that the window is
// on the screen when the call that showed it returns.
void await_maps() {
  State& p = pr();
  Lib& x = p.lib;
  using namespace std::chrono;
  auto deadline = steady_clock::now() + milliseconds(500);
  for (;;) {
    bool waiting = false;
    for (auto& [h, s] : p.shown) {
      if (!s.awaiting_map) continue;
      XWindowAttributes a{};
      if (p.dead || !x.XGetWindowAttributes(p.dpy, s.xw, &a) || a.map_state == IsViewable) {
        s.awaiting_map = false;
        s.full = true;         // what was sent before it was viewable is lost
        s.focus_told = false;  // and so was the keyboard focus asked for then
      } else {
        waiting = true;
      }
    }
    if (!waiting || p.dead) return;
    if (steady_clock::now() >= deadline) {
      for (auto& [h, s] : p.shown) s.awaiting_map = false;  // its Expose will bring the pixels
      return;
    }
    poll(nullptr, 0, 5);
    take_quiet_events();
  }
}

// Sends what changed without reading input (see WindowChange).
void send_out(bool structural) {
  State& p = pr();
  p.busy = true;
  take_quiet_events();
  follow_windows();
  if (structural) {
    bool mapping = false;
    for (auto& [h, s] : p.shown) mapping = mapping || s.awaiting_map;
    if (mapping) {
      p.lib.XSync(p.dpy, False);
      await_maps();
      follow_windows();
    }
  }
  push_all();
  p.pixels_pending = false;
  if (structural) follow_cursor();
  // A change is over when the server has it; pixels need only be on their way.
  if (!p.dead) {
    if (structural) p.lib.XSync(p.dpy, False);
    else p.lib.XFlush(p.dpy);
  }
  p.busy = false;
}

void read_events() {
  State& p = pr();
  std::vector<XEvent> events;
  while (!p.dead && p.lib.XPending(p.dpy) > 0) {
    XEvent e;
    p.lib.XNextEvent(p.dpy, &e);
    // Motion between two other events is only its last position.
    if (e.type == MotionNotify && !events.empty() && events.back().type == MotionNotify &&
        events.back().xany.window == e.xany.window && events.back().xmotion.state == e.xmotion.state) {
      events.back() = e;
      continue;
    }
    try {
      events.push_back(e);
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  // Handlers call into the window system, which may look for messages and so
  // come back here; they run outside the guard.
  p.busy = false;
  for (XEvent& e : events)
    if (!p.dead) handle(e);
}

}  // namespace

// ---------------------------------------------------------------- the interface

void adopt_display_screen(Screen& s) {
  decide();
  State& p = pr();
  if (!p.dpy || p.dead) return;
  s.width = DisplayWidth(p.dpy, p.screen);
  s.height = DisplayHeight(p.dpy, p.screen);
  s.depth = emulated_depth(DefaultDepth(p.dpy, p.screen));
  s.cursor = {s.width / 2, s.height / 2};
}

bool presenting() {
  State& p = pr();
  return p.dpy && !p.dead;
}

bool present(bool now) {
  State& p = pr();
  if (!presenting() || p.busy) return false;
  p.busy = true;
  p.input = false;
  read_events();  // clears busy before its handlers run
  if (!presenting() || p.busy) return p.input;
  p.busy = true;
  follow_windows();
  using namespace std::chrono;
  if (now || steady_clock::now() - p.last_push >= milliseconds(15)) push_all();
  follow_cursor();
  if (!p.dead) p.lib.XFlush(p.dpy);
  p.busy = false;
  bool got = p.input;
  p.input = false;
  return got;
}

bool wait_for_input() {
  State& p = pr();
  while (presenting() && !p.busy) {
    if (present(true)) return true;
    if (p.dead) break;
    if (p.lib.XPending(p.dpy) > 0) continue;
    pollfd fd{ConnectionNumber(p.dpy), POLLIN, 0};
    poll(&fd, 1, -1);
  }
  return false;
}

WindowChange::WindowChange(HWND window) : window_(window) {
  State& p = pr();
  ++p.changing;
  const Window* w = window_of(window);
  if (!w || !w->parent) p.top_changed = true;
}

WindowChange::~WindowChange() {
  State& p = pr();
  if (--p.changing > 0) return;
  bool top = p.top_changed;
  p.top_changed = false;
  if (!presenting() || p.busy) return;
  if (top) send_out(true);
  else if (p.pixels_pending) present_drawn(window_);
}

void present_drawn(HWND window) {
  State& p = pr();
  if (!p.dpy || p.dead || p.busy) return;
  p.pixels_pending = true;
  if (p.changing > 0) return;  // the change's end sends them
  Window* w = window_of(window);
  Window* top = w ? top_level_of(w) : nullptr;
  if (!top) return;
  auto it = p.shown.find(handle_of(top));
  using namespace std::chrono;
  auto now = steady_clock::now();
  if (it != p.shown.end() && now - it->second.drawn_push < milliseconds(15)) return;
  p.busy = true;
  take_quiet_events();
  follow_windows();
  it = p.shown.find(handle_of(top));
  if (it != p.shown.end()) {
    push(it->second, top);
    it->second.drawn_push = now;
  }
  if (!p.dead) p.lib.XFlush(p.dpy);
  p.busy = false;
}

bool clipboard_put(const std::u16string& text) {
  State& p = pr();
  if (!presenting() || !p.selection_window) return false;
  p.clip_text = text;
  // The time of the input that asked for the copy; a copy the program makes
  // on its own may come after another client's, which that time would lose to.
  p.clip_time = p.last_time;
  p.lib.XSetSelectionOwner(p.dpy, p.clipboard, p.selection_window, p.clip_time);
  if (!own_clipboard() && p.clip_time != CurrentTime) {
    p.clip_time = CurrentTime;
    p.lib.XSetSelectionOwner(p.dpy, p.clipboard, p.selection_window, CurrentTime);
  }
  if (!own_clipboard()) p.clip_text.clear();
  p.lib.XFlush(p.dpy);
  return true;
}

bool clipboard_get(std::u16string* text) {
  State& p = pr();
  if (!presenting() || !p.selection_window) return false;
  text->clear();
  ::Window owner = p.lib.XGetSelectionOwner(p.dpy, p.clipboard);
  if (owner == None) return true;
  if (owner == p.selection_window) {
    *text = p.clip_text;
    return true;
  }
  if (convert_selection(p.utf8, text) == Answer::refused) convert_selection(XA_STRING, text);
  return true;
}

// Drawing on a window: every drawing call of GDI takes its target, and its
// pixels are done when the target goes.
Target::~Target() {
  if (dc && dc->type == Dc::window && bmp) present_drawn(dc->hwnd);
}

void present_wait(int timeout_ms) {
  State& p = pr();
  if (!presenting() || p.busy) return;
  if (present(true) || p.dead) return;
  if (p.lib.XPending(p.dpy) > 0) return;
  pollfd fd{ConnectionNumber(p.dpy), POLLIN, 0};
  poll(&fd, 1, timeout_ms < 0 ? -1 : timeout_ms);
}

}  // namespace host::soft::detail

namespace host::soft {

bool set_presenter(Presenter want) {
  detail::State& p = detail::pr();
  p.decided = true;
  if (want == Presenter::headless) {
    detail::close_display();
    return true;
  }
  if (detail::presenting()) return true;
  if (p.dpy) detail::close_display();  // a lost connection
  if (!detail::open_display()) return false;
  // A program that has no windows yet gets the display's screen.
  if (detail::top_levels().empty())
    set_screen(DisplayWidth(p.dpy, p.screen), DisplayHeight(p.dpy, p.screen),
               detail::emulated_depth(DefaultDepth(p.dpy, p.screen)));
  return true;
}

Presenter presenter() {
  detail::decide();
  return detail::presenting() ? Presenter::x11 : Presenter::headless;
}

unsigned long presented_window(const void* window) {
  detail::State& p = detail::pr();
  auto it = p.shown.find(reinterpret_cast<uintptr_t>(window));
  return it != p.shown.end() && it->second.mapped ? it->second.xw : 0;
}

}  // namespace host::soft
