#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the suite plain and under
# AddressSanitizer + UndefinedBehaviorSanitizer, each fuzzer for a while, and the Windows
# program cross-built and tested under Wine (in 64-bit mode where this machine cannot run
# 32-bit programs: see scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
# As root, a test that needs root must not pass by skipping: it fails without it.
[ "$(id -u)" != 0 ] || export REFONTIS_REQUIRE_ROOT=1

# The plain suite runs in the release build: it builds everything that preset configures,
# benchmarks included, and its tools serve the Windows build.
for preset in release asan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if ! ctest --preset "$preset" -j "$jobs" --output-on-failure; then
    # The shell tests of the program keep what explains a failure.
    for kept in "build/$preset"/tests/app/*-artifacts/failure; do
      [ -d "$kept" ] && echo "artifacts of a failed test: $PWD/$kept"
    done
    exit 1
  fi
done

echo "== fuzz"
scripts/fuzz.sh "${REFONTIS_FUZZ_SECONDS:-60}"

echo "== windows"
REFONTIS_HOST_TOOLS=$PWD/build/release/tools scripts/test-windows.sh
