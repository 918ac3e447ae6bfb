// Crash safety: a child process writes through the engine layer — a student with his
// absence in one transaction, now and then a student deleted with his absences or a
// large commit of hundreds of students that grows the file by many pages — and is killed with
// SIGKILL at a random moment. The file must then pass the program's own check and its integrity
// check, and hold every change the child reported as committed; a change in flight is either whole
// or absent.
//
// The test command runs a short series; scripts/crash_series.sh a long one.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <cstdio>

#include "db/DatabaseFile.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "support/ChildTest.h"
#include "support/DbFixture.h"
#include "support/FaultSweep.h"
#include "support/TestSupport.h"
#include "support/WriteWatch.h"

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

constexpr int kBatchRows = 700;
constexpr int kChildBatchRows = 300;

// One commit of many new pages: students with their absences.
bool addBatch(Database& db, const QString& tag, int rows = kBatchRows) {
    Transaction t(&db);
    for (int i = 0; i < rows; ++i) {
        if (!db.execute(QStringLiteral(
                            "INSERT INTO SPSTUD (FAM, IM, OTCH, ADR, IDG) VALUES (?, ?, ?, ?, 1)"),
                        {tag + QString::number(i), QStringLiteral("Пакетный студент"),
                         QStringLiteral("Отчество %1").arg(i),
                         QStringLiteral("г. Энск, ул. Длинная, д. %1, кв. ").arg(i).repeated(3)}))
            return false;
        if (!db.execute(QStringLiteral("INSERT INTO POS (ID, DAT, UR, IDD, uv, nuv) "
                                       "VALUES (?, '2022-09-01', 1, 1, 0, 2)"),
                        {db.lastInsertId()}))
            return false;
    }
    return t.commit();
}

}  // namespace

// The child: registered and run only when the parent names its database.
CHILD_TEST(CrashChild, WritesUntilKilled, kChildDb) {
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
        if (n % 5 == 0) {
            // Now and then a commit that grows the file by many pages, as an import does;
            // named after the student just added, whose key no other run has.
            say("b?", id);
            ASSERT_TRUE(addBatch(*gDatabase, QStringLiteral("Пакет %1-").arg(id), kChildBatchRows));
            say("b", id);
        }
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
    QSet<qint64> batches;    // large commits reported after their commit
    int verified = 0;
    int largeCommits = 0;
    int killedInLargeCommit = 0;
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

        qint64 batchInFlight = 0;
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 2) continue;
            const qint64 id = parts[1].toLongLong();
            if (parts[0] == "c") committed.insert(id);
            if (parts[0] == "d?") deleting.insert(id);
            if (parts[0] == "b?") batchInFlight = id;
            if (parts[0] == "b") {
                batches.insert(id);
                batchInFlight = 0;
            }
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
        if (batchInFlight) ++killedInLargeCommit;
        // A large commit is all there or not at all; once reported, all there.
        if (auto rs = gDatabase->openRecordset(QStringLiteral(
                "SELECT substr(FAM, 7, instr(FAM, '-') - 7) AS N, count(*) AS C FROM SPSTUD "
                "WHERE FAM LIKE 'Пакет %' GROUP BY 1"))) {
            QSet<qint64> present;
            for (; !rs->eof(); rs->moveNext()) {
                const qint64 n = rs->value(QStringLiteral("N")).toLongLong();
                present.insert(n);
                EXPECT_EQ(rs->value(QStringLiteral("C")).toInt(), kChildBatchRows)
                    << "large commit " << n << " half there, seed " << seed;
            }
            for (const qint64 n : std::as_const(batches))
                EXPECT_TRUE(present.contains(n)) << "large commit " << n << " lost, seed " << seed;
            largeCommits = int(present.size());
        }
        // A delete in flight either happened or did not; the next round starts clean.
        for (const qint64 id : std::as_const(deleting))
            (present.contains(id) ? committed : deleted).insert(id);
        deleting.clear();
        CloseTestDatabase();
    }
    std::fprintf(stderr,
                 "crash series: %d kills (%d inside a large commit), %d files opened, %d commits "
                 "verified, %d large commits kept\n",
                 rounds, killedInLargeCommit, rounds, verified, largeCommits);
}

// ---- a commit stopped after each of its writes ----
//
// After every write of the database file or its journal, a copy of both files as they
// stand: what a kill right after that write leaves behind. One commit that grows the
// file by many pages gives every state a kill can leave in its course.

namespace {

QString snapshotName(const QString& folder, int n) {
    return folder + QStringLiteral("/after-%1.mdb").arg(n);
}

void copyIfThere(const QString& from, const QString& to) {
    QFile::remove(to);
    if (QFileInfo::exists(from)) QFile::copy(from, to);
}

}  // namespace

TEST(CrashSafety, ALargeCommitStoppedAfterAnyOfItsWritesOpensWholeOrNotAtAll) {
    const QString path = OpenEmptyDatabase(QStringLiteral("large.mdb"));
    CloseTestDatabase();
    const qint64 sizeBefore = QFileInfo(path).size();
    const QString folder = TestFile(QStringLiteral("after"));
    QDir().mkpath(folder);
    int writes = 0;
    {
        ScopedWriteWatch watch([&](int) {
            const QString to = snapshotName(folder, ++writes);
            copyIfThere(path, to);
            copyIfThere(path + QStringLiteral("-journal"), to + QStringLiteral("-journal"));
        });
        DbError err;
        auto db = Database::open(path, true, &err);
        ASSERT_TRUE(db) << err.description.toStdString();
        watch.arm(true);
        ASSERT_TRUE(addBatch(*db, QStringLiteral("Пакет ")));
        watch.arm(false);
    }
    const qint64 sizeAfter = QFileInfo(path).size();
    ASSERT_GT(sizeAfter - sizeBefore, 40 * 4096) << "the commit grows the file by many pages";
    ASSERT_GT(writes, 40);

    int whole = 0;
    int none = 0;
    for (int n = 1; n <= writes; ++n) {
        SCOPED_TRACE("stopped after write " + std::to_string(n) + " of " + std::to_string(writes));
        const QString state = snapshotName(folder, n);
        {
            // The program's own open, as the next start does it: nothing to ask or tell.
            PromptScript script;
            ASSERT_TRUE(CheckDatabaseFile(state)) << script.texts().join(' ').toStdString();
            EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(' ').toStdString();
        }
        DbError err;
        auto db = Database::open(state, true, &err);
        ASSERT_TRUE(db) << err.description.toStdString();
        EXPECT_TRUE(IntegrityOk(*db));
        const qint64 students =
            db->scalar(QStringLiteral("SELECT count(*) FROM SPSTUD WHERE FAM LIKE 'Пакет %'"))
                .toLongLong();
        const qint64 absences = db->scalar(QStringLiteral("SELECT count(*) FROM POS")).toLongLong();
        EXPECT_TRUE(students == 0 || students == kBatchRows) << students << " students";
        EXPECT_EQ(absences, students);
        (students == 0 ? none : whole) += 1;
        db.reset();
        QFile::remove(state);
        QFile::remove(state + QStringLiteral("-journal"));
    }
    std::fprintf(stderr, "large commit: %d writes, %d states before it, %d after\n", writes, none,
                 whole);
    EXPECT_GT(none, 0);
    EXPECT_GT(whole, 0);
}
