#!/usr/bin/env bash
# Draws the probe's cases on the soft host (build/) and with the Windows
# build under Wine (build-win32/), and compares the pictures case by case.
# Fails on any difference in a case that tests/crosshost/allowed.txt does not
# list. KEEP=DIR keeps the pictures (and a picture of each difference) there.
set -euo pipefail
cd "$(dirname "$0")/.."
LIN=build/tests/crosshost/tor_crosshost
WIN=build-win32/tests/crosshost/tor_crosshost.exe
for p in "$LIN" "$WIN"; do
  [ -x "$p" ] || [ -f "$p" ] || { echo "check-cross-host: $p is not built" >&2; exit 1; }
done
OUT=${KEEP:-$(mktemp -d)}
[ -n "${KEEP:-}" ] || trap 'rm -rf "$OUT"' EXIT
mkdir -p "$OUT/soft" "$OUT/wine"
TOR_SOFT_DISPLAY=headless "$LIN" "$OUT/soft" ${ONLY:-} >/dev/null
export TOR_WINEPREFIX=${TOR_WINEPREFIX:-$PWD/build-win32/wine-prefix}
bash scripts/wine-run.sh "$WIN" "Z:$OUT/wine" ${ONLY:-} >/dev/null
/usr/bin/python3 scripts/compare-cross-host.py "$OUT" tests/crosshost/allowed.txt ${KEEP:+--diffs}
