#pragma once
// The floor benchmarks of the reports that sum a period per group (the ratings, the
// summary report): the read of PeriodFloorRead.h, timed.

#include <benchmark/benchmark.h>

#include <QSet>

#include "BenchSupport.h"
#include "CollegeDb.h"
#include "PeriodFloorRead.h"
#include "db/SharedState.h"
#include "platform/Database.h"

// The floor benchmark of the program's load `program` at the college size the state
// gives. The floor's figures are first held against the program's on the same college
// (once per size and query in a run), and a floor that counts otherwise is not timed.
inline void MeasurePeriodFloor(benchmark::State& state, const RatingQuery& program) {
    SharedCollege college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    const PeriodFloorQuery q = PeriodFloorQueryOf(program);
    static QSet<QString> agreed;
    const QString checked =
        QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
            .arg(state.range(0))
            .arg(q.start.toString(Qt::ISODate), q.end.toString(Qt::ISODate),
                 q.marksStart.toString(Qt::ISODate), q.marksEnd.toString(Qt::ISODate))
            .arg(int(q.monthMarks) + 2 * int(q.shownMarks))
            .arg(int(q.lessons));
    if (!agreed.contains(checked)) {
        PeriodFloorFigures figures;
        const RatingData data = RatingData::load(*gDatabase, program);
        if (ReadPeriodFloor(*gDatabase, q, &figures) < 0 || !data.ok())
            return state.SkipWithError("a statement failed");
        const QString difference = PeriodFloorDifference(figures, data);
        if (!difference.isEmpty())
            return state.SkipWithError(
                ("the floor does not count what the program counts: " + difference.toStdString())
                    .c_str());
        agreed.insert(checked);
    }
    StatementMeter meter;
    qint64 rows = 0;
    for (auto _ : state) {
        PeriodFloorFigures figures;
        meter.start();
        rows = ReadPeriodFloor(*gDatabase, q, &figures);
        meter.stop();
        if (rows < 0) return state.SkipWithError("a hand-written statement failed");
        benchmark::DoNotOptimize(figures);
    }
    meter.report(state);
    state.counters["rows"] = double(rows);
}
