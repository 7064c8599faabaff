// The dialog lifecycle: wgini opens a level and its main window, wgbas adds
// a container, wgfin shows the dialog and runs its loop and cleans up the
// level, reawgt and doevnt serve callers that keep control, sendok ends a
// dialog from code. Nested dialogs (up to eight levels) reuse the slots
// above the count saved when the enclosing level's loop began.
#include <cstdlib>

#include "frame/device_state.h"
#include "tordll.h"
#include "widgets/widgets.h"
#include "window/window.h"

namespace tor::widgets {

namespace {

// Classes are registered once per process, so the icon option in force at the first registration
// serves all later dialogs.
bool g_classes_registered = false;

host::HICON class_icon(int id) {
  if (id == -1) return host::LoadIconA(nullptr, host::IDI_APPLICATION);
  if (id >= 32512 && id <= 32518) return host::LoadIconA(nullptr, host::MAKEINTRESOURCEA(id));
  return host::LoadIconA(tor::g_module, host::MAKEINTRESOURCEA(id));
}

void register_one(const char16_t* name, host::WNDPROC proc, host::HICON icon) {
  host::WNDCLASSW wc{};
  wc.style = host::CS_HREDRAW | host::CS_VREDRAW;
  wc.lpfnWndProc = proc;
  wc.hInstance = tor::g_module;
  wc.hIcon = icon;
  wc.hCursor = host::LoadCursorA(nullptr, host::IDC_ARROW);
  // Windows takes a system colour index plus one in place of a brush handle; such a value is not a
  // brush to delete.
  wc.hbrBackground = reinterpret_cast<host::HBRUSH>(static_cast<intptr_t>(host::COLOR_BTNFACE + 1));
  wc.lpszClassName = name;
  host::RegisterClassW(&wc);
}

host::HBRUSH default_class_brush() {
  return reinterpret_cast<host::HBRUSH>(static_cast<intptr_t>(host::COLOR_BTNFACE + 1));
}

// The main window of the current level sized to its widgets (unless fixed)
// and shown; steps shared by wgfin and reawgt.
void size_and_show(State* s, int m, bool refresh_graphics) {
  Block* b = block_of(s, m);
  // Only a window without a fixed size is fitted, and only before it is first shown. Once
  // main_shown is set, the whole function does nothing.
  if (s->widgets[m].mode == 0 && !s->main_shown && b) {
    s->right_extent += s->hspace / 2;
    s->bottom_extent += s->vspace;
    // With scrolling, only the inner window takes the size of the contents; the outer frame keeps
    // the size wgini gave it.
    if (s->scrolled) {
      host::MoveWindow(s->main_window, 0, 0, s->right_extent, s->bottom_extent, host::TRUE);
    } else {
      // MoveWindow expects the outer size, so the frame on both sides and two caption heights are
      // added: an extent of 300 with a frame of 4 gives a width of 308.
      int width = s->right_extent + 2 * s->frame_width;
      int height = s->bottom_extent + 2 * s->frame_height + 2 * s->caption_height;
      // wgini centred the window by a provisional size, so the position is worked out again from
      // the final one.
      if (s->centred) {
        b->x = (s->screen_width - width) / 2;
        b->y = (s->screen_height - height) / 2;
      }
      host::MoveWindow(s->main_window, b->x, b->y, width, height, host::TRUE);
    }
  }
  if (!s->main_shown) {
    host::HWND shown = s->scrolled && s->outer_frame ? s->outer_frame : s->main_window;
    host::ShowWindow(shown, host::SW_SHOWNORMAL);
    host::UpdateWindow(shown);
    if (refresh_graphics && s->draw_present && g_device && g_device->window) qqwsbf();
    s->main_shown = 1;
  }
}

// Removes a quit message left in the queue (a destroyed main window posts
// one after its loop has already ended), so that it does not end the
// enclosing or the next dialog's loop.
void drop_stale_quit() {
  host::MSG msg;
  while (host::PeekMessageW(&msg, nullptr, host::WM_QUIT, host::WM_QUIT, host::PM_REMOVE)) {
  }
}

}  // namespace

void register_classes(State* s) {
  if (g_classes_registered) return;
  g_classes_registered = true;
  host::HICON icon = class_icon(s->opt[kOptIcon]);
  register_one(u"MainWidget", widget_procedure, icon);
  register_one(u"TableWidget", widget_procedure, icon);
  register_one(u"DrawWidget", tor::window::window_procedure, icon);
}

void run_loop(host::HWND top) {
  // The loop ends with its window too. The system keeps one quit message,
  // not one per PostQuitMessage: when a nested loop (a callback's dialog, a
  // message box) takes the quit of its own window and of this one, both
  // closed at once, this loop would otherwise wait for a quit that never
  // comes.
  host::MSG msg;
  while (host::IsWindow(top)) {
    if (host::GetMessageW(&msg, nullptr, 0, 0) <= 0) return;
    host::TranslateMessage(&msg);
    host::DispatchMessageW(&msg);
  }
  drop_stale_quit();  // the window's own, when still queued
}

void dispatch_pending() {
  host::MSG msg;
  while (host::PeekMessageW(&msg, nullptr, 0, 0, host::PM_REMOVE)) {
    if (msg.message == host::WM_QUIT) {
      // Not ours to take: leave it for the loop that waits for it.
      host::PostQuitMessage(static_cast<int>(msg.wParam));
      // Without this break the next PeekMessageW would fetch the reposted quit message again, and
      // the loop would never end.
      break;
    }
    host::TranslateMessage(&msg);
    host::DispatchMessageW(&msg);
  }
}

}  // namespace tor::widgets

using namespace tor::widgets;

TORAPI int TORCALL qqdini(int arrangement, int* id) {
  if (id) *id = -1;
  State* s = fetch("wgini");
  if (!s || !make_room(s, 1)) return 1;
  if (s->phase == 1 && s->level >= kMaxLevels) {
    report("Too many nested widgets");
    return 1;
  }
  Block* b = static_cast<Block*>(std::calloc(1, sizeof(Block)));
  if (!b) {
    report("Not enough memory");
    return 1;
  }
  if (s->phase == 1) {
    // A level that never reached its loop (wgini again while it was still
    // being built) is given up with its records; its window goes too, since
    // no loop would ever end it.
    host::HWND top = s->outer_frame ? s->outer_frame : s->main_window;
    if (!s->levels[s->level].running && host::IsWindow(top)) {
      const auto ends = s->close_ends_process;
      s->close_ends_process = 0;
      host::DestroyWindow(top);
      s->close_ends_process = ends;
      drop_stale_quit();
    }
    int saved = s->levels[s->level].saved_count;
    release_owned(s, saved, s->count);
    s->count = saved;
    s->level += 1;
  } else if (s->phase == 2) {
    release_owned(s, 0, s->count);
    s->count = 0;
    s->level = 1;
  } else {
    s->level = 1;
  }

  int i = s->count;
  init_leaf(s, i, kMain, 0);
  Widget& w = s->widgets[i];
  w.arrangement = arrangement == 0 ? kVertical : arrangement == 1 ? kHorizontal : kForm;
  w.data2 = s->opt[kOptCloseMeansOk];
  w.colours = 0;
  if (s->colour_set[kClrBackground]) {
    s->brushes[i] = host::CreateSolidBrush(s->colour[kClrBackground]);
    s->backgrounds[i] = s->colour[kClrBackground];
    w.colours = kOwnBackground;
  }
  Level& lv = s->levels[s->level];
  lv.main = i;
  lv.file_menu_created = 0;
  lv.file_menu = nullptr;

  ensure_setup(s);
  s->count += 1;
  s->phase = 1;
  s->draw_present = 0;
  s->main_shown = 0;
  s->focus = 0;

  if (s->help) {
    std::free(lv.help);
    lv.help = wide_dup(s->help);
  }
  std::free(lv.title);
  lv.title = wide_dup(s->title);

  w.data1 = ptr_slot(b);
  s->scrolled = s->typ[kTypScrolled] != 0;
  if (s->position_set) {
    b->x = s->form_x;
    b->y = s->form_y;
  } else if (s->level > 1) {
    const Block* below = block_of(s, s->levels[s->level - 1].main);
    b->x = (below ? below->x : 0) + 3 * s->right_extent / 4;
    b->y = (below ? below->y : 0) + 2 * s->bottom_extent / 3;
  }
  if (s->size_set && !s->scrolled) {
    b->width = s->form_width;
    b->height = s->form_height;
    w.mode = 1;
  } else {
    b->width = default_width_pixels(s);
    b->height = s->line_height;
    w.mode = 0;
  }
  if (w.arrangement != kForm) {
    b->cursor_x = s->hspace / 2;
    b->cursor_y = s->vspace;
  }
  s->right_extent = s->bottom_extent = 0;

  host::HMENU bar = host::CreateMenu();
  host::HMENU popup = host::CreatePopupMenu();
  if (s->menu_ok) host::AppendMenuW(popup, host::MF_STRING, kCommandOk, u"&OK");
  if (s->menu_quit) host::AppendMenuW(popup, host::MF_STRING, kCommandQuit, u"&Quit");
  if (s->menu_ok || s->menu_quit)
    host::AppendMenuW(bar, host::MF_POPUP, reinterpret_cast<host::UINT_PTR>(popup), u"&Exit");
  else
    host::DestroyMenu(popup);
  if (s->menu_help) host::AppendMenuW(bar, host::MF_STRING, kCommandHelp, u"&Help");
  s->menu_bar = bar;

  int win_w = b->width, win_h = b->height;
  if (s->scrolled) {
    win_w = s->size_set ? s->form_width : 2 * s->screen_width / 3;
    win_h = s->size_set ? s->form_height : 2 * s->screen_height / 3;
  }
  s->centred = s->opt[kOptCentre] != 0;
  if (s->centred) {
    b->x = (s->screen_width - win_w) / 2;
    b->y = (s->screen_height - win_h) / 2;
  }
  host::DWORD style = host::WS_OVERLAPPEDWINDOW;
  if (s->typ[kTypNoResize]) style &= ~host::WS_THICKFRAME;

  if (s->scrolled) {
    host::HWND outer = host::CreateWindowExW(0, u"MainWidget", s->title, style | host::WS_HSCROLL | host::WS_VSCROLL,
                                             b->x, b->y, win_w, win_h, nullptr, bar, tor::g_module, nullptr);
    host::HWND inner = host::CreateWindowExW(0, u"MainWidget", u"", host::WS_CHILD | host::WS_VISIBLE, 0, 0, b->width,
                                             b->height, outer, nullptr, tor::g_module, nullptr);
    w.frame = outer;
    s->outer_frame = outer;
    s->main_window = inner;
    host::ShowWindow(outer, host::SW_SHOWNORMAL);
    host::UpdateWindow(outer);
  } else {
    s->outer_frame = nullptr;
    s->main_window = host::CreateWindowExW(0, u"MainWidget", s->title, style, b->x, b->y, win_w, win_h, nullptr, bar,
                                           tor::g_module, nullptr);
  }
  s->windows[i] = s->main_window;

  if (s->size_set) b->width = s->form_width - 2 * (s->hspace / 2 + s->frame_width);
  if ((w.colours & kOwnBackground) && s->level == 1)
    host::SetClassLongPtrW(s->main_window, host::GCLP_HBRBACKGROUND, reinterpret_cast<host::LONG_PTR>(s->brushes[i]));

  if (id) *id = s->count;
  return 0;
}

// A container gets a record and a layout block but no window. Its block holds its offset within
// the main window, and place() puts later leaves relative to that.
TORAPI int TORCALL qqdbas(int parent, int arrangement, int* id) {
  if (id) *id = -1;
  State* s = fetch("wgbas");
  if (!s || !parent_check(s, index_of_id(parent)) || !make_room(s, 1)) return 1;
  int p = index_of_id(parent);
  int i = s->count;
  Block* b = static_cast<Block*>(std::calloc(1, sizeof(Block)));
  if (!b) {
    report("Not enough memory");
    return 1;
  }
  init_leaf(s, i, kBase, p);
  Widget& w = s->widgets[i];
  w.arrangement = arrangement == 0 ? kVertical : arrangement == 1 ? kHorizontal : kForm;
  w.encoding = 0;
  w.data1 = ptr_slot(b);
  const Widget& pw = s->widgets[p];
  Block* pb = block_of(s, p);
  if (pw.arrangement == kForm) {
    b->x = s->form_x + (pw.kind == kBase ? pb->x : 0);
    b->y = s->form_y + (pw.kind == kBase ? pb->y : 0);
    b->width = s->form_width;
    b->height = s->form_height;
    w.mode = 1;
  } else {
    int sibling = -1;
    // The new record is not counted yet, so the search starts right below it. If the nearest
    // earlier sibling is a container, the parent's cursor is moved past it now, because its size
    // was still open when it was created.
    for (int k = i - 1; k >= 1; --k)
      if (s->widgets[k].parent == p) {
        sibling = k;
        break;
      }
    if (sibling >= 0 && s->widgets[sibling].kind == kBase) {
      const Block* sb = block_of(s, sibling);
      if (pw.arrangement == kVertical)
        pb->cursor_y += sb->height + s->vspace;
      else
        pb->cursor_x += sb->width + s->hspace;
    }
    b->x = pb->cursor_x;
    b->y = pb->cursor_y;
    b->width = default_width_pixels(s);
    // The height starts at zero and place() adds to it as leaves arrive in a vertical container.
    b->height = 0;
    w.mode = 0;
  }
  b->cursor_x = b->x;
  b->cursor_y = b->y;
  s->count += 1;
  if (id) *id = s->count;
  return 0;
}

TORAPI int TORCALL qqdfin() {
  State* s = fetch("wgfin");
  if (!s) return 1;
  if (s->phase != 1) {
    report("No call to wgini");
    return 1;
  }
  Level& lv = s->levels[s->level];
  lv.saved_count = s->count;
  int m = lv.main;
  size_and_show(s, m, true);
  s->position_set = s->size_set = 0;

  host::HWND top = s->outer_frame ? s->outer_frame : s->main_window;
  lv.running = 1;
  run_loop(top);
  s->levels[s->level].running = 0;

  // A window still there after the loop goes now: the loop was told to end
  // so, or it took the quit of an enclosing dialog closed meanwhile, which
  // ends this one too (nothing would close it once wgfin has returned).
  if (s->destroy_after_loop || host::IsWindow(top)) {
    s->close_ends_process = 0;
    host::ShowWindow(top, host::SW_HIDE);
    host::DestroyWindow(top);
    s->destroy_after_loop = 0;
    drop_stale_quit();
  }
  s->close_ends_process = 1;
  s->level = s->level > 0 ? s->level - 1 : 0;
  s->position_set = s->size_set = s->margins_set = 0;
  s->focus = 0;
  if (s->level == 0) s->phase = 2;

  int from = s->level == 0 ? 0 : s->levels[s->level].saved_count;
  for (int i = from; i < s->count; ++i) {
    Widget& w = s->widgets[i];
    if (s->brushes[i]) {
      // The first level's main window lent its brush to the class.
      if (w.kind == kMain && w.level == 1 && s->windows[i] && host::IsWindow(s->windows[i]))
        host::SetClassLongPtrW(s->windows[i], host::GCLP_HBRBACKGROUND,
                               reinterpret_cast<host::LONG_PTR>(default_class_brush()));
      host::DeleteObject(s->brushes[i]);
      s->brushes[i] = nullptr;
    }
    w.colours = 0;
  }
  if (s->button_face_brush) {
    host::DeleteObject(s->button_face_brush);
    s->button_face_brush = nullptr;
  }
  for (int i = from; i < s->count; ++i) {
    Widget& w = s->widgets[i];
    bool bitmap_kind = w.kind == kLabel || w.kind == kPush || w.kind == kPopup || w.kind == kMenuEntry;
    // The value display of a scale is a label whose slots hold its range.
    bool scale_display = w.kind == kLabel && i > 0 &&
                         (s->widgets[i - 1].kind == kHScale || s->widgets[i - 1].kind == kVScale);
    if (bitmap_kind && !scale_display && w.data2) {
      host::DeleteObject(reinterpret_cast<host::HGDIOBJ>(w.data2));
      w.data2 = 0;
    }
  }
  if (s->level == 0) release_fonts(s);
  if (s->level >= 1) {
    for (int j = s->levels[s->level].saved_count - 1; j >= 0; --j) {
      if (s->widgets[j].kind != kMain) continue;
      s->main_window = s->windows[j];
      s->outer_frame = s->widgets[j].frame;
      s->scrolled = s->outer_frame != nullptr;
      s->main_shown = 1;
      break;
    }
    // The enclosing dialog closed meanwhile: its quit, which this loop took
    // or dropped as stale, is given back. The loop waiting around this
    // dialog (the enclosing one's, or the system's own loop of the control
    // whose notification opened it, such as a scroll bar's) has lost its
    // window and would otherwise wait for good.
    if (!host::IsWindow(s->outer_frame ? s->outer_frame : s->main_window)) host::PostQuitMessage(0);
  } else {
    s->main_window = nullptr;
    s->outer_frame = nullptr;
  }
  return 0;
}

TORAPI int TORCALL qqdrea() {
  State* s = fetch("reawgt");
  if (!s || !active_check(s)) return 1;
  // No loop is started, so the caller keeps control and has to call doevnt for messages to be
  // handled. Only the first call for a dialog has an effect.
  size_and_show(s, s->levels[s->level].main, false);
  return 0;
}

TORAPI int TORCALL qqdque() {
  State* s = existing();
  if (!s || s->phase != 1) return 1;
  fetch("doevnt");
  dispatch_pending();
  return 0;
}

TORAPI int TORCALL qqdsok() {
  State* s = fetch("sendok");
  if (!s) return 1;
  // Outside a dialog there is nothing to end.
  if (s->phase != 1) return 0;
  // The values are read while the controls still exist; closing may destroy them.
  read_back_values(s);
  s->close_ends_process = 0;
  // During a drop notification the window is not closed from inside its own control's message.
  // Instead the loop is told to quit, and wgfin destroys the window afterwards.
  if (s->in_drop_notification) {
    s->destroy_after_loop = 1;
    host::PostQuitMessage(0);
  } else {
    // SendMessageW returns only after the window has handled the close.
    host::SendMessageW(s->main_window, host::WM_CLOSE, 0, 0);
  }
  return 0;
}
