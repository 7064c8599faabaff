// Win32 host: controls, menus, common dialogs and modules, forwarded to the
// system one to one.
#include "host/host.h"
#include "host/win32/pass.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commdlg.h>
#include <commctrl.h>
// A macro for the system's TTTOOLINFOW; the host's structure has the name.
#undef TOOLINFOW

namespace host {

static_assert(sizeof(DRAWITEMSTRUCT) == sizeof(::DRAWITEMSTRUCT));
static_assert(sizeof(SCROLLINFO) == sizeof(::SCROLLINFO));
static_assert(sizeof(NMHDR) == sizeof(::NMHDR));
static_assert(sizeof(OPENFILENAMEW) == sizeof(::OPENFILENAMEW));
static_assert(offsetof(OPENFILENAMEW, lpfnHook) == offsetof(::OPENFILENAMEW, lpfnHook));
static_assert(sizeof(OFNOTIFYW) == sizeof(::OFNOTIFYW));
static_assert(sizeof(ICONINFO) == sizeof(::ICONINFO));
static_assert(sizeof(TOOLINFOW) == sizeof(::TTTOOLINFOW));
static_assert(offsetof(TOOLINFOW, lParam) == offsetof(::TTTOOLINFOW, lParam));
static_assert(sizeof(INITCOMMONCONTROLSEX) == sizeof(::INITCOMMONCONTROLSEX));

using win32::Any;
using win32::P;
using win32::R;

LONG GetWindowLongW(HWND w, int index) { return ::GetWindowLongW(P(w), index); }
LONG SetWindowLongW(HWND w, int index, LONG value) { return ::SetWindowLongW(P(w), index, value); }
DWORD GetClassLongW(HWND w, int index) { return ::GetClassLongW(P(w), index); }
DWORD SetClassLongW(HWND w, int index, LONG value) { return ::SetClassLongW(P(w), index, value); }
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  return ::MapWindowPoints(P(from), P(to), P(points), count);
}
BOOL DrawFocusRect(HDC dc, const RECT* r) { return ::DrawFocusRect(P(dc), P(r)); }
// name may be a resource number in pointer form instead of a string; P never reads through it, so
// either kind passes.
HICON LoadIconW(HINSTANCE instance, const WCHAR* name) { return R<HICON>(::LoadIconW(P(instance), P(name))); }
// The system makes new bitmaps for info, and the caller must delete them.
BOOL GetIconInfo(HICON icon, ICONINFO* info) { return ::GetIconInfo(P(icon), P(info)); }
int SetScrollInfo(HWND w, int bar, const SCROLLINFO* info, BOOL redraw) {
  return ::SetScrollInfo(P(w), bar, P(info), redraw);
}
BOOL GetScrollInfo(HWND w, int bar, SCROLLINFO* info) { return ::GetScrollInfo(P(w), bar, P(info)); }
BOOL EnableScrollBar(HWND w, UINT bar, UINT arrows) { return ::EnableScrollBar(P(w), bar, arrows); }

HMENU CreateMenu() { return R<HMENU>(::CreateMenu()); }
HMENU CreatePopupMenu() { return R<HMENU>(::CreatePopupMenu()); }
BOOL DestroyMenu(HMENU menu) { return ::DestroyMenu(P(menu)); }
// With MF_POPUP in flags, id carries the submenu's handle, which is why it is pointer-sized.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const WCHAR* item) {
  return ::AppendMenuW(P(menu), flags, id, P(item));
}
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, const WCHAR* item) {
  return ::InsertMenuW(P(menu), position, flags, id, P(item));
}
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return ::RemoveMenu(P(menu), position, flags); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return ::DeleteMenu(P(menu), position, flags); }
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) { return ::CheckMenuItem(P(menu), item, check); }
int GetMenuItemCount(HMENU menu) { return ::GetMenuItemCount(P(menu)); }
UINT GetMenuItemID(HMENU menu, int position) { return ::GetMenuItemID(P(menu), position); }
HMENU GetSubMenu(HMENU menu, int position) { return R<HMENU>(::GetSubMenu(P(menu), position)); }
BOOL SetMenu(HWND w, HMENU menu) { return ::SetMenu(P(w), P(menu)); }
HMENU GetMenu(HWND w) { return R<HMENU>(::GetMenu(P(w))); }
BOOL DrawMenuBar(HWND w) { return ::DrawMenuBar(P(w)); }
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* r) {
  return ::TrackPopupMenu(P(menu), flags, x, y, reserved, P(owner), P(r));
}

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) { return ::GetOpenFileNameW(P(ofn)); }
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn) { return ::GetSaveFileNameW(P(ofn)); }
// A 0 from either file dialog can mean cancel or failure; this call, made right after, gives 0 for
// a cancel.
DWORD CommDlgExtendedError() { return ::CommDlgExtendedError(); }

HMODULE LoadLibraryW(const WCHAR* name) { return R<HMODULE>(::LoadLibraryW(P(name))); }
// The result is a function pointer, so R casts it directly. The caller must cast it to the true
// signature before calling, and must not use it once FreeLibrary has unloaded the module.
FARPROC GetProcAddress(HMODULE module, const char* name) {
  return R<FARPROC>(::GetProcAddress(P(module), name));
}
BOOL FreeLibrary(HMODULE module) { return ::FreeLibrary(P(module)); }
UINT WinExec(const char* command, UINT show) { return ::WinExec(command, show); }

}  // namespace host
