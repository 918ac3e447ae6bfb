#include "platform/Settings.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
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
// How much of the file's beginning and end is read to find those lines.
constexpr qint64 kEdgeBytes = 256;

std::unique_ptr<QSettings> openStore() {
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

// Whether the store's lock may be taken: Qt's lock file waits for ever on a folder or a
// FIFO under its name (it cannot remove what it takes for a lock left behind), reads
// through a link and removes it. Looked at without opening anything.
bool lockNameFree() { return NotAFileAt(SettingsLockLocation()).isEmpty(); }

// Gives the file the store has just written its opening and closing lines: written beside
// it and renamed over it whole, under the store's own lock, so that no other copy of the
// program writes it meanwhile. Where that fails, the file stays as the store wrote it,
// whole and without the lines, as an earlier version wrote it.
void markWhole(const QString& file) {
    if (!lockNameFree()) return;
    QLockFile lock(file + QStringLiteral(".lock"));
    if (!lock.tryLock(5000)) return;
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

QString SettingsFilePath() { return openStore()->fileName(); }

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
    return QStringLiteral("Не удалось сохранить настройки программы в файл ") + file +
           QStringLiteral(". Проверьте, что папка ") + QFileInfo(file).absolutePath() +
           QStringLiteral(" и файл доступны для записи.");
}

void SetSettingsFile(const QString& path) { g_settingsFile = path; }
