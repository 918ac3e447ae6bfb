// The day card's save plan without a window: a lesson the user left as loaded keeps its
// stored rows as they are (a time in the date, hours past the hour field, several rows);
// a lesson he changed is written anew; a row of no hours goes.
#include <gtest/gtest.h>

#include "AttendanceFixture.h"
#include "attendance/PosMarking.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

const QDate kDay(2024, 9, 16);

class DayCardPlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        OpenEmptyDatabase();
        ASSERT_TRUE(gDatabase);
        keys_ = FillJournalDatabase();
        // The 16th: algebra at lesson 1, physics at lesson 2, both for the whole group.
        Exec(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, 1, 1, 0, 1), "
                            "(?, 2, 1, 0, 2)"),
             {kDay, kDay});
        // Борисова's day as an older file holds it: 300 unexcused hours of algebra at 8:30,
        // physics in two rows (one of no hours, one with a time), and a whole-day row of
        // algebra whose hours are a text.
        algebra_ = Insert(QStringLiteral("INSERT INTO POS (ID, dat, UR, IDD, IDDG, uv, nuv) "
                                         "VALUES (?, '2024-09-16 08:30:00', 1, 1, 0, 0, 300)"),
                          {keys_.borisova});
        empty_ = Insert(QStringLiteral("INSERT INTO POS (ID, dat, UR, IDD, IDDG, uv, nuv) VALUES "
                                       "(?, '2024-09-16', 2, 2, NULL, 0, NULL)"),
                        {keys_.borisova});
        physics_ = Insert(QStringLiteral("INSERT INTO POS (ID, dat, UR, IDD, IDDG, uv, nuv) "
                                         "VALUES (?, '2024-09-16 10:00:00', 2, 2, 0, 1, 0)"),
                          {keys_.borisova});
        text_ = Insert(QStringLiteral("INSERT INTO POS (ID, dat, UR, IDD, IDDG, uv, nuv) VALUES "
                                      "(?, '2024-09-16', NULL, 1, NULL, 'II', 0)"),
                       {keys_.borisova});
    }
    void TearDown() override { CloseTestDatabase(); }

    // Her rows of the day, each as "rowid dat UR IDD IDDG uv nuv" as stored, in rowid order.
    QStringList rows() const {
        QStringList out;
        std::unique_ptr<Recordset> rs = gDatabase->openRecordset(
            QStringLiteral("SELECT rowid, quote(dat), quote(UR), IDD, quote(IDDG), quote(uv), "
                           "quote(nuv) FROM POS WHERE ID = ? AND dat >= '2024-09-16' AND "
                           "dat < '2024-09-17' ORDER BY rowid"),
            {keys_.borisova});
        for (; rs && !rs->eof(); rs->moveNext()) {
            QStringList row;
            for (int i = 0; i < 7; ++i) row << rs->value(i).toString();
            out << row.join(QLatin1Char(' '));
        }
        return out;
    }
    int lessonRow(const DayCard& card, int lesson) const {
        for (int r = 0; r < card.lessons.size(); ++r)
            if (card.lessons[r].lesson == lesson) return r;
        return -1;
    }

    JournalKeys keys_;
    qint64 algebra_ = 0, empty_ = 0, physics_ = 0, text_ = 0;
};

}  // namespace

TEST_F(DayCardPlanTest, ALessonLeftAsLoadedKeepsItsRowsAsStored) {
    const QStringList before = rows();
    DayCard card = DayCard::Load(*gDatabase, false, keys_.borisova, kDay, 0);
    ASSERT_TRUE(card.loadError.isEmpty());
    ASSERT_EQ(lessonRow(card, 1), 0);
    EXPECT_EQ(card.lessons[0].nuv, 300);

    // Nothing changed: only the row of no hours goes.
    DayCard::SavePlan plan = card.savePlan();
    EXPECT_EQ(plan.deleteRowIds, QList<qint64>{empty_});
    EXPECT_TRUE(plan.inserts.isEmpty());
    QString error;
    ASSERT_TRUE(ApplyDayCardSave(*gDatabase, keys_.borisova, kDay, plan, &error))
        << error.toStdString();
    QStringList expected = before;
    expected.removeAt(1);
    EXPECT_EQ(rows(), expected);

    // Physics marked: its rows are replaced by one row of the day; the algebra of 300 hours
    // beside it stays, and so does the whole-day row.
    card = DayCard::Load(*gDatabase, false, keys_.borisova, kDay, 0);
    const int physics = lessonRow(card, 2);
    ASSERT_GE(physics, 0);
    ASSERT_TRUE(card.press(physics, 0, 2));
    plan = card.savePlan();
    EXPECT_EQ(plan.deleteRowIds, QList<qint64>{physics_});
    ASSERT_EQ(plan.inserts.size(), 1);
    ASSERT_TRUE(ApplyDayCardSave(*gDatabase, keys_.borisova, kDay, plan, &error))
        << error.toStdString();
    const QStringList after = rows();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after.at(0), expected.at(0));
    EXPECT_EQ(after.at(1), expected.at(2));
    EXPECT_TRUE(after.at(2).endsWith(QStringLiteral(" '2024-09-16' 2 2 0 1 1")))
        << after.at(2).toStdString();
}

// A lesson the user changed is written as the card shows it, and a count past the hour
// field in it still fails the save, as it always did: nothing is written.
TEST_F(DayCardPlanTest, AChangedLessonPastTheHourFieldFailsTheSave) {
    const QStringList before = rows();
    DayCard card = DayCard::Load(*gDatabase, true, keys_.borisova, kDay, 1);
    EXPECT_EQ(card.cardNuv, 300);
    EXPECT_TRUE(card.savePlan().deleteRowIds.isEmpty());
    EXPECT_TRUE(card.savePlan().inserts.isEmpty());
    card.cardUv = 2;
    QString error;
    EXPECT_FALSE(ApplyDayCardSave(*gDatabase, keys_.borisova, kDay, card.savePlan(), &error));
    EXPECT_EQ(error, QStringLiteral("3349 Количество часов должно быть от 0 до 255."));
    EXPECT_EQ(rows(), before);
}
