#pragma once
// The floor of the reports that sum a period per group (the ratings, the summary
// report): the least the engine must read for their figures. The specialities, the
// groups and the studying students with their group, then one plain read each of the
// period's marks and absences (and lessons, where the report counts them) by date
// range, summed per student in C++ as the rows come: no GROUP BY and no sort.

#include <benchmark/benchmark.h>

#include <QDate>
#include <QHash>
#include <QVariant>
#include <functional>
#include <span>

#include "BenchSupport.h"
#include "CollegeDb.h"
#include "db/SharedState.h"
#include "platform/Database.h"

struct PeriodFloorQuery {
    QDate start;  // absences and lessons: start <= date < end
    QDate end;
    bool monthMarks = true;  // the marks of the month, else the final marks
    QDate marksStart;        // marks: marksStart <= date < marksEnd
    QDate marksEnd;
    bool lessons = true;
};

// The rows read; -1 when a statement fails.
inline qint64 RunPeriodFloor(Database& db, const PeriodFloorQuery& q) {
    struct Student {
        qint64 group = 0;
        qint64 excused = 0;
        qint64 unexcused = 0;
        qint64 marks[4] = {};
        int low = 0;
    };
    // The names of the specialities and groups, as every figure is printed beside one.
    qint64 rows = RunHandSql(db, {{QStringLiteral("SELECT IDO, NAIM FROM SPOTD"), {}},
                                  {QStringLiteral("SELECT IDG, IDO, NAIM FROM SPGRUP"), {}}});
    if (rows < 0) return -1;
    QHash<qint64, Student> students;
    QHash<qint64, qint64> lessons;  // per group
    auto read = [&](const QString& sql, const QVariantList& params,
                    const std::function<void(std::span<const qint64>)>& row) {
        return db.readIntegers(sql, params, [&](std::span<const qint64> values) {
            ++rows;
            row(values);
        });
    };
    if (!read(QStringLiteral("SELECT ID, IDG FROM SPSTUD WHERE coalesce(prikazOtch, '') = ''"), {},
              [&](std::span<const qint64> row) { students[row[0]].group = row[1]; }))
        return -1;
    const QString kind = q.monthMarks ? QStringLiteral("it = 0") : QStringLiteral("it <> 0");
    if (!read(QStringLiteral("SELECT ID, OC FROM USP WHERE DAT >= ? AND DAT < ? AND OC BETWEEN 2 "
                             "AND 5 AND TEK = 0 AND ") +
                  kind,
              {q.marksStart, q.marksEnd}, [&](std::span<const qint64> row) {
                  const auto s = students.find(row[0]);
                  if (s == students.end()) return;
                  const int mark = int(row[1]);
                  ++s->marks[5 - mark];
                  s->low |= mark == 2 ? 1 : (mark == 3 ? 2 : 0);
              }))
        return -1;
    if (q.lessons &&
        !read(QStringLiteral("SELECT IDG FROM UROKI WHERE DAT >= ? AND DAT < ? AND "
                             "coalesce(IDGG, 0) IN (0, 1)"),
              {q.start, q.end}, [&](std::span<const qint64> row) { ++lessons[row[0]]; }))
        return -1;
    if (!read(QStringLiteral("SELECT ID, uv, nuv FROM POS WHERE dat >= ? AND dat < ?"),
              {q.start, q.end}, [&](std::span<const qint64> row) {
                  const auto s = students.find(row[0]);
                  if (s == students.end()) return;
                  s->excused += row[1];
                  s->unexcused += row[2];
              }))
        return -1;
    benchmark::DoNotOptimize(students);
    benchmark::DoNotOptimize(lessons);
    return rows;
}

// The floor benchmark of a report at the college size the state gives.
inline void MeasurePeriodFloor(benchmark::State& state, const PeriodFloorQuery& q) {
    SharedCollege college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    StatementMeter meter;
    qint64 rows = 0;
    for (auto _ : state) {
        meter.start();
        rows = RunPeriodFloor(*gDatabase, q);
        meter.stop();
        if (rows < 0) return state.SkipWithError("a hand-written statement failed");
    }
    meter.report(state);
    state.counters["rows"] = double(rows);
}
