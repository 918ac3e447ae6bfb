#include "platform/Settings.h"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace {

QString g_settingsFile;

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

// Writes the changes made by change() to the file at once (a crash later in the run
// must not lose them) and checks that they arrived. When they did not, the values
// are put back, so that the run goes on with what the file holds.
bool writeChecked(const QString& section, const QStringList& keys,
                  const std::function<void(QSettings&)>& change) {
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

QString SettingsFileLocation() {
    // Where the store of the organization and program "tessora" lives on this system.
    if (g_settingsFile.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/tessora/tessora.conf");
    return g_settingsFile;
}

SettingsFileState LookAtSettingsFile() {
    auto store = openStore();
    const QFileInfo file(store->fileName());
    if (!file.exists() && !file.isSymLink()) return SettingsFileState::Missing;
    if (store->status() != QSettings::NoError ||
        !store->childGroups().contains(QStringLiteral("User")))
        return SettingsFileState::Unreadable;
    return SettingsFileState::Sound;
}

QString DamagedSettingsFileName() {
    return SettingsFilePath() + QStringLiteral(".damaged-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
}

int SetSettingsFileAside(const QString& aside) {
    const QByteArray to = QFile::encodeName(aside);
    // The name is the program's own and holds the time: nobody else makes it meanwhile.
    struct stat there;
    if (::lstat(to.constData(), &there) == 0) return EEXIST;
    if (::rename(QFile::encodeName(SettingsFilePath()).constData(), to.constData()) != 0)
        return errno;
    return 0;
}

QString SettingsWriteFailureText() {
    const QString file = SettingsFilePath();
    return QStringLiteral("Не удалось сохранить настройки программы в файл ") + file +
           QStringLiteral(". Проверьте, что папка ") + QFileInfo(file).absolutePath() +
           QStringLiteral(" и файл доступны для записи.");
}

void SetSettingsFile(const QString& path) { g_settingsFile = path; }
