#!/usr/bin/env bash
# The fuzz harnesses of tests/fuzz, built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (or $ORDILUX_FUZZ_BUILD_DIR).
#   scripts/fuzz.sh replay             every harness once over its seed corpus (seconds)
#   scripts/fuzz.sh run NAME [SECONDS] a campaign of one harness (default 120 s); inputs it finds
#                                      go to build-fuzz/corpus/NAME, failing ones to build-fuzz/findings
# NAME: filter, formats, preprocessor, resource_text, settings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORDILUX_FUZZ_BUILD_DIR:-$root/build-fuzz}
cmd=${1:?usage: fuzz.sh replay | run NAME [SECONDS]}

command -v clang++ >/dev/null || { echo "clang++ introuvable (paquet clang, scripts/deps.sh)" >&2; exit 1; }
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORDILUX_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target ordilux_fuzz -j "$(nproc)"

case "$cmd" in
replay)
  ctest --test-dir "$build" -L fuzz --output-on-failure -j "$(nproc)"
  ;;
run)
  name=${2:?usage: fuzz.sh run NAME [SECONDS]}
  seconds=${3:-120}
  seeds=("$root/tests/fuzz/corpus/$name")
  case "$name" in preprocessor|resource_text) seeds+=("$root/resources/text") ;; esac
  mkdir -p "$build/corpus/$name" "$build/findings"
  "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$name-" "$build/corpus/$name" "${seeds[@]}"
  ;;
*)
  echo "usage: fuzz.sh replay | run NAME [SECONDS]" >&2
  exit 2
  ;;
esac
