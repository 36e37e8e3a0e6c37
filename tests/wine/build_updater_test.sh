#!/usr/bin/env bash
# refontis-patch make-updater from prebuilt programs, end to end. A maker folder of four demo
# font pairs becomes, through scripts/build-updater.sh, a Linux updater and a signed 32-bit
# Windows updater: the signature passes `osslsigncode verify` against the throwaway certificate
# made here (the unsigned program does not), pefile finds every resource of the prebuilt program
# kept byte for byte and exactly the folder's configuration, patches and product codes (also when
# the prebuilt program is the demo updater, whose data and codes they replace), and the Linux program revises the
# three fonts with ASCII names in a sandbox (the terminal test under tmux). Programs that cannot
# be made into an updater (signed already, without resource section) and a wrong password are
# refused in one line, with nothing written. Then the Windows maker tool itself, under Wine,
# beside a prebuilt refontis.exe as a maker gets them, makes the demo updater from the 22 demo
# pairs, and that updater runs end to end under Wine (e2e_test.sh).
# Usage: build_updater_test.sh WORK_DIR [WINE_BUILD_DIR]   (WINE_BUILD_DIR: the cross build whose
# refontis-patch.exe, refontis-program.exe and wintext.exe run under $WINE; default build/mingw)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(realpath -m "$1")
wine_build=$(realpath "${2:-$root/build/mingw}")
wine=${WINE:-wine}
python=/usr/bin/python3
tool=$root/build/release/tools/refontis-patch
prebuilt_exe=$root/build/mingw/src/app/refontis-program.exe
rm -rf "$work"
mkdir -p "$work/maker/old" "$work/maker/new" "$work/data/fonts/old" "$work/data/fonts/new" "$work/data/maker"
# Everything made here stays in WORK_DIR until the next run: a failure, or a command that failed
# under set -e, names where to look.
show_artifacts() {
  local status=$?
  [ "$status" = 0 ] || echo "  artifacts of this failure: $work (the programs' output *.out, *.err with" \
    "Wine's log, *.exit, their logs *.log; the updater made under Wine: $work/wine-artifacts; the" \
    "Linux updater: $work/tmux/failure)"
}
trap show_artifacts EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
stems=(RefontisDemoGothic-ExtraBold RefontisDemoSans-Regular RefontisPop-Heavy)
for stem in "${stems[@]}"; do
  cp "$root/data/fonts/old/$stem.old.otf" "$work/maker/old/$stem.otf"
  cp "$root/data/fonts/new/$stem.new.otf" "$work/maker/new/$stem.otf"
  cp "$root/data/fonts/old/$stem.old.otf" "$work/data/fonts/old/"
  cp "$root/data/fonts/new/$stem.new.otf" "$work/data/fonts/new/"
done
# A fourth font under a Japanese name whose code-page-932 form holds the trail byte 0x5C ('表')
# and a blank: only the Windows program is checked for it (the POSIX search compares the file
# system's UTF-8 names with the code-page-932 stems).
cp "$root/data/fonts/old/RefontisDemoMono-Regular.old.otf" "$work/maker/old/デモ 等幅表.otf"
cp "$root/data/fonts/new/RefontisDemoMono-Regular.new.otf" "$work/maker/new/デモ 等幅表.otf"
cat >"$work/maker/updater.ini" <<'INI'
[updater]
heading=試験用フォント（OpenType）3書体を改訂版に更新します。
title1=　　・Test Gothic　ExtraBold
title2=　　・Test Sans　Regular
title3=　　・Test Pop　Heavy
products=12345,54321
date=2027-01-15
INI
cp "$work/maker/updater.ini" "$work/data/maker/updater.ini"

# A throwaway code-signing certificate.
password=throwaway-$$
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Refontis Test Signer" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.pfx" \
  -passout "pass:$password"

REFONTIS_SIGN_PFX=$work/signer.pfx REFONTIS_SIGN_PASSWORD=$password \
  "$root/scripts/build-updater.sh" "$work/maker" "$work/out" >"$work/build.log" 2>&1 ||
  { tail -20 "$work/build.log"; fail "build-updater.sh failed"; }
[ -x "$work/out/refontis" ] || fail "no Linux updater"
[ -f "$work/out/refontis.exe" ] || fail "no Windows updater"

# Debian 12's own osslsigncode (2.5) has no -ignore-cdp; a throwaway certificate has no
# revocation list to fetch anyway.
ignore_cdp=()
osslsigncode verify --help 2>&1 | grep -q -- -ignore-cdp && ignore_cdp=(-ignore-cdp)
osslsigncode verify -CAfile "$work/cert.pem" "${ignore_cdp[@]}" -in "$work/out/refontis.exe" >"$work/verify.log" 2>&1 ||
  { cat "$work/verify.log"; fail "the signature does not verify"; }
grep -q "Refontis Test Signer" "$work/verify.log" || fail "the signature is not the test signer's"
# The check can fail: the unsigned program does not pass it.
if osslsigncode verify -CAfile "$work/cert.pem" "${ignore_cdp[@]}" -in "$prebuilt_exe" >/dev/null 2>&1; then
  fail "an unsigned program passed the verification"
fi
"$python" "$root/tests/wine/check_rewritten_exe.py" "$prebuilt_exe" "$work/out/refontis.exe" "$work/out" --signed ||
  fail "the signed updater is not the prebuilt program with the maker's data"
"$python" - "$work/out/resources.list" <<'PY' || fail "the data is not the folder's four fonts"
import sys
listed = [l.split(' ', 2) for l in open(sys.argv[1], encoding='utf-8') if l.strip() and not l.startswith('#')]
assert [(t, i) for t, i, _ in listed] == [('INIFILE', '2000'), ('FONT_PA', '2001'), ('FONT_PA', '2002'),
                                          ('FONT_PA', '2003'), ('FONT_PA', '2004'), ('PRODCODE', '1')], listed
assert listed[4][2].rstrip('\n') == 'patches/デモ 等幅表.pa', listed
PY
# The demo updater as the prebuilt program: its 22 patches make way for the maker's four.
REFONTIS_SIGN_PASSWORD= "$tool" make-updater --program "$root/build/mingw/src/app/refontis.exe" \
  "$work/maker" "$work/from-demo" >/dev/null || fail "the demo updater was refused as a program"
"$python" "$root/tests/wine/check_rewritten_exe.py" "$root/build/mingw/src/app/refontis.exe" \
  "$work/from-demo/refontis.exe" "$work/from-demo" || fail "the demo updater's data was not replaced"
# --store: the same data raw (INIFILE, FONT_PA), no payload left of the demo updater's.
REFONTIS_SIGN_PASSWORD= "$tool" make-updater --store --program "$root/build/mingw/src/app/refontis.exe" \
  "$work/maker" "$work/stored" >/dev/null || fail "make-updater --store refused the demo updater"
"$python" "$root/tests/wine/check_rewritten_exe.py" "$root/build/mingw/src/app/refontis.exe" \
  "$work/stored/refontis.exe" "$work/stored" --store || fail "the --store updater does not carry the data raw"
echo "ok   signed updater from the prebuilt program; the demo updater's data replaced, packed and raw"

# Refusals: exit 1, one problem line, nothing written.
"$python" - "$prebuilt_exe" "$work/no-resources.exe" <<'PY'
import sys, pefile
pe = pefile.PE(sys.argv[1])
entry = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_RESOURCE']]
entry.VirtualAddress, entry.Size = 0, 0
pe.write(sys.argv[2])
PY
refuse() {
  local what=$1 words=$2
  shift 2
  rm -rf "$work/refused"
  local code=0
  "$tool" make-updater "$@" "$work/maker" "$work/refused" >"$work/refused.out" 2>"$work/refused.err" || code=$?
  problems=$(grep -vc '^refontis-patch make-updater: ' "$work/refused.err" || true)
  [ "$code" = 1 ] && [ "$problems" = 1 ] && grep -qF -- "$words" "$work/refused.err" ||
    fail "$what: exit $code, $(cat "$work/refused.err")"
  [ ! -e "$work/refused" ] || fail "$what: $work/refused was written"
  [ -z "$(find "$work" -maxdepth 1 -name '.refused.making-*')" ] || fail "$what: a working folder was left"
  echo "ok   refused: $what: $(head -1 "$work/refused.err")"
}
export REFONTIS_SIGN_PASSWORD=$password
refuse "a signed program" "is signed already" --program "$work/out/refontis.exe"
refuse "a program without resource section" "has no resource section" --program "$work/no-resources.exe"
refuse "a missing program" "missing" --program "$work/nowhere/refontis.exe"
REFONTIS_SIGN_PASSWORD=wrong-$password refuse "a wrong password" "check the certificate and REFONTIS_SIGN_PASSWORD" \
  --program "$prebuilt_exe" --sign "$work/signer.pfx"
unset REFONTIS_SIGN_PASSWORD
refuse "--sign without REFONTIS_SIGN_PASSWORD" "REFONTIS_SIGN_PASSWORD is not set" \
  --program "$prebuilt_exe" --sign "$work/signer.pfx"

# A whole family in one updater, from real fonts: an upright, its italic (whose stem extends the
# upright's) and a face whose name is 33 bytes, derived from Debian's Linux Libertine. The
# Windows updater made from them, run quietly under Wine, revises every copy of each face into
# that face's new font byte for byte, and leaves alone the copies that hold no font their names
# are matched to.
family=$work/family family_d=$work/family-d
"$python" "$root/tests/fixtures/make_family_fonts.py" "$family"
"$tool" make-updater --program "$wine_build/src/app/refontis-program.exe" "$family" \
  "$work/family-out" >"$work/family-make.log" 2>&1 ||
  { cat "$work/family-make.log"; fail "make-updater refused the family"; }
grep -qF '"Refontis Libris ExtraLight Itali" (cut: the first 32 of the 33 bytes' "$work/family-make.log" ||
  fail "the summary does not show the 33-byte name as the 32 bytes it is matched by"
up=RefontisLibris-Bold it=RefontisLibris-BoldIt long=RefontisLibris-ExtraLightIt
# installed path below D:, the face whose old font it holds, the face whose new font it must
# become (or "-": left as it is)
family_files=(
  "fonts/$up.otf $up $up" "fonts/${up}_1.otf $up $up" "fonts/$up-01.otf $up $up"
  "fonts/$it.otf $it $it" "fonts/${it}_1.otf $it $it" "fonts/$it-01.otf $it $it"
  "fonts/$long.otf $long $long" "fonts/${long}_1.otf $long $long" "fonts/$long-01.otf $long $long"
  "other/$it.otf $up $up" "other/${up}_1.otf $it -" "other/$long.otf $it -"
)
(
  export WINEPREFIX=$work/family-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ja_JP.UTF-8
  "$root/tests/wine/setup_prefix.sh" "$WINEPREFIX" "$family_d"
  for entry in "${family_files[@]}"; do
    read -r rel holds _ <<<"$entry"
    mkdir -p "$(dirname "$family_d/$rel")"
    cp "$family/old/$holds.otf" "$family_d/$rel"
  done
  mkdir -p "$WINEPREFIX/drive_c/refontis"
  cp "$work/family-out/refontis.exe" "$WINEPREFIX/drive_c/refontis/"
  status=0
  (cd "$WINEPREFIX/drive_c/refontis" && WINEDEBUG=+seh,+loaddll,fixme-all "$wine" refontis.exe /quiet \
    '/log:C:\refontis\family.log') >"$work/family-run.out" 2>"$work/family-run.err" || status=$?
  echo "$status" >"$work/family-run.exit"
  wineserver -k 2>/dev/null || true
  cp "$WINEPREFIX/drive_c/refontis/family.log" "$work/" 2>/dev/null || true
  exit $status
) || fail "the family updater ended with $? under Wine: $(tail -3 "$work/family.log" 2>/dev/null)"
grep -qF "exit code 0" "$work/family.log" || fail "the family updater's log does not end with exit code 0"
for entry in "${family_files[@]}"; do
  read -r rel holds becomes <<<"$entry"
  if [ "$becomes" = - ]; then
    cmp -s "$family/old/$holds.otf" "$family_d/$rel" || fail "D:\\${rel//\//\\} was changed"
  else
    cmp -s "$family/new/$becomes.otf" "$family_d/$rel" || fail "D:\\${rel//\//\\} is not $becomes's new font"
  fi
done
[ "$(grep -c 'revised: D:\\' "$work/family.log")" = 10 ] ||
  fail "the log does not name the 10 fonts revised: $(grep -c 'revised: ' "$work/family.log")"
echo "ok   a family in one updater under Wine: every copy of each face revised with its own patch"
rm -rf "$family" "$family_d"  # old fonts under the names an updater looks for

# The Windows maker tool under Wine, beside the prebuilt refontis.exe as a maker gets them:
# the demo updater from the 22 demo pairs, then that updater end to end.
kit=$work/kit demo=$work/demo-maker
mkdir -p "$kit" "$demo/old" "$demo/new"
cp "$wine_build/tools/refontis-patch.exe" "$kit/"
cp "$wine_build/src/app/refontis-program.exe" "$kit/refontis.exe"
cp "$root/data/maker/updater.ini" "$demo/"
for font in "$root"/data/fonts/old/*.old.otf; do
  stem=$(basename "$font" .old.otf)
  cp "$font" "$demo/old/$stem.otf"
  cp "$root/data/fonts/new/$stem.new.otf" "$demo/new/$stem.otf"
done
# Its own prefix, in a subshell: nothing of it reaches the end-to-end run's session.
(
  export WINEPREFIX=$work/maker-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ja_JP.UTF-8
  wpath() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
  status=0
  (cd "$kit" && WINEDEBUG=+seh,+loaddll,fixme-all "$wine" refontis-patch.exe make-updater \
    "$(wpath "$demo")" "$(wpath "$work/wine-out")") >"$work/wine-make.out" 2>"$work/wine-make.err" ||
    status=$?
  echo "$status" >"$work/wine-make.exit"
  wineserver -k 2>/dev/null || true
  exit $status
) || {
  tail -5 "$work/wine-make.out"
  tail -5 "$work/wine-make.err"
  fail "refontis-patch.exe make-updater failed under Wine"
}
rm -rf "$demo"  # its old fonts carry the names an updater looks for
"$python" "$root/tests/wine/check_rewritten_exe.py" "$kit/refontis.exe" "$work/wine-out/refontis.exe" \
  "$work/wine-out" || fail "the updater made under Wine is not the prebuilt program with the demo data"
[ ! -e "$work/wine-out/refontis" ] || fail "a Linux updater appeared though none was beside the tool"
echo "ok   refontis-patch.exe under Wine made refontis.exe from the prebuilt program beside it"
mkdir -p "$work/wine-build/src/app" "$work/wine-build/tests/wine"
cp "$work/wine-out/refontis.exe" "$work/wine-build/src/app/"
cp "$wine_build/tests/wine/wintext.exe" "$work/wine-build/tests/wine/"
"$root/tests/wine/e2e_test.sh" "$work/wine-build" "$root/data" "$work/wine-artifacts" ||
  fail "the updater made under Wine did not run end to end"

# The Linux program revises exactly these fonts, showing these titles. The maker folder goes
# first: it holds the old fonts under the names the updater looks for.
rm -rf "$work/maker"
bash "$root/tests/app/terminal_tmux_test.sh" "$work/out/refontis" "$work/data" "$work/tmux" ||
  fail "the Linux updater did not revise the maker's fonts"
echo "PASS: make-updater from prebuilt programs: Linux and signed Windows updater, refusals, the tool under Wine"
