// The attendance month grid of one 30-student group on a college-size database (100
// groups, 3,000 students, a study year of lessons and absences), in the day view and
// the lesson view, against one hand-written aggregate query over the same rows.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include "attendance/PosGrid.h"
#include "attendance/PosMarking.h"
#include "db/NewDatabase.h"
#include "db/SharedState.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

namespace {

constexpr int kGroups = 100;
constexpr int kStudentsPerGroup = 30;
constexpr int kSubjects = 40;
constexpr int kLessonsPerDay = 4;

class CollegeJournal {
public:
    CollegeJournal() {
        SetProgramFolder(dir_.path());
        SetSettingsFile(QDir(dir_.path()).filePath(QStringLiteral("tessora.ini")));
        QString path = QDir(dir_.path()).filePath(QStringLiteral("college.mdb"));
        ok_ = CreateNewDatabase(path, true) && fill();
    }
    ~CollegeJournal() {
        gRaspRs.reset();
        gDatabase.reset();
        SetSettingsFile(QString());
        SetProgramFolder(QString());
    }
    bool ok() const { return ok_; }

private:
    // Lessons on working days of September .. June, four a day, subjects in turn; an
    // absence for roughly one student-lesson in twenty.
    bool fill() {
        Database& db = *gDatabase;
        Transaction tx(&db);
        for (int s = 1; s <= kSubjects; ++s)
            db.execute(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (?, ?)"),
                       {s, QStringLiteral("Дисциплина %1").arg(s, 2, 10, QLatin1Char('0'))});
        qint64 student = 0;
        quint32 seed = 12345;
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
        for (int g = 1; g <= kGroups; ++g) {
            db.execute(QStringLiteral("INSERT INTO SPGRUP (IDG, NAIM) VALUES (?, ?)"),
                       {g, QStringLiteral("Группа %1").arg(g, 3, 10, QLatin1Char('0'))});
            QList<qint64> ids;
            for (int i = 0; i < kStudentsPerGroup; ++i) {
                ++student;
                db.execute(QStringLiteral("INSERT INTO SPSTUD (ID, IDG, IDGG, FAM, IM, OTCH) "
                                          "VALUES (?, ?, ?, ?, 'Иван', 'Петрович')"),
                           {student, g, i % 2 + 1, QStringLiteral("Студент%1").arg(student)});
                ids << student;
            }
            for (int s = 0; s < 8; ++s)
                db.execute(QStringLiteral("INSERT INTO SPNAGR (IDG, IDD, IDGG, DATNN, DATKK) "
                                          "VALUES (?, ?, 0, ?, ?)"),
                           {g, (g + s) % kSubjects + 1, QDate(2024, 9, 1), QDate(2025, 6, 30)});
            for (QDate d(2024, 9, 2); d <= QDate(2025, 6, 30); d = d.addDays(1)) {
                if (d.dayOfWeek() > 5) continue;
                for (int ur = 1; ur <= kLessonsPerDay; ++ur) {
                    const int subject = (g + d.dayOfWeek() + ur) % 8;
                    const int idd = (g + subject) % kSubjects + 1;
                    db.execute(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) "
                                              "VALUES (?, ?, ?, 0, ?)"),
                               {d, ur, g, idd});
                    for (qint64 id : ids) {
                        if (next() % 20 != 0) continue;
                        const bool excused = next() % 3 == 0;
                        db.execute(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) "
                                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                                   {id, excused ? 2 : 0, excused ? 0 : 2, d, ur, idd});
                    }
                }
            }
        }
        return tx.commit();
    }

    QTemporaryDir dir_;
    bool ok_ = false;
};

CollegeJournal& college() {
    static CollegeJournal c;
    return c;
}

PosGridFilter marchFilter(bool lessonView) {
    PosGridFilter f;
    f.monthIndex = 2;  // March: six months of the study year before it
    f.yearText = QStringLiteral("2025");
    f.groupChosen = true;
    f.groupId = 50;
    f.subjectId = lessonView ? (50 + 1) % kSubjects + 1 : 0;
    f.lessonView = lessonView;
    f.useSchedule = true;
    f.hoursPerLesson = 2;
    return f;
}

void buildGrid(benchmark::State& state, bool lessonView) {
    if (!college().ok()) {
        state.SkipWithError("no database");
        return;
    }
    const PosGridFilter f = marchFilter(lessonView);
    quint64 statements = 0;
    int columns = 0;
    for (auto _ : state) {
        const quint64 before = gDatabase->statementCount();
        PosGrid g = BuildPosGrid(*gDatabase, f);
        statements = gDatabase->statementCount() - before;
        columns = g.colCount;
        benchmark::DoNotOptimize(g);
    }
    state.counters["statements"] = double(statements);
    state.counters["columns"] = columns;
}

void BM_PosGridDayView(benchmark::State& state) { buildGrid(state, false); }
void BM_PosGridLessonView(benchmark::State& state) { buildGrid(state, true); }

// One hand-written aggregate query over the rows the grid reads: the group's absences
// from the start of the study year to the month's end, summed per student and day (the
// days before the month in one sum per student).
void BM_PosGridAggregateQuery(benchmark::State& state) {
    if (!college().ok()) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<Recordset> rs = gDatabase->openRecordset(
            QStringLiteral("SELECT POS.ID, CASE WHEN POS.dat < ? THEN '' ELSE POS.dat END AS d, "
                           "sum(POS.uv), sum(POS.nuv) FROM POS INNER JOIN SPSTUD ON POS.ID = "
                           "SPSTUD.ID WHERE SPSTUD.IDG = ? AND POS.dat >= ? AND POS.dat < ? "
                           "GROUP BY POS.ID, d"),
            {QDate(2025, 3, 1), 50, QDate(2024, 9, 1), QDate(2025, 4, 1)});
        benchmark::DoNotOptimize(rs);
    }
}

// The same for the month's rows alone.
void BM_PosGridMonthQuery(benchmark::State& state) {
    if (!college().ok()) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<Recordset> rs = gDatabase->openRecordset(
            QStringLiteral("SELECT POS.ID, POS.dat, sum(POS.uv), sum(POS.nuv) FROM POS "
                           "INNER JOIN SPSTUD ON POS.ID = SPSTUD.ID WHERE SPSTUD.IDG = ? "
                           "AND POS.dat >= ? AND POS.dat < ? GROUP BY POS.ID, POS.dat"),
            {50, QDate(2025, 3, 1), QDate(2025, 4, 1)});
        benchmark::DoNotOptimize(rs);
    }
}

BENCHMARK(BM_PosGridDayView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosGridLessonView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosGridAggregateQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosGridMonthQuery)->Unit(benchmark::kMillisecond);

// The student day card's fill: the student, the day's lessons and the student's rows.
void BM_DayCardFill(benchmark::State& state) {
    if (!college().ok()) {
        state.SkipWithError("no database");
        return;
    }
    const qint64 student = 49 * kStudentsPerGroup + 7;  // a student of group 50
    quint64 statements = 0;
    for (auto _ : state) {
        const quint64 before = gDatabase->statementCount();
        DayCard card = DayCard::Load(*gDatabase, false, student, QDate(2025, 3, 12), 0);
        statements = gDatabase->statementCount() - before;
        benchmark::DoNotOptimize(card);
    }
    state.counters["statements"] = double(statements);
}

// An absence over 31 days (March) planned and written, rolled back after each run.
void BM_PeriodRun31Days(benchmark::State& state) {
    if (!college().ok()) {
        state.SkipWithError("no database");
        return;
    }
    const qint64 student = 49 * kStudentsPerGroup + 7;
    quint64 statements = 0;
    int writes = 0;
    for (auto _ : state) {
        Transaction tx(gDatabase.get());
        const quint64 before = gDatabase->statementCount();
        PeriodPlanner p =
            PeriodPlanner::Load(*gDatabase, student, QDate(2025, 3, 1), QDate(2025, 3, 31));
        const PeriodPlanner::Step step = p.run(true, 2);
        QString error;
        ApplyPeriodOps(*gDatabase, student, step.ops, &error);
        statements = gDatabase->statementCount() - before;
        writes = int(step.ops.size());
        state.PauseTiming();
        tx.rollback();
        state.ResumeTiming();
    }
    state.counters["statements"] = double(statements);
    state.counters["writes"] = writes;
}

BENCHMARK(BM_DayCardFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodRun31Days)->Unit(benchmark::kMillisecond);

}  // namespace
