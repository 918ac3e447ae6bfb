#include "platform/Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString g_programFolder;
QString g_installedResourceFolder;
QString g_executable;

QString executableFolder() { return QFileInfo(ExecutablePath()).absolutePath(); }

}  // namespace

QString ProgramFolder() {
    QString folder = g_programFolder;
    if (folder.isEmpty()) folder = qEnvironmentVariable("TESSORA_HOME");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    folder = QDir::cleanPath(folder);
    MakePrivateFolder(folder);
    return folder;
}

QString InstalledResourceFolder() {
    if (!g_installedResourceFolder.isEmpty()) return g_installedResourceFolder;
    // Installed: <prefix>/bin/tessora and <prefix>/share/tessora. In a build tree the
    // build places the resources beside the program, in share/tessora.
    const QString exeDir = executableFolder();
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

bool MakePrivateFolder(const QString& path) {
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir()) return true;
    // The levels that are missing, made from the top down.
    QStringList missing;
    for (QString level = clean; !level.isEmpty() && !QFileInfo::exists(level);) {
        missing.prepend(level);
        const QString parent = QFileInfo(level).absolutePath();
        if (parent == level) break;
        level = parent;
    }
    for (const QString& level : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(level).constData(), 0700) != 0 && !QFileInfo(level).isDir())
            return false;
    }
    return QFileInfo(clean).isDir();
}

bool CreatePrivateFile(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void MakeNewFilesPrivate() { ::umask(077); }

void SetProgramFolder(const QString& path) { g_programFolder = path; }

void SetInstalledResourceFolder(const QString& path) { g_installedResourceFolder = path; }

QString PrivateProgramPath(const QString& name) {
    const QString exeDir = executableFolder();
    const QString installed = QDir::cleanPath(exeDir + QStringLiteral("/../lib/tessora/") + name);
    if (QFileInfo(installed).isFile()) return installed;
    return JoinPath(exeDir, name);
}

QString ExecutablePath() {
    return g_executable.isEmpty() ? QCoreApplication::applicationFilePath() : g_executable;
}

void SetExecutablePath(const QString& path) { g_executable = path; }
