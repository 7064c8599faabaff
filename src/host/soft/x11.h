// The presenter: shows the soft host's top-level windows on an X display and
// turns the display's pointer and keyboard events into the soft host's
// input. Headless (no display, or asked for), every call here does nothing.
#pragma once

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

}  // namespace host::soft::detail
