// Window messages become widget values, callbacks and the end of a dialog:
// the window procedure of "MainWidget" and "TableWidget", the keyboard
// procedures of controls and table cells (Enter, Tab, Shift+Tab), verify
// masks with undo, reading text values back at OK, callback registration.
#include <cstdlib>
#include <cstring>

#include "frame/device_state.h"
#include "frame/text.h"
#include "tordll.h"
#include "widgets/widgets.h"

namespace tor::widgets {

namespace {

using PlainCallback = void(TORCALL*)(int*, tor_addr);
using IdCallback = void(TORCALL*)(int*);
using TableCallback = void(TORCALL*)(int*, int*, int*);
using DrawCallback = void(TORCALL*)(int*, int*);

// In these kinds data1 points to a wide text buffer, which read_back_values fills from the
// control.
bool is_text_field(int kind) {
  return kind == kText || kind == kLabelledText || kind == kDialogText || kind == kFileText;
}

// colour_request gives these kinds the button face as background and grey text while they are
// inactive.
bool is_button(int kind) {
  return kind == kCheck || kind == kPush || kind == kCommand || kind == kBox || kind == kOk || kind == kDialogOk ||
         kind == kQuit || kind == kDialogCancel;
}

// Decides where Tab may stop. keyboard_procedure passes true for with_check and cell_procedure
// false, so Tab out of a table passes over check boxes.
bool focusable(int kind, bool with_check) {
  switch (kind) {
    case kText:
    case kLabelledText:
    case kPush:
    case kOk:
    case kQuit:
    case kFileText:
    case kDialogText:
    case kDialogOk:
    case kDialogCancel:
    case kList:
      return true;
    case kCheck:
      return with_check;
    default:
      return false;
  }
}

// The top-level window a control lives in.
host::HWND top_level(host::HWND w) {
  // Climbs parents as long as the window is a child, and stops at the first one that is not. Two
  // controls belong to the same dialog when this gives the same window for both.
  while (w && (static_cast<host::DWORD>(host::GetWindowLongW(w, host::GWL_STYLE)) & host::WS_CHILD)) {
    host::HWND p = host::GetParent(w);
    if (!p) break;
    w = p;
  }
  return w;
}

// Characters each verify mask lets through (digits are listed as "0-9").
struct MaskRule {
  // A character passes if any enabled class or the extra list contains it. Characters are judged
  // one at a time, so neither their position nor their number matters.
  bool digits, letters, hex_letters, octal_only;
  const char* extra;
};
// The verify mask code is the index into this table. mask_accepts repeats the size as its upper
// bound, so a new row needs a change in both places.
const MaskRule kMasks[14] = {
    {false, false, false, false, nullptr},  // 0: anything
    {true, false, false, false, "+-"},
    {true, false, false, false, "+-."},
    {true, false, false, false, "+-.Dd"},
    {true, false, false, false, "+-.Ee"},
    {true, false, false, false, ""},
    {false, true, false, false, " "},
    {true, true, false, false, " "},
    {true, true, false, false, ".@-"},
    {true, false, false, false, ":"},
    {true, false, false, false, "./"},
    {true, false, false, false, "- /"},
    {true, false, true, false, "xX"},
    {false, false, false, true, "oO"},
};

bool rule_accepts(const MaskRule& r, char16_t c) {
  if (r.octal_only && c >= u'0' && c <= u'7') return true;
  if (r.digits && c >= u'0' && c <= u'9') return true;
  if (r.letters && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return true;
  if (r.hex_letters && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return true;
  // A null list adds nothing. Row 0 has no class and no list, but mask_accepts answers for code 0
  // before it gets here.
  for (const char* e = r.extra; e && *e; ++e)
    if (c == static_cast<char16_t>(*e)) return true;
  return false;
}

host::HBRUSH shared_button_face(State* s) {
  // Made once and kept in the state, because colour_request hands it out for each repaint and a
  // new brush each time would pile up.
  if (!s->button_face_brush) s->button_face_brush = host::CreateSolidBrush(host::GetSysColor(host::COLOR_BTNFACE));
  return s->button_face_brush;
}

// The main widget whose window or outer frame is w, or -1.
int main_of_window(const State* s, host::HWND w) {
  // A scrolled dialog has two windows, the inner one and its frame, and either leads to the same
  // record.
  for (int i = 0; i < s->count; ++i)
    if (s->widgets[i].kind == kMain && w && (s->windows[i] == w || s->widgets[i].frame == w)) return i;
  return -1;
}

// A rejected edit: the stored text goes back, with the caret where it was.
void undo_edit(State* s, host::HWND w, const char16_t* stored) {
  host::MessageBeep(0xFFFFFFFFu);
  // Read before the text is replaced, since SetWindowTextW resets the selection. The low word
  // holds its start and the high word its end.
  host::LRESULT sel = host::SendMessageW(w, host::EM_GETSEL, 0, 0);
  // The edit being undone still sends its EN_CHANGE after this EN_UPDATE returns. The flag makes
  // that one notification pass without a callback.
  s->skip_next_change = 1;
  // SetWindowTextW sends its own notifications before it returns. While this flag is set the
  // handlers ignore them, so the restored text is not checked again.
  s->internal_edit = 1;
  host::SetWindowTextW(w, stored ? stored : u"");
  s->internal_edit = 0;
  host::SendMessageW(w, host::EM_SETSEL, host::LOWORD(static_cast<uintptr_t>(sel)),
                     static_cast<host::LPARAM>(host::HIWORD(static_cast<uintptr_t>(sel))));
}

// Moves the focus to the next (or previous) focusable widget of the dialog
// that holds `from`, wrapping around; inactive and invisible widgets and
// those of other dialogs are passed over.
void tab_from(State* s, int from, bool backwards, bool with_check) {
  // A widget without a window counts as part of the current main window.
  host::HWND top = top_level(s->windows[from] ? s->windows[from] : s->main_window);
  auto eligible = [&](int k) {
    const Widget& w = s->widgets[k];
    return k != from && focusable(w.kind, with_check) && w.status == kActive && s->windows[k] &&
           top_level(s->windows[k]) == top;
  };
  // Two loops make the wrap: from 4 in a table of 6, the forward order is 5, 0, 1, 2, 3. The first
  // eligible one wins.
  int found = -1;
  if (!backwards) {
    for (int k = from + 1; k < s->count && found < 0; ++k)
      if (eligible(k)) found = k;
    for (int k = 0; k < from && found < 0; ++k)
      if (eligible(k)) found = k;
  } else {
    for (int k = from - 1; k >= 0 && found < 0; --k)
      if (eligible(k)) found = k;
    for (int k = s->count - 1; k > from && found < 0; --k)
      if (eligible(k)) found = k;
  }
  // With no other candidate the focus stays where it is.
  if (found < 0) return;
  host::SetFocus(s->windows[found]);
  // Recorded here too, because the update on WM_SETFOCUS happens only in controls that run
  // keyboard_procedure.
  s->focus = found;
}

// SendMessageW returns only after the window has handled WM_CLOSE, so close_ends_process and
// dialog_result must be set before this call.
void close_window(host::HWND w) { host::SendMessageW(w, host::WM_CLOSE, 0, 0); }

[[noreturn]] void end_process() { std::exit(0); }

// ---------------------------------------------------------------- messages

void paint(State* s, host::HWND w) {
  host::PAINTSTRUCT ps;
  // BeginPaint marks the area as painted. Without this pair Windows would keep sending WM_PAINT,
  // even if nothing here needs drawing.
  host::BeginPaint(w, &ps);
  if (s->draw_present && g_device && g_device->window) qqwsbf();
  for (int i = 0; i < s->count; ++i) {
    const Widget& wd = s->widgets[i];
    if (wd.level > s->level) continue;   // ended nested dialogs
    // The hooks are optional, so a kind whose hook is not set is passed over.
    if (wd.kind == kProgress && g_hooks.paint_progress) g_hooks.paint_progress(s, i);
    if (wd.kind == kTable && wd.status != kInvisible && g_hooks.paint_table_grid) g_hooks.paint_table_grid(s, i);
    if (wd.kind == kSeparator && g_hooks.paint_separator) g_hooks.paint_separator(s, i);
  }
  host::EndPaint(w, &ps);
}

void draw_button(State* s, const host::DRAWITEMSTRUCT* d) {
  // The control identifier is the record index that create_child assigned.
  int i = static_cast<int>(d->CtlID);
  host::RECT r = d->rcItem;
  if (d->itemAction & host::ODA_DRAWENTIRE) {
    host::RECT text_rect = r;
    // Centres one line of text: a 30 pixel button with 16 pixel lines starts its text 7 pixels
    // down.
    text_rect.top += ((r.bottom - r.top) - s->line_height) / 2;
    char16_t text[kTextCapacity + 1];
    host::GetWindowTextW(d->hwndItem, text, kTextCapacity + 1);
    int align = s->widgets[i].align;
    host::UINT format = align == 0 ? host::DT_LEFT : align == 1 ? host::DT_CENTER : host::DT_RIGHT;
    host::SetBkMode(d->hDC, host::TRANSPARENT);
    // The inactive state is tested first, so a grey text wins over a colour set for the widget.
    if (s->widgets[i].status == kInactive)
      host::SetTextColor(d->hDC, host::GetSysColor(host::COLOR_GRAYTEXT));
    else if (s->widgets[i].colours & kOwnText)
      host::SetTextColor(d->hDC, s->texts[i]);
    host::DrawTextW(d->hDC, text, -1, &text_rect, format);
  }
  if (d->itemAction & (host::ODA_DRAWENTIRE | host::ODA_SELECT)) {
    bool selected = (d->itemState & host::ODS_SELECTED) != 0;
    // The edges are two pixels wide, light at the top and left and dark at the bottom and right.
    // Swapping the two brushes while the button is selected makes it look pressed.
    host::HBRUSH first = host::GetSysColorBrush(selected ? host::COLOR_BTNSHADOW : host::COLOR_BTNHIGHLIGHT);
    host::HBRUSH second = host::GetSysColorBrush(selected ? host::COLOR_BTNHIGHLIGHT : host::COLOR_BTNSHADOW);
    int width = r.right - r.left, height = r.bottom - r.top;
    host::HGDIOBJ old = host::SelectObject(d->hDC, first);
    host::PatBlt(d->hDC, r.left, r.top, width, 2, host::PATCOPY);
    host::PatBlt(d->hDC, r.left, r.top, 2, height, host::PATCOPY);
    host::SelectObject(d->hDC, second);
    host::PatBlt(d->hDC, r.left, r.bottom - 2, width, 2, host::PATCOPY);
    host::PatBlt(d->hDC, r.right - 2, r.top, 2, height, host::PATCOPY);
    // The device context belongs to the caller, so it gets its brush back.
    host::SelectObject(d->hDC, old);
  }
  if (d->itemAction & host::ODA_FOCUS) {
    host::RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    // DrawFocusRect inverts pixels, so drawing the same rectangle a second time when the focus
    // leaves removes it.
    host::DrawFocusRect(d->hDC, &f);
  }
}

void scroll(State* s, host::HWND w, bool horizontal, host::WPARAM wp, host::LPARAM lp) {
  // Three sources arrive here: the frame of a scrolled dialog, a window's own bars and a scroll
  // bar control used as a scale. The first is found by its frame handle, the others by control
  // identifier.
  int frame_main = -1;
  for (int i = 0; i < s->count; ++i)
    if (s->widgets[i].kind == kMain && s->widgets[i].frame && s->widgets[i].frame == w) frame_main = i;
  host::HWND bar_window = w;
  int bar = horizontal ? host::SB_HORZ : host::SB_VERT;
  int index = -1;
  if (frame_main < 0) {
    // Windows passes 0 for the bars of the window itself and a handle for a scroll bar control.
    if (lp == 0) {
      index = host::GetWindowLongW(w, host::GWL_ID);
    } else {
      bar_window = reinterpret_cast<host::HWND>(lp);
      bar = host::SB_CTL;
      index = host::GetWindowLongW(bar_window, host::GWL_ID);
    }
    if (index < 0 || index >= s->count) return;
  }
  int pos = host::GetScrollPos(bar_window, bar);
  int lo = 0, hi = 0;
  host::GetScrollRange(bar_window, bar, &lo, &hi);
  bool is_scale = index >= 0 && (s->widgets[index].kind == kHScale || s->widgets[index].kind == kVScale);
  bool vertical_scale = is_scale && s->widgets[index].kind == kVScale;
  int scale_mode = s->opt[kOptScaleMode];
  bool call = true;
  switch (static_cast<int>(host::LOWORD(wp))) {
    case host::SB_LINEUP: pos -= 1; break;
    case host::SB_LINEDOWN: pos += 1; break;
    case host::SB_PAGEUP: pos -= 10; break;
    case host::SB_PAGEDOWN: pos += 10; break;
    // Dragging moves the scale at once. In scale mode 0 the callback waits until the thumb is
    // released, which arrives as SB_THUMBPOSITION.
    case host::SB_THUMBTRACK:
      if (is_scale && scale_mode == 0) call = false;
      pos = static_cast<int16_t>(host::HIWORD(wp));
      break;
    case host::SB_THUMBPOSITION: pos = static_cast<int16_t>(host::HIWORD(wp)); break;
    case host::SB_TOP: pos = 0; break;
    case host::SB_BOTTOM: pos = hi; break;
    case host::SB_ENDSCROLL:
      // In scale mode 2 a horizontal scale calls back only here, when scrolling has ended.
      // Vertical scales do not take part in this mode.
      if (is_scale && !vertical_scale && scale_mode == 2) invoke_callback(s, index);
      return;
    default:
      if (horizontal) return;
      call = false;
      break;
  }
  // Steps may overshoot, for example a page down from 95 with a maximum of 100 gives 105, which
  // becomes 100.
  if (pos < 0) pos = 0;
  if (pos > hi) pos = hi;

  if (frame_main >= 0) {
    host::SetScrollPos(w, bar, pos, host::TRUE);
    host::HWND inner = s->windows[frame_main];
    host::RECT ir{}, fc{};
    host::GetWindowRect(inner, &ir);
    host::GetClientRect(w, &fc);
    int offsets[2] = {0, 0};
    // d doubles as the bar constant, 0 for SB_HORZ and 1 for SB_VERT. Both offsets are computed
    // each time because MoveWindow sets both coordinates.
    for (int d = 0; d < 2; ++d) {
      int dlo = 0, dhi = 0;
      host::GetScrollRange(w, d, &dlo, &dhi);
      int p = host::GetScrollPos(w, d);
      int inner_size = d == 0 ? ir.right - ir.left : ir.bottom - ir.top;
      int client_size = d == 0 ? fc.right - fc.left : fc.bottom - fc.top;
      // Maps the bar range onto the hidden part: position 50 of 0 to 100, with 900 pixels of
      // content in a 500 pixel client area, gives 200. An empty range gives 0, and a content that
      // already fits would come out negative and is set to 0 below.
      int off = dhi > dlo ? (p - dlo) * (inner_size - client_size) / (dhi - dlo) : 0;
      offsets[d] = off > 0 ? off : 0;
    }
    host::MoveWindow(inner, -offsets[0], -offsets[1], ir.right - ir.left, ir.bottom - ir.top, host::TRUE);
    return;
  }
  Widget& wd = s->widgets[index];
  // A table scrolls its own content: the position goes into the table record and the layout hook
  // then arranges the cells by it.
  if (wd.kind == kTable && bar != host::SB_CTL) {
    host::SetScrollPos(w, bar, pos, host::TRUE);
    if (Table* t = slot_ptr<Table>(wd.data1)) {
      if (horizontal)
        t->hpos = pos;
      else
        t->vpos = pos;
      if (g_hooks.layout_table) g_hooks.layout_table(s, index);
    }
    return;
  }
  // A scale needs the record after it, which holds the minimum in data1 and the maximum in data2
  // and whose window shows the value.
  if (!is_scale || index + 1 >= s->count) return;
  const Widget& display = s->widgets[index + 1];
  float mn = slot_float(display.data1), mx = slot_float(display.data2);
  float fraction = hi > 0 ? static_cast<float>(pos) / static_cast<float>(hi) : 0.0f;
  // The top of a vertical bar is position 0 but stands for the maximum. For a range of 0 to 10 and
  // position 25 of 100, a vertical scale gives 7.5 and a horizontal one 2.5.
  float value = vertical_scale ? mx + (mn - mx) * fraction : mn + (mx - mn) * fraction;
  wd.data1 = float_slot(value);
  host::SetScrollPos(bar_window, bar, pos, host::TRUE);
  if (display.status != kInvisible) {
    char text[41];
    tor::format_float(value, static_cast<int>(wd.data2), text, sizeof text, 0);
    if (char16_t* wide = to_wide(text, wd.encoding)) {
      host::SetWindowTextW(s->windows[index + 1], wide);
      std::free(wide);
    }
  }
  // The value and its display are already up to date here; only the callback is held back, for the
  // cases left to release or SB_ENDSCROLL.
  if (call && !(!vertical_scale && scale_mode == 2)) invoke_callback(s, index);
}

// Text field notifications; true when the callback is due.
bool text_notification(State* s, int i, host::HWND ctl, host::UINT code) {
  // Changes made by undo_edit are not the user's and must not be checked or reported.
  if (s->internal_edit) return false;
  Widget& w = s->widgets[i];
  char16_t* stored = slot_ptr<char16_t>(w.data1);
  // EN_UPDATE comes before the control shows the new text, which allows a refusal without flicker.
  // The stored text is always the last accepted one, so it can be put back.
  if (code == host::EN_UPDATE) {
    char16_t text[kTextCapacity + 1];
    host::GetWindowTextW(ctl, text, kTextCapacity + 1);
    // The data2 of a file field is not read as a mask, so any path passes.
    int mask = w.kind == kFileText ? 0 : static_cast<int>(w.data2);
    if (!mask_accepts(mask, text)) {
      undo_edit(s, ctl, stored);
    } else if (stored) {
      wide_copy(stored, text, kTextCapacity);
    }
    return false;
  }
  if (code == host::EN_CHANGE && s->skip_next_change) {
    s->skip_next_change = 0;
    return false;
  }
  // Without this option the callback comes from keyboard_procedure when Enter is pressed.
  return code == host::EN_CHANGE && s->opt[kOptEveryChange] != 0;
}

// Table cell notifications; true when the table callback is due for `cell`.
bool cell_notification(State* s, int i, host::HWND ctl, host::UINT code, TableCell** out) {
  if (s->internal_edit) return false;
  Table* t = slot_ptr<Table>(s->widgets[i].data1);
  // All cells share the identifier of their table, so the cell is found by its window.
  TableCell* cell = t ? cell_of_window(t, ctl) : nullptr;
  if (!cell) return false;
  *out = cell;
  if (code == host::EN_UPDATE) {
    char16_t text[kCellCapacity + 1];
    host::GetWindowTextW(ctl, text, kCellCapacity + 1);
    if (mask_accepts(cell->mask, text))
      wide_copy(cell->text, text, kCellCapacity);
    else
      undo_edit(s, ctl, cell->text);
    return false;
  }
  if (code == host::EN_CHANGE && s->skip_next_change) {
    s->skip_next_change = 0;
    return false;
  }
  // Editable cells report through EN_CHANGE, the others through the activation that cell_procedure
  // posts.
  if (!(code == host::EN_CHANGE || (code == static_cast<host::UINT>(kCellActivated) && !cell->editable))) return false;
  // Row 0 and column 0 never call back; their texts are still checked and stored above.
  return cell->row != 0 && cell->column != 0;
}

// The identifier is tested against the fixed menu commands first and only then taken as a record
// index. Cases that leave the switch with break run the widget's callback; those that return do
// not.
host::LRESULT command(State* s, host::HWND w, host::WPARAM wp, host::LPARAM lp) {
  int id = host::LOWORD(wp);
  host::UINT code = host::HIWORD(wp);
  host::HWND ctl = reinterpret_cast<host::HWND>(lp);
  if (id == kCommandQuit) {
    close_window(w);
    end_process();
  }
  if (id == kCommandHelp) {
    int m = main_of_window(s, w);
    if (m < 0) m = index_of_window(s, w);
    if (m >= 0) {
      // A level beyond the table falls back to the entry for level 0, so the index stays in range.
      const Level& lv = s->levels[s->widgets[m].level <= kMaxLevels ? s->widgets[m].level : 0];
      if (lv.help) host::MessageBoxW(w, lv.help, lv.title ? lv.title : u"", host::MB_OK);
    }
    return 0;
  }
  if (id == kCommandOk) {
    // Has to come before the window closes, as the texts can be read only while their controls
    // exist.
    read_back_values(s);
    s->close_ends_process = 0;
    close_window(w);
    return 0;
  }
  if (id == kCommandNothing) return 0;
  if (id < 0 || id >= s->count) return host::DefWindowProcW(w, host::WM_COMMAND, wp, lp);
  // A sender may leave the handle empty, in which case the recorded window is used.
  host::HWND control = ctl ? ctl : s->windows[id];
  switch (s->widgets[id].kind) {
    case kCheck:
      s->widgets[id].data1 = host::SendMessageW(control, host::BM_GETCHECK, 0, 0) == host::BST_CHECKED ? 1 : 0;
      break;
    case kPush:
      s->widgets[id].data1 = 1;
      break;
    case kList:
      // Other notifications of the list, such as focus changes, would otherwise run the callback
      // as well.
      if (code != host::LBN_SELCHANGE) return 0;
      // The control counts from 0 and reports -1 without a selection, so the stored value is 1 for
      // the first entry and 0 for none.
      s->widgets[id].data1 = host::SendMessageW(control, host::LB_GETCURSEL, 0, 0) + 1;
      break;
    case kDropList:
      if (code != host::CBN_SELCHANGE) return 0;
      // Stays set until the callback below has returned.
      s->in_drop_notification = 1;
      s->widgets[id].data1 = host::SendMessageW(control, host::CB_GETCURSEL, 0, 0) + 1;
      break;
    case kOk:
    case kDialogOk:
      read_back_values(s);
      s->close_ends_process = 0;
      // Makes run_frame return true. It must be set before the window closes, since closing ends
      // the loop that run_frame waits in.
      s->dialog_result = 1;
      close_window(w);
      return 0;
    case kDialogCancel:
      s->close_ends_process = 0;
      close_window(w);
      return 0;
    case kQuit:
      close_window(w);
      end_process();
    case kCommand: {
      char* cmd = to_narrow(slot_ptr<char16_t>(s->widgets[id].data1), s->widgets[id].encoding);
      if (cmd) {
        // WinExec returns a value above 31 on success; anything lower is reported together with
        // the command, cut to 80 characters.
        if (host::WinExec(cmd, host::SW_SHOWNORMAL) < 32) {
          char message[81];
          tor::copy_bounded(message, "Command ", 80);
          tor::append_bounded(message, cmd, 80);
          tor::append_bounded(message, " failed", 80);
          report_titled(message, "wgcmd");
        }
        std::free(cmd);
      }
      break;
    }
    case kBox: {
      // Buttons with the same data2 form one box. Each of them is updated, so any one can be asked
      // for the choice: with data2 = 5, a click on record 7 stores 3 in the whole group.
      int box = static_cast<int>(s->widgets[id].data2);
      for (int k = 0; k < s->count; ++k) {
        Widget& b = s->widgets[k];
        if (b.kind != kBox || b.data2 != box) continue;
        host::SendMessageW(s->windows[k], host::BM_SETCHECK, k == id ? host::BST_CHECKED : host::BST_UNCHECKED, 0);
        b.data1 = id - box + 1;
      }
      break;
    }
    case kTable: {
      TableCell* cell = nullptr;
      if (cell_notification(s, id, ctl, code, &cell)) {
        int row = cell->row, column = cell->column;
        invoke_table_callback(s, id, row, column);
      }
      return 0;
    }
    case kText:
    case kLabelledText:
    case kDialogText:
    case kFileText:
      if (!text_notification(s, id, control, code)) return 0;
      break;
    case kFileMenu:
      // The hook returns true when there is a result to announce, and the callback that runs
      // belongs to the record after the menu entry.
      if (g_hooks.choose_file && g_hooks.choose_file(s, id, w)) invoke_callback(s, id + 1);
      return 0;
    default:
      break;
  }
  invoke_callback(s, id);
  // The callback may have ended the state, so it is looked up again instead of using s.
  if (g_state) g_state->in_drop_notification = 0;
  return 0;
}

host::LRESULT colour_request(State* s, host::HWND w, host::UINT message, host::WPARAM wp, host::LPARAM lp) {
  host::HDC dc = reinterpret_cast<host::HDC>(wp);
  host::HWND ctl = reinterpret_cast<host::HWND>(lp);
  // List boxes are searched by handle, so a list window that has no record gives -1 and gets the
  // default colours.
  int i = message == host::WM_CTLCOLORLISTBOX ? index_of_window(s, ctl) : host::GetWindowLongW(ctl, host::GWL_ID);
  if (i < 0 || i >= s->count) return host::DefWindowProcW(w, message, wp, lp);
  const Widget& wd = s->widgets[i];
  uint8_t flags = wd.colours;
  host::COLORREF text = s->texts[i], background = s->backgrounds[i];
  host::HBRUSH brush = s->brushes[i];
  // A table has one record for all its cells, so colours and brush come from the cell itself.
  if (wd.kind == kTable) {
    Table* t = slot_ptr<Table>(wd.data1);
    TableCell* cell = t ? cell_of_window(t, ctl) : nullptr;
    if (!cell) return host::DefWindowProcW(w, message, wp, lp);
    flags = cell->colours;
    text = cell->text_colour;
    background = cell->background;
    brush = cell->brush;
  }
  bool button = is_button(wd.kind);
  bool grey = button && wd.status == kInactive;
  host::COLORREF plain_text = host::GetSysColor(grey ? host::COLOR_GRAYTEXT : host::COLOR_WINDOWTEXT);
  bool own_bg = (flags & kOwnBackground) && brush;
  // Nothing was set for this widget: buttons still get the button face, everything else is left to
  // Windows.
  if (!(flags & kOwnText) && !own_bg) {
    if (!button) return host::DefWindowProcW(w, message, wp, lp);
    host::SetTextColor(dc, plain_text);
    host::SetBkColor(dc, host::GetSysColor(host::COLOR_BTNFACE));
    return reinterpret_cast<host::LRESULT>(shared_button_face(s));
  }
  // An inactive button stays grey even if it has a text colour of its own.
  host::SetTextColor(dc, (flags & kOwnText) && !grey ? text : plain_text);
  if (own_bg) {
    host::SetBkColor(dc, background);
    // Windows paints the background with the returned brush after this call, so it must be one
    // that stays alive, as those kept in the record, cell or state do.
    return reinterpret_cast<host::LRESULT>(brush);
  }
  if (message == host::WM_CTLCOLORSTATIC || message == host::WM_CTLCOLORBTN) {
    host::SetBkColor(dc, host::GetSysColor(host::COLOR_BTNFACE));
    return reinterpret_cast<host::LRESULT>(shared_button_face(s));
  }
  // With only a text colour set, the remaining controls such as text fields and lists get a white
  // background.
  host::SetBkColor(dc, host::RGB(255, 255, 255));
  return reinterpret_cast<host::LRESULT>(host::GetStockObject(host::WHITE_BRUSH));
}

bool wheel(State* s, host::WPARAM wp, host::LPARAM lp) {
  // Wheel messages carry screen coordinates, which is also what GetWindowRect returns, so no
  // conversion is needed.
  host::POINT pt{host::GET_X_LPARAM(lp), host::GET_Y_LPARAM(lp)};
  for (int i = 0; i < s->count; ++i) {
    if (s->widgets[i].kind != kDraw || !s->windows[i]) continue;
    host::RECT r{};
    host::GetWindowRect(s->windows[i], &r);
    if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom) continue;
    // False sends the message on to the default procedure; the search ends at the first draw
    // widget under the pointer.
    if (!s->widgets[i].draw_callback) return false;
    int id = i + 1;
    // Only the sign of the movement is passed on, as -1 or 1, however far the wheel turned.
    int direction = host::GET_WHEEL_DELTA_WPARAM(wp) < 0 ? -1 : 1;
    reinterpret_cast<DrawCallback>(s->widgets[i].draw_callback)(&id, &direction);
    return true;
  }
  return false;
}

void child_click(State* s, host::HWND w, host::LPARAM lp) {
  host::POINT pt{host::GET_X_LPARAM(lp), host::GET_Y_LPARAM(lp)};
  // WM_PARENTNOTIFY gives client coordinates of w, while WindowFromPoint expects screen
  // coordinates.
  host::MapWindowPoints(w, nullptr, &pt, 1);
  // The graphics window inside a draw widget is found first; its draw
  // widget is an ancestor.
  for (host::HWND h = host::WindowFromPoint(pt); h && h != w; h = host::GetParent(h)) {
    int i = index_of_window(s, h);
    if (i >= 0 && s->widgets[i].kind == kDraw) {
      invoke_callback(s, i);
      return;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- shared calls

bool mask_accepts(int code, const char16_t* text) {
  // Empty text passes under each mask, so a field can be cleared. Codes outside 1 to 13 accept
  // everything. Mask 1, for instance, accepts "-12" but not "1.5".
  if (!text || !text[0] || code <= 0 || code >= 14) return true;
  const MaskRule& r = kMasks[code];
  for (; *text; ++text)
    if (!rule_accepts(r, *text)) return false;
  return true;
}

int index_of_window(const State* s, host::HWND w) {
  // A record whose window was not created holds a null handle, which a null w would otherwise
  // match.
  if (!w) return -1;
  for (int i = 0; i < s->count; ++i)
    if (s->windows[i] == w) return i;
  return -1;
}

TableCell* cell_of_window(const Table* t, host::HWND w) {
  if (!t || !t->cells || !w) return nullptr;
  for (int k = 0; k < t->cell_count; ++k)
    if (t->cells[k] && t->cells[k]->window == w) return t->cells[k];
  return nullptr;
}

// Runs the plain or the id-only callback of a widget. A widget without one is passed over, so
// callers need no test of their own.
void invoke_callback(State* s, int index) {
  if (index < 0 || index >= s->count) return;
  const Widget& w = s->widgets[index];
  if (!w.callback) return;
  // Callers know widgets by numbers from 1. The callback gets the address of this copy, so writing
  // to it cannot disturb the record.
  int id = index + 1;
  // Draw widgets keep the plain style for clicks after swgcb3.
  if (w.mode == 1)
    reinterpret_cast<IdCallback>(w.callback)(&id);
  else
    reinterpret_cast<PlainCallback>(w.callback)(&id, static_cast<tor_addr>(w.callback_arg));
}

void invoke_table_callback(State* s, int index, int row, int column) {
  if (index < 0 || index >= s->count) return;
  const Widget& w = s->widgets[index];
  if (!w.callback) return;
  // Mode 2 marks a routine set by qqdacb2, the only style that takes row and column. Others are
  // called as for any widget.
  if (w.mode != 2) {
    invoke_callback(s, index);
    return;
  }
  int id = index + 1;
  // Row and column are parameters held by value, so the routine sees the address of copies.
  reinterpret_cast<TableCallback>(w.callback)(&id, &row, &column);
}

// Copies what the controls show into the stored texts. It runs when OK, Enter or an accepted close
// ends a dialog, and it covers the records of all dialogs, not only the one that closes.
void read_back_values(State* s) {
  for (int i = 0; i < s->count; ++i) {
    const Widget& w = s->widgets[i];
    if (is_text_field(w.kind) && w.data1 && s->windows[i] && host::IsWindow(s->windows[i])) {
      // The size includes the terminator, so each buffer in data1 must hold kTextCapacity + 1
      // characters.
      host::GetWindowTextW(s->windows[i], slot_ptr<char16_t>(w.data1), kTextCapacity + 1);
    } else if (w.kind == kTable && w.data1) {
      Table* t = slot_ptr<Table>(w.data1);
      for (int k = 0; t->cells && k < t->cell_count; ++k) {
        TableCell* c = t->cells[k];
        if (c && c->window && c->text && host::IsWindow(c->window))
          host::GetWindowTextW(c->window, c->text, kCellCapacity + 1);
      }
    }
  }
}

host::HWND create_child(State* s, int index, const char16_t* window_class, const char16_t* text, host::DWORD style,
                        const Placement& p) {
  // The index travels as the child's identifier; the procedures read it back with GWL_ID to find
  // the record. The parent is whatever main_window is now, which open_frame uses to place controls
  // in its own window.
  host::HWND h = host::CreateWindowExW(0, window_class, text ? text : u"", host::WS_CHILD | host::WS_VISIBLE | style,
                                       p.x, p.y, p.width, p.height, s->main_window,
                                       reinterpret_cast<host::HMENU>(static_cast<intptr_t>(index)), g_module, nullptr);
  // A failed creation leaves null here, and the loops over windows test for that.
  s->windows[index] = h;
  s->widgets[index].width = p.width;
  s->widgets[index].height = p.height;
  return h;
}

void apply_font(const State* s, host::HWND w) {
  if (w && s->font_state == 1 && s->current_font)
    host::SendMessageW(w, host::WM_SETFONT, reinterpret_cast<host::WPARAM>(s->current_font), 1);
}

void install_keyboard(State* s, int index) {
  host::HWND w = s->windows[index];
  if (!w) return;
  // Needs the window from create_child. It must run once per control: a second call would store
  // keyboard_procedure as its own predecessor, and the forwarding at its end would never stop.
  s->procs[index] = reinterpret_cast<host::WNDPROC>(
      host::SetWindowLongPtrW(w, host::GWLP_WNDPROC, reinterpret_cast<host::LONG_PTR>(keyboard_procedure)));
}

void install_cell_keyboard(TableCell* cell) {
  if (!cell || !cell->window) return;
  // The previous procedure is kept in the cell, since the cells share one record and its single
  // slot. Here too a second call would make the procedure forward to itself.
  cell->previous = reinterpret_cast<host::WNDPROC>(
      host::SetWindowLongPtrW(cell->window, host::GWLP_WNDPROC, reinterpret_cast<host::LONG_PTR>(cell_procedure)));
}

void take_initial_focus(State* s, int index) {
  // Index 0 stands for "no focus chosen yet", so the first widget that asks gets it and later ones
  // are ignored.
  if (s->focus != 0 || !s->windows[index]) return;
  host::SetFocus(s->windows[index]);
  s->focus = index;
}

bool set_window_text8(State* s, int index, host::HWND w, const char* text) {
  char16_t* wide = to_wide(text, s->widgets[index].encoding);
  if (!wide) return false;
  host::SetWindowTextW(w, wide);
  std::free(wide);
  return true;
}

// ---------------------------------------------------------------- procedures

namespace {

host::LRESULT widget_message(State* s, host::HWND w, host::UINT message, host::WPARAM wp, host::LPARAM lp) {
  switch (message) {
    case host::WM_PAINT:
      paint(s, w);
      return 0;
    case host::WM_CREATE:
    case host::WM_SIZE:
      return 0;
    case host::WM_DESTROY:
      // Only a dialog's own window ends its loop (and the process); a table
      // window or the inner window of a scrolled dialog goes with it.
      if (static_cast<host::DWORD>(host::GetWindowLongW(w, host::GWL_STYLE)) & host::WS_CHILD) return 0;
      // This ends the message loop of the dialog, and execution continues after run_loop unless
      // the process is to end.
      host::PostQuitMessage(0);
      if (s->close_ends_process) end_process();
      return 0;
    case host::WM_DRAWITEM: {
      const auto* d = reinterpret_cast<const host::DRAWITEMSTRUCT*>(lp);
      if (d && static_cast<int>(d->CtlID) < s->count) {
        draw_button(s, d);
        return 0;
      }
      break;
    }
    case host::WM_CLOSE: {
      int i = index_of_window(s, w);
      if (i < 0) i = main_of_window(s, w);
      if (i >= 0 && s->widgets[i].kind == kMain) {
        // A main widget with data2 equal to 1 treats closing the window like OK: the texts are
        // kept and the process goes on.
        if (s->widgets[i].data2 == 1) {
          read_back_values(s);
          s->close_ends_process = 0;
        }
        // Destroying the frame takes the inner window with it, so the default handling, which
        // would destroy w itself, is skipped.
        if (s->widgets[i].frame) {
          host::ShowWindow(s->widgets[i].frame, host::SW_HIDE);
          host::DestroyWindow(s->widgets[i].frame);
          return 0;
        }
      }
      // Hidden before it goes, so that it disappears at once (a window
      // destroyed while shown can keep the display waiting).
      if (!(static_cast<host::DWORD>(host::GetWindowLongW(w, host::GWL_STYLE)) & host::WS_CHILD))
        host::ShowWindow(w, host::SW_HIDE);
      break;
    }
    case host::WM_HSCROLL:
    case host::WM_VSCROLL:
      scroll(s, w, message == host::WM_HSCROLL, wp, lp);
      return 0;
    case host::WM_COMMAND:
      return command(s, w, wp, lp);
    case host::WM_CTLCOLOREDIT:
    case host::WM_CTLCOLORLISTBOX:
    case host::WM_CTLCOLORBTN:
    case host::WM_CTLCOLORSCROLLBAR:
    case host::WM_CTLCOLORSTATIC:
      return colour_request(s, w, message, wp, lp);
    case host::WM_MOUSEWHEEL:
      if (wheel(s, wp, lp)) return 0;
      break;
    case host::WM_PARENTNOTIFY:
      // Clicks inside child windows do not reach this window as mouse messages; the notification
      // is how draw widgets learn of them.
      if (host::LOWORD(wp) == host::WM_LBUTTONDOWN) child_click(s, w, lp);
      break;
    default:
      break;
  }
  return host::DefWindowProcW(w, message, wp, lp);
}

}  // namespace

host::LRESULT HOST_CALLBACK widget_procedure(host::HWND w, host::UINT message, host::WPARAM wp, host::LPARAM lp) {
  State* s = g_state;
  if (!s) return 0;
  // The procedure reports as "wgini"; the routine that made it run (a
  // setter repainting its cells, a dialog loop) gets its own name back for
  // the messages that follow.
  char caller[sizeof s->routine];
  std::memcpy(caller, s->routine, sizeof caller);
  tor::copy_bounded(s->routine, "wgini", 8);
  const host::LRESULT result = widget_message(s, w, message, wp, lp);
  // A callback may have ended the state or started another, and then the saved name has no place
  // to go.
  if (g_state == s) std::memcpy(s->routine, caller, sizeof caller);
  return result;
}

host::LRESULT HOST_CALLBACK keyboard_procedure(host::HWND w, host::UINT message, host::WPARAM wp, host::LPARAM lp) {
  State* s = g_state;
  int i = host::GetWindowLongW(w, host::GWL_ID);
  // Without a matching record or stored predecessor there is nothing to forward to, so the default
  // procedure takes over.
  if (!s || i < 0 || i >= s->count || s->windows[i] != w || !s->procs[i])
    return host::DefWindowProcW(w, message, wp, lp);
  host::WNDPROC previous = s->procs[i];
  int kind = s->widgets[i].kind;
  if (message == host::WM_SETFOCUS) s->focus = i;
  bool enter_kind = kind == kPush || kind == kOk || kind == kQuit || kind == kText || kind == kLabelledText ||
                    kind == kFileText || kind == kDialogText || kind == kDialogOk || kind == kDialogCancel;
  if (message == host::WM_KEYDOWN && wp == host::VK_RETURN && enter_kind) {
    switch (kind) {
      case kPush:
      case kOk:
      case kQuit:
        // Shows the button pressed while its action runs, as a mouse click would.
        host::SendMessageW(w, host::BM_SETSTATE, 1, 0);
        host::SendMessageW(s->main_window, host::WM_COMMAND, static_cast<host::WPARAM>(i),
                           reinterpret_cast<host::LPARAM>(w));
        // The action may have closed the dialog or ended the state, so both are checked before the
        // button is released.
        if (g_state && host::IsWindow(w)) host::SendMessageW(w, host::BM_SETSTATE, 0, 0);
        return 0;
      case kText:
      case kLabelledText:
      case kFileText:
        // With the every-change option the callback has already run for each edit, so Enter does
        // not repeat it.
        if (!s->opt[kOptEveryChange]) invoke_callback(s, i);
        return 0;
      case kDialogText:
      case kDialogOk:
        read_back_values(s);
        s->close_ends_process = 0;
        s->dialog_result = 1;
        // The parent is the dialog's own window. main_window no longer points to it, because
        // run_frame restored the outer one before the loop.
        close_window(host::GetParent(w));
        return 0;
      case kDialogCancel:
        // dialog_result keeps its 0, which run_frame returns as false.
        s->close_ends_process = 0;
        close_window(host::GetParent(w));
        return 0;
      default:
        break;
    }
  }
  if (message == host::WM_KEYDOWN && wp == host::VK_TAB && focusable(kind, true)) {
    bool shift = (host::GetKeyState(static_cast<int>(host::VK_SHIFT)) & 0x8000) != 0;
    // Starts from the recorded focus and falls back to this control when that index is out of
    // range.
    tab_from(s, s->focus >= 0 && s->focus < s->count ? s->focus : i, shift, true);
    return 0;
  }
  // The characters of the keys handled above would only make the control
  // beep.
  if (message == host::WM_CHAR && ((wp == '\r' && enter_kind) || (wp == '\t' && focusable(kind, true)))) return 0;
  // Everything not handled above goes to the control's original procedure, which does the actual
  // editing and drawing.
  return host::CallWindowProcW(previous, w, message, wp, lp);
}

host::LRESULT HOST_CALLBACK cell_procedure(host::HWND w, host::UINT message, host::WPARAM wp, host::LPARAM lp) {
  State* s = g_state;
  int i = host::GetWindowLongW(w, host::GWL_ID);
  // The cell's identifier is the index of its table. Anything else leaves the pointer null, and
  // the cell search below then returns null as well.
  Table* t = s && i >= 0 && i < s->count && s->widgets[i].kind == kTable ? slot_ptr<Table>(s->widgets[i].data1)
                                                                          : nullptr;
  TableCell* cell = cell_of_window(t, w);
  if (!cell || !cell->previous) return host::DefWindowProcW(w, message, wp, lp);
  host::WNDPROC previous = cell->previous;
  if (message == host::WM_KEYDOWN && wp == host::VK_TAB) {
    // The high bit of the key state means that the key is held down.
    bool shift = (host::GetKeyState(static_cast<int>(host::VK_SHIFT)) & 0x8000) != 0;
    int k = 0;
    while (k < t->cell_count && t->cells[k] != cell) ++k;
    int next = shift ? k - 1 : k + 1;
    // Tab walks through the cells in the order of the array. Past either end, or at a gap without
    // a window, it leaves the table for the next widget of the dialog.
    if (next >= 0 && next < t->cell_count && t->cells[next] && t->cells[next]->window) {
      host::SetFocus(t->cells[next]->window);
    } else {
      s->focus = i;
      tab_from(s, i, shift, false);
    }
    return 0;
  }
  if (message == host::WM_CHAR && wp == '\t') return 0;
  // A read-only cell reports Enter or a click by a message with the table index in the low word
  // and kCellActivated in the high word. It is posted, so the cell has finished with this key or
  // click before the callback runs.
  if (!cell->editable && ((message == host::WM_KEYDOWN && wp == host::VK_RETURN) || message == host::WM_LBUTTONUP))
    host::PostMessageW(s->windows[i], host::WM_COMMAND, static_cast<host::WPARAM>(i) | (host::WPARAM(kCellActivated) << 16),
                       reinterpret_cast<host::LPARAM>(w));
  return host::CallWindowProcW(previous, w, message, wp, lp);
}

}  // namespace tor::widgets

// ---------------------------------------------------------------- registration

using namespace tor::widgets;

namespace {

// The checks shared by swgcb and swgcbk; the index on success, else -1.
int callback_target(State* s, int id) {
  if (!active_check(s)) return -1;
  int i = index_of_id(id);
  if (!id_check(s, i)) return -1;
  int kind = s->widgets[i].kind;
  if (kind == kMain || kind == kBase) {
    report("Callbacks cannot be defined for parent widgets");
    return -1;
  }
  if (kind == kLabel) {
    report("Callbacks cannot be defined for label widgets");
    return -1;
  }
  return i;
}

void store_callback(State* s, int i, tor_addr routine, intptr_t arg, int8_t mode, bool with_arg) {
  auto give = [&](Widget& w) {
    w.callback = reinterpret_cast<void*>(routine);
    // For swgcbk an argument stored earlier stays in the record, and mode 1 makes invoke_callback
    // ignore it.
    if (with_arg) w.callback_arg = arg;
    w.mode = mode;
  };
  give(s->widgets[i]);
  // A box hands its callback to its buttons.
  if (s->widgets[i].kind == kBox && s->widgets[i].data2 == i)
    for (int k = i + 1; k < s->count && s->widgets[k].kind == kBox && s->widgets[k].data2 == i; ++k)
      give(s->widgets[k]);
}

}  // namespace

TORAPI int TORCALL qqdacb(int id, tor_addr routine, tor_addr argument) {
  State* s = fetch("swgcb");
  if (!s) return 1;
  int i = callback_target(s, id);
  if (i < 0) return 1;
  // Mode 0 is the plain style, in which the routine receives the widget number and this argument.
  store_callback(s, i, routine, static_cast<intptr_t>(argument), 0, true);
  return 0;
}

TORAPI int TORCALL qqdacbk(int id, tor_addr routine) {
  State* s = fetch("swgcbk");
  if (!s) return 1;
  int i = callback_target(s, id);
  if (i < 0) return 1;
  store_callback(s, i, routine, 0, 1, false);
  return 0;
}

TORAPI int TORCALL qqdacb2(int id, tor_addr routine) {
  State* s = fetch("swgcb2");
  if (!s || !active_check(s) || !id_check(s, index_of_id(id))) return 1;
  Widget& w = s->widgets[index_of_id(id)];
  // Only tables have a row and column to pass, so the mode that promises them is refused
  // elsewhere.
  if (w.kind != kTable) {
    report("Widget is not a TABLE widget");
    return 1;
  }
  w.callback = reinterpret_cast<void*>(routine);
  w.mode = 2;
  return 0;
}

TORAPI int TORCALL qqdacb3(int id, tor_addr routine) {
  State* s = fetch("swgcb3");
  if (!s || !active_check(s) || !id_check(s, index_of_id(id))) return 1;
  Widget& w = s->widgets[index_of_id(id)];
  if (w.kind != kDraw) {
    report("Widget is not a DRAW widget");
    return 1;
  }
  // Kept apart from the click callback: wheel() uses this one, while a click still runs the
  // routine set by swgcb or swgcbk. Since the mode becomes 2, that routine is called in the plain
  // style.
  w.draw_callback = reinterpret_cast<void*>(routine);
  w.mode = 2;
  return 0;
}
