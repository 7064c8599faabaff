// The "combobox" control in its drop-down list form (CBS_DROPDOWNLIST): a
// field showing the chosen item with an arrow button, and the list as a
// pop-up window of its own ("ComboLBox") below the field. The height given
// at creation is the field and the open list together; the window itself
// keeps the field's height, as on Win32.
#include <algorithm>
#include <map>
#include <new>

#include "host/soft/ctl_common.h"

namespace host {

using namespace soft::detail;
namespace ctl = soft::ctl;

namespace {

// State of one combo box window, added at WM_NCCREATE and erased at WM_NCDESTROY. A notification
// or sent message can destroy the window, so a pointer to its Combo has to be looked up again
// before it is used after one.
struct Combo {
  HWND list = nullptr;
  DWORD list_bars = 0;   // WS_VSCROLL given to the combo box goes to its list
  // Index of the item shown in the field, -1 for none. The list window keeps a current item of its
  // own, which close() copies here only when the list was closed by choosing.
  int sel = -1;
  bool dropped = false;
  int drop_height = 0;   // room for the open list below the field
  int dropped_width = 0; // 0: the field's width
  int field_height = 0;
  // Set while close() sends its notifications, so that a close() called from one of their handlers
  // returns at once.
  bool closing = false;
};

// The nodes of a std::map stay where they are, so a Combo reference remains good while other combo
// boxes come and go; erasing its own entry ends it.
std::map<HWND, Combo>& combos() {
  static std::map<HWND, Combo> m;
  return m;
}

Combo* combo_of(HWND h) {
  auto it = combos().find(h);
  return it == combos().end() ? nullptr : &it->second;
}

// Measures the font the control uses now, with 16 pixels as the fallback. A 16-pixel font gives a
// field of 24: 2 of edge and 1 of margin on either side leave an item of 18.
int field_height_of(HWND h) {
  HDC dc = GetDC(h);
  int ih = 16;
  if (dc) {
    HGDIOBJ old = SelectObject(dc, ctl::control_font(h));
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm)) ih = int(tm.tmHeight);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
  }
  return ih + 8;  // the item, a pixel above and below, and the 3-D edge
}

RECT button_rect(HWND h) {
  RECT c;
  GetClientRect(h, &c);
  int b = GetSystemMetrics(SM_CXVSCROLL);
  // In a client area 100 wide with 16-pixel scroll bars the button spans 82 to 98. The clamps to 2
  // keep a tiny window from giving a rectangle turned inside out.
  return {std::max<LONG>(2, c.right - 2 - b), 2, std::max<LONG>(2, c.right - 2), std::max<LONG>(2, c.bottom - 2)};
}

void paint(HWND h, Combo& cb, HDC dc) {
  RECT c;
  GetClientRect(h, &c);
  RECT r = c;
  ctl::draw_edge(dc, &r, ctl::Edge::sunken);
  bool enabled = IsWindowEnabled(h) != 0;
  RECT b = button_rect(h);
  paint_arrow_button(dc, b, 1, cb.dropped, !enabled);
  RECT field{r.left, r.top, b.left, r.bottom};
  HBRUSH bg = ctl::request_colours(h, dc, WM_CTLCOLORLISTBOX);
  // Read back after request_colours, since the parent may have set another text colour in the DC.
  COLORREF text = GetTextColor(dc);
  // The disabled look replaces the parent's brush, and the text colour further down follows the
  // same rule.
  if (!enabled) bg = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(dc, &field, bg);
  // The highlight belongs to the closed field only; while the list is open the field is drawn
  // plain.
  bool focused = ctl::has_focus(h) && !cb.dropped;
  RECT item{field.left + 1, field.top + 1, field.right - 1, field.bottom - 1};
  if (focused) FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
  if (cb.sel >= 0 && cb.list) {
    int n = int(SendMessageW(cb.list, LB_GETTEXTLEN, WPARAM(cb.sel), 0));
    if (n > 0) {
      // One more than the length, for the terminator that LB_GETTEXT writes; it is cut off again
      // before drawing.
      std::u16string s(size_t(n) + 1, u'\0');
      SendMessageW(cb.list, LB_GETTEXT, WPARAM(cb.sel), LPARAM(s.data()));
      s.resize(size_t(n));
      HGDIOBJ old = SelectObject(dc, ctl::control_font(h));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
      RECT t{item.left + 1, item.top, item.right, item.bottom};
      DrawTextW(dc, s.c_str(), int(s.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, old);
    }
  }
  // Inverts pixels already on the DC, so it has to come after the fill and the text.
  if (focused) DrawFocusRect(dc, &item);
}

void repaint(HWND h) { InvalidateRect(h, nullptr, FALSE); }

// Asked after a notification, because the parent's handler may have destroyed the combo box.
bool alive(HWND h) { return IsWindow(h) && combo_of(h); }

void open(HWND h) {
  Combo* cb = combo_of(h);
  if (!cb || cb->dropped || !cb->list) return;
  ctl::notify_parent(h, CBN_DROPDOWN);  // before the list shows, so the owner may fill it
  if (!alive(h) || !(cb = combo_of(h))) return;
  RECT wr;
  GetWindowRect(h, &wr);
  int width = std::max<int>(cb->dropped_width, wr.right - wr.left);
  // At least 1, as the row count below divides by it.
  int ih = std::max(1, int(SendMessageW(cb->list, LB_GETITEMHEIGHT, 0, 0)));
  int n = int(SendMessageW(cb->list, LB_GETCOUNT, 0, 0));
  // As many rows as there are items, within the room, and one row for an empty list. With room for
  // 100 pixels and items of 16, (100 - 2) / 16 allows 6 rows, so 20 items show 6 and 3 items show
  // 3.
  int rows = std::clamp(n, 1, std::max(1, (cb->drop_height - 2) / ih));
  // The 2 is the list's one-pixel border above and below.
  int height = rows * ih + 2;
  int y = wr.bottom;
  // Above the field when it would leave the screen below.
  if (y + height > GetSystemMetrics(SM_CYSCREEN) && wr.top - height >= 0) y = wr.top - height;
  cb->dropped = true;
  // Brings the list's own current item in line with the field, since close() and key() read it
  // back from there.
  SendMessageW(cb->list, LB_SETCURSEL, WPARAM(cb->sel), 0);
  SetWindowPos(cb->list, HWND_TOPMOST, wr.left, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (cb->sel >= 0) SendMessageW(cb->list, LB_SETTOPINDEX, WPARAM(cb->sel), 0);
  UpdateWindow(cb->list);
  // With the capture, mouse input outside the list goes to it as well; close() gives the capture
  // back.
  SetCapture(cb->list);
  repaint(h);
}

// Closes the open list; chosen: the list's item becomes the selection.
void close(HWND h, bool chosen) {
  Combo* cb = combo_of(h);
  if (!cb || !cb->dropped || cb->closing) return;
  cb->closing = true;
  if (chosen) {
    int i = int(SendMessageW(cb->list, LB_GETCURSEL, 0, 0));
    // Choosing the item already shown sends CBN_SELENDOK without CBN_SELCHANGE. That is also the
    // case after arrow keys in the open list, where step() has already told of the change.
    if (i >= 0 && i != cb->sel) {
      cb->sel = i;
      repaint(h);
      ctl::notify_parent(h, CBN_SELCHANGE);
      if (!alive(h)) return;
    }
  }
  ctl::notify_parent(h, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
  // Fetched anew, as the handler may have destroyed the window and its entry.
  if (!(cb = combo_of(h))) return;
  // Cleared before the capture is released and the list hidden: WM_COMMAND ignores the list's
  // codes once this is false.
  cb->dropped = false;
  if (GetCapture() == cb->list) ReleaseCapture();
  ShowWindow(cb->list, SW_HIDE);
  // The owner repaints what the list covered.
  if (HWND top = GetParent(cb->list)) InvalidateRect(top, nullptr, TRUE);
  InvalidateRect(GetParent(h), nullptr, TRUE);
  repaint(h);
  // Reset before the last notification, so a handler of CBN_CLOSEUP may open and close the list
  // again. Nothing of cb is touched after that call.
  cb->closing = false;
  ctl::notify_parent(h, CBN_CLOSEUP);
}

// A key on the closed field, or in the open list, chooses at once: the
// choice is told (on the closed field as ended too) and the field shows it.
void step(HWND h, Combo& cb, int to) {
  int n = int(SendMessageW(cb.list, LB_GETCOUNT, 0, 0));
  if (n == 0) return;
  // Callers may pass positions outside the list. Of 5 items, Page Down from 3 asks for 13 and gets
  // 4; Up with nothing selected asks for -2 and gets 0.
  to = std::clamp(to, 0, n - 1);
  // At either end of the list a further key changes nothing and sends nothing.
  if (to == cb.sel) return;
  cb.sel = to;
  SendMessageW(cb.list, LB_SETCURSEL, WPARAM(to), 0);
  InvalidateRect(cb.list, nullptr, TRUE);
  repaint(h);
  // On the closed field CBN_SELENDOK goes out before CBN_SELCHANGE. With the list open the end
  // code is left to close().
  if (!cb.dropped) {
    ctl::notify_parent(h, CBN_SELENDOK);
    if (!alive(h)) return;
  }
  ctl::notify_parent(h, CBN_SELCHANGE);
}

// Returns whether the key was used. F4, or Alt with Up or Down, toggles the list, and closing it
// this way keeps the choice.
bool key(HWND h, Combo& cb, WPARAM vk, bool alt) {
  if (vk == VK_F1 + 3 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
    if (cb.dropped) close(h, true);
    else open(h);
    return true;
  }
  if (cb.dropped) {
    if (vk == VK_RETURN) close(h, true);
    else if (vk == VK_ESCAPE) close(h, false);
    else {
      // Moves start from the list's own current item here, not from sel.
      int cur = int(SendMessageW(cb.list, LB_GETCURSEL, 0, 0)), n = int(SendMessageW(cb.list, LB_GETCOUNT, 0, 0));
      int page = std::max(1, int(SendMessageW(cb.list, LB_GETITEMHEIGHT, 0, 0)));
      RECT lc;
      GetClientRect(cb.list, &lc);
      // Whole rows in view: a client height of 96 with items of 16 makes 6, and Page Down then
      // moves by 5 so that one row stays in sight.
      page = std::max(1, int(lc.bottom) / page);
      int to = cur;
      switch (vk) {
        case VK_UP: to = cur - 1; break;
        case VK_DOWN: to = cur + 1; break;
        case VK_PRIOR: to = cur - (page - 1); break;
        case VK_NEXT: to = cur + (page - 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        default: return false;
      }
      if (n > 0) step(h, cb, to);
    }
    return true;
  }
  int n = int(SendMessageW(cb.list, LB_GETCOUNT, 0, 0));
  // With the list closed no page can be measured, so the page keys move by a fixed 10 items.
  switch (vk) {
    case VK_UP: case VK_LEFT: step(h, cb, cb.sel - 1); return true;
    case VK_DOWN: case VK_RIGHT: step(h, cb, cb.sel + 1); return true;
    case VK_PRIOR: step(h, cb, cb.sel - 10); return true;
    case VK_NEXT: step(h, cb, cb.sel + 10); return true;
    case VK_HOME: step(h, cb, 0); return true;
    case VK_END: step(h, cb, n - 1); return true;
    default: return false;
  }
}

LRESULT HOST_CALLBACK combobox_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    try {
      // Makes the entry before other messages need it. An allocation failure must not leave the
      // window procedure as an exception, so FALSE refuses the window instead.
      combos()[h];
    } catch (const std::bad_alloc&) {
      return FALSE;
    }
    DWORD style = DWORD(GetWindowLongW(h, GWL_STYLE));
    combos()[h].list_bars = style & WS_VSCROLL;
    // The scroll bits are taken off the field, which would otherwise get bars of its own;
    // WM_CREATE hands the vertical one to the list.
    SetWindowLongW(h, GWL_STYLE, LONG(style & ~(WS_VSCROLL | WS_HSCROLL)));
    return DefWindowProcW(h, m, wp, lp);
  }
  Combo* cp = combo_of(h);
  // Messages that come before WM_NCCREATE or after WM_NCDESTROY find no entry and get the default
  // handling.
  if (!cp) return DefWindowProcW(h, m, wp, lp);
  Combo& cb = *cp;
  LRESULT answer = 0;
  switch (m) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
      cb.field_height = field_height_of(h);
      // Created 200 high with a field of 24, the list has room for 176.
      cb.drop_height = std::max(0, (cs ? cs->cy : 0) - cb.field_height);
      HWND list = CreateWindowExW(WS_EX_TOOLWINDOW, u"ComboLBox", nullptr, WS_POPUP | WS_BORDER | cb.list_bars, 0, 0,
                                  10, 10, h, nullptr, nullptr, h);
      // Returning -1 from WM_CREATE makes the creation of the combo box fail.
      if (!list || !(cp = combo_of(h))) return -1;
      cp->list = list;
      RECT wr;
      GetWindowRect(h, &wr);
      // This passes through WM_WINDOWPOSCHANGING, which leaves drop_height alone because the new
      // height equals field_height.
      SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, cp->field_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      // The window keeps the field's height; the rest is room for the list.
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      // field_height is 0 until WM_CREATE, and sizes pass unchanged until then. Later a height of
      // 150 with a field of 24 becomes 126 of room and a window still 24 high.
      if (pos && !(pos->flags & SWP_NOSIZE) && cb.field_height && pos->cy != cb.field_height) {
        cb.drop_height = std::max(0, pos->cy - cb.field_height);
        pos->cy = cb.field_height;
      }
      return 0;
    }
    case WM_DESTROY:
      if (cb.list && IsWindow(cb.list)) {
        HWND list = cb.list;
        // Forgotten before DestroyWindow, so messages arriving during the teardown see a combo box
        // without a list.
        cb.list = nullptr;
        cb.dropped = false;
        DestroyWindow(list);
      }
      return DefWindowProcW(h, m, wp, lp);
    case WM_NCDESTROY:
      // The reference cb is dead from here on; only the handle may be used.
      combos().erase(h);
      ctl::forget_control(h);
      return DefWindowProcW(h, m, wp, lp);
    case WM_SETFONT: {
      // Has to store the font first, as field_height_of measures the stored one.
      ctl::font_message(h, m, wp, lp, &answer);
      if (cb.list) SendMessageW(cb.list, WM_SETFONT, wp, lp);
      if (!(cp = combo_of(h))) return 0;
      // The total stays the same when the font changes: 24 + 176 with a new field of 30 becomes 30
      // + 170. field_height must be updated before SetWindowPos, or WM_WINDOWPOSCHANGING would
      // take the new field height for a new total.
      int total = cp->field_height + cp->drop_height;
      cp->field_height = field_height_of(h);
      cp->drop_height = std::max(0, total - cp->field_height);
      RECT wr;
      GetWindowRect(h, &wr);
      SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, cp->field_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (LOWORD(lp)) repaint(h);
      return 0;
    }
    case WM_GETFONT: ctl::font_message(h, m, wp, lp, &answer); return answer;
    // paint() covers the field itself, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc) paint(h, cb, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ENABLE:
      if (!wp) close(h, false);
      repaint(h);
      return 0;
    case WM_SETFOCUS:
      repaint(h);
      ctl::notify_parent(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      close(h, false);
      if (!alive(h)) return 0;
      repaint(h);
      ctl::notify_parent(h, CBN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(h);
      // SetFocus sends focus messages whose handlers may destroy the window, hence the new lookup.
      if (!(cp = combo_of(h))) return 0;
      if (cp->dropped) close(h, false);
      else open(h);
      return 0;
    case WM_KEYDOWN: key(h, cb, wp, false); return 0;
    case WM_CHAR: {
      // A character chooses the next item that begins with it.
      if (wp < 0x20 || !cb.list) return 0;
      const WCHAR text[2] = {WCHAR(wp), 0};
      int from = cb.dropped ? int(SendMessageW(cb.list, LB_GETCURSEL, 0, 0)) : cb.sel;
      // The search starts after the given item and wraps round, so typing one letter repeatedly
      // walks through the items that begin with it; -1 starts at the top.
      LRESULT i = SendMessageW(cb.list, LB_FINDSTRING, WPARAM(from), LPARAM(text));
      if (i != LB_ERR) step(h, cb, int(i));
      return 0;
    }
    case WM_SYSKEYDOWN:
      // Bit 29 is set while Alt is held down. Other system keys keep their default meaning.
      if ((lp & (LPARAM(1) << 29)) && (wp == VK_DOWN || wp == VK_UP)) {
        key(h, cb, wp, true);
        return 0;
      }
      return DefWindowProcW(h, m, wp, lp);
    case WM_COMMAND:
      // From the open list: an item chosen, or the list left.
      if (HWND(lp) == cb.list && cb.dropped) {
        UINT code = HIWORD(wp);
        if (code == LBN_SELCHANGE) close(h, true);
        else if (code == LBN_SELCANCEL) close(h, false);
      }
      return 0;

    case CB_ADDSTRING: return cb.list ? SendMessageW(cb.list, LB_ADDSTRING, wp, lp) : CB_ERR;
    case CB_INSERTSTRING: return cb.list ? SendMessageW(cb.list, LB_INSERTSTRING, wp, lp) : CB_ERR;
    case CB_DELETESTRING: {
      if (!cb.list) return CB_ERR;
      LRESULT r = SendMessageW(cb.list, LB_DELETESTRING, wp, lp);
      if (r != LB_ERR && (cp = combo_of(h))) {
        // Keeps sel on the same item: with 5 selected, deleting 2 makes it 4, and deleting 5
        // itself leaves nothing selected.
        if (cp->sel == int(wp)) cp->sel = -1;
        else if (cp->sel > int(wp)) --cp->sel;
        repaint(h);
      }
      return r;
    }
    case CB_RESETCONTENT:
      if (cb.list) SendMessageW(cb.list, LB_RESETCONTENT, 0, 0);
      if ((cp = combo_of(h))) cp->sel = -1;
      repaint(h);
      return 0;
    case CB_SETCURSEL: {
      int i = int(wp), n = cb.list ? int(SendMessageW(cb.list, LB_GETCOUNT, 0, 0)) : 0;
      // -1 is allowed and clears the selection, though the answer is then CB_ERR too. A selection
      // set by this message sends no notification.
      if (i < -1 || i >= n) return CB_ERR;
      cb.sel = i;
      if (cb.list) SendMessageW(cb.list, LB_SETCURSEL, wp, 0);
      repaint(h);
      return i < 0 ? CB_ERR : i;
    }
    case CB_GETCURSEL: return cb.sel;
    case CB_GETCOUNT: return cb.list ? SendMessageW(cb.list, LB_GETCOUNT, 0, 0) : 0;
    case CB_GETLBTEXT: return cb.list ? SendMessageW(cb.list, LB_GETTEXT, wp, lp) : CB_ERR;
    case CB_GETLBTEXTLEN: return cb.list ? SendMessageW(cb.list, LB_GETTEXTLEN, wp, lp) : CB_ERR;
    case CB_FINDSTRING: return cb.list ? SendMessageW(cb.list, LB_FINDSTRING, wp, lp) : CB_ERR;
    case CB_SELECTSTRING: {
      LRESULT i = cb.list ? SendMessageW(cb.list, LB_FINDSTRING, wp, lp) : CB_ERR;
      // Goes through CB_SETCURSEL so that sel, the list and the field change together.
      if (i != CB_ERR) SendMessageW(h, CB_SETCURSEL, WPARAM(i), 0);
      return i;
    }
    case CB_SETDROPPEDWIDTH: {
      if (int(wp) < 0) return CB_ERR;
      cb.dropped_width = int(wp);
      RECT wr;
      GetWindowRect(h, &wr);
      // Answers the width in effect, which is not less than the field's whatever was asked for.
      return std::max<LRESULT>(cb.dropped_width, wr.right - wr.left);
    }
    case CB_GETDROPPEDWIDTH: {
      RECT wr;
      GetWindowRect(h, &wr);
      return std::max<LRESULT>(cb.dropped_width, wr.right - wr.left);
    }
    case CB_SHOWDROPDOWN:
      if (wp) open(h);
      else close(h, false);
      return TRUE;
    case CB_GETDROPPEDSTATE: return cb.dropped ? TRUE : FALSE;
    case CB_GETITEMHEIGHT:
      // -1 asks for the item in the field, the height without edge and margins: 24 gives 18.
      if (int(wp) == -1) return cb.field_height - 6;
      return cb.list ? SendMessageW(cb.list, LB_GETITEMHEIGHT, 0, 0) : CB_ERR;
    case CB_GETDROPPEDCONTROLRECT: {
      RECT* r = reinterpret_cast<RECT*>(lp);
      if (!r) return CB_ERR;
      GetWindowRect(h, r);
      r->right = r->left + std::max<LONG>(cb.dropped_width, r->right - r->left);
      // Covers the field and the whole room below it, not just the rows that the present items
      // fill.
      r->bottom += cb.drop_height;
      return TRUE;
    }
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

// CS_DBLCLKS turns a quick second press into WM_LBUTTONDBLCLK, which is why the procedure treats
// it like WM_LBUTTONDOWN.
[[maybe_unused]] const SystemClass kComboBox{u"combobox", combobox_proc, CS_DBLCLKS, 0, IDC_ARROW, 0};

}  // namespace

}  // namespace host
