#pragma once
// The check and the append of imported rows. Each row's texts are turned into the
// target table's values (names into keys through the directories, flag words into
// True or False), checked against the column's rules, the directory's own rules and
// the rows already stored, and then either only judged (check) or stored (import).
// An import stores every good row in one transaction: a failure of the database
// itself stores none.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "db/TextRules.h"
#include "import/ImportConfig.h"
#include "platform/Database.h"

struct ImportRunResult {
    // Per row given: whether it passed every check (import: whether it was stored).
    QList<bool> good;
    // Check only: rows (indexes into the rows given) that repeat an earlier good row
    // in a unique column (or, for holidays, in day and month).
    QList<int> duplicates;
    // Rows judged good, less the duplicates; for an import, the rows stored.
    int count = 0;
    // Why rows holding a control or direction character were refused, one text per
    // column, naming the row (its place among the rows given, from 1) and the column.
    QStringList unsafeTexts;
    // A failure of the database itself: nothing was stored.
    bool failed = false;
    DbError error;
};

// The flag words that mean True ("ДА", "TRUE", "М" in any case, or "1"); any other
// text means False.
bool ImportFlagValue(const QString& trimmedText);

// Checks (checkOnly) or imports the rows with the given indexes. Writes nothing to the
// change log; an import that stored rows is counted (BumpImportCounter).
ImportRunResult CheckOrImportRows(Database* db, const ImportKindConfig& config,
                                  const QList<QStringList>& rows, const QList<int>& which,
                                  bool checkOnly);

// The day lengths the holidays directory allows, February with 29 days.
int HolidayMonthLength(int month);
