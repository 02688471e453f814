#!/usr/bin/env bash
# Builds and runs every test: a GCC build, an address + undefined-behaviour
# sanitizer build, a thread-sanitizer build of the two-threaded parts (Clang)
# and a short run of each fuzz target (Clang, libFuzzer). Fails on the first
# failing build or test.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 4)
run() {
  local preset=$1
  echo "=== ${preset} ==="
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  ctest --preset "${preset}" -j "${jobs}"
}

for preset in ${KD_TEST_PRESETS:-default asan tsan fuzz}; do
  run "${preset}"
done
echo "=== all test builds passed ==="
