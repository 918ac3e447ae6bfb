// The ratings of specialities and groups on the college-size database (three study
// years of lessons, about 2,000,000 absences and 1,000,000 grades at 1x). Reports the
// time and the statements of one build.
#include <benchmark/benchmark.h>

#include <QDate>

#include "BenchSupport.h"
#include "CollegeDb.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/Settings.h"
#include "reports/LView.h"
#include "reports/RatingEngine.h"

namespace {

RatingQuery query(RatingGradeKind kind, const QDate& start, const QDate& end) {
    RatingQuery q;
    q.periodStart = start;
    q.periodEnd = end;
    q.gradeKind = kind;
    FinalGradeWindow(QDate(2023, 6, 15), start, &q.finalStart, &q.finalEnd);
    return q;
}

// Both lists of one build: every speciality, and the groups of the first one.
void buildBoth(benchmark::State& state, const RatingQuery& q) {
    CollegeDatabase college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    StatementMeter meter;
    qint64 rows = 0;
    for (auto _ : state) {
        meter.start();
        const RatingData data = RatingData::load(*gDatabase, q);
        const QList<RatingRow> specialities = data.specialityRows();
        const QList<RatingRow> groups = data.groupRows(specialities.value(0).key);
        meter.stop();
        rows = specialities.size() + groups.size();
        benchmark::DoNotOptimize(rows);
    }
    meter.report(state);
    state.counters["rows"] = double(rows);
}

void BM_RatingMonth(benchmark::State& state) {
    buildBoth(state, query(RatingGradeKind::Month, QDate(2023, 3, 1), QDate(2023, 4, 1)));
}
BENCHMARK(BM_RatingMonth)->Apply(CollegeSizes);

void BM_RatingStudyYearFinal(benchmark::State& state) {
    buildBoth(state, query(RatingGradeKind::Final, QDate(2022, 9, 1), QDate(2023, 7, 1)));
}
BENCHMARK(BM_RatingStudyYearFinal)->Apply(CollegeSizes);

void BM_RatingThreeYears(benchmark::State& state) {
    buildBoth(state, query(RatingGradeKind::Month, QDate(2020, 9, 1), QDate(2023, 9, 1)));
}
BENCHMARK(BM_RatingThreeYears)->Apply(CollegeSizes);

// The floor: hand-written statements for the same figures of every group (studying
// students, their grades per student and mark, lessons, absent hours), every value of
// every row read.
void handSql(benchmark::State& state, const RatingQuery& q) {
    CollegeDatabase college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    const bool month = q.gradeKind == RatingGradeKind::Month;
    const QString studying = QStringLiteral("coalesce(s.prikazOtch, '') = ''");
    const HandStatements statements = {
        {QStringLiteral("SELECT s.IDG, count(*) FROM SPSTUD s WHERE ") + studying +
             QStringLiteral(" GROUP BY s.IDG"),
         {}},
        {QStringLiteral("SELECT s.IDG, u.ID, u.OC, count(*) FROM USP u JOIN SPSTUD s ON s.ID = "
                        "u.ID WHERE u.DAT >= ? AND u.DAT < ? AND u.OC BETWEEN 2 AND 5 AND "
                        "u.TEK = 0 AND ") +
             (month ? QStringLiteral("u.it = 0") : QStringLiteral("u.it <> 0")) +
             QStringLiteral(" AND ") + studying + QStringLiteral(" GROUP BY u.ID, u.OC"),
         month ? QVariantList{q.periodStart, q.periodEnd}
               : QVariantList{q.finalStart, q.finalEnd.addDays(1)}},
        {QStringLiteral("SELECT IDG, count(*) FROM UROKI WHERE DAT >= ? AND DAT < ? AND "
                        "coalesce(IDGG, 0) IN (0, 1) GROUP BY IDG"),
         {q.periodStart, q.periodEnd}},
        {QStringLiteral("SELECT s.IDG, sum(p.uv), sum(p.nuv) FROM POS p JOIN SPSTUD s ON s.ID = "
                        "p.ID WHERE p.dat >= ? AND p.dat < ? AND ") +
             studying + QStringLiteral(" GROUP BY s.IDG"),
         {q.periodStart, q.periodEnd}},
    };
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

void BM_RatingMonthHandSql(benchmark::State& state) {
    handSql(state, query(RatingGradeKind::Month, QDate(2023, 3, 1), QDate(2023, 4, 1)));
}
BENCHMARK(BM_RatingMonthHandSql)->Apply(CollegeSizes);

void BM_RatingStudyYearFinalHandSql(benchmark::State& state) {
    handSql(state, query(RatingGradeKind::Final, QDate(2022, 9, 1), QDate(2023, 7, 1)));
}
BENCHMARK(BM_RatingStudyYearFinalHandSql)->Apply(CollegeSizes);

void BM_RatingThreeYearsHandSql(benchmark::State& state) {
    handSql(state, query(RatingGradeKind::Month, QDate(2020, 9, 1), QDate(2023, 9, 1)));
}
BENCHMARK(BM_RatingThreeYearsHandSql)->Apply(CollegeSizes);

// The window's own build: both lists filled and charted, a month.
void BM_RatingWindowBuild(benchmark::State& state) {
    CollegeDatabase college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    SaveSetting(QStringLiteral("User"), QStringLiteral("LWdate1"), QStringLiteral("01.03.2023"));
    SaveSetting(QStringLiteral("User"), QStringLiteral("LWdate2"), QStringLiteral("01.04.2023"));
    gWorkDate = QDate(2023, 3, 1);
    auto* w = new LView;
    StatementMeter meter;
    for (auto _ : state) {
        meter.start();
        w->BuildSpecialityRating();
        meter.stop();
    }
    meter.report(state);
    delete w;
}
BENCHMARK(BM_RatingWindowBuild)->Apply(CollegeSizes);

}  // namespace
