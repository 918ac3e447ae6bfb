#include "support/FakeOpener.h"

#include <QFile>

namespace {

QString readAll(const QString& path) {
    QFile f(path);
    // A missing file reads as empty text.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

FakeOpener::FakeOpener(int exitCode, Ending ending)
    : log_(TestFile(QStringLiteral("opened"))),
      pids_(TestFile(QStringLiteral("opener-pids"))),
      release_(TestFile(QStringLiteral("opener-release"))) {
    // Old log, pid and release files are removed first; a release file left behind would otherwise
    // end the new openers' wait at once.
    forget();
    // A running one waits with its output closed: nobody reads it once its program ended.
    const QString wait =
        ending == KeepsRunning
            ? QStringLiteral("exec >/dev/null 2>&1\nwhile [ ! -e '%1' ]; do sleep 0.05; done\n")
                  .arg(release_)
            : QString();
    const QString script =
        WriteTestFile(QStringLiteral("bin/xdg-open"),
                      QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nprintf '%s\\n' \"$1\" >> "
                                     "'%2'\n%3exit %4\n")
                          .arg(pids_, log_, wait)
                          .arg(exitCode)
                          .toUtf8());
    // Made executable for its owner; otherwise the PATH lookup could not run it.
    QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The bin folder is put in front of the existing PATH, so this script is found before any
    // other xdg-open.
    path_ =
        std::make_unique<ScopedEnv>("PATH", TestFile(QStringLiteral("bin")) + QStringLiteral(":") +
                                                QString::fromLocal8Bit(qgetenv("PATH")));
}

FakeOpener::~FakeOpener() { release(); }

QString FakeOpener::opened() const { return readAll(log_); }

QList<qint64> FakeOpener::started() const {
    QList<qint64> ids;
    for (const QString& line : readAll(pids_).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        ids << line.toLongLong();
    return ids;
}

// An empty file is enough, since the script only checks that the file exists.
void FakeOpener::release() const { WriteTestFile(release_, QByteArray()); }

void FakeOpener::forget() const {
    for (const QString& f : {log_, pids_, release_}) QFile::remove(f);
}
