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
# Wine tests share one prefix and display; running them one at a time keeps
# them independent of each other. The prefix is the build's own, made afresh
# with the build, so nothing another Wine session left behind reaches them.
export TOR_WINEPREFIX=${TOR_WINEPREFIX:-$PWD/build-win32/wine-prefix}
ctest --test-dir build-win32 --output-on-failure

# The same drawing cases on the soft host and under Wine, picture by picture.
bash scripts/check-cross-host.sh

# Both targets install and a caller builds against what was installed.
bash scripts/check-install.sh
