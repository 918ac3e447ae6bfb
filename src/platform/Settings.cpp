#include "platform/Settings.h"

#include <QSettings>
#include <memory>

namespace {

QString g_settingsFile;

std::unique_ptr<QSettings> openStore() {
    if (!g_settingsFile.isEmpty())
        return std::make_unique<QSettings>(g_settingsFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("tessora"), QStringLiteral("tessora"));
}

}  // namespace

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue) {
    auto store = openStore();
    store->beginGroup(section);
    if (!store->contains(key)) return defaultValue;
    return store->value(key).toString();
}

void SaveSetting(const QString& section, const QString& key, const QString& value) {
    auto store = openStore();
    store->beginGroup(section);
    store->setValue(key, value);
    store->endGroup();
    // Written at once: a crash later in the run must not lose the setting.
    store->sync();
}

void DeleteSetting(const QString& section, const QString& key) {
    if (section.isEmpty()) return;  // never the whole store
    auto store = openStore();
    store->beginGroup(section);
    // Inside a group, remove("") takes the whole section.
    store->remove(key);
    store->endGroup();
    store->sync();
}

void SetSettingsFile(const QString& path) { g_settingsFile = path; }
