#!/usr/bin/env bash
# Removes each guard in turn and checks that a test catches it: for every row of a mutation
# table (scripts/mutations.tsv unless named), on a scratch copy of the working tree, the row's
# exact text is replaced once, the row's tests are built and run (a GoogleTest program with a
# filter, ctest tests by name, or a command such as a Wine test script), and the run must fail;
# then the file is put back. Prints one line per row: the guard and what failed, or MISSED (the
# tests passed without the guard), NOT-APPLIED (the text is not in the file exactly once) or
# NO-BUILD (the mutated tree does not build). Ends with 1 when any row is not caught.
#
# Usage: scripts/mutation-check.sh [TABLE] [GUARD-REGEX]
#   TABLE        tab-separated: guard, preset (release; mingw, the Windows build of the Wine
#                mode; or mingw64, always the 64-bit one), file, text, replacement,
#                test, argument. In the text and the replacement, \n stands for a line break
#                and \t for a tab; an empty replacement is written "-" (the text is removed).
#                The test is one of
#                  PROGRAM       a GoogleTest program (a build target); the argument is its
#                                filter ("-" for all);
#                  ctest:REGEX   the ctest tests whose names match; the argument names the
#                                targets built first ("-" for all);
#                  sh:COMMAND    a command run by bash at the top of the scratch tree with
#                                $PRESET, $BUILD (its build folder, relative) and $ARCH (i386 or
#                                amd64) set; the argument names the targets built first ("-"
#                                for none: the command builds what it needs, and a check that
#                                the build runs is then the test).
#   GUARD-REGEX  only the rows whose guard matches.
# mingw rows run their tests under Wine (32-bit prefix, or REFONTIS_WINE_MODE=64 for the
# mingw64 preset); they need the native tools of build/release (REFONTIS_HOST_TOOLS).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
table=${1:-$root/scripts/mutations.tsv}
only=${2:-}
work=${REFONTIS_MUTATION_DIR:-$root/build/mutation}
tree=$work/tree
host_tools=${REFONTIS_HOST_TOOLS:-$root/build/release/tools}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
                                         -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# The scratch copy: the working tree as it is (tracked and new files), never the real one.
mkdir -p "$tree"
# Only files whose content differs are written: a file's time then tells the build what changed.
(cd "$root" && git ls-files -co --exclude-standard -z) | python3 -c '
import os, shutil, sys
root, tree = sys.argv[1:3]
for name in sys.stdin.buffer.read().decode().split("\0"):
    source, target = os.path.join(root, name), os.path.join(tree, name)
    if not name or not os.path.isfile(source):
        continue
    with open(source, "rb") as f:
        data = f.read()
    if os.path.isfile(target):
        with open(target, "rb") as f:
            if f.read() == data:
                continue
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copy2(source, target)
    os.utime(target)
' "$root" "$tree"

wine_mode=${REFONTIS_WINE_MODE:-32}
wine_preset=mingw
wine_loader=wine
if [ "$wine_mode" = 64 ]; then
  wine_preset=mingw64 wine_loader=/usr/lib/wine/wine64
  export WINEARCH=win64
fi

configured=()
configure() {  # preset
  local preset=$1
  [[ " ${configured[*]-} " == *" $preset "* ]] && return 0
  local extra=()
  [ "$preset" = release ] || extra=(-DREFONTIS_HOST_TOOLS="$host_tools")
  (cd "$tree" && nice cmake --preset "$preset" "${launcher[@]}" "${extra[@]}" >/dev/null)
  configured+=("$preset")
}

wine_ready=0
wine_env() {  # the prefix the unit tests share, made on first use
  export WINEPREFIX=$work/wine-$wine_preset WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINE=$wine_loader REFONTIS_WINE_MODE=$wine_mode
  [ "$wine_ready" = 0 ] || return 0
  [ -d "$WINEPREFIX/drive_c" ] ||
    "$root/tests/wine/setup_prefix.sh" "$WINEPREFIX" "$work/wine-$wine_preset-d" keep-z \
      >/dev/null 2>&1
  "$wine_loader" wineboot </dev/null >/dev/null 2>&1 || true
  sh "$root/tests/platform/make_wine_links.sh" >/dev/null 2>&1 || true
  wine_ready=1
}

build() {  # preset output targets...; no targets: everything
  local preset=$1 out=$2 targets=()
  shift 2
  [ $# = 0 ] || targets=(--target "$@")
  (cd "$tree" && nice cmake --build --preset "$preset" -j2 "${targets[@]}") >"$out" 2>&1
}

run_program() {  # preset exe filter output
  local preset=$1 exe=$2 filter=$3 out=$4 args=()
  [ "$filter" = - ] || args=(--gtest_filter="$filter")
  if [ "$preset" = release ]; then
    (cd "$tree" && timeout 1200 "$exe" "${args[@]}") </dev/null >"$out" 2>&1
  else
    wine_env
    (cd "$tree" && timeout 1200 "$wine_loader" "$exe" "${args[@]}") </dev/null 2>&1 |
      tr -d '\r' >"$out"
    return "${PIPESTATUS[0]}"
  fi
}

run_ctest() {  # preset regex output
  local preset=$1 regex=$2 out=$3
  if [ "$preset" = release ]; then
    (cd "$tree" && timeout 3600 ctest --test-dir "build/$preset" -R "$regex" --output-on-failure) \
      </dev/null >"$out" 2>&1
  else
    wine_env
    (cd "$tree" && LANG=ja_JP.UTF-8 timeout 3600 ctest --test-dir "build/$preset" -R "$regex" \
      --output-on-failure) </dev/null >"$out" 2>&1
  fi
}

run_command() {  # preset command output
  local preset=$1 command=$2 out=$3 arch=i386
  [ "$preset" = mingw64 ] && arch=amd64
  [ "$preset" = release ] || wine_env
  (cd "$tree" && PRESET=$preset BUILD=build/$preset ARCH=$arch timeout 3600 bash -c "$command") \
    </dev/null >"$out" 2>&1
}

# What a failed run names: the failed GoogleTest cases, ctest's failed tests, or the command
# and the last line it printed about a failure.
failed_in() {  # kind test output
  local kind=$1 test=$2 out=$3 names
  case $kind in
    gtest)
      names=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/.]*\)\( (.*\|, .*\)\?$/\1/p' "$out" |
        sort -u | paste -sd' ' -)
      ;;
    ctest)
      names=$(sed -n '/The following tests FAILED:/,$s/^[[:space:]]*[0-9]* - \([^ ]*\) (.*/\1/p' \
        "$out" | sort -u | paste -sd' ' -)
      ;;
    sh)
      # A test script's own verdict, else the last line that is not the build tool's.
      names=$(tr -d '\r' <"$out" | grep -E '^FAIL[ :]' | tail -1)
      [ -n "$names" ] ||
        names=$(tr -d '\r' <"$out" | grep -vE '^(\[[0-9]+/[0-9]+\]|FAILED:|ninja:|: &&|[[:space:]]*$)' |
          tail -1)
      names="${test%% *}: $(echo "$names" | cut -c1-200)"
      ;;
  esac
  echo "${names:-the run failed (see $out)}"
}

# Replaces the row's text, which must occur exactly once; 3 when it does not.
mutate() {  # file text replacement
  python3 - "$@" <<'EOF'
import sys
path, text, replacement = sys.argv[1:4]
decode = lambda s: s.replace("\\n", "\n").replace("\\t", "\t")
text = decode(text)
replacement = "" if replacement == "-" else decode(replacement)
source = open(path, encoding="utf-8").read()
if source.count(text) != 1:
    sys.exit(3)
open(path, "w", encoding="utf-8").write(source.replace(text, replacement, 1))
EOF
}

results=()
missed=0
logs=$work/logs
mkdir -p "$logs"
row=0
# The table is read on its own descriptor: Wine and the tests must not eat its lines.
while IFS=$'\t' read -r -u 3 guard preset file text replacement target filter ||
  [ -n "${guard:-}" ]; do
  [ -z "${guard:-}" ] || [[ $guard == \#* ]] && continue
  [ -n "$only" ] && ! [[ $guard =~ $only ]] && continue
  row=$((row + 1))
  [ "$preset" = mingw ] && preset=$wine_preset
  log=$logs/$row.log
  cp "$root/$file" "$tree/$file"
  verdict=
  if ! mutate "$tree/$file" "$text" "$replacement"; then
    verdict=NOT-APPLIED
  else
    configure "$preset"
    case $target in
      ctest:*) kind=ctest test=${target#ctest:} ;;
      sh:*) kind=sh test=${target#sh:} ;;
      *) kind=gtest test=$target ;;
    esac
    targets=()
    if [ "$kind" = gtest ]; then
      targets=("$target")
    elif [ "$filter" != - ]; then
      read -r -a targets <<<"$filter"
    fi
    if [ "$kind" = sh ] && [ "${#targets[@]}" = 0 ]; then
      built=1
    elif [ "$kind" = ctest ] && [ "${#targets[@]}" = 0 ]; then
      build "$preset" "$log" && built=1 || built=0
    else
      build "$preset" "$log" "${targets[@]}" && built=1 || built=0
    fi
    if [ "$built" = 0 ]; then
      verdict=NO-BUILD
    else
      case $kind in
        gtest)
          exe=$(find "$tree/build/$preset" -type f \( -name "$target" -o -name "$target.exe" \) |
            head -1)
          run_program "$preset" "$exe" "$filter" "$log" && passed=1 || passed=0
          ;;
        ctest) run_ctest "$preset" "$test" "$log" && passed=1 || passed=0 ;;
        sh) run_command "$preset" "$test" "$log" && passed=1 || passed=0 ;;
      esac
      if [ "$kind" = ctest ] && grep -q 'No tests were found' "$log"; then
        verdict=NO-TEST
      elif [ "$passed" = 1 ]; then
        verdict=MISSED
      else
        verdict=$(failed_in "$kind" "$test" "$log")
      fi
    fi
  fi
  cp "$root/$file" "$tree/$file"
  case $verdict in MISSED | NOT-APPLIED | NO-BUILD | NO-TEST) missed=$((missed + 1)) ;; esac
  results+=("$guard"$'\t'"$verdict")
  printf '%s\t%s\n' "$guard" "$verdict" >&2
done 3<"$table"

[ "$wine_ready" = 0 ] || wineserver -k 2>/dev/null || true

echo
printf '| guard | test that failed |\n|---|---|\n'
for line in "${results[@]}"; do
  printf '| %s | %s |\n' "${line%%$'\t'*}" "${line#*$'\t'}"
done
echo
echo "$((row - missed)) caught, $missed not caught"
[ "$missed" = 0 ]
