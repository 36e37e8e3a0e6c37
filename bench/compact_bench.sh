#!/usr/bin/env bash
# build --compact against xdelta3 and bsdiff, all in one run:
#  - the Noto pair: bench/make_redrawn_pair.py's revision of the Noto Sans CJK fixture
#    (noto-sans-old.otf, 16.5 MB; 1,311 of 65,535 glyphs redrawn, every later glyph moves);
#  - the hard Noto pair: bench/make_hard_pair.py's revision of the same font (934 charstrings
#    one or two bytes longer: tiny changes, where the format's block costs weigh most);
#  - Latin pairs: bench/make_latin_pairs.py's revisions of 21 real CFF fonts of Debian's
#    fonts-texgyre and fonts-linuxlibertine (redrawn glyphs, widths, added glyphs, revision).
# Prints patch bytes against xdelta3 -e -9 -S none, xdelta3 -e -9 and bsdiff (Latin: summed),
# build time against xdelta3 -e -9, peak memory against the two fonts, and what each idea of the
# analysis gains (bench/compact_ideas). Every patch goes through build's own rebuild check.
#
# usage: bench/compact_bench.sh [RELEASE_BUILD_DIR [FONTS_DIR [WORK_DIR]]]
# Targets: Noto pair <= 1.05x xdelta3 -9 -S none; Latin sum <= 1.55x xdelta3 -9 -S none;
# build time on the Noto pair <= xdelta3 -9's; peak memory <= 3x old + new.
# Exit 1 when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
fonts=${2:-${REFONTIS_REAL_FONTS:-$build/real-fonts}}
work=${3:-$build/bench-work}
tool=$build/tools/refontis-patch
ideas=$build/bench/compact_ideas
python=${REFONTIS_PYTHON:-/usr/bin/python3}
for f in "$tool" "$ideas" /usr/bin/time; do
  [ -x "$f" ] || { echo "missing $f (build with -DREFONTIS_BENCH=ON; Debian package time)"; exit 1; }
done
for f in xdelta3 bsdiff; do command -v $f >/dev/null || { echo "missing $f (apt-get install $f)"; exit 1; }; done
[ -f "$fonts/noto-sans-old.otf" ] || "$python" tests/fixtures/make_real_fonts.py "$fonts"
mkdir -p "$work/latin"
"$python" bench/make_hard_pair.py "$fonts/noto-sans-old.otf" "$work/sans-hard-new.otf"
"$python" bench/make_redrawn_pair.py "$fonts/noto-sans-old.otf" "$work/sans-redrawn-new.otf"
"$python" bench/make_latin_pairs.py "$work/latin"

# Wall seconds and peak resident KB of a command: the best wall of `runs` runs.
measure() {
  local runs=$1 best="" peak=0
  shift
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1 ||
      { echo "failed: $*"; cat "$work/out.txt"; exit 1; }
    read -r wall kb <"$work/time.txt"
    best=$(awk -v a="$best" -v b="$wall" 'BEGIN { print (a == "" || b < a) ? b : a }')
    ((kb > peak)) && peak=$kb
  done
  echo "$best $peak"
}
size() { stat -c %s "$1"; }

status=0
# One pair: sizes and times of every encoder; prints a table and leaves "compact xs x bs" in
# $work/sizes.txt.
run_pair() {
  local label=$1 old=$2 new=$3 runs=$4 m
  # A command that fails (build's self-check refusing its own patch among them) ends the run:
  # its output would otherwise be counted as a result.
  m=$(measure "$runs" "$tool" build --compact --quiet "$old" "$new" "$work/$label.pa") || { echo "$m"; exit 1; }
  read -r c_wall c_kb <<<"$m"
  local c_inner
  c_inner=$(grep -o '[0-9.]* s$' "$work/out.txt" | tr -d ' s')  # load + analyse + write
  m=$(measure 1 "$tool" build --quiet "$old" "$new" "$work/$label.default.pa") || { echo "$m"; exit 1; }
  m=$(measure 1 xdelta3 -e -9 -S none -f -s "$old" "$new" "$work/$label.xs") || { echo "$m"; exit 1; }
  m=$(measure "$runs" xdelta3 -e -9 -f -s "$old" "$new" "$work/$label.x9") || { echo "$m"; exit 1; }
  read -r x_wall _ <<<"$m"
  m=$(measure 1 bsdiff "$old" "$new" "$work/$label.bsdiff") || { echo "$m"; exit 1; }
  echo "$(size "$work/$label.pa") $(size "$work/$label.xs") $(size "$work/$label.x9") $(size "$work/$label.bsdiff") $(size "$work/$label.default.pa")" >"$work/sizes.txt"
  echo "$c_wall $c_inner $c_kb $x_wall $(($(size "$old") + $(size "$new")))" >"$work/times.txt"
}

noto_pair() {
  local label=$1 old=$2 new=$3 targets=$4
  echo "== $label: $(basename "$old") ($(size "$old") bytes) -> $(basename "$new") ($(size "$new") bytes)"
  run_pair "$label" "$old" "$new" 3
  read -r c xs x9 bs def <"$work/sizes.txt"
  read -r c_wall c_inner c_kb x_wall fonts_bytes <"$work/times.txt"
  printf '%-40s %12s\n' "build --compact (its rebuild check too)" "$c"
  printf '%-40s %12s\n' "build (default analyses)" "$def"
  printf '%-40s %12s\n' "xdelta3 -e -9 -S none" "$xs"
  printf '%-40s %12s\n' "xdelta3 -e -9" "$x9"
  printf '%-40s %12s\n' "bsdiff" "$bs"
  awk -v c="$c" -v xs="$xs" -v x9="$x9" -v bs="$bs" -v def="$def" -v cw="$c_wall" -v ci="$c_inner" \
      -v xw="$x_wall" -v kb="$c_kb" -v f="$fonts_bytes" -v targets="$targets" '
    BEGIN {
      printf "ratios: compact/xdelta3 -9 -S none %.3fx; /xdelta3 -9 %.3fx; /bsdiff %.3fx; /default %.3fx\n", c / xs, c / x9, c / bs, c / def
      printf "        time: build --compact %.2f s (load + analyse + write %.2f s) / xdelta3 -9 %.2f s = %.2fx\n", cw, ci, xw, cw / xw
      printf "        peak memory %d KB = %.2fx old + new\n", kb, kb * 1024 / f
      if (targets) {
        bad = 0
        if (c / xs > 1.05) { print "TARGET MISSED: patch above 1.05x xdelta3 -9 -S none"; bad = 1 }
        if (cw > xw) { print "TARGET MISSED: build slower than xdelta3 -9"; bad = 1 }
        if (kb * 1024 / f > 3) { print "TARGET MISSED: peak memory above 3x old + new"; bad = 1 }
        if (!bad) print "targets met"
        exit bad
      }
    }' || status=1
}

noto_pair noto-redrawn "$fonts/noto-sans-old.otf" "$work/sans-redrawn-new.otf" 1
noto_pair noto-hard "$fonts/noto-sans-old.otf" "$work/sans-hard-new.otf" ""

echo "== Latin pairs (fonts-texgyre, fonts-linuxlibertine; $work/latin)"
printf '%-26s %8s %8s %8s %8s %8s %8s\n' font "new" compact default "xd-9-S0" "xd-9" bsdiff
sum_c=0 sum_xs=0 sum_x9=0 sum_bs=0 sum_def=0 sum_cw=0 sum_xw=0 worst_mem=0
pairs=()
for old in "$work"/latin/*.old.otf; do
  stem=$(basename "$old" .old.otf)
  new=$work/latin/$stem.new.otf
  pairs+=("$old" "$new")
  run_pair "latin-$stem" "$old" "$new" 1
  read -r c xs x9 bs def <"$work/sizes.txt"
  read -r c_wall _ c_kb x_wall fonts_bytes <"$work/times.txt"
  printf '%-26s %8s %8s %8s %8s %8s %8s\n' "$stem" "$(size "$new")" "$c" "$def" "$xs" "$x9" "$bs"
  sum_c=$((sum_c + c)) sum_xs=$((sum_xs + xs)) sum_x9=$((sum_x9 + x9)) sum_bs=$((sum_bs + bs))
  sum_def=$((sum_def + def))
  sum_cw=$(awk -v a="$sum_cw" -v b="$c_wall" 'BEGIN { print a + b }')
  sum_xw=$(awk -v a="$sum_xw" -v b="$x_wall" 'BEGIN { print a + b }')
  worst_mem=$(awk -v a="$worst_mem" -v kb="$c_kb" -v f="$fonts_bytes" 'BEGIN { m = kb * 1024 / f; print (m > a) ? m : a }')
done
printf '%-26s %8s %8s %8s %8s %8s %8s\n' "total" "" "$sum_c" "$sum_def" "$sum_xs" "$sum_x9" "$sum_bs"
awk -v c="$sum_c" -v xs="$sum_xs" -v x9="$sum_x9" -v bs="$sum_bs" -v def="$sum_def" \
    -v cw="$sum_cw" -v xw="$sum_xw" -v mem="$worst_mem" '
  BEGIN {
    printf "ratios: compact/xdelta3 -9 -S none %.3fx; /xdelta3 -9 %.3fx; /bsdiff %.3fx; /default %.3fx\n", c / xs, c / x9, c / bs, c / def
    printf "        time summed: build --compact %.2f s / xdelta3 -9 %.2f s; worst peak memory %.2fx old + new\n", cw, xw, mem
    if (c / xs > 1.55) { print "TARGET MISSED: Latin sum above 1.55x xdelta3 -9 -S none"; exit 1 }
    print "target met"
  }' || status=1

echo "== what each idea gains (difference areas of the changed tables, summed)"
echo "-- Noto pair"
"$ideas" "$fonts/noto-sans-old.otf" "$work/sans-redrawn-new.otf"
echo "-- hard Noto pair"
"$ideas" "$fonts/noto-sans-old.otf" "$work/sans-hard-new.otf"
echo "-- Latin pairs"
"$ideas" "${pairs[@]}"
exit $status
