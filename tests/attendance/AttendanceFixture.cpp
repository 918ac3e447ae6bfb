/*
 * Builds the journal database the attendance tests work on, and the shell they run in. SetUp opens
 * an empty database and fills it through FillJournalDatabase, then sets the shared globals and
 * shows a FakeShell registered as the shell. TearDown undoes this in reverse order. PosRowsOf
 * reads back one student's POS rows for a day as text that tests can compare.
 */
#include "AttendanceFixture.h"

#include <QApplication>
#include <QDate>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "db/SharedState.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

// Gives each POS row as UR/IDD/IDDG:uv/nuv, sorted by UR, IDD, IDDG and joined by spaces, with
// null UR or IDDG shown as '-'. For example, lesson 3, subject 1, no IDDG, uv 0, nuv 2 reads
// 3/1/-:0/2. No rows, or no recordset, gives an empty string.
QString PosRowsOf(qint64 student, const QDate& day) {
    QStringList out;
    auto rs = gDatabase->openRecordset(
        QStringLiteral("SELECT coalesce(UR, '-'), IDD, coalesce(IDDG, '-'), uv, nuv FROM POS "
                       "WHERE ID = ? AND dat = ? ORDER BY UR, IDD, IDDG"),
        {student, day});
    for (; rs && !rs->eof(); rs->moveNext())
        out << QStringLiteral("%1/%2/%3:%4/%5")
                   .arg(rs->value(0).toString(), rs->value(1).toString(), rs->value(2).toString(),
                        rs->value(3).toString(), rs->value(4).toString());
    return out.join(QLatin1Char(' '));
}

namespace {

// Inserts one SPSTUD row and returns the key the database assigned through lastInsertId. A null
// QVariant stores a null subgroup or order, and the order is null unless one is passed.
qint64 student(qint64 group, const QVariant& subgroup, const char* fam, const char* im,
               const char* otch, const QVariant& order = QVariant()) {
    Exec(QStringLiteral("INSERT INTO SPSTUD (IDG, IDGG, FAM, IM, OTCH, prikazOtch) VALUES (?, ?, "
                        "?, ?, ?, ?)"),
         {group, subgroup, QString::fromUtf8(fam), QString::fromUtf8(im), QString::fromUtf8(otch),
          order});
    return gDatabase->lastInsertId();
}

// IDDG is never bound here, so these rows carry no value of their own for it.
void absence(qint64 id, const QDate& d, const QVariant& lesson, qint64 subject, int uv, int nuv) {
    Exec(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (?, ?, ?, ?, ?, ?)"),
         {id, uv, nuv, d, lesson, subject});
}

}  // namespace

JournalKeys FillJournalDatabase() {
    JournalKeys k;
    Exec(QStringLiteral("INSERT INTO SPGRUP (IDG, NAIM) VALUES (1, 'П-11'), (2, 'Т-21')"));
    Exec(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (1, 'Алгебра'), (2, 'Физика')"));
    k.antonov = student(1, 1, "Антонов", "Антон", "Ильич");
    k.borisova = student(1, 2, "Борисова", "Вера", "Олеговна");
    k.volkov = student(1, QVariant(), "Волков", "Глеб", "");
    k.gromov = student(1, 0, "Громов", "Дмитрий", "Петрович", QStringLiteral("12-к"));
    k.demin = student(2, 0, "Дёмин", "Егор", "Ильич");
    // Each list binds DAT, UR, IDG, IDGG, IDD in that order; for example, the second row is UR 3
    // of group 1, subgroup 0, subject 1.
    const QVariantList lessons[] = {
        {QDate(2024, 9, 2), 1, 1, 0, 1},
        {QDate(2024, 9, 2), 3, 1, 0, 1},
        {QDate(2024, 9, 5), 2, 1, 0, 1},
        {QDate(2024, 9, 3), 1, 1, 2, 2},
    };
    for (const QVariantList& l : lessons)
        Exec(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, ?, ?, ?, ?)"),
             l);
    // The four bound dates fill DATNN and DATKK of the first row, then of the second.
    Exec(QStringLiteral("INSERT INTO SPNAGR (IDG, IDD, IDGG, DATNN, DATKK) VALUES (1, 1, 0, ?, ?), "
                        "(1, 2, 2, ?, ?)"),
         {QDate(2024, 9, 10), QDate(2024, 9, 20), QDate(2024, 9, 1), QDate(2024, 12, 31)});
    absence(k.antonov, QDate(2024, 8, 30), 1, 1, 0, 2);
    absence(k.antonov, QDate(2024, 9, 2), 3, 1, 0, 2);
    absence(k.antonov, QDate(2024, 9, 5), 2, 1, 2, 0);
    absence(k.antonov, QDate(2024, 10, 7), 1, 1, 0, 2);
    absence(k.borisova, QDate(2024, 9, 3), 1, 2, 1, 1);
    absence(k.volkov, QDate(2024, 9, 2), 1, 1, 0, 2);
    // Null lesson: PosRowsOf shows this row with UR '-'.
    absence(k.volkov, QDate(2024, 9, 12), QVariant(), 1, 0, 1);
    absence(k.gromov, QDate(2024, 9, 2), 1, 1, 0, 2);
    absence(k.demin, QDate(2024, 9, 2), 1, 1, 0, 2);
    return k;
}

void AttendanceTest::SetUp() {
    OpenEmptyDatabase();
    ASSERT_TRUE(gDatabase);
    keys_ = FillJournalDatabase();
    gUseSchedule = false;
    gHoursPerLesson = 2;
    gWorkDate = QDate(2024, 9, 16);
    gPeriodStart = QDate(2024, 9, 1);
    gPeriodEnd = QDate(2025, 6, 30);
    gSubgroupCount = 9;
    shell_ = new FakeShell(9, 2024);
    shell_->resize(1400, 800);
    shell_->addActionMenu();
    SetShell(shell_);
    shell_->show();
    QApplication::setActiveWindow(shell_);
    ProcessEvents();
}

// The shell is unregistered before it is deleted, so no deleted shell stays set. The database
// closes only after pending events have run.
void AttendanceTest::TearDown() {
    SetShell(nullptr);
    delete shell_;
    ProcessEvents();
    CloseTestDatabase();
}
