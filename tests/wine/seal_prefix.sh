#!/usr/bin/env bash
# Closes a Wine prefix to the build machine. Wine maps Z: to / and links the user's folders
# (Desktop, Documents, Downloads, ...) to the Unix home, so a program that walks every drive
# would walk this machine's files and other test runs' (a home's own Wine prefix maps Z: to /
# too). On Windows those are folders of the profile: here they become empty folders, and Z: goes
# (unless keep-z, for a prefix whose programs only reach their own files by path). With --check,
# nothing is changed: the prefix is only checked to be closed, and the first opening is named.
# Usage: seal_prefix.sh [--check] PREFIX [keep-z]
set -euo pipefail
check=
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
prefix=$(realpath "$1")
keep_z=${2:-}
[ -d "$prefix/drive_c" ] && [ -d "$prefix/dosdevices" ] || { echo "no Wine prefix in $prefix" >&2; exit 1; }

if [ -z "$check" ]; then
  while IFS= read -r -d '' link; do
    rm "$link"
    mkdir "$link"
  done < <(find "$prefix/drive_c" -type l -print0)
  [ "$keep_z" = keep-z ] || rm -f "$prefix/dosdevices/z:"
fi

# The drives: C:, the D: a test names, and Z: where kept; ports and the like are no drives.
for drive in "$prefix"/dosdevices/?:; do
  [ -e "$drive" ] || [ -L "$drive" ] || continue
  letter=$(basename "$drive")
  case $letter in
    c: | d:) ;;
    z:) [ "$keep_z" = keep-z ] || { echo "the prefix $prefix maps Z: to $(readlink "$drive")" >&2; exit 1; } ;;
    *) echo "the prefix $prefix has the drive $letter (to $(readlink "$drive"))" >&2; exit 1 ;;
  esac
done
# Nothing in C: leads out of the prefix.
outward=$(find "$prefix/drive_c" -type l -printf '%p -> %l\n' | head -3)
[ -z "$outward" ] || { echo "links in the prefix $prefix lead out of it: $outward" >&2; exit 1; }
exit 0
