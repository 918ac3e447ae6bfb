#pragma once
// The delete command of the directory windows as a plan: what it checks before it
// deletes a row, the refusals and questions row by row, and the rows let go deleted in
// one transaction. Nothing here needs a window.

#include <QList>
#include <QString>

#include "db/DirectoryKind.h"
#include "platform/Database.h"

// One reference to a directory row: rows of `child` whose `field` holds its key.
struct ReferenceCheck {
    const char* child;
    const char* field;
};

// The references that keep a row of the kind from being deleted, in the order they
// are checked; empty for kinds without such checks (and for the teaching load, the
// users and the students, which have rules of their own).
const QList<ReferenceCheck>& ReferenceChecks(DirectoryKind kind);

// The refusal when check `check` (0-based) of the kind finds references, in the
// current wording; `name` is the row's name, `second` the group's speciality (groups
// only). Empty for kinds without checks.
QString ReferenceRefusalText(DirectoryKind kind, int check, const QString& name,
                             const QString& second = QString());

// A selected row as the list shows it.
struct DeleteSelection {
    qint64 key = 0;
    QString name;     // the row's name in the refusals
    QString second;   // groups: the speciality
    qint64 link = 0;  // teaching load: the link number
};

// What becomes of one selected row.
struct DeleteStep {
    enum Kind {
        Delete,            // goes
        Refuse,            // stays; the user is asked whether the other rows go
        RefuseNoQuestion,  // stays; the refusal is only shown
        AskJournal,        // a student with absences or grades: goes with them after "Да"
        Skip,              // nothing to delete (no key, no table)
    };
    Kind kind = Skip;
    qint64 key = 0;
    qint64 link = 0;
    QString text;  // the refusal, or the question
};

struct DeletePlan {
    DbError error;            // a check could not be read: nothing may be deleted
    QList<DeleteStep> steps;  // one per selected row, in the list's order
};

// The decision for each selected row of a window of `kind`, read in a few queries (one
// per reference check over all the rows). Rows deleted earlier in the plan count as
// gone (the last administrator stays).
DeletePlan PlanSprDelete(DirectoryKind kind, const QList<DeleteSelection>& rows);

// Deletes the rows of the steps that go (Delete, and AskJournal the user accepted) in
// one transaction, a load's link left with one member dissolved; false (and the error)
// when nothing was deleted.
bool ApplySprDelete(DirectoryKind kind, const QList<DeleteStep>& steps, DbError* error);
