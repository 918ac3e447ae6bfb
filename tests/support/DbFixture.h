#pragma once
// Databases for tests. Each call works in the current test's program folder and
// leaves the opened file in gDatabase; CloseTestDatabase() (or the next test) closes it.

#include <QString>
#include <QVariantList>

// A new file with the core tables only (the create pass), not opened.
QString MakeCreatedOnlyFile(const QString& name = QStringLiteral("created.mdb"));
// A new file with the full schema and no sample records, opened as gDatabase.
QString OpenEmptyDatabase(const QString& name = QStringLiteral("empty.mdb"));
// A copy of the sample database (built once per test program), opened as gDatabase.
QString OpenSampleDatabase(const QString& name = QStringLiteral("sample.mdb"));
void CloseTestDatabase();

// Statements on gDatabase for setting up a test's rows; a failure fails the test.
// Runs an INSERT and returns the new row's key.
qint64 Insert(const QString& sql, const QVariantList& params = {});
void Exec(const QString& sql, const QVariantList& params = {});
// The first value of a query as a number (0 for none).
qint64 Number(const QString& sql, const QVariantList& params = {});

class Database;
class QByteArray;
// A file's SHA-256, to show it was left unchanged.
QByteArray FileHash(const QString& path);
// A table's fields as "NAME:type/size/attributes ..." in stored order.
QString FieldKinds(Database& db, const QString& table);
