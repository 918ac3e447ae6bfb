#include "platform/Settings.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Folders.h"

namespace {

QString g_settingsFile;

// The lines that open and close every settings file this program writes: a file that
// opens with the first but does not end with the second was cut short after it was
// written (a full disk, a crash of the file system). They are comments, which the store
// reads past; a file of an earlier version has neither and is judged without them.
const QByteArray kOpeningLine = QByteArrayLiteral("; Тессора: настройки программы");
const QByteArray kClosingLine = QByteArrayLiteral("; Тессора: конец настроек");
// A file the program writes holds window places, filters and a few paths: far less.
constexpr qint64 kLongestMarkedFile = 4 * 1024 * 1024;
// How long a write waits for another copy of the program that writes the store.
constexpr int kLockWaitMs = 5000;
// How much of the file's beginning is read to find the opening line, and of a line to
// tell the closing one.
constexpr qint64 kEdgeBytes = 256;

// What stands under the name of the settings file or its folder, when it is neither
// nothing nor what the program keeps there, as the reason of a message; else empty.
QString placeRefusal() {
    for (const ProgramPlace place : {ProgramPlace::SettingsFolder, ProgramPlace::SettingsFile}) {
        // A file where the folder should be: nothing is opened under it, and the write
        // fails with the usual words.
        struct stat at;
        if (place == ProgramPlace::SettingsFolder &&
            ::lstat(QFile::encodeName(ProgramPlacePath(place)).constData(), &at) == 0 &&
            S_ISREG(at.st_mode))
            continue;
        if (const QString thing = ProgramPlaceProblem(place); !thing.isEmpty())
            return (place == ProgramPlace::SettingsFile
                        ? QStringLiteral("на месте файла настроек ")
                        : QStringLiteral("на месте папки настроек ")) +
                   ProgramPlacePath(place) + QStringLiteral(" находится ") + thing;
    }
    return QString();
}

std::unique_ptr<QSettings> openStore() {
    // Whatever took the file's name during the run (a FIFO, a folder) is never read nor
    // waited on: the store is then a name under it that nothing can have, and empty.
    if (!placeRefusal().isEmpty())
        return std::make_unique<QSettings>(SettingsFileLocation() + QStringLiteral("/-"),
                                           QSettings::IniFormat);
    if (!g_settingsFile.isEmpty())
        return std::make_unique<QSettings>(g_settingsFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("tessora"), QStringLiteral("tessora"));
}

// The store holds the site password and other private values: only its owner reads it.
void keepPrivate(const QString& file, bool folderIsNew) {
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    if (QFile::permissions(file) != owner) QFile::setPermissions(file, owner);
    if (folderIsNew) QFile::setPermissions(QFileInfo(file).absolutePath(), owner | QFile::ExeOwner);
}

// Why the last write of the store was refused before it began, as a message says it.
QString g_refusal;

// How long a lock file found empty is given to get its writer's number: its maker writes
// it right after he made it; one still empty after that was left by a run killed between.
constexpr int kEmptyLockLooks = 50;
constexpr int kEmptyLockLookMs = 20;

// Whether the lock file's text (Qt's: the writer's process number, program and computer)
// names no writer that may still hold it: a process of this computer that no longer
// runs, or nothing readable at all.
bool leftBehind(const QByteArray& text) {
    const QList<QByteArray> lines = text.split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0) return true;
    if (lines.size() > 2 && !lines.at(2).isEmpty() &&
        QString::fromUtf8(lines.at(2)) != QSysInfo::machineHostName())
        return false;  // a writer on another computer: only he knows
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Why the store's lock cannot be taken, as the reason of a message; empty where it can.
// Qt's lock file waits for ever on a folder or a FIFO under its name and on a lock file
// it may not open, waits half a minute on an empty one, reads through a link and removes
// it: all of that is looked at first, without waiting, and left as it is; a lock a killed
// run left behind is removed.
QString lockRefusal() {
    const QString lock = SettingsLockLocation();
    if (const QString thing = NotAFileAt(lock); !thing.isEmpty())
        return QStringLiteral("на месте служебного файла настроек ") + lock +
               QStringLiteral(" находится ") + thing;
    const QByteArray name = QFile::encodeName(lock);
    for (int look = 0;; ++look) {
        const int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EACCES || errno == EPERM)
                return QStringLiteral("нет прав на чтение и запись служебного файла настроек ") +
                       lock + QStringLiteral(", оставленного другим пользователем или программой");
            return QString();  // none (the write makes it), or what the write itself meets
        }
        struct stat info;
        char head[256];
        const bool file = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        const ssize_t read = file ? ::pread(fd, head, sizeof head, 0) : -1;
        ::close(fd);
        if (!file) return NotAFileAt(lock).isEmpty() ? QString() : lockRefusal();
        const QByteArray text(head, read > 0 ? int(read) : 0);
        if (text.isEmpty() && look < kEmptyLockLooks) {
            QThread::msleep(kEmptyLockLookMs);
            continue;
        }
        if (leftBehind(text)) ::unlink(name.constData());
        return QString();
    }
}

// Whether the store's lock may be taken; where not, the reason is kept for the message.
bool lockNameFree() {
    g_refusal = placeRefusal();
    if (g_refusal.isEmpty()) g_refusal = lockRefusal();
    return g_refusal.isEmpty();
}

// Gives the file the store has just written its opening and closing lines: written beside
// it and renamed over it whole, under the store's own lock, so that no other copy of the
// program writes it meanwhile. Where that fails, the file stays as the store wrote it,
// whole and without the lines, as an earlier version wrote it.
void markWhole(const QString& file) {
    if (!lockNameFree()) return;
    QLockFile lock(file + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) return;
    QFile written(file);
    if (written.size() > kLongestMarkedFile || !written.open(QIODevice::ReadOnly)) return;
    QByteArray text = written.readAll();
    written.close();
    if (!text.isEmpty() && !text.endsWith('\n')) text += '\n';
    QSaveFile marked(file);
    if (!marked.open(QIODevice::WriteOnly)) return;
    marked.write(kOpeningLine + '\n' + text + kClosingLine + '\n');
    marked.commit();
}

// Writes the changes made by change() to the file at once (a crash later in the run
// must not lose them) and checks that they arrived. When they did not, the values
// are put back, so that the run goes on with what the file holds. Where the store's lock
// cannot be taken without waiting nothing is changed at all: the store would write
// whatever it holds changed when it goes.
bool writeChecked(const QString& section, const QStringList& keys,
                  const std::function<void(QSettings&)>& change) {
    if (!lockNameFree()) return false;
    // A file its owner made read-only stays as it is, also for a user whom the system
    // would let write it.
    {
        struct stat at;
        const QString path = SettingsFileLocation();
        if (::stat(QFile::encodeName(path).constData(), &at) == 0 && S_ISREG(at.st_mode) &&
            !(at.st_mode & S_IWUSR)) {
            g_refusal = QStringLiteral("файл доступен только для чтения");
            return false;
        }
    }
    auto store = openStore();
    const QString file = store->fileName();
    const bool folderIsNew = !QFileInfo::exists(QFileInfo(file).absolutePath());
    store->beginGroup(section);
    QList<std::optional<QVariant>> before;
    for (const QString& key : keys)
        before << (store->contains(key) ? std::optional<QVariant>(store->value(key))
                                        : std::nullopt);
    change(*store);
    store->endGroup();
    store->sync();
    if (store->status() == QSettings::NoError) {
        markWhole(file);
        keepPrivate(file, folderIsNew);
        return true;
    }
    store->beginGroup(section);
    for (int i = 0; i < keys.size(); ++i) {
        if (before.at(i))
            store->setValue(keys.at(i), *before.at(i));
        else
            store->remove(keys.at(i));
    }
    store->endGroup();
    return false;
}

}  // namespace

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue) {
    auto store = openStore();
    store->beginGroup(section);
    if (!store->contains(key)) return defaultValue;
    return store->value(key).toString();
}

bool SaveSetting(const QString& section, const QString& key, const QString& value) {
    return SaveSettings(section, {{key, value}});
}

bool SaveSettings(const QString& section, const QList<QPair<QString, QString>>& values) {
    // The same values again (a Print with the choice of the last one): the file already
    // holds them, and is not written and flushed to the disk once more.
    {
        auto store = openStore();
        store->beginGroup(section);
        bool same = true;
        for (const auto& kv : values)
            same = same && store->contains(kv.first) && store->value(kv.first) == kv.second;
        if (same) return true;
    }
    QStringList keys;
    for (const auto& kv : values) keys << kv.first;
    return writeChecked(section, keys, [&values](QSettings& store) {
        for (const auto& kv : values) store.setValue(kv.first, kv.second);
    });
}

bool DeleteSetting(const QString& section, const QString& key) {
    if (section.isEmpty()) return false;  // never the whole store
    QStringList keys;
    if (key.isEmpty()) {
        auto store = openStore();
        store->beginGroup(section);
        keys = store->allKeys();
    } else {
        keys << key;
    }
    // Inside a group, remove("") takes the whole section.
    return writeChecked(section, keys, [&key](QSettings& store) { store.remove(key); });
}

QString SettingsFilePath() {
    if (!placeRefusal().isEmpty()) return QFileInfo(SettingsFileLocation()).absoluteFilePath();
    return openStore()->fileName();
}

namespace {

// The line of text that begins at `from` (up to the line's end or the text's), without
// the blanks and line ends around it.
QByteArray lineAt(const QByteArray& text, qsizetype from) {
    const qsizetype end = text.indexOf('\n', from);
    return text.mid(from, end < 0 ? -1 : end - from).trimmed();
}

// Whether the file opens with the program's opening line but has lost its closing one:
// written by this program and cut after some line. What follows the closing line (a line
// the user or another program appended, blank lines, a byte-order mark and Windows line
// ends an editor may leave) changes nothing: the store reads it as it reads any line.
bool cutShort(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray head = file.read(kEdgeBytes);
    if (head.startsWith("\xEF\xBB\xBF")) head.remove(0, 3);
    if (lineAt(head, 0) != kOpeningLine) return false;
    // Read a line at a time: a file of any length is looked through once, in bounded
    // pieces.
    file.seek(0);
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(kEdgeBytes);
        if (line.trimmed() == kClosingLine) return false;
        // The rest of a line longer than that is no closing line.
        if (!line.endsWith('\n'))
            while (!file.atEnd() && !file.readLine(kEdgeBytes).endsWith('\n')) {
            }
    }
    return true;
}

}  // namespace

QString SettingsFileLocation() {
    // Where the store of the organization and program "tessora" lives on this system.
    if (g_settingsFile.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/tessora/tessora.conf");
    return g_settingsFile;
}

QString SettingsLockLocation() { return SettingsFileLocation() + QStringLiteral(".lock"); }

SettingsFileState LookAtSettingsFile() {
    auto store = openStore();
    const QFileInfo file(store->fileName());
    if (!file.exists() && !file.isSymLink()) return SettingsFileState::Missing;
    if (store->status() != QSettings::NoError ||
        !store->childGroups().contains(QStringLiteral("User")))
        return SettingsFileState::Unreadable;
    return cutShort(file.absoluteFilePath()) ? SettingsFileState::CutShort
                                             : SettingsFileState::Sound;
}

QString DamagedSettingsFileName() {
    return SettingsFilePath() + QStringLiteral(".damaged-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
}

int SetSettingsFileAside(const QString& aside) {
    const QByteArray to = QFile::encodeName(aside);
    const QByteArray from = QFile::encodeName(SettingsFilePath());
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot rename so. The name is the program's own and holds the
    // time: nobody else makes it meanwhile.
    struct stat there;
    if (::lstat(to.constData(), &there) == 0) return EEXIST;
    if (::rename(from.constData(), to.constData()) != 0) return errno;
    return 0;
}

QString SettingsWriteFailureText() {
    const QString file = SettingsFilePath();
    // Refused before the write began: what refused is named.
    if (!g_refusal.isEmpty())
        return QStringLiteral("Не удалось сохранить настройки программы в файл ") + file +
               QStringLiteral(": ") + g_refusal + QLatin1Char('.');
    return QStringLiteral("Не удалось сохранить настройки программы в файл ") + file +
           QStringLiteral(". Проверьте, что папка ") + QFileInfo(file).absolutePath() +
           QStringLiteral(" и файл доступны для записи.");
}

QString SettingsLockProblem() { return lockRefusal(); }

int RemoveLeftoverSettingsTemporaries() {
    if (!lockRefusal().isEmpty()) return 0;
    const QFileInfo settings(SettingsFileLocation());
    // Under the store's lock: every write of the store holds it while its temporary is
    // there, so what is found now is a killed run's.
    QLockFile lock(SettingsLockLocation());
    if (!lock.tryLock(kLockWaitMs)) return 0;
    int removed = 0;
    const QDir folder = settings.absoluteDir();
    const QString head = settings.fileName() + QLatin1Char('.');
    for (const QString& name : folder.entryList({head + QStringLiteral("??????")},
                                                QDir::Files | QDir::Hidden | QDir::System)) {
        const QString tail = name.mid(head.size());
        if (!std::all_of(tail.begin(), tail.end(),
                         [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; }))
            continue;
        // Only a file of this user's own, never through a link.
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat at;
        if (::lstat(path.constData(), &at) != 0 || !S_ISREG(at.st_mode) || at.st_uid != ::geteuid())
            continue;
        if (::unlink(path.constData()) == 0) ++removed;
    }
    return removed;
}

void SetSettingsFile(const QString& path) { g_settingsFile = path; }
