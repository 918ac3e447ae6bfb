/*
 * Works out where the program keeps its files: the writable data folder, the named places in and
 * beside it, installed resources and helper programs. Three overrides replace the defaults while
 * they are non-empty. Before a place is opened, thingAt checks what stands there with lstat and
 * stat, without opening it. OpenProgramPlaceFile then checks the opened descriptor again with
 * fstat, so anything that took the name in between is refused. Folders and files made here are
 * created owner-only (0700, 0600).
 */
#include "platform/Folders.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/AppInfo.h"
#include "platform/Settings.h"

namespace {

// Set by the Set functions below; an empty value means the default is used.
QString g_programFolder;
QString g_installedResourceFolder;
QString g_executable;

QString executableFolder() { return QFileInfo(ExecutablePath()).absolutePath(); }

}  // namespace

QString ProgramFolder() {
    QString folder = g_programFolder;
    // Tried in order: the override, then TESSORA_HOME, then the per-user AppDataLocation. Each
    // call works this out again and creates the folder; MakePrivateFolder's result is ignored, so
    // the returned path may not exist.
    if (folder.isEmpty()) folder = qEnvironmentVariable("TESSORA_HOME");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    folder = QDir::cleanPath(folder);
    MakePrivateFolder(folder);
    return folder;
}

QString ProgramPlaceName(ProgramPlace place) {
    switch (place) {
        case ProgramPlace::StartLock:
            return QStringLiteral(".tessora-start.lock");
        case ProgramPlace::TemporaryList:
            return QStringLiteral(".tessora-temporary");
        case ProgramPlace::TemporaryListLock:
            return QStringLiteral(".tessora-temporary.lock");
        case ProgramPlace::Icon:
            return QStringLiteral("1.gif");
        case ProgramPlace::ChangeLog:
            return QStringLiteral("logger");
        case ProgramPlace::ChangeLogBackup:
            return QStringLiteral("logger_backup");
        case ProgramPlace::Archive:
            return QStringLiteral("Архив");
        case ProgramPlace::Documents:
            return QStringLiteral("Документы");
        case ProgramPlace::Manual:
            return QStringLiteral("Руководство пользователя.pdf");
        case ProgramPlace::RemoteAccess:
            return ProductName().remove(QLatin1Char(':'));
        case ProgramPlace::SettingsFolder:
            // absolutePath drops the settings file's name, and fileName then keeps only the last
            // part of that folder's path.
            return QFileInfo(QFileInfo(SettingsFileLocation()).absolutePath()).fileName();
        case ProgramPlace::SettingsLock:
            return QFileInfo(SettingsLockLocation()).fileName();
        case ProgramPlace::SettingsFile:
            return QFileInfo(SettingsFileLocation()).fileName();
    }
    // Reached only for a value that matches no enumerator.
    return QString();
}

QString ProgramPlacePath(ProgramPlace place) {
    switch (place) {
        case ProgramPlace::SettingsFolder:
            return QFileInfo(SettingsFileLocation()).absolutePath();
        case ProgramPlace::SettingsLock:
            return QFileInfo(SettingsLockLocation()).absoluteFilePath();
        case ProgramPlace::SettingsFile:
            return QFileInfo(SettingsFileLocation()).absoluteFilePath();
        default:
            // These places sit directly in ProgramFolder, which is also created by this call.
            return JoinPath(ProgramFolder(), ProgramPlaceName(place));
    }
}

// Relies on the enumerators running from 0 with no gaps.
QList<ProgramPlace> ProgramPlaces() {
    QList<ProgramPlace> all;
    // The settings file is the last of them.
    for (int place = 0; place <= int(ProgramPlace::SettingsFile); ++place)
        all << ProgramPlace(place);
    return all;
}

bool IsFolderPlace(ProgramPlace place) {
    return place == ProgramPlace::Archive || place == ProgramPlace::Documents ||
           place == ProgramPlace::RemoteAccess || place == ProgramPlace::SettingsFolder;
}

namespace {

// A kind of file by its name, as it stands somewhere, and as a link leads to it.
struct KindName {
    const char* here;
    const char* ledTo;
};

// Only a folder gets a different word after "на" (папку); character and block devices share one
// word, and any other type falls to the last line.
KindName kindName(mode_t mode) {
    if (S_ISREG(mode)) return {"файл", "файл"};
    if (S_ISDIR(mode)) return {"папка", "папку"};
    if (S_ISFIFO(mode)) return {"именованный канал", "именованный канал"};
    if (S_ISSOCK(mode)) return {"сокет", "сокет"};
    if (S_ISCHR(mode) || S_ISBLK(mode)) return {"устройство", "устройство"};
    return {"особый файл системы", "особый файл системы"};
}

}  // namespace

namespace {

// What stands at path, unless it is nothing or (link false: not through a link) what is
// wanted there; the empty text for those.
QString thingAt(const QString& path, bool folder, bool throughLink) {
    const QByteArray name = QFile::encodeName(path);
    struct stat at;
    // Nothing there (or no way to look, which the use of the name then meets).
    if (::lstat(name.constData(), &at) != 0) return QString();
    const bool link = S_ISLNK(at.st_mode);
    struct stat led = at;
    // stat follows the link. ELOOP is reported as a loop, and every other failure as a link
    // leading nowhere.
    if (link && ::stat(name.constData(), &led) != 0)
        return errno == ELOOP ? QStringLiteral("ссылка, которая ведет по кругу")
                              : QStringLiteral("ссылка, которая никуда не ведет");
    // Example: a link to a regular file with folder false gives empty text through
    // UnexpectedThingAt (throughLink true) but "ссылка на файл" through NotAFileAt.
    if ((throughLink || !link) && (folder ? S_ISDIR(led.st_mode) : S_ISREG(led.st_mode)))
        return QString();
    const KindName kind = kindName(led.st_mode);
    return link ? QStringLiteral("ссылка на ") + QString::fromUtf8(kind.ledTo)
                : QString::fromUtf8(kind.here);
}

}  // namespace

QString UnexpectedThingAt(const QString& path, bool folder) { return thingAt(path, folder, true); }

QString NotAFileAt(const QString& path) { return thingAt(path, false, false); }

bool IsOwnFilePlace(ProgramPlace place) {
    return !IsFolderPlace(place) && place != ProgramPlace::Manual &&
           place != ProgramPlace::SettingsFile;
}

QString ProgramPlaceProblem(ProgramPlace place) {
    // A file the program writes itself gets the strict check, where even a link to a file counts
    // as a problem.
    if (IsOwnFilePlace(place)) return NotAFileAt(ProgramPlacePath(place));
    return UnexpectedThingAt(ProgramPlacePath(place), IsFolderPlace(place));
}

int OpenProgramPlaceFile(ProgramPlace place, int flags, QString* thing) {
    const QString path = ProgramPlacePath(place);
    const QString there = ProgramPlaceProblem(place);
    if (!there.isEmpty()) {
        if (thing) *thing = there;
        // EEXIST marks "something unusable stands there"; thing is filled only when the caller
        // passed one.
        errno = EEXIST;
        return -1;
    }
    // Whatever took the name after the look: never waited on, never followed out of the
    // folder where the program keeps its own files, only a file used.
    const int own = IsOwnFilePlace(place) ? O_NOFOLLOW : 0;
    const int fd =
        ::open(QFile::encodeName(path).constData(), flags | own | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat info;
    // fstat checks what was actually opened, not the name, so a swap after the earlier look is
    // still caught; the problem is then described again from the name.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (thing) *thing = ProgramPlaceProblem(place);
        errno = EEXIST;
        return -1;
    }
    // Back to the usual blocking reads and writes of a file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

QString InstalledResourceFolder() {
    if (!g_installedResourceFolder.isEmpty()) return g_installedResourceFolder;
    // Installed: <prefix>/bin/tessora and <prefix>/share/tessora. In a build tree the
    // build places the resources beside the program, in share/tessora.
    const QString exeDir = executableFolder();
    const QString installed = QDir::cleanPath(exeDir + QStringLiteral("/../share/tessora"));
    const QString built = QDir::cleanPath(exeDir + QStringLiteral("/share/tessora"));
    // The build-tree folder is chosen only when it exists and the installed one does not. Example:
    // with the program in /opt/t/bin, installed is /opt/t/share/tessora.
    return QFileInfo::exists(built) && !QFileInfo::exists(installed) ? built : installed;
}

QString ResourcePath(const QString& relativePath) {
    // Only a file, or a link to one: anything else under the name (a FIFO, a folder, a
    // link to nothing) is passed by, never opened.
    const QString own = JoinPath(ProgramFolder(), relativePath);
    // The user's copy must be a file or a link to one. If neither copy exists, the program-folder
    // path is still returned.
    if (UnexpectedThingAt(own, false).isEmpty() && QFileInfo(own).isFile()) return own;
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
    // Walks up the path, collecting levels that do not exist, until it meets one that exists or
    // the root. Example: for /a/b/c with only /a present, missing becomes [/a/b, /a/b/c].
    for (QString level = clean; !level.isEmpty() && !QFileInfo::exists(level);) {
        missing.prepend(level);
        const QString parent = QFileInfo(level).absolutePath();
        if (parent == level) break;
        level = parent;
    }
    for (const QString& level : std::as_const(missing)) {
        // A failed mkdir counts only if the level is still not a folder afterwards. Levels that
        // already existed keep their permissions, and the process umask can narrow 0700 further.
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

// Applies to the whole process: group and other bits are cleared from every file and folder
// created after this call.
void MakeNewFilesPrivate() { ::umask(077); }

void SetProgramFolder(const QString& path) { g_programFolder = path; }

void SetInstalledResourceFolder(const QString& path) { g_installedResourceFolder = path; }

QString PrivateProgramPath(const QString& name) {
    const QString exeDir = executableFolder();
    const QString installed = QDir::cleanPath(exeDir + QStringLiteral("/../lib/tessora/") + name);
    // The installed helper is used only if it is a regular file. Otherwise the path beside the
    // executable is returned without checking that it exists.
    if (QFileInfo(installed).isFile()) return installed;
    return JoinPath(exeDir, name);
}

QString ExecutablePath() {
    return g_executable.isEmpty() ? QCoreApplication::applicationFilePath() : g_executable;
}

void SetExecutablePath(const QString& path) { g_executable = path; }
