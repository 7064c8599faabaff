// The input targets of the window system and the widget toolkit (soft host,
// headless): a dialog built from the input (the widget kinds, options, and
// callbacks that read and set values and open the standalone dialogs and
// nested dialogs), or graphics windows with their pauses and cursor
// routines; then input events decoded from the rest of the input (mouse
// moves, clicks, drags, wheel turns, keys with Shift, Control and Alt,
// typed text, the frame's moves, sizes and close box), queued before the
// loop starts, so that the loop, and any dialog opened inside it, takes them
// until they run out and the idle policy closes the windows.
// Afterwards every window and GDI object must be gone again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#ifndef _WIN32
#include "host/soft/soft.h"
#endif
#include "input_bytes.h"
#include "targets.h"
#include "tordll.h"
#include "widgets/widgets.h"
#include "window/window.h"

namespace tor_fuzz {

// ---- input events ----------------------------------------------------------

// The events as the soft host takes them (queued for the next loop), or on
// Windows posted to the window under the point, when it is `root` or one of
// its children; keys go to the focus. Posted input leaves the key state
// alone, so Shift and Control come as their own key messages there, and
// Alt is left out (a posted system key would start the menu's own loop).
namespace ev {
enum Button { left = 0, right = 1, middle = 2 };
#ifdef _WIN32
inline host::HWND g_root = nullptr, g_last = nullptr;
inline host::HWND post_at(int x, int y, host::UINT message, host::WPARAM wp) {
  host::POINT p{x, y};
  host::HWND w = host::WindowFromPoint(p);
  if (!w || !g_root || (w != g_root && !host::IsChild(g_root, w))) return nullptr;
  host::ScreenToClient(w, &p);
  host::PostMessageA(w, message, wp, host::MAKELPARAM(p.x, p.y));
  return g_last = w;
}
inline host::UINT down_message(Button b) {
  return b == right ? host::WM_RBUTTONDOWN : b == middle ? host::WM_MBUTTONDOWN : host::WM_LBUTTONDOWN;
}
inline void mouse_move(int x, int y) { post_at(x, y, host::WM_MOUSEMOVE, 0); }
inline void mouse_button(Button b, bool down) {
  if (g_last && host::IsWindow(g_last)) host::PostMessageA(g_last, down_message(b) + (down ? 0 : 1), 0, 0);
}
inline void click(int x, int y, Button b = left) {
  if (host::HWND w = post_at(x, y, down_message(b), b == right ? host::MK_RBUTTON : host::MK_LBUTTON)) {
    host::POINT p{x, y};
    host::ScreenToClient(w, &p);
    host::PostMessageA(w, down_message(b) + 1, 0, host::MAKELPARAM(p.x, p.y));
  }
}
inline void drag(int x0, int y0, int x1, int y1, Button b = left) {
  host::HWND w = post_at(x0, y0, down_message(b), b == right ? host::MK_RBUTTON : host::MK_LBUTTON);
  if (!w) return;
  // The window pressed keeps the mouse until the release.
  host::POINT p{x1, y1};
  host::ScreenToClient(w, &p);
  host::PostMessageA(w, host::WM_MOUSEMOVE, b == right ? host::MK_RBUTTON : host::MK_LBUTTON, host::MAKELPARAM(p.x, p.y));
  host::PostMessageA(w, down_message(b) + 1, 0, host::MAKELPARAM(p.x, p.y));
}
inline void wheel(int x, int y, int delta) {
  if (post_at(x, y, host::WM_MOUSEMOVE, 0))
    host::PostMessageA(g_last, host::WM_MOUSEWHEEL, static_cast<host::WPARAM>(static_cast<unsigned>(delta) << 16),
                       host::MAKELPARAM(x, y));
}
inline host::HWND key_window() {
  host::HWND f = host::GetFocus();
  return f ? f : g_root;
}
inline void key(unsigned vk, bool down) {
  if (host::HWND w = key_window()) {
    host::PostMessageA(w, down ? host::WM_KEYDOWN : host::WM_KEYUP, vk,
                       down ? 1 : static_cast<host::LPARAM>(0xC0000001u));
  }
}
inline void press_key(unsigned vk) {
  key(vk, true);
  if (vk >= '0' && vk <= 'Z') {
    if (host::HWND w = key_window()) host::PostMessageA(w, host::WM_CHAR, vk, 1);
  }
  key(vk, false);
}
inline void type_text(const char* text) {
  host::HWND w = key_window();
  for (const char* p = text; w && *p; ++p) host::PostMessageA(w, host::WM_CHAR, static_cast<unsigned char>(*p), 1);
}
inline void press_key_at(int x, int y, unsigned vk) {
  mouse_move(x, y);
  press_key(vk);
}
inline void close(host::HWND w) {
  if (w && host::IsWindow(w)) host::PostMessageA(w, host::WM_CLOSE, 0, 0);
}
#else
inline void mouse_move(int x, int y) { host::soft::mouse_move(x, y); }
inline void mouse_button(Button b, bool down) { host::soft::mouse_button(static_cast<host::soft::Button>(b), down); }
inline void click(int x, int y, Button b = left) { host::soft::click(x, y, static_cast<host::soft::Button>(b)); }
inline void drag(int x0, int y0, int x1, int y1, Button b = left) {
  host::soft::drag(x0, y0, x1, y1, static_cast<host::soft::Button>(b));
}
inline void wheel(int x, int y, int delta) { host::soft::wheel(x, y, delta); }
inline void key(unsigned vk, bool down) { host::soft::key(vk, down); }
inline void press_key(unsigned vk) { host::soft::press_key(vk); }
inline void type_text(const char* text) { host::soft::type_text(text); }
inline void press_key_at(int x, int y, unsigned vk) { host::soft::press_key_at(x, y, vk); }
#endif
}  // namespace ev

inline host::POINT point_in(Bytes& in, const host::RECT& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  return {r.left - 8 + in.range(0, w + 16), r.top - 8 + in.range(0, h + 16)};
}

inline unsigned any_key(Bytes& in) {
  static const unsigned keys[] = {host::VK_TAB, host::VK_LEFT, host::VK_UP, host::VK_RIGHT, host::VK_DOWN,
                                  host::VK_RETURN, host::VK_ESCAPE, host::VK_F1 + 9, host::VK_SPACE,
                                  host::VK_BACK, host::VK_DELETE, host::VK_HOME, host::VK_END, host::VK_PRIOR,
                                  host::VK_NEXT, 'A', 'C', 'V', 'X', 'Z', 'O', 'Q', '0', '5', '9', host::VK_F1};
  return keys[in.u8() % (sizeof keys / sizeof keys[0])];
}

// Texts a user types: numbers, words, paths to folders that exist and do
// not, masks.
inline const char* any_typed(Bytes& in) {
  static const char* texts[] = {"12", "-3.5e2", "abc", "x y", "..", "/", "sub/", "sub", "missing.txt",
                                "nowhere/file.dat", "*.txt", "a.txt", "C:\\", "\\\\", "1d5", "", "ÄÖü",
                                "0x1F", "9999999999", "sub/../a.txt"};
  return texts[in.u8() % (sizeof texts / sizeof texts[0])];
}

// Up to `n` events over the rectangle r (a window's, in screen coordinates).
inline void queue_events(Bytes& in, const host::RECT& r, int n) {
  for (int k = 0; k < n && !in.empty(); ++k) {
    switch (in.u8() % 13) {
      case 0: {
        const host::POINT p = point_in(in, r);
        ev::mouse_move(p.x, p.y);
        break;
      }
      case 1: case 2: {
        const host::POINT p = point_in(in, r);
        ev::click(p.x, p.y, static_cast<ev::Button>(in.u8() % 3));
        break;
      }
      case 3:
        ev::mouse_button(static_cast<ev::Button>(in.u8() % 3), in.flag());
        break;
      case 4: {
        const host::POINT a = point_in(in, r), b = point_in(in, r);
        ev::drag(a.x, a.y, b.x, b.y, in.u8() % 4 ? ev::left : ev::right);
        break;
      }
      case 5: {
        const host::POINT p = point_in(in, r);
        ev::wheel(p.x, p.y, 120 * in.range(-3, 3));
        break;
      }
      case 6: case 7: {
        const int mods = in.u8() & 7;
        if (mods & 1) ev::key(host::VK_SHIFT, true);
        if (mods & 2) ev::key(host::VK_CONTROL, true);
#ifndef _WIN32
        if (mods & 4) ev::key(host::VK_MENU, true);
#endif
        ev::press_key(any_key(in));
#ifndef _WIN32
        if (mods & 4) ev::key(host::VK_MENU, false);
#endif
        if (mods & 2) ev::key(host::VK_CONTROL, false);
        if (mods & 1) ev::key(host::VK_SHIFT, false);
        break;
      }
      case 8:
        ev::type_text(any_typed(in));
        break;
      case 9: {  // the caption dragged: a move
        const host::POINT b = point_in(in, r);
        ev::drag((r.left + r.right) / 2, r.top + 10, b.x, b.y);
        break;
      }
      case 10: {  // a border or corner dragged: a size
        const int side = in.u8() % 4;
        const int x = side == 0 ? r.left + 1 : r.right - 2, y = side == 1 ? r.top + 1 : r.bottom - 2;
        const host::POINT b = point_in(in, r);
        ev::drag(x, y, b.x, b.y);
        break;
      }
      case 11:  // the close box
        ev::click(r.right - 14, r.top + 13);
        break;
      default: {
        const host::POINT p = point_in(in, r);
        ev::press_key_at(p.x, p.y, any_key(in));
        break;
      }
    }
  }
}

inline host::RECT rect_of(host::HWND w) {
  host::RECT r{0, 0, 200, 150};
  if (w) host::GetWindowRect(w, &r);
  return r;
}

// A move or size as a window manager gives them, straight to the window.
inline void place(Bytes& in, host::HWND w) {
  if (!w || !host::IsWindow(w)) return;
  const host::RECT r = rect_of(w);
  host::SetWindowPos(w, nullptr, r.left + in.range(-40, 40), r.top + in.range(-40, 40), in.range(-5, 700),
                     in.range(-5, 500), host::SWP_NOZORDER);
}

// ---- dialogs ---------------------------------------------------------------


// What the callbacks do is drawn from a generator seeded by the input, so
// that the events take the input's bytes and the callbacks stay the same
// for the same input.
struct DialogRun {
  uint32_t seed = 1;
  int depth = 0;
  std::vector<int> kinds;  // by widget id, the builder's kind code
  uint32_t next() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  }
};
inline DialogRun& dialog_run() {
  static DialogRun r;
  return r;
}

enum Kind {
  kLabel, kCheck, kPush, kScale, kVScale, kBar, kList, kDropList, kBox, kScrolledText, kTable, kDraw, kText,
  kLabelledText, kFile, kPopup, kSeparator, kOk, kBase, kKinds
};

inline int kind_of(int id) {
  const auto& k = dialog_run().kinds;
  return id >= 1 && id <= static_cast<int>(k.size()) ? k[id - 1] : -1;
}

inline void build_dialog(Bytes& in, int depth);

// Reads a widget's value the way a caller would.
inline void read_widget(int id) {
  char text[257] = {};
  int v = 0, d = 0;
  float f = 0;
  switch (kind_of(id)) {
    case kCheck: qqgbut(id, &v); break;
    case kScale: case kVScale: qqgscl(id, &v, &d); break;
    case kList: qqglis(id, &v); break;
    case kBox: qqgbox(id, &v); break;
    case kText: case kLabelledText: qqgtxt(id, text); qqgnum(id, &v, &f, 1); qqgnum(id, &v, &f, 2); break;
    case kFile: qqgfil(id, text); break;
    case kTable: {
      char cell[81] = {};
      qqgtbs(id, 1, 1, cell);
      qqgtbi(id, 1, 2, &v);
      qqgtbf(id, 2, 1, &f);
      float values[64] = {};
      qqgtbl(id, values, 4, 1, 3);
      break;
    }
    case kDraw: qqgscl(-id, &v, &d); qqgscl(id, &v, &d); break;
    default: qqgatt(id, &v, static_cast<int>(dialog_run().next() % 4)); break;
  }
}

inline void set_widget(int id) {
  const uint32_t r = dialog_run().next();
  switch (kind_of(id)) {
    case kCheck: qqsbut(id, static_cast<int>(r % 3)); break;
    case kScale: case kVScale: qqsscl(id, r & 1 ? "3.5" : "-1e9"); break;
    case kBar: qqsval(id, r & 1 ? "50" : "1e30"); break;
    case kList: qqslis(id, static_cast<int>(r % 6) - 1); break;
    case kBox: qqsbox(id, static_cast<int>(r % 6) - 1); break;
    case kText: case kLabelledText: qqstxt(id, r & 1 ? "new text" : "0123456789012345678901234567890123456789"); break;
    case kFile: qqsfil(id, (g_work_dir + (r & 1 ? "/sub/c.txt" : "/missing")).c_str()); break;
    case kTable: {
      float value = r & 1 ? 1.25f : -7e20f;
      qqstbs(id, "cell", static_cast<int>(r % 4) - 1, static_cast<int>(r / 4 % 4) - 1, 1 + static_cast<int>(r / 16 % 4),
             static_cast<int>(r / 64 % 4));
      qqstbf(id, &value, static_cast<int>(r % 5) - 2, 1, -1, 1);
      qqstbi(id, static_cast<int>(r), -1, 1, 1 + static_cast<int>(r / 8 % 4));
      float values[64];
      for (int k = 0; k < 64; ++k) values[k] = static_cast<float>(k) / 3;
      qqstbl(id, values, static_cast<int>(r % 9), 1, 1 + static_cast<int>(r / 8 % 4), -2);
      break;
    }
    case kDraw: qqsscl(-id, "40"); break;
    default: qqsbgd(id, static_cast<int>(r % 256), 0, 255); break;
  }
}

inline void TORCALL on_widget(int* id, tor_addr);

// One callback's action, by the generator.
inline void act(int id) {
  DialogRun& run = dialog_run();
  switch (run.next() % 16) {
    case 0: case 1: case 2: read_widget(id); break;
    case 3: case 4: set_widget(id); break;
    case 5: qqdmsg("Message|of two lines"); break;
    case 6: { int answer = static_cast<int>(run.next() % 2); qqddbt("Question?", &answer); break; }
    case 7: { int sel = static_cast<int>(run.next() % 5); qqddls("Pick|one", "a|b|c|d", &sel); break; }
    case 8: { char text[257] = "start"; qqddtx("Text", text); break; }
    case 9: {
      char file[257] = {};
      std::snprintf(file, sizeof file, "%s/a.txt", g_work_dir.c_str());
      qqddfl("Open", file, run.next() & 1 ? "*.txt" : "*");
      break;
    }
    case 10:
      if (run.depth < 2) {
        // A nested dialog of a few widgets, its events already in the queue.
        const uint32_t s = run.next();
        const uint8_t bytes[] = {static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s >> 16),
                                 6, static_cast<uint8_t>(s >> 3), 12, 1, 2, 7, 3};
        Bytes nested(bytes, sizeof bytes);
        ++run.depth;
        build_dialog(nested, run.depth);
        --run.depth;
      }
      break;
    case 11: qqdsok(); break;
    case 12: qqwgerr("Fault", "swgxyz"); break;
    case 13: qqdque(); break;
    default: break;
  }
}

inline void TORCALL on_widget(int* id, tor_addr) {
  keep_process();
  act(id ? *id : 0);
  keep_process();
}
inline void TORCALL on_draw(int* id, int*) {
  keep_process();
  act(id ? *id : 0);
  keep_process();
}
inline void TORCALL on_table(int* id, int* row, int* column) {
  int v = 0;
  if (id && row && column) qqgtbi(*id, *row, *column, &v);
  keep_process();
  act(id ? *id : 0);
  keep_process();
}

// Options for the next widgets, then one widget of the input's choosing.
inline void add_widget(Bytes& in, std::vector<int>& containers) {
  DialogRun& run = dialog_run();
  const int parent = containers[in.u8() % containers.size()];
  int id = -1;
  const int kind = in.u8() % kKinds;
  switch (kind) {
    case kLabel: qqdlab(parent, "Label text", &id); break;
    case kCheck: qqdbut(parent, "Check", in.flag(), &id); break;
    case kPush: qqdpbut(parent, "Push", &id); break;
    case kScale: case kVScale:
      qqdopt(in.flag(), 14);
      qqdscl(parent, "Scale", "0", in.flag() ? "100" : "-5", "50", in.range(-1, 3), kind == kVScale, &id);
      break;
    case kBar:
      qqdopt(in.range(0, 7), 7);
      qqdtyp(in.flag(), 4);
      qqdpbar(parent, "0", "100", "7", &id);
      break;
    case kList:
      qqdtyp(in.range(0, 3), 0);
      qqdopt(in.range(1, 10), 15);
      qqdlis(parent, "one|two|three|four|five|six|seven|eight|nine|ten", in.range(0, 11), &id);
      break;
    case kDropList:
      qqdopt(in.range(-40, 40), 17);
      qqddlis(parent, "red|green|blue|a much longer entry", in.range(0, 5), &id);
      break;
    case kBox:
      qqdtyp(in.range(0, 2), 1);
      qqdbox(parent, "x|y|z", in.range(0, 4), &id);
      break;
    case kScrolledText: qqdstxt(parent, in.range(0, 6), in.range(0, 20), &id); break;
    case kTable: {
      qqdopt(in.flag(), 8);
      qqdopt(in.flag(), 9);
      qqdopt(in.range(0, 3), 10);
      qqdopt(in.range(0, 3), 11);
      qqdopt(in.range(0, 3), 12);
      qqdopt(in.range(1, 10), 16);
      qqdtyp(in.range(0, 2), 5);
      if (in.flag()) {
        float widths[3] = {4.0f, -30.0f, 0.0f};
        qqsray(widths, in.range(1, 3), 1);
      }
      qqdtbl(parent, in.range(1, 12), in.range(1, 6), &id);
      break;
    }
    case kDraw:
      qqdtyp(in.flag(), 3);
      qqdopt(in.flag(), 9);
      qqddraw(parent, &id);
      break;
    case kText:
      qqdopt(in.range(0, 3), 12);
      qqdtyp(in.range(0, 2), 10);
      qqdtxt(parent, in.flag() ? "12.5" : "text", &id);
      break;
    case kLabelledText: qqdltxt(parent, "Label", "value", in.range(-10, 110), &id); break;
    case kFile:
      qqdtyp(in.flag(), 6);
      qqdopt(in.flag(), 2);
      qqdfil(parent, "File", (g_work_dir + "/a.txt").c_str(), in.flag() ? "*.txt" : "*.dat|*.txt", &id);
      break;
    case kPopup: {
      int menu = -1;
      qqdtyp(in.flag(), 8);
      qqdpup(parent, "&Menu", &menu);
      run.kinds.resize(std::max<size_t>(run.kinds.size(), menu > 0 ? menu : 0), kPopup);
      const int entries = in.range(0, 4);
      for (int k = 0; k < entries && menu > 0; ++k) {
        int entry = -1;
        qqdapp(menu, k % 2 ? "Entry &two" : "Entry", &entry);
        if (entry > 0) {
          run.kinds.resize(std::max<size_t>(run.kinds.size(), entry), kLabel);
          run.kinds[entry - 1] = kPush;
          qqdacb(entry, reinterpret_cast<tor_addr>(&on_widget), 0);
        }
      }
      return;
    }
    case kSeparator: qqdtyp(in.flag(), 7); qqdsep(parent, &id); break;
    case kOk: qqdok(parent, &id); break;
    case kBase: qqdbas(parent, in.range(0, 2), &id); break;
  }
  if (id <= 0) return;
  if (run.kinds.size() < static_cast<size_t>(id)) run.kinds.resize(id, kLabel);
  run.kinds[id - 1] = kind;
  if (kind == kBase) {
    containers.push_back(id);
  } else if (kind == kTable) {
    qqdacb2(id, reinterpret_cast<tor_addr>(&on_table));
  } else if (kind == kDraw) {
    qqdacb(id, reinterpret_cast<tor_addr>(&on_widget), 0);
    qqdacb3(id, reinterpret_cast<tor_addr>(&on_draw));
  } else if (kind != kLabel && kind != kOk && kind != kSeparator && in.u8() % 4) {
    qqdacb(id, reinterpret_cast<tor_addr>(&on_widget), id);
  }
}

// A dialog: options, the main widget, the widgets, shown, the events
// queued, its loop; the values read back afterwards.
inline void build_dialog(Bytes& in, int depth) {
  DialogRun& run = dialog_run();
  qqdopt(1, 5);  // closing means OK; the process goes on
  qqdpop(1);     // no Quit entry (it ends the process)
  qqdtyp(in.flag(), 11);
  qqdtyp(in.flag() && in.flag(), 9);
  qqdopt(in.range(0, 3), 21);
  if (in.flag()) qqdwth(in.range(-100, 60));
  if (in.flag()) qqdhlp("Help text");
  int main = -1;
  qqdini(in.range(0, 2), &main);
  if (main <= 0) return;
  if (run.kinds.size() < static_cast<size_t>(main)) run.kinds.resize(main, kLabel);
  run.kinds[main - 1] = kBase;
  std::vector<int> containers{main};
  const int widgets = in.range(0, depth ? 4 : 24);
  for (int k = 0; k < widgets && !in.empty(); ++k) add_widget(in, containers);
  qqdrea();
  keep_process();
  const tor::widgets::State* s = tor::widgets::existing();
  host::HWND w = s ? s->main_window : nullptr;
  if (depth == 0) {
    if (in.u8() % 4 == 0) place(in, w);
#ifdef _WIN32
    ev::g_root = w;
#endif
    queue_events(in, rect_of(w), 400);
#ifdef _WIN32
    // The close after the input: what the input posts in turn comes first.
    qqdque();
    ev::close(w);
#endif
  }
  qqdfin();
}

// A small screen, headless whatever DISPLAY says: the windows made as large
// as the screen paint fewer pixels.
inline void small_screen() {
#ifndef _WIN32
  static bool done = false;
  if (!done) {
    host::soft::set_presenter(host::soft::Presenter::headless);
    host::soft::set_screen(640, 480, 32);
  }
  done = true;
#endif
}

inline void make_files() {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(g_work_dir) / "sub", ec);
  for (const char* f : {"a.txt", "b.dat", "sub/c.txt"}) {
    std::FILE* file = std::fopen((g_work_dir + "/" + f).c_str(), "wb");
    if (file) std::fclose(file);
  }
}

#ifdef _WIN32
// The system's counts are taken by the soak, over many runs.
struct Counts {};
inline Counts object_counts() { return {}; }
inline Problem check_counts(const Counts&, const char*) { return nullptr; }
inline void settle() {
  host::MSG msg;
  while (host::PeekMessageW(&msg, nullptr, 0, 0, host::PM_REMOVE)) {
  }
}
#else
using Counts = host::soft::ObjectCounts;
inline Counts object_counts() { return host::soft::object_counts(); }
inline Problem check_counts(const Counts& before, const char* what) {
  const Counts after = host::soft::object_counts();
  if (after.windows != before.windows) return what;
  if (after.gdi() != before.gdi()) return what;
  return nullptr;
}
inline void settle() {
  host::soft::clear_input();
  host::soft::clear_message_log();
  host::soft::set_idle_policy(host::soft::IdlePolicy::close_windows);
}
#endif

inline Problem run_dialog(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    started = true;
    small_screen();
    make_files();
  }
  qqdfree();
  settle();
  const Counts before = object_counts();
  Bytes in(data, size);
  DialogRun& run = dialog_run();
  run = DialogRun{};
  run.seed = in.u32();
  build_dialog(in, 0);
  qqdfree();
  settle();
  return check_counts(before, "windows or GDI objects left after the dialog");
}

// ---- graphics windows ------------------------------------------------------

inline void TORCALL on_window(int*, int*, int*, int*, int*) {}

inline host::HWND current_window() {
  const tor::DeviceState* d = tor::g_device;
  if (!d || !d->window) return nullptr;
  return d->window->slots[d->window->current_slot].window;
}

// A wait ends when its window closes: on Windows, where no idle policy
// closes it, the close is posted before the wait starts.
inline void end_wait() {
#ifdef _WIN32
  ev::close(current_window());
#endif
}

inline Problem run_window(const uint8_t* data, size_t size) {
  small_screen();
  qqwfree();
  settle();
  const Counts before = object_counts();
  Bytes in(data, size);
  static const int codes[] = {72, 73, 75, 79, 80, 81};
  int code = codes[in.u8() % 6];
  int page_w = in.range(-1, 4000), page_h = in.range(-1, 3000), size_mode = in.range(-1, 3);
  int x = in.range(-50, 300), y = in.range(-50, 300), w = in.range(0, 500), h = in.range(0, 400), depth = 0;
  char resolution = static_cast<char>(in.u8());
  int client_w = 0, buffer = in.range(0, 2), options = in.range(0, 3);
  qqwini(code, &page_w, &page_h, &size_mode, &x, &y, &w, &h, &depth, &resolution, &client_w, &buffer, &options);
  int one = 1;
  qqswincb(reinterpret_cast<tor_addr>(&on_window), &one);
  for (int step = 0; step < 32 && !in.empty(); ++step) {
    switch (in.u8() % 12) {
      case 0: {
        qqwclr(in.any_int());
        for (int k = in.range(1, 6); k > 0; --k) qqwdrw(in.range(-50, 600), in.range(-50, 500), in.range(0, 3));
        qqwfll(in.range(-10, 300), in.range(-10, 300), in.range(-5, 300), in.range(-5, 300), in.range(0, 255));
        qqwsym(in.range(-1, 20), in.range(0, 300), in.range(0, 300), in.range(0, 30));
        qqwcha(in.range(0, 255), in.range(0, 300), in.range(0, 300), 0);
        break;
      }
      case 1: case 2: case 3:
#ifdef _WIN32
        ev::g_root = current_window();
#endif
        queue_events(in, rect_of(current_window()), in.range(1, 40));
        break;
      case 4: {
        end_wait();
        int xs[16], ys[16], capacity = in.range(-1, 16), count = 0, overflow = 0;
        if (in.flag()) qqwcu1(xs, ys, &capacity, &count, &overflow);
        else qqwcu2(xs, ys, &capacity, &count, &overflow);
        break;
      }
      case 5: {
        end_wait();
        int a = 0, b = 0, c = 0, d = 0, m = in.range(-1, 6);
        switch (in.u8() % 4) {
          case 0: qqwcu3(&a, &b); break;
          case 1: qqwcu4(&a, &b, &m); break;
          case 2: qqwcu5(&a, &b, &c, &d); break;
          default: qqwcu6(&a, &b, &c, &d); break;
        }
        break;
      }
      case 6: {
        end_wait();
        const int mode = in.range(0, 5);
        qqwfin(mode == 4 ? 4 + 10 * in.range(0, 20) : mode + 10 * in.range(0, 2));
        break;
      }
      case 7: qqwnnp(); break;
      case 8:
        switch (in.u8() % 4) {
          case 0: qqwque(); break;
          case 1: qqwsbf(); break;
          case 2: qqwmb2(); break;
          default: qqwwincb(); break;
        }
        break;
      case 9: {
        int c2 = 72 + in.range(0, 8), pw = 1000, ph = 800, sm = 0, x2 = in.range(0, 200), y2 = in.range(0, 200);
        int w2 = in.range(0, 300), h2 = in.range(0, 300), cw = 0, ch = 0;
        switch (in.u8() % 4) {
          case 0: qqwopn(c2, &pw, &ph, &sm, &x2, &y2, &w2, &h2, &cw, &ch); break;
          case 1: qqwsel(in.range(-1, 9)); break;
          case 2: qqwcls(in.range(-1, 9)); break;
          default: qqwhid(in.range(-1, 9), in.flag()); break;
        }
        break;
      }
      case 10: place(in, current_window()); break;
      default: qqwtit(in.flag() ? "A title" : ""); break;
    }
  }
  end_wait();
  qqwfin(3);
  qqwfree();
  settle();
  return check_counts(before, "windows or GDI objects left after qqwfree");
}

}  // namespace tor_fuzz
