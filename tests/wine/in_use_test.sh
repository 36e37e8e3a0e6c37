#!/usr/bin/env bash
# A font held open as Windows holds a loaded one (holdfile.exe: GENERIC_READ, sharing reading
# only) under Wine in Xvfb: the search still finds it, the run revises the other fonts at once,
# leaves the held one to the next start of Windows and ends with message 105; the registry
# shows the pending rename; once the holder has let go and Wine has restarted (wineboot -r),
# the held font is the revised one and nothing but the fonts is left in their folder.
# The Wine loader comes from $WINE (default wine), the prefix's architecture from $WINEARCH.
# Usage: in_use_test.sh MINGW_BUILD_DIR DATA_DIR ARTIFACT_DIR
set -euo pipefail
build=$(realpath "$1") data=$(realpath "$2") artifacts=$3
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
source "$(dirname "$0")/wine_session.sh"
wine_session in-use ja_JP.UTF-8

"$(dirname "$0")/setup_prefix.sh" "$WINEPREFIX" "$work/drive_d"
fonts=$work/drive_d/fonts
mkdir -p "$fonts"
for font in "$data"/fonts/old/*.old.otf; do
  cp "$font" "$fonts/$(basename "$font" .old.otf).otf"
done
held=$(basename "$(ls "$data"/fonts/old/*.old.otf | head -1)" .old.otf)
app=$WINEPREFIX/drive_c/refontis
mkdir -p "$app"
cp "$build/src/app/refontis.exe" "$build/tests/wine/wintext.exe" "$build/tests/wine/holdfile.exe" \
  "$app/"

start_display

pending() {
  "$wine" reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' \
    /v PendingFileRenameOperations 2>/dev/null | tr -d '\r' || true
}

# --- The font is held while the program runs.
start_exe holder holdfile.exe "D:\\fonts\\$held.otf" 'C:\refontis\held' 'C:\refontis\release'
wait_until "the holder holding the font" 120 test -e "$app/held"

start_app main
wait_control QUILLANE 1023
press QUILLANE Return                                   # 次へ
wait_control QUILLANE 1005 180
[ "$(wt count QUILLANE 1005 | tr -d '\r')" = 22 ] || fail "the list does not hold the 22 fonts (the held one missing?)"
press QUILLANE Return                                   # 実行
wait_control 確 1013 300
wt text 確 1013 | grep -qF '改訂が正常に終了しました。' || fail "no message 105: $(wt text 確 1013)"
shot in-use-success
press 確 Escape                                         # キャンセル: the restart comes below
wait_exit main 120
expect_exit main

for font in "$data"/fonts/new/*.new.otf; do
  stem=$(basename "$font" .new.otf)
  [ "$stem" = "$held" ] && continue
  cmp -s "$font" "$fonts/$stem.otf" || fail "$stem.otf was not revised at once"
done
cmp -s "$data/fonts/old/$held.old.otf" "$fonts/$held.otf" || fail "the held font changed while held"
staged=$(cd "$fonts" && ls | grep -E "^$held\.otf\.[0-9]+\.rfxstage$" || true)
[ "$(echo "$staged" | grep -c .)" = 1 ] || fail "no single staging file beside the held font: $(ls "$fonts")"
cmp -s "$data/fonts/new/$held.new.otf" "$fonts/$staged" || fail "the staging file is not the revised font"
pending | grep -qF "$staged" || fail "no pending rename of $staged: $(pending)"
pending | grep -qF "$held.otf" || fail "the pending rename does not name $held.otf"
echo "ok   held font found, others revised at once, held one staged and its rename pending, message 105"

# --- The holder lets go; Windows starts again.
touch "$app/release"
wait_exit holder 120
"$wine" wineboot -r </dev/null >/dev/null 2>&1 || true
for ((i = 0; i < 480; i++)); do                         # the server stays up: poll, not wait
  cmp -s "$data/fonts/new/$held.new.otf" "$fonts/$held.otf" && break
  sleep 0.25
done
cmp -s "$data/fonts/new/$held.new.otf" "$fonts/$held.otf" || fail "$held.otf is not revised within 120 s of the restart"
[ "$(ls "$fonts" | grep -vc '\.otf$')" = 0 ] || fail "left beside the fonts: $(ls "$fonts" | grep -v '\.otf$')"
pending | grep -qF rfxstage && fail "the rename is still pending after the restart"
echo "ok   after the restart: $held.otf revised, nothing but the fonts left"
echo "PASS: a font in use is revised at the next start"
