#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each for SECONDS (default 20) from its
# seed corpus. New inputs go to build-fuzz/corpus/NAME, a failing one to
# build-fuzz/crash-NAME-*; the committed corpus is only read. The mutations follow
# MALLDAY_FUZZ_SEED (default 1), so that a run in CI repeats.
#
#   tools/fuzz.sh [SECONDS] [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DMALLDAY_FUZZ=ON -DMALLDAY_WERROR=ON
cmake --build build-fuzz
names=("$@")
if ((${#names[@]} == 0)); then
  for dir in fuzz/corpus/*/; do names+=("$(basename "$dir")"); done
fi
for name in "${names[@]}"; do
  echo "fuzz_$name: ${seconds} s"
  mkdir -p "build-fuzz/corpus/$name"
  build-fuzz/"fuzz_$name" -max_total_time="$seconds" -seed="${MALLDAY_FUZZ_SEED:-1}" \
    -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crash-$name-" "build-fuzz/corpus/$name" "fuzz/corpus/$name" \
    2>"build-fuzz/fuzz_$name.log" || {
    tail -n 60 "build-fuzz/fuzz_$name.log"
    echo "fuzz_$name failed: the input is in build-fuzz/crash-$name-*" >&2
    exit 1
  }
  grep -E "^stat::number_of_executed_units" "build-fuzz/fuzz_$name.log" || true
done
