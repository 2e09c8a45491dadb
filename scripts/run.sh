#!/usr/bin/env bash
# Builds the program with its data and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
# No main window yet: show the move generator at work on each board.
for kind in 8 10 88; do
  build/release/bench/kelvaris-bench perft "$kind" 8
done
