# What every Wine end-to-end script shares, sourced by them: a work folder that holds the prefix,
# clean-up on any exit, a screenshot on failure, Xvfb on a display of its own, and the helpers
# that read and press the program's controls (wintext.exe in $app).
# The script sets $artifacts (absolute) and $app, calls wine_session NAME LANG first and
# start_display once the programs are in $app; it may define on_cleanup for processes of its own.
# The Wine loader is $WINE (default wine); WINEARCH, when set, chooses the kind of prefix.
wine=${WINE:-wine}
xvfb=

on_cleanup() { :; }

wine_session() {
  session_name=$1
  work=$(mktemp -d "/tmp/refontis-$session_name.XXXXXX")
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=$2
  display=:$((80 + RANDOM % 19))
  trap wine_session_end EXIT
}

wine_session_end() {
  on_cleanup
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  [ -n "${KEEP_WINE_WORK:-}" ] || rm -rf "$work"
}

fail() {
  echo "FAIL: $*"
  import -display "$display" -window root "$artifacts/$session_name-failure.png" 2>/dev/null || true
  exit 1
}

# Xvfb, a persistent server and Wine's services started now: a service started later would
# inherit and hold the pipe of whoever started it.
start_display() {
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=$display
  wineserver -p
  (cd "$app" && "$wine" wineboot </dev/null >/dev/null 2>&1) || true
}

wt() { (cd "$app" && "$wine" wintext.exe "$@" 2>/dev/null); }

# Waits until the visible window titled TITLE has control ID.
wait_control() {
  local title=$1 id=$2 seconds=${3:-60}
  for ((i = 0; i < seconds * 4; i++)); do
    wt text "$title" "$id" >/dev/null && return 0
    sleep 0.25
  done
  fail "no window '$title' with control $id"
}

press() {
  local window
  window=$(xdotool search --onlyvisible --name "$1" | head -1)
  [ -n "$window" ] || fail "no window '$1' to press $2 in"
  xdotool windowfocus --sync "$window" key "$2"
}
