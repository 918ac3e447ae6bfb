#include "db/ChangeLog.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>

#include "platform/Folders.h"

namespace {

QMutex& logMutex() {
    static QMutex mutex;
    return mutex;
}

std::atomic<qint64> gLimit{kLogSizeLimit};

// Replaces the backup by the log. The log goes only once the backup holds it, so a
// backup that cannot be replaced leaves the log growing and the next entry retries. Only
// files of the program's own take part: anything else under either name (a link, a FIFO,
// a folder) stays as it is, and the log then grows on.
void rotate(const QString& log, const QString& backup) {
    if (!ProgramPlaceProblem(ProgramPlace::ChangeLog).isEmpty() ||
        !ProgramPlaceProblem(ProgramPlace::ChangeLogBackup).isEmpty())
        return;
    const QFileInfo backupInfo(backup);
    // A read-only backup stays, also for a user whom the system would let remove it.
    if (backupInfo.exists() && !(backupInfo.permissions() & QFile::WriteOwner)) return;
    ::rename(QFile::encodeName(log).constData(), QFile::encodeName(backup).constData());
}

}  // namespace

void SetLogSizeLimit(qint64 bytes) { gLimit = bytes > 0 ? bytes : kLogSizeLimit; }

void WriteLog(const QString& text) {
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray entry = (now.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" (") +
                              now.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("): ") +
                              text + QStringLiteral("\n\r\n"))
                                 .toUtf8();

    const QString log = ProgramPlacePath(ProgramPlace::ChangeLog);
    const QString backup = ProgramPlacePath(ProgramPlace::ChangeLogBackup);

    QMutexLocker lock(&logMutex());
    qint64 size = -1;
    {
        // Looked at before it is opened: a FIFO there is never waited on, a link never
        // followed out of the data folder; anything but a file stays as it is.
        const int fd = OpenProgramPlaceFile(ProgramPlace::ChangeLog, O_WRONLY | O_APPEND | O_CREAT);
        if (fd < 0) return;
        QFile file;
        if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append,
                       QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return;
        }
        if (file.write(entry) != entry.size()) return;
        if (!file.flush()) return;
        size = file.size();
    }
    if (size > gLimit) rotate(log, backup);
}
