// The soft host's own modal windows, shared by the message box and the file
// dialogs: a dialog window of the system's dialog class run by a modal loop
// that disables the owner, its keyboard (Tab, Enter, Escape, arrows between
// buttons) and its push buttons.
#pragma once

#include <string>

#include "host/soft/internal.h"

namespace host::soft::dialog {

struct Dialog {
  HWND window = nullptr;
  HWND owner = nullptr;
  bool done = false;
  int default_id = IDOK;
  virtual ~Dialog() = default;
  // The dialog window's messages (DefWindowProcW when not handled).
  virtual LRESULT message(HWND h, UINT m, WPARAM wp, LPARAM lp);
  // WM_COMMAND from a control, or a button chosen by the keyboard.
  virtual void command(int id) = 0;
  // The queue and the script are empty: what happens without a user.
  virtual void idle() = 0;
  // A key message before the dialog's own keys take it; true when taken.
  virtual bool key(const MSG&) { return false; }
};

// The dialog window, centred on the screen, with a client area of cx x cy.
HWND create(Dialog* d, const std::u16string& title, DWORD style, DWORD ex, int cx, int cy, HWND owner);
// Runs the modal loop until the dialog is done; the owner is disabled
// meanwhile and active again afterwards. The window is destroyed.
void run(Dialog* d);
// A push button: the "button" control when it is there, else a plain one of
// our own that behaves the same (BN_CLICKED, BM_SETSTYLE, BM_CLICK).
HWND button(HWND parent, int id, const std::u16string& text, RECT r, bool is_default);
// Makes the button `id` the default one (the others plain push buttons).
void set_default(Dialog* d, int id);

// Text conversions for the dialogs.
std::u16string from_wide(const WCHAR* s);
std::string utf8(const std::u16string& s);
std::u16string from_utf8(const std::string& s);

}  // namespace host::soft::dialog
