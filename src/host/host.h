// The window layer: the platform operations the library calls, with the
// platform's own names, types and values. src/host/win32 forwards them to the
// real system; src/host/soft is our own implementation for Linux. Nothing
// outside src/host knows which one it runs on.
//
// Structures have the platform's layout, so the Win32 forwarding passes them
// through unchanged. Only names with an explicit A or W suffix are declared:
// the unsuffixed names are macros in the platform headers.
#pragma once

// The platform header defines these names as macros; it must come after.
#if defined(_WINDOWS_) || defined(_WINUSER_) || defined(_WINGDI_)
#error "include host/host.h before windows.h"
#endif

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// On 32-bit x86 this convention makes the called function pop its arguments, so a window procedure
// declared without HOST_CALLBACK does not match WNDPROC there. Casting the mismatch away would
// unbalance the stack.
#define HOST_CALLBACK __stdcall
#else
#define HOST_CALLBACK
#endif

namespace host {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using SHORT = int16_t;
using BOOL = int32_t;
using WCHAR = char16_t;   // UTF-16 code unit on every platform
using ATOM = WORD;
using COLORREF = DWORD;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using UINT_PTR = uintptr_t;

// These tags are declared but not defined here, so a handle can be passed around but not
// dereferenced. Distinct tags make the compiler reject an HPEN where an HBRUSH is expected; the
// void* aliases such as HGDIOBJ and HANDLE give up that check.
struct HWND__;
struct HKEY__;
struct HDC__;
struct HBITMAP__;
struct HPEN__;
struct HBRUSH__;
struct HFONT__;
struct HPALETTE__;
struct HRGN__;
struct HICON__;
struct HMENU__;
struct HMETAFILE__;
struct HGLRC__;
using HWND = HWND__*;
using HKEY = HKEY__*;
using HINSTANCE = void*;
using HMODULE = HINSTANCE;
using HGDIOBJ = void*;
using HDC = HDC__*;
using HBITMAP = HBITMAP__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HFONT = HFONT__*;
using HPALETTE = HPALETTE__*;
using HRGN = HRGN__*;
using HICON = HICON__*;
using HCURSOR = HICON;
using HMENU = HMENU__*;
using HMETAFILE = HMETAFILE__*;
using HANDLE = void*;

using WNDPROC = LRESULT(HOST_CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// Win32 calls report success as nonzero, not necessarily 1, so results are tested against zero
// rather than compared with TRUE.
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// ---------------------------------------------------------------- structures

struct POINT { LONG x, y; };
struct SIZE { LONG cx, cy; };
// As a drawing or window area, right and bottom lie just outside it: {10, 10, 30, 20} is 20 wide
// and 10 high, with no + 1.
struct RECT { LONG left, top, right, bottom; };

// The message number decides what wParam and lParam hold. pt is in screen coordinates, unlike the
// client coordinates that most mouse messages pack into lParam.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// cbSize must hold sizeof(WNDCLASSEXA) before the structure is passed to RegisterClassExA, as the
// system uses it to recognise the layout.
struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  // Counts of extra bytes kept with the class and with each window; they start as zero and are
  // reached through the class-long and window-long calls with non-negative indexes.
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // Either a real brush or a system colour index plus one, cast to the handle type: COLOR_WINDOW,
  // 5, is passed as 6. The added one keeps COLOR_SCROLLBAR, 0, apart from null, which leaves
  // erasing to the window procedure.
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
  HICON hIconSm;
};

// Registering through the W form also makes the window a Unicode one, so its procedure receives
// text in messages such as WM_SETTEXT as UTF-16.
struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const WCHAR* lpszMenuName;
  const WCHAR* lpszClassName;
  HICON hIconSm;
};

// Without cbSize and hIconSm the members sit at other offsets than in WNDCLASSEXA, so one form
// can't be cast to the other.
struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const WCHAR* lpszMenuName;
  const WCHAR* lpszClassName;
};

// WM_NCCREATE and WM_CREATE carry a pointer to this in lParam. lpCreateParams is the last argument
// of CreateWindowExA, which is how a caller hands its own object to the window procedure.
struct CREATESTRUCTA {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  // The order is the reverse of the x, y, width, height arguments of CreateWindowExA, so
  // positional initialisation in that order would swap them.
  int cy, cx, y, x;
  LONG style;
  const char* lpszName;
  const char* lpszClass;
  DWORD dwExStyle;
};

struct CREATESTRUCTW {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy, cx, y, x;
  LONG style;
  const WCHAR* lpszName;
  const WCHAR* lpszClass;
  DWORD dwExStyle;
};

// BeginPaint fills this and EndPaint needs the same contents back. rcPaint is the part to redraw,
// in client coordinates; a nonzero fErase means the background has not been erased yet.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  // This and the two members after it belong to the system and are not for the window procedure to
  // use.
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// What GetObjectA or GetObjectW writes for a bitmap handle. bmBits is set for a DIB section and
// null for a device-dependent bitmap, whose pixels have to be fetched by a call.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Distance between rows in bytes, padding included. DIB rows are rounded up to four bytes: 5
  // pixels of 24 bits take 15 bytes and are stored in 16.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

struct BITMAPINFOHEADER {
  // Holds the size of this header, 40 bytes, not that of the header with its colour table.
  DWORD biSize;
  LONG biWidth;
  // The sign gives the row order: positive heights store the bottom row first, negative ones the
  // top row first. Code that walks the pixels must take the absolute value for the row count.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Zero stands for the full table at depths up to 8 bits, so an 8-bit picture with 0 here has 256
  // entries.
  DWORD biClrUsed;
  DWORD biClrImportant;
};

// Blue comes first, whereas PALETTEENTRY and the low byte of a COLORREF start with red. Copying
// one form over another as raw bytes swaps the two colours.
struct RGBQUAD { BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved; };

// The one-element array marks where a longer colour table starts. A picture with 256 colours needs
// 40 + 256 * 4 = 1064 bytes, so sizeof(BITMAPINFO) is too little for it.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct PALETTEENTRY { BYTE peRed, peGreen, peBlue, peFlags; };

// Allocated with room for palNumEntries entries: four bytes of header and four per entry, so 256
// colours take 1028 bytes.
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

// Only lopnWidth.x is the pen's width; the y half is ignored.
struct LOGPEN { UINT lopnStyle; POINT lopnWidth; COLORREF lopnColor; };
// lbStyle decides how the rest is read: a solid brush uses lbColor and ignores lbHatch, and a
// hollow one ignores both.
struct LOGBRUSH { UINT lbStyle; COLORREF lbColor; ULONG_PTR lbHatch; };

// The count includes the terminating NUL, which leaves 31 characters for the name.
inline constexpr int LF_FACESIZE = 32;

// A negative lfHeight asks for a character height, a positive one for a cell height that includes
// the internal leading, and zero for a default. 12 points at 96 pixels per inch is -(12 * 96 / 72)
// = -16. lfEscapement and lfOrientation are in tenths of a degree, so 900 is a quarter turn.
struct LOGFONTA {
  LONG lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  BYTE lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
      lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

struct LOGFONTW {
  LONG lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  BYTE lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
      lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};

// tmHeight is tmAscent + tmDescent and already contains tmInternalLeading. tmExternalLeading is
// outside it, so the distance between lines is tmHeight + tmExternalLeading.
struct TEXTMETRICA {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth,
      tmMaxCharWidth, tmWeight, tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
  BYTE tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
  BYTE tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
};

// The four character members are two bytes wide here, which moves the flags after them; a buffer
// filled by GetTextMetricsA can't be read through this type.
struct TEXTMETRICW {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth,
      tmMaxCharWidth, tmWeight, tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
  WCHAR tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
  BYTE tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
};

// WM_GETMINMAXINFO passes this in lParam already filled with the defaults, so a handler changes
// only the limits it cares about. The track sizes measure the whole window, frame included.
struct MINMAXINFO {
  POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

// Passed in lParam by WM_WINDOWPOSCHANGING, where a handler may still change it, and by
// WM_WINDOWPOSCHANGED, where the change is done. With SWP_NOMOVE or SWP_NOSIZE in flags the
// matching coordinates carry no request.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x, y, cx, cy;
  UINT flags;
};

// Months count from 1 and weekdays from 0 for Sunday. The weekday stands between month and day,
// which matters when the members are initialised by position.
struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

// ---------------------------------------------------------------- macros as functions

constexpr COLORREF RGB(int r, int g, int b) {
  // Red is the lowest byte: RGB(255, 128, 0) is 0x000080FF. The BYTE casts keep the low eight
  // bits, so 256 wraps to 0 rather than spilling into the next colour.
  return COLORREF(BYTE(r)) | (COLORREF(BYTE(g)) << 8) | (COLORREF(BYTE(b)) << 16);
}
// A top byte of 1 makes the low word a palette index, so the red, green and blue getters return
// parts of that index and not colours.
constexpr COLORREF PALETTEINDEX(int i) { return 0x01000000u | WORD(i); }
// The top byte of 2 asks for the closest colour in the selected palette; the lower three bytes
// stay those of RGB, so the getters below still work.
constexpr COLORREF PALETTERGB(int r, int g, int b) { return 0x02000000u | RGB(r, g, b); }
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE(c >> 16); }
constexpr WORD LOWORD(uintptr_t v) { return WORD(v); }
// Takes bits 16 to 31 only. On 64-bit builds the upper half of the argument is ignored, and the
// result is unsigned.
constexpr WORD HIWORD(uintptr_t v) { return WORD(v >> 16); }
// Each half is cut to 16 bits before joining, so a negative low part can't run into the high one:
// MAKELPARAM(-1, 2) is 0x0002FFFF.
constexpr LPARAM MAKELPARAM(int lo, int hi) { return LPARAM(DWORD(WORD(lo)) | (DWORD(WORD(hi)) << 16)); }
// Goes through SHORT to bring the sign back: a low word of 0xFFF6 is -10, where LOWORD would give
// 65526. Negative coordinates do occur, with the mouse captured or on a screen left of the main
// one.
constexpr int GET_X_LPARAM(LPARAM l) { return SHORT(WORD(l)); }
constexpr int GET_Y_LPARAM(LPARAM l) { return SHORT(WORD(l >> 16)); }
// Signed as well: a high word of 0xFF88 is -120, one notch towards the user.
constexpr SHORT GET_WHEEL_DELTA_WPARAM(WPARAM w) { return SHORT(HIWORD(w)); }
// The result is a number in a pointer's clothing and must not be read as text. Functions that take
// resource names recognise it by its upper bits being zero.
inline const char* MAKEINTRESOURCEA(int i) { return reinterpret_cast<const char*>(uintptr_t(WORD(i))); }
inline const WCHAR* MAKEINTRESOURCEW(int i) { return reinterpret_cast<const WCHAR*>(uintptr_t(WORD(i))); }

// Handles cross the library's interface as 32-bit ints. They come back
// sign-extended, as the system itself does for its handles on 64-bit builds
// (they fit in 32 bits there too).
inline int32_t handle_to_int(const void* h) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(h)); }
// H can't be deduced from the argument, so callers name it, as in int_to_handle<HWND>(v). Sign
// extension makes -1 come back as HWND_TOPMOST; with zero extension a 64-bit build would get
// 0x00000000FFFFFFFF instead.
template <class H>
inline H int_to_handle(int32_t v) {
  return reinterpret_cast<H>(static_cast<intptr_t>(v));
}

// ---------------------------------------------------------------- constants

// MessageBox flags.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_ICONSTOP = 0x00000010;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
// The icon values form a number in one field, not separate bits: this one equals MB_ICONSTOP |
// MB_ICONQUESTION. Combine one icon with one button set.
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr UINT MB_TOPMOST = 0x00040000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Registry.
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<intptr_t>(int32_t(0x80000002)));
inline constexpr DWORD KEY_QUERY_VALUE = 0x0001;
// Registry calls return their error code directly, so their result is compared with this and not
// treated as a BOOL.
inline constexpr LONG ERROR_SUCCESS = 0;
// Stored strings are not guaranteed to end in a NUL, so a reader should terminate the data itself
// from the returned size.
inline constexpr DWORD REG_SZ = 1;

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
// Without this style the second press of a double click arrives as another WM_LBUTTONDOWN and
// WM_LBUTTONDBLCLK is not sent.
inline constexpr UINT CS_DBLCLKS = 0x0008;
// The window keeps one context for its lifetime, so pens, colours and mapping set in it survive
// from one GetDC to the next.
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_NOCLOSE = 0x0200;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
// Excludes WS_POPUP. With it, the menu argument of CreateWindowExA is read as the control's
// number, the one GetDlgCtrlID returns.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
// Keeps drawing in the parent from painting over its children, which otherwise flicker or vanish
// until they redraw.
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Equal to WS_BORDER | WS_DLGFRAME, so a test for a title bar has to compare (style & WS_CAPTION)
// == WS_CAPTION; a nonzero result alone may just mean a border.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. Which one is meant depends
// on whether the window is a dialog control or has a title bar.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
// The lowest int, used as a marker in x or width to let the system choose. It works for overlapped
// windows only, so it must not enter arithmetic as a real coordinate.
inline constexpr int CW_USEDEFAULT = int(0x80000000);

// ShowWindow.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
// This and SW_SHOWNA show the window but leave the active one active, for windows that must not
// take the keyboard.
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos.
inline HWND const HWND_TOP = nullptr;
// The values from here to HWND_NOTOPMOST are no windows but places in the stacking order for the
// second handle of SetWindowPos. They must not be passed where a real window is expected.
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(intptr_t(1));
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t(-2));
// The SWP_NO flags name what to leave alone: with SWP_NOSIZE the cx and cy arguments are ignored,
// so zeros can be passed for them.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
// Frame styles changed through SetWindowLongA take effect only after a SetWindowPos with this
// flag, which makes the frame be computed again.
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Window and class longs.
inline constexpr int GWL_WNDPROC = -4;
// The same index as GWL_WNDPROC, but meant for the LongPtr calls: a procedure address does not fit
// the 32-bit LONG on 64-bit builds.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWL_ID = -12;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
// A pointer-sized slot that the system leaves to the program, commonly the link from a window to
// its object. It is zero until set, so messages during creation may still find null.
inline constexpr int GWLP_USERDATA = -21;
// Class and window indexes are separate number ranges: -12 is the cursor here but the control's
// number in GWLP_ID, so the call family must match the prefix.
inline constexpr int GCL_HCURSOR = -12;
inline constexpr int GCL_HICON = -14;
inline constexpr int GCLP_HCURSOR = -12;
inline constexpr int GCLP_HICON = -14;
inline constexpr int GCLP_HBRBACKGROUND = -10;
inline constexpr int GCLP_HICONSM = -34;

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
// Sent while CreateWindowExA is still running. A return of -1 destroys the window and makes the
// creation return null.
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
// Made up by the system while a part of the window is marked invalid and nothing more urgent is
// queued. A handler that does not validate the area, normally through BeginPaint and EndPaint,
// receives it again without end.
inline constexpr UINT WM_PAINT = 0x000F;
// A request rather than a fact: the default procedure answers by destroying the window, and a
// handler that returns 0 itself keeps it open.
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
// Nonzero from the handler means the background is done; zero leaves fErase set for BeginPaint's
// caller.
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
// The default procedure derives WM_SIZE and WM_MOVE from this one, so a handler that does not pass
// it on stops both.
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NOTIFY = 0x004E;
// Comes before WM_CREATE, and a zero return makes the creation fail. The default procedure must
// normally see it too, as it stores the title.
inline constexpr UINT WM_NCCREATE = 0x0081;
// The last message a window gets, after its children are gone, which makes it the place to free
// state tied to the window.
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
// Not sent by the keyboard directly: TranslateMessage posts it after a WM_KEYDOWN, so a loop
// without that call yields no characters.
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
// lParam holds screen coordinates here, unlike WM_MOUSEMOVE and the button messages, so
// ScreenToClient is needed before comparing them.
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_USER = 0x0400;
// Numbers from WM_USER to 0x7FFF belong to the window class that defines them; those from here to
// 0xBFFF are for messages between an application's own windows.
inline constexpr UINT WM_APP = 0x8000;

// WM_SIZE kinds, WM_ACTIVATE states.
inline constexpr WPARAM SIZE_RESTORED = 0;
// The client size that comes with it is 0 by 0, so code that scales by the size must leave this
// case out.
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr WPARAM WA_INACTIVE = 0;
// Only the low word of WM_ACTIVATE's wParam is the state. The high word tells whether the window
// is minimised, so take LOWORD before comparing.
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

// Mouse key state in wParam.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
// One notch of an ordinary wheel. Finer wheels send smaller steps, so these have to be added up:
// three steps of 40 make one notch.
inline constexpr int WHEEL_DELTA = 120;

// Hit-test codes.
inline constexpr LRESULT HTERROR = -2;
// Passes the mouse on to a window underneath, but only to one of the same thread.
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
// A WM_NCHITTEST handler that returns this for a point in the client area lets the user drag the
// window by it.
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTSYSMENU = 3;
inline constexpr LRESULT HTHSCROLL = 6;
inline constexpr LRESULT HTVSCROLL = 7;
inline constexpr LRESULT HTMINBUTTON = 8;
inline constexpr LRESULT HTMAXBUTTON = 9;
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;
inline constexpr LRESULT HTBORDER = 18;
inline constexpr LRESULT HTCLOSE = 20;

// System commands and menus.
inline constexpr UINT SC_SIZE = 0xF000;
// The system uses the low four bits of WM_SYSCOMMAND's wParam itself, so mask first: 0xF012 &
// 0xFFF0 is 0xF010, a move.
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_RESTORE = 0xF120;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
// Zero, like MF_BYCOMMAND, so it can't be tested with &; an item is enabled when neither MF_GRAYED
// nor MF_DISABLED is set.
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_BYPOSITION = 0x0400;

// PeekMessage, GetQueueStatus, MsgWaitForMultipleObjects.
inline constexpr UINT PM_NOREMOVE = 0x0000;
// Does not take WM_PAINT off the queue; that one goes only when the invalid area has been dealt
// with.
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT QS_KEY = 0x0001;
inline constexpr UINT QS_MOUSEMOVE = 0x0002;
inline constexpr UINT QS_MOUSEBUTTON = 0x0004;
inline constexpr UINT QS_POSTMESSAGE = 0x0008;
inline constexpr UINT QS_TIMER = 0x0010;
inline constexpr UINT QS_PAINT = 0x0020;
inline constexpr UINT QS_SENDMESSAGE = 0x0040;
inline constexpr UINT QS_HOTKEY = 0x0080;
inline constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
inline constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY;
// Comes to 0xBF. Messages sent from other threads are the one kind left out; QS_ALLINPUT adds
// their bit and makes 0xFF.
inline constexpr UINT QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
inline constexpr UINT QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;

// Virtual keys.
inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_RBUTTON = 0x02;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
// The Alt key. Keys pressed with it arrive as WM_SYSKEYDOWN instead of WM_KEYDOWN.
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_F1 = 0x70;

// Scroll bars.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
// Says that the window handle is itself a scroll bar control, not a window with bars at its edges.
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;
// From here to SB_ENDSCROLL the values are actions in the low word of WM_HSCROLL and WM_VSCROLL.
// They overlap the bar numbers above, and horizontal and vertical names share values.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_PAGERIGHT = 3;
inline constexpr int SB_THUMBPOSITION = 4;
// Sent repeatedly during the drag, with SB_THUMBPOSITION at its end. The position in the high word
// has 16 bits, so larger ranges are cut there.
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_LEFT = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_RIGHT = 7;
inline constexpr int SB_ENDSCROLL = 8;

// System cursors and icons (resource numbers for LoadCursorA, LoadIconA).
inline const char* const IDC_ARROW = MAKEINTRESOURCEA(32512);
inline const char* const IDC_IBEAM = MAKEINTRESOURCEA(32513);
inline const char* const IDC_WAIT = MAKEINTRESOURCEA(32514);
inline const char* const IDC_CROSS = MAKEINTRESOURCEA(32515);
inline const char* const IDC_UPARROW = MAKEINTRESOURCEA(32516);
inline const char* const IDC_SIZEALL = MAKEINTRESOURCEA(32646);
inline const char* const IDC_HAND = MAKEINTRESOURCEA(32649);
// The same number as IDC_ARROW: only the choice of LoadIconA or LoadCursorA tells them apart.
// System resources like these are loaded with a null instance.
inline const char* const IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline const char* const IDI_ERROR = MAKEINTRESOURCEA(32513);
inline const char* const IDI_QUESTION = MAKEINTRESOURCEA(32514);
inline const char* const IDI_WARNING = MAKEINTRESOURCEA(32515);
inline const char* const IDI_INFORMATION = MAKEINTRESOURCEA(32516);

// LoadImage.
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
// A shared image belongs to the system and must not be destroyed by the caller; one loaded without
// this flag must be.
inline constexpr UINT LR_SHARED = 0x8000;

// System metrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
// Another name for SM_CXDLGFRAME, just as SM_CXSIZEFRAME further down repeats SM_CXFRAME, so the
// pairs can't both be cases of one switch.
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYSIZEFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CXMAXIMIZED = 61;
inline constexpr int SM_CYMAXIMIZED = 62;
inline constexpr int SM_CMOUSEBUTTONS = 43;

// System colours.
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
// Selecting it makes Rectangle, Ellipse and Polygon draw the outline only; with another brush they
// also fill the inside.
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;

// GetObjectType.
inline constexpr DWORD OBJ_PEN = 1;
inline constexpr DWORD OBJ_BRUSH = 2;
inline constexpr DWORD OBJ_DC = 3;
inline constexpr DWORD OBJ_METADC = 4;
inline constexpr DWORD OBJ_PAL = 5;
inline constexpr DWORD OBJ_FONT = 6;
inline constexpr DWORD OBJ_BITMAP = 7;
inline constexpr DWORD OBJ_REGION = 8;
inline constexpr DWORD OBJ_METAFILE = 9;
inline constexpr DWORD OBJ_MEMDC = 10;
inline constexpr DWORD OBJ_EXTPEN = 11;

// Pens.
inline constexpr UINT PS_SOLID = 0;
// With CreatePen the broken styles hold for widths up to 1; a wider pen is drawn solid. Wide
// broken lines need ExtCreatePen with PS_GEOMETRIC.
inline constexpr UINT PS_DASH = 1;
inline constexpr UINT PS_DOT = 2;
inline constexpr UINT PS_DASHDOT = 3;
inline constexpr UINT PS_DASHDOTDOT = 4;
inline constexpr UINT PS_NULL = 5;
inline constexpr UINT PS_INSIDEFRAME = 6;
inline constexpr UINT PS_USERSTYLE = 7;
inline constexpr UINT PS_ALTERNATE = 8;
// Style, end cap, join and type are number fields within one value, so each is masked before
// comparing: PS_DASHDOT, 3, contains the bits of both PS_DASH and PS_DOT.
inline constexpr UINT PS_STYLE_MASK = 0x0000000F;
inline constexpr UINT PS_ENDCAP_ROUND = 0x00000000;
inline constexpr UINT PS_ENDCAP_SQUARE = 0x00000100;
inline constexpr UINT PS_ENDCAP_FLAT = 0x00000200;
inline constexpr UINT PS_ENDCAP_MASK = 0x00000F00;
inline constexpr UINT PS_JOIN_ROUND = 0x00000000;
inline constexpr UINT PS_JOIN_BEVEL = 0x00001000;
inline constexpr UINT PS_JOIN_MITER = 0x00002000;
inline constexpr UINT PS_JOIN_MASK = 0x0000F000;
inline constexpr UINT PS_COSMETIC = 0x00000000;
// The width is in logical units and the caps and joins apply; a cosmetic pen is one pixel wide
// whatever the mapping.
inline constexpr UINT PS_GEOMETRIC = 0x00010000;
inline constexpr UINT PS_TYPE_MASK = 0x000F0000;

// Brushes.
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = 1;
inline constexpr UINT BS_HATCHED = 2;

// Raster operations.
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
// Drawing the same figure twice restores what was there, the usual way to move a rubber band
// without saving the picture.
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
// The third byte is the truth table of the operation, with 0xCC for the source and 0xAA for the
// destination: 0xCC & 0xAA = 0x88 here, and 0xCC ^ 0xAA = 0x66 in SRCINVERT.
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
// Uses the selected brush and no source, which is why it suits PatBlt, as do PATINVERT, DSTINVERT,
// BLACKNESS and WHITENESS.
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// Fill modes, background modes, arc direction, clipping.
inline constexpr int ALTERNATE = 1;
// Fills where the outline winds round a point a nonzero number of times, so the centre of a
// five-pointed star is filled; ALTERNATE leaves it empty.
inline constexpr int WINDING = 2;
inline constexpr int TRANSPARENT = 1;
// Fills the cell behind text, and also the gaps of broken pens, with the background colour.
inline constexpr int OPAQUE = 2;
inline constexpr int AD_COUNTERCLOCKWISE = 1;
inline constexpr int AD_CLOCKWISE = 2;
inline constexpr int ERROR = 0;
// An empty region is a successful result; failure is ERROR, 0.
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
// No colour has this value: GetPixel returns it for a point outside the clipping area, so check
// before splitting it into parts.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Mapping modes.
inline constexpr int MM_TEXT = 1;
// In this mode and those up to MM_TWIPS y grows upwards, so points below the origin have negative
// y, the reverse of MM_TEXT.
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
// Keeps one unit equally long on both axes by shrinking a viewport extent, so set the window
// extent before the viewport extent.
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

// Device capabilities.
inline constexpr int DRIVERVERSION = 0;
inline constexpr int TECHNOLOGY = 2;
// In millimetres, whereas HORZRES is in pixels.
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMBRUSHES = 16;
inline constexpr int NUMPENS = 18;
inline constexpr int NUMFONTS = 22;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int NUMRESERVED = 106;
inline constexpr int COLORRES = 108;
inline constexpr int DT_PLOTTER = 0;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_METAFILE = 5;
// A bit in the RASTERCAPS result; SIZEPALETTE, NUMRESERVED and COLORRES have a meaning only when
// it is set.
inline constexpr int RC_PALETTE = 0x0100;

// Palettes.
inline constexpr BYTE PC_RESERVED = 0x01;
inline constexpr BYTE PC_EXPLICIT = 0x02;
inline constexpr BYTE PC_NOCOLLAPSE = 0x04;
inline constexpr UINT SYSPAL_ERROR = 0;
inline constexpr UINT SYSPAL_STATIC = 1;
inline constexpr UINT SYSPAL_NOSTATIC = 2;
inline constexpr UINT SYSPAL_NOSTATIC256 = 3;
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// Bitmaps.
inline constexpr DWORD BI_RGB = 0;
// Three DWORD masks for red, green and blue follow the header, where the colour table would
// otherwise start.
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
// The table then holds 16-bit indexes into the selected palette instead of RGBQUAD entries, so its
// size and type differ.
inline constexpr UINT DIB_PAL_COLORS = 1;

// Fonts.
inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OUT_DEFAULT_PRECIS = 0;
inline constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE ANTIALIASED_QUALITY = 4;
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
// Its sense is the reverse of its name: the bit is set in tmPitchAndFamily for fonts of variable
// pitch and clear for fixed pitch.
inline constexpr BYTE TMPF_FIXED_PITCH = 0x01;
inline constexpr BYTE TMPF_VECTOR = 0x02;
inline constexpr BYTE TMPF_TRUETYPE = 0x04;
inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;

// Text alignment and DrawText.
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
// Contains the bit of TA_RIGHT, 2, and TA_BASELINE likewise contains TA_BOTTOM, so alignments are
// told apart by comparing the whole field.
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
// Takes effect only together with DT_SINGLELINE, as does DT_BOTTOM.
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
// Measures instead of drawing: the rectangle is changed to fit the text.
inline constexpr UINT DT_CALCRECT = 0x0400;
// Without it an ampersand is swallowed and underlines the next character, which spoils text that
// comes from a user.
inline constexpr UINT DT_NOPREFIX = 0x0800;

// MessageBeep.
inline constexpr UINT MB_ICONASTERISK = 0x00000040;

// ---------------------------------------------------------------- process services

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type);
// Ends the process without unwinding the stack, so destructors of the callers' locals do not run.
[[noreturn]] void ExitProcess(UINT code);
BOOL MessageBeep(UINT type);
// One value per thread, which later calls may overwrite, so read it straight after the failure.
DWORD GetLastError();
void SetLastError(DWORD code);
// Wraps after 2^32 milliseconds, about 49.7 days. Subtract unsigned values rather than comparing
// them: 0x10 - 0xFFFFFFF0 is 0x20, 32 ms.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

LONG RegOpenKeyExA(HKEY key, const char* sub_key, DWORD options, DWORD access, HKEY* result);
// *size goes in as the buffer's capacity in bytes and comes out as the length of the data, so it
// must be set again before each call.
LONG RegQueryValueExA(HKEY key, const char* value_name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size);
LONG RegCloseKey(HKEY key);

void GetLocalTime(SYSTEMTIME* time);

// The command interpreter: runs the command and waits for it.
int system(const char* command);

// A large block about to be written all through (a picture): where the
// system backs memory with large pages on request, ask for them, which
// saves most of the cost of the first writes. Advice only: the caller
// allocated the block and frees it as before.
void advise_large_block(void* block, size_t bytes);

// Platform conventions for the library's own files.
extern const char kPathSeparator;           // between directory and file names
const char* default_install_dir();          // when neither environment nor registry names one

// The library's own module handle, for the loader hook on systems without
// DllMain.
HINSTANCE own_module_handle();

// ---------------------------------------------------------------- windows and classes

ATOM RegisterClassA(const WNDCLASSA* wc);
ATOM RegisterClassW(const WNDCLASSW* wc);
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL UnregisterClassA(const char* name, HINSTANCE instance);
BOOL UnregisterClassW(const WCHAR* name, HINSTANCE instance);
BOOL GetClassInfoExA(HINSTANCE instance, const char* name, WNDCLASSEXA* wc);
BOOL GetClassInfoExW(HINSTANCE instance, const WCHAR* name, WNDCLASSEXW* wc);
// Class longs are 32 bits, as on 32-bit Windows: handles fit them there.
DWORD GetClassLongA(HWND w, int index);
// Returns the previous value. A 64-bit pointer would lose its upper half here; SetClassLongPtrA
// takes the full width.
DWORD SetClassLongA(HWND w, int index, LONG value);
ULONG_PTR GetClassLongPtrA(HWND w, int index);
ULONG_PTR SetClassLongPtrA(HWND w, int index, LONG_PTR value);
ULONG_PTR GetClassLongPtrW(HWND w, int index);
ULONG_PTR SetClassLongPtrW(HWND w, int index, LONG_PTR value);

// The window procedure already runs inside this call, for WM_NCCREATE and WM_CREATE among others,
// before the caller has the handle. State that those handlers need must be passed through param.
HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
HWND CreateWindowExW(DWORD ex_style, const WCHAR* class_name, const WCHAR* title, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
// Works only on the thread that made the window, and destroys its children too.
BOOL DestroyWindow(HWND w);
BOOL IsWindow(HWND w);
// Also needs the parents to be visible, so a child with WS_VISIBLE inside a hidden window gives
// zero.
BOOL IsWindowVisible(HWND w);
BOOL IsWindowEnabled(HWND w);
BOOL IsChild(HWND parent, HWND w);
// The result tells whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND w, int command);
BOOL MoveWindow(HWND w, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND w, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL GetClientRect(HWND w, RECT* r);
BOOL GetWindowRect(HWND w, RECT* r);
BOOL ClientToScreen(HWND w, POINT* p);
BOOL ScreenToClient(HWND w, POINT* p);
// Turns a wanted client area into the outer rectangle for CreateWindowExA, so left and top usually
// come out negative for an area at 0, 0. Scroll bars are not included.
BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD ex_style);
HWND WindowFromPoint(POINT p);
BOOL SetWindowTextA(HWND w, const char* text);
BOOL SetWindowTextW(HWND w, const WCHAR* text);
int GetWindowTextA(HWND w, char* text, int size);
int GetWindowTextW(HWND w, WCHAR* text, int size);
int GetWindowTextLengthA(HWND w);
int GetWindowTextLengthW(HWND w);
HWND GetParent(HWND w);
HWND GetDesktopWindow();
BOOL EnableWindow(HWND w, BOOL enable);
LONG GetWindowLongA(HWND w, int index);
// Returns the previous value, which may rightly be 0. To recognise a failure, call SetLastError(0)
// first and look at GetLastError after a zero.
LONG SetWindowLongA(HWND w, int index, LONG value);
LONG_PTR GetWindowLongPtrA(HWND w, int index);
LONG_PTR SetWindowLongPtrA(HWND w, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND w, int index);
LONG_PTR SetWindowLongPtrW(HWND w, int index, LONG_PTR value);
int GetDlgCtrlID(HWND w);
HWND GetDlgItem(HWND parent, int id);
HWND SetFocus(HWND w);
HWND GetFocus();
HWND SetCapture(HWND w);
HWND GetCapture();
// The window that loses the mouse is told by WM_CAPTURECHANGED, so drag state is best ended in
// that handler, which also covers a capture taken by another window.
BOOL ReleaseCapture();
BOOL SetForegroundWindow(HWND w);
HWND GetForegroundWindow();
HWND SetActiveWindow(HWND w);
HWND GetActiveWindow();
BOOL BringWindowToTop(HWND w);

HMENU GetSystemMenu(HWND w, BOOL revert);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

int SetScrollPos(HWND w, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND w, int bar);
BOOL SetScrollRange(HWND w, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND w, int bar, int* min, int* max);
BOOL ShowScrollBar(HWND w, int bar, BOOL show);

// As the result is a signed SHORT, a value below zero means the key is down. The state is that of
// the last message taken from the queue, not of this instant.
SHORT GetKeyState(int vk);  // high bit: down; low bit: toggled

HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
HCURSOR LoadCursorW(HINSTANCE instance, const WCHAR* name);
HICON LoadIconA(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL GetCursorPos(POINT* p);
BOOL SetCursorPos(int x, int y);
// Changes a counter and not a switch: the cursor shows while the count is 0 or more, so each hide
// needs its own show.
int ShowCursor(BOOL show);
HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags);
HANDLE LoadImageW(HINSTANCE instance, const WCHAR* name, UINT type, int cx, int cy, UINT flags);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);

int GetSystemMetrics(int index);
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

// ---------------------------------------------------------------- messages

BOOL GetMessageA(MSG* msg, HWND w, UINT first, UINT last);
// Returns 0 for WM_QUIT but -1 for an error, so a loop that only tests for nonzero would go on
// with an unfilled message.
BOOL GetMessageW(MSG* msg, HWND w, UINT first, UINT last);
BOOL PeekMessageA(MSG* msg, HWND w, UINT first, UINT last, UINT remove);
BOOL PeekMessageW(MSG* msg, HWND w, UINT first, UINT last, UINT remove);
// Queues the message and returns at once, so memory that lp points to must outlive the call.
// SendMessageA returns only after the window procedure has handled it.
BOOL PostMessageA(HWND w, UINT message, WPARAM wp, LPARAM lp);
BOOL PostMessageW(HWND w, UINT message, WPARAM wp, LPARAM lp);
LRESULT SendMessageA(HWND w, UINT message, WPARAM wp, LPARAM lp);
LRESULT SendMessageW(HWND w, UINT message, WPARAM wp, LPARAM lp);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);
void PostQuitMessage(int code);
DWORD GetQueueStatus(UINT flags);
LRESULT DefWindowProcA(HWND w, UINT message, WPARAM wp, LPARAM lp);
LRESULT DefWindowProcW(HWND w, UINT message, WPARAM wp, LPARAM lp);
// A procedure obtained from GetWindowLongPtrA may be a token for converting text and not a
// callable address, so a replaced procedure is called through this.
LRESULT CallWindowProcA(WNDPROC proc, HWND w, UINT message, WPARAM wp, LPARAM lp);
LRESULT CallWindowProcW(WNDPROC proc, HWND w, UINT message, WPARAM wp, LPARAM lp);
BOOL InvalidateRect(HWND w, const RECT* r, BOOL erase);
BOOL ValidateRect(HWND w, const RECT* r);
BOOL UpdateWindow(HWND w);
BOOL GetUpdateRect(HWND w, RECT* r, BOOL erase);
// Validates the update area, which is what stops further WM_PAINT messages, and must be paired
// with EndPaint. Outside WM_PAINT a context comes from GetDC.
HDC BeginPaint(HWND w, PAINTSTRUCT* ps);
BOOL EndPaint(HWND w, const PAINTSTRUCT* ps);

// ---------------------------------------------------------------- GDI: contexts and objects

HDC GetDC(HWND w);
HDC GetWindowDC(HWND w);
// Pairs with GetDC and GetWindowDC; contexts from CreateCompatibleDC go to DeleteDC instead.
int ReleaseDC(HWND w, HDC dc);
// Starts with a bitmap of one monochrome pixel, so a bitmap has to be selected before drawing
// shows up.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HWND WindowFromDC(HDC dc);
int SaveDC(HDC dc);
// A negative number counts back from the latest save, so -1 undoes one SaveDC; a positive one is
// the value SaveDC returned and drops the later saves too.
BOOL RestoreDC(HDC dc, int saved);
int GetDeviceCaps(HDC dc, int index);

// Returns the object that was selected before. Put it back before deleting the new one, as an
// object still selected in a context can't be freed properly. For a region the result is a region
// kind, not a handle.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
int GetObjectA(HGDIOBJ object, int size, void* out);
int GetObjectW(HGDIOBJ object, int size, void* out);
DWORD GetObjectType(HGDIOBJ object);

// Takes its colour format from what dc holds, so a fresh memory context gives a monochrome bitmap;
// pass the window's context instead.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
// *bits points at memory the bitmap owns, valid until DeleteObject. Call GdiFlush before touching
// it directly, as drawing calls may still be waiting.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
// With null bits it only fills in the header, which is how a caller learns the size to allocate.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage);

HPEN CreatePen(int style, int width, COLORREF colour);
HPEN CreatePenIndirect(const LOGPEN* pen);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD style_count, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* r);
// dest must be an existing region, which is overwritten; it may be the same as a or b.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int GetRgnBox(HRGN rgn, RECT* r);
BOOL PtInRegion(HRGN rgn, int x, int y);
// Works with a copy, so the caller still owns and deletes rgn. A null region removes the clipping.
int SelectClipRgn(HDC dc, HRGN rgn);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* r);

HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL force_background);
// Must follow SelectPalette, which by itself does not map the colours to the device.
UINT RealizePalette(HDC dc);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetSystemPaletteUse(HDC dc, UINT use);
UINT GetSystemPaletteUse(HDC dc);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);
COLORREF GetNearestColor(HDC dc, COLORREF colour);

// ---------------------------------------------------------------- GDI: attributes and mapping

COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetArcDirection(HDC dc, int direction);
int GetArcDirection(HDC dc);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old);
BOOL GetWindowOrgEx(HDC dc, POINT* p);
BOOL GetWindowExtEx(HDC dc, SIZE* s);
BOOL GetViewportOrgEx(HDC dc, POINT* p);
BOOL GetViewportExtEx(HDC dc, SIZE* s);
// Converts the array in place through the current mapping mode, origins and extents.
BOOL DPtoLP(HDC dc, POINT* points, int count);
BOOL LPtoDP(HDC dc, POINT* points, int count);

// ---------------------------------------------------------------- GDI: drawing

BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
// Stops one pixel short of the end point and moves the current position there, so joined segments
// do not draw their shared point twice. MoveToEx sets the start.
BOOL LineTo(HDC dc, int x, int y);
BOOL GetCurrentPositionEx(HDC dc, POINT* p);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);
// The right and bottom edges are left out: 0, 0, 10, 10 covers pixels 0 to 9. The current pen
// draws the outline and the current brush fills it.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
// Leaves out the right and bottom edges, and also accepts a system colour index plus one as the
// brush.
int FillRect(HDC dc, const RECT* r, HBRUSH brush);
int FrameRect(HDC dc, const RECT* r, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* r);
BOOL GdiFlush();

// ---------------------------------------------------------------- text

HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontIndirectW(const LOGFONTW* font);
// count is the number of characters and the text need not be terminated; TextOutW counts UTF-16
// units, so a surrogate pair is 2.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int count);
BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int count);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* tm);
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);
BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int count, SIZE* size);
int GetTextFaceA(HDC dc, int size, char* face);
// Returns the height of the text. A count of -1 means the text ends at its NUL.
int DrawTextA(HDC dc, const char* text, int count, RECT* r, UINT format);
int DrawTextW(HDC dc, const WCHAR* text, int count, RECT* r, UINT format);

// ---------------------------------------------------------------- metafiles

HDC CreateMetaFileA(const char* file_name);
// Ends the recording and uses up dc, so that context is not deleted separately. The metafile
// returned is the caller's to free with DeleteMetaFile.
HMETAFILE CloseMetaFile(HDC dc);
BOOL DeleteMetaFile(HMETAFILE metafile);

}  // namespace host

// Controls, menus, common dialogs and modules; OpenGL and WGL.
#include "host/host_ui.h"
#include "host/host_gl.h"
