#!/usr/bin/env bash
# The real program under Xvfb on a settings row with two cells it cannot
# use (USE_BOOK 7, a HASH_ID that names no row): it starts, shows one
# message per cell in turn once the main window is up, each answered with
# Return, and stores the values it ships with; the next start shows none.
# Usage: settings-xvfb.sh <kelvaris> <built data folder>; exit 77 = skipped.
set -euo pipefail
kit=$(dirname "$(realpath "$0")")/xvfb-kit.sh
source "$kit"
xvfb_folder "$1" "$2" xdotool python3

sql "UPDATE USER_OPTIONS SET LANGUAGE_ID = 1, USE_BOOK = 7, HASH_ID = 99, ANALYSE_MODE = 0, FORM_LEFT = 0,
     FORM_TOP = 0, FORM_WIDTH = 0, FORM_HEIGHT = 0, FORM_MAXIMIZED = 0" >/dev/null

cat >"$work/session.sh" <<'INNER'
set -euo pipefail
source "$3"

# message_window: the id of a visible message window (the program's
# caption, wider than the splash, lower than the main window), or nothing.
message_window() {
  local id size
  for id in $(xdotool search --onlyvisible --name '^Kelvaris v\. 2\.0$' 2>/dev/null || true); do
    size=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' || true)
    set -- $size
    if [ "${1:-0}" -gt 400 ] && [ "${2:-900}" -lt 400 ]; then echo "$id"; return; fi
  done
}

# answer_messages: answers each message window with Return until none has
# shown for 4 s; sets answered to their number.
answer_messages() {
  answered=0
  local quiet=0 id
  while [ "$quiet" -lt 16 ]; do
    id=$(message_window)
    if [ -z "$id" ]; then
      quiet=$((quiet + 1))
      sleep 0.25
      continue
    fi
    quiet=0
    answered=$((answered + 1))
    [ "$answered" -le 5 ] || fail "more messages than cells"
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    for _ in $(seq 1 40); do
      [ "$(message_window)" = "$id" ] || break
      sleep 0.25
    done
    [ "$(message_window)" != "$id" ] || fail "the message window did not close with Return"
  done
}

# A main window: the tallest visible window of the program.
main_window() {
  for _ in $(seq 1 120); do
    for id in $(xdotool search --onlyvisible --name '^Kelvaris v\. 2\.0$' 2>/dev/null || true); do
      if xdotool getwindowgeometry "$id" 2>/dev/null | grep -q 'Geometry: [0-9]*x[4-9][0-9][0-9]'; then window=$id; return; fi
    done
    kill -0 "$pid" 2>/dev/null || fail "the program ended early"
    sleep 0.25
  done
  fail "no main window within 30 s"
}

start_program "$1" "$2"
main_window
answer_messages
echo "first start: $answered messages"
[ "$answered" -eq 2 ] || fail "expected one message for each of the two cells"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
quit_by_game_menu

start_program "$1" "$2"
main_window
answer_messages
echo "second start: $answered messages"
[ "$answered" -eq 0 ] || fail "the second start said something"
quit_by_game_menu
INNER

xvfb_session bash "$work/session.sh" "$work" "$program" "$kit"

row=$(sql "SELECT USE_BOOK, HASH_ID FROM USER_OPTIONS")
echo "settings row: USE_BOOK, HASH_ID = $row"
[ "$row" = "1,6" ] || { echo "FAIL: expected the shipped 1,6"; exit 1; }
echo "PASS"
