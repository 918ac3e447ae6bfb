/*
 * Writes the grades tests' rows straight into the database, one parameterized statement each, and
 * reads a student's grades back as comparable text. Every test works on its own copy of a single
 * empty database that is made once per build of the test program. SetUp must run before any Add
 * helper: it opens that copy as gDatabase, resets the shared flags and dates, and stores the study
 * period both in the shared state and in the RASP record. TearDown closes the database and then
 * drains pending events.
 */
#include "grades/GradesFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <cstdio>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

qint64 AddGroup(const QString& name) {
    return Insert(QStringLiteral("INSERT INTO SPGRUP (NAIM) VALUES (?)"), {name});
}

qint64 AddSubject(const QString& name) {
    return Insert(QStringLiteral("INSERT INTO SPPRED (NAIM) VALUES (?)"), {name});
}

// The first name and patronymic are fixed, so full names read "<fam> Иван Петрович"; a non-empty
// expelled text goes into prikazOtch.
qint64 AddStudent(qint64 group, const QString& fam, int subgroup, const QString& expelled) {
    return Insert(QStringLiteral("INSERT INTO SPSTUD (IDG, IDGG, FAM, IM, OTCH, prikazOtch) "
                                 "VALUES (?, ?, ?, 'Иван', 'Петрович', ?)"),
                  {group, subgroup, fam, expelled});
}

qint64 AddLoad(qint64 group, qint64 subject, const QDate& from, const QDate& to, int subgroup) {
    return Insert(QStringLiteral("INSERT INTO SPNAGR (IDP, IDG, IDD, IDT, CHSEM, DATNN, DATKK, CH, "
                                 "IDGG, IDNN, NO_CALC, PRAKT, WITHD) "
                                 "VALUES (1, ?, ?, 0, 10, ?, ?, 0, ?, 0, 0, 0, 0)"),
                  {group, subject, from, to, subgroup});
}

qint64 AddLesson(qint64 group, qint64 subject, const QDate& day, int subgroup) {
    return Insert(
        QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, 1, ?, ?, ?)"),
        {day, group, subgroup, subject});
}

void AddGrade(qint64 student, qint64 subject, int code, const QDate& day, bool final, bool lesson) {
    Exec(QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES (?, ?, ?, ?, ?, ?)"),
         {student, subject, code, day, final, lesson});
}

// Rows come in rowid order, so an expected list can follow the order of the AddGrade calls. Both
// flags print as 1 for any non-zero value, and left(10) drops any time part, giving for example "5
// 0 1 2022-09-05".
QStringList GradeRows(qint64 student) {
    QStringList out;
    std::unique_ptr<Recordset> rs = gDatabase->openRecordset(
        QStringLiteral(
            "SELECT OC, (it <> 0), (TEK <> 0), DAT FROM USP WHERE ID = ? ORDER BY rowid"),
        {student});
    for (; rs && !rs->eof(); rs->moveNext())
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(ValKey(rs->value(0)))
                   .arg(ValKey(rs->value(1)) != 0 ? 1 : 0)
                   .arg(ValKey(rs->value(2)) != 0 ? 1 : 0)
                   .arg(rs->value(3).toString().left(10));
    return out;
}

int UspRowCount() { return int(Number(QStringLiteral("SELECT count(*) FROM USP"))); }

FakeShellSetup JournalShellSetup() {
    FakeShellSetup setup;
    setup.month = 10;
    setup.year = 2022;
    setup.actionMenu = true;
    setup.childArea = false;
    setup.knowsCommands = true;
    setup.install = true;
    return setup;
}

namespace {

// An empty database is made once per test build and copied for each test, as the
// sample database is: making one under the sanitizers takes seconds.
QString emptyPrototype() {
    // Kept for the life of the process, so only the first test pays for the lookup or the build.
    static QString path;
    if (!path.isEmpty()) return path;
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QDir cacheDir(exe.absolutePath() + QStringLiteral("/test-cache"));
    // The name carries the executable's name and its modification time, so a rebuilt test program
    // makes a fresh prototype instead of reusing an older one.
    const QString cached = cacheDir.filePath(QStringLiteral("empty-%1-%2.mdb")
                                                 .arg(exe.fileName())
                                                 .arg(exe.lastModified().toMSecsSinceEpoch()));
    if (QFileInfo::exists(cached)) return path = cached;
    const QString made = OpenEmptyDatabase(QStringLiteral("prototype.mdb"));
    // Closed first, so the copy below reads a complete file.
    CloseTestDatabase();
    QDir().mkpath(cacheDir.path());
    // Copying to a pid-suffixed part file and then renaming means the cached name appears only
    // once a whole copy exists, even when several test processes build at once.
    const QString part =
        cached + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    if (QFile::copy(made, part) && std::rename(QFile::encodeName(part).constData(),
                                               QFile::encodeName(cached).constData()) == 0)
        return path = cached;
    // On failure the path is not cached, so the next call tries again, and this test uses the
    // freshly made file directly.
    QFile::remove(part);
    return made;
}

}  // namespace

void GradesTest::SetUp() {
    const QString proto = emptyPrototype();
    const QString file = TestFile(QStringLiteral("grades.mdb"));
    // QFile::copy does not overwrite an existing file, so a copy left by an earlier test is
    // removed first.
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(proto, file));
    // Owner read and write are set whatever permissions the copy kept, so the database can be
    // written.
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    DbError err;
    gDatabase = Database::open(file, true, &err);
    ASSERT_TRUE(gDatabase);
    // These shared values may have been changed by an earlier test. With the schedule off, locks
    // follow the loads, and the work date is 12 October 2022.
    gUseSchedule = false;
    gAutoSave = false;
    gWorkDate = QDate(2022, 10, 12);
    gChangeCounter = 0;
    setPeriod(QDate(2022, 9, 1), QDate(2023, 6, 30));
}

void GradesTest::TearDown() {
    CloseTestDatabase();
    ProcessEvents();
}

void GradesTest::setPeriod(const QDate& start, const QDate& end) {
    gPeriodStart = start;
    gPeriodEnd = end;
    // RASP holds a single settings record: it is inserted when the table is empty and otherwise
    // updated in place.
    if (Number(QStringLiteral("SELECT count(*) FROM RASP")) == 0)
        Exec(QStringLiteral("INSERT INTO RASP (DATN, DATK) VALUES (?, ?)"), {start, end});
    else
        Exec(QStringLiteral("UPDATE RASP SET DATN = ?, DATK = ?"), {start, end});
}
