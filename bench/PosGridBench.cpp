// The attendance month grid of one group on the college-size database (March of the
// last study year, six months of it before), in the day view and the lesson view,
// against one hand-written aggregate query over the same rows; a student's day card and
// an absence over a month.
#include <benchmark/benchmark.h>

#include <QDate>
#include <functional>
#include <memory>

#include "BenchSupport.h"
#include "CollegeDb.h"
#include "attendance/PosGrid.h"
#include "attendance/PosMarking.h"
#include "db/DataAccess.h"
#include "db/SharedState.h"

namespace {

const QDate kMarch(2023, 3, 1);

// What the journal benchmarks look at: the group with the most lessons in March, its
// most taught subject that month and its first student.
struct MarchChoice {
    qint64 group = 0;
    qint64 subject = 0;
    qint64 student = 0;
    bool ok() const { return group > 0 && subject > 0 && student > 0; }
};

MarchChoice chooseMarch() {
    MarchChoice c;
    const QVariantList month{kMarch, kMarch.addMonths(1)};
    c.group = ValKey(gDatabase->scalar(
        QStringLiteral("SELECT IDG FROM UROKI WHERE DAT >= ? AND DAT < ? GROUP BY IDG "
                       "ORDER BY count(*) DESC, IDG LIMIT 1"),
        month));
    c.subject = ValKey(gDatabase->scalar(
        QStringLiteral("SELECT IDD FROM UROKI WHERE IDG = ? AND DAT >= ? AND DAT < ? "
                       "GROUP BY IDD ORDER BY count(*) DESC, IDD LIMIT 1"),
        {c.group, kMarch, kMarch.addMonths(1)}));
    c.student = ValKey(gDatabase->scalar(
        QStringLiteral("SELECT ID FROM SPSTUD WHERE IDG = ? ORDER BY ID LIMIT 1"), {c.group}));
    return c;
}

PosGridFilter marchFilter(const MarchChoice& c, bool lessonView) {
    PosGridFilter f;
    f.monthIndex = 2;  // March: six months of the study year before it
    f.yearText = QString::number(kMarch.year());
    f.groupChosen = true;
    f.groupId = c.group;
    f.subjectId = lessonView ? c.subject : 0;
    f.lessonView = lessonView;
    f.useSchedule = true;
    f.hoursPerLesson = 2;
    return f;
}

// The college at the benchmark's size, open, with the March choice made; false (the
// benchmark skipped) when there is none.
bool openCollege(benchmark::State& state, std::unique_ptr<CollegeDatabase>& college,
                 MarchChoice& choice) {
    college = std::make_unique<CollegeDatabase>(int(state.range(0)));
    if (college->ok()) choice = chooseMarch();
    if (college->ok() && choice.ok()) return true;
    state.SkipWithError("no college database");
    return false;
}

void buildGrid(benchmark::State& state, bool lessonView) {
    std::unique_ptr<CollegeDatabase> college;
    MarchChoice choice;
    if (!openCollege(state, college, choice)) return;
    const PosGridFilter f = marchFilter(choice, lessonView);
    StatementMeter meter;
    int columns = 0;
    for (auto _ : state) {
        meter.start();
        PosGrid g = BuildPosGrid(*gDatabase, f);
        meter.stop();
        columns = g.colCount;
        benchmark::DoNotOptimize(g);
    }
    meter.report(state);
    state.counters["columns"] = columns;
}

void BM_PosGridDayView(benchmark::State& state) { buildGrid(state, false); }
void BM_PosGridLessonView(benchmark::State& state) { buildGrid(state, true); }

// One query over the rows the grid reads, timed on its own; params is given the
// chosen group.
void runQuery(benchmark::State& state, const QString& sql,
              const std::function<QVariantList(qint64 group)>& params) {
    std::unique_ptr<CollegeDatabase> college;
    MarchChoice choice;
    if (!openCollege(state, college, choice)) return;
    StatementMeter meter;
    for (auto _ : state) {
        meter.start();
        std::unique_ptr<Recordset> rs = gDatabase->openRecordset(sql, params(choice.group));
        meter.stop();
        benchmark::DoNotOptimize(rs);
    }
    meter.report(state);
}

// A hand-written aggregate: the group's absences from the start of the study year to
// the month's end, summed per student and day (the days before the month in one sum
// per student).
void BM_PosGridAggregateQuery(benchmark::State& state) {
    runQuery(
        state,
        QStringLiteral("SELECT POS.ID, CASE WHEN POS.dat < ? THEN '' ELSE POS.dat END AS d, "
                       "sum(POS.uv), sum(POS.nuv) FROM POS INNER JOIN SPSTUD ON POS.ID = "
                       "SPSTUD.ID WHERE SPSTUD.IDG = ? AND POS.dat >= ? AND POS.dat < ? "
                       "GROUP BY POS.ID, d"),
        [](qint64 group) {
            return QVariantList{kMarch, group, QDate(kMarch.year() - 1, 9, 1), kMarch.addMonths(1)};
        });
}

// The same for the month's rows alone.
void BM_PosGridMonthQuery(benchmark::State& state) {
    runQuery(state,
             QStringLiteral("SELECT POS.ID, POS.dat, sum(POS.uv), sum(POS.nuv) FROM POS "
                            "INNER JOIN SPSTUD ON POS.ID = SPSTUD.ID WHERE SPSTUD.IDG = ? "
                            "AND POS.dat >= ? AND POS.dat < ? GROUP BY POS.ID, POS.dat"),
             [](qint64 group) {
                 return QVariantList{group, kMarch, kMarch.addMonths(1)};
             });
}

BENCHMARK(BM_PosGridDayView)->Apply(CollegeSizes);
BENCHMARK(BM_PosGridLessonView)->Apply(CollegeSizes);
BENCHMARK(BM_PosGridAggregateQuery)->Apply(CollegeSizes);
BENCHMARK(BM_PosGridMonthQuery)->Apply(CollegeSizes);

// The student day card's fill: the student, the day's lessons and the student's rows.
void BM_DayCardFill(benchmark::State& state) {
    std::unique_ptr<CollegeDatabase> college;
    MarchChoice choice;
    if (!openCollege(state, college, choice)) return;
    StatementMeter meter;
    for (auto _ : state) {
        meter.start();
        DayCard card = DayCard::Load(*gDatabase, false, choice.student, QDate(2023, 3, 14), 0);
        meter.stop();
        benchmark::DoNotOptimize(card);
    }
    meter.report(state);
}

// An absence over 31 days (March) planned and written, rolled back after each run.
void BM_PeriodRun31Days(benchmark::State& state) {
    std::unique_ptr<CollegeDatabase> college;
    MarchChoice choice;
    if (!openCollege(state, college, choice)) return;
    StatementMeter meter;
    int writes = 0;
    for (auto _ : state) {
        Transaction tx(gDatabase.get());
        meter.start();
        PeriodPlanner p = PeriodPlanner::Load(*gDatabase, choice.student, kMarch,
                                              kMarch.addMonths(1).addDays(-1));
        const PeriodPlanner::Step step = p.run(true, 2);
        QString error;
        ApplyPeriodOps(*gDatabase, choice.student, step.ops, &error);
        meter.stop();
        writes = int(step.ops.size());
        state.PauseTiming();
        tx.rollback();
        state.ResumeTiming();
    }
    meter.report(state);
    state.counters["writes"] = writes;
}

BENCHMARK(BM_DayCardFill)->Apply(CollegeSizes);
BENCHMARK(BM_PeriodRun31Days)->Apply(CollegeSizes);

}  // namespace
