#!/bin/sh
# The build scripts run as many jobs as CMAKE_BUILD_PARALLEL_LEVEL says (a machine
# shared with others sets it), CMake's automatic moc one moc at a time in each of those
# jobs when it is set, and package.sh makes its package in the Release tree that run.sh builds. Each script
# runs in a copy of scripts/ with stand-ins for cmake, ctest, cpack, the package
# installer and the built programs, which record their arguments; one configuration of
# run.sh is made for real, and the moc setting CMake generated from it is read back.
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
real_cmake=$(command -v cmake)
# With CONFIGURE_FOR_REAL set, "cmake -S . -B DIR ARGS" configures the program's own
# sources into the copy's DIR.
stub "$scratch/bin/cmake" "echo \"cmake \$*\" >>'$log'
if [ -n \"\${CONFIGURE_FOR_REAL:-}\" ] && [ \"\$1 \$2 \$3\" = '-S . -B' ]; then
    dir=\$4; shift 4
    exec '$real_cmake' -S '$repo' -B \"\$PWD/\$dir\" \"\$@\" >'$scratch/configure.log' 2>&1
fi"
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
release="cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTESSORA_BUILD_TESTS=OFF -DTESSORA_BUILD_BENCH=OFF"
export CONFIGURE_FOR_REAL=1
expect run 3 "$release -DCMAKE_AUTOGEN_PARALLEL=1" "cmake --build build-release -j3 --target tessora" "tessora "
unset CONFIGURE_FOR_REAL
# What CMake generated for each target's automatic moc: one moc at a time, so that the
# three jobs of the build bound moc too (left alone, it is one per core in each job).
for info in "$scratch"/build-release/CMakeFiles/*_autogen.dir/AutogenInfo.json; do
    if [ ! -f "$info" ]; then
        echo "run.sh (level 3): the real configuration made no AutogenInfo.json:"
        cat "$scratch/configure.log"
        fail=1
    elif ! grep -q '^[[:space:]]*"PARALLEL" : 1,$' "$info"; then
        echo "run.sh (level 3): ${info#"$scratch/"} says $(grep '"PARALLEL"' "$info")"
        fail=1
    fi
done
expect run "" "$release -DCMAKE_AUTOGEN_PARALLEL=AUTO" "cmake --build build-release -j7 --target tessora"
expect package 2 "$release -DCMAKE_AUTOGEN_PARALLEL=1" "cmake --build build-release -j2" "cpack in build-release"
[ "$out" = "$scratch/build-release/tessora_1.2.3_amd64.deb" ] || { echo "package.sh printed: $out"; fail=1; }
expect test 3 "cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTESSORA_SANITIZE=ON -DTESSORA_WERROR=ON -DTESSORA_BUILD_BENCH=OFF -DCMAKE_AUTOGEN_PARALLEL=1" \
    "cmake --build build-test -j3" "ctest --test-dir build-test --output-on-failure -j3"
expect bench_report 4 "cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTESSORA_BUILD_TESTS=OFF -DTESSORA_BUILD_BENCH=ON -DCMAKE_AUTOGEN_PARALLEL=1" \
    "cmake --build build-bench -j4 --target tessora_bench"
[ "$fail" -eq 0 ] && echo "build jobs: ok"
exit "$fail"
