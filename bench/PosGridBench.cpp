// The attendance month grid of one group on the college-size database (March of the
// last study year, six months of it before), in the day view and the lesson view, each
// beside the hand-written SQL for the same rows (its floor); a student's day card and an
// absence over a month.
#include <benchmark/benchmark.h>

#include <QDate>
#include <memory>

#include "BenchSupport.h"
#include "CollegeDb.h"
#include "MarchChoice.h"
#include "attendance/PosGrid.h"
#include "attendance/PosMarking.h"
#include "db/DataAccess.h"
#include "db/SharedState.h"

namespace {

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

void buildGrid(benchmark::State& state, bool lessonView) {
    std::unique_ptr<SharedCollege> college;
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

// The floor: hand-written statements for the rows the grid shows, every value read.
void handSql(benchmark::State& state, bool lessonView) {
    std::unique_ptr<SharedCollege> college;
    MarchChoice choice;
    if (!openCollege(state, college, choice)) return;
    const QDate studyStart(kMarch.year() - 1, 9, 1);
    const QDate next = kMarch.addMonths(1);
    const QString students = QStringLiteral(
        "SELECT ID, FAM, IM, OTCH FROM SPSTUD WHERE IDG = ? AND coalesce(prikazOtch, '') = '' "
        "ORDER BY FAM, IM, OTCH, ID");
    // The students' absences since the start of the study year, the days before the month
    // in one sum per student, the month's per student and day (and lesson number).
    const QString absences =
        QStringLiteral(
            "SELECT p.ID, CASE WHEN p.dat < ? THEN '' ELSE substr(p.dat, 1, 10) END "
            "AS d, ") +
        (lessonView ? QStringLiteral("p.UR") : QStringLiteral("0")) +
        QStringLiteral(
            " AS u, sum(p.uv), sum(p.nuv) FROM SPSTUD s CROSS JOIN POS p ON p.ID = s.ID WHERE "
            "s.IDG = ? AND coalesce(s.prikazOtch, '') = '' AND p.dat >= ? AND p.dat < ?") +
        (lessonView ? QStringLiteral(" AND p.IDD = ?") : QString()) +
        QStringLiteral(" GROUP BY p.ID, d, u");
    QVariantList absenceParams{kMarch, choice.group, studyStart, next};
    if (lessonView) absenceParams << choice.subject;
    const HandStatements statements = {
        {students, {choice.group}},
        lessonView ? std::pair{QStringLiteral("SELECT substr(DAT, 1, 10), UR FROM UROKI WHERE "
                                              "IDG = ? AND IDD = ? AND DAT >= ? AND DAT < ? "
                                              "ORDER BY DAT, UR"),
                               QVariantList{choice.group, choice.subject, kMarch, next}}
                   : std::pair{QStringLiteral("SELECT DISTINCT substr(DAT, 1, 10) FROM UROKI "
                                              "WHERE IDG = ? AND DAT >= ? AND DAT < ?"),
                               QVariantList{choice.group, kMarch, next}},
        {absences, absenceParams}};
    StatementMeter meter;
    qint64 rows = 0;
    for (auto _ : state) {
        meter.start();
        rows = RunHandSql(*gDatabase, statements);
        meter.stop();
        if (rows < 0) return state.SkipWithError("a hand-written statement failed");
    }
    meter.report(state);
    state.counters["rows"] = double(rows);
}

void BM_PosGridDayViewHandSql(benchmark::State& state) { handSql(state, false); }
void BM_PosGridLessonViewHandSql(benchmark::State& state) { handSql(state, true); }

BENCHMARK(BM_PosGridDayView)->Apply(CollegeSizes);
BENCHMARK(BM_PosGridLessonView)->Apply(CollegeSizes);
BENCHMARK(BM_PosGridDayViewHandSql)->Apply(CollegeSizes);
BENCHMARK(BM_PosGridLessonViewHandSql)->Apply(CollegeSizes);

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
