// Text fields, labelled text fields and file fields (a field for a file name
// with an entry in the dialog's "File" menu that opens the file dialog), the
// readers of text, numbers and file names, and the general text setter.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tordll.h"
#include "frame/text.h"
#include "widgets/kinds.h"
#include "widgets/widgets.h"

namespace tor::widgets {

namespace {

constexpr host::DWORD kChild = host::WS_CHILD | host::WS_VISIBLE;

char16_t* new_buffer(int capacity) {
  // The extra element leaves room for the terminator after capacity characters, and calloc's
  // zeroes make the fresh buffer a valid empty string. The result is null when memory runs out,
  // and the block is released with std::free.
  return static_cast<char16_t*>(std::calloc(static_cast<size_t>(capacity) + 1, sizeof(char16_t)));
}

// Covers the plain and the labelled text field: style 1 is read-only, 2 hides the input, and other
// values leave an ordinary edit. create_file spells out its own flags, so the style option does
// not affect file fields.
host::DWORD field_style(const State* s) {
  host::DWORD st = kChild | host::WS_TABSTOP | host::WS_BORDER | host::ES_AUTOHSCROLL;
  if (s->typ[kTypTextStyle] == 1) st |= host::ES_READONLY;
  if (s->typ[kTypTextStyle] == 2) st |= host::ES_PASSWORD;
  return st;
}

// The initial text of a field: converted, checked against the mask (an
// empty field when it fails) and copied into the buffer.
bool initial_text(State* s, const char* text, int mask, char16_t* buffer, const char* title) {
  char16_t* wide = to_wide(text, s->opt[kOptEncoding]);
  if (!wide) return false;
  // A mismatch is reported but still ends in true, so the caller goes on and creates an empty
  // field. False means only that the conversion failed.
  if (!mask_accepts(mask, wide)) {
    report_titled("String does not match verify mask", title);
    buffer[0] = 0;
  } else {
    wide_copy(buffer, wide, kTextCapacity);
  }
  std::free(wide);
  return true;
}

int create_text(int parent, const char* text, int* id) {
  if (id) *id = -1;
  State* s = fetch("wgtxt");
  if (!s) return 1;
  if (!parent_check(s, index_of_id(parent)) || !make_room(s, 1)) return 1;
  char16_t* buffer = new_buffer(kTextCapacity);
  if (!buffer) {
    report("Not enough memory");
    return 1;
  }
  const int mask = s->opt[kOptVerifyMask];
  if (!initial_text(s, text, mask, buffer, "wgtxt")) {
    std::free(buffer);
    return 1;
  }
  const int index = add_leaf(s, kText, index_of_id(parent));
  s->widgets[index].data1 = ptr_slot(buffer);
  s->widgets[index].data2 = mask;
  Placement pl = place(s, index_of_id(parent), s->line_height * 3 / 2);
  host::HWND w = create_child(s, index, u"edit", buffer, field_style(s), pl);
  install_keyboard(s, index);
  take_initial_focus(s, index);
  apply_font(s, w);
  *id = index + 1;
  return 0;
}

int create_labelled_text(int parent, const char* label, const char* text, int percent, int* id) {
  if (id) *id = -1;
  State* s = fetch("wgltxt");
  if (!s) return 1;
  char16_t* wide_label = to_wide(label, s->opt[kOptEncoding]);
  if (!wide_label) return 1;
  if (!parent_check(s, index_of_id(parent)) || !make_room(s, 2)) {
    std::free(wide_label);
    return 1;
  }
  char16_t* buffer = new_buffer(kTextCapacity);
  if (!buffer) {
    std::free(wide_label);
    report("Not enough memory");
    return 1;
  }
  const int mask = s->opt[kOptVerifyMask];
  if (!initial_text(s, text, mask, buffer, "wgltxt")) {
    std::free(wide_label);
    std::free(buffer);
    return 1;
  }
  const int p = index_of_id(parent);
  const int label_index = add_leaf(s, kLabel, p);
  Placement pl = place(s, p, s->line_height * 3 / 2);
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  const int fw = static_cast<int>(static_cast<long long>(pl.width) * percent / 100);
  // The label keeps to the part left of the field: a static under the edit
  // would paint over it.
  Placement lp{pl.x, pl.y, pl.width - fw, pl.height};
  host::HWND lw = create_child(s, label_index, u"static", wide_label, kChild | host::SS_LEFT, lp);
  s->widgets[label_index].width = pl.width;
  std::free(wide_label);
  apply_font(s, lw);
  const int index = add_leaf(s, kLabelledText, p);
  s->widgets[index].data1 = ptr_slot(buffer);
  s->widgets[index].data2 = mask;
  Placement fp{pl.x + pl.width - fw, pl.y, fw, pl.height};
  host::HWND w = create_child(s, index, u"edit", buffer, field_style(s), fp);
  s->widgets[index].width = pl.width;
  s->widgets[index].height = pl.height;
  install_keyboard(s, index);
  take_initial_focus(s, index);
  apply_font(s, w);
  *id = index + 1;
  return 0;
}

int create_file(int parent, const char* label, const char* file, const char* mask, int* id) {
  if (id) *id = -1;
  State* s = fetch("wgfil");
  if (!s) return 1;
  const int enc = s->opt[kOptEncoding];
  char16_t* wide_label = to_wide(label, enc);
  if (!wide_label) return 1;
  if (!parent_check(s, index_of_id(parent)) || !make_room(s, 2)) {
    std::free(wide_label);
    return 1;
  }
  char16_t* name = new_buffer(kTextCapacity);
  char16_t* filter_mask = new_buffer(kMaskCapacity);
  if (!name || !filter_mask) {
    std::free(wide_label);
    std::free(name);
    std::free(filter_mask);
    report("Not enough memory");
    return 1;
  }
  char16_t* wide_file = to_wide(file, enc);
  char16_t* wide_mask = wide_file ? to_wide(mask, enc) : nullptr;
  if (!wide_mask) {
    std::free(wide_label);
    std::free(name);
    std::free(filter_mask);
    std::free(wide_file);
    return 1;
  }
  wide_copy(name, wide_file, kTextCapacity);
  wide_copy(filter_mask, wide_mask, kMaskCapacity);
  for (int n = wide_length(filter_mask); n > 0 && filter_mask[n - 1] == u' '; --n) filter_mask[n - 1] = 0;
  std::free(wide_file);
  std::free(wide_mask);

  install_kind_hooks();
  const int p = index_of_id(parent);
  Level& level = s->levels[s->level];
  if (!level.file_menu_created) {
    level.file_menu_created = 1;
    // The bar goes with the dialog's window: once that is gone (closed while
    // the dialog was still being built) no menu is made that nothing holds.
    host::HWND top = s->outer_frame && s->scrolled ? s->outer_frame : s->main_window;
    host::HMENU bar = host::IsWindow(top) ? s->menu_bar : nullptr;
    level.file_menu = bar ? host::CreatePopupMenu() : nullptr;
    const host::UINT_PTR entry = reinterpret_cast<host::UINT_PTR>(level.file_menu);
    const host::UINT flags = host::MF_POPUP | host::MF_STRING;
    const bool added = level.file_menu && (s->menu_help ? host::InsertMenuW(bar, host::UINT(kCommandHelp),
                                                                             host::MF_BYCOMMAND | flags, entry, u"File")
                                                        : host::AppendMenuW(bar, flags, entry, u"File"));
    if (added) {
      host::DrawMenuBar(top);
    } else if (level.file_menu) {
      host::DestroyMenu(level.file_menu);
      level.file_menu = nullptr;
    }
  }
  const int menu = add_leaf(s, kFileMenu, p);
  s->windows[menu] = reinterpret_cast<host::HWND>(level.file_menu);
  host::AppendMenuW(level.file_menu, host::MF_STRING, host::UINT_PTR(menu), wide_label);
  std::free(wide_label);

  const int index = add_leaf(s, kFileText, p);
  s->widgets[index].data1 = ptr_slot(name);
  s->widgets[index].data2 = ptr_slot(filter_mask);
  Placement pl = place(s, p, s->line_height * 3 / 2);
  host::HWND w = create_child(s, index, u"edit", name, kChild | host::WS_TABSTOP | host::WS_BORDER | host::ES_AUTOHSCROLL, pl);
  install_keyboard(s, index);
  take_initial_focus(s, index);
  apply_font(s, w);
  *id = index + 1;
  return 0;
}

// ---------------------------------------------------------------- file dialog

bool choose_file(State* s, int menu_index, host::HWND owner) {
  const int field = menu_index + 1;
  // Both the range and the kind are tested, so an index that is not directly followed by a file
  // field is turned down before its slots are read as pointers.
  if (field >= s->count || s->widgets[field].kind != kFileText) return false;
  char16_t* name = slot_ptr<char16_t>(s->widgets[field].data1);
  const char16_t* mask = slot_ptr<char16_t>(s->widgets[field].data2);
  char16_t* filter = build_filter(mask, s->opt[kOptFilterStyle]);
  if (!filter) {
    report_titled("Not enough memory", "wgfil");
    return false;
  }
  host::OPENFILENAMEW& d = s->file_dialog;
  d.lpstrFilter = filter;
  d.Flags = 0;
  d.hwndOwner = owner;
  // A name ending in "\" names the folder to start in; the choice then
  // arrives in a buffer of its own and replaces the name.
  char16_t chosen[kTextCapacity + 1] = {};
  const int len = wide_length(name);
  const bool folder = len > 0 && name[len - 1] == u'\\';
  if (folder) {
    d.lpstrInitialDir = name;
    d.lpstrFile = chosen;
  } else {
    d.lpstrInitialDir = nullptr;
    d.lpstrFile = name;
  }
  // The size is in characters, not bytes. Both possible targets, name and chosen, have one element
  // more than this.
  d.nMaxFile = kTextCapacity;
  const bool ok = run_file_dialog(s);
  // The dialog structure lives on in the state, while filter is freed below and chosen ends with
  // this function. Clearing the pointers keeps the next use from finding stale ones.
  d.lpstrFile = nullptr;
  d.lpstrInitialDir = nullptr;
  d.lpstrFilter = nullptr;
  d.hwndOwner = nullptr;
  std::free(filter);
  if (!ok) return false;
  // The copy waits for a successful choice, so a cancelled dialog leaves the starting folder in
  // the field.
  if (folder) wide_copy(name, chosen, kTextCapacity);
  // Setting the text makes an edit control notify its parent before the call returns, so the flag
  // has to be up during the call and down again right after it.
  s->internal_edit = 1;
  host::SetWindowTextW(s->windows[field], name);
  s->internal_edit = 0;
  return true;
}

// ---------------------------------------------------------------- reading and setting

bool is_text_field(int kind) { return kind == kText || kind == kLabelledText; }

// The 8-bit text of a field: refreshed from its window while its dialog is
// open, then converted with the field's encoding. Null after an error.
char* field_text(State* s, int i) {
  Widget& wd = s->widgets[i];
  char16_t* buffer = slot_ptr<char16_t>(wd.data1);
  if (!buffer) return nullptr;
  // Outside this case the buffer is used as last stored, for example for a field on another level.
  // The count passed to Windows includes the terminator, which matches the size from new_buffer.
  if (s->phase == 1 && wd.level == s->level && s->windows[i])
    host::GetWindowTextW(s->windows[i], buffer, kTextCapacity + 1);
  return to_narrow(buffer, wd.encoding);
}

int read_text(const char* routine, int id, char* out, bool file) {
  State* s = fetch(routine);
  if (!s || !started_check(s)) return 1;
  const int i = index_of_id(id);
  if (i < 0 || i >= s->count || (file ? s->widgets[i].kind != kFileText : !is_text_field(s->widgets[i].kind))) {
    report("Not allowed ID");
    return 1;
  }
  char* text = field_text(s, i);
  if (!text) return 1;
  if (out) copy_bounded(out, text, kTextCapacity);
  std::free(text);
  return 0;
}

int read_number(int id, int* ivalue, float* fvalue, int mode) {
  const bool integer = mode == 1;
  if (integer && ivalue) *ivalue = 0;
  if (!integer && fvalue) *fvalue = 0.0f;
  State* s = fetch(integer ? "gwgint" : "gwgflt");
  if (!s || !started_check(s)) return 1;
  const int i = index_of_id(id);
  if (i < 0 || i >= s->count || !is_text_field(s->widgets[i].kind)) {
    report("Not allowed ID");
    return 1;
  }
  char* text = field_text(s, i);
  if (!text) return 1;
  if (integer) {
    if (ivalue) *ivalue = parse_int(text);
  } else {
    d_to_e(text);
    if (fvalue) *fvalue = static_cast<float>(parse_number(text));
  }
  std::free(text);
  return 0;
}

int set_text(int id, const char* text) {
  State* s = fetch("swgtxt");
  if (!s || !active_check(s)) return 1;
  const int i = index_of_id(id);
  static const int8_t kSettable[] = {kText, kLabelledText, kScrolledText, kLabel, kCheck, kPush, kQuit, kOk};
  bool ok = false;
  if (i >= 0 && i < s->count)
    for (int8_t k : kSettable) ok = ok || s->widgets[i].kind == k;
  if (!ok) {
    report("Not allowed ID");
    return 1;
  }
  Widget& wd = s->widgets[i];
  if (wd.status == kInactive) return 0;
  if ((wd.kind == kLabel || wd.kind == kPush) && wd.data2) return 1;   // image label or button
  host::HWND w = s->windows[i];
  char16_t* wide = to_wide(text, wd.encoding);
  if (!wide) return 1;
  int result = 0;
  if (wd.kind == kScrolledText) {
    if (wd.data1 >= wd.data2) {
      host::SendMessageW(w, host::LB_DELETESTRING, 0, 0);
      --wd.data1;
    }
    const host::LRESULT at = host::SendMessageW(w, host::LB_ADDSTRING, 0, reinterpret_cast<host::LPARAM>(wide));
    host::SendMessageW(w, host::LB_SETCURSEL, host::WPARAM(at), 0);
    // A list without selection does not scroll to it; the newest line is
    // brought into view all the same.
    host::SendMessageW(w, host::LB_SETTOPINDEX, host::WPARAM(at), 0);
    wd.data1 = host::SendMessageW(w, host::LB_GETCOUNT, 0, 0);
  } else if (is_text_field(wd.kind)) {
    if (!mask_accepts(static_cast<int>(wd.data2), wide)) {
      report("String does not match verify mask");
      result = 1;
    } else {
      char16_t* buffer = slot_ptr<char16_t>(wd.data1);
      wide_copy(buffer, wide, kTextCapacity);
      host::SetWindowTextW(w, buffer);
    }
  } else {
    host::SetWindowTextW(w, wide);
  }
  std::free(wide);
  if (result == 0) host::UpdateWindow(w);
  return result;
}

int set_file(int id, const char* file) {
  State* s = fetch("swgfil");
  if (!s || !active_check(s) || !id_kind_check(s, index_of_id(id), kFileText)) return 1;
  const int i = index_of_id(id);
  Widget& wd = s->widgets[i];
  if (wd.status == kInactive) return 0;
  char16_t* wide = to_wide(file, wd.encoding);
  if (!wide) return 1;
  char16_t* buffer = slot_ptr<char16_t>(wd.data1);
  wide_copy(buffer, wide, kTextCapacity);
  std::free(wide);
  host::SetWindowTextW(s->windows[i], buffer);
  return 0;
}

}  // namespace

char16_t* build_filter(const char16_t* mask, int style) {
  if (!mask) mask = u"";
  std::u16string text;
  if (style == 0) {
    // With the mask "*.dat" this yields two pairs of label and pattern: "Mask (*.dat)" with
    // "*.dat", and "All Files (*.*)" with "*.*". In any other style the mask must already be such
    // a list, as in "Data+*.dat".
    text = u"Mask (";
    text += mask;
    text += u")+";
    text += mask;
    text += u"+All Files (*.*)+*.*";
  } else {
    text = mask;
  }
  // Two extra elements are needed because a dialog filter separates its strings by a null and ends
  // with two. For this reason the result cannot be measured or copied as an ordinary string. The
  // caller frees it.
  char16_t* out = static_cast<char16_t*>(std::malloc((text.size() + 2) * sizeof(char16_t)));
  if (!out) return nullptr;
  for (size_t k = 0; k < text.size(); ++k) out[k] = text[k] == u'+' ? u'\0' : text[k];
  out[text.size()] = 0;
  out[text.size() + 1] = 0;
  return out;
}

bool run_file_dialog(State* s) {
  std::error_code ec;
  std::filesystem::path saved = std::filesystem::current_path(ec);
  const bool have_saved = !ec;
  // The system's dialog reads its record for as long as it is open, and a
  // callback run meanwhile may open another file dialog, which prepares and
  // then clears the shared record: each dialog gets a copy of its own.
  host::OPENFILENAMEW d = s->file_dialog;
  d.lStructSize = 76;
  const bool ok = s->typ[kTypSave] != 0 ? host::GetSaveFileNameW(&d) != 0 : host::GetOpenFileNameW(&d) != 0;
  s->file_dialog = d;  // what the dialog gave back (the filter chosen, the offsets)
  if (have_saved) std::filesystem::current_path(saved, ec);
  return ok;
}

// choose_file is local to this source, so other code reaches it through this hook.
void install_file_hooks() { g_hooks.choose_file = choose_file; }

}  // namespace tor::widgets

using namespace tor::widgets;

TORAPI int TORCALL qqdtxt(int parent, const char* text, int* id) { return create_text(parent, text, id); }

TORAPI int TORCALL qqdltxt(int parent, const char* label, const char* text, int percent, int* id) {
  return create_labelled_text(parent, label, text, percent, id);
}

TORAPI int TORCALL qqdfil(int parent, const char* label, const char* file, const char* mask, int* id) {
  return create_file(parent, label, file, mask, id);
}

TORAPI int TORCALL qqgtxt(int id, char* text) { return read_text("gwgtxt", id, text, false); }

TORAPI int TORCALL qqgnum(int id, int* ivalue, float* fvalue, int mode) {
  return read_number(id, ivalue, fvalue, mode);
}

TORAPI int TORCALL qqgfil(int id, char* file) { return read_text("gwgfil", id, file, true); }

TORAPI int TORCALL qqstxt(int id, const char* text) { return set_text(id, text); }

TORAPI int TORCALL qqsfil(int id, const char* file) { return set_file(id, file); }
