// The system's count of a process's GDI and USER objects on Windows. Where
// GetGuiResources reports nothing (Wine), the handle tables tell instead:
// new handles fill the free slots before the table grows, so the highest
// slot of a batch of new handles moves up by every object left behind.
// Such counts are negative (-slot), so that callers can tell the two apart.
#pragma once
#ifdef _WIN32

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/host.h"
#include "host/host_ui.h"

namespace system_counts {

struct Counts {
  int gdi = 0, user = 0;
  bool slots() const { return gdi < 0; }
};

template <class Make, class Drop>
int highest_slot(int batch, Make make, Drop drop) {
  std::vector<void*> made;
  int top = 0;
  for (int i = 0; i < batch; ++i) {
    void* h = make();
    if (!h) continue;
    made.push_back(h);
    top = std::max(top, static_cast<int>(reinterpret_cast<uintptr_t>(h) & 0xFFFF));
  }
  for (void* h : made) drop(h);
  return top;
}
inline int gdi_slots() {
  return highest_slot(
      256, [] { return static_cast<void*>(host::CreatePen(0, 1, 0)); },
      [](void* h) { host::DeleteObject(static_cast<host::HPEN>(h)); });
}
inline int user_slots() {
  return highest_slot(
      64,
      [] {
        return static_cast<void*>(
            host::CreateWindowExA(0, "static", "", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr));
      },
      [](void* h) { host::DestroyWindow(static_cast<host::HWND>(h)); });
}

// GetGuiResources is not among the host's operations: taken from user32.
using GuiResources = host::DWORD(HOST_CALLBACK*)(void*, host::DWORD);
inline GuiResources gui_resources() {
  host::HMODULE user32 = host::LoadLibraryW(u"user32.dll");
  host::FARPROC proc = user32 ? host::GetProcAddress(user32, "GetGuiResources") : nullptr;
  return reinterpret_cast<GuiResources>(reinterpret_cast<void (*)()>(proc));
}

inline Counts now() {
  Counts c;
  if (GuiResources f = gui_resources()) {
    void* self = reinterpret_cast<void*>(static_cast<intptr_t>(-1));  // the current process
    c.gdi = static_cast<int>(f(self, 0));   // GR_GDIOBJECTS
    c.user = static_cast<int>(f(self, 1));  // GR_USEROBJECTS
  }
  if (c.gdi == 0 && c.user == 0) {
    c.gdi = -gdi_slots();
    c.user = -user_slots();
  }
  return c;
}

// What the system keeps once made, filled before the first count: the
// shared cursors and icons (Wine makes each when it is first loaded, for
// example a sizing cursor when the pointer first rests on a border, and
// keeps it for the process's life) and the cache of window drawing
// contexts (it grows to the most contexts ever held at once and never
// shrinks), what the drawing of a menu and of
// scroll bars makes. On Windows both are the system's and cost the process nothing.
inline void fill_caches() {
  for (int id = 32512; id <= 32651; ++id) {
    host::LoadCursorA(nullptr, host::MAKEINTRESOURCEA(id));
    host::LoadIconA(nullptr, host::MAKEINTRESOURCEA(id));
    for (int size : {16, 24, 32, 48})
      host::LoadImageA(nullptr, host::MAKEINTRESOURCEA(id), host::IMAGE_ICON, size, size, host::LR_SHARED);
  }
  host::HWND w = host::CreateWindowExA(0, "static", "", host::WS_OVERLAPPEDWINDOW | host::WS_HSCROLL | host::WS_VSCROLL, 0, 0, 200, 100, nullptr, nullptr,
                                       nullptr, nullptr);
  if (!w) return;
  // A window's system menu shown once (the Escape waiting in the queue ends
  // it): its fonts, arrow bitmaps and item icons are made then.
  host::ShowWindow(w, host::SW_SHOWNORMAL);
  host::UpdateWindow(w);
  host::PostMessageA(w, host::WM_KEYDOWN, host::VK_ESCAPE, 0);
  host::TrackPopupMenu(host::GetSystemMenu(w, host::FALSE), host::TPM_RETURNCMD, 10, 10, 0, w, nullptr);
  host::HDC held[40] = {};
  for (host::HDC& dc : held) dc = host::GetDC(w);
  for (host::HDC dc : held)
    if (dc) host::ReleaseDC(w, dc);
  host::DestroyWindow(w);
}

// Slots, counted down: a few of the system's own may come and go.
inline bool same(const Counts& before, const Counts& after) {
  if (before.slots()) return after.gdi >= before.gdi - 8 && after.user >= before.user - 8;
  return after.gdi == before.gdi && after.user == before.user;
}

}  // namespace system_counts

#endif
