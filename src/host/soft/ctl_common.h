// What the soft host's standard controls share: the control font, the
// colour request to the parent, 3-D edges, text in its enabled and disabled
// looks, check marks and arrows, and the notifications a control sends. Every
// control draws with these, so that they look alike and as Win32 draws them.
#pragma once

#include <string>

#include "host/soft/internal.h"

namespace host::soft::ctl {

// ---------------------------------------------------------------- font

// The font WM_SETFONT gave the control, or the system font (which WM_GETFONT
// reports as NULL, as on Win32).
HFONT control_font(HWND w);
HFONT font_set_by_caller(HWND w);  // NULL when none was given
void set_control_font(HWND w, HFONT font);
// Drops what this file keeps about a control; call from WM_NCDESTROY.
void forget_control(HWND w);
// WM_SETFONT (invalidates when asked to redraw) and WM_GETFONT. Returns true
// and the answer in *result when the message is one of them.
bool font_message(HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT* result);

// Line height of the control font: tmHeight.
int line_height(HWND w);

// ---------------------------------------------------------------- colours

// DefWindowProc's answer to a WM_CTLCOLOR* request: window text on the window
// colour for edits and list boxes, on the button face for the others.
HBRUSH default_colours(HDC dc, UINT ctlcolor_message);
// Sets the default colours on dc, then asks the parent (WM_CTLCOLOR*, wParam
// the context, lParam the control). A parent that answers 0 or no brush
// gets the defaults.
HBRUSH request_colours(HWND w, HDC dc, UINT ctlcolor_message);

inline COLORREF sys(int index) { return GetSysColor(index); }

inline RECT offset(RECT r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
inline RECT inflate(RECT r, int dx, int dy) { return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy}; }
inline RECT intersect(RECT a, RECT b) {
  RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
         a.bottom < b.bottom ? a.bottom : b.bottom};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}
void fill_solid(HDC dc, const RECT& r, COLORREF c);
void fill_brush(HDC dc, const RECT& r, HBRUSH b);

// ---------------------------------------------------------------- edges

// Two-pixel 3-D edges as Win32 draws them; r is inset by the edge's width.
enum class Edge {
  raised,   // a push button: highlight and light above/left, dark shadow and shadow below/right
  sunken,   // a client edge or check box: shadow and dark shadow above/left, highlight and light below/right
  etched,   // a group box or etched line: shadow then highlight
  pushed,   // a pressed push button: a frame of dark shadow, then shadow
  flat,     // one pixel of shadow
};
void draw_edge(HDC dc, RECT* r, Edge e);
// One-pixel frame of a colour; r is inset by one.
void draw_frame(HDC dc, RECT* r, COLORREF c);

// ---------------------------------------------------------------- text

std::u16string window_text(HWND w);
// Text through DrawTextW with the given format; a disabled text is drawn
// embossed (highlight one pixel down and right, then grey) as Win32 does.
void draw_label(HDC dc, const std::u16string& text, RECT r, UINT format, bool disabled);
SIZE text_size(HDC dc, const std::u16string& text);

// ---------------------------------------------------------------- glyphs

// A check mark filling a box of about 7 x 7 pixels centred in r.
void draw_check_mark(HDC dc, const RECT& r, COLORREF c);
enum class Arrow { up, down, left, right };
// A solid triangle centred in r.
void draw_arrow(HDC dc, const RECT& r, Arrow a, COLORREF c);
// An icon or bitmap (HICON or HBITMAP by is_icon) drawn with its top left at
// (x, y); false when the handle is not one.
bool draw_image(HDC dc, HANDLE image, bool is_icon, int x, int y);
// Size of an icon or a bitmap; {0, 0} when the handle is not one.
SIZE image_size(HANDLE image, bool is_icon);

// ---------------------------------------------------------------- behaviour

// WM_COMMAND(MAKEWPARAM(id, code), control) sent to the parent.
void notify_parent(HWND w, UINT code);
// A control that is hidden, moved or destroyed leaves its parent to repaint
// the place where it was.
void expose_parent(HWND w);
bool is_enabled(HWND w);
// What every control does alike: WM_SETFONT and WM_GETFONT, a repaint on
// WM_ENABLE, the parent repainted when the control is hidden or destroyed,
// this file's record dropped on WM_NCDESTROY. True when the message is
// answered (*result); WM_ENABLE, WM_WINDOWPOSCHANGED, WM_DESTROY and
// WM_NCDESTROY are left to the control too (false).
bool common_message(HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT* result);
bool has_focus(HWND w);

// A painting context for WM_PAINT (or the context in wParam, as
// WM_PRINTCLIENT gives it) with the control font selected.
class PaintContext {
 public:
  PaintContext(HWND w, WPARAM wp);
  ~PaintContext();
  PaintContext(const PaintContext&) = delete;
  PaintContext& operator=(const PaintContext&) = delete;
  HDC dc() const { return dc_; }
  const RECT& client() const { return client_; }

 private:
  HWND w_;
  HDC dc_ = nullptr;
  bool own_ = false;
  PAINTSTRUCT ps_{};
  HGDIOBJ old_font_ = nullptr;
  RECT client_{};
};

}  // namespace host::soft::ctl
