/*
 * Builds each case's database and runs the statement fault sweep over one journal cell's action.
 * KeepSweepBase saves the fixture's database as path + ".base". SweepJournalCell reopens that
 * copy, lets op.prepare add rows, and saves the result as path + ".case"; every sweep run then
 * starts from a fresh copy of that file. The tearDown, called after each run, takes the first run,
 * which has no fault, as the reference digest and cell text. Each later run that stored the same
 * digest must show that text in the cell, or its status line must report an error.
 */
#include "support/JournalSweep.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "db/SharedState.h"
#include "platform/Database.h"
#include "support/DbFixture.h"
#include "support/FaultSweep.h"

void CopyTestDatabase(const QString& from, const QString& to) {
    // QFile::copy does not overwrite an existing file, so any old target is removed first.
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

void ReopenTestDatabase(const QString& path, const QString& from) {
    CloseTestDatabase();
    CopyTestDatabase(from, path);
    DbError err;
    gDatabase = Database::open(path, true, &err);
    ASSERT_TRUE(gDatabase) << err.description.toStdString();
}

QString KeepSweepBase() {
    const QString path = gDatabase->path();
    // The database is closed before the copy, so the file on disk holds everything committed.
    CloseTestDatabase();
    CopyTestDatabase(path, path + QStringLiteral(".base"));
    return path;
}

void SweepJournalCell(const QString& path, const JournalCellSweep& op) {
    SCOPED_TRACE(op.name);
    const QString caseCopy = path + QStringLiteral(".case");
    ReopenTestDatabase(path, path + QStringLiteral(".base"));
    op.prepare();
    CloseTestDatabase();
    // The prepared rows are closed into the case copy, so every run starts from the same file,
    // whatever prepare left open.
    CopyTestDatabase(path, caseCopy);
    ReopenTestDatabase(path, caseCopy);
    // Taken from a reopen of the case copy, this is the exact state each run's setUp restores.
    const QByteArray caseDigest = DatabaseDigest(*gDatabase);
    FaultSweep s;
    s.setUp = [&] {
        ReopenTestDatabase(path, caseCopy);
        op.open();
    };
    s.run = op.act;
    s.failureReported = op.told;
    bool first = true;
    QByteArray doneDigest;
    QString doneCell;
    QStringList shownWrong;
    int run = 0;
    s.tearDown = [&] {
        // Runs are numbered from 1: run 1 has no fault, and the first failing run is run 2.
        ++run;
        const QByteArray now = DatabaseDigest(*gDatabase);
        const QString cell = op.cell();
        if (first) {
            first = false;
            EXPECT_NE(now, caseDigest) << "nothing was stored";
            if (op.check) op.check();
            doneDigest = now;
            doneCell = cell;
        } else if (now == doneDigest && cell != doneCell && !op.statusSaysError()) {
            shownWrong
                << QStringLiteral("run %1: the cell does not show the stored change").arg(run);
        }
        op.close();
    };
    const SweepReport report = SweepStatementFaults(s, op.maxRuns);
    // Zero injected runs would mean the operation ran no statement, and the sweep would then prove
    // nothing.
    EXPECT_GT(report.injected, 0);
    EXPECT_TRUE(report.problems.isEmpty()) << op.name << ":\n"
                                           << report.problems.join('\n').toStdString();
    EXPECT_TRUE(shownWrong.isEmpty()) << op.name << ":\n" << shownWrong.join('\n').toStdString();
    NoteSweep(QString::fromUtf8(op.name), report);
}
