# shellcheck shell=bash
# Sourced by the benches that run refontis-patch make-updater: the release build's tool and the
# prebuilt programs of both builds, and the maker folders they are run on.

# maker_tools RELEASE_BUILD_DIR MINGW_BUILD_DIR: sets tool, python, programs (the Linux and the
# Windows prebuilt program) and program_options (make-updater's options naming both: an array,
# so that a timer can run the command itself); exits when the tool or a program is missing.
# shellcheck disable=SC2034  # set for the bench that sources this
maker_tools() {
  tool=$1/tools/refontis-patch
  python=${REFONTIS_PYTHON:-/usr/bin/python3}
  programs=("$1/src/app/refontis-program" "$2/src/app/refontis-program.exe")
  local f
  for f in "$tool" "${programs[@]}"; do
    [ -f "$f" ] || { echo "missing $f (build the release and mingw presets)"; exit 1; }
  done
  program_options=(--program "${programs[0]}" --program "${programs[1]}")
}

# new_maker_folder DIR: an empty maker folder (old/ and new/), whatever was there before.
new_maker_folder() {
  rm -rf "$1"
  mkdir -p "$1/old" "$1/new"
}

# maker_pair DIR NAME OLD NEW: links a revision pair into the maker folder under NAME (links, no
# copies: the CJK pairs weigh hundreds of megabytes).
maker_pair() {
  ln "$3" "$1/old/$2.otf"
  ln "$4" "$1/new/$2.otf"
}

# maker_stems DIR [COUNT]: the stems of the maker folder's pairs in file-name order, the first
# COUNT only when given.
maker_stems() {
  local count=${2:-}
  (cd "$1/old" && ls -- *.otf | sort | if [ -n "$count" ]; then head -n "$count"; else cat; fi |
    sed 's/\.otf$//')
}

# maker_bytes DIR: what the maker folder's old and new fonts weigh together.
maker_bytes() { cat "$1"/old/*.otf "$1"/new/*.otf | wc -c; }
