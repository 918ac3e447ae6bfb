#!/bin/sh
# Builds the program with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test through CTest. The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs at once, the
# tests CTEST_PARALLEL_LEVEL (both: all cores when not set; the tests follow the build's
# number when only that is set).
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTESSORA_SANITIZE=ON -DTESSORA_WERROR=ON -DTESSORA_BUILD_BENCH=OFF
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --build build-test -j"$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-test --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$jobs}"
