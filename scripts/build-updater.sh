#!/usr/bin/env bash
# Makes the next updater from a maker's folder of fonts:
#   scripts/build-updater.sh MAKER_DIR OUT
# checks MAKER_DIR and writes the updater's data (refontis-patch make-updater MAKER_DIR OUT/data),
# then builds OUT/refontis (Linux) and OUT/refontis.exe (32-bit Windows) carrying that data.
# With REFONTIS_SIGN_PFX (a PKCS#12 certificate) and REFONTIS_SIGN_PASSWORD it signs
# refontis.exe with osslsigncode (REFONTIS_SIGN_TIMESTAMP: an optional RFC 3161 time-stamp URL);
# unsigned, Windows' administrator prompt shows "unknown publisher".
# Build trees: build/updater-linux, build/updater-mingw (and build/release for the tools).
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: scripts/build-updater.sh MAKER_DIR OUT" >&2
  exit 1
fi
maker=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")
cd "$(dirname "$0")/.."
if [ -n "${REFONTIS_SIGN_PFX:-}" ]; then
  [ -r "$REFONTIS_SIGN_PFX" ] || { echo "REFONTIS_SIGN_PFX: cannot read $REFONTIS_SIGN_PFX" >&2; exit 1; }
  [ -n "${REFONTIS_SIGN_PASSWORD+set}" ] || { echo "REFONTIS_SIGN_PASSWORD is not set" >&2; exit 1; }
fi
scripts/install-deps.sh
scripts/install-windows-deps.sh

echo "== checking $maker"
cmake --preset release >/dev/null
cmake --build --preset release --target refontis-patch refontis-make-rc
build/release/tools/refontis-patch make-updater "$maker" "$out/data"

echo "== Linux updater"
cmake -S . -B build/updater-linux -G Ninja -DCMAKE_BUILD_TYPE=Release -DREFONTIS_TESTS=OFF \
  -DREFONTIS_DATA_DIR="$out/data" >/dev/null
cmake --build build/updater-linux --target refontis
cp build/updater-linux/src/app/refontis "$out/refontis"

echo "== Windows updater"
cmake -S . -B build/updater-mingw -G Ninja -DCMAKE_BUILD_TYPE=Release -DREFONTIS_TESTS=OFF \
  --toolchain "$PWD/cmake/toolchain-i686-w64-mingw32.cmake" \
  -DREFONTIS_HOST_TOOLS="$PWD/build/release/tools" -DREFONTIS_DATA_DIR="$out/data" >/dev/null
cmake --build build/updater-mingw --target refontis
exe=build/updater-mingw/src/app/refontis.exe
if [ -n "${REFONTIS_SIGN_PFX:-}" ]; then
  rm -f "$out/refontis.exe"
  timestamp=()
  [ -z "${REFONTIS_SIGN_TIMESTAMP:-}" ] || timestamp=(-ts "$REFONTIS_SIGN_TIMESTAMP")
  # The password goes through a file only we can read, not the command line that other users
  # can; a file, since Debian 12's osslsigncode (2.5) cannot read it from standard input.
  passfile=$(mktemp)
  trap 'rm -f "$passfile"' EXIT
  printf '%s' "$REFONTIS_SIGN_PASSWORD" >"$passfile"
  osslsigncode sign -pkcs12 "$REFONTIS_SIGN_PFX" -readpass "$passfile" -h sha256 \
    -n "Refontis font revision" "${timestamp[@]}" -in "$exe" -out "$out/refontis.exe" >/dev/null
  rm -f "$passfile"
  echo "signed $out/refontis.exe"
else
  cp "$exe" "$out/refontis.exe"
  echo "not signed (REFONTIS_SIGN_PFX not given): Windows will show \"unknown publisher\""
fi
chmod +x "$out/refontis.exe"
ls -l "$out/refontis" "$out/refontis.exe"
