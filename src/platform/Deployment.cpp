/*
 * Locates the settings file fixed at install time, reads values from it, and tells whether dpkg
 * installed the running program. DeploymentFile searches again on every call: a path given to
 * SetDeploymentFile wins; otherwise it takes the first existing file in the system folder, then
 * under the executable's prefix, and else the resource-folder file even when that file is missing.
 * DeploymentValue opens that file on each call, so an edit shows at once.
 */
#include "platform/Deployment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "platform/Folders.h"
#include "platform/SitePassword.h"

namespace {
QString g_file;
QString g_systemFolder;
QString g_packageList;

const QString kConfName = QStringLiteral("tessora.conf");
}  // namespace

QString DeploymentFile() {
    if (!g_file.isEmpty()) return g_file;
    const QString system =
        g_systemFolder.isEmpty() ? QStringLiteral("/etc/tessora") : g_systemFolder;
    // For /opt/t/bin/tessora this gives /opt/t/etc/tessora.
    const QString prefix = QDir::cleanPath(QFileInfo(ExecutablePath()).absolutePath() +
                                           QStringLiteral("/../etc/tessora"));
    const QString beside = JoinPath(InstalledResourceFolder(), kConfName);
    for (const QString& file : {JoinPath(system, kConfName), JoinPath(prefix, kConfName)})
        if (QFileInfo(file).isFile()) return file;
    // Returned even when absent; DeploymentValue then gives each key its fallback.
    return beside;
}

void SetDeploymentFile(const QString& path) { g_file = path; }

void SetSystemConfigFolder(const QString& path) { g_systemFolder = path; }

bool InstalledByPackage() {
    QFile list(g_packageList.isEmpty() ? QStringLiteral("/var/lib/dpkg/info/tessora.list")
                                       : g_packageList);
    // A few hundred short lines; anything far larger is not dpkg's list of this package.
    if (list.size() > 1024 * 1024 || !list.open(QIODevice::ReadOnly)) return false;
    const QFileInfo program(ExecutablePath());
    const QString real = program.canonicalFilePath();
    // A program path that no longer resolves counts as not packaged.
    if (real.isEmpty()) return false;
    while (!list.atEnd()) {
        const QString line = QString::fromUtf8(list.readLine()).trimmed();
        // dpkg names the file as the package has it (/usr/bin/tessora); the running path
        // may go through a link (/bin on a merged /usr).
        if (QFileInfo(line).fileName() == program.fileName() &&
            QFileInfo(line).canonicalFilePath() == real)
            return true;
    }
    return false;
}

void SetPackageFileList(const QString& path) { g_packageList = path; }

QString DeploymentValue(const QString& key, const QString& fallback) {
    const QString file = DeploymentFile();
    if (!QFileInfo::exists(file)) return fallback;
    const QSettings conf(file, QSettings::IniFormat);
    // A key set to blanks counts as missing and takes the fallback.
    const QString value = conf.value(key).toString().trimmed();
    return value.isEmpty() ? fallback : value;
}

QString ManualSiteAddress() {
    return DeploymentValue(QStringLiteral("ManualSiteAddress"),
                           MakerSiteAddress() + QStringLiteral("/docs/tess/"));
}

QString UpdaterPath() {
    const QString configured = DeploymentValue(QStringLiteral("Updater"));
    // A relative path is tidied but stays relative.
    if (!configured.isEmpty()) return QDir::cleanPath(configured);
    return JoinPath(QCoreApplication::applicationDirPath(), QStringLiteral("tessora-update"));
}
