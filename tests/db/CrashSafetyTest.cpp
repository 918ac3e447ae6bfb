// Crash safety: a child process writes through the engine layer — a student with his
// absence in one transaction, now and then a student deleted with his absences — and
// is killed with SIGKILL at a random moment. The file must then pass the program's own
// check and its integrity check, and hold every change the child reported as committed;
// a change in flight is either whole or absent.
//
// The test command runs a short series; scripts/crash_series.sh a long one.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <cstdio>

#include "db/DatabaseFile.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "support/DbFixture.h"
#include "support/FaultSweep.h"
#include "support/TestSupport.h"

namespace {

const char* const kChildDb = "TESSORA_CRASH_DB";

void say(const char* what, qint64 id) {
    std::printf("%s %lld\n", what, static_cast<long long>(id));
    std::fflush(stdout);
}

// One student and his absence, together.
qint64 addStudentWithAbsence(int n) {
    Transaction t(gDatabase.get());
    auto rs = gDatabase->openTable(QStringLiteral("SPSTUD"));
    if (!rs || !rs->addNew()) return 0;
    rs->setValue(QStringLiteral("FAM"), QStringLiteral("Крах %1").arg(n));
    rs->setValue(QStringLiteral("IM"), QStringLiteral("Тест"));
    rs->setValue(QStringLiteral("IDG"), 1);
    if (!rs->update()) return 0;
    const qint64 id = gDatabase->lastInsertId();
    if (!gDatabase->execute(
            QStringLiteral("INSERT INTO POS (ID, DAT, UR, IDD, uv, nuv) VALUES (?, ?, 1, 1, 0, 2)"),
            {id, QStringLiteral("2022-09-01")}))
        return 0;
    return t.commit() ? id : 0;
}

bool deleteStudent(qint64 id) {
    Transaction t(gDatabase.get());
    return gDatabase->execute(QStringLiteral("DELETE FROM POS WHERE ID = ?"), {id}) &&
           gDatabase->execute(QStringLiteral("DELETE FROM SPSTUD WHERE ID = ?"), {id}) &&
           t.commit();
}

}  // namespace

// The child: runs only when the parent names its database.
TEST(CrashChild, WritesUntilKilled) {
    const QString path = qEnvironmentVariable(kChildDb);
    if (path.isEmpty()) GTEST_SKIP() << "run by CrashSafety";
    DbError err;
    gDatabase = Database::open(path, true, &err);
    ASSERT_TRUE(gDatabase) << err.description.toStdString();
    say("ready", 0);
    QList<qint64> mine;
    for (int n = 1; n <= 100000; ++n) {
        const qint64 id = addStudentWithAbsence(n);
        ASSERT_NE(id, 0);
        say("c", id);
        mine << id;
        if (n % 4 == 0) {
            const qint64 victim = mine.takeFirst();
            say("d?", victim);
            ASSERT_TRUE(deleteStudent(victim));
            say("d", victim);
        }
    }
}

TEST(CrashSafety, KilledWritesLeaveEveryCommittedChange) {
    const int rounds = qMax(1, qEnvironmentVariableIntValue("TESSORA_CRASH_ROUNDS") ?: 4);
    const quint32 seed = qEnvironmentVariableIsSet("TESSORA_CRASH_SEED")
                             ? quint32(qEnvironmentVariableIntValue("TESSORA_CRASH_SEED"))
                             : QRandomGenerator::global()->generate();
    std::fprintf(stderr, "crash series: seed %u, %d kills\n", seed, rounds);
    QRandomGenerator random(seed);

    const QString path = OpenEmptyDatabase(QStringLiteral("crash.mdb"));
    CloseTestDatabase();

    QSet<qint64> committed;  // reported after their commit
    QSet<qint64> deleted;    // reported after their commit
    QSet<qint64> deleting;   // started, not reported
    int verified = 0;
    for (int round = 0; round < rounds; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildDb), path);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=CrashChild.WritesUntilKilled")});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        // A loaded machine may take a while to start the child.
        while (!out.contains("ready 0") && clock.elapsed() < 60000 &&
               child.state() == QProcess::Running) {
            child.waitForReadyRead(500);
            out += child.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("ready 0")) << out.toStdString();
        QThread::msleep(random.bounded(20, 400));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        out += child.readAllStandardOutput();

        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 2) continue;
            const qint64 id = parts[1].toLongLong();
            if (parts[0] == "c") committed.insert(id);
            if (parts[0] == "d?") deleting.insert(id);
            if (parts[0] == "d") {
                deleting.remove(id);
                deleted.insert(id);
            }
        }

        // The program's own check opens it; then nothing is missing or half there.
        ASSERT_TRUE(CheckDatabaseFile(path)) << "round " << round << ", seed " << seed;
        DbError err;
        gDatabase = Database::open(path, true, &err);
        ASSERT_TRUE(gDatabase) << err.description.toStdString();
        ASSERT_TRUE(IntegrityOk(*gDatabase)) << "round " << round << ", seed " << seed;
        QSet<qint64> present;
        if (auto rs = gDatabase->openRecordset(QStringLiteral(
                "SELECT s.ID AS ID, (SELECT count(*) FROM POS p WHERE p.ID = s.ID) AS N "
                "FROM SPSTUD s WHERE s.FAM LIKE 'Крах %'"))) {
            for (; !rs->eof(); rs->moveNext()) {
                const qint64 id = rs->value(QStringLiteral("ID")).toLongLong();
                present.insert(id);
                EXPECT_EQ(rs->value(QStringLiteral("N")).toInt(), 1)
                    << "student " << id << " without his absence, seed " << seed;
            }
        }
        for (const qint64 id : std::as_const(committed)) {
            if (deleted.contains(id)) {
                EXPECT_FALSE(present.contains(id)) << "deleted student " << id << " came back";
            } else if (!deleting.contains(id)) {
                EXPECT_TRUE(present.contains(id)) << "committed student " << id << " lost";
                ++verified;
            }
        }
        // A delete in flight either happened or did not; the next round starts clean.
        for (const qint64 id : std::as_const(deleting))
            (present.contains(id) ? committed : deleted).insert(id);
        deleting.clear();
        CloseTestDatabase();
    }
    std::fprintf(stderr, "crash series: %d kills, %d files opened, %d commits verified\n", rounds,
                 rounds, verified);
}
