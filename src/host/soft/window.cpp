// Soft host USER: window classes, windows with an emulated frame (border 4,
// caption 22 on a resizable window), z-order, activation, focus and capture,
// the thread's message queue with posted, input and paint messages, the
// default window procedure (frame clicks, moving and sizing, the close
// button, scroll bars), cursors, icons, system metrics and colours.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <thread>

#include "host/soft/internal.h"
#include "host/soft/x11.h"

namespace host {

using namespace soft::detail;

namespace {

// The drawing, hit testing and system metrics below all read these sizes, so a change here moves
// the three together. The 18-pixel close box sits 2 pixels in from the top of the 22-pixel
// caption, which leaves 2 pixels under it.
constexpr int kFrame = 4, kFixedFrame = 3, kCaption = 22, kScroll = 16, kCloseBox = 18;
// Built-in images have fixed handles counted up from these bases in steps of 4. The 14 cursors end
// at 0x834, below the first icon at 0xA00; longer id tables must keep the two ranges apart.
constexpr uintptr_t kSystemCursorBase = 0x800;
constexpr uintptr_t kSystemIconBase = 0xA00;

// Handles are kept as plain integers in the object table and in the maps here; these two convert
// between that form and the pointer types of the API.
uintptr_t H(const void* p) { return reinterpret_cast<uintptr_t>(p); }
HWND W(uintptr_t h) { return reinterpret_cast<HWND>(h); }

// ---------------------------------------------------------------- text conversion

// The 8-bit texts are Windows-1252.
const char16_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                  0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// A negative n reads up to the terminating zero; otherwise exactly n bytes are taken, zeros
// included. Only 0x80 to 0x9F go through the table, the other bytes having the same value in
// Unicode: 0x80 becomes 0x20AC, 0xE9 stays 0xE9. A null pointer gives an empty string.
std::u16string widen(const char* s, int n = -1) {
  std::u16string out;
  if (!s) return out;
  for (int i = 0; n < 0 ? s[i] != 0 : i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    out.push_back(c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char16_t(c));
  }
  return out;
}

// The reverse of widen. The codes that Windows-1252 leaves unassigned, such as 0x81, stand in the
// table as themselves, so they survive a round trip. Each UTF-16 unit gives one byte, so a
// surrogate pair becomes two question marks.
char narrow_char(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return char(c);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return char(0x80 + i);
  return '?';
}

std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(narrow_char(c));
  return out;
}

// Copies unit by unit up to the terminating zero, which needs no assumption that WCHAR and
// char16_t are the same type. Null gives an empty string.
std::u16string from_wide(const WCHAR* s) {
  std::u16string out;
  if (s)
    for (int i = 0; s[i]; ++i) out.push_back(s[i]);
  return out;
}

// Names below 0x10000 are integers passed in a pointer and must not be read as text. Null passes
// this test too, so callers that treat null differently check for it first.
bool is_atom(const void* name) { return H(name) < 0x10000; }

// Class names compare without case, but only A to Z are folded; accented letters stay distinct.
// Each key of the class maps has to go through here, or lookups would miss it.
std::u16string fold(std::u16string s) {
  for (char16_t& c : s)
    if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
  return s;
}

// ---------------------------------------------------------------- state

struct RawInput {
  enum Type { move, press, wheel, key, character, close, quit } type;
  int x = 0, y = 0;
  // Index into State::buttons and the button message tables: 0 left, 1 right, 2 middle.
  int button = 0;
  bool down = false;
  // The wheel's amount, or the exit code when the type is quit.
  int delta = 0;
  // The virtual key for a key event; for a character event it holds the character itself.
  unsigned vk = 0;
  uintptr_t window = 0;  // close: the window; move, press: the top-level window the display saw it over
  int typed = -1;        // key down from the display: the character its layout gives (0 none)
};

// All state of the emulated thread. Input moves from script to raw to input_messages: a script
// step enters raw when the program runs out of work, and convert turns a raw event into messages
// when peek finds nothing earlier to return. Posted messages have their own queue, which peek
// looks at first.
struct State {
  std::map<std::u16string, uintptr_t> classes;  // folded name -> class
  // Holds the same class handles as the name map, so both must be changed together. Built-in
  // classes are in neither; system_class keeps them.
  std::map<ATOM, uintptr_t> atoms;
  ATOM next_atom = 0xC000;
  std::vector<HWND> tops;  // front first
  std::deque<MSG> posted;
  std::deque<MSG> input_messages;
  std::deque<RawInput> raw;
  std::deque<RawInput> script;
  // A pending quit is a flag and not a queued message, so that peek can hold WM_QUIT back until no
  // posted message matches.
  bool quit = false;
  int quit_code = 0;
  HWND active = nullptr, focus = nullptr, capture = nullptr;
  bool app_active = false;
  HCURSOR cursor = nullptr;
  int cursor_count = 0;
  // Buttons and modifiers change when a raw event is converted, not when the program takes the
  // resulting message.
  bool buttons[3] = {false, false, false};
  bool shift = false, control = false, alt = false;
  uint8_t keys[256] = {};  // bit 0x80 down, bit 1 toggled, as the messages have seen them
  int key_chars[256] = {};  // the display's character of each key's last press, plus one; 0 unknown
  soft::IdlePolicy policy = soft::IdlePolicy::close_windows;
  int beeps = 0;
  DWORD last_error = 0;
  int cascade = 0;
};

// Built on the first call, so static constructors elsewhere may reach it whatever order they run
// in.
State& st() {
  static State s;
  return s;
}

// The class is looked up by handle on each call rather than kept as a pointer, so a class that is
// gone gives null, which callers check.
WindowClass* class_of(const Window* w) { return find_as<WindowClass>(reinterpret_cast<void*>(w->cls), Kind::window_class); }

bool unicode_window(const Window* w) {
  WindowClass* c = class_of(w);
  return !c || c->unicode;
}

// The first matching style decides and the client edge then adds 2: a resizable window with a
// client edge has a border of 4 + 2 = 6.
int border_of(const Window* w) {
  int b = 0;
  if (w->style & WS_THICKFRAME) b = kFrame;
  else if ((w->style & WS_DLGFRAME) || (w->ex_style & WS_EX_DLGMODALFRAME)) b = kFixedFrame;
  else if (w->style & WS_BORDER) b = 1;
  if (w->ex_style & WS_EX_CLIENTEDGE) b += 2;
  return b;
}

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Both must be set, or a window with a plain
// border would be given a title bar.
bool has_caption(const Window* w) { return (w->style & WS_CAPTION) == WS_CAPTION; }

// Returns the thickness of each side, not a rectangle. The throwaway probe lets the same border
// rules serve styles that have no window yet. A resizable captioned window with a vertical bar
// gives left 4, top 4 + 22 = 26, right 4 + 16 = 20, bottom 4. The menu bar is left to the callers.
RECT nonclient(DWORD style, DWORD ex) {
  Window probe;
  probe.style = style, probe.ex_style = ex;
  int b = border_of(&probe);
  RECT r{b, b + (has_caption(&probe) ? kCaption : 0), b, b};
  if (style & WS_VSCROLL) r.right += kScroll;
  if (style & WS_HSCROLL) r.bottom += kScroll;
  return r;
}

void set_error(DWORD e) { st().last_error = e; }

}  // namespace

// ---------------------------------------------------------------- geometry helpers

namespace soft::detail {

Window* window_of(HWND w) {
  Window* p = find_as<Window>(w, Kind::window);
  return p;
}

// The result is relative to the window's own top left corner. A 300 by 200 resizable window with
// caption and neither menu nor bars gives {4, 26, 296, 196}, a client area of 292 by 170.
RECT client_in_window(const Window* w) {
  RECT nc = nonclient(w->style, w->ex_style);
  nc.top += menu_bar_height(w);
  int ww = w->rect.right - w->rect.left, wh = w->rect.bottom - w->rect.top;
  RECT r{nc.left, nc.top, ww - nc.right, wh - nc.bottom};
  // A window smaller than its frame gets an empty client area, so widths and heights taken from
  // this are not negative.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// A window's rectangle from a position and a size of any value: positions
// and sizes are held within 2^24 pixels, so that the sums over the parents
// and the far edges stay within 32 bits (Win32 limits them too).
RECT placed_rect(int x, int y, int cx, int cy) {
  constexpr int kLimit = 1 << 24;
  auto fit = [](int v, int lo) { return v < lo ? lo : v > kLimit ? kLimit : v; };
  x = fit(x, -kLimit), y = fit(y, -kLimit), cx = fit(cx, 0), cy = fit(cy, 0);
  return {x, y, x + cx, y + cy};
}

// A child's rect is relative to its parent's client area, so each ancestor adds its own position
// and its client offset. A child at (10, 10) in a window at (100, 50) whose client area starts at
// (4, 26) is at (114, 86) on the screen. Owners do not count, only parents.
POINT window_origin_on_screen(const Window* w) {
  POINT p{w->rect.left, w->rect.top};
  for (Window* q = window_of(w->parent); q; q = window_of(q->parent)) {
    RECT c = client_in_window(q);
    p.x += q->rect.left + c.left;
    p.y += q->rect.top + c.top;
  }
  return p;
}

POINT client_origin_on_screen(const Window* w) {
  POINT p = window_origin_on_screen(w);
  RECT c = client_in_window(w);
  return {p.x + c.left, p.y + c.top};
}

// Gives null when a parent handle on the way up no longer names a window.
Window* top_level_of(Window* w) {
  while (w && w->parent) w = window_of(w->parent);
  return w;
}

// WS_VISIBLE on the window alone is not enough: one hidden ancestor hides everything below it.
bool window_visible(const Window* w) {
  for (; w; w = window_of(w->parent))
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

std::vector<HWND> top_levels() { return st().tops; }

}  // namespace soft::detail

namespace {

// Calls the window procedure directly, and that procedure may destroy any window, its own
// included. This is why the code around here asks window_of(h) again after a send before it
// touches a Window pointer. A dead handle or a window without a procedure answers 0.
LRESULT send(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Window* win = window_of(w);
  if (!win || !win->proc) return 0;
  return win->proc(w, m, wp, lp);
}

// One disabled ancestor shuts out mouse input for the whole branch under it.
bool enabled_chain(const Window* w) {
  for (; w; w = window_of(w->parent))
    if (w->style & WS_DISABLED) return false;
  return true;
}

// Only top-level windows own pixels; children draw on the surface of their top-level window. The
// old surface is replaced only once the new one is allocated, so a failed allocation leaves the
// window with what it had.
void resize_surface(Window* w) {
  if (w->parent) return;
  int ww = std::max(0, int(w->rect.right - w->rect.left)), wh = std::max(0, int(w->rect.bottom - w->rect.top));
  if (w->surface && w->surface->width == ww && w->surface->height == wh) return;
  std::unique_ptr<Bitmap> b(new (std::nothrow) Bitmap);
  if (!b || !b->allocate(ww, wh, screen().depth)) return;
  // Raw pixel values are copied without colour conversion, which only works between equal depths.
  if (w->surface && w->surface->bpp == b->bpp) {
    int cw = std::min(ww, w->surface->width), ch = std::min(wh, w->surface->height);
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) b->set(x, y, w->surface->get(x, y));
  }
  w->surface = std::move(b);
}

// The colour is converted once and the rectangle is clipped to the bitmap, so an empty, reversed
// or outlying rectangle draws nothing.
void fill_rect_pixels(Bitmap* b, RECT r, COLORREF c) {
  if (!b) return;
  uint32_t v = colour_to_pixel(nullptr, b->bpp, c);
  for (int y = std::max<int>(0, r.top); y < std::min<int>(b->height, r.bottom); ++y)
    for (int x = std::max<int>(0, r.left); x < std::min<int>(b->width, r.right); ++x) b->set(x, y, v);
}

// The emulated frame, drawn into the window's own pixels.
void draw_frame(Window* w) {
  // A child has no surface of its own; its frame goes onto the top-level window's pixels, and only
  // while the whole chain of parents is visible.
  if (w->parent) {
    if (window_visible(w)) paint_child_frame(W(handle_of(w)));
    return;
  }
  if (!w->surface) return;
  Bitmap* b = w->surface.get();
  RECT c = client_in_window(w);
  int ww = b->width, wh = b->height;
  // A plain border (a pop-up such as a drop-down list) is a line of the frame colour.
  bool plain = (w->style & WS_BORDER) && !(w->style & (WS_THICKFRAME | WS_DLGFRAME));
  COLORREF border = GetSysColor(plain ? COLOR_WINDOWFRAME : COLOR_ACTIVEBORDER);
  // Four strips cover everything outside the client area. They come first because the caption,
  // scroll bars and menu bar are drawn over them.
  fill_rect_pixels(b, {0, 0, ww, c.top}, border);
  fill_rect_pixels(b, {0, c.bottom, ww, wh}, border);
  fill_rect_pixels(b, {0, c.top, c.left, c.bottom}, border);
  fill_rect_pixels(b, {c.right, c.top, ww, c.bottom}, border);
  if (has_caption(w)) {
    int bd = border_of(w);
    bool active = st().active == W(handle_of(w));
    fill_rect_pixels(b, {bd, bd, ww - bd, bd + kCaption}, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    if (!w->title.empty()) {
      // The title, cut before the close box.
      HDC dc = GetWindowDC(W(handle_of(w)));
      if (dc) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        // In a 300-pixel window with a border of 4 and a close box, the text ends at 300 - 4 - 4 -
        // 20 = 272, and the box starts at 276.
        RECT tr{bd + 4, bd, ww - bd - 4 - ((w->style & WS_SYSMENU) ? kCloseBox + 2 : 0), bd + kCaption};
        DrawTextW(dc, w->title.c_str(), int(w->title.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The font goes back before the release, so the device context is returned with the object
        // it came with.
        SelectObject(dc, old);
        ReleaseDC(W(handle_of(w)), dc);
      }
    }
    if (w->style & WS_SYSMENU) {
      // This box spans the same columns that hit_test answers HTCLOSE for; change both together.
      RECT box{ww - bd - 2 - kCloseBox, bd + 2, ww - bd - 2, bd + 2 + kCloseBox};
      fill_rect_pixels(b, box, GetSysColor(COLOR_BTNFACE));
      uint32_t ink = colour_to_pixel(nullptr, b->bpp, GetSysColor(COLOR_BTNTEXT));
      // Two diagonals of ten pixels each, from 4 to 13 inside the 18-pixel box.
      for (int i = 4; i < kCloseBox - 4; ++i) {
        b->set(box.left + i, box.top + i, ink);
        b->set(box.right - 1 - i, box.top + i, ink);
      }
    }
  }
  paint_window_bars(W(handle_of(w)));
  draw_menu_bar(w);
}

// A window keeps one update rectangle, the bounding box of all that was invalidated: {0, 0, 10,
// 10} and then {50, 50, 60, 60} leave {0, 0, 60, 60}. A null rectangle means the whole client
// area, and a part that is empty after clipping changes nothing. The erase request, once made,
// stays until painting or validation clears it.
void invalidate(Window* w, const RECT* r, bool erase) {
  RECT c = client_in_window(w);
  RECT full{0, 0, c.right - c.left, c.bottom - c.top};
  RECT a = r ? RECT{std::max(r->left, full.left), std::max(r->top, full.top), std::min(r->right, full.right),
                    std::min(r->bottom, full.bottom)}
             : full;
  if (a.left >= a.right || a.top >= a.bottom) return;
  // update_rect has meaning only while update is set; otherwise it holds leftovers and must be
  // replaced, not merged.
  if (w->update)
    w->update_rect = {std::min(w->update_rect.left, a.left), std::min(w->update_rect.top, a.top),
                      std::max(w->update_rect.right, a.right), std::max(w->update_rect.bottom, a.bottom)};
  else w->update_rect = a;
  w->update = true;
  w->erase = w->erase || erase;
  // A parent paints over its children, so they are painted again after it.
  for (HWND ch : w->children) {
    Window* cw = window_of(ch);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    RECT cc = client_in_window(cw);
    // A child's rect is in this window's client coordinates. Subtracting the child's position and
    // its client offset gives the child's own client coordinates; whatever falls on its frame is
    // clipped off in the recursive call.
    int ox = cw->rect.left + cc.left, oy = cw->rect.top + cc.top;
    RECT part{std::max<LONG>(a.left, cw->rect.left) - ox, std::max<LONG>(a.top, cw->rect.top) - oy,
              std::min<LONG>(a.right, cw->rect.right) - ox, std::min<LONG>(a.bottom, cw->rect.bottom) - oy};
    if (part.left < part.right && part.top < part.bottom) invalidate(cw, &part, erase);
  }
}

void remove_top(HWND h) {
  auto& v = st().tops;
  v.erase(std::remove(v.begin(), v.end(), h), v.end());
}

// Keeps the list in two groups, topmost windows and then the rest. The handle is removed first so
// that it cannot stand in the list twice.
void place_top(HWND h, bool front) {
  remove_top(h);
  Window* w = window_of(h);
  auto& v = st().tops;
  bool topmost = w && (w->ex_style & WS_EX_TOPMOST);
  if (front) {
    // Topmost windows stay in front of the others.
    auto it = v.begin();
    // With topmost T and normal windows A and B in the order T, A, B, bringing B to the front
    // gives T, B, A.
    if (!topmost)
      while (it != v.end() && window_of(*it) && (window_of(*it)->ex_style & WS_EX_TOPMOST)) ++it;
    v.insert(it, h);
  } else {
    auto it = v.end();
    // A topmost window sent to the back stops at the end of its own group, before the first normal
    // window.
    if (topmost)
      it = std::find_if(v.begin(), v.end(), [](HWND x) { return window_of(x) && !(window_of(x)->ex_style & WS_EX_TOPMOST); });
    v.insert(it, h);
  }
}

void activate(HWND h);

// Keyboard and wheel input goes to the focus window, or to the active window when no window has
// the focus. Null means the input is dropped.
HWND focus_target() {
  State& s = st();
  if (s.focus && window_of(s.focus)) return s.focus;
  return s.active && window_of(s.active) ? s.active : nullptr;
}

// The new focus is stored before any message goes out, so handlers that ask for the focus already
// see it.
void set_focus(HWND h) {
  State& s = st();
  HWND old = s.focus;
  if (old == h) return;
  s.focus = h;
  if (old && window_of(old)) send(old, WM_KILLFOCUS, WPARAM(H(h)), 0);
  // The handler of WM_KILLFOCUS may have moved the focus again; then h no longer has it and must
  // not be told that it does.
  if (h && window_of(h) && s.focus == h) send(h, WM_SETFOCUS, WPARAM(H(old)), 0);
}

// Order: the old window is told and redrawn inactive, then the new one is brought to the front of
// its group, told and redrawn. Storing s.active before the messages makes a nested call for the
// same window return at once, as when the default WM_ACTIVATE handling calls SetFocus. A null
// handle leaves nothing active and takes the focus away.
void activate(HWND h) {
  State& s = st();
  if (s.active == h) return;
  WindowChange change(h);  // the display's keyboard focus follows
  HWND old = s.active;
  s.active = h;
  if (old && window_of(old)) {
    send(old, WM_NCACTIVATE, FALSE, 0);
    send(old, WM_ACTIVATE, WA_INACTIVE, LPARAM(H(h)));
    draw_frame(window_of(old));
  }
  if (!h) {
    if (s.app_active) {
      s.app_active = false;
    }
    set_focus(nullptr);
    return;
  }
  // WM_ACTIVATEAPP goes out only on the change from no active window to one, not on switches
  // between the program's own windows.
  if (!s.app_active) {
    s.app_active = true;
    send(h, WM_ACTIVATEAPP, TRUE, 0);
  }
  place_top(h, true);
  send(h, WM_NCACTIVATE, TRUE, 0);
  send(h, WM_ACTIVATE, WA_ACTIVE, LPARAM(H(old)));
  if (Window* w = window_of(h)) draw_frame(w);
}

// The frontmost window that is visible, enabled and not being destroyed; null when there is none,
// which activate takes as deactivation.
HWND next_active(HWND leaving) {
  for (HWND t : st().tops) {
    Window* w = window_of(t);
    if (t != leaving && w && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) return t;
  }
  return nullptr;
}

bool contains_focus(HWND w) {
  HWND f = st().focus;
  return f && (f == w || IsChild(w, f));
}

// The order of the tests matters: client area, menu bar, scroll bars, caption, sizing edges. In a
// 300-pixel-wide window with a border of 4 and a system menu, the point (280, 10) lies in columns
// 276 to 293 of the caption and gives HTCLOSE. A window without a sizing frame answers HTBORDER
// for the rest of its frame.
LRESULT hit_test(Window* w, POINT p) {
  POINT o = window_origin_on_screen(w);
  int x = p.x - o.x, y = p.y - o.y;
  int ww = w->rect.right - w->rect.left, wh = w->rect.bottom - w->rect.top;
  if (x < 0 || y < 0 || x >= ww || y >= wh) return HTNOWHERE;
  RECT c = client_in_window(w);
  if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return HTCLIENT;
  if (int mh = menu_bar_height(w); mh && y >= c.top - mh && y < c.top && x >= c.left && x < c.right) return HTMENU;
  if ((w->style & WS_VSCROLL) && x >= c.right && x < c.right + kScroll && y >= c.top && y < c.bottom) return HTVSCROLL;
  if ((w->style & WS_HSCROLL) && y >= c.bottom && y < c.bottom + kScroll && x >= c.left && x < c.right) return HTHSCROLL;
  int b = border_of(w);
  if (has_caption(w) && y >= b && y < b + kCaption && x >= b && x < ww - b) {
    if ((w->style & WS_SYSMENU) && x >= ww - b - 2 - kCloseBox && x < ww - b - 2) return HTCLOSE;
    // The leftmost 22 pixels of the caption, a square, stand for the system menu.
    if ((w->style & WS_SYSMENU) && x < b + kCaption) return HTSYSMENU;
    return HTCAPTION;
  }
  if (w->style & WS_THICKFRAME) {
    bool l = x < b, r = x >= ww - b, t = y < b, bt = y >= wh - b;
    // Corners are tested before edges, since a corner point also satisfies both edge tests.
    if (t && l) return HTTOPLEFT;
    if (t && r) return HTTOPRIGHT;
    if (bt && l) return HTBOTTOMLEFT;
    if (bt && r) return HTBOTTOMRIGHT;
    if (l) return HTLEFT;
    if (r) return HTRIGHT;
    if (t) return HTTOP;
    if (bt) return HTBOTTOM;
  }
  return HTBORDER;
}

// The list runs front first, so the first visible child holding the point wins and the search goes
// on inside it. A disabled child passes the hit to its parent, and a point on no child belongs to
// the parent itself.
HWND child_at(HWND parent, POINT p) {
  Window* w = window_of(parent);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    Window* cw = window_of(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    POINT o = window_origin_on_screen(cw);
    if (p.x >= o.x && p.y >= o.y && p.x < o.x + (cw->rect.right - cw->rect.left) &&
        p.y < o.y + (cw->rect.bottom - cw->rect.top)) {
      if (cw->style & WS_DISABLED) return parent;
      return child_at(c, p);
    }
  }
  return parent;
}

// Taken from the state as converted so far, so a queued message carries the buttons and modifiers
// of its own moment.
WPARAM key_state() {
  State& s = st();
  WPARAM k = 0;
  if (s.buttons[0]) k |= MK_LBUTTON;
  if (s.buttons[1]) k |= MK_RBUTTON;
  if (s.buttons[2]) k |= MK_MBUTTON;
  if (s.shift) k |= MK_SHIFT;
  if (s.control) k |= MK_CONTROL;
  return k;
}

// A steady clock cut to 32 bits. It wraps after about 49.7 days, so compare times by unsigned
// difference, as the double-click test does.
DWORD now_ms() {
  using namespace std::chrono;
  return DWORD(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Stamps the message with the time and the cursor position at conversion, not at retrieval.
void queue_input(const MSG& m) {
  MSG x = m;
  x.time = now_ms();
  x.pt = screen().cursor;
  st().input_messages.push_back(x);
}

const UINT kButtonDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
const UINT kButtonUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};

// Turns one raw input event into the messages the system would post.
void convert(const RawInput& in) {
  State& s = st();
  Screen& scr = screen();
  switch (in.type) {
    case RawInput::close:
      // Goes through the posted queue, so the program meets it as an ordinary message and may
      // refuse to close.
      if (window_of(W(in.window))) PostMessageW(W(in.window), WM_CLOSE, 0, 0);
      return;
    case RawInput::quit:
      PostQuitMessage(in.delta);
      return;
    case RawInput::key: {
      if (in.down) s.key_chars[in.vk & 0xFF] = in.typed + 1;  // 0 for keys the display did not give
      uint8_t& k = s.keys[in.vk & 0xFF];
      // The toggle bit flips only when the key goes from up to down, not on repeats. From 0 a
      // press gives 0x81, a repeat 0x81, the release 0x01, the next press 0x80 and its release 0.
      k = uint8_t(in.down ? (0x80 | ((k & 0x80) ? (k & 1) : ((k & 1) ^ 1))) : (k & 1));
      if (in.vk == VK_SHIFT) s.shift = in.down;
      if (in.vk == VK_CONTROL) s.control = in.down;
      if (in.vk == VK_MENU) s.alt = in.down;
      HWND t = focus_target();
      if (!t) return;
      // Alt or F10, a held Alt, or the lack of a focus window makes this a system key. Alt is
      // named here as well because its own release has already cleared s.alt.
      bool sys = s.alt || !s.focus || in.vk == VK_MENU || in.vk == VK_F10;
      UINT m = in.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      // Repeat count 1 in the low word, with the virtual key in bits 16 to 23 where Windows has
      // the scan code. Bit 29 tells that Alt is held; a release sets bits 30 and 31.
      LPARAM lp = 1 | (LPARAM(in.vk & 0xFF) << 16);
      if (s.alt) lp |= LPARAM(1) << 29;
      if (!in.down) lp |= LPARAM(0xC0000000u);
      queue_input({t, m, in.vk, lp, 0, {}});
      return;
    }
    case RawInput::character: {
      HWND t = focus_target();
      if (t) queue_input({t, WM_CHAR, in.vk, 1, 0, {}});
      return;
    }
    default: break;
  }
  if (in.type == RawInput::move || in.type == RawInput::press || in.type == RawInput::wheel) {
    // Events may lie outside the screen; the cursor is held on it, so all later hit tests use a
    // point on the screen.
    scr.cursor = {std::clamp(in.x, 0, scr.width - 1), std::clamp(in.y, 0, scr.height - 1)};
  }
  if (in.type == RawInput::press) {
    // Recorded before key_state is read, so a button-down message includes its own button and a
    // button-up message does not.
    s.buttons[in.button] = in.down;
    static const unsigned vks[3] = {VK_LBUTTON, VK_RBUTTON, 0x04};
    s.keys[vks[in.button]] = uint8_t(in.down ? 0x80 : 0);
  }
  POINT p = scr.cursor;
  // The wheel follows the keyboard focus and not the window under the cursor. The signed amount
  // travels in the high word, and the position is in screen coordinates.
  if (in.type == RawInput::wheel) {
    HWND t = focus_target();
    if (t) queue_input({t, WM_MOUSEWHEEL, (WPARAM(WORD(in.delta)) << 16) | key_state(), MAKELPARAM(p.x, p.y), 0, {}});
    return;
  }
  Window* over = in.window ? window_of(W(in.window)) : nullptr;
  // Capture comes first, then the window the display reported, then the emulated z-order.
  HWND target = s.capture && window_of(s.capture) ? s.capture
                : over && window_visible(over) ? child_at(W(in.window), p)
                                               : WindowFromPoint(p);
  Window* tw = window_of(target);
  if (!tw) return;
  // While captured, the window gets everything as client input and is not asked; otherwise its own
  // procedure decides which part was hit.
  LRESULT ht = s.capture == target ? HTCLIENT : send(target, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  if (!enabled_chain(tw)) {
    if (in.type == RawInput::press && in.down) MessageBeep(0);
    return;
  }
  UINT client_msg = in.type == RawInput::move ? WM_MOUSEMOVE : in.down ? kButtonDown[in.button] : kButtonUp[in.button];
  if (in.type == RawInput::press && in.down) {
    // A second press soon after the first, on the same spot of the same
    // window, is a double click for the classes that ask for them.
    static HWND last_window = nullptr;
    static int last_button = -1;
    static DWORD last_time = 0;
    static POINT last_point{};
    static const UINT double_click[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    DWORD t = now_ms();
    WindowClass* c = class_of(tw);
    // Needs the double-click class style, a client hit, the same window and button, at most 500 ms
    // and at most 2 pixels off on either axis. The unsigned time difference stays right when the
    // clock wraps.
    if (ht == HTCLIENT && c && (c->style & CS_DBLCLKS) && last_window == target && last_button == in.button &&
        t - last_time <= 500 && std::abs(p.x - last_point.x) <= 2 && std::abs(p.y - last_point.y) <= 2) {
      client_msg = double_click[in.button];
      // Forgetting the window makes a third quick press an ordinary one that starts a new pair,
      // instead of a second double click.
      last_window = nullptr;
    } else {
      last_window = target, last_button = in.button, last_time = t, last_point = p;
    }
  }
  if (in.type == RawInput::press && in.down) {
    Window* top = top_level_of(tw);
    HWND top_h = W(handle_of(top));
    // The window is activated before the click is queued, so the program sees activation and focus
    // messages first. A press during capture does not change the activation.
    if (top_h != s.active && !s.capture) {
      LRESULT r = send(target, WM_MOUSEACTIVATE, WPARAM(top_h), MAKELPARAM(int(ht), int(client_msg)));
      if (r != 3 && r != 4) activate(top_h);  // not MA_NOACTIVATE(ANDEAT)
    }
  }
  // The hit test and activation ran program code, which may have destroyed the target.
  if (!window_of(target)) return;
  if (!s.capture) send(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(int(ht), int(client_msg)));
  if (ht == HTCLIENT) {
    // During capture the point can lie left of or above the client area, so these coordinates may
    // be negative; receivers must read the halves as signed.
    POINT o = client_origin_on_screen(window_of(target));
    queue_input({target, client_msg, key_state(), MAKELPARAM(p.x - o.x, p.y - o.y), 0, {}});
  } else if (ht != HTNOWHERE && ht != HTERROR && ht != HTTRANSPARENT) {
    // The client and frame mouse messages are numbered in the same order, so one offset converts
    // them: WM_LBUTTONDOWN 0x201 - 0x200 + 0xA0 = 0xA1, which is WM_NCLBUTTONDOWN.
    UINT nc = client_msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    queue_input({target, nc, WPARAM(ht), MAKELPARAM(p.x, p.y), 0, {}});
  }
}

// A window of -1 asks only for messages that belong to no window, null asks for all, and another
// handle also admits its descendants. The message range is inclusive, and 0 to 0 means no limit.
bool filter_ok(const MSG& m, HWND w, UINT lo, UINT hi) {
  if (w == reinterpret_cast<HWND>(intptr_t(-1))) {
    if (m.hwnd) return false;
  } else if (w && m.hwnd != w && !IsChild(w, m.hwnd)) {
    return false;
  }
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// Front to back, each window before its children, so a parent paints first and its children
// afterwards on top. Only windows visible through their whole chain count.
HWND paint_candidate(HWND filter, const std::vector<HWND>& list) {
  for (HWND h : list) {
    Window* w = window_of(h);
    if (!w || !window_visible(w)) continue;
    if (w->update && (!filter || filter == h || IsChild(filter, h))) return h;
    if (HWND c = paint_candidate(filter, w->children)) return c;
  }
  return nullptr;
}

// Fixed order: posted messages, quit, input, paint. Nothing here waits and no script step is
// taken; GetMessageW does both.
bool peek(MSG* out, HWND w, UINT lo, UINT hi, bool remove) {
  present(false);
  State& s = st();
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    if (!filter_ok(*it, w, lo, hi)) continue;
    *out = *it;
    if (remove) s.posted.erase(it);
    return true;
  }
  // The quit ignores the filters, since a loop that asks for one window only must still learn that
  // it should end. It stays pending until a call removes it.
  if (s.quit) {
    *out = MSG{nullptr, WM_QUIT, WPARAM(s.quit_code), 0, now_ms(), screen().cursor};
    if (remove) s.quit = false;
    return true;
  }
  for (;;) {
    for (auto it = s.input_messages.begin(); it != s.input_messages.end(); ++it) {
      if (!window_of(it->hwnd)) continue;
      if (!filter_ok(*it, w, lo, hi)) continue;
      *out = *it;
      if (remove) s.input_messages.erase(it);
      return true;
    }
    if (s.raw.empty()) break;
    // One raw event at a time, and only when no queued input message fits. What the program did
    // with earlier input, such as moving the focus or the capture, therefore decides where the
    // next event goes.
    RawInput in = s.raw.front();
    s.raw.pop_front();
    convert(in);
    // Converting can post a message or a quit, both of which rank before input, so the search
    // starts again from the top. Each restart has used up one raw event, so it comes to an end.
    if (s.quit || !s.posted.empty()) return peek(out, w, lo, hi, remove);
  }
  if (lo == 0 && hi == 0 ? true : (WM_PAINT >= lo && WM_PAINT <= hi)) {
    // The paint message is made up on the spot and not removed from anywhere. The same window is
    // returned again until BeginPaint or ValidateRect clears its update flag.
    if (HWND p = paint_candidate(w == reinterpret_cast<HWND>(intptr_t(-1)) ? nullptr : w, s.tops)) {
      *out = MSG{p, WM_PAINT, 0, 0, now_ms(), screen().cursor};
      return true;
    }
  }
  return false;
}

// Nothing to return: the script's next step, else the idle policy.
void idle() {
  State& s = st();
  if (!s.script.empty()) {
    s.raw.push_back(s.script.front());
    s.script.pop_front();
    return;
  }
  if (s.policy == soft::IdlePolicy::close_windows) {
    bool any = false;
    for (HWND h : std::vector<HWND>(s.tops)) {
      Window* win = window_of(h);
      // close_sent limits this to one WM_CLOSE for a window. If a program keeps its window open,
      // the next idle call finds nothing left to ask and ends the loop with a quit instead; a
      // window opened meanwhile gets its own WM_CLOSE.
      if (!win || win->close_sent || win->destroying) continue;
      win->close_sent = true;
      s.posted.push_back(MSG{h, WM_CLOSE, 0, 0, now_ms(), screen().cursor});
      any = true;
    }
    if (any) return;
  }
  PostQuitMessage(0);
}

}  // namespace

namespace soft::detail {
void redraw_frame(Window* w) { draw_frame(w); }

// Moves the next script step into the raw queue, for loops outside GetMessageW; without a script
// the answer is that of wait_for_input.
bool take_script_step() {
  State& s = st();
  if (s.script.empty()) return wait_for_input();  // on a display, the user's next input
  s.raw.push_back(s.script.front());
  s.script.pop_front();
  return true;
}
}  // namespace soft::detail

namespace {

// Drops what is still queued for a window about to be removed, so that no later retrieval hands
// out its handle.
void purge_messages(HWND h) {
  State& s = st();
  auto gone = [h](const MSG& m) { return m.hwnd == h; };
  s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(), gone), s.posted.end());
  s.input_messages.erase(std::remove_if(s.input_messages.begin(), s.input_messages.end(), gone), s.input_messages.end());
}

// Takes raw input for a modal loop of the frame (moving, sizing, the close
// button, scroll bars) until the button comes up; without more input the
// button counts as released where the cursor is.
template <class OnMove>
void track_until_release(OnMove on_move) {
  State& s = st();
  for (;;) {
    // The script is drawn on only when raw is empty, which keeps its steps behind input already
    // queued.
    if (s.raw.empty() && !s.script.empty()) {
      s.raw.push_back(s.script.front());
      s.script.pop_front();
    }
    if (s.raw.empty() && s.script.empty() && wait_for_input()) continue;  // a user holds the button
    if (s.raw.empty()) {
      s.buttons[0] = false;
      return;
    }
    // Only moves and releases count. Keys, wheel turns and further presses are taken off the queue
    // and dropped while the loop runs.
    RawInput in = s.raw.front();
    s.raw.pop_front();
    if (in.type == RawInput::move) {
      screen().cursor = {std::clamp(in.x, 0, screen().width - 1), std::clamp(in.y, 0, screen().height - 1)};
      on_move(screen().cursor);
    } else if (in.type == RawInput::press && !in.down) {
      s.buttons[in.button] = false;
      screen().cursor = {std::clamp(in.x, 0, screen().width - 1), std::clamp(in.y, 0, screen().height - 1)};
      // The release carries its own position, so the callback runs a last time before the loop
      // ends.
      on_move(screen().cursor);
      return;
    }
  }
}

}  // namespace

void soft::detail::track_mouse(const std::function<void(POINT)>& on_move) { track_until_release(on_move); }

namespace {

// Runs a whole move or resize, from WM_ENTERSIZEMOVE to WM_EXITSIZEMOVE. Each step is computed
// from the starting rectangle and the total mouse travel, so holding the size at its minimum adds
// up no error and the edge follows the cursor again when it comes back.
void move_or_size(HWND h, LRESULT ht) {
  Window* w = window_of(h);
  if (!w) return;
  POINT start = screen().cursor;
  RECT r0 = w->rect;
  send(h, WM_ENTERSIZEMOVE, 0, 0);
  track_until_release([&](POINT p) {
    // SetWindowPos runs program code on each step, which may destroy the window; the loop then
    // still waits for the release but changes nothing.
    Window* cur = window_of(h);
    if (!cur) return;
    int dx = p.x - start.x, dy = p.y - start.y;
    RECT r = r0;
    if (ht == HTCAPTION) r = {r0.left + dx, r0.top + dy, r0.right + dx, r0.bottom + dy};
    if (ht == HTLEFT || ht == HTTOPLEFT || ht == HTBOTTOMLEFT) r.left += dx;
    if (ht == HTRIGHT || ht == HTTOPRIGHT || ht == HTBOTTOMRIGHT) r.right += dx;
    if (ht == HTTOP || ht == HTTOPLEFT || ht == HTTOPRIGHT) r.top += dy;
    if (ht == HTBOTTOM || ht == HTBOTTOMLEFT || ht == HTBOTTOMRIGHT) r.bottom += dy;
    int minw = GetSystemMetrics(SM_CXMIN), minh = GetSystemMetrics(SM_CYMIN);
    // The edge being dragged gives way and the opposite one stays. For a window from 100 to 300
    // whose left edge is dragged 150 to the right, the width would be 50; with the minimum of 112
    // the left edge becomes 300 - 112 = 188.
    if (r.right - r.left < minw) (ht == HTLEFT || ht == HTTOPLEFT || ht == HTBOTTOMLEFT) ? void(r.left = r.right - minw) : void(r.right = r.left + minw);
    if (r.bottom - r.top < minh) (ht == HTTOP || ht == HTTOPLEFT || ht == HTTOPRIGHT) ? void(r.top = r.bottom - minh) : void(r.bottom = r.top + minh);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (ht == HTCAPTION) flags |= SWP_NOSIZE;
    SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
  });
  if (window_of(h)) send(h, WM_EXITSIZEMOVE, 0, 0);
}

// Closing is refused by the class style or by a greyed or disabled close item in the system menu.
// With no system menu, or no such item in it, closing is allowed.
bool close_allowed(Window* w) {
  WindowClass* c = class_of(w);
  if (c && (c->style & CS_NOCLOSE)) return false;
  HMENU m = reinterpret_cast<HMENU>(w->system_menu);
  UINT state = m ? GetMenuState(m, SC_CLOSE, MF_BYCOMMAND) : UINT(-1);
  return state == UINT(-1) || !(state & (MF_GRAYED | MF_DISABLED));
}

void scroll_click(HWND h, LRESULT ht, POINT p) { track_window_bar(h, ht == HTVSCROLL ? SB_VERT : SB_HORZ, p); }

// The default handling for both text forms. The flag wide tells how to read and write text
// pointers; the stored title is UTF-16 either way. Cases that send further messages check the
// handle again before they go on with the window.
LRESULT default_proc(HWND h, UINT m, WPARAM wp, LPARAM lp, bool wide) {
  Window* w = window_of(h);
  if (!w) return 0;
  switch (m) {
    case WM_NCCREATE: {
      if (wide) {
        // The title is stored here, so a procedure that handles WM_NCCREATE without passing it on
        // leaves the window untitled.
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        if (cs && cs->lpszName && !is_atom(cs->lpszName)) w->title = from_wide(cs->lpszName);
      } else {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
        if (cs && cs->lpszName && !is_atom(cs->lpszName)) w->title = widen(cs->lpszName);
      }
      return TRUE;
    }
    case WM_SETTEXT: {
      WindowChange change(h);  // a title shows at once
      w->title = wide ? from_wide(reinterpret_cast<const WCHAR*>(lp)) : widen(reinterpret_cast<const char*>(lp));
      draw_frame(w);
      return TRUE;
    }
    case WM_GETTEXTLENGTH: return LRESULT(w->title.size());
    case WM_GETTEXT: {
      if (!lp || wp == 0) return 0;
      // wp counts the terminating zero: with a title of 10 characters and wp 5, four characters
      // and the zero are written and 4 is returned.
      size_t n = std::min<size_t>(w->title.size(), wp - 1);
      if (wide) {
        WCHAR* out = reinterpret_cast<WCHAR*>(lp);
        for (size_t i = 0; i < n; ++i) out[i] = w->title[i];
        out[n] = 0;
      } else {
        char* out = reinterpret_cast<char*>(lp);
        for (size_t i = 0; i < n; ++i) out[i] = narrow_char(w->title[i]);
        out[n] = 0;
      }
      return LRESULT(n);
    }
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty paint is needed: BeginPaint clears the update flag, and without it peek would
      // offer the same WM_PAINT without end.
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      WindowClass* c = class_of(w);
      // With no background brush the answer is 0, which BeginPaint passes on as fErase so that the
      // program can erase for itself.
      if (!c || !c->background) return 0;
      RECT r;
      GetClientRect(h, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, c->background);
      return 1;
    }
    case WM_NCHITTEST: return hit_test(w, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    case WM_NCPAINT: draw_frame(w); return 0;
    case WM_SETCURSOR: {
      if (LOWORD(lp) == HTCLIENT) {
        WindowClass* c = class_of(w);
        // The class cursor applies to the client area only; the frame shows the arrow.
        if (c && c->cursor) SetCursor(c->cursor);
        return c && c->cursor ? TRUE : FALSE;
      }
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return FALSE;
    }
    case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !w->minimized) SetFocus(h);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      if (!pos) return 0;
      RECT c = client_in_window(w);
      // The first position message brings WM_SIZE and WM_MOVE even if its flags say that nothing
      // changed. This is how a window that is just being shown learns its size.
      bool first = w->need_size;
      w->need_size = false;
      if (!(pos->flags & SWP_NOSIZE) || first)
        send(h, WM_SIZE, w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
      if (!window_of(h)) return 0;
      // WM_MOVE reports the corner of the client area, not of the window.
      if (!(pos->flags & SWP_NOMOVE) || first) send(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + c.left, w->rect.top + c.top));
      return 0;
    }
    case WM_NCLBUTTONDOWN: {
      LRESULT ht = LRESULT(wp);
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (ht == HTCLOSE) {
        track_until_release([](POINT) {});
        Window* cur = window_of(h);
        // The button works on release: only a release that is still over the box, on a window that
        // may be closed, sends SC_CLOSE.
        if (cur && hit_test(cur, screen().cursor) == HTCLOSE && close_allowed(cur))
          send(h, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(screen().cursor.x, screen().cursor.y));
        return 0;
      }
      if (ht == HTCAPTION || (ht >= HTLEFT && ht <= HTBOTTOMRIGHT)) {
        send(h, WM_SYSCOMMAND, (ht == HTCAPTION ? SC_MOVE : SC_SIZE) + 2, lp);
        return 0;
      }
      if (ht == HTVSCROLL || ht == HTHSCROLL) scroll_click(h, ht, p);
      if (ht == HTMENU || ht == HTSYSMENU) send(h, WM_SYSCOMMAND, SC_MOUSEMENU + WPARAM(ht), lp);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits carry detail about the hit and are masked off to find the command. The
      // sizing edge is not taken from them but found again from the cursor position, which has not
      // moved since the press.
      switch (wp & 0xFFF0) {
        case SC_CLOSE: send(h, WM_CLOSE, 0, 0); return 0;
        case SC_MOVE: move_or_size(h, HTCAPTION); return 0;
        case SC_SIZE: move_or_size(h, hit_test(w, screen().cursor)); return 0;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(h, SW_SHOWMAXIMIZED); return 0;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); return 0;
        case SC_MOUSEMENU: case SC_KEYMENU: menu_system_command(h, wp, lp); return 0;
        default: return 0;
      }
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      // The menu sees system keys first; only what it leaves can be Alt with F4, which closes the
      // top-level window even when a child has the focus.
      if (menu_key(h, m, wp, lp)) return 0;
      if (m == WM_SYSKEYDOWN && wp == VK_F1 + 3 && (lp & (LPARAM(1) << 29))) {
        Window* top = top_level_of(w);
        if (top && close_allowed(top)) send(W(handle_of(top)), WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_MOUSEWHEEL:
      // An unhandled wheel message climbs from parent to parent, so a control that does not scroll
      // passes it to the window around it.
      if (w->parent) return send(w->parent, m, wp, lp);
      return 0;
    default: return 0;
  }
}

// WM_DESTROY goes to a window before its children, while order lists the children first. For P
// with children A and B the messages go to P, A, B and the order is A, B, P, so the caller can
// take windows apart from the leaves up. The child list is copied because handlers may change it.
void destroy_tree(HWND h, std::vector<HWND>& order) {
  Window* w = window_of(h);
  if (!w) return;
  w->destroying = true;
  send(h, WM_DESTROY, 0, 0);
  if (!window_of(h)) return;
  for (HWND c : std::vector<HWND>(w->children)) {
    Window* cw = window_of(c);
    if (cw && !cw->destroying) destroy_tree(c, order);
  }
  order.push_back(h);
}

struct SystemClassInfo {
  std::u16string name;
  WNDPROC proc;
  UINT style;
  int wnd_extra;
  const char* cursor;
  // A system colour index plus one; 0 means no background brush.
  int background;
};

// Filled by static constructors, so it must exist before State does.
std::vector<SystemClassInfo>& system_class_list() {
  static std::vector<SystemClassInfo> list;
  return list;
}

// The class object of a built-in class, made when it is first asked for.
uintptr_t system_class(const std::u16string& name) {
  static std::map<std::u16string, uintptr_t> made;
  std::u16string key = fold(name);
  auto it = made.find(key);
  if (it != made.end()) return it->second;
  for (const SystemClassInfo& info : system_class_list()) {
    if (fold(info.name) != key) continue;
    WindowClass* c = new (std::nothrow) WindowClass;
    if (!c) return 0;
    c->name = info.name;
    c->style = info.style;
    c->proc = info.proc;
    c->wnd_extra = std::max(0, info.wnd_extra);
    c->cursor = info.cursor ? LoadCursorA(nullptr, info.cursor) : nullptr;
    c->background = info.background > 0 ? GetSysColorBrush(info.background - 1) : nullptr;
    uintptr_t h = add_object(c);
    if (h) made[key] = h;
    return h;
  }
  return 0;
}

// Builds the window, links it in, and only then sends the creation messages, so its handlers can
// already use the handle. From the first message on, the window may disappear under this function;
// each later step checks for that.
HWND create_window(DWORD ex, const std::u16string& cls_name, uintptr_t cls_atom, const void* title, bool wide,
                   DWORD style, int x, int y, int cx, int cy, HWND parent, HMENU menu, HINSTANCE inst, void* param) {
  State& s = st();
  uintptr_t ch = 0;
  if (cls_atom) {
    auto it = s.atoms.find(ATOM(cls_atom));
    if (it != s.atoms.end()) ch = it->second;
  } else {
    auto it = s.classes.find(fold(cls_name));
    // A class registered by the program hides a built-in one of the same name.
    ch = it != s.classes.end() ? it->second : system_class(cls_name);
  }
  WindowClass* cls = find_as<WindowClass>(reinterpret_cast<void*>(ch), Kind::window_class);
  if (!cls) {
    set_error(1407);  // ERROR_CANNOT_FIND_WND_CLASS
    return nullptr;
  }
  if ((style & WS_CHILD) && !window_of(parent)) {
    set_error(1406);  // ERROR_TLW_WITH_WSCHILD
    return nullptr;
  }
  if (parent && !window_of(parent)) {
    set_error(1400);
    return nullptr;
  }
  Window* w = new (std::nothrow) Window;
  if (!w) return nullptr;
  w->cls = ch;
  // The visible bit is held back until the end, so that ShowWindow sees a hidden window and runs
  // the full sequence of showing it.
  w->style = style & ~WS_VISIBLE;
  if (!(style & WS_CHILD) && !(style & WS_POPUP)) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
  w->ex_style = ex;
  w->proc = cls->proc;
  w->instance = inst;
  try {
    w->extra.assign(size_t(std::max(0, cls->wnd_extra)), 0);
  } catch (const std::bad_alloc&) {
    delete w;
    return nullptr;
  }
  Screen& scr = screen();
  bool overlapped = !(style & (WS_CHILD | WS_POPUP));
  if (overlapped && x == CW_USEDEFAULT) {
    // Each default position goes 26 pixels further right and down, the height of a frame and a
    // caption, and starts over after eight windows: 0, 26, up to 182, then 0.
    int k = s.cascade++ % 8;
    x = 26 * k, y = 26 * k;
  } else if (x == CW_USEDEFAULT) {
    x = y = 0;
  }
  if (cx == CW_USEDEFAULT) {
    if (overlapped) cx = scr.width * 3 / 4, cy = scr.height * 3 / 4;
    else cx = cy = 0;
  }
  w->rect = placed_rect(x, y, cx, cy);
  if (style & WS_CHILD) {
    w->parent = parent;
    // For a child the menu argument is its control id. For other windows it is a menu handle, and
    // a value that names no menu is ignored.
    w->id = LONG_PTR(H(menu));
  } else {
    // The owner is the top-level window around the given parent, so a child control given as
    // parent still leads to a top-level owner.
    w->owner = parent ? W(handle_of(top_level_of(window_of(parent)))) : nullptr;
    if (find_as<Menu>(menu, Kind::menu)) w->menu = H(menu);
  }
  if (style & WS_VSCROLL) w->vscroll.shown = true;
  if (style & WS_HSCROLL) w->hscroll.shown = true;
  uintptr_t hh = add_object(w);
  if (!hh) return nullptr;
  HWND h = W(hh);
  // A new child goes in front of its siblings, since the list runs front first.
  if (w->parent) window_of(w->parent)->children.insert(window_of(w->parent)->children.begin(), h);
  else {
    place_top(h, true);
    resize_surface(w);
  }
  if (overlapped || (style & WS_THICKFRAME)) {
    MINMAXINFO mmi{};
    mmi.ptMaxSize = {scr.width + 2 * kFrame, scr.height + 2 * kFrame};
    mmi.ptMaxTrackSize = mmi.ptMaxSize;
    // Sent before WM_NCCREATE, so a window procedure must be ready for a message before its
    // creation messages arrive.
    send(h, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
  }
  std::string title_a;
  std::u16string title_w;
  CREATESTRUCTW cs{param, inst, menu, parent, cy, cx, y, x, LONG(style), nullptr, nullptr, ex};
  CREATESTRUCTA csa{param, inst, menu, parent, cy, cx, y, x, LONG(style), nullptr, nullptr, ex};
  std::u16string cname = cls->name;
  std::string cname_a = narrow(cname);
  if (wide) {
    cs.lpszName = static_cast<const WCHAR*>(title);
    cs.lpszClass = cname.c_str();
  } else {
    csa.lpszName = static_cast<const char*>(title);
    csa.lpszClass = cname_a.c_str();
  }
  LPARAM cp = wide ? LPARAM(&cs) : LPARAM(&csa);
  // A handler may already have destroyed the window, in which case there is nothing left to undo.
  auto fail = [&]() -> HWND {
    if (window_of(h)) DestroyWindow(h);
    return nullptr;
  };
  // Zero from WM_NCCREATE or -1 from WM_CREATE cancels the creation. The window is then destroyed
  // with the usual messages.
  if (!send(h, WM_NCCREATE, 0, cp)) return fail();
  if (!window_of(h)) return nullptr;
  RECT calc = w->rect;
  send(h, WM_NCCALCSIZE, FALSE, LPARAM(&calc));
  if (send(h, WM_CREATE, 0, cp) == -1) return fail();
  if (!window_of(h)) return nullptr;
  if (w->parent && !(ex & 0x4)) send(w->parent, WM_PARENTNOTIFY, MAKELPARAM(WM_CREATE, int(w->id)), LPARAM(hh));
  if (!window_of(h)) return nullptr;
  draw_frame(w);
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return h;
}

// Shared by the four register calls. A caller's structure of the wrong size, an empty name or a
// missing procedure is refused, and so is a name already registered in another case. Built-in
// names are not in this map, so a program may register its own class under one of them.
ATOM register_class(UINT size, UINT style, WNDPROC proc, int cls_extra, int wnd_extra, HINSTANCE inst, HICON icon,
                    HCURSOR cursor, HBRUSH bg, const std::u16string& name, HICON small, bool wide) {
  State& s = st();
  if (size != (wide ? sizeof(WNDCLASSEXW) : sizeof(WNDCLASSEXA)) || name.empty() || !proc) {
    set_error(87);  // ERROR_INVALID_PARAMETER
    return 0;
  }
  std::u16string key = fold(name);
  if (s.classes.count(key)) {
    set_error(1410);  // ERROR_CLASS_ALREADY_EXISTS
    return 0;
  }
  WindowClass* c = new (std::nothrow) WindowClass;
  if (!c) return 0;
  c->name = name;
  c->style = style;
  c->proc = proc;
  c->cls_extra = std::max(0, cls_extra);
  c->wnd_extra = std::max(0, wnd_extra);
  c->instance = inst;
  c->unicode = wide;
  c->icon = icon, c->cursor = cursor, c->background = bg, c->icon_small = small;
  try {
    c->extra.assign(size_t(c->cls_extra), 0);
  } catch (const std::bad_alloc&) {
    delete c;
    return 0;
  }
  uintptr_t h = add_object(c);
  if (!h) return 0;
  ATOM atom = s.next_atom++;
  // Both maps get the same handle; unregister_class clears both again.
  s.classes[key] = h;
  s.atoms[atom] = h;
  return atom;
}

BOOL unregister_class(const std::u16string& name, uintptr_t atom) {
  State& s = st();
  uintptr_t h = 0;
  std::u16string key;
  if (atom) {
    auto it = s.atoms.find(ATOM(atom));
    if (it == s.atoms.end()) return FALSE;
    h = it->second;
  } else {
    auto it = s.classes.find(fold(name));
    if (it == s.classes.end()) return FALSE;
    h = it->second;
  }
  // A class with windows stays.
  for (HWND t : s.tops) {
    Window* w = window_of(t);
    if (w && w->cls == h) {
      set_error(1412);  // ERROR_CLASS_HAS_WINDOWS
      return FALSE;
    }
  }
  WindowClass* c = find_as<WindowClass>(reinterpret_cast<void*>(h), Kind::window_class);
  // The atom and the name lead to the same object, so both entries go whichever of the two the
  // caller used.
  if (c) s.classes.erase(fold(c->name));
  for (auto it = s.atoms.begin(); it != s.atoms.end();)
    it = it->second == h ? s.atoms.erase(it) : std::next(it);
  remove_object(h);
  return TRUE;
}

WindowClass* class_of_window(HWND h) {
  Window* w = window_of(h);
  return w ? class_of(w) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- classes

SystemClass::SystemClass(const char16_t* name, WNDPROC proc, UINT style, int wnd_extra, const char* cursor,
                         int background) {
  // Runs while static objects are constructed, so it only notes the description; the class object
  // itself is built when a window or a query first needs it.
  system_class_list().push_back(SystemClassInfo{name, proc, style, wnd_extra, cursor, background});
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || is_atom(wc->lpszClassName)) return 0;
  // The older structure has neither a size nor a small icon, so the expected size is filled in and
  // the small icon is null.
  return register_class(sizeof(WNDCLASSEXA), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                        wc->hIcon, wc->hCursor, wc->hbrBackground, widen(wc->lpszClassName), nullptr, false);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || is_atom(wc->lpszClassName)) return 0;
  return register_class(sizeof(WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                        wc->hIcon, wc->hCursor, wc->hbrBackground, from_wide(wc->lpszClassName), nullptr, true);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || !wc->lpszClassName || is_atom(wc->lpszClassName)) return 0;
  return register_class(wc->cbSize, wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                        wc->hIcon, wc->hCursor, wc->hbrBackground, widen(wc->lpszClassName), wc->hIconSm, false);
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || !wc->lpszClassName || is_atom(wc->lpszClassName)) return 0;
  return register_class(wc->cbSize, wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                        wc->hIcon, wc->hCursor, wc->hbrBackground, from_wide(wc->lpszClassName), wc->hIconSm, true);
}

BOOL UnregisterClassA(const char* name, HINSTANCE) {
  if (!name) return FALSE;
  return is_atom(name) ? unregister_class(u"", H(name)) : unregister_class(widen(name), 0);
}

BOOL UnregisterClassW(const WCHAR* name, HINSTANCE) {
  if (!name) return FALSE;
  return is_atom(name) ? unregister_class(u"", H(name)) : unregister_class(from_wide(name), 0);
}

namespace {
WindowClass* class_by_name(const std::u16string& name) {
  auto it = st().classes.find(fold(name));
  return it == st().classes.end() ? nullptr
                                  : find_as<WindowClass>(reinterpret_cast<void*>(it->second), Kind::window_class);
}
}  // namespace

BOOL GetClassInfoExA(HINSTANCE inst, const char* name, WNDCLASSEXA* wc) {
  // Without an instance only the built-in classes are asked for.
  if (!name || !wc || is_atom(name)) return FALSE;
  // With an instance only classes the program registered are searched. The name returned is the
  // caller's own pointer, not a copy.
  WindowClass* c = inst ? class_by_name(widen(name))
                        : find_as<WindowClass>(reinterpret_cast<void*>(system_class(widen(name))), Kind::window_class);
  if (!c) return FALSE;
  *wc = WNDCLASSEXA{sizeof(WNDCLASSEXA), c->style, c->proc, c->cls_extra, c->wnd_extra, c->instance, c->icon, c->cursor,
                    c->background, nullptr, name, c->icon_small};
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE inst, const WCHAR* name, WNDCLASSEXW* wc) {
  if (!name || !wc || is_atom(name)) return FALSE;
  WindowClass* c = inst ? class_by_name(from_wide(name))
                        : find_as<WindowClass>(reinterpret_cast<void*>(system_class(from_wide(name))),
                                               Kind::window_class);
  if (!c) return FALSE;
  *wc = WNDCLASSEXW{sizeof(WNDCLASSEXW), c->style, c->proc, c->cls_extra, c->wnd_extra, c->instance, c->icon, c->cursor,
                    c->background, nullptr, name, c->icon_small};
  return TRUE;
}

// Negative indexes name fields; the others are byte offsets into the extra bytes of the class. The
// whole value must fit: with 12 extra bytes and 8-byte values, 4 is the last valid offset. The
// copy through memcpy allows unaligned offsets.
ULONG_PTR GetClassLongPtrW(HWND w, int index) {
  WindowClass* c = class_of_window(w);
  if (!c) return 0;
  switch (index) {
    case GCLP_HICON: return H(c->icon);
    case GCLP_HICONSM: return H(c->icon_small);
    case GCLP_HCURSOR: return H(c->cursor);
    case GCLP_HBRBACKGROUND: return H(c->background);
    case -26: return c->style;  // GCL_STYLE
    case -24: return H(reinterpret_cast<void*>(c->proc));  // GCLP_WNDPROC
    default:
      if (index >= 0 && size_t(index) + sizeof(ULONG_PTR) <= c->extra.size()) {
        ULONG_PTR v;
        std::memcpy(&v, c->extra.data() + index, sizeof v);
        return v;
      }
      return 0;
  }
}

// Returns the former value. Cursor, brush and style are read from the class at each use, so
// existing windows feel the change; the procedure was copied into each window at creation, so a
// new one reaches only later windows.
ULONG_PTR SetClassLongPtrW(HWND w, int index, LONG_PTR value) {
  WindowClass* c = class_of_window(w);
  if (!c) return 0;
  ULONG_PTR old = GetClassLongPtrW(w, index);
  switch (index) {
    case GCLP_HICON: c->icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c->icon_small = reinterpret_cast<HICON>(value); break;
    case GCLP_HCURSOR: c->cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HBRBACKGROUND: c->background = reinterpret_cast<HBRUSH>(value); break;
    case -26: c->style = UINT(value); break;
    case -24: c->proc = reinterpret_cast<WNDPROC>(value); break;
    default:
      if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= c->extra.size()) {
        std::memcpy(c->extra.data() + index, &value, sizeof value);
        break;
      }
      return 0;
  }
  return old;
}

ULONG_PTR GetClassLongPtrA(HWND w, int index) { return GetClassLongPtrW(w, index); }
ULONG_PTR SetClassLongPtrA(HWND w, int index, LONG_PTR value) { return SetClassLongPtrW(w, index, value); }
DWORD GetClassLongA(HWND w, int index) { return DWORD(GetClassLongPtrW(w, index)); }
DWORD SetClassLongA(HWND w, int index, LONG value) {
  // Handles of the soft host fit 32 bits; a 32-bit value is one of them.
  return DWORD(SetClassLongPtrW(w, index, LONG_PTR(DWORD(value))));
}

// ---------------------------------------------------------------- windows

HWND CreateWindowExA(DWORD ex, const char* cls, const char* title, DWORD style, int x, int y, int cx, int cy,
                     HWND parent, HMENU menu, HINSTANCE inst, void* param) {
  // Null would pass for an atom, so it is turned away before the name is examined.
  if (!cls) return nullptr;
  return create_window(ex, is_atom(cls) ? u"" : widen(cls), is_atom(cls) ? H(cls) : 0, title, false, style, x, y, cx,
                       cy, parent, menu, inst, param);
}

HWND CreateWindowExW(DWORD ex, const WCHAR* cls, const WCHAR* title, DWORD style, int x, int y, int cx, int cy,
                     HWND parent, HMENU menu, HINSTANCE inst, void* param) {
  if (!cls) return nullptr;
  return create_window(ex, is_atom(cls) ? u"" : from_wide(cls), is_atom(cls) ? H(cls) : 0, title, true, style, x, y,
                       cx, cy, parent, menu, inst, param);
}

// Order: owned windows, notice to the parent, hiding, release of capture, activation and focus,
// then WM_DESTROY, WM_NCDESTROY and removal. Activation moves on while the window still exists, so
// its handlers can run.
BOOL DestroyWindow(HWND h) {
  WindowChange change(h);
  Window* w = window_of(h);
  if (!w) {
    set_error(1400);  // ERROR_INVALID_WINDOW_HANDLE
    return FALSE;
  }
  // A second call from a handler during destruction reports success and leaves the work to the
  // first.
  if (w->destroying) return TRUE;
  State& s = st();
  // Owned windows go first.
  if (!w->parent)
    for (HWND t : std::vector<HWND>(s.tops)) {
      Window* o = window_of(t);
      if (o && o->owner == h && !o->destroying) DestroyWindow(t);
    }
  if (!window_of(h)) return TRUE;
  if (w->parent && !(w->ex_style & 0x4))
    send(w->parent, WM_PARENTNOTIFY, MAKELPARAM(WM_DESTROY, int(w->id)), LPARAM(H(h)));
  if (!window_of(h) || w->destroying) return TRUE;
  if (w->style & WS_VISIBLE) {
    WINDOWPOS pos{h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE};
    send(h, WM_WINDOWPOSCHANGING, 0, LPARAM(&pos));
    w->style &= ~WS_VISIBLE;
    send(h, WM_WINDOWPOSCHANGED, 0, LPARAM(&pos));
  }
  if (!window_of(h)) return TRUE;
  if (s.capture && (s.capture == h || IsChild(h, s.capture))) ReleaseCapture();
  if (s.active == h) activate(next_active(h));
  if (contains_focus(h)) set_focus(nullptr);
  // Two passes: the whole tree gets WM_NCDESTROY while all its handles are still valid, and only
  // then are the windows unlinked and removed.
  std::vector<HWND> order;
  destroy_tree(h, order);
  // WM_NCDESTROY goes to the children before their parents.
  for (HWND d : order) {
    Window* dw = window_of(d);
    if (!dw) continue;
    send(d, WM_NCDESTROY, 0, 0);
  }
  for (HWND d : order) {
    Window* dw = window_of(d);
    if (!dw) continue;
    if (Window* p = window_of(dw->parent)) p->children.erase(std::remove(p->children.begin(), p->children.end(), d), p->children.end());
    else remove_top(d);
    // Handlers may have taken focus, activation or capture again meanwhile; these are now cleared
    // without messages so that no state keeps a dead handle.
    if (s.focus == d) s.focus = nullptr;
    if (s.active == d) s.active = nullptr;
    if (s.capture == d) s.capture = nullptr;
    // The window owns its menus, so the program must not use them after this.
    if (dw->system_menu) DestroyMenu(reinterpret_cast<HMENU>(dw->system_menu));
    if (dw->menu) DestroyMenu(reinterpret_cast<HMENU>(dw->menu));
    purge_messages(d);
    remove_object(H(d));
  }
  return TRUE;
}

BOOL IsWindow(HWND h) { return window_of(h) != nullptr; }
BOOL IsWindowVisible(HWND h) { return window_of(h) && window_visible(window_of(h)); }
BOOL IsWindowEnabled(HWND h) {
  Window* w = window_of(h);
  return w && !(w->style & WS_DISABLED);
}
// True at any depth below the parent, but not for the window itself.
BOOL IsChild(HWND parent, HWND h) {
  Window* w = window_of(h);
  while (w && w->parent) {
    if (w->parent == parent) return TRUE;
    w = window_of(w->parent);
  }
  return FALSE;
}

// The result is the former visibility and not success: showing a hidden window returns FALSE.
BOOL ShowWindow(HWND h, int cmd) {
  WindowChange change(h);
  Window* w = window_of(h);
  if (!w) return FALSE;
  bool was = (w->style & WS_VISIBLE) != 0;
  State& s = st();
  if (cmd == SW_HIDE) {
    if (!was) return FALSE;
    send(h, WM_SHOWWINDOW, FALSE, 0);
    WINDOWPOS pos{h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE};
    send(h, WM_WINDOWPOSCHANGING, 0, LPARAM(&pos));
    w->style &= ~WS_VISIBLE;
    send(h, WM_WINDOWPOSCHANGED, 0, LPARAM(&pos));
    if (s.active == h) activate(next_active(h));
    if (contains_focus(h)) set_focus(nullptr);
    return TRUE;
  }
  Screen& scr = screen();
  if (cmd == SW_SHOWMAXIMIZED && !w->parent) {
    // The frame lies just outside the screen; the caption stays on it.
    int b = border_of(w);
    // With a border of 4 on an 800 by 600 screen the window is placed at (-4, -4) and measures 808
    // by 608.
    SetWindowPos(h, nullptr, -b, -b, scr.width + 2 * b, scr.height + 2 * b, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED) {
    // Minimizing sets a flag and tells the program; the rectangle keeps its value.
    w->minimized = true;
    RECT c = client_in_window(w);
    send(h, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
  } else if (w->minimized && (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL)) {
    w->minimized = false;
    RECT c = client_in_window(w);
    send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
  }
  bool no_activate = cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || cmd == 7 /* SW_SHOWMINNOACTIVE */ || cmd == SW_MINIMIZE;
  // Only top-level, enabled windows are activated, and only by commands that do not rule it out.
  bool activates = !w->parent && !no_activate && !(w->style & WS_DISABLED);
  if (!was) {
    // Shown: activated, frame and background painted, then the new
    // position is told (with the first size and move).
    send(h, WM_SHOWWINDOW, TRUE, 0);
    if (!window_of(h)) return FALSE;
    WINDOWPOS pos{h, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE};
    send(h, WM_WINDOWPOSCHANGING, 0, LPARAM(&pos));
    if (!window_of(h)) return FALSE;
    w->style |= WS_VISIBLE;
    if (activates) activate(h);
    if (!window_of(h)) return FALSE;
    draw_frame(w);
    invalidate(w, nullptr, true);
    send(h, WM_NCPAINT, 1, 0);
    if (window_of(h) && w->erase) {
      HDC dc = GetDC(h);
      // The background is erased at once. If the procedure did so, the request is dropped and the
      // coming paint does not erase again; the update rectangle stays, so WM_PAINT still follows.
      if (send(h, WM_ERASEBKGND, WPARAM(dc), 0)) w->erase = false;
      ReleaseDC(h, dc);
    }
    if (!window_of(h)) return FALSE;
    // The flags say no move and no size, yet on the first showing the default procedure answers
    // with WM_SIZE and WM_MOVE, through need_size.
    send(h, WM_WINDOWPOSCHANGED, 0, LPARAM(&pos));
    return FALSE;
  }
  if (activates) activate(h);
  return TRUE;
}

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  WindowChange change(h);
  Window* w = window_of(h);
  if (!w) return FALSE;
  WINDOWPOS pos{h, after, x, y, cx, cy, flags};
  // Fields the caller marked as unused are filled with the present values, so that the handler of
  // WM_WINDOWPOSCHANGING sees a complete rectangle. What it writes into them is what gets applied.
  if (flags & SWP_NOMOVE) pos.x = w->rect.left, pos.y = w->rect.top;
  if (flags & SWP_NOSIZE) pos.cx = w->rect.right - w->rect.left, pos.cy = w->rect.bottom - w->rect.top;
  send(h, WM_WINDOWPOSCHANGING, 0, LPARAM(&pos));
  if (!window_of(h)) return FALSE;
  RECT old = w->rect, old_client = client_in_window(w);
  if (!(pos.flags & SWP_NOMOVE) || !(pos.flags & SWP_NOSIZE))
    w->rect = placed_rect(pos.x, pos.y, pos.cx, pos.cy);
  bool moved = old.left != w->rect.left || old.top != w->rect.top;
  bool sized = (old.right - old.left) != (w->rect.right - w->rect.left) || (old.bottom - old.top) != (w->rect.bottom - w->rect.top);
  if (!(pos.flags & SWP_NOZORDER) && !w->parent) {
    // The topmost bit must change first, since place_top reads it to choose the group.
    if (after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST) w->ex_style &= ~WS_EX_TOPMOST;
    place_top(h, after != HWND_BOTTOM);
  }
  if (sized) {
    resize_surface(w);
    RECT nc = client_in_window(w);
    WindowClass* c = class_of(w);
    // The redraw styles count only if the client size changed in their direction.
    bool hredraw = c && (c->style & CS_HREDRAW) && (nc.right - nc.left) != (old_client.right - old_client.left);
    bool vredraw = c && (c->style & CS_VREDRAW) && (nc.bottom - nc.top) != (old_client.bottom - old_client.top);
    if (hredraw || vredraw) {
      invalidate(w, nullptr, true);
    } else {
      // Only the uncovered strips need painting.
      RECT right{old_client.right - old_client.left, 0, nc.right - nc.left, nc.bottom - nc.top};
      RECT bottom{0, old_client.bottom - old_client.top, nc.right - nc.left, nc.bottom - nc.top};
      invalidate(w, &right, true);
      invalidate(w, &bottom, true);
    }
    draw_frame(w);
  }
  if (pos.flags & SWP_SHOWWINDOW) ShowWindow(h, SW_SHOWNA);
  if (pos.flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
  if (!window_of(h)) return TRUE;
  // The flags now report what happened rather than what was asked, so the default procedure sends
  // WM_SIZE and WM_MOVE only for real changes.
  if (!moved) pos.flags |= SWP_NOMOVE;
  if (!sized) pos.flags |= SWP_NOSIZE;
  send(h, WM_WINDOWPOSCHANGED, 0, LPARAM(&pos));
  return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint) {
  BOOL r = SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
  if (r && repaint)
    if (Window* w = window_of(h)) invalidate(w, nullptr, true);
  return r;
}

BOOL GetClientRect(HWND h, RECT* r) {
  Window* w = window_of(h);
  if (!w || !r) return FALSE;
  RECT c = client_in_window(w);
  *r = {0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL GetWindowRect(HWND h, RECT* r) {
  Window* w = window_of(h);
  if (!w || !r) return FALSE;
  POINT o = window_origin_on_screen(w);
  *r = {o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL ClientToScreen(HWND h, POINT* p) {
  Window* w = window_of(h);
  if (!w || !p) return FALSE;
  POINT o = client_origin_on_screen(w);
  p->x += o.x, p->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND h, POINT* p) {
  Window* w = window_of(h);
  if (!w || !p) return FALSE;
  POINT o = client_origin_on_screen(w);
  p->x -= o.x, p->y -= o.y;
  return TRUE;
}

// The inverse of client_in_window for a window with no scroll bars, which the caller has to add. A
// client area {0, 0, 292, 170} of a resizable overlapped window without menu becomes {-4, -26,
// 296, 174}, which is 300 by 200.
BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD ex) {
  if (!r) return FALSE;
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION;
  RECT nc = nonclient(style & ~(WS_VSCROLL | WS_HSCROLL), ex);
  if (menu && !(style & WS_CHILD)) nc.top += GetSystemMetrics(SM_CYMENU);
  r->left -= nc.left, r->top -= nc.top, r->right += nc.right, r->bottom += nc.bottom;
  return TRUE;
}

// The frontmost visible top-level window holding the point decides, then child_at goes down into
// it. Null means that no window is there.
HWND WindowFromPoint(POINT p) {
  for (HWND t : st().tops) {
    Window* w = window_of(t);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    POINT o = window_origin_on_screen(w);
    if (p.x >= o.x && p.y >= o.y && p.x < o.x + (w->rect.right - w->rect.left) && p.y < o.y + (w->rect.bottom - w->rect.top))
      return child_at(t, p);
  }
  return nullptr;
}

// Text is converted to the form the window's class was registered with, since its procedure reads
// the pointer that way. The local string outlives the send, which returns only after the message
// is handled.
BOOL SetWindowTextW(HWND h, const WCHAR* text) {
  Window* w = window_of(h);
  if (!w) return FALSE;
  std::u16string t = from_wide(text);
  if (unicode_window(w)) return BOOL(send(h, WM_SETTEXT, 0, LPARAM(t.c_str())));
  std::string a = narrow(t);
  return BOOL(send(h, WM_SETTEXT, 0, LPARAM(a.c_str())));
}

BOOL SetWindowTextA(HWND h, const char* text) {
  Window* w = window_of(h);
  if (!w) return FALSE;
  if (!unicode_window(w)) return BOOL(send(h, WM_SETTEXT, 0, LPARAM(text ? text : "")));
  std::u16string t = widen(text);
  return BOOL(send(h, WM_SETTEXT, 0, LPARAM(t.c_str())));
}

// Reads the stored title without sending WM_GETTEXT, so a procedure that answers that message
// itself is not asked. size includes the terminating zero.
int GetWindowTextW(HWND h, WCHAR* text, int size) {
  Window* w = window_of(h);
  if (!w || !text || size <= 0) return 0;
  int n = std::min<int>(int(w->title.size()), size - 1);
  for (int i = 0; i < n; ++i) text[i] = w->title[size_t(i)];
  text[n] = 0;
  return n;
}

int GetWindowTextA(HWND h, char* text, int size) {
  Window* w = window_of(h);
  if (!w || !text || size <= 0) return 0;
  int n = std::min<int>(int(w->title.size()), size - 1);
  for (int i = 0; i < n; ++i) text[i] = narrow_char(w->title[size_t(i)]);
  text[n] = 0;
  return n;
}

// Counts UTF-16 units. The narrow form has one byte for each, so the count serves both calls.
int GetWindowTextLengthA(HWND h) {
  Window* w = window_of(h);
  return w ? int(w->title.size()) : 0;
}
int GetWindowTextLengthW(HWND h) { return GetWindowTextLengthA(h); }

// A child has a parent and a pop-up an owner; an overlapped window answers null even if it has an
// owner.
HWND GetParent(HWND h) {
  Window* w = window_of(h);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetDesktopWindow() { return nullptr; }

// Returns whether the window was disabled before, not success. A window being disabled gives up
// the focus and the capture before it hears WM_ENABLE.
BOOL EnableWindow(HWND h, BOOL enable) {
  Window* w = window_of(h);
  if (!w) return FALSE;
  bool was_disabled = (w->style & WS_DISABLED) != 0;
  if (enable && was_disabled) {
    w->style &= ~WS_DISABLED;
    send(h, WM_ENABLE, TRUE, 0);
  } else if (!enable && !was_disabled) {
    w->style |= WS_DISABLED;
    if (contains_focus(h)) set_focus(nullptr);
    if (st().capture == h) ReleaseCapture();
    send(h, WM_ENABLE, FALSE, 0);
  }
  return was_disabled ? TRUE : FALSE;
}

LONG_PTR GetWindowLongPtrW(HWND h, int index) {
  Window* w = window_of(h);
  if (!w) {
    set_error(1400);
    return 0;
  }
  switch (index) {
    // Goes through the signed 32-bit type, so a style with the top bit set, such as WS_POPUP,
    // comes out negative on 64 bits.
    case GWL_STYLE: return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE: return LONG_PTR(LONG(w->ex_style));
    case GWLP_ID: return w->id;
    case GWLP_USERDATA: return w->user_data;
    case GWLP_WNDPROC: return LONG_PTR(reinterpret_cast<intptr_t>(w->proc));
    case GWLP_HINSTANCE: return LONG_PTR(H(w->instance));
    case GWLP_HWNDPARENT: return LONG_PTR(H(w->parent ? w->parent : w->owner));
    default:
      // The whole value must lie inside the extra bytes; other offsets give 0 and an error code.
      if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      set_error(1413);  // ERROR_INVALID_INDEX
      return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND h, int index, LONG_PTR value) {
  Window* w = window_of(h);
  if (!w) {
    set_error(1400);
    return 0;
  }
  LONG_PTR old = GetWindowLongPtrW(h, index);
  switch (index) {
    // The visible bit cannot be changed here. It belongs to ShowWindow and SetWindowPos, which
    // send the messages that go with it.
    case GWL_STYLE: w->style = (DWORD(value) & ~WS_VISIBLE) | (w->style & WS_VISIBLE); break;
    case GWL_EXSTYLE: w->ex_style = DWORD(value); break;
    case GWLP_ID: w->id = value; break;
    case GWLP_USERDATA: w->user_data = value; break;
    // The new procedure receives the next message; the returned old one is what a replacement
    // passes to CallWindowProc.
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    default:
      if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        break;
      }
      set_error(1413);
      return 0;
  }
  return old;
}

LONG_PTR GetWindowLongPtrA(HWND h, int index) { return GetWindowLongPtrW(h, index); }
LONG_PTR SetWindowLongPtrA(HWND h, int index, LONG_PTR value) { return SetWindowLongPtrW(h, index, value); }

LONG GetWindowLongA(HWND h, int index) {
  Window* w = window_of(h);
  // Offsets in the extra bytes are read as 4 bytes, so two 32-bit values side by side stay apart,
  // and the last 4 bytes can be reached where a pointer-sized read would run over the end.
  if (w && index >= 0 && size_t(index) + 4 <= w->extra.size()) {
    LONG v;
    std::memcpy(&v, w->extra.data() + index, 4);
    return v;
  }
  // A window procedure does not fit 32 bits here, as on 64-bit Windows.
  if (index == GWLP_WNDPROC && sizeof(void*) > 4) {
    set_error(1413);
    return 0;
  }
  return LONG(GetWindowLongPtrW(h, index));
}

LONG SetWindowLongA(HWND h, int index, LONG value) {
  Window* w = window_of(h);
  // Writes just 4 bytes, which leaves a neighbouring value alone.
  if (w && index >= 0 && size_t(index) + 4 <= w->extra.size()) {
    LONG old;
    std::memcpy(&old, w->extra.data() + index, 4);
    std::memcpy(w->extra.data() + index, &value, 4);
    return old;
  }
  if (index == GWLP_WNDPROC && sizeof(void*) > 4) {
    set_error(1413);
    return 0;
  }
  return LONG(SetWindowLongPtrW(h, index, value));
}

int GetDlgCtrlID(HWND h) {
  Window* w = window_of(h);
  return w && (w->style & WS_CHILD) ? int(w->id) : 0;
}

// Looks at direct children only; with equal ids the front one is found.
HWND GetDlgItem(HWND parent, int id) {
  Window* p = window_of(parent);
  if (!p) return nullptr;
  for (HWND c : p->children)
    if (Window* w = window_of(c); w && w->id == id) return c;
  return nullptr;
}

// Activation comes first, and its default handling may put the focus on the top-level window;
// set_focus then moves it on to h. The result is the focus from before all this.
HWND SetFocus(HWND h) {
  State& s = st();
  HWND old = s.focus;
  if (h) {
    Window* w = window_of(h);
    if (!w) return nullptr;
    Window* top = top_level_of(w);
    HWND top_h = W(handle_of(top));
    if (s.active != top_h) activate(top_h);
  }
  set_focus(h);
  return old;
}

HWND GetFocus() { return st().focus; }

HWND SetCapture(HWND h) {
  State& s = st();
  HWND old = s.capture;
  // A handle that names no window leaves the capture where it is.
  if (!window_of(h)) return old;
  if (old && old != h && window_of(old)) send(old, WM_CAPTURECHANGED, 0, LPARAM(H(h)));
  s.capture = h;
  return old;
}

HWND GetCapture() { return st().capture; }

BOOL ReleaseCapture() {
  State& s = st();
  HWND old = s.capture;
  // Cleared before the message, so a handler that asks for the capture finds none, and one that
  // takes it again keeps it.
  s.capture = nullptr;
  if (old && window_of(old)) send(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

BOOL SetForegroundWindow(HWND h) {
  Window* w = window_of(h);
  if (!w) return FALSE;
  activate(W(handle_of(top_level_of(w))));
  return TRUE;
}

HWND GetForegroundWindow() { return st().active; }

HWND SetActiveWindow(HWND h) {
  HWND old = st().active;
  Window* w = window_of(h);
  // Only a top-level window can be made active; a child is refused.
  if (!w || w->parent) return nullptr;
  activate(h);
  return old;
}

HWND GetActiveWindow() { return st().active; }

BOOL BringWindowToTop(HWND h) {
  Window* w = window_of(h);
  if (!w) return FALSE;
  if (w->parent) return TRUE;
  activate(h);
  return TRUE;
}

// ---------------------------------------------------------------- scroll bars

// The bars' operations are in ctl_scrollbar.cpp; showing one changes the client area.
void soft::detail::show_window_bar(HWND h, int bar, bool show) {
  Window* w = window_of(h);
  if (!w) return;
  // Any bar value other than horizontal or vertical stands for both.
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL | WS_VSCROLL;
  DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  if (style == w->style) return;
  RECT before = client_in_window(w);
  w->style = style;
  RECT after = client_in_window(w);
  draw_frame(w);
  // If the client area did not change, as in a window already too small for one, there is no
  // repaint and no WM_SIZE.
  if (after.right - after.left != before.right - before.left || after.bottom - after.top != before.bottom - before.top) {
    invalidate(w, nullptr, true);
    send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.right - after.left, after.bottom - after.top));
  }
}

// ---------------------------------------------------------------- messages

BOOL PeekMessageW(MSG* msg, HWND w, UINT lo, UINT hi, UINT remove) {
  if (!msg) return FALSE;
  // Returns at once in each case; a script does not advance through this call.
  return peek(msg, w, lo, hi, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}
BOOL PeekMessageA(MSG* msg, HWND w, UINT lo, UINT hi, UINT remove) { return PeekMessageW(msg, w, lo, hi, remove); }

// Returns 0 for WM_QUIT, 1 for other messages and -1 for a null pointer or a dead window, so loops
// should compare with 0 knowing that -1 counts as true.
BOOL GetMessageW(MSG* msg, HWND w, UINT lo, UINT hi) {
  if (!msg) return -1;
  if (w && w != reinterpret_cast<HWND>(intptr_t(-1)) && !window_of(w)) {
    set_error(1400);
    return -1;
  }
  // On a display the wait is the user's; headless, the script or the idle
  // policy ends it.
  while (!peek(msg, w, lo, hi, true)) {
    // On a display with no script left, this blocks until something arrives. Otherwise idle
    // supplies the next script step, a WM_CLOSE or a quit, so a headless loop does not hang.
    if (presenting() && st().script.empty()) present_wait(-1);
    else idle();
  }
  return msg->message == WM_QUIT ? FALSE : TRUE;
}
BOOL GetMessageA(MSG* msg, HWND w, UINT lo, UINT hi) { return GetMessageW(msg, w, lo, hi); }

BOOL PostMessageW(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // A null window is allowed and posts to the thread; such a message is matched by a null or -1
  // filter.
  if (w && !window_of(w)) {
    set_error(1400);
    return FALSE;
  }
  try {
    st().posted.push_back(MSG{w, m, wp, lp, now_ms(), screen().cursor});
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}
BOOL PostMessageA(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PostMessageW(w, m, wp, lp); }

LRESULT SendMessageW(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (!window_of(w)) {
    set_error(1400);
    return 0;
  }
  return send(w, m, wp, lp);
}
LRESULT SendMessageA(HWND w, UINT m, WPARAM wp, LPARAM lp) { return SendMessageW(w, m, wp, lp); }

LRESULT DispatchMessageW(const MSG* msg) {
  // Messages without a window have no procedure to go to and are dropped here.
  if (!msg || !msg->hwnd) return 0;
  return send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
LRESULT DispatchMessageA(const MSG* msg) { return DispatchMessageW(msg); }

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  unsigned vk = unsigned(msg->wParam);
  int ch = -1;
  State& s = st();
  // Stored as the character plus one: 98 means the key types an a (97), 1 means that it types
  // nothing, and 0 means the display did not say. It is used up here so that it is not applied to
  // a later press.
  if (int known = s.key_chars[vk & 0xFF]) {
    // The display's keyboard layout said what the key types.
    s.key_chars[vk & 0xFF] = 0;
    if (known == 1) return FALSE;
    UINT m = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Pushed to the front so that the character comes right after its key, ahead of messages
    // posted earlier.
    s.posted.push_front(MSG{msg->hwnd, m, WPARAM(known - 1), msg->lParam, msg->time, msg->pt});
    return TRUE;
  }
  // Fallback for keys given without a character. A alone gives 65 + 32 = 97, with Shift 65, with
  // Control 1; the digits follow the US layout, where Shift and 1 give an exclamation mark. Keys
  // outside these groups type nothing.
  if (vk >= 'A' && vk <= 'Z') {
    ch = s.control ? int(vk - 'A' + 1) : s.shift ? int(vk) : int(vk + 32);
  } else if (vk >= '0' && vk <= '9') {
    const char shifted[] = ")!@#$%^&*(";
    ch = s.shift ? shifted[vk - '0'] : int(vk);
  } else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB) {
    ch = int(vk);
  }
  if (ch < 0) return FALSE;
  UINT m = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  st().posted.push_front(MSG{msg->hwnd, m, WPARAM(ch), msg->lParam, msg->time, msg->pt});
  return TRUE;
}

void PostQuitMessage(int code) {
  st().quit = true;
  st().quit_code = code;
}

// Looks without taking anything. Raw events count under the kind of message they will become, so
// the program learns of input before it is converted. The same bits fill both words, as no
// separate record of newly arrived messages is kept.
DWORD GetQueueStatus(UINT flags) {
  present(false);
  State& s = st();
  DWORD bits = 0;
  if (!s.posted.empty() || s.quit) bits |= QS_POSTMESSAGE;
  for (const MSG& m : s.input_messages)
    bits |= (m.message >= WM_KEYDOWN && m.message <= WM_SYSCHAR) ? QS_KEY : m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
  for (const RawInput& r : s.raw)
    bits |= r.type == RawInput::key || r.type == RawInput::character ? QS_KEY : r.type == RawInput::move ? QS_MOUSEMOVE : r.type == RawInput::press ? QS_MOUSEBUTTON : QS_POSTMESSAGE;
  if (paint_candidate(nullptr, s.tops)) bits |= QS_PAINT;
  bits &= flags;
  return (bits << 16) | bits;
}

LRESULT DefWindowProcW(HWND w, UINT m, WPARAM wp, LPARAM lp) { return default_proc(w, m, wp, lp, true); }
LRESULT DefWindowProcA(HWND w, UINT m, WPARAM wp, LPARAM lp) { return default_proc(w, m, wp, lp, false); }

LRESULT CallWindowProcW(WNDPROC proc, HWND w, UINT m, WPARAM wp, LPARAM lp) { return proc ? proc(w, m, wp, lp) : 0; }
LRESULT CallWindowProcA(WNDPROC proc, HWND w, UINT m, WPARAM wp, LPARAM lp) { return proc ? proc(w, m, wp, lp) : 0; }

BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase) {
  if (!h) {
    // A null window invalidates all top-level windows, and through invalidate their visible
    // children.
    for (HWND t : st().tops)
      if (Window* w = window_of(t)) invalidate(w, nullptr, erase != 0);
    return TRUE;
  }
  Window* w = window_of(h);
  if (!w) return FALSE;
  invalidate(w, r, erase != 0);
  return TRUE;
}

BOOL ValidateRect(HWND h, const RECT* r) {
  Window* w = window_of(h);
  if (!w) return FALSE;
  // One rectangle cannot have a piece cut out of it. With {0, 0, 100, 100} pending, validating {0,
  // 0, 50, 100} changes nothing; only a rectangle that covers it all clears the update.
  if (!r || (r->left <= w->update_rect.left && r->top <= w->update_rect.top && r->right >= w->update_rect.right &&
             r->bottom >= w->update_rect.bottom)) {
    w->update = false;
    w->erase = false;
  }
  return TRUE;
}

BOOL UpdateWindow(HWND h) {
  Window* w = window_of(h);
  if (!w) return FALSE;
  // Sent straight to the procedure, past the queue, so the painting is done when this returns.
  if (w->update && window_visible(w)) send(h, WM_PAINT, 0, 0);
  // Painting may have destroyed the window or changed its children, hence the new lookup and the
  // copied list.
  if (Window* again = window_of(h))
    for (HWND c : std::vector<HWND>(again->children)) UpdateWindow(c);
  return TRUE;
}

BOOL GetUpdateRect(HWND h, RECT* r, BOOL) {
  Window* w = window_of(h);
  if (!w) return FALSE;
  if (r) *r = w->update ? w->update_rect : RECT{0, 0, 0, 0};
  return w->update ? TRUE : FALSE;
}

HDC BeginPaint(HWND h, PAINTSTRUCT* ps) {
  Window* w = window_of(h);
  if (!w || !ps) return nullptr;
  // A child's frame lies on its parent's pixels, which the parent may have
  // painted over.
  if (w->parent && window_visible(w)) send(h, WM_NCPAINT, 1, 0);
  if (!window_of(h)) return nullptr;
  HDC dc = GetDC(h);
  Dc* d = find_as<Dc>(dc, Kind::dc);
  if (!d) return nullptr;
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  RECT update = w->update ? w->update_rect : RECT{0, 0, 0, 0};
  bool erase = w->erase;
  // Cleared before the erase message goes out, so whatever a handler invalidates from here on
  // counts as new and brings another WM_PAINT.
  w->update = false;
  w->erase = false;
  d->painting = true;
  // Drawing is limited to the update rectangle; a paint with nothing pending has an empty one.
  d->paint_clip = update;
  ps->rcPaint = update;
  ps->fErase = TRUE;
  // fErase tells the program whether erasing is still its job: it stays TRUE when the procedure
  // answered WM_ERASEBKGND with 0.
  if (erase && update.right > update.left) ps->fErase = send(h, WM_ERASEBKGND, WPARAM(dc), 0) ? FALSE : TRUE;
  else if (!erase) ps->fErase = FALSE;
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  ReleaseDC(nullptr, ps->hdc);
  return TRUE;
}

// ---------------------------------------------------------------- cursors and icons

namespace {
// The position of an id in these tables fixes its handle, so reordering changes the handles.
const int kCursorIds[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
const int kIconIds[] = {32512, 32513, 32514, 32515, 32516, 32517, 32518};

// The object is made on first use under a handle worked out from the table: cursor 32514 is at
// index 2 and gets 0x800 + 8 = 0x808. Asking again gives the same handle. An id not in the table
// gives null.
HICON system_image(Kind k, int id) {
  const int* ids = k == Kind::cursor ? kCursorIds : kIconIds;
  size_t n = k == Kind::cursor ? std::size(kCursorIds) : std::size(kIconIds);
  uintptr_t base = k == Kind::cursor ? kSystemCursorBase : kSystemIconBase;
  for (size_t i = 0; i < n; ++i) {
    if (ids[i] != id) continue;
    uintptr_t h = base + 4 * i;
    if (!find(h)) {
      Icon* ic = new Icon(k);
      ic->system = true;
      ic->id = id;
      ic->width = ic->height = 32;
      add_stock(h, ic);
    }
    return reinterpret_cast<HICON>(h);
  }
  return nullptr;
}

// Put together byte by byte, so neither alignment nor the byte order of the host matters.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// An icon or cursor file: the entry that suits the size best, decoded when
// it is a bitmap (an image in PNG form is kept by its size only).
Icon* load_icon_file(const std::vector<uint8_t>& f, Kind k, int cx, int cy) {
  if (f.size() < 6 || le16(&f[0]) != 0) return nullptr;
  unsigned type = le16(&f[2]), count = le16(&f[4]);
  // A 6-byte header is followed by 16 bytes for each entry; the whole directory must be present
  // before any entry is read.
  if ((type != 1 && type != 2) || count == 0 || f.size() < 6 + size_t(count) * 16) return nullptr;
  int best = -1;
  long best_score = 0;
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* e = &f[6 + i * 16];
    // A size byte of 0 stands for 256, which does not fit into a byte.
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    uint32_t size = le32(e + 8), off = le32(e + 12);
    // The offset is checked first, so the subtraction cannot wrap and the sum of the two is not
    // needed.
    if (off > f.size() || size > f.size() - off || size < 8) continue;
    // In a cursor file these bytes hold part of the hot spot, so depth counts only for icons.
    int bpp = type == 1 ? le16(e + 6) : 0;
    // Distance from the wanted size outweighs depth. For 32 by 32, a 4-bit image of that size
    // scores 4, a 32-bit one scores 32, and a 48 by 48 one of 32 bits scores -3200 + 32 = -3168.
    // With no size wanted, the first usable entry stays.
    long score = (cx || cy) ? -(std::labs(long(w - cx)) + std::labs(long(h - cy))) * 100 + bpp : (best < 0 ? 1 : best_score);
    if (best < 0 || score > best_score) best = int(i), best_score = score;
  }
  if (best < 0) return nullptr;
  const uint8_t* e = &f[6 + size_t(best) * 16];
  int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
  const uint8_t* d = &f[le32(e + 12)];
  size_t size = le32(e + 8);
  std::unique_ptr<Icon> icon(new (std::nothrow) Icon(k));
  if (!icon) return nullptr;
  icon->width = cx ? cx : w;
  icon->height = cy ? cy : h;
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  if (size >= 8 && std::memcmp(d, png, 8) == 0) return icon.release();
  if (size < 40) return nullptr;
  uint32_t hs = le32(d);
  int bw = int(le32(d + 4)), bh2 = int(le32(d + 8)), bpp = le16(d + 14);
  // The height in the header counts the image and its mask together, hence twice 256 as the limit.
  // These bounds also keep the size sums below small.
  if (hs < 40 || hs > size || bw <= 0 || bw > 256 || bh2 <= 0 || bh2 > 512) return nullptr;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
  int bh = bh2 / 2;
  // A colour count of 0 means the full table for the depth, 16 entries at 4 bits, and larger
  // counts are held to that.
  size_t colours = bpp <= 8 ? (le32(d + 32) ? std::min<size_t>(le32(d + 32), size_t(1) << bpp) : size_t(1) << bpp) : 0;
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, which take 8 words or 32 bytes.
  size_t xor_stride = ((size_t(bw) * bpp + 31) / 32) * 4, and_stride = ((size_t(bw) + 31) / 32) * 4;
  size_t need = hs + colours * 4 + xor_stride * bh + and_stride * bh;
  // Header, table, image and mask must all lie inside the entry, which covers the pointer
  // arithmetic that follows.
  if (need > size) return nullptr;
  const uint8_t* table = d + hs;
  const uint8_t* xr = table + colours * 4;
  const uint8_t* an = xr + xor_stride * bh;
  try {
    icon->argb.assign(size_t(bw) * bh, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (int y = 0; y < bh; ++y) {
    // Rows are stored bottom up, so the last one in the file is the top one.
    const uint8_t* row = xr + xor_stride * size_t(bh - 1 - y);
    const uint8_t* mrow = an + and_stride * size_t(bh - 1 - y);
    for (int x = 0; x < bw; ++x) {
      uint32_t c = 0, a = 255;
      if (bpp <= 8) {
        // The leftmost pixel is in the high half of a byte at 4 bits and in the top bit at 1 bit.
        // An index past the table gives black.
        unsigned idx = bpp == 8 ? row[x] : bpp == 4 ? ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4) : (row[x / 8] >> (7 - x % 8)) & 1;
        if (idx < colours) c = uint32_t(table[idx * 4]) | uint32_t(table[idx * 4 + 1]) << 8 | uint32_t(table[idx * 4 + 2]) << 16;
      } else {
        const uint8_t* p = row + size_t(x) * (bpp / 8);
        c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        if (bpp == 32) a = p[3];
      }
      // Only 32-bit images carry their own alpha; for the others a set mask bit makes the pixel
      // transparent.
      if (bpp != 32 && ((mrow[x / 8] >> (7 - x % 8)) & 1)) a = 0;
      icon->argb[size_t(y) * bw + x] = c | (a << 24);
    }
  }
  icon->width = cx ? cx : bw;
  icon->height = cy ? cy : bh;
  return icon.release();
}

HANDLE load_image(const std::string& path, const void* name, HINSTANCE inst, UINT type, int cx, int cy, UINT flags) {
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) return nullptr;
  Kind k = type == IMAGE_ICON ? Kind::icon : Kind::cursor;
  // Without the file flag only built-in images can be had, by number and with no instance.
  if (!(flags & LR_LOADFROMFILE)) {
    if (!inst && is_atom(name)) return system_image(k, int(H(name)));
    return nullptr;
  }
  if ((cx == 0 || cy == 0) && (flags & LR_DEFAULTSIZE)) {
    if (cx == 0) cx = GetSystemMetrics(k == Kind::icon ? SM_CXICON : SM_CXCURSOR);
    if (cy == 0) cy = GetSystemMetrics(k == Kind::icon ? SM_CYICON : SM_CYCURSOR);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    set_error(2);  // ERROR_FILE_NOT_FOUND
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  try {
    in.seekg(0, std::ios::end);
    std::streamoff n = in.tellg();
    // Files above 16 MB (2^24 bytes) are turned away before any memory is taken.
    if (n < 0 || n > (1 << 24)) return nullptr;
    in.seekg(0);
    bytes.resize(size_t(n));
    in.read(reinterpret_cast<char*>(bytes.data()), n);
  } catch (const std::exception&) {
    return nullptr;
  }
  // 0 means any size, and negative sizes are treated the same way.
  Icon* ic = load_icon_file(bytes, k, std::max(0, cx), std::max(0, cy));
  if (!ic) return nullptr;
  return reinterpret_cast<HANDLE>(add_object(ic));
}
}  // namespace

SHORT GetKeyState(int vk) {
  uint8_t k = st().keys[vk & 0xFF];
  // Down is the top bit, so the result is negative while the key is held; the lowest bit is the
  // toggle state. It reflects the input converted so far, not events still in raw.
  return SHORT((k & 0x80 ? 0x8000 : 0) | (k & 1));
}

HCURSOR LoadCursorA(HINSTANCE inst, const char* name) {
  if (inst || !is_atom(name)) return nullptr;
  return system_image(Kind::cursor, int(H(name)));
}
HCURSOR LoadCursorW(HINSTANCE inst, const WCHAR* name) {
  if (inst || !is_atom(name)) return nullptr;
  return system_image(Kind::cursor, int(H(name)));
}
HICON LoadIconA(HINSTANCE inst, const char* name) {
  if (inst || !is_atom(name)) return nullptr;
  return system_image(Kind::icon, int(H(name)));
}

HCURSOR SetCursor(HCURSOR c) {
  HCURSOR old = st().cursor;
  st().cursor = c;
  return old;
}
HCURSOR GetCursor() { return st().cursor; }

BOOL GetCursorPos(POINT* p) {
  if (!p) return FALSE;
  *p = screen().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  Screen& s = screen();
  // The system follows a moved cursor with a mouse move.
  RawInput in{RawInput::move};
  in.x = std::clamp(x, 0, s.width - 1), in.y = std::clamp(y, 0, s.height - 1);
  // The position changes at once, while the mouse message comes later, when the queued move is
  // converted.
  s.cursor = {in.x, in.y};
  st().raw.push_back(in);
  return TRUE;
}

// Returns the new count, which starts at 0 and may go below it.
int ShowCursor(BOOL show) { return st().cursor_count += show ? 1 : -1; }

HANDLE LoadImageA(HINSTANCE inst, const char* name, UINT type, int cx, int cy, UINT flags) {
  if (!name) return nullptr;
  // A numeric name is not text and must not be copied into a string, so the path stays empty.
  return load_image(is_atom(name) ? std::string() : std::string(name), name, inst, type, cx, cy, flags);
}

HANDLE LoadImageW(HINSTANCE inst, const WCHAR* name, UINT type, int cx, int cy, UINT flags) {
  if (!name) return nullptr;
  std::string path;
  if (!is_atom(name)) {
    // File names as UTF-8.
    for (const WCHAR* p = name; *p; ++p) {
      char32_t c = *p;
      if (c < 0x80) path.push_back(char(c));
      else if (c < 0x800) path.push_back(char(0xC0 | (c >> 6))), path.push_back(char(0x80 | (c & 63)));
      else path.push_back(char(0xE0 | (c >> 12))), path.push_back(char(0x80 | ((c >> 6) & 63))), path.push_back(char(0x80 | (c & 63)));
    }
  }
  return load_image(path, name, inst, type, cx, cy, flags);
}

BOOL DestroyIcon(HICON h) {
  // Cursors and icons share one type here, so either handle is accepted by both destroy calls.
  Icon* ic = find_as<Icon>(h, Kind::icon);
  if (!ic) ic = find_as<Icon>(h, Kind::cursor);
  if (!ic) return FALSE;
  // Stock images stay alive and the call still reports success, since the same handle is given to
  // everyone who loads them.
  if (!ic->stock) remove_object(H(h));
  return TRUE;
}
BOOL DestroyCursor(HCURSOR h) { return DestroyIcon(h); }

// ---------------------------------------------------------------- metrics and colours

int GetSystemMetrics(int index) {
  Screen& s = screen();
  switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: return s.width;
    case SM_CYSCREEN: return s.height;
    case SM_CYFULLSCREEN: return s.height - kCaption;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return kScroll;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return kFixedFrame;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return kCaption + 2 * kFrame;
    case SM_CXSIZE: case SM_CYSIZE: return kCloseBox;
    case SM_CXFRAME: case SM_CYFRAME: return kFrame;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CXMAXIMIZED: return s.width + 2 * kFrame;
    case SM_CYMAXIMIZED: return s.height + 2 * kFrame;
    case SM_CMOUSEBUTTONS: return 3;
    default: return 0;
  }
}

DWORD GetSysColor(int index) {
  // Indexed by the COLOR_ constants, 0 to 24, so the order is fixed. An index outside the table
  // gives 0, which is black.
  static const COLORREF colours[] = {
      RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
      RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
      RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225)};
  if (index < 0 || index >= int(std::size(colours))) return 0;
  return colours[index];
}

// ---------------------------------------------------------------- process odds and ends

BOOL MessageBeep(UINT) {
  // No sound is made; the count lets a caller tell that a beep was asked for.
  ++st().beeps;
  return TRUE;
}

DWORD GetLastError() { return st().last_error; }
void SetLastError(DWORD code) { st().last_error = code; }
DWORD GetTickCount() { return now_ms(); }
void Sleep(DWORD ms) {
  present(true);  // what was drawn shows while the program sleeps
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace host

// ---------------------------------------------------------------- the test and headless interface

namespace host::soft {

namespace {
// These events enter the raw queue directly and are available at the next peek, unlike script
// steps, which wait until the program has nothing to do.
void raw(const RawInput& r) { st().raw.push_back(r); }
RawInput mouse(RawInput::Type t, int x, int y) {
  RawInput r{t};
  r.x = x, r.y = y;
  return r;
}
}  // namespace

void mouse_move(int x, int y) { raw(mouse(RawInput::move, x, y)); }

void mouse_button(Button b, bool down) {
  RawInput r{RawInput::press};
  POINT p = detail::screen().cursor;
  // Queued moves have not reached the screen's cursor yet, so the newest queued position is used;
  // without this, a click after a move would land where the cursor was before it.
  for (auto it = st().raw.rbegin(); it != st().raw.rend(); ++it)
    if (it->type == RawInput::move || it->type == RawInput::press) {
      p = {it->x, it->y};
      break;
    }
  r.x = p.x, r.y = p.y, r.button = int(b), r.down = down;
  raw(r);
}

void click(int x, int y, Button b) {
  mouse_move(x, y);
  mouse_button(b, true);
  mouse_button(b, false);
}

void drag(int x0, int y0, int x1, int y1, Button b) {
  mouse_move(x0, y0);
  mouse_button(b, true);
  int steps = 4;
  // Four even steps, so the program sees motion and not a jump: from (0, 0) to (100, 40) the moves
  // go to (25, 10), (50, 20), (75, 30) and (100, 40).
  for (int i = 1; i <= steps; ++i) mouse_move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
  mouse_button(b, false);
}

void wheel(int x, int y, int delta) {
  mouse_move(x, y);
  RawInput r = mouse(RawInput::wheel, x, y);
  r.delta = delta;
  raw(r);
}

void display_pointer(void* top, int x, int y, int button, bool down) {
  RawInput r = mouse(button < 0 ? RawInput::move : RawInput::press, x, y);
  // With the window given, convert looks for the target inside it, so a display that stacks the
  // windows differently still has its input reach the right one.
  r.window = reinterpret_cast<uintptr_t>(top);
  r.button = std::clamp(button, 0, 2), r.down = down;
  raw(r);
}

void display_key(unsigned vk, bool down, unsigned character) {
  RawInput r{vk ? RawInput::key : RawInput::character};
  // Without a virtual key there is only a character to deliver, so a release or a zero character
  // means nothing here.
  if (!vk && (!down || !character)) return;
  r.vk = vk ? vk : character, r.down = down;
  // Here 0 says that the key types nothing, which stops TranslateMessage from falling back to its
  // own table.
  if (vk && down) r.typed = int(character & 0xFFFF);
  raw(r);
}

void key(unsigned vk, bool down) {
  RawInput r{RawInput::key};
  // typed stays at -1, so TranslateMessage works the character out from its built-in layout.
  r.vk = vk, r.down = down;
  raw(r);
}

void press_key(unsigned vk) {
  key(vk, true);
  key(vk, false);
}

void press_key_at(int x, int y, unsigned vk) {
  mouse_move(x, y);
  press_key(vk);
}

// Letters, digits, spaces, line ends and tabs become key presses, with Shift around capitals, so
// the program sees key messages and gets the characters through TranslateMessage. Any other byte
// is sent as a bare character. Virtual keys of letters are the capitals: a (97) is pressed as 65.
void type_text(const char* text) {
  for (const char* p = text; p && *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 'a' && c <= 'z') press_key(c - 32);
    else if (c >= 'A' && c <= 'Z') {
      key(VK_SHIFT, true);
      press_key(c);
      key(VK_SHIFT, false);
    } else if ((c >= '0' && c <= '9') || c == ' ') press_key(c);
    else if (c == '\n' || c == '\r') press_key(VK_RETURN);
    else if (c == '\t') press_key(VK_TAB);
    else {
      RawInput r{RawInput::character};
      r.vk = c;
      raw(r);
    }
  }
}

// Posted messages, a pending quit and the state of keys and buttons are kept, so a button still
// held stays held.
void clear_input() {
  st().raw.clear();
  st().script.clear();
  st().input_messages.clear();
}

void script_move(int x, int y) { st().script.push_back(mouse(RawInput::move, x, y)); }

// Three steps taken one at a time, so the program can answer each before the next. Position and
// button are fixed now and do not depend on where the cursor is by then.
void script_click(int x, int y, Button b) {
  st().script.push_back(mouse(RawInput::move, x, y));
  RawInput d = mouse(RawInput::press, x, y);
  d.button = int(b), d.down = true;
  st().script.push_back(d);
  d.down = false;
  st().script.push_back(d);
}

void script_key(unsigned vk) {
  RawInput r{RawInput::key};
  r.vk = vk, r.down = true;
  st().script.push_back(r);
  r.down = false;
  st().script.push_back(r);
}

// The window is looked up only when the step is converted; if it is gone by then, the step does
// nothing.
void script_close(void* window) {
  RawInput r{RawInput::close};
  r.window = reinterpret_cast<uintptr_t>(window);
  st().script.push_back(r);
}

void script_quit(int code) {
  RawInput r{RawInput::quit};
  r.delta = code;
  st().script.push_back(r);
}

// Read when a loop runs dry with no script left: close_windows first asks each window to close,
// while any other policy quits at once.
void set_idle_policy(IdlePolicy p) { st().policy = p; }
IdlePolicy idle_policy() { return st().policy; }
int beep_count() { return st().beeps; }

}  // namespace host::soft
