#!/usr/bin/env bash
# A fresh Wine prefix for the tests: Japanese locale (code page 932), captions drawn by Wine
# (no window manager under Xvfb), drives C: and D: only, D: being DRIVE_D_FOLDER, and nothing in
# them that leads out of the prefix (seal_prefix.sh).
# Usage: setup_prefix.sh PREFIX DRIVE_D_FOLDER [keep-z]
# The Wine loader is $WINE (default wine); WINEARCH=win64 with the 64-bit loader makes a
# 64-bit prefix, for machines that cannot run 32-bit programs.
set -euo pipefail
wine=${WINE:-wine}
export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ja_JP.UTF-8
drive_d=$2
rm -rf "$WINEPREFIX"
mkdir -p "$drive_d"
# Created under ja_JP: the UI fonts get a Japanese charset.
if ! env -u DISPLAY "$wine" wineboot -i >"$drive_d.wineboot.log" 2>&1; then
  echo "FAIL: '$wine wineboot -i' could not make the prefix $WINEPREFIX:" >&2
  tail -5 "$drive_d.wineboot.log" >&2
  exit 1
fi
cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
ln -sfn "$drive_d" "$WINEPREFIX/dosdevices/d:"
wineserver -w
# The program must not walk the build machine's tree, nor other test runs' files in it.
"$(dirname "$0")/seal_prefix.sh" "$WINEPREFIX" "${3:-}"
