#!/usr/bin/env bash
# The README's demo command: installs what is needed, builds the library and
# draws the gallery into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target tordll_demo
mkdir -p out
# The gallery is drawn off the screen. With a display the demo then opens a
# dialog and a graphics window that waits for the right mouse button;
# TOR_DEMO_HEADLESS=1 (or TOR_SOFT_DISPLAY=headless) leaves them out.
./build/demo/tordll_demo out
