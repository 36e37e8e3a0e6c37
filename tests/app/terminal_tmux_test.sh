#!/usr/bin/env bash
# The real terminal program under tmux: start page, search, list, 実行, progress, end dialog;
# the demo fonts in a sandbox folder are revised afterwards; a second copy started meanwhile
# ends at once; Linux needs no restart, and the closing message says so. A second run, under an
# English locale, shows the English start page and is ended by Ctrl-C.
# Usage: terminal_tmux_test.sh REFONTIS DATA_DIR ARTIFACT_DIR
set -euo pipefail
bin=$1 data=$2 artifacts=$3
mkdir -p "$artifacts"
rm -rf "$artifacts/failure"
# The program walks every local disk and revises what it finds: it runs where the folders other
# people's and tests' copies of fonts may lie in (/tmp, /var/tmp, /work, /home, ...) are empty, and
# finds only the sandbox's, which is on the root file system outside them.
unshare --mount --propagation private sh -c 'mount -t tmpfs refontis-test-empty /mnt' ||
  { echo "FAIL: the premise fails: no mount namespace can be made here to confine the search"; exit 1; }
sandbox=$(mktemp -d /var/lib/refontis-tmux.XXXXXX)
socket=refontis-test-$$ first_socket=
cleanup() {
  local status=$?
  # A command that failed under set -e explains itself as much as fail does.
  [ "$status" = 0 ] || [ -d "$artifacts/failure" ] || keep_failure "exit status $status"
  tmux -L "$socket" kill-server 2>/dev/null || true
  [ -n "$first_socket" ] && tmux -L "$first_socket" kill-server 2>/dev/null || true
  [ -n "${KEEP_SANDBOX:-}" ] || rm -rf "$sandbox"
}
trap cleanup EXIT
mkdir -p "$sandbox/fonts" "$sandbox/tmp" "$sandbox/bin"
# Root's single-instance locks lie in /run/refontis/: each copy sees the sandbox's own folder
# there, so that no other run on this machine is taken for a second copy.
mkdir -m 700 "$sandbox/run"
mkdir -p /run/refontis
cp "$bin" "$sandbox/bin/refontis"
cat >"$sandbox/bin/confined" <<SH
#!/bin/sh
mount --bind "$sandbox/run" /run/refontis || exit 1
for d in /tmp /var/tmp /work /home /root /opt /srv /mnt /media /usr/local; do
  [ -d "\$d" ] && mount -t tmpfs refontis-test-empty "\$d"
done
exec "\$@"
SH
chmod +x "$sandbox/bin/confined"
bin="unshare --mount --propagation private $sandbox/bin/confined $sandbox/bin/refontis"
for font in "$data"/fonts/old/*.old.otf; do
  cp "$font" "$sandbox/fonts/$(basename "$font" .old.otf).otf"
done

# A failure keeps the screen, the second copy's output and the temporary folder in
# ARTIFACT_DIR/failure.
keep_failure() {
  mkdir -p "$artifacts/failure"
  echo "$*" >"$artifacts/failure/reason.txt"
  tmux -L "$socket" capture-pane -p -t run >"$artifacts/failure/screen.txt" 2>/dev/null || true
  sed 's/^/  | /' "$artifacts/failure/screen.txt"
  cp "$sandbox"/second* "$sandbox"/exit "$artifacts/failure/" 2>/dev/null || true
  cp -r "$sandbox/tmp" "$artifacts/failure/tmp" 2>/dev/null || true
  echo "  artifacts of this failure: $artifacts/failure (screens, output, temporary folder)"
}
fail() {
  echo "FAIL: $*"
  keep_failure "$*"
  exit 1
}
# Waits until the screen shows TEXT; saves the screen as ARTIFACT.txt. A program that ended
# first fails the wait at once.
wait_for() {
  local text=$1 name=$2 seconds=${3:-180}
  for ((i = 0; i < seconds * 5; i++)); do
    if tmux -L "$socket" capture-pane -p -t run 2>/dev/null | grep -qF "$text"; then
      tmux -L "$socket" capture-pane -p -t run >"$artifacts/$name.txt"
      return 0
    fi
    [ -s "$sandbox/exit" ] && fail "the program ended with $(cat "$sandbox/exit") before showing '$text' ($name)"
    sleep 0.2
  done
  fail "'$text' did not appear within $seconds s ($name), the program still running"
}
# Waits until FILE holds something (a program's exit status), at most SECONDS.
wait_file() {
  for ((i = 0; i < $2 * 10; i++)); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# The first run speaks Japanese (a ja locale of messages), the second English (none).
export TMPDIR=$sandbox/tmp LANG=C.UTF-8
unset LC_ALL LC_MESSAGES
tmux -u -L "$socket" new-session -d -s run -x 140 -y 50 \
  "env LC_MESSAGES=ja_JP.UTF-8 $bin; echo \$? >$sandbox/exit; sleep 600"

wait_for "書体を改訂版に更新します" start
# Every title of the demo's start page is shown whole in its column.
while IFS= read -r title; do
  grep -qF -- "$title" "$artifacts/start.txt" || fail "a start-page title is cut or missing: $title"
done < <(sed -n 's/^title[0-9]*=//p' "$data/maker/updater.ini")
tmux -L "$socket" send-keys -t run Enter                       # 次へ
wait_for "検索した結果" list 300
grep -qF "フォント名" "$artifacts/list.txt" || fail "the list has no column heading"

# A second copy while the first one runs ends at once, showing nothing.
tmux -L "$socket" new-window -d -t run "$bin >$sandbox/second.out 2>&1; echo \$? >$sandbox/second"
wait_file "$sandbox/second" 120 || fail "a second copy did not end within 120 s"
[ ! -s "$sandbox/second.out" ] || fail "a second copy printed something: $(cat "$sandbox/second.out")"

tmux -L "$socket" send-keys -t run Enter                       # 実行
# The progress screen lasts as long as the revision, which must outlast one look at the screen.
screen_now() { tmux -L "$socket" capture-pane -p -t run 2>/dev/null; }
for ((i = 0; i < 300 * 5; i++)); do
  screen_now | grep -qE "フォントを改訂中|改訂が正常に終了しました" && break
  [ -s "$sandbox/exit" ] && fail "the program ended with $(cat "$sandbox/exit") before the progress screen"
  sleep 0.2
done
screen_now >"$artifacts/progress.txt"
grep -qF "フォントを改訂中" "$artifacts/progress.txt" ||
  fail "the progress screen was never seen: its premise, a revision that outlasts one look at the" \
    "screen, does not hold on this machine"
wait_for "改訂が正常に終了しました" success 300
# Linux needs no restart: the closing message says so in its words and offers none.
grep -qF "フォントのキャッシュを更新しました" "$artifacts/success.txt" || fail "the closing message is not Linux's"
grep -qF "再起動" "$artifacts/success.txt" && fail "the closing message offers a restart"
tmux -L "$socket" send-keys -t run Enter                       # はい
wait_file "$sandbox/exit" 120 || true
[ "$(cat "$sandbox/exit" 2>/dev/null)" = 0 ] || fail "the program did not end with 0"

for font in "$data"/fonts/new/*.new.otf; do
  stem=$(basename "$font" .new.otf)
  cmp -s "$font" "$sandbox/fonts/$stem.otf" || fail "$stem.otf was not revised"
done
leftover=$(find "$sandbox/tmp" -type f ! -name '*.lock')
[ -z "$leftover" ] || fail "temporary files were left: $leftover"

# Ended by a signal at the start page: the terminal is given back and the temporary
# configuration file goes too.
# The next run on a server of its own: a session made on the server that is ending with the
# last one may find it gone ("server exited unexpectedly").
tmux -L "$socket" kill-server
first_socket=$socket socket=refontis-test-$$-again
rm -f "$sandbox/exit"
tmux -u -L "$socket" new-session -d -s run -x 140 -y 50 \
  "env LANG=C.UTF-8 $bin; echo \$? >$sandbox/exit; sleep 600"
# The program's own English lines show for every maker; the maker's English heading and first
# title where its settings give them (the Japanese ones stand in otherwise).
wait_for "This program revises QUILLANE OpenType font products." start-again
expected=("Next" "Stop" "Enter: choose")
settings=$data/maker/updater.ini
for key in heading.en title1.en; do
  value=$(sed -n "s/^$key=//p" "$settings" 2>/dev/null | tr -d '\r')
  # A heading may be longer than its line: its start is enough to know it.
  [ -z "$value" ] || expected+=("${value:0:40}")
done
for text in "${expected[@]}"; do
  grep -qF -- "$text" "$artifacts/start-again.txt" || fail "the English start page lacks '$text'"
done
# The configuration is read in memory: no copy of it lies where another process could change it.
[ -z "$(find "$sandbox/tmp" -name '*.ini')" ] || fail "a copy of the configuration lies in the temporary folder"
tmux -L "$socket" send-keys -t run C-c
wait_file "$sandbox/exit" 120 || true
[ "$(cat "$sandbox/exit" 2>/dev/null)" = 130 ] || fail "Ctrl-C did not end the program with 130"
leftover=$(find "$sandbox/tmp" -type f ! -name '*.lock')
[ -z "$leftover" ] || fail "Ctrl-C left temporary files: $leftover"
tmux -L "$socket" capture-pane -p -t run | grep -qF "This program revises QUILLANE" && fail "the screen was not given back"
echo "PASS: $(ls "$data"/fonts/old/*.old.otf | wc -l) sandbox fonts revised through the terminal program; Ctrl-C leaves nothing behind"
