#!/usr/bin/env bash
# The updater's compressed payload against its references, in one run, on two sets of pairs:
#  - CJK: bench/make_cjk_maker.py's 22 large Noto CJK revision pairs (scripted redraws);
#  - Latin: bench/make_latin_pairs.py's revisions of real Latin CFF fonts (TeX Gyre, Libertine).
# For each set it prints:
#  - the size of make-updater's refontis.exe and of its payload, against the sum of the
#    `xdelta3 -9` deltas of the same pairs and against the raw patches (make-updater --store);
#  - for the Latin set, refontis.exe against the new fonts in one solid LZMA stream (xz -9 of a
#    tar of them: what an installer of the new fonts would weigh);
#  - for the CJK set, make-updater's CPU time against the compact floor (the CPU time of
#    `refontis-patch build --compact` on the same pairs, as bench/make_updater_bench.sh; CPU
#    time, as a shared machine stretches wall time);
#  - the CPU time and peak memory of a silent run of the Linux updater (--check: it decodes,
#    searches, changes nothing), confined to the system's folders, against the same run of the
#    raw-layout updater.
#
# usage: bench/payload_bench.sh [RELEASE_BUILD_DIR [MINGW_BUILD_DIR [WORK_DIR]]]
# Targets: the Windows program <= 323,072 bytes (half the 646,144 of the program that carried
# the patches raw); CJK refontis.exe <= 0.2x the xdelta3 total; Latin payload <= 1.2x xdelta3 and
# refontis.exe <= 0.6x the new fonts' solid stream; make-updater on CJK under 60 s and <= 2x
# the compact floor; the decode adds <= 0.5 s; the peak memory <= the raw run's peak plus the
# decoded payload. Exit 1 when a target is missed. Runs as root (the confined run needs a mount
# namespace).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath "${1:-build/release}")
mingw=$(realpath "${2:-build/mingw}")
work=$(realpath -m "${3:-$build/bench-work/payload}")
. bench/lib/maker_folder.sh
maker_tools "$build" "$mingw"
[ "$(id -u)" = 0 ] || { echo "the confined runs need root"; exit 1; }
mkdir -p "$work"
missed=0
now() { date +%s.%N; }
# cpu COMMAND...: runs it and adds its user and system seconds to $cpu_total (a shared machine
# stretches wall time, not CPU time).
cpu_total=0
cpu() {
  /usr/bin/time -f "%U %S" -o "$work/cpu.txt" "$@"
  cpu_total=$(awk -v a="$cpu_total" '{ print a + $1 + $2 }' "$work/cpu.txt")
}
size() { stat -c %s "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# target NAME VALUE LIMIT: prints whether VALUE <= LIMIT and remembers a miss.
target() {
  if awk -v v="$2" -v l="$3" 'BEGIN { exit !(v <= l) }'; then
    echo "   target met:    $1 ($2 <= $3)"
  else
    echo "   TARGET MISSED: $1 ($2 > $3)"
    missed=1
  fi
}

# The program every updater carries, against the 646,144 bytes of the Windows program that first
# carried the patches raw (before the payload and the size measures: target at most half).
echo "== the programs"
printf "   refontis-program.exe (32-bit)     %10d bytes\n" "$(size "${programs[1]}")"
printf "   refontis-program (Linux)          %10d bytes\n" "$(size "${programs[0]}")"
echo "   refontis-program.exe / 646,144 $(ratio "$(size "${programs[1]}")" 646144)"
target "the Windows program at most half of 646,144 bytes" "$(size "${programs[1]}")" 323072

# Runs UPDATER --check (silent, it searches and changes nothing: the system's own fonts may
# match the Latin pairs' stems) in a mount namespace where only an empty sandbox and the
# system's own folders are visible; prints "CPU_SECONDS PEAK_KB", the least CPU time (user and
# system: the machine may be shared) and the largest peak of three runs.
confined_run() {
  local updater=$1 sandbox
  sandbox=$(mktemp -d /var/lib/refontis-bench.XXXXXX)
  mkdir -p "$sandbox/tmp" "$sandbox/bin"
  cp "$updater" "$sandbox/bin/refontis"
  local best="" peak="" seconds kb
  for _ in 1 2 3; do
    unshare --mount --propagation private sh -c '
      for d in /tmp /var/tmp /work /home /root /opt /srv /mnt /media /usr/local; do
        [ -d "$d" ] && mount -t tmpfs refontis-bench-empty "$d"
      done
      exec env TMPDIR="$0/tmp" /usr/bin/time -f "%U %S %M" -o "$0/time.txt" "$0/bin/refontis" --check' \
      "$sandbox" </dev/null >/dev/null 2>&1 || true
    read -r seconds kb < <(tail -1 "$sandbox/time.txt" | awk '{ print $1 + $2, $3 }')
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$seconds; fi
    if [ -z "$peak" ] || [ "$kb" -gt "$peak" ]; then peak=$kb; fi
  done
  grep -qE "exit code [01]$" "$sandbox/tmp/refontis.log" ||
    { echo "the confined run did not end with 0 or 1:" >&2; tail -5 "$sandbox/tmp/refontis.log" >&2; rm -rf "$sandbox"; exit 1; }
  rm -rf "$sandbox"
  echo "$best $peak"
}

# bench_set NAME MAKER_DIR: make-updater with and without --store, sizes and runs.
bench_set() {
  local name=$1 maker=$2
  local out=$work/$name-out stored=$work/$name-stored
  rm -rf "$out" "$stored" "$work/$name-xdelta"
  mkdir -p "$work/$name-xdelta"
  local stems
  mapfile -t stems < <(maker_stems "$maker")
  local fonts
  fonts=$(maker_bytes "$maker")
  echo "== $name: ${#stems[@]} pairs, $((fonts / 1000)) kB of fonts"

  local floor=0 start whole wall
  if [ "$name" = cjk ]; then
    mkdir -p "$work/$name-compact"
    cpu_total=0
    for stem in "${stems[@]}"; do
      cpu "$tool" build --compact --quiet "$maker/old/$stem.otf" "$maker/new/$stem.otf" \
        "$work/$name-compact/$stem.pa" >/dev/null
    done
    floor=$cpu_total
  fi
  cpu_total=0
  start=$(now)
  cpu "$tool" make-updater "${program_options[@]}" "$maker" "$out" \
    >"$work/$name-make-updater.log"
  wall=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print e - s }')
  whole=$cpu_total
  "$tool" make-updater --store "${program_options[@]}" "$maker" "$stored" >/dev/null

  local xdelta=0
  for stem in "${stems[@]}"; do
    xdelta3 -9 -e -f -s "$maker/old/$stem.otf" "$maker/new/$stem.otf" "$work/$name-xdelta/$stem.vcdiff"
    xdelta=$((xdelta + $(size "$work/$name-xdelta/$stem.vcdiff")))
  done
  local patches exe payload decoded stored_exe solid
  patches=$(cat "$out"/patches/*.pa | wc -c)
  exe=$(size "$out/refontis.exe")
  stored_exe=$(size "$stored/refontis.exe")
  read -r payload decoded < <("$tool" info --json "$out/refontis.exe" |
    "$python" -c 'import json, sys; j = json.load(sys.stdin); print(j["payloadSize"], j["payloadDecodedSize"])')
  # The new fonts in one solid stream: the reference of the Latin target only (xz -9 takes minutes
  # on the CJK set's 380 MB).
  solid=0
  [ "$name" = cjk ] || solid=$(tar -C "$maker/new" -cf - . | xz -9 | wc -c)
  printf "   refontis.exe (payload)            %10d bytes\n" "$exe"
  printf "   refontis.exe (--store, raw)       %10d bytes\n" "$stored_exe"
  printf "   payload                           %10d bytes (decoded %d)\n" "$payload" "$decoded"
  printf "   raw patches                       %10d bytes\n" "$patches"
  printf "   xdelta3 -9 deltas, summed         %10d bytes\n" "$xdelta"
  [ "$name" = cjk ] || printf "   new fonts, tar | xz -9            %10d bytes\n" "$solid"
  echo "   payload / xdelta3 $(ratio "$payload" "$xdelta"), payload / raw patches $(ratio "$payload" "$patches")"
  echo "   refontis.exe / xdelta3 $(ratio "$exe" "$xdelta"), refontis.exe / raw patches $(ratio "$exe" "$patches")"
  if [ "$name" = cjk ]; then
    target "CJK refontis.exe / xdelta3" "$(ratio "$exe" "$xdelta")" 0.2
    printf "   compact floor (build --compact summed) %7.2f s of CPU\n" "$floor"
    printf "   make-updater (both programs)          %7.2f s of CPU (%.2f s wall), %s x the floor\n" \
      "$whole" "$wall" "$(ratio "$whole" "$floor")"
    target "CJK make-updater / compact floor" "$(ratio "$whole" "$floor")" 2
    target "CJK make-updater seconds" "$whole" 60
  else
    echo "   refontis.exe / new fonts' solid stream $(ratio "$exe" "$solid")"
    target "Latin payload / xdelta3" "$(ratio "$payload" "$xdelta")" 1.2
    target "Latin refontis.exe / new fonts' solid stream" "$(ratio "$exe" "$solid")" 0.6
  fi

  local packed_s packed_kb raw_s raw_kb
  read -r packed_s packed_kb < <(confined_run "$out/refontis")
  read -r raw_s raw_kb < <(confined_run "$stored/refontis")
  [ -n "$packed_s" ] && [ -n "$raw_s" ] || { echo "a confined run failed"; exit 1; }
  echo "   silent run (--check): payload ${packed_s} s of CPU, peak ${packed_kb} kB; raw layout ${raw_s} s, peak ${raw_kb} kB"
  target "$name decode adds seconds" "$(awk -v a="$packed_s" -v b="$raw_s" 'BEGIN { printf "%.2f", a - b }')" 0.5
  target "$name peak kB over raw + decoded payload" "$packed_kb" "$((raw_kb + decoded / 1024))"
}

# The CJK maker folder (bench/make_cjk_maker.py keeps pairs made before).
"$python" bench/make_cjk_maker.py "$work/cjk"
bench_set cjk "$work/cjk"

# The Latin pairs as a maker folder.
"$python" bench/make_latin_pairs.py "$work/latin-pairs"
latin=$work/latin
new_maker_folder "$latin"
for old in "$work"/latin-pairs/*.old.otf; do
  stem=$(basename "$old" .old.otf)
  # Libertine's own names (LinLibertine_R, _RB, _RI) are each other's stem plus a byte or two,
  # which the search would confuse: the maker names them apart.
  name=${stem/_RB/-Bold}
  name=${name/_RI/-Italic}
  name=${name/_R/-Regular}
  maker_pair "$latin" "$name" "$old" "$work/latin-pairs/$stem.new.otf"
done
cat >"$latin/updater.ini" <<'INI'
[updater]
heading=Latin フォント（OpenType）を改訂版に更新します。
title1=　　・TeX Gyre / Linux Libertine
products=40101
INI
bench_set latin "$latin"

[ "$missed" = 0 ] && echo "targets met" || echo "SOME TARGETS MISSED"
exit "$missed"
