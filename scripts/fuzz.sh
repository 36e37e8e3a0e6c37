#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60), two at a time.
# Every file in fuzz/regressions/<target>/ is replayed first. Each run starts from the corpus
# kept in the repository (fuzz/corpus/<target>/, grown by scripts/fuzz-campaign.sh) and the
# generated seeds. A finding fails the run; it is kept in the findings folder (outside build/,
# printed at the start, REFONTIS_FUZZ_FINDINGS changes it) and printed as base64, so that the
# log of a run that lost its files still holds the input.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
findings=${REFONTIS_FUZZ_FINDINGS:-$PWD/fuzz-findings}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p "$findings"
echo "fuzz: findings go to $findings"
"build/fuzz/fuzz/make_fuzz_seeds" build/fuzz/seeds
targets=$(cd build/fuzz/fuzz && ls fuzz_* 2>/dev/null | grep -v '\.' || true)
[ -n "$targets" ] || { echo "no fuzz targets"; exit 1; }
logs=build/fuzz/logs
mkdir -p "$logs"

# Prints every finding of a target with its bytes in base64 (cut after 64 KiB).
show_findings() {
  local t=$1 f
  for f in "$findings/$t"/*; do
    [ -f "$f" ] || continue
    echo "finding $t: $f ($(stat -c %s "$f") bytes), base64:"
    head -c 65536 "$f" | base64 -w 76
  done
}

run_one() {
  local t=$1 scratch=build/fuzz/corpus/$1 kept=fuzz/corpus/$1 regressions=fuzz/regressions/$1
  mkdir -p "$scratch" "$findings/$t"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    build/fuzz/fuzz/"$t" "$regressions"/* >"$logs/$t.replay.log" 2>&1 ||
      { echo "FAIL $t: a regression input fails again"; tail -30 "$logs/$t.replay.log"; return 1; }
  fi
  # New inputs go to the first folder, the scratch one: the kept corpus changes only by a
  # campaign's minimising merge.
  local dirs=("$scratch")
  [ -d "$kept" ] && dirs+=("$kept")
  [ -d "build/fuzz/seeds/$t" ] && dirs+=("build/fuzz/seeds/$t")
  if build/fuzz/fuzz/"$t" -max_total_time="$seconds" -rss_limit_mb=3072 -malloc_limit_mb=2048 \
      -artifact_prefix="$findings/$t/" -print_final_stats=1 "${dirs[@]}" >"$logs/$t.log" 2>&1; then
    echo "ok   $t ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$t.log" | grep -o '[0-9]*$') runs)"
  else
    echo "FAIL $t: finding in $findings/$t/"
    tail -40 "$logs/$t.log"
    show_findings "$t"
    return 1
  fi
}

status=0
pids=()
for t in $targets; do
  run_one "$t" & pids+=($!)
  if ((${#pids[@]} == 2)); then
    for p in "${pids[@]}"; do wait "$p" || status=1; done
    pids=()
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
echo "fuzz: $([ $status = 0 ] && echo 'no findings' || echo "FINDINGS (in $findings)")"
exit $status
