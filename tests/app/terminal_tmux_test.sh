#!/usr/bin/env bash
# The real terminal program under tmux: start page, search, list, 実行, progress, end dialog;
# the demo fonts in a sandbox folder are revised afterwards; a second copy started meanwhile
# ends at once; Linux needs no restart, and the closing message says so. A second run, under an
# English locale, shows the English start page and is ended by Ctrl-C.
# Usage: terminal_tmux_test.sh REFONTIS DATA_DIR ARTIFACT_DIR
set -euo pipefail
bin=$1 data=$2 artifacts=$3
mkdir -p "$artifacts"
sandbox=$(mktemp -d /var/tmp/refontis-tmux.XXXXXX)  # on the root file system: the search reaches it
socket=refontis-test-$$
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  [ -n "${KEEP_SANDBOX:-}" ] || rm -rf "$sandbox"
}
trap cleanup EXIT
mkdir -p "$sandbox/fonts" "$sandbox/tmp"
# Root's single-instance locks lie in /run/refontis/: each copy sees the sandbox's own folder
# there, so that no other run on this machine is taken for a second copy.
mkdir -m 700 "$sandbox/run"
mkdir -p /run/refontis
cat >"$sandbox/refontis" <<EOF
#!/bin/sh
exec unshare --mount --propagation private sh -c 'mount --bind "\$0" /run/refontis && exec "\$@"' "$sandbox/run" "$bin"
EOF
chmod +x "$sandbox/refontis"
bin=$sandbox/refontis
for font in "$data"/fonts/old/*.old.otf; do
  cp "$font" "$sandbox/fonts/$(basename "$font" .old.otf).otf"
done

fail() {
  echo "FAIL: $*"
  tmux -L "$socket" capture-pane -p -t run 2>/dev/null | sed 's/^/  | /' || true
  exit 1
}
# Waits until the screen shows TEXT; saves the screen as ARTIFACT.txt.
wait_for() {
  local text=$1 name=$2 seconds=${3:-60}
  for ((i = 0; i < seconds * 5; i++)); do
    if tmux -L "$socket" capture-pane -p -t run 2>/dev/null | grep -qF "$text"; then
      tmux -L "$socket" capture-pane -p -t run >"$artifacts/$name.txt"
      return 0
    fi
    sleep 0.2
  done
  fail "'$text' did not appear ($name)"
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
for ((i = 0; i < 50; i++)); do [ -s "$sandbox/second" ] && break; sleep 0.1; done
[ -s "$sandbox/second" ] || fail "a second copy did not end at once"
[ ! -s "$sandbox/second.out" ] || fail "a second copy printed something: $(cat "$sandbox/second.out")"

tmux -L "$socket" send-keys -t run Enter                       # 実行
wait_for "フォントを改訂中" progress 60
wait_for "改訂が正常に終了しました" success 300
# Linux needs no restart: the closing message says so in its words and offers none.
grep -qF "フォントのキャッシュを更新しました" "$artifacts/success.txt" || fail "the closing message is not Linux's"
grep -qF "再起動" "$artifacts/success.txt" && fail "the closing message offers a restart"
tmux -L "$socket" send-keys -t run Enter                       # はい
for ((i = 0; i < 100; i++)); do [ -s "$sandbox/exit" ] && break; sleep 0.1; done
[ "$(cat "$sandbox/exit" 2>/dev/null)" = 0 ] || fail "the program did not end with 0"

for font in "$data"/fonts/new/*.new.otf; do
  stem=$(basename "$font" .new.otf)
  cmp -s "$font" "$sandbox/fonts/$stem.otf" || fail "$stem.otf was not revised"
done
leftover=$(find "$sandbox/tmp" -type f ! -name '*.lock')
[ -z "$leftover" ] || fail "temporary files were left: $leftover"

# Ended by a signal at the start page: the terminal is given back and the temporary
# configuration file goes too.
tmux -L "$socket" kill-session -t run
rm -f "$sandbox/exit"
tmux -u -L "$socket" new-session -d -s run -x 140 -y 50 \
  "env LANG=C.UTF-8 $bin; echo \$? >$sandbox/exit; sleep 600"
wait_for "Updates the 22 Refontis Demo fonts (OpenType)" start-again
for text in "Next" "Stop" "- Demo Sans  Regular / Bold" "Enter: choose"; do
  grep -qF -- "$text" "$artifacts/start-again.txt" || fail "the English start page lacks '$text'"
done
[ -n "$(find "$sandbox/tmp" -name '*.ini')" ] || fail "no temporary configuration while running"
tmux -L "$socket" send-keys -t run C-c
for ((i = 0; i < 50; i++)); do [ -s "$sandbox/exit" ] && break; sleep 0.1; done
[ "$(cat "$sandbox/exit" 2>/dev/null)" = 130 ] || fail "Ctrl-C did not end the program with 130"
[ -z "$(find "$sandbox/tmp" -name '*.ini')" ] || fail "Ctrl-C left the temporary configuration"
tmux -L "$socket" capture-pane -p -t run | grep -qF "Refontis Demo fonts" && fail "the screen was not given back"
echo "PASS: $(ls "$data"/fonts/old/*.old.otf | wc -l) sandbox fonts revised through the terminal program; Ctrl-C cleans up"
