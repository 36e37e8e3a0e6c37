#!/usr/bin/env bash
# Runs one GoogleTest program under Wine, where a skipped test would otherwise count as passed:
# every skipped test fails the run unless wine_skips.txt names it with the reason that makes
# the skip legitimate there.
# Usage: gtest_under_wine.sh WINE_LOADER TEST_EXE [GTEST_ARGS...]
set -uo pipefail
loader=$1 exe=$2
shift 2
allowed=$(dirname "$0")/wine_skips.txt
output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$loader" "$exe" "$@" 2>&1 | tr -d '\r' | tee "$output"
status=${PIPESTATUS[0]}
[ "$status" = 0 ] || exit "$status"
unnamed=0
while read -r name; do
  reason=$(awk -v n="$name: " 'index($0, n) == 1' "$allowed" | head -1)
  if [ -n "$reason" ]; then
    echo "skip allowed under Wine: $reason"
  else
    echo "FAIL: $name was skipped under Wine, and wine_skips.txt names no reason that allows it"
    unnamed=$((unnamed + 1))
  fi
done < <(sed -n 's/^\[  SKIPPED \] \([A-Za-z0-9_/.]*\) (.*/\1/p' "$output")
[ "$unnamed" = 0 ]
