// The "button" control of the soft host: push and default push buttons,
// check boxes and radio buttons (automatic or not, two or three states),
// group boxes and owner-drawn buttons, with text, icon or bitmap labels.
// A press follows the mouse while it is captured and clicks when the button
// comes up inside; the space bar presses and releases as the mouse does.
#include <algorithm>
#include <cmath>
#include <map>

#include "host/soft/ctl_common.h"

namespace host {

using namespace soft::detail;
namespace ctl = soft::ctl;

namespace {

constexpr int kBoxSize = 13;   // check box square
// An even size puts the circle's centre between pixels: paint_check_box computes (12 - 1) / 2 =
// 5.5.
constexpr int kRadioSize = 12;
constexpr int kLabelGap = 4;   // between the box and the text

// What a button remembers between messages. pressing and pushed differ on purpose: dragging off
// the button clears pushed but keeps pressing, so the look can return when the pointer does, and
// release clicks only if both were set.
struct ButtonState {
  WPARAM check = BST_UNCHECKED;
  bool pushed = false;    // drawn pressed (BST_PUSHED)
  bool pressing = false;  // mouse button or space bar went down on it
  bool focus = false;
  // Borrowed from whoever sent BM_SETIMAGE; nothing here deletes it.
  HANDLE image = nullptr;
  UINT image_type = IMAGE_BITMAP;
};

// Map nodes don't move, so a ButtonState& stays valid while other buttons come and go, but not
// past this window's own WM_NCDESTROY.
std::map<HWND, ButtonState>& buttons() {
  static std::map<HWND, ButtonState> m;
  return m;
}
// Creates a default entry for an unknown window. After a message that might have destroyed the
// button, test window_of(w) before calling this, or a dead handle gets an entry again.
ButtonState& state(HWND w) { return buttons()[w]; }

DWORD style_of(HWND w) { return DWORD(GetWindowLongPtrW(w, GWL_STYLE)); }
DWORD type_of(HWND w) { return style_of(w) & BS_TYPEMASK; }

bool is_check(DWORD t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool is_radio(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool is_push(DWORD t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON; }
// Highest check value a kind can hold: 2 for three-state boxes, 1 for other check boxes and radio
// buttons. 0 means the kind has no check at all, which set_check and BM_GETCHECK rely on.
WPARAM max_check(DWORD t) { return t == BS_3STATE || t == BS_AUTO3STATE ? BST_INDETERMINATE : is_check(t) || is_radio(t) ? BST_CHECKED : 0; }

// ---------------------------------------------------------------- drawing

UINT text_format(DWORD style, DWORD t) {
  UINT f = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  // With no alignment bits, push and owner-drawn buttons centre their label and the other kinds
  // start at the left.
  DWORD h = style & BS_CENTER;
  if (h == BS_CENTER || (h == 0 && (is_push(t) || t == BS_OWNERDRAW))) f |= DT_CENTER;
  else if (h == BS_RIGHT) f |= DT_RIGHT;
  // DrawText honours DT_VCENTER only for single-line text, so it is added only with DT_SINGLELINE.
  DWORD v = style & BS_VCENTER;
  if (v == BS_TOP) f |= DT_TOP;
  else if (v == BS_BOTTOM) f |= DT_BOTTOM;
  else if (f & DT_SINGLELINE) f |= DT_VCENTER;
  return f;
}

// The label (text, icon or bitmap) inside r; the rectangle it covers.
RECT draw_label(HWND w, HDC dc, RECT r, bool disabled) {
  DWORD style = style_of(w), t = style & BS_TYPEMASK;
  ButtonState& s = state(w);
  UINT f = text_format(style, t);
  // An image style without an image set falls through to the text.
  if ((style & (BS_ICON | BS_BITMAP)) && s.image) {
    bool icon = s.image_type != IMAGE_BITMAP;
    SIZE z = ctl::image_size(s.image, icon);
    int x = r.left, y = r.top + (r.bottom - r.top - z.cy) / 2;
    if (f & DT_CENTER) x = r.left + (r.right - r.left - z.cx) / 2;
    else if (f & DT_RIGHT) x = r.right - z.cx;
    if (f & DT_BOTTOM) y = r.bottom - z.cy;
    else if (!(f & DT_VCENTER) && (f & DT_SINGLELINE) == 0) y = r.top;
    // The clip keeps an image larger than r from painting over its surroundings, and restoring the
    // context removes the clip again.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    ctl::draw_image(dc, s.image, icon, x, y);
    RestoreDC(dc, saved);
    return {x, y, x + z.cx, y + z.cy};
  }
  std::u16string text = ctl::window_text(w);
  // DT_CALCRECT draws nothing and yields just the size. The position is worked out again below
  // from the same flags, so that the returned rectangle lies over the text as drawn.
  RECT measure = r;
  if (!text.empty()) DrawTextW(dc, text.data(), int(text.size()), &measure, f | DT_CALCRECT);
  else measure.right = measure.left, measure.bottom = measure.top;
  int tw = measure.right - measure.left, th = measure.bottom - measure.top;
  int x = r.left, y = r.top;
  if (f & DT_CENTER) x = r.left + (r.right - r.left - tw) / 2;
  else if (f & DT_RIGHT) x = r.right - tw;
  if (f & DT_VCENTER) y = r.top + (r.bottom - r.top - th) / 2;
  else if (f & DT_BOTTOM) y = r.bottom - th;
  ctl::draw_label(dc, text, r, f, disabled);
  return {x, y, x + tw, y + th};
}

void send_draw_item(HWND w, HDC dc, UINT action) {
  HWND parent = GetParent(w);
  if (!parent) return;
  ButtonState& s = state(w);
  RECT client;
  GetClientRect(w, &client);
  // Only a complete drawing clears the background. For a change of selection or focus the parent
  // draws over what is there, but the colours are still requested so that the context is set up
  // alike.
  if (action == ODA_DRAWENTIRE) ctl::fill_brush(dc, client, ctl::request_colours(w, dc, WM_CTLCOLORBTN));
  else ctl::request_colours(w, dc, WM_CTLCOLORBTN);
  UINT item_state = (s.pushed ? ODS_SELECTED : 0) | (s.focus ? ODS_FOCUS : 0) | (ctl::is_enabled(w) ? 0 : ODS_DISABLED);
  DRAWITEMSTRUCT di{ODT_BUTTON, UINT(GetDlgCtrlID(w)), 0, action, item_state, w, dc, client, 0};
  SendMessageW(parent, WM_DRAWITEM, WPARAM(GetDlgCtrlID(w)), LPARAM(&di));
}

void paint_push(HWND w, HDC dc, RECT r) {
  ButtonState& s = state(w);
  DWORD t = type_of(w);
  bool disabled = !ctl::is_enabled(w);
  ctl::request_colours(w, dc, WM_CTLCOLORBTN);  // asked, but push buttons keep the system colours
  bool framed = t == BS_DEFPUSHBUTTON;
  if (framed) ctl::draw_frame(dc, &r, ctl::sys(COLOR_WINDOWFRAME));
  RECT inner = r;
  if (s.pushed) {
    if (framed) ctl::draw_edge(dc, &inner, ctl::Edge::flat);
    else ctl::draw_edge(dc, &inner, ctl::Edge::pushed);
  } else {
    ctl::draw_edge(dc, &inner, ctl::Edge::raised);
  }
  ctl::fill_solid(dc, inner, ctl::sys(COLOR_BTNFACE));
  RECT label = {inner.left + 2, inner.top + 1, inner.right - 2, inner.bottom - 1};
  // The label shifts one pixel right and down with the pressed face.
  if (s.pushed) label = ctl::offset(label, 1, 1);
  SetTextColor(dc, ctl::sys(COLOR_BTNTEXT));
  draw_label(w, dc, label, disabled);
  if (s.focus) {
    RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    if (framed) f = ctl::inflate(f, 1, 1);
    DrawFocusRect(dc, &f);
  }
}

void paint_check_box(HDC dc, RECT box, const ButtonState& s, bool disabled, bool radio) {
  COLORREF face = ctl::sys((s.pushed || disabled) ? COLOR_BTNFACE : COLOR_WINDOW);
  COLORREF mark = ctl::sys(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  if (!radio) {
    // The edge works on a copy, leaving box itself unchanged.
    RECT in = box;
    ctl::draw_edge(dc, &in, ctl::Edge::sunken);
    ctl::fill_solid(dc, in, s.check == BST_INDETERMINATE ? ctl::sys(COLOR_3DLIGHT) : face);
    if (s.check == BST_CHECKED) ctl::draw_check_mark(dc, in, mark);
    if (s.check == BST_INDETERMINATE) ctl::draw_check_mark(dc, in, ctl::sys(COLOR_BTNSHADOW));
    return;
  }
  // The round box: two rings shaded like the sunken edge, the face, the dot.
  double c = (kRadioSize - 1) / 2.0, outer = kRadioSize / 2.0;
  for (int j = 0; j < kRadioSize; ++j)
    for (int i = 0; i < kRadioSize; ++i) {
      // Distance from the centre picks the ring. Pixel (0, 0) has d of about 7.8, beyond 6, and
      // keeps the background; (0, 5) has about 5.5 and falls in the outer ring, on the shadow side
      // since dx + dy is negative. The dot's limit of 2.2 takes in the four by four pixels from 4
      // to 7, whose corners lie at about 2.12.
      double dx = i - c, dy = j - c, d = std::sqrt(dx * dx + dy * dy);
      bool upper = dx + dy < 0;
      COLORREF col;
      if (d > outer) continue;
      if (d > outer - 1) col = ctl::sys(upper ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
      else if (d > outer - 2) col = ctl::sys(upper ? COLOR_3DDKSHADOW : COLOR_3DLIGHT);
      else col = (s.check == BST_CHECKED && d < 2.2) ? mark : face;
      SetPixel(dc, box.left + i, box.top + j, col);
    }
}

void paint_check(HWND w, HDC dc, RECT r) {
  ButtonState& s = state(w);
  DWORD style = style_of(w), t = style & BS_TYPEMASK;
  bool radio = is_radio(t), disabled = !ctl::is_enabled(w);
  HBRUSH b = ctl::request_colours(w, dc, WM_CTLCOLORSTATIC);
  ctl::fill_brush(dc, r, b);
  int size = radio ? kRadioSize : kBoxSize;
  // Centred vertically: a height of 20 leaves (20 - 13) / 2 = 3 above a check box. The bottom is
  // filled in below, once the side is settled.
  RECT box{r.left, r.top + (r.bottom - r.top - size) / 2, r.left + size, 0};
  if (style & BS_LEFTTEXT) box.left = r.right - size;
  box.right = box.left + size;
  box.bottom = box.top + size;
  paint_check_box(dc, box, s, disabled, radio);
  RECT label = r;
  if (style & BS_LEFTTEXT) label.right = box.left - kLabelGap;
  else label.left = box.right + kLabelGap;
  RECT covered = draw_label(w, dc, label, disabled);
  // The focus rectangle surrounds the label and not the box, so a button with an empty label shows
  // none.
  if (s.focus && covered.right > covered.left) {
    RECT f{covered.left - 1, covered.top, covered.right + 1, covered.bottom + 1};
    f = ctl::intersect(f, r);
    DrawFocusRect(dc, &f);
  }
}

void paint_group(HWND w, HDC dc, RECT r) {
  HBRUSH b = ctl::request_colours(w, dc, WM_CTLCOLORSTATIC);
  ctl::fill_brush(dc, r, b);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // Starts half a text height down, so the top line runs through the middle of the caption. The
  // caption's background is filled afterwards and interrupts that line; the order matters.
  RECT frame{r.left, r.top + tm.tmHeight / 2, r.right, r.bottom};
  ctl::draw_edge(dc, &frame, ctl::Edge::etched);
  std::u16string text = ctl::window_text(w);
  if (text.empty()) return;
  SIZE z = ctl::text_size(dc, text);
  // For a text 50 wide in a client 100 wide this runs from 8 to min(92, 62) = 62, leaving 2 pixels
  // on either side of the text. A long caption is cut 8 pixels before the right edge.
  RECT label{r.left + 8, r.top, std::min<LONG>(r.right - 8, r.left + 8 + z.cx + 4), r.top + tm.tmHeight};
  ctl::fill_brush(dc, label, b);
  RECT textr{label.left + 2, label.top, label.right, label.bottom};
  ctl::draw_label(dc, text, textr, DT_SINGLELINE | DT_LEFT, !ctl::is_enabled(w));
}

void paint(HWND w, HDC dc, const RECT& client) {
  DWORD t = type_of(w);
  if (t == BS_OWNERDRAW) send_draw_item(w, dc, ODA_DRAWENTIRE);
  else if (t == BS_GROUPBOX) paint_group(w, dc, client);
  else if (is_check(t) || is_radio(t)) paint_check(w, dc, client);
  else paint_push(w, dc, client);
}

// A change of the pressed look or the focus, drawn at once.
void redraw(HWND w, UINT owner_action) {
  if (!IsWindowVisible(w)) return;
  HDC dc = GetDC(w);
  if (!dc) return;
  // This context doesn't come from PaintContext, so the control's font is selected by hand, and
  // the old one put back before the context is released.
  HGDIOBJ old = SelectObject(dc, ctl::control_font(w));
  RECT client;
  GetClientRect(w, &client);
  if (type_of(w) == BS_OWNERDRAW) send_draw_item(w, dc, owner_action);
  else paint(w, dc, client);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
}

// ---------------------------------------------------------------- behaviour

void set_check(HWND w, WPARAM check) {
  DWORD t = type_of(w);
  WPARAM top = max_check(t);
  if (top == 0) return;
  // A value too high for the kind is lowered: BST_INDETERMINATE sent to a two-state box checks it.
  if (check > top) check = top;
  ButtonState& s = state(w);
  if (s.check == check) return;
  s.check = check;
  // The tab stop moves with the check, so that Tab enters a radio group at its chosen button.
  if (is_radio(t)) {
    LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    SetWindowLongPtrW(w, GWL_STYLE, check ? style | WS_TABSTOP : style & ~LONG_PTR(WS_TABSTOP));
  }
  redraw(w, ODA_DRAWENTIRE);
}

// The other automatic radio buttons of the group (the siblings between the
// WS_GROUP buttons around this one) are cleared.
void clear_group(HWND w) {
  HWND parent = GetParent(w);
  Window* p = window_of(parent);
  if (!p) return;
  // Children are kept top of the z-order first, which is creation order
  // reversed; walk them in creation order.
  std::vector<HWND> order(p->children.rbegin(), p->children.rend());
  auto it = std::find(order.begin(), order.end(), w);
  if (it == order.end()) return;
  // The group runs from the nearest WS_GROUP button at or before this one up to the next one after
  // it. With A, B, C, D created in that order and WS_GROUP on A and D, a click on C covers A, B
  // and C.
  auto first = it;
  while (first != order.begin() && !(style_of(*first) & WS_GROUP)) --first;
  auto last = it + 1;
  while (last != order.end() && !(style_of(*last) & WS_GROUP)) ++last;
  for (auto i = first; i != last; ++i)
    if (*i != w && type_of(*i) == BS_AUTORADIOBUTTON) SendMessageW(*i, BM_SETCHECK, BST_UNCHECKED, 0);
}

void press(HWND w) {
  // Shared by mouse and space bar. The pressed look goes through BM_SETSTATE, so it is drawn
  // before the capture is taken.
  ButtonState& s = state(w);
  s.pressing = true;
  SendMessageW(w, BM_SETSTATE, TRUE, 0);
  SetCapture(w);
}

// The button comes up: a click when it came up on the button (or from the
// space bar), nothing otherwise.
void release(HWND w, bool inside) {
  ButtonState& s = state(w);
  if (!s.pressing) return;
  // Cleared before the capture is released, so that the WM_CAPTURECHANGED which follows finds no
  // press to cancel. was_pushed is read before BM_SETSTATE resets it.
  s.pressing = false;
  bool was_pushed = s.pushed;
  SendMessageW(w, BM_SETSTATE, FALSE, 0);
  if (GetCapture() == w) ReleaseCapture();
  // The messages above can reach the parent's code, which may have destroyed the button.
  if (!was_pushed || !inside || !window_of(w)) return;
  DWORD t = type_of(w);
  // The check changes before BN_CLICKED is sent, so the parent reads the new state in its handler.
  // A three-state box goes 0, 1, 2 and back to 0.
  if (t == BS_AUTOCHECKBOX) SendMessageW(w, BM_SETCHECK, state(w).check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  else if (t == BS_AUTO3STATE) SendMessageW(w, BM_SETCHECK, (state(w).check + 1) % 3, 0);
  else if (t == BS_AUTORADIOBUTTON) {
    SendMessageW(w, BM_SETCHECK, BST_CHECKED, 0);
    clear_group(w);
  }
  ctl::notify_parent(w, BN_CLICKED);
}

bool inside_client(HWND w, LPARAM lp) {
  RECT c;
  GetClientRect(w, &c);
  // Coordinates are signed: while the mouse is captured, a pointer left of or above the button
  // gives negative values.
  int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  return x >= c.left && x < c.right && y >= c.top && y < c.bottom;
}

LRESULT HOST_CALLBACK button_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (ctl::common_message(w, m, wp, lp, &result)) return result;
  switch (m) {
    case WM_NCCREATE: {
      LRESULT r = DefWindowProcW(w, m, wp, lp);
      // Assigned and not merely looked up, so a reused handle starts with a fresh state.
      buttons()[w] = ButtonState{};
      return r;
    }
    case WM_NCDESTROY: buttons().erase(w); return 0;
    case WM_GETDLGCODE: {
      DWORD t = type_of(w);
      if (t == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (is_radio(t)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (t == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    }
    case WM_NCHITTEST:
      // Lets the mouse reach the controls that a group box surrounds.
      if (type_of(w) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(w, m, wp, lp);
    case WM_LBUTTONDBLCLK: {
      DWORD t = type_of(w);
      // Other kinds treat the second click as a new press, so rapid clicking on a check box
      // toggles it each time.
      if ((style_of(w) & BS_NOTIFY) || t == BS_RADIOBUTTON || t == BS_OWNERDRAW) {
        ctl::notify_parent(w, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    }
    case WM_LBUTTONDOWN:
      SetFocus(w);
      // Moving the focus runs other windows' handlers, and one of them may have destroyed this
      // button.
      if (!window_of(w)) return 0;
      press(w);
      return 0;
    case WM_MOUSEMOVE:
      if (state(w).pressing && GetCapture() == w) SendMessageW(w, BM_SETSTATE, inside_client(w, lp), 0);
      return 0;
    case WM_LBUTTONUP: release(w, inside_client(w, lp)); return 0;
    case WM_KEYDOWN:
      // A held key repeats WM_KEYDOWN; the pressing test lets just the first one start a press.
      if (wp == VK_SPACE && !state(w).pressing) press(w);
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE) release(w, true);
      return 0;
    case WM_CAPTURECHANGED:
      // Capture lost to another window abandons the press without a click.
      if (reinterpret_cast<HWND>(uintptr_t(lp)) != w) {
        ButtonState& s = state(w);
        if (s.pressing) {
          s.pressing = false;
          if (s.pushed) SendMessageW(w, BM_SETSTATE, FALSE, 0);
        }
      }
      return 0;
    case WM_SETFOCUS: {
      state(w).focus = true;
      redraw(w, ODA_FOCUS);
      if (style_of(w) & BS_NOTIFY) ctl::notify_parent(w, BN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS: {
      ButtonState& s = state(w);
      s.focus = false;
      // Gives up a press in progress through WM_CAPTURECHANGED, before the button is redrawn
      // without focus.
      if (s.pressing && GetCapture() == w) ReleaseCapture();
      redraw(w, ODA_FOCUS);
      if (style_of(w) & BS_NOTIFY) ctl::notify_parent(w, BN_KILLFOCUS);
      return 0;
    }
    case WM_ENABLE: return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(w, m, wp, lp);
      InvalidateRect(w, nullptr, TRUE);
      return r;
    }
    // Claims the background as erased, because painting fills it itself; erasing first would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      ctl::PaintContext pc(w, m == WM_PRINTCLIENT ? wp : 0);
      if (pc.dc()) paint(w, pc.dc(), pc.client());
      return 0;
    }
    case BM_GETCHECK: return max_check(type_of(w)) ? LRESULT(state(w).check) : 0;
    case BM_SETCHECK: set_check(w, wp); return 0;
    case BM_GETSTATE: {
      ButtonState& s = state(w);
      return LRESULT(s.check | (s.pushed ? BST_PUSHED : 0) | (s.focus ? BST_FOCUS : 0));
    }
    case BM_SETSTATE:
      // Drawn again even when the state stays, as Win32 does.
      state(w).pushed = wp != 0;
      redraw(w, ODA_SELECT);
      return 0;
    case BM_SETSTYLE: {
      LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
      // Replaces the button's own low 16 bits and keeps the window styles above them.
      SetWindowLongPtrW(w, GWL_STYLE, (style & ~LONG_PTR(0xFFFF)) | LONG_PTR(wp & 0xFFFF));
      if (LOWORD(lp)) InvalidateRect(w, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (!ctl::is_enabled(w)) return 0;
      // The lParam 0 is the point (0, 0), which counts as inside, so the release that follows
      // clicks. The simulated press also takes the focus as a real one does.
      SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageW(w, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_SETIMAGE: {
      if (wp != IMAGE_BITMAP && wp != IMAGE_ICON) return 0;
      ButtonState& s = state(w);
      // The old handle is returned only when it was of the same kind: setting an icon over a
      // bitmap returns null.
      HANDLE old = s.image_type == wp ? s.image : nullptr;
      s.image = reinterpret_cast<HANDLE>(uintptr_t(lp));
      s.image_type = UINT(wp);
      InvalidateRect(w, nullptr, TRUE);
      return LRESULT(reinterpret_cast<uintptr_t>(old));
    }
    case BM_GETIMAGE: {
      ButtonState& s = state(w);
      return s.image_type == wp ? LRESULT(reinterpret_cast<uintptr_t>(s.image)) : 0;
    }
    default: return DefWindowProcW(w, m, wp, lp);
  }
}

// CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive. The background is a colour index plus one, the
// Win32 convention that keeps index 0 distinct from no brush.
const SystemClass kButton{u"button", button_proc, CS_DBLCLKS | CS_PARENTDC, 0, IDC_ARROW, COLOR_BTNFACE + 1};

}  // namespace

}  // namespace host
