#pragma once
// Lists filled by list code: the journals', directory windows', record card's and
// choosers' drop-down lists and list boxes. Each item carries a number in
// Qt::UserRole (an int): a directory row's key, or for months, subgroups, roles and
// the numbers 1-4 the item's position in its fixed list (0 for the other fixed lists).
//
// The codes are the ListCode names of db/ListCodes.h.
// Nothing here shows a message: a query that fails (e.g. a table the file lacks) or a
// code without a list adds nothing.

#include <QVariant>

#include "db/ListCodes.h"

class QComboBox;
class QListWidget;
class QTreeWidget;

// Empties the list unless keepItems, then appends the code's items in order.
// A combo ends with nothing chosen (index -1, the edit text empty), set with its
// signals blocked, whatever Qt selected while items went in; the caller selects.
// Filling emits no signal of the combo. A list box's current row is left alone.
void FillList(QComboBox* list, int code, bool keepItems = false);
void FillList(QListWidget* list, int code, bool keepItems = false);

// part 0: the query of a code 0..23 (SQLite text; "" for codes without a query),
// 1: its key field, 2: its display field. A code outside 0..23 gives Null (an
// invalid QVariant); a part other than 0..2 gives "".
QVariant GetSprQuery(int code, int part);

// Appends one row per entry without clearing: column 0 the text, column 1 the key in
// decimal digits ("0" for a Null key). Code 10 gives "0 (группа полностью)", "1",
// .. gSubgroupCount; codes 11..16, 19 and above 23 add nothing. The caller builds
// the columns.
void FillGroupListView(QTreeWidget* view, int code);
