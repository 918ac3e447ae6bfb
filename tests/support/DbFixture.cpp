/*
 * Helpers that make and open test databases and run statements on the global gDatabase.
 * MakeCreatedOnlyFile runs only the create pass on a fresh file; OpenEmptyDatabase builds on it
 * with the second pass and opens the result as gDatabase. Insert, Exec and Number all go through
 * gDatabase, so a database must be opened before they are called.
 */
#include "support/DbFixture.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include "db/DataAccess.h"
#include "db/DatabaseFile.h"
#include "db/SharedState.h"
#include "support/TestSupport.h"

QString MakeCreatedOnlyFile(const QString& name) {
    const QString path = TestFile(name);
    // Removed first so the create pass starts from no file at all, not from one an earlier test
    // left under the same name.
    QFile::remove(path);
    CreateOrCheckDatabase(path, true);
    return path;
}

QString OpenEmptyDatabase(const QString& name) {
    // The earlier gDatabase is dropped before its file could be removed and made again under the
    // same name.
    CloseTestDatabase();
    const QString path = MakeCreatedOnlyFile(name);
    CreateOrCheckDatabase(path, false);
    DbError err;
    gDatabase = Database::open(path, true, &err);
    return path;
}

void CloseTestDatabase() { gDatabase.reset(); }

qint64 Insert(const QString& sql, const QVariantList& params) {
    // EXPECT rather than ASSERT: a failed statement marks the test failed, but the helper still
    // returns lastInsertId.
    EXPECT_TRUE(gDatabase->execute(sql, params))
        << sql.toStdString() << ": " << gDatabase->lastError().description.toStdString();
    return gDatabase->lastInsertId();
}

void Exec(const QString& sql, const QVariantList& params) {
    EXPECT_TRUE(gDatabase->execute(sql, params))
        << sql.toStdString() << ": " << gDatabase->lastError().description.toStdString();
}

qint64 Number(const QString& sql, const QVariantList& params) {
    return ValKey(gDatabase->scalar(sql, params));
}

QByteArray FileHash(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives an empty array, so two missing files compare as equal.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QString FieldKinds(Database& db, const QString& table) {
    QStringList out;
    for (const FieldInfo& f : db.fields(table))
        out << QStringLiteral("%1:%2/%3/%4").arg(f.name).arg(f.type).arg(f.size).arg(f.attributes);
    return out.join(QLatin1Char(' '));
}
