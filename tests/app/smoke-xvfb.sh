#!/usr/bin/env bash
# The real program under Xvfb: started in a copy of the data folder, the
# language switched to Greek through the Settings menu with real key
# events, the window closed through the Game menu with a mouse click, and
# the settings row checked for the language and the window bounds.
# Usage: smoke-xvfb.sh <kelvaris> <built data folder>; exit 77 = skipped.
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
# Under LeakSanitizer: what the desktop libraries keep at exit is theirs.
printf 'leak:libdbus-1.so\nleak:libfontconfig.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

sql() { python3 -c 'import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
rows = c.execute(sys.argv[2]).fetchall()
c.commit()
print("\n".join(",".join(str(v) for v in r) for r in rows))' "$work/Kelvaris.qdb" "$1"; }

# English, default bounds, small tables.
sql "UPDATE USER_OPTIONS SET LANGUAGE_ID = 1, HASH_ID = 1, FORM_LEFT = 0, FORM_TOP = 0, FORM_WIDTH = 0,
     FORM_HEIGHT = 0, FORM_MAXIMIZED = 0, GAME_INFO_SHOWN = 1" >/dev/null

cat >"$work/session.sh" <<'INNER'
set -euo pipefail
# The program on the X server xvfb-run started, whatever platform the tests
# around it chose (they run offscreen).
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
folder=$1
cd "$folder"
"$2" >"$folder/program.log" 2>&1 &
pid=$!
fail() { echo "FAIL: $*"; cat "$folder/program.log" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; exit 1; }

# The main window: the visible "Kelvaris v. 2.0" window wider than the splash.
window=""
for _ in $(seq 1 120); do
  for id in $(xdotool search --onlyvisible --name '^Kelvaris v\. 2\.0$' 2>/dev/null || true); do
    # The splash may be gone between the search and this question.
    width=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p' || true)
    if [ "${width:-0}" -gt 400 ]; then window=$id; fi
  done
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended early"
  sleep 0.25
done
[ -n "$window" ] || fail "no main window within 30 s"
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

# Game menu by a click at its place on the menu bar, below the skinned
# caption bar (5 + 26 pixels in the default skin), then Quit.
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

row=$(sql "SELECT LANGUAGE_ID, FORM_LEFT, FORM_TOP, FORM_WIDTH, FORM_HEIGHT, FORM_MAXIMIZED FROM USER_OPTIONS")
echo "settings row: $row"
[ "$row" = "3,472,108,656,684,0" ] || { echo "FAIL: expected 3,472,108,656,684,0"; exit 1; }
echo "PASS"
