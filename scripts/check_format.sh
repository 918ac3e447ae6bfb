#!/bin/sh
# Every C++ file follows .clang-format; "sh scripts/format.sh" applies it.
cd "$(dirname "$0")/.." || exit 2
if ! command -v clang-format >/dev/null 2>&1; then
    echo "clang-format is not installed"
    exit 1
fi
git ls-files -co --exclude-standard -- '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror
