#!/usr/bin/env bash
# Builds the program with its data and starts it in its data folder.
# Without a desktop: xvfb-run -a bash scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
cd build/release/data
exec ../kelvaris "$@"
