#!/usr/bin/env bash
# The real program under Xvfb, typed at as fast as a person can: analyse
# mode on and the computer observing, twenty rounds of a game-kind shortcut
# followed at once by the menu keys of a player mode (5 ms apart, so that
# they arrive while the new kind's evaluation loads). The program must be
# alive after every round, hold the last kind chosen, and quit with 0.
# Usage: storm-xvfb.sh <kelvaris> <built data folder>; exit 77 = skipped.
set -euo pipefail
kit=$(dirname "$(realpath "$0")")/xvfb-kit.sh
source "$kit"
xvfb_folder "$1" "$2" xdotool python3

# English (the menu keys below), Morvik, the quickest level, the computer
# observing, analyse mode on, small tables, animation off.
sql "UPDATE USER_OPTIONS SET LANGUAGE_ID = 1, ENGINE_ID = 2, SEARCH_ID = 1, START_AS_BLACK = 2, ANALYSE_MODE = 1,
     ANIMATION = 0, HASH_ID = 1, FORM_LEFT = 0, FORM_TOP = 0, FORM_WIDTH = 0, FORM_HEIGHT = 0,
     FORM_MAXIMIZED = 0, GAME_INFO_SHOWN = 1" >/dev/null

cat >"$work/session.sh" <<'INNER'
set -euo pipefail
source "$3"
start_program "$1" "$2"
find_main_window
sleep 1
xdotool windowfocus --sync "$window"
sleep 0.3

# Game kinds by shortcut (10x10, Morvik, Talsen, octagon), each followed
# at once by Settings > Player mode > observes, plays black, plays white.
kinds=(ctrl+F10 ctrl+F7 ctrl+F8 ctrl+F11)
modes=(o b w o)
for round in $(seq 0 19); do
  kind=${kinds[$((round % 4))]}
  mode=${modes[$((round % 4))]}
  xdotool key --delay 5 "$kind" alt+s p "$mode"
  sleep 0.4
  xdotool key Escape Escape Escape
  sleep 0.1
  kill -0 "$pid" 2>/dev/null || fail "the program died in round $((round + 1)) ($kind, then $mode)"
done
echo "alive after 20 rounds"
# Under load a kind key can land in a menu still open from the round before,
# which takes it as a person's would; the last kind is then chosen calmly.
sleep 1
xdotool key Escape Escape Escape
sleep 0.5
xdotool key ctrl+F11
sleep 2

quit_by_game_menu
INNER

xvfb_session bash "$work/session.sh" "$work" "$program" "$kit"

# The last kind chosen is the octagon (ENGINE_ID 4).
row=$(sql "SELECT ENGINE_ID FROM USER_OPTIONS")
echo "settings row: ENGINE_ID $row"
[ "$row" = "4" ] || { echo "FAIL: expected ENGINE_ID 4"; exit 1; }
echo "PASS"
