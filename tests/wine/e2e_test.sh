#!/usr/bin/env bash
# refontis.exe end to end under Wine in Xvfb: a fresh prefix whose drives are C: and a D: that
# holds the old demo fonts, code page 932, driven with xdotool (keys) and wintext.exe (control
# texts): start page, search, list, 実行, progress, success dialog, キャンセル. Then the fonts
# must be the revised demo fonts, no temporary file may be left, the native system folder's
# fntcache.dat must be gone (the redirected one kept), the files of the maker's download folder
# named by the products= of DATA_DIR/maker/updater.ini must be gone (found through the program's
# own PRODCODE resource) and the others kept, a second start must have ended at once, also under
# another file name.
# Then the environment check under each Windows version Wine reports with our manifest.
# Usage: e2e_test.sh MINGW_BUILD_DIR DATA_DIR ARTIFACT_DIR
# The Wine loader is $WINE (default wine); REFONTIS_WINE_MODE=64 says that the program under test
# is the 64-bit test build.
set -euo pipefail
build=$(realpath "$1") data=$(realpath "$2") artifacts=$3
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
source "$(dirname "$0")/wine_session.sh"
wine_session wine ja_JP.UTF-8

"$(dirname "$0")/setup_prefix.sh" "$WINEPREFIX" "$work/drive_d"
mkdir -p "$work/drive_d/fonts"
for font in "$data"/fonts/old/*.old.otf; do
  cp "$font" "$work/drive_d/fonts/$(basename "$font" .old.otf).otf"
done
# The download folder: two files named by product codes of the updater's maker settings, one
# named by a code of no product and one other file.
downloads=$work/drive_d/Users/Quillane/Fonts/Download/add
mkdir -p "$downloads"
products=$(sed -n 's/^products=//p' "$data/maker/updater.ini" | tr -d '\r')
codes=(${products//,/ })
[ "${#codes[@]}" -ge 2 ] || fail "$data/maker/updater.ini names fewer than two product codes"
for name in "${codes[0]}" "${codes[-1]}" 99999 readme.txt; do echo download >"$downloads/$name"; done
app=$WINEPREFIX/drive_c/refontis
mkdir -p "$app"
cp "$build/src/app/refontis.exe" "$build/tests/wine/wintext.exe" "$app/"
cp "$build/src/app/refontis.exe" "$app/refontis (1).exe"   # a second download of it
echo native >"$WINEPREFIX/drive_c/windows/system32/fntcache.dat"
mkdir -p "$WINEPREFIX/drive_c/windows/syswow64"
echo redirected >"$WINEPREFIX/drive_c/windows/syswow64/fntcache.dat"

start_display

# Every run, however it ends (refused, second copy, cancelled), ends the process with 0: the
# application's start-up returns FALSE and the exit handling returns 0.
set_version() { "$wine" reg add 'HKCU\Software\Wine' /v Version /d "$1" /f >/dev/null 2>&1; }

# --- The whole run, as Windows 7 (Wine's default).
start_app main
wait_control QUILLANE 1023
shot 1-start-page
press QUILLANE Return                                   # 次へ
wait_control QUILLANE 1005 180
[ "$(wt count QUILLANE 1005 | tr -d '\r')" = 22 ] || fail "the list does not hold the 22 fonts"
shot 2-font-list

start_app second                                        # a second copy while the first runs
wait_exit second 60
expect_exit second
[ "$(wt windows | grep -c QUILLANE)" = 1 ] || fail "a second main window appeared"
start_exe renamed "refontis (1).exe"                    # the same under another file name
wait_exit renamed 60
expect_exit renamed
[ "$(wt windows | grep -c QUILLANE)" = 1 ] || fail "a renamed copy's main window appeared"

press QUILLANE Return                                   # 実行
# The progress page lasts as long as the revision of the 22 fonts, which must outlast one look.
progress_seen=
progress_or_end() {
  wt text フォントを改訂中 1012 | grep -q 改訂 && progress_seen=1 && return 0
  wt text 確 1013
}
wait_until "the progress page" 120 progress_or_end
[ -n "$progress_seen" ] || fail "the revision ended before the progress page was seen: its premise," \
  "a revision that outlasts one look (wintext.exe), does not hold on this machine"
shot 3-progress
wait_control 確 1013 300
wt text 確 1013 | grep -qF '改訂が正常に終了しました。' || fail "no success message: $(wt text 確 1013)"
shot 4-success
press 確 Escape                                         # キャンセル: no restart
wait_exit main 120
expect_exit main

for font in "$data"/fonts/new/*.new.otf; do
  stem=$(basename "$font" .new.otf)
  cmp -s "$font" "$work/drive_d/fonts/$stem.otf" || fail "$stem.otf was not revised"
done
# The folder GetTempPathA gives the program (it differs between Wine versions), and Windows'.
user_temp=$("$wine" winepath -u "$(cd "$app" && "$wine" cmd /c 'echo %TEMP%' 2>/dev/null | tr -d '\r')" 2>/dev/null || true)
temp_folders=("$user_temp" "$WINEPREFIX/drive_c/windows/temp")
for folder in "${temp_folders[@]}"; do
  [ -d "$folder" ] || fail "no temporary folder $folder to look into"
done
leftover=$(find "${temp_folders[@]}" -type f \( -name '*.ini' -o -regex '.*/[0-9]+' \))
[ -z "$leftover" ] || fail "temporary files were left: $leftover"
# Nor a staging file or the swap's backup of the old font beside the fonts.
beside=$(find "$work/drive_d/fonts" -type f ! -name '*.otf')
[ -z "$beside" ] || fail "left beside the fonts: $beside"
# The font cache of the native system folder must go, the 32-bit one stay. A 32-bit program sees
# the native folder only with redirection turned off; the 64-bit test build sees it as it is.
[ ! -e "$WINEPREFIX/drive_c/windows/system32/fntcache.dat" ] || fail "the native fntcache.dat is still there"
[ -e "$WINEPREFIX/drive_c/windows/syswow64/fntcache.dat" ] || fail "the 32-bit system folder's fntcache.dat was deleted"
if [ "${REFONTIS_WINE_MODE:-32}" = 64 ]; then
  cache_note="native fntcache.dat deleted (64-bit process: the native system folder, no redirection to turn off)"
else
  cache_note="native fntcache.dat deleted with redirection off, the redirected one kept"
fi
for name in "${codes[0]}" "${codes[-1]}"; do
  [ ! -e "$downloads/$name" ] || fail "the download file $name (a product code) is still there"
done
for name in 99999 readme.txt; do
  [ -e "$downloads/$name" ] || fail "the download file $name (no product code) was deleted"
done
echo "ok   whole run: 22 fonts revised, nothing left beside them or in the temporary folder, $cache_note," \
  "the download files of product codes ${codes[0]} and ${codes[-1]} deleted and the others kept"

# --- The environment check under the versions Wine reports with our manifest.
for version in win81 win10; do                          # 6.3 -> 10, 10.0 -> 11: accepted
  set_version "$version"
  start_app "$version"
  wait_control QUILLANE 1023
  shot "5-start-page-$version"
  press QUILLANE Escape                                 # 中　止
  wait_control 確 1017
  press 確 Return                                       # はい
  wait_exit "$version"
  expect_exit "$version"
  echo "ok   $version: accepted (start page shown), exit code 0"
done
set_version win8                                        # 6.2: refused with message 110
start_app win8
wait_control 確 1017
wt text 確 1017 | grep -qF 'このOSはサポートしていません。' || fail "win8: $(wt text 確 1017)"
shot 6-win8-refused
press 確 Return
wait_exit win8
expect_exit win8
echo "ok   win8: message 110, exit code 0"
set_version vista                                       # 6.0: code 7, ends without a word
start_app vista
for ((i = 0; i < 1200; i++)); do
  app_ended vista && break
  wt windows | grep -qE 'QUILLANE|確' && fail "vista: a dialog was shown"
  sleep 0.25
done
wait_exit vista 1
expect_exit vista
echo "ok   vista: ended silently, exit code 0"
set_version win7
echo "PASS: refontis.exe under Wine"
