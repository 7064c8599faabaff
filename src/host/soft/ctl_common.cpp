// The drawing and bookkeeping the soft host's standard controls share: the
// font each control was given, the colour request to its parent, edges,
// labels, glyphs and images, and the paint context controls paint through.
#include "host/soft/ctl_common.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace host::soft::ctl {

using namespace soft::detail;

namespace {

// Holds only fonts that were set explicitly. The handles are borrowed: nothing here deletes them.
std::map<HWND, HFONT>& fonts() {
  static std::map<HWND, HFONT> m;
  return m;
}

void hline(HDC dc, int x0, int x1, int y, COLORREF c) { fill_solid(dc, {x0, y, x1, y + 1}, c); }
void vline(HDC dc, int x, int y0, int y1, COLORREF c) { fill_solid(dc, {x, y0, x + 1, y1}, c); }

// Top and left in one colour, bottom and right in another; r shrinks by one.
void frame2(HDC dc, RECT* r, COLORREF top_left, COLORREF bottom_right) {
  // An empty rectangle is neither drawn nor shrunk, so nested frames in a tiny control stop by
  // themselves.
  if (r->right - r->left < 1 || r->bottom - r->top < 1) return;
  hline(dc, r->left, r->right - 1, r->top, top_left);
  vline(dc, r->left, r->top, r->bottom - 1, top_left);
  hline(dc, r->left, r->right, r->bottom - 1, bottom_right);
  vline(dc, r->right - 1, r->top, r->bottom, bottom_right);
  *r = {r->left + 1, r->top + 1, r->right - 1, r->bottom - 1};
}

}  // namespace

// ---------------------------------------------------------------- font

HFONT font_set_by_caller(HWND w) {
  auto it = fonts().find(w);
  // Null means that no font was set, and WM_GETFONT passes that on; control_font is the one that
  // puts a usable font in its place.
  return it == fonts().end() ? nullptr : it->second;
}

// The result can go straight into SelectObject. The fallback is a stock object and needs no
// deleting.
HFONT control_font(HWND w) {
  HFONT f = font_set_by_caller(w);
  return f ? f : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

void set_control_font(HWND w, HFONT font) {
  // A null font drops the entry, which takes the control back to the system font.
  if (font) fonts()[w] = font;
  else fonts().erase(w);
}

// Due when the window goes; otherwise a later window given the same handle value would inherit its
// font.
void forget_control(HWND w) { fonts().erase(w); }

// Returns true when the message is answered in full, with the answer in result. For other messages
// result is left untouched.
bool font_message(HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (m == WM_SETFONT) {
    set_control_font(w, reinterpret_cast<HFONT>(wp));
    // The low word of lp is the sender's wish for an immediate redraw.
    if (LOWORD(lp)) InvalidateRect(w, nullptr, TRUE);
    *result = 0;
    return true;
  }
  if (m == WM_GETFONT) {
    *result = LRESULT(reinterpret_cast<uintptr_t>(font_set_by_caller(w)));
    return true;
  }
  return false;
}

// Text height of the control's font, or 16 when there is no DC or no metrics. The old font goes
// back in before the DC is released.
int line_height(HWND w) {
  HDC dc = GetDC(w);
  if (!dc) return 16;
  HGDIOBJ old = SelectObject(dc, control_font(w));
  TEXTMETRICW tm{};
  int h = GetTextMetricsW(dc, &tm) ? int(tm.tmHeight) : 16;
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return h;
}

// ---------------------------------------------------------------- colours

HBRUSH default_colours(HDC dc, UINT msg) {
  // Edits and list boxes stand on the window colour, other controls on the button face.
  bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, sys(COLOR_WINDOWTEXT));
  SetBkColor(dc, sys(window ? COLOR_WINDOW : COLOR_BTNFACE));
  return GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE);
}

HBRUSH request_colours(HWND w, HDC dc, UINT msg) {
  // The defaults go into the DC before the parent is asked, so a parent that sets only one colour,
  // or none, leaves usable values for the rest.
  HBRUSH fallback = default_colours(dc, msg);
  HWND parent = GetParent(w);
  if (!parent) return fallback;
  LRESULT r = SendMessageW(parent, msg, WPARAM(reinterpret_cast<uintptr_t>(dc)), LPARAM(reinterpret_cast<uintptr_t>(w)));
  HBRUSH b = reinterpret_cast<HBRUSH>(uintptr_t(r));
  // An answer of 0 or one that is not a brush yields the default brush; colours the parent has set
  // in the DC remain in force.
  if (!b || GetObjectType(b) != OBJ_BRUSH) return fallback;
  return b;
}

// Makes and deletes a brush on each call. Empty or inverted rectangles draw nothing, so callers
// need not check their arithmetic.
void fill_solid(HDC dc, const RECT& r, COLORREF c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(c);
  if (!b) return;
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// The brush stays the caller's and is not deleted; a null one draws nothing.
void fill_brush(HDC dc, const RECT& r, HBRUSH b) {
  if (r.right <= r.left || r.bottom <= r.top || !b) return;
  FillRect(dc, &r, b);
}

// ---------------------------------------------------------------- edges

void draw_edge(HDC dc, RECT* r, Edge e) {
  // Each style is two one-pixel frames, the outer first, and frame2 shrinks r each time. A box of
  // 100 by 24 therefore comes back as 96 by 20, the space left for the content.
  switch (e) {
    case Edge::raised:
      frame2(dc, r, sys(COLOR_BTNHIGHLIGHT), sys(COLOR_3DDKSHADOW));
      frame2(dc, r, sys(COLOR_3DLIGHT), sys(COLOR_BTNSHADOW));
      return;
    case Edge::sunken:
      frame2(dc, r, sys(COLOR_BTNSHADOW), sys(COLOR_BTNHIGHLIGHT));
      frame2(dc, r, sys(COLOR_3DDKSHADOW), sys(COLOR_3DLIGHT));
      return;
    // The inner frame swaps the colours of the outer one, which reads as a groove.
    case Edge::etched:
      frame2(dc, r, sys(COLOR_BTNSHADOW), sys(COLOR_BTNHIGHLIGHT));
      frame2(dc, r, sys(COLOR_BTNHIGHLIGHT), sys(COLOR_BTNSHADOW));
      return;
    case Edge::pushed:
      frame2(dc, r, sys(COLOR_3DDKSHADOW), sys(COLOR_3DDKSHADOW));
      frame2(dc, r, sys(COLOR_BTNSHADOW), sys(COLOR_BTNSHADOW));
      return;
    case Edge::flat:
      frame2(dc, r, sys(COLOR_BTNSHADOW), sys(COLOR_BTNSHADOW));
      return;
  }
}

// A single frame in one colour; r shrinks by one pixel on each side.
void draw_frame(HDC dc, RECT* r, COLORREF c) { frame2(dc, r, c, c); }

// ---------------------------------------------------------------- text

std::u16string window_text(HWND w) {
  int n = GetWindowTextLengthW(w);
  if (n <= 0) return {};
  std::u16string s(size_t(n) + 1, u'\0');
  int got = GetWindowTextW(w, s.data(), n + 1);
  // The length asked for beforehand may be more than the text copied, so the string is cut to what
  // was really got, which also drops the terminator.
  s.resize(size_t(std::max(0, got)));
  return s;
}

// Disabled text is drawn twice: a light copy one pixel down and right, then the grey text over it,
// which looks engraved. Enabled text takes the colour already set in the DC. The text colour and
// background mode are put back afterwards.
void draw_label(HDC dc, const std::u16string& text, RECT r, UINT format, bool disabled) {
  if (text.empty()) return;
  int mode = SetBkMode(dc, TRANSPARENT);
  if (disabled) {
    COLORREF old = SetTextColor(dc, sys(COLOR_BTNHIGHLIGHT));
    RECT shifted{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    DrawTextW(dc, text.data(), int(text.size()), &shifted, format);
    SetTextColor(dc, sys(COLOR_GRAYTEXT));
    DrawTextW(dc, text.data(), int(text.size()), &r, format);
    SetTextColor(dc, old);
  } else {
    DrawTextW(dc, text.data(), int(text.size()), &r, format);
  }
  SetBkMode(dc, mode);
}

// Empty text has no width but still the height of a line, so a layout built on it does not
// collapse.
SIZE text_size(HDC dc, const std::u16string& text) {
  SIZE s{0, 0};
  if (!text.empty()) GetTextExtentPoint32W(dc, text.data(), int(text.size()), &s);
  else {
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm)) s.cy = tm.tmHeight;
  }
  return s;
}

// ---------------------------------------------------------------- glyphs

void draw_check_mark(HDC dc, const RECT& r, COLORREF c) {
  // The classic mark: a short stroke down and a long one up, three pixels thick.
  int x0 = r.left + (r.right - r.left - 7) / 2, y0 = r.top + (r.bottom - r.top - 7) / 2;
  // Top of each column's three-pixel stroke: down over the first three columns, then up over the
  // other four. The lowest starts at 4, so the mark is 7 high and fits the 7 by 7 box centred
  // above.
  static const int drop[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int i = 0; i < 7; ++i) vline(dc, x0 + i, y0 + drop[i], y0 + drop[i] + 3, c);
}

void draw_arrow(HDC dc, const RECT& r, Arrow a, COLORREF c) {
  int w = r.right - r.left, h = r.bottom - r.top;
  // A quarter of the shorter side plus one: a 16 by 16 button gets 5 rows, which for a down arrow
  // are 9, 7, 5, 3 and 1 pixels wide.
  int n = std::max(1, std::min(w, h) / 4 + 1);  // rows of the triangle
  int cx = r.left + w / 2, cy = r.top + h / 2;
  for (int i = 0; i < n; ++i) {
    // Half-width counted down, for the arrows that start at their broad side; up and left use i
    // and grow from the tip instead.
    int half = n - 1 - i;
    switch (a) {
      case Arrow::down: hline(dc, cx - half, cx + half + 1, cy - n / 2 + i, c); break;
      case Arrow::up: hline(dc, cx - i, cx + i + 1, cy - n / 2 + i, c); break;
      case Arrow::right: vline(dc, cx - n / 2 + i, cy - half, cy + half + 1, c); break;
      case Arrow::left: vline(dc, cx - n / 2 + i, cy - i, cy + i + 1, c); break;
    }
  }
}

// Answers 0 by 0 for a null handle or one that is not an image of the kind asked for. With is_icon
// set, cursors are accepted as well as icons.
SIZE image_size(HANDLE image, bool is_icon) {
  if (!image) return {0, 0};
  if (is_icon) {
    Icon* ic = find_as<Icon>(image, Kind::icon);
    if (!ic) ic = find_as<Icon>(image, Kind::cursor);
    return ic ? SIZE{ic->width, ic->height} : SIZE{0, 0};
  }
  BITMAP bm{};
  if (GetObjectType(image) != OBJ_BITMAP || !GetObjectW(image, sizeof bm, &bm)) return {0, 0};
  return {bm.bmWidth, bm.bmHeight};
}

namespace {

// The stock icons have no pixels of their own: a disc in the colour of their
// kind with a light mark, as the system's pictures are.
void draw_system_icon(HDC dc, const Icon& ic, int x, int y) {
  // Ids without a case below keep this blue disc with a white mark.
  COLORREF disc = RGB(0, 0, 160), mark = RGB(255, 255, 255);
  switch (ic.id) {
    case 32513: disc = RGB(200, 0, 0); break;            // error
    case 32515: disc = RGB(240, 200, 0), mark = 0; break;  // warning
    case 32512: disc = RGB(160, 160, 160); break;        // application
    default: break;
  }
  int w = ic.width, h = ic.height;
  double rx = w / 2.0, ry = h / 2.0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      double dx = (i + 0.5 - rx) / rx, dy = (j + 0.5 - ry) / ry;
      // Tests pixel centres, scaled so that the box runs from -1 to 1. The limit of 0.9 keeps the
      // disc a little inside the box.
      if (dx * dx + dy * dy <= 0.9) SetPixel(dc, x + i, y + j, disc);
    }
  // "i" for information, "!" for the others.
  bool info = ic.id == 32516;
  // In a 32 by 32 icon the "i" has its dot at rows 7 to 10 and its bar at 12 to 23; the "!" has
  // its bar at 8 to 18 and its dot at 21 to 24.
  int bar_top = info ? y + h * 2 / 5 : y + h / 4, bar_bottom = info ? y + h * 3 / 4 : y + h * 3 / 5;
  int dot = info ? y + h / 4 - 1 : y + h * 2 / 3;
  fill_solid(dc, {x + w / 2 - 2, bar_top, x + w / 2 + 2, bar_bottom}, mark);
  fill_solid(dc, {x + w / 2 - 2, dot, x + w / 2 + 2, dot + 4}, mark);
}

}  // namespace

// Returns whether the image could be drawn. Icons and cursors are set pixel by pixel, bitmaps are
// copied whole at their own size.
bool draw_image(HDC dc, HANDLE image, bool is_icon, int x, int y) {
  if (!image) return false;
  if (is_icon) {
    Icon* ic = find_as<Icon>(image, Kind::icon);
    if (!ic) ic = find_as<Icon>(image, Kind::cursor);
    if (!ic) return false;
    if (ic->system || ic->argb.empty()) {
      draw_system_icon(dc, *ic, x, y);
      return true;
    }
    // The decoded picture may be of another size than asked for: the
    // nearest pixel of a square source.
    int sw = ic->width, sh = ic->height;
    // When the pixel count does not match the stated size, a square is assumed: 1024 pixels for a
    // 16 by 16 icon are read as 32 by 32. A count that is no square number cannot be laid out and
    // fails.
    if (size_t(sw) * size_t(sh) != ic->argb.size()) {
      sw = sh = int(std::lround(std::sqrt(double(ic->argb.size()))));
      if (size_t(sw) * size_t(sh) != ic->argb.size()) return false;
    }
    for (int j = 0; j < ic->height; ++j)
      for (int i = 0; i < ic->width; ++i) {
        // Scales by integer division: from 32 to 16 pixels, column 5 takes source column 10.
        uint32_t p = ic->argb[size_t(j * sh / ic->height) * size_t(sw) + size_t(i * sw / ic->width)];
        unsigned a = p >> 24;
        // Alpha is a plain cut with no blending: below 128 the background shows, from there on the
        // pixel is opaque.
        if (a < 128) continue;
        SetPixel(dc, x + i, y + j, RGB((p >> 16) & 255, (p >> 8) & 255, p & 255));
      }
    return true;
  }
  SIZE s = image_size(image, false);
  if (s.cx <= 0 || s.cy <= 0) return false;
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) return false;
  HGDIOBJ old = SelectObject(mem, image);
  BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
  // The bitmap has to leave the memory DC before that is deleted; it still belongs to the caller.
  SelectObject(mem, old);
  DeleteDC(mem);
  return true;
}

// ---------------------------------------------------------------- behaviour

void notify_parent(HWND w, UINT code) {
  // Sends rather than posts, so the parent's handler has finished on return and may even have
  // destroyed w. Callers that go on using their state must check for that.
  HWND parent = GetParent(w);
  if (!parent) return;
  int id = GetDlgCtrlID(w);
  // The control's id is the low word and the code the high word: id 5 with code 1 gives 0x10005.
  SendMessageW(parent, WM_COMMAND, WPARAM(DWORD(WORD(id)) | (DWORD(WORD(code)) << 16)),
               LPARAM(reinterpret_cast<uintptr_t>(w)));
}

void expose_parent(HWND w) {
  // Marks the area of the control in its parent for repainting with erase. Without a parent there
  // is nothing to do.
  Window* win = window_of(w);
  if (!win || !win->parent) return;
  InvalidateRect(win->parent, &win->rect, TRUE);
}

bool is_enabled(HWND w) { return IsWindowEnabled(w) != 0; }

// True means that the message is finished and result holds the answer. False leaves it to the
// caller, even where something was done here, so default handling still takes place.
bool common_message(HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  switch (m) {
    case WM_SETFONT:
    case WM_GETFONT: return font_message(w, m, wp, lp, result);
    case WM_ENABLE: InvalidateRect(w, nullptr, TRUE); return false;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      if (pos && (pos->flags & SWP_HIDEWINDOW)) expose_parent(w);
      return false;
    }
    case WM_DESTROY:
      // At this point the window can still be looked up, and its area matters only if it was
      // visible.
      if (Window* win = window_of(w); win && window_visible(win)) expose_parent(w);
      return false;
    case WM_NCDESTROY: forget_control(w); return false;
    default: return false;
  }
}
// The check on w matters when no window has the focus: GetFocus then returns null, which would
// equal a null w.
bool has_focus(HWND w) { return w && GetFocus() == w; }

PaintContext::PaintContext(HWND w, WPARAM wp) : w_(w) {
  // A non-zero wp is a DC supplied by the sender and is drawn into as it is. Only a DC got from
  // BeginPaint sets own_, and only then does the destructor call EndPaint.
  if (wp) {
    dc_ = reinterpret_cast<HDC>(wp);
  } else {
    dc_ = BeginPaint(w, &ps_);
    own_ = true;
  }
  GetClientRect(w, &client_);
  if (dc_) old_font_ = SelectObject(dc_, control_font(w));
}

PaintContext::~PaintContext() {
  // The old font goes back first, because EndPaint gives up the DC.
  if (dc_ && old_font_) SelectObject(dc_, old_font_);
  if (own_) EndPaint(w_, &ps_);
}

}  // namespace host::soft::ctl

// ---------------------------------------------------------------- operations beside the controls

namespace host {

using namespace soft::detail;

// A dotted frame: every other pixel inverted, so that drawing it twice
// takes it away.
BOOL DrawFocusRect(HDC dc, const RECT* r) {
  if (!dc || !r || !find_as<Dc>(dc, Kind::dc)) return FALSE;
  if (r->right <= r->left || r->bottom <= r->top) return TRUE;
  auto flip = [dc](int x, int y) {
    // The pattern depends on the coordinates, not on the corner of the rectangle, so a second call
    // meets exactly the same pixels and inverts them back.
    if (((x + y) & 1) != 0) return;
    COLORREF c = GetPixel(dc, x, y);
    if (c != CLR_INVALID) SetPixel(dc, x, y, (~c) & 0xFFFFFF);
  };
  for (int x = r->left; x < r->right; ++x) {
    flip(x, r->top);
    // In a rectangle one pixel high both edges are the same row, and flipping it twice would erase
    // the dots. The column loop guards a width of one likewise.
    if (r->bottom - 1 > r->top) flip(x, r->bottom - 1);
  }
  // Starts and ends one row in, as the corners were already done with the rows.
  for (int y = r->top + 1; y < r->bottom - 1; ++y) {
    flip(r->left, y);
    if (r->right - 1 > r->left) flip(r->right - 1, y);
  }
  return TRUE;
}

// Client coordinates of one window to another's; NULL is the screen. The
// result is the horizontal shift in the low word and the vertical in the
// high word; 0 with an error when a window is not one.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  // The origin 0, 0 stands for the screen when a handle is null.
  POINT a{0, 0}, b{0, 0};
  if (from) {
    Window* w = window_of(from);
    if (!w) {
      SetLastError(1400);
      return 0;
    }
    a = client_origin_on_screen(w);
  }
  if (to) {
    Window* w = window_of(to);
    if (!w) {
      SetLastError(1400);
      return 0;
    }
    b = client_origin_on_screen(w);
  }
  // From a window at 100, 50 to one at 30, 20 the shift is 70, 30: the point 5, 5 becomes 75, 35
  // and the result is 0x001E0046.
  int dx = a.x - b.x, dy = a.y - b.y;
  if (points)
    for (UINT i = 0; i < count; ++i) points[i].x += dx, points[i].y += dy;
  // Two windows with the same origin also give 0, and the cleared error lets the caller tell that
  // from a failure.
  SetLastError(0);
  return int(DWORD(WORD(dx)) | (DWORD(WORD(dy)) << 16));
}

// The 32-bit window and class longs behave as on 64-bit Windows: a
// procedure does not fit, so asking for one fails.
LONG GetWindowLongW(HWND w, int index) { return GetWindowLongA(w, index); }
LONG SetWindowLongW(HWND w, int index, LONG value) { return SetWindowLongA(w, index, value); }

DWORD GetClassLongW(HWND w, int index) {
  // The test on pointer size limits the refusal to builds where the procedure's address is wider
  // than the DWORD returned.
  if (index == -24 && sizeof(void*) > 4) {  // GCLP_WNDPROC
    SetLastError(1413);
    return 0;
  }
  return GetClassLongA(w, index);
}

DWORD SetClassLongW(HWND w, int index, LONG value) {
  // Refused for writing too, since a LONG cannot carry a whole 64-bit address.
  if (index == -24 && sizeof(void*) > 4) {
    SetLastError(1413);
    return 0;
  }
  return SetClassLongA(w, index, value);
}

}  // namespace host
