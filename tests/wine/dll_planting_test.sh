#!/usr/bin/env bash
# DLLs planted beside the program under the names of system DLLs, with Wine told to prefer a
# DLL of that name found beside the program (WINEDLLOVERRIDES=NAME=n,b): each leaves a marker
# when loaded. The premise: a program that does not restrict the search loads each. The program's
# own restriction (loaddll.exe --restricted, the same code the program runs first) loads none,
# nor does refontis.exe through a whole run. The load configuration that restricts the program's
# own imports is checked in the image itself (check_exe.py): Wine 8 does not honour it. So is the
# program's call that restricts the search: under Wine its run loads no DLL by name once it has
# started, so the run would load no planted DLL without the call either.
# Usage: dll_planting_test.sh MINGW_BUILD_DIR DATA_DIR ARTIFACT_DIR
set -euo pipefail
build=$(realpath "$1") data=$(realpath "$2") artifacts=$3
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
source "$(dirname "$0")/wine_session.sh"
wine_session dll-planting ja_JP.UTF-8

"$(dirname "$0")/setup_prefix.sh" "$WINEPREFIX" "$work/drive_d"
mkdir -p "$work/drive_d/fonts"
for font in "$data"/fonts/old/*.old.otf; do
  cp "$font" "$work/drive_d/fonts/$(basename "$font" .old.otf).otf"
done
app=$WINEPREFIX/drive_c/refontis
mkdir -p "$app"
cp "$build/src/app/refontis.exe" "$build/tests/wine/loaddll.exe" "$build/tests/wine/wintext.exe" "$app/"
# Names a system DLL loads by name while the program runs, on Windows or under Wine.
names="dwmapi msctf oleacc cryptbase"
for name in $names; do cp "$build/tests/wine/planted.dll" "$app/$name.dll"; done
export WINEDLLOVERRIDES="mscoree,mshtml=;$(echo $names | sed 's/ /,/g')=n,b"
start_display

loaded() { ls "$app"/*.loaded 2>/dev/null | xargs -r -n1 basename | tr '\n' ' '; }

for name in $names; do
  rm -f "$app"/*.loaded
  (cd "$app" && "$wine" loaddll.exe "$name.dll") || true
  [ -f "$app/$name.dll.loaded" ] || fail "the premise fails: an unrestricted program did not load the planted $name.dll"
  rm -f "$app"/*.loaded
  set +e
  (cd "$app" && "$wine" loaddll.exe --restricted "$name.dll")
  status=$?
  set -e
  [ "$status" = 3 ] && fail "the search could not be restricted (SetDefaultDllDirectories missing)"
  [ -z "$(loaded)" ] || fail "with the search restricted, the planted $name.dll was loaded: $(loaded)"
done
echo "ok   the premise: an unrestricted program loads each planted DLL; the program's restriction loads none"

rm -f "$app"/*.loaded
set +e
(cd "$app" && timeout 300 "$wine" refontis.exe /check '/log:C:\refontis\check.log' >/dev/null 2>&1)
status=$?
set -e
[ "$status" = 1 ] || fail "/check ended with $status, not 1 (fonts to revise)"
[ -z "$(loaded)" ] || fail "refontis.exe loaded a planted DLL: $(loaded)"
echo "ok   refontis.exe /check beside planted $names: none of them loaded"
echo "PASS: no DLL planted beside the program is loaded"
