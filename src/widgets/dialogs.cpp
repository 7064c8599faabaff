// Standalone dialogs that need no open widget dialog: a message, a yes/no
// question, a choice from a list, a file selection and a line of text, and
// the status of the last list, file or text dialog.
#include <cstdlib>

#include "tordll.h"
#include "frame/device_state.h"
#include "frame/text.h"
#include "widgets/kinds.h"
#include "widgets/widgets.h"

namespace tor::widgets {

namespace {

// The text with every separator character as a line break.
char16_t* message_text(State* s, const char* text) {
  // The result is a new buffer that the caller frees. Null means the conversion failed, and both
  // callers then return 1 without showing a box.
  char16_t* wide = to_wide(text, s->opt[kOptEncoding]);
  if (!wide) return nullptr;
  // One character replaces one, so the text keeps its length and can be changed in place. With '|'
  // as separator, "Save|Quit" shows as two lines.
  for (char16_t* p = wide; *p; ++p)
    if (*p == static_cast<char16_t>(s->separator)) *p = u'\n';
  return wide;
}

// The result is ORed into a message box style, so 0 leaves that style as it was.
host::UINT topmost(const State* s) { return s->opt[kOptTopmost] == 1 ? host::MB_TOPMOST : 0; }

// Runs one modal box for both message routines, which differ only in the name given to fetch. It
// returns 0 once the user has closed the box and 1 when there is no state or the text cannot be
// converted.
int message(const char* routine, const char* text) {
  State* s = fetch(routine);
  if (!s) return 1;
  char16_t* wide = message_text(s, text);
  if (!wide) return 1;
  host::MessageBoxW(nullptr, wide, s->title, host::MB_OK | topmost(s));
  std::free(wide);
  return 0;
}

// The frame of the list and text dialogs, their label lines and buttons.
struct Frame {
  host::HWND window = nullptr;
  // The main window in force before open_frame. run_frame puts it back before any message of the
  // dialog is handled.
  host::HWND saved_main = nullptr;
  // x and w stay fixed after open_frame, while y moves down as each row of controls is placed.
  int x = 0, y = 0, w = 0;
  int saved_focus = 0;
  uint8_t saved_close = 1;
};

// Counts separators, so callers add one to get the number of lines: "a|b|c" gives 2, hence three
// lines. A null text gives 0. The cast keeps bytes above 127 positive for the comparison with the
// int.
int separators(const char* text, int separator) {
  int n = 0;
  for (const char* p = text; p && *p; ++p)
    if (static_cast<unsigned char>(*p) == separator) ++n;
  return n;
}

// Creates the still hidden window and redirects the state to it. On failure nothing in the state
// has changed, so the caller has only its own strings to free; on success run_frame must follow to
// undo the redirection.
bool open_frame(State* s, int height, Frame& f) {
  // The margin is halved before it is doubled, to match f.x below: an hspace of 9 gives 4 pixels
  // on each side, 8 in all.
  const int width = default_width_pixels(s) + 2 * s->frame_width + 2 * (s->hspace / 2);
  f.window = host::CreateWindowExW(0, u"MainWidget", s->title, host::WS_OVERLAPPEDWINDOW,
                                   (s->screen_width - width) / 2, (s->screen_height - height) / 2, width, height,
                                   nullptr, nullptr, static_cast<host::HINSTANCE>(tor::g_module), nullptr);
  if (!f.window) return false;
  // The controls are children of the dialog's own window while it is built.
  f.saved_main = s->main_window;
  s->main_window = f.window;
  f.saved_focus = s->focus;
  f.saved_close = s->close_ends_process;
  f.x = s->hspace / 2;
  f.y = s->first_row;
  f.w = default_width_pixels(s);
  return true;
}

void label_lines(State* s, Frame& f, const char16_t* label, int lines) {
  char16_t line[kTextCapacity + 1];
  for (int k = 1; k <= lines; ++k) {
    // A label of one line is copied whole; only longer labels are split, with k counting entries
    // from 1.
    if (lines == 1)
      wide_copy(line, label, kTextCapacity);
    else
      list_entry(label, s->separator, k, line, kTextCapacity);
    // The label lines have no record; their identifier is no widget's.
    host::HWND w = host::CreateWindowExW(0, u"static", line, host::WS_CHILD | host::WS_VISIBLE | host::SS_LEFT, f.x,
                                         f.y, f.w, s->line_height, f.window, reinterpret_cast<host::HMENU>(0xFFFF),
                                         static_cast<host::HINSTANCE>(tor::g_module), nullptr);
    apply_font(s, w);
    // After the last line y stands just below the label, where the caller continues its layout.
    f.y += s->line_height;
  }
}

// A dialog control with a record of its own at the end of the table.
host::HWND control(State* s, int kind, const char16_t* cls, const char16_t* text, host::DWORD style,
                   const Placement& p) {
  // The index of the new record also becomes the control identifier in create_child, which is how
  // command() finds the record again.
  const int index = s->count;
  init_leaf(s, index, kind, 0);
  // The count goes up before the window exists, so that messages the control sends its parent
  // during creation already pass the "index below count" tests.
  ++s->count;
  host::HWND w = create_child(s, index, cls, text, style, p);
  apply_font(s, w);
  return w;
}

// Adds the last two of the three records that make_room reserved, OK at the left and Cancel at the
// right of the same row.
void buttons(State* s, Frame& f) {
  const int cw = s->char_width;
  const int height = s->line_height * 3 / 2;
  const int ok = s->count;
  host::HWND w = control(s, kDialogOk, u"button", u"OK", host::WS_TABSTOP | host::BS_DEFPUSHBUTTON,
                         Placement{f.x + cw, f.y, 8 * cw, height});
  host::SetFocus(w);
  // The focus was set before keyboard_procedure was installed, so its WM_SETFOCUS branch did not
  // run and the index is recorded by hand.
  s->focus = ok;
  install_keyboard(s, ok);
  // Cancel ends one character before the right edge: with w = 300 and cw = 8 it spans 228 to 292,
  // relative to f.x.
  const int cancel = s->count;
  control(s, kDialogCancel, u"button", u"Cancel", host::WS_TABSTOP | host::BS_PUSHBUTTON,
          Placement{f.x + f.w - 9 * cw, f.y, 8 * cw, height});
  install_keyboard(s, cancel);
}

// Shows the dialog and runs its loop; true when OK ended it.
bool run_frame(State* s, Frame& f) {
  // All controls exist now, so the redirection made for create_child ends here. Handlers of the
  // dialog's own keys therefore reach its window through GetParent and not through main_window.
  s->main_window = f.saved_main;
  host::ShowWindow(f.window, host::SW_SHOWNORMAL);
  host::UpdateWindow(f.window);
  if (s->opt[kOptTopmost] == 1)
    host::SetWindowPos(f.window, host::HWND_TOPMOST, 0, 0, 0, 0, host::SWP_NOMOVE | host::SWP_NOSIZE);
  // Only the OK paths in command() and keyboard_procedure set this to 1, so Cancel leaves it at 0.
  s->dialog_result = 0;
  // A dialog that a callback opens meanwhile (the other dialogs' windows
  // still take input) places its records after this one's, not over them.
  const int level = s->level;
  const int32_t saved = s->levels[level].saved_count;
  // With a saved count of 4 and 7 records in use, the level counts 7 while the loop runs, which
  // protects records 4 to 6.
  if (s->phase == 1 && saved < s->count) s->levels[level].saved_count = s->count;
  run_loop(f.window);
  s->levels[level].saved_count = saved;
  // The loop ends with the window destroyed; should it not be, it goes now.
  if (host::IsWindow(f.window)) {
    // Cleared first, because WM_DESTROY of a top-level window ends the process while this flag is
    // set.
    s->close_ends_process = 0;
    host::DestroyWindow(f.window);
  }
  // The OK and Cancel paths clear this flag for their own window; the surrounding dialog gets its
  // setting back, and likewise its focus index.
  s->close_ends_process = f.saved_close;
  s->focus = f.saved_focus;
  return s->dialog_result == 1;
}

// Selections count from 1 on both sides of the call. After Cancel *selected is untouched and the
// status is 1, but the return value is still 0; a return of 1 means that the dialog could not be
// shown.
int list_dialog(const char* label, const char* entries, int* selected) {
  State* s = fetch("dwglis");
  if (!s) return 1;
  const int lines = separators(label, s->separator) + 1;
  ensure_setup(s);
  char16_t* wide_label = to_wide(label, s->opt[kOptEncoding]);
  if (!wide_label) return 1;
  char16_t* list = to_wide(entries, s->opt[kOptEncoding]);
  if (!list) {
    std::free(wide_label);
    return 1;
  }
  const int n = list_entry_count(list, s->separator);
  int sel = selected ? *selected : 1;
  // A bad start value is reported but does not stop the dialog: with 5 entries, 0 or 6 becomes 1.
  if (sel < 1 || sel > n) {
    report("Selected list element out of range");
    sel = 1;
  }
  const int lh = s->line_height;
  // One row more than there are entries, up to 12: 5 entries give 6 rows, 40 give 12 and rely on
  // the scroll bar.
  const int rows = n + 1 < 12 ? n + 1 : 12;
  const int height = rows * lh + 2 * s->caption_height + 2 * s->frame_height + 2 * s->first_row + s->vspace +
                     (lines + 2) * lh;
  Frame f;
  // Room for the list, OK and Cancel is secured first, so no window is opened when the records
  // would not fit.
  if (!make_room(s, 3) || !open_frame(s, height, f)) {
    std::free(wide_label);
    std::free(list);
    return 1;
  }
  label_lines(s, f, wide_label, lines);
  std::free(wide_label);
  f.y += s->vspace;
  const int list_index = s->count;
  host::HWND lw = control(s, kList, u"listbox", nullptr, host::WS_BORDER | host::WS_VSCROLL | host::LBS_NOTIFY,
                          Placement{f.x, f.y, f.w, rows * lh});
  // command() changes this value only when the selection changes, so the start value must be here
  // for an OK without any click.
  s->widgets[list_index].data1 = sel;
  install_keyboard(s, list_index);
  f.y += rows * lh;
  buttons(s, f);
  // Entries go in one by one, as the list string holds them.
  char16_t entry[kTextCapacity + 1];
  // The box has no sorting style, so position k - 1 in it is entry k of the string.
  for (int k = 1; k <= n; ++k) {
    list_entry(list, s->separator, k, entry, kTextCapacity);
    host::SendMessageW(lw, host::LB_ADDSTRING, 0, reinterpret_cast<host::LPARAM>(entry));
  }
  std::free(list);
  host::SendMessageW(lw, host::LB_SETCURSEL, host::WPARAM(sel - 1), 0);
  const bool ok = run_frame(s, f);
  // Must be read before the records are released and the count drops back.
  const int value = static_cast<int>(s->widgets[list_index].data1);
  release_owned(s, list_index, s->count);  // and what a nested dialog left above
  s->count = list_index;
  if (ok) {
    if (selected) *selected = value;
    s->last_dialog_status = 0;
  } else {
    s->last_dialog_status = 1;
  }
  return 0;
}

int text_dialog(const char* label, char* text) {
  State* s = fetch("dwgtxt");
  if (!s) return 1;
  // Two buffers are needed: "shown" only carries the initial text into the control, while "buffer"
  // receives the edited text and later belongs to the record. The extra element holds the
  // terminator.
  char16_t* buffer = static_cast<char16_t*>(std::calloc(kTextCapacity + 1, sizeof(char16_t)));
  char16_t* shown = static_cast<char16_t*>(std::calloc(kTextCapacity + 1, sizeof(char16_t)));
  if (!buffer || !shown) {
    std::free(buffer);
    std::free(shown);
    report("Not enough memory");
    return 1;
  }
  char16_t* initial = to_wide(text, s->opt[kOptEncoding]);
  char16_t* wide_label = initial ? to_wide(label, s->opt[kOptEncoding]) : nullptr;
  // Covers both conversions, since the label is not converted when the text failed; freeing a null
  // pointer does nothing.
  if (!wide_label) {
    std::free(buffer);
    std::free(shown);
    std::free(initial);
    return 1;
  }
  wide_copy(shown, initial, kTextCapacity);
  std::free(initial);
  const int lines = separators(label, s->separator) + 1;
  ensure_setup(s);
  const int lh = s->line_height;
  const int height = 2 * s->caption_height + 4 * lh + 2 * s->frame_height + 2 * s->first_row + (lines + 1) * lh +
                     s->vspace;
  Frame f;
  if (!make_room(s, 3) || !open_frame(s, height, f)) {
    std::free(buffer);
    std::free(shown);
    std::free(wide_label);
    return 1;
  }
  label_lines(s, f, wide_label, lines);
  std::free(wide_label);
  f.y += s->vspace;
  const int field = s->count;
  host::HWND tw = control(s, kDialogText, u"edit", shown, host::WS_TABSTOP | host::WS_BORDER | host::ES_AUTOHSCROLL,
                          Placement{f.x, f.y, f.w, lh * 3 / 2});
  std::free(shown);
  // From here the record owns the buffer and release_owned frees it, so no path below frees it
  // directly. Edits and read_back_values write into it.
  s->widgets[field].data1 = ptr_slot(buffer);
  // This is the verify mask of a text field, and mask 0 accepts any text.
  s->widgets[field].data2 = 0;
  install_keyboard(s, field);
  // The field takes one and a half lines and one more line is left free: 40 pixels at a line
  // height of 16.
  f.y += lh * 5 / 2;
  buttons(s, f);
  // buttons() gave the focus to OK; the user should start typing in the field instead.
  host::SetFocus(tw);
  s->focus = field;
  const bool ok = run_frame(s, f);
  if (ok) {
    // The conversion has to come before release_owned, which frees the buffer it reads.
    char* narrow = to_narrow(buffer, s->widgets[field].encoding);
    if (narrow) {
      if (text) copy_bounded(text, narrow, kTextCapacity);
      std::free(narrow);
    }
    s->last_dialog_status = 0;
  } else {
    s->last_dialog_status = 1;
  }
  release_owned(s, field, s->count);  // the text buffer, and what a nested dialog left above
  s->count = field;
  return 0;
}

host::UINT_PTR HOST_CALLBACK centre_hook(host::HWND dialog, host::UINT message, host::WPARAM, host::LPARAM) {
  if (message == host::WM_INITDIALOG) {
    // For an Explorer-style dialog the hook receives a child of the real dialog window, so the
    // parent is the one to move.
    host::HWND frame = host::GetParent(dialog);
    if (!frame) frame = dialog;
    host::RECT r{};
    host::GetWindowRect(frame, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // An 800 pixel wide dialog on a 1920 pixel screen gets its left edge at 560. The size
    // arguments are ignored because of SWP_NOSIZE.
    host::SetWindowPos(frame, host::HWND_TOPMOST, (host::GetSystemMetrics(host::SM_CXSCREEN) - w) / 2,
                       (host::GetSystemMetrics(host::SM_CYSCREEN) - h) / 2, 0, 0, host::SWP_NOSIZE);
  }
  return 0;
}

int file_dialog(const char* title, char* file, const char* mask) {
  State* s = fetch("dwgfil");
  if (!s) return 1;
  char16_t* buffer = static_cast<char16_t*>(std::calloc(kTextCapacity + 1, sizeof(char16_t)));
  if (!buffer) {
    report("Not enough memory");
    return 1;
  }
  char16_t* name = to_wide(file, s->opt[kOptEncoding]);
  if (!name) {
    std::free(buffer);
    return 1;
  }
  wide_copy(buffer, name, kTextCapacity);
  std::free(name);
  ensure_setup(s);
  char16_t* wide_mask = to_wide(mask, s->opt[kOptEncoding]);
  char16_t* wide_title = wide_mask ? to_wide(title, s->opt[kOptEncoding]) : nullptr;
  if (!wide_title) {
    std::free(buffer);
    std::free(wide_mask);
    return 1;
  }
  // Trailing blanks are cut in place, so "*.txt  " reaches build_filter as "*.txt".
  for (int n = wide_length(wide_mask); n > 0 && wide_mask[n - 1] == u' '; --n) wide_mask[n - 1] = 0;
  char16_t* filter = build_filter(wide_mask, s->opt[kOptFilterStyle]);
  std::free(wide_mask);
  if (!filter) {
    std::free(buffer);
    std::free(wide_title);
    report("Not enough memory");
    return 1;
  }
  // The structure lives in the state and outlasts this call, so pointers to buffers owned here are
  // cleared again before the buffers are freed.
  host::OPENFILENAMEW& d = s->file_dialog;
  d.lpstrFilter = filter;
  d.lpstrTitle = wide_title;
  d.lpstrFile = buffer;
  d.nMaxFile = kTextCapacity;
  d.lpstrInitialDir = nullptr;
  d.hwndOwner = nullptr;
  d.Flags = 0;
  d.lpfnHook = nullptr;
  if (s->opt[kOptTopmost] == 1) {
    d.Flags = host::OFN_EXPLORER | host::OFN_ENABLEHOOK;
    d.lpfnHook = centre_hook;
  }
  const bool ok = run_file_dialog(s);
  s->last_dialog_status = ok ? 0 : 1;
  d.lpstrTitle = nullptr;
  d.Flags = 0;
  d.lpfnHook = nullptr;
  d.lpstrFilter = nullptr;
  d.lpstrFile = nullptr;
  std::free(filter);
  std::free(wide_title);
  // The buffer is converted back whether or not a file was chosen; callers tell the two cases
  // apart by last_dialog_status.
  char* narrow = to_narrow(buffer, s->opt[kOptEncoding]);
  std::free(buffer);
  if (!narrow) return 1;
  if (file) copy_bounded(file, narrow, kTextCapacity);
  std::free(narrow);
  return 0;
}

}  // namespace

}  // namespace tor::widgets

using namespace tor::widgets;

TORAPI int TORCALL qqdmsg(const char* text) { return message("msgbox", text); }

TORAPI int TORCALL qqddms(const char* text) { return message("dwgmsg", text); }

// The answer works in both directions. On entry 0 makes No the default button, while any other
// value or a null pointer leaves Yes. On return it is 1 for Yes, 0 for No and -1 when the text
// could not be converted.
TORAPI int TORCALL qqddbt(const char* text, int* answer) {
  State* s = fetch("dwgbut");
  if (!s) return 1;
  char16_t* wide = message_text(s, text);
  if (!wide) {
    if (answer) *answer = -1;
    return 1;
  }
  const bool no_default = answer && *answer == 0;
  const int r = host::MessageBoxW(nullptr, wide, s->title,
                                  host::MB_YESNO | (no_default ? host::MB_DEFBUTTON2 : 0) | topmost(s));
  std::free(wide);
  if (answer) *answer = r == host::IDYES ? 1 : 0;
  return 0;
}

TORAPI int TORCALL qqddls(const char* label, const char* entries, int* selected) {
  return list_dialog(label, entries, selected);
}

TORAPI int TORCALL qqddfl(const char* title, char* file, const char* mask) { return file_dialog(title, file, mask); }

TORAPI int TORCALL qqddtx(const char* label, char* text) { return text_dialog(label, text); }

TORAPI int TORCALL qqgdwg(int* status) {
  State* s = fetch("dwgerr");
  if (!s) {
    if (status) *status = 1;
    return 1;
  }
  // 0 after OK and 1 after Cancel of the last list, file or text dialog; message boxes and the
  // yes/no question leave it alone.
  if (status) *status = s->last_dialog_status;
  return 0;
}
