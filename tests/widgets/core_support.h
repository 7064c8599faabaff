// Helpers of the toolkit tests: a fresh toolkit state per test, the message
// boxes shown (answered with OK at once on both hosts), and input a user
// would give a running dialog. Input is a list of steps taken one at a time
// whenever the dialog's message loop waits with nothing else to do: on the
// soft host through its input script, under Win32 through a timer; a step
// may open nested dialogs, whose loops take the steps that follow.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "tordll.h"
#include "widgets/widgets.h"

namespace wt {

// Message boxes since the last clear, each as "title: text".
class Messages {
 public:
  Messages() { clear(); }
  void clear();
  std::vector<std::string> texts() const;
};

// A fresh toolkit state (and no input left from an earlier test); releases
// it again at the end of the scope.
class Session {
 public:
  Session();
  ~Session();
  Messages messages;
};

// Steps, taken in order while a loop waits.
void step(std::function<void()> action);
void type(const char* text);      // characters to the focus window
void key(unsigned vk);            // a key press to the focus window
void shift_tab();                 // Tab with Shift held
void click(int id);               // left button on the centre of a widget's window
void close(host::HWND top);       // the close button of a top-level window
void command(host::HWND w, int command_id);   // a menu choice
// Steps not taken yet (a dialog that ended early leaves some).
int steps_left();
// A last step that does nothing: a dialog that ended through the input
// before it leaves just this one (one that had to be ended for want of
// input took it).
void sentinel();
bool ended_before_sentinel();

// Widget helpers.
host::HWND window_of(int id);
host::RECT client_rect_in_main(int id);   // a widget's window in its main window's client area
std::string text_of(host::HWND w);
host::HWND focus();

// Screen font metrics, as the toolkit's layout takes them.
int line_height();
int char_width();

// Beeps so far; -1 where the host cannot count them.
int beeps();

// Live user and GDI objects of the process (windows, menus; pens, brushes,
// bitmaps, fonts, contexts). False with a reason where the host cannot
// count GDI objects and menus (they are -1 then; windows are always
// counted).
struct Objects {
  int windows = 0, menus = 0, gdi = 0;
};
bool objects(Objects* out, std::string* why);

// Bytes of heap in use; false where that cannot be measured.
bool heap_in_use(size_t* out);

}  // namespace wt
