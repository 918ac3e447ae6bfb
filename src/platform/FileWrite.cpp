#include "platform/FileWrite.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// Where a save under a path ends, and whether the links there lead round in a circle.
struct Resolved {
    QString file;
    bool loop = false;
};

// The real path of the file or folder at path (every link on the way followed, ".."
// taken from where each link led), or the empty text with the system's error in error.
QString realPath(const QString& path, int* error = nullptr) {
    const QByteArray name = encoded(path);
    char* real = ::realpath(name.constData(), nullptr);
    if (!real) {
        if (error) *error = errno;
        return QString();
    }
    const QString found = QFile::decodeName(real);
    ::free(real);
    return found;
}

// What a link at file says, or the empty text.
QString linkText(const QString& file) {
    QByteArray text(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(encoded(file).constData(), text.data(), size_t(text.size()));
        if (n < 0) return QString();
        if (n < text.size()) return QFile::decodeName(text.left(n));
        text.resize(text.size() * 2);
    }
}

// As the system follows the links at a file's name: at most 40 of them; each one's
// text, when relative, read from the real folder the link stands in.
Resolved resolved(const QString& path) {
    QString current = QFileInfo(path).absoluteFilePath();
    for (int links = 0;; ++links) {
        const QFileInfo info(current);
        int error = 0;
        const QString folder = realPath(info.path(), &error);
        if (folder.isEmpty()) {
            if (error == ELOOP) return {path, true};
            // No such folder: the write meets that and tells it.
            return {links == 0 ? path : QDir::cleanPath(current)};
        }
        const QString file = QDir(folder).filePath(info.fileName());
        struct stat at;
        if (::lstat(encoded(file).constData(), &at) != 0 || !S_ISLNK(at.st_mode))
            return {links == 0 ? path : file};
        if (links == 40) return {path, true};
        const QString text = linkText(file);
        if (text.isEmpty()) return {links == 0 ? path : file};
        current = QDir::isAbsolutePath(text) ? text : folder + QLatin1Char('/') + text;
    }
}

int refusalOf(mode_t mode) {
    if (S_ISREG(mode)) return 0;
    if (S_ISDIR(mode)) return kTargetIsFolder;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return kTargetIsDevice;
    if (S_ISFIFO(mode)) return kTargetIsFifo;
    if (S_ISSOCK(mode)) return kTargetIsSocket;
    return kTargetIsSpecial;
}

// What stands at the end of the links at path when it is no regular file: 0 where a
// regular file is or none is (or no way to look, which the write itself then meets and
// tells).
int kindRefusalAt(const Resolved& end) {
    if (end.loop) return kTargetIsLinkLoop;
    struct stat info;
    if (::stat(encoded(end.file).constData(), &info) != 0)
        return errno == ELOOP ? kTargetIsLinkLoop : 0;
    return refusalOf(info.st_mode);
}

// A database file kept from saves: the file by its device and number, and the names it
// and its journal have in their folder.
struct KeptDatabase {
    const DatabaseKeptFromSaves* keeper;
    QString journal;
    dev_t device;
    ino_t number;
    dev_t folderDevice;
    ino_t folderNumber;
    QByteArray name;
};

// Never destroyed: a database held in a variable of its own may close after the others
// are gone, as the program ends.
std::mutex& keptLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<KeptDatabase>& keptDatabases() {
    static auto* kept = new std::vector<KeptDatabase>;
    return *kept;
}

bool sameFile(const struct stat& a, dev_t device, ino_t number) {
    return a.st_dev == device && a.st_ino == number;
}

// Whether file (the end of a save's links) is a database file kept from saves or its
// journal: the same file under any name, or the name either has in its folder.
int keptRefusalAt(const QString& file) {
    const std::lock_guard<std::mutex> guard(keptLock());
    if (keptDatabases().empty()) return 0;
    struct stat at;
    const bool exists = ::stat(encoded(file).constData(), &at) == 0;
    const QFileInfo info(file);
    struct stat folder;
    const bool inFolder = ::stat(encoded(info.path()).constData(), &folder) == 0;
    const QByteArray name = encoded(info.fileName());
    for (const KeptDatabase& kept : keptDatabases()) {
        struct stat journal;
        if (exists && sameFile(at, kept.device, kept.number)) return kTargetIsOpenDatabase;
        if (exists && ::stat(encoded(kept.journal).constData(), &journal) == 0 &&
            sameFile(at, journal.st_dev, journal.st_ino))
            return kTargetIsOpenJournal;
        if (inFolder && sameFile(folder, kept.folderDevice, kept.folderNumber)) {
            if (name == kept.name) return kTargetIsOpenDatabase;
            if (name == kept.name + "-journal") return kTargetIsOpenJournal;
        }
    }
    return 0;
}

}  // namespace

QString SaveTargetOf(const QString& path) { return resolved(path).file; }

int SaveTargetRefusalAt(const QString& path) {
    const Resolved end = resolved(path);
    if (const int refusal = kindRefusalAt(end)) return refusal;
    if (const int refusal = keptRefusalAt(end.file)) return refusal;
    // A read-only disk or a folder of another user is told before anything is asked.
    const QString folder = QFileInfo(end.file).absolutePath();
    if (::faccessat(AT_FDCWD, encoded(folder).constData(), W_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

DatabaseKeptFromSaves::DatabaseKeptFromSaves(const QString& databaseFile) {
    const QString real = realPath(databaseFile);
    struct stat file;
    struct stat folder;
    if (real.isEmpty() || ::stat(encoded(real).constData(), &file) != 0) return;
    const QFileInfo info(real);
    if (::stat(encoded(info.path()).constData(), &folder) != 0) return;
    const std::lock_guard<std::mutex> guard(keptLock());
    keptDatabases().push_back({this, real + QStringLiteral("-journal"), file.st_dev, file.st_ino,
                               folder.st_dev, folder.st_ino, encoded(info.fileName())});
}

DatabaseKeptFromSaves::~DatabaseKeptFromSaves() {
    const std::lock_guard<std::mutex> guard(keptLock());
    std::vector<KeptDatabase>& kept = keptDatabases();
    std::erase_if(kept, [this](const KeptDatabase& k) { return k.keeper == this; });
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

namespace {

// Whether nothing at all stands under the names the engine gives beside a database file
// at path (its journal, its write-ahead log and that log's index).
bool engineNamesFree(const QString& path) {
    for (const char* ending : {"-journal", "-wal", "-shm"}) {
        struct stat info;
        if (::lstat(QFile::encodeName(path + QLatin1String(ending)).constData(), &info) == 0)
            return false;
    }
    return true;
}

}  // namespace

QString CreateTemporaryBeside(const QString& target,
                              const std::function<void(const QString&)>& noted,
                              const std::function<void(const QString&)>& forgotten) {
    static std::atomic<int> made{0};
    const Resolved end = resolved(target);
    if (const int refusal = kindRefusalAt(end)) {
        errno = refusal;
        return QString();
    }
    const QString folder = QFileInfo(end.file).absolutePath();
    for (int tries = 0; tries < 100; ++tries) {
        const QString path = TemporaryNameIn(folder, ::getpid(), ++made);
        // The names the engine gives beside a database file: whatever stands under them
        // (a leftover, a planted FIFO or folder) would be taken for the temporary's own
        // journal, waited on or removed; the name gives way to the next one as well.
        if (!engineNamesFree(path)) continue;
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
    const Resolved end = resolved(target);
    if (end.loop) return kTargetIsLinkLoop;
    const QByteArray to = QFile::encodeName(end.file);
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    const auto refused = [fd](int refusal) {
        ::close(fd);
        return refusal;
    };
    struct stat earlier;
    const bool replacing = ::stat(to.constData(), &earlier) == 0;
    if (!replacing && errno == ELOOP) return refused(kTargetIsLinkLoop);
    if (replacing) {
        if (const int refusal = refusalOf(earlier.st_mode)) return refused(refusal);
    }
    if (const int refusal = keptRefusalAt(end.file)) return refused(refusal);
    if (replacing) {
        struct stat made;
        if (::fstat(fd, &made) != 0) return refused(errno);
        // Those who shared the earlier file through its group share the new one: the group
        // stays where this user may give it (one of his own groups). First, as a change of
        // group may clear the mode's special bits.
        if (made.st_gid != earlier.st_gid && ::fchown(fd, uid_t(-1), earlier.st_gid) != 0 &&
            errno != EPERM && errno != EINVAL && errno != EOPNOTSUPP)
            return refused(errno);
        // Whoever could read or write the earlier file can do so with the new one; the
        // special bits (set-user-ID and the like) are never handed to a file written here.
        // A file system without such bits of its own (a FAT disk) refuses the change.
        const mode_t bits = earlier.st_mode & 0777;
        if ((made.st_mode & 0777) != bits && ::fchmod(fd, bits) != 0 && errno != EPERM &&
            errno != EOPNOTSUPP)
            return refused(errno);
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
// What stands where no save may write, by name: at the file's place and as what a link
// leads to.
struct RefusedKind {
    const char* here;
    const char* leadsTo;
};

RefusedKind refusedKind(int refusal) {
    switch (refusal) {
        case kTargetIsFolder:
            return {"на месте файла находится папка", "папку"};
        case kTargetIsDevice:
            return {"на месте файла находится устройство", "устройство"};
        case kTargetIsFifo:
            return {"на месте файла находится именованный канал", "именованный канал"};
        case kTargetIsSocket:
            return {"на месте файла находится сокет", "сокет"};
        case kTargetIsLinkLoop:
            return {
                "на месте файла находится ссылка, которая ведет по кругу и не приводит ни "
                "к какому файлу",
                nullptr};
        case kTargetIsOpenDatabase:
            return {"это файл открытой рабочей базы данных", "файл открытой рабочей базы данных"};
        case kTargetIsOpenJournal:
            return {"это журнал открытой рабочей базы данных",
                    "журнал открытой рабочей базы данных"};
        default:
            return {"на месте файла находится особый файл системы", "особый файл системы"};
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
        case kTargetIsSpecial:
        case kTargetIsLinkLoop:
        case kTargetIsOpenDatabase:
        case kTargetIsOpenJournal: {
            const RefusedKind kind = refusedKind(error);
            if (kind.leadsTo && file != path && QFileInfo(path).isSymLink())
                return QStringLiteral("ссылка ведет на ") + QString::fromUtf8(kind.leadsTo) +
                       QLatin1Char(' ') + file;
            return QString::fromUtf8(kind.here);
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
