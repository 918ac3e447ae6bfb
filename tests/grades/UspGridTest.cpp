// The grid without a window: columns, locks, students and where each grade shows.

#include <gtest/gtest.h>

#include "db/SharedState.h"
#include "grades/GradesFixture.h"
#include "grades/UspGrid.h"
#include "platform/Database.h"
#include "support/DbFixture.h"
#include "support/QueryPlans.h"
#include "support/TestSupport.h"

namespace {

// Mode 2 is the study year, whose columns are its months and then "Итог"; the tests pass mode 1
// for a single calendar year. The period is fixed at 1 September 2022 .. 30 June 2023.
UspFilters yearFilters(int y1, int y2, int viewMode = 2) {
    UspFilters f;
    f.viewMode = viewMode;
    f.year1 = y1;
    f.year2 = y2;
    f.periodStart = QDate(2022, 9, 1);
    f.periodEnd = QDate(2023, 6, 30);
    return f;
}

// Mode 0 shows one column per day of the month.
UspFilters monthFilters(int year, int month) {
    UspFilters f;
    f.viewMode = 0;
    f.year1 = f.year2 = year;
    f.month = month;
    f.periodStart = QDate(2022, 9, 1);
    f.periodEnd = QDate(2023, 6, 30);
    return f;
}

TEST(UspColumns, StudyYearGivesItsMonthsThenTheFinalColumn) {
    const QList<UspColumn> c = UspDataColumns(yearFilters(2022, 2023));
    // Ten months, September through June, plus the final column gives 11 columns.
    ASSERT_EQ(c.size(), 11);
    EXPECT_EQ(c.at(0).header, "Сентябрь");
    EXPECT_EQ(c.at(0).monthKey(), "9/2022");
    EXPECT_EQ(c.at(3).header, "Декабрь");
    EXPECT_EQ(c.at(3).monthKey(), "12/2022");
    // After December the month key switches to the second year, so January becomes "1/2023".
    EXPECT_EQ(c.at(4).header, "Январь");
    EXPECT_EQ(c.at(4).monthKey(), "1/2023");
    EXPECT_EQ(c.at(9).monthKey(), "6/2023");
    EXPECT_TRUE(c.at(10).final);
    EXPECT_EQ(c.at(10).header, "Итог");
    // The final column has no month key and spans the whole study period.
    EXPECT_EQ(c.at(10).monthKey(), "");
    EXPECT_EQ(c.at(10).first, QDate(2022, 9, 1));
    EXPECT_EQ(c.at(10).last, QDate(2023, 6, 30));
}

TEST(UspColumns, MonthViewHasOneColumnPerDay) {
    struct Case {
        int year, month, days;
    } cases[] = {{2024, 2, 29}, {2023, 2, 28}, {2022, 10, 31}, {2022, 11, 30}, {2000, 2, 29}};
    for (const Case& k : cases) {
        const QList<UspColumn> c = UspDataColumns(monthFilters(k.year, k.month));
        ASSERT_EQ(c.size(), k.days) << k.year << "-" << k.month;
        EXPECT_EQ(c.first().header, "1");
        EXPECT_EQ(c.last().header, QString::number(k.days));
        EXPECT_EQ(c.last().first, QDate(k.year, k.month, k.days));
    }
}

TEST(UspColumns, YearTextsAndTheShownPeriodMoveWithTheYear) {
    int a = 0, b = 0;
    // In mode 0 a single year, even with a leading space, sets both years. Mode 2 needs "Y1 - Y2"
    // and tolerates extra spaces, so a lone year, words or an empty text are refused.
    EXPECT_TRUE(ParseUspYearText(" 2024", 0, &a, &b));
    EXPECT_EQ(a, 2024);
    EXPECT_EQ(b, 2024);
    EXPECT_TRUE(ParseUspYearText("2023 -  2024", 2, &a, &b));
    EXPECT_EQ(a, 2023);
    EXPECT_EQ(b, 2024);
    EXPECT_TRUE(ParseUspYearText("2022 - 2023", 2, &a, &b));
    EXPECT_FALSE(ParseUspYearText("2023", 2, &a, &b));
    EXPECT_FALSE(ParseUspYearText("двадцать", 0, &a, &b));
    EXPECT_FALSE(ParseUspYearText("", 1, &a, &b));
    // The month view opens with the stored text, or the working year after a blank.
    EXPECT_EQ(UspMonthYearText(" 2021", 2024), " 2021");
    EXPECT_EQ(UspMonthYearText("2021", 2024), "2021");
    EXPECT_EQ(UspMonthYearText("", 2024), " 2024");
    EXPECT_EQ(UspMonthYearText("  ", 2024), " 2024");

    // One calendar year moved a year on.
    UspFilters f = yearFilters(2025, 2025, 1);
    // For year 2025 in mode 1, the period of 10 January .. 20 June 2024 moves a year on and widens
    // to whole months, giving 1 January .. 30 June 2025. That is six months plus "Итог", so 7
    // columns.
    f.periodStart = QDate(2024, 1, 10);
    f.periodEnd = QDate(2024, 6, 20);
    const UspRange r = UspShownRange(f);
    EXPECT_EQ(r.first, QDate(2025, 1, 1));
    EXPECT_EQ(r.last, QDate(2025, 6, 30));
    EXPECT_EQ(UspDataColumns(f).size(), 7);
}

class UspGridBuild : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        group = AddGroup("ИС-21");
        subject = AddSubject("Математика");
        other = AddSubject("Физика");
        a = AddStudent(group, "Антонов");
        b = AddStudent(group, "Борисов");
        // An expelled student and a student of another group are both added, and every grid below
        // lists only Антонов and Борисов.
        AddStudent(group, "Отчисленный", 0, "Приказ 5");
        AddStudent(AddGroup("Другая"), "Чужой");
    }
    // Taken by value, so a caller's filters are completed on a copy.
    UspFilters filters(UspFilters f) const {
        f.groupId = group;
        f.subjectId = subject;
        return f;
    }
    qint64 group = 0, subject = 0, other = 0, a = 0, b = 0;
};

TEST_F(UspGridBuild, EachGradeKindShowsInItsViewOnly) {
    AddLoad(group, subject, QDate(2022, 9, 1), QDate(2023, 6, 30));
    AddGrade(a, subject, 5, QDate(2022, 10, 3), false, true);   // lesson
    AddGrade(a, subject, 4, QDate(2022, 10, 1), false, false);  // monthly
    AddGrade(a, subject, 1, QDate(2023, 6, 30), true, false);   // final
    AddGrade(a, subject, 3, QDate(2022, 11, 30), true, false);  // final outside the last month
    AddGrade(b, other, 2, QDate(2022, 10, 3), false, true);     // another subject
    AddGrade(b, subject, 3, QDate(2022, 10, 31), false, true);

    const UspGridData m = BuildUspGrid(*gDatabase, filters(monthFilters(2022, 10)));
    ASSERT_EQ(m.rows.size(), 2);
    EXPECT_EQ(m.headers.at(0), "№ п.п");
    EXPECT_EQ(m.headers.at(1), "ФИО студента");
    EXPECT_EQ(m.rows.at(0).at(1), "Антонов Иван Петрович");
    EXPECT_EQ(m.rows.at(1).at(0), "2");
    // Data columns begin at grid column 2, after the number and the name, so day d sits at d + 1.
    EXPECT_EQ(m.rows.at(0).at(3 + 1), "5");  // 3 October is column 4
    // Removing "5" leaves only the number and the name: the monthly and final grades, and the
    // other subject's grade, show nowhere in the month view.
    EXPECT_EQ(m.rows.at(0).join("").remove("5"), "1Антонов Иван Петрович");
    EXPECT_EQ(m.rows.at(1).at(31 + 1), "3");
    EXPECT_EQ(m.columnCount(), 2 + 31);

    const UspGridData y = BuildUspGrid(*gDatabase, filters(yearFilters(2022, 2023)));
    ASSERT_EQ(y.rows.size(), 2);
    // In the year view, month k (September = 0) sits at 2 + k, so October is 3 and index 12 is
    // "Итог".
    EXPECT_EQ(y.rows.at(0).at(2 + 1), "4");  // October
    // The final grade with code 1 shows as the text "Зачет".
    EXPECT_EQ(y.rows.at(0).at(12), "Зачет");
    EXPECT_EQ(y.rows.at(0).mid(2).join(",").count("Зачет"), 1);
    // Борисов's lesson grade of 31 October leaves his year row empty, because lesson grades show
    // only in the month view.
    EXPECT_EQ(y.rows.at(1).mid(2).join(""), "");
    EXPECT_EQ(y.studentIds, (QList<qint64>{a, b}));
}

TEST_F(UspGridBuild, LocksFollowTheLoadsWithoutTheSchedule) {
    gUseSchedule = false;
    // A load over three calendar years leaves its middle year open; one that ended by
    // December locks the spring; a subgroup's load opens only for that subgroup.
    AddLoad(group, subject, QDate(2021, 9, 1), QDate(2023, 3, 15));
    // The other subject's load covers 10..20 October and only subgroup 2.
    AddLoad(group, other, QDate(2022, 10, 10), QDate(2022, 10, 20), 2);

    const UspGridData y = BuildUspGrid(*gDatabase, filters(yearFilters(2022, 2023)));
    QStringList locked;
    for (const UspColumn& c : y.columns) locked << (c.locked ? "X" : "-");
    // September through March stay open, since the load ends on 15 March. April, May and June are
    // locked, and "Итог" stays open.
    EXPECT_EQ(locked.join(""), "-------XXX-");
    // A locked month without a grade shows "X" (index 2 + 7 is April), while March, which is open,
    // shows an empty cell.
    EXPECT_EQ(y.rows.at(0).at(2 + 7), "X");
    EXPECT_EQ(y.rows.at(0).at(2 + 6), "");

    UspFilters f = filters(monthFilters(2022, 10));
    f.subjectId = other;
    f.subgroup = 1;
    // For subgroup 1, column 14 (15 October) is locked, because the load belongs to subgroup 2.
    EXPECT_TRUE(BuildUspGrid(*gDatabase, f).columns.at(14).locked);
    f.subgroup = 2;
    UspGridData m = BuildUspGrid(*gDatabase, f);
    // Column i is day i + 1: 9 October is locked, 10..20 October are open, and 21 October is
    // locked again.
    EXPECT_TRUE(m.columns.at(8).locked);
    EXPECT_FALSE(m.columns.at(9).locked);
    EXPECT_FALSE(m.columns.at(19).locked);
    EXPECT_TRUE(m.columns.at(20).locked);

    // A grade on a locked day shows instead of "X".
    AddGrade(a, other, 4, QDate(2022, 10, 25), false, true);
    f.subgroup = 0;
    m = BuildUspGrid(*gDatabase, f);
    // 25 October is locked, yet Антонов's grade shows there while Борисов's cell keeps "X".
    EXPECT_EQ(m.rows.at(0).at(25 + 1), "4");
    EXPECT_EQ(m.rows.at(1).at(25 + 1), "X");
}

TEST_F(UspGridBuild, LocksFollowTheLessonsWithTheSchedule) {
    gUseSchedule = true;
    AddLoad(group, subject, QDate(2022, 9, 1), QDate(2023, 6, 30));
    AddLesson(group, subject, QDate(2022, 10, 5));
    AddLesson(group, subject, QDate(2023, 2, 28), 1);
    AddLesson(group, other, QDate(2022, 11, 7));

    UspFilters f = filters(monthFilters(2022, 10));
    f.useSchedule = true;
    UspGridData m = BuildUspGrid(*gDatabase, f);
    // With the schedule on, the full-year load opens nothing: only the lesson day, 5 October, is
    // open.
    for (int d = 1; d <= 31; ++d) EXPECT_EQ(m.columns.at(d - 1).locked, d != 5) << d;

    f = filters(yearFilters(2022, 2023));
    f.useSchedule = true;
    const UspGridData y = BuildUspGrid(*gDatabase, f);
    QStringList locked;
    for (const UspColumn& c : y.columns) locked << (c.locked ? "X" : "-");
    // October and February open through their lessons; February's lesson is for subgroup 1, but
    // the filter has no subgroup. November's lesson is of another subject and does not open it.
    EXPECT_EQ(locked.join(""), "X-XXX-XXXX-");
}

TEST_F(UspGridBuild, AStudyYearTouching2030ShowsItsGrades) {
    setPeriod(QDate(2029, 9, 1), QDate(2030, 6, 30));
    AddLoad(group, subject, QDate(2029, 9, 1), QDate(2030, 6, 30));
    AddGrade(a, subject, 5, QDate(2030, 1, 1), false, false);
    AddGrade(a, subject, 4, QDate(2030, 6, 30), true, false);
    AddGrade(b, subject, 3, QDate(2030, 1, 15), false, true);

    UspFilters y = filters(yearFilters(2029, 2030));
    y.periodStart = gPeriodStart;
    y.periodEnd = gPeriodEnd;
    const UspGridData g = BuildUspGrid(*gDatabase, y);
    // January 2030 is month index 4 of the study year, so it sits at 2 + 4.
    EXPECT_EQ(g.rows.at(0).at(2 + 4), "5");
    EXPECT_EQ(g.rows.at(0).at(12), "4");

    UspFilters m = filters(monthFilters(2030, 1));
    // The month filters keep the 2022/23 period, yet 15 January 2030 still shows at column 16.
    EXPECT_EQ(BuildUspGrid(*gDatabase, m).rows.at(1).at(15 + 1), "3");
}

TEST_F(UspGridBuild, TheLaterOfRepeatedRowsShowsAndStatementsStayFew) {
    AddLoad(group, subject, QDate(2022, 9, 1), QDate(2023, 6, 30));
    AddGrade(a, subject, 5, QDate(2022, 10, 3), false, true);
    AddGrade(a, subject, 2, QDate(2022, 10, 3), false, true);
    // Two monthly grades of October and two final grades of the period.
    AddGrade(a, subject, 3, QDate(2022, 10, 1), false, false);
    AddGrade(a, subject, 4, QDate(2022, 10, 20), false, false);
    AddGrade(a, subject, 5, QDate(2023, 6, 30), true, false);
    AddGrade(a, subject, 2, QDate(2023, 6, 1), true, false);
    const quint64 before = gDatabase->statementCount();
    const UspGridData m = BuildUspGrid(*gDatabase, filters(monthFilters(2022, 10)));
    // Of two rows for the same day, the one inserted later, "2", replaces the earlier "5".
    EXPECT_EQ(m.rows.at(0).at(4), "2");
    EXPECT_EQ(m.statements, 3);
    // The grid reports its own statement count, and the database's counter must agree with it.
    EXPECT_EQ(gDatabase->statementCount() - before, 3u);
    UspFilters y = filters(yearFilters(2022, 2023));
    y.periodStart = gPeriodStart;
    y.periodEnd = gPeriodEnd;
    const UspGridData g = BuildUspGrid(*gDatabase, y);
    // "Later" means inserted later, not dated later: the October grade 4 of the 20th shows, and
    // under "Итог" the 2 dated 1 June wins over the 5 dated 30 June.
    EXPECT_EQ(g.rows.at(0).at(3), "4");
    EXPECT_EQ(g.rows.at(0).at(12), "2");
}

TEST_F(UspGridBuild, SubgroupAndNoSubject) {
    const qint64 c = AddStudent(group, "Васильев", 2);
    AddLoad(group, subject, QDate(2022, 9, 1), QDate(2023, 6, 30));
    AddGrade(c, subject, 5, QDate(2022, 10, 3), false, true);
    AddGrade(a, subject, 4, QDate(2022, 10, 3), false, true);
    UspFilters f = filters(monthFilters(2022, 10));
    f.subgroup = 2;
    const UspGridData g = BuildUspGrid(*gDatabase, f);
    ASSERT_EQ(g.rows.size(), 1);
    EXPECT_EQ(g.studentIds.at(0), c);
    EXPECT_EQ(g.rows.at(0).at(4), "5");
    f.subgroup = 0;
    // Without a subgroup, all three students of the group are listed.
    EXPECT_EQ(BuildUspGrid(*gDatabase, f).rows.size(), 3);
    f.subjectId = 0;
    // With no subject chosen, the grid has no columns at all.
    EXPECT_EQ(BuildUspGrid(*gDatabase, f).columnCount(), 0);
}

// The grid's reads of grades begin with the group's students (by the group's index) and
// find each student's grades of the subject by index: the subject's grades of every other
// group are never walked, however big the college. Both views, with and without a
// subgroup.
TEST_F(UspGridBuild, GradeReadsStartFromTheGroupsStudents) {
    AddLoad(group, subject, QDate(2022, 9, 1), QDate(2023, 6, 30));
    AddGrade(a, subject, 5, QDate(2022, 10, 3), false, true);
    AddGrade(a, subject, 4, QDate(2022, 10, 1), false, false);
    AddGrade(b, subject, 3, QDate(2023, 6, 30), true, false);
    AddGrade(AddStudent(group, "Васильев", 2), subject, 4, QDate(2022, 10, 4), false, true);
    const QString groupIndex = QStringLiteral("SEARCH SPSTUD USING INDEX ") +
                               Database::storedIndexName("SPSTUD", "ixSpstudIdg");
    for (int subgroup : {0, 2}) {
        // Four runs: subgroups 0 and 2, each in the month and the year view; f is a loop copy, so
        // filters() changes only that copy.
        for (UspFilters f : {monthFilters(2022, 10), yearFilters(2022, 2023)}) {
            f = filters(f);
            f.subgroup = subgroup;
            SCOPED_TRACE(testing::Message() << "view " << f.viewMode << ", subgroup " << subgroup);
            // A fresh reads object for each run, so the plans checked are those of this build
            // only.
            JournalReads reads(*gDatabase);
            const UspGridData g = BuildUspGrid(*gDatabase, f);
            ASSERT_TRUE(g.error.isEmpty());
            const JournalPlans p = reads.plans(groupIndex);
            EXPECT_EQ(p.reads, 1);
            EXPECT_TRUE(p.wrong.isEmpty()) << p.wrong.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// A new user's database: every final grade of the sample shows under "Итог" of its
// group's and subject's study year.
TEST(UspGridOfTheSample, ItsFinalGradesShowUnderTheFinalColumn) {
    OpenSampleDatabase();
    ASSERT_TRUE(gDatabase);
    std::unique_ptr<Recordset> period = gDatabase->openRecordset("SELECT DATN, DATK FROM RASP");
    ASSERT_TRUE(period && !period->eof());
    UspFilters f = yearFilters(2022, 2023);
    const auto day = [](const QVariant& v) {
        const QDate d = v.toDate();
        // The sample may hold dates as date values or as text; text is read by its leading ISO
        // date.
        return d.isValid() ? d : QDate::fromString(v.toString().left(10), Qt::ISODate);
    };
    f.periodStart = day(period->value(0));
    f.periodEnd = day(period->value(1));
    // The study-year filters are for 2022/23, so the sample's period has to end where they do.
    ASSERT_EQ(f.periodEnd, QDate(2023, 6, 30));
    f.useSchedule = true;
    const int stored = int(Number(
        "SELECT count(*) FROM USP INNER JOIN SPSTUD ON USP.ID = SPSTUD.ID WHERE USP.it <> 0 AND "
        "USP.TEK = 0 AND coalesce(SPSTUD.prikazOtch, '') = ''"));
    EXPECT_GT(stored, 100);
    int shown = 0;
    std::unique_ptr<Recordset> pairs = gDatabase->openRecordset(
        "SELECT DISTINCT SPSTUD.IDG, USP.IDD FROM USP INNER JOIN SPSTUD ON USP.ID = SPSTUD.ID "
        "WHERE USP.it <> 0");
    for (; pairs && !pairs->eof(); pairs->moveNext()) {
        f.groupId = pairs->value(0).toLongLong();
        f.subjectId = pairs->value(1).toLongLong();
        const UspGridData g = BuildUspGrid(*gDatabase, f);
        ASSERT_EQ(g.headers.last(), "Итог");
        // Each row adds at most one, so the totals can only match if the sample has at most one
        // final grade per student and subject.
        for (const QStringList& row : g.rows)
            if (!row.last().isEmpty()) ++shown;
    }
    EXPECT_EQ(shown, stored);
    CloseTestDatabase();
}

}  // namespace
