#!/usr/bin/env bash
# Runs the Windows test programs (built by scripts/windows/build.sh) under Wine, in a fresh Wine
# prefix for an account whose name has an accent and a blank: settings in every encoding, the
# hidden config.ini, files saved under accented names, the version resource, the updater's window
# and end, a file opened by the shell, sounds from memory, and the pure parts (formats, password,
# template preprocessor, day conditions).
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${ORDILUX_WINDOWS_BUILD:-$ROOT/build-windows}"
TESTS="$BUILD/wine-tests"
[ -d "$TESTS" ] || { echo "no $TESTS: run scripts/windows/build.sh first" >&2; exit 1; }
# shellcheck source=wine-env.sh
. "$HERE/wine-env.sh"
trap wine_stop EXIT
wine_prefix tests
# The updater's window test makes a window: an X screen of its own.
wine_display
failed=()
for program in "$TESTS"/test_*.exe; do
  name="$(basename "$program" .exe)"
  echo "== $name"
  if ! (cd "$TESTS" && LANG=fr_FR.UTF-8 wine_run "$program" --gtest_brief=1); then
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Windows tests failed: ${failed[*]}" >&2
  exit 1
fi
echo "every Windows test passed under Wine"
