#!/usr/bin/env bash
# Installs each built target into a scratch prefix and builds the example
# caller against the installed package: find_package on Linux (and
# pkg-config), the import library and header on 32-bit and 64-bit Windows
# (run under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Linux: the tree in build/, installed under the scratch prefix.
cmake --install build --prefix "$scratch/prefix" >/dev/null
cmake -S examples/hello -B "$scratch/hello" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/hello" >/dev/null
LD_LIBRARY_PATH="$scratch/prefix/lib" "$scratch/hello/hello"
PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --cflags --libs tordll >/dev/null
echo "install check (Linux): ok"

# Windows, 32-bit and 64-bit: the zip's contents are enough to build and run
# a caller, each under Wine of its own architecture in its build's prefix.
check_windows() {
  local arch=$1 tools=$2
  local build=$root/build-$arch
  cmake --build "$build" --target package-zip >/dev/null
  mkdir -p "$scratch/$arch"
  (cd "$scratch/$arch" && cmake -E tar xf "$build"/tordll-*-"$arch".zip)
  local pkg
  pkg=$(echo "$scratch/$arch"/tordll-*-"$arch")
  "$tools-g++" -O2 -static -I"$pkg" examples/hello/hello.cpp "$pkg/tordll.lib" -o "$pkg/hello.exe"
  (cd "$pkg" && env -u TORVEK TOR_WINEPREFIX="$build/wine-prefix" bash "$root/scripts/wine-run.sh" hello.exe)
  echo "install check (Windows, $arch): ok"
}
check_windows win32 i686-w64-mingw32
check_windows win64 x86_64-w64-mingw32

# The 64-bit DLL loads on a bare system: it imports system DLLs only.
imports=$(x86_64-w64-mingw32-objdump -p "$scratch"/win64/tordll-*-win64/tordll.dll | sed -n 's/^\s*DLL Name: //p')
for dll in $imports; do
  case "${dll,,}" in
    advapi32.dll|comdlg32.dll|gdi32.dll|glu32.dll|kernel32.dll|msvcrt.dll|opengl32.dll|user32.dll|winmm.dll) ;;
    *) echo "install check (Windows, win64): tordll.dll needs $dll, which Windows does not have" >&2; exit 1 ;;
  esac
done
