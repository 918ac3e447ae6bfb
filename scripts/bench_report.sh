#!/bin/sh
# Builds in Release, runs the benchmarks on the college-size database (1x and 5x) and
# prints one table: per operation the median time at 1x and 5x, the statements per run,
# and beside it the floor (the benchmark of the same name ending in "HandSql": the same
# rows read or written by hand-written SQL) with the operation's time as a multiple of it;
# an operation that runs its floor beside it, run for run (counters floor_ms and x_floor),
# gives both itself, the multiple taken within each repetition.
# Then the start-up both ways: in-process, and as the user waits with the splash; and the
# benchmarks run in a process started for them (the lessons import as the user runs it),
# each with its time and its resident peak above that process.
# Each benchmark runs 9 times (0.2 s or more each) and the median counts; the repetitions
# of all of them run in a random order, so that an operation and its floor meet the same
# load of the machine. The benchmarks that only read share one open copy of the college
# per size (SharedCollege, bench/college/CollegeDb.h); those that write take a fresh copy
# each time.
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=Students);
# BENCH_JOBS sets the parallel build jobs (moc included), else CMAKE_BUILD_PARALLEL_LEVEL
# (all cores when neither is set).
set -e
cd "$(dirname "$0")/.."
# CMake's automatic moc runs, in each of its build jobs, one moc per core (AUTO) or one
# at a time (1: the one number CMake 3.25 takes): one, when a number of jobs is set, so
# that the build's jobs bound moc too.
moc=${BENCH_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-}}
moc=${moc:+1}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTESSORA_BUILD_TESTS=OFF \
      -DTESSORA_BUILD_BENCH=ON -DCMAKE_AUTOGEN_PARALLEL="${moc:-AUTO}" >/dev/null
cmake --build build-bench -j"${BENCH_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}" \
      --target tessora_bench >/dev/null
export QT_QPA_PLATFORM=offscreen
out=build-bench/bench-report.json
build-bench/tessora_bench --benchmark_repetitions=9 --benchmark_min_time=0.2 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$out" --benchmark_out_format=json "$@" >/dev/null
python3 - "$out" build-bench/bench-cache <<'PY'
import glob, json, os, re, sys

data = json.load(open(sys.argv[1]))
times = {}   # (operation, size) -> ms
stmts = {}   # (operation, size) -> statements per run
paired = {}  # (operation, size) -> its floor's ms and its time over the floor's, when the
             # operation runs its floor beside it (counters floor_ms and x_floor)
order = []
for b in data["benchmarks"]:
    # Those run in a process of their own are reported below.
    if b.get("aggregate_name", "median") != "median" or "peak_MB" in b:
        continue
    name = b["run_name"]
    op, _, size = name.partition("/x:")
    op = op.removeprefix("BM_")
    size = size.split("/")[0] if size else "-"
    ms = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    times[(op, size)] = ms
    if b.get("statements") is not None:
        stmts[(op, size)] = b["statements"]
    if b.get("x_floor") is not None:
        paired[(op, size)] = (b["floor_ms"], b["x_floor"])
    if op not in order:
        order.append(op)

def ms(op, size):
    v = times.get((op, size))
    return "-" if v is None else ("%.2f" % v if v < 100 else "%.0f" % v)

def st(op, size):
    v = stmts.get((op, size))
    return "-" if v is None else "%.0f" % v

def ratio(a, b):
    return "-" if a is None or b is None or b <= 0 else "%.2f" % (a / b)

def floor_ms(op, size):
    if (op, size) in paired:
        v = paired[(op, size)][0]
        return "%.2f" % v if v < 100 else "%.0f" % v
    return ms(op + "HandSql", size)

def floor_ratio(op, size):
    if (op, size) in paired:
        return "%.2f" % paired[(op, size)][1]
    return ratio(times.get((op, size)), times.get((op + "HandSql", size)))

ops = [op for op in order if not op.endswith("HandSql")]
w = max([len(op) for op in ops] + [9])
head = ("%-*s %9s %9s %6s %7s %7s %9s %9s %7s %7s" %
        (w, "operation", "1x, ms", "5x, ms", "5x/1x", "st. 1x", "st. 5x",
         "floor 1x", "floor 5x", "x fl 1x", "x fl 5x"))
print(head)
print("-" * len(head))
for op in ops:
    one = "1" if (op, "1") in times else "-"
    print("%-*s %9s %9s %6s %7s %7s %9s %9s %7s %7s" % (
        w, op, ms(op, one), ms(op, "5"), ratio(times.get((op, "5")), times.get((op, "1"))),
        st(op, one), st(op, "5"), floor_ms(op, one), floor_ms(op, "5"),
        floor_ratio(op, one), floor_ratio(op, "5")))

for size in ("1", "5"):
    inside = times.get(("StartupToMainWindow", size))
    seen = times.get(("StartupVisibleWithSplash", size))
    if inside is not None or seen is not None:
        print("start-up at %sx: %s ms in the process (to the main window), %s ms as the user "
              "waits (the one-second splash included)" %
              (size, "-" if inside is None else "%.0f" % inside,
               "-" if seen is None else "%.0f" % seen))

# The benchmarks run in a process started for them: their time and resident peak.
for b in data["benchmarks"]:
    if b.get("aggregate_name", "median") != "median" or "peak_MB" not in b:
        continue
    ms = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    print("%s: %.1f s, resident peak %.0f MB above the started process, %s" %
          (re.sub(r"/iterations:\d+|/manual_time", "", b["run_name"]).removeprefix("BM_"),
           ms / 1000, b["peak_MB"],
           "refused" if b.get("refused") else "%.0f lessons" % b.get("lessons", 0)))

cache = sys.argv[2]
for size in ("1", "5"):
    files = sorted(glob.glob(os.path.join(cache, "college-x%s-*.mdb.txt" % size)),
                   key=os.path.getmtime)
    if files:
        print("college %sx: %s" % (size, open(files[-1], encoding="utf-8").read().strip()))
print("load average at the end of the run: %.2f %.2f %.2f on %d cores" %
      (os.getloadavg() + (os.cpu_count(),)))
PY
