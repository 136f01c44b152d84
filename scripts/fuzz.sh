#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them.
#   scripts/fuzz.sh TARGET [SECONDS]   one target, 60 seconds by default
#   scripts/fuzz.sh --all              every target, FUZZ_SECONDS each (10)
# The build folder is build-fuzz (FUZZ_BUILD names another); the corpus of
# a target lives in FOLDER/corpus/TARGET, seeded from fuzz/seeds/TARGET when
# that folder exists.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${FUZZ_BUILD:-build-fuzz}
targets=()
for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
# Only the fuzzers and what they link are built, instrumented.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DZV_FUZZ=ON -DZV_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
cmake --build "$build" --target "${targets[@]}"

# The readers of texts that are large in real use get inputs up to 64 KB
# from the start (libFuzzer would begin below 4 KB and raise its limit only
# slowly); the others keep libFuzzer's defaults.
size_options() {
  case $1 in
    fuzz_commatext | fuzz_bindings | fuzz_formfile | fuzz_formdoc_text | fuzz_formdoc_binary | fuzz_script)
      echo "-max_len=65536 -len_control=0" ;;
  esac
}

run() {
  local target=$1 seconds=$2
  local corpus=$build/corpus/$target
  local -a options=(-max_total_time="$seconds" -print_final_stats=1) sizes vars=()
  read -r -a sizes <<<"$(size_options "$target")"
  options+=("${sizes[@]}")
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$target" ] && cp -n "fuzz/seeds/$target"/* "$corpus"/ 2>/dev/null || true
  echo "== fuzzing $target for ${seconds}s"
  # The form files of the script and session fuzzers: in memory when the machine offers it.
  { [ "$target" = fuzz_script ] || [ "$target" = fuzz_session ]; } && [ -d /dev/shm ] && [ -w /dev/shm ] && vars+=(TMPDIR=/dev/shm)
  env "${vars[@]}" "$build/bin/$target" "${options[@]}" "$corpus" 2>&1 | tail -n 12
  return "${PIPESTATUS[0]}"
}

if [ "${1:-}" = "--all" ]; then
  for t in "${targets[@]}"; do run "$t" "${FUZZ_SECONDS:-10}"; done
else
  run "${1:?usage: fuzz.sh TARGET [SECONDS] | --all}" "${2:-60}"
fi
