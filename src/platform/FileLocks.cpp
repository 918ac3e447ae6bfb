#include "platform/FileLocks.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QThread>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include "platform/BusyWait.h"
#include "platform/DatabaseProbe.h"
#include "platform/FileWrite.h"
#include "platform/Folders.h"

namespace {

// The lock files this process holds, each by the descriptor that locked it, and how many
// FolderLocks of the process hold it.
struct HeldLock {
    int fd = -1;
    int holders = 0;
};
std::mutex g_heldMutex;
QHash<QString, HeldLock> g_held;

}  // namespace

FolderLock::FolderLock(const QString& folder, const QString& name)
    : path_(JoinPath(folder, name)) {}

FolderLock::~FolderLock() { release(); }

// Opens the lock file, made when there is none: only a file (or a link to one), never
// anything else under its name, which is left as it is; a link to no file makes none.
bool FolderLock::open() {
    const QString folder = QFileInfo(path_).absolutePath();
    const QByteArray name = QFile::encodeName(path_);
    const auto refuse = [this](int error) {
        refused_ = error == EACCES || error == EPERM || error == EROFS || error == ENOENT;
        refusal_ = error;
        return false;
    };
    // A folder that cannot be made says why (a read-only disk, a folder of another user).
    if (!MakePrivateFolder(folder)) {
        const QByteArray at = QFile::encodeName(folder);
        return refuse(::mkdir(at.constData(), 0700) == 0 || errno == EEXIST ? ENOENT : errno);
    }
    for (int tries = 0; tries < 2; ++tries) {
        blockedBy_ = UnexpectedThingAt(path_, false);
        if (!blockedBy_.isEmpty()) return false;
        // Never waits: no FIFO is waited on, whatever took the name meanwhile.
        fd_ = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0 && errno == ENOENT) {
            struct stat at;
            if (::lstat(name.constData(), &at) == 0) continue;  // a link, now to nothing
            // A new lock file needs a folder this user may write.
            if (QFileInfo(folder).isDir() && !MayWrite(folder)) {
                const int error =
                    ::access(QFile::encodeName(folder).constData(), W_OK) == 0 ? EACCES : errno;
                return refuse(error);
            }
            fd_ =
                ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ < 0 && errno == EEXIST) continue;  // made meanwhile by another copy
        }
        if (fd_ < 0) {
            const int error = errno;
            // A lock file there that this user may not open (left by a run of another
            // account): the lock file refuses, not its folder.
            struct stat at;
            fileRefused_ = (error == EACCES || error == EPERM) &&
                           ::lstat(name.constData(), &at) == 0 && S_ISREG(at.st_mode) &&
                           ::access(name.constData(), R_OK | W_OK) != 0;
            return refuse(error);
        }
        struct stat info;
        if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) return true;
        ::close(fd_);
        fd_ = -1;
    }
    blockedBy_ = UnexpectedThingAt(path_, false);
    if (blockedBy_.isEmpty()) blockedBy_ = QStringLiteral("особый файл системы");
    return false;
}

QString FolderLock::blockedText() const {
    if (blockedBy_.isEmpty()) return QString();
    return QStringLiteral("на месте служебного файла программы ") + path_ +
           QStringLiteral(" находится ") + blockedBy_;
}

QString FolderLock::fileRefusedText() const {
    if (!fileRefused_) return QString();
    return QStringLiteral("нет прав на чтение и запись служебного файла программы ") + path_ +
           QStringLiteral(", оставленного другим пользователем или программой");
}

bool FolderLock::acquire(int timeoutMs) {
    if (held_) return true;
    refused_ = false;
    fileRefused_ = false;
    refusal_ = 0;
    blockedBy_.clear();
    {
        const std::lock_guard<std::mutex> guard(g_heldMutex);
        const auto it = g_held.find(path_);
        if (it != g_held.end()) {
            ++it->holders;
            held_ = true;
            return true;
        }
    }
    if (fd_ < 0 && !open()) return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            const std::lock_guard<std::mutex> guard(g_heldMutex);
            g_held.insert(path_, {fd_, 1});
            fd_ = -1;
            held_ = true;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (clock.elapsed() >= timeoutMs) return false;
        QThread::msleep(20);
    }
}

void FolderLock::release() {
    if (held_) {
        const std::lock_guard<std::mutex> guard(g_heldMutex);
        const auto it = g_held.find(path_);
        // The lock file stays: removing it would let a waiting copy lock a file that is
        // no longer the one the next copy opens.
        if (it != g_held.end() && --it->holders == 0) {
            ::flock(it->fd, LOCK_UN);
            ::close(it->fd);
            g_held.erase(it);
        }
        held_ = false;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

QString StartLockName() { return ProgramPlaceName(ProgramPlace::StartLock); }

DatabaseFileHold::DatabaseFileHold(QString path) : path_(std::move(path)) {}

DatabaseFileHold::~DatabaseFileHold() {
    if (fd_ >= 0) ::close(fd_);
}

bool DatabaseFileHold::acquire() {
    if (fd_ >= 0) return true;
    busy_ = false;
    const QByteArray file = QFile::encodeName(path_);
    // The bytes the engine locks: the pending and reserved bytes and the readers' range
    // after them, at 1 GB into the file. Locks of an open file description: they meet
    // the engine's own in this process too, and no other descriptor's close drops them.
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0x40000000;
    range.l_len = 512;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(file.constData(), O_RDWR | flags);
    // A file this user may not write cannot be held, only looked at.
    const bool lookOnly = fd < 0 && errno == EACCES;
    if (lookOnly) fd = ::open(file.constData(), O_RDONLY | flags);
    if (fd < 0) return false;
    // Only a file is held, nothing else of that name (a device, a pipe).
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    if (lookOnly) {
        const bool looked = ::fcntl(fd, F_OFD_GETLK, &range) == 0;
        ::close(fd);
        busy_ = looked && range.l_type != F_UNLCK;
        return looked && !busy_;
    }
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        busy_ = errno == EAGAIN || errno == EACCES;
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

QStringList EngineFilesBeside(const QString& file) {
    return {file + QStringLiteral("-journal"), file + QStringLiteral("-wal"),
            file + QStringLiteral("-shm")};
}

QString EngineNameTakenText(const QString& name, const QString& thing) {
    return QStringLiteral("на месте журнала базы данных ") + name + QStringLiteral(" находится ") +
           thing;
}

QString EngineNameTaken(const QString& file, QString* thing) {
    for (const QString& name : EngineFilesBeside(file)) {
        const QString there = NotAFileAt(name);
        if (there.isEmpty()) continue;
        if (thing) *thing = there;
        return name;
    }
    return QString();
}

bool HoldsWriteToPlayBack(const QString& path, bool writeAheadLog) {
    // Looked at without waiting: whatever took the name meanwhile, only a file is read.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    char first = 0;
    const bool holds =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        (writeAheadLog ? info.st_size > 0 : ::pread(fd, &first, 1, 0) == 1 && first != 0);
    ::close(fd);
    return holds;
}

DatabaseNameClearing::DatabaseNameClearing(QString file, bool replacing)
    : file_(std::move(file)), replacing_(replacing), hold_(file_) {}

NameClearing DatabaseNameClearing::clear() {
    struct stat at;
    const bool earlier = ::lstat(QFile::encodeName(file_).constData(), &at) == 0;
    // The rename refuses anything but a file; a file that took a free name meanwhile is
    // someone else's.
    if (earlier && (!S_ISREG(at.st_mode) || !replacing_)) return NameClearing::Clear;
    blocker_ = EngineNameTaken(file_, &blockerThing_);
    if (!blocker_.isEmpty()) return NameClearing::NotAFile;
    const QStringList beside = EngineFilesBeside(file_);
    bool anything = false;
    for (const QString& name : beside) {
        struct stat info;
        anything = anything || ::lstat(QFile::encodeName(name).constData(), &info) == 0;
    }
    const auto toPlayBack = [&beside] {
        return HoldsWriteToPlayBack(beside.at(0), false) ||
               HoldsWriteToPlayBack(beside.at(1), true);
    };
    if (earlier) {
        if (anything && toPlayBack()) {
            const DbFileState played = PlayBackUnfinishedWrite(file_);
            if (played == DbFileState::InUse) return NameClearing::InUse;
            if (played != DbFileState::Sound) return NameClearing::NotPlayedBack;
        }
        if (!hold_.acquire()) return hold_.busy() ? NameClearing::InUse : NameClearing::NoAccess;
        // Held: no connection writes the file now, and whatever is still to be played back
        // the engine could not play.
        if (anything && toPlayBack()) return NameClearing::NotPlayedBack;
    }
    for (const QString& name : beside) {
        if (::unlink(QFile::encodeName(name).constData()) != 0 && errno != ENOENT) {
            blocker_ = name;
            blockerError_ = errno;
            return NameClearing::NotRemoved;
        }
    }
    return NameClearing::Clear;
}

QString DatabaseNameClearing::reasonText(NameClearing state, const QString& target) const {
    switch (state) {
        case NameClearing::Clear:
            return QString();
        case NameClearing::InUse:
            return QStringLiteral("файл ") + target +
                   QStringLiteral(" открыт другой копией программы или другой программой");
        case NameClearing::NoAccess:
            return QStringLiteral("нет доступа к файлу ") + target;
        case NameClearing::NotPlayedBack:
            return QStringLiteral("рядом с файлом ") + target +
                   QStringLiteral(
                       " остался журнал незавершенной записи, который программа не может "
                       "применить");
        case NameClearing::NotAFile:
            return EngineNameTakenText(blocker_, blockerThing_);
        case NameClearing::NotRemoved:
            return QStringLiteral("не удалось удалить журнал базы данных ") + blocker_ +
                   QStringLiteral(": ") + FileWriteErrorText(blockerError_, blocker_);
    }
    return QString();
}

namespace {

// A noted file: its writer, its path and which folder it was written in (the device and
// number of the folder then; 0 when they could not be read), so that a removable disk
// plugged out, or another one in its place, is never taken for the file's being gone.
struct Entry {
    qint64 pid = 0;
    QString path;
    quint64 folderDevice = 0;
    quint64 folderNumber = 0;
};

// Line of the list: "<pid> @<device>:<number> <path>" ("<pid> <path>" from older runs).
QByteArray lineOf(const Entry& e) {
    QByteArray line = QByteArray::number(e.pid) + ' ';
    if (e.folderDevice != 0 || e.folderNumber != 0)
        line += '@' + QByteArray::number(e.folderDevice) + ':' +
                QByteArray::number(e.folderNumber) + ' ';
    return line + e.path.toUtf8() + '\n';
}

std::optional<Entry> entryOf(const QByteArray& line) {
    const int space = int(line.indexOf(' '));
    if (space <= 0) return std::nullopt;
    bool ok = false;
    Entry e;
    e.pid = line.left(space).toLongLong(&ok);
    if (!ok) return std::nullopt;
    QByteArray rest = line.mid(space + 1);
    // A path is absolute: a word beginning with "@" is the folder's identity.
    if (rest.startsWith('@')) {
        const int end = int(rest.indexOf(' '));
        if (end < 0) return std::nullopt;
        const QList<QByteArray> parts = rest.mid(1, end - 1).split(':');
        if (parts.size() != 2) return std::nullopt;
        e.folderDevice = parts.at(0).toULongLong();
        e.folderNumber = parts.at(1).toULongLong();
        rest = rest.mid(end + 1);
    }
    e.path = QString::fromUtf8(rest);
    return e;
}

// The device and number of the folder at path, or nothing when it cannot be looked at.
std::optional<std::pair<quint64, quint64>> folderIdentity(const QString& folder) {
    struct stat info;
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return std::make_pair(quint64(info.st_dev), quint64(info.st_ino));
}

// Whether nothing has the name path (a link to nothing counts as something).
bool nameFree(const QString& path) {
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT;
}

// Whether the noted file and its journal are gone: nothing of their names in the very
// folder they were written in. A folder that is not there, or another one under its
// name (a removable disk not plugged in, an empty mount point), says nothing of them.
bool goneFor(const Entry& e) {
    const auto folder = folderIdentity(QFileInfo(e.path).absolutePath());
    if (!folder) return false;
    if ((e.folderDevice != 0 || e.folderNumber != 0) &&
        *folder != std::make_pair(e.folderDevice, e.folderNumber))
        return false;
    if (!nameFree(e.path)) return false;
    // What the engine left beside it is removed with it; anything else standing under
    // those names is not its own.
    for (const QString& name : EngineFilesBeside(e.path)) {
        struct stat info;
        if (::lstat(QFile::encodeName(name).constData(), &info) == 0 && S_ISREG(info.st_mode))
            return false;
    }
    return true;
}

// Removes what the engine kept beside a temporary database file at path (its journal,
// its write-ahead log and that log's index): files alone, anything else under those
// names left as it is. Returns how many were removed.
int removeEngineFilesOf(const QString& path) {
    int removed = 0;
    for (const QString& name : EngineFilesBeside(path)) {
        const QByteArray file = QFile::encodeName(name);
        struct stat info;
        if (::lstat(file.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::unlink(file.constData()) == 0)
            ++removed;
    }
    return removed;
}

// The list, read and rewritten under a lock of its own.
class TemporaryList {
public:
    // Anything but a file under the list's name (or its lock's) is left as it is: the
    // list is then neither read nor written, and nothing is noted.
    TemporaryList() : lock_(ProgramFolder(), ProgramPlaceName(ProgramPlace::TemporaryListLock)) {
        lock_.acquire(5000);
        // A list or lock file this user may not open (another account's) is left as it
        // is too.
        usable_ = ProgramPlaceProblem(ProgramPlace::TemporaryList).isEmpty() &&
                  lock_.blockedBy().isEmpty() && !lock_.fileRefused();
        if (!usable_) return;
        const int fd =
            ::open(QFile::encodeName(listPath()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            usable_ = errno == ENOENT;
            return;
        }
        QFile file;
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            for (const QByteArray& line : file.readAll().split('\n'))
                if (const std::optional<Entry> e = entryOf(line)) entries.append(*e);
        } else if (!file.isOpen()) {
            ::close(fd);
            usable_ = false;
        }
    }
    void save() const {
        if (!usable_) return;
        QFile file(listPath());
        if (entries.isEmpty()) {
            // Nothing noted: nothing of this bookkeeping stays in the user's folder (but a
            // link the user put there). A copy waiting on the old lock then locks a file no
            // longer there, which costs at worst a leftover the next start does not see.
            removeOwnFile(listPath());
            removeOwnFile(lock_.path());
            return;
        }
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        for (const Entry& e : entries) file.write(lineOf(e));
    }
    static QString listPath() { return ProgramPlacePath(ProgramPlace::TemporaryList); }

    QList<Entry> entries;

private:
    static void removeOwnFile(const QString& path) {
        struct stat at;
        if (::lstat(QFile::encodeName(path).constData(), &at) == 0 && S_ISREG(at.st_mode))
            QFile::remove(path);
    }

    FolderLock lock_;
    bool usable_ = false;
};

QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

bool running(qint64 pid) {
    if (pid <= 0 || pid == ::getpid()) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

void NoteTemporaryFile(const QString& path) {
    TemporaryList list;
    Entry e{::getpid(), absolute(path)};
    if (const auto folder = folderIdentity(QFileInfo(e.path).absolutePath()))
        std::tie(e.folderDevice, e.folderNumber) = *folder;
    list.entries.append(e);
    list.save();
}

void ForgetTemporaryFile(const QString& path) {
    TemporaryList list;
    const QString full = absolute(path);
    for (qsizetype i = 0; i < list.entries.size(); ++i) {
        if (list.entries.at(i).pid == ::getpid() && list.entries.at(i).path == full) {
            list.entries.removeAt(i);
            break;
        }
    }
    list.save();
}

int RemoveLeftoverTemporaryFiles() {
    TemporaryList list;
    int removed = 0;
    QList<Entry> kept;
    for (const Entry& e : std::as_const(list.entries)) {
        if (running(e.pid)) {
            kept.append(e);
            continue;
        }
        if (QFile::remove(e.path)) ++removed;
        removed += removeEngineFilesOf(e.path);
        // A note goes only with its file: one on a disk not plugged in now is removed
        // when the disk is back.
        if (!goneFor(e)) kept.append(e);
    }
    list.entries = kept;
    list.save();
    return removed;
}

TemporaryFile::TemporaryFile(QString target) : target_(std::move(target)) {}

TemporaryFile::~TemporaryFile() {
    if (path_.isEmpty()) return;
    if (!kept_) {
        removeEngineFilesOf(path_);
        QFile::remove(path_);
    }
    ForgetTemporaryFile(path_);
}

bool TemporaryFile::create() {
    if (!path_.isEmpty()) return true;
    path_ = CreateTemporaryBeside(target_, NoteTemporaryFile, ForgetTemporaryFile);
    if (path_.isEmpty()) {
        error_ = errno;
        return false;
    }
    return true;
}

bool TemporaryFile::renameTo(const QString& target) {
    error_ = ReplaceFileWith(path_, target);
    kept_ = error_ == 0;
    if (kept_) removeEngineFilesOf(path_);
    return kept_;
}

bool TemporaryFile::moveToFreeName(const QString& target,
                                   const std::function<bool()>& keepNamersOut) {
    error_ = MoveFileToFreeName(path_, target, keepNamersOut);
    kept_ = error_ == 0;
    if (kept_) removeEngineFilesOf(path_);
    return kept_;
}

FileCopyFailure CopyFileInto(const QString& source, const QString& into) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return {true, 0};
    const int fd = ::open(QFile::encodeName(into).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return {false, errno};
    FileCopyFailure failure;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) failure.error = EEXIST;
    while (failure.error == 0) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty()) {
            failure.reading = !in.atEnd() || in.error() != QFileDevice::NoError;
            break;
        }
        qsizetype done = 0;
        while (done < chunk.size() && failure.error == 0) {
            const ssize_t n = ::write(fd, chunk.constData() + done, size_t(chunk.size() - done));
            if (n > 0)
                done += n;
            else if (n == 0 || errno != EINTR)
                failure.error = n == 0 ? EIO : errno;
        }
        BusyWait::stepActive();
    }
    ::close(fd);
    return failure;
}
