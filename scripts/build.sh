#!/usr/bin/env bash
# Configures and builds Ordilux into build/ (or $ORDILUX_BUILD_DIR), warnings treated as errors.
# Every target by default; $ORDILUX_BUILD_TARGETS (blank-separated) builds only those. The demo
# and the tests configure the tree alike, so that one reuses what the other built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORDILUX_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${ORDILUX_BUILD_TYPE:-RelWithDebInfo} \
  -DORDILUX_WERROR=ON "$@" >/dev/null
targets=()
for target in ${ORDILUX_BUILD_TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
