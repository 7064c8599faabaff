// Soft host: process services for Linux. Message boxes go to standard error
// as "title: text" and are recorded for tests; the registry has no keys;
// commands run through /bin/sh.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "host/host.h"
#include "host/soft/internal.h"

namespace host {

namespace {
std::vector<soft::RecordedMessage>& messages() {
  static std::vector<soft::RecordedMessage> log;
  return log;
}
}  // namespace

const std::vector<soft::RecordedMessage>& soft::message_log() { return messages(); }
void soft::clear_message_log() { messages().clear(); }

const char kPathSeparator = '/';

const char* default_install_dir() {
  // A library (or test program) that lives in the build tree reads the
  // source tree's data; an installed one reads the installed data.
  static std::string dir = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&default_install_dir), &info) && info.dli_fname) {
      char resolved[4096];
      const char* path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
      std::string build = TOR_BUILD_DIR;
      if (!build.empty() && std::strncmp(path, build.c_str(), build.size()) == 0 &&
          (path[build.size()] == '/' || path[build.size()] == '\0'))
        return std::string(TOR_SOURCE_DATADIR);
    }
    return std::string(TOR_INSTALL_DATADIR);
  }();
  return dir.c_str();
}

// Every message box is also written to standard error, for programs that
// run without anybody looking at their windows.
void soft::detail::record_message(const char* caption, const char* text, unsigned type) {
  const char* t = text ? text : "";
  const char* c = caption ? caption : "";
  std::fprintf(stderr, "%s: %s\n", c, t);
  std::fflush(stderr);
  try {
    messages().push_back({c, t, type});
  } catch (const std::bad_alloc&) {
  }
}

void ExitProcess(UINT code) {
  std::fflush(nullptr);
  std::exit(static_cast<int>(code));
}

LONG RegOpenKeyExA(HKEY, const char*, DWORD, DWORD, HKEY* result) {
  if (result) *result = nullptr;
  return 2;  // ERROR_FILE_NOT_FOUND: the soft registry has no keys
}

LONG RegQueryValueExA(HKEY, const char*, DWORD*, DWORD*, BYTE*, DWORD*) { return 6; }  // ERROR_INVALID_HANDLE

LONG RegCloseKey(HKEY) { return ERROR_SUCCESS; }

void GetLocalTime(SYSTEMTIME* time) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  time->wYear = static_cast<WORD>(tm.tm_year + 1900);
  time->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  time->wDay = static_cast<WORD>(tm.tm_mday);
  time->wHour = static_cast<WORD>(tm.tm_hour);
  time->wMinute = static_cast<WORD>(tm.tm_min);
  time->wSecond = static_cast<WORD>(tm.tm_sec);
  time->wMilliseconds = 0;
}

int system(const char* command) {
  if (!command) return -1;
  std::fflush(nullptr);
  return std::system(command);
}

// Transparent huge pages, for the 2 MiB pages that lie wholly inside the
// block; blocks below a few of them are not worth a system call. A fresh
// 4 KiB page costs a fault; a 2 MiB page one fault for 512 of them.
void advise_large_block(void* block, size_t bytes) {
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  if (!block || bytes < 4 * kHuge) return;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHuge - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

HINSTANCE own_module_handle() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&own_module_handle), &info)) return nullptr;
  // The handle of the object that holds this code: the library, or the
  // program it was linked into.
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);  // RTLD_NOLOAD took a reference; give it back
  return handle ? handle : info.dli_fbase;
}

}  // namespace host
