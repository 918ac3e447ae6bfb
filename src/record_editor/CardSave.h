#pragma once
// The save of the record card without its window: the checks of the entered values (a
// control or direction character, a required field left empty, a unique value already in
// another row, a date that is no date) and the values to store, from what the card's controls hold;
// then the store of those values into the held row or a new one.

#include <QList>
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
    // The user changed the field from what it was loaded with: only then are its
    // characters checked.
    bool edited = true;
    // The length of the text the field was loaded with: an older file's text longer than
    // the field is given back whole, or shortened, though the field is declared narrower.
    qsizetype room = 0;
    // The row keeps what it holds in this field (KeepsStoredValue): it is not written.
    bool keep = false;
};

// Whether an edited row keeps what it holds in a field the user left as it was loaded
// (`e.edited` false): a value the control cannot show (a list code naming no entry, a
// number with a fraction or beyond the box's range, a text in a number column, a date or
// time in another form or none the card can read, a flag stored as 1) is given back
// exactly as stored by not being written. Only a text of a text column whose blanks at
// the ends the save trims is written, trimmed and as long as it was loaded (`e.room`).
bool KeepsStoredValue(const CardField& f, const CardEntry& e, bool textColumn);

// One value the save stores: the field, its value, and the room of its text (CardEntry).
struct CardValue {
    QString name;
    QVariant value;
    qsizetype room = 0;
};

// The first check that fails, in the fields' order.
struct CardRefusal {
    int field = -1;     // the field to focus; -1 when every check passed
    QString text;       // the message
    bool date = false;  // the date message: the window selects the date's text too
    bool refused() const { return field >= 0; }
};

// The characters no stored text may hold (those the imports refuse) in what the user
// edited, the required and unique tests and the dates; one query per unique field that is
// filled. A unique value is another row's when the two are the same trimmed, letter case
// aside (SameName), as both imports compare them. `editedRowId` (0 for a new row or a
// copy) is left out of the unique test, and so is a unique value of an edited row that the
// user left as it was loaded.
CardRefusal CheckCardEntries(const CardKindDef& def, const QList<CardField>& fields,
                             const QList<CardEntry>& entries, qint64 editedRowId);

// The fields the save stores, in order, with their values: no headings, no passwords,
// nothing the row keeps.
QList<CardValue> CardValuesToStore(const QList<CardField>& fields, const QList<CardEntry>& entries);

// The kind's own values, added to the row after the fields; false fails the store, and
// *shown tells that it has said why.
using CardExtraValues = std::function<bool(Recordset& row, bool* shown)>;

// Writes the values into `editedRow` (held for editing by the card) or, when it is
// null, into a new row of the kind's table, whose key goes to *newKey; `extra` (may be
// empty) adds the kind's own values. A field the file's table lacks is left out. False
// and the error (or *shown, when the kind's values have said why) when the row was not
// stored.
bool StoreCardValues(const CardKindDef& def, const QList<CardValue>& values, Recordset* editedRow,
                     const CardExtraValues& extra, qint64* newKey, DbError* error, bool* shown);
