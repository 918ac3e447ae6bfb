#pragma once
// Creating, checking and upgrading database files.

#include <QList>
#include <QString>

#include "db/Schema.h"
#include "platform/DatabaseProbe.h"

// Create mode (createNew): makes a new file at path with the core tables, their
// indexes and the one settings row. Check mode: looks at the file first (nothing is
// written to a missing, foreign, damaged, held or read-only file), then opens it
// exclusively, checks the core structure and upgrades it. Reports a failure once and
// returns false; state, when given, tells what the look at the file found (Sound when
// the file itself was fine and its structure or upgrade failed).
bool CreateOrCheckDatabase(const QString& path, bool createNew, DbFileState* state = nullptr);

// The create mode on a given list of table definitions.
bool CreateDatabaseFile(const QString& path, const QList<TableDef>& tables);

// The create mode's failure message.
void ReportCreateFailure(const DbError& e);

// The check mode.
bool CheckDatabaseFile(const QString& path, DbFileState* state = nullptr);

// Why the file at path, a sound file of the engine, is no database of this program: the
// first difference of its core tables, fields and indexes in the check mode's words, or
// nothing. Read only; nothing is shown.
QString DatabaseStructureProblem(const QString& path);

// Why the file at path cannot be used, in the user's words, with the message box's icon.
QString DatabaseFileProblemText(const QString& path, DbFileState state);
int DatabaseFileProblemIcon(DbFileState state);
// What the look at a file set aside before it opened (a write-ahead log that stood beside
// it and was not its own), told to the user.
QString LogSetAsideText(const QString& path, const DbFileProbe& probe);

// Looks at the file about to be opened for work (ProbeDatabaseFile at the opening
// depth) and reports what is wrong with it once, and what the look set aside.
// Returns what it found.
DbFileState VerifyDatabaseFile(const QString& path, bool forWriting = true);
