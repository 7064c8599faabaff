// Options read by later widget creations (swgopt, swgtyp, swgjus, swgclr,
// swgmix and the layout setters swgpos ... swghlp), the dialog font with its
// cache, and the routines that change or query one widget: colours, status,
// list contents, window decorations, size and window handle.
#include <cstdlib>

#include "frame/text.h"
#include "tordll.h"
#include "widgets/widgets.h"

namespace tor::widgets {

namespace {

// Kinds that have a window of their own (menus keep a menu handle in the
// window slot, bars and lines are painted on the main window).
bool has_window(int kind) {
  // Works by exclusion: a new kind counts as having a window until it is listed here, and its slot
  // would then be passed to window calls.
  return kind != kBase && kind != kFileMenu && kind != kPopup && kind != kMenuEntry && kind != kProgress &&
         kind != kSeparator && kind != kMenuSeparator;
}

// Reads the font now selected in font_dc, so call it after each selection. Without a DC, or if the
// query fails, the former line height and character width stay.
void take_metrics(State* s) {
  host::TEXTMETRICW tm{};
  if (s->font_dc && host::GetTextMetricsW(s->font_dc, &tm)) {
    s->line_height = tm.tmHeight + tm.tmExternalLeading;
    s->char_width = tm.tmAveCharWidth;
  }
}

// Plain substring search without word limits, so "SEMIBOLD" contains "BOLD". The inner loop cannot
// run past the end of the text, because its terminator never equals a letter of part.
bool contains(const char16_t* text, const char16_t* part) {
  int n = wide_length(part);
  for (; *text; ++text) {
    int k = 0;
    while (k < n && text[k] == part[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

int clamp_byte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

host::COLORREF colour_of(int r, int g, int b) { return host::RGB(clamp_byte(r), clamp_byte(g), clamp_byte(b)); }

// Status of one record and its window.
void set_status(State* s, int i, int value) {
  // The record takes the status even when there is no window to change. Hiding leaves the enabled
  // state of the window alone, and values other than 1 to 3 change nothing.
  Widget& w = s->widgets[i];
  host::HWND h = has_window(w.kind) ? s->windows[i] : nullptr;
  if (value == 1) {
    w.status = kActive;
    if (h) {
      host::EnableWindow(h, host::TRUE);
      host::ShowWindow(h, host::SW_SHOWNORMAL);
    }
  } else if (value == 2) {
    w.status = kInactive;
    if (h) {
      host::EnableWindow(h, host::FALSE);
      host::ShowWindow(h, host::SW_SHOWNORMAL);
    }
  } else if (value == 3) {
    w.status = kInvisible;
    if (h) host::ShowWindow(h, host::SW_HIDE);
  }
}

void set_attribute_status(State* s, int i, int value) {
  if (value < 1 || value > 3) return;
  Widget& w = s->widgets[i];
  // A menu item cannot be hidden this way, so 2 and 3 both grey it.
  host::UINT menu_flag = host::MF_BYCOMMAND | (value == 1 ? host::MF_ENABLED : host::MF_GRAYED);
  switch (w.kind) {
    case kBox: {
      // Boxes of one group share the same data2, so setting one box sets them all.
      int box = static_cast<int>(w.data2);
      for (int k = 0; k < s->count; ++k)
        if (s->widgets[k].kind == kBox && s->widgets[k].data2 == box) set_status(s, k, value);
      return;
    }
    case kMenuEntry:
      host::EnableMenuItem(reinterpret_cast<host::HMENU>(s->windows[i]), static_cast<host::UINT>(i), menu_flag);
      return;
    case kLabelledText:
      // The record just before holds the label and must change together with the text.
      if (i > 0) set_status(s, i - 1, value);
      break;
    case kHScale:
    case kVScale:
      // The record before the bar is the scale's only when it was made
      // with a label; another widget there is not the scale's to change.
      if (i > 0 && s->widgets[i - 1].companion) set_status(s, i - 1, value);
      // The record after the bar follows the scale without a companion test; only the end of the
      // array is checked.
      if (i + 1 < s->count) set_status(s, i + 1, value);
      break;
    case kFileText: {
      // A level beyond kMaxLevels falls back to slot 0, which keeps the index inside the table.
      const Level& lv = s->levels[w.level <= kMaxLevels ? w.level : 0];
      // The matching menu item carries the index of the record before this one as its command: for
      // the text at index 7 it is item 6. The text itself is then set below.
      if (lv.file_menu && i > 0) host::EnableMenuItem(lv.file_menu, static_cast<host::UINT>(i - 1), menu_flag);
      break;
    }
    default:
      break;
  }
  set_status(s, i, value);
}

host::HWND top_window(const State* s, int i) {
  return s->widgets[i].frame ? s->widgets[i].frame : s->windows[i];
}

void fill_list(State* s, int i, const char16_t* list) {
  Widget& w = s->widgets[i];
  host::HWND h = s->windows[i];
  bool combo = w.kind == kDropList;
  int n = list_count(s, list);
  // data1 is the selection counted from 1. If the new list is too short for it, the first entry is
  // taken: with three entries, 5 becomes 1 and position 0 is selected. A data1 of 0 stays and
  // sends -1 at the end, which clears the selection.
  if (w.data1 > n) w.data1 = 1;
  host::SendMessageW(h, combo ? host::CB_RESETCONTENT : host::LB_RESETCONTENT, 0, 0);
  // The height of a drop-down list includes its opened part, so it must follow the number of
  // entries: 4 entries at line height 16 give 112. The width comes from data2.
  if (combo)
    host::SetWindowPos(h, nullptr, 0, 0, static_cast<int>(w.data2), (n + 3) * s->line_height,
                       host::SWP_NOMOVE | host::SWP_NOZORDER);
  for (int k = 0; k < n; ++k) {
    char16_t* entry = list_entry(s, list, k);
    // When memory runs out the entries added so far stay.
    if (!entry) break;
    host::SendMessageW(h, combo ? host::CB_ADDSTRING : host::LB_ADDSTRING, 0, reinterpret_cast<host::LPARAM>(entry));
    std::free(entry);
  }
  host::SendMessageW(h, combo ? host::CB_SETCURSEL : host::LB_SETCURSEL, static_cast<host::WPARAM>(w.data1 - 1), 0);
}

// A missing pointer counts as 0.
int int_value(const void* value) { return value ? *static_cast<const int*>(value) : 0; }

}  // namespace

// One more than the number of separators, so a null or empty list has one empty entry and "a|b|",
// with '|' as separator, has three.
int list_count(const State* s, const char16_t* list) {
  int n = 1;
  for (; list && *list; ++list)
    if (*list == static_cast<char16_t>(s->separator)) ++n;
  return n;
}

char16_t* list_entry(const State* s, const char16_t* list, int k) {
  const char16_t sep = static_cast<char16_t>(s->separator);
  const char16_t* p = list ? list : u"";
  // Skips k separators and stops just past the last one: in "ab|c" with '|' as separator, k = 1
  // leaves p at "c". If the list ends sooner, the result is an empty string.
  for (int j = 0; j < k && *p; ++p)
    if (*p == sep) ++j;
  const char16_t* end = p;
  while (*end && *end != sep) ++end;
  int n = static_cast<int>(end - p);
  // The caller frees the result, which is null when memory runs out.
  char16_t* out = static_cast<char16_t*>(std::malloc((static_cast<size_t>(n) + 1) * sizeof(char16_t)));
  if (out) wide_copy(out, p, n);
  return out;
}

void release_fonts(State* s) {
  // A font must not be deleted while selected, so the DC gets its former font back before the
  // cache is emptied.
  if (s->font_dc && s->previous_font) host::SelectObject(s->font_dc, s->previous_font);
  for (int k = 0; k < s->font_count; ++k) {
    if (s->fonts[k].font) host::DeleteObject(s->fonts[k].font);
    std::free(s->fonts[k].name);
    s->fonts[k] = FontEntry{};
  }
  s->font_count = 0;
  if (s->font_dc) {
    // With the former font selected again, this returns line height and character width to its
    // values. It must come before the DC is released.
    take_metrics(s);
    host::ReleaseDC(nullptr, s->font_dc);
    s->font_dc = nullptr;
  }
  s->previous_font = nullptr;
  s->current_font = nullptr;
  // The states are 0 for no dialog font, 1 for a font from the cache and 2 for a return to the
  // standard font.
  s->font_state = 0;
}

}  // namespace tor::widgets

using namespace tor::widgets;

// ---------------------------------------------------------------- layout setters

TORAPI int TORCALL qqdpos(int x, int y) {
  State* s = fetch("swgpos");
  if (!s) return 1;
  s->form_x = x;
  s->form_y = y;
  // Any x and y are accepted, so a separate flag is needed to tell that a position was given.
  s->position_set = 1;
  return 0;
}

TORAPI int TORCALL qqdsiz(int width, int height) {
  State* s = fetch("swgsiz");
  if (!s) return 1;
  s->form_width = width;
  s->form_height = height;
  s->size_set = 1;
  return 0;
}

TORAPI int TORCALL qqdwth(int width) {
  State* s = fetch("swgwth");
  if (!s) return 1;
  // Negative widths down to -100 are valid. Zero and lower values are reported, yet the call
  // returns 0 and the former width stays.
  if (width == 0 || width < -100) {
    report("Bad value");
    return 0;
  }
  s->default_width = width;
  return 0;
}

TORAPI int TORCALL qqsspc(float* horizontal, float* vertical) {
  State* s = fetch("swgspc");
  if (!s) return 1;
  // The extra thousandth lets -100 through even with a small rounding error. A bad value in either
  // factor leaves both as they were.
  if (!horizontal || !vertical || *horizontal < -100.001f || *vertical < -100.001f) {
    report("Bad value");
    return 0;
  }
  s->hfactor = *horizontal;
  s->vfactor = *vertical;
  // The spacings derive from both factors, so they are computed once both are stored.
  compute_spacings(s);
  return 0;
}

TORAPI int TORCALL qqdoff(int value, int index) {
  State* s = fetch("swgoff");
  if (!s) return 1;
  // An index outside 0 to 3 is ignored without a message.
  if (index >= 0 && index < 4) {
    s->margins[index] = value;
    s->margins_set = 1;
  }
  return 0;
}

TORAPI int TORCALL qqdtit(const char* title) {
  State* s = fetch("swgtit");
  if (!s) return 1;
  char16_t* wide = to_wide(title, s->opt[kOptEncoding]);
  if (!wide) return 1;
  // A longer title is cut at kTitleCapacity characters.
  wide_copy(s->title, wide, kTitleCapacity);
  std::free(wide);
  s->title_set = 1;
  return 0;
}

TORAPI int TORCALL qqdpop(int code) {
  State* s = fetch("swgpop");
  if (!s) return 1;
  // Codes 0 to 2 switch OK, Quit and Help off, and adding 3 to a code switches the same item on.
  // menu_help also decides whether add_popup inserts a bar item before Help or appends it.
  switch (code) {
    case 0: s->menu_ok = 0; break;
    case 1: s->menu_quit = 0; break;
    case 2: s->menu_help = 0; break;
    case 3: s->menu_ok = 1; break;
    case 4: s->menu_quit = 1; break;
    case 5: s->menu_help = 1; break;
    default: break;
  }
  return 0;
}

TORAPI int TORCALL qqdhlp(const char* help) {
  State* s = fetch("swghlp");
  if (!s) return 1;
  char16_t* wide = to_wide(help, s->opt[kOptEncoding]);
  if (!wide) return 1;
  // The old text goes only after the new one is converted, so a failure keeps it. The state now
  // owns the new string.
  std::free(s->help);
  s->help = wide;
  return 0;
}

// ---------------------------------------------------------------- options

TORAPI int TORCALL qqdopt(int value, int index) {
  State* s = fetch("swgopt");
  if (!s) return 1;
  if (index == kOptProgressStyle) {
    // Pairs of values switch one style bit off or on.
    static const uint32_t kBits[4] = {1u, 8u, 16u, 4u};
    if (value >= 0 && value <= 7) {
      // Halving the value picks the bit and an odd value sets it: 5 gives kBits[2], which is 16,
      // and switches it on, while 4 switches it off.
      uint32_t bit = kBits[value / 2];
      s->progress_bits = (value & 1) ? (s->progress_bits | bit) : (s->progress_bits & ~bit);
    }
  } else if (index >= 0 && index < kOptionCount && index != 18 && index != 19) {
    // Values are stored without a range test. Indexes 18 and 19, like those out of range, are
    // ignored.
    s->opt[index] = value;
  }
  return 0;
}

TORAPI int TORCALL qqdtyp(int value, int index) {
  State* s = fetch("swgtyp");
  if (!s) return 1;
  // Index 2 is ignored like an index out of range, and the call still returns 0.
  if (index >= 0 && index < kTypeCount && index != 2) s->typ[index] = value;
  return 0;
}

TORAPI int TORCALL qqdjus(int value, int index) {
  State* s = fetch("swgjus");
  if (!s) return 1;
  if (index >= 0 && index < 3) s->jus[index] = static_cast<int8_t>(value);
  return 0;
}

TORAPI int TORCALL qqsbfgd(int red, int green, int blue, int index) {
  State* s = fetch("swgclr");
  if (!s) return 1;
  if (index >= 0 && index < 5) {
    s->colour_set[index] = 1;
    s->colour[index] = colour_of(red, green, blue);
  } else if (index == 5) {
    // Index 5 drops all five colours at once by clearing their flags; the stored values remain but
    // are no longer marked as set.
    for (int k = 0; k < 5; ++k) s->colour_set[k] = 0;
  }
  return 0;
}

TORAPI int TORCALL qqdmix(int character, int index) {
  State* s = fetch("swgmix");
  if (!s) return 1;
  // list_count and list_entry read this at each call, so a change affects lists split from now on,
  // not those already filled.
  if (index == 0) s->separator = character;
  return 0;
}

// ---------------------------------------------------------------- dialog font

TORAPI int TORCALL qqdfnt(const char* name) {
  State* s = fetch("swgfnt");
  if (!s) return 1;
  char16_t* wide = to_wide(name, s->opt[kOptEncoding]);
  if (!wide) return 1;
  char16_t face_source[81];
  wide_copy(face_source, wide, 80);
  std::free(wide);
  char16_t upper[81];
  // The upper-case copy is the cache key and is searched for style words; face_source keeps the
  // caller's spelling for the face name. Both are cut at 80 characters.
  wide_copy(upper, face_source, 80);
  wide_upper(upper);
  // The height comes from the current option, so that option has to be set before this call. A
  // later change does not alter a font already chosen.
  int height = s->opt[kOptFontHeight];

  if (wide_compare(upper, u"STANDARD") == 0) {
    // Only a font in use needs to be undone. The cached fonts and the DC stay, so choosing one of
    // them again is cheap.
    if (s->font_state == 1 && s->font_dc) {
      host::SelectObject(s->font_dc, s->previous_font);
      s->current_font = nullptr;
      take_metrics(s);
      s->font_state = 2;
    }
    return 0;
  }
  for (int k = 0; k < s->font_count; ++k) {
    // Height and name must both match, so one face in two sizes takes two entries.
    if (s->fonts[k].height == height && wide_compare(s->fonts[k].name, upper) == 0) {
      host::SelectObject(s->font_dc, s->fonts[k].font);
      s->current_font = s->fonts[k].font;
      s->font_state = 1;
      take_metrics(s);
      return 0;
    }
  }
  // A full cache gives up its last entry, and the new font takes that slot; the earlier entries
  // stay until release_fonts.
  if (s->font_count == kFontCache) {
    FontEntry& last = s->fonts[kFontCache - 1];
    // The entry to be dropped may be the font in use, and it has to leave the DC before it can be
    // deleted.
    if (last.font == s->current_font) {
      host::SelectObject(s->font_dc, s->previous_font);
      s->current_font = nullptr;
    }
    host::DeleteObject(last.font);
    std::free(last.name);
    last = FontEntry{};
    s->font_count -= 1;
  }
  // Copied before the font is created, so a lack of memory here leaves no font to delete.
  char16_t* stored = wide_dup(upper);
  if (!stored) {
    report("Not enough memory");
    return 1;
  }

  // The name's words choose weight, slant and face, in any letter case.
  host::LOGFONTW lf{};
  // Windows reads a positive height as cell height and a negative one as character height.
  lf.lfHeight = height;
  lf.lfWeight = contains(upper, u"BOLD") ? 700 : 0;
  lf.lfItalic = contains(upper, u"ITALIC") ? 1 : 0;
  const char16_t* face = face_source;
  // A name with both "ARIAL" and "UNICODE" is kept as given, unless it also contains "COURIER".
  if (contains(upper, u"ARIAL") && !contains(upper, u"UNICODE"))
    face = u"Arial";
  else if (contains(upper, u"COURIER"))
    face = u"Courier";
  wide_copy(lf.lfFaceName, face, 30);
  host::HFONT font = host::CreateFontIndirectW(&lf);
  if (!font) {
    std::free(stored);
    report("Font cannot be loaded");
    return 0;
  }
  FontEntry& e = s->fonts[s->font_count++];
  e.name = stored;
  e.height = height;
  e.font = font;
  // The first font opens a screen DC and remembers the font found there, which the standard font
  // and release_fonts select again. Later fonts must not overwrite previous_font.
  if (!s->font_dc) {
    s->font_dc = host::GetDC(nullptr);
    s->previous_font = host::SelectObject(s->font_dc, font);
  } else {
    host::SelectObject(s->font_dc, font);
  }
  s->current_font = font;
  s->font_state = 1;
  host::SetBkMode(s->font_dc, host::TRANSPARENT);
  take_metrics(s);
  return 0;
}

// ---------------------------------------------------------------- one widget

namespace {

// Returns the record index, or -1 once a check has failed.
int colour_target(State* s, int id) {
  if (!active_check(s)) return -1;
  int i = index_of_id(id);
  if (i < 0 || i >= s->count) {
    report("Not allowed ID");
    return -1;
  }
  return i;
}

}  // namespace

TORAPI int TORCALL qqsbgd(int id, int red, int green, int blue) {
  State* s = fetch("swgbgd");
  if (!s) return 1;
  int i = colour_target(s, id);
  if (i < 0) return 1;
  // An inactive widget keeps its colours, and the call still counts as a success.
  if (s->widgets[i].status == kInactive) return 0;
  host::COLORREF c = colour_of(red, green, blue);
  s->backgrounds[i] = c;
  // Each record owns its brush, so the old one is deleted before it is replaced.
  if (s->brushes[i]) host::DeleteObject(s->brushes[i]);
  s->brushes[i] = host::CreateSolidBrush(c);
  s->widgets[i].colours |= kOwnBackground;
  // Menu records keep a menu handle in this slot, which must not reach window calls; hence the
  // test of the kind first.
  if (has_window(s->widgets[i].kind) && s->windows[i]) {
    // The background has changed, so it is erased too, and UpdateWindow paints at once instead of
    // waiting for the message queue.
    host::InvalidateRect(s->windows[i], nullptr, host::TRUE);
    host::UpdateWindow(s->windows[i]);
  }
  return 0;
}

TORAPI int TORCALL qqsfgd(int id, int red, int green, int blue) {
  State* s = fetch("swgfgd");
  if (!s) return 1;
  int i = colour_target(s, id);
  if (i < 0) return 1;
  if (s->widgets[i].status == kInactive) return 0;
  s->texts[i] = colour_of(red, green, blue);
  // A separator has no window to refresh here; paint_separator picks the colour up the next time
  // it draws.
  s->widgets[i].colours |= kOwnText;
  if (has_window(s->widgets[i].kind) && s->windows[i]) {
    host::InvalidateRect(s->windows[i], nullptr, host::FALSE);
    host::UpdateWindow(s->windows[i]);
  }
  return 0;
}

// The selector decides how value is read: as text for 1 and 7, as a pointer to int for 0, 2 and 4
// to 6, and not at all for 3.
TORAPI int TORCALL qqdatt(int id, const void* value, int selector) {
  State* s = fetch("swgatt");
  if (!s || !active_check(s)) return 1;
  int i = index_of_id(id);
  if (!id_check(s, i)) return 1;
  Widget& w = s->widgets[i];
  switch (selector) {
    case 0:
      set_attribute_status(s, i, int_value(value));
      break;
    case 1:
      if (w.kind == kList || w.kind == kDropList) {
        // Uses the widget's own encoding, not the current option. A null value becomes an empty
        // string, which fills the list with one empty entry.
        char16_t* list = to_wide(value ? static_cast<const char*>(value) : "", w.encoding);
        if (!list) return 1;
        fill_list(s, i, list);
        std::free(list);
      }
      break;
    case 2:
      if (w.kind == kMain) {
        int v = int_value(value);
        // Anything but 1 or 2 disables the close item, and so does a null value, which reads as 0.
        host::UINT flag = v == 1 ? host::MF_ENABLED : v == 2 ? host::MF_GRAYED : host::MF_DISABLED;
        host::EnableMenuItem(host::GetSystemMenu(top_window(s, i), host::FALSE), host::SC_CLOSE,
                             host::MF_BYCOMMAND | flag);
      }
      break;
    case 3:
      if (w.kind == kList || w.kind == kDropList) {
        host::SendMessageW(s->windows[i], w.kind == kList ? host::LB_RESETCONTENT : host::CB_RESETCONTENT, 0, 0);
        // Zero means no selection, so a later refill selects nothing.
        w.data1 = 0;
      }
      break;
    case 4:
    case 5:
    case 6:
      if (w.kind == kMain) {
        static const host::DWORD kStyles[3] = {host::WS_SYSMENU, host::WS_MAXIMIZEBOX, host::WS_MINIMIZEBOX};
        host::HWND h = top_window(s, i);
        host::DWORD style = static_cast<host::DWORD>(host::GetWindowLongW(h, host::GWL_STYLE));
        // Selectors 4, 5 and 6 map to entries 0, 1 and 2: system menu, maximize box and minimize
        // box. Only the value 1 switches the style on.
        host::DWORD bit = kStyles[selector - 4];
        style = int_value(value) == 1 ? (style | bit) : (style & ~bit);
        host::SetWindowLongW(h, host::GWL_STYLE, static_cast<host::LONG>(style));
        // Windows caches the frame, so a new style shows only after SWP_FRAMECHANGED; the other
        // flags keep size, place and order.
        host::SetWindowPos(h, nullptr, 0, 0, 0, 0,
                           host::SWP_NOMOVE | host::SWP_NOSIZE | host::SWP_NOZORDER | host::SWP_FRAMECHANGED);
      }
      break;
    case 7:
      if (w.kind == kMain && value) {
        char16_t* file = to_wide(static_cast<const char*>(value), w.encoding);
        if (!file) return 1;
        host::HANDLE icon = host::LoadImageW(nullptr, file, host::IMAGE_ICON, 0, 0,
                                             host::LR_LOADFROMFILE | host::LR_DEFAULTSIZE);
        std::free(file);
        // The icon belongs to the window class, so it applies to all windows of that class. If the
        // file cannot be loaded, the old icon stays and the call returns 0.
        if (icon) host::SetClassLongPtrW(top_window(s, i), host::GCLP_HICON, reinterpret_cast<host::LONG_PTR>(icon));
      }
      break;
    default:
      break;
  }
  return 0;
}

TORAPI int TORCALL qqgatt(int id, int* value, int selector) {
  bool size = selector == 1 || selector == 2;
  State* s = fetch(size ? "gwgsiz" : "gwgatt");
  // Set before the checks, so most failures leave -1 with the caller.
  if (value) *value = -1;
  if (!s) return 1;
  // Answered before active_check, so this query needs no open dialog and ignores the id.
  if (selector == 3) {
    if (value) *value = 3;
    return 0;
  }
  if (!active_check(s)) return 1;
  int i = index_of_id(id);
  if (!id_check(s, i)) return 1;
  const Widget& w = s->widgets[i];
  if (selector == 0) {
    if (value) *value = w.status;
  } else if (size) {
    // These kinds have no size to report: the caller gets 0 instead of -1, together with an error.
    if (w.kind == kMain || w.kind == kBase || w.kind == kPopup || w.kind == kMenuEntry) {
      if (value) *value = 0;
      report("Not allowed widget ID");
      return 1;
    }
    if (value) *value = selector == 1 ? w.width : w.height;
  }
  return 0;
}

TORAPI int TORCALL qqgxid(int id, int* handle) {
  State* s = fetch("gwgxid");
  if (!s || !started_check(s)) return 1;
  int i = index_of_id(id);
  if (!id_check(s, i)) return 1;
  // For menu kinds the slot holds a menu handle, so that is what the caller receives.
  if (handle) *handle = host::handle_to_int(s->windows[i]);
  return 0;
}
