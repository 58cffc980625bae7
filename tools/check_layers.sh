#!/usr/bin/env bash
# Fails when a source file includes a folder of a higher layer than its own. The folders are the
# layers, ground floor first: core, data, ui, analytics and reports (side by side), pages, lookups
# and the subject folders patients and sales (side by side), summaries, shell, then main.cpp.
# Tests, benchmarks and tools stand beside them and may include any layer. Two folders of one rank
# may not include each other either.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

rank() {
    case $1 in
    core) echo 1 ;;
    data) echo 2 ;;
    ui) echo 3 ;;
    analytics | reports) echo 4 ;;
    pages) echo 5 ;;
    lookups | patients | sales) echo 6 ;;
    summaries) echo 7 ;;
    shell) echo 8 ;;
    *) echo 0 ;;
    esac
}

status=0
while IFS= read -r file; do
    folder=${file%%/*}
    own=$(rank "$folder")
    [ "$own" -eq 0 ] && continue
    while IFS= read -r included; do
        target=${included%%/*}
        theirs=$(rank "$target")
        if [ "$theirs" -gt "$own" ] || { [ "$theirs" -eq "$own" ] && [ "$target" != "$folder" ]; }; then
            echo "$file includes $included: $target/ is not below $folder/" >&2
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find core ui data analytics reports pages lookups patients sales summaries shell -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

if [ "$status" -eq 0 ]; then
    echo "layers: every include points to its own folder or one below"
fi
exit "$status"
