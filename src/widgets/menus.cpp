// Pop-up menus and their entries in the main window's menu bar, menu
// separators and separator lines (painted on the main window).
#include <cstdlib>

#include "tordll.h"
#include "widgets/kinds.h"
#include "widgets/widgets.h"

namespace tor::widgets {

namespace {

// The window slot of a menu record holds a menu handle cast to HWND. Use this only on such
// records, since for other kinds the slot is not an HMENU.
host::HMENU menu_of(const State* s, int index) { return reinterpret_cast<host::HMENU>(s->windows[index]); }

// The window that shows the menu bar of the main widget at `main`.
host::HWND bar_window(const State* s, int main) {
  const Widget& m = s->widgets[main];
  // The frame, when there is one, is the outer window and so carries the bar; otherwise the main
  // widget's own window does.
  return m.frame ? m.frame : s->windows[main];
}

// None once that window is gone (closed while the dialog was still being
// built): its bar went with it.
host::HMENU bar_of(const State* s, int main) {
  host::HWND w = bar_window(s, main);
  if (!host::IsWindow(w)) return nullptr;
  host::HMENU bar = host::GetMenu(w);
  // GetMenu gives null while no bar is attached to the window, and the bar kept in the state is
  // then used.
  return bar ? bar : s->menu_bar;
}

// A new pop-up menu under `into`, or none when it cannot go there: a menu
// that no bar or menu holds would never be destroyed.
host::HMENU attached_popup(host::HMENU into, host::UINT flags, host::UINT_PTR* entry, const char16_t* item,
                           bool insert_before_help) {
  if (!into) return nullptr;
  host::HMENU menu = host::CreatePopupMenu();
  if (!menu) return nullptr;
  *entry = reinterpret_cast<host::UINT_PTR>(menu);
  // With MF_BYCOMMAND the new item goes in front of the item whose command is kCommandHelp, which
  // keeps Help last on the bar. With MF_POPUP in the flags, the item's identifier is the sub-menu
  // handle itself, hence the value put in *entry.
  const bool added = insert_before_help
                         ? host::InsertMenuW(into, host::UINT(kCommandHelp), host::MF_BYCOMMAND | flags, *entry, item)
                         : host::AppendMenuW(into, flags, *entry, item);
  if (added) return menu;
  host::DestroyMenu(menu);
  return nullptr;
}

// Common start of the menu routines: an open dialog, room, the parent in
// range and of an allowed kind.
bool menu_parent(State* s, int p, bool main_allowed) {
  // The order matters: the index is tested before the widgets array is read, and room is made
  // last, so a refused parent reserves nothing. Entries pass false for main_allowed and can
  // therefore only go under a pop-up.
  if (!active_check(s)) return false;
  if (p < 0 || p >= s->count ||
      !(s->widgets[p].kind == kPopup || (main_allowed && s->widgets[p].kind == kMain))) {
    report("Not allowed parent ID");
    return false;
  }
  return make_room(s, 1);
}

// Adds a sub-menu or a plain bar entry under the label (text or bitmap).
int add_popup(State* s, int p, const char16_t* label, host::HBITMAP bitmap, int* id) {
  // Expects menu_parent to have accepted p and made room. The id handed back is the record index
  // plus one, so index 2 becomes id 3.
  const int index = add_leaf(s, kPopup, p);
  Widget& wd = s->widgets[index];
  wd.data2 = ptr_slot(bitmap);
  const host::UINT look = bitmap ? host::MF_BITMAP : host::MF_STRING;
  // With MF_BITMAP, Windows takes the bitmap handle through the text parameter, so the handle is
  // cast to a string pointer and the label is not used.
  const char16_t* item = bitmap ? reinterpret_cast<const char16_t*>(bitmap) : label;
  host::UINT_PTR entry = 0;
  if (s->widgets[p].kind == kPopup) {
    s->windows[index] =
        reinterpret_cast<host::HWND>(attached_popup(menu_of(s, p), look | host::MF_POPUP, &entry, item, false));
  } else if (host::HMENU bar = bar_of(s, p)) {
    // A plain bar entry opens no sub-menu. Its slot holds the bar itself and its command
    // identifier is the record index, whereas a real pop-up is identified by its menu handle.
    if (s->typ[kTypPlainPopup] != 0) {
      s->windows[index] = reinterpret_cast<host::HWND>(bar);
      entry = host::UINT_PTR(index);
      if (s->menu_help)
        host::InsertMenuW(bar, host::UINT(kCommandHelp), host::MF_BYCOMMAND | look, entry, item);
      else
        host::AppendMenuW(bar, look, entry, item);
    } else {
      s->windows[index] =
          reinterpret_cast<host::HWND>(attached_popup(bar, look | host::MF_POPUP, &entry, item, s->menu_help));
    }
    // Windows does not repaint a bar when its items change, so a new item would stay unseen
    // without this call.
    host::DrawMenuBar(bar_window(s, p));
  } else {
    // With no bar to hold it, the record still exists and gets an id, but its slot is null.
    s->windows[index] = nullptr;
  }
  *id = index + 1;
  return 0;
}

int add_entry(State* s, int p, const char16_t* label, host::HBITMAP bitmap, int* id) {
  const int index = add_leaf(s, kMenuEntry, p);
  s->widgets[index].data2 = ptr_slot(bitmap);
  host::HMENU menu = menu_of(s, p);
  // An entry has no handle of its own, so the slot names the menu that contains it. Together with
  // the record index as command identifier, this is what set_attribute_status needs to grey or
  // enable the entry.
  s->windows[index] = reinterpret_cast<host::HWND>(menu);
  if (bitmap)
    host::AppendMenuW(menu, host::MF_BITMAP, host::UINT_PTR(index), reinterpret_cast<const char16_t*>(bitmap));
  else
    host::AppendMenuW(menu, host::MF_STRING, host::UINT_PTR(index), label);
  *id = index + 1;
  return 0;
}

int text_menu(const char* routine, bool popup, int parent, const char* label, int* id) {
  // Set before the first test, so each failing return leaves -1 in the caller's id.
  if (id) *id = -1;
  State* s = fetch(routine);
  if (!s) return 1;
  // The popup flag doubles as main_allowed: a pop-up may hang under the main widget or another
  // pop-up, an entry only under a pop-up.
  if (!menu_parent(s, index_of_id(parent), popup)) return 1;
  char16_t* wide = to_wide(label, s->opt[kOptEncoding]);
  if (!wide) return 1;
  int r = popup ? add_popup(s, index_of_id(parent), wide, nullptr, id) : add_entry(s, index_of_id(parent), wide, nullptr, id);
  // The menu keeps its own copy of a string item, so the converted label can go once the item is
  // added.
  std::free(wide);
  return r;
}

int bitmap_menu(const char* routine, bool popup, int parent, const unsigned char* pixels, int width, int height,
                int* id) {
  if (id) *id = -1;
  State* s = fetch(routine);
  if (!s) return 1;
  // The parent messages of a bitmap pop-up carry the plain routine's name.
  if (popup) s->routine[5] = 0;
  const bool fits = menu_parent(s, index_of_id(parent), popup);
  // Index 5 is the sixth letter: "wgpopb" was cut to "wgpop" for the parent test and is whole
  // again here, before the return below and before the bitmap messages.
  if (popup) s->routine[5] = 'b';
  if (!fits) return 1;
  // Made only after the parent is accepted, so a refused call leaves no bitmap behind.
  host::HBITMAP bitmap = make_bitmap(s, pixels, width, height);
  if (!bitmap) {
    report("Cannot create bitmap");
    return 1;
  }
  return popup ? add_popup(s, index_of_id(parent), nullptr, bitmap, id) : add_entry(s, index_of_id(parent), nullptr, bitmap, id);
}

// ---------------------------------------------------------------- separators

int create_separator(int parent, int* id) {
  if (id) *id = -1;
  State* s = fetch("wgsep");
  if (!s) return 1;
  if (s->phase != 1) {
    report("No call to wgini before");
    return 1;
  }
  const int p = index_of_id(parent);
  if (p < 0 || p >= s->count) {
    report("Not allowed parent ID");
    return 1;
  }
  // Under a pop-up the separator is a menu item with no command and no block of its own; under
  // other parents it is a line painted on the main window.
  if (s->widgets[p].kind == kPopup) {
    if (!make_room(s, 1)) return 1;
    const int index = add_leaf(s, kMenuSeparator, p);
    host::HMENU menu = menu_of(s, p);
    s->windows[index] = reinterpret_cast<host::HWND>(menu);
    host::AppendMenuW(menu, host::MF_SEPARATOR, 0, nullptr);
    *id = index + 1;
    return 0;
  }
  if (!parent_check(s, p) || !make_room(s, 1)) return 1;
  // Allocated before add_leaf, so running out of memory leaves no half-made record.
  SeparatorBlock* b = static_cast<SeparatorBlock*>(std::calloc(1, sizeof(SeparatorBlock)));
  if (!b) {
    report("Not enough memory");
    return 1;
  }
  install_kind_hooks();
  const bool vertical = s->typ[kTypVerticalSeparator] != 0;
  const int index = add_leaf(s, kSeparator, p);
  s->widgets[index].data1 = ptr_slot(b);
  const int lh = s->line_height;
  // A vertical line asks for five and a half text lines, a horizontal one for half a line. With a
  // line height of 16 that is 88 and 8; multiplying before halving keeps the extra half line.
  Placement pl = place(s, p, vertical ? lh * 11 / 2 : lh / 2);
  *b = {pl.x, pl.y, pl.width, pl.height, vertical ? 1 : 0, s->opt[kOptSeparatorStyle]};
  s->widgets[index].width = pl.width;
  s->widgets[index].height = pl.height;
  *id = index + 1;
  return 0;
}

// Draws along the middle of the block, shifted right or down by offset. LineTo leaves out its end
// point: x 10 and width 100 paint pixels 10 to 108.
void line(host::HDC dc, const SeparatorBlock& b, int offset) {
  if (b.vertical) {
    const int x = b.x + b.width / 2 + offset;
    host::MoveToEx(dc, x, b.y, nullptr);
    host::LineTo(dc, x, b.y + b.height - 1);
  } else {
    const int y = b.y + b.height / 2 + offset;
    host::MoveToEx(dc, b.x, y, nullptr);
    host::LineTo(dc, b.x + b.width - 1, y);
  }
}

void paint_separator(State* s, int index) {
  if (index < 0 || index >= s->count || s->widgets[index].kind != kSeparator) return;
  const Widget& wd = s->widgets[index];
  const SeparatorBlock* b = slot_ptr<SeparatorBlock>(wd.data1);
  if (!b || wd.status == kInvisible) return;
  host::HWND main = main_window_of(s, index);
  host::HDC dc = host::GetDC(main);
  if (!dc) return;
  const int style = b->style;
  // A text colour set for this widget wins; otherwise style 0 is grey and the other styles black.
  host::COLORREF colour = (wd.colours & kOwnText) ? s->texts[index]
                          : style == 0              ? host::RGB(100, 100, 100)
                                                    : host::RGB(0, 0, 0);
  host::HPEN pen = host::CreatePen(style > 2 ? host::PS_DASH : host::PS_SOLID, 1, colour);
  host::HGDIOBJ old = host::SelectObject(dc, pen);
  // The gaps of a dashed pen are filled with the background colour, so it is set to the dialog's
  // face colour.
  if (style > 2) host::SetBkColor(dc, host::GetSysColor(host::COLOR_BTNFACE));
  line(dc, *b, 0);
  // Style 0 puts a light line one pixel beside the dark one for an engraved look. Other even
  // styles repeat the same line two pixels away, so 2 is double solid and 4 double dashed, while 1
  // and 3 are single.
  if (style == 0) {
    host::COLORREF light = (wd.colours & kOwnBackground) ? s->backgrounds[index] : host::RGB(250, 250, 250);
    host::HPEN second = host::CreatePen(host::PS_SOLID, 1, light);
    host::SelectObject(dc, second);
    line(dc, *b, 1);
    // A pen must not be deleted while it is selected, so the first pen goes back in before the
    // second is destroyed.
    host::SelectObject(dc, pen);
    host::DeleteObject(second);
  } else if (style % 2 == 0) {
    line(dc, *b, 2);
  }
  host::SelectObject(dc, old);
  host::DeleteObject(pen);
  host::ReleaseDC(main, dc);
}

}  // namespace

// Painting is reached through the hook table, so separators are drawn through it only after this
// has run.
void install_separator_hooks() { g_hooks.paint_separator = paint_separator; }

}  // namespace tor::widgets

using namespace tor::widgets;

TORAPI int TORCALL qqdpup(int parent, const char* label, int* id) { return text_menu("wgpop", true, parent, label, id); }

TORAPI int TORCALL qqdpopb(int parent, const unsigned char* pixels, int width, int height, int* id) {
  return bitmap_menu("wgpopb", true, parent, pixels, width, height, id);
}

TORAPI int TORCALL qqdapp(int parent, const char* label, int* id) { return text_menu("wgapp", false, parent, label, id); }

TORAPI int TORCALL qqdappb(int parent, const unsigned char* pixels, int width, int height, int* id) {
  return bitmap_menu("wgappb", false, parent, pixels, width, height, id);
}

TORAPI int TORCALL qqdsep(int parent, int* id) { return create_separator(parent, id); }
