#pragma once
// What the delete command of the directory windows checks before it deletes a row.

#include <QList>
#include <QString>

// One reference to a directory row: rows of `child` whose `field` holds its key.
struct ReferenceCheck {
    const char* child;
    const char* field;
};

// The references that keep a row of the kind from being deleted, in the order they
// are checked; empty for kinds without such checks (and for the teaching load, the
// users and the students, which have rules of their own).
const QList<ReferenceCheck>& ReferenceChecks(int kind);

// The refusal when check `check` (0-based) of the kind finds references, in the
// current wording; `name` is the row's name, `second` the group's speciality (groups
// only). Empty for kinds without checks.
QString ReferenceRefusalText(int kind, int check, const QString& name,
                             const QString& second = QString());
