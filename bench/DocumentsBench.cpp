// The documents of one group and month (March of the last study year) and the summary
// report of the whole college for a study year, on the college-size database: the
// time and the statements of one build, without the preview.
#include <benchmark/benchmark.h>

#include <QDate>
#include <functional>
#include <memory>

#include "BenchSupport.h"
#include "CollegeDb.h"
#include "MarchChoice.h"
#include "PeriodFloor.h"
#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "reports/DocumentBuilders.h"
#include "reports/RatingEngine.h"

namespace {

// The group with the most lessons in March, its most taught subject then, and its
// students.
DocumentRequest marchRequest(DocumentKind kind) {
    DocumentRequest q;
    q.kind = kind;
    q.month = 2;
    q.year = kMarch.year();
    const MarchChoice c = ChooseMarch();
    q.groupId = int(c.group);
    q.subjectId = int(c.subject);
    if (kind == DocumentKind::PosMonth) q.subjectId = -1;
    q.periodStart = QDate(2022, 9, 1);
    q.periodEnd = QDate(2023, 6, 30);
    if (kind == DocumentKind::ReportCards) {
        auto rs = gDatabase->openRecordset(
            QStringLiteral("SELECT ID FROM SPSTUD WHERE IDG = ? ORDER BY ID"), {q.groupId});
        for (; rs && !rs->eof(); rs->moveNext()) q.studentIds << int(ValKey(rs->value(0)));
    }
    return q;
}

void buildDocument(benchmark::State& state, DocumentKind kind) {
    SharedCollege college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    gUseSchedule = true;
    gHoursPerLesson = 2;
    gPeriodStart = QDate(2022, 9, 1);
    gPeriodEnd = QDate(2023, 6, 30);
    const DocumentRequest q = marchRequest(kind);
    StatementMeter meter;
    qint64 rows = 0;
    for (auto _ : state) {
        meter.start();
        const DocumentBuild b = BuildDocument(*gDatabase, q);
        meter.stop();
        if (!b.ok()) return state.SkipWithError("the document was not built");
        rows = 0;
        for (const DocumentPage& page : b.document.pages) rows += page.table.rows.size();
        benchmark::DoNotOptimize(rows);
    }
    meter.report(state);
    state.counters["rows"] = double(rows);
}

void BM_DocumentPosMonth(benchmark::State& state) { buildDocument(state, DocumentKind::PosMonth); }
BENCHMARK(BM_DocumentPosMonth)->Apply(CollegeSizes);

void BM_DocumentUspMonth(benchmark::State& state) { buildDocument(state, DocumentKind::UspMonth); }
BENCHMARK(BM_DocumentUspMonth)->Apply(CollegeSizes);

void BM_DocumentUspBySubject(benchmark::State& state) {
    buildDocument(state, DocumentKind::UspBySubject);
}
BENCHMARK(BM_DocumentUspBySubject)->Apply(CollegeSizes);

void BM_DocumentReportCards(benchmark::State& state) {
    buildDocument(state, DocumentKind::ReportCards);
}
BENCHMARK(BM_DocumentReportCards)->Apply(CollegeSizes);

void BM_DocumentTruancy(benchmark::State& state) { buildDocument(state, DocumentKind::Truancy); }
BENCHMARK(BM_DocumentTruancy)->Apply(CollegeSizes);

void BM_DocumentFinalReport(benchmark::State& state) {
    buildDocument(state, DocumentKind::FinalReport);
}
BENCHMARK(BM_DocumentFinalReport)->Apply(CollegeSizes);

void BM_DocumentSummaryStudyYear(benchmark::State& state) {
    buildDocument(state, DocumentKind::Summary);
}
BENCHMARK(BM_DocumentSummaryStudyYear)->Apply(CollegeSizes);

// The grades statement of "Ведомость успеваемости за месяц" against the grid's read of
// the same subject and month (the one-subject read), on a college with three study
// years of grades: both statements as the program runs them, logged from one build of
// each, then run again alone.
Database::LoggedStatement loggedRead(const std::function<void()>& build, const QString& marker) {
    QList<Database::LoggedStatement> log;
    gDatabase->setStatementLog(&log);
    build();
    gDatabase->setStatementLog(nullptr);
    for (const Database::LoggedStatement& s : log)
        if (s.sql.contains(QStringLiteral("USP")) && s.sql.contains(marker)) return s;
    return {};
}

void monthGradesRead(benchmark::State& state, bool statement) {
    CollegeDatabase college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    gUseSchedule = true;
    gPeriodStart = QDate(2022, 9, 1);
    gPeriodEnd = QDate(2023, 6, 30);
    const DocumentRequest q = marchRequest(DocumentKind::UspMonth);
    // The statement's monthly grades (TEK = 0, it = 0), or the grid's lesson grades of the
    // subject (TEK <> 0), both read by the one build of the statement.
    const Database::LoggedStatement read = loggedRead(
        [&] { BuildDocument(*gDatabase, q); },
        statement ? QStringLiteral("USP.TEK = 0 AND USP.it = 0") : QStringLiteral("USP.TEK <> 0"));
    if (read.sql.isEmpty()) return state.SkipWithError("the statement was not found");
    qint64 rows = 0;
    for (auto _ : state) {
        rows = RunHandSql(*gDatabase, {{read.sql, read.params}});
        if (rows < 0) return state.SkipWithError("the statement failed");
    }
    state.counters["rows"] = double(rows);
}

void BM_UspMonthGradesStatement(benchmark::State& state) { monthGradesRead(state, true); }
BENCHMARK(BM_UspMonthGradesStatement)->Apply(CollegeSizes);

// The floor of the one above: the grid's own read of the subject's grades of the month.
void BM_UspMonthGradesOneSubjectRead(benchmark::State& state) { monthGradesRead(state, false); }
BENCHMARK(BM_UspMonthGradesOneSubjectRead)->Apply(CollegeSizes);

// The summary's floor: the studying students, the monthly marks the journal shows and
// the absences of the study year, one plain read each by date range, summed per student
// as the rows come; it counts what the summary's own load counts (checked before it is
// timed).
void BM_DocumentSummaryStudyYearHandSql(benchmark::State& state) {
    RatingQuery summary;
    summary.periodStart = QDate(2022, 9, 1);
    summary.periodEnd = QDate(2023, 7, 1);
    summary.gradeKind = RatingGradeKind::Month;
    summary.countLessons = false;
    summary.shownMonthGrades = true;
    MeasurePeriodFloor(state, summary);
}
BENCHMARK(BM_DocumentSummaryStudyYearHandSql)->Apply(CollegeSizes);

}  // namespace
