#include "support/FakeOpener.h"

#include <QFile>

FakeOpener::FakeOpener(int exitCode) : log_(TestFile(QStringLiteral("opened"))) {
    const QString script =
        WriteTestFile(QStringLiteral("bin/xdg-open"),
                      QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n")
                          .arg(log_)
                          .arg(exitCode)
                          .toUtf8());
    QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    path_ =
        std::make_unique<ScopedEnv>("PATH", TestFile(QStringLiteral("bin")) + QStringLiteral(":") +
                                                QString::fromLocal8Bit(qgetenv("PATH")));
}

QString FakeOpener::opened() const {
    QFile f(log_);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void FakeOpener::forget() const { QFile::remove(log_); }
