// The one rule of where a save may write, as the making of a save's temporary and its
// rename into place keep it: a regular file or nothing, at the name or where its link
// leads. What stands there otherwise is refused and left as it was, also when it came
// after the temporary was made; a replaced file keeps its permission bits.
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
