#!/usr/bin/env bash
# The soak run: 10,000 random dialogs and 10,000 random graphics window
# open/draw/close cycles in one process (soft host, headless), which must
# leave the heap, the live windows and the GDI objects where they were after
# a warm-up. Settings: SOAK_DIALOGS, SOAK_WINDOWS (default 10000 each),
# SOAK_BUILD (default build; a configured Windows build runs under Wine).
# TOR_SOAK_LAST=<file> keeps the input of each run there, so that a crash
# leaves the input that caused it, and TOR_SOAK_INPUT=<file> runs it again.
# TOR_SOAK_FROM=k starts at run k; TOR_SOAK_AGAIN=1 runs every input twice;
# under Windows TOR_SOAK_TRACE=1 names, after every run, what it left (GDI
# objects by type, icons, menus, windows by class). A line every 1,000 runs
# gives the counts so far; under Windows a run stuck for ten seconds names,
# on stderr, its windows and the window holding the mouse.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SOAK_BUILD:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target tor_soak
if [ -f "$build/tests/fuzz/tor_soak.exe" ]; then
  # A Windows build (configured with its toolchain) runs under Wine with the
  # system's counts, in a prefix of its own: its wineserver's handle tables
  # are shared by every process of the prefix, so nothing else may run there
  # while the counts are taken. 10,000 window cycles take about 8 minutes;
  # dialogs take about 0.2 s each.
  export TOR_WINEPREFIX=${TOR_WINEPREFIX:-$PWD/$build/wine-prefix-soak}
  cd "$build/tests/fuzz"
  exec "$OLDPWD/scripts/wine-run.sh" ./tor_soak.exe "${SOAK_DIALOGS:-10000}" "${SOAK_WINDOWS:-10000}"
fi
TOR_SOFT_DISPLAY=headless "$build/tests/fuzz/tor_soak" "${SOAK_DIALOGS:-10000}" "${SOAK_WINDOWS:-10000}"
