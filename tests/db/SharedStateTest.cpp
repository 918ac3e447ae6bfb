// The program-wide shared state put back as start-up leaves it.
#include <gtest/gtest.h>

#include "db/Options.h"
#include "db/SharedState.h"
#include "support/DbFixture.h"

namespace {

TEST(SharedState, ResetPutsEverythingBackAsStartUpLeavesIt) {
    // Opening a database sets gDatabase, so the check after the reset shows the reset drops it.
    OpenEmptyDatabase();
    ASSERT_TRUE(gDatabase);
    gDbReady = true;
    gSprKind = kKindChairs;
    gSprGroupName = QStringLiteral("ИС-21");
    gChangeCounter = 12;
    gImportCounter = 7;
    gSchoolMode = 1;
    gSubgroupCount = 3;
    gAssistantPage = QStringLiteral("/tmp/page.htm");
    // One abbreviation cell is changed and the colour table is emptied, so the reset must rebuild
    // both tables: the expected 'А' and eight colours come from the reset, not from before.
    gTermAbbr[1][2] = QStringLiteral("Х");
    gColorTable.clear();
    Options o;
    o.workDate = QDate(2024, 3, 15);
    o.askWorkDate = true;
    o.periodStart = QDate(2023, 9, 1);
    o.periodEnd = QDate(2024, 6, 30);
    o.useSchedule = true;
    o.autoSave = true;
    o.hoursPerLesson = 1;
    o.instName = QStringLiteral("Колледж");
    o.headSign = true;
    // The options reach the g-prefixed globals through ApplyOptions. The checks below therefore
    // cover both the globals and what CurrentOptions reports.
    ApplyOptions(o, true);

    ResetSharedState();
    EXPECT_FALSE(gDatabase);
    EXPECT_FALSE(gDbReady);
    EXPECT_EQ(gSprKind, kKindNagr);
    EXPECT_EQ(gSprGroupName, QString());
    EXPECT_EQ(gChangeCounter, 0);
    EXPECT_EQ(gImportCounter, 0);
    EXPECT_EQ(gSchoolMode, 0);
    // The reset gives defaults that are not zero: 9 subgroups, 2 hours per lesson and kKindNagr as
    // the reference kind.
    EXPECT_EQ(gSubgroupCount, 9);
    EXPECT_EQ(gAssistantPage, QString());
    EXPECT_EQ(gTermAbbr[0][0], QStringLiteral("П"));
    EXPECT_EQ(gTermAbbr[1][2], QStringLiteral("А"));
    EXPECT_EQ(gColorTable.size(), 8);
    EXPECT_EQ(gHoursPerLesson, 2);
    EXPECT_FALSE(gUseSchedule);
    EXPECT_FALSE(gAutoSave);
    EXPECT_FALSE(gAskWorkDate);
    EXPECT_EQ(gWorkDate, QDate());
    EXPECT_EQ(gPeriodStart, QDate());
    EXPECT_EQ(gPeriodEnd, QDate());
    const Options inEffect = CurrentOptions();
    EXPECT_EQ(inEffect.instName, QString());
    EXPECT_FALSE(inEffect.headSign);
}

}  // namespace
