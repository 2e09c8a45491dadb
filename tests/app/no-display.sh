#!/usr/bin/env bash
# The program started where no display can be opened: none named at all, and
# one named that does not exist. Each time it says so in a line of its own,
# with at most the platform's word on the cause below it, and ends with 2,
# without Qt's abort and its plugin advice. A platform plugin that is not
# there is named as such instead.
# Usage: no-display.sh <kelvaris> <built data folder>
set -uo pipefail
program=$(realpath "$1")
cd "$2"
status=0
run() {
  local what=$1
  shift
  local out code
  out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$program" 2>&1)
  code=$?
  echo "$what: exit $code: $out"
  if [ "$code" -ne 2 ] || [ "$(head -n 1 <<<"$out" | cut -c 1-21)" != "kelvaris: no display " ] ||
     grep -qi 'reinstall\|platform plugin' <<<"$out" || grep -qv '^kelvaris: \|^  ' <<<"$out"; then
    echo "FAIL: $what: expected a line of ours first, exit 2 and no plugin advice"
    status=1
  fi
}
run "no display named" -u DISPLAY
run "a display that does not exist" DISPLAY=:199
run "the X platform asked for, no display" -u DISPLAY QT_QPA_PLATFORM=xcb

# A platform that is not there, whatever display there is: the plugin is
# named, with the ones Qt has, not the display.
for display in ":199" ""; do
  out=$(env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=bogus "$program" 2>&1)
  code=$?
  echo "no platform bogus, DISPLAY=$display: exit $code: $out"
  if [ "$code" -ne 2 ] || [ "$(wc -l <<<"$out")" -ne 1 ] ||
     ! grep -q '^kelvaris: the platform plugin "bogus" is not available (QT_QPA_PLATFORM=bogus); the available ones are: .*offscreen' <<<"$out" ||
     grep -qi 'no display\|reinstall' <<<"$out"; then
    echo "FAIL: expected one line that names the missing plugin and the available ones, and exit 2"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo PASS
exit "$status"
