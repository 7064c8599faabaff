#!/usr/bin/env bash
# The soak run: 10,000 random dialogs and 10,000 random graphics window
# open/draw/close cycles in one process (soft host, headless), which must
# leave the heap, the live windows and the GDI objects where they were after
# a warm-up. Settings: SOAK_DIALOGS, SOAK_WINDOWS (default 10000 each),
# SOAK_BUILD (default build; a configured Windows build runs under Wine). TOR_SOAK_LAST=<file> keeps the input of each
# run there, so that a crash leaves the input that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SOAK_BUILD:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target tor_soak
if [ -f "$build/tests/fuzz/tor_soak.exe" ]; then
  # A Windows build (configured with its toolchain) runs under Wine with the
  # system's counts: 2,000 window cycles take about 100 s there. No dialogs
  # by default: under Wine their soak still leaves windows after a few
  # dozen and can wait for good.
  cd "$build/tests/fuzz"
  exec "$OLDPWD/scripts/wine-run.sh" ./tor_soak.exe "${SOAK_DIALOGS:-0}" "${SOAK_WINDOWS:-2000}"
fi
TOR_SOFT_DISPLAY=headless "$build/tests/fuzz/tor_soak" "${SOAK_DIALOGS:-10000}" "${SOAK_WINDOWS:-10000}"
