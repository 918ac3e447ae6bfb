#include "platform/FileWrite.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>

QString SaveTargetOf(const QString& path) {
    QString current = QFileInfo(path).absoluteFilePath();
    // As the system follows links: at most 40 of them on the way.
    for (int links = 0; links < 40; ++links) {
        const QFileInfo info(current);
        if (!info.isSymLink()) return links == 0 ? path : current;
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) return canonical;
        // A link to no file yet: the save makes the file it leads to.
        const QString next = info.symLinkTarget();
        if (next.isEmpty()) break;
        current = next;
    }
    // A loop of links: there is no file to keep, and the save replaces the link.
    return path;
}

namespace {
int refusalOf(mode_t mode) {
    if (S_ISREG(mode)) return 0;
    if (S_ISDIR(mode)) return kTargetIsFolder;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return kTargetIsDevice;
    if (S_ISFIFO(mode)) return kTargetIsFifo;
    if (S_ISSOCK(mode)) return kTargetIsSocket;
    return kTargetIsSpecial;
}
}  // namespace

int SaveTargetRefusalAt(const QString& path) {
    struct stat info;
    // Nothing there, or a link to nothing yet (or no way to look, which the write itself
    // then meets and tells).
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return refusalOf(info.st_mode);
}

namespace {
const QRegularExpression& temporaryName() {
    static const QRegularExpression name(QStringLiteral("^tessora-(\\d+)-\\d+\\.part$"));
    return name;
}

bool processRuns(long long pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}
}  // namespace

QString NameWithinBytes(const QString& name, int bytes) {
    int used = 0;
    qsizetype i = 0;
    while (i < name.size()) {
        const char16_t unit = name.at(i).unicode();
        const bool pair =
            QChar::isHighSurrogate(unit) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
        const int size = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (used + size > bytes) break;
        used += size;
        i += pair ? 2 : 1;
    }
    return name.left(i);
}

QString TemporaryNameIn(const QString& folder, long long pid, int n) {
    return QDir(folder).filePath(QStringLiteral("tessora-%1-%2.part").arg(pid).arg(n));
}

long long TemporaryWriterOf(const QString& path) {
    const QRegularExpressionMatch match = temporaryName().match(QFileInfo(path).fileName());
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

QString CreateTemporaryBeside(const QString& target,
                              const std::function<void(const QString&)>& noted,
                              const std::function<void(const QString&)>& forgotten) {
    static std::atomic<int> made{0};
    const QString file = SaveTargetOf(target);
    if (const int refusal = SaveTargetRefusalAt(file)) {
        errno = refusal;
        return QString();
    }
    const QString folder = QFileInfo(file).absolutePath();
    for (int tries = 0; tries < 100; ++tries) {
        const QString path = TemporaryNameIn(folder, ::getpid(), ++made);
        if (noted) noted(path);
        const int fd = CreatePrivateFileAt(path);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        const int error = errno;
        if (forgotten) forgotten(path);
        // A name taken (a writer of an earlier process of this number, or a planted link)
        // gives way to the next one; any other failure is the folder's.
        if (error != EEXIST) {
            errno = error;
            return QString();
        }
    }
    errno = EEXIST;
    return QString();
}

int RemoveDeadTemporariesIn(const QString& folder) {
    int removed = 0;
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("tessora-*-*.part")},
                               QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const long long writer = TemporaryWriterOf(name);
        if (writer <= 0 || writer == ::getpid() || processRuns(writer)) continue;
        if (QFile::remove(QDir(folder).filePath(name))) ++removed;
    }
    return removed;
}

bool PdfFileWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (!file.seek(qMax<qint64>(0, size - 64))) return false;
    static const QRegularExpression end(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QRegularExpressionMatch match = end.match(QString::fromLatin1(file.readAll()));
    if (!match.hasMatch()) return false;
    const qint64 table = match.captured(1).toLongLong();
    return table > 0 && table < size && file.seek(table) && file.read(4) == "xref";
}

int CreatePrivateFileAt(const QString& path) {
    return ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int ReplaceFileWith(const QString& temporary, const QString& target) {
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(SaveTargetOf(target));
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat earlier;
    if (::stat(to.constData(), &earlier) == 0) {
        if (const int refusal = refusalOf(earlier.st_mode)) {
            ::close(fd);
            return refusal;
        }
        // Whoever could read or write the earlier file can do so with the new one; the
        // special bits (set-user-ID and the like) are never handed to a file written here.
        // A file system without such bits of its own (a FAT disk) refuses the change.
        const mode_t bits = earlier.st_mode & 0777;
        struct stat made;
        if (::fstat(fd, &made) != 0 || (made.st_mode & 0777) != bits) {
            if (::fchmod(fd, bits) != 0 && errno != EPERM && errno != EOPNOTSUPP) {
                const int error = errno;
                ::close(fd);
                return error;
            }
        }
    }
    // On disk first: a rename that reaches the disk before the content would leave an
    // empty file under the target's name after a power failure.
    int synced;
    do {
        synced = ::fsync(fd);
    } while (synced != 0 && errno == EINTR);
    const int syncError = synced == 0 ? 0 : errno;
    ::close(fd);
    // A file system that keeps no cache of its own to flush answers EINVAL.
    if (syncError != 0 && syncError != EINVAL) return syncError;
    if (::rename(from.constData(), to.constData()) != 0) return errno;
    return 0;
}

int MoveFileToFreeName(const QString& temporary, const QString& target,
                       const std::function<bool()>& keepNamersOut) {
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(target);
    // On disk first, as for ReplaceFileWith.
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    const int synced = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    if (synced != 0) return synced;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // A file system that cannot rename so: a second name made where none is, then the
    // temporary's own one gone. A kill between the two leaves both names of one file,
    // and the temporary's goes at the next start.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    // No hard links on this file system either: the name is looked up and taken by a
    // plain rename, only while no other writer can name a file meanwhile.
    const int linkError = errno;
    if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != ENOSYS) return linkError;
    if (!keepNamersOut || !keepNamersOut()) return linkError;
    struct stat there;
    if (::lstat(to.constData(), &there) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    if (::rename(from.constData(), to.constData()) != 0) return errno;
    return 0;
}

int LongestDatabaseNameIn(const QString& folder) {
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return int(longest > 0 ? longest : 255) - int(sizeof("-journal") - 1);
}

QString DatabaseNameTooLongText(const QString& path) {
    const QString file = SaveTargetOf(path);
    const QString folder = QFileInfo(file).absolutePath();
    const int longest = LongestDatabaseNameIn(folder);
    const qsizetype length = QFile::encodeName(QFileInfo(file).fileName()).size();
    if (length <= longest) return QString();
    return QStringLiteral("Имя выбранного файла занимает %1 байт, а имя файла базы данных в папке ")
               .arg(length) +
           folder +
           QStringLiteral(
               " может занимать не более %1 байт: рядом с базой данных ведется журнал, имя "
               "которого на 8 байт длиннее.")
               .arg(longest);
}

namespace {
// What stands where no save may write, by name: as the subject of a sentence and as what
// a link leads to.
struct RefusedKind {
    const char* is;
    const char* leadsTo;
};

RefusedKind refusedKind(int refusal) {
    switch (refusal) {
        case kTargetIsFolder:
            return {"папка", "папку"};
        case kTargetIsDevice:
            return {"устройство", "устройство"};
        case kTargetIsFifo:
            return {"именованный канал", "именованный канал"};
        case kTargetIsSocket:
            return {"сокет", "сокет"};
        default:
            return {"особый файл системы", "особый файл системы"};
    }
}
}  // namespace

QString FileWriteErrorText(int error, const QString& path) {
    const QString file = SaveTargetOf(path);
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    switch (error) {
        case kTargetIsFolder:
        case kTargetIsDevice:
        case kTargetIsFifo:
        case kTargetIsSocket:
        case kTargetIsSpecial: {
            const RefusedKind kind = refusedKind(error);
            if (file != path && QFileInfo(path).isSymLink())
                return QStringLiteral("ссылка ведет на ") + QString::fromUtf8(kind.leadsTo) +
                       QLatin1Char(' ') + file;
            return QStringLiteral("на месте файла находится ") + QString::fromUtf8(kind.is);
        }
        case EACCES:
        case EPERM:
            return QStringLiteral("нет прав на запись в папку ") + folder;
        case EROFS:
            return QStringLiteral("папка ") + folder +
                   QStringLiteral(" находится на диске, доступном только для чтения");
        case ENOSPC:
            return QStringLiteral("на диске нет свободного места");
        case EDQUOT:
            return QStringLiteral("превышена дисковая квота пользователя");
        case EFBIG:
            return QStringLiteral("файл слишком велик для этого диска");
        case ENOENT:
            return QStringLiteral("папка ") + folder + QStringLiteral(" не найдена");
        case ENOTDIR:
            return QStringLiteral("путь ") + folder + QStringLiteral(" не является папкой");
        case EISDIR:
            return QStringLiteral("на месте файла находится папка с тем же именем");
        case EEXIST:
        case ELOOP:
            return QStringLiteral("на месте временного файла ") + QFileInfo(path).fileName() +
                   QStringLiteral(" находится другой файл или ссылка");
        case ENAMETOOLONG:
            return QStringLiteral("слишком длинное имя файла");
        case EIO:
            return QStringLiteral("ошибка ввода-вывода при записи на диск");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("открыто слишком много файлов");
        case ENOMEM:
            return QStringLiteral("не хватило памяти");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("файл занят другой программой");
        default:
            return QStringLiteral("системная ошибка %1").arg(error);
    }
}

QString SaveFailureText(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось сохранить файл ") + path + QStringLiteral(": ") + reason +
           QLatin1Char('.');
}
