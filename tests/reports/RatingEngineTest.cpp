// The rating engine on a college computed by hand: every measure, place and tie of
// both lists, the grade kinds and their windows, and the cost in statements.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "db/JournalRules.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "reports/RatingEngine.h"
#include "reports/RatingFixture.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

class RatingEngineTest : public testing::Test {
protected:
    void SetUp() override { OpenRatingFixture(); }
    void TearDown() override { CloseTestDatabase(); }
};

RatingRow rowOf(std::initializer_list<double> values) {
    RatingRow row;
    int c = 0;
    for (double v : values) row.values[size_t(c++)] = v;
    return row;
}

QList<int> places(const QList<RatingRow>& rows, int column) {
    QList<int> result;
    for (const RatingRow& row : rows) result << int(row.value(column));
    return result;
}

}  // namespace

TEST_F(RatingEngineTest, MonthlyGradesGiveTheHandComputedSpecialityTable) {
    const RatingData data = RatingData::load(*gDatabase, FixtureMonthQuery());
    ASSERT_TRUE(data.ok());
    // Columns 2..25. Speciality 1: the man-hours are each group's hours times its own
    // students (26 x 3 + 10 x 2 = 98, not 36 x 5); its 91,8 and the 91,7 of
    // speciality 2 are both 92 as whole numbers and share place 1 in column 23.
    EXPECT_EQ(RowTexts(data.specialityRows()),
              (QStringList{
                  "Программирование: 2|9|4|3|1|1|77,8|1|3|60|1|80|1|1|36|98|12|4|8|87,8|91,8|1|4|1",
                  "Экономика: 1|3|0|0|2|1|0|2|1|33,3|2|66,7|2|1|16|48|8|4|4|83,3|91,7|1|7|2",
                  "Право: 0|0|0|0|0|0|0|2|0|0|3|0|3|0|0|0|0|0|0|0|0|3|11|3"}));
    EXPECT_EQ(data.lessonHours(), 2);
}

TEST_F(RatingEngineTest, MonthlyGradesGiveTheHandComputedGroupTables) {
    const RatingData data = RatingData::load(*gDatabase, FixtureMonthQuery());
    // П-11: a student with a 3 and a 5 is neither on 4 and 5 nor failing, so
    // "Успеваемость общая" (66,7) differs from the quality (33,3).
    EXPECT_EQ(
        RowTexts(data.groupRows(1)),
        (QStringList{"П-11: 3|6|2|2|1|1|66,7|2|1|33,3|2|66,7|2|1|26|78|10|4|6|87,2|92,3|1|7|2",
                     "П-21: 2|3|2|1|0|0|100|1|2|100|1|100|1|0|10|20|2|0|2|90|90|2|5|1"}));
    EXPECT_EQ(RowTexts(data.groupRows(2)),
              (QStringList{"Э-11: 3|3|0|0|2|1|0|1|1|33,3|1|66,7|1|1|16|48|8|4|4|83,3|91,7|1|4|1"}));
    EXPECT_TRUE(data.groupRows(3).isEmpty());
    EXPECT_EQ(data.groupRows(1)[0].key, 1);

    // One speciality read alone gives the same groups.
    const RatingData one = RatingData::load(*gDatabase, FixtureMonthQuery(), 1);
    EXPECT_EQ(RowTexts(one.groupRows(1)), RowTexts(data.groupRows(1)));
    EXPECT_TRUE(one.specialityRows().isEmpty());
}

TEST_F(RatingEngineTest, FinalGradesCountWithinTheirWindowBothEndsIncluded) {
    const RatingQuery q = FixtureFinalQuery();
    EXPECT_EQ(q.finalStart, QDate(2023, 9, 1));
    EXPECT_EQ(q.finalEnd, QDate(2024, 8, 31));
    const RatingData data = RatingData::load(*gDatabase, q);
    // The 5 of 31.08.2024 counts, the 2 of 01.09.2024 does not, "Зачет" nowhere;
    // lessons and absences keep the period.
    EXPECT_EQ(
        RowTexts(data.specialityRows()),
        (QStringList{
            "Программирование: 2|2|1|1|0|0|100|1|5|100|1|100|1|0|36|98|12|4|8|87,8|91,8|1|4|1",
            "Экономика: 1|1|0|0|1|0|0|2|2|66,7|2|100|1|0|16|48|8|4|4|83,3|91,7|1|6|2",
            "Право: 0|0|0|0|0|0|0|2|0|0|3|0|3|0|0|0|0|0|0|0|0|3|11|3"}));
    EXPECT_EQ(RowTexts(data.groupRows(2)),
              (QStringList{"Э-11: 3|1|0|0|1|0|0|1|2|66,7|1|100|1|0|16|48|8|4|4|83,3|91,7|1|4|1"}));
}

TEST_F(RatingEngineTest, FinalGradeWindowStartsInTheWorkingMonthOfThePeriodYear) {
    struct Case {
        QDate work, periodStart, start, end;
    };
    const QList<Case> cases = {
        {QDate(2023, 3, 15), QDate(2022, 9, 10), QDate(2022, 3, 1), QDate(2023, 2, 28)},
        {QDate(2024, 2, 29), QDate(2023, 9, 1), QDate(2023, 2, 1), QDate(2024, 1, 31)},
        {QDate(2023, 12, 31), QDate(2023, 1, 1), QDate(2023, 12, 1), QDate(2024, 11, 30)},
    };
    for (const Case& c : cases) {
        QDate start;
        QDate end;
        FinalGradeWindow(c.work, c.periodStart, &start, &end);
        EXPECT_EQ(start, c.start) << c.work.toString().toStdString();
        EXPECT_EQ(end, c.end) << c.work.toString().toStdString();
    }
}

TEST_F(RatingEngineTest, HoursPerLessonOfTheSettingsRecordAsTheJournalsCountThem) {
    // The rating and the journals count one lesson with the same hours, whatever the
    // record holds: 1 stays 1, anything else is 2.
    struct Case {
        int stored;
        int hours;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{0, 2}, Case{-3, 2}, Case{3, 2}}) {
        // Written past the layer's range check, as an old file may hold it.
        ASSERT_TRUE(gDatabase->execute(QStringLiteral("UPDATE RASP SET MNJ = ?"), {c.stored}));
        gHoursPerLesson = 7;
        const RatingData data = RatingData::load(*gDatabase, FixtureMonthQuery());
        // The rating keeps its value to itself.
        EXPECT_EQ(gHoursPerLesson, 7);
        EXPECT_EQ(data.lessonHours(), c.hours) << c.stored;
        EXPECT_EQ(data.lessonHours(), ReadHoursPerLesson(*gDatabase)) << c.stored;
        EXPECT_EQ(data.groupRows(1)[0].value(16), 13 * c.hours) << c.stored;
        EXPECT_EQ(data.groupRows(1)[0].value(17), 13 * c.hours * 3) << c.stored;
    }
}

TEST_F(RatingEngineTest, APeriodThatEndsBeforeItStartsFindsNothing) {
    RatingQuery q = FixtureMonthQuery();
    std::swap(q.periodStart, q.periodEnd);
    const RatingData data = RatingData::load(*gDatabase, q);
    const QList<RatingRow> rows = data.groupRows(1);
    for (int c : {3, 16, 17, 18}) EXPECT_EQ(rows[0].value(c), 0) << c;
    // Without grades every student counts as on 4 and 5.
    EXPECT_EQ(rows[0].value(10), 3);
}

TEST_F(RatingEngineTest, StatementsDoNotGrowWithTheData) {
    quint64 before = gDatabase->statementCount();
    RatingData::load(*gDatabase, FixtureMonthQuery());
    const quint64 all = gDatabase->statementCount() - before;
    before = gDatabase->statementCount();
    RatingData::load(*gDatabase, FixtureMonthQuery(), 1);
    const quint64 one = gDatabase->statementCount() - before;
    EXPECT_EQ(all, 7u);
    EXPECT_EQ(one, 6u);

    // Ten times the groups and students cost the same.
    Transaction tx(gDatabase.get());
    for (int g = 10; g < 40; ++g) {
        gDatabase->execute(QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, NAIM) VALUES (?, 1, ?)"),
                           {g, QStringLiteral("Г-%1").arg(g)});
        for (int s = 0; s < 5; ++s)
            gDatabase->execute(QStringLiteral("INSERT INTO SPSTUD (IDG, FAM) VALUES (?, 'Х')"),
                               {g});
    }
    ASSERT_TRUE(tx.commit());
    before = gDatabase->statementCount();
    const RatingData data = RatingData::load(*gDatabase, FixtureMonthQuery());
    EXPECT_EQ(gDatabase->statementCount() - before, all);
    EXPECT_EQ(data.groupRows(1).size(), 32);
}

TEST_F(RatingEngineTest, ThePeriodIsReadByItsDateIndexesWithoutASort) {
    // The absences, marks and lessons of a study year are most of a college's file: they
    // are read along their date indexes and summed as they come, never sorted. The
    // summary's monthly grades ask for the order of their dates, which the index gives.
    RatingQuery shown = FixtureMonthQuery();
    shown.shownMonthGrades = true;
    QList<Database::LoggedStatement> log;
    gDatabase->setStatementLog(&log);
    RatingData::load(*gDatabase, FixtureMonthQuery());
    RatingData::load(*gDatabase, FixtureFinalQuery());
    RatingData::load(*gDatabase, FixtureMonthQuery(), 1);
    RatingData::load(*gDatabase, shown);
    gDatabase->setStatementLog(nullptr);
    static const QRegularExpression byDate(
        QStringLiteral("^SEARCH (POS|USP|UROKI) USING (COVERING )?INDEX \\S+Dat"));
    int reads = 0;
    for (const Database::LoggedStatement& s : log) {
        if (!s.sql.contains(QStringLiteral("FROM POS")) &&
            !s.sql.contains(QStringLiteral("FROM USP")) &&
            !s.sql.contains(QStringLiteral("FROM UROKI")))
            continue;
        ++reads;
        auto rs = gDatabase->openRecordset(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.params);
        ASSERT_TRUE(rs);
        QStringList steps;
        for (; !rs->eof(); rs->moveNext()) steps << rs->value(QStringLiteral("detail")).toString();
        const QString plan = steps.join(QStringLiteral(" / "));
        EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString() << "\n"
                                                                   << s.sql.toStdString();
        // One speciality's rows may as well be found student by student.
        const bool oneSpeciality = s.sql.contains(QStringLiteral(" IN ("));
        EXPECT_TRUE(oneSpeciality || byDate.match(plan).hasMatch()) << plan.toStdString() << "\n"
                                                                    << s.sql.toStdString();
    }
    EXPECT_EQ(reads, 12);
    int ordered = 0;
    for (const Database::LoggedStatement& s : log)
        if (s.sql.contains(QStringLiteral("ORDER BY USP.DAT"))) ++ordered;
    EXPECT_EQ(ordered, 1);
}

TEST(RatingRanking, TiesSharePlacesAndSkipTheNext) {
    // Column 9 ranks column 8; greater is better.
    QList<RatingRow> rows;
    for (double v : {66.6, 67.4, 70.0, 12.0}) rows << rowOf({0, 0, 0, 0, 0, 0, 0, 0, v});
    RankListColumn(rows, 9, 1);
    // Whole numbers: 66.6 and 67.4 are both 67.
    EXPECT_EQ(places(rows, 9), (QList<int>{2, 2, 1, 4}));

    rows.clear();
    for (double v : {66.4, 66.2, 66.4, 100.0}) rows << rowOf({0, 0, 0, 0, 0, 0, 0, 0, v});
    RankGroupColumn(rows, 9, 1);
    // Groups compare the one-decimal values they show.
    EXPECT_EQ(places(rows, 9), (QList<int>{2, 4, 2, 1}));
    RankGroupColumn(rows, 9, -1);
    EXPECT_EQ(places(rows, 9), (QList<int>{2, 1, 2, 4}));
}

TEST(RatingRanking, HalvesRoundToTheEvenDigit) {
    EXPECT_EQ(RoundHalfEven(85.5), 86);
    EXPECT_EQ(RoundHalfEven(84.5), 84);
    EXPECT_EQ(RoundHalfEven(-0.5), 0);
    EXPECT_EQ(RatingCellText(8, 66.25), QStringLiteral("66,2"));
    EXPECT_EQ(RatingCellText(8, 66.35), QStringLiteral("66,4"));
    EXPECT_EQ(RatingCellText(8, 200.0 / 3), QStringLiteral("66,7"));
    EXPECT_EQ(RatingCellText(8, 66.66), QStringLiteral("66,7"));
    EXPECT_EQ(RatingCellText(8, 66.65), QStringLiteral("66,6"));
    EXPECT_EQ(RatingCellText(8, 50), QStringLiteral("50"));
    EXPECT_EQ(RatingCellText(21, 1234.5), QStringLiteral("1234,5"));
    EXPECT_EQ(RatingCellText(17, 3000000000.0), QStringLiteral("3000000000"));
}

TEST(RatingColumns, CaptionsOfBothLists) {
    const QStringList specialities = SpecialityColumnCaptions();
    const QStringList groups = GroupColumnCaptions();
    ASSERT_EQ(specialities.size(), kSpecialityColumnCount);
    ASSERT_EQ(groups.size(), kGroupColumnCount);
    EXPECT_EQ(specialities[1], QStringLiteral("Специальность"));
    EXPECT_EQ(groups[1], QStringLiteral("Группа"));
    EXPECT_EQ(groups[13], QStringLiteral("Успеваемост общая"));
    EXPECT_EQ(groups[21], QStringLiteral("Посещаемоть"));
    EXPECT_EQ(specialities[25], QStringLiteral("Место по уч. заведению"));
    EXPECT_TRUE(specialities[26].isEmpty());
}
