#include "platform/Deployment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "platform/Folders.h"
#include "platform/SitePassword.h"

namespace {
QString g_file;
}

QString DeploymentFile() {
    if (!g_file.isEmpty()) return g_file;
    return JoinPath(InstalledResourceFolder(), QStringLiteral("tessora.conf"));
}

void SetDeploymentFile(const QString& path) { g_file = path; }

QString DeploymentValue(const QString& key, const QString& fallback) {
    const QString file = DeploymentFile();
    if (!QFileInfo::exists(file)) return fallback;
    const QSettings conf(file, QSettings::IniFormat);
    const QString value = conf.value(key).toString().trimmed();
    return value.isEmpty() ? fallback : value;
}

QString ManualSiteAddress() {
    return DeploymentValue(QStringLiteral("ManualSiteAddress"),
                           MakerSiteAddress() + QStringLiteral("/docs/tess/"));
}

QString UpdaterPath() {
    const QString configured = DeploymentValue(QStringLiteral("Updater"));
    if (!configured.isEmpty()) return QDir::cleanPath(configured);
    return JoinPath(QCoreApplication::applicationDirPath(), QStringLiteral("tessora-update"));
}
