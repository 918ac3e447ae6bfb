#!/bin/sh
# Builds the program with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test through CTest. The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs at once (moc
# included), the tests CTEST_PARALLEL_LEVEL (both: all cores when not set; the tests
# follow the build's number when only that is set).
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
# CMake's automatic moc runs, in each of its build jobs, one moc per core (AUTO) or one
# at a time (1: the one number CMake 3.25 takes): one, when a number of jobs is set, so
# that the build's jobs bound moc too.
moc=${CMAKE_BUILD_PARALLEL_LEVEL:+1}
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTESSORA_SANITIZE=ON -DTESSORA_WERROR=ON -DTESSORA_BUILD_BENCH=OFF \
      -DCMAKE_AUTOGEN_PARALLEL="${moc:-AUTO}"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --build build-test -j"$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-test --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$jobs}"
