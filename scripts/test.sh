#!/usr/bin/env bash
# Installs what the project needs, builds it twice (a plain build with every test,
# and an AddressSanitizer + UndefinedBehaviorSanitizer build of the unit tests),
# and runs the tests of both.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORVANTA_SANITIZE=ON -DORVANTA_UNIT_TESTS_ONLY=ON -DORVANTA_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== Sanitizer build: unit tests"
ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit
echo "== Plain build: all tests"
ctest --test-dir build --output-on-failure -j "$jobs"
