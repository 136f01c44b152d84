#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them.
#   scripts/fuzz.sh TARGET [SECONDS]   one target, 60 seconds by default
#   scripts/fuzz.sh --all              every target, FUZZ_SECONDS each (10)
# The corpus of a target lives in build-fuzz/corpus/TARGET, seeded from
# fuzz/seeds/TARGET when that folder exists.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DZV_FUZZ=ON -DZV_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo

run() {
  local target=$1 seconds=$2
  local corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$target" ] && cp -n "fuzz/seeds/$target"/* "$corpus"/ 2>/dev/null || true
  echo "== fuzzing $target for ${seconds}s"
  "build-fuzz/bin/$target" -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
  return "${PIPESTATUS[0]}"
}

if [ "${1:-}" = "--all" ]; then
  for f in fuzz/fuzz_*.cpp; do
    t=$(basename "$f" .cpp)
    run "$t" "${FUZZ_SECONDS:-10}"
  done
else
  run "${1:?usage: fuzz.sh TARGET [SECONDS] | --all}" "${2:-60}"
fi
