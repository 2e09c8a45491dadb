#!/usr/bin/env bash
# Two programs in one data folder under Xvfb. The second, started while the
# first runs, says so in a line on stderr and in its message window, ends
# with 1 and changes nothing in the folder; the first keeps running, plays a
# self-play game and learns it into its book. Once the first is killed with
# SIGKILL, a program started at once in the folder opens its main window.
# Usage: two-programs-xvfb.sh <kelvaris> <built data folder>; exit 77 = skipped.
set -euo pipefail
kit=$(dirname "$(realpath "$0")")/xvfb-kit.sh
source "$kit"
xvfb_folder "$1" "$2" xdotool python3

# English (the menu keys below), Morvik at the quickest level (its book is
# Morvik_Quick), analyse mode and animation off, small tables.
sql "UPDATE USER_OPTIONS SET LANGUAGE_ID = 1, ENGINE_ID = 2, SEARCH_ID = 1, START_AS_BLACK = 0, ANALYSE_MODE = 0,
     ANIMATION = 0, HASH_ID = 1, FORM_LEFT = 0, FORM_TOP = 0, FORM_WIDTH = 0, FORM_HEIGHT = 0,
     FORM_MAXIMIZED = 0, GAME_INFO_SHOWN = 1" >/dev/null

cat >"$work/session.sh" <<'INNER'
set -euo pipefail
source "$3"
program=$2
book="$1/books/Morvik_Quick/Morvik_Quick.boo"

# folder_state: every file of the folder but the logs, with its size and hash.
folder_state() {
  (cd "$folder" && find . -path ./xvfb.log -prune -o -name '*.log' -prune -o -type f -print0 | sort -z |
     xargs -0 sha1sum)
}

# message_of <pid>: the id of a visible message window of that program
# (its caption, wider than the splash, lower than the main window), or nothing.
message_of() {
  local id size
  for id in $(xdotool search --onlyvisible --pid "$1" --name '^Kelvaris v\. 2\.0$' 2>/dev/null || true); do
    size=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' || true)
    set -- $size
    if [ "${1:-0}" -gt 400 ] && [ "${2:-900}" -lt 400 ]; then echo "$id"; return; fi
  done
}

# answer <window>: Return to it, and it must close within 10 s.
answer() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key --clearmodifiers Return
  for _ in $(seq 1 40); do
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    xdotool search --onlyvisible --name '^Kelvaris v\. 2\.0$' 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.25
  done
  fail "the message window did not close with Return"
}

start_program "$1" "$program"
first=$pid
find_main_window
first_window=$window
sleep 1
before=$(folder_state)

# The second program in the same folder.
"$program" >"$folder/second.log" 2>&1 &
second=$!
message=""
for _ in $(seq 1 120); do
  message=$(message_of "$second")
  [ -n "$message" ] && break
  kill -0 "$second" 2>/dev/null || break
  sleep 0.25
done
[ -n "$message" ] || fail "the second program showed no message: $(cat "$folder/second.log")"
said=$(grep -m 1 "^kelvaris: " "$folder/second.log" || true)
echo "second program: $said"
case "$said" in
  "kelvaris: Another Kelvaris program is already using the data folder $folder: "*) ;;
  *) fail "the second program's line does not name the folder in use" ;;
esac
answer "$message"
status=0
wait "$second" || status=$?
echo "second program ended with $status"
[ "$status" -eq 1 ] || fail "the second program ended with $status, not 1"
[ "$(folder_state)" = "$before" ] || fail "the second program changed the folder"
kill -0 "$first" 2>/dev/null || fail "the first program ended"

# The first plays a game against itself (Settings > Player mode > Self play),
# answers its result and learns it.
pid=$first
window=$first_window
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key --delay 100 alt+s p s
result=""
for _ in $(seq 1 240); do
  result=$(message_of "$first")
  [ -n "$result" ] && break
  kill -0 "$first" 2>/dev/null || fail "the first program ended during its game"
  sleep 0.25
done
[ -n "$result" ] || fail "no result of the self-play game within 60 s"
answer "$result"
for _ in $(seq 1 240); do
  [ -s "$book" ] && break
  sleep 0.25
done
[ -s "$book" ] || fail "the first program's game was not learned into its book within 60 s"
sleep 1
quit_by_game_menu
bytes=$(stat -c %s "$book")
echo "book after the first program's game: $bytes bytes"
[ "$bytes" -gt 4 ] || fail "the book is empty"

# A program killed outright leaves the folder free at once.
start_program "$1" "$program"
find_main_window
killed=$pid
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
start_program "$1" "$program"
# Its windows go with its connection to the server, a little after the
# process; the next program may be given their ids again.
for _ in $(seq 1 40); do
  [ -n "$(xdotool search --pid "$killed" 2>/dev/null || true)" ] || break
  sleep 0.25
done
find_main_window
[ -z "$(message_of "$pid")" ] || fail "the program after the killed one showed a message"
quit_by_game_menu
[ "$(stat -c %s "$book")" -eq "$bytes" ] || fail "the book changed without a game"
echo "a start right after a kill -9 opened its main window"
INNER

xvfb_session bash "$work/session.sh" "$work" "$program" "$kit"
echo "PASS"
