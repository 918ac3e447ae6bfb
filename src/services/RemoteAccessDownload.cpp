/*
 * Fetches the remote-access program, keeps it only when its SHA-256 matches the hash from the
 * deployment values, and then reports whether the file on disk now matches. Both the download and
 * the file check stop at kMaxToolBytes, 512 MiB.
 */
#include "services/RemoteAccessDownload.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>

#include "platform/Deployment.h"
#include "platform/ServiceClient.h"
#include "platform/Shell.h"

namespace {

constexpr qint64 kMaxToolBytes = 512LL * 1024 * 1024;
constexpr int kDownloadSeconds = 600;

QByteArray sha256Hex(QIODevice* device) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(device);
    return hash.result().toHex();
}

}  // namespace

QString RemoteAccessToolHash() {
    // Lowered because toHex writes lowercase digits; an empty value makes every check fail.
    return DeploymentValue(QStringLiteral("RemoteAccessSha256")).trimmed().toLower();
}

bool RemoteAccessToolVerified(const QString& path) {
    const QString expected = RemoteAccessToolHash();
    if (expected.isEmpty() || !QFileInfo(path).isFile()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxToolBytes) return false;
    return QString::fromLatin1(sha256Hex(&file)) == expected;
}

bool DownloadRemoteAccessTool(const QString& url, const QString& path) {
    ShowStatus(QStringLiteral("Идет скачивание программы удаленного доступа..."));
    const QString expected = RemoteAccessToolHash();
    // Without a hash nothing is fetched, and the check returns false.
    if (expected.isEmpty()) return RemoteAccessToolVerified(path);

    QProgressDialog progress(QStringLiteral("Идет скачивание программы удаленного доступа..."),
                             QStringLiteral("Отмена"), 0, 0);
    progress.setObjectName(QStringLiteral("RemoteAccessProgress"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    const DownloadAnswer answer =
        ServiceDownload(url, kDownloadSeconds, kMaxToolBytes, [&](qint64 received, qint64 total) {
            if (total > 0) {
                // Kilobytes keep the range within int: 512 MiB is 524288. Until a total is known,
                // the 0..0 range shows a busy bar, and cancelling makes the callback return false.
                progress.setMaximum(int(total / 1024));
                progress.setValue(int(received / 1024));
            }
            return !progress.wasCanceled();
        });
    progress.reset();

    if (answer.ok &&
        QString::fromLatin1(
            QCryptographicHash::hash(answer.body, QCryptographicHash::Sha256).toHex()) ==
            expected) {
        // The old file is replaced only by a complete new one.
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly) && out.write(answer.body) == answer.body.size()) {
            if (out.commit())
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else {
            out.cancelWriting();
        }
    }
    // The result comes from the file on disk, so a failed or rejected download still returns true
    // when an earlier matching copy is there.
    return RemoteAccessToolVerified(path);
}
