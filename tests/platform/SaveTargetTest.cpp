// The one rule of where a save may write, as the making of a save's temporary and its
// rename into place keep it: a regular file or nothing, at the name or where its link
// leads as the system follows it. What stands there otherwise (links in a circle, the
// database this process works in or its journal, by any name) is refused and left as it
// was, also when it came after the temporary was made; a replaced file keeps its
// permission bits and its group.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "platform/FileWrite.h"
#include "platform/Folders.h"
#include "support/BadFiles.h"
#include "support/TestSupport.h"

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

bool makeSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = encoded(path);
    if (name.size() >= qsizetype(sizeof address.sun_path)) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return made;
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// What stands at path, a link told by what it says.
QString standing(const QString& path) {
    struct stat info;
    if (::lstat(encoded(path).constData(), &info) != 0) return QStringLiteral("nothing");
    if (S_ISLNK(info.st_mode)) {
        char text[4096];
        const ssize_t n = ::readlink(encoded(path).constData(), text, sizeof text);
        return QStringLiteral("a link: ") +
               QFile::decodeName(QByteArray(text, int(qMax<ssize_t>(n, 0))));
    }
    return QStringLiteral("%1 %2 %3: ").arg(info.st_mode, 0, 8).arg(info.st_gid).arg(info.st_ino) +
           QString::fromLatin1(contentOf(path));
}

// A save's new content written beside target and renamed over it: what the rename said.
int replaceWithNew(const QString& target) {
    const QString part = CreateTemporaryBeside(
        JoinPath(QFileInfo(target).absolutePath(), QStringLiteral("neutral")));
    if (part.isEmpty()) return -1;
    WriteTestFile(part, "new");
    const int replaced = ReplaceFileWith(part, target);
    QFile::remove(part);
    return replaced;
}

}  // namespace

TEST(SaveTargetRule, ARegularFileOrNothingIsWrittenAnythingElseIsRefusedAndKept) {
    // Short names: a socket's path must fit its address.
    const QString folder = TestFile(QStringLiteral("s"));
    QDir().mkpath(folder);
    const QString device = JoinPath(folder, QStringLiteral("dev"));
    const bool devices = ::mknod(encoded(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    const QString kept = JoinPath(folder, QStringLiteral("kept"));
    const struct {
        const char* name;
        std::function<bool(const QString&)> plant;
        int refusal;  // 0: the save writes
        int mode;     // the written file's permission bits
        const char* told;
    } cases[] = {
        {"nothing", [](const QString&) { return true; }, 0, 0600, ""},
        {"a file of mode 0664",
         [](const QString& at) {
             WriteTestFile(at, "earlier");
             return ::chmod(encoded(at).constData(), 0664) == 0;
         },
         0, 0664, ""},
        {"a link to a file of mode 0640",
         [&kept](const QString& at) {
             WriteTestFile(kept, "earlier");
             return ::chmod(encoded(kept).constData(), 0640) == 0 &&
                    ::symlink(encoded(kept).constData(), encoded(at).constData()) == 0;
         },
         0, 0640, ""},
        {"a folder", [](const QString& at) { return QDir().mkpath(at); }, kTargetIsFolder, 0,
         "на месте файла находится папка"},
        {"a FIFO", [](const QString& at) { return ::mkfifo(encoded(at).constData(), 0600) == 0; },
         kTargetIsFifo, 0, "на месте файла находится именованный канал"},
        {"a socket", makeSocket, kTargetIsSocket, 0, "на месте файла находится сокет"},
        {"a link to a device",
         [&device](const QString& at) {
             return ::symlink(encoded(device).constData(), encoded(at).constData()) == 0;
         },
         kTargetIsDevice, 0, "ссылка ведет на устройство "},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refusal == kTargetIsDevice && !devices) {
            std::printf("skipped %s: no device can be made here\n", c.name);
            continue;
        }
        const QString target = JoinPath(folder, QStringLiteral("t%1").arg(++n));
        ASSERT_TRUE(c.plant(target));
        const QString end = SaveTargetOf(target);
        struct stat before {};
        ::stat(encoded(end).constData(), &before);

        EXPECT_EQ(SaveTargetRefusalAt(target), c.refusal);
        const QString part = CreateTemporaryBeside(target);
        const int made = part.isEmpty() ? errno : 0;
        EXPECT_EQ(made, c.refusal);
        if (c.refusal != 0) {
            EXPECT_EQ(FileWriteErrorText(c.refusal, target),
                      QString::fromUtf8(c.told) + (c.refusal == kTargetIsDevice
                                                       ? QFileInfo(device).canonicalFilePath()
                                                       : QString()));
            // Also when it stands there only once the temporary is written.
            const QString late = CreateTemporaryBeside(JoinPath(folder, QStringLiteral("late")));
            ASSERT_FALSE(late.isEmpty());
            WriteTestFile(late, "new");
            EXPECT_EQ(ReplaceFileWith(late, target), c.refusal);
            QFile::remove(late);
            struct stat after;
            ASSERT_EQ(::stat(encoded(end).constData(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
            continue;
        }
        ASSERT_FALSE(part.isEmpty());
        EXPECT_EQ(PermissionBits(part), 0600);
        WriteTestFile(part, "new");
        EXPECT_EQ(ReplaceFileWith(part, target), 0);
        EXPECT_EQ(contentOf(end), QByteArray("new"));
        EXPECT_EQ(PermissionBits(end), c.mode);
        EXPECT_EQ(QFileInfo(target).isSymLink(), end != target);
    }
    EXPECT_EQ(TemporariesIn(folder), QStringList());
}

// Where a link leads is found as the system finds it: its text, ".." and all, read from
// the real folder the link stands in, not from the way the user reached that folder.
TEST(SaveTargetRule, ALinkIsFollowedFromTheRealFolderItStandsIn) {
    const QString root = TestFile(QStringLiteral("дом"));
    const QString real = JoinPath(root, QStringLiteral("настоящая/документы"));
    QDir().mkpath(real);
    QDir().mkpath(JoinPath(root, QStringLiteral("настоящая/вывод")));
    // The folder the user goes through, and the file the link's text would name read from
    // there: someone else's.
    const QString through = JoinPath(root, QStringLiteral("документы"));
    ASSERT_EQ(::symlink(encoded(real).constData(), encoded(through).constData()), 0);
    const QString unrelated = WriteTestFile(JoinPath(root, QStringLiteral("вывод/отчет.pdf")),
                                            "someone else's statement");
    ASSERT_EQ(::symlink("../вывод/отчет.pdf",
                        encoded(JoinPath(real, QStringLiteral("отчет.pdf"))).constData()),
              0);
    ASSERT_EQ(::symlink("../нет такой/отчет.pdf",
                        encoded(JoinPath(real, QStringLiteral("в никуда.pdf"))).constData()),
              0);
    const QString end = QDir::cleanPath(QFileInfo(real).canonicalFilePath() +
                                        QStringLiteral("/../вывод/отчет.pdf"));
    const QString named = JoinPath(through, QStringLiteral("отчет.pdf"));
    const QString before = standing(unrelated);

    EXPECT_EQ(SaveTargetOf(named), end);
    EXPECT_EQ(SaveTargetRefusalAt(named), 0);
    EXPECT_EQ(replaceWithNew(named), 0);
    EXPECT_EQ(contentOf(end), QByteArray("new"));
    EXPECT_EQ(PermissionBits(end), 0600);
    EXPECT_EQ(standing(unrelated), before);
    EXPECT_EQ(standing(JoinPath(real, QStringLiteral("отчет.pdf"))),
              QStringLiteral("a link: ../вывод/отчет.pdf"));

    // A folder the link leads into that is not there: nothing is written anywhere, and
    // the message names the folder the system looked for.
    const QString nowhere = JoinPath(through, QStringLiteral("в никуда.pdf"));
    const QString missing =
        QDir::cleanPath(QFileInfo(real).canonicalFilePath() + QStringLiteral("/../нет такой"));
    EXPECT_EQ(SaveTargetRefusalAt(nowhere), ENOENT);
    EXPECT_TRUE(CreateTemporaryBeside(nowhere).isEmpty());
    EXPECT_EQ(FileWriteErrorText(ENOENT, nowhere),
              QStringLiteral("папка ") + missing + QStringLiteral(" не найдена"));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(standing(unrelated), before);
    EXPECT_EQ(TemporariesIn(real) + TemporariesIn(QFileInfo(end).path()), QStringList());
}

// Links that lead round in a circle are no file and no place for one: refused, named, and
// left as they were, at the temporary's making and at the rename alike.
TEST(SaveTargetRule, LinksInACircleAreRefusedAndKept) {
    const QString folder = TestFile(QStringLiteral("круг"));
    QDir().mkpath(folder);
    const QString self = JoinPath(folder, QStringLiteral("сама на себя.pdf"));
    const QString first = JoinPath(folder, QStringLiteral("первая.pdf"));
    const QString second = JoinPath(folder, QStringLiteral("вторая.pdf"));
    const QString deep = JoinPath(folder, QStringLiteral("через папку.pdf"));
    ASSERT_EQ(::symlink("сама на себя.pdf", encoded(self).constData()), 0);
    ASSERT_EQ(::symlink("вторая.pdf", encoded(first).constData()), 0);
    ASSERT_EQ(::symlink(encoded(first).constData(), encoded(second).constData()), 0);
    ASSERT_EQ(::symlink("петля/файл.pdf", encoded(deep).constData()), 0);
    ASSERT_EQ(::symlink("петля", encoded(JoinPath(folder, QStringLiteral("петля"))).constData()),
              0);
    const QString told = QStringLiteral(
        "на месте файла находится ссылка, которая ведет по кругу и не приводит ни "
        "к какому файлу");
    const QStringList everything = {self, first, second, deep};
    QStringList before;
    for (const QString& path : everything) before << standing(path);
    for (const QString& target : everything) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(SaveTargetRefusalAt(target), kTargetIsLinkLoop);
        EXPECT_TRUE(CreateTemporaryBeside(target).isEmpty());
        EXPECT_EQ(errno, kTargetIsLinkLoop);
        EXPECT_EQ(replaceWithNew(target), kTargetIsLinkLoop);
        EXPECT_EQ(FileWriteErrorText(kTargetIsLinkLoop, target), told);
    }
    QStringList after;
    for (const QString& path : everything) after << standing(path);
    EXPECT_EQ(after, before);
    EXPECT_EQ(TemporariesIn(folder), QStringList());
}

// A statement saved over a file its group reads stays readable to that group.
TEST(SaveTargetRule, AReplacedFileKeepsItsGroup) {
    const std::optional<unsigned> other = AnotherGroupOfTheUser();
    if (!other) GTEST_SKIP() << "the user belongs to no group but his own (id -G)";
    const gid_t group = *other;
    const QString folder = TestFile(QStringLiteral("общая"));
    QDir().mkpath(folder);
    const QString shared = JoinPath(folder, QStringLiteral("ведомость.pdf"));
    const QString link = JoinPath(folder, QStringLiteral("ссылка.pdf"));
    ASSERT_EQ(::symlink("ведомость.pdf", encoded(link).constData()), 0);
    for (const QString& target : {shared, link}) {
        SCOPED_TRACE(target.toStdString());
        WriteTestFile(shared, "old");
        ASSERT_EQ(::chown(encoded(shared).constData(), uid_t(-1), group), 0);
        ASSERT_EQ(::chmod(encoded(shared).constData(), 0640), 0);
        ASSERT_EQ(replaceWithNew(target), 0);
        struct stat info;
        ASSERT_EQ(::stat(encoded(shared).constData(), &info), 0);
        EXPECT_EQ(info.st_gid, group);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(contentOf(shared), QByteArray("new"));
    }
    // A new file is its owner's, in his own group.
    const QString fresh = JoinPath(folder, QStringLiteral("новая.pdf"));
    ASSERT_EQ(replaceWithNew(fresh), 0);
    struct stat made;
    ASSERT_EQ(::stat(encoded(fresh).constData(), &made), 0);
    EXPECT_EQ(made.st_gid, ::getegid());
    EXPECT_EQ(made.st_mode & 07777, 0600u);
}

// The database file this process works in, and the engine's journal beside it, are no
// save's target while it is held, by whatever name the save is given; once it is let go
// they are files like any other.
TEST(SaveTargetRule, TheDatabaseThisProcessHoldsAndItsJournalAreNoTarget) {
    const QString folder = TestFile(QStringLiteral("данные"));
    const QString other = TestFile(QStringLiteral("другая"));
    QDir().mkpath(other);
    const QString database = WriteTestFile(JoinPath(folder, QStringLiteral("tess0.mdb")), "db");
    const QString journal = JoinPath(folder, QStringLiteral("tess0.mdb-journal"));
    const QString real = QFileInfo(database).canonicalFilePath();
    const auto link = [&other](const QString& name, const QString& to) {
        const QString at = JoinPath(other, name);
        return ::symlink(encoded(to).constData(), encoded(at).constData()) == 0 ? at : QString();
    };
    const QString hardLink = JoinPath(other, QStringLiteral("жесткая.mdb"));
    ASSERT_EQ(::link(encoded(database).constData(), encoded(hardLink).constData()), 0);
    const QString toDatabase = link(QStringLiteral("ссылка.pdf"), database);
    const QString toJournal = link(QStringLiteral("на журнал.pdf"), journal);
    ASSERT_FALSE(toDatabase.isEmpty());
    ASSERT_FALSE(toJournal.isEmpty());
    const struct {
        const char* name;
        QString target;
        int refusal;
        QString told;
    } cases[] = {
        {"by its name", database, kTargetIsOpenDatabase,
         QStringLiteral("это файл открытой рабочей базы данных")},
        {"by another spelling", JoinPath(other, QStringLiteral("../данные/./tess0.mdb")),
         kTargetIsOpenDatabase, QStringLiteral("это файл открытой рабочей базы данных")},
        {"through a link", toDatabase, kTargetIsOpenDatabase,
         QStringLiteral("ссылка ведет на файл открытой рабочей базы данных ") + real},
        {"by a hard link", hardLink, kTargetIsOpenDatabase,
         QStringLiteral("это файл открытой рабочей базы данных")},
        {"its journal, not there yet", journal, kTargetIsOpenJournal,
         QStringLiteral("это журнал открытой рабочей базы данных")},
        {"its journal through a link", toJournal, kTargetIsOpenJournal,
         QStringLiteral("ссылка ведет на журнал открытой рабочей базы данных ") + real +
             QStringLiteral("-journal")},
    };
    const QStringList files = {database, hardLink, journal, toDatabase, toJournal};
    QStringList before;
    for (const QString& path : files) before << standing(path);
    auto kept = std::make_unique<DatabaseKeptFromSaves>(database);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SaveTargetRefusalAt(c.target), c.refusal);
        EXPECT_EQ(replaceWithNew(c.target), c.refusal);
        EXPECT_EQ(FileWriteErrorText(c.refusal, c.target), c.told);
    }
    // The journal the engine made meanwhile, also reached by a hard link of its own.
    WriteTestFile(journal, "");
    const QString journalLink = JoinPath(other, QStringLiteral("журнал.pdf"));
    ASSERT_EQ(::link(encoded(journal).constData(), encoded(journalLink).constData()), 0);
    EXPECT_EQ(SaveTargetRefusalAt(journalLink), kTargetIsOpenJournal);
    EXPECT_EQ(replaceWithNew(journalLink), kTargetIsOpenJournal);
    ::unlink(encoded(journalLink).constData());
    ::unlink(encoded(journal).constData());
    QStringList after;
    for (const QString& path : files) after << standing(path);
    EXPECT_EQ(after, before);

    kept.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SaveTargetRefusalAt(c.target), 0);
    }
    EXPECT_EQ(TemporariesIn(folder) + TemporariesIn(other), QStringList());
}
