// The "listbox" control (single selection, LBS_NOTIFY, LBS_NOSEL,
// LBS_DISABLENOSCROLL, LBS_SORT, window scroll bars) and "ComboLBox", the
// same list as the drop-down part of a combo box: it follows the mouse
// without notifying, and tells its combo box (the creation parameter) when
// an item is chosen (LBN_SELCHANGE) or the list is left (LBN_SELCANCEL).
#include <algorithm>
#include <map>
#include <new>

#include "host/soft/ctl_common.h"

namespace host {

using namespace soft::detail;
namespace ctl = soft::ctl;

namespace {

// Keeps one record of items, selection and scroll state per window and serves two window classes
// with one window procedure. WM_NCCREATE makes the record, WM_CREATE measures the font and fits
// the height, and WM_NCDESTROY erases it; a message that finds no record goes to DefWindowProcW.
// Input and LB_ messages change sel, caret and top in the record, then repaint and update_bars
// make the window and its bars follow. Choices go out through notify as WM_COMMAND, to the combo
// box if there is one, else to the parent.
struct List {
  std::vector<std::u16string> items;
  int sel = -1;      // the selected item
  int caret = 0;     // the item with the focus rectangle
  int top = 0;       // first visible item
  int extent = 0;    // horizontal extent in pixels
  int hpos = 0;      // horizontal scroll in pixels
  int item_height = 16;
  bool tracking = false;  // the button went down on the list
  HWND combo = nullptr;   // a ComboLBox: the combo box it belongs to
  DWORD bars = 0;         // the scroll bars asked for at creation
  int sized_height = -1;  // the window height integral height last gave
};

// A std::map keeps references to its elements valid while others come and go, so listbox_proc can
// hold a List& while the messages it sends create or destroy other lists. Erasing this window's
// own entry ends the reference.
std::map<HWND, List>& lists() {
  static std::map<HWND, List> m;
  return m;
}

// Looks up without creating, unlike lists()[h]. Handlers call it again after calls such as
// SetFocus that can run foreign code, because null then tells that the window and its record are
// gone.
List* list_of(HWND h) {
  auto it = lists().find(h);
  return it == lists().end() ? nullptr : &it->second;
}

DWORD style_of(HWND h) { return DWORD(GetWindowLongW(h, GWL_STYLE)); }

int count(const List& l) { return int(l.items.size()); }

// Counts whole rows: a client height of 100 with items of 16 gives 6, and the cut-off seventh row
// does not count. The answer is at least 1, so paging and max_top work even in a tiny window.
int page_of(HWND h, const List& l) {
  RECT c;
  GetClientRect(h, &c);
  return std::max(1, int(c.bottom / std::max(1, l.item_height)));
}

// The last page stays full: 10 items with a page of 6 give 4, and a list that fits gives 0.
int max_top(HWND h, const List& l) { return std::max(0, count(l) - page_of(h, l)); }

int measure_item_height(HWND h) {
  HDC dc = GetDC(h);
  if (!dc) return 16;
  HGDIOBJ old = SelectObject(dc, ctl::control_font(h));
  TEXTMETRICW tm{};
  int ih = GetTextMetricsW(dc, &tm) ? int(tm.tmHeight) : 16;
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return std::max(1, ih);
}

// The scroll bars follow the contents: shown when there is something to
// scroll, else hidden, or shown disabled with LBS_DISABLENOSCROLL.
void update_bars(HWND h, List& l) {
  DWORD st = style_of(h);
  UINT keep = (st & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
  // Twice: a bar that appears or goes changes the room for the other.
  for (int pass = 0; pass < 2; ++pass) {
    // Tests the styles asked for at creation, not the present ones. A hidden bar lacks its style
    // bit, so testing that would keep it from coming back when the list grows.
    if (l.bars & WS_VSCROLL) {
      // The range is 0 to count - 1 with the page in items, so the bar's last position agrees with
      // max_top: 10 items and a page of 6 give 9 - 5 = 4.
      SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | keep, 0, std::max(0, count(l) - 1),
                    UINT(page_of(h, l)), l.top, 0};
      if (count(l) == 0) si.nMax = 0;
      SetScrollInfo(h, SB_VERT, &si, TRUE);
    }
    if (l.bars & WS_HSCROLL) {
      RECT c;
      GetClientRect(h, &c);
      // A wider window or a smaller extent lowers the limit, so the offset is pulled back before
      // it is shown: extent 300 in a width of 200 allows at most 100.
      l.hpos = std::clamp(l.hpos, 0, std::max(0, l.extent - int(c.right)));
      SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | keep, 0, std::max(0, l.extent - 1), UINT(c.right),
                    l.hpos, 0};
      SetScrollInfo(h, SB_HORZ, &si, TRUE);
    }
  }
}

void repaint(HWND h) { InvalidateRect(h, nullptr, TRUE); }

void set_top(HWND h, List& l, int top) {
  // Callers may pass any number: SB_BOTTOM passes the item count and the wheel can go below zero.
  // The test after the clamp saves a repaint when the list is already at its end.
  top = std::clamp(top, 0, max_top(h, l));
  if (top == l.top) return;
  l.top = top;
  SetScrollPos(h, SB_VERT, top, TRUE);
  repaint(h);
}

// Scrolls as little as possible: an item above the view becomes the first row, one below becomes
// the last whole row. With top 0 and a page of 6, item 8 gives top 3, which shows items 3 to 8.
void make_visible(HWND h, List& l, int index) {
  if (index < 0 || index >= count(l)) return;
  int page = page_of(h, l);
  if (index < l.top) set_top(h, l, index);
  else if (index >= l.top + page) set_top(h, l, index - page + 1);
}

HWND notify_target(HWND h, const List& l) { return l.combo ? l.combo : GetParent(h); }

void notify(HWND h, const List& l, UINT code) {
  HWND to = notify_target(h, l);
  if (!to) return;
  // Sent, not posted: the receiver runs before this returns and may change or destroy the list.
  // Callers therefore make notify their last use of the record.
  SendMessageW(to, WM_COMMAND, WPARAM(WORD(GetDlgCtrlID(h))) | (WPARAM(WORD(code)) << 16), LPARAM(h));
}

bool notifies(HWND h, const List& l) { return l.combo || (style_of(h) & LBS_NOTIFY); }

// Selection as the user makes it; true when it changed.
bool select(HWND h, List& l, int index) {
  if (index < -1 || index >= count(l)) return false;
  if (index >= 0) l.caret = index;
  make_visible(h, l, index);
  // With LBS_NOSEL the caret and the scroll position have moved by now, but sel stays as it was
  // and the answer is false.
  if (style_of(h) & LBS_NOSEL) {
    repaint(h);
    return false;
  }
  if (l.sel == index) return false;
  l.sel = index;
  repaint(h);
  return true;
}

// Gives -1 above or below the client area and below the last item. With top 4 and items of 16, y =
// 40 is item 4 + 2 = 6. The test for a negative y is needed because division rounds towards zero:
// -5 would otherwise hit the first row.
int item_at(HWND h, const List& l, int y) {
  if (y < 0) return -1;
  RECT c;
  GetClientRect(h, &c);
  if (y >= c.bottom) return -1;
  int i = l.top + y / std::max(1, l.item_height);
  return i < count(l) ? i : -1;
}

std::u16string text_arg(LPARAM lp) {
  std::u16string s;
  if (const WCHAR* p = reinterpret_cast<const WCHAR*>(lp))
    for (; *p; ++p) s.push_back(*p);
  return s;
}

// Folds the ASCII letters a to z and leaves other characters alone. Sorting and searching both go
// through it, so they agree on which texts are equal.
std::u16string folded(std::u16string s) {
  for (char16_t& c : s)
    if (c >= 'a' && c <= 'z') c = char16_t(c - 32);
  return s;
}

// LB_FINDSTRING (prefix) and LB_FINDSTRINGEXACT, searching after `start`
// and wrapping, without regard to case.
LRESULT find(const List& l, int start, const std::u16string& what, bool exact) {
  int n = count(l);
  if (n == 0) return LB_ERR;
  std::u16string key = folded(what);
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    // The start item is tried last: with 5 items and start 3 the order is 4, 0, 1, 2, 3. A start
    // of -1, also used for one out of range, begins at item 0.
    int i = (start + k) % n;
    std::u16string t = folded(l.items[size_t(i)]);
    if (exact ? t == key : t.compare(0, key.size(), key) == 0) return i;
  }
  return LB_ERR;
}

LRESULT insert(HWND h, List& l, int index, std::u16string text) {
  if (index < -1 || index > count(l)) return LB_ERR;
  if (index == -1) index = count(l);
  try {
    l.items.insert(l.items.begin() + index, std::move(text));
  } catch (const std::bad_alloc&) {
    return LB_ERRSPACE;
  }
  // Selection and caret stay with their items, not their numbers: with sel 2, an insertion at 1
  // makes it 3. An empty selection of -1 is below any index and stays. The caret is left at 0 when
  // the first item arrives.
  if (l.sel >= index) ++l.sel;
  if (l.caret >= index && count(l) > 1) ++l.caret;
  update_bars(h, l);
  repaint(h);
  return index;
}

void paint(HWND h, List& l, HDC dc) {
  RECT c;
  GetClientRect(h, &c);
  HGDIOBJ old_font = SelectObject(dc, ctl::control_font(h));
  HBRUSH bg = ctl::request_colours(l.combo ? l.combo : h, dc, WM_CTLCOLORLISTBOX);
  // Read after request_colours, since whoever answers that request may set the colours in the DC.
  // They are kept because a highlighted row changes both, and the next plain row needs them back.
  COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
  FillRect(dc, &c, bg);
  bool enabled = IsWindowEnabled(h) != 0;
  bool nosel = (style_of(h) & LBS_NOSEL) != 0;
  int ih = std::max(1, l.item_height);
  for (int i = l.top; i < count(l); ++i) {
    int y = (i - l.top) * ih;
    if (y >= c.bottom) break;
    RECT r{0, y, c.right, y + ih};
    bool selected = i == l.sel && !nosel;
    if (selected) {
      FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    } else {
      SetTextColor(dc, enabled ? text : GetSysColor(COLOR_GRAYTEXT));
      SetBkColor(dc, back);
    }
    SetBkMode(dc, TRANSPARENT);
    const std::u16string& s = l.items[size_t(i)];
    // The text starts one pixel in and moves left with the horizontal scroll: hpos 30 puts it at x
    // = -29.
    TextOutW(dc, 1 - l.hpos, y, s.c_str(), int(s.size()));
    if (i == l.caret && ctl::has_focus(h) && !l.combo) DrawFocusRect(dc, &r);
  }
  SelectObject(dc, old_font);
}

// Win32 shrinks a list to whole items unless told not to.
void integral_height(HWND h, List& l) {
  if (style_of(h) & LBS_NOINTEGRALHEIGHT) return;
  RECT wr, c;
  GetWindowRect(h, &wr);
  GetClientRect(h, &c);
  int height = wr.bottom - wr.top;
  // Stops the recursion: shrinking the window brings WM_SIZE back here, and the new height then
  // equals the one recorded. For a window of 104 with a client height of 100 and items of 16,
  // extra is 4 and the height becomes 100.
  if (height == l.sized_height) return;
  int extra = int(c.bottom) % std::max(1, l.item_height);
  // Must be stored before SetWindowPos, which sends WM_SIZE before it returns.
  l.sized_height = height - extra;
  if (extra && c.bottom > l.item_height)
    SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, height - extra, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void scroll_request(HWND h, List& l, bool vert, WPARAM wp) {
  int code = LOWORD(wp), pos = HIWORD(wp);
  if (vert) {
    int page = page_of(h, l), top = l.top;
    switch (code) {
      case SB_LINEUP: top -= 1; break;
      case SB_LINEDOWN: top += 1; break;
      case SB_PAGEUP: top -= page; break;
      case SB_PAGEDOWN: top += page; break;
      case SB_THUMBTRACK: case SB_THUMBPOSITION: {
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        // The position in the message has 16 bits, so the full value is asked from the bar. A list
        // of 70000 items could not be dragged to its end with pos, which stays as the fallback.
        top = GetScrollInfo(h, SB_VERT, &si) ? si.nTrackPos : pos;
        break;
      }
      case SB_TOP: top = 0; break;
      case SB_BOTTOM: top = count(l); break;
      default: return;
    }
    set_top(h, l, top);
    return;
  }
  RECT c;
  GetClientRect(h, &c);
  int step = std::max(1, int(c.right) / 8), x = l.hpos;
  switch (code) {
    case SB_LINELEFT: x -= step; break;
    case SB_LINERIGHT: x += step; break;
    case SB_PAGELEFT: x -= int(c.right); break;
    case SB_PAGERIGHT: x += int(c.right); break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: {
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      x = GetScrollInfo(h, SB_HORZ, &si) ? si.nTrackPos : pos;
      break;
    }
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = l.extent; break;
    default: return;
  }
  // Horizontal scrolling has no helper like set_top, so the limit is applied here; SB_RIGHT passes
  // the whole extent and relies on it.
  x = std::clamp(x, 0, std::max(0, l.extent - int(c.right)));
  if (x == l.hpos) return;
  l.hpos = x;
  SetScrollPos(h, SB_HORZ, x, TRUE);
  repaint(h);
}

bool key_down(HWND h, List& l, WPARAM vk) {
  int n = count(l);
  if (n == 0) return false;
  int page = page_of(h, l), from = l.caret, to;
  switch (vk) {
    case VK_UP: to = from - 1; break;
    case VK_DOWN: to = from + 1; break;
    // Page keys move one row less than a page, so a row of the old view stays in sight: caret 2
    // and a page of 6 lead to 7.
    case VK_PRIOR: to = from - (page - 1); break;
    case VK_NEXT: to = from + (page - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    default: return false;
  }
  to = std::clamp(to, 0, n - 1);
  // Win32 tells of every selecting key, even one that stays on the item.
  select(h, l, to);
  if (notifies(h, l) && !(style_of(h) & LBS_NOSEL)) notify(h, l, LBN_SELCHANGE);
  return true;
}

// Mouse on a drop-down list (it holds the capture while it is open).
LRESULT combo_mouse(HWND h, List& l, UINT m, LPARAM lp) {
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  RECT c;
  GetClientRect(h, &c);
  bool inside = p.x >= 0 && p.y >= 0 && p.x < c.right && p.y < c.bottom;
  int i = inside ? item_at(h, l, p.y) : -1;
  if (m == WM_MOUSEMOVE) {
    // Hovering moves the selection itself, and the test on sel avoids a repaint for each mouse
    // move within one row.
    if (i >= 0 && i != l.sel) {
      l.sel = l.caret = i;
      repaint(h);
    }
    return 0;
  }
  if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) {
    POINT s = p;
    ClientToScreen(h, &s);
    // With the capture, presses outside the client area arrive here too. One on the list's own
    // vertical bar has to scroll; without this test it would count as a press elsewhere and send
    // LBN_SELCANCEL.
    if (!inside && SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(s.x, s.y)) == HTVSCROLL) {
      track_window_bar(h, SB_VERT, s);
      return 0;
    }
    if (!inside) {
      notify(h, l, LBN_SELCANCEL);
      return 0;
    }
    l.tracking = true;
    if (i >= 0) l.sel = l.caret = i, repaint(h);
    return 0;
  }
  // The button comes up: on an item it is chosen.
  l.tracking = false;
  if (i >= 0) {
    l.sel = l.caret = i;
    notify(h, l, LBN_SELCHANGE);
  }
  return 0;
}

LRESULT HOST_CALLBACK listbox_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  LRESULT answer = 0;
  if (m == WM_NCCREATE) {
    try {
      List& l = lists()[h];
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
      Window* w = window_of(h);
      WindowClass* cls = w ? find_as<WindowClass>(reinterpret_cast<void*>(w->cls), Kind::window_class) : nullptr;
      // The creation parameter is read as a window handle for a ComboLBox alone; for a plain list
      // it can be anything the creator passed.
      if (cs && cls && cls->name == u"ComboLBox") l.combo = static_cast<HWND>(cs->lpCreateParams);
      if (cs) l.bars = DWORD(cs->style) & (WS_HSCROLL | WS_VSCROLL);
    } catch (const std::bad_alloc&) {
      return FALSE;
    }
    return DefWindowProcW(h, m, wp, lp);
  }
  List* lp_list = list_of(h);
  if (!lp_list) return DefWindowProcW(h, m, wp, lp);
  List& l = *lp_list;
  switch (m) {
    case WM_CREATE:
      // The order matters: integral_height divides by the item height, and update_bars then counts
      // the rows of the final window size.
      l.item_height = measure_item_height(h);
      integral_height(h, l);
      update_bars(h, l);
      return 0;
    case WM_NCDESTROY:
      lists().erase(h);
      ctl::forget_control(h);
      return DefWindowProcW(h, m, wp, lp);
    case WM_SETFONT:
      ctl::font_message(h, m, wp, lp, &answer);
      l.item_height = measure_item_height(h);
      // Forgets the last fitted height. The window height has not changed, so integral_height
      // would otherwise return early and keep a fit made for the old font.
      l.sized_height = -1;
      integral_height(h, l);
      update_bars(h, l);
      if (LOWORD(lp)) repaint(h);
      return 0;
    case WM_GETFONT: ctl::font_message(h, m, wp, lp, &answer); return answer;
    case WM_SIZE:
      integral_height(h, l);
      // integral_height can resize the window and so run other handlers; the record is looked up
      // afresh.
      if (list_of(h)) update_bars(h, *list_of(h));
      return 0;
    // Claims the erase as done, because paint fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc && list_of(h)) paint(h, l, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ENABLE: repaint(h); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      repaint(h);
      if (!l.combo && (style_of(h) & LBS_NOTIFY)) notify(h, l, m == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE: return l.combo ? 3 : DefWindowProcW(h, m, wp, lp);  // MA_NOACTIVATE
    case WM_LBUTTONDOWN: {
      if (l.combo) return combo_mouse(h, l, m, lp);
      SetFocus(h);
      if (!list_of(h)) return 0;
      int i = item_at(h, l, GET_Y_LPARAM(lp));
      if (i >= 0) select(h, l, i);
      // Tracking starts even when the press hit no item, so a drag from the empty space can still
      // reach one.
      l.tracking = true;
      SetCapture(h);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (l.combo) return combo_mouse(h, l, m, lp);
      if (l.tracking) {
        int y = GET_Y_LPARAM(lp), n = count(l);
        RECT c;
        GetClientRect(h, &c);
        // A drag past an edge aims at the item just outside the view, and select scrolls it in.
        // With top 4 and a page of 6, above gives 3 and below gives 10, so the list moves one row
        // per mouse message.
        int i = y < 0 ? l.top - 1 : y >= c.bottom ? l.top + page_of(h, l) : item_at(h, l, y);
        if (n && i >= -1) select(h, l, std::clamp(i, 0, n - 1));
      }
      return 0;
    case WM_LBUTTONUP:
      if (l.combo) return combo_mouse(h, l, m, lp);
      if (l.tracking) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler would
        // otherwise see a drag still running. The owner hears of the choice here, once, and not
        // during the drag.
        l.tracking = false;
        if (GetCapture() == h) ReleaseCapture();
        if (list_of(h) && (style_of(h) & LBS_NOTIFY) && count(l) && !(style_of(h) & LBS_NOSEL))
          notify(h, l, LBN_SELCHANGE);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (l.combo) return combo_mouse(h, l, m, lp);
      if (style_of(h) & LBS_NOTIFY) notify(h, l, LBN_DBLCLK);
      return 0;
    case WM_CAPTURECHANGED:
      if (l.tracking && HWND(lp) != h) {
        l.tracking = false;
      }
      return 0;
    case WM_MOUSEWHEEL: {
      // One notch of 120 gives -3, three rows up. The cast to short keeps the sign of a downward
      // turn, and a delta under 40 rounds to 0 and does nothing.
      int lines = -int(short(HIWORD(wp))) * 3 / 120;
      if (lines) set_top(h, l, l.top + lines);
      return 0;
    }
    case WM_KEYDOWN:
      if (l.combo) return 0;
      key_down(h, l, wp);
      return 0;
    case WM_CHAR: {
      // A character goes to the next item that begins with it.
      if (l.combo || wp < 0x20) return 0;
      // Searching from the caret makes a repeated key step through the matches: with Apple,
      // Avocado, Banana and the caret on Apple, the key a goes to Avocado, then wraps back to
      // Apple.
      LRESULT i = find(l, l.caret, std::u16string(1, char16_t(wp)), false);
      if (i == LB_ERR) return 0;
      select(h, l, int(i));
      if (notifies(h, l) && !(style_of(h) & LBS_NOSEL)) notify(h, l, LBN_SELCHANGE);
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
      // lParam is 0 for the window's own bars and holds the handle when a scroll bar control sends
      // the message.
      if (lp == 0) scroll_request(h, l, m == WM_VSCROLL, wp);
      return 0;

    case LB_ADDSTRING: {
      std::u16string t = text_arg(lp);
      int at = count(l);
      if (style_of(h) & LBS_SORT) {
        std::u16string key = folded(t);
        // Equal texts keep their order of arrival: adding BOB to Ann, bob, Cid gives index 2,
        // after bob. The search needs the items in folded order, and LB_INSERTSTRING can break
        // that, as it does not sort.
        at = int(std::upper_bound(l.items.begin(), l.items.end(), key,
                                  [](const std::u16string& k, const std::u16string& s) { return k < folded(s); }) -
                 l.items.begin());
      }
      return insert(h, l, at, std::move(t));
    }
    case LB_INSERTSTRING: return insert(h, l, int(wp), text_arg(lp));
    case LB_DELETESTRING: {
      int i = int(wp);
      if (i < 0 || i >= count(l)) return LB_ERR;
      l.items.erase(l.items.begin() + i);
      // Deleting the selected item leaves no selection, and deleting one before it moves the
      // number down: sel 3 becomes 2 when item 1 goes.
      if (l.sel == i) l.sel = -1;
      else if (l.sel > i) --l.sel;
      if (l.caret > i || l.caret >= count(l)) l.caret = std::max(0, l.caret - 1);
      // A shorter list may no longer fill the page from the old top. This comes before
      // update_bars, which hands top to the bar.
      l.top = std::clamp(l.top, 0, max_top(h, l));
      update_bars(h, l);
      repaint(h);
      return count(l);
    }
    case LB_RESETCONTENT:
      l.items.clear();
      l.sel = -1, l.caret = 0, l.top = 0;
      update_bars(h, l);
      repaint(h);
      return 0;
    case LB_SETCURSEL: {
      int i = int(wp);
      if (i < -1 || i >= count(l)) return LB_ERR;
      if (i >= 0) {
        l.caret = i;
        make_visible(h, l, i);
      }
      // The caret has moved by now even without a selection. LB_ERR is also the normal answer
      // below when -1 clears the selection.
      if (style_of(h) & LBS_NOSEL) return LB_ERR;
      l.sel = i;
      repaint(h);
      return i < 0 ? LB_ERR : i;
    }
    case LB_GETCURSEL: return l.sel;
    case LB_GETSEL: return int(wp) >= 0 && int(wp) < count(l) ? (int(wp) == l.sel ? 1 : 0) : LB_ERR;
    case LB_GETCOUNT: return count(l);
    case LB_GETTEXT: {
      int i = int(wp);
      WCHAR* out = reinterpret_cast<WCHAR*>(lp);
      if (i < 0 || i >= count(l) || !out) return LB_ERR;
      const std::u16string& s = l.items[size_t(i)];
      for (size_t k = 0; k < s.size(); ++k) out[k] = s[k];
      // The message carries no buffer size: the caller must provide room for the length from
      // LB_GETTEXTLEN plus this terminator.
      out[s.size()] = 0;
      return LRESULT(s.size());
    }
    case LB_GETTEXTLEN: {
      int i = int(wp);
      return i < 0 || i >= count(l) ? LB_ERR : LRESULT(l.items[size_t(i)].size());
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: return find(l, int(wp), text_arg(lp), m == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      LRESULT i = find(l, int(wp), text_arg(lp), false);
      if (i != LB_ERR) SendMessageW(h, LB_SETCURSEL, WPARAM(i), 0);
      return i;
    }
    case LB_SETTOPINDEX: set_top(h, l, int(wp)); return 0;  // clamped, as Win32 does
    case LB_GETTOPINDEX: return l.top;
    case LB_SETHORIZONTALEXTENT:
      l.extent = std::max(0, int(wp));
      update_bars(h, l);
      repaint(h);
      return 0;
    case LB_GETHORIZONTALEXTENT: return l.extent;
    case LB_GETITEMHEIGHT: return l.item_height;
    case LB_GETITEMRECT: {
      int i = int(wp);
      RECT* r = reinterpret_cast<RECT*>(lp);
      // Index 0 is accepted for an empty list and gives the place of the first row. The rectangle
      // may lie outside the view: with top 4 and items of 16, item 2 starts at y = -32.
      if (!r || i < 0 || i >= std::max(1, count(l))) return LB_ERR;
      RECT c;
      GetClientRect(h, &c);
      *r = {0, (i - l.top) * l.item_height, c.right, (i - l.top + 1) * l.item_height};
      return 1;
    }
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

// Both classes need CS_DBLCLKS, without which no WM_LBUTTONDBLCLK arrives.
[[maybe_unused]] const SystemClass kListBox{u"listbox", listbox_proc, CS_DBLCLKS, 0, IDC_ARROW, 0};
[[maybe_unused]] const SystemClass kComboListBox{u"ComboLBox", listbox_proc, CS_DBLCLKS, 0, IDC_ARROW, 0};

}  // namespace

}  // namespace host
