#!/usr/bin/env bash
# The start page's texts against the dialog's own text extent under Wine: the heading (static
# 1023) and every line of the two title columns (statics 1024 and 1026) is at most as wide, in
# the dialog's font, as its control. They were accepted by the width rule that
# refontis-patch make-updater checks. The lines measured must be the configuration's title lines,
# every one of them, in order (the configuration is the refontis.ini of the data folder that
# refontis-data-dir.txt beside REFONTIS_EXE names).
# Usage: start_page_extent_test.sh REFONTIS_EXE WINTEXT_EXE ARTIFACT_DIR
# WINE names the loader (default wine; wine64 for a 64-bit test build).
set -euo pipefail
exe=$(realpath "$1") wintext=$(realpath "$2") artifacts=$3
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
source "$(dirname "$0")/wine_session.sh"
wine_session extent ja_JP.UTF-8
data_dir_file=$(dirname "$exe")/refontis-data-dir.txt
[ -f "$data_dir_file" ] || fail "no $data_dir_file: cannot tell which titles the program holds"
configuration=$(cat "$data_dir_file")/refontis.ini
[ -f "$configuration" ] || fail "no configuration $configuration"
# The configured titles, FONT_TEXTTITLE1 to FONT_TEXTTITLE<MAXNUM> of [UPDATE_STARTDLG_STRING],
# in UTF-8.
iconv -f CP932 -t UTF-8 "$configuration" | tr -d '\r' | awk '
  /^\[/ { inside = ($0 == "[UPDATE_STARTDLG_STRING]") }
  inside && /^MAXNUM=/ { count = substr($0, 8) + 0 }
  inside && /^MAIN_TEXTTITLE=/ { print substr($0, 16) >"/dev/stderr" }
  inside && /^FONT_TEXTTITLE[0-9]+=/ { n = substr($0, 15, index($0, "=") - 15); title[n] = substr($0, index($0, "=") + 1) }
  END { for (i = 1; i <= count; i++) print title[i] }' >"$work/configured.txt" 2>"$work/heading.txt"
configured=$(wc -l <"$work/configured.txt")
[ "$configured" -gt 0 ] || fail "no title lines configured in $configuration"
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
start_app main
wait_control QUILLANE 1024
shot extent-start-page
: >"$work/measured.txt"
lines=0 headings=0 too_wide=0
for id in 1023 1024 1026; do
  wt extent QUILLANE $id | tr -d '\r' >"$work/$id.txt"
  width=$(head -1 "$work/$id.txt")
  while read -r pixels title; do
    if [ $id = 1023 ]; then
      [ -n "$title" ] || continue
      headings=$((headings + 1))
      [ "$title" = "$(cat "$work/heading.txt")" ] || fail "the heading shown is not the configured one: $title"
    else
      lines=$((lines + 1))
      printf '%s\n' "$title" >>"$work/measured.txt"
    fi
    echo "$id: $pixels of $width px: $title"
    [ "$pixels" -le "$width" ] || too_wide=$((too_wide + 1))
  done < <(tail -n +2 "$work/$id.txt")
done
[ "$headings" = 1 ] || fail "the heading was not measured as one line ($headings)"
[ "$lines" -gt 0 ] || fail "no title lines measured"
diff "$work/configured.txt" "$work/measured.txt" >"$work/titles.diff" ||
  fail "the measured title lines are not the $configured configured ones: $(cat "$work/titles.diff")"
[ "$too_wide" = 0 ] || fail "$too_wide lines are wider than their control"
echo "PASS: the heading and all $lines configured title lines fit their controls in the dialog's font"
