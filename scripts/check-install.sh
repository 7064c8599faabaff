#!/usr/bin/env bash
# Installs each built target into a scratch prefix and builds the example
# caller against the installed package: find_package on Linux (and
# pkg-config), the import library and header on Windows (run under Wine).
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

# Windows: the zip's contents are enough to build and run a caller.
cmake --build build-win32 --target package-zip >/dev/null
mkdir -p "$scratch/win"
(cd "$scratch/win" && cmake -E tar xf "$root"/build-win32/tordll-*-win32.zip)
pkg=$(echo "$scratch"/win/tordll-*-win32)
i686-w64-mingw32-g++ -O2 -static -I"$pkg" examples/hello/hello.cpp "$pkg/tordll.lib" -o "$pkg/hello.exe"
(cd "$pkg" && env -u TORVEK bash "$root/scripts/wine-run.sh" hello.exe)
echo "install check (Windows): ok"
