#!/usr/bin/env bash
# refontis.exe's quiet deployment under Wine in Xvfb, on a fresh prefix whose D: holds the old
# demo fonts: the dialogs' run shows its windows (the window probe's premise), and a quiet copy
# started while it waits at its start page ends with 1618; /check finds the 22 fonts (1);
# /quiet revises them with no window of any kind while it runs (0); /check then finds none (0);
# with a font held open the
# quiet run ends with 3010, the held font's rename pending until Windows starts again.
# A Unix exit status keeps the low 8 bits of the Windows code: each status is checked against
# that, and the log (/log:) against the whole code.
# The Wine loader comes from $WINE (default wine), the prefix's architecture from $WINEARCH.
# Usage: quiet_test.sh MINGW_BUILD_DIR DATA_DIR ARTIFACT_DIR
set -euo pipefail
build=$(realpath "$1") data=$(realpath "$2") artifacts=$3
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
source "$(dirname "$0")/wine_session.sh"
wine_session quiet ja_JP.UTF-8
on_cleanup() { cp "$app"/*.log "$artifacts/" 2>/dev/null || true; }

"$(dirname "$0")/setup_prefix.sh" "$WINEPREFIX" "$work/drive_d"
fonts=$work/drive_d/fonts
mkdir -p "$fonts"
place_old_fonts() {
  for font in "$data"/fonts/old/*.old.otf; do
    cp "$font" "$fonts/$(basename "$font" .old.otf).otf"
  done
}
place_old_fonts
count=$(ls "$data"/fonts/old/*.old.otf | wc -l)
held=$(basename "$(ls "$data"/fonts/old/*.old.otf | head -1)" .old.otf)
app=$WINEPREFIX/drive_c/refontis
mkdir -p "$app"
cp "$build/src/app/refontis.exe" "$build/tests/wine/wintext.exe" "$build/tests/wine/holdfile.exe" \
  "$app/"

start_display

# The run NAME ended with CODE: its status is the code's low byte, its log gives it whole.
expect_code() {
  local name=$1 code=$2
  [ "$(app_status "$name")" = $((code % 256)) ] ||
    fail "$name ended with status $(app_status "$name"), not that of $code: $(tail -5 "$app/$name.log" 2>/dev/null)"
  grep -qF "exit code $code" "$app/$name.log" || fail "$name's log does not end with exit code $code"
}
# Windows of refontis.exe processes: "processes N", then one "window ..." line each.
owned() { wt owned refontis.exe | tr -d '\r'; }
pending() {
  "$wine" reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' \
    /v PendingFileRenameOperations 2>/dev/null | tr -d '\r' || true
}
expect_fonts() {
  local stem
  for font in "$data"/fonts/"$1"/*."$1".otf; do
    stem=$(basename "$font" ".$1.otf")
    [ "$stem" = "${2:-}" ] && continue
    cmp -s "$font" "$fonts/$stem.otf" || fail "$stem.otf is not the $1 font"
  done
}

# --- The window probe sees the dialogs' run (its premise), which is not refused as desktopless.
start_app dialogs
wait_control QUILLANE 1023
seen=$(owned)
echo "$seen" | grep -q '^processes [1-9]' || fail "the probe sees no refontis.exe process: $seen"
echo "$seen" | grep -q '^window .* visible' || fail "the probe sees no window of the dialogs' run: $seen"
# The dialogs' run holds the single-instance mark for as long as its start page waits: a quiet
# copy started now must end at once, whatever the timing.
start_app second /quiet '/log:C:\refontis\second.log'
wait_exit second 60
expect_code second 1618
grep -qF "found: " "$app/second.log" && fail "the second copy searched"
echo "ok   a quiet copy started while the dialogs' run waits: 1618, nothing searched"
press QUILLANE Escape                                   # 中　止
wait_control 確 1017
press 確 Return                                         # はい
wait_exit dialogs 120
expect_exit dialogs
expect_fonts old
echo "ok   the dialogs' run shows its windows to the probe and ends with 0"

# --- /check before: the 22 fonts found, nothing changed.
start_app check-before /check '/log:C:\refontis\check-before.log'
wait_exit check-before
expect_code check-before 1
[ "$(grep -c 'found: D:\\fonts\\' "$app/check-before.log")" = "$count" ] ||
  fail "/check did not find the $count fonts: $(grep 'found:' "$app/check-before.log" | head -3)"
foreign=$(grep 'found: ' "$app/check-before.log" | grep -vF 'found: D:\fonts\' || true)
[ -z "$foreign" ] || fail "/check found fonts outside D:\fonts (the prefix is open): $(echo "$foreign" | head -3)"
expect_fonts old
echo "ok   /check before: 1, the $count fonts found and no other, nothing changed"

# --- /quiet: no window of any kind while it runs.
start_app quiet /quiet '/log:C:\refontis\quiet.log'
polls=0 live=0
for ((i = 0; i < 1200; i++)); do
  app_ended quiet && break
  seen=$(owned)
  polls=$((polls + 1))
  if echo "$seen" | grep -q '^processes [1-9]'; then
    live=$((live + 1))
    echo "$seen" | grep -q '^window ' && fail "a quiet run has a window: $(echo "$seen" | grep '^window ')"
  fi
  sleep 0.1
done
wait_exit quiet 300
[ "$live" -ge 1 ] || fail "the probe never saw the quiet run running ($polls polls): its premise," \
  "a revision of $count fonts that outlasts one look (wintext.exe), does not hold on this machine"
expect_code quiet 0
expect_fonts new
[ "$(grep -c 'revised: D:\\fonts\\' "$app/quiet.log")" = "$count" ] || fail "the log does not name the $count fonts revised"
grep -qF "restart: not started" "$app/quiet.log" || fail "the quiet run did not decline the restart"
beside=$(find "$fonts" -type f ! -name '*.otf')
[ -z "$beside" ] || fail "left beside the fonts: $beside"
echo "ok   /quiet: 0, $count fonts revised, no window in $live looks while it ran"

# --- /check after: nothing left to revise.
start_app check-after /check '/log:C:\refontis\check-after.log'
wait_exit check-after
expect_code check-after 0
echo "ok   /check after: 0"

# --- A font held open: 3010, the others revised at once, the held one's rename pending.
place_old_fonts
start_exe holder holdfile.exe "D:\\fonts\\$held.otf" 'C:\refontis\held' 'C:\refontis\release'
wait_until "the holder holding the font" 120 test -e "$app/held"
start_app held /quiet '/log:C:\refontis\held.log'
wait_exit held
expect_code held 3010
expect_fonts new "$held"
cmp -s "$data/fonts/old/$held.old.otf" "$fonts/$held.otf" || fail "the held font changed while held"
staged=$(cd "$fonts" && ls | grep -E "^$held\.otf\.[0-9]+\.rfxstage$" || true)
[ -n "$staged" ] || fail "no staging file beside the held font: $(ls "$fonts")"
pending | grep -qF "$staged" || fail "no pending rename of $staged: $(pending)"
grep -qF "the swap waits for the next start: D:\\fonts\\$held.otf" "$app/held.log" || fail "the log does not name the held font"
touch "$app/release"
wait_exit holder 120
"$wine" wineboot -r </dev/null >/dev/null 2>&1 || true
for ((i = 0; i < 480; i++)); do                         # the server stays up: poll, not wait
  cmp -s "$data/fonts/new/$held.new.otf" "$fonts/$held.otf" && break
  sleep 0.25
done
cmp -s "$data/fonts/new/$held.new.otf" "$fonts/$held.otf" || fail "$held.otf is not revised within 120 s of the restart"
echo "ok   a font held open: 3010, its rename pending, revised once Windows started again"

# --- The default log, named after the program, in a folder no standard user can write: Wine
# has no GetTempPath2W (SYSTEM's own temporary folder), so it is the program's own folder in
# ProgramData; not in the temporary folder, where any user may plant a link under its name.
own=$("$wine" winepath -u "$(cd "$app" && "$wine" cmd /c 'echo %ProgramData%' 2>/dev/null | tr -d '\r')\Refontis" 2>/dev/null || true)
user_temp=$("$wine" winepath -u "$(cd "$app" && "$wine" cmd /c 'echo %TEMP%' 2>/dev/null | tr -d '\r')" 2>/dev/null || true)
rm -f "$user_temp/refontis.log"
start_app check-default /check
wait_exit check-default
expect_exit check-default
[ -f "$own/refontis.log" ] || fail "no refontis.log in the program's own folder $own"
grep -qF "exit code 0" "$own/refontis.log" || fail "the default log lacks the exit code"
[ ! -e "$user_temp/refontis.log" ] || fail "the default log went to the temporary folder"
echo "ok   without /log: $own/refontis.log"
echo "PASS: refontis.exe /quiet and /check under Wine"
