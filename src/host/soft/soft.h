// The soft host's own interface for tests and headless use: what it shows
// instead of a screen, the input it is given instead of a mouse and a
// keyboard, and the count of its objects.
#pragma once

#include <string>
#include <vector>

namespace host::soft {

struct RecordedMessage {
  std::string caption;
  std::string text;
  unsigned type;
};

// Message boxes shown so far, oldest first.
const std::vector<RecordedMessage>& message_log();
void clear_message_log();

// The emulated display: size in pixels and depth in bits (32, 24, 16, 8 or
// 4). Set it before windows and bitmaps are made; a new depth resets the
// system palette.
void set_screen(int width, int height, int depth);

// Live objects by kind (stock objects and system cursors are not counted).
struct ObjectCounts {
  int windows = 0, dcs = 0, bitmaps = 0, pens = 0, brushes = 0, fonts = 0, palettes = 0, regions = 0,
      icons = 0, cursors = 0, metafiles = 0, menus = 0, classes = 0;
  int gdi() const { return dcs + bitmaps + pens + brushes + fonts + palettes + regions + metafiles; }
};
ObjectCounts object_counts();

// Input, in screen coordinates. Each call queues the events a real mouse or
// keyboard would give; they are turned into messages (hit testing, capture,
// focus, the window frame) when the message loop takes them.
enum Button { left = 0, right = 1, middle = 2 };
void mouse_move(int x, int y);
void mouse_button(Button b, bool down);
void click(int x, int y, Button b = left);
void drag(int x0, int y0, int x1, int y1, Button b = left);
void wheel(int x, int y, int delta);  // multiples of 120 away from the user
void key(unsigned vk, bool down);
void press_key(unsigned vk);  // down and up
void press_key_at(int x, int y, unsigned vk);  // moves the mouse there first
void type_text(const char* text);  // characters as their key presses
void clear_input();  // drops queued input and the script

// A script of input for waits: a GetMessage that finds nothing to return
// takes the next step of the script (an input call made later) before it
// applies the idle policy. Steps run in the order they were added.
void script_move(int x, int y);
void script_click(int x, int y, Button b = left);
void script_key(unsigned vk);
void script_close(void* window);  // the close button of a window's caption
void script_quit(int code);

// What GetMessage does when there is nothing to return and no script:
// close_windows (the default): post WM_CLOSE to each top-level window once
// per wait, then WM_QUIT(0) when every window has had its close;
// quit: post WM_QUIT(0) at once.
enum class IdlePolicy { close_windows, quit };
void set_idle_policy(IdlePolicy p);
IdlePolicy idle_policy();

// Beeps from MessageBeep, counted for tests.
int beep_count();

// Where the windows are shown: nowhere (headless), or on the X display that
// DISPLAY names. TOR_SOFT_DISPLAY=headless|x11 chooses for a whole program;
// without it the display is used when one can be opened. set_presenter(x11)
// is false when no display opens; made before any window, it also gives the
// emulated screen the display's size and depth.
enum class Presenter { headless, x11 };
bool set_presenter(Presenter p);
Presenter presenter();
unsigned long presented_window(const void* window);  // the X window showing it, 0 while none does

// Input from the display: a pointer event over the top-level window `top`
// (button -1 for a move), whatever the emulated z-order has at that point;
// a key with the character the keyboard layout gives it (0 for none; vk 0
// gives the character alone).
void display_pointer(void* top, int x, int y, int button, bool down);
void display_key(unsigned vk, bool down, unsigned character);

}  // namespace host::soft
