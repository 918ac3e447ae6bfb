#!/bin/sh
# The long crash series: a writer killed with SIGKILL at random moments, 200 times by
# default (sh scripts/crash_series.sh [kills] [seed]); uses the test build.
set -e
cd "$(dirname "$0")/.."
[ -x build-test/test_db ] || sh scripts/test.sh
export QT_QPA_PLATFORM=offscreen
export TESSORA_CRASH_ROUNDS="${1:-200}"
[ -n "$2" ] && export TESSORA_CRASH_SEED="$2"
./build-test/test_db --gtest_filter='CrashSafety.*'
