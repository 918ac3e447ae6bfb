#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString g_programFolder;
QString g_installedResourceFolder;

}  // namespace

QString ProgramFolder() {
    QString folder = g_programFolder;
    if (folder.isEmpty()) folder = qEnvironmentVariable("TESSORA_HOME");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    folder = QDir::cleanPath(folder);
    QDir().mkpath(folder);
    return folder;
}

QString InstalledResourceFolder() {
    if (!g_installedResourceFolder.isEmpty()) return g_installedResourceFolder;
    // Installed: <prefix>/bin/tessora and <prefix>/share/tessora. In a build tree the
    // build places the resources beside the program, in share/tessora.
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString installed = QDir::cleanPath(exeDir + QStringLiteral("/../share/tessora"));
    const QString built = QDir::cleanPath(exeDir + QStringLiteral("/share/tessora"));
    return QFileInfo::exists(built) && !QFileInfo::exists(installed) ? built : installed;
}

QString ResourcePath(const QString& relativePath) {
    const QString own = JoinPath(ProgramFolder(), relativePath);
    if (QFileInfo::exists(own)) return own;
    const QString installed = JoinPath(InstalledResourceFolder(), relativePath);
    if (QFileInfo::exists(installed)) return installed;
    return own;
}

QString JoinPath(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

void SetProgramFolder(const QString& path) { g_programFolder = path; }

void SetInstalledResourceFolder(const QString& path) { g_installedResourceFolder = path; }
