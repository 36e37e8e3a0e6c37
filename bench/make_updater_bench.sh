#!/usr/bin/env bash
# refontis-patch make-updater, the whole command, on a maker folder of 22 large CJK revision
# pairs (bench/make_cjk_maker.py: Noto CJK faces of about 16 MB, each revised by a script)
# against its floor in the same run: the sum of `refontis-patch build --compact` on the same
# pairs (the analysis every updater patch needs, with its own rebuild check). The whole command
# also checks the folder, proves every patch and writes refontis.exe and refontis from the
# prebuilt programs.
#
# usage: bench/make_updater_bench.sh [RELEASE_BUILD_DIR [MINGW_BUILD_DIR [WORK_DIR [PAIRS]]]]
# PAIRS (default 22) takes the first PAIRS pairs only.
# Targets: whole command <= 1.3x the floor, and under 60 s. Exit 1 when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
mingw=${2:-build/mingw}
work=${3:-$build/bench-work/make-updater}
pairs=${4:-22}
. bench/lib/maker_folder.sh
maker_tools "$build" "$mingw"
"$python" bench/make_cjk_maker.py "$work/all"
# The first PAIRS pairs, as a maker folder of their own (links, no copies).
maker=$work/maker
new_maker_folder "$maker"
rm -rf "$work/out" "$work/patches"
mkdir -p "$work/patches"
mapfile -t stems < <(maker_stems "$work/all" "$pairs")
for stem in "${stems[@]}"; do
  maker_pair "$maker" "$stem" "$work/all/old/$stem.otf" "$work/all/new/$stem.otf"
done
cp "$work/all/updater.ini" "$maker/"
bytes=$(maker_bytes "$maker")
echo "== ${#stems[@]} pairs, $((bytes / 1000000)) MB of fonts ($maker)"

now() { date +%s.%N; }
floor=0
for stem in "${stems[@]}"; do
  start=$(now)
  "$tool" build --compact --quiet "$maker/old/$stem.otf" "$maker/new/$stem.otf" \
    "$work/patches/$stem.pa" >/dev/null
  floor=$(awk -v a="$floor" -v s="$start" -v e="$(now)" 'BEGIN { print a + e - s }')
done
start=$(now)
"$tool" make-updater "${program_options[@]}" "$maker" "$work/out" >"$work/make-updater.log"
whole=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print e - s }')
[ "$(ls "$work/out/patches" | wc -l)" = "${#stems[@]}" ] || { echo "make-updater wrote too few patches"; exit 1; }
ls -l "$work/out/refontis" "$work/out/refontis.exe" | awk '{ print "   ", $5, $9 }'
awk -v w="$whole" -v f="$floor" -v n="${#stems[@]}" 'BEGIN {
  printf "floor: build --compact on %d pairs, summed   %7.2f s\n", n, f
  printf "whole: make-updater (both programs)          %7.2f s\n", w
  printf "ratio: whole / floor %.3fx\n", w / f
  bad = 0
  if (w / f > 1.3) { print "TARGET MISSED: the whole command above 1.3x its floor"; bad = 1 }
  if (w > 60) { print "TARGET MISSED: the whole command took a minute or more"; bad = 1 }
  if (!bad) print "targets met"
  exit bad
}'
