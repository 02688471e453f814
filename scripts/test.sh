#!/usr/bin/env bash
# Builds and runs every test: a GCC build (with the benchmarks built), a GCC
# Release (-O3) build, a build of the programs alone with BUILD_TESTING=OFF
# (Makefiles), a GCC build without the SSE2 code paths (as on Apple silicon),
# an address + undefined-behaviour sanitizer build, a
# thread-sanitizer build of the two-threaded parts (Clang) and a short run of
# each fuzz target (Clang, libFuzzer). Every build treats warnings as errors.
# Fails on the first failing build or test.
#
#   KD_TEST_PRESETS="default asan" scripts/test.sh    runs some stages only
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

# The build a packager runs: only the programs, the plug-in module and what
# they link, with no test or benchmark library looked for.
run_programs() {
  local dir=build/programs
  echo "=== programs ==="
  rm -rf "${dir}"
  cmake --preset programs >/dev/null
  cmake --build --preset programs -j "${jobs}"
  if grep -E '^(GTest|GMock|benchmark|simdjson|RapidJSON)_DIR' "${dir}/CMakeCache.txt"; then
    echo "BUILD_TESTING=OFF looked for a test or benchmark library (above)" >&2
    return 1
  fi
  local built
  built=$(cd "${dir}" && find bin lib -type f | sort | tr '\n' ' ')
  local expected="bin/dortalune-helper bin/dortalune-native-sink bin/kelvarine-engine "
  expected+="lib/dortalune/libCoreFoundation.so lib/dortalune/plugins/DortaluneAudio.factory "
  expected+="lib/dortalune/plugins/DortaluneAudio.so "
  if [[ "${built}" != "${expected}" ]]; then
    echo "BUILD_TESTING=OFF built: ${built}" >&2
    echo "instead of:              ${expected}" >&2
    return 1
  fi
  echo "built only: ${built}"
}

for preset in ${KD_TEST_PRESETS:-default release programs portable asan tsan fuzz}; do
  if [[ "${preset}" == programs ]]; then run_programs; else run "${preset}"; fi
done
echo "=== all test builds passed ==="
