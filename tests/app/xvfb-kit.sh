# What the Xvfb tests of the real program share (sourced, under set -eu).
# Outside the X server: the working copy of the built data folder, the
# settings row's SQL and the run under xvfb-run. Inside it (the session
# scripts source this file again): the program started, its main window
# found, and its end through the Game menu.

# xvfb_folder <kelvaris> <built data folder> <tool>...: exit 77 (skipped)
# unless every tool is there; sets program, data and work, a copy of the
# data folder removed at exit, and the leak suppressions for the desktop.
xvfb_folder() {
  program=$(realpath "$1")
  data=$(realpath "$2")
  shift 2
  local tool
  for tool in xvfb-run "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  # The other application tests run offscreen; these need the X server.
  unset QT_QPA_PLATFORM
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$data"/Kelvaris.qdb "$data"/Languages.qdb "$data"/Skins.qdb "$work"/
  chmod u+w "$work"/*.qdb
  local folder
  for folder in Morvik Talsen Bot10x10 Bot8x8Oct; do ln -s "$data/$folder" "$work/$folder"; done
  mkdir "$work/books"
  # Under LeakSanitizer: what the desktop libraries keep at exit is theirs.
  printf 'leak:libdbus-1.so\nleak:libfontconfig.so\n' >"$work/lsan.supp"
  export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

# sql <statement>: runs it on the copy's settings database, prints the rows.
sql() { python3 -c 'import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
rows = c.execute(sys.argv[2]).fetchall()
c.commit()
print("\n".join(",".join(str(v) for v in r) for r in rows))' "$work/Kelvaris.qdb" "$1"; }

# xvfb_session <command>...: runs it on a 1600 x 900 Xvfb, the first free
# server number from KELVARIS_XVFB_SERVER (99 without it); fails with the
# server's log when it fails. The server does not reset when its last client
# goes: a program started again at once found it closed meanwhile.
xvfb_session() {
  xvfb-run -a -n "${KELVARIS_XVFB_SERVER:-99}" -e "$work/xvfb.log" -s "-screen 0 1600x900x24 -noreset" "$@" || {
    local status=$?
    echo "FAIL: the session under Xvfb ended with $status"
    cat "$work/xvfb.log" 2>/dev/null || true
    exit 1
  }
}

# --- inside the session ---------------------------------------------------------

# start_program <folder> <kelvaris>: the program on the X server xvfb-run
# started, whatever platform the tests around it chose, in the folder; sets
# folder and pid.
start_program() {
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
  folder=$1
  cd "$folder"
  "$2" >"$folder/program.log" 2>&1 &
  pid=$!
}

fail() { echo "FAIL: $*"; cat "$folder/program.log" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; exit 1; }

# find_main_window: sets window to the visible "Kelvaris v. 2.0" window
# wider than the splash and the message window (464 in the first skin), within 30 s.
find_main_window() {
  window=""
  local id width
  for _ in $(seq 1 120); do
    for id in $(xdotool search --onlyvisible --name '^Kelvaris v\. 2\.0$' 2>/dev/null || true); do
      # The splash may be gone between the search and this question.
      width=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p' || true)
      if [ "${width:-0}" -gt 520 ]; then window=$id; fi
    done
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended early"
    sleep 0.25
  done
  [ -n "$window" ] || fail "no main window within 30 s"
}

# quit_by_game_menu: Game menu by a click at its place on the menu bar,
# below the skinned caption bar (5 + 26 pixels in the default skin), then
# Quit; the program must end within 30 s with 0.
quit_by_game_menu() {
  xdotool mousemove --window "$window" 20 44 click 1
  sleep 0.7
  xdotool key Down Down Return
  for _ in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  if kill -0 "$pid" 2>/dev/null; then fail "the window did not close within 30 s"; fi
  wait "$pid" || { local status=$?; fail "the program exited with $status"; }
}
