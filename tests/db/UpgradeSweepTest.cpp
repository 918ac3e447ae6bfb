// The structure upgrade of an old file under a failing statement. Each step of the
// upgrade is a transaction of its own, so a failure may leave the file between steps;
// what must hold is that the file is sound, that the next check finishes the job with
// exactly what an undisturbed upgrade gives, and that a stopped upgrade was told.
#include <gtest/gtest.h>

#include <QFile>
#include <memory>

#include "db/DatabaseFile.h"
#include "db/Schema.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"
#include "support/FaultSweep.h"
#include "support/TestSupport.h"

namespace {

// The rows of a file, or why it could not be read.
QByteArray fileDigest(const QString& path) {
    DbError err;
    std::unique_ptr<Database> db = Database::open(path, false, &err);
    if (!db) return "cannot open: " + err.description.toUtf8();
    if (!IntegrityOk(*db)) return "integrity check failed";
    return DatabaseDigest(*db).toHex();
}

// What the file becomes once an undisturbed check has run on a copy of it.
QByteArray digestAfterCheck(const QString& path) {
    const QString copy = TestFile(QStringLiteral("recheck.mdb"));
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) return "cannot copy";
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    PromptScript quiet;
    if (!CreateOrCheckDatabase(copy, false)) return "the next check failed";
    return fileDigest(copy);
}

// The rows of a file leaving out the indexes that only speed queries up: one that could
// not be made is left out without a word, and the next opening makes it.
QByteArray digestWithoutSpeedIndexes(const QString& path) {
    const QString copy = TestFile(QStringLiteral("unindexed.mdb"));
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) return "cannot copy";
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    {
        DbError err;
        std::unique_ptr<Database> db = Database::open(copy, true, &err);
        if (!db) return "cannot open: " + err.description.toUtf8();
        for (const SpeedIndexDef& def : SpeedIndexes())
            db->execute(QStringLiteral("DROP INDEX IF EXISTS \"%1\"")
                            .arg(Database::storedIndexName(def.table, def.index.name)));
    }
    return fileDigest(copy);
}

}  // namespace

TEST(UpgradeSweep, AnOldFileIsNeverLeftUnusable) {
    // A file of the first version with a few rows in the tables whose fields are rebuilt.
    const QString proto = MakeCreatedOnlyFile(QStringLiteral("proto.mdb"));
    {
        DbError err;
        std::unique_ptr<Database> db = Database::open(proto, true, &err);
        ASSERT_TRUE(db) << err.description.toStdString();
        for (const char* sql :
             {"INSERT INTO SPGRUP (NAIM, IDO, KURS) VALUES ('П-11', 0, 1)",
              "INSERT INTO SPSTUD (IDG, FAM, IM, OTCH) VALUES (1, 'Антонов', 'Иван', 'Петрович')",
              "INSERT INTO SPPRED (KOD, MEMO) VALUES ('АЛГ', 'Алгебра')",
              "INSERT INTO USP (ID, IDD, OC, DAT, it) VALUES (1, 1, 5, '2024-09-02', 0)",
              "INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (1, 0, 2, '2024-09-02', 1, 1)"})
            ASSERT_TRUE(db->execute(QString::fromUtf8(sql)))
                << sql << ": " << db->lastError().description.toStdString();
    }
    const QString path = TestFile(QStringLiteral("old.mdb"));

    // An undisturbed upgrade, for what the file must come to.
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(proto, path));
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    {
        PromptScript quiet;
        ASSERT_TRUE(CreateOrCheckDatabase(path, false));
    }
    const QByteArray upgraded = fileDigest(path);
    const QByteArray upgradedUnindexed = digestWithoutSpeedIndexes(path);

    bool ok = false;
    std::unique_ptr<PromptScript> script;
    FaultSweep sweep;
    sweep.setUp = [&] {
        QFile::remove(path);
        QFile::copy(proto, path);
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        script = std::make_unique<PromptScript>();
    };
    sweep.run = [&] { ok = CreateOrCheckDatabase(path, false); };
    sweep.state = [&] { return digestAfterCheck(path); };
    // A check that failed said so; one that passed left the file whole (but perhaps for
    // a speed index), or warned of what the next check will finish.
    sweep.failureReported = [&] {
        if (!ok || !script->records().isEmpty()) return !script->records().isEmpty();
        return fileDigest(path) == upgraded || digestWithoutSpeedIndexes(path) == upgradedUnindexed;
    };
    sweep.tearDown = [&] { script.reset(); };
    const SweepReport report = SweepStatementFaults(sweep, 20);
    EXPECT_GT(report.injected, 0);
    EXPECT_TRUE(report.problems.isEmpty()) << report.problems.join('\n').toStdString();
    NoteSweep(QStringLiteral("structure upgrade of an old file"), report);
}
