// Operations the soft host does not implement (yet): each fails as a Win32
// call that is not supported does, with ERROR_CALL_NOT_IMPLEMENTED. They are
// weak, so a file that implements one replaces the stub without any change
// here.
#include "host/host.h"

// Weak definitions of Win32 calls for windows, menus, file dialogs and modules, which report
// failure through the helper fail or forward to another call. The stubs that go through fail set
// the last error and then return the value their caller reads as failure. The four window and
// class long calls at the top do real work: they pass on to the pointer-sized functions and cut
// the result to 32 bits.
#define SOFT_PENDING __attribute__((weak))

namespace host {

namespace {
constexpr DWORD kNotImplemented = 120;
// T follows the argument, so fail(FALSE) gives an int, which is what BOOL is. With nullptr the
// handle type is named, because deduction would give nullptr_t.
template <class T>
T fail(T value) {
  SetLastError(kNotImplemented);
  return value;
}
}  // namespace

SOFT_PENDING LONG GetWindowLongW(HWND w, int index) { return LONG(GetWindowLongPtrW(w, index)); }
// The value is widened with its sign; the style cases of SetWindowLongPtrW cast it back to DWORD,
// so a style with the top bit set keeps its 32 bits.
SOFT_PENDING LONG SetWindowLongW(HWND w, int index, LONG value) { return LONG(SetWindowLongPtrW(w, index, value)); }
SOFT_PENDING DWORD GetClassLongW(HWND w, int index) { return DWORD(GetClassLongPtrW(w, index)); }
SOFT_PENDING DWORD SetClassLongW(HWND w, int index, LONG value) { return DWORD(SetClassLongPtrW(w, index, value)); }
SOFT_PENDING int MapWindowPoints(HWND, HWND, POINT*, UINT) { return fail(0); }
SOFT_PENDING BOOL DrawFocusRect(HDC, const RECT*) { return fail(FALSE); }
SOFT_PENDING HICON LoadIconW(HINSTANCE, const WCHAR*) { return fail<HICON>(nullptr); }
SOFT_PENDING BOOL GetIconInfo(HICON, ICONINFO*) { return fail(FALSE); }
SOFT_PENDING int SetScrollInfo(HWND, int, const SCROLLINFO*, BOOL) { return fail(0); }
SOFT_PENDING BOOL GetScrollInfo(HWND, int, SCROLLINFO*) { return fail(FALSE); }
SOFT_PENDING BOOL EnableScrollBar(HWND, UINT, UINT) { return fail(FALSE); }

SOFT_PENDING HMENU CreateMenu() { return fail<HMENU>(nullptr); }
SOFT_PENDING HMENU CreatePopupMenu() { return fail<HMENU>(nullptr); }
SOFT_PENDING BOOL DestroyMenu(HMENU) { return fail(FALSE); }
SOFT_PENDING BOOL AppendMenuW(HMENU, UINT, UINT_PTR, const WCHAR*) { return fail(FALSE); }
SOFT_PENDING BOOL InsertMenuW(HMENU, UINT, UINT, UINT_PTR, const WCHAR*) { return fail(FALSE); }
SOFT_PENDING BOOL RemoveMenu(HMENU, UINT, UINT) { return fail(FALSE); }
SOFT_PENDING BOOL DeleteMenu(HMENU, UINT, UINT) { return fail(FALSE); }
// The failure value is -1, since 0 is a valid earlier state (MF_UNCHECKED).
SOFT_PENDING DWORD CheckMenuItem(HMENU, UINT, UINT) { return fail(DWORD(-1)); }
SOFT_PENDING int GetMenuItemCount(HMENU) { return fail(-1); }
SOFT_PENDING UINT GetMenuItemID(HMENU, int) { return fail(UINT(-1)); }
SOFT_PENDING HMENU GetSubMenu(HMENU, int) { return fail<HMENU>(nullptr); }
SOFT_PENDING BOOL SetMenu(HWND, HMENU) { return fail(FALSE); }
// No menu is an ordinary answer for a window, so the last error stays untouched.
SOFT_PENDING HMENU GetMenu(HWND) { return nullptr; }
SOFT_PENDING BOOL DrawMenuBar(HWND) { return fail(FALSE); }
SOFT_PENDING BOOL TrackPopupMenu(HMENU, UINT, int, int, int, HWND, const RECT*) { return fail(FALSE); }

SOFT_PENDING BOOL GetOpenFileNameW(OPENFILENAMEW*) { return fail(FALSE); }
SOFT_PENDING BOOL GetSaveFileNameW(OPENFILENAMEW*) { return fail(FALSE); }
// After a FALSE from the file dialogs, 0 reads as a dialog the user cancelled.
SOFT_PENDING DWORD CommDlgExtendedError() { return 0; }

SOFT_PENDING HMODULE LoadLibraryW(const WCHAR*) { return fail<HMODULE>(nullptr); }
SOFT_PENDING FARPROC GetProcAddress(HMODULE, const char*) { return fail<FARPROC>(nullptr); }
SOFT_PENDING BOOL FreeLibrary(HMODULE) { return fail(FALSE); }
// WinExec reports success by values above 31, so 0 counts as failure.
SOFT_PENDING UINT WinExec(const char*, UINT) { return fail(UINT(0)); }

}  // namespace host
