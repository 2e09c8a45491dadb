#!/usr/bin/env bash
# Builds the program with its data and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
# No main window yet: the trained engines play each other in the terminal,
# from the data folder that holds their evaluation files (KIND=10 or
# KIND=88 for the other boards).
kind=${KIND:-8}
case "$kind" in
  8) players=(morvik:6 talsen:6) ;;
  10) players=(10x10:6 10x10:6) ;;
  88) players=(octagon:6 octagon:6) ;;
  *) echo "KIND is 8, 10 or 88" >&2; exit 2 ;;
esac
cd build/release/data
../bench/kelvaris-bench play "$kind" "${players[@]}"
