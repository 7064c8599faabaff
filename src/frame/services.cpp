// System services for the caller: numbered binary file units, the
// installation-directory lookup, file removal, commands, the clock and the
// message box.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/text.h"
#include "host/host.h"
#include "tordll.h"

namespace {

// Callers refer to open files by number: c_openfl claims a slot in one shared table, the read,
// write, seek and tell routines look that slot up and check its state first, and c_closfl frees it
// for reuse. These routines report through their last pointer argument and return 0 in every case.
// The remaining routines leave the table alone and hand their requests to the C library or the
// host layer.
constexpr int kUnits = 100;

struct FileUnit {
  std::FILE* file;
  unsigned char state;  // 0 free, 1 read, 2 write, 3 append
};

// Static storage starts zeroed, so each unit is free before the first open.
FileUnit g_units[kUnits];

// Valid units are 0 to 99; null or anything outside gives null, which callers must test before
// they read the state.
FileUnit* unit_at(const int* unit) {
  if (!unit || *unit < 0 || *unit >= kUnits) return nullptr;
  return &g_units[*unit];
}

}  // namespace

TORAPI int TORCALL c_openfl(const char* name, int* unit, int* mode, int* status) {
  FileUnit* u = unit_at(unit);
  if (!u || !name) {  // no such unit: reported like a file that cannot be opened
    *status = 1;
    return 0;
  }
  // Tested before fopen, so opening a busy unit with mode 1 cannot empty the named file.
  if (u->state != 0) {
    *status = 2;
    return 0;
  }
  const int m = *mode;
  // Mode 1 truncates or creates, 2 appends, and any other value reads. The stored state differs
  // from the mode: mode 2 becomes state 3, mode 0 becomes state 1.
  const char* how = m == 1 ? "wb" : m == 2 ? "ab" : "rb";
  std::FILE* f = std::fopen(name, how);
  if (!f) {
    *status = 1;
    return 0;
  }
  u->file = f;
  u->state = static_cast<unsigned char>(m == 1 ? 2 : m == 2 ? 3 : 1);
  *status = 0;
  return 0;
}

TORAPI int TORCALL c_closfl(int* unit, int* status) {
  FileUnit* u = unit_at(unit);
  if (!u || u->state == 0) {
    *status = 1;
    return 0;
  }
  std::fclose(u->file);
  u->file = nullptr;
  // With the state back at 0, a second close gets status 1 instead of reaching fclose again.
  u->state = 0;
  *status = 0;
  return 0;
}

TORAPI int TORCALL c_readfl(int* unit, void* buffer, int* count, int* result) {
  FileUnit* u = unit_at(unit);
  // -1 means the unit is not open for reading; 0 can be end of file, a read error or a count of
  // zero or less.
  if (!u || u->state != 1) {
    *result = -1;
    return 0;
  }
  int n = *count;
  *result = n > 0 ? static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(n), u->file)) : 0;
  return 0;
}

TORAPI int TORCALL c_writfl(int* unit, const void* buffer, int* count, int* result) {
  FileUnit* u = unit_at(unit);
  // Below 2 covers both free and read units, so write and append pass.
  if (!u || u->state < 2) {
    *result = -1;
    return 0;
  }
  int n = *count;
  *result = n > 0 ? static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(n), u->file)) : 0;
  return 0;
}

// Gives -1 for a unit that is not open, 0 after a move and 1 when fseek refuses. On an append
// unit, writes still go to the end of the file.
static int seek_unit(int* unit, int* offset, int* result, int whence) {
  FileUnit* u = unit_at(unit);
  if (!u || u->state == 0) {
    *result = -1;
    return 0;
  }
  *result = std::fseek(u->file, *offset, whence) == 0 ? 0 : 1;
  return 0;
}

TORAPI int TORCALL c_skipfl(int* unit, int* offset, int* result) {
  return seek_unit(unit, offset, result, SEEK_CUR);
}

TORAPI int TORCALL c_posifl(int* unit, int* offset, int* result) {
  return seek_unit(unit, offset, result, SEEK_SET);
}

TORAPI int TORCALL c_tellfl(int* unit, int* result) {
  FileUnit* u = unit_at(unit);
  if (!u || u->state == 0) {
    *result = -1;
    return 0;
  }
  *result = static_cast<int>(std::ftell(u->file));
  return 0;
}

TORAPI int TORCALL qqgenv(const char* name, char* value) {
  if (!name) return 0;
  // TORENV reads the variable TORVEK and stops there: when it is unset, value stays untouched.
  // Asking for TORVEK itself goes on to the registry, then to the default directory.
  const bool torenv = std::strcmp(name, "TORENV") == 0;
  const char* found = std::getenv(torenv ? "TORVEK" : name);
  if (found) return tor::copy_bounded(value, found, 255);
  if (torenv || std::strcmp(name, "TORVEK") != 0) return 0;

  host::HKEY key = nullptr;
  if (host::RegOpenKeyExA(host::HKEY_LOCAL_MACHINE, "SOFTWARE\\Torvek", 0, host::KEY_QUERY_VALUE, &key) ==
      host::ERROR_SUCCESS) {
    // One byte more than the value may fill, so that a value stored without
    // its NUL still ends.
    host::BYTE data[133] = {};
    host::DWORD size = 132;
    host::DWORD type = 0;
    host::LONG rc = host::RegQueryValueExA(key, "Path", nullptr, &type, data, &size);
    host::RegCloseKey(key);
    if (rc == host::ERROR_SUCCESS) {
      tor::copy_bounded(value, reinterpret_cast<const char*>(data), 255);
      return 0;
    }
  }
  return tor::copy_bounded(value, host::default_install_dir(), 255);
}

TORAPI int TORCALL qqrmfl(const char* name) {
  if (!name) return 0;
  std::FILE* f = std::fopen(name, "rb");
  if (f) {
    // Closed before the removal, because Windows normally refuses to delete a file that is still
    // open.
    std::fclose(f);
    std::remove(name);
  }
  return 0;
}

TORAPI int TORCALL qqsyst(const char* command) {
  if (command) host::system(command);
  return 0;
}

TORAPI int TORCALL qqtime(int* day, int* month, int* year, int* hour, int* minute, int* second) {
  host::SYSTEMTIME t{};
  host::GetLocalTime(&t);
  *day = t.wDay;
  *month = t.wMonth;
  *year = t.wYear;
  *hour = t.wHour;
  *minute = t.wMinute;
  *second = t.wSecond;
  return 0;
}

TORAPI int TORCALL qqwmsg(const char* text, const char* title) {
  host::MessageBoxA(nullptr, text, title, host::MB_OK);
  return 0;
}
