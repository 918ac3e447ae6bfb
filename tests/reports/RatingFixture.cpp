/*
 * Builds a small college in a fresh database whose rating the tests have computed by hand, and
 * supplies the queries and row texts they compare against. fill writes everything inside one
 * transaction and asserts its commit: the settings record, specialities and groups, nine students,
 * grades of each kind, lessons by subgroup and absences. OpenRatingFixture hands fill to
 * OpenFilledDatabase. FixtureMonthQuery and FixtureFinalQuery describe the September period to the
 * engine, and RowText renders a row as the lists show it. RatingMainWindowTest opens the same
 * fixture behind a shown main window, with the user's stored month and the working date set.
 */
#include "reports/RatingFixture.h"

#include <gtest/gtest.h>

#include "app/frmMain.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/Settings.h"
#include "reports/CollegeRows.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// An expelled student carries an order text in prikazOtch. Every other student stores an empty
// string rather than NULL.
void student(int id, int group, const char* surname, bool expelled = false) {
    FillStatement(
        QStringLiteral("INSERT INTO SPSTUD (ID, IDG, FAM, prikazOtch) VALUES (?, ?, ?, ?)"),
        {id, group, QString::fromUtf8(surname),
         expelled ? QStringLiteral("Приказ 12-к") : QString(QLatin1String(""))});
}

// A grade: kind 0 monthly, 1 final, 2 a lesson grade.
void grade(int studentId, int mark, const QDate& date, int kind = 0) {
    // The kind sets two flags: a final grade sets it to -1, a lesson grade sets TEK to -1, and a
    // monthly grade leaves both at 0. For example, grade(1, 5, date, 1) inserts it = -1 and TEK =
    // 0. The subject is always 1.
    FillStatement(
        QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES (?, 1, ?, ?, ?, ?)"),
        {studentId, mark, date, kind == 1 ? -1 : 0, kind == 2 ? -1 : 0});
}

// One row is written per lesson, and UR cycles through 1..6, so a count of 8 gives lesson numbers
// 1..6, 1, 2. The subgroup is stored as given: QVariant() stores NULL and 0 stores 0.
void lessons(int group, const QVariant& subgroup, const QDate& date, int count) {
    for (int i = 0; i < count; ++i)
        FillStatement(
            QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, ?, ?, ?, 1)"),
            {date, 1 + i % 6, group, subgroup});
}

// uv holds the excused hours and nuv the unexcused ones; the lesson number and the subject are
// both fixed at 1.
void absence(int studentId, const QDate& date, int excused, int unexcused) {
    FillStatement(
        QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (?, ?, ?, ?, 1, 1)"),
        {studentId, excused, unexcused, date});
}

QDate sep(int day) { return QDate(2023, 9, day); }

void fill() {
    Transaction tx(gDatabase.get());
    // The settings record sits at the working date with MNJ 2, which is the 2 hours per lesson
    // that the engine tests read back through lessonHours.
    FillStatement(QStringLiteral("INSERT INTO RASP (DATR, MNJ) VALUES (?, 2)"), {kFixtureWorkDate});
    FillSpecialitiesAndGroups();
    student(1, 1, "Аксенов");
    student(2, 1, "Белова");
    student(3, 1, "Вершинин");
    student(4, 1, "Голубев", true);
    student(5, 2, "Данилова");
    student(6, 2, "Ершов");
    student(7, 3, "Жукова");
    student(8, 3, "Зайцев");
    student(9, 3, "Ильина");

    // Monthly grades of September.
    grade(1, 5, sep(5));
    grade(1, 4, sep(10));
    grade(2, 3, sep(12));
    grade(2, 5, sep(13));
    grade(3, 2, sep(14));
    grade(3, 4, sep(15));
    grade(4, 2, sep(16));      // expelled: counts nowhere
    grade(1, 5, kFixtureEnd);  // on the end date: outside the period
    grade(2, 1, sep(20));      // "Зачет": counts nowhere
    grade(1, 2, sep(20), 2);   // a lesson grade
    grade(5, 5, sep(6));
    grade(5, 5, sep(7));
    grade(6, 4, sep(8));
    grade(7, 3, sep(9));
    grade(7, 3, sep(11));
    grade(8, 2, sep(12));

    // Final grades; the window for 15.09.2023 and 01.09.2023 is 01.09.2023–31.08.2024.
    grade(1, 5, QDate(2024, 8, 31), 1);  // the window's last day counts
    grade(2, 2, QDate(2024, 9, 1), 1);   // the day after does not
    grade(5, 4, QDate(2023, 9, 1), 1);
    // A final 1, like the monthly 1 above, is a "Зачет" and counts nowhere.
    grade(7, 1, QDate(2023, 12, 25), 1);
    grade(8, 3, QDate(2024, 1, 15), 1);

    // Lessons: the whole group (empty or 0) and subgroup 1 count, subgroup 2 does not.
    lessons(1, QVariant(), sep(4), 5);
    lessons(1, 0, sep(5), 5);
    lessons(1, 1, sep(6), 3);
    lessons(1, 2, sep(6), 4);
    // The lesson on the end date and the one of 31.08.2023 both fall outside the period.
    lessons(1, 0, kFixtureEnd, 1);
    lessons(1, 0, QDate(2023, 8, 31), 1);
    lessons(2, QVariant(), sep(4), 5);
    lessons(3, 0, sep(7), 8);

    absence(1, sep(4), 2, 0);
    absence(2, sep(5), 0, 2);
    absence(2, sep(6), 0, 2);
    absence(3, sep(7), 2, 2);
    absence(4, sep(7), 0, 6);  // expelled
    // The absence on the end date lies outside the period, which excludes its end.
    absence(1, kFixtureEnd, 0, 2);
    absence(5, sep(8), 0, 2);
    absence(7, sep(8), 4, 0);
    absence(8, sep(9), 0, 4);
    ASSERT_TRUE(tx.commit());
}

}  // namespace

void OpenRatingFixture() { OpenFilledDatabase(QStringLiteral("rating"), fill); }

// Other RatingQuery fields keep their defaults.
RatingQuery FixtureMonthQuery() {
    RatingQuery q;
    q.periodStart = kFixtureStart;
    q.periodEnd = kFixtureEnd;
    q.gradeKind = RatingGradeKind::Month;
    return q;
}

// Lessons and absences keep the month's period. The final-grade window is derived from working
// date 15.09.2023 and start 01.09.2023, which gives 01.09.2023 to 31.08.2024.
RatingQuery FixtureFinalQuery() {
    RatingQuery q = FixtureMonthQuery();
    q.gradeKind = RatingGradeKind::Final;
    FinalGradeWindow(kFixtureWorkDate, kFixtureStart, &q.finalStart, &q.finalEnd);
    return q;
}

// Columns 0 and 1 are left out, since the name comes from row.name. Each cell goes through
// RatingCellText with its column, so 77.8 prints as "77,8".
QString RowText(const RatingRow& row) {
    QStringList cells;
    for (int c = 2; c <= kFinalPlaceColumn; ++c) cells << RatingCellText(c, row.value(c));
    return row.name + QStringLiteral(": ") + cells.join(QLatin1Char('|'));
}

QStringList RowTexts(const QList<RatingRow>& rows) {
    QStringList texts;
    for (const RatingRow& row : rows) texts << RowText(row);
    return texts;
}

RatingMainWindowTest::RatingMainWindowTest() = default;
RatingMainWindowTest::~RatingMainWindowTest() = default;

// The globals, the opened fixture and the stored month, which equals kFixtureStart to kFixtureEnd,
// are all in place before frmMain is constructed.
void RatingMainWindowTest::SetUp() {
    gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
    gAskWorkDate = false;
    OpenRatingFixture();
    gDbReady = true;
    SaveSetting(QStringLiteral("User"), QStringLiteral("LWdate1"), QStringLiteral("01.09.2023"));
    SaveSetting(QStringLiteral("User"), QStringLiteral("LWdate2"), QStringLiteral("01.10.2023"));
    main_ = std::make_unique<frmMain>();
    main_->show();
    // The working date is set only after the window is shown.
    gWorkDate = kFixtureWorkDate;
}

// The window is closed and released before the database it shows. The final ProcessEvents handles
// whatever its closing queued before the next test starts.
void RatingMainWindowTest::TearDown() {
    if (main_) main_->close();
    main_.reset();
    CloseTestDatabase();
    gDbReady = false;
    ProcessEvents();
}
