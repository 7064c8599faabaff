// The window layer: the platform operations the library calls, with the
// platform's own names and values. src/host/win32 forwards them to the real
// system; src/host/soft is our own implementation for Linux. Nothing outside
// src/host knows which one it runs on.
#pragma once

#include <cstdint>

namespace host {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;

struct HWND__;
struct HKEY__;
using HWND = HWND__*;
using HKEY = HKEY__*;
using HINSTANCE = void*;

// MessageBox flags.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONSTOP = 0x00000010;
constexpr UINT MB_TOPMOST = 0x00040000;
constexpr int IDOK = 1;

// Registry.
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<intptr_t>(int32_t(0x80000002)));
constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr LONG ERROR_SUCCESS = 0;
constexpr DWORD REG_SZ = 1;

struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
[[noreturn]] void ExitProcess(UINT code);

LONG RegOpenKeyExA(HKEY key, const char* sub_key, DWORD options, DWORD access, HKEY* result);
LONG RegQueryValueExA(HKEY key, const char* value_name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size);
LONG RegCloseKey(HKEY key);

void GetLocalTime(SYSTEMTIME* time);

// The command interpreter: runs the command and waits for it.
int system(const char* command);

// Platform conventions for the library's own files.
extern const char kPathSeparator;           // between directory and file names
const char* default_install_dir();          // when neither environment nor registry names one

// The library's own module handle, for the loader hook on systems without
// DllMain.
HINSTANCE own_module_handle();

}  // namespace host
