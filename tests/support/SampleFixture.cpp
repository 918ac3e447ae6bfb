#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "db/NewDatabase.h"
#include "db/SharedState.h"
#include "platform/Folders.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// The sample database is built once per test build and copied for each test: CTest
// runs every test in a process of its own, and building the sample under the
// sanitizers takes seconds. The copy is keyed by the test program's own time stamp,
// so a rebuilt program builds it afresh; it is written under a temporary name and
// renamed, so parallel test processes never read half a file.
QString samplePrototype() {
    static QString path;
    if (!path.isEmpty()) return path;
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QDir cacheDir(exe.absolutePath() + QStringLiteral("/test-cache"));
    const QString cached = cacheDir.filePath(QStringLiteral("sample-%1-%2.mdb")
                                                 .arg(exe.fileName())
                                                 .arg(exe.lastModified().toMSecsSinceEpoch()));
    if (QFileInfo::exists(cached)) return path = cached;
    QTemporaryDir dir;
    if (!dir.isValid()) return path;
    QString p = QDir(dir.path()).filePath(QStringLiteral("prototype.mdb"));
    const bool made = CreateNewDatabase(p, false);
    gDatabase.reset();
    if (!made) return path;
    if (QDir().mkpath(cacheDir.path())) {
        const QString part =
            cached + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
        if (QFile::copy(p, part) && std::rename(QFile::encodeName(part).constData(),
                                                QFile::encodeName(cached).constData()) == 0)
            return path = cached;
        QFile::remove(part);
    }
    // No cache folder: keep a copy for this process only.
    static QTemporaryDir own;
    const QString mine = QDir(own.path()).filePath(QStringLiteral("prototype.mdb"));
    if (own.isValid() && QFile::copy(p, mine)) path = mine;
    return path;
}

// A suite's database, made by `fill` as the sample is made by the program: once per
// test build, written under a temporary name and renamed.
QString filledPrototype(const QString& name, const std::function<void()>& fill) {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QDir cacheDir(exe.absolutePath() + QStringLiteral("/test-cache"));
    const QString cached = cacheDir.filePath(QStringLiteral("%1-%2-%3.mdb")
                                                 .arg(name, exe.fileName())
                                                 .arg(exe.lastModified().toMSecsSinceEpoch()));
    if (QFileInfo::exists(cached)) return cached;
    const QString made = OpenEmptyDatabase(name + QStringLiteral("-prototype.mdb"));
    if (!gDatabase) return QString();
    fill();
    CloseTestDatabase();
    if (testing::Test::HasFatalFailure()) return QString();
    QDir().mkpath(cacheDir.path());
    const QString part =
        cached + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    if (QFile::copy(made, part) && std::rename(QFile::encodeName(part).constData(),
                                               QFile::encodeName(cached).constData()) == 0)
        return cached;
    QFile::remove(part);
    return made;
}

}  // namespace

void OpenFilledDatabase(const QString& name, const std::function<void()>& fill) {
    CloseTestDatabase();
    const QString source = filledPrototype(name, fill);
    ASSERT_FALSE(source.isEmpty());
    const QString copy = TestFile(name + QStringLiteral(".mdb"));
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(source, copy));
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DbError err;
    gDatabase = Database::open(copy, true, &err);
    ASSERT_TRUE(gDatabase) << err.description.toStdString();
}

void FillStatement(const QString& sql, const QVariantList& params) {
    ASSERT_TRUE(gDatabase->execute(sql, params))
        << sql.toStdString() << ": " << gDatabase->lastError().description.toStdString();
}

QString OpenSampleDatabase(const QString& name) {
    CloseTestDatabase();
    const QString proto = samplePrototype();
    const QString path = TestFile(name);
    QFile::remove(path);
    QFile::copy(proto, path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    DbError err;
    gDatabase = Database::open(path, true, &err);
    return path;
}
