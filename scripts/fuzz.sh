#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds.
# Usage: scripts/fuzz.sh [seconds per target]
# New inputs collect in build-fuzz/corpus/<target>; the seeds in fuzz/seeds are
# only read. A crash leaves its input in build-fuzz/artifacts and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
bash scripts/install-deps.sh
source scripts/compiler-cache.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DDIVERE_FUZZ=ON -DDIVERE_GUI=OFF \
  -DDIVERE_TESTS=OFF -DDIVERE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
targets=(fuzz_task_file fuzz_program_text fuzz_test_cases)
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"
mkdir -p build-fuzz/artifacts
status=0
for name in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$name
  seeds=fuzz/seeds/${name#fuzz_}
  mkdir -p "$corpus"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  log=build-fuzz/$name.log
  echo "fuzzing $name for ${seconds}s"
  if build-fuzz/fuzz/"$name" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=1024 \
      -artifact_prefix="build-fuzz/artifacts/$name-" "${dirs[@]}" >"$log" 2>&1; then
    grep -E "DONE|^Done" "$log" | tail -n 2
  else
    echo "$name failed:"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
