# Cross toolchain: 32-bit Windows with mingw-w64 (Debian's g++-mingw-w64-i686).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Floating point in SSE2 registers, so that every float and double operation
# rounds as on the 64-bit targets (x87 keeps 80-bit intermediates and draws
# different pixels). Windows only keeps the stack 4-byte aligned in callbacks
# and at the entry points, hence the realignment where SSE spills need 16.
set(TOR_SSE2_FLAGS "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_C_FLAGS_INIT "${TOR_SSE2_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${TOR_SSE2_FLAGS}")
