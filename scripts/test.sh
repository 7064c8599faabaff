#!/usr/bin/env bash
# The README's test command: builds the Linux library and the 32-bit and
# 64-bit Windows DLLs and runs the three test suites (the Windows ones under
# Wine of their own architecture).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}

cmake -S . -B build -G Ninja
cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake

cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"

# A Wine suite mostly waits for Wine: its programs share the build's prefix
# and desktop, so they hold a ctest resource lock and run one at a time even
# under -j, and the next target builds meanwhile. The prefix is the build's
# own, made afresh with the build, so nothing another Wine session left
# behind reaches it.
wine_suite() {
  TOR_WINEPREFIX=$PWD/$1/wine-prefix ctest --test-dir "$1" --output-on-failure -j "$JOBS"
}
cmake --build build-win32 -j "$JOBS"
wine_suite build-win32 > build-win32/wine-suite.log 2>&1 &
suite32=$!
status64=0
cmake --build build-win64 -j "$JOBS" || status64=$?
status32=0
wait "$suite32" || status32=$?
cat build-win32/wine-suite.log
[ "$status32" -eq 0 ] || { echo "test.sh: the 32-bit Windows suite failed" >&2; exit "$status32"; }
[ "$status64" -eq 0 ] || { echo "test.sh: the 64-bit Windows build failed" >&2; exit "$status64"; }
wine_suite build-win64

# The same drawing cases on the soft host and under Wine, picture by picture.
bash scripts/check-cross-host.sh

# Every target installs and a caller builds against what was installed.
bash scripts/check-install.sh

# The same calls draw the same gallery on every target.
bash scripts/check-cross-target.sh build
