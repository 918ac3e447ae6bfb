#!/bin/sh
# The build scripts run as many jobs as CMAKE_BUILD_PARALLEL_LEVEL says (a machine
# shared with others sets it), and package.sh makes its package in the Release tree
# that run.sh builds. Each script runs in a copy of scripts/ with stand-ins for cmake,
# ctest, cpack, the package installer and the built programs, which record their
# arguments.
set -u
repo=$(cd "$(dirname "$0")/../.." && pwd -P)
scratch=$(mktemp -d) || exit 2
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/scripts" "$scratch/bin"
for s in run package test bench_report; do cp "$repo/scripts/$s.sh" "$scratch/scripts/"; done
printf '#!/bin/sh\n' >"$scratch/scripts/deps.sh"
log=$scratch/log
stub() {
    printf '#!/bin/sh\n%s\n' "$2" >"$1"
    chmod +x "$1"
}
stub "$scratch/bin/cmake" "echo \"cmake \$*\" >>'$log'"
stub "$scratch/bin/ctest" "echo \"ctest \$*\" >>'$log'"
stub "$scratch/bin/nproc" "echo 7"
stub "$scratch/bin/cpack" "echo \"cpack in \${PWD##*/}\" >>'$log'; : >tessora_1.2.3_amd64.deb
echo 'CPack: - package: '\"\$PWD\"'/tessora_1.2.3_amd64.deb generated.'"
mkdir -p "$scratch/build-release" "$scratch/build-bench"
stub "$scratch/build-release/tessora" "echo \"tessora \$*\" >>'$log'"
# The benchmarks write an empty report where they are told to.
stub "$scratch/build-bench/tessora_bench" 'for a; do case $a in --benchmark_out=*) echo "{\"benchmarks\": []}" >"${a#*=}";; esac; done'
export PATH="$scratch/bin:$PATH"

fail=0
expect() {  # expect SCRIPT LEVEL LINE...: the log of one run holds each line
    script=$1 level=$2
    shift 2
    : >"$log"
    if [ -n "$level" ]; then
        out=$(cd "$scratch" && CMAKE_BUILD_PARALLEL_LEVEL=$level sh "scripts/$script.sh" 2>&1)
    else
        out=$(cd "$scratch" && env -u CMAKE_BUILD_PARALLEL_LEVEL sh "scripts/$script.sh" 2>&1)
    fi
    [ $? -eq 0 ] || { echo "$script.sh failed: $out"; fail=1; }
    for line; do
        grep -qxF -- "$line" "$log" || { echo "$script.sh (level '$level'): no '$line' in:"; cat "$log"; fail=1; }
    done
}
expect run 3 "cmake --build build-release -j3 --target tessora" "tessora "
expect run "" "cmake --build build-release -j7 --target tessora"
expect package 2 "cmake --build build-release -j2" "cpack in build-release"
[ "$out" = "$scratch/build-release/tessora_1.2.3_amd64.deb" ] || { echo "package.sh printed: $out"; fail=1; }
expect test 3 "cmake --build build-test -j3" "ctest --test-dir build-test --output-on-failure -j3"
expect bench_report 4 "cmake --build build-bench -j4 --target tessora_bench"
[ "$fail" -eq 0 ] && echo "build jobs: ok"
exit "$fail"
