// Opening and checking the college-size database, as every start-up does.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "CollegeDb.h"
#include "db/DatabaseFile.h"
#include "db/SharedState.h"

namespace {

void BM_OpenAndCheck(benchmark::State& state) {
    CollegeDatabase college(int(state.range(0)), false);
    if (!college.ok()) return state.SkipWithError("no college database");
    StatementMeter meter;
    for (auto _ : state) {
        meter.start();
        // The check with its upgrade on its own connection, then the program's own.
        if (!CreateOrCheckDatabase(college.path(), false) || !college.open()) {
            state.SkipWithError("check failed");
            break;
        }
        meter.stop();
        state.PauseTiming();
        gDatabase.reset();
        state.ResumeTiming();
    }
    meter.report(state);
}
BENCHMARK(BM_OpenAndCheck)->Apply(CollegeSizes);

}  // namespace
