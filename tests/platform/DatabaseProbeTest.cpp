// The look at a database file before the program takes it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "platform/Database.h"
#include "platform/DatabaseProbe.h"
#include "support/BadFiles.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// A sound database of several pages, closed.
QString soundFile(const QString& name = QStringLiteral("sound.db")) {
    const QString path = TestFile(name);
    DbError err;
    auto db = Database::create(path, &err);
    EXPECT_TRUE(db) << err.description.toStdString();
    if (!db) return path;
    db->execute(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAIM TEXT(50))"));
    db->execute(QStringLiteral("CREATE INDEX T__NAIM ON T (NAIM)"));
    db->begin();
    for (int i = 0; i < 2000; ++i)
        db->execute(QStringLiteral("INSERT INTO T (NAIM) VALUES (?)"),
                    {QStringLiteral("Студент номер %1").arg(i)});
    db->commit();
    return path;
}

const char* stateName(DbFileState s) {
    switch (s) {
        case DbFileState::Sound:
            return "Sound";
        case DbFileState::Missing:
            return "Missing";
        case DbFileState::Folder:
            return "Folder";
        case DbFileState::Unreadable:
            return "Unreadable";
        case DbFileState::Empty:
            return "Empty";
        case DbFileState::NotDatabase:
            return "NotDatabase";
        case DbFileState::Damaged:
            return "Damaged";
        case DbFileState::InUse:
            return "InUse";
        case DbFileState::ReadOnlyFile:
            return "ReadOnlyFile";
        case DbFileState::ReadOnlyFolder:
            return "ReadOnlyFolder";
        case DbFileState::NoWriteRights:
            return "NoWriteRights";
        case DbFileState::ForeignJournal:
            return "ForeignJournal";
    }
    return "?";
}

}  // namespace

TEST(DatabaseProbe, EachKindOfUnusableFileIsToldApartAndLeftAsItWas) {
    const QString sound = soundFile();
    const struct {
        const char* name;
        QString path;
        DbFileState expected;
    } cases[] = {
        {"sound", sound, DbFileState::Sound},
        {"missing", TestFile(QStringLiteral("usb/nowhere.db")), DbFileState::Missing},
        {"folder", QFileInfo(TestFile(QStringLiteral("folder.db/x"))).absolutePath(),
         DbFileState::Folder},
        {"zero bytes", MakeZeroByteFile(QStringLiteral("zero.db")), DbFileState::Empty},
        {"random bytes", MakeRandomBytesFile(QStringLiteral("random.db")),
         DbFileState::NotDatabase},
        {"text", MakeTextFile(QStringLiteral("text.db")), DbFileState::NotDatabase},
        {"truncated", MakeTruncatedCopy(sound, QStringLiteral("cut.db")), DbFileState::Damaged},
        {"damaged page",
         MakeCopyWithDamagedPage(sound, QStringLiteral("page.db"), QStringLiteral("T")),
         DbFileState::Damaged},
        {"damaged index",
         MakeCopyWithDamagedPage(sound, QStringLiteral("index.db"), QStringLiteral("T__NAIM")),
         DbFileState::Damaged},
        {"another program's", MakeForeignSqliteFile(QStringLiteral("foreign.db")),
         DbFileState::Sound},
    };
    QDir().mkpath(TestFile(QStringLiteral("folder.db")));
    for (const auto& c : cases) {
        for (const DbProbeDepth depth : {DbProbeDepth::Whole, DbProbeDepth::Opening}) {
            SCOPED_TRACE(std::string(c.name) +
                         (depth == DbProbeDepth::Whole ? ", every page" : ", opening"));
            const QByteArray before = FileHash(c.path);
            const DbFileProbe probe = ProbeDatabaseFile(c.path, true, depth);
            EXPECT_EQ(stateName(probe.state), stateName(c.expected)) << probe.detail.toStdString();
            EXPECT_EQ(FileHash(c.path), before);
            EXPECT_FALSE(QFileInfo::exists(c.path + QStringLiteral("-journal")));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(TestFile(QStringLiteral("usb"))));
}

TEST(DatabaseProbe, AFileHeldByAnotherCopyIsInUse) {
    const QString path = soundFile();
    DbError err;
    auto holder = Database::open(path, true, &err);
    ASSERT_TRUE(holder) << err.description.toStdString();
    EXPECT_EQ(stateName(ProbeDatabaseFile(path).state), stateName(DbFileState::InUse));
    holder.reset();
    EXPECT_TRUE(ProbeDatabaseFile(path).ok());
}

const QString kHalfWritten = QStringLiteral("UPDATE T SET NAIM = NAIM || ' (изменено)'");

TEST(DatabaseProbe, AJournalOfAnInterruptedWriteIsRolledBackNotCalledDamage) {
    const QString path = soundFile();
    const QByteArray before = FileHash(path);
    // A write caught in the middle: the journal holds the old pages, the file new ones.
    LeaveInterruptedWrite(path, kHalfWritten);
    EXPECT_TRUE(ProbeDatabaseFile(path).ok());
    EXPECT_EQ(FileHash(path), before);
}

TEST(DatabaseProbe, ThroughALinkTheJournalBesideTheTargetIsRolledBack) {
    QDir().mkpath(TestFile(QStringLiteral("disk")));
    const QString target = soundFile(QStringLiteral("disk/college.db"));
    const QByteArray before = FileHash(target);
    LeaveInterruptedWrite(target, kHalfWritten);
    const QString link = TestFile(QStringLiteral("work.db"));
    ASSERT_TRUE(QFile::link(target, link));
    for (const DbProbeDepth depth : {DbProbeDepth::Opening, DbProbeDepth::Whole}) {
        const DbFileProbe probe = ProbeDatabaseFile(link, true, depth);
        EXPECT_EQ(stateName(probe.state), stateName(DbFileState::Sound))
            << probe.detail.toStdString();
    }
    EXPECT_EQ(FileHash(target), before);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(link + QStringLiteral("-journal")));
}

TEST(DatabaseProbe, EveryPageIsReadForACopyAndAfterARunThatNeverClosedTheFile) {
    const QString sound = soundFile();
    const QString damaged = MakeCopyWithDamagedLastPage(sound, QStringLiteral("deep.db"));
    EXPECT_EQ(stateName(ProbeDatabaseFile(damaged, false).state), stateName(DbFileState::Damaged));

    // A killed run leaves its journal beside the file, its header zeroed once the last
    // write was done.
    const QByteArray leftJournal(512, '\0');
    WriteTestFile(damaged + QStringLiteral("-journal"), leftJournal);
    EXPECT_EQ(stateName(ProbeDatabaseFile(damaged, true, DbProbeDepth::Opening).state),
              stateName(DbFileState::Damaged));

    // The same leftover beside a whole file is no damage, and the file is not touched.
    const QByteArray before = FileHash(sound);
    WriteTestFile(sound + QStringLiteral("-journal"), leftJournal);
    EXPECT_TRUE(ProbeDatabaseFile(sound, true, DbProbeDepth::Opening).ok());
    EXPECT_EQ(FileHash(sound), before);
}

namespace {

// The access the program asks for, answered as the system answers an ordinary user.
void chownTo(const QString& path, unsigned uid, mode_t mode) {
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid, uid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

}  // namespace

TEST(DatabaseProbe, ReadOnlyFileOrFolderIsRefusedForWriting) {
    // Two folders: one the user may write, one he may not.
    const QString own = TestFile(QStringLiteral("own"));
    const QString shared = TestFile(QStringLiteral("shared"));
    QDir().mkpath(own);
    QDir().mkpath(shared);
    const QString writable = soundFile(QStringLiteral("own/writable.db"));
    const QString readOnly = soundFile(QStringLiteral("own/read-only.db"));
    const QString inShared = soundFile(QStringLiteral("shared/in-shared.db"));
    const struct {
        const char* name;
        QString path;
        DbFileState forWriting;
    } cases[] = {
        {"writable", writable, DbFileState::Sound},
        {"read-only file", readOnly, DbFileState::ReadOnlyFile},
        {"read-only folder", inShared, DbFileState::ReadOnlyFolder},
    };
    const bool root = RunningAsRoot();
    const unsigned user = root ? kNobodyId : ::geteuid();
    ASSERT_EQ(::chmod(QFile::encodeName(TestFolder()).constData(), 0711), 0);
    chownTo(own, user, 0755);
    chownTo(shared, root ? 0 : user, 0555);
    chownTo(writable, user, 0644);
    chownTo(readOnly, user, 0444);
    chownTo(inShared, user, 0644);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto probe = [&c](bool forWriting) {
            return int(ProbeDatabaseFile(c.path, forWriting).state);
        };
        if (root) {
            // The system lets root write anything: the check runs as an ordinary user.
            EXPECT_EQ(RunAsNobody([&] { return probe(true); }), int(c.forWriting));
            EXPECT_EQ(RunAsNobody([&] { return probe(false); }), int(DbFileState::Sound));
        } else {
            EXPECT_EQ(probe(true), int(c.forWriting));
            EXPECT_EQ(probe(false), int(DbFileState::Sound));
        }
    }
    ::chmod(QFile::encodeName(shared).constData(), 0755);
}

namespace {

bool notMine(const QString&) { return false; }

struct OwnerCheckReset {
    ~OwnerCheckReset() { SetOwnerCheck(nullptr); }
};

}  // namespace

TEST(DatabaseProbe, AJournalThisUserMayNotPlayBackLeavesTheFileAsItIsAndSaysWhy) {
    // Each file as a run killed in the middle of a write left it.
    const QString own = TestFile(QStringLiteral("own"));
    const QString shared = TestFile(QStringLiteral("shared"));
    QDir().mkpath(own);
    QDir().mkpath(shared);
    const QString readOnly = soundFile(QStringLiteral("own/read-only.db"));
    const QString inShared = soundFile(QStringLiteral("shared/in-shared.db"));
    const QString others = soundFile(QStringLiteral("own/others.db"));
    const struct {
        const char* name;
        QString path;
        DbFileState expected;
    } cases[] = {
        {"a file he may not write", readOnly, DbFileState::NoWriteRights},
        {"in a folder he may not write", inShared, DbFileState::NoWriteRights},
        {"another user's file", others, DbFileState::ForeignJournal},
    };
    QHash<QString, QPair<QByteArray, QByteArray>> before;
    for (const auto& c : cases) {
        LeaveInterruptedWrite(c.path, kHalfWritten);
        before[c.path] = {FileHash(c.path), FileHash(c.path + QStringLiteral("-journal"))};
    }

    const bool root = RunningAsRoot();
    const unsigned user = root ? kNobodyId : ::geteuid();
    ASSERT_EQ(::chmod(QFile::encodeName(TestFolder()).constData(), 0711), 0);
    chownTo(own, user, 0755);
    chownTo(shared, root ? 0 : user, 0555);
    for (const QString& path : {readOnly, inShared}) {
        chownTo(path, user, path == readOnly ? 0444 : 0644);
        chownTo(path + QStringLiteral("-journal"), user, 0644);
    }
    // Another user's file: root gives it away; an ordinary user, who cannot, is told
    // by the owner check that it is not his.
    OwnerCheckReset resetOwner;
    if (root) {
        chownTo(others, kNobodyId, 0666);
        chownTo(others + QStringLiteral("-journal"), kNobodyId, 0666);
    } else {
        SetOwnerCheck(notMine);
    }

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto probe = [&c] {
            return int(ProbeDatabaseFile(c.path, true, DbProbeDepth::Opening).state);
        };
        const bool asNobody = root && c.expected == DbFileState::NoWriteRights;
        // The system lets root write anything: the rights are those of an ordinary user.
        EXPECT_EQ(asNobody ? RunAsNobody(probe) : probe(), int(c.expected));
        EXPECT_EQ(FileHash(c.path), before[c.path].first);
        EXPECT_EQ(FileHash(c.path + QStringLiteral("-journal")), before[c.path].second);
    }
    ::chmod(QFile::encodeName(shared).constData(), 0755);
}

TEST(DatabaseProbe, ItsStatementsCountWithTheProgramsOwn) {
    const QString path = soundFile();
    // The schema read, then one walk for the table T and one for its index.
    const quint64 before = Database::totalStatementCount();
    EXPECT_EQ(ProbeDatabaseFile(path, false, DbProbeDepth::Opening).state, DbFileState::Sound);
    EXPECT_GE(Database::totalStatementCount() - before, 3u);
    // The read of every page is a statement too.
    const quint64 shallow = Database::totalStatementCount();
    EXPECT_EQ(ProbeDatabaseFile(path, false, DbProbeDepth::Whole).state, DbFileState::Sound);
    EXPECT_GE(Database::totalStatementCount() - shallow, 1u);
}
