#!/usr/bin/env bash
# Under an X server without anyone watching: start Ordilux, wait for its main window and save a
# screenshot of the login screen; then press Enter (the demo password is empty) and save a
# screenshot of the dashboard beside it once the first refresh run is over, then one of a search in each look-up; finally close the
# program.
set -uo pipefail
build=$1
shot=$2
"$build/ordilux" &
pid=$!
for _ in $(seq 1 240); do
  if xwininfo -root -tree 2>/dev/null | grep -q 'Ordilux®2023'; then break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
sleep 3
"$build/tools/ordilux_screenshot" "$shot"
if command -v xdotool >/dev/null; then
  window=$(xdotool search --name 'Ordilux®2023' 2>/dev/null | head -n 1)
  if [ -n "$window" ]; then
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
    xdotool key --window "$window" Return
    sleep 3
    # The first refresh run may still be filling the pages behind the login: its end first.
    "$build/tools/ordilux_screenshot" --after-refresh "${shot%.png}-tableau-de-bord.png"
    # The look-ups, at the places the maximised window gives them on a 1600x900 screen: the tab,
    # then the search box; a search, and for the insured look-up the first row's history.
    lookup() { # tab-y text file [keys after the search]
      xdotool mousemove 18 "$1" click 1
      sleep 1
      xdotool mousemove 186 111 click 1
      xdotool type --delay 40 "$2"
      xdotool key Return
      sleep 4
      [ -n "${4:-}" ] && xdotool key "$4" && sleep 3
      "$build/tools/ordilux_screenshot" "$3"
    }
    lookup 301 'HADJ' "${shot%.png}-assures.png" plus
    lookup 355 'METFORMINE' "${shot%.png}-tracabilite.png"
  fi
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
