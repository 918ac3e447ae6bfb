// What an import source may expand to is bounded before it is expanded: small files
// that claim millions of cells, cells of millions of characters, and databases whose
// generated columns or views compute huge values are refused, in a child process
// whose memory is held to a limit, while the repeats every office program writes
// cost nothing.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <cstdio>
#include <functional>

#include "CollegeDb.h"
#include "db/SharedState.h"
#include "import/Form1.h"
#include "import/ImportCheck.h"
#include "import/ImportConfig.h"
#include "import/ImportFixtures.h"
#include "import/ImportLoaders.h"
#include "import/ImportMemory.h"
#include "import/LessonsImport.h"
#include "import/SourceDatabase.h"
#include "import/SpreadsheetReader.h"
#include "import/WordTableReader.h"
#include "import/frmImport.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "support/ChildTest.h"
#include "support/DateKeys.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator interface (its header ships with clang only).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace {

// The memory a child's work may take above what the child started with, unless a
// check gives its own.
constexpr qint64 kChildLimit = 256LL * 1024 * 1024;
constexpr int kOverLimit = 3;
qint64 g_childLimit = kChildLimit;

struct ChildOutcome {
    bool finished = false;  // the work ran to its end (no crash, no limit reached)
    bool passed = false;    // and said so
    qint64 peakBytes = 0;   // what it took above the child's start
};

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer reserves terabytes of address space for its shadow memory, so an
// address-space limit tells nothing under it. The child counts the bytes its heap
// holds through the allocator's hooks instead, and stops itself past the limit.
std::atomic<qint64> g_live{0};
std::atomic<qint64> g_peak{0};
void onMalloc(const volatile void*, size_t size) {
    const qint64 live = g_live += qint64(size);
    if (live > g_peak) g_peak = live;
    if (live > g_childLimit) _exit(kOverLimit);
}
void onFree(const volatile void* p) {
    // Memory the parent held before the fork counts as nothing when freed, so the peak
    // errs on the high side.
    const qint64 size = qint64(__sanitizer_get_allocated_size(p));
    qint64 live = g_live.load();
    while (!g_live.compare_exchange_weak(live, qMax<qint64>(0, live - size))) {
    }
}
#else
// Pages of the process: its address space (field 0) or what it holds in memory (1).
qint64 statmPages(int field) {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().split(' ').value(field).toLongLong();
}
#endif

// Runs work in a child process whose memory is limited; true from work means it got
// the outcome it wanted.
ChildOutcome RunWithBoundedMemory(const std::function<bool()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        qint64 peak = 0;
        bool passed = false;
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
        passed = work();
        peak = g_peak.load();
#else
        const qint64 page = sysconf(_SC_PAGESIZE);
        const rlim_t cap = rlim_t(statmPages(0) * page + g_childLimit);
        const rlimit limit{cap, cap};
        setrlimit(RLIMIT_AS, &limit);
        const qint64 rssAtStart = statmPages(1) * page;
        try {
            passed = work();
        } catch (const std::bad_alloc&) {
            _exit(kOverLimit);
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        peak = qMax<qint64>(0, qint64(usage.ru_maxrss) * 1024 - rssAtStart);
#endif
        const qint64 message[2] = {passed ? 1 : 0, peak};
        const ssize_t written = write(fds[1], message, sizeof message);
        _exit(written == sizeof message ? 0 : 1);
    }
    close(fds[1]);
    ChildOutcome outcome;
    qint64 message[2] = {0, 0};
    const ssize_t got = read(fds[0], message, sizeof message);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == sizeof message;
    outcome.passed = outcome.finished && message[0] == 1;
    outcome.peakBytes = message[1];
    return outcome;
}

// The work comes to the outcome it wants within the memory limit.
void ExpectWithinBoundedMemory(const char* what, const std::function<bool()>& work,
                               qint64 limit = kChildLimit) {
    SCOPED_TRACE(what);
    g_childLimit = limit;
    QElapsedTimer clock;
    clock.start();
    const ChildOutcome outcome = RunWithBoundedMemory(work);
    const double seconds = double(clock.elapsed()) / 1000;
    g_childLimit = kChildLimit;
    EXPECT_TRUE(outcome.finished) << "the child crashed or passed the memory limit";
    EXPECT_TRUE(outcome.passed) << "the file was not read or refused as it should be";
    EXPECT_LT(outcome.peakBytes, limit);
    std::printf("peak memory of %s: %.1f MB in %.1f s\n", what,
                double(outcome.peakBytes) / (1024 * 1024), seconds);
}

const QByteArray kOdfHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>";

// A workbook (or, as a document, a text) whose one table holds the rows given as XML.
QByteArray OdfFile(const QByteArray& rows, bool document = false) {
    const QByteArray body = document ? "text" : "spreadsheet";
    const QByteArray content = kOdfHead + "<office:" + body + "><table:table table:name=\"T\">" +
                               rows + "</table:table></office:" + body +
                               "></office:body></office:document-content>";
    return MakeZip(
        {{QStringLiteral("mimetype"), document ? "application/vnd.oasis.opendocument.text"
                                               : "application/vnd.oasis.opendocument.spreadsheet"},
         {QStringLiteral("content.xml"), content}});
}

QByteArray TextCell(const QByteArray& inner, const QByteArray& attributes = {}) {
    return "<table:table-cell office:value-type=\"string\"" + attributes + "><text:p>" + inner +
           "</text:p></table:table-cell>";
}

QByteArray Row(const QByteArray& cells, const QByteArray& attributes = {}) {
    return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
}

// One cell of n × 1000 blanks written as n <text:s text:c="1000"/>.
QByteArray BlanksCell(int n) {
    QByteArray spaces;
    spaces.reserve(qsizetype(n) * 22);
    for (int i = 0; i < n; ++i) spaces += "<text:s text:c=\"1000\"/>";
    return TextCell("x" + spaces + "y");
}

bool RefusedAsTooLargeSheet(const QString& path) {
    TableGrid grid;
    ReadError err;
    return !ReadSpreadsheetFile(path, &grid, &err) && err.number == kReadErrTooLarge &&
           err.description.startsWith(QStringLiteral("Файл слишком велик для импорта"));
}

bool RefusedAsTooLargeTable(const QString& path) {
    TableGrid grid;
    ReadError err;
    return ReadWordTableFile(path, &grid, &err) == WordTableOutcome::Failed &&
           err.number == kReadErrTooLarge;
}

}  // namespace

TEST(OpenDocumentBounds, SheetsAndTablesThatExpandPastTheLimitsAreRefused) {
    // 647 bytes claiming 99,998 rows of 1,024 cells.
    const QString cells =
        WriteTestFile(QStringLiteral("cells.ods"),
                      OdfFile(Row(TextCell("x", " table:number-columns-repeated=\"1024\""),
                                  " table:number-rows-repeated=\"99998\"")));
    ExpectWithinBoundedMemory("repeated rows × columns (.ods)",
                              [&] { return RefusedAsTooLargeSheet(cells); });

    // A million blank runs of 1,000 in one cell: a billion characters.
    const QByteArray blanks = BlanksCell(1000000);
    const QString odsCell = WriteTestFile(QStringLiteral("cell.ods"), OdfFile(Row(blanks)));
    ExpectWithinBoundedMemory("blanks of one cell (.ods)",
                              [&] { return RefusedAsTooLargeSheet(odsCell); });
    const QString odtCell = WriteTestFile(QStringLiteral("cell.odt"), OdfFile(Row(blanks), true));
    ExpectWithinBoundedMemory("blanks of one cell (.odt)",
                              [&] { return RefusedAsTooLargeTable(odtCell); });

    // Each cell within its own bound, the sheet's characters together past theirs.
    QByteArray rows;
    for (int r = 0; r < 400; ++r) rows += Row(BlanksCell(90));
    const QString whole = WriteTestFile(QStringLiteral("whole.ods"), OdfFile(rows));
    ExpectWithinBoundedMemory("characters of the whole sheet (.ods)",
                              [&] { return RefusedAsTooLargeSheet(whole); });
    const QString wholeOdt = WriteTestFile(QStringLiteral("whole.odt"), OdfFile(rows, true));
    ExpectWithinBoundedMemory("characters of the whole table (.odt)",
                              [&] { return RefusedAsTooLargeTable(wholeOdt); });

    // The loader says so with the spreadsheet's "too large" message.
    const ImportLoadResult r = LoadImportFile(MakeImportConfig(kKindTeachers, 0, nullptr),
                                              kFileSpreadsheet, cells, QString());
    EXPECT_TRUE(r.closeDialog);
    EXPECT_EQ(r.message,
              kUnexpectedError + QStringLiteral("32001 Файл слишком велик для импорта (не более "
                                                "100000 строк, частей файла не более 64 МБ)."));
}

TEST(OpenDocumentBounds, TrailingRepeatedEmptyRowsAndColumnsCostNothing) {
    // As office programs write a sheet: each row padded to the last column, then the
    // rest of the sheet's million rows as one repeated empty row.
    const QByteArray padding = "<table:table-cell table:number-columns-repeated=\"16382\"/>";
    QByteArray rows = Row(TextCell("Фамилия И.О.") + padding);
    for (const char* name : {"Иванов И.И.", "Петров П.П."}) rows += Row(TextCell(name) + padding);
    rows += Row("<table:table-cell table:number-columns-repeated=\"16384\"/>",
                " table:number-rows-repeated=\"1048573\"");
    const QString path = WriteTestFile(QStringLiteral("padded.ods"), OdfFile(rows));
    const ChildOutcome outcome = RunWithBoundedMemory([&] {
        TableGrid grid;
        ReadError err;
        return ReadSpreadsheetFile(path, &grid, &err) && grid.rows.size() == 3 &&
               grid.lastColumn == 1 && grid.rows.at(2).at(0).text == QStringLiteral("Петров П.П.");
    });
    EXPECT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.passed);
}

namespace {

// The month the lessons import reads the sources below for, when no other matters.
const QDate kFebruary(2026, 2, 1);
const QDate kFebruaryEnd(2026, 2, 28);

// A database of the program whose teachers' table has, besides its rows, what the
// statements given add.
QString SourceWith(const QString& name, const QStringList& statements) {
    const QString path = OpenEmptyDatabase(name);
    EXPECT_TRUE(gDatabase->execute(
        QStringLiteral("INSERT INTO SPPREP (FAMIO, TABNOM) VALUES ('Петров П.П.', '7')")));
    for (const QString& sql : statements)
        EXPECT_TRUE(gDatabase->execute(sql)) << gDatabase->lastError().description.toStdString();
    CloseTestDatabase();
    return path;
}

ImportLoadResult LoadTeachers(const QString& path) {
    return LoadImportFile(MakeImportConfig(kKindTeachers, 0, nullptr), kFileDatabase, path,
                          QString());
}

bool TeachersRefusedAsTooLarge(const QString& path) {
    const ImportLoadResult r = LoadTeachers(path);
    return r.rows.isEmpty() &&
           r.message.startsWith(kLoaderStopped + QStringLiteral("3343 Таблица \"SPPREP\" слишком "
                                                                "велика для импорта"));
}

bool TeachersRead(const QString& path, const QList<QStringList>& rows) {
    const ImportLoadResult r = LoadTeachers(path);
    return r.message.isEmpty() && r.rows == rows;
}

// The lessons import reads the source for March 2023, and keeps as many lessons as a
// table may hold.
bool MarchReadWhole(const QString& path) {
    DbError err;
    const auto source = LessonsSource::open(path, QDate(2023, 3, 1), QDate(2023, 3, 31), &err);
    return source && source->table(QStringLiteral("UROKI")).rows.size() == kMaxSourceRows;
}

}  // namespace

TEST(SourceDatabaseBounds, HugeComputedValuesComeToNothingAndHugeTablesAreRefused) {
    // A generated column that would be 100 million characters long reads as no value.
    const QString generated =
        SourceWith(QStringLiteral("generated.mdb"),
                   {QStringLiteral("ALTER TABLE SPPREP ADD COLUMN BIG TEXT GENERATED ALWAYS AS "
                                   "(printf('%.*c', 100000000, 'x')) VIRTUAL")});
    ExpectWithinBoundedMemory("generated column (directory import)", [&] {
        return TeachersRead(generated, {{"7", "Петров П.П.", ""}});
    });
    ExpectWithinBoundedMemory("generated column (lessons import)", [&] {
        DbError err;
        const auto source = LessonsSource::open(generated, kFebruary, kFebruaryEnd, &err);
        if (!source) return false;
        const SourceTable& t = source->table(QStringLiteral("SPPREP"));
        return t.rows.size() == 1 && t.column(QStringLiteral("BIG")) >= 0 &&
               t.rows.at(0).at(t.column(QStringLiteral("BIG"))).isNull();
    });

    // So does a view's.
    const QString view = SourceWith(
        QStringLiteral("view.mdb"),
        {QStringLiteral("ALTER TABLE SPPREP RENAME TO TEACHERS"),
         QStringLiteral("CREATE VIEW SPPREP AS SELECT IDP, TABNOM, printf('%.*c', 100000000, "
                        "'x') AS FAMIO, MEMO FROM TEACHERS")});
    ExpectWithinBoundedMemory("view (directory import)", [&] {
        return TeachersRead(view, {{"7", "", ""}});
    });

    // A view that gives rows without end, and a stored value past the limit.
    const QString endless = SourceWith(
        QStringLiteral("endless.mdb"),
        {QStringLiteral("DROP TABLE SPPREP"),
         QStringLiteral("CREATE VIEW SPPREP AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                        "SELECT i + 1 FROM n) SELECT i AS IDP, 'Учитель ' || i AS FAMIO, "
                        "NULL AS TABNOM, NULL AS MEMO FROM n")});
    ExpectWithinBoundedMemory("view without end (directory import)",
                              [&] { return TeachersRefusedAsTooLarge(endless); });
    const QString stored = SourceWith(
        QStringLiteral("stored.mdb"),
        {QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES (printf('%.*c', 3000000, 'x'))")});
    ExpectWithinBoundedMemory("stored 3 MB name (directory import)",
                              [&] { return TeachersRefusedAsTooLarge(stored); });
    ExpectWithinBoundedMemory("stored 3 MB name (lessons import)", [&] {
        DbError err;
        return !LessonsSource::open(stored, kFebruary, kFebruaryEnd, &err) &&
               err.description.contains(QStringLiteral("слишком велика для импорта"));
    });
}

TEST(SourceDatabaseBounds, RowsOfEmptyValuesAreCountedAsTheyAreHeld) {
    // 500,000 rows of 256 empty texts: no text at all, yet billions of values held.
    QStringList empties;
    for (int i = 0; i < 256; ++i) empties << QStringLiteral("'' AS C%1").arg(i);
    const QString rows = QStringLiteral(
                             "AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                             "LIMIT 500000) SELECT %1 FROM n")
                             .arg(empties.join(u','));
    // The lessons all of one day of the month read, the rest of their values empty.
    const QString lessonRows = QString(rows).replace(
        QStringLiteral("'' AS C0,'' AS C1,"), QStringLiteral("'2026-02-03' AS DAT,0 AS IDR,"));
    const QString path = SourceWith(
        QStringLiteral("empty-cells.mdb"),
        {QStringLiteral("DROP TABLE UROKI"), QStringLiteral("CREATE VIEW UROKI ") + lessonRows,
         QStringLiteral("DROP TABLE SPSTUD"), QStringLiteral("CREATE VIEW SPSTUD ") + rows});
    auto tooLarge = [](const QString& table) {
        return QStringLiteral(
                   "3343 Таблица \"%1\" слишком велика для импорта (не более 200000 "
                   "строк, 256 полей и 128 МБ данных).")
            .arg(table);
    };
    // What the reader holds is bounded, and it holds nearly all its memory.
    const qint64 limit = kMaxSourceMemory + 64LL * 1024 * 1024;
    ExpectWithinBoundedMemory(
        "empty values (students import)",
        [&] {
            const ImportLoadResult r = LoadImportFile(MakeImportConfig(kKindStudents, 0, nullptr),
                                                      kFileDatabase, path, QStringLiteral("Р-11"));
            return r.rows.isEmpty() && r.message == kLoaderStopped + tooLarge("SPSTUD");
        },
        limit);
    ExpectWithinBoundedMemory(
        "empty values (lessons import)",
        [&] {
            DbError err;
            bool periodTooLarge = false;
            return !LessonsSource::open(path, kFebruary, kFebruaryEnd, &err, &periodTooLarge) &&
                   periodTooLarge &&
                   err.description ==
                       QStringLiteral(
                           "За период с 01.02.2026 по 28.02.2026 в таблице \"UROKI\" "
                           "источника слишком много данных для импорта (не более "
                           "200000 строк и 128 МБ). Выберите более короткий период.");
        },
        limit);

    // A schedule of as many lessons as a table may hold still reads whole.
    const QString schedule = SourceWith(
        QStringLiteral("schedule.mdb"),
        {QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDGG, IDA, IDD, IDN, IDR, ZP, "
                        "MORE, HAND, IDI, IDNN) WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                        "SELECT x + 1 FROM n LIMIT %1) SELECT date('2023-03-01', '+' || "
                        "(x % 30) || ' days'), x % 6 + 1, x % 120, x % 80, x % 3, x % 100, "
                        "x % 60, x, 0, 0, 0, 0, 0, 0 FROM n")
             .arg(kMaxSourceRows)});
    ExpectWithinBoundedMemory(
        "200,000 lessons (lessons import)", [&] { return MarchReadWhole(schedule); }, limit);
    // It takes the engine a small part of the work a source may take.
    DbError err;
    const auto source = SourceDatabase::open(schedule, &err);
    ASSERT_TRUE(source);
    SourceTable lessons;
    EXPECT_TRUE(source->readTable(QStringLiteral("UROKI"), &lessons, &err));
    EXPECT_LT(source->workSteps() * 20, kMaxSourceSteps);
}

// The limits count the lessons a period takes, never the rest of the file: a schedule of
// 600,000 lessons, 200,000 of them in March and as many as half that in March of a
// timetable project, reads for March as its 200,000; February and March together pass
// the limits, and a shorter period is asked for.
TEST(SourceDatabaseBounds, TheLimitsCountOnlyTheLessonsOfThePeriod) {
    const auto lessons = [](int count, const char* first, int days, int project) {
        return QStringLiteral(
                   "INSERT INTO UROKI (DAT, UR, IDP, IDG, IDD, IDN, IDR) WITH RECURSIVE n(x) AS "
                   "(SELECT 0 UNION ALL SELECT x + 1 FROM n LIMIT %1) SELECT date('%2', '+' || "
                   "(x % %3) || ' days'), 1 + x % 6, 1, 1 + x % 80, 1, 1, %4 FROM n")
            .arg(count)
            .arg(QString::fromLatin1(first))
            .arg(days)
            .arg(project);
    };
    const QString path = SourceWith(QStringLiteral("months.mdb"),
                                    {lessons(kMaxSourceRows, "2023-03-01", 31, 0),
                                     lessons(kMaxSourceRows / 2, "2023-03-01", 31, 1),
                                     lessons(3 * kMaxSourceRows / 2, "2022-09-01", 181, 0)});
    const qint64 limit = kMaxSourceMemory + 64LL * 1024 * 1024;
    ExpectWithinBoundedMemory(
        "March of 600,000 lessons", [&] { return MarchReadWhole(path); }, limit);
    ExpectWithinBoundedMemory(
        "February and March of 600,000 lessons",
        [&] {
            DbError err;
            bool periodTooLarge = false;
            return !LessonsSource::open(path, QDate(2023, 2, 1), QDate(2023, 3, 31), &err,
                                        &periodTooLarge) &&
                   periodTooLarge &&
                   err.description ==
                       QStringLiteral(
                           "За период с 01.02.2023 по 31.03.2023 в таблице \"UROKI\" "
                           "источника слишком много данных для импорта (не более "
                           "200000 строк и 128 МБ). Выберите более короткий период.");
        },
        limit);
}

TEST(SourceDatabaseBounds, OnlyTheTablesAnImportReadsAreHeldToTheColumnLimit) {
    // Another program's table of 300 columns beside the program's own, and the lessons
    // as wide: the directory import reads neither.
    QStringList columns;
    for (int i = 1; i <= 300; ++i) columns << QStringLiteral("C%1 TEXT").arg(i);
    const QString wide = SourceWith(
        QStringLiteral("wide.mdb"),
        {QStringLiteral("CREATE TABLE \"Ведомость 2024\" (%1)").arg(columns.join(u',')),
         QStringLiteral("DROP TABLE UROKI"),
         QStringLiteral("CREATE TABLE UROKI (%1)").arg(columns.join(u',')),
         QStringLiteral("INSERT INTO SPGRUP (IDG, NAIM) VALUES (4, 'Р-11')"),
         QStringLiteral("INSERT INTO SPSTUD (FAM, IM, IDG) VALUES ('Орлов', 'Олег', 4)")});
    EXPECT_TRUE(TeachersRead(wide, {{"7", "Петров П.П.", ""}}));
    const ImportLoadResult students = LoadImportFile(MakeImportConfig(kKindStudents, 0, nullptr),
                                                     kFileDatabase, wide, QStringLiteral("Р-11"));
    EXPECT_TRUE(students.message.isEmpty()) << students.message.toStdString();
    ASSERT_EQ(students.rows.size(), 1);
    EXPECT_EQ(students.rows.at(0).mid(0, 4), (QStringList{"Орлов", "Олег", "", "Р-11"}));

    // The lessons import reads the lessons, and names them.
    const QString tooWide = QStringLiteral(
        "3190 Таблица «UROKI» содержит больше 256 столбцов, такую таблицу прочитать нельзя.");
    {
        FakeShell shell(3, 2026);
        ScopedShell installed(&shell);
        PromptScript script;
        script.answerText(wide);
        Form1 w;
        EXPECT_FALSE(w.Form_Load(QDate(2026, 3, 15)));
        EXPECT_EQ(script.texts().value(1),
                  QStringLiteral("Возникла ошибка открытия файла базы данных: ") + wide +
                      QLatin1Char(' ') + tooWide);
    }
    // Without them, the other program's table stops nothing.
    const QString beside = SourceWith(
        QStringLiteral("beside.mdb"),
        {QStringLiteral("CREATE TABLE \"Ведомость 2024\" (%1)").arg(columns.join(u','))});
    DbError err;
    EXPECT_TRUE(LessonsSource::open(beside, kFebruary, kFebruaryEnd, &err))
        << err.description.toStdString();

    // A view as wide, read in the teachers' place, is named when it is read.
    QStringList halves;
    for (int i = 1; i <= 150; ++i) halves << QStringLiteral("C%1 TEXT").arg(i);
    const QString view =
        SourceWith(QStringLiteral("wide-view.mdb"),
                   {QStringLiteral("ALTER TABLE SPPREP RENAME TO TEACHERS"),
                    QStringLiteral("CREATE TABLE A (%1)").arg(halves.join(u',')),
                    QStringLiteral("CREATE TABLE B (%1)").arg(halves.join(u',')),
                    QStringLiteral("CREATE VIEW SPPREP AS SELECT * FROM TEACHERS, A, B")});
    EXPECT_EQ(LoadTeachers(view).message,
              kLoaderStopped + QStringLiteral("3190 Таблица «SPPREP» содержит больше 256 "
                                              "столбцов, такую таблицу прочитать нельзя."));
    // So is the groups' directory the students' group names are read from.
    const QString groups =
        SourceWith(QStringLiteral("wide-groups.mdb"),
                   {QStringLiteral("INSERT INTO SPSTUD (FAM, IM, IDG) VALUES ('Орлов', 'Олег', 4)"),
                    QStringLiteral("ALTER TABLE SPGRUP RENAME TO GROUPS"),
                    QStringLiteral("CREATE TABLE A (%1)").arg(halves.join(u',')),
                    QStringLiteral("CREATE TABLE B (%1)").arg(halves.join(u',')),
                    QStringLiteral("CREATE VIEW SPGRUP AS SELECT * FROM GROUPS, A, B")});
    EXPECT_EQ(LoadImportFile(MakeImportConfig(kKindStudents, 0, nullptr), kFileDatabase, groups,
                             QStringLiteral("Р-11"))
                  .message,
              kLoaderStopped + QStringLiteral("3190 Таблица «SPGRUP» содержит больше 256 "
                                              "столбцов, такую таблицу прочитать нельзя."));
}

TEST(SourceDatabaseBounds, ViewsAndTablesWithoutRowNumbersAreReadAsTheirValues) {
    const QString path = SourceWith(
        QStringLiteral("shapes.mdb"),
        {QStringLiteral("DROP TABLE SPPREP"),
         QStringLiteral("CREATE TABLE SPPREP (FAMIO TEXT PRIMARY KEY, TABNOM TEXT, MEMO TEXT, "
                        "IDP INTEGER) WITHOUT ROWID"),
         QStringLiteral("INSERT INTO SPPREP VALUES ('Сидоров С.С.', '2', NULL, 2), "
                        "('Андреев А.А.', '1', 'Зав.', 1)"),
         QStringLiteral("DROP TABLE SPAUD"),
         QStringLiteral("CREATE VIEW SPAUD AS SELECT 1 AS IDT, 'Лекционная' AS NAIM, "
                        "'Л' || 'К' AS SOKR")});
    OpenSampleDatabase();
    ImportLoadResult r = LoadImportFile(MakeImportConfig(kKindTeachers, 0, gDatabase.get()),
                                        kFileDatabase, path, QString());
    EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
    EXPECT_EQ(r.rows,
              (QList<QStringList>{{"1", "Андреев А.А.", "Зав."}, {"2", "Сидоров С.С.", ""}}));
    r = LoadImportFile(MakeImportConfig(kKindClassroomTypes, 0, gDatabase.get()), kFileDatabase,
                       path, QString());
    EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
    EXPECT_EQ(r.rows, (QList<QStringList>{{"Лекционная", "ЛК"}}));
    CloseTestDatabase();
}

namespace {

// "CREATE VIEW" or "CREATE TABLE" of `name` padded to exactly `bytes` bytes of text.
QString LongDefinition(bool view, const QString& name, int bytes) {
    const QString head = view ? QStringLiteral("CREATE VIEW \"%1\" AS SELECT 1 AS x WHERE '")
                              : QStringLiteral("CREATE TABLE \"%1\" (x TEXT DEFAULT '");
    const QString tail = view ? QStringLiteral("'") : QStringLiteral("')");
    const QString start = head.arg(name);
    const qsizetype used = start.toUtf8().size() + tail.toUtf8().size();
    return start + QString(bytes - used, QLatin1Char('a')) + tail;
}

}  // namespace

// The engine reads the whole schema of a file before its first statement, the
// definitions of the tables no import reads included: a long one stops neither import,
// and one past the statement limit is named.
TEST(SourceDefinitions, LongDefinitionsOfTablesNotReadStopNeitherImport) {
    const QString tooLong = QStringLiteral(
        "3049 Определение таблицы «Отчет за год» длиннее 100000 байт, такую таблицу прочитать "
        "нельзя.");
    struct Case {
        const char* what;
        QStringList statements;
        QString refusal;  // empty: both imports read the file
    } cases[] = {
        {"a view of 49,007 bytes",
         {LongDefinition(true, QStringLiteral("Отчет за год"), 49007)},
         QString()},
        {"a table of 39,570 bytes",
         {LongDefinition(false, QStringLiteral("Заметки"), 39570)},
         QString()},
        {"both",
         {LongDefinition(true, QStringLiteral("Отчет за год"), 49007),
          LongDefinition(false, QStringLiteral("Заметки"), 39570)},
         QString()},
        {"a view of 150,000 bytes",
         {LongDefinition(true, QStringLiteral("Отчет за год"), 150000)},
         tooLong},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path =
            SourceWith(QStringLiteral("definitions%1.mdb").arg(++made), c.statements);
        const ImportLoadResult teachers = LoadTeachers(path);
        DbError err;
        const auto lessons = LessonsSource::open(path, kFebruary, kFebruaryEnd, &err);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(teachers.message.isEmpty()) << teachers.message.toStdString();
            EXPECT_EQ(teachers.rows, (QList<QStringList>{{"7", "Петров П.П.", ""}}));
            ASSERT_TRUE(lessons) << err.text().toStdString();
            EXPECT_EQ(lessons->table(QStringLiteral("SPPREP")).rows.size(), 1);
        } else {
            EXPECT_EQ(teachers.message, kLoaderStopped + c.refusal);
            EXPECT_TRUE(teachers.rows.isEmpty());
            EXPECT_FALSE(lessons);
            EXPECT_EQ(err.text(), c.refusal);
        }
    }
}

namespace {

// Sources whose students and lessons are views that compute without end and never
// give a row.
const QString kNeverARow = QStringLiteral(
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT %1 FROM n "
    "WHERE x < 0");

QString EndlessSource() {
    return SourceWith(
        QStringLiteral("never-a-row.mdb"),
        {QStringLiteral("DROP TABLE SPSTUD"),
         QStringLiteral("CREATE VIEW SPSTUD AS ") +
             kNeverARow.arg(QStringLiteral("x AS ID, 'Орлов' AS FAM, 'Олег' AS IM, 4 AS IDG")),
         QStringLiteral("DROP TABLE UROKI"),
         QStringLiteral("CREATE VIEW UROKI AS ") +
             kNeverARow.arg(QStringLiteral("x AS ID, '2026-02-03' AS DAT, 1 AS UR, 3 AS IDP, "
                                           "7 AS IDG, 2 AS IDD, 10 AS IDN, 0 AS IDR"))});
}

QString TooLongToRead(const QString& table) {
    return QStringLiteral(
               "3343 Таблица \"%1\" читается слишком долго для импорта (не более 100 млн шагов "
               "вычислений).")
        .arg(table);
}

}  // namespace

TEST(SourceDatabaseBounds, AViewThatNeverGivesARowIsRefusedAtTheBoundOfWork) {
    const QString path = EndlessSource();
    {
        // The reader stops as its steps pass the bound, and holds nothing.
        DbError err;
        const auto source = SourceDatabase::open(path, &err);
        ASSERT_TRUE(source);
        SourceTable table;
        EXPECT_FALSE(source->readTable(QStringLiteral("UROKI"), &table, &err));
        EXPECT_EQ(err.text(), TooLongToRead(QStringLiteral("UROKI")));
        EXPECT_GT(source->workSteps(), kMaxSourceSteps);
        EXPECT_LE(source->workSteps(), kMaxSourceSteps + Database::kStepsCounted);
        EXPECT_TRUE(table.rows.isEmpty());
        EXPECT_EQ(source->heldBytes(), 0);
    }

    // Both imports through their windows: the message, and nothing written.
    const QString work = OpenEmptyDatabase(QStringLiteral("work.mdb"));
    Exec(QStringLiteral("INSERT INTO SPGRUP (IDG, NAIM) VALUES (4, 'Р-11')"));
    CloseTestDatabase();
    const QByteArray before = FileHash(work);
    DbError err;
    gDatabase = Database::open(work, true, &err);
    ASSERT_TRUE(gDatabase);
    FakeShell shell(3, 2026);
    ScopedShell installed(&shell);
    {
        PromptScript script;
        script.answerFileOfType(path, 5);
        script.answer(vbOK);
        script.drive([](QDialog* d) {
            QTest::mouseClick(static_cast<frmImport*>(d)->OKButton, Qt::LeftButton);
        });
        gSprKind = kKindStudents;
        gSprGroupName = QStringLiteral("Р-11");
        RunImportDialog(nullptr);
        ASSERT_GE(script.texts().size(), 3);
        EXPECT_EQ(script.texts().at(1), kLoaderStopped + TooLongToRead(QStringLiteral("SPSTUD")));
        EXPECT_EQ(script.records().at(1).icon, vbExclamation);
        EXPECT_EQ(script.texts().last(), QStringLiteral("Импортировано строк: 0."));
    }
    {
        PromptScript script;
        script.answerText(path);
        Form1 w;
        EXPECT_FALSE(w.Form_Load(QDate(2026, 3, 15)));
        EXPECT_EQ(script.texts().value(1), QStringLiteral("Возникла ошибка открытия файла базы "
                                                          "данных: ") +
                                               path + QLatin1Char(' ') +
                                               TooLongToRead(QStringLiteral("UROKI")));
    }
    CloseTestDatabase();
    EXPECT_EQ(FileHash(work), before);
}

// A year of a large college: 10,000 students and 100,000 lessons import whole.
TEST(SourceDatabaseBounds, AYearOfALargeCollegeStillImports) {
    const QString students = SourceWith(
        QStringLiteral("college-students.mdb"),
        {QStringLiteral("INSERT INTO SPGRUP (IDG, NAIM) VALUES (4, 'Р-11')"),
         QStringLiteral("INSERT INTO SPSTUD (FAM, IM, OTCH, IDG, D_R, DOC, ADR, TEL) WITH "
                        "RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 10000) "
                        "SELECT 'Фамилия' || x, 'Имя' || (x % 97), 'Отчество' || (x % 31), 4, "
                        "date('2005-01-01', '+' || (x % 900) || ' days'), 'Паспорт ' || x, "
                        "'г. Город, ул. Улица, д. ' || x, '+7 900 ' || (1000000 + x) FROM n")});
    // 80 groups of ten loads each, six lessons a day from September to June.
    const QString lessons = SourceWith(
        QStringLiteral("college-lessons.mdb"),
        {QStringLiteral("INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES (1, '09.02.07', "
                        "'ИСП', 'Информационные системы')"),
         QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) WITH RECURSIVE n(x) AS (SELECT 1 UNION "
                        "ALL SELECT x + 1 FROM n LIMIT 100) SELECT x + 100, 'Учитель ' || x FROM "
                        "n"),
         QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM) WITH RECURSIVE n(x) AS "
                        "(SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 80) SELECT x, 1, "
                        "1 + x % 4, 'ИСП-' || x FROM n"),
         QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) WITH RECURSIVE n(x) AS (SELECT 1 UNION "
                        "ALL SELECT x + 1 FROM n LIMIT 60) SELECT x, 'Дисциплина ' || x FROM n"),
         QStringLiteral("INSERT INTO SPNAGR (IDN, IDP, IDG, IDD, CHSEM, DATNN, DATKK) WITH "
                        "RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n LIMIT 800) "
                        "SELECT x + 1, 101 + x % 100, 1 + x / 10, 1 + (x / 10 * 3 + x % 10) % "
                        "60, 72, '2022-09-01', '2023-06-30' FROM n"),
         QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDD, IDN, IDR) WITH RECURSIVE "
                        "n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n LIMIT 100000), l(x, "
                        "load) AS (SELECT x, (x % 80) * 10 + (x / 80) % 10 FROM n) SELECT "
                        "date('2022-09-01', '+' || (x / 80 / 6) || ' days'), 1 + (x / 80) % 6, "
                        "101 + load % 100, 1 + load / 10, 1 + (load / 10 * 3 + load % 10) % "
                        "60, load + 1, 0 FROM l")});
    OpenEmptyDatabase(QStringLiteral("work.mdb"));
    Exec(QStringLiteral("INSERT INTO SPGRUP (IDG, NAIM) VALUES (4, 'Р-11')"));

    const ImportKindConfig config = MakeImportConfig(kKindStudents, 0, gDatabase.get());
    const ImportLoadResult loaded =
        LoadImportFile(config, kFileDatabase, students, QStringLiteral("Р-11"));
    EXPECT_TRUE(loaded.message.isEmpty()) << loaded.message.toStdString();
    ASSERT_EQ(loaded.rows.size(), 10000);
    QList<int> all;
    for (int i = 0; i < loaded.rows.size(); ++i) all << i;
    EXPECT_EQ(CheckOrImportRows(gDatabase.get(), config, loaded.rows, all, false).count, 10000);

    DbError err;
    const auto source = LessonsSource::open(lessons, QDate(2022, 9, 1), QDate(2023, 6, 30), &err);
    ASSERT_TRUE(source) << err.text().toStdString();
    const LessonsMergeResult merged =
        MergeLessons(gDatabase.get(), *source, QDate(2022, 9, 1), QDate(2023, 6, 30));
    EXPECT_TRUE(merged.ok) << merged.error.text().toStdString();
    EXPECT_EQ(merged.lessonsAdded, 100000);
    EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM SPSTUD")), 10000);
    EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM UROKI")), 100000);
    CloseTestDatabase();
}

namespace {

// The benchmarks' college at a scale, every one of its three study years in the file, as
// a schedule program hands it over (its lessons of no timetable project, no journals:
// the lessons import never reads them), generated once for the generator and schema of
// the build and kept beside the test program.
QString GeneratedSchedule(int scale) {
    // The generator keeps the settings of its own while it writes.
    const QString settings = SettingsFilePath();
    const QString path = CollegeSchedulePath(scale);
    SetSettingsFile(settings);
    return path;
}

// The lessons of a source the import takes for a period: dated within it, of no
// timetable project.
qint64 LessonsOfPeriod(const QString& source, const QDate& from, const QDate& to) {
    DbError err;
    const std::unique_ptr<Database> db = Database::openReadOnly(source, &err);
    if (!db) return -1;
    return db
        ->scalar(QStringLiteral("SELECT count(*) FROM UROKI WHERE DAT >= ? AND DAT <= ? AND "
                                "coalesce(IDR, 0) = 0"),
                 {DateToStorage(from), DateToStorage(to)})
        .toLongLong();
}

// The lessons window opened on the source (on 20 March 2023: the period is March), the
// period set as the user sets it, one box after the other.
class ScheduleWindow {
public:
    ScheduleWindow(const QString& source, FakeShell* shell) : shell_(shell) {
        script_.answerText(source);
        window_ = new Form1;
        if (!window_->Form_Load(QDate(2023, 3, 20))) {
            delete window_.data();
            return;
        }
        ShowChildWindow(window_);
    }
    ~ScheduleWindow() {
        if (auto* sub = window_ ? qobject_cast<QMdiSubWindow*>(window_->parentWidget()) : nullptr)
            sub->close();
        ProcessEvents();
    }
    Form1* operator->() const { return window_; }
    explicit operator bool() const { return window_; }
    void period(const QDate& from, const QDate& to) {
        window_->Dat1->setDate(from);
        window_->Dat2->setDate(to);
    }
    // OK pressed; the text of the message it ends with.
    QString ok() {
        QTest::mouseClick(window_->OKButton, Qt::LeftButton);
        ProcessEvents();
        return script_.texts().last();
    }
    PromptScript& script() { return script_; }
    QString status() const { return shell_->statusText(); }

private:
    PromptScript script_;
    QPointer<Form1> window_;
    FakeShell* shell_;
};

}  // namespace

// The generator's college with its three study years in the file (330,000 lessons): a
// month of it imports through the window, and so does a whole study year, every lesson
// of the period added once.
TEST(SourceDatabaseBounds, AMonthAndAYearOfTheGeneratedCollegeImport) {
    const QString source = GeneratedSchedule(1);
    ASSERT_FALSE(source.isEmpty());
    ASSERT_GE(LessonsOfPeriod(source, QDate(2000, 1, 1), QDate(2099, 12, 31)), 300000);
    FakeShell shell(3, 2023);
    ScopedShell installed(&shell);
    const struct {
        const char* what;
        QDate from, to;
    } periods[] = {
        {"March", QDate(2023, 3, 1), QDate(2023, 3, 31)},
        {"the study year 2022/23", QDate(2022, 9, 1), QDate(2023, 6, 30)},
    };
    int made = 0;
    for (const auto& p : periods) {
        SCOPED_TRACE(p.what);
        const qint64 lessons = LessonsOfPeriod(source, p.from, p.to);
        OpenEmptyDatabase(QStringLiteral("work%1.mdb").arg(++made));
        ScheduleWindow w(source, &shell);
        ASSERT_TRUE(w);
        w.period(p.from, p.to);
        EXPECT_EQ(w->Спр->topLevelItemCount(), lessons);
        EXPECT_EQ(w.ok(), QStringLiteral("Импорт успешно завершен."));
        EXPECT_EQ(
            w.status(),
            QStringLiteral("Импорт успешно завершен. Импортировано: %1 занятий.").arg(lessons));
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM UROKI")), lessons);
        CloseTestDatabase();
    }
}

// The generator's college at five times its size (1,650,000 lessons in the file): a
// month imports; a whole study year (545,400 lessons) passes the readers' limits and is
// refused before anything is built, in the window's status line, with the limits named
// and a shorter period asked for, OK unavailable meanwhile and no question asked. A
// month's two dates typed digit by digit over the dates of another year read the file
// once for each date the user finishes (the first makes a period past the limits, told
// in the window as well), every key reaches its box, and the month then imports.
TEST(SourceDatabaseBounds, AMonthOfTheFiveTimesCollegeImportsAndItsYearIsRefused) {
    const QString source = GeneratedSchedule(5);
    ASSERT_FALSE(source.isEmpty());
    FakeShell shell(3, 2023);
    ScopedShell installed(&shell);
    shell.showActive();
    OpenEmptyDatabase(QStringLiteral("work.mdb"));
    const qint64 march = LessonsOfPeriod(source, QDate(2023, 3, 1), QDate(2023, 3, 31));
    ASSERT_GT(march, 50000);
    ScheduleWindow w(source, &shell);
    ASSERT_TRUE(w);
    ProcessEvents();
    EXPECT_EQ(w->Спр->topLevelItemCount(), march);
    const auto nothingStored = [] {
        return Number(QStringLiteral("SELECT (SELECT count(*) FROM UROKI) + (SELECT count(*) "
                                     "FROM SPNAGR) + (SELECT count(*) FROM SPPREP)")) == 0;
    };

    const QString refused = QStringLiteral(
        "За период с %1 по %2 в таблице \"UROKI\" источника слишком много данных для импорта "
        "(не более 200000 строк и 128 МБ). Выберите более короткий период.");
    w.period(QDate(2022, 9, 1), QDate(2023, 6, 30));
    EXPECT_EQ(w.script().texts().size(), 1);  // the file's choice: no question
    EXPECT_EQ(w->StatusLine->text(),
              refused.arg(QStringLiteral("01.09.2022"), QStringLiteral("30.06.2023")));
    EXPECT_FALSE(w->StatusLine->isHidden());
    EXPECT_EQ(w->Спр->topLevelItemCount(), 0);
    EXPECT_FALSE(w->OKButton->isEnabled());
    QTest::mouseClick(w->OKButton, Qt::LeftButton);
    EXPECT_EQ(w.script().texts().size(), 1);
    EXPECT_EQ(shell.mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(nothingStored());

    // December 2026, then March's dates typed into the boxes: the start, then the end.
    w.period(QDate(2026, 12, 1), QDate(2026, 12, 31));
    const auto reads = [&shell] {
        return shell.statusLog.count(QStringLiteral("Идет обновление списков..."));
    };
    const int before = reads();
    TypeIntoDateSection(w->Dat1, 0, QStringLiteral("01032023"));
    EXPECT_EQ(w->Dat1->date(), QDate(2023, 3, 1));
    EXPECT_EQ(reads(), before);
    // Left: read once, 1 March 2023 to 31 December 2026 refused in the window.
    for (int i = 0; i < 4 && QApplication::focusWidget() == w->Dat1; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(reads(), before + 1);
    EXPECT_EQ(w->StatusLine->text(),
              refused.arg(QStringLiteral("01.03.2023"), QStringLiteral("31.12.2026")));
    EXPECT_FALSE(w->OKButton->isEnabled());
    TypeIntoDateSection(w->Dat2, 0, QStringLiteral("31032023"));
    EXPECT_EQ(w->Dat2->date(), QDate(2023, 3, 31));
    EXPECT_EQ(reads(), before + 1);
    // A second after the last key: March read once.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return reads() == before + 2; }, 10 * Form1::kPeriodSettlesMs));
    QTest::qWait(Form1::kPeriodSettlesMs + 200);
    EXPECT_EQ(reads(), before + 2);
    EXPECT_EQ(w.script().texts().size(), 1);
    EXPECT_EQ(w->Спр->topLevelItemCount(), march);
    // Only the college's namesake teachers are told: every lesson listed is written.
    EXPECT_TRUE(w->StatusLine->text().startsWith(
        QStringLiteral("Преподавателей источника с одинаковыми фамилией и инициалами и разными "
                       "табельными номерами: ")))
        << w->StatusLine->text().toStdString();
    EXPECT_FALSE(w->StatusLine->text().contains(QLatin1Char('\n')));
    EXPECT_TRUE(w->OKButton->isEnabled());
    EXPECT_TRUE(nothingStored());

    // The month imports.
    EXPECT_EQ(w.ok(), QStringLiteral("Импорт успешно завершен."));
    EXPECT_EQ(w.status(),
              QStringLiteral("Импорт успешно завершен. Импортировано: %1 занятий.").arg(march));
    EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM UROKI")), march);
    CloseTestDatabase();
}

namespace {

// The sources of the runs below: three teachers for the directory import, a schedule
// of February 2026 for the lessons import.
QString TeachersSource() {
    return SourceWith(QStringLiteral("teachers-source.mdb"),
                      {QStringLiteral("INSERT INTO SPPREP (FAMIO, TABNOM) VALUES ('Сидоров С.С.', "
                                      "'8'), ('Андреев А.А.', '9')")});
}

QString ScheduleSource() {
    return SourceWith(
        QStringLiteral("schedule-source.mdb"),
        {QStringLiteral("INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES (5, '09.02.07', 'ИСП', "
                        "'Информационные системы')"),
         QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM) VALUES (7, 5, 1, 'ИСП-11')"),
         QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (2, 'Математика')"),
         QStringLiteral("INSERT INTO SPNAGR (IDN, IDP, IDG, IDD, CHSEM, DATNN, DATKK) VALUES "
                        "(10, 1, 7, 2, 72, '2025-09-01', '2026-06-30')"),
         QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDD, IDN, IDR) VALUES "
                        "('2026-02-03', 1, 1, 7, 2, 10, 0), ('2026-02-04', 2, 1, 7, 2, 10, 0), "
                        "('2026-02-05', 3, 1, 7, 2, 10, 0)")});
}

class ImportOutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        teachers_ = TeachersSource();
        schedule_ = ScheduleSource();
        work_ = OpenEmptyDatabase(QStringLiteral("work.mdb"));
        ASSERT_TRUE(gDatabase);
        gSchoolMode = 0;
        shell_ = new FakeShell(3, 2026);
        SetShell(shell_);
    }
    void TearDown() override {
        FailImportAllocation(ImportStage::Reading, 0);
        SetShell(nullptr);
        delete shell_;
        ProcessEvents();
        CloseTestDatabase();
    }
    // The working file as it is on disk, its connection closed and opened again.
    QByteArray workingFile() {
        CloseTestDatabase();
        const QByteArray hash = FileHash(work_);
        DbError err;
        gDatabase = Database::open(work_, true, &err);
        return hash;
    }
    // The directory import of the teachers: `stage` says which of "Проверка" and "OK"
    // the dialog is driven to (any other: both); the dialog is closed if still open.
    void importTeachers(PromptScript& script, ImportStage stage) {
        script.answerFileOfType(teachers_, 5);
        script.drive([stage](QDialog* d) {
            auto* dialog = static_cast<frmImport*>(d);
            if (stage != ImportStage::Merge) QTest::mouseClick(dialog->CheckIt, Qt::LeftButton);
            if (stage != ImportStage::Check) QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
            if (dialog->isVisible()) QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
        });
        gSprKind = kKindTeachers;
        RunImportDialog(nullptr);
    }
    // The lessons import of February: the window opened on the schedule, then its OK.
    void importLessons(PromptScript& script) {
        script.answerText(schedule_);
        Form1 w;
        if (!w.Form_Load(QDate(2026, 3, 15))) return;
        QTest::mouseClick(w.OKButton, Qt::LeftButton);
    }
    // The lessons window as the menu shows it, opened on 15 March 2026 (February's
    // schedule listed); nullptr when it closed before it was seen.
    Form1* openLessons(PromptScript& script) {
        script.answerText(schedule_);
        auto* w = new Form1;
        if (!w->Form_Load(QDate(2026, 3, 15))) {
            delete w;
            return nullptr;
        }
        shell_->showActive();
        ShowChildWindow(w);
        ProcessEvents();
        return w;
    }
    void emptyWorkingTables() {
        for (const char* table : {"SPOTD", "SPPREP", "SPGRUP", "SPPRED", "SPNAGR", "UROKI"})
            Exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
    }
    QString teachers_, schedule_, work_;
    FakeShell* shell_ = nullptr;
};

}  // namespace

// An allocation that fails while a source is read, while its list is built, while its
// rows are checked or written: the import ends with the message, the working file is
// as it was, and the program goes on (the same import then succeeds).
TEST_F(ImportOutOfMemory, AFailedAllocationEndsTheImportAndWritesNothing) {
    struct Case {
        const char* what;
        bool lessons;
        ImportStage stage;
        int nth;  // the point of the stage that fails
    } cases[] = {
        {"the directory import's reading", false, ImportStage::Reading, 2},
        {"the directory import's list", false, ImportStage::Lists, 2},
        {"the directory import's check", false, ImportStage::Check, 2},
        {"the directory import's writing", false, ImportStage::Merge, 2},
        {"the lessons import's reading", true, ImportStage::Reading, 3},
        {"the lessons import's list", true, ImportStage::Lists, 2},
        {"the lessons import's merge", true, ImportStage::Merge, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exec(QStringLiteral("DELETE FROM SPPREP"));
        for (const char* table : {"SPOTD", "SPGRUP", "SPPRED", "SPNAGR", "UROKI"})
            Exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        const QByteArray before = workingFile();
        {
            PromptScript script;
            FailImportAllocation(c.stage, c.nth);
            if (c.lessons)
                importLessons(script);
            else
                importTeachers(script, c.stage);
            const QStringList told = script.texts();
            EXPECT_TRUE(told.contains(kImportOutOfMemory)) << told.join(u'|').toStdString();
            for (const PromptRecord& r : script.records()) {
                if (r.text == kImportOutOfMemory) {
                    EXPECT_EQ(r.icon, vbExclamation);
                }
            }
        }
        FailImportAllocation(c.stage, 0);
        EXPECT_EQ(workingFile(), before);

        PromptScript script;
        if (c.lessons) {
            importLessons(script);
            EXPECT_EQ(script.texts().last(), QStringLiteral("Импорт успешно завершен."));
            EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM UROKI")), 3);
        } else {
            importTeachers(script, ImportStage::Reading);
            EXPECT_EQ(script.texts().last(), QStringLiteral("Импортировано строк: 3."));
            EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM SPPREP")), 3);
        }
    }
}

// Memory that runs short wherever the lessons window reads the source or lists what its
// period takes (as it opens, as the start or the end of the period changes) or as its
// OK writes ends the import there, as the message says: the window closes and nothing is
// written, so that a list the user never saw is never imported. The same import then
// succeeds.
TEST_F(ImportOutOfMemory, WhereverTheLessonsWindowRunsShortTheImportEnds) {
    enum Moment { Opening, StartChanged, EndChanged, Ok };
    struct Case {
        const char* what;
        Moment moment;
        ImportStage stage;
    } cases[] = {
        {"the reading as the window opens", Opening, ImportStage::Reading},
        {"the list as the window opens", Opening, ImportStage::Lists},
        {"the reading as the start changes", StartChanged, ImportStage::Reading},
        {"the list as the start changes", StartChanged, ImportStage::Lists},
        {"the reading as the end changes", EndChanged, ImportStage::Reading},
        {"the list as the end changes", EndChanged, ImportStage::Lists},
        {"the merge", Ok, ImportStage::Merge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emptyWorkingTables();
        const QByteArray before = workingFile();
        {
            PromptScript script;
            if (c.moment == Opening) FailImportAllocation(c.stage);
            QPointer<Form1> w = openLessons(script);
            if (c.moment != Opening) {
                ASSERT_TRUE(w);
                FailImportAllocation(c.stage);
                // A date typed is read once Enter chooses it.
                if (c.moment == StartChanged)
                    TypeIntoDateSection(w->Dat1, 0, QStringLiteral("03"));
                else if (c.moment == EndChanged)
                    TypeIntoDateSection(w->Dat2, 0, QStringLiteral("05"));
                if (c.moment == Ok)
                    QTest::mouseClick(w->OKButton, Qt::LeftButton);
                else
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
            ProcessEvents();
            EXPECT_EQ(script.texts().last(), kImportOutOfMemory);
            EXPECT_EQ(script.records().last().icon, vbExclamation);
            EXPECT_EQ(shell_->statusText(), QStringLiteral("Ошибка импорта."));
            // The window is gone: no OK is left to import what was never listed.
            EXPECT_TRUE(!w || !w->isVisible());
            EXPECT_TRUE(shell_->mdiArea()->subWindowList().isEmpty());
        }
        FailImportAllocation(c.stage, 0);
        EXPECT_EQ(workingFile(), before);

        PromptScript script;
        Form1* w = openLessons(script);
        ASSERT_TRUE(w);
        QTest::mouseClick(w->OKButton, Qt::LeftButton);
        ProcessEvents();
        EXPECT_EQ(script.texts().last(), QStringLiteral("Импорт успешно завершен."));
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM UROKI")), 3);
    }
}

// ---- the list of a long period under an address space too small for it ----

namespace {

const char* const kListChildVar = "TESSORA_LESSONS_LIST_ROOM";  // "source|working|part"
constexpr int kListRuns = 20;
// The lessons of the source: every day of a study year, 40,000 of them.
constexpr int kManyLessons = 40000;
const QDate kManyFrom(2024, 9, 1), kManyTo(2025, 6, 30);

QString ManyLessonsSource() {
    return SourceWith(
        QStringLiteral("many-lessons.mdb"),
        {QStringLiteral("INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES (1, '09.02.07', 'ИСП', "
                        "'Информационные системы')"),
         QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM) WITH RECURSIVE n(x) AS "
                        "(SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 40) SELECT x, 1, "
                        "1 + x % 4, 'ИСП-' || x FROM n"),
         QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) WITH RECURSIVE n(x) AS (SELECT 1 UNION "
                        "ALL SELECT x + 1 FROM n LIMIT 30) SELECT x, 'Дисциплина ' || x FROM n"),
         QStringLiteral("INSERT INTO SPNAGR (IDN, IDP, IDG, IDD, CHSEM, DATNN, DATKK) VALUES "
                        "(1, 1, 1, 1, 72, '2024-09-01', '2025-06-30')"),
         QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDD, IDN, IDR) WITH RECURSIVE "
                        "n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n LIMIT %1) SELECT "
                        "date('2024-09-01', '+' || (x %% 300) || ' days'), 1 + x %% 6, 1, "
                        "1 + x %% 40, 1 + x %% 30, 1, 0 FROM n")
             .arg(kManyLessons)
             .replace(QStringLiteral("%%"), QStringLiteral("%"))});
}

}  // namespace

// The lessons window with the study year of the source read, its list then built with
// less room left in the address space than the list takes: the part the parent names of
// the first sixth of the room the list is given, which is where its rows' texts are built
// (about 8 MB of the 65), so that the caps fall among the rows' own allocations as well as
// before them. It says that memory ran short, and the program goes on to list and import
// a short period.
CHILD_TEST(ListChild, RunsShortOfAddressSpace, kListChildVar) {
    const QStringList args = qEnvironmentVariable(kListChildVar).split(QLatin1Char('|'));
    ASSERT_EQ(args.size(), 3);
    FakeShell shell(3, 2026);
    ScopedShell installed(&shell);
    DbError err;
    gDatabase = Database::open(args.at(1), true, &err);
    ASSERT_TRUE(gDatabase) << err.text().toStdString();
    PromptScript script;
    script.answerText(args.at(0));
    auto* w = new Form1;
    ASSERT_TRUE(w->Form_Load(QDate(2026, 3, 15)));
    {
        const QSignalBlocker start(w->Dat1), end(w->Dat2);
        w->Dat1->setDate(kManyFrom);
        w->Dat2->setDate(kManyTo);
    }
    ASSERT_TRUE(w->readSource());
    const qint64 room = ListRoomBytes(kManyLessons, kLessonListColumns) * (args.at(2).toInt() + 1) /
                        (6 * kListRuns);
#if !defined(__SANITIZE_ADDRESS__)
    // The address space the process holds now and that part of the list's room: no more.
    rlimit unbounded{};
    getrlimit(RLIMIT_AS, &unbounded);
    const rlimit cap{rlim_t(statmPages(0) * sysconf(_SC_PAGESIZE) + room), unbounded.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &cap), 0);
#else
    // The sanitizer's allocator holds its own address space: the parent has it refuse any
    // one allocation past a limit instead.
    Q_UNUSED(room);
#endif
    const bool listed = w->fillList();
#if !defined(__SANITIZE_ADDRESS__)
    setrlimit(RLIMIT_AS, &unbounded);
#endif
    std::printf("listed %d\ntold %s\nstatus %s\n", int(listed),
                script.texts().last().toUtf8().constData(),
                shell.statusText().toUtf8().constData());
    delete w;
    // The program goes on: February lists and imports.
    PromptScript again;
    again.answerText(args.at(0));
    auto* next = new Form1;
    ASSERT_TRUE(next->Form_Load(QDate(2026, 3, 15)));
    {
        const QSignalBlocker start(next->Dat1), end(next->Dat2);
        next->Dat1->setDate(QDate(2025, 2, 1));
        next->Dat2->setDate(QDate(2025, 2, 28));
    }
    ASSERT_TRUE(next->refImp());
    const int february = next->Спр->topLevelItemCount();
    next->OKButton_Click();
    delete next;
    std::printf("alive %d %s\n", february, again.texts().last().toUtf8().constData());
    std::fflush(stdout);
    gDatabase.reset();
}

// The list of a long period built where the address space leaves less room than the list
// takes, by twenty different margins: every run says that memory ran short and goes on
// (a later period lists and imports), none crashes in the middle of the list.
TEST(SourceDatabaseBounds, AListTooLargeForTheAddressSpaceIsToldNeverACrash) {
    const QString source = ManyLessonsSource();
    const qint64 february = LessonsOfPeriod(source, QDate(2025, 2, 1), QDate(2025, 2, 28));
    ASSERT_GT(february, 0);
    const QString working = OpenEmptyDatabase(QStringLiteral("work.mdb"));
    CloseTestDatabase();
    int told = 0;
    for (int part = 0; part < kListRuns; ++part) {
        SCOPED_TRACE(part);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kListChildVar),
                   QStringList{source, working, QString::number(part)}.join(QLatin1Char('|')));
#if defined(__SANITIZE_ADDRESS__)
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) +
                       QStringLiteral(":allocator_may_return_null=1:max_allocation_size_mb=16"));
#endif
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ListChild.RunsShortOfAddressSpace")});
        ASSERT_TRUE(child.waitForFinished(300000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit)
            << out.toStdString() << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("listed 0\ntold ") + kImportOutOfMemory +
                                 QStringLiteral("\nstatus Ошибка импорта.\n")))
            << out.toStdString();
        // The file repeats many lessons of February: the merge writes each once and says
        // how many it left out.
        EXPECT_TRUE(
            out.contains(
                QStringLiteral("alive %1 Импорт завершен. Импортировано: ").arg(february)) ||
            out.contains(QStringLiteral("alive %1 Импорт успешно завершен.").arg(february)))
            << out.toStdString();
        if (out.contains(kImportOutOfMemory)) ++told;
    }
    EXPECT_EQ(told, kListRuns);
}

// A period's lessons are found by the file's index of their dates: a month of a study
// year of lessons costs the engine a small part of the work of reading the whole table,
// which is what it costs where the file has no such index. Both readings keep the same
// rows, Null dates among them (they lie in no period, and the import tells them).
TEST(SourceDatabaseBounds, APeriodsLessonsAreFoundByTheIndexOfTheirDates) {
    const QString indexed = ManyLessonsSource();
    const QDate from(2025, 2, 1), to(2025, 2, 28);
    {
        DbError err;
        std::unique_ptr<Database> db = Database::open(indexed, true, &err);
        ASSERT_TRUE(db) << err.text().toStdString();
        ASSERT_TRUE(
            db->execute(QStringLiteral("UPDATE UROKI SET DAT = NULL WHERE rowid % 1000 = 7")));
    }
    const QString plain = QFileInfo(indexed).dir().filePath(QStringLiteral("no-index.mdb"));
    QFile::remove(plain);
    ASSERT_TRUE(QFile::copy(indexed, plain));
    {
        DbError err;
        std::unique_ptr<Database> db = Database::open(plain, true, &err);
        ASSERT_TRUE(db) << err.text().toStdString();
        for (const char* index : {"ixUrokiDat", "ixUrokiIdgDat"})
            ASSERT_TRUE(db->execute(QStringLiteral("DROP INDEX \"%1\"")
                                        .arg(Database::storedIndexName(
                                            QStringLiteral("UROKI"), QString::fromLatin1(index)))));
    }
    const auto wanted = [&](const QVariant& v) {
        return v.isNull() || (v.toDate() >= from && v.toDate() <= to);
    };
    SourceRowFilter filter;
    filter.valueColumn = QStringLiteral("DAT");
    filter.wants = wanted;
    filter.keep = [&](const QStringList& columns, const QVariantList& row) {
        return wanted(row.value(columns.indexOf(QStringLiteral("DAT"))));
    };
    const auto read = [&](const QString& path, qint64* steps) {
        DbError err;
        const auto source = SourceDatabase::open(path, &err);
        EXPECT_TRUE(source) << err.text().toStdString();
        SourceTable lessons;
        if (!source) return lessons;
        EXPECT_TRUE(source->readTable(QStringLiteral("UROKI"), filter, &lessons, &err))
            << err.text().toStdString();
        *steps = source->workSteps();
        return lessons;
    };
    qint64 byIndex = 0, whole = 0;
    const SourceTable found = read(indexed, &byIndex);
    const SourceTable scanned = read(plain, &whole);
    EXPECT_EQ(found.rows.size(), LessonsOfPeriod(indexed, from, to) + kManyLessons / 1000);
    EXPECT_EQ(found.rows, scanned.rows);
    EXPECT_LT(byIndex * 4, whole) << byIndex << " " << whole;
}
