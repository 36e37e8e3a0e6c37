#!/bin/sh
# Runs COMMAND where the program's search of the local disks can find nothing but SANDBOX's
# files, however many other test runs (clones, worktrees, Wine prefixes, other sandboxes) share
# this machine: in a mount namespace of its own, every top-level folder but the system's
# (/usr less /usr/local, /etc, /proc, /sys, /dev and the /bin, /lib links or folders) is an
# empty tmpfs, /var, /tmp, /run and every place a run could put copies of fonts among them.
# Hiding whole folders, not the runs seen in them at the start, also hides a run that begins
# later. SANDBOX alone is bound back at its own path; being on a local disk, it is then a
# drive of its own (a folder of another file system is not walked from /). SANDBOX/run
# becomes /run/refontis, root's single-instance locks, so no other run counts as a second copy.
# Usage: confined.sh SANDBOX COMMAND [ARGS...]   (as root; SANDBOX absolute, on a local disk)
set -eu
if [ "${REFONTIS_CONFINED_INSIDE:-}" != 1 ]; then
  REFONTIS_CONFINED_INSIDE=1 exec unshare --mount --propagation private sh "$0" "$@"
fi
unset REFONTIS_CONFINED_INSIDE
sandbox=$1
shift
die() {
  echo "confined.sh: $*" >&2
  exit 125
}
case $sandbox in /?*) ;; *) die "the sandbox '$sandbox' is not an absolute path" ;; esac
[ -d "$sandbox/run" ] || die "the sandbox '$sandbox' has no run/ folder for the locks"
# The sandbox is held on a tmpfs of its own while the folders above it are hidden.
[ -d /mnt ] || die "no /mnt to hold the sandbox while its folders are hidden"
mount -t tmpfs refontis-test-empty /mnt
mkdir /mnt/sandbox
mount --bind "$sandbox" /mnt/sandbox
for entry in /* /usr/local; do
  [ -d "$entry" ] && [ ! -L "$entry" ] || continue
  case $entry in
    /usr | /etc | /proc | /sys | /dev | /bin | /sbin | /lib | /lib32 | /lib64 | /libx32 | /mnt) ;;
    *) mount -t tmpfs refontis-test-empty "$entry" ;;
  esac
done
mkdir -p "$sandbox"
mount --move /mnt/sandbox "$sandbox"
mkdir -m 700 /run/refontis
mount --bind "$sandbox/run" /run/refontis
# The premise of the whole confinement: the sandbox is a drive the search walks.
device=$(awk -v point="$sandbox" '$2 == point { d = $1 } END { print d }' /proc/self/mounts)
case $device in
  /dev/*) ;;
  *) die "the premise fails: the sandbox's file system ('$device') is not a local disk here" ;;
esac
exec "$@"
