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
#include "support/EngineLeftovers.h"
#include "support/TestSupport.h"

namespace {

QString soundFile(const QString& name = QStringLiteral("sound.db")) {
    return MakeSoundDatabase(name);
}

QString copyOf(const QString& from, const QString& name) {
    const QString to = TestFile(name);
    EXPECT_TRUE(QFile::copy(from, to));
    return to;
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
        case DbFileState::NameTooLong:
            return "NameTooLong";
        case DbFileState::NoWriteRights:
            return "NoWriteRights";
        case DbFileState::ForeignJournal:
            return "ForeignJournal";
        case DbFileState::EngineFileTaken:
            return "EngineFileTaken";
        case DbFileState::JournalNotFitting:
            return "JournalNotFitting";
        case DbFileState::UnfinishedWrite:
            return "UnfinishedWrite";
        case DbFileState::StrayWriteAheadLog:
            return "StrayWriteAheadLog";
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
        // The engine's journal takes the name with "-journal" (8 bytes) added.
        {"a name of 248 bytes", copyOf(sound, QString(244, QLatin1Char('x')) + ".db1"),
         DbFileState::NameTooLong},
        {"a Russian name of 248 bytes", copyOf(sound, QString(122, QChar(0x0431)) + ".db1"),
         DbFileState::NameTooLong},
        {"a name of 247 bytes", copyOf(sound, QString(243, QLatin1Char('x')) + ".db1"),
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

bool notMine(const QString&) { return false; }

struct OwnerCheckReset {
    ~OwnerCheckReset() { SetOwnerCheck(nullptr); }
};

}  // namespace

TEST(DatabaseProbe, AFileOrFolderThisUserMayNotWriteIsRefusedForWritingAndLeftAsItIs) {
    // Two folders: one the user may write, one he may not. Each file closed cleanly, or
    // as a run killed in the middle of a write left it: its journal is played back only
    // where the user may write the file and its folder, and only into a file of his own.
    const QString own = TestFile(QStringLiteral("own"));
    const QString shared = TestFile(QStringLiteral("shared"));
    QDir().mkpath(own);
    QDir().mkpath(shared);
    const struct {
        const char* name;
        const char* file;
        mode_t mode;
        bool crash;
        bool others;  // another user's file
        DbFileState forWriting;
    } cases[] = {
        {"writable", "own/writable.db", 0644, false, false, DbFileState::Sound},
        {"read-only file", "own/read-only.db", 0444, false, false, DbFileState::ReadOnlyFile},
        {"read-only folder", "shared/in-shared.db", 0644, false, false,
         DbFileState::ReadOnlyFolder},
        {"writable, left by a crash", "own/crashed.db", 0644, true, false, DbFileState::Sound},
        {"read-only file, left by a crash", "own/read-only-crashed.db", 0444, true, false,
         DbFileState::NoWriteRights},
        {"read-only folder, left by a crash", "shared/crashed.db", 0644, true, false,
         DbFileState::NoWriteRights},
        {"another user's file, left by a crash", "own/others.db", 0666, true, true,
         DbFileState::ForeignJournal},
    };
    const bool root = RunningAsRoot();
    const unsigned user = root ? kNobodyId : ::geteuid();
    QHash<QString, QByteArray> sound;
    QHash<QString, QPair<QByteArray, QByteArray>> before;  // the file and its journal
    for (const auto& c : cases) {
        const QString path = soundFile(QString::fromLatin1(c.file));
        sound[path] = FileHash(path);
        if (c.crash) LeaveInterruptedWrite(path, kHalfWritten);
        before[path] = {FileHash(path), FileHash(path + QStringLiteral("-journal"))};
        // Another user's file: root gives it away; an ordinary user, who cannot, is
        // told by the owner check the program asks that it is not his.
        const unsigned owner = c.others && root ? kNobodyId : user;
        chownTo(path, owner, c.mode);
        if (c.crash) chownTo(path + QStringLiteral("-journal"), owner, 0644);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(TestFolder()).constData(), 0711), 0);
    chownTo(own, user, 0755);
    chownTo(shared, root ? 0 : user, 0555);
    OwnerCheckReset resetOwner;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = TestFile(QString::fromLatin1(c.file));
        SetOwnerCheck(c.others && !root ? notMine : nullptr);
        const auto probe = [&path](bool forWriting) {
            return int(ProbeDatabaseFile(path, forWriting, DbProbeDepth::Opening).state);
        };
        // The system lets root write anything: the rights are those of an ordinary user.
        const bool asNobody = root && !c.others;
        EXPECT_EQ(asNobody ? RunAsNobody([&] { return probe(true); }) : probe(true),
                  int(c.forWriting));
        if (!c.crash) {
            EXPECT_EQ(asNobody ? RunAsNobody([&] { return probe(false); }) : probe(false),
                      int(DbFileState::Sound));
        }
        // A journal played back leaves the file as it was before the write; any other
        // file is left as it stood, its journal beside it.
        if (c.crash && c.forWriting == DbFileState::Sound) {
            EXPECT_EQ(FileHash(path), sound[path]);
            EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
        } else {
            EXPECT_EQ(FileHash(path), before[path].first);
            EXPECT_EQ(FileHash(path + QStringLiteral("-journal")), before[path].second);
        }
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

namespace {

// A database file of the program's, closed, in a folder of the case's own.
QString caseDatabase(const char* name) {
    QDir().mkpath(TestFile(QString::fromLatin1(name)));
    const QString path =
        OpenSampleDatabase(QString::fromLatin1(name) + QStringLiteral("/work.mdb"));
    CloseTestDatabase();
    return path;
}

}  // namespace

// A file read as the engine reads it, into a private copy (what a restore puts in place):
// its own journal or write-ahead log played in, the copy in the rollback journal's mode
// with nothing beside it; another database's journal or another copy's log refused by
// name. The file and everything beside it are only read.
TEST(DatabaseProbe, AFileReadAsTheEngineReadsItTakesItsOwnLeftoversAndNoOneElses) {
    for (const LeftoverRow& row : Leftovers()) {
        SCOPED_TRACE(row.name);
        const QString source = caseDatabase(row.name);
        const qint64 students = LeaveBeside(row.leftover, source);
        const QMap<QString, QByteArray> before = FilesAt(source);
        const QString copy = WriteTestFile(QString::fromLatin1(row.name) + "/copy.mdb", {});
        QString unreadable;
        int writeError = 0;
        const DbFileProbe read = ReadAsEngineInto(source, copy, &unreadable, &writeError);
        EXPECT_EQ(FilesAt(source), before);
        EXPECT_EQ(unreadable, QString());
        EXPECT_EQ(writeError, 0);
        switch (row.leftover) {
            case Leftover::OwnJournal:
            case Leftover::OwnWriteAheadLog:
                EXPECT_STREQ(stateName(read.state), "Sound") << read.detail.toStdString();
                EXPECT_EQ(StudentsAsTheEngineReads(copy), students);
                EXPECT_FALSE(HeaderSaysWriteAheadLog(copy));
                EXPECT_EQ(FilesAt(copy).keys(), QStringList{copy});
                break;
            case Leftover::AnotherDatabasesJournal:
                EXPECT_STREQ(stateName(read.state), "JournalNotFitting");
                break;
            case Leftover::AnotherCopysLog:
                EXPECT_STREQ(stateName(read.state), "StrayWriteAheadLog");
                EXPECT_EQ(FilesAt(copy).keys(), QStringList{copy});
                break;
        }
    }
}

// The file the program opens to work in: its own journal played back as ever; another
// database's journal played on a copy of the pair first and, leaving no whole database
// there, never into the file (file and journal as found, no copy left); another copy's
// write-ahead log beside a file that keeps none set aside under the name told, with its
// index, before the engine opens the file.
TEST(DatabaseProbe, AJournalOrLogThatIsNotTheFilesOwnNeverGoesIntoIt) {
    for (const LeftoverRow& row : Leftovers()) {
        SCOPED_TRACE(row.name);
        const QString file = caseDatabase(row.name);
        const qint64 students = LeaveBeside(row.leftover, file);
        const QMap<QString, QByteArray> before = FilesAt(file);
        const DbFileProbe probe = ProbeDatabaseFile(file, true, DbProbeDepth::Opening);
        EXPECT_EQ(TemporariesIn(QFileInfo(file).absolutePath()), QStringList());
        switch (row.leftover) {
            case Leftover::OwnJournal:
            case Leftover::OwnWriteAheadLog:
                EXPECT_STREQ(stateName(probe.state), "Sound") << probe.detail.toStdString();
                EXPECT_EQ(probe.logSetAside, QString());
                EXPECT_EQ(StudentsAsTheEngineReads(file), students);
                break;
            case Leftover::AnotherDatabasesJournal:
                EXPECT_STREQ(stateName(probe.state), "JournalNotFitting");
                EXPECT_EQ(FilesAt(file), before);
                break;
            case Leftover::AnotherCopysLog: {
                EXPECT_STREQ(stateName(probe.state), "Sound") << probe.detail.toStdString();
                const QString log = file + QStringLiteral("-wal");
                const QString index = file + QStringLiteral("-shm");
                EXPECT_EQ(probe.logFound, log);
                EXPECT_EQ(probe.logSetAside, log + QStringLiteral(".old"));
                const QMap<QString, QByteArray> left{{file, before[file]}};
                EXPECT_EQ(FilesAt(file), left);
                EXPECT_EQ(FileHash(log + QStringLiteral(".old")), before[log]);
                EXPECT_EQ(FileHash(index + QStringLiteral(".old")), before[index]);
                EXPECT_EQ(StudentsAsTheEngineReads(file), students);
                // A second log found later takes the next name.
                LeaveBeside(row.leftover, file);
                EXPECT_EQ(ProbeDatabaseFile(file, true, DbProbeDepth::Opening).logSetAside,
                          file + QStringLiteral("-wal2.old"));
                break;
            }
        }
    }
}
