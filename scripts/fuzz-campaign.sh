#!/usr/bin/env bash
# The release-length fuzzing campaign: each target in turn (one core) for SECONDS (default
# 3600, an hour), from the kept corpus and the generated seeds; afterwards the kept corpus
# fuzz/corpus/<target>/ is replaced by a minimised merge of what it held and what the campaign
# found, ready to be committed. Prints executions and findings per target and ends non-zero
# when there was any finding (kept in the findings folder, printed in base64).
#   scripts/fuzz-campaign.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
shift || true
findings=${REFONTIS_FUZZ_FINDINGS:-$PWD/fuzz-findings}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j1 >/dev/null
build/fuzz/fuzz/make_fuzz_seeds build/fuzz/seeds
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(cd build/fuzz/fuzz && ls fuzz_* | grep -v '\.')
fi
work=build/fuzz/campaign
mkdir -p "$work" "$findings"
echo "campaign: ${seconds}s per target, findings go to $findings"

status=0
summary=()
for t in "${targets[@]}"; do
  fuzzer=build/fuzz/fuzz/$t kept=fuzz/corpus/$t found=$work/$t.found log=$work/$t.log
  rm -rf "$found" && mkdir -p "$found" "$kept" "$findings/$t"
  dirs=("$found" "$kept")
  [ -d "build/fuzz/seeds/$t" ] && dirs+=("build/fuzz/seeds/$t")
  [ -d "fuzz/regressions/$t" ] && dirs+=("fuzz/regressions/$t")
  before=$(ls "$findings/$t" | wc -l)
  start=$(date +%s)
  result=ok
  "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=3072 -malloc_limit_mb=2048 \
    -artifact_prefix="$findings/$t/" -print_final_stats=1 "${dirs[@]}" >"$log" 2>&1 ||
    result=FINDING
  took=$(($(date +%s) - start))
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  new=$(($(ls "$findings/$t" | wc -l) - before))
  if [ "$result" != ok ]; then
    status=1
    tail -30 "$log"
    for f in "$findings/$t"/*; do
      echo "finding $t: $f, base64:"
      head -c 65536 "$f" | base64 -w 76
    done
  fi
  # The kept corpus becomes the smallest set of its inputs and the new ones that keeps their
  # coverage.
  merged=$work/$t.merged
  rm -rf "$merged" && mkdir -p "$merged"
  "$fuzzer" -merge=1 "$merged" "$kept" "$found" >"$work/$t.merge.log" 2>&1
  rm -rf "$kept" && mv "$merged" "$kept"
  line="$t: ${runs:-0} executions in ${took}s, $new findings, corpus $(ls "$kept" | wc -l) files, $(du -sb "$kept" | cut -f1) bytes ($result)"
  echo "$line"
  summary+=("$line")
done
echo "== campaign summary (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
exit $status
