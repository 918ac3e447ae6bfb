#pragma once
// The save of the record card without its window: the checks of the entered values (a
// control or direction character, a required field left empty, a unique value already in
// another row, a date that is no date) and the values to store, from what the card's controls hold;
// then the store of those values into the held row or a new one.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

#include "platform/Database.h"
#include "record_editor/CardFields.h"

// What one field of the card holds when OK is pressed.
struct CardEntry {
    QString text;          // a text box's text, a list's edit part, a lesson-times box
    int listIndex = -1;    // a list's chosen position
    bool badDate = false;  // a date field whose typed text is no date
    QVariant value;        // what the field stores (Null for nothing)
};

// The first check that fails, in the fields' order.
struct CardRefusal {
    int field = -1;     // the field to focus; -1 when every check passed
    QString text;       // the message
    bool date = false;  // the date message: the window selects the date's text too
    bool refused() const { return field >= 0; }
};

// The characters no stored text may hold (those the imports refuse), the required and
// unique tests and the dates; one query per unique field that is filled. `editedRowId` (0 for a new
// row or a copy) is left out of the unique test.
CardRefusal CheckCardEntries(const CardKindDef& def, const QList<CardField>& fields,
                             const QList<CardEntry>& entries, qint64 editedRowId);

// The fields the save stores, in order, with their values: no headings, no passwords.
QList<QPair<QString, QVariant>> CardValuesToStore(const QList<CardField>& fields,
                                                  const QList<CardEntry>& entries);

// The kind's own values, added to the row after the fields; false fails the store, and
// *shown tells that it has said why.
using CardExtraValues = std::function<bool(Recordset& row, bool* shown)>;

// Writes the values into `editedRow` (held for editing by the card) or, when it is
// null, into a new row of the kind's table, whose key goes to *newKey; `extra` (may be
// empty) adds the kind's own values. A field the file's table lacks is left out. False
// and the error (or *shown, when the kind's values have said why) when the row was not
// stored.
bool StoreCardValues(const CardKindDef& def, const QList<QPair<QString, QVariant>>& values,
                     Recordset* editedRow, const CardExtraValues& extra, qint64* newKey,
                     DbError* error, bool* shown);
