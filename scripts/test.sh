#!/usr/bin/env bash
# The README's test command: builds the Linux library and the Windows DLL and
# runs both test suites (the Windows one under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}

cmake -S . -B build -G Ninja
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"

cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
cmake --build build-win32 -j "$JOBS"
# The Wine tests share one prefix and its desktop: they hold a ctest resource
# lock, so that they run one at a time under -j as well. The prefix is the
# build's own, made afresh with the build, so nothing another Wine session
# left behind reaches them.
export TOR_WINEPREFIX=${TOR_WINEPREFIX:-$PWD/build-win32/wine-prefix}
ctest --test-dir build-win32 --output-on-failure -j "$JOBS"

# Both targets install and a caller builds against what was installed.
bash scripts/check-install.sh

# The same calls draw the same gallery on every target.
bash scripts/check-cross-target.sh build
