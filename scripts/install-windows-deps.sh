#!/usr/bin/env bash
# Installs, without prompts, what the Windows build and its tests under Wine need.
set -euo pipefail
"$(dirname "$0")/apt-install-missing.sh" --i386 \
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 googletest wine wine32:i386 wine64 xvfb xdotool imagemagick locales \
  fonts-noto-cjk osslsigncode openssl python3-pefile lzma-dev
# Wine takes the system code page from the Unix locale, which must be generated: code page 932
# under the Japanese one, 1252 under the English one (tests/wine/codepage_test.sh) and the UTF-8
# code page 65001 under the Hindi one, whose Windows locale has no code page of its own, and 936
# under the Simplified Chinese one.
missing=0
for name in ja_JP en_US hi_IN zh_CN; do
  if ! locale -a 2>/dev/null | grep -qix "$name.utf8"; then
    sed -i "s/^# *\($name.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$name.UTF-8 UTF-8" /etc/locale.gen || echo "$name.UTF-8 UTF-8" >>/etc/locale.gen
    missing=1
  fi
done
[ $missing = 0 ] || locale-gen >/dev/null
