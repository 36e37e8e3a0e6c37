#!/usr/bin/env bash
# The start page's texts against the dialog's own text extent under Wine: the heading (static
# 1023) and every line of the two title columns (statics 1024 and 1026) is at most as wide, in
# the dialog's font, as its control. They were accepted by the width rule that
# refontis-patch make-updater checks.
# Usage: start_page_extent_test.sh REFONTIS_EXE WINTEXT_EXE ARTIFACT_DIR
# WINE names the loader (default wine; wine64 for a 64-bit test build).
set -euo pipefail
exe=$(realpath "$1") wintext=$(realpath "$2") artifacts=$3
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
source "$(dirname "$0")/wine_session.sh"
wine_session extent ja_JP.UTF-8
# Created under ja_JP: the dialog fonts get a Japanese charset, as on a Japanese Windows.
env -u DISPLAY "$wine" wineboot -i >/dev/null 2>&1 || true
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
rm -f "$WINEPREFIX/dosdevices/z:"
wineserver -w
app=$WINEPREFIX/drive_c/refontis
mkdir -p "$app"
cp "$exe" "$app/refontis.exe"
cp "$wintext" "$app/wintext.exe"
start_display
(cd "$app" && "$wine" refontis.exe >/dev/null 2>&1 &)
for ((i = 0; i < 240; i++)); do
  wt text QUILLANE 1024 >/dev/null && break
  sleep 0.25
done
wt text QUILLANE 1024 >/dev/null || fail "no start page"
import -window root "$artifacts/extent-start-page.png" 2>/dev/null || true
lines=0 headings=0 too_wide=0
for id in 1023 1024 1026; do
  wt extent QUILLANE $id | tr -d '\r' >"$work/$id.txt"
  width=$(head -1 "$work/$id.txt")
  while read -r pixels title; do
    [ -n "$title" ] || continue
    if [ $id = 1023 ]; then headings=$((headings + 1)); else lines=$((lines + 1)); fi
    echo "$id: $pixels of $width px: $title"
    [ "$pixels" -le "$width" ] || too_wide=$((too_wide + 1))
  done < <(tail -n +2 "$work/$id.txt")
done
[ "$headings" = 1 ] || fail "the heading was not measured as one line ($headings)"
[ "$lines" -gt 0 ] || fail "no title lines measured"
[ "$too_wide" = 0 ] || fail "$too_wide lines are wider than their control"
echo "PASS: the heading and $lines title lines fit their controls in the dialog's font"
