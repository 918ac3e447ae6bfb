#!/bin/sh
# Builds the program and starts it.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTESSORA_BUILD_TESTS=OFF -DTESSORA_BUILD_BENCH=OFF
cmake --build build-release -j"$(nproc)" --target tessora
exec ./build-release/tessora "$@"
