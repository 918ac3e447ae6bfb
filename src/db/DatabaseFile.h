#pragma once
// Creating, checking and upgrading database files.

#include <QList>
#include <QString>

#include "db/Schema.h"

// Create mode (createNew): makes a new file at path with the core tables, their
// indexes and the one settings row. Check mode: opens the file exclusively, checks
// the core structure and upgrades it. Reports a failure once and returns false.
bool CreateOrCheckDatabase(const QString& path, bool createNew);

// The create mode on a given list of table definitions.
bool CreateDatabaseFile(const QString& path, const QList<TableDef>& tables);

// The check mode.
bool CheckDatabaseFile(const QString& path);
