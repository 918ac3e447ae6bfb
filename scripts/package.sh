#!/bin/sh
# Builds the Debian package of the program in the Release tree that scripts/run.sh uses
# too (build-release; an existing one is reused) and prints its path. The build runs
# CMAKE_BUILD_PARALLEL_LEVEL jobs at once (all cores when it is not set).
# Install it with: sudo apt install ./build-release/tessora_*.deb
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTESSORA_BUILD_TESTS=OFF -DTESSORA_BUILD_BENCH=OFF
cmake --build build-release -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# cpack names the package it made ("CPack: - package: PATH generated.").
made=$(cd build-release && cpack -G DEB | sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
[ -n "$made" ] && ls "$made"
