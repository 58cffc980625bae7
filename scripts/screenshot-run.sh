#!/usr/bin/env bash
# Under an X server without anyone watching: start Ordilux, wait for its main window, save a
# screenshot of the screen, then close the program.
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
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
