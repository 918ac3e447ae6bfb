#!/bin/sh
# Builds the program in the Release tree (build-release) and starts it. The build runs
# CMAKE_BUILD_PARALLEL_LEVEL jobs at once, moc included (all cores when it is not set).
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
# CMake's automatic moc runs, in each of its build jobs, one moc per core (AUTO) or one
# at a time (1: the one number CMake 3.25 takes): one, when a number of jobs is set, so
# that the build's jobs bound moc too.
moc=${CMAKE_BUILD_PARALLEL_LEVEL:+1}
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTESSORA_BUILD_TESTS=OFF -DTESSORA_BUILD_BENCH=OFF \
      -DCMAKE_AUTOGEN_PARALLEL="${moc:-AUTO}"
cmake --build build-release -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target tessora
exec ./build-release/tessora "$@"
