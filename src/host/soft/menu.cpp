// Soft host menus: menu objects and their items, the menu bar in a window's
// frame, the system menu, and the modal loop that tracks a menu bar or a
// pop-up menu by mouse and keyboard. Pop-up menus are top-level windows of
// their own class, so that they appear in the window pictures.
#include <algorithm>
#include <new>

#include "host/soft/ctl_common.h"
#include "host/soft/internal.h"

namespace host {

using namespace soft::detail;

namespace {

// Widths and heights in pixels. popup_layout and bar_layout turn them into item rectangles, and
// the painting code uses the same values again, so a change here moves drawing and mouse hits
// together.
constexpr int kBarPad = 6;        // left and right of a menu bar item's text
constexpr int kItemHeight = 17;   // a text item of a pop-up menu
constexpr int kSeparatorHeight = 9;
constexpr int kCheckColumn = 17;  // the check mark's column left of the text
constexpr int kArrowColumn = 17;  // the sub-menu arrow's column
constexpr int kPopupEdge = 3;     // raised edge and one pixel of menu colour
constexpr DWORD kInvalidMenu = 1401;  // ERROR_INVALID_MENU_HANDLE
constexpr DWORD kNoItem = 1456;       // ERROR_MENU_ITEM_NOT_FOUND

uintptr_t H(const void* p) { return reinterpret_cast<uintptr_t>(p); }
HMENU M(uintptr_t h) { return reinterpret_cast<HMENU>(h); }
// Both halves are cut to 16 bits, so make_wparam(0, 0xFFFF) gives 0xFFFF0000.
WPARAM make_wparam(UINT lo, UINT hi) { return WPARAM(lo & 0xFFFF) | (WPARAM(hi & 0xFFFF) << 16); }

// Gives null for a null handle, a destroyed menu or a handle of another kind. The tracking code
// keeps handles and looks them up again here after it has sent messages, because a handler may
// destroy the menu in between.
Menu* menu_of(HMENU h) { return find_as<Menu>(h, Kind::menu); }

bool is_separator(const MenuItem& it) { return (it.flags & MF_SEPARATOR) != 0; }
bool is_popup(const MenuItem& it) { return (it.flags & MF_POPUP) != 0; }
// Either flag makes an item grey. Such an item can still be selected by mouse or keyboard, but
// execute and open_selected refuse it.
bool is_grey(const MenuItem& it) { return (it.flags & (MF_GRAYED | MF_DISABLED)) != 0; }

// The item a by-command or by-position reference names; by command the
// search goes into sub-menus, as Win32's does.
struct Found {
  // Stays null when nothing was found; callers test this field and not the index. It may name a
  // sub-menu of the menu that was searched.
  Menu* menu = nullptr;
  size_t index = 0;
};
Found find_item(Menu* m, UINT item, UINT flags, int depth = 0) {
  // The depth limit ends the search when a menu contains itself through a pop-up item.
  if (!m || depth > 16) return {};
  // A position counts in the given menu alone; there is no descent into sub-menus.
  if (flags & MF_BYPOSITION) return item < m->items.size() ? Found{m, item} : Found{};
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if (is_popup(it)) {
      // A pop-up item is not matched by its own id, which holds a sub-menu handle; the search goes
      // into that sub-menu instead. The first match in depth-first order wins.
      if (Found f = find_item(menu_of(M(it.id)), item, flags, depth + 1); f.menu) return f;
    } else if (!is_separator(it) && it.id == item) {
      return {m, i};
    }
  }
  return {};
}

// The text with its '&' markers taken out; *mnemonic gets the marked
// character's index in the result (-1 for none).
std::u16string plain_text(const std::u16string& s, int* mnemonic) {
  std::u16string out;
  int mark = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    // A '&' followed by another character is dropped and that character is copied. "&File" gives
    // "File" with mark 0, "A&&B" gives "A&B" with no mark, and a lone '&' at the end stays as
    // text. When several characters are marked, the first one counts.
    if (s[i] == u'&' && i + 1 < s.size()) {
      if (s[i + 1] != u'&' && mark < 0) mark = int(out.size());
      ++i;
    }
    out.push_back(s[i]);
  }
  if (mnemonic) *mnemonic = mark;
  return out;
}

// Folds A to Z only; other letters have to match exactly.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Index of the first item whose marked character equals c without regard to case, or -1. A null
// menu gives -1 too. Grey items are found as well, and execute then ignores them.
int mnemonic_item(Menu* m, char16_t c) {
  for (size_t i = 0; m && i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if (is_separator(it) || (it.flags & MF_BITMAP)) continue;
    int k;
    // The part after a tab is the accelerator text and is cut off first, so a '&' in it cannot
    // become the mnemonic.
    std::u16string t = plain_text(it.text.substr(0, it.text.find(u'\t')), &k);
    if (k >= 0 && lower(t[size_t(k)]) == lower(c)) return int(i);
  }
  return -1;
}

// Measuring and painting both select this font; with different fonts the item rectangles would no
// longer fit the text.
HFONT menu_font() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

SIZE measure(HDC dc, const std::u16string& s) {
  SIZE sz{0, 0};
  // Empty text leaves the size at 0 by 0, height included.
  if (!s.empty()) GetTextExtentPoint32W(dc, reinterpret_cast<const WCHAR*>(s.c_str()), int(s.size()), &sz);
  return sz;
}

// Text with its mnemonic underlined, left aligned, centred in r vertically.
void draw_item_text(HDC dc, const std::u16string& text, const RECT& r, COLORREF c) {
  int k;
  std::u16string t = plain_text(text, &k);
  // Empty text is measured as a space so that the line still has a height to centre by.
  SIZE sz = measure(dc, t.empty() ? u" " : t);
  int y = r.top + (r.bottom - r.top - sz.cy) / 2;
  SetTextColor(dc, c);
  SetBkMode(dc, TRANSPARENT);
  if (!t.empty()) TextOutW(dc, r.left, y, reinterpret_cast<const WCHAR*>(t.c_str()), int(t.size()));
  if (k >= 0) {
    // The underline spans from the width of the text before the marked character to the width
    // including it. For "Exit" marked at 1 that is from the end of "E" to the end of "Ex", in a
    // row one pixel high just under the baseline.
    int x0 = r.left + measure(dc, t.substr(0, size_t(k))).cx;
    int x1 = r.left + measure(dc, t.substr(0, size_t(k) + 1)).cx;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    soft::ctl::fill_solid(dc, {x0, y + tm.tmAscent + 1, x1, y + tm.tmAscent + 2}, c);
  }
}

void draw_item_text_state(HDC dc, const std::u16string& text, RECT r, bool grey, bool selected, COLORREF ink) {
  // A grey item looks engraved: a light copy one pixel right and down, then the dark text over it.
  // The order matters, since the dark copy has to lie on top. On the highlight bar of a selected
  // item flat grey text is used instead.
  if (grey && !selected) {
    RECT lit{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    draw_item_text(dc, text, lit, GetSysColor(COLOR_BTNHIGHLIGHT));
    draw_item_text(dc, text, r, GetSysColor(COLOR_BTNSHADOW));
  } else {
    draw_item_text(dc, text, r, grey ? GetSysColor(COLOR_GRAYTEXT) : ink);
  }
}

SIZE bitmap_size(uintptr_t bmp) { return soft::ctl::image_size(reinterpret_cast<HANDLE>(bmp), false); }

// ---------------------------------------------------------------- layout

struct Layout {
  // One rectangle for each menu item, separators included, so an index here is also an index into
  // the menu's items as they were when the layout was made.
  std::vector<RECT> items;  // pop-up: client coordinates; bar: window coordinates
  SIZE size{0, 0};
};

// Measures the whole menu first, because all items share the width of the widest text and the
// widest accelerator. The screen's device context serves for measuring, so no window needs to
// exist yet.
Layout popup_layout(Menu* m) {
  Layout l;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, menu_font());
  int text_w = 0, accel_w = 0;
  std::vector<int> heights;
  for (const MenuItem& it : m->items) {
    int h = kItemHeight;
    if (is_separator(it)) {
      h = kSeparatorHeight;
    } else if (it.flags & MF_BITMAP) {
      SIZE b = bitmap_size(it.bitmap);
      text_w = std::max(text_w, int(b.cx));
      // A bitmap gets a pixel of room above and below, but the item is not made lower than a text
      // item.
      h = std::max(h, int(b.cy) + 2);
    } else {
      size_t tab = it.text.find(u'\t');
      text_w = std::max(text_w, int(measure(dc, plain_text(it.text.substr(0, tab), nullptr)).cx));
      if (tab != std::u16string::npos) accel_w = std::max(accel_w, int(measure(dc, it.text.substr(tab + 1)).cx));
    }
    heights.push_back(h);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The accelerator column and its gap of 12 exist only if some item has an accelerator. A text
  // width of 40 and an accelerator width of 30 give 17 + 40 + 42 + 17 = 116, and 122 with both
  // edges.
  int inner = kCheckColumn + text_w + (accel_w ? 12 + accel_w : 0) + kArrowColumn;
  // Items are stacked from below the top edge. Text, separator, text start at 3, 20 and 29 and end
  // at 46, so the pop-up is 49 high.
  int y = kPopupEdge;
  for (int h : heights) {
    l.items.push_back({kPopupEdge, y, kPopupEdge + inner, y + h});
    y += h;
  }
  l.size = {inner + 2 * kPopupEdge, y + kPopupEdge};
  return l;
}

// The strip directly above the client area, in window coordinates. Its height is 0 when the window
// shows no menu bar.
RECT bar_rect(const Window* w) {
  RECT c = client_in_window(w);
  int h = menu_bar_height(w);
  return {c.left, c.top - h, c.right, c.top};
}

Layout bar_layout(const Window* w, Menu* m) {
  Layout l;
  RECT bar = bar_rect(w);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, menu_font());
  int x = bar.left;
  for (const MenuItem& it : m->items) {
    int width = 0;
    // Separators take 6 pixels, bitmaps 2 on either side, texts kBarPad on either side.
    if (is_separator(it)) width = 6;
    else if (it.flags & MF_BITMAP) width = int(bitmap_size(it.bitmap).cx) + 2 * 2;
    else width = int(measure(dc, plain_text(it.text, nullptr)).cx) + 2 * kBarPad;
    l.items.push_back({x, bar.top + 1, x + width, bar.bottom - 1});
    x += width;
  }
  // From the first MF_RIGHTJUSTIFY item on, the items end at the bar's right.
  for (size_t i = 0; i < m->items.size(); ++i) {
    if (!(m->items[i].flags & MF_RIGHTJUSTIFY)) continue;
    // x is the end of the last item, so the shift is the free room at the right. With the bar
    // ending at 400 and the items at 150, this item and those after it move by 250. Without free
    // room they stay where they are.
    int shift = bar.right - x;
    if (shift > 0)
      for (size_t k = i; k < l.items.size(); ++k) l.items[k].left += shift, l.items[k].right += shift;
    break;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  l.size = {bar.right - bar.left, bar.bottom - bar.top};
  return l;
}

// ---------------------------------------------------------------- drawing

struct BarState {
  HWND window = nullptr;
  int selected = -1;
  bool open = false;  // the selected item's pop-up is shown
};
// One selection serves all windows, so draw_menu_bar compares the window as well. repaint fills it
// in for level 0 before it asks for the frame, and run clears it when tracking ends.
BarState g_bar;

// Draws the complete pop-up, background included. It is called from WM_PAINT and directly from
// repaint, with the selection passed in as an index, -1 for none.
void paint_popup(HDC dc, Menu* m, int selected, RECT client) {
  HGDIOBJ old = SelectObject(dc, menu_font());
  RECT r = client;
  soft::ctl::draw_edge(dc, &r, soft::ctl::Edge::raised);
  soft::ctl::fill_solid(dc, r, GetSysColor(COLOR_MENU));
  // Laid out afresh at each paint, so texts changed while the pop-up is open are shown as they are
  // now. The window keeps the size it was opened with.
  Layout l = popup_layout(m);
  for (size_t i = 0; i < m->items.size() && i < l.items.size(); ++i) {
    const MenuItem& it = m->items[i];
    RECT ir = l.items[i];
    // The layout's width may differ from the window's by now; the highlight follows the window.
    ir.right = client.right - kPopupEdge;
    if (is_separator(it)) {
      // Two lines, dark above light, form a groove in the middle of the separator. One 9 high from
      // 20 to 29 has its dark line at 23 and the light one at 24.
      int y = (ir.top + ir.bottom) / 2 - 1;
      soft::ctl::fill_solid(dc, {ir.left + 1, y, ir.right - 1, y + 1}, GetSysColor(COLOR_BTNSHADOW));
      soft::ctl::fill_solid(dc, {ir.left + 1, y + 1, ir.right - 1, y + 2}, GetSysColor(COLOR_BTNHIGHLIGHT));
      continue;
    }
    bool sel = int(i) == selected;
    bool grey = is_grey(it);
    COLORREF ink = GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    if (sel) soft::ctl::fill_solid(dc, ir, GetSysColor(COLOR_HIGHLIGHT));
    if (it.flags & MF_CHECKED)
      soft::ctl::draw_check_mark(dc, {ir.left, ir.top, ir.left + kCheckColumn, ir.bottom},
                                 grey ? GetSysColor(COLOR_GRAYTEXT) : ink);
    RECT tr{ir.left + kCheckColumn, ir.top, ir.right - kArrowColumn, ir.bottom};
    if (it.flags & MF_BITMAP) {
      SIZE b = bitmap_size(it.bitmap);
      soft::ctl::draw_image(dc, reinterpret_cast<HANDLE>(it.bitmap), false, tr.left, ir.top + (ir.bottom - ir.top - b.cy) / 2);
    } else {
      // Without a tab, tab is npos and substr takes the whole text.
      size_t tab = it.text.find(u'\t');
      draw_item_text_state(dc, it.text.substr(0, tab), tr, grey, sel, ink);
      if (tab != std::u16string::npos) {
        std::u16string accel = it.text.substr(tab + 1);
        SIZE a = measure(dc, accel);
        RECT ar{tr.right - a.cx, tr.top, tr.right, tr.bottom};
        draw_item_text_state(dc, u"&&" + accel, ar, grey, sel, ink);
      }
    }
    if (is_popup(it))
      soft::ctl::draw_arrow(dc, {ir.right - kArrowColumn, ir.top, ir.right - 4, ir.bottom}, soft::ctl::Arrow::right,
                            grey ? GetSysColor(COLOR_GRAYTEXT) : ink);
  }
  SelectObject(dc, old);
}

// ---------------------------------------------------------------- pop-up windows

// Window extra: the menu shown and the selected item.
constexpr int kExtraMenu = 0;
// The second slot, behind the menu handle. kMenuClass has to reserve room for both slots.
constexpr int kExtraSelected = int(sizeof(LONG_PTR));

LRESULT HOST_CALLBACK popup_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      // The window stores the handle and not a pointer, so after the menu is destroyed this finds
      // nothing and the paint is merely ended.
      Menu* menu = menu_of(M(uintptr_t(GetWindowLongPtrW(h, kExtraMenu))));
      RECT r;
      GetClientRect(h, &r);
      if (dc && menu) paint_popup(dc, menu, int(GetWindowLongPtrW(h, kExtraSelected)), r);
      EndPaint(h, &ps);
      return 0;
    }
    // Reports the background as erased; paint_popup fills the whole client area anyway, and a
    // separate erase would only flicker.
    case WM_ERASEBKGND: return 1;
    // A click on a pop-up must not take the activation away from the owner.
    case WM_MOUSEACTIVATE: return 3;  // MA_NOACTIVATE
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

// open_popup creates its windows by this class name. The two LONG_PTR of window extra hold the
// menu handle and the selected index.
const SystemClass kMenuClass{u"#32768", popup_proc, 0, 2 * int(sizeof(LONG_PTR)), IDC_ARROW,
                             COLOR_MENU + 1};

}  // namespace

// ---------------------------------------------------------------- menu objects

HMENU CreateMenu() {
  // The handle table takes ownership of the object. When it has no room, add_object gives 0, which
  // the caller sees as a null handle.
  Menu* m = new (std::nothrow) Menu;
  if (!m) return nullptr;
  return M(add_object(m));
}

HMENU CreatePopupMenu() {
  Menu* m = new (std::nothrow) Menu;
  if (!m) return nullptr;
  m->popup = true;
  return M(add_object(m));
}

namespace {
// Destroys a menu together with the sub-menus its items refer to. Bitmaps of MF_BITMAP items are
// left to the program.
void destroy_menu(HMENU h, int depth) {
  Menu* m = menu_of(h);
  if (!m || depth > 16) return;
  std::vector<MenuItem> items;
  // The items are moved out first because remove_object deletes the Menu that holds them. As the
  // handle is gone before the sub-menus are visited, a menu that contains itself is not destroyed
  // twice.
  items.swap(m->items);
  remove_object(H(h));
  for (const MenuItem& it : items)
    if (is_popup(it)) destroy_menu(M(it.id), depth + 1);
}

// A new item from AppendMenu's or InsertMenu's arguments.
bool make_item(UINT flags, UINT_PTR id, const WCHAR* text, MenuItem* out) {
  // Built in a local item and handed over at the end, so *out is unchanged when the function
  // fails.
  MenuItem it;
  // Only these bits are kept. Call-time bits such as MF_BYPOSITION must not end up in the stored
  // state.
  it.flags = flags & (MF_POPUP | MF_SEPARATOR | MF_BITMAP | MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBREAK |
                      MF_MENUBARBREAK | MF_RIGHTJUSTIFY);
  it.id = id;
  if (it.flags & MF_POPUP) {
    // For a pop-up item the id is the sub-menu's handle and has to name an existing menu.
    if (!menu_of(M(id))) return false;
  }
  if (it.flags & MF_SEPARATOR) {
    // A separator wins over the other types, so code that tests is_popup does not have to exclude
    // separators.
    it.flags &= ~(MF_POPUP | MF_BITMAP);
  } else if (it.flags & MF_BITMAP) {
    // With MF_BITMAP the text argument is not a string but the bitmap's handle, and must not be
    // read as characters.
    it.bitmap = H(text);
  } else if (text) {
    try {
      for (const WCHAR* p = text; *p; ++p) it.text.push_back(char16_t(*p));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  *out = std::move(it);
  return true;
}

// Redraws the windows that have h itself as their menu bar. If h is a sub-menu nothing matches,
// and nothing needs redrawing because the bar does not show its items.
void refresh_bar_of(HMENU h) {
  for (HWND t : top_levels())
    if (Window* w = window_of(t); w && w->menu == H(h)) redraw_frame(w);
}
}  // namespace

BOOL DestroyMenu(HMENU h) {
  if (!menu_of(h)) {
    SetLastError(kInvalidMenu);
    return FALSE;
  }
  destroy_menu(h, 0);
  return TRUE;
}

BOOL InsertMenuW(HMENU h, UINT position, UINT flags, UINT_PTR id, const WCHAR* text) {
  Menu* m = menu_of(h);
  if (!m) {
    SetLastError(kInvalidMenu);
    return FALSE;
  }
  MenuItem it;
  if (!make_item(flags & ~MF_BYPOSITION, id, text, &it)) {
    SetLastError(kInvalidMenu);
    return FALSE;
  }
  Menu* into = m;
  // Starts as the end of the menu, which is where position -1 and an unknown item both lead.
  size_t at = m->items.size();
  if (position != UINT(-1)) {
    // By command the reference may lie in a sub-menu; the new item then goes into that sub-menu,
    // before the item found.
    Found f = find_item(m, position, flags);
    // A reference to no item appends, as Win32 does.
    if (f.menu) into = f.menu, at = f.index;
  }
  try {
    into->items.insert(into->items.begin() + long(at), std::move(it));
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  refresh_bar_of(h);
  return TRUE;
}

BOOL AppendMenuW(HMENU h, UINT flags, UINT_PTR id, const WCHAR* text) {
  return InsertMenuW(h, UINT(-1), flags | MF_BYPOSITION, id, text);
}

BOOL RemoveMenu(HMENU h, UINT position, UINT flags) {
  Found f = find_item(menu_of(h), position, flags);
  if (!f.menu) {
    SetLastError(menu_of(h) ? kNoItem : kInvalidMenu);
    return FALSE;
  }
  // Only the item goes. A sub-menu it referred to lives on, and the program may use its handle
  // again; DeleteMenu destroys it as well.
  f.menu->items.erase(f.menu->items.begin() + long(f.index));
  refresh_bar_of(h);
  return TRUE;
}

BOOL DeleteMenu(HMENU h, UINT position, UINT flags) {
  Found f = find_item(menu_of(h), position, flags);
  if (!f.menu) {
    SetLastError(menu_of(h) ? kNoItem : kInvalidMenu);
    return FALSE;
  }
  // Copied before the erase, which ends the original. Taking the item out first also means that no
  // item of this menu refers to the sub-menu while it is destroyed.
  MenuItem it = f.menu->items[f.index];
  f.menu->items.erase(f.menu->items.begin() + long(f.index));
  if (is_popup(it)) destroy_menu(M(it.id), 0);
  refresh_bar_of(h);
  return TRUE;
}

DWORD CheckMenuItem(HMENU h, UINT item, UINT check) {
  // check carries both the way to look up the item (MF_BYPOSITION) and the new state (MF_CHECKED).
  Found f = find_item(menu_of(h), item, check);
  if (!f.menu) return DWORD(-1);
  MenuItem& it = f.menu->items[f.index];
  DWORD old = it.flags & MF_CHECKED;
  // No redraw follows, since the menu bar shows no check marks; a pop-up picks up the flag at its
  // next paint.
  it.flags = (it.flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU h, UINT item, UINT flags) {
  Found f = find_item(menu_of(h), item, flags);
  if (!f.menu) return -1;
  MenuItem& it = f.menu->items[f.index];
  // The result is the former grey bits, so 0 means the item was enabled and -1 that it was not
  // found.
  UINT old = it.flags & (MF_GRAYED | MF_DISABLED);
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  refresh_bar_of(h);
  // The close box follows the system menu's close item.
  if (item == SC_CLOSE && !(flags & MF_BYPOSITION))
    for (HWND t : top_levels())
      if (Window* w = window_of(t); w && w->system_menu == H(h)) redraw_frame(w);
  return BOOL(old);
}

UINT GetMenuState(HMENU h, UINT item, UINT flags) {
  Found f = find_item(menu_of(h), item, flags);
  if (!f.menu) return UINT(-1);
  const MenuItem& it = f.menu->items[f.index];
  if (is_popup(it)) {
    Menu* sub = menu_of(M(it.id));
    UINT count = sub ? UINT(sub->items.size()) : 0;
    // The item count sits above the low byte, so the flags are cut to 8 bits to keep higher ones
    // such as MF_SEPARATOR out of it. A greyed pop-up item with 3 sub-items gives 0x300 + 0x01 +
    // 0x10 = 0x311.
    return (count << 8) | (it.flags & 0xFF & ~MF_POPUP) | MF_POPUP;
  }
  return it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_BITMAP | MF_MENUBREAK |
                     MF_MENUBARBREAK | MF_HILITE);
}

int GetMenuItemCount(HMENU h) {
  Menu* m = menu_of(h);
  if (!m) {
    SetLastError(kInvalidMenu);
    return -1;
  }
  return int(m->items.size());
}

UINT GetMenuItemID(HMENU h, int position) {
  Menu* m = menu_of(h);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return UINT(-1);
  const MenuItem& it = m->items[size_t(position)];
  // A pop-up item has no command; returning its id would pass off a handle as one.
  if (is_popup(it)) return UINT(-1);
  return is_separator(it) ? 0 : UINT(it.id);
}

HMENU GetSubMenu(HMENU h, int position) {
  Menu* m = menu_of(h);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return nullptr;
  const MenuItem& it = m->items[size_t(position)];
  return is_popup(it) ? M(it.id) : nullptr;
}

HMENU GetSystemMenu(HWND h, BOOL revert) {
  Window* w = window_of(h);
  if (!w || !(w->style & WS_SYSMENU)) return nullptr;
  // Reverting drops the window's own menu, with any changes made to it. The next call without
  // revert builds the default menu anew.
  if (revert) {
    if (w->system_menu) destroy_menu(M(w->system_menu), 0);
    w->system_menu = 0;
    redraw_frame(w);
    return nullptr;
  }
  // The menu is made at the first request and then kept in the window, so later calls give the
  // same handle and the program's changes persist.
  if (!w->system_menu) {
    HMENU m = CreatePopupMenu();
    if (!m) return nullptr;
    struct Entry { UINT flags; UINT id; const char16_t* text; };
    static const Entry entries[] = {
        {MF_STRING, SC_RESTORE, u"&Restore"},   {MF_STRING, SC_MOVE, u"&Move"},
        {MF_STRING, SC_SIZE, u"&Size"},         {MF_STRING, SC_MINIMIZE, u"Mi&nimize"},
        {MF_STRING, SC_MAXIMIZE, u"Ma&ximize"}, {MF_SEPARATOR, 0, nullptr},
        {MF_STRING, SC_CLOSE, u"&Close\tAlt+F4"}};
    for (const Entry& e : entries) AppendMenuW(m, e.flags, e.id, reinterpret_cast<const WCHAR*>(e.text));
    w->system_menu = H(m);
  }
  return M(w->system_menu);
}

// ---------------------------------------------------------------- the menu bar

int soft::detail::menu_bar_height(const Window* w) {
  // The menu's handle is checked too: once the program destroys a menu that is still set, the
  // bar's height becomes 0 and draw_menu_bar does nothing.
  if (!w || w->parent || (w->style & WS_CHILD) || !w->menu || !find_as<Menu>(reinterpret_cast<void*>(w->menu), Kind::menu))
    return 0;
  return GetSystemMetrics(SM_CYMENU);
}

void soft::detail::draw_menu_bar(Window* w) {
  // Needs the window's own surface to draw on; a height above 0 also guarantees that the menu
  // looked up next exists.
  if (!menu_bar_height(w) || !w->surface) return;
  Menu* m = menu_of(M(w->menu));
  HWND hw = reinterpret_cast<HWND>(handle_of(w));
  HDC dc = GetWindowDC(hw);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, menu_font());
  RECT bar = bar_rect(w);
  soft::ctl::fill_solid(dc, bar, GetSysColor(COLOR_MENU));
  Layout l = bar_layout(w, m);
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    RECT r = l.items[i];
    // Items run from left to right, so once one starts beyond the bar's end the rest are out of
    // sight too.
    if (r.left >= bar.right) break;
    if (is_separator(it)) continue;
    bool sel = g_bar.window == hw && g_bar.selected == int(i);
    if (sel) {
      // Pushed in while its pop-up is open, raised while only chosen.
      COLORREF tl = GetSysColor(g_bar.open ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
      COLORREF br = GetSysColor(g_bar.open ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
      soft::ctl::fill_solid(dc, {r.left, r.top, r.right, r.top + 1}, tl);
      soft::ctl::fill_solid(dc, {r.left, r.top, r.left + 1, r.bottom}, tl);
      soft::ctl::fill_solid(dc, {r.left, r.bottom - 1, r.right, r.bottom}, br);
      soft::ctl::fill_solid(dc, {r.right - 1, r.top, r.right, r.bottom}, br);
    }
    // The content of an open item moves one pixel right and down with the pushed-in edge.
    int shift = sel && g_bar.open ? 1 : 0;
    if (it.flags & MF_BITMAP) {
      SIZE b = bitmap_size(it.bitmap);
      soft::ctl::draw_image(dc, reinterpret_cast<HANDLE>(it.bitmap), false, r.left + 2 + shift,
                            r.top + (r.bottom - r.top - b.cy) / 2 + shift);
    } else {
      RECT tr{r.left + kBarPad + shift, r.top + shift, r.right, r.bottom + shift};
      // Selection is passed as false because the bar marks it by an edge and not by a highlight
      // colour, so grey text keeps its engraved look.
      draw_item_text_state(dc, it.text, tr, is_grey(it), false, GetSysColor(COLOR_MENUTEXT));
    }
  }
  // Win32 ends the bar with a line of the window colour under it.
  SelectObject(dc, old);
  ReleaseDC(hw, dc);
}

BOOL SetMenu(HWND h, HMENU menu) {
  Window* w = window_of(h);
  if (!w || (w->style & WS_CHILD)) {
    SetLastError(w ? 87 : 1400);
    return FALSE;
  }
  // A null menu is allowed and takes the bar away. The previous menu is not destroyed; it remains
  // the program's.
  if (menu && !menu_of(menu)) {
    SetLastError(kInvalidMenu);
    return FALSE;
  }
  // Has to be measured before the menu changes, as the comparison below decides whether the
  // program hears of a new size.
  RECT before = client_in_window(w);
  w->menu = H(menu);
  RECT after = client_in_window(w);
  redraw_frame(w);
  // Exchanging one bar for another of equal height leaves the client area alone, so no WM_SIZE is
  // sent then.
  if (after.right - after.left != before.right - before.left || after.bottom - after.top != before.bottom - before.top) {
    InvalidateRect(h, nullptr, TRUE);
    SendMessageW(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.right - after.left, after.bottom - after.top));
  }
  return TRUE;
}

HMENU GetMenu(HWND h) {
  Window* w = window_of(h);
  return w && !(w->style & WS_CHILD) ? M(w->menu) : nullptr;
}

BOOL DrawMenuBar(HWND h) {
  Window* w = window_of(h);
  if (!w) {
    SetLastError(1400);
    return FALSE;
  }
  redraw_frame(w);
  return TRUE;
}

// ---------------------------------------------------------------- tracking

namespace {

// One open menu in the chain being tracked: either the bar or a pop-up window.
struct Level {
  HMENU menu = nullptr;
  HWND window = nullptr;  // the pop-up's window; none for the bar
  int selected = -1;
  POINT origin{0, 0};  // screen position of the pop-up's client area or of the window (bar)
  // Taken when the level was opened and used for finding the item under the mouse; on_mouse checks
  // its indices against the menu's present length.
  Layout layout;
};

// The state of one modal menu loop, a local variable of the function that starts it. levels[0] is
// the bar or the first pop-up, and each further level is the sub-menu opened from the selected
// item of the one before. run expects at least one level.
struct Tracker {
  HWND owner = nullptr;
  bool bar = false;     // level 0 is the owner's menu bar
  bool system = false;  // the system menu
  // False for TPM_NONOTIFY: the owner then gets none of the menu loop's messages.
  bool notify = true;
  // Lets a release of the right button choose an item, as TPM_RIGHTBUTTON asks.
  bool right_button = false;
  // Ends the loop; with chosen still false nothing is reported as a command.
  bool done = false;
  bool chosen = false;
  UINT_PTR command = 0;
  POINT chosen_at{0, 0};
  std::vector<Level> levels;
};

// The tracker whose loop is running, set and restored by run. While it is set, no second bar or
// pop-up loop is started.
Tracker* g_tracker = nullptr;

RECT screen_rect(const Level& l, size_t i) {
  // An index outside the layout gives an empty rectangle, in which no point lies.
  if (i >= l.layout.items.size()) return {0, 0, 0, 0};
  RECT r = l.layout.items[i];
  return {r.left + l.origin.x, r.top + l.origin.y, r.right + l.origin.x, r.bottom + l.origin.y};
}

// The right and bottom edges are outside, so adjacent items never both claim a point.
bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void repaint(Tracker& t, size_t level) {
  Level& l = t.levels[level];
  if (l.window) {
    // The selection is stored in the window first, so that a later WM_PAINT draws the same as the
    // direct paint that follows.
    SetWindowLongPtrW(l.window, kExtraSelected, l.selected);
    HDC dc = GetDC(l.window);
    RECT r;
    GetClientRect(l.window, &r);
    if (Menu* m = menu_of(l.menu)) paint_popup(dc, m, l.selected, r);
    ReleaseDC(l.window, dc);
  } else if (Window* w = window_of(t.owner)) {
    g_bar.window = t.owner;
    g_bar.selected = l.selected;
    // The selected bar item counts as open when there is a level beyond the bar itself. That is
    // why the bar is repainted after levels are added or removed.
    g_bar.open = t.levels.size() > 1;
    redraw_frame(w);
  }
}

void close_after(Tracker& t, size_t level) {
  // Closes the deeper levels from the end, keeping `level` itself. Each one leaves the list before
  // its window is destroyed, so the list does not refer to a window that is gone.
  while (t.levels.size() > level + 1) {
    HWND w = t.levels.back().window;
    t.levels.pop_back();
    if (w) DestroyWindow(w);
  }
  repaint(t, level);
}

void select(Tracker& t, size_t level, int index, bool mouse) {
  Level& l = t.levels[level];
  Menu* m = menu_of(l.menu);
  if (!m) return;
  // Sub-menus of the former selection close first. l stays valid, because only levels behind it
  // are removed.
  if (t.levels.size() > level + 1) close_after(t, level);
  l.selected = index;
  repaint(t, level);
  // Index -1 just clears the selection; no WM_MENUSELECT is sent for it.
  if (index < 0 || size_t(index) >= m->items.size() || !IsWindow(t.owner)) return;
  const MenuItem& it = m->items[size_t(index)];
  UINT flags = (it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_BITMAP | MF_SEPARATOR)) | MF_HILITE;
  if (mouse) flags |= MF_MOUSESELECT;
  if (t.system) flags |= MF_SYSMENU;
  // The low word is the position for a pop-up item and the command for others. An enabled pop-up
  // item at index 2 picked by mouse gives 2 with the flags MF_POPUP, MF_HILITE and MF_MOUSESELECT,
  // 0x8090, in the high word.
  WORD item = WORD(is_popup(it) ? UINT(index) : UINT(it.id));
  if (t.notify) SendMessageW(t.owner, WM_MENUSELECT, make_wparam(item, flags), LPARAM(H(l.menu)));
}

// The next item from `from` in direction step that is not a separator, wrapping around; -1 if
// there is none. Grey items count as selectable.
int next_selectable(Menu* m, int from, int step) {
  int n = int(m->items.size());
  for (int k = 1; k <= n; ++k) {
    // The second addition of n brings negative remainders into range. With 4 items, from 0 and
    // step -1, -1 becomes 3. Starting at -1 finds item 0 going down but would skip the last item
    // going up, so callers pass 0 for that.
    int i = ((from + step * k) % n + n) % n;
    if (!is_separator(m->items[size_t(i)])) return i;
  }
  return -1;
}

// Shows a pop-up menu with its top left at `at` (the item's index in its
// parent goes to WM_INITMENUPOPUP); one that would leave the screen on the
// right goes left of avoid_left when that is given.
void open_popup(Tracker& t, HMENU sub, int index, POINT at, int avoid_left) {
  Menu* m = menu_of(sub);
  if (!m) return;
  // Sent before the menu is measured, because programs fill in or change a pop-up's items in
  // answer to it.
  if (t.notify) SendMessageW(t.owner, WM_INITMENUPOPUP, WPARAM(H(sub)), MAKELPARAM(index < 0 ? 0 : index, t.system ? 1 : 0));
  // The handler may have destroyed the owner or the menu.
  if (!IsWindow(t.owner) || !menu_of(sub)) return;
  Level l;
  l.menu = sub;
  l.layout = popup_layout(m);
  Screen& s = screen();
  // On a screen 1280 wide, a pop-up 122 wide wanted at 1200 would end at 1322. A sub-menu whose
  // parent starts at 1100 goes to 978; without a parent to avoid it moves to 1158.
  int w = l.layout.size.cx, h = l.layout.size.cy;
  // Kept on the screen: to the other side when there is no room.
  if (at.x + w > s.width) at.x = avoid_left >= 0 ? std::max(0, avoid_left - w) : std::max(0, s.width - w);
  // Vertically the pop-up only slides up until it fits, and stays at 0 when it is taller than the
  // screen.
  if (at.y + h > s.height) at.y = std::max(0, s.height - h);
  l.origin = at;
  l.window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, reinterpret_cast<const WCHAR*>(u"#32768"), nullptr,
                             WS_POPUP, at.x, at.y, w, h, nullptr, nullptr, nullptr, nullptr);
  if (!l.window) return;
  // Both slots are set before the window is shown, so its first paint finds the menu. The
  // selection needs an explicit -1, since 0 would mark the first item.
  SetWindowLongPtrW(l.window, kExtraMenu, LONG_PTR(H(sub)));
  SetWindowLongPtrW(l.window, kExtraSelected, -1);
  try {
    t.levels.push_back(l);
  } catch (const std::bad_alloc&) {
    DestroyWindow(l.window);
    return;
  }
  ShowWindow(l.window, SW_SHOWNOACTIVATE);
  repaint(t, t.levels.size() - 1);
}

// Opens the sub-menu of the selected item of `level`, when it has one.
bool open_selected(Tracker& t, size_t level, bool select_first) {
  Level& l = t.levels[level];
  Menu* m = menu_of(l.menu);
  // True means that the item has a sub-menu that may be opened, not that its window came up; the
  // number of levels tells the latter.
  if (!m || l.selected < 0 || size_t(l.selected) >= m->items.size()) return false;
  const MenuItem& it = m->items[size_t(l.selected)];
  if (!is_popup(it) || is_grey(it)) return false;
  RECT r = screen_rect(l, size_t(l.selected));
  // A sub-menu starts kPopupEdge above its item, so that its first item lines up with it, and
  // overlaps the parent a little. From the bar the pop-up drops from the item's left edge; items
  // end one pixel above the bar's bottom, hence the + 1.
  POINT at = l.window ? POINT{r.right - 3, r.top - kPopupEdge} : POINT{r.left, r.bottom + 1};
  int avoid = l.window ? int(l.origin.x) : -1;
  const int index = l.selected;
  const bool bar = l.window == nullptr;
  // Opening adds a level, which may move the levels: l is not used after it.
  open_popup(t, M(it.id), index, at, avoid);
  // The bar was last drawn with its item merely chosen; now that a level has been added it is
  // drawn pushed in.
  if (bar) repaint(t, 0);
  // Holds only if open_popup really added a level, which it does not do when the menu or the owner
  // has gone.
  if (select_first && t.levels.size() == level + 2) {
    Menu* sub = menu_of(t.levels.back().menu);
    if (sub && !sub->items.empty()) select(t, level + 1, next_selectable(sub, -1, 1), false);
  }
  return true;
}

void choose(Tracker& t, const MenuItem& it) {
  // Only notes the choice. The loop ends at its next test, and the command is delivered by
  // post_choice or returned by TrackPopupMenu after the menus are closed.
  t.done = true;
  t.chosen = true;
  t.command = it.id;
  t.chosen_at = screen().cursor;
}

// Activates the selected item of the deepest level: a command is chosen, a
// sub-menu opens, a greyed item does nothing.
void execute(Tracker& t, size_t level, bool mouse) {
  Level& l = t.levels[level];
  Menu* m = menu_of(l.menu);
  if (!m || l.selected < 0 || size_t(l.selected) >= m->items.size()) return;
  const MenuItem& it = m->items[size_t(l.selected)];
  if (is_separator(it) || is_grey(it)) return;
  if (is_popup(it)) {
    // Does nothing if the sub-menu is open already. By keyboard its first item is selected, by
    // mouse none.
    if (t.levels.size() == level + 1) open_selected(t, level, !mouse);
    return;
  }
  choose(t, it);
}

// Separators are reported too; callers sort them out.
int item_at(const Level& l, POINT p) {
  for (size_t i = 0; i < l.layout.items.size(); ++i)
    if (inside(screen_rect(l, i), p)) return int(i);
  return -1;
}

bool in_level(const Tracker& t, const Level& l, POINT p) {
  // The whole pop-up counts, edges included, so a press on its border does not close the menu as a
  // press outside would.
  if (l.window) return inside({l.origin.x, l.origin.y, l.origin.x + l.layout.size.cx, l.origin.y + l.layout.size.cy}, p);
  Window* w = window_of(t.owner);
  if (!w) return false;
  RECT b = bar_rect(w);
  return inside({b.left + l.origin.x, b.top + l.origin.y, b.right + l.origin.x, b.bottom + l.origin.y}, p);
}

void on_mouse(Tracker& t, UINT msg, POINT p) {
  int level = -1, index = -1;
  // Searched from the deepest level up, since a sub-menu overlaps its parent and lies in front of
  // it.
  for (int k = int(t.levels.size()) - 1; k >= 0; --k)
    if (in_level(t, t.levels[size_t(k)], p)) {
      level = k;
      index = item_at(t.levels[size_t(k)], p);
      break;
    }
  bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_NCLBUTTONDOWN || msg == WM_NCRBUTTONDOWN;
  // The right button's release counts only when the caller asked for it, while a press of either
  // button outside closes the menus.
  bool up = msg == WM_LBUTTONUP || (t.right_button && msg == WM_RBUTTONUP) || msg == WM_NCLBUTTONUP;
  if (level < 0) {
    if (down) t.done = true;  // a press outside the menus closes them
    return;
  }
  Level& l = t.levels[size_t(level)];
  bool is_bar = !l.window;
  Menu* lm = menu_of(l.menu);
  if (!lm) {
    t.done = true;  // the program destroyed the menu meanwhile
    return;
  }
  // The layout dates from the opening of the level; the menu may have fewer items now.
  if (index >= int(lm->items.size())) index = -1;
  if (index < 0 || is_separator(lm->items[size_t(index)])) {
    // Over an edge or separator the selection is dropped, but only in the deepest pop-up. A level
    // with an open sub-menu keeps its selection, as does the bar.
    if (!is_bar && t.levels.size() == size_t(level) + 1 && l.selected >= 0) select(t, size_t(level), -1, true);
    return;
  }
  if (down && is_bar && index == l.selected && t.levels.size() > 1) {
    t.done = true;  // a press on the open bar item closes its menu
    return;
  }
  // A new item is selected, which closes deeper levels, and its sub-menu opens at once. When the
  // pointer returns from a sub-menu to the item that opened it, neither step below applies and the
  // sub-menu stays open.
  if (index != l.selected || t.levels.size() > size_t(level) + 1) {
    if (index != l.selected) select(t, size_t(level), index, true);
    if (t.levels.size() == size_t(level) + 1) open_selected(t, size_t(level), false);
  } else if (is_bar && t.levels.size() == 1) {
    // A bar item chosen by keyboard but not yet open opens as soon as the mouse is over it.
    open_selected(t, 0, false);
  }
  // A release chooses a pop-up's item, or a command item of the bar itself.
  if (up && (!is_bar || !is_popup(lm->items[size_t(index)]))) execute(t, size_t(level), true);
}

void on_key(Tracker& t, UINT vk) {
  // Keys act on the deepest open level.
  size_t deepest = t.levels.size() - 1;
  Level& l = t.levels[deepest];
  Menu* m = menu_of(l.menu);
  if (!m) {
    t.done = true;
    return;
  }
  switch (vk) {
    case VK_ESCAPE:
      // Escape goes back one level at a time: from a bar's pop-up to the chosen bar item, and from
      // there out of the loop.
      if (deepest == 0) t.done = true;
      else close_after(t, deepest - 1);
      return;
    case VK_MENU:
    case VK_F10: t.done = true; return;
    case VK_UP:
    case VK_DOWN:
      if (!l.window) {
        // On the bar itself, up and down both open the chosen item's pop-up.
        open_selected(t, deepest, true);
      } else if (!m->items.empty()) {
        // With nothing selected, up starts from 0 so that it wraps to the last item; down starts
        // from -1 and finds the first.
        select(t, deepest, next_selectable(m, l.selected < 0 && vk == VK_UP ? 0 : l.selected, vk == VK_UP ? -1 : 1),
               false);
      }
      return;
    case VK_HOME:
    case VK_END:
      if (l.window && !m->items.empty())
        select(t, deepest, vk == VK_HOME ? next_selectable(m, -1, 1) : next_selectable(m, 0, -1), false);
      return;
    case VK_RIGHT:
      // Right enters a sub-menu if the selected item has one. Otherwise it falls through to the
      // bar, where it moves to the next item.
      if (l.window && open_selected(t, deepest, true)) return;
      [[fallthrough]];
    case VK_LEFT:
      // Left closes a sub-menu whose parent is a pop-up. In the pop-up directly under the bar it
      // moves along the bar instead.
      if (vk == VK_LEFT && deepest >= 1 && t.levels[deepest - 1].window) {
        close_after(t, deepest - 1);
        return;
      }
      if (t.bar) {
        Level& bar = t.levels[0];
        Menu* bm = menu_of(bar.menu);
        if (!bm || bm->items.empty()) return;
        // Has to be read before select, which closes the pop-ups. If one was open, the neighbour's
        // opens in its place.
        bool was_open = t.levels.size() > 1;
        select(t, 0, next_selectable(bm, bar.selected, vk == VK_RIGHT ? 1 : -1), false);
        if (was_open) open_selected(t, 0, true);
      }
      return;
    case VK_RETURN:
      if (l.selected >= 0) execute(t, deepest, false);
      return;
    default: return;
  }
}

void on_char(Tracker& t, char16_t c) {
  size_t deepest = t.levels.size() - 1;
  // The character is looked up in the deepest level only. A grey match is selected but not carried
  // out.
  int i = mnemonic_item(menu_of(t.levels[deepest].menu), c);
  if (i < 0) {
    MessageBeep(0);
    return;
  }
  select(t, deepest, i, false);
  execute(t, deepest, false);
}

// The modal loop. It takes over message handling until a choice, a cancel or the loss of the
// capture, then closes the pop-ups and returns the chosen command or 0. A caller may enter with
// done already set, to get only the closing part and its messages.
UINT_PTR run(Tracker& t) {
  Tracker* outer = g_tracker;
  g_tracker = &t;
  HWND old_capture = GetCapture();
  SetCapture(t.owner);
  while (!t.done) {
    // Another window taking the capture cancels the menu, as does the end of the owner.
    if (!IsWindow(t.owner) || GetCapture() != t.owner) break;
    MSG m;
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      // The owner is told of the idle state first, because its handler may post something that
      // keeps the loop going. The loop does not block: without a message and without a script step
      // it ends.
      if (t.notify) SendMessageW(t.owner, WM_ENTERIDLE, MSGF_MENU, LPARAM(H(t.levels.back().window)));
      if (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE) || take_script_step()) continue;
      break;  // nobody is there to choose: the menu closes
    }
    if (m.message == WM_QUIT) {
      // Posted again so that the program's own message loop also sees it and ends.
      PostQuitMessage(int(m.wParam));
      break;
    }
    if ((m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK) ||
        (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMOUSEMOVE + 9)) {
      // m.pt is in screen coordinates for client and non-client messages alike, as the levels'
      // rectangles are.
      on_mouse(t, m.message, m.pt);
    } else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      UINT vk = UINT(m.wParam);
      // These keys are handled here and not translated, so Enter and Escape do not come back as
      // characters. Other keys are translated, and their WM_CHAR or WM_SYSCHAR reaches on_char.
      bool navigation = vk == VK_ESCAPE || vk == VK_RETURN || vk == VK_MENU || vk == VK_F10 ||
                        (vk >= VK_END && vk <= VK_DOWN);
      if (navigation) on_key(t, vk);
      else TranslateMessage(&m);
    } else if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
      on_char(t, char16_t(m.wParam));
    } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
      // taken by the menu
    } else {
      // Everything else goes to its window, so painting and timers carry on while a menu is open.
      DispatchMessageW(&m);
    }
  }
  // Windows close from the deepest up: with three levels, 2 and 1 go here and level 0 below,
  // unless it is the bar, which has no window of its own.
  for (size_t k = t.levels.size(); k-- > 1;)
    if (t.levels[k].window) DestroyWindow(t.levels[k].window);
  if (!t.levels.empty() && t.levels[0].window) DestroyWindow(t.levels[0].window);
  if (t.bar) {
    // Cleared before the redraw, so that the bar is drawn without a selection.
    g_bar = BarState{};
    if (Window* w = window_of(t.owner)) redraw_frame(w);
  }
  g_tracker = outer;
  // The capture is given up only if it is still the owner's; a window that took it meanwhile keeps
  // it.
  if (GetCapture() == t.owner) {
    ReleaseCapture();
    if (old_capture && IsWindow(old_capture) && old_capture != t.owner) SetCapture(old_capture);
  }
  if (IsWindow(t.owner) && t.notify) {
    // Flags of 0xFFFF with no menu tell the owner that the menu has closed, so that it can clear
    // its help text.
    SendMessageW(t.owner, WM_MENUSELECT, make_wparam(0, 0xFFFF), 0);
    SendMessageW(t.owner, WM_EXITMENULOOP, t.bar ? FALSE : TRUE, 0);
  }
  return t.chosen ? t.command : 0;
}

void post_choice(const Tracker& t) {
  // Posted and not sent: the command reaches the program after the loop's closing messages, once
  // tracking has returned.
  if (!t.chosen || !IsWindow(t.owner)) return;
  if (t.system) PostMessageW(t.owner, WM_SYSCOMMAND, t.command, MAKELPARAM(t.chosen_at.x, t.chosen_at.y));
  else PostMessageW(t.owner, WM_COMMAND, make_wparam(WORD(t.command), 0), 0);
}

void start_loop(Tracker& t, HMENU first) {
  // The WM_INITMENU handler may change or destroy the menu, or destroy the owner, so callers look
  // things up again before they go on.
  if (t.notify) {
    SendMessageW(t.owner, WM_ENTERMENULOOP, t.bar ? FALSE : TRUE, 0);
    SendMessageW(t.owner, WM_INITMENU, WPARAM(H(first)), 0);
  }
}

// The system menu, dropped from the top left of the window.
void track_system_menu(HWND h, bool keyboard) {
  Window* w = window_of(h);
  HMENU sys = GetSystemMenu(h, FALSE);
  if (!w || !sys) return;
  Tracker t;
  t.owner = h;
  t.system = true;
  start_loop(t, sys);
  POINT o = window_origin_on_screen(w);
  // The menu starts inside the frame and below the caption. With the window at (100, 50), a frame
  // of 4 and a caption of 19 it opens at (104, 73).
  int b = GetSystemMetrics(SM_CXFRAME);
  if (!(w->style & WS_THICKFRAME)) b = GetSystemMetrics(SM_CXDLGFRAME);
  open_popup(t, sys, 0, {o.x + b, o.y + b + GetSystemMetrics(SM_CYCAPTION)}, -1);
  // No level means that the pop-up could not be opened, and run needs one.
  if (t.levels.empty()) return;
  if (keyboard) select(t, 0, next_selectable(menu_of(sys), -1, 1), false);
  run(t);
  post_choice(t);
}

void track_bar(HWND h, bool keyboard, char16_t mnemonic) {
  Window* w = window_of(h);
  if (!w || !menu_bar_height(w) || g_tracker) return;
  Menu* m = menu_of(M(w->menu));
  Tracker t;
  t.owner = h;
  t.bar = true;
  Level bar;
  bar.menu = M(w->menu);
  bar.origin = window_origin_on_screen(w);
  bar.layout = bar_layout(w, m);
  int first = -1;
  if (!keyboard) {
    first = item_at(bar, screen().cursor);
    // A press beside the items or on a separator starts no loop, and the owner gets no messages.
    if (first < 0 || is_separator(m->items[size_t(first)])) return;
  } else if (mnemonic) {
    first = mnemonic_item(m, mnemonic);
    if (first < 0) {
      MessageBeep(0);
      return;
    }
  } else if (!m->items.empty()) {
    // Opened by F10 or Alt alone: the first item is chosen, and its pop-up stays closed until a
    // further key.
    first = next_selectable(m, -1, 1);
  }
  t.levels.push_back(bar);
  start_loop(t, bar.menu);
  if (!IsWindow(h)) return;
  // WM_INITMENU may have changed the bar, or taken it away.
  w = window_of(h);
  m = menu_of(bar.menu);
  if (!w || !m || w->menu != H(bar.menu)) {
    // The owner has already been told that a menu loop began. Running with done set skips the loop
    // but still sends the closing messages.
    t.done = true;
    run(t);
    return;
  }
  // The items may have changed width or number, so the layout made before the message is replaced
  // and the index checked again.
  t.levels[0].layout = bar_layout(w, m);
  if (first >= int(m->items.size())) first = -1;
  if (first >= 0) {
    select(t, 0, first, !keyboard);
    // A press or a mnemonic opens the item's pop-up. A mnemonic on a plain command chooses it at
    // once, and run then only closes up; by mouse such an item waits for the button's release.
    if (!keyboard || mnemonic) {
      const MenuItem& it = m->items[size_t(first)];
      if (is_popup(it)) open_selected(t, 0, keyboard);
      else if (mnemonic && !is_grey(it)) choose(t, it);
    }
  }
  run(t);
  post_choice(t);
}

}  // namespace

void soft::detail::menu_system_command(HWND h, WPARAM wp, LPARAM lp) {
  Window* w = window_of(h);
  if (!w || g_tracker) return;
  // The low four bits of the command carry the hit-test code, so they are masked off for the
  // comparison and read separately.
  if ((wp & 0xFFF0) == SC_MOUSEMENU) {
    if ((wp & 0x000F) == WPARAM(HTSYSMENU)) track_system_menu(h, false);
    else track_bar(h, false, 0);
    return;
  }
  // For a keyboard command lp holds the character typed with Alt: a space opens the system menu, 0
  // the bar with no mnemonic, anything else is looked up as a mnemonic.
  char16_t c = char16_t(lp);
  if (c == u' ') {
    track_system_menu(h, true);
    return;
  }
  track_bar(h, true, c);
}

bool soft::detail::menu_key(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // Alt pressed and released with no key between opens the bar, as F10 does.
  static bool alt_alone = false;
  Window* w = window_of(h);
  // The message may come for a control inside the window; the menu belongs to the top-level window
  // above it.
  Window* top = w ? top_level_of(w) : nullptr;
  if (!top) return false;
  HWND th = reinterpret_cast<HWND>(handle_of(top));
  if (m == WM_SYSKEYDOWN) {
    // Bit 30 is set when the key was already down. Auto-repeat of a held Alt must not count as a
    // fresh press, or Alt would open the bar after another key had been used with it.
    bool repeat = (lp & (LPARAM(1) << 30)) != 0;
    if (wp == VK_MENU) {
      if (!repeat) alt_alone = true;
      return false;
    }
    alt_alone = false;
    if (wp == VK_F10) {
      SendMessageW(th, WM_SYSCOMMAND, SC_KEYMENU, 0);
      return true;
    }
    return false;
  }
  if (m == WM_SYSKEYUP) {
    bool open = wp == VK_MENU && alt_alone;
    // Cleared at any key's release, so the bar opens only if the Alt release directly follows its
    // press.
    alt_alone = false;
    if (open) SendMessageW(th, WM_SYSCOMMAND, SC_KEYMENU, 0);
    return open;
  }
  if (m == WM_SYSCHAR) {
    alt_alone = false;
    // Bit 29 tells that Alt was down. Enter, Escape and Tab with Alt are left to others, as is a
    // character typed without Alt.
    if (!(lp & (LPARAM(1) << 29)) || wp == VK_RETURN || wp == VK_ESCAPE || wp == VK_TAB) return false;
    SendMessageW(th, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wp));
    return true;
  }
  return false;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  Menu* m = menu_of(menu);
  if (!m) {
    SetLastError(kInvalidMenu);
    return FALSE;
  }
  if (!window_of(owner)) {
    SetLastError(1400);
    return FALSE;
  }
  if (g_tracker) {
    SetLastError(1434);  // ERROR_POPUP_ALREADY_ACTIVE
    return FALSE;
  }
  Tracker t;
  t.owner = owner;
  t.notify = !(flags & TPM_NONOTIFY);
  t.right_button = (flags & TPM_RIGHTBUTTON) != 0;
  start_loop(t, menu);
  // Checked again because the messages just sent may have destroyed the owner or the menu.
  if (!window_of(owner) || !menu_of(menu)) return FALSE;
  Layout l = popup_layout(menu_of(menu));
  // The alignment flags say which point of the menu x and y name. At x = 300, a menu 122 wide
  // starts at 239 when centred and at 178 when right aligned.
  if (flags & TPM_CENTERALIGN) x -= l.size.cx / 2;
  else if (flags & TPM_RIGHTALIGN) x -= l.size.cx;
  if (flags & TPM_VCENTERALIGN) y -= l.size.cy / 2;
  else if (flags & TPM_BOTTOMALIGN) y -= l.size.cy;
  // Negative positions are raised to 0 here; open_popup itself looks only at the right and bottom
  // of the screen.
  open_popup(t, menu, 0, {std::max(0, x), std::max(0, y)}, -1);
  if (t.levels.empty()) return FALSE;
  UINT_PTR command = run(t);
  // With TPM_RETURNCMD the command is the result, 0 if nothing was chosen, and no WM_COMMAND is
  // posted.
  if (flags & TPM_RETURNCMD) return BOOL(command);
  post_choice(t);
  return TRUE;
}

}  // namespace host
