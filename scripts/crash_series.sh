#!/bin/sh
# The long crash series: a writer killed with SIGKILL at random moments, 200 times by
# default (sh scripts/crash_series.sh [kills] [seed]); uses the test build, or the
# build named by TESSORA_BUILD_DIR (a build without sanitizers runs many more writes
# between kills).
set -e
cd "$(dirname "$0")/.."
BUILD="${TESSORA_BUILD_DIR:-build-test}"
[ -x "$BUILD/test_db" ] || sh scripts/test.sh
export QT_QPA_PLATFORM=offscreen
export TESSORA_CRASH_ROUNDS="${1:-200}"
[ -n "$2" ] && export TESSORA_CRASH_SEED="$2"
"./$BUILD/test_db" --gtest_filter='CrashSafety.*'
