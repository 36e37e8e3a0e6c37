#!/usr/bin/env bash
# refontis.exe under Wine in Xvfb on fonts whose paths code page 932 holds only in part: folders
# named in Japanese, with 𠮷 (outside the basic plane) and with U+301C WAVE DASH (a Mac's 〜,
# whose code page 932 look-alike is U+FF5E), a per-user fonts folder below the profile
# C:\users\José (whose temporary folder also holds the configuration copy), and a font seven
# folders deep whose path is longer than MAX_PATH. Every one must be listed and revised, and
# nothing left beside the fonts or in the temporary folder.
# Usage: unicode_paths_test.sh MINGW_BUILD_DIR DATA_DIR ARTIFACT_DIR
# The Wine loader is $WINE (default wine).
set -euo pipefail
build=$(realpath "$1") data=$(realpath "$2") artifacts=$3
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
source "$(dirname "$0")/wine_session.sh"
wine_session unicode-paths ja_JP.UTF-8

"$(dirname "$0")/setup_prefix.sh" "$WINEPREFIX" "$work/drive_d"
profile="$WINEPREFIX/drive_c/users/José"
long=$(printf 'a%.0s' {1..38})
long_folder=""
for level in 1 2 3 4 5 6 7; do long_folder+="$long$level/"; done
# Unix folder of each font, and the stem of the demo font put there.
folders=(
  "$work/drive_d/日本語フォルダ/フォント"
  "$profile/AppData/Local/Microsoft/Windows/Fonts"
  "$work/drive_d/𠮷田"
  "$work/drive_d/Mac"$'\u301c'"Fonts"
  "$work/drive_d/${long_folder%/}"
)
mapfile -t stems < <(cd "$data/fonts/old" && ls *.old.otf | head -${#folders[@]} | sed 's/\.old\.otf$//')
[ ${#stems[@]} = ${#folders[@]} ] || fail "too few demo fonts"
for ((i = 0; i < ${#folders[@]}; i++)); do
  mkdir -p "${folders[i]}"
  cp "$data/fonts/old/${stems[i]}.old.otf" "${folders[i]}/${stems[i]}.otf"
done
# The premise: the long font's Windows path (D:\ + folders + name) passes MAX_PATH (260).
long_path="D:\\${long_folder//\//\\}${stems[4]}.otf"
[ ${#long_path} -gt 260 ] || fail "the long path has only ${#long_path} characters"
mkdir -p "$profile/Temp"

app=$WINEPREFIX/drive_c/refontis
mkdir -p "$app"
cp "$build/src/app/refontis.exe" "$build/tests/wine/wintext.exe" "$app/"

start_display
for name in TEMP TMP; do
  "$wine" reg add 'HKCU\Environment' /v $name /d 'C:\users\José\Temp' /f >/dev/null 2>&1
done
# The premise: no other temporary folder can take a file (each replaced by a plain file, which
# stops root too), so the run succeeds only where the temporary folder below José is used.
while IFS= read -r folder; do
  rm -rf "$folder" && touch "$folder"
done < <(find "$WINEPREFIX/drive_c/users" "$WINEPREFIX/drive_c/windows" -maxdepth 4 -iname temp \
           -type d ! -path "$profile/*")
[ -z "$(find "$WINEPREFIX/drive_c" -maxdepth 5 -iname temp -type d ! -path "$profile/*")" ] ||
  fail "another temporary folder is left"

start_app main
wait_control QUILLANE 1023
press QUILLANE Return                                   # 次へ
wait_control QUILLANE 1005 180
count=$(wt count QUILLANE 1005 | tr -d '\r')
shot unicode-paths-list
[ "$count" = ${#folders[@]} ] || fail "the list holds $count fonts, not ${#folders[@]}"
press QUILLANE Return                                   # 実行
wait_control 確 1013 300
wt text 確 1013 | grep -qF '改訂が正常に終了しました。' || fail "no success message: $(wt text 確 1013)"
press 確 Escape                                         # キャンセル: no restart
wait_exit main 120
expect_exit main

for ((i = 0; i < ${#folders[@]}; i++)); do
  cmp -s "$data/fonts/new/${stems[i]}.new.otf" "${folders[i]}/${stems[i]}.otf" ||
    fail "${folders[i]#"$work"/}/${stems[i]}.otf was not revised"
  beside=$(find "${folders[i]}" -maxdepth 1 -type f ! -name "${stems[i]}.otf")
  [ -z "$beside" ] || fail "left beside the font: $beside"
done
leftover=$(find "$profile/Temp" -type f)
[ -z "$leftover" ] || fail "temporary files were left: $leftover"
echo "ok   ${#folders[@]} fonts below Japanese, 𠮷, U+301C and José folders and a ${#long_path}-character path revised"
echo "PASS: unicode paths under Wine"
