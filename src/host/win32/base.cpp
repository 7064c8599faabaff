// Win32 host: the process services, forwarded to the system.
// host.h comes first: windows.h defines macros with the same names as the
// host's constants.
#include "host/host.h"

#include <windows.h>

#include <cstdlib>

namespace host {

// Gives the host its process-level services on Windows: message box, exit, registry reads, local
// time, shell commands and the module's own handle. A registry key goes from open through query to
// close, and the caller closes what it opened. No state is kept between calls.
const char kPathSeparator = '\\';

const char* default_install_dir() { return "c:\\torvek"; }

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  return ::MessageBoxA(reinterpret_cast<::HWND>(owner), text, caption, type);
}

void ExitProcess(UINT code) { ::ExitProcess(code); }

LONG RegOpenKeyExA(HKEY key, const char* sub_key, DWORD options, DWORD access, HKEY* result) {
  return ::RegOpenKeyExA(reinterpret_cast<::HKEY>(key), sub_key, options, access,
                         reinterpret_cast<::HKEY*>(result));
}

LONG RegQueryValueExA(HKEY key, const char* value_name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size) {
  return ::RegQueryValueExA(reinterpret_cast<::HKEY>(key), value_name,
                            reinterpret_cast<::LPDWORD>(reserved), reinterpret_cast<::LPDWORD>(type),
                            data, reinterpret_cast<::LPDWORD>(size));
}

LONG RegCloseKey(HKEY key) { return ::RegCloseKey(reinterpret_cast<::HKEY>(key)); }

// The system fills a local of its own type and the fields are copied by name, so this call does
// not depend on the two structures sharing a layout.
void GetLocalTime(SYSTEMTIME* time) {
  ::SYSTEMTIME t;
  ::GetLocalTime(&t);
  time->wYear = t.wYear;
  time->wMonth = t.wMonth;
  time->wDayOfWeek = t.wDayOfWeek;
  time->wDay = t.wDay;
  time->wHour = t.wHour;
  time->wMinute = t.wMinute;
  time->wSecond = t.wSecond;
  time->wMilliseconds = t.wMilliseconds;
}

int system(const char* command) { return std::system(command); }

// Large pages on Windows need a privilege that callers do not have.
void advise_large_block(void*, size_t) {}

// Looks the module up by the address of this very function, so inside a DLL it yields the DLL and
// not the program that loaded it. The reference count is left alone, so callers must not free the
// handle.
HINSTANCE own_module_handle() {
  ::HMODULE module = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&own_module_handle), &module);
  return module;
}

}  // namespace host
