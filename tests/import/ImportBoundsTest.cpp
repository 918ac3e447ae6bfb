// What an import source may expand to is bounded before it is expanded: small files
// that claim millions of cells, cells of millions of characters, and databases whose
// generated columns or views compute huge values are refused, in a child process
// whose memory is held to a limit, while the repeats every office program writes
// cost nothing.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <cstdio>
#include <functional>

#include "db/SharedState.h"
#include "import/Form1.h"
#include "import/ImportConfig.h"
#include "import/ImportFixtures.h"
#include "import/ImportLoaders.h"
#include "import/LessonsImport.h"
#include "import/SourceDatabase.h"
#include "import/SpreadsheetReader.h"
#include "import/WordTableReader.h"
#include "platform/Prompt.h"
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
        const auto source = LessonsSource::open(generated, &err);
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
        return !LessonsSource::open(stored, &err) &&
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
    const QString path = SourceWith(
        QStringLiteral("empty-cells.mdb"),
        {QStringLiteral("DROP TABLE UROKI"), QStringLiteral("CREATE VIEW UROKI ") + rows,
         QStringLiteral("DROP TABLE SPSTUD"), QStringLiteral("CREATE VIEW SPSTUD ") + rows});
    auto tooLarge = [](const QString& table) {
        return QStringLiteral(
                   "3343 Таблица \"%1\" слишком велика для импорта (не более 500000 "
                   "строк, 256 полей и 320 МБ данных).")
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
            return !LessonsSource::open(path, &err) &&
                   QString::number(err.number) + u' ' + err.description == tooLarge("UROKI");
        },
        limit);

    // A schedule of as many lessons as a table may hold still reads whole.
    const QString schedule = SourceWith(
        QStringLiteral("schedule.mdb"),
        {QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDGG, IDA, IDD, IDN, IDR, ZP, "
                        "MORE, HAND, IDI, IDNN) WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                        "SELECT x + 1 FROM n LIMIT 500000) SELECT date('2023-03-01', '+' || "
                        "(x % 30) || ' days'), x % 6 + 1, x % 120, x % 80, x % 3, x % 100, "
                        "x % 60, x, 0, 0, 0, 0, 0, 0 FROM n")});
    ExpectWithinBoundedMemory(
        "500,000 lessons (lessons import)",
        [&] {
            DbError err;
            const auto source = LessonsSource::open(schedule, &err);
            return source && source->table(QStringLiteral("UROKI")).rows.size() == 500000;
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
    EXPECT_TRUE(LessonsSource::open(beside, &err)) << err.description.toStdString();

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
