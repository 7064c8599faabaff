#!/usr/bin/env bash
# Draws the demo gallery with the Linux build and with each Windows build
# that exists (build-win32, build-win64; under Wine), and compares every
# Windows file with the Linux one. Fails on any difference that is not on
# docs/cross-target-differences.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
ALLOWED=$ROOT/docs/cross-target-differences.txt
LINUX_BUILD=${1:-build}
export TOR_SOFT_DISPLAY=headless TOR_DEMO_HEADLESS=1

winpath() { echo "Z:${1//\//\\}"; }

[ -x "$LINUX_BUILD/demo/tordll_demo" ] || { echo "check-cross-target: no demo in $LINUX_BUILD" >&2; exit 1; }
linux_out=$ROOT/$LINUX_BUILD/cross-target/gallery
rm -rf "$linux_out"
mkdir -p "$linux_out"
TORVEK=$ROOT/data "$LINUX_BUILD/demo/tordll_demo" "$linux_out" > "$linux_out.log" 2>&1 ||
  { cat "$linux_out.log"; echo "check-cross-target: the Linux demo failed" >&2; exit 1; }

status=0 compared=0
for build in build-win32 build-win64; do
  exe=$ROOT/$build/demo/tordll_demo.exe
  [ -f "$exe" ] || continue
  out=$ROOT/$build/cross-target/gallery
  rm -rf "$out"
  mkdir -p "$out"
  # The build's own prefix, as its tests use it; the DLL from the build tree.
  if ! TOR_WINEPREFIX=$ROOT/$build/wine-prefix WINEPATH="$(winpath "$ROOT/$build/src")" \
      TORVEK="$(winpath "$ROOT/data")" scripts/wine-run.sh "$exe" "$(winpath "$out")" > "$out.log" 2>&1; then
    cat "$out.log"
    echo "check-cross-target: the $build demo failed" >&2
    status=1
    continue
  fi
  /usr/bin/python3 scripts/cross-target-compare.py "$ALLOWED" "$linux_out" "$out" "${build#build-}" || status=1
  compared=$((compared + 1))
done
[ "$compared" -gt 0 ] || echo "check-cross-target: no Windows build to compare (build-win32, build-win64)"
exit $status
