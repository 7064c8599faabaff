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

# The Fortran module in the Windows zip: the first plot built from the zip
# alone with mingw-w64's gfortran links the decorated names and runs.
fortran_zip_check() {
  local pkg
  pkg=$(echo "$scratch"/win/tordll-*-win32)
  i686-w64-mingw32-gfortran -O2 -static -J "$pkg" -o "$pkg/first_plot.exe" \
    "$pkg/tordll.f90" examples/fortran/first_plot.f90 "$pkg/tordll.lib"
  (cd "$pkg" && env -u TORVEK bash "$root/scripts/wine-run.sh" first_plot.exe >/dev/null)
  [ "$(head -c 8 "$pkg/first_plot.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]
  echo "install check (Windows, Fortran): ok"
}
fortran_zip_check

# Debian packages: made from a build configured for /usr, installed with apt,
# used by the C, Fortran and Python first plots (CMake package, pkg-config,
# gfortran by hand), then removed without leaving files behind.
deb_check() {
  local sudo="" deb="$root/build-deb" out="$scratch/deb"
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  cmake -S . -B "$deb" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr \
    -DTOR_BUILD_TESTS=OFF -DTOR_BUILD_BENCH=OFF -DTOR_BUILD_DEMO=OFF >/dev/null
  cmake --build "$deb" -j "${JOBS:-4}" >/dev/null
  rm -f "$deb"/*.deb
  cmake --build "$deb" --target package-deb >/dev/null
  local runtime dev
  runtime=$(echo "$deb"/libtordll1_*.deb)
  dev=$(echo "$deb"/libtordll-dev_*.deb)
  local depends wanted="libfreetype6 libfontconfig1 zlib1g libosmesa6"
  depends=$(dpkg-deb -f "$runtime" Depends)
  if grep -q '^TOR_USE_LIBDEFLATE:[A-Z]*=ON' "$deb/CMakeCache.txt"; then wanted="$wanted libdeflate0"; fi
  for p in $wanted; do
    grep -Eq "(^|, )$p( |,|$)" <<<"$depends" || { echo "libtordll1 does not depend on $p: $depends" >&2; return 1; }
  done
  [ "$(dpkg-deb -f "$dev" Depends)" = "libtordll1 (= $(dpkg-deb -f "$runtime" Version))" ]

  # One check at a time on a machine: the packages are installed system-wide.
  exec 8>"${TMPDIR:-/tmp}/tordll-deb-check.lock"
  flock 8
  # A failure below still removes the packages.
  local remove="$sudo apt-get remove --purge -y -q -o DPkg::Lock::Timeout=300 libtordll-dev libtordll1"
  trap "$remove >/dev/null; rm -rf '$scratch'" EXIT
  $sudo apt-get install -y -q -o DPkg::Lock::Timeout=300 "$runtime" "$dev" >/dev/null
  mkdir -p "$out"/c "$out"/fortran "$out"/python "$out"/by-hand
  for lang in c fortran; do
    cmake -S "examples/$lang" -B "$out/build-$lang" -G Ninja >/dev/null
    cmake --build "$out/build-$lang" >/dev/null
    (cd "$out/$lang" && env -u TORVEK "$out/build-$lang/first_plot" >/dev/null)
  done
  (cd "$out/python" && env -u TORVEK -u TORDLL_LIBRARY -u PYTHONPATH /usr/bin/python3 "$root/examples/python/first_plot.py" >/dev/null)
  # shellcheck disable=SC2046
  cc -o "$out/by-hand/c" examples/c/first_plot.c $(pkg-config --cflags --libs tordll) -lm
  gfortran -J "$out/by-hand" -o "$out/by-hand/fortran" /usr/include/tordll.f90 examples/fortran/first_plot.f90 -ltordll
  (cd "$out/by-hand" && ./c >/dev/null && mv first_plot.png c.png && ./fortran >/dev/null)
  # The installed library finds the packaged data.
  cmake -S examples/hello -B "$out/build-hello" -G Ninja >/dev/null
  cmake --build "$out/build-hello" >/dev/null
  env -u TORVEK "$out/build-hello/hello" | grep -q "tordll data in /usr/share/tordll;"
  for f in "$out"/fortran/first_plot.png "$out"/python/first_plot.png "$out"/by-hand/c.png "$out"/by-hand/first_plot.png; do
    cmp "$out/c/first_plot.png" "$f"
  done

  $remove >/dev/null
  trap 'rm -rf "$scratch"' EXIT
  local left
  left=$(ls -d /usr/include/tordll.* /usr/share/tordll /usr/lib/*/libtordll* /usr/lib/*/cmake/tordll \
    /usr/lib/*/pkgconfig/tordll.pc /usr/lib/python3/dist-packages/tordll.py 2>/dev/null || true)
  [ -z "$left" ] || { echo "left after removal: $left" >&2; return 1; }
  echo "install check (Debian packages): ok"
}
deb_check
