// The ratings of specialities and groups on a college-size database: 4 specialities,
// 80 groups of 25 students, three study years of lessons, about 2,000,000 absences and
// 1,000,000 grades. Reports the time and the statements of one build.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include "db/NewDatabase.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "reports/LView.h"
#include "reports/RatingEngine.h"

namespace {

// A pseudo-random number of row n, the same on every run.
QString mix(const char* n, int salt, int modulo) {
    return QStringLiteral("(((%1) * 1103515245 + %2) % 2147483648 / 7) % %3")
        .arg(QString::fromLatin1(n))
        .arg(salt)
        .arg(modulo);
}

// Rows 0 .. count - 1 as "n".
QString numbers(qint64 count) {
    return QStringLiteral(
               "WITH RECURSIVE seq(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM seq "
               "WHERE n < %1) ")
        .arg(count - 1);
}

class CollegeForRating {
public:
    CollegeForRating() {
        SetProgramFolder(dir_.path());
        SetSettingsFile(QDir(dir_.path()).filePath(QStringLiteral("tessora.ini")));
        QString path = QDir(dir_.path()).filePath(QStringLiteral("college.mdb"));
        ok_ = CreateNewDatabase(path, true) && fill();
    }
    ~CollegeForRating() {
        gRaspRs.reset();
        gDatabase.reset();
        SetSettingsFile(QString());
        SetProgramFolder(QString());
    }
    bool ok() const { return ok_; }

private:
    bool fill() {
        Database& db = *gDatabase;
        Transaction tx(&db);
        const QString first = QStringLiteral("'2021-09-01'");
        const bool ok =
            db.execute(
                QStringLiteral("DELETE FROM POS; DELETE FROM USP; DELETE FROM UROKI; "
                               "DELETE FROM SPSTUD; DELETE FROM SPGRUP; DELETE FROM SPOTD")) &&
            db.execute(numbers(4) +
                       QStringLiteral("INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) "
                                      "SELECT n + 1, 'К' || n, 'С' || n, 'Специальность ' || n "
                                      "FROM seq")) &&
            db.execute(numbers(80) +
                       QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, NAIM, KURS) "
                                      "SELECT n + 1, n % 4 + 1, 'Группа ' || n, n / 20 + 1 "
                                      "FROM seq")) &&
            db.execute(numbers(2000) +
                       QStringLiteral("INSERT INTO SPSTUD (ID, IDG, IDGG, FAM, prikazOtch) "
                                      "SELECT n + 1, n / 25 + 1, n % 2 + 1, 'Студент ' || n, "
                                      "CASE WHEN n % 50 = 7 THEN 'Приказ' ELSE '' END FROM seq")) &&
            // Six lessons a day on 750 days for each group; the last two by subgroups.
            db.execute(numbers(80 * 750 * 6) +
                       QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) "
                                      "SELECT date(%1, '+' || (n / 480 * 1095 / 750) || ' days'), "
                                      "n % 6 + 1, n / 6 % 80 + 1, "
                                      "CASE WHEN n % 6 < 4 THEN 0 ELSE n % 6 - 3 END, 1 FROM seq")
                           .arg(first)) &&
            db.execute(numbers(2000000) +
                       QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) "
                                      "SELECT %1 + 1, CASE WHEN n % 3 = 0 THEN 2 ELSE 0 END, "
                                      "CASE WHEN n % 3 = 0 THEN 0 ELSE 2 END, "
                                      "date(%2, '+' || (n * 1095 / 2000000) || ' days'), "
                                      "n % 6 + 1, 1 FROM seq")
                           .arg(mix("n", 12345, 2000), first)) &&
            db.execute(numbers(1000000) +
                       QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) "
                                      "SELECT %1 + 1, n % 60 + 1, %2 + 1, "
                                      "date(%3, '+' || (n * 1095 / 1000000) || ' days'), "
                                      "CASE WHEN n % 20 = 0 THEN -1 ELSE 0 END, "
                                      "CASE WHEN n % 20 > 5 THEN -1 ELSE 0 END FROM seq")
                           .arg(mix("n", 777, 2000), mix("n", 4242, 5), first));
        return ok && tx.commit();
    }

    QTemporaryDir dir_;
    bool ok_ = false;
};

CollegeForRating& college() {
    static CollegeForRating c;
    return c;
}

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
    if (!college().ok()) {
        state.SkipWithError("no database");
        return;
    }
    quint64 statements = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const quint64 before = gDatabase->statementCount();
        const RatingData data = RatingData::load(*gDatabase, q);
        const QList<RatingRow> specialities = data.specialityRows();
        const QList<RatingRow> groups = data.groupRows(specialities.value(0).key);
        statements = gDatabase->statementCount() - before;
        rows = specialities.size() + groups.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["statements"] = double(statements);
    state.counters["rows"] = double(rows);
}

void BM_RatingMonth(benchmark::State& state) {
    buildBoth(state, query(RatingGradeKind::Month, QDate(2023, 3, 1), QDate(2023, 4, 1)));
}
BENCHMARK(BM_RatingMonth)->Unit(benchmark::kMillisecond);

void BM_RatingStudyYearFinal(benchmark::State& state) {
    buildBoth(state, query(RatingGradeKind::Final, QDate(2022, 9, 1), QDate(2023, 7, 1)));
}
BENCHMARK(BM_RatingStudyYearFinal)->Unit(benchmark::kMillisecond);

void BM_RatingThreeYears(benchmark::State& state) {
    buildBoth(state, query(RatingGradeKind::Month, QDate(2021, 9, 1), QDate(2024, 9, 1)));
}
BENCHMARK(BM_RatingThreeYears)->Unit(benchmark::kMillisecond);

// The window's own build: both lists filled and charted, a month.
void BM_RatingWindowBuild(benchmark::State& state) {
    if (!college().ok()) {
        state.SkipWithError("no database");
        return;
    }
    SaveSetting(QStringLiteral("User"), QStringLiteral("LWdate1"), QStringLiteral("01.03.2023"));
    SaveSetting(QStringLiteral("User"), QStringLiteral("LWdate2"), QStringLiteral("01.04.2023"));
    gWorkDate = QDate(2023, 3, 1);
    auto* w = new LView;
    for (auto _ : state) w->BuildSpecialityRating();
    state.counters["statements"] = double(w->LastBuildStatements);
    delete w;
}
BENCHMARK(BM_RatingWindowBuild)->Unit(benchmark::kMillisecond);

}  // namespace
