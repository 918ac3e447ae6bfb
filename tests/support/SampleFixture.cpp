#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "db/NewDatabase.h"
#include "db/SharedState.h"
#include "platform/Folders.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// The sample database is built once per test program and copied for each test.
QString samplePrototype() {
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty() && dir.isValid()) {
        QString p = QDir(dir.path()).filePath(QStringLiteral("prototype.mdb"));
        if (CreateNewDatabase(p, false)) path = p;
        gRaspRs.reset();
        gDatabase.reset();
    }
    return path;
}

}  // namespace

QString OpenSampleDatabase(const QString& name) {
    CloseTestDatabase();
    const QString proto = samplePrototype();
    const QString path = TestFile(name);
    QFile::remove(path);
    QFile::copy(proto, path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    DbError err;
    gDatabase = Database::open(path, true, &err);
    if (gDatabase) gRaspRs = gDatabase->openTable(QStringLiteral("RASP"));
    return path;
}
