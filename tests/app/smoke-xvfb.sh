#!/usr/bin/env bash
# The real program under Xvfb: started in a copy of the data folder, the
# language switched to Greek through the Settings menu with real key
# events, the window closed through the Game menu with a mouse click, and
# the settings row checked for the language and the window bounds.
# Usage: smoke-xvfb.sh <kelvaris> <built data folder>; exit 77 = skipped.
set -euo pipefail
kit=$(dirname "$(realpath "$0")")/xvfb-kit.sh
source "$kit"
xvfb_folder "$1" "$2" xdotool python3

# English, default bounds, small tables.
sql "UPDATE USER_OPTIONS SET LANGUAGE_ID = 1, HASH_ID = 1, FORM_LEFT = 0, FORM_TOP = 0, FORM_WIDTH = 0,
     FORM_HEIGHT = 0, FORM_MAXIMIZED = 0, GAME_INFO_SHOWN = 1" >/dev/null

cat >"$work/session.sh" <<'INNER'
set -euo pipefail
source "$3"
start_program "$1" "$2"
find_main_window
echo "main window $window: $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"
sleep 1

# Settings (Alt+S), down to Language, into it, down to Greek, Return.
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key alt+s
sleep 0.7
for key in Down Down Down Down; do xdotool key "$key"; sleep 0.2; done
xdotool key Right
sleep 0.7
xdotool key Down Down
sleep 0.3
xdotool key Return
sleep 1.5

quit_by_game_menu
INNER

xvfb_session bash "$work/session.sh" "$work" "$program" "$kit"

row=$(sql "SELECT LANGUAGE_ID, FORM_LEFT, FORM_TOP, FORM_WIDTH, FORM_HEIGHT, FORM_MAXIMIZED FROM USER_OPTIONS")
echo "settings row: $row"
[ "$row" = "3,472,108,656,684,0" ] || { echo "FAIL: expected 3,472,108,656,684,0"; exit 1; }
echo "PASS"
