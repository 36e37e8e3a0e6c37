#!/usr/bin/env bash
# Makes the next updater from a maker's folder of fonts, from this repository:
#   scripts/build-updater.sh MAKER_DIR OUT
# builds the maker tool and the prebuilt programs once (build/release, build/mingw), then runs
#   refontis-patch make-updater --program refontis-program.exe --program refontis-program \
#     [--sign "$REFONTIS_SIGN_PFX"] MAKER_DIR OUT
# which writes OUT/refontis.exe and OUT/refontis without compiling anything. With
# REFONTIS_SIGN_PFX (a PKCS#12 certificate) and REFONTIS_SIGN_PASSWORD it signs refontis.exe
# (REFONTIS_SIGN_TIMESTAMP: an optional RFC 3161 time-stamp URL).
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: scripts/build-updater.sh MAKER_DIR OUT" >&2
  exit 1
fi
maker=$(realpath "$1")
out=$(realpath -m "$2")
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-windows-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target refontis-patch refontis-make-rc refontis-program
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target refontis-program
sign=()
[ -z "${REFONTIS_SIGN_PFX:-}" ] || sign=(--sign "$REFONTIS_SIGN_PFX")
build/release/tools/refontis-patch make-updater --program build/mingw/src/app/refontis-program.exe \
  --program build/release/src/app/refontis-program "${sign[@]}" "$maker" "$out"
