// The ratings of specialities and groups on the college-size database (three study
// years of lessons, about 2,000,000 absences and 1,000,000 grades at 1x). Reports the
// time and the statements of one build.
#include <benchmark/benchmark.h>

#include <QDate>

#include "BenchSupport.h"
#include "CollegeDb.h"
#include "PeriodFloor.h"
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
    SharedCollege college(int(state.range(0)));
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

// The monthly marks of a whole study year: the summary report's read.
void BM_RatingStudyYearMonth(benchmark::State& state) {
    buildBoth(state, query(RatingGradeKind::Month, QDate(2022, 9, 1), QDate(2023, 7, 1)));
}
BENCHMARK(BM_RatingStudyYearMonth)->Apply(CollegeSizes);

void BM_RatingThreeYears(benchmark::State& state) {
    buildBoth(state, query(RatingGradeKind::Month, QDate(2020, 9, 1), QDate(2023, 9, 1)));
}
BENCHMARK(BM_RatingThreeYears)->Apply(CollegeSizes);

// The floor: the same figures of every group (studying students, their marks, lessons,
// absent hours) from one plain read of each by date range, summed as the rows come.
void handSql(benchmark::State& state, const RatingQuery& q) { MeasurePeriodFloor(state, q); }

void BM_RatingMonthHandSql(benchmark::State& state) {
    handSql(state, query(RatingGradeKind::Month, QDate(2023, 3, 1), QDate(2023, 4, 1)));
}
BENCHMARK(BM_RatingMonthHandSql)->Apply(CollegeSizes);

void BM_RatingStudyYearFinalHandSql(benchmark::State& state) {
    handSql(state, query(RatingGradeKind::Final, QDate(2022, 9, 1), QDate(2023, 7, 1)));
}
BENCHMARK(BM_RatingStudyYearFinalHandSql)->Apply(CollegeSizes);

void BM_RatingStudyYearMonthHandSql(benchmark::State& state) {
    handSql(state, query(RatingGradeKind::Month, QDate(2022, 9, 1), QDate(2023, 7, 1)));
}
BENCHMARK(BM_RatingStudyYearMonthHandSql)->Apply(CollegeSizes);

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
