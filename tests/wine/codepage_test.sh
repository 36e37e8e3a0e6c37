#!/usr/bin/env bash
# refontis.exe under a system code page other than 932, in Xvfb: a prefix made under an English
# locale (code page 1252), and the same prefix under a locale Wine gives UTF-8 (65001).
# The program must show its Unicode refusal (Japanese with an English line) before anything
# else, end when it is acknowledged, and leave every font, the font cache and the temporary
# folders as they were.
# Usage: codepage_test.sh MINGW_BUILD_DIR DATA_DIR ARTIFACT_DIR
# The Wine loader is "${WINE:-wine}"; WINEARCH, when set, chooses the kind of prefix.
set -euo pipefail
build=$(realpath "$1") data=$(realpath "$2") artifacts=$3
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
source "$(dirname "$0")/wine_session.sh"
wine_session codepage en_US.UTF-8
unset LC_ALL

# A prefix of an English system: drives C: and D:, D: holding the old demo fonts.
drive_d=$work/drive_d
mkdir -p "$drive_d/fonts"
env -u DISPLAY "$wine" wineboot -i >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
rm -f "$WINEPREFIX/dosdevices/z:"
ln -sfn "$drive_d" "$WINEPREFIX/dosdevices/d:"
wineserver -w
for font in "$data"/fonts/old/*.old.otf; do
  cp "$font" "$drive_d/fonts/$(basename "$font" .old.otf).otf"
done
app=$WINEPREFIX/drive_c/refontis
mkdir -p "$app"
cp "$build/src/app/refontis.exe" "$build/tests/wine/unicodetext.exe" "$app/"
system32=$WINEPREFIX/drive_c/windows/system32
echo cache >"$system32/fntcache.dat"
before=$work/before.txt
snapshot() {
  (cd "$work" && find prefix/drive_c/users prefix/drive_c/windows/temp drive_d -type f \
    -newer "$app/refontis.exe" 2>/dev/null | sort
   cd "$drive_d/fonts" && sha256sum ./*.otf)
}

start_display
ut() { (cd "$app" && "$wine" unicodetext.exe "$@" 2>/dev/null | tr -d '\r'); }

# Runs the program under the prefix's code page CODE_PAGE; the refusal must name the UTF-8
# option when UTF8_OPTION is yes.
refusal_case() {
  local code_page=$1 utf8_option=$2
  local acp
  acp=$(ut acp)
  [ "$acp" = "$code_page" ] || fail "the prefix has code page $acp, not $code_page"
  snapshot >"$before"
  start_app "$code_page"
  refusal_shown() { ut dump | grep -qF 'This program needs Japanese Windows with code page 932'; }
  wait_until "$code_page: the refusal shown" 180 refusal_shown
  local dump
  dump=$(ut dump)
  shot "codepage-$code_page"
  grep -qF 'この改訂プログラムは、日本語版Windows（コードページ932）でのみ動作します。' <<<"$dump" ||
    fail "$code_page: the Japanese line is not readable: $dump"
  if [ "$utf8_option" = yes ]; then
    grep -qF 'Beta: Use Unicode UTF-8 for worldwide language support' <<<"$dump" ||
      fail "$code_page: the UTF-8 option is not named: $dump"
  fi
  # The refusal comes first: no dialog of the program is open beside it.
  ! grep -qE '次へ|検索中|フォントを改訂中|”実行”' <<<"$dump" || fail "$code_page: a dialog opened: $dump"
  ut ok 'code page 932' >/dev/null || fail "$code_page: cannot acknowledge the refusal"
  wait_exit "$code_page" 120
  ut dump | grep -qF 'code page 932' && fail "$code_page: the refusal is still shown"
  snapshot | diff "$before" - >"$work/changes.txt" || fail "$code_page: files changed: $(cat "$work/changes.txt")"
  [ -e "$system32/fntcache.dat" ] || fail "$code_page: the font cache was deleted"
  echo "ok   code page $code_page: refusal shown, nothing touched"
}

refusal_case 1252 no

# UTF-8 as the system code page, as Windows' beta option sets it. Wine gives it to locales
# without an ANSI code page of their own (Hindi, Georgian), named in LC_ALL; Wine sees only a
# locale the system has generated. Without one the case cannot run, and the test fails.
tried=
for locale in hi_IN.UTF-8 ka_GE.UTF-8; do
  locale -a 2>/dev/null | grep -qix "${locale%.UTF-8}.utf8" || { tried+=" $locale (not generated)"; continue; }
  { export LC_ALL=$locale; } 2>/dev/null
  acp=$(ut acp)
  [ "$acp" = 65001 ] && break
  tried+=" $locale (code page $acp)"
  unset LC_ALL
done
[ -n "${LC_ALL:-}" ] ||
  fail "code page 65001 cannot be tested: no locale gave it:$tried; generate hi_IN.UTF-8 (scripts/install-windows-deps.sh)"
refusal_case 65001 yes
echo "PASS: code-page refusal under Wine (1252 and 65001)"
