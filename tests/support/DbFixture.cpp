#include "support/DbFixture.h"

#include <QFile>

#include "db/DatabaseFile.h"
#include "db/SharedState.h"
#include "support/TestSupport.h"

QString MakeCreatedOnlyFile(const QString& name) {
    const QString path = TestFile(name);
    QFile::remove(path);
    CreateOrCheckDatabase(path, true);
    return path;
}

QString OpenEmptyDatabase(const QString& name) {
    CloseTestDatabase();
    const QString path = MakeCreatedOnlyFile(name);
    CreateOrCheckDatabase(path, false);
    DbError err;
    gDatabase = Database::open(path, true, &err);
    return path;
}

void CloseTestDatabase() {
    gRaspRs.reset();
    gDatabase.reset();
}
