#pragma once
// Bringing a checked file up to the current schema: the later tables with their starting
// rows, the later fields, the text fields rebuilt at their defined widths, the tables and
// fields the directories need, the month rows and the version stamp.

#include <QList>

#include "db/Schema.h"

// Runs on a file the structure check has passed, on the check's exclusive connection.
// newer: the file is stamped by a newer program (its stamp stays, no field is narrowed).
// Reports a failure once; returns false when the file must not be used.
// laterTables are the later tables with their starting rows (tests pass their own).
bool UpgradeDatabase(Database& db, bool newer, const QList<TableDef>& laterTables = LaterTables());
