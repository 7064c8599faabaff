// Helpers of the widget kind tests: a fresh toolkit, the message boxes shown
// (recorded by the soft host; on Windows read and answered by a watcher
// thread, since a real message box waits for a user), input for the dialog
// loops, and ending a dialog.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "tordll.h"
#include "widgets/kinds.h"
#include "widgets/widgets.h"

#ifdef _WIN32
#include <functional>
#else
#include "host/soft/soft.h"
#endif

namespace kt {

namespace w = tor::widgets;

struct Message {
  std::string caption, text;
};

#ifdef _WIN32

// A hook on the test thread (kinds_watcher_test.cpp) sees each window as it
// is activated: message boxes are recorded and answered with their default
// button; an action given here runs once on the next "MainWidget" window of
// a standalone dialog.
std::vector<Message> messages();
void clear_messages();
void on_next_dialog(std::function<void(host::HWND)> act);
// The next system dialog is answered with this button instead (IDCANCEL).
void answer_next_box(int id);

#else

inline std::vector<Message> messages() {
  std::vector<Message> out;
  for (const auto& m : host::soft::message_log()) out.push_back({m.caption, m.text});
  return out;
}
inline void clear_messages() { host::soft::clear_message_log(); }

#endif

// The texts shown since the last clear, as "caption: text".
inline std::vector<std::string> shown() {
  std::vector<std::string> out;
  for (const auto& m : messages()) out.push_back(m.caption + ": " + m.text);
  return out;
}

inline w::State* state() { return w::existing(); }
inline host::HWND window_of(int id) { return state()->windows[id - 1]; }
inline w::Widget& widget(int id) { return state()->widgets[id - 1]; }

// A dialog from scratch: the state of earlier tests released, options that
// a test changes back at their defaults, closing the window means OK (so
// that a headless wait that closes the window ends the dialog normally).
inline int open_dialog(int arrangement = 0, const char* title = nullptr) {
  qqdfree();
  clear_messages();
#ifdef _WIN32
  // Nothing an earlier test left in the queue (a late quit) reaches this one.
  host::MSG msg;
  while (host::PeekMessageW(&msg, nullptr, 0, 0, host::PM_REMOVE)) {
  }
#endif
  if (title) qqdtit(title);
#ifndef _WIN32
  host::soft::clear_input();
  host::soft::set_idle_policy(host::soft::IdlePolicy::close_windows);
#endif
  qqdopt(1, 5);
  int id = -1;
  qqdini(arrangement, &id);
  return id;
}

// Shows the dialog (sized, not yet looping) so that positions are final.
inline void show() { qqdrea(); }

// Screen position of a point in a widget's window.
inline host::POINT screen(host::HWND w, int x, int y) {
  host::POINT p{x, y};
  host::ClientToScreen(w, &p);
  return p;
}

// Input that the next loop takes, in order: a click in a control, keys to
// the focus window (Windows: posted to the given window).
inline void click(host::HWND w, int x, int y) {
#ifdef _WIN32
  host::PostMessageW(w, host::WM_LBUTTONDOWN, host::MK_LBUTTON, host::MAKELPARAM(x, y));
  host::PostMessageW(w, host::WM_LBUTTONUP, 0, host::MAKELPARAM(x, y));
#else
  host::POINT p = screen(w, x, y);
  host::soft::click(p.x, p.y);
#endif
}
inline void key(host::HWND w, unsigned vk) {
#ifdef _WIN32
  host::PostMessageW(w, host::WM_KEYDOWN, vk, 1);
  host::PostMessageW(w, host::WM_KEYUP, vk, host::LPARAM(0xC0000001u));
#else
  (void)w;
  host::soft::press_key(vk);
#endif
}
inline void type(host::HWND w, const char* text) {
#ifdef _WIN32
  for (const char* p = text; *p; ++p) host::PostMessageW(w, host::WM_CHAR, static_cast<unsigned char>(*p), 1);
#else
  (void)w;
  host::soft::type_text(text);
#endif
}

// Runs the dialog's loop to its end: the close that ends it comes after the
// input given before.
inline void finish() {
  host::HWND main = state()->main_window;
#ifdef _WIN32
  qqdque();   // what the input posts in turn comes before the close
  host::PostMessageW(main, host::WM_CLOSE, 0, 0);
#else
  host::soft::script_close(main);
#endif
  qqdfin();
}

// Records callbacks: the identifiers they were given, in order.
struct Calls {
  std::vector<int> ids;
  std::vector<int> rows, columns;
};
inline Calls& calls() {
  static Calls c;
  return c;
}
inline void TORCALL record_plain(int* id, tor_addr) { calls().ids.push_back(*id); }
inline void TORCALL record_table(int* id, int* row, int* column) {
  calls().ids.push_back(*id);
  calls().rows.push_back(*row);
  calls().columns.push_back(*column);
}
inline tor_addr routine(void (TORCALL* f)(int*, tor_addr)) { return reinterpret_cast<tor_addr>(f); }
inline tor_addr routine(void (TORCALL* f)(int*, int*, int*)) { return reinterpret_cast<tor_addr>(f); }

}  // namespace kt
