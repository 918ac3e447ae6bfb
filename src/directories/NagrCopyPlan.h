#pragma once
// The plan of copying teaching loads to other groups or subgroups in one step,
// optionally tied to their sources as linked loads: computed without a window from the
// selected loads and the chooser's choice, applied in one transaction.

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include "platform/Database.h"

// What the group chooser returned.
struct NagrCopyChoice {
    int option = 2;      // 0 every group, 1 specialities, 2 groups, 3 subgroups
    QList<qint64> keys;  // the chosen specialities, groups or subgroups
    bool link = false;   // the copies are linked with their source
    int subgroupCount = 0;
};

struct NagrCopyRow {
    qint64 source = 0;
    QString field;  // "IDG" (another group) or "IDGG" (another subgroup)
    qint64 value = 0;
    qint64 link = 0;  // the link number the copy carries (0: none)
};

struct NagrCopyPlan {
    DbError error;  // the sources or the groups could not be read; nothing may be written
    // Unlinked sources that head a new link of their own (link number = their key).
    QList<qint64> newLinkHeads;
    QList<NagrCopyRow> rows;  // in the order they are added
    // Each source's fields (stored names) and values, by its key.
    QHash<qint64, QList<QPair<QString, QVariant>>> sources;
};

// Reads the sources and the groups in two queries; a source gone since the list was
// built is skipped.
NagrCopyPlan PlanNagrCopy(const QList<qint64>& sourceKeys, const NagrCopyChoice& choice);

// Adds the copies in one transaction; false (and the error) when nothing was stored.
bool ApplyNagrCopy(const NagrCopyPlan& plan, DbError* error);
