#!/bin/sh
# Builds in Release, runs the benchmarks on the college-size database (1x and 5x) and
# prints one table: operation, size, median time, statements per run.
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=Students);
# BENCH_JOBS sets the parallel build jobs (all cores by default).
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTESSORA_BUILD_TESTS=OFF \
      -DTESSORA_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j"${BENCH_JOBS:-$(nproc)}" --target tessora_bench >/dev/null
export QT_QPA_PLATFORM=offscreen
out=build-bench/bench-report.json
build-bench/tessora_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out" --benchmark_out_format=json "$@" >/dev/null
python3 - "$out" <<'PY'
import json, sys
rows = []
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name", "median") != "median":
        continue
    name = b["run_name"]
    op, _, size = name.partition("/x:")
    op = op.removeprefix("BM_")
    ms = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    st = b.get("statements")
    rows.append((op, (size.split("/")[0] + "x") if size else "-", ms,
                 "-" if st is None else "%.0f" % st))
w = max([len(r[0]) for r in rows] + [9])
print("%-*s %5s %12s %11s" % (w, "operation", "size", "median, ms", "statements"))
for op, size, ms, st in rows:
    print("%-*s %5s %12.2f %11s" % (w, op, size, ms, st))
PY
