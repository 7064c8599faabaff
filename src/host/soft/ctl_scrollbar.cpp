// Scroll bars: the "scrollbar" control (SBS_HORZ, SBS_VERT) and the bars in
// a window's frame share one geometry, one look and one mouse track. A bar
// never moves by itself: it asks its owner with WM_HSCROLL/WM_VSCROLL and
// shows what the owner sets, as on Win32. Also the frame of child windows
// (border, client edge), which lies on their parent's pixels.
#include <algorithm>

#include "host/soft/internal.h"

namespace host {

using namespace soft::detail;

namespace {

// Turns a range, page and position into a layout of arrows, track and thumb, and uses that layout
// both to paint a bar and to find what a press hit. The state lives in the Window, in hscroll and
// vscroll for the frame and ctl for the control, and bar_of picks the record. The public functions
// reach set_info, get_info and enable_arrows directly for frame bars and through SBM_ messages for
// a control. During a press track_bar calls the owner, which may destroy the window, so it looks
// the record up again afterwards.
constexpr int kMinThumb = 8;
// Equal to the Win32 flags ESB_DISABLE_LTUP and ESB_DISABLE_RTDN, since enable_arrows takes the
// caller's bits as they are.
constexpr UINT kDisableUp = 1, kDisableDown = 2;

// The order is used: track_bar indexes its table of scroll codes with these values. A ScrollBar
// keeps the part held down in pressed, with -1 for none.
enum Part { line_up, page_up, thumb, page_down, line_down, nowhere };

// Declared early because bar_of needs it, while its body compares with scrollbar_proc, which comes
// later.
bool is_scrollbar_control(HWND h);

// The rectangle of a bar in window coordinates; empty when it is not shown.
RECT bar_rect(const Window* w, int bar) {
  if (bar == SB_CTL) return {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  // Frame bars lie just outside the client area, on its right and below it. Each is as long as the
  // client side it touches, so with both shown a corner square is left that belongs to neither.
  RECT c = client_in_window(w);
  int t = GetSystemMetrics(SM_CXVSCROLL);
  if (bar == SB_VERT) return (w->style & WS_VSCROLL) ? RECT{c.right, c.top, c.right + t, c.bottom} : RECT{};
  return (w->style & WS_HSCROLL) ? RECT{c.left, c.bottom, c.right, c.bottom + t} : RECT{};
}

bool vertical(const Window* w, int bar) { return bar == SB_CTL ? (w->style & SBS_VERT) != 0 : bar == SB_VERT; }

// Points into the Window, so it is good only while the window lives. Null comes back for an
// unknown handle, for SB_BOTH, and for SB_CTL on a window that is no scroll bar control.
ScrollBar* bar_of(HWND h, int bar) {
  Window* w = window_of(h);
  if (!w) return nullptr;
  if (bar == SB_HORZ) return &w->hscroll;
  if (bar == SB_VERT) return &w->vscroll;
  if (bar == SB_CTL && is_scrollbar_control(h)) return &w->ctl;
  return nullptr;
}

// In 64 bits, because the difference of two ints can overflow an int.
int64_t span(const ScrollBar& sb) { return int64_t(sb.max) - sb.min; }
// The last position shows a full last page: max 9 with page 6 gives 4. A page of 0 or 1 lets the
// position reach max.
int max_pos(const ScrollBar& sb) { return int(sb.max - std::max<int64_t>(int64_t(sb.page) - 1, 0)); }
// The inner max keeps the upper bound from falling below the lower, which std::clamp does not
// allow.
int clamp_pos(const ScrollBar& sb, int pos) { return std::clamp(pos, sb.min, std::max(sb.min, max_pos(sb))); }
// False when one page covers everything: the range 0 to 9 has 10 places, so page 10 leaves nothing
// to scroll and page 9 does.
bool scrollable(const ScrollBar& sb) { return int64_t(sb.page) < span(sb) + 1 && span(sb) > 0; }

// Where the parts lie along the bar: offsets from its start.
struct Layout {
  // thumb_start counts from the start of the bar, arrow included, not from the start of the track.
  int length = 0, arrow = 0, thumb_start = 0, thumb_length = 0;
  bool has_thumb = false;
  int track() const { return length - 2 * arrow; }
};

Layout layout_of(const RECT& r, bool vert, const ScrollBar& sb, bool enabled) {
  Layout l;
  l.length = vert ? r.bottom - r.top : r.right - r.left;
  int thickness = vert ? r.right - r.left : r.bottom - r.top;
  // Arrows are square until the bar gets too short, then they share it: a length of 20 with a
  // thickness of 17 gives two of 10 and no track.
  l.arrow = std::min(thickness, l.length / 2);
  int track = l.track();
  if (!enabled || !scrollable(sb)) return l;
  int64_t range = span(sb) + 1;
  // The thumb takes the share of the track that the page has of the range: a track of 166, page 6
  // and 10 places give 99. Without a page it is square.
  int len = sb.page ? int(int64_t(track) * sb.page / range) : thickness;
  len = std::max(len, std::min(kMinThumb, thickness));
  // A thumb that leaves no free track could not move, so the bar shows its arrows alone.
  if (len >= track) return l;
  // During a drag the thumb follows the mouse, even if the owner has not set the position yet.
  int pos = sb.tracking ? sb.track_pos : sb.pos;
  int64_t steps = int64_t(max_pos(sb)) - sb.min;
  l.thumb_length = len;
  // Spreads the positions over the free track: 166 - 99 leaves 67 pixels, so position 2 of 4 steps
  // lies 33 in, and with an arrow of 17 the thumb starts at 50. The product is taken in 64 bits to
  // avoid overflow.
  l.thumb_start = l.arrow + (steps > 0 ? int(int64_t(track - len) * (clamp_pos(sb, pos) - sb.min) / steps) : 0);
  l.has_thumb = true;
  return l;
}

Part part_at(const Layout& l, int along) {
  if (along < 0 || along >= l.length) return nowhere;
  if (along < l.arrow) return line_up;
  if (along >= l.length - l.arrow) return line_down;
  // Without a thumb there is no page area, so a press between the arrows hits nothing.
  if (!l.has_thumb) return nowhere;
  if (along < l.thumb_start) return page_up;
  if (along >= l.thumb_start + l.thumb_length) return page_down;
  return thumb;
}

// ---------------------------------------------------------------- drawing

void fill(HDC dc, RECT r, int colour) { FillRect(dc, &r, GetSysColorBrush(colour)); }

void hline(HDC dc, int x0, int x1, int y, int colour) { fill(dc, {x0, y, x1, y + 1}, colour); }
void vline(HDC dc, int x, int y0, int y1, int colour) { fill(dc, {x, y0, x + 1, y1}, colour); }

// The classic raised box: light and highlight above and left, dark shadow
// and shadow below and right, the face inside.
void raised_box(HDC dc, RECT r) {
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return fill(dc, r, COLOR_BTNFACE);
  hline(dc, r.left, r.right - 1, r.top, COLOR_3DLIGHT);
  vline(dc, r.left, r.top, r.bottom - 1, COLOR_3DLIGHT);
  // The dark lines come after the light ones and run the full side, so they own the top right and
  // bottom left corners.
  hline(dc, r.left, r.right, r.bottom - 1, COLOR_3DDKSHADOW);
  vline(dc, r.right - 1, r.top, r.bottom, COLOR_3DDKSHADOW);
  RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  if (in.right - in.left < 2 || in.bottom - in.top < 2) return fill(dc, in, COLOR_BTNFACE);
  hline(dc, in.left, in.right - 1, in.top, COLOR_BTNHIGHLIGHT);
  vline(dc, in.left, in.top, in.bottom - 1, COLOR_BTNHIGHLIGHT);
  hline(dc, in.left, in.right, in.bottom - 1, COLOR_BTNSHADOW);
  vline(dc, in.right - 1, in.top, in.bottom, COLOR_BTNSHADOW);
  fill(dc, {in.left + 1, in.top + 1, in.right - 1, in.bottom - 1}, COLOR_BTNFACE);
}

// A solid triangle of 4 rows (7 pixels at its base) centred at (cx, cy).
void triangle(HDC dc, int cx, int cy, int direction, int colour) {
  for (int i = 0; i < 4; ++i) {
    // The rows are 7, 5, 3 and 1 pixels wide, from base to tip. The directions are 0 up, 1 down, 2
    // left, and 3 right through the default case.
    int half = 3 - i;
    switch (direction) {
      case 0: hline(dc, cx - half, cx + half + 1, cy + 1 - i, colour); break;
      case 1: hline(dc, cx - half, cx + half + 1, cy - 2 + i, colour); break;
      case 2: vline(dc, cx + 1 - i, cy - half, cy + half + 1, colour); break;
      default: vline(dc, cx - 2 + i, cy - half, cy + half + 1, colour); break;
    }
  }
}

void checker(HDC dc, RECT r, COLORREF a, COLORREF b) {
  // The pattern depends on the DC's coordinates, not on the rectangle's corner, so the pieces
  // before and after the thumb join without a seam.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) SetPixel(dc, x, y, ((x + y) & 1) ? b : a);
}

// The track between the arrows: the owner's brush for a control, else the
// classic half-tone of highlight and face.
void paint_track(HDC dc, RECT r, bool pressed, HBRUSH brush) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (pressed) return checker(dc, r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNSHADOW));
  if (brush) {
    FillRect(dc, &r, brush);
    return;
  }
  checker(dc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNFACE));
}

void paint_bar(HDC dc, RECT r, bool vert, const ScrollBar& sb, bool enabled, HBRUSH track_brush) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  Layout l = layout_of(r, vert, sb, enabled);
  auto span_rect = [&](int a, int b) {
    return vert ? RECT{r.left, r.top + a, r.right, r.top + b} : RECT{r.left + a, r.top, r.left + b, r.bottom};
  };
  // Arrows look disabled when there is nothing to scroll, even on an enabled window.
  bool usable = enabled && scrollable(sb);
  paint_arrow_button(dc, span_rect(0, l.arrow), vert ? 0 : 2, sb.pressed == line_up,
                     !usable || (sb.arrows_off & kDisableUp));
  paint_arrow_button(dc, span_rect(l.length - l.arrow, l.length), vert ? 1 : 3, sb.pressed == line_down,
                     !usable || (sb.arrows_off & kDisableDown));
  if (!l.has_thumb) {
    paint_track(dc, span_rect(l.arrow, l.length - l.arrow), false, track_brush);
    return;
  }
  paint_track(dc, span_rect(l.arrow, l.thumb_start), sb.pressed == page_up, track_brush);
  paint_track(dc, span_rect(l.thumb_start + l.thumb_length, l.length - l.arrow), sb.pressed == page_down, track_brush);
  raised_box(dc, span_rect(l.thumb_start, l.thumb_start + l.thumb_length));
}

// The parent's brush for the track; none (or the system's own scroll bar
// brush, what the default handling gives) keeps the classic half-tone.
HBRUSH control_brush(HWND h, HDC dc) {
  HWND parent = GetParent(h);
  if (!parent) return nullptr;
  auto b = reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSCROLLBAR, WPARAM(dc), LPARAM(h)));
  // GetObjectType turns down an answer that is no brush handle, which FillRect could not use.
  if (!b || b == GetSysColorBrush(COLOR_SCROLLBAR) || GetObjectType(b) != OBJ_BRUSH) return nullptr;
  return b;
}

void redraw(HWND h, int bar) {
  Window* w = window_of(h);
  if (!w || !window_visible(w)) return;
  if (bar == SB_CTL) {
    InvalidateRect(h, nullptr, FALSE);
    // Paints at once, so that the pressed part and the moving thumb show before the owner is
    // asked. Frame bars lie outside the client area and are drawn directly instead.
    UpdateWindow(h);
    return;
  }
  paint_window_bars(h);
}

// ---------------------------------------------------------------- the mouse

// A press on a bar: arrows and page areas ask once and wait for the release
// (no repeat); the thumb follows the mouse, asking SB_THUMBTRACK at every new
// place and SB_THUMBPOSITION at the release. SB_ENDSCROLL closes each.
void track_bar(HWND h, int bar, POINT p) {
  Window* w = window_of(h);
  ScrollBar* sb = bar_of(h, bar);
  if (!w || !sb) return;
  bool vert = vertical(w, bar);
  // A bar with both arrows switched off counts as disabled altogether, thumb and track included.
  bool enabled = IsWindowEnabled(h) && sb->arrows_off != (kDisableUp | kDisableDown);
  RECT r = bar_rect(w, bar);
  POINT o = window_origin_on_screen(w);
  // The point is in screen coordinates; taking off the window's origin and the bar's start gives
  // the offset part_at expects.
  int along = vert ? p.y - o.y - r.top : p.x - o.x - r.left;
  Layout l = layout_of(r, vert, *sb, enabled);
  Part part = part_at(l, along);
  if (!enabled || !scrollable(*sb) || part == nowhere) return;
  if ((part == line_up && (sb->arrows_off & kDisableUp)) || (part == line_down && (sb->arrows_off & kDisableDown))) return;
  HWND owner = bar == SB_CTL ? GetParent(h) : h;
  UINT msg = vert ? WM_VSCROLL : WM_HSCROLL;
  LPARAM from = bar == SB_CTL ? LPARAM(h) : 0;
  auto ask = [&](int code, int pos) {
    // The message has room for only 16 bits of position. An owner with a larger range reads the
    // full value with SIF_TRACKPOS.
    if (owner) SendMessageW(owner, msg, WPARAM(WORD(code)) | (WPARAM(WORD(pos)) << 16), from);
  };
  bool was_captured = bar == SB_CTL;
  if (was_captured) SetCapture(h);
  sb->pressed = part;
  if (part != thumb) {
    static const int codes[] = {SB_LINEUP, SB_PAGEUP, 0, SB_PAGEDOWN, SB_LINEDOWN};
    redraw(h, bar);
    ask(codes[part], 0);
    track_mouse([](POINT) {});
  } else {
    // Remembers where the thumb was gripped, so it does not jump to the mouse: a press at 60 on a
    // thumb that starts at 50 keeps 10.
    int grab = along - l.thumb_start;
    // Set before the owner is asked, so that GetScrollInfo answers with track_pos from the first
    // SB_THUMBTRACK on.
    sb->tracking = true;
    sb->track_pos = sb->pos;
    redraw(h, bar);
    ask(SB_THUMBTRACK, sb->pos);  // the press itself, at the current place
    track_mouse([&](POINT q) {
      ScrollBar* cur = bar_of(h, bar);
      Window* cw = window_of(h);
      if (!cur || !cw || !cur->tracking) return;
      POINT co = window_origin_on_screen(cw);
      int a = (vert ? q.y - co.y - r.top : q.x - co.x - r.left) - grab - l.arrow;
      int room = l.track() - l.thumb_length;
      int64_t steps = int64_t(max_pos(*cur)) - cur->min;
      // Reverses the thumb placement in layout_of. Half the room is added to round to the nearest
      // position: with 67 pixels and 4 steps, offset 33 gives (132 + 33) / 67 = 2, where plain
      // division would give 1 for the very pixel at which position 2 is drawn.
      int pos = cur->min + (room > 0 ? int((int64_t(std::clamp(a, 0, room)) * steps + room / 2) / room) : 0);
      if (pos == cur->track_pos) return;
      // Stored before the redraw and the request, since both lead to code that reads it.
      cur->track_pos = pos;
      redraw(h, bar);
      ask(SB_THUMBTRACK, pos);
    });
    if (ScrollBar* cur = bar_of(h, bar)) {
      int pos = cur->track_pos;
      ask(SB_THUMBPOSITION, pos);
      // Tracking stays on while SB_THUMBPOSITION is handled, so the owner can still read the final
      // place with SIF_TRACKPOS. The record is fetched again because that handler may have
      // destroyed the window.
      if ((cur = bar_of(h, bar))) cur->tracking = false;
    }
  }
  if (ScrollBar* cur = bar_of(h, bar)) {
    cur->pressed = -1;
    // With tracking off this draws the thumb at pos again, so it springs back if the owner did not
    // take the new position.
    redraw(h, bar);
  }
  if (was_captured && GetCapture() == h) ReleaseCapture();
  if (window_of(h)) ask(SB_ENDSCROLL, 0);
}

// ---------------------------------------------------------------- state changes

// What SetScrollInfo does to any bar; returns the new position.
int set_info(HWND h, int bar, const SCROLLINFO& in, bool redraw_now) {
  ScrollBar* sb = bar_of(h, bar);
  if (!sb) return 0;
  if (in.fMask & SIF_RANGE) {
    // A reversed or too wide range is no range.
    if (in.nMin > in.nMax || int64_t(in.nMax) - in.nMin > 0x7FFFFFFF) sb->min = sb->max = 0;
    else sb->min = in.nMin, sb->max = in.nMax;
  }
  if (in.fMask & SIF_PAGE) sb->page = in.nPage;
  // Range, page and position are settled in this order, as each limits the next. The range 0 to 9
  // allows a page of at most 10, which leaves min as the only position.
  if (int64_t(sb->page) > span(*sb) + 1) sb->page = UINT(span(*sb) + 1);
  if (in.fMask & SIF_POS) sb->pos = in.nPos;
  // Runs without SIF_POS too, because a new range or page can put the old position out of bounds.
  sb->pos = clamp_pos(*sb, sb->pos);
  if (in.fMask & (SIF_RANGE | SIF_PAGE)) {
    bool can = scrollable(*sb);
    // With this flag a bar that has nothing to scroll stays in place, disabled; without it a frame
    // bar is hidden, and shown again when there is something to scroll. A position alone changes
    // neither.
    if (in.fMask & SIF_DISABLENOSCROLL) {
      sb->arrows_off = can ? 0 : (kDisableUp | kDisableDown);
      if (bar != SB_CTL) show_window_bar(h, bar, true);
    } else if (bar != SB_CTL) {
      show_window_bar(h, bar, can);
    }
  }
  if (redraw_now) redraw(h, bar);
  return sb->pos;
}

bool get_info(HWND h, int bar, SCROLLINFO* out) {
  ScrollBar* sb = bar_of(h, bar);
  if (!sb || !out || (out->cbSize != sizeof(SCROLLINFO) && out->cbSize != sizeof(SCROLLINFO) - sizeof(int))) return false;
  if (!(out->fMask & SIF_ALL)) return false;
  if (out->fMask & SIF_RANGE) out->nMin = sb->min, out->nMax = sb->max;
  if (out->fMask & SIF_PAGE) out->nPage = sb->page;
  if (out->fMask & SIF_POS) out->nPos = sb->pos;
  // A caller with the shorter structure has no nTrackPos, so writing it would go past the end of
  // its memory. Outside a drag the field gets the plain position.
  if ((out->fMask & SIF_TRACKPOS) && out->cbSize == sizeof(SCROLLINFO)) out->nTrackPos = sb->tracking ? sb->track_pos : sb->pos;
  return true;
}

bool valid_info(const SCROLLINFO* in) {
  // Win32 accepts two sizes: the full 28 bytes, and 24 for the older form without nTrackPos.
  return in && (in->cbSize == sizeof(SCROLLINFO) || in->cbSize == sizeof(SCROLLINFO) - sizeof(int));
}

// Returns TRUE when the state changed.
BOOL enable_arrows(HWND h, int bar, UINT arrows) {
  ScrollBar* sb = bar_of(h, bar);
  if (!sb) return FALSE;
  UINT v = arrows & (kDisableUp | kDisableDown);
  if (sb->arrows_off == v) return FALSE;
  sb->arrows_off = v;
  redraw(h, bar);
  return TRUE;
}

// ---------------------------------------------------------------- the control

LRESULT HOST_CALLBACK scrollbar_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Window* w = window_of(h);
  if (!w) return 0;
  switch (m) {
    case WM_CREATE: w->ctl = ScrollBar{}; return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc) {
        RECT r;
        GetClientRect(h, &r);
        paint_bar(dc, r, vertical(w, SB_CTL), w->ctl, IsWindowEnabled(h) != 0, control_brush(h, dc));
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick presses arrives as a double click; without this case
    // it would be lost.
    case WM_LBUTTONDBLCLK: {
      if (w->style & WS_TABSTOP) SetFocus(h);
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // track_bar takes screen coordinates, while the message gives client ones.
      ClientToScreen(h, &p);
      track_bar(h, SB_CTL, p);
      return 0;
    }
    case WM_KEYDOWN: {
      int code = -1;
      switch (wp) {
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
      }
      // One request per key, without SB_ENDSCROLL, as Win32 sends them.
      HWND parent = GetParent(h);
      if (code < 0 || !parent || !IsWindowEnabled(h)) return 0;
      SendMessageW(parent, vertical(w, SB_CTL) ? WM_VSCROLL : WM_HSCROLL, WPARAM(code), LPARAM(h));
      return 0;
    }
    case SBM_SETPOS: {
      // Read before set_info changes it, because the answer is the previous position.
      // SBM_SETSCROLLINFO answers with the new one instead.
      int old = w->ctl.pos;
      SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, int(wp), 0};
      set_info(h, SB_CTL, si, lp != 0);
      return old;
    }
    case SBM_GETPOS: return w->ctl.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = w->ctl.pos;
      SCROLLINFO si{sizeof si, SIF_RANGE, int(wp), int(lp), 0, 0, 0};
      set_info(h, SB_CTL, si, m == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE:
      if (wp) *reinterpret_cast<int*>(wp) = w->ctl.min;
      if (lp) *reinterpret_cast<int*>(lp) = w->ctl.max;
      return 0;
    case SBM_ENABLE_ARROWS: return enable_arrows(h, SB_CTL, UINT(wp));
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lp);
      if (!valid_info(si)) return w->ctl.pos;
      return set_info(h, SB_CTL, *si, wp != 0);
    }
    case SBM_GETSCROLLINFO: return get_info(h, SB_CTL, reinterpret_cast<SCROLLINFO*>(lp)) ? TRUE : FALSE;
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

// The redraw styles repaint the whole control when its size changes, since the arrows and the
// thumb depend on its length and thickness.
[[maybe_unused]] const SystemClass kScrollbar{u"scrollbar", scrollbar_proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, IDC_ARROW,
                                              0};

bool is_scrollbar_control(HWND h) {
  Window* w = window_of(h);
  // Goes by the window procedure, so bar_of hands out ctl only while scrollbar_proc is the one
  // installed.
  return w && w->proc == scrollbar_proc;
}

}  // namespace

// ---------------------------------------------------------------- shared with the window system

void soft::detail::paint_arrow_button(HDC dc, RECT r, int direction, bool pressed, bool disabled) {
  if (r.right - r.left <= 0 || r.bottom - r.top <= 0) return;
  if (pressed) {
    RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    fill(dc, in, COLOR_BTNFACE);
  } else {
    raised_box(dc, r);
  }
  // The arrow moves one pixel right and down with the press, to look pushed in.
  int cx = (r.left + r.right - 1) / 2 + (pressed ? 1 : 0), cy = (r.top + r.bottom - 1) / 2 + (pressed ? 1 : 0);
  if (disabled) {
    // The light copy goes first, one pixel off, and the shadow copy covers most of it; what stays
    // visible gives the engraved look.
    triangle(dc, cx + 1, cy + 1, direction, COLOR_BTNHIGHLIGHT);
    triangle(dc, cx, cy, direction, COLOR_BTNSHADOW);
  } else {
    triangle(dc, cx, cy, direction, COLOR_BTNTEXT);
  }
}

void soft::detail::paint_window_bars(HWND h) {
  Window* w = window_of(h);
  if (!w || !(w->style & (WS_HSCROLL | WS_VSCROLL))) return;
  HDC dc = GetWindowDC(h);
  if (!dc) return;
  bool enabled = IsWindowEnabled(h) != 0;
  // A bar that is not shown has an empty rectangle, and paint_bar returns at once for it.
  paint_bar(dc, bar_rect(w, SB_VERT), true, w->vscroll, enabled, nullptr);
  paint_bar(dc, bar_rect(w, SB_HORZ), false, w->hscroll, enabled, nullptr);
  if ((w->style & WS_HSCROLL) && (w->style & WS_VSCROLL)) {
    // Fills the corner that neither bar covers: a client area of 200 by 100 at the origin with
    // bars of 17 leaves the square from (200, 100) to (217, 117).
    RECT v = bar_rect(w, SB_VERT), hz = bar_rect(w, SB_HORZ);
    fill(dc, {v.left, hz.top, v.right, hz.bottom}, COLOR_BTNFACE);
  }
  ReleaseDC(h, dc);
}

void soft::detail::paint_child_frame(HWND h) {
  Window* w = window_of(h);
  if (!w) return;
  RECT c = client_in_window(w);
  RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  // The client area fills the window, so there is no frame to draw, and no bars either, since they
  // would take room from it.
  if (c.left == 0 && c.top == 0 && c.right == r.right && c.bottom == r.bottom) return;
  HDC dc = GetWindowDC(h);
  if (!dc) return;
  if (w->style & WS_THICKFRAME || (w->style & WS_DLGFRAME) || (w->ex_style & WS_EX_DLGMODALFRAME)) {
    int b = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXDLGFRAME);
    raised_box(dc, r);
    RECT in{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    // Starts at 2 because raised_box has drawn two rings. A frame of 4 gets two more in the face
    // colour, and r then ends up 4 pixels in, where the client edge begins.
    for (int i = 2; i < b; ++i, in = {in.left + 1, in.top + 1, in.right - 1, in.bottom - 1})
      FrameRect(dc, &in, GetSysColorBrush(COLOR_BTNFACE));
    r = in;
  } else if (w->style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  if (w->ex_style & WS_EX_CLIENTEDGE) {
    // Dark above and left, light below and right: the reverse of raised_box, so the client area
    // looks sunken.
    hline(dc, r.left, r.right - 1, r.top, COLOR_BTNSHADOW);
    vline(dc, r.left, r.top, r.bottom - 1, COLOR_BTNSHADOW);
    hline(dc, r.left, r.right, r.bottom - 1, COLOR_BTNHIGHLIGHT);
    vline(dc, r.right - 1, r.top, r.bottom, COLOR_BTNHIGHLIGHT);
    hline(dc, r.left + 1, r.right - 2, r.top + 1, COLOR_3DDKSHADOW);
    vline(dc, r.left + 1, r.top + 1, r.bottom - 2, COLOR_3DDKSHADOW);
    hline(dc, r.left + 1, r.right - 1, r.bottom - 2, COLOR_3DLIGHT);
    vline(dc, r.right - 2, r.top + 1, r.bottom - 1, COLOR_3DLIGHT);
  }
  ReleaseDC(h, dc);
  paint_window_bars(h);
}

void soft::detail::track_window_bar(HWND h, int bar, POINT p) { track_bar(h, bar, p); }

// ---------------------------------------------------------------- operations

int SetScrollInfo(HWND h, int bar, const SCROLLINFO* info, BOOL redraw_now) {
  if (!valid_info(info) || !window_of(h)) return 0;
  // A control gets a message, so its own window procedure decides and answers.
  if (bar == SB_CTL) return int(SendMessageW(h, SBM_SETSCROLLINFO, WPARAM(redraw_now), LPARAM(info)));
  if (bar != SB_HORZ && bar != SB_VERT) return 0;
  return set_info(h, bar, *info, redraw_now != 0);
}

BOOL GetScrollInfo(HWND h, int bar, SCROLLINFO* info) {
  if (!window_of(h) || !info) return FALSE;
  if (bar == SB_CTL) return SendMessageW(h, SBM_GETSCROLLINFO, 0, LPARAM(info)) ? TRUE : FALSE;
  if (bar != SB_HORZ && bar != SB_VERT) return FALSE;
  return get_info(h, bar, info) ? TRUE : FALSE;
}

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw_now) {
  if (bar == SB_CTL) return int(window_of(h) ? SendMessageW(h, SBM_SETPOS, WPARAM(pos), redraw_now) : 0);
  ScrollBar* sb = bar_of(h, bar);
  if (!sb) return 0;
  // The answer is the previous position, while SetScrollInfo gives the new one after clamping.
  int old = sb->pos;
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  set_info(h, bar, si, redraw_now != 0);
  return old;
}

int GetScrollPos(HWND h, int bar) {
  if (bar == SB_CTL) return int(window_of(h) ? SendMessageW(h, SBM_GETPOS, 0, 0) : 0);
  ScrollBar* sb = bar_of(h, bar);
  return sb ? sb->pos : 0;
}

BOOL SetScrollRange(HWND h, int bar, int min, int max, BOOL redraw_now) {
  // Refused here, because set_info would turn such a range into an empty one. From -1 to the
  // largest int is already one too wide.
  if (int64_t(max) - min > 0x7FFFFFFF) return FALSE;
  if (bar == SB_CTL) {
    if (!window_of(h)) return FALSE;
    SendMessageW(h, redraw_now ? SBM_SETRANGEREDRAW : SBM_SETRANGE, WPARAM(min), LPARAM(max));
    return TRUE;
  }
  if (!bar_of(h, bar)) return FALSE;
  SCROLLINFO si{sizeof si, SIF_RANGE, min, max, 0, 0, 0};
  set_info(h, bar, si, redraw_now != 0);
  return TRUE;
}

BOOL GetScrollRange(HWND h, int bar, int* min, int* max) {
  if (!min || !max) return FALSE;
  if (bar == SB_CTL) {
    if (!window_of(h)) return FALSE;
    *min = *max = 0;
    // The results were set to 0 first, so a window that does not handle the message leaves an
    // empty range.
    SendMessageW(h, SBM_GETRANGE, WPARAM(min), LPARAM(max));
    return TRUE;
  }
  ScrollBar* sb = bar_of(h, bar);
  Window* w = window_of(h);
  if (!sb) return FALSE;
  // A hidden frame bar keeps its range in the record but reports 0 to 0.
  bool shown = bar == SB_HORZ ? (w->style & WS_HSCROLL) : (w->style & WS_VSCROLL);
  *min = shown ? sb->min : 0;
  *max = shown ? sb->max : 0;
  return TRUE;
}

BOOL ShowScrollBar(HWND h, int bar, BOOL show) {
  if (!window_of(h)) return FALSE;
  if (bar == SB_CTL) {
    ShowWindow(h, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH) return FALSE;
  show_window_bar(h, bar, show != 0);
  return TRUE;
}

BOOL EnableScrollBar(HWND h, UINT bar, UINT arrows) {
  if (!window_of(h)) return FALSE;
  if (bar == UINT(SB_CTL)) return SendMessageW(h, SBM_ENABLE_ARROWS, arrows, 0) ? TRUE : FALSE;
  if (bar == UINT(SB_BOTH)) {
    // Both calls run before the results are joined; writing them directly around || would skip the
    // vertical bar whenever the horizontal one changed.
    BOOL a = enable_arrows(h, SB_HORZ, arrows), b = enable_arrows(h, SB_VERT, arrows);
    return a || b;
  }
  return enable_arrows(h, int(bar), arrows);
}

}  // namespace host
