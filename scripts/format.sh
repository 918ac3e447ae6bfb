#!/bin/sh
# Applies .clang-format to every C++ file of the repository.
cd "$(dirname "$0")/.." || exit 2
git ls-files -co --exclude-standard -- '*.cpp' '*.h' | xargs -r clang-format -i
