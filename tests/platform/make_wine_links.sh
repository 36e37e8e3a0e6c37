#!/bin/sh
# Folder links for the Win32 listing test under Wine (Wine cannot make junctions itself; it
# shows a Unix link to a folder as a reparse point): in C:\refontis-links\, one link to a
# folder of the same drive and one to a folder of another drive (D: when the prefix has one).
set -eu
prefix=${WINEPREFIX:-$HOME/.wine}
root=$prefix/drive_c/refontis-links
rm -rf "$root"
mkdir -p "$root/target"
other=$(readlink -f "$prefix/dosdevices/d:" 2>/dev/null || true)
[ -n "$other" ] && [ -d "$other" ] || other=${TMPDIR:-/tmp}
mkdir -p "$other/refontis-link-target"
: >"$other/refontis-link-target/font.otf"
ln -s "$root/target" "$root/same-drive"
ln -s "$other/refontis-link-target" "$root/other-drive"
