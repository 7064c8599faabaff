// Memory above 4 GiB: VirtualAlloc on Windows, mmap on Linux.
#include "addresses/high_memory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#ifdef _WIN32

void* map_high(uint64_t at, size_t size, bool executable) {
  const DWORD protect = executable ? PAGE_EXECUTE_READWRITE : PAGE_READWRITE;
  void* p = VirtualAlloc(reinterpret_cast<void*>(at), size, MEM_RESERVE | MEM_COMMIT, protect);
  // The wanted address may be taken; the system then chooses, searching from the top down.
  if (!p) p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, protect);
  return p;
}

void made_executable(void* p, size_t size) { FlushInstructionCache(GetCurrentProcess(), p, size); }

void reserve_low_memory() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const uintptr_t grain = info.dwAllocationGranularity;
  // Starts one granule up, because a request at address 0 would let the system choose the place.
  uintptr_t at = grain;
  while (at < kFourGiB) {
    MEMORY_BASIC_INFORMATION m;
    if (!VirtualQuery(reinterpret_cast<void*>(at), &m, sizeof m)) break;
    // Steps region by region; the end always lies above `at`, so the walk advances.
    const uintptr_t end = reinterpret_cast<uintptr_t>(m.BaseAddress) + m.RegionSize;
    if (m.State == MEM_FREE) {
      // Reservations start on granule boundaries: with 64 KiB granules, 0x12000 rounds up to
      // 0x20000. A gap too small to reach the next boundary is skipped.
      const uintptr_t from = (at + grain - 1) / grain * grain;
      const uintptr_t to = end < kFourGiB ? end : kFourGiB;
      // Some of it the system keeps for itself and refuses; no one else gets that either.
      if (to > from) VirtualAlloc(reinterpret_cast<void*>(from), to - from, MEM_RESERVE, PAGE_NOACCESS);
    }
    at = end;
  }
}

#else

void* map_high(uint64_t at, size_t size, bool executable) {
  const int prot = PROT_READ | PROT_WRITE | (executable ? PROT_EXEC : 0);
  // MAP_FIXED_NOREPLACE makes an occupied range fail instead of replacing its mapping.
  void* p = mmap(reinterpret_cast<void*>(at), size, prot, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void made_executable(void*, size_t) {}

void reserve_low_memory() {}

#endif
