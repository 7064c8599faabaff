#!/usr/bin/env bash
# The soak run: 10,000 random dialogs and 10,000 random graphics window
# open/draw/close cycles in one process (soft host, headless), which must
# leave the heap, the live windows and the GDI objects where they were after
# a warm-up. Settings: SOAK_DIALOGS, SOAK_WINDOWS (default 10000 each),
# SOAK_BUILD (default build). TOR_SOAK_LAST=<file> keeps the input of each
# run there, so that a crash leaves the input that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SOAK_BUILD:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target tor_soak
TOR_SOFT_DISPLAY=headless "$build/tests/fuzz/tor_soak" "${SOAK_DIALOGS:-10000}" "${SOAK_WINDOWS:-10000}"
