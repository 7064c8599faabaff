// The presenter: shows the soft host's top-level windows on an X display and
// turns the display's pointer and keyboard events into the soft host's
// input. Headless (no display, or asked for), every call here does nothing.
#pragma once

#include <string>

#include "host/host.h"

namespace host::soft::detail {

struct Screen;

// A new emulated screen takes the display's size and depth.
void adopt_display_screen(Screen& s);

bool presenting();

// Windows, titles, pixels and the cursor out to the display, its events in
// as raw input and messages. Never blocks. Pixels are compared and sent at
// most every few milliseconds unless `now` asks for them at once. True when
// the display gave input or messages.
bool present(bool now);

// For the modal loops (moving, sizing, tracking a button, menus, message
// boxes): on a display, blocks until the user gives input and is true;
// headless it is false at once, and the loop ends as if nobody were there.
bool wait_for_input();

// Blocks until the display has something for us or timeout_ms passes (-1:
// no deadline). Pixels go out first.
void present_wait(int timeout_ms);

// Top-level windows shown, hidden, moved, sized, retitled, activated or
// destroyed reach the display when the outermost such change ends, as on
// Windows, without waiting for the program to take messages (changes of
// child windows only change pixels). Only exposures and clipboard requests
// are read then: other events would run window procedures inside the
// caller's call.
struct WindowChange {
  explicit WindowChange(HWND window);
  ~WindowChange();
  WindowChange(const WindowChange&) = delete;
  WindowChange& operator=(const WindowChange&) = delete;

 private:
  HWND window_;
};

// Pixels of a window (or of one of its children) changed: sent at once,
// or, within 15 ms of the last sending for drawing on that window, with the
// next drawing, change or wait after them.
void present_drawn(HWND window);

// The display's CLIPBOARD selection. Both are false headless, where the
// caller keeps its clipboard in the process. put: our text becomes the
// selection, served to other clients as UTF8_STRING or STRING. get: the
// selection's text (empty when nobody owns it or the owner gives no text).
bool clipboard_put(const std::u16string& text);
bool clipboard_get(std::u16string* text);

}  // namespace host::soft::detail
