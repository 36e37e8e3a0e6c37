#!/usr/bin/env bash
# scripts/build-updater.sh end to end: a maker folder of four demo font pairs becomes a Linux
# and a signed 32-bit Windows updater. The Windows program carries exactly that folder's
# configuration and patches and its signature passes `osslsigncode verify` against the throwaway
# certificate made here; the Linux program revises the three fonts with ASCII names in a sandbox (the terminal
# test under tmux). Usage: build_updater_test.sh WORK_DIR   (run from anywhere; builds in build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(realpath -m "$1")
rm -rf "$work"
mkdir -p "$work/maker/old" "$work/maker/new" "$work/data/fonts/old" "$work/data/fonts/new" "$work/data/maker"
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
if osslsigncode verify -CAfile "$work/cert.pem" "${ignore_cdp[@]}" -in "$root/build/updater-mingw/src/app/refontis.exe" \
  >/dev/null 2>&1; then
  fail "an unsigned program passed the verification"
fi

# Exactly the folder's resources: its configuration and three patches, and no demo data.
/usr/bin/python3 - "$work/out/refontis.exe" "$work/out/data" <<'PY' || fail "the Windows program does not carry the maker's data"
import os, sys
exe = open(sys.argv[1], 'rb').read()
data = sys.argv[2]
listed = [(t, i, p.rstrip('\n')) for t, i, p in (l.split(' ', 2) for l in open(os.path.join(data, 'resources.list'), encoding='utf-8') if l.strip() and not l.startswith('#'))]
assert [(t, i) for t, i, _ in listed] == [('INIFILE', '2000'), ('FONT_PA', '2001'), ('FONT_PA', '2002'),
                                          ('FONT_PA', '2003'), ('FONT_PA', '2004')], listed
assert listed[4][2] == 'patches/デモ 等幅表.pa', listed
for _, _, path in listed:
    assert open(os.path.join(data, path), 'rb').read() in exe, path + ' is not in the program'
assert 'Refontis デモフォントシリーズ'.encode('cp932') not in exe, 'the demo configuration is in the program'
PY
rc=$root/build/updater-mingw/src/app/refontis.rc
[ "$(grep -cE '^(2000 INIFILE|20[0-9][0-9] FONT_PA)' "$rc")" = 5 ] || fail "the resource script does not list exactly five data resources"

# The Linux program revises exactly these fonts, showing these titles. The maker folder goes
# first: it holds the old fonts under the names the updater looks for.
rm -rf "$work/maker"
bash "$root/tests/app/terminal_tmux_test.sh" "$work/out/refontis" "$work/data" "$work/tmux" ||
  fail "the Linux updater did not revise the maker's fonts"
echo "PASS: make-updater, Linux and signed Windows updater from a four-font maker folder"
