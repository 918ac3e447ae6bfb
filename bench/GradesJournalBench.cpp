// The grades journal on the college-size database (1x and 5x): the grid of one group and
// subject in March of the last study year (the month view) and over that study year,
// each beside the hand-written SQL for the same rows (its floor); the window's
// activation and its switch between the two views; the automatic calculation of one
// group over the study year.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QDate>
#include <QRadioButton>
#include <functional>
#include <memory>

#include "BenchSupport.h"
#include "CollegeDb.h"
#include "MarchChoice.h"
#include "db/SharedState.h"
#include "grades/AutoCalc.h"
#include "grades/UspGrid.h"
#include "grades/frmHUsp.h"
#include "platform/Settings.h"

namespace {

const QDate kStudyYearStart(2022, 9, 1);
const QDate kStudyYearEnd(2023, 6, 30);

UspFilters gridFilters(const MarchChoice& c, bool studyYear) {
    UspFilters f;
    f.viewMode = studyYear ? 2 : 0;
    f.month = kMarch.month();
    f.year1 = studyYear ? kStudyYearStart.year() : kMarch.year();
    f.year2 = studyYear ? kStudyYearEnd.year() : kMarch.year();
    f.groupId = c.group;
    f.subjectId = c.subject;
    f.useSchedule = gUseSchedule;
    f.periodStart = gPeriodStart;
    f.periodEnd = gPeriodEnd;
    return f;
}

void buildGrid(benchmark::State& state, bool studyYear) {
    std::unique_ptr<SharedCollege> college;
    MarchChoice choice;
    if (!openCollege(state, college, choice)) return;
    const UspFilters f = gridFilters(choice, studyYear);
    StatementMeter meter;
    int shown = 0;
    for (auto _ : state) {
        meter.start();
        UspGridData g = BuildUspGrid(*gDatabase, f);
        meter.stop();
        if (!g.error.isEmpty()) return state.SkipWithError(g.error.toStdString().c_str());
        shown = 0;
        for (const QStringList& row : g.rows)
            for (int c = 2; c < row.size(); ++c)
                if (!row.at(c).isEmpty() && row.at(c) != kLockedCellText) ++shown;
        benchmark::DoNotOptimize(g);
    }
    meter.report(state);
    state.counters["grades"] = shown;
}

void BM_UspGridMonth(benchmark::State& state) { buildGrid(state, false); }
BENCHMARK(BM_UspGridMonth)->Apply(CollegeSizes);

void BM_UspGridStudyYear(benchmark::State& state) { buildGrid(state, true); }
BENCHMARK(BM_UspGridStudyYear)->Apply(CollegeSizes);

// The floor: the same rows read by hand-written statements (the group's studying
// students in name order, the days or months with a lesson of the subject, the
// students' grades of the subject), every value of every row read.
void handSql(benchmark::State& state,
             const std::function<HandStatements(const MarchChoice&)>& make) {
    std::unique_ptr<SharedCollege> college;
    MarchChoice choice;
    if (!openCollege(state, college, choice)) return;
    const HandStatements statements = make(choice);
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

const QString kStudents = QStringLiteral(
    "SELECT ID, FAM, IM, OTCH FROM SPSTUD WHERE IDG = ? AND coalesce(prikazOtch, '') = '' "
    "ORDER BY FAM, IM, OTCH, ID");
const QString kGradesOfStudents = QStringLiteral(
    "SELECT s.ID, u.OC, u.it, u.DAT FROM SPSTUD s CROSS JOIN USP u ON u.ID = s.ID "
    "WHERE s.IDG = ? AND coalesce(s.prikazOtch, '') = '' AND u.IDD = ? AND u.DAT >= ? "
    "AND u.DAT < ? AND ");

void BM_UspGridMonthHandSql(benchmark::State& state) {
    handSql(state, [](const MarchChoice& c) {
        const QVariantList month{c.group, c.subject, kMarch, kMarch.addMonths(1)};
        return HandStatements{
            {kStudents, {c.group}},
            {QStringLiteral("SELECT DISTINCT DAT FROM UROKI WHERE IDG = ? AND IDD = ? AND "
                            "DAT >= ? AND DAT < ?"),
             month},
            {kGradesOfStudents + QStringLiteral("u.it = 0 AND u.TEK <> 0"), month}};
    });
}
BENCHMARK(BM_UspGridMonthHandSql)->Apply(CollegeSizes);

void BM_UspGridStudyYearHandSql(benchmark::State& state) {
    handSql(state, [](const MarchChoice& c) {
        const QVariantList year{c.group, c.subject, kStudyYearStart, kStudyYearEnd.addDays(1)};
        return HandStatements{
            {kStudents, {c.group}},
            {QStringLiteral("SELECT DISTINCT substr(DAT, 1, 7) FROM UROKI WHERE IDG = ? AND "
                            "IDD = ? AND DAT >= ? AND DAT < ?"),
             year},
            {kGradesOfStudents + QStringLiteral("u.TEK = 0"), year}};
    });
}
BENCHMARK(BM_UspGridStudyYearHandSql)->Apply(CollegeSizes);

// The window on the March group, in the month view of March.
std::unique_ptr<frmHUsp> openWindow(const MarchChoice& c) {
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("rejim"), QStringLiteral("0"));
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("god"),
                QStringLiteral(" %1").arg(kMarch.year()));
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("mes"), QStringLiteral("-1"));
    auto w = std::make_unique<frmHUsp>();
    const int group = w->Cm2->findData(c.group);
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("group"), QString::number(group));
    w->show();
    return w;
}

// An activation: the stored group and month chosen again, the subjects refilled and the
// grid built.
void BM_UspWindowActivation(benchmark::State& state) {
    std::unique_ptr<CollegeDatabase> college;
    MarchChoice choice;
    if (!openCollege(state, college, choice)) return;
    auto w = openWindow(choice);
    StatementMeter meter;
    int builds = 0;
    for (auto _ : state) {
        const int b = w->buildCount();
        meter.start();
        w->Form_Activate();
        meter.stop();
        builds += w->buildCount() - b;
    }
    meter.report(state);
    state.counters["builds"] = double(builds) / double(state.iterations());
    state.counters["rows"] = double(w->grid().rows.size());
    w->close();
}
BENCHMARK(BM_UspWindowActivation)->Apply(CollegeSizes);

// The view switched between the month and the study year, in turn.
void BM_UspMonthYearSwitch(benchmark::State& state) {
    std::unique_ptr<CollegeDatabase> college;
    MarchChoice choice;
    if (!openCollege(state, college, choice)) return;
    auto w = openWindow(choice);
    w->Form_Activate();
    StatementMeter meter;
    int builds = 0;
    int view = 1;
    for (auto _ : state) {
        const int b = w->buildCount();
        meter.start();
        w->Option1[view]->click();
        meter.stop();
        builds += w->buildCount() - b;
        view = 1 - view;
    }
    meter.report(state);
    state.counters["builds"] = double(builds) / double(state.iterations());
    w->close();
}
BENCHMARK(BM_UspMonthYearSwitch)->Apply(CollegeSizes);

// The automatic calculation of the March group and subject over the study year, the
// grades it replaces deleted; rolled back after each run.
void BM_AutoCalcGroupStudyYear(benchmark::State& state) {
    std::unique_ptr<CollegeDatabase> college;
    MarchChoice choice;
    if (!openCollege(state, college, choice)) return;
    AutoCalcRequest r;
    r.groupId = choice.group;
    r.subjectId = choice.subject;
    r.from = kStudyYearStart;
    r.to = kStudyYearEnd;
    r.finalDate = kStudyYearEnd;
    StatementMeter meter;
    int written = 0;
    for (auto _ : state) {
        Transaction tx(gDatabase.get());
        meter.start();
        AutoCalcResult result;
        QString error;
        const bool ok = WriteAutoGrades(*gDatabase, r, true, &result, &error);
        meter.stop();
        if (!ok) return state.SkipWithError(error.toStdString().c_str());
        written = result.monthly + result.finals;
        state.PauseTiming();
        tx.rollback();
        state.ResumeTiming();
    }
    meter.report(state);
    state.counters["written"] = written;
}
BENCHMARK(BM_AutoCalcGroupStudyYear)->Apply(CollegeSizes);

}  // namespace
