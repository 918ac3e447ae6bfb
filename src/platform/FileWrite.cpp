#include "platform/FileWrite.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

QString PartFileOf(const QString& target) { return target + QStringLiteral(".part"); }

int CreatePrivateFileAt(const QString& path) {
    return ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int ReplaceFileWith(const QString& temporary, const QString& target) {
    const QByteArray from = QFile::encodeName(temporary);
    // On disk first: a rename that reaches the disk before the content would leave an
    // empty file under the target's name after a power failure.
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int synced;
    do {
        synced = ::fsync(fd);
    } while (synced != 0 && errno == EINTR);
    const int syncError = synced == 0 ? 0 : errno;
    ::close(fd);
    // A file system that keeps no cache of its own to flush answers EINVAL.
    if (syncError != 0 && syncError != EINVAL) return syncError;
    if (::rename(from.constData(), QFile::encodeName(target).constData()) != 0) return errno;
    return 0;
}

QString FileWriteErrorText(int error, const QString& path) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    switch (error) {
        case EACCES:
        case EPERM:
            return QStringLiteral("нет прав на запись в папку ") + folder;
        case EROFS:
            return QStringLiteral("папка ") + folder +
                   QStringLiteral(" находится на диске, доступном только для чтения");
        case ENOSPC:
            return QStringLiteral("на диске нет свободного места");
        case EDQUOT:
            return QStringLiteral("превышена дисковая квота пользователя");
        case EFBIG:
            return QStringLiteral("файл слишком велик для этого диска");
        case ENOENT:
            return QStringLiteral("папка ") + folder + QStringLiteral(" не найдена");
        case ENOTDIR:
            return QStringLiteral("путь ") + folder + QStringLiteral(" не является папкой");
        case EISDIR:
            return QStringLiteral("на месте файла находится папка с тем же именем");
        case EEXIST:
        case ELOOP:
            return QStringLiteral("на месте временного файла ") + info.fileName() +
                   QStringLiteral(" находится другой файл или ссылка");
        case ENAMETOOLONG:
            return QStringLiteral("слишком длинное имя файла");
        case EIO:
            return QStringLiteral("ошибка ввода-вывода при записи на диск");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("открыто слишком много файлов");
        case ENOMEM:
            return QStringLiteral("не хватило памяти");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("файл занят другой программой");
        default:
            return QStringLiteral("системная ошибка %1").arg(error);
    }
}

QString SaveFailureText(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось сохранить файл ") + path + QStringLiteral(": ") + reason +
           QLatin1Char('.');
}
