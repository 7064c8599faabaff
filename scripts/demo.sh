#!/usr/bin/env bash
# The README's demo command: installs what is needed, builds the library and
# draws the gallery into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target tordll_demo
mkdir -p out
# The gallery is drawn without a screen, even on a desktop.
TOR_SOFT_DISPLAY="${TOR_SOFT_DISPLAY:-headless}" ./build/demo/tordll_demo out
