// Check buttons, push buttons of text, icon or image, the OK and Quit
// buttons and command buttons; reading and setting a button's state and
// moving the keyboard focus.
#include <cstdlib>

#include "tordll.h"
#include "widgets/kinds.h"
#include "widgets/widgets.h"

namespace tor::widgets {

namespace {

// Justification 0 gives left and 1 centre; every other value, negative ones included, falls to
// right. The result is a style bit to be OR-ed into the window style.
host::DWORD button_alignment(int jus) {
  return jus == 0 ? host::BS_LEFT : jus == 1 ? host::BS_CENTER : host::BS_RIGHT;
}

constexpr host::DWORD kChild = host::WS_CHILD | host::WS_VISIBLE;

// The id is set to -1 first, so a caller that ignores the return value still sees a failed
// creation. On success it becomes the table index plus one: index 0 is reported as id 1.
int create_check(int parent, const char* text, int state, int* id) {
  if (id) *id = -1;
  State* s = fetch("wgbut");
  if (!s) return 1;
  char16_t* wide = to_wide(text, s->opt[kOptEncoding]);
  if (!wide) return 1;
  // Both checks come before add_leaf, so a refusal leaves no table entry without a window. The
  // converted text already belongs to this function and has to be freed on this exit too.
  if (!parent_check(s, index_of_id(parent)) || !make_room(s, 1)) {
    std::free(wide);
    return 1;
  }
  const int index = add_leaf(s, kCheck, index_of_id(parent));
  // The value and the box shown agree for every non-zero initial state.
  s->widgets[index].data1 = state != 0 ? 1 : 0;
  Placement pl = place(s, index_of_id(parent), s->line_height);
  host::HWND w = create_child(s, index, u"button", wide,
                              kChild | host::WS_TABSTOP | host::BS_AUTOCHECKBOX | button_alignment(s->jus[1]), pl);
  std::free(wide);
  // A new check box starts unchecked, so only a non-zero state needs the message. A state of -5
  // gives a checked box and data1 of 1.
  if (state != 0) host::SendMessageW(w, host::BM_SETCHECK, host::BST_CHECKED, 0);
  install_keyboard(s, index);
  apply_font(s, w);
  *id = index + 1;
  return 0;
}

// Text push buttons and the OK and Quit buttons are owner-drawn.
int create_drawn_button(const char* routine, int kind, int parent, const char16_t* wide, int align, int* id) {
  State* s = existing();
  if (!parent_check(s, index_of_id(parent)) || !make_room(s, 1)) return 1;
  (void)routine;
  const int index = add_leaf(s, kind, index_of_id(parent));
  Widget& wd = s->widgets[index];
  // The alignment is kept in the record because the owner-drawn window below gets no alignment
  // style bit.
  wd.align = static_cast<int8_t>(align);
  if (kind != kPush) wd.mode = 1;
  // One and a half text lines, multiplied before dividing so the half is not lost early: a line
  // height of 15 gives 45 / 2 = 22.
  Placement pl = place(s, index_of_id(parent), s->line_height * 3 / 2);
  host::HWND w = create_child(s, index, u"button", wide, kChild | host::WS_TABSTOP | host::BS_OWNERDRAW, pl);
  install_keyboard(s, index);
  take_initial_focus(s, index);
  apply_font(s, w);
  *id = index + 1;
  return 0;
}

int create_push(int parent, const char* text, int* id) {
  if (id) *id = -1;
  State* s = fetch("wgpbut");
  if (!s) return 1;
  char16_t* wide = to_wide(text, s->opt[kOptEncoding]);
  if (!wide) return 1;
  // The result is held so that the text is freed on success and on failure alike.
  int r = create_drawn_button("wgpbut", kPush, parent, wide, s->jus[1], id);
  std::free(wide);
  return r;
}

// The two converted strings live differently: the label is only needed until the window exists,
// while the command stays with the widget.
int create_command(int parent, const char* label, const char* command, int* id) {
  if (id) *id = -1;
  State* s = fetch("wgcmd");
  if (!s) return 1;
  const int enc = s->opt[kOptEncoding];
  char16_t* wide = to_wide(label, enc);
  if (!wide) return 1;
  char16_t* cmd = to_wide(command, enc);
  if (!cmd) {
    std::free(wide);
    return 1;
  }
  if (!parent_check(s, index_of_id(parent)) || !make_room(s, 1)) {
    std::free(wide);
    std::free(cmd);
    return 1;
  }
  const int index = add_leaf(s, kCommand, index_of_id(parent));
  // From here on the widget record holds the command string, so the rest of this function must not
  // free it.
  s->widgets[index].data1 = ptr_slot(cmd);
  s->widgets[index].callback_arg = 0;
  Placement pl = place(s, index_of_id(parent), s->line_height * 3 / 2);
  host::HWND w = create_child(s, index, u"button", wide, kChild | host::WS_TABSTOP | host::BS_PUSHBUTTON, pl);
  std::free(wide);
  apply_font(s, w);
  *id = index + 1;
  return 0;
}

}  // namespace

// Two switches select four cases: push chooses a button or a static label, icon chooses a file or
// raw pixels. The result starts as 1 and turns 0 only at the very end, so each failure after the
// tooltip conversion runs through the shared frees.
int create_picture(const char* routine, bool push, bool icon, int parent, const char* tooltip, const char* file,
                   const unsigned char* pixels, int width, int height, int* id) {
  if (id) *id = -1;
  State* s = fetch(routine);
  if (!s) return 1;
  const int enc = s->opt[kOptEncoding];
  char16_t* tip = to_wide(tooltip, enc);
  if (!tip) return 1;
  char16_t* name = icon ? to_wide(file, enc) : nullptr;
  int result = 1;
  if ((!icon || name) && parent_check(s, index_of_id(parent)) && make_room(s, 1)) {
    // load_icon receives the address of this height, so the space reserved by place can differ
    // from the height asked for. For an image it stays as passed.
    int tall = height;
    host::HICON icon_handle = icon ? load_icon(s, name, width, height, &tall) : nullptr;
    host::HBITMAP bitmap = icon ? nullptr : make_bitmap(s, pixels, width, height);
    // The picture is obtained before add_leaf, so a failed load adds no widget.
    if (icon ? !icon_handle : !bitmap) {
      report_titled(icon ? "Icon could not be loaded" : "Cannot create bitmap", routine);
    } else {
      const int index = add_leaf(s, push ? kPush : kLabel, index_of_id(parent));
      if (push) s->widgets[index].align = s->jus[1];
      if (bitmap) s->widgets[index].data2 = ptr_slot(bitmap);  // released with the widget
      Placement pl = place(s, index_of_id(parent), tall);
      const host::DWORD style =
          push ? kChild | host::WS_TABSTOP | (icon ? host::BS_ICON : host::BS_BITMAP) | button_alignment(s->jus[1])
               : kChild | (icon ? host::SS_ICON : host::SS_BITMAP) | image_alignment(s->jus[0]);
      host::HWND w = create_child(s, index, push ? u"button" : u"static", nullptr, style, pl);
      const host::LPARAM image =
          icon ? reinterpret_cast<host::LPARAM>(icon_handle) : reinterpret_cast<host::LPARAM>(bitmap);
      // The window is created without text and gets its picture only now, as the message needs the
      // window handle. The image type must match the kind of handle sent.
      host::SendMessageW(w, push ? host::BM_SETIMAGE : host::STM_SETIMAGE,
                         icon ? host::IMAGE_ICON : host::IMAGE_BITMAP, image);
      add_tooltip(w, tip);
      if (push) {
        install_keyboard(s, index);
        take_initial_focus(s, index);
      }
      *id = index + 1;
      result = 0;
    }
  }
  std::free(tip);
  std::free(name);
  return result;
}

}  // namespace tor::widgets

using namespace tor::widgets;

TORAPI int TORCALL qqdbut(int parent, const char* text, int state, int* id) {
  return create_check(parent, text, state, id);
}

TORAPI int TORCALL qqdpbut(int parent, const char* text, int* id) { return create_push(parent, text, id); }

TORAPI int TORCALL qqdpicon(int parent, const char* tooltip, int width, int height, const char* file, int* id) {
  return create_picture("wgpicon", true, true, parent, tooltip, file, nullptr, width, height, id);
}

TORAPI int TORCALL qqdpimg(int parent, const char* tooltip, const unsigned char* pixels, int width, int height,
                           int* id) {
  return create_picture("wgpimg", true, false, parent, tooltip, nullptr, pixels, width, height, id);
}

TORAPI int TORCALL qqdok(int parent, int* id) {
  if (id) *id = -1;
  // Fetching first is required, because create_drawn_button does not do it.
  if (!fetch("wgok")) return 1;
  return create_drawn_button("wgok", kOk, parent, u"OK", 1, id);
}

TORAPI int TORCALL qqdquit(int parent, int* id) {
  if (id) *id = -1;
  if (!fetch("wgquit")) return 1;
  return create_drawn_button("wgquit", kQuit, parent, u"Quit", 1, id);
}

TORAPI int TORCALL qqdcmd(int parent, const char* label, const char* command, int* id) {
  return create_command(parent, label, command, id);
}

// The state stays -1 for a valid id of another kind, such as an OK button, and the call still
// returns 0.
TORAPI int TORCALL qqgbut(int id, int* state) {
  if (state) *state = -1;
  State* s = fetch("gwgbut");
  if (!s || !started_check(s)) return 1;
  const int i = index_of_id(id);
  if (i < 0 || i >= s->count) {
    report("Not allowed ID");
    return 1;
  }
  const int kind = s->widgets[i].kind;
  if ((kind == kCheck || kind == kPush) && state) *state = static_cast<int>(s->widgets[i].data1);
  return 0;
}

TORAPI int TORCALL qqsbut(int id, int state) {
  State* s = fetch("swgbut");
  if (!s || !active_check(s)) return 1;
  const int i = index_of_id(id);
  if (i < 0 || i >= s->count || (s->widgets[i].kind != kCheck && s->widgets[i].kind != kPush)) {
    report("Not allowed ID");
    return 1;
  }
  Widget& wd = s->widgets[i];
  // An inactive widget is left unchanged, and that counts as success.
  if (wd.status == kInactive) return 0;
  host::HWND w = s->windows[i];
  // The message is posted, not sent, so this call returns without having changed data1 itself. The
  // low word of wParam carries the table index, not the id: the widget with id 5 is sent as 4.
  if (wd.kind == kPush && state == 1) {
    // A click through the loop: the command handling sets the value and
    // calls the callback.
    host::PostMessageW(s->main_window, host::WM_COMMAND, host::WPARAM(i) | (host::WPARAM(host::BN_CLICKED) << 16),
                       reinterpret_cast<host::LPARAM>(w));
    return 0;
  }
  // BM_SETCHECK raises no click notification, so data1 has to be updated by hand to match. Only a
  // state of 1 sets it; 2 clears it like 0.
  host::SendMessageW(w, host::BM_SETCHECK, state == 1 ? host::BST_CHECKED : host::BST_UNCHECKED, 0);
  wd.data1 = state == 1 ? 1 : 0;
  return 0;
}

TORAPI int TORCALL qqsfoc(int id) {
  State* s = fetch("swgfoc");
  if (!s || !active_check(s)) return 1;
  const int i = index_of_id(id);
  static const int8_t kFocusable[] = {kText, kLabelledText, kFileText, kList, kPush, kQuit, kOk, kCheck};
  bool ok = false;
  // The range test guards the table access, and an id out of range shares the report below with a
  // widget of the wrong kind.
  if (i >= 0 && i < s->count)
    for (int8_t k : kFocusable) ok = ok || s->widgets[i].kind == k;
  if (!ok) {
    report("Not allowed ID");
    return 0;
  }
  if (s->widgets[i].status != kActive) return 0;
  // SetFocus delivers its focus messages before it returns, so s->focus is updated only after
  // their handlers have run.
  host::SetFocus(s->windows[i]);
  s->focus = i;
  return 0;
}
