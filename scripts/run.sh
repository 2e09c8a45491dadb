#!/usr/bin/env bash
# Builds the program with its data and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
# No main window yet: the engine plays itself on the 8x8 board in the
# terminal (kind 10 or 88 for the other boards).
build/release/bench/kelvaris-bench play "${KIND:-8}"
