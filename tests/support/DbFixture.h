#pragma once
// Databases for tests. Each call works in the current test's program folder and
// leaves the opened file in gDatabase; CloseTestDatabase() (or the next test) closes it.

#include <QString>
#include <QVariantList>
#include <functional>

// A new file with the core tables only (the create pass), not opened.
QString MakeCreatedOnlyFile(const QString& name = QStringLiteral("created.mdb"));
// A new file with the full schema and no sample records, opened as gDatabase.
QString OpenEmptyDatabase(const QString& name = QStringLiteral("empty.mdb"));
// A copy of the sample database (built once per test program), opened as gDatabase.
QString OpenSampleDatabase(const QString& name = QStringLiteral("sample.mdb"));
void CloseTestDatabase();

// A database of a suite's own: an empty one filled by `fill` once per test program and
// copied for each test, as the sample is; the copy ("<name>.mdb") opened as gDatabase.
// A fill that fails (see FillStatement) fails the test and is not kept.
void OpenFilledDatabase(const QString& name, const std::function<void()>& fill);
// A statement of such a fill; a failure is fatal to the fill.
void FillStatement(const QString& sql, const QVariantList& params = {});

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
