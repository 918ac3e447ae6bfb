#!/bin/sh
# Builds the Debian package of the program in a Release tree (build-deb) and prints its
# path. Install it with: sudo apt install ./build-deb/tessora_*.deb
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DTESSORA_BUILD_TESTS=OFF \
    -DTESSORA_BUILD_BENCH=OFF
cmake --build build-deb -j"$(nproc)"
(cd build-deb && cpack -G DEB >/dev/null)
ls "$PWD"/build-deb/tessora_*.deb
