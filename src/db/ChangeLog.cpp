#include "db/ChangeLog.h"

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
// backup that cannot be replaced leaves the log growing and the next entry retries.
void rotate(const QString& log, const QString& backup) {
    const QFileInfo backupInfo(backup);
    if (backupInfo.exists()) {
        // A read-only backup stays, also for a user whom the system would let remove it.
        if (!(backupInfo.permissions() & QFile::WriteOwner)) return;
        if (!QFile::remove(backup)) return;
    }
    if (QFile::rename(log, backup)) return;
    if (QFile::copy(log, backup)) QFile::remove(log);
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
        QFile file(log);
        if (!QFileInfo::exists(log)) CreatePrivateFile(log);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        if (file.write(entry) != entry.size()) return;
        if (!file.flush()) return;
        size = file.size();
    }
    if (size > gLimit) rotate(log, backup);
}
