#!/usr/bin/env bash
# The real program under Xvfb, typed at as fast as a person can: analyse
# mode on and the computer observing, twenty rounds of a game-kind shortcut
# followed at once by the menu keys of a player mode (5 ms apart, so that
# they arrive while the new kind's evaluation loads). The program must be
# alive after every round, hold the last kind chosen, and quit with 0.
# Usage: storm-xvfb.sh <kelvaris> <built data folder>; exit 77 = skipped.
set -euo pipefail
program=$(realpath "$1")
data=$(realpath "$2")

for tool in xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

# The other application tests run offscreen; this one needs the X server.
unset QT_QPA_PLATFORM

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$data"/Kelvaris.qdb "$data"/Languages.qdb "$data"/Skins.qdb "$work"/
chmod u+w "$work"/*.qdb
for folder in Morvik Talsen Bot10x10 Bot8x8Oct; do ln -s "$data/$folder" "$work/$folder"; done
mkdir "$work/books"
printf 'leak:libdbus-1.so\nleak:libfontconfig.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

sql() { python3 -c 'import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
rows = c.execute(sys.argv[2]).fetchall()
c.commit()
print("\n".join(",".join(str(v) for v in r) for r in rows))' "$work/Kelvaris.qdb" "$1"; }

# English (the menu keys below), Morvik, the quickest level, the computer
# observing, analyse mode on, small tables, animation off.
sql "UPDATE USER_OPTIONS SET LANGUAGE_ID = 1, ENGINE_ID = 2, SEARCH_ID = 1, START_AS_BLACK = 2, ANALYSE_MODE = 1,
     ANIMATION = 0, HASH_ID = 1, FORM_LEFT = 0, FORM_TOP = 0, FORM_WIDTH = 0, FORM_HEIGHT = 0,
     FORM_MAXIMIZED = 0, GAME_INFO_SHOWN = 1" >/dev/null

cat >"$work/session.sh" <<'INNER'
set -euo pipefail
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
folder=$1
cd "$folder"
"$2" >"$folder/program.log" 2>&1 &
pid=$!
fail() { echo "FAIL: $*"; cat "$folder/program.log" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; exit 1; }

window=""
for _ in $(seq 1 120); do
  for id in $(xdotool search --onlyvisible --name '^Kelvaris v\. 2\.0$' 2>/dev/null || true); do
    width=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p' || true)
    if [ "${width:-0}" -gt 400 ]; then window=$id; fi
  done
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended early"
  sleep 0.25
done
[ -n "$window" ] || fail "no main window within 30 s"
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

# Game menu by a click at its place on the menu bar, below the caption bar, then Quit.
xdotool mousemove --window "$window" 20 44 click 1
sleep 0.7
xdotool key Down Down Return
for _ in $(seq 1 120); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
if kill -0 "$pid" 2>/dev/null; then fail "the window did not close within 30 s"; fi
wait "$pid" || { status=$?; fail "the program exited with $status"; }
INNER

xvfb-run -a -e "$work/xvfb.log" -s "-screen 0 1600x900x24" bash "$work/session.sh" "$work" "$program" || {
  status=$?
  echo "FAIL: the session under Xvfb ended with $status"
  cat "$work/xvfb.log" 2>/dev/null || true
  exit 1
}

# The last round chose the octagon (ENGINE_ID 4).
row=$(sql "SELECT ENGINE_ID FROM USER_OPTIONS")
echo "settings row: ENGINE_ID $row"
[ "$row" = "4" ] || { echo "FAIL: expected ENGINE_ID 4"; exit 1; }
echo "PASS"
