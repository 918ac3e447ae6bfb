#!/bin/sh
# Builds the import's fuzz targets with clang's libFuzzer (a build of their own in
# build-fuzz) and runs each for the given number of seconds (default 60), starting
# from the saved corpus in tests/fuzz/corpus/<target>. New inputs go to
# build-fuzz/corpus/<target>; crashes to build-fuzz/findings/<target>.
#   sh scripts/fuzz.sh [seconds] [target...]     targets: spreadsheetzip xls wordtable jet programdb csv
set -e
cd "$(dirname "$0")/.."
# clang with the libFuzzer runtime (Debian 12 keeps the runtime in a package of its own).
sh scripts/deps.sh clang libclang-rt-14-dev
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-"spreadsheetzip xls wordtable jet programdb csv"}
cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"${FUZZ_JOBS:-2}" >/dev/null
for t in $targets; do
    mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
    echo "== fuzz_$t for ${seconds}s"
    ./build-fuzz/fuzz_$t -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
        -max_len=262144 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t/" \
        "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" 2>&1 |
        grep -E "^(stat::|==|SUMMARY|.*(crash|timeout|leak|oom)-)" || true
done
