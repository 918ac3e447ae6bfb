#pragma once
// Short reads against the open database for every window. None of these shows a
// message: a failure gives a neutral result (0, the empty text, False, -1).

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

#include "platform/Database.h"

// A value that holds nothing at all: neither Null nor the empty text. Reads as the
// empty text and as 0.
QVariant EmptyVariant();
bool IsEmptyVariant(const QVariant& v);
// Null is an invalid QVariant; the empty text is a valid empty QString.
inline bool IsNullVariant(const QVariant& v) { return !v.isValid(); }

// Reads a key or count as Val("0" & value): Null and the empty text give 0, a stored
// number gives itself, a text gives its leading number ("012" → 12, "0-5" → 0).
double ValZero(const QVariant& v);
// The same for whole numbers.
qint64 ValKey(const QVariant& v);

void CloseRecordset(std::unique_ptr<Recordset>& rs);

// The message after a write the database refused: "Произошла непредвиденная ошибка: "
// with the error's number and text, then what was left undone ("Строка не удалена.").
QString UnexpectedErrorText(const DbError& err, const QString& outcome = QString());

// Rows of a query; 0 on any failure.
int GetRecordCount(const QString& sql, const QVariantList& params = {});

// The field of the first row of a query or table; the empty text when there is no
// row or on a failure; Null stays Null.
QVariant GetFieldValue(const QString& source, const QString& field,
                       const QVariantList& params = {});

// One field of one directory record by lookup kind 0..18 (kinds 11..18 give a number).
// Lookup kinds 0..9 give the text the list of that ListCode shows for the record.
// Kind above 18 or key 0: EmptyVariant() without a query.
QVariant GetSprFieldById(int kind, qint64 key, const QString& field = QString());

// Whether the current record of rs (or value) belongs to the chooser's keys.
// ids is 1-based: ids[1]..ids[count]; element 0 is not read.
bool ReadGroupIds(const Recordset* rs, int mode, int count, const QList<QVariant>& ids,
                  const QVariant& value = QVariant());

// A date as SQL compares it with stored dates ("yyyy-MM-dd", whatever the system's
// settings); Null for Null.
QVariant SqlDate(const QVariant& d);

// Upper bound of a list, -1 for an empty one.
template <typename List>
int ArrayUBound(const List& list) {
    return int(list.size()) - 1;
}
