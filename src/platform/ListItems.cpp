/*
 * Fills combos, list boxes and two-column tree views from ListItem lists, keeping each item's
 * number beside its text.
 */
#include "platform/ListItems.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTreeWidget>

void FillList(QComboBox* list, const QList<ListItem>& items, bool keepItems) {
    if (!list) return;
    // Blocked for the whole fill, the final reset to -1 included, so the window sees no index
    // change from filling.
    const QSignalBlocker block(list);
    if (!keepItems) list->clear();
    for (const ListItem& item : items) list->addItem(item.text, item.data);
    // Qt makes the first item current on its own; our lists start with nothing chosen.
    list->setCurrentIndex(-1);
}

void FillList(QListWidget* list, const QList<ListItem>& items, bool keepItems) {
    if (!list) return;
    const QSignalBlocker block(list);
    if (!keepItems) list->clear();
    for (const ListItem& item : items) {
        auto* row = new QListWidgetItem(item.text);
        row->setData(Qt::UserRole, item.data);
        list->addItem(row);
    }
}

void AppendListRows(QTreeWidget* view, const QList<ListItem>& items) {
    if (!view) return;
    QList<QTreeWidgetItem*> rows;
    for (const ListItem& item : items)
        rows << new QTreeWidgetItem(QStringList{item.text, QString::number(item.data)});
    view->addTopLevelItems(rows);
}
