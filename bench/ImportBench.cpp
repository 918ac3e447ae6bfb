// The imports on college-size data: a students workbook of 10,000 rows read, checked
// and stored by the directory import; a month of 50 groups (about 4,400 lessons)
// merged by the lessons import. Each reports its time and the statements it ran.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "db/NewDatabase.h"
#include "db/SharedState.h"
#include "import/ImportCheck.h"
#include "import/ImportConfig.h"
#include "import/ImportFixtures.h"
#include "import/ImportLoaders.h"
#include "import/LessonsImport.h"
#include "platform/Database.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

namespace {

class Folder {
public:
    Folder() {
        SetProgramFolder(dir_.path());
        SetSettingsFile(QDir(dir_.path()).filePath(QStringLiteral("tessora.ini")));
    }
    ~Folder() {
        gDatabase.reset();
        SetSettingsFile(QString());
        SetProgramFolder(QString());
    }
    QString file(const QString& name) const { return QDir(dir_.path()).filePath(name); }

private:
    QTemporaryDir dir_;
};

void BM_ImportStudentsWorkbook(benchmark::State& state) {
    Folder folder;
    QString college = folder.file(QStringLiteral("college.mdb"));
    if (!CreateNewDatabase(college, true)) {
        state.SkipWithError("no database");
        return;
    }
    gDatabase->execute(QStringLiteral("DELETE FROM SPSTUD; DELETE FROM SPGRUP"));
    gDatabase->execute(QStringLiteral("INSERT INTO SPGRUP (NAIM, KURS) VALUES ('ИС-11', 1)"));
    Rows rows = {{"Фамилия", "Имя", "Отчество", "Группа", "П/г", "Пол", "Дата рождения", "Адрес",
                  "Телефон"}};
    for (int i = 0; i < 10000; ++i)
        rows << QStringList{QStringLiteral("Фамилия%1").arg(i),
                            QStringLiteral("Имя%1").arg(i % 97),
                            QStringLiteral("Отчество%1").arg(i % 31),
                            QStringLiteral("ИС-11"),
                            QStringLiteral("#NUM:%1").arg(1 + i % 2),
                            i % 2 ? QStringLiteral("#BOOL:1") : QStringLiteral("#BOOL:0"),
                            QStringLiteral("#DATE:%1")
                                .arg(QDate(2004, 1, 1).addDays(i % 900).toString(Qt::ISODate)),
                            QStringLiteral("г. Город, ул. Улица, д. %1").arg(i),
                            QStringLiteral("+7 900 %1").arg(1000000 + i)};
    const QString path = folder.file(QStringLiteral("students.xlsx"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(MakeXlsx(rows));
    f.close();
    const ImportKindConfig config = MakeImportConfig(15, 0, gDatabase.get());
    quint64 statements = 0;
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gDatabase->execute(QStringLiteral("DELETE FROM SPSTUD"));
        const quint64 before = gDatabase->statementCount();
        state.ResumeTiming();
        const ImportLoadResult loaded =
            LoadImportFile(config, kFileSpreadsheet, path, QStringLiteral("ИС-11"));
        QList<int> all;
        for (int i = 0; i < loaded.rows.size(); ++i) all << i;
        const ImportRunResult check =
            CheckOrImportRows(gDatabase.get(), config, loaded.rows, all, true);
        const ImportRunResult import =
            CheckOrImportRows(gDatabase.get(), config, loaded.rows, all, false);
        benchmark::DoNotOptimize(check.count);
        stored = import.count;
        statements = gDatabase->statementCount() - before;
    }
    state.counters["rows"] = stored;
    state.counters["statements"] = double(statements);
}
BENCHMARK(BM_ImportStudentsWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

// A schedule file: 4 specialities, 50 groups, 60 teachers, 20 subjects, 10 loads per
// group, and 4 lessons a day of every working day of February 2026 for every group.
bool fillSchedule(Database& db) {
    Transaction tx(&db);
    bool ok = db.execute(QStringLiteral(
        "DELETE FROM UROKI; DELETE FROM SPNAGR; DELETE FROM SPGRUP; DELETE FROM SPOTD; "
        "DELETE FROM SPPREP; DELETE FROM SPPRED; DELETE FROM SPTIPZ; "
        "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 4) "
        "INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) SELECT n, '0' || n, 'С' || n, 'Специальность ' "
        "|| n FROM s; "
        "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 60) "
        "INSERT INTO SPPREP (IDP, FAMIO) SELECT n, 'Преподаватель ' || n FROM s; "
        "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 20) "
        "INSERT INTO SPPRED (IDD, NAIM) SELECT n, 'Дисциплина ' || n FROM s; "
        "INSERT INTO SPTIPZ (NAIM) VALUES ('Лекция'), ('Практика'); "
        "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 50) "
        "INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM, IDP) SELECT n, 1 + n % 4, 1 + n % 4, 'Группа ' "
        "|| n, n FROM s; "
        "WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n < 499) "
        "INSERT INTO SPNAGR (IDN, IDP, IDG, IDD, CHSEM, DATNN, DATKK) SELECT n + 1, 1 + n % 60, "
        "1 + n / 10, 1 + (n % 10) * 2, 72, '2025-09-01', '2026-06-30' FROM s"));
    // 20 working days of February 2026 × 4 lessons × 50 groups, plus one Saturday.
    QDate day(2026, 2, 1);
    int inserted = 0;
    for (; ok && day.month() == 2; day = day.addDays(1)) {
        if (day.dayOfWeek() == 7) continue;
        for (int lesson = 1; lesson <= 4 && ok && inserted < 4400; ++lesson) {
            ok = db.execute(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDD, IDN, IDR) "
                                           "SELECT ?, ?, IDP, IDG, IDD, IDN, 0 FROM SPNAGR "
                                           "WHERE (IDN - 1) % 10 = ?"),
                            {DateToStorage(day), lesson, (day.day() + lesson) % 10});
            inserted += 50;
        }
    }
    return ok && tx.commit();
}

void BM_MergeMonthOfLessons(benchmark::State& state) {
    Folder folder;
    QString source = folder.file(QStringLiteral("schedule.mdb"));
    if (!CreateNewDatabase(source, true) || !fillSchedule(*gDatabase)) {
        state.SkipWithError("no schedule");
        return;
    }
    const int lessons = gDatabase->scalar(QStringLiteral("SELECT count(*) FROM UROKI")).toInt();
    gDatabase.reset();
    QString work = folder.file(QStringLiteral("work.mdb"));
    if (!CreateNewDatabase(work, true)) {
        state.SkipWithError("no database");
        return;
    }
    gDatabase.reset();
    const QString copy = folder.file(QStringLiteral("run.mdb"));
    int added = 0;
    quint64 statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gDatabase.reset();
        QFile::remove(copy);
        QFile::copy(work, copy);
        DbError err;
        gDatabase = Database::open(copy, true, &err);
        gDatabase->execute(
            QStringLiteral("DELETE FROM UROKI; DELETE FROM SPNAGR; DELETE FROM "
                           "SPGRUP; DELETE FROM SPOTD; DELETE FROM SPPREP; "
                           "DELETE FROM SPPRED"));
        const quint64 before = gDatabase->statementCount();
        state.ResumeTiming();
        auto src = LessonsSource::open(source, &err);
        const LessonsMergeResult r =
            MergeLessons(gDatabase.get(), *src, QDate(2026, 2, 1), QDate(2026, 2, 28));
        added = r.lessonsAdded;
        statements = gDatabase->statementCount() - before;
    }
    state.counters["source_lessons"] = lessons;
    state.counters["lessons_added"] = added;
    state.counters["statements"] = double(statements);
}
BENCHMARK(BM_MergeMonthOfLessons)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
