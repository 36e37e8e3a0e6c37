#!/usr/bin/env bash
# Cross-builds the Windows program and its unit tests, runs the unit tests under Wine and the
# whole program under Wine in Xvfb. Needs the native tools of a native build: build/release's
# (scripts/test.sh builds them first), or REFONTIS_HOST_TOOLS.
#
# Some machines cannot execute 32-bit programs at all, and there the 32-bit Wine loader cannot
# start. The mode is chosen once, here:
#   32-bit mode: the shipped 32-bit refontis.exe and its tests, in a WoW64 prefix;
#   64-bit mode: the same sources built for x86-64 (tests only), in a win64 prefix.
# REFONTIS_WINE_MODE=32 or 64 forces a mode. The shipped 32-bit refontis.exe is built and its
# resources and imports checked in both.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-windows-deps.sh
host_tools=${REFONTIS_HOST_TOOLS:-$PWD/build/release/tools}
jobs=$(nproc)

mode=${REFONTIS_WINE_MODE:-auto}
case $mode in
  32 | 64) reason="forced by REFONTIS_WINE_MODE=$mode" ;;
  auto)
    if probe=$(/usr/lib/wine/wine --version 2>&1); then
      mode=32 reason="this machine runs 32-bit programs ($probe)"
    else
      mode=64 reason="this machine cannot run 32-bit programs (/usr/lib/wine/wine: ${probe##*: })"
    fi
    ;;
  *) echo "REFONTIS_WINE_MODE must be 32 or 64, not '$mode'" >&2; exit 2 ;;
esac
echo "== Windows tests in $mode-bit mode: $reason"

# The shipped product, whatever the mode.
cmake --preset mingw -DREFONTIS_HOST_TOOLS="$host_tools" >/dev/null
if [ "$mode" = 32 ]; then
  cmake --build --preset mingw -j "$jobs"
else
  cmake --build --preset mingw -j "$jobs" --target refontis
fi
echo "== the shipped 32-bit refontis.exe: resources and imports"
python3 tests/wine/check_exe.py build/mingw/src/app/refontis.exe i386 \
  "$(cat build/mingw/src/app/refontis-data-dir.txt)"

if [ "$mode" = 32 ]; then
  preset=mingw
  export WINE=wine
  unset WINEARCH
else
  preset=mingw64
  export WINE=/usr/lib/wine/wine64 WINEARCH=win64
  cmake --preset mingw64 -DREFONTIS_HOST_TOOLS="$host_tools" >/dev/null
  cmake --build --preset mingw64 -j "$jobs"
  python3 tests/wine/check_exe.py build/mingw64/src/app/refontis.exe amd64 \
    "$(cat build/mingw64/src/app/refontis-data-dir.txt)"
fi
export REFONTIS_WINE_MODE=$mode

echo "== unit tests under Wine ($mode-bit)"
export WINEPREFIX=$PWD/build/$preset/wine-unit WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8
[ -d "$WINEPREFIX/drive_c" ] || tests/wine/setup_prefix.sh "$WINEPREFIX" "$PWD/build/$preset/wine-unit-d" keep-z
wineserver -p
"$WINE" wineboot </dev/null >/dev/null 2>&1 || true   # Wine's services must not hold ctest's pipe
status=0
ctest --preset "$preset" -j 2 || status=1
wineserver -k || true
[ $status = 0 ] || exit 1

# Each Wine script keeps what explains its failure in build/$preset/wine-artifacts/NAME-failure.
artifacts=$PWD/build/$preset/wine-artifacts
rm -rf "$artifacts"/*-failure
trap 'status=$?; [ $status = 0 ] || for kept in "$artifacts"/*-failure build/updater-test/wine-artifacts/*-failure; do
  [ -d "$kept" ] && echo "artifacts of a failed Wine test: $kept"; done' EXIT
echo "== refontis.exe under Wine ($mode-bit)"
tests/wine/e2e_test.sh "build/$preset" data "build/$preset/wine-artifacts"

echo "== fonts below folders code page 932 cannot name, and a path past MAX_PATH ($mode-bit)"
tests/wine/unicode_paths_test.sh "build/$preset" data "build/$preset/wine-artifacts"

echo "== a font held open is revised at the restart ($mode-bit)"
tests/wine/in_use_test.sh "build/$preset" data "build/$preset/wine-artifacts"

echo "== refontis.exe /quiet and /check for deployments ($mode-bit)"
tests/wine/quiet_test.sh "build/$preset" data "build/$preset/wine-artifacts"

echo "== DLLs planted beside the program are never loaded ($mode-bit)"
tests/wine/dll_planting_test.sh "build/$preset" data "build/$preset/wine-artifacts"

echo "== refontis.exe under other code pages ($mode-bit)"
tests/wine/codepage_test.sh "build/$preset" data "build/$preset/wine-artifacts"

echo "== start-page titles against the dialog's text extent ($mode-bit)"
tests/wine/start_page_extent_test.sh "build/$preset/src/app/refontis.exe" \
  "build/$preset/tests/wine/wintext.exe" "build/$preset/wine-artifacts"

echo "== an updater made from a maker's folder, signed"
tests/wine/build_updater_test.sh build/updater-test "build/$preset"
