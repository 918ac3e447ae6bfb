// A name made ready for a database file to be put there: what the engine keeps beside
// the name (its journal, its write-ahead log and the log's index) belongs to the file of
// that name. An earlier file's unfinished write is played back into it, what is spent or
// left beside no file is removed, and anything else is named and left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Database.h"
#include "platform/DatabaseProbe.h"
#include "platform/FileLocks.h"
#include "support/BadFiles.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

const QString kHalfWritten = QStringLiteral("UPDATE T SET NAIM = NAIM || ' (изменено)'");

qint64 changedRows(const QString& path) {
    DbError err;
    auto db = Database::open(path, false, &err);
    EXPECT_TRUE(db) << err.description.toStdString();
    return db ? db->scalar(QStringLiteral("SELECT count(*) FROM T WHERE NAIM LIKE '%(изменено)'"))
                    .toLongLong()
              : -1;
}

// What stands at path: nothing, a file by its content, or what else it is.
QString standing(const QString& path) {
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return QStringLiteral("nothing");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("a link to ") + QFileInfo(path).symLinkTarget();
    if (S_ISREG(info.st_mode))
        return QStringLiteral("a file ") + QString::fromLatin1(FileHash(path).toHex().left(16));
    if (S_ISDIR(info.st_mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(info.st_mode)) return QStringLiteral("a FIFO");
    if (S_ISSOCK(info.st_mode)) return QStringLiteral("a socket");
    return QStringLiteral("something else");
}

QStringList namesOf(const QString& file) { return QStringList{file} + EngineFilesBeside(file); }

QStringList standingAll(const QString& file) {
    QStringList all;
    for (const QString& path : namesOf(file)) all << standing(path);
    return all;
}

const char* stateName(NameClearing s) {
    switch (s) {
        case NameClearing::Clear:
            return "Clear";
        case NameClearing::InUse:
            return "InUse";
        case NameClearing::NoAccess:
            return "NoAccess";
        case NameClearing::NotPlayedBack:
            return "NotPlayedBack";
        case NameClearing::NotAFile:
            return "NotAFile";
        case NameClearing::NotRemoved:
            return "NotRemoved";
    }
    return "?";
}

bool notMine(const QString&) { return false; }

struct OwnerCheckReset {
    ~OwnerCheckReset() { SetOwnerCheck(nullptr); }
};

}  // namespace

// Each kind of thing a crash, another program or the user leaves under the name and
// beside it; after clear() the engine's next opening of a file put there finds nothing
// to play into it, and an earlier file left by a crash opens whole as its unfinished
// write played back leaves it.
TEST(DatabaseNameClearing, WhatTheEngineKeepsBesideANameGoesWithTheFileOfThatName) {
    OwnerCheckReset resetOwner;
    const QString sound = MakeSoundDatabase(QStringLiteral("made/sound.db"));
    const QByteArray soundHash = FileHash(sound);

    enum class After { AsItWas, Sound, Logged, Gone };
    const struct {
        const char* name;
        std::function<void(const QString& file)> plant;
        bool replacing;
        bool foreign;
        NameClearing expected;
        After earlier;  // what the earlier file is after clear()
        const char* reason;
    } cases[] = {
        {"nothing", [](const QString&) {}, true, false, NameClearing::Clear, After::Gone, ""},
        {"an earlier database", [&](const QString& f) { QFile::copy(sound, f); }, true, false,
         NameClearing::Clear, After::Sound, ""},
        {"an earlier database with a spent journal",
         [&](const QString& f) {
             QFile::copy(sound, f);
             WriteTestFile(f + QStringLiteral("-journal"), QByteArray(512, '\0'));
         },
         true, false, NameClearing::Clear, After::Sound, ""},
        {"an earlier database with the journal of a write a crash stopped",
         [&](const QString& f) {
             QFile::copy(sound, f);
             LeaveInterruptedWrite(f, kHalfWritten);
         },
         true, false, NameClearing::Clear, After::Sound, ""},
        {"an earlier database with a write-ahead log and its index",
         [&](const QString& f) {
             QFile::copy(sound, f);
             LeaveWriteAheadLog(f, kHalfWritten);
         },
         true, false, NameClearing::Clear, After::Logged, ""},
        {"a journal without its database",
         [&](const QString& f) {
             const QString other = TestFile(QStringLiteral("made/other.db"));
             QFile::remove(other);
             QFile::copy(sound, other);
             LeaveInterruptedWrite(other, kHalfWritten);
             QFile::rename(other + QStringLiteral("-journal"), f + QStringLiteral("-journal"));
         },
         true, false, NameClearing::Clear, After::Gone, ""},
        {"a write-ahead log and its index without their database",
         [&](const QString& f) {
             WriteTestFile(f + QStringLiteral("-wal"), QByteArray(4128, 'w'));
             WriteTestFile(f + QStringLiteral("-shm"), QByteArray(32768, 's'));
         },
         true, false, NameClearing::Clear, After::Gone, ""},
        {"another user's earlier database with the journal of a write a crash stopped",
         [&](const QString& f) {
             QFile::copy(sound, f);
             LeaveInterruptedWrite(f, kHalfWritten);
         },
         true, true, NameClearing::NotPlayedBack, After::AsItWas,
         "рядом с файлом %1 остался журнал незавершенной записи, который программа не может "
         "применить"},
        {"a database that took a free name meanwhile, with its journal",
         [&](const QString& f) {
             QFile::copy(sound, f);
             LeaveInterruptedWrite(f, kHalfWritten);
         },
         false, false, NameClearing::Clear, After::AsItWas, ""},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = TestFile(QStringLiteral("case %1/college.db").arg(++number));
        QDir().mkpath(QFileInfo(file).path());
        c.plant(file);
        SetOwnerCheck(c.foreign ? notMine : nullptr);
        const QStringList before = standingAll(file);
        {
            DatabaseNameClearing clearing(file, c.replacing);
            const NameClearing state = clearing.clear();
            EXPECT_STREQ(stateName(state), stateName(c.expected));
            const QString reason = QString::fromUtf8(c.reason);
            EXPECT_EQ(clearing.reasonText(state, file),
                      reason.isEmpty() ? reason : reason.arg(file));
            if (c.expected == NameClearing::Clear && c.replacing && QFileInfo::exists(file)) {
                // Held while the clearing lives: no connection takes the file meanwhile.
                DbError err;
                EXPECT_FALSE(Database::open(file, false, &err));
            }
        }
        SetOwnerCheck(nullptr);
        switch (c.earlier) {
            case After::AsItWas:
                EXPECT_EQ(standingAll(file), before);
                continue;
            case After::Gone:
                EXPECT_FALSE(QFileInfo::exists(file));
                break;
            case After::Sound:
                EXPECT_EQ(FileHash(file), soundHash);
                break;
            case After::Logged:
                EXPECT_EQ(changedRows(file), 2000);
                break;
        }
        for (const QString& beside : EngineFilesBeside(file))
            EXPECT_EQ(standing(beside), QStringLiteral("nothing")) << beside.toStdString();
    }
}

// A connection of another process that holds the earlier file (another copy of the
// program, another program) keeps it, and what is beside it, as it was.
TEST(DatabaseNameClearing, AnEarlierFileAConnectionHoldsIsLeftAsItWas) {
    const QString file = MakeSoundDatabase(QStringLiteral("held/college.db"));
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(done[1]);
        DbError err;
        auto db = Database::open(file, true, &err);
        const char held = db ? 'y' : 'n';
        char end = 0;
        if (::write(ready[1], &held, 1) != 1 || ::read(done[0], &end, 1) < 0) ::_exit(1);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    const QStringList before = standingAll(file);
    {
        DatabaseNameClearing clearing(file, true);
        const NameClearing state = clearing.clear();
        EXPECT_STREQ(stateName(state), stateName(NameClearing::InUse));
        EXPECT_EQ(clearing.reasonText(state, QStringLiteral("/где-то/college.db")),
                  QStringLiteral("файл /где-то/college.db открыт другой копией программы или "
                                 "другой программой"));
    }
    EXPECT_EQ(standingAll(file), before);
    ::close(done[1]);
    int status = 0;
    ::waitpid(holder, &status, 0);
    for (int fd : {ready[0], ready[1], done[0]}) ::close(fd);
}

// Anything but a file under one of the engine's names is named and left as it was, and
// so is everything else there; nothing waits on it.
TEST(DatabaseNameClearing, AnythingButAFileUnderTheEnginesNamesIsNamedAndLeftAsItWas) {
    const QString sound = MakeSoundDatabase(QStringLiteral("made/sound.db"));
    const QString elsewhere = WriteTestFile(QStringLiteral("made/elsewhere"), "someone's file");
    const struct {
        const char* name;
        const char* what;
        std::function<bool(const QString& at)> make;
    } kinds[] = {
        {"a folder", "папка", [](const QString& at) { return QDir().mkdir(at); }},
        {"a FIFO", "именованный канал",
         [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; }},
        {"a socket", "сокет", [](const QString& at) { return MakeSocketAt(at); }},
        {"a link to a file", "ссылка на файл",
         [&](const QString& at) { return QFile::link(elsewhere, at); }},
        {"a link to a folder", "ссылка на папку",
         [&](const QString& at) { return QFile::link(QFileInfo(elsewhere).path(), at); }},
        {"a link to nothing", "ссылка, которая никуда не ведет",
         [](const QString& at) { return QFile::link(at + QStringLiteral(".nowhere"), at); }},
    };
    int number = 0;
    for (const bool earlier : {false, true}) {
        for (const auto& kind : kinds) {
            for (int n = 0; n < 3; ++n) {
                const QString file = TestFile(QStringLiteral("s%1/college.db").arg(++number));
                QDir().mkpath(QFileInfo(file).path());
                const QString at = EngineFilesBeside(file).at(n);
                SCOPED_TRACE(std::string(kind.name) + " as " + at.toStdString() +
                             (earlier ? ", beside an earlier database" : ""));
                if (earlier) {
                    QFile::copy(sound, file);
                    // Another of the engine's names holds a write to play back.
                    if (n != 0) LeaveInterruptedWrite(file, kHalfWritten);
                }
                ASSERT_TRUE(kind.make(at));
                const QStringList before = standingAll(file);
                DatabaseNameClearing clearing(file, true);
                const NameClearing state = clearing.clear();
                EXPECT_STREQ(stateName(state), stateName(NameClearing::NotAFile));
                EXPECT_EQ(clearing.reasonText(state, file),
                          QStringLiteral("на месте журнала базы данных ") + at +
                              QStringLiteral(" находится ") + QString::fromUtf8(kind.what));
                EXPECT_EQ(standingAll(file), before);
            }
        }
    }
}

// What may not be removed (in a folder this user may not write) is named with the
// reason, and stays.
TEST(DatabaseNameClearing, AJournalThatCannotBeRemovedIsNamedWithTheReason) {
    const QString folder = TestFile(QStringLiteral("shared"));
    const QString file = folder + QStringLiteral("/college.db");
    const QString journal = WriteTestFile(file + QStringLiteral("-journal"), QByteArray(512, 'j'));
    const QString expected = QStringLiteral("не удалось удалить журнал базы данных ") + journal +
                             QStringLiteral(": нет прав на запись в папку ") + folder;
    // The system lets root remove anything: the rights are those of an ordinary user.
    ASSERT_EQ(::chmod(QFile::encodeName(TestFolder()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto attempt = [&] {
        DatabaseNameClearing clearing(file, true);
        const NameClearing state = clearing.clear();
        return state == NameClearing::NotRemoved && clearing.reasonText(state, file) == expected
                   ? 0
                   : 1;
    };
    EXPECT_EQ(RunningAsRoot() ? RunAsNobody(attempt) : std::optional<int>(attempt()), 0)
        << expected.toStdString();
    EXPECT_TRUE(QFileInfo(journal).isFile());
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}
