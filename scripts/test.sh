#!/usr/bin/env bash
# Builds everything and runs every test: an optimised build, then a build
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== release build"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --output-on-failure

echo "== address and undefined-behaviour sanitizers"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARIS_SANITIZE=address,undefined >/dev/null
cmake --build build/asan -j "$jobs"
# This compiler's LeakSanitizer can read a bogus dynamic thread-local
# storage range off the main thread of a window test and crash in its tracer
# as the test ends; without its tracking of __tls_get_addr the leak check
# itself still runs.
ASAN_OPTIONS="intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure

echo "== thread sanitizer: searches stopped and analyses run from other threads, the analysis worker"
# The application is configured for the worker's tests (QtCore only) and for
# the window's reentry tests, which read the release build's data folder.
# Qt itself is not instrumented: see the suppressions. Its image scaling
# hands buffers to its own thread pool, whose handoff the sanitizer cannot
# see; allocations made inside Qt are therefore not checked.
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARIS_SANITIZE=thread \
  -DKELVARIS_TEST_DATA_DIR="$PWD/build/release/data" >/dev/null
cmake --build build/tsan -j "$jobs" --target engine_tests game_tests worker_tests reentry_tests
TSAN_OPTIONS="suppressions=$PWD/scripts/tsan-qt.supp ignore_noninstrumented_modules=1 ${TSAN_OPTIONS:-}" \
  ctest --test-dir build/tsan -j "$jobs" --output-on-failure -R 'Analyse|Stop|Thread|Reentry'
