// Lists, drop-down lists, boxes of radio buttons and scrolled texts: their
// creation from a separated list string, the selection they hold and the
// routines that read and set it.
#include "tordll.h"
#include "widgets/widgets.h"
#include "widgets/kinds.h"

#include <cstdlib>

namespace tor::widgets {

// Counts separators plus one, so the result is at least 1, even for a null or empty text. With "|"
// as separator, "a|b|" has three entries, the last one empty.
int list_entry_count(const host::WCHAR* text, int separator) {
  int n = 1;
  for (const host::WCHAR* p = text; p && *p; ++p)
    if (*p == host::WCHAR(separator)) ++n;
  return n;
}

// Skips n - 1 separators and copies up to the next: entry 2 of "ab|cd" is "cd". An n below 1 gives
// the first entry. The buffer needs limit + 1 units for the closing NUL, and it is emptied first
// so that a failure leaves an empty string.
bool list_entry(const host::WCHAR* text, int separator, int n, host::WCHAR* out, int limit) {
  out[0] = 0;
  const host::WCHAR* p = text ? text : u"";
  for (int k = 1; k < n; ++k) {
    while (*p && *p != host::WCHAR(separator)) ++p;
    if (!*p) {
      report_titled("Not allowed index", "itmstr");
      return false;
    }
    ++p;
  }
  int len = 0;
  while (p[len] && p[len] != host::WCHAR(separator) && len < limit) {
    out[len] = p[len];
    ++len;
  }
  out[len] = 0;
  return true;
}

namespace {

// Longest entry text handed to a control, in UTF-16 code units; the buffers hold one more for the
// NUL. Longer entries are cut.
constexpr int kEntryLimit = 256;

int entry_length(const host::WCHAR* p, int separator) {
  int len = 0;
  while (p[len] && p[len] != host::WCHAR(separator)) ++len;
  return len;
}

// Adds every entry of a converted list string to a list box or combo box
// and returns the length of the longest one.
int fill_entries(host::HWND w, const host::WCHAR* text, int separator, host::UINT add_message) {
  host::WCHAR entry[kEntryLimit + 1];
  int longest = 0;
  const host::WCHAR* p = text;
  for (;;) {
    int len = entry_length(p, separator);
    // The full length counts here, even when the entry is cut below.
    if (len > longest) longest = len;
    int copy = len < kEntryLimit ? len : kEntryLimit;
    for (int i = 0; i < copy; ++i) entry[i] = p[i];
    entry[copy] = 0;
    host::SendMessageW(w, add_message, 0, reinterpret_cast<host::LPARAM>(entry));
    p += len;
    // The end is tested after the entry was added, so an empty text still adds one empty entry and
    // a trailing separator adds a last empty one. This keeps the control's entries in step with
    // list_entry_count.
    if (!*p) break;
    ++p;
  }
  return longest;
}

// Selections count from 1, and 0 means none. A value outside 0 to n is reported and replaced by
// the first entry, and creation goes on; swglis refuses such a value instead.
int checked_selection(int selected, int n, const char* routine) {
  if (selected < 0 || selected > n) {
    report_titled("Selected list element out of range", routine);
    return 1;
  }
  return selected;
}

// Shared by lists and drop-down lists: conversion, parent check and room.
struct ListStart {
  State* tk = nullptr;
  // Belongs to the creating routine once start_list has returned true, which must free it.
  host::WCHAR* text = nullptr;
  int n = 0;
};

// The text is converted last, so when a check fails there is nothing to free. No record is counted
// yet; that is left to the caller.
bool start_list(const char* routine, int parent, const char* entries, int* id, ListStart& s) {
  if (id) *id = -1;
  s.tk = fetch(routine);
  if (!s.tk) return false;
  if (!parent_check(s.tk, index_of_id(parent))) return false;
  if (!make_room(s.tk, 1)) return false;
  s.text = to_wide(entries, s.tk->opt[kOptEncoding]);
  if (!s.text) return false;
  s.n = list_entry_count(s.text, s.tk->separator);
  return true;
}

int create_list(int parent, const char* entries, int selected, int* id) {
  ListStart s;
  if (!start_list("wglis", parent, entries, id, s)) return 1;
  State& tk = *s.tk;
  int style = tk.typ[kTypList];
  // Style 0 scrolls only when the entries exceed the row option, while styles 1 and 3 do so
  // regardless.
  bool scrolling = (style == 0 && s.n > tk.opt[kOptListRows]) || style == 1 || style == 3;
  selected = checked_selection(selected, s.n, "wglis");
  int index = add_leaf(&tk, kList, index_of_id(parent));
  Widget& wd = tk.widgets[index];
  wd.data1 = selected;
  // One line more than the rows shown: with a row option of 8, 12 entries of style 0 get 9 lines
  // and 5 entries get 6.
  int natural = (scrolling ? tk.opt[kOptListRows] + 1 : s.n + 1) * tk.line_height;
  Placement pl = place(&tk, index_of_id(parent), natural);
  host::DWORD st = host::WS_CHILD | host::WS_VISIBLE | host::WS_BORDER | host::LBS_NOTIFY;
  if (scrolling) {
    st |= style == 3 ? host::WS_VSCROLL : host::WS_HSCROLL | host::WS_VSCROLL;
    // Keeps the scroll bar in view, disabled, while all entries fit; a list box would otherwise
    // hide it.
    if (style == 1 || style == 3) st |= host::LBS_DISABLENOSCROLL;
  }
  host::HWND w = create_child(&tk, index, u"listbox", nullptr, st, pl);
  install_keyboard(&tk, index);
  // The entries must be in before the selection is set, and their longest length is needed for the
  // horizontal extent, without which a list box does not scroll sideways.
  int longest = fill_entries(w, s.text, tk.separator, host::LB_ADDSTRING);
  if (scrolling && style != 3)
    host::SendMessageW(w, host::LB_SETHORIZONTALEXTENT, host::WPARAM(tk.char_width * longest), 0);
  if (selected > 0) host::SendMessageW(w, host::LB_SETCURSEL, host::WPARAM(selected - 1), 0);
  apply_font(&tk, w);
  // The list box keeps its own copies of the entries, so the converted text can go.
  std::free(s.text);
  *id = index + 1;
  return 0;
}

int create_drop_down(int parent, const char* entries, int selected, int* id) {
  ListStart s;
  if (!start_list("wgdlis", parent, entries, id, s)) return 1;
  State& tk = *s.tk;
  selected = checked_selection(selected, s.n, "wgdlis");
  int index = add_leaf(&tk, kDropList, index_of_id(parent));
  tk.widgets[index].data1 = selected;
  Placement pl = place(&tk, index_of_id(parent), tk.line_height * 3 / 2);
  tk.widgets[index].data2 = pl.width;
  Placement win = pl;
  // A combo box's window height includes its dropped list, so the window is made n + 3 lines high,
  // while the record keeps the closed height of one and a half lines.
  win.height = (s.n + 3) * tk.line_height;
  host::HWND w = create_child(&tk, index, u"combobox", nullptr,
                                host::WS_CHILD | host::WS_VISIBLE | host::WS_VSCROLL | host::CBS_DROPDOWNLIST, win);
  tk.widgets[index].height = pl.height;
  int option = tk.opt[kOptDropWidth];
  // A negative option is a width in pixels, a positive one a number of characters, and 0 leaves
  // the control's own width. With a char_width of 8, -200 gives 200 pixels and 20 gives 160.
  if (option < 0)
    host::SendMessageW(w, host::CB_SETDROPPEDWIDTH, host::WPARAM(-option), 0);
  else if (option > 0)
    host::SendMessageW(w, host::CB_SETDROPPEDWIDTH, host::WPARAM(option * tk.char_width), 0);
  fill_entries(w, s.text, tk.separator, host::CB_ADDSTRING);
  if (selected > 0) host::SendMessageW(w, host::CB_SETCURSEL, host::WPARAM(selected - 1), 0);
  apply_font(&tk, w);
  std::free(s.text);
  *id = index + 1;
  return 0;
}

// Each button gets a record of its own, and the records must be consecutive. All carry the
// selection in data1 and the index of the first in data2; the id returned is that of the first,
// which also stands for the whole box.
int create_box(int parent, const char* entries, int selected, int* id) {
  if (id) *id = -1;
  State* t = fetch("wgbox");
  if (!t) return 1;
  State& tk = *t;
  if (!parent_check(&tk, index_of_id(parent))) return 1;
  host::WCHAR* text = to_wide(entries, tk.opt[kOptEncoding]);
  if (!text) return 1;
  int n = list_entry_count(text, tk.separator);
  selected = checked_selection(selected, n, "wgbox");
  // Room for all n records is secured at once, so the loop below cannot run out halfway through a
  // box.
  if (!make_room(&tk, n)) {
    std::free(text);
    return 1;
  }
  const int p = index_of_id(parent);
  const int g = tk.vspace + tk.margins[1] + tk.margins[3];
  const int arrangement = tk.typ[kTypBox];
  int columns = 1;
  int natural = 0;
  if (arrangement == 0) {
    // Gaps lie only between buttons: three lines of 20 with a gap of 5 need 60 + 10 = 70.
    natural = n * tk.line_height + (n - 1) * g;
  } else if (arrangement == 1) {
    natural = tk.line_height;
  } else {
    int width = default_width_pixels(&tk);
    if (tk.widgets[p].arrangement != 0 && tk.widgets[p].arrangement != 1)
      width = tk.form_width;
    else if (tk.widgets[p].arrangement == 0)
      width = block_of(&tk, p)->width;
    int longest = 0;
    for (const host::WCHAR* q = text;;) {
      int len = entry_length(q, tk.separator);
      if (len > longest) longest = len;
      q += len;
      if (!*q) break;
      ++q;
    }
    // Each column must hold the longest entry. A width of 400, a longest entry of 10 and a
    // char_width of 8 give 400 / 130 = 3 columns, and 7 buttons then take 3 rows. Only empty
    // entries would mean a division by zero, hence the single column; the next line catches
    // entries wider than the space.
    columns = longest > 0 ? width / (longest * (tk.char_width + 5)) : 1;
    if (columns < 1) columns = 1;
    int rows = (n + columns - 1) / columns;
    natural = rows * tk.line_height + (rows - 1) * g;
  }
  const bool form = tk.widgets[p].arrangement != 0 && tk.widgets[p].arrangement != 1;
  int saved_form_height = tk.form_height;
  // On a form the height is raised just for the call of place and restored afterwards, so the
  // caller's setting still holds for later widgets.
  if (form && tk.form_height < natural) tk.form_height = natural;
  int first = add_leaf(&tk, kBox, p);
  Placement pl = place(&tk, p, natural);
  tk.form_height = saved_form_height;
  // n is at least 1 and columns was kept at 1 or more, so neither division can fail.
  int button_width = arrangement == 1 ? pl.width / n : pl.width / columns;
  int x = pl.x, y = pl.y;
  const host::WCHAR* q = text;
  host::WCHAR entry[kEntryLimit + 1];
  for (int k = 0; k < n; ++k) {
    int index = k == 0 ? first : add_leaf(&tk, kBox, p);
    Widget& wd = tk.widgets[index];
    wd.data1 = selected;
    wd.data2 = first;
    if (k > 0) {
      if (arrangement == 0) {
        y += tk.line_height + g;
      } else if (arrangement == 1) {
        x += button_width;
      } else if (k % columns == 0) {
        // With 3 columns, buttons 3 and 6 (counted from 0) open a new row at the left edge.
        y += tk.line_height + g;
        x = pl.x;
      } else {
        x += button_width;
      }
    }
    int len = entry_length(q, tk.separator);
    int copy = len < kEntryLimit ? len : kEntryLimit;
    for (int i = 0; i < copy; ++i) entry[i] = q[i];
    entry[copy] = 0;
    q += len;
    // The separator is skipped only when there is one, so q stays on the final NUL after the last
    // entry.
    if (*q) ++q;
    Placement bp{x, y, button_width, tk.line_height};
    host::HWND w = create_child(&tk, index, u"button", entry,
                                  host::WS_CHILD | host::WS_VISIBLE | host::BS_RADIOBUTTON, bp);
    wd.width = button_width;
    wd.height = tk.line_height;
    // A selection of 0 compares with -1, which no button matches, so the box starts with none
    // checked.
    if (k == selected - 1) host::SendMessageW(w, host::BM_SETCHECK, host::BST_CHECKED, 0);
    apply_font(&tk, w);
  }
  // Must follow the loop, which gave the first record the size of a single button. From here on it
  // holds the size of the whole box; the button's window is not touched.
  tk.widgets[first].width = pl.width;
  tk.widgets[first].height = form ? (natural > saved_form_height ? natural : saved_form_height) : pl.height;
  std::free(text);
  *id = first + 1;
  return 0;
}

int create_scrolled_text(int parent, int rows, int maximum, int* id) {
  if (id) *id = -1;
  State* t = fetch("wgstxt");
  if (!t) return 1;
  if (rows < 1 || maximum < 1) {
    report("Non positive paramter");
    return 1;
  }
  if (!parent_check(t, index_of_id(parent)) || !make_room(t, 1)) return 1;
  int index = add_leaf(t, kScrolledText, index_of_id(parent));
  t->widgets[index].data1 = 0;
  t->widgets[index].data2 = maximum;
  Placement pl = place(t, index_of_id(parent), (rows + 2) * t->line_height);
  host::HWND w = create_child(
      t, index, u"listbox", nullptr,
      host::WS_CHILD | host::WS_VISIBLE | host::WS_BORDER | host::WS_HSCROLL | host::WS_VSCROLL | host::LBS_NOSEL, pl);
  // The extent is fixed because no lines exist yet from which a width could be measured.
  host::SendMessageW(w, host::LB_SETHORIZONTALEXTENT, 1280, 0);
  apply_font(t, w);
  *id = index + 1;
  return 0;
}

// The kinds that gwglis and swglis accept; both keep their selection in data1.
bool is_list_kind(int kind) { return kind == kList || kind == kDropList; }

}  // namespace

}  // namespace tor::widgets

using namespace tor::widgets;

TORAPI int TORCALL qqdlis(int parent, const char* entries, int selected, int* id) {
  return create_list(parent, entries, selected, id);
}

TORAPI int TORCALL qqddlis(int parent, const char* entries, int selected, int* id) {
  return create_drop_down(parent, entries, selected, id);
}

TORAPI int TORCALL qqdbox(int parent, const char* entries, int selected, int* id) {
  return create_box(parent, entries, selected, id);
}

TORAPI int TORCALL qqdstxt(int parent, int rows, int maximum, int* id) {
  return create_scrolled_text(parent, rows, maximum, id);
}

TORAPI int TORCALL qqglis(int id, int* selected) {
  State* tk = fetch("gwglis");
  if (!tk || !started_check(tk)) return 1;
  int i = index_of_id(id);
  if (i < 0 || i >= tk->count || !is_list_kind(tk->widgets[i].kind)) {
    report("Not allowed ID");
    return 1;
  }
  // Read from the record, not from the control, so the window need not exist any more.
  if (selected) *selected = int(tk->widgets[i].data1);
  return 0;
}

TORAPI int TORCALL qqslis(int id, int selected) {
  State* tk = fetch("swglis");
  if (!tk || !active_check(tk)) return 1;
  int i = index_of_id(id);
  if (i < 0 || i >= tk->count || !is_list_kind(tk->widgets[i].kind)) {
    report("Not allowed ID");
    return 1;
  }
  Widget& wd = tk->widgets[i];
  if (wd.status == 1) return 0;
  host::HWND w = tk->windows[i];
  bool list = wd.kind == kList;
  int count = int(host::SendMessageW(w, list ? host::LB_GETCOUNT : host::CB_GETCOUNT, 0, 0));
  // Checked against the entries the control holds now, not a number kept from creation.
  if (selected < 0 || selected > count) {
    report("Not allowed value");
    return 1;
  }
  // Selection 0 becomes -1, which clears the selection in both kinds of control.
  host::SendMessageW(w, list ? host::LB_SETCURSEL : host::CB_SETCURSEL, host::WPARAM(selected - 1), 0);
  // Setting the selection by message sends no change notification, so the record has to be updated
  // here.
  wd.data1 = selected;
  host::UpdateWindow(w);
  return 0;
}

TORAPI int TORCALL qqgbox(int id, int* selected) {
  State* tk = fetch("gwgbox");
  if (!tk || !started_check(tk) || !id_kind_check(tk, index_of_id(id), kBox)) return 1;
  if (selected) *selected = int(tk->widgets[index_of_id(id)].data1);
  return 0;
}

TORAPI int TORCALL qqsbox(int id, int selected) {
  State* tk = fetch("swgbox");
  if (!tk || !active_check(tk) || !id_kind_check(tk, index_of_id(id), kBox)) return 1;
  // The id may be that of any button in the box, since data2 leads to the first one, whose status
  // decides for all.
  int box = int(tk->widgets[index_of_id(id)].data2);
  if (tk->widgets[box].status == 1) return 0;
  // The data2 test ends the walk where another box follows directly, as its records have the same
  // kind but a different first index.
  for (int k = box; k < tk->count && tk->widgets[k].kind == kBox && tk->widgets[k].data2 == box; ++k) {
    host::HWND w = tk->windows[k];
    // These are plain radio buttons, which do not uncheck their neighbours, so every button is set
    // explicitly. With selected 2 only the one at box + 1 is checked.
    host::SendMessageW(w, host::BM_SETCHECK, k - box == selected - 1 ? host::BST_CHECKED : host::BST_UNCHECKED, 0);
    host::UpdateWindow(w);
    // The value goes into every record, so gwgbox gives the same answer for whichever button's id
    // it gets.
    tk->widgets[k].data1 = selected;
  }
  return 0;
}

// Kept for old callers: drop-down lists are read and set through gwglis and
// swglis.
TORAPI int TORCALL qqgdlis(int, int*) { return 0; }
TORAPI int TORCALL qqsdlis(int, int) { return 0; }
