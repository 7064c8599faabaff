#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the demo need.
# Safe to run again: apt skips what is already there.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive

# wine32 needs the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libbenchmark-dev
  zlib1g-dev libpng-dev libgif-dev libtiff-dev libcairo2-dev
  libfreetype-dev libfontconfig-dev libosmesa6-dev libglu1-mesa-dev
  libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386
  fonts-dejavu-core fonts-liberation otf2bdf
  g++-mingw-w64-i686 mingw-w64-i686-dev libz-mingw-w64-dev
  wine wine32 xvfb xauth xdotool x11-apps libx11-dev libxext-dev
  pngcheck imagemagick libtiff-tools giflib-tools qpdf poppler-utils ghostscript
  libwmf-bin assimp-utils
  python3 python3-pil python3-numpy python3-scipy python3-astropy python3-fonttools
  clang libclang-rt-14-dev libqhull-dev valgrind
  gfortran gfortran-mingw-w64-i686
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "all packages present"
fi
