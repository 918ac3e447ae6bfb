#pragma once
// The items of the drop-down lists, list boxes and two-column list views the program
// fills from a list (the database layer computes them) and their filling. An item
// shows its text and carries a number in Qt::UserRole (an int).

#include <QList>
#include <QString>

class QComboBox;
class QListWidget;
class QTreeWidget;

struct ListItem {
    QString text;
    int data = 0;
};

// Empties the list unless keepItems, then appends the items in order.
// A combo ends with nothing chosen (index -1, the edit text empty), set with its
// signals blocked, whatever Qt selected while items went in; the caller selects.
// Filling emits no signal of the combo. A list box's current row is left alone.
void FillList(QComboBox* list, const QList<ListItem>& items, bool keepItems = false);
void FillList(QListWidget* list, const QList<ListItem>& items, bool keepItems = false);

// Appends one row per item without clearing: column 0 the text, column 1 the number
// in decimal digits. The caller builds the columns.
void AppendListRows(QTreeWidget* view, const QList<ListItem>& items);
