#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, starts a throw-away PostgreSQL
# server holding a small demo database, runs every test through CTest and stops the server,
# then replays the fuzz harnesses' seed corpora under the sanitizers (scripts/fuzz.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/deps.sh
ORDILUX_BUILD_DIR=${ORDILUX_BUILD_DIR:-$root/build} scripts/build.sh
build=${ORDILUX_BUILD_DIR:-$root/build}

pgdir=$(mktemp -d /tmp/ordilux-test-pg.XXXXXX)
trap 'scripts/pg.sh stop "$pgdir"' EXIT
scripts/pg.sh start "$pgdir"
scripts/load-demo.sh "$pgdir" "${ORDILUX_TEST_SCALE:-0.05}"
# shellcheck disable=SC1091
. "$pgdir/env"

export LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600

# Every fuzz harness once over its seed corpus, under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a clang build of its own (no campaign: seconds once built).
scripts/fuzz.sh replay
