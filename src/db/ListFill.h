#pragma once
// The items of the lists chosen by list code: the journals', directory windows', record
// card's and choosers' drop-down lists and list boxes. Each item's number is a
// directory row's key, or for months, subgroups, roles and the numbers 1-4 the item's
// position in its fixed list (0 for the other fixed lists). The queries are here; the
// widgets are filled by the platform's list filling (platform/ListItems.h).
//
// The codes are the ListCode names of db/ListCodes.h.
// Nothing here shows a message: a query that fails (e.g. a table the file lacks) or a
// code without a list adds nothing.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "db/ListCodes.h"
#include "platform/ListItems.h"

// The items of a code, in order; none for a code without a list.
QList<ListItem> ListCodeItems(ListCode code);

// The rows of a code's two-column list view: kListSubgroups gives "0 (группа полностью)", "1",
// .. gSubgroupCount; the other codes their query's rows (a Null key as 0); codes 11..16,
// 19 and above 23 nothing.
QList<ListItem> ListViewRows(ListCode code);

// part 0: the query of a code 0..23 (SQLite text; "" for codes without a query),
// 1: its key field, 2: its display field. A code outside 0..23 gives Null (an
// invalid QVariant); a part other than 0..2 gives "".
QVariant GetSprQuery(ListCode code, int part);

// A code's items handed to the platform's filling (see FillList there); nothing is
// read for a missing list.
inline void FillList(QComboBox* list, ListCode code, bool keepItems = false) {
    if (list) FillList(list, ListCodeItems(code), keepItems);
}
inline void FillList(QListWidget* list, ListCode code, bool keepItems = false) {
    if (list) FillList(list, ListCodeItems(code), keepItems);
}

// The item of a list that a text names, as a stored name is found: the first item equal to
// it, else the first of the same key (NameKey: a name pasted with a line break at its end,
// in other letter case); -1 for none. A text without a letter or sign of its own names only
// an item equal to it.
int ListItemNamed(const QStringList& items, const QString& text);

// Appends a code's list view rows without clearing (see AppendListRows).
inline void FillGroupListView(QTreeWidget* view, ListCode code) {
    if (view) AppendListRows(view, ListViewRows(code));
}
