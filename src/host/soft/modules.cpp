// Modules and programs on the soft host. There are no DLLs to load: the
// common-controls library is the one module LoadLibraryW knows, and its
// initialisation entry the one procedure GetProcAddress finds; every other
// name fails as a missing file does on Win32. WinExec runs its command line
// through the host's command interpreter.
#include <string>

#include "host/host.h"

namespace host {

namespace {

constexpr DWORD kInvalidParameter = 87;
constexpr DWORD kModuleNotFound = 126;
constexpr DWORD kProcNotFound = 127;

// Its address is the module's handle; the count is LoadLibraryW's references.
char g_common_controls = 0;
int g_references = 0;

HMODULE common_controls() { return reinterpret_cast<HMODULE>(&g_common_controls); }

// "comctl32" with or without ".dll" and a directory, in any case.
bool names_common_controls(const WCHAR* name) {
  std::u16string base;
  for (const WCHAR* p = name; *p; ++p) {
    if (*p == '\\' || *p == '/') base.clear();
    else base.push_back(*p >= 'A' && *p <= 'Z' ? char16_t(*p + 32) : *p);
  }
  return base == u"comctl32" || base == u"comctl32.dll";
}

// The classes are built in, so there is nothing to register; the call only
// checks its argument as Win32's does.
BOOL HOST_CALLBACK init_common_controls_ex(const INITCOMMONCONTROLSEX* init) {
  return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
void HOST_CALLBACK init_common_controls() {}

}  // namespace

HMODULE LoadLibraryW(const WCHAR* name) {
  if (!name) {
    SetLastError(kInvalidParameter);
    return nullptr;
  }
  if (!names_common_controls(name)) {
    SetLastError(kModuleNotFound);
    return nullptr;
  }
  ++g_references;
  return common_controls();
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (module != common_controls() || g_references <= 0) {
    SetLastError(kModuleNotFound);
    return nullptr;
  }
  // Ordinals (values below 0x10000) name nothing here.
  if (!name || reinterpret_cast<uintptr_t>(name) < 0x10000) {
    SetLastError(kProcNotFound);
    return nullptr;
  }
  // Through void (*)(), which any function pointer may be cast to and from.
  using Any = void (*)();
  std::string n(name);
  if (n == "InitCommonControlsEx") return reinterpret_cast<FARPROC>(reinterpret_cast<Any>(&init_common_controls_ex));
  if (n == "InitCommonControls") return reinterpret_cast<FARPROC>(reinterpret_cast<Any>(&init_common_controls));
  SetLastError(kProcNotFound);
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  if (module != common_controls() || g_references <= 0) {
    SetLastError(kModuleNotFound);
    return FALSE;
  }
  --g_references;
  return TRUE;
}

// Win32's results: above 31 when the program ran, 2 when it was not found
// (the interpreter's 127), 0 when nothing could be started. The command is
// waited for: headless, nobody would see it run beside the dialog.
UINT WinExec(const char* command, UINT) {
  if (!command || !*command) return 2;  // ERROR_FILE_NOT_FOUND
  int status = system(command);
  if (status == -1) return 0;
  if (status == 127 * 256) return 2;
  return 33;
}

}  // namespace host
