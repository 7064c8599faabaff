// Win32 host: windows, messages, GDI, text and metafiles, forwarded to the
// system one to one. The host's structures have the system's layout (checked
// below), so pointers pass through unchanged.
#include "host/host.h"
#include "host/win32/pass.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// On 32-bit Windows the pointer-sized longs are macros for the 32-bit ones;
// the host defines them as functions of their own.
#undef GetWindowLongPtrA
#undef SetWindowLongPtrA
#undef GetWindowLongPtrW
#undef SetWindowLongPtrW
#undef GetClassLongPtrA
#undef SetClassLongPtrA
#undef GetClassLongPtrW
#undef SetClassLongPtrW

namespace host {

// A host structure that drifted from the system's would make the system read or write past the
// caller's memory, so a mismatch stops the build here instead. Equal sizes do not prove an equal
// field order, which is why a few offsets are checked as well.
static_assert(sizeof(MSG) == sizeof(::MSG));
static_assert(sizeof(WNDCLASSEXW) == sizeof(::WNDCLASSEXW));
static_assert(sizeof(WNDCLASSEXA) == sizeof(::WNDCLASSEXA));
static_assert(sizeof(WNDCLASSA) == sizeof(::WNDCLASSA));
static_assert(sizeof(WNDCLASSW) == sizeof(::WNDCLASSW));
static_assert(sizeof(CREATESTRUCTW) == sizeof(::CREATESTRUCTW));
static_assert(sizeof(CREATESTRUCTA) == sizeof(::CREATESTRUCTA));
// On 64-bit Windows dwExStyle sits at 72 in an 80-byte structure, so four padding bytes follow it
// and the size check alone would miss a shift of that field.
static_assert(offsetof(CREATESTRUCTW, dwExStyle) == offsetof(::CREATESTRUCTW, dwExStyle));
// The size covers a single colour entry: 40 bytes of header plus 4 make 44. Callers with a longer
// colour table allocate past the end of the structure.
static_assert(sizeof(BITMAPINFO) == sizeof(::BITMAPINFO));
static_assert(sizeof(POINT) == sizeof(::POINT) && sizeof(RECT) == sizeof(::RECT) && sizeof(SIZE) == sizeof(::SIZE));
static_assert(sizeof(PAINTSTRUCT) == sizeof(::PAINTSTRUCT));
static_assert(sizeof(BITMAP) == sizeof(::BITMAP));
static_assert(sizeof(BITMAPINFOHEADER) == sizeof(::BITMAPINFOHEADER));
static_assert(sizeof(LOGPALETTE) == sizeof(::LOGPALETTE));
// The A and W fonts differ only in the width of the face name: 28 + 32 bytes make 60 here, and 28
// + 64 make 92 for LOGFONTW.
static_assert(sizeof(LOGFONTA) == sizeof(::LOGFONTA));
static_assert(sizeof(LOGFONTW) == sizeof(::LOGFONTW));
static_assert(sizeof(TEXTMETRICA) == sizeof(::TEXTMETRICA));
static_assert(sizeof(TEXTMETRICW) == sizeof(::TEXTMETRICW));
static_assert(sizeof(LOGBRUSH) == sizeof(::LOGBRUSH));
static_assert(sizeof(LOGPEN) == sizeof(::LOGPEN));
// Strings for the W calls are handed over without conversion, so the host's character must be the
// system's 16-bit unit.
static_assert(sizeof(WCHAR) == sizeof(::WCHAR));
// The four character fields before tmItalic are WCHARs, so it lies at 44 + 4 * 2 = 52. A wider
// character type would move it.
static_assert(offsetof(TEXTMETRICW, tmItalic) == offsetof(::TEXTMETRICW, tmItalic));
// In 64-bit MSG the point ends at byte 44 of 48, so it could slide into the padding without
// changing the size.
static_assert(offsetof(MSG, pt) == offsetof(::MSG, pt));
static_assert(sizeof(WINDOWPOS) == sizeof(::WINDOWPOS));
static_assert(sizeof(MINMAXINFO) == sizeof(::MINMAXINFO));

using win32::Any;
using win32::P;
using win32::R;

// Returns only when the user has closed the box. The system runs its own message loop meanwhile,
// so window procedures of this thread can be entered during the call.
int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type) {
  return ::MessageBoxW(P(owner), P(text), P(caption), type);
}
BOOL MessageBeep(UINT type) { return ::MessageBeep(type); }
// The code belongs to the calling thread and later system calls may overwrite it, so it has to be
// read directly after the call that failed.
DWORD GetLastError() { return ::GetLastError(); }
// Clearing the code first tells a failure from a genuine zero in calls such as SetWindowLongA,
// which return the previous value.
void SetLastError(DWORD code) { ::SetLastError(code); }
// Wraps to zero after about 49.7 days. Subtract as unsigned to measure time: from 0xFFFFFFF0 to
// 0x10 gives 0x20, or 32 ms, across the wrap.
DWORD GetTickCount() { return ::GetTickCount(); }
// The thread takes no messages while it sleeps, so its windows neither paint nor answer input.
void Sleep(DWORD milliseconds) { ::Sleep(milliseconds); }

#ifdef _WIN64
// The 64-bit system exports real pointer-sized functions, so handles and procedure addresses keep
// their upper halves.
LONG_PTR GetWindowLongPtrA(HWND w, int i) { return ::GetWindowLongPtrA(P(w), i); }
// Replacing the window procedure through the A call makes the window an ANSI one, and the W call
// below makes it a Unicode one. That decides the form in which text messages reach the procedure.
LONG_PTR SetWindowLongPtrA(HWND w, int i, LONG_PTR v) { return ::SetWindowLongPtrA(P(w), i, v); }
LONG_PTR GetWindowLongPtrW(HWND w, int i) { return ::GetWindowLongPtrW(P(w), i); }
LONG_PTR SetWindowLongPtrW(HWND w, int i, LONG_PTR v) { return ::SetWindowLongPtrW(P(w), i, v); }
ULONG_PTR GetClassLongPtrA(HWND w, int i) { return ::GetClassLongPtrA(P(w), i); }
// Changes the class and not just this window: w only serves to find it, and other windows of the
// class see the new value.
ULONG_PTR SetClassLongPtrA(HWND w, int i, LONG_PTR v) { return ::SetClassLongPtrA(P(w), i, v); }
ULONG_PTR GetClassLongPtrW(HWND w, int i) { return ::GetClassLongPtrW(P(w), i); }
ULONG_PTR SetClassLongPtrW(HWND w, int i, LONG_PTR v) { return ::SetClassLongPtrW(P(w), i, v); }
#else
// A 32-bit system has only the LONG calls. LONG_PTR is 32 bits wide there, so narrowing with
// LONG(v) in the setters loses nothing.
LONG_PTR GetWindowLongPtrA(HWND w, int i) { return ::GetWindowLongA(P(w), i); }
LONG_PTR SetWindowLongPtrA(HWND w, int i, LONG_PTR v) { return ::SetWindowLongA(P(w), i, LONG(v)); }
LONG_PTR GetWindowLongPtrW(HWND w, int i) { return ::GetWindowLongW(P(w), i); }
LONG_PTR SetWindowLongPtrW(HWND w, int i, LONG_PTR v) { return ::SetWindowLongW(P(w), i, LONG(v)); }
ULONG_PTR GetClassLongPtrA(HWND w, int i) { return ::GetClassLongA(P(w), i); }
ULONG_PTR SetClassLongPtrA(HWND w, int i, LONG_PTR v) { return ::SetClassLongA(P(w), i, LONG(v)); }
ULONG_PTR GetClassLongPtrW(HWND w, int i) { return ::GetClassLongW(P(w), i); }
ULONG_PTR SetClassLongPtrW(HWND w, int i, LONG_PTR v) { return ::SetClassLongW(P(w), i, LONG(v)); }
#endif

// Gives 0 on failure, which includes a name already registered for the same instance. Windows of a
// class registered here receive their message text as ANSI.
ATOM RegisterClassA(const WNDCLASSA* wc) {
  return static_cast<ATOM>(::RegisterClassA(P(wc)));
}

// Windows of this class receive UTF-16 text, so its procedure should hand unhandled messages to
// DefWindowProcW and not to the A form.
ATOM RegisterClassW(const WNDCLASSW* wc) {
  return static_cast<ATOM>(::RegisterClassW(P(wc)));
}

// The caller must have set cbSize to the size of the structure, or the system refuses the
// registration.
ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  return static_cast<ATOM>(::RegisterClassExA(P(wc)));
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  return static_cast<ATOM>(::RegisterClassExW(P(wc)));
}

// Fails while a window of the class still exists, so destroy the windows first.
BOOL UnregisterClassA(const char* name, HINSTANCE instance) {
  return static_cast<BOOL>(::UnregisterClassA(P(name), P(instance)));
}

BOOL UnregisterClassW(const WCHAR* name, HINSTANCE instance) {
  return static_cast<BOOL>(::UnregisterClassW(P(name), P(instance)));
}

BOOL GetClassInfoExA(HINSTANCE instance, const char* name, WNDCLASSEXA* wc) {
  return static_cast<BOOL>(::GetClassInfoExA(P(instance), P(name), P(wc)));
}

BOOL GetClassInfoExW(HINSTANCE instance, const WCHAR* name, WNDCLASSEXW* wc) {
  return static_cast<BOOL>(::GetClassInfoExW(P(instance), P(name), P(wc)));
}

// Reads 32 bits only. For handles and procedure addresses in a 64-bit process use
// GetClassLongPtrA.
DWORD GetClassLongA(HWND w, int index) {
  return static_cast<DWORD>(::GetClassLongA(P(w), index));
}

DWORD SetClassLongA(HWND w, int index, LONG value) {
  return static_cast<DWORD>(::SetClassLongA(P(w), index, value));
}

// The window procedure already runs for WM_NCCREATE and WM_CREATE before this returns, so the
// caller's stored handle is not set yet at that time. param reaches those messages as
// lpCreateParams of the CREATESTRUCTA. The result is null when creation fails or the procedure
// rejects it.
HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  return R<HWND>(::CreateWindowExA(ex_style, P(class_name), P(title), style, x, y, width, height, P(parent), P(menu), P(instance), P(param)));
}

HWND CreateWindowExW(DWORD ex_style, const WCHAR* class_name, const WCHAR* title, DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  return R<HWND>(::CreateWindowExW(ex_style, P(class_name), P(title), style, x, y, width, height, P(parent), P(menu), P(instance), P(param)));
}

// Works only on the thread that created the window. Child windows go with it, and the procedure
// receives WM_DESTROY and WM_NCDESTROY before the call returns.
BOOL DestroyWindow(HWND w) {
  return static_cast<BOOL>(::DestroyWindow(P(w)));
}

// A true answer can be stale for another thread's window, and the system may reuse a handle value
// for a new window.
BOOL IsWindow(HWND w) {
  return static_cast<BOOL>(::IsWindow(P(w)));
}

// Also looks at the parents' visible style, so a shown child of a hidden window counts as hidden.
// A window fully covered by others still counts as visible.
BOOL IsWindowVisible(HWND w) {
  return static_cast<BOOL>(::IsWindowVisible(P(w)));
}

BOOL IsWindowEnabled(HWND w) {
  return static_cast<BOOL>(::IsWindowEnabled(P(w)));
}

// Finds descendants at any depth. A window is not its own child.
BOOL IsChild(HWND parent, HWND w) {
  return static_cast<BOOL>(::IsChild(P(parent), P(w)));
}

// The result tells whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND w, int command) {
  return static_cast<BOOL>(::ShowWindow(P(w), command));
}

// The position is relative to the parent's client area for a child window and to the screen for a
// top-level one.
BOOL MoveWindow(HWND w, int x, int y, int width, int height, BOOL repaint) {
  return static_cast<BOOL>(::MoveWindow(P(w), x, y, width, height, repaint));
}

// The flags decide which arguments count: with SWP_NOMOVE x and y are ignored, with SWP_NOSIZE cx
// and cy, and with SWP_NOZORDER after.
BOOL SetWindowPos(HWND w, HWND after, int x, int y, int cx, int cy, UINT flags) {
  return static_cast<BOOL>(::SetWindowPos(P(w), P(after), x, y, cx, cy, flags));
}

// Left and top come back as 0, so right and bottom are the width and height of the client area.
BOOL GetClientRect(HWND w, RECT* r) {
  return static_cast<BOOL>(::GetClientRect(P(w), P(r)));
}

// Screen coordinates, with right and bottom just outside the window: the width is right - left.
BOOL GetWindowRect(HWND w, RECT* r) {
  return static_cast<BOOL>(::GetWindowRect(P(w), P(r)));
}

BOOL ClientToScreen(HWND w, POINT* p) {
  return static_cast<BOOL>(::ClientToScreen(P(w), P(p)));
}

BOOL ScreenToClient(HWND w, POINT* p) {
  return static_cast<BOOL>(::ScreenToClient(P(w), P(p)));
}

// Turns a wanted client rectangle into the outer window rectangle in place, so left and top
// usually become negative. Room for scroll bars is not added, whatever the style says.
BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD ex_style) {
  return static_cast<BOOL>(::AdjustWindowRectEx(P(r), style, menu, ex_style));
}

// The point is passed by value, and the host's POINT is a different type from the system's, so it
// is rebuilt field by field rather than passed as a pointer.
HWND WindowFromPoint(POINT p) {
  return R<HWND>(::WindowFromPoint(::POINT{p.x, p.y}));
}

BOOL SetWindowTextA(HWND w, const char* text) {
  return static_cast<BOOL>(::SetWindowTextA(P(w), P(text)));
}

BOOL SetWindowTextW(HWND w, const WCHAR* text) {
  return static_cast<BOOL>(::SetWindowTextW(P(w), P(text)));
}

// size includes the terminating null: with size 4 the title "Hello" is cut to "Hel" and the result
// is 3.
int GetWindowTextA(HWND w, char* text, int size) {
  return static_cast<int>(::GetWindowTextA(P(w), P(text), size));
}

int GetWindowTextW(HWND w, WCHAR* text, int size) {
  return static_cast<int>(::GetWindowTextW(P(w), P(text), size));
}

// Leaves out the terminating null, so a buffer for GetWindowTextA needs one character more. The
// length may be larger than the text that is then copied.
int GetWindowTextLengthA(HWND w) {
  return static_cast<int>(::GetWindowTextLengthA(P(w)));
}

int GetWindowTextLengthW(HWND w) {
  return static_cast<int>(::GetWindowTextLengthW(P(w)));
}

// For a popup window this gives the owner, and for an unowned top-level window null.
HWND GetParent(HWND w) {
  return R<HWND>(::GetParent(P(w)));
}

HWND GetDesktopWindow() {
  return R<HWND>(::GetDesktopWindow());
}

// Returns whether the window was disabled before the call, not whether it succeeded.
BOOL EnableWindow(HWND w, BOOL enable) {
  return static_cast<BOOL>(::EnableWindow(P(w), enable));
}

LONG GetWindowLongA(HWND w, int index) {
  return static_cast<LONG>(::GetWindowLongA(P(w), index));
}

LONG SetWindowLongA(HWND w, int index, LONG value) {
  return static_cast<LONG>(::SetWindowLongA(P(w), index, value));
}

int GetDlgCtrlID(HWND w) {
  return static_cast<int>(::GetDlgCtrlID(P(w)));
}

HWND GetDlgItem(HWND parent, int id) {
  return R<HWND>(::GetDlgItem(P(parent), id));
}

// The windows losing and gaining the focus get their messages inside this call, so their
// procedures may run before it returns. The result is the window that had the focus, or null.
HWND SetFocus(HWND w) {
  return R<HWND>(::SetFocus(P(w)));
}

HWND GetFocus() {
  return R<HWND>(::GetFocus());
}

// Mouse messages go to w until ReleaseCapture or another window's capture. The window that loses
// the capture is told by WM_CAPTURECHANGED.
HWND SetCapture(HWND w) {
  return R<HWND>(::SetCapture(P(w)));
}

HWND GetCapture() {
  return R<HWND>(::GetCapture());
}

BOOL ReleaseCapture() {
  return static_cast<BOOL>(::ReleaseCapture());
}

// The system may refuse to bring the window forward when the process is not entitled to take the
// foreground.
BOOL SetForegroundWindow(HWND w) {
  return static_cast<BOOL>(::SetForegroundWindow(P(w)));
}

HWND GetForegroundWindow() {
  return R<HWND>(::GetForegroundWindow());
}

HWND SetActiveWindow(HWND w) {
  return R<HWND>(::SetActiveWindow(P(w)));
}

// Looks only at the calling thread's windows, so it can be null while GetForegroundWindow names
// another program's window.
HWND GetActiveWindow() {
  return R<HWND>(::GetActiveWindow());
}

BOOL BringWindowToTop(HWND w) {
  return static_cast<BOOL>(::BringWindowToTop(P(w)));
}

// With revert false this gives a copy of the menu that the program may change. With revert true
// the standard menu is restored and the result is null.
HMENU GetSystemMenu(HWND w, BOOL revert) {
  return R<HMENU>(::GetSystemMenu(P(w), revert));
}

// The result is the item's previous state, or -1 when the item does not exist, so it is no plain
// yes or no.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  return static_cast<BOOL>(::EnableMenuItem(P(menu), item, flags));
}

// A missing item gives -1, which is 0xFFFFFFFF in this unsigned result. Test for that before
// testing single flags.
UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  return static_cast<UINT>(::GetMenuState(P(menu), item, flags));
}

int SetScrollPos(HWND w, int bar, int pos, BOOL redraw) {
  return static_cast<int>(::SetScrollPos(P(w), bar, pos, redraw));
}

int GetScrollPos(HWND w, int bar) {
  return static_cast<int>(::GetScrollPos(P(w), bar));
}

BOOL SetScrollRange(HWND w, int bar, int min, int max, BOOL redraw) {
  return static_cast<BOOL>(::SetScrollRange(P(w), bar, min, max, redraw));
}

BOOL GetScrollRange(HWND w, int bar, int* min, int* max) {
  return static_cast<BOOL>(::GetScrollRange(P(w), bar, P(min), P(max)));
}

BOOL ShowScrollBar(HWND w, int bar, BOOL show) {
  return static_cast<BOOL>(::ShowScrollBar(P(w), bar, show));
}

// The state is as of the last message this thread took, not the present moment. A pressed key sets
// the top bit, which makes the SHORT negative; the lowest bit is the toggle state.
SHORT GetKeyState(int vk) {
  return static_cast<SHORT>(::GetKeyState(vk));
}

// name may be a resource number in pointer form instead of text, so it must not be read as a
// string. A null instance selects the system's own cursors. The cursor is shared and must not be
// destroyed.
HCURSOR LoadCursorA(HINSTANCE instance, const char* name) {
  return R<HCURSOR>(::LoadCursorA(P(instance), P(name)));
}

HCURSOR LoadCursorW(HINSTANCE instance, const WCHAR* name) {
  return R<HCURSOR>(::LoadCursorW(P(instance), P(name)));
}

HICON LoadIconA(HINSTANCE instance, const char* name) {
  return R<HICON>(::LoadIconA(P(instance), P(name)));
}

// Lasts only until the next mouse movement if the window class has a cursor of its own, unless the
// window handles WM_SETCURSOR.
HCURSOR SetCursor(HCURSOR cursor) {
  return R<HCURSOR>(::SetCursor(P(cursor)));
}

HCURSOR GetCursor() {
  return R<HCURSOR>(::GetCursor());
}

BOOL GetCursorPos(POINT* p) {
  return static_cast<BOOL>(::GetCursorPos(P(p)));
}

BOOL SetCursorPos(int x, int y) {
  return static_cast<BOOL>(::SetCursorPos(x, y));
}

// Moves a counter up or down and returns it; the cursor shows while it is 0 or more. Two hides
// therefore need two shows.
int ShowCursor(BOOL show) {
  return static_cast<int>(::ShowCursor(show));
}

// The caller must free the result with the call for its type, unless LR_SHARED was given.
HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags) {
  return R<HANDLE>(::LoadImageA(P(instance), P(name), type, cx, cy, flags));
}

HANDLE LoadImageW(HINSTANCE instance, const WCHAR* name, UINT type, int cx, int cy, UINT flags) {
  return R<HANDLE>(::LoadImageW(P(instance), P(name), type, cx, cy, flags));
}

BOOL DestroyIcon(HICON icon) {
  return static_cast<BOOL>(::DestroyIcon(P(icon)));
}

BOOL DestroyCursor(HCURSOR cursor) {
  return static_cast<BOOL>(::DestroyCursor(P(cursor)));
}

int GetSystemMetrics(int index) {
  return static_cast<int>(::GetSystemMetrics(index));
}

DWORD GetSysColor(int index) {
  return static_cast<DWORD>(::GetSysColor(index));
}

// The system owns this brush, so it must not be passed to DeleteObject.
HBRUSH GetSysColorBrush(int index) {
  return R<HBRUSH>(::GetSysColorBrush(index));
}

// The result has three values despite its type: 0 for WM_QUIT, -1 for an error and otherwise
// nonzero. A loop that only tests for nonzero keeps running on an error.
BOOL GetMessageA(MSG* msg, HWND w, UINT first, UINT last) {
  return static_cast<BOOL>(::GetMessageA(P(msg), P(w), first, last));
}

BOOL GetMessageW(MSG* msg, HWND w, UINT first, UINT last) {
  return static_cast<BOOL>(::GetMessageW(P(msg), P(w), first, last));
}

// Returns at once when nothing is waiting. WM_PAINT is not taken off by PM_REMOVE while the update
// region is not empty, so the window has to paint or validate to stop it.
BOOL PeekMessageA(MSG* msg, HWND w, UINT first, UINT last, UINT remove) {
  return static_cast<BOOL>(::PeekMessageA(P(msg), P(w), first, last, remove));
}

BOOL PeekMessageW(MSG* msg, HWND w, UINT first, UINT last, UINT remove) {
  return static_cast<BOOL>(::PeekMessageW(P(msg), P(w), first, last, remove));
}

// Returns before the message is handled, so memory that wp or lp points to must outlive the call.
// A null window posts to the calling thread's queue.
BOOL PostMessageA(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  return static_cast<BOOL>(::PostMessageA(P(w), message, wp, lp));
}

BOOL PostMessageW(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  return static_cast<BOOL>(::PostMessageW(P(w), message, wp, lp));
}

// Returns only after the window procedure has handled the message. For a window of the same thread
// that is a direct call that bypasses the queue.
LRESULT SendMessageA(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  return static_cast<LRESULT>(::SendMessageA(P(w), message, wp, lp));
}

LRESULT SendMessageW(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  return static_cast<LRESULT>(::SendMessageW(P(w), message, wp, lp));
}

LRESULT DispatchMessageA(const MSG* msg) {
  return static_cast<LRESULT>(::DispatchMessageA(P(msg)));
}

LRESULT DispatchMessageW(const MSG* msg) {
  return static_cast<LRESULT>(::DispatchMessageW(P(msg)));
}

// Posts WM_CHAR for key messages and leaves msg as it is, so it belongs before the dispatch of the
// same message.
BOOL TranslateMessage(const MSG* msg) {
  return static_cast<BOOL>(::TranslateMessage(P(msg)));
}

// Only marks the thread as quitting. WM_QUIT comes out of GetMessageA or GetMessageW once the
// posted messages are used up, with code as its wParam.
void PostQuitMessage(int code) {
  ::PostQuitMessage(code);
}

// The high word tells which kinds of message are waiting, the low word which arrived since the
// last look at the queue.
DWORD GetQueueStatus(UINT flags) {
  return static_cast<DWORD>(::GetQueueStatus(flags));
}

LRESULT DefWindowProcA(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  return static_cast<LRESULT>(::DefWindowProcA(P(w), message, wp, lp));
}

LRESULT DefWindowProcW(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  return static_cast<LRESULT>(::DefWindowProcW(P(w), message, wp, lp));
}

// A procedure value got from GetWindowLongPtrA may be a token rather than an address, so it must
// be called through here. The two WNDPROC types are distinct to C++, and the cast relies on the
// same calling convention and argument sizes.
LRESULT CallWindowProcA(WNDPROC proc, HWND w, UINT message, WPARAM wp, LPARAM lp) {
  return static_cast<LRESULT>(::CallWindowProcA(reinterpret_cast<::WNDPROC>(proc), P(w), message, wp, lp));
}

LRESULT CallWindowProcW(WNDPROC proc, HWND w, UINT message, WPARAM wp, LPARAM lp) {
  return static_cast<LRESULT>(::CallWindowProcW(reinterpret_cast<::WNDPROC>(proc), P(w), message, wp, lp));
}

// Adds to the update region and draws nothing yet; WM_PAINT follows when the queue is otherwise
// idle. A null rectangle means the whole client area.
BOOL InvalidateRect(HWND w, const RECT* r, BOOL erase) {
  return static_cast<BOOL>(::InvalidateRect(P(w), P(r), erase));
}

BOOL ValidateRect(HWND w, const RECT* r) {
  return static_cast<BOOL>(::ValidateRect(P(w), P(r)));
}

// Sends WM_PAINT straight to the procedure without waiting for the queue, and does nothing when
// the update region is empty.
BOOL UpdateWindow(HWND w) {
  return static_cast<BOOL>(::UpdateWindow(P(w)));
}

BOOL GetUpdateRect(HWND w, RECT* r, BOOL erase) {
  return static_cast<BOOL>(::GetUpdateRect(P(w), P(r), erase));
}

// Clips to the update region and then empties it. A WM_PAINT handler that leaves this out, and
// does not validate either, gets the message again and again.
HDC BeginPaint(HWND w, PAINTSTRUCT* ps) {
  return R<HDC>(::BeginPaint(P(w), P(ps)));
}

BOOL EndPaint(HWND w, const PAINTSTRUCT* ps) {
  return static_cast<BOOL>(::EndPaint(P(w), P(ps)));
}

// Pair with ReleaseDC on the same thread. A null window gives the whole screen.
HDC GetDC(HWND w) {
  return R<HDC>(::GetDC(P(w)));
}

HDC GetWindowDC(HWND w) {
  return R<HDC>(::GetWindowDC(P(w)));
}

int ReleaseDC(HWND w, HDC dc) {
  return static_cast<int>(::ReleaseDC(P(w), P(dc)));
}

// The new context holds a 1 by 1 monochrome bitmap, so select a real bitmap before drawing. It is
// freed with DeleteDC, not ReleaseDC.
HDC CreateCompatibleDC(HDC dc) {
  return R<HDC>(::CreateCompatibleDC(P(dc)));
}

BOOL DeleteDC(HDC dc) {
  return static_cast<BOOL>(::DeleteDC(P(dc)));
}

HWND WindowFromDC(HDC dc) {
  return R<HWND>(::WindowFromDC(P(dc)));
}

int SaveDC(HDC dc) {
  return static_cast<int>(::SaveDC(P(dc)));
}

// A negative number counts back from the latest save, so -1 undoes the last SaveDC. A positive one
// is a SaveDC result, and later saves are dropped with it.
BOOL RestoreDC(HDC dc, int saved) {
  return static_cast<BOOL>(::RestoreDC(P(dc), saved));
}

int GetDeviceCaps(HDC dc, int index) {
  return static_cast<int>(::GetDeviceCaps(P(dc), index));
}

// Returns the object replaced, which the caller selects back before deleting its own. For a region
// the result is a complexity code, not a handle.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  return R<HGDIOBJ>(::SelectObject(P(dc), P(object)));
}

// A pen or brush still selected into a context is not deleted, so select the old one back first.
BOOL DeleteObject(HGDIOBJ object) {
  return static_cast<BOOL>(::DeleteObject(P(object)));
}

HGDIOBJ GetStockObject(int index) {
  return R<HGDIOBJ>(::GetStockObject(index));
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  return R<HGDIOBJ>(::GetCurrentObject(P(dc), type));
}

// A null out asks only for the size needed. For a font this fills a LOGFONTA, while GetObjectW
// fills the larger LOGFONTW.
int GetObjectA(HGDIOBJ object, int size, void* out) {
  return static_cast<int>(::GetObjectA(P(object), size, P(out)));
}

int GetObjectW(HGDIOBJ object, int size, void* out) {
  return static_cast<int>(::GetObjectW(P(object), size, P(out)));
}

DWORD GetObjectType(HGDIOBJ object) {
  return static_cast<DWORD>(::GetObjectType(P(object)));
}

// Takes its colour format from the bitmap selected in dc. A fresh memory context therefore gives a
// monochrome bitmap; pass the window's context for a coloured one.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  return R<HBITMAP>(::CreateCompatibleBitmap(P(dc), width, height));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  return R<HBITMAP>(::CreateBitmap(width, height, planes, bits_per_pixel, P(bits)));
}

// The pixels behind *bits belong to the bitmap and go with it, unless a section was given. Call
// GdiFlush before touching them directly after drawing.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  return R<HBITMAP>(::CreateDIBSection(P(dc), P(info), usage, P(bits), P(section), offset));
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits) {
  return static_cast<LONG>(::GetBitmapBits(P(bitmap), size, P(bits)));
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
  return static_cast<LONG>(::SetBitmapBits(P(bitmap), size, P(bits)));
}

// The bitmap must not be selected into a context. With null bits only the header is filled in;
// info needs room for the colour table where the format has one.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  return static_cast<int>(::GetDIBits(P(dc), P(bitmap), start, lines, P(bits), P(info), usage));
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  return static_cast<int>(::SetDIBitsToDevice(P(dc), x, y, w, h, sx, sy, start, lines, P(bits), P(info), usage));
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  return R<HPEN>(::CreatePen(style, width, colour));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  return R<HPEN>(::CreatePenIndirect(P(pen)));
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD style_count, const DWORD* styles) {
  return R<HPEN>(::ExtCreatePen(style, width, P(brush), style_count, P(styles)));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  return R<HBRUSH>(::CreateSolidBrush(colour));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  return R<HBRUSH>(::CreateBrushIndirect(P(brush)));
}

// Right and bottom are outside the region: 0, 0, 10, 10 covers pixels 0 to 9 each way.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return R<HRGN>(::CreateRectRgn(left, top, right, bottom));
}

HRGN CreateRectRgnIndirect(const RECT* r) {
  return R<HRGN>(::CreateRectRgnIndirect(P(r)));
}

// dest must already be a region, since the call replaces its contents and creates none. It may be
// the same as a or b.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  return static_cast<int>(::CombineRgn(P(dest), P(a), P(b), mode));
}

int GetRgnBox(HRGN rgn, RECT* r) {
  return static_cast<int>(::GetRgnBox(P(rgn), P(r)));
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  return static_cast<BOOL>(::PtInRegion(P(rgn), x, y));
}

// The context keeps a copy, so the caller still owns rgn and may delete it afterwards. A null
// region removes the clipping.
int SelectClipRgn(HDC dc, HRGN rgn) {
  return static_cast<int>(::SelectClipRgn(P(dc), P(rgn)));
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return static_cast<int>(::IntersectClipRect(P(dc), left, top, right, bottom));
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  return static_cast<int>(::ExcludeClipRect(P(dc), left, top, right, bottom));
}

int GetClipBox(HDC dc, RECT* r) {
  return static_cast<int>(::GetClipBox(P(dc), P(r)));
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  return R<HPALETTE>(::CreatePalette(P(palette)));
}

// The colours take effect only after RealizePalette on the same context.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL force_background) {
  return R<HPALETTE>(::SelectPalette(P(dc), P(palette), force_background));
}

UINT RealizePalette(HDC dc) {
  return static_cast<UINT>(::RealizePalette(P(dc)));
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  return static_cast<UINT>(::SetPaletteEntries(P(palette), start, count, P(entries)));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  return static_cast<UINT>(::GetPaletteEntries(P(palette), start, count, P(entries)));
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries) {
  return static_cast<UINT>(::GetSystemPaletteEntries(P(dc), start, count, P(entries)));
}

UINT SetSystemPaletteUse(HDC dc, UINT use) {
  return static_cast<UINT>(::SetSystemPaletteUse(P(dc), use));
}

UINT GetSystemPaletteUse(HDC dc) {
  return static_cast<UINT>(::GetSystemPaletteUse(P(dc)));
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour) {
  return static_cast<UINT>(::GetNearestPaletteIndex(P(palette), colour));
}

COLORREF GetNearestColor(HDC dc, COLORREF colour) {
  return static_cast<COLORREF>(::GetNearestColor(P(dc), colour));
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  return static_cast<COLORREF>(::SetTextColor(P(dc), colour));
}

COLORREF GetTextColor(HDC dc) {
  return static_cast<COLORREF>(::GetTextColor(P(dc)));
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  return static_cast<COLORREF>(::SetBkColor(P(dc), colour));
}

COLORREF GetBkColor(HDC dc) {
  return static_cast<COLORREF>(::GetBkColor(P(dc)));
}

int SetBkMode(HDC dc, int mode) {
  return static_cast<int>(::SetBkMode(P(dc), mode));
}

int GetBkMode(HDC dc) {
  return static_cast<int>(::GetBkMode(P(dc)));
}

int SetROP2(HDC dc, int mode) {
  return static_cast<int>(::SetROP2(P(dc), mode));
}

int GetROP2(HDC dc) {
  return static_cast<int>(::GetROP2(P(dc)));
}

int SetPolyFillMode(HDC dc, int mode) {
  return static_cast<int>(::SetPolyFillMode(P(dc), mode));
}

int GetPolyFillMode(HDC dc) {
  return static_cast<int>(::GetPolyFillMode(P(dc)));
}

UINT SetTextAlign(HDC dc, UINT align) {
  return static_cast<UINT>(::SetTextAlign(P(dc), align));
}

UINT GetTextAlign(HDC dc) {
  return static_cast<UINT>(::GetTextAlign(P(dc)));
}

int SetArcDirection(HDC dc, int direction) {
  return static_cast<int>(::SetArcDirection(P(dc), direction));
}

int GetArcDirection(HDC dc) {
  return static_cast<int>(::GetArcDirection(P(dc)));
}

int SetMapMode(HDC dc, int mode) {
  return static_cast<int>(::SetMapMode(P(dc), mode));
}

int GetMapMode(HDC dc) {
  return static_cast<int>(::GetMapMode(P(dc)));
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) {
  return static_cast<BOOL>(::SetWindowOrgEx(P(dc), x, y, P(old)));
}

// Ignored unless the mapping mode is isotropic or anisotropic, so call SetMapMode first. In
// isotropic mode set this before the viewport extent.
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old) {
  return static_cast<BOOL>(::SetWindowExtEx(P(dc), x, y, P(old)));
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
  return static_cast<BOOL>(::SetViewportOrgEx(P(dc), x, y, P(old)));
}

BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old) {
  return static_cast<BOOL>(::SetViewportExtEx(P(dc), x, y, P(old)));
}

BOOL GetWindowOrgEx(HDC dc, POINT* p) {
  return static_cast<BOOL>(::GetWindowOrgEx(P(dc), P(p)));
}

BOOL GetWindowExtEx(HDC dc, SIZE* s) {
  return static_cast<BOOL>(::GetWindowExtEx(P(dc), P(s)));
}

BOOL GetViewportOrgEx(HDC dc, POINT* p) {
  return static_cast<BOOL>(::GetViewportOrgEx(P(dc), P(p)));
}

BOOL GetViewportExtEx(HDC dc, SIZE* s) {
  return static_cast<BOOL>(::GetViewportExtEx(P(dc), P(s)));
}

// Converts the points in place. With both origins 0, a window extent of 100 and a viewport extent
// of 200, device x 50 becomes logical 25; LPtoDP does the reverse.
BOOL DPtoLP(HDC dc, POINT* points, int count) {
  return static_cast<BOOL>(::DPtoLP(P(dc), P(points), count));
}

BOOL LPtoDP(HDC dc, POINT* points, int count) {
  return static_cast<BOOL>(::LPtoDP(P(dc), P(points), count));
}

// src may be null when the operation uses no source, as with a plain fill.
BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  return static_cast<BOOL>(::BitBlt(P(dest), x, y, w, h, P(src), sx, sy, rop));
}

BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  return static_cast<BOOL>(::StretchBlt(P(dest), x, y, w, h, P(src), sx, sy, sw, sh, rop));
}

BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
  return static_cast<BOOL>(::PatBlt(P(dc), x, y, w, h, rop));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  return static_cast<COLORREF>(::SetPixel(P(dc), x, y, colour));
}

COLORREF GetPixel(HDC dc, int x, int y) {
  return static_cast<COLORREF>(::GetPixel(P(dc), x, y));
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
  return static_cast<BOOL>(::MoveToEx(P(dc), x, y, P(old)));
}

// Stops just short of the end point but makes it the current position, so joined lines do not draw
// a shared pixel twice.
BOOL LineTo(HDC dc, int x, int y) {
  return static_cast<BOOL>(::LineTo(P(dc), x, y));
}

BOOL GetCurrentPositionEx(HDC dc, POINT* p) {
  return static_cast<BOOL>(::GetCurrentPositionEx(P(dc), P(p)));
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  return static_cast<BOOL>(::Polyline(P(dc), P(points), count));
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  return static_cast<BOOL>(::Polygon(P(dc), P(points), count));
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return static_cast<BOOL>(::Rectangle(P(dc), left, top, right, bottom));
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return static_cast<BOOL>(::Ellipse(P(dc), left, top, right, bottom));
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return static_cast<BOOL>(::Arc(P(dc), left, top, right, bottom, x1, y1, x2, y2));
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return static_cast<BOOL>(::Chord(P(dc), left, top, right, bottom, x1, y1, x2, y2));
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return static_cast<BOOL>(::Pie(P(dc), left, top, right, bottom, x1, y1, x2, y2));
}

// Right and bottom are not filled. Instead of a brush a system colour number plus 1 is accepted,
// so the handle need not be a real one.
int FillRect(HDC dc, const RECT* r, HBRUSH brush) {
  return static_cast<int>(::FillRect(P(dc), P(r), P(brush)));
}

int FrameRect(HDC dc, const RECT* r, HBRUSH brush) {
  return static_cast<int>(::FrameRect(P(dc), P(r), P(brush)));
}

// Inverting the same rectangle a second time restores the pixels.
BOOL InvertRect(HDC dc, const RECT* r) {
  return static_cast<BOOL>(::InvertRect(P(dc), P(r)));
}

BOOL GdiFlush() {
  return static_cast<BOOL>(::GdiFlush());
}

// A negative lfHeight asks for a character height, a positive one for a cell height that includes
// internal leading.
HFONT CreateFontIndirectA(const LOGFONTA* font) {
  return R<HFONT>(::CreateFontIndirectA(P(font)));
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  return R<HFONT>(::CreateFontIndirectW(P(font)));
}

// count gives the length, so the text needs no terminating null.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int count) {
  return static_cast<BOOL>(::TextOutA(P(dc), x, y, P(text), count));
}

BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int count) {
  return static_cast<BOOL>(::TextOutW(P(dc), x, y, P(text), count));
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm) {
  return static_cast<BOOL>(::GetTextMetricsA(P(dc), P(tm)));
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* tm) {
  return static_cast<BOOL>(::GetTextMetricsW(P(dc), P(tm)));
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size) {
  return static_cast<BOOL>(::GetTextExtentPoint32A(P(dc), P(text), count, P(size)));
}

BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int count, SIZE* size) {
  return static_cast<BOOL>(::GetTextExtentPoint32W(P(dc), P(text), count, P(size)));
}

int GetTextFaceA(HDC dc, int size, char* face) {
  return static_cast<int>(::GetTextFaceA(P(dc), size, P(face)));
}

// A count of -1 means null-terminated text. With DT_CALCRECT nothing is drawn and r is resized to
// fit the text.
int DrawTextA(HDC dc, const char* text, int count, RECT* r, UINT format) {
  return static_cast<int>(::DrawTextA(P(dc), P(text), count, P(r), format));
}

int DrawTextW(HDC dc, const WCHAR* text, int count, RECT* r, UINT format) {
  return static_cast<int>(::DrawTextW(P(dc), P(text), count, P(r), format));
}

// A null name keeps the metafile in memory. Drawing on the context is recorded until
// CloseMetaFile.
HDC CreateMetaFileA(const char* file_name) {
  return R<HDC>(::CreateMetaFileA(P(file_name)));
}

// Ends the recording and uses up the context, which must not be used again. The caller frees the
// result with DeleteMetaFile.
HMETAFILE CloseMetaFile(HDC dc) {
  return R<HMETAFILE>(::CloseMetaFile(P(dc)));
}

BOOL DeleteMetaFile(HMETAFILE metafile) {
  return static_cast<BOOL>(::DeleteMetaFile(P(metafile)));
}
}  // namespace host
