#!/usr/bin/env bash
# refontis.exe under the system code pages 932, 1252, 936 and 65001, each with a Japanese and an
# English user interface language, in Xvfb. Wine takes the system code page from the locale of
# character types (LC_CTYPE) and the user's interface language from the locale of messages
# (LC_MESSAGES): each case first checks both (GetACP, GetUserDefaultUILanguage).
# In each case the dialogs' texts, read back through the Unicode calls, are the texts of the
# interface language, transcribed below (the Japanese ones as the program always showed them);
# the start page's stop leaves every font old; then /quiet revises the fonts, ends with 0 and
# logs its messages by number, in that language. Under 932 and 1252 the search and the list run
# too; the English start page and list are kept as screenshots.
# Usage: codepage_test.sh MINGW_BUILD_DIR DATA_DIR ARTIFACT_DIR
# The Wine loader is "${WINE:-wine}"; WINEARCH, when set, chooses the kind of prefix.
set -euo pipefail
build=$(realpath "$1") data=$(realpath "$2") artifacts=$3
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
source "$(dirname "$0")/wine_session.sh"
wine_session codepage en_US.UTF-8
unset LC_ALL LC_CTYPE LC_MESSAGES

# A prefix of an English system: drives C: and D:, D: holding the old demo fonts.
drive_d=$work/drive_d
mkdir -p "$drive_d/fonts"
env -u DISPLAY "$wine" wineboot -i >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
ln -sfn "$drive_d" "$WINEPREFIX/dosdevices/d:"
wineserver -w
"$(dirname "$0")/seal_prefix.sh" "$WINEPREFIX" || fail "the prefix could not be closed to the machine"
place_old_fonts() {
  for font in "$data"/fonts/old/*.old.otf; do
    cp "$font" "$drive_d/fonts/$(basename "$font" .old.otf).otf"
  done
}
# old or new: every font is the old one, or every font the revised one.
expect_fonts() {
  local font stem
  for font in "$data"/fonts/$1/*."$1".otf; do
    stem=$(basename "$font" ".$1.otf")
    cmp -s "$font" "$drive_d/fonts/$stem.otf" || fail "$2: $stem.otf is not the $1 font"
  done
}
app=$WINEPREFIX/drive_c/refontis
mkdir -p "$app"
cp "$build/src/app/refontis.exe" "$build/tests/wine/unicodetext.exe" "$build/tests/wine/wintext.exe" "$app/"
configuration=$(cat "$build/src/app/refontis-data-dir.txt")/refontis.ini
heading_ja=$(iconv -f CP932 -t UTF-8 "$configuration" | tr -d '\r' | sed -n 's/^MAIN_TEXTTITLE=//p')
heading_en=$(tr -d '\r' <"$configuration" | sed -n 's/^MAIN_TEXTTITLE_EN=//p')
[ -n "$heading_ja" ] && [ -n "$heading_en" ] || fail "the demo configuration lacks its Japanese or English heading"

start_display
ut() { (cd "$app" && "$wine" unicodetext.exe "$@" 2>/dev/null | tr -d '\r'); }
wtx() { wt "$@" | tr -d '\r'; }

# The texts each language must show, transcribed: title, the start page's buttons and first
# line, the main dialog's buttons and the list's heading, the confirmation's title.
declare -A text
text[ja.title]='QUILLANEフォント 改訂プログラム'
text[en.title]='QUILLANE Font Revision Program'
text[ja.next]='次へ' text[en.next]='Next'
text[ja.startstop]='中　止' text[en.startstop]='Stop'
text[ja.run]='実行' text[en.run]='Run'
text[ja.liststop]='中止' text[en.liststop]='Stop'
text[ja.intro]='クイランのOpenTypeフォント製品に対する改訂プログラムです。'
text[en.intro]='This program revises QUILLANE OpenType font products.'
text[ja.confirm]='確　認' text[en.confirm]='Confirm'
text[ja.yes]='はい' text[en.yes]='Yes'
text[ja.heading]=$heading_ja text[en.heading]=$heading_en
text[ja.done]='message 105: 改訂が正常に終了しました。'
text[en.done]='message 105: The fonts were revised successfully.'
text[ja.uilang]=0411 text[en.uilang]=0409

expect_text() {  # WINDOW ID EXPECTED WHAT
  local got
  got=$(wtx text "$1" "$2") || fail "$case: no control $2 in '$1'"
  [ "$got" = "$3" ] || fail "$case: $4 reads '$got', not '$3'"
}

# CASE: code page and language; LOCALE gives the code page, LIST whether the search runs too.
run_case() {
  local code_page=$1 lang=$2 locale=$3 list=$4
  case=$code_page/$lang
  export LC_CTYPE=$locale
  if [ "$lang" = ja ]; then export LC_MESSAGES=ja_JP.UTF-8; else export LC_MESSAGES=en_US.UTF-8; fi
  locale -a 2>/dev/null | grep -qix "${locale%.UTF-8}.utf8" ||
    fail "$case: the locale $locale is not generated (scripts/install-windows-deps.sh)"
  local acp uilang
  acp=$(ut acp) uilang=$(ut uilang)
  [ "$acp" = "$code_page" ] || fail "$case: the premise fails: $locale gives code page $acp"
  [ "$uilang" = "${text[$lang.uilang]}" ] ||
    fail "$case: the premise fails: LC_MESSAGES=$LC_MESSAGES gives interface language $uilang"
  place_old_fonts

  # The dialogs: the start page's texts, then (LIST) the search and the list, then the stop.
  local run=dialogs-$code_page-$lang
  start_app "$run"
  local title=${text[$lang.title]}
  wait_control "$title" 1023 120
  wtx windows | grep -qF "$title" || fail "$case: the window title is not '$title'"
  expect_text "$title" 1 "${text[$lang.next]}" "the start page's default button"
  expect_text "$title" 2 "${text[$lang.startstop]}" "the start page's stop button"
  expect_text "$title" 1023 "${text[$lang.heading]}" "the start page's heading"
  wtx list "$title" | grep -qxF -- "-1 Static ${text[$lang.intro]}" ||
    fail "$case: the start page's first line is not '${text[$lang.intro]}': $(wtx list "$title")"
  [ "$case" = 1252/en ] && import -window root "$artifacts/1-start-page-en.png"
  if [ "$list" = yes ]; then
    wtx click "$title" 1
    wait_control "$title" 1005 240
    # The list may be shown while its items are still being put in.
    for ((i = 0; i < 120; i++)); do
      [ "$(wtx count "$title" 1005)" = 22 ] && break
      sleep 0.25
    done
    [ "$(wtx count "$title" 1005)" = 22 ] || fail "$case: the list does not hold the 22 fonts"
    expect_text "$title" 1 "${text[$lang.run]}" "the main dialog's execute button"
    expect_text "$title" 2 "${text[$lang.liststop]}" "the main dialog's stop button"
    [ "$case" = 1252/en ] && import -window root "$artifacts/2-font-list-en.png"
  fi
  wtx click "$title" 2
  wait_control "${text[$lang.confirm]}" 1017 30
  expect_text "${text[$lang.confirm]}" 1 "${text[$lang.yes]}" "the confirmation's yes button"
  wtx click "${text[$lang.confirm]}" 1
  wait_exit "$run" 120
  [ "$(app_status "$run")" = 0 ] || fail "$case: the stopped run ended with $(app_status "$run"), not 0"
  expect_fonts old "$case, after the stop"

  # The quiet run: every font revised, 0, the closing message by number in the language.
  local log=$WINEPREFIX/drive_c/quiet.log code
  rm -f "$log"
  set +e
  (cd "$app" && timeout 600 "$wine" refontis.exe /quiet '/log:C:\quiet.log' >/dev/null 2>&1)
  code=$?
  set -e
  cp "$log" "$artifacts/codepage-${code_page}-$lang.log" 2>/dev/null || true
  [ "$code" = 0 ] || fail "$case: /quiet ended with $code, not 0: $(tail -5 "$log" 2>/dev/null)"
  expect_fonts new "$case, after /quiet"
  grep -qF "${text[$lang.done]}" "$log" || fail "$case: the log lacks '${text[$lang.done]}'"
  echo "ok   code page $code_page, ${lang} interface: texts read back, stop, /quiet revised the fonts"
}

run_case 932 ja ja_JP.UTF-8 yes
run_case 932 en ja_JP.UTF-8 no
run_case 1252 en en_US.UTF-8 yes
run_case 1252 ja en_US.UTF-8 no
run_case 936 ja zh_CN.UTF-8 no
run_case 936 en zh_CN.UTF-8 no
# UTF-8 as the system code page, as Windows' beta option sets it: Wine gives it to the Hindi
# locale, which has no ANSI code page of its own.
run_case 65001 ja hi_IN.UTF-8 no
run_case 65001 en hi_IN.UTF-8 no
echo "PASS: code pages 932, 1252, 936 and 65001, each with a Japanese and an English interface"
