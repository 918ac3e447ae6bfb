#!/bin/sh
# Builds the Debian package of the program in the Release tree that scripts/run.sh uses
# too (build-release; an existing one is reused) and prints its path. The build runs
# CMAKE_BUILD_PARALLEL_LEVEL jobs at once, moc included (all cores when it is not set).
# Install it with: sudo apt install ./build-release/tessora_*.deb
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
# CMake's automatic moc runs, in each of its build jobs, one moc per core (AUTO) or one
# at a time (1: the one number CMake 3.25 takes): one, when a number of jobs is set, so
# that the build's jobs bound moc too.
moc=${CMAKE_BUILD_PARALLEL_LEVEL:+1}
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTESSORA_BUILD_TESTS=OFF -DTESSORA_BUILD_BENCH=OFF \
      -DCMAKE_AUTOGEN_PARALLEL="${moc:-AUTO}"
cmake --build build-release -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# cpack names the package it made ("CPack: - package: PATH generated.").
made=$(cd build-release && cpack -G DEB | sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
[ -n "$made" ] && ls "$made"
