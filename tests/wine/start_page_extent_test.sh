#!/usr/bin/env bash
# The start page's texts against the dialog's own text extent under Wine: the heading (static
# 1023) and every line of the two title columns (statics 1024 and 1026) is at most as wide, in
# the dialog's font, as its control. They were accepted by the width rule that
# refontis-patch make-updater checks. The lines measured must be the configuration's title lines,
# every one of them, in order (the configuration is the refontis.ini of the data folder that
# refontis-data-dir.txt beside REFONTIS_EXE names): the Japanese ones under a Japanese interface
# language, the English ones (each Japanese line without one) under an English interface. Then
# every other text of the English dialogs and string table is measured in its control.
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
# in UTF-8; for English each FONT_TEXTTITLE_EN<i> (and MAIN_TEXTTITLE_EN) where it is given.
configured_lines() {
  iconv -f CP932 -t UTF-8 "$configuration" | tr -d '\r' | awk -v english="$1" '
    /^\[/ { inside = ($0 == "[UPDATE_STARTDLG_STRING]") }
    inside && /^MAXNUM=/ { count = substr($0, 8) + 0 }
    inside && /^MAIN_TEXTTITLE=/ { heading = substr($0, 16) }
    inside && /^MAIN_TEXTTITLE_EN=/ { heading_en = substr($0, 19) }
    inside && /^FONT_TEXTTITLE[0-9]+=/ { n = substr($0, 15, index($0, "=") - 15); title[n] = substr($0, index($0, "=") + 1) }
    inside && /^FONT_TEXTTITLE_EN[0-9]+=/ { n = substr($0, 18, index($0, "=") - 18); title_en[n] = substr($0, index($0, "=") + 1) }
    END {
      print (english && heading_en != "" ? heading_en : heading) >"/dev/stderr"
      for (i = 1; i <= count; i++) print (english && (i in title_en) ? title_en[i] : title[i])
    }'
}
# Created under ja_JP: the dialog fonts get a Japanese charset, as on a Japanese Windows.
env -u DISPLAY "$wine" wineboot -i >/dev/null 2>&1 || true
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
wineserver -w
"$(dirname "$0")/seal_prefix.sh" "$WINEPREFIX" || fail "the prefix could not be closed to the machine"
app=$WINEPREFIX/drive_c/refontis
mkdir -p "$app"
cp "$exe" "$app/refontis.exe"
cp "$wintext" "$app/wintext.exe"
cp "$(dirname "$wintext")/unicodetext.exe" "$app/unicodetext.exe"
start_display
# Measures the start page under the interface language LANG_NAME (ja or en).
measure_start_page() {
  local name=$1 english=0
  [ "$name" = en ] && english=1
  configured_lines $english >"$work/configured.txt" 2>"$work/heading.txt"
  configured=$(wc -l <"$work/configured.txt")
  [ "$configured" -gt 0 ] || fail "no title lines configured in $configuration"
  local uilang
  uilang=$(cd "$app" && "$wine" unicodetext.exe uilang 2>/dev/null | tr -d '\r')
  [ "$uilang" = "$([ $english = 1 ] && echo 0409 || echo 0411)" ] ||
    fail "$name: the premise fails: LC_MESSAGES=${LC_MESSAGES:-} gives interface language $uilang"
  start_app "start-$name"
  wait_control QUILLANE 1024
  shot "extent-start-page-$name"
  : >"$work/measured.txt"
  lines=0 headings=0 too_wide=0
  for id in 1023 1024 1026; do
    wt extent QUILLANE $id | tr -d '\r' >"$work/$id.txt"
    width=$(head -1 "$work/$id.txt")
    while read -r pixels title; do
      if [ $id = 1023 ]; then
        [ -n "$title" ] || continue
        headings=$((headings + 1))
        [ "$title" = "$(cat "$work/heading.txt")" ] || fail "$name: the heading shown is not the configured one: $title"
      else
        lines=$((lines + 1))
        printf '%s\n' "$title" >>"$work/measured.txt"
      fi
      echo "$name $id: $pixels of $width px: $title"
      [ "$pixels" -le "$width" ] || too_wide=$((too_wide + 1))
    done < <(tail -n +2 "$work/$id.txt")
  done
  [ "$headings" = 1 ] || fail "$name: the heading was not measured as one line ($headings)"
  [ "$lines" -gt 0 ] || fail "$name: no title lines measured"
  diff "$work/configured.txt" "$work/measured.txt" >"$work/titles.diff" ||
    fail "$name: the measured title lines are not the $configured configured ones: $(cat "$work/titles.diff")"
  [ "$too_wide" = 0 ] || fail "$name: $too_wide lines are wider than their control"
  # Ended here: nothing of the run is needed beyond its start page.
  wineserver -k
  wineserver -w
  wait_exit "start-$name" 60
  wineserver -p
}
export LC_MESSAGES=ja_JP.UTF-8
measure_start_page ja
export LC_MESSAGES=en_US.UTF-8
measure_start_page en
fit=$(wt fit 'C:\refontis\refontis.exe' 409 | tr -d '\r') ||
  fail "English texts do not fit: $(grep -v '^ok ' <<<"$fit")"
echo "${fit##*$'\n'} (English dialogs and messages)"
echo "PASS: the heading and all configured title lines fit their controls in the dialog's font, in Japanese and English; every English text fits its control"
