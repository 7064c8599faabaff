// The Win32 side of the message box tests: the box's own loop does not
// always tell its owner that it waits (Wine's does not), so a second thread
// finds the box by its caption and posts the key to it, where the box's
// dialog handling takes it as a keyboard would give it.
#ifdef _WIN32
#include <windows.h>

#include <string>
#include <thread>

namespace boxkeys {

void post_key_to_box(const wchar_t* caption, unsigned key) {
  std::thread([title = std::wstring(caption), key] {
    for (int i = 0; i < 800; ++i) {
      HWND box = FindWindowW(L"#32770", title.c_str());
      if (box && IsWindowVisible(box)) {
        PostMessageW(box, WM_KEYDOWN, key, 1);
        PostMessageW(box, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
        return;
      }
      Sleep(25);
    }
  }).detach();
}

}  // namespace boxkeys
#endif
