#!/usr/bin/env bash
# Installs what is missing, builds the release (Release, as packagers build it) and the
# sanitizer configurations with warnings as errors and runs the whole test suite in both:
# unit tests and every runner script; the release build is also installed, packaged and
# played from there (tools/package_test.sh); then the browser build and its tests. The
# sanitizer build also plays the monkey (AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer watching); last, the fuzzers read random input for a short while (clang,
# build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
((jobs > 4)) && jobs=4

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMALLDAY_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j"$jobs"
tools/package_test.sh build

# The browser build and its tests in chromium (they compare with build/mallday's pictures).
tools/web.sh test

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMALLDAY_SANITIZE=ON \
  -DMALLDAY_BENCH=OFF -DMALLDAY_WERROR=ON
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

tools/fuzz.sh "${MALLDAY_FUZZ_SECONDS:-20}"
