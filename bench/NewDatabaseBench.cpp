// The start-up cost of the database: a new file with the sample records, and the check
// of a file that is already up to date.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "db/DatabaseFile.h"
#include "db/NewDatabase.h"
#include "db/SharedState.h"
#include "platform/Folders.h"

namespace {

void BM_CreateNewDatabaseWithSamples(benchmark::State& state) {
    QTemporaryDir dir;
    SetProgramFolder(dir.path());
    for (auto _ : state) {
        QString path;
        if (!CreateNewDatabase(path, false)) {
            state.SkipWithError("CreateNewDatabase failed");
            break;
        }
        state.PauseTiming();
        gDatabase.reset();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.counters["rows"] = 10626;
}
BENCHMARK(BM_CreateNewDatabaseWithSamples)->Unit(benchmark::kMillisecond);

void BM_CheckUpToDateFile(benchmark::State& state) {
    QTemporaryDir dir;
    SetProgramFolder(dir.path());
    QString path;
    if (!CreateNewDatabase(path, false)) {
        state.SkipWithError("CreateNewDatabase failed");
        return;
    }
    gDatabase.reset();
    for (auto _ : state) {
        if (!CreateOrCheckDatabase(path, false)) {
            state.SkipWithError("check failed");
            break;
        }
    }
}
BENCHMARK(BM_CheckUpToDateFile)->Unit(benchmark::kMillisecond);

}  // namespace
