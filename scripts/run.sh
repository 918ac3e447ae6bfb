#!/bin/sh
# Builds the program in the Release tree (build-release) and starts it. The build runs
# CMAKE_BUILD_PARALLEL_LEVEL jobs at once (all cores when it is not set).
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTESSORA_BUILD_TESTS=OFF -DTESSORA_BUILD_BENCH=OFF
cmake --build build-release -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target tessora
exec ./build-release/tessora "$@"
