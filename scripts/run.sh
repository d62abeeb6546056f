#!/usr/bin/env bash
# Installs what the project needs, builds it and starts Orvanta.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target orvanta 2>/dev/null || cmake --build build -j "$(nproc)"

if [ ! -x build/src/orvanta ]; then
  echo "The libraries and tests are built, but the orvanta program itself is not there yet."
  exit 1
fi
exec build/src/orvanta "$@"
