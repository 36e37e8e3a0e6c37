#!/usr/bin/env bash
# The real program's quiet deployment on sandbox copies of the demo fonts, as root: an unknown
# switch is refused with 87 and changes nothing; a run without a terminal ends at once with
# 1459; --check finds the fonts (1) before and none (0) after; --quiet revises them (0, the
# log naming each font and its result) while a second copy started meanwhile ends with 1618; a
# font that cannot be replaced makes the run end with 1603, the job's result in the log and
# every font old or revised.
# A POSIX exit status keeps only the low 8 bits of the code (1618 is seen as 82): each run's
# status is checked against that, and its log against the whole code.
# Each run is confined (confined.sh) to a mount namespace where every folder but the system's
# is empty and the sandbox is bound back alone: the program revises whatever it finds on the
# local disks, and it must find only the sandbox's fonts, whatever other runs share the machine.
# The runs speak Japanese (a ja locale) but the check after the revision, which speaks English.
# Usage: quiet_run_test.sh REFONTIS DATA_DIR ARTIFACT_DIR
set -euo pipefail
export LANG=ja_JP.UTF-8
unset LC_ALL LC_MESSAGES
bin=$1 data=$(realpath "$2") artifacts=$3
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
rm -rf "$artifacts/failure" "$artifacts/quiet-stdout.txt" "$artifacts/quiet-all.log"
[ "$(id -u)" = 0 ] || { echo "FAIL: the program must run as root (it refuses without the rights)"; exit 1; }

# On a local disk; inside the confinement the only folder of it the search reaches.
sandbox=$(mktemp -d /var/lib/refontis-quiet.XXXXXX)
confine=$(cd "$(dirname "$0")" && pwd)/confined.sh
first= log_reader=
cleanup() {
  [ -n "$log_reader" ] && kill "$log_reader" 2>/dev/null || true
  [ -n "$first" ] && kill "$first" 2>/dev/null || true
  chattr -i "$sandbox"/fonts/* 2>/dev/null || true
  cp -r "$sandbox/tmp" "$artifacts/quiet-tmp" 2>/dev/null || true
  rm -rf "$sandbox"
}
trap cleanup EXIT
mkdir -p "$sandbox/fonts" "$sandbox/tmp" "$sandbox/bin"
mkdir -m 700 "$sandbox/run"   # root's single-instance locks: /run/refontis/ in the confinement
sh "$confine" "$sandbox" true ||
  { echo "FAIL: the premise fails: the search cannot be confined to the sandbox here (above)"; exit 1; }
cp "$bin" "$sandbox/bin/refontis"
log=$sandbox/tmp/refontis.log
stems=$(cd "$data/fonts/old" && ls *.old.otf | sed 's/\.old\.otf$//')
count=$(echo "$stems" | wc -l)

# A failure keeps the logs and the program's output in ARTIFACT_DIR/failure.
fail() {
  echo "FAIL: $*"
  [ -f "$log" ] && sed 's/^/  | /' "$log" | tail -40
  mkdir -p "$artifacts/failure"
  echo "$*" >"$artifacts/failure/reason.txt"
  cp "$log" "$sandbox/first.log" "$sandbox/first.exit" "$artifacts/quiet-stdout.txt" \
    "$artifacts/failure/" 2>/dev/null || true
  echo "  artifacts of this failure: $artifacts/failure (the program's logs and output)"
  exit 1
}
place_old_fonts() {
  for stem in $stems; do cp "$data/fonts/old/$stem.old.otf" "$sandbox/fonts/$stem.otf"; done
}
# The fonts: "old" (all old), "new" (all revised) or "mixed" (each either, none anything else).
expect_fonts() {
  local stem old new
  for stem in $stems; do
    old=0 new=0
    cmp -s "$data/fonts/old/$stem.old.otf" "$sandbox/fonts/$stem.otf" && old=1
    cmp -s "$data/fonts/new/$stem.new.otf" "$sandbox/fonts/$stem.otf" && new=1
    case $1 in
      old) [ $old = 1 ] || fail "$stem.otf is not the old font ($2)" ;;
      new) [ $new = 1 ] || fail "$stem.otf is not the revised font ($2)" ;;
      mixed) [ $old = 1 ] || [ $new = 1 ] || fail "$stem.otf is neither old nor revised ($2)" ;;
    esac
  done
}
# Runs the program in the confined namespace, without a terminal; its exit code is printed
# (124: it did not end within 300 seconds).
confined() {
  set +e
  sh "$confine" "$sandbox" timeout 300 env TMPDIR="$sandbox/tmp" "$sandbox/bin/refontis" "$@" \
    </dev/null >>"$artifacts/quiet-stdout.txt" 2>&1
  echo $?
  set -e
}
log_has() { grep -qF -- "$1" "$log"; }
# The status the system gives for an exit code.
status() { echo $(($1 % 256)); }
# The log holds exactly the lines the run just wrote: each step starts afresh.
fresh_log() { [ -f "$log" ] && cat "$log" >>"$artifacts/quiet-all.log"; rm -f "$log"; }

place_old_fonts

# --- An unknown switch: 87, one line naming it and what is accepted, nothing searched.
fresh_log
code=$(confined --quiet --bogus)
[ "$code" = 87 ] || fail "an unknown switch ended with $code, not 87"
log_has 'refused: unknown argument "--bogus"; accepted: --quiet' || fail "the refusal does not name the argument and what is accepted"
log_has "found:" && fail "an unknown switch searched"
expect_fonts old "after an unknown switch"
echo "ok   unknown switch: 87, named in the log, nothing searched or changed"

# --- The dialogs' run without a terminal: ends at once with 1459 and says why.
fresh_log
code=$(confined)
[ "$code" = "$(status 1459)" ] || fail "the run without a terminal ended with $code, not 1459"
log_has "no interactive desktop" || fail "the log does not say why the run ended"
log_has "exit code 1459" || fail "the log does not give the exit code"
expect_fonts old "after a run without a terminal"
echo "ok   no terminal: 1459 at once, the reason in the log"

# --- The check before: every sandbox font found, and no other (the confinement holds).
fresh_log
code=$(confined --check)
[ "$code" = 1 ] || fail "--check with old fonts ended with $code, not 1"
found=$(grep -c "found: " "$log" || true)
[ "$found" = "$count" ] || fail "--check found $found fonts, not the sandbox's $count: $(grep 'found: ' "$log" | grep -v "$sandbox/fonts/" | head -3)"
for stem in $stems; do
  log_has "found: $sandbox/fonts/$stem.otf (revision " || fail "--check did not log $stem.otf with its revision"
done
expect_fonts old "after --check"
echo "ok   --check before: 1, the $count sandbox fonts found with their revisions, nothing changed"

# --- The quiet run, held at its log (a FIFO) once it holds the single-instance mark, while a
# second copy is started. The program opens the log for each line: with no reader, the open waits.
fresh_log
fifo=$sandbox/log.fifo
mkfifo "$fifo"
(
  code=$(confined --quiet "--log=$fifo")
  echo "$code" >"$sandbox/first.exit.part" && mv "$sandbox/first.exit.part" "$sandbox/first.exit"
) &
first=$!
# Opened for reading and writing, the FIFO never blocks this shell nor ends in EOF: each line
# read is one the program wrote, and a program that ended is seen at the next second.
: >"$sandbox/first.log"
exec 3<>"$fifo"
# The program and system lines come before the run, which takes the mark first: the line after
# them (the start page answered) proves the mark held, and the search follows it.
lines=0
for ((waited = 0; waited < 300 && lines < 3; )); do
  if IFS= read -r -t 1 -u 3 line; then
    printf '%s\n' "$line" >>"$sandbox/first.log"
    lines=$((lines + 1))
  else
    [ -s "$sandbox/first.exit" ] &&
      fail "the first copy ended with $(cat "$sandbox/first.exit") before its run began (the state awaited)"
    waited=$((waited + 1))
  fi
done
[ "$lines" = 3 ] || fail "the first copy's run did not begin within 300 s (the state awaited), still running"
grep -q '^[^ ]* [^ ]* system: ' "$sandbox/first.log" || fail "the log does not begin as expected: $(cat "$sandbox/first.log")"
# No reader now: the program waits at its next line's open, the mark held. What it wrote since is
# lost with the reader; that can only be finds, as the search walks the whole tree first.
exec 3<&-
flock -n "$sandbox/run/refontis.EXE.lock" true 2>/dev/null &&
  fail "the first copy searches but does not hold the single-instance mark"
code=$(confined --quiet)
[ "$code" = "$(status 1618)" ] || fail "a second copy ended with $code, not 1618"
log_has "another copy of the program is running" || fail "the second copy's log does not say why"
log_has "exit code 1618" || fail "the second copy's log lacks its exit code"
log_has "found:" && fail "the second copy searched"
echo "ok   a second copy while the first runs: 1618 at once"
# One reader for the rest of the run, closed only once it has read what the program wrote
# before it ended (a mark written after it).
exec 3<>"$fifo"
cat <&3 >>"$sandbox/first.log" &
log_reader=$!
for ((i = 0; i < 600 * 4; i++)); do
  [ -s "$sandbox/first.exit" ] && break
  sleep 0.25
done
[ -s "$sandbox/first.exit" ] || fail "the quiet run did not end within 600 s"
first=
end_mark="-- end of the log, written by the test --"
echo "$end_mark" >&3
for ((i = 0; i < 60 * 4; i++)); do
  grep -qxF -- "$end_mark" "$sandbox/first.log" && break
  sleep 0.25
done
kill "$log_reader" 2>/dev/null || true
log_reader=
exec 3<&-
grep -qxF -- "$end_mark" "$sandbox/first.log" || fail "the reader of the FIFO did not get to the end of the log"
[ "$(grep -c " found: $sandbox/fonts/" "$sandbox/first.log")" = "$count" ] ||
  fail "finds were lost when the test closed its first reader: the premise (the search outlasts" \
    "closing a FIFO) does not hold on this machine"
cp "$sandbox/first.log" "$artifacts/quiet-first.log"
code=$(cat "$sandbox/first.exit")
[ "$code" = 0 ] || { cat "$sandbox/first.log"; fail "the quiet run ended with $code, not 0"; }
expect_fonts new "after the quiet run"
for stem in $stems; do
  grep -qF "revised: $sandbox/fonts/$stem.otf" "$sandbox/first.log" || fail "the log does not name $stem.otf as revised"
done
# Linux needs no restart: the closing message says the font cache was refreshed and asks nothing.
grep -qF "message 127: 改訂が正常に終了しました。 /  / フォントのキャッシュを更新しました。" "$sandbox/first.log" ||
  fail "the closing message is not Linux's, numbered, in the log (or not UTF-8)"
grep -qF "answered OK (dialog 131)" "$sandbox/first.log" || fail "the closing message was not acknowledged"
grep -qF "(dialog 134)" "$sandbox/first.log" && fail "a restart was offered"
grep -qF "exit code 0" "$sandbox/first.log" || fail "the log lacks the exit code"
leftover=$(cd "$sandbox/fonts" && ls | grep -v '\.otf$' || true)
[ -z "$leftover" ] || fail "left beside the fonts: $leftover"
leftover=$(cd "$sandbox/tmp" && ls | grep -v -e '^refontis\.log$' -e '\.lock$' || true)
[ -z "$leftover" ] || fail "left in the temporary folder: $leftover"
echo "ok   --quiet: 0, the $count fonts revised byte for byte, each named in the log, no restart"

# --- The check after, under an English locale: nothing left to revise.
fresh_log
code=$(LANG=C.UTF-8 confined --check)
[ "$code" = 0 ] || fail "--check after the revision ended with $code, not 0"
log_has "no installed font needs this revision" || fail "--check after does not say that nothing is left"
log_has "message 107: No font that needs this revision was found." ||
  fail "the message is not in English under an English locale"
expect_fonts new "after the second --check"
echo "ok   --check after: 0"

# --- A font that cannot be replaced (immutable): 1603, the job's result in the log.
fresh_log
place_old_fonts
held=$(echo "$stems" | sed -n 5p)
chattr +i "$sandbox/fonts/$held.otf" || fail "the premise fails: chattr +i is refused here"
code=$(confined --quiet)
chattr -i "$sandbox/fonts/$held.otf"
[ "$code" = "$(status 1603)" ] || fail "a failing job ended with $code, not 1603"
grep -E "failed with result [0-9]+: $sandbox/fonts/$held.otf" "$log" >/dev/null || fail "the log lacks the failing job's result"
grep -E "end: jobs ended with result [1-9][0-9]*" "$log" >/dev/null || fail "the log lacks the run's result code"
grep -E "closing message 1[0-9]{2}: " "$log" >/dev/null || fail "the log lacks the message the dialogs would show"
log_has "exit code 1603" || fail "the log lacks the exit code"
cmp -s "$data/fonts/old/$held.old.otf" "$sandbox/fonts/$held.otf" || fail "the font that failed changed"
expect_fonts mixed "after a failing job"
leftover=$(cd "$sandbox/fonts" && ls | grep -v '\.otf$' || true)
[ -z "$leftover" ] || fail "left beside the fonts after the failure: $leftover"
echo "ok   a job that fails: 1603, its result and message in the log, every font old or revised"
fresh_log
echo "PASS: quiet deployment on $count sandbox fonts"
