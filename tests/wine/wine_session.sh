# What every Wine end-to-end script shares, sourced by them: a work folder that holds the prefix,
# clean-up on any exit, Xvfb on a display of its own, the one way to start a program and wait
# for it, the helpers that read and press the program's controls (wintext.exe in $app), and
# what a failure leaves to explain itself.
# The script sets $artifacts (absolute) and $app, calls wine_session NAME LANG first and
# start_display once the programs are in $app; it may define on_cleanup for processes of its own.
# The Wine loader is $WINE (default wine); WINEARCH, when set, chooses the kind of prefix.
#
# Helpers:
#   start_app NAME [ARGS...]        refontis.exe ARGS in $app, in the background
#   start_exe NAME EXE [ARGS...]    any program of $app, the same way
#   wait_exit NAME [SECONDS]        until NAME ended (fails when it does not)
#   app_status NAME                 NAME's exit status, once it ended
#   expect_exit NAME [CODE]         NAME ended with CODE (default 0)
#   wait_until STATE SECONDS CMD... until CMD succeeds; fails at once when the program awaited
#                                   (the last started whose end was not awaited) has ended
#   wait_control TITLE ID [SECONDS] until the visible window TITLE has control ID
#   press TITLE KEY, wt ARGS..., shot NAME, fail TEXT
# On any failure $artifacts/NAME-failure/ holds the screenshot, the window list, Xvfb's output
# and each program's stdout, stderr (with Wine's log: exceptions and DLL loads) and exit status.
wine=${WINE:-wine}
wine_session_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
xvfb=
display=
failure_kept=
# What the programs started here run with: Wine's exceptions and DLL loads go to their stderr.
app_winedebug=${REFONTIS_APP_WINEDEBUG:-+seh,+loaddll,fixme-all}
# The programs started and not yet awaited, the last one being the one a wait watches.
running_apps=()

on_cleanup() { :; }

wine_session() {
  session_name=$1
  work=$(mktemp -d "/tmp/refontis-$session_name.XXXXXX")
  mkdir -p "$work/apps"
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=$2
  failure_dir=$artifacts/$session_name-failure
  rm -rf "$failure_dir" "$artifacts/$session_name-failure.png"
  trap wine_session_end EXIT
}

wine_session_end() {
  local status=$?
  on_cleanup
  # A command that failed under set -e explains itself as much as fail does.
  [ "$status" = 0 ] || [ -n "$failure_kept" ] || keep_failure "exit status $status"
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  [ -n "${KEEP_WINE_WORK:-}" ] || rm -rf "$work"
}

# Keeps what explains a failure in $failure_dir and says where it is.
keep_failure() {
  failure_kept=1
  mkdir -p "$failure_dir"
  echo "$*" >"$failure_dir/reason.txt"
  if [ -n "$display" ]; then
    timeout 60 import -display "$display" -window root "$failure_dir/screen.png" 2>/dev/null || true
    [ -n "${app:-}" ] && [ -e "$app/wintext.exe" ] &&
      (cd "$app" && timeout 60 "$wine" wintext.exe windows >"$failure_dir/windows.txt" 2>&1)
    [ -s "$failure_dir/windows.txt" ] || echo "(no window)" >"$failure_dir/windows.txt"
  fi
  cp "$work/xvfb.log" "$work/xvfb-client.err" "$failure_dir/" 2>/dev/null || true
  cp "$work"/apps/* "$failure_dir/" 2>/dev/null || true
  local last
  last=$(ls -t "$work"/apps/*.err 2>/dev/null | head -1)
  if [ -n "$last" ]; then
    echo "  last lines of the Wine log of the latest program ($(basename "$last")):"
    tail -15 "$last" | tr -d '\r' | sed 's/^/  | /'
  fi
  echo "  artifacts of this failure: $failure_dir"
}

fail() {
  echo "FAIL: $*"
  [ -n "$failure_kept" ] || keep_failure "$*"
  exit 1
}

# Xvfb picks a free display itself and names it once it accepts connections; it is used only
# after a client has reached it. Then a persistent server and Wine's services, started now: a
# service started later would inherit and hold the pipe of whoever started it.
start_display() {
  : >"$work/xvfb.display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/xvfb.display" \
    >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  local number=
  for ((i = 0; i < 240; i++)); do
    number=$(sed -n 's/^\([0-9][0-9]*\)$/\1/p' "$work/xvfb.display")
    [ -n "$number" ] && break
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended before it named its display: $(tail -3 "$work/xvfb.log")"
    sleep 0.25
  done
  [ -n "$number" ] || fail "Xvfb named no display within 60 s"
  display=:$number
  # The last client's complaint and the displays' sockets stay with the failure to explain it.
  for ((i = 0; i < 240; i++)); do
    DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>"$work/xvfb-client.err" && break
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb on $display ended: $(tail -3 "$work/xvfb.log")"
    sleep 0.25
  done
  if ! DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>"$work/xvfb-client.err"; then
    ls -la /tmp/.X11-unix/ >>"$work/xvfb-client.err" 2>&1
    pgrep -a Xvfb >>"$work/xvfb-client.err" 2>&1
    fail "Xvfb on $display (pid $xvfb) accepts no client within 60 s: $(head -3 "$work/xvfb-client.err" | tr '\n' ' ')"
  fi
  export DISPLAY=$display
  wineserver -p
  (cd "$app" && "$wine" wineboot </dev/null >/dev/null 2>&1) || true
  # The programs walk every drive: whatever reaches outside the prefix would reach other runs.
  local opening
  opening=$("$wine_session_dir/seal_prefix.sh" --check "$WINEPREFIX" 2>&1) ||
    fail "the premise fails: the prefix is open to the machine: $opening"
}

# Starts EXE of $app with ARGS in the background: apps/NAME.out and .err get its output (the
# latter with Wine's log), apps/NAME.exit its exit status once it ended.
start_exe() {
  local name=$1 exe=$2
  shift 2
  rm -f "$work/apps/$name".*
  (
    status=0   # a status other than 0 must not end the subshell (set -e) before it is kept
    cd "$app" && WINEDEBUG=$app_winedebug "$wine" "$exe" "$@" \
      >"$work/apps/$name.out" 2>"$work/apps/$name.err" </dev/null || status=$?
    echo "$status" >"$work/apps/$name.exit.part"
    mv "$work/apps/$name.exit.part" "$work/apps/$name.exit"
  ) &
  running_apps+=("$name")
}
start_app() {
  local name=$1
  shift
  start_exe "$name" refontis.exe "$@"
}

app_ended() { [ -e "$work/apps/$1.exit" ]; }
app_status() { cat "$work/apps/$1.exit"; }

# The program a wait watches: the last started whose end was not awaited.
watched_app() {
  [ ${#running_apps[@]} -gt 0 ] && echo "${running_apps[-1]}"
  return 0
}

wait_exit() {
  local name=$1 seconds=${2:-300}
  for ((i = 0; i < seconds * 4; i++)); do
    app_ended "$name" && break
    sleep 0.25
  done
  app_ended "$name" || fail "$name did not end within $seconds s"
  local kept=() other
  for other in "${running_apps[@]}"; do [ "$other" = "$name" ] || kept+=("$other"); done
  running_apps=("${kept[@]}")
}

expect_exit() {
  local name=$1 code=${2:-0}
  [ "$(app_status "$name")" = "$code" ] || fail "$name ended with $(app_status "$name"), not $code"
}

wt() { (cd "$app" && "$wine" wintext.exe "$@" 2>/dev/null); }

# Waits until COMMAND succeeds, at most SECONDS; fails at once, naming STATE, when the watched
# program has ended first.
wait_until() {
  local state=$1 seconds=$2
  shift 2
  local owner
  owner=$(watched_app)
  for ((i = 0; i < seconds * 4; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    if [ -n "$owner" ] && app_ended "$owner"; then
      "$@" >/dev/null 2>&1 && return 0
      fail "$owner ended with $(app_status "$owner") before $state"
    fi
    sleep 0.25
  done
  fail "$state not reached within $seconds s${owner:+ ($owner still running)}"
}

# Waits until the visible window titled TITLE has control ID.
wait_control() {
  wait_until "window '$1' with control $2" "${3:-180}" wt text "$1" "$2"
}

press() {
  local window
  window=$(xdotool search --onlyvisible --name "$1" | head -1)
  [ -n "$window" ] || fail "no window '$1' to press $2 in"
  xdotool windowfocus --sync "$window" key "$2"
}

shot() { import -display "$display" -window root "$artifacts/$1.png"; }
