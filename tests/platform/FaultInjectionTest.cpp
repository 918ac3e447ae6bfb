// The statement fault hook and the sweep built on it: a change made in one transaction
// survives a failure at any statement; a change split over two commits is caught.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "db/SharedState.h"
#include "platform/Database.h"
#include "support/DbFixture.h"
#include "support/FaultSweep.h"
#include "support/TestSupport.h"

namespace {

class FaultInjectionTest : public testing::Test {
protected:
    void TearDown() override {
        DisarmStatementFault();
        CloseTestDatabase();
    }

    // A fresh small database with one table and one row.
    void freshDatabase() {
        CloseTestDatabase();
        const QString path = TestFile(QStringLiteral("faults.db"));
        QFile::remove(path);
        DbError err;
        gDatabase = Database::create(path, &err);
        ASSERT_TRUE(gDatabase) << err.description.toStdString();
        ASSERT_TRUE(
            gDatabase->execute(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAIM TEXT); "
                                              "INSERT INTO T (NAIM) VALUES ('первая')")));
    }

    // Three rows in one transaction: the program's way of writing.
    bool writeTogether() {
        Transaction t(gDatabase.get());
        for (const char* name : {"а", "б", "в"})
            if (!gDatabase->execute(QStringLiteral("INSERT INTO T (NAIM) VALUES (?)"),
                                    {QString::fromUtf8(name)}))
                return false;
        return t.commit();
    }
    bool told_ = false;
};

}  // namespace

TEST_F(FaultInjectionTest, TheNthStatementFailsOnceWithTheChosenError) {
    freshDatabase();
    ArmStatementFault(2, SQLITE_FULL);
    EXPECT_TRUE(gDatabase->execute(QStringLiteral("INSERT INTO T (NAIM) VALUES ('x')")));
    EXPECT_FALSE(gDatabase->execute(QStringLiteral("INSERT INTO T (NAIM) VALUES (?)"), {1}));
    EXPECT_EQ(gDatabase->lastError().number, kErrDiskFull);
    EXPECT_TRUE(gDatabase->execute(QStringLiteral("INSERT INTO T (NAIM) VALUES ('z')")));
    EXPECT_EQ(StatementsSinceArmed(), 3u);
    // A commit is a statement too; the transaction then rolls back whole.
    {
        ArmStatementFault(3, SQLITE_IOERR);
        Transaction t(gDatabase.get());
        EXPECT_TRUE(gDatabase->execute(QStringLiteral("DELETE FROM T")));
        EXPECT_FALSE(t.commit());
    }
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT count(*) FROM T")).toInt(), 3);
    EXPECT_TRUE(IntegrityOk(*gDatabase));
}

TEST_F(FaultInjectionTest, OneTransactionHoldsAtEveryStatement) {
    FaultSweep sweep;
    sweep.setUp = [&] {
        freshDatabase();
        told_ = false;
    };
    sweep.run = [&] { told_ = !writeTogether(); };
    sweep.failureReported = [&] { return told_; };
    const SweepReport report = SweepStatementFaults(sweep);
    EXPECT_EQ(report.statements, 5u);  // begin, three inserts, commit
    EXPECT_EQ(report.injected, 5);
    EXPECT_TRUE(report.problems.isEmpty()) << report.problems.join('\n').toStdString();
}

TEST_F(FaultInjectionTest, TheSweepCatchesASplitWriteAndASilentFailure) {
    FaultSweep sweep;
    sweep.setUp = [&] { freshDatabase(); };
    // Two commits, and failures swallowed.
    sweep.run = [&] {
        gDatabase->execute(QStringLiteral("INSERT INTO T (NAIM) VALUES ('а')"));
        gDatabase->execute(QStringLiteral("INSERT INTO T (NAIM) VALUES ('б')"));
    };
    sweep.failureReported = [] { return false; };
    const SweepReport report = SweepStatementFaults(sweep);
    ASSERT_EQ(report.problems.size(), 2);
    EXPECT_EQ(report.problems[0],
              QStringLiteral("statement 1 of 2: a part of the change was stored"));
    EXPECT_EQ(report.problems[1],
              QStringLiteral("statement 2 of 2: a part of the change was stored"));
}
