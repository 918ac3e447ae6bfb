/*
 * Helpers for the directory window tests. open clears the shared gSprKind, opens the window
 * through LoadNewSpr and runs pending events. The free functions read a tree's visible captions,
 * one column's texts or its row keys, and one field of a query's rows, so that a test can compare
 * what a window lists with the database.
 */
#include "directories/DirectoryFixture.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include "db/SharedState.h"
#include "directories/DirectoryWindows.h"
#include "directories/frmSPRAV.h"
#include "platform/Controls.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

frmSPRAV* DirectoryTest::open(DirectoryKind kind) {
    // The menu sets it; LoadNewSpr must not rely on a stale value (here: no kind at all).
    gSprKind = static_cast<DirectoryKind>(-1);
    frmSPRAV* w = LoadNewSpr(kind);
    ProcessEvents();
    return w;
}

QMdiSubWindow* DirectoryTest::subOf(frmSPRAV* w) const {
    // Null when no window is given or when its parent is not an MDI subwindow.
    return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

int DirectoryTest::windowCount() const { return int(shell_->mdiArea()->subWindowList().size()); }

QStringList VisibleHeaders(QTreeWidget* list) {
    QStringList captions;
    for (int c = 0; c < list->columnCount(); ++c)
        if (!list->isColumnHidden(c)) captions << list->headerItem()->text(c);
    return captions;
}

QStringList ColumnTexts(QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

QList<qint64> RowKeys(frmSPRAV* w, QTreeWidget* list) {
    QList<qint64> keys;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        keys << frmSPRAV::RowKey(list->topLevelItem(i), w->KeyColumn());
    return keys;
}

QStringList QueryTexts(const QString& sql, const QString& field, const QVariantList& params) {
    QStringList texts;
    auto rs = gDatabase->openRecordset(sql, params);
    if (!rs) {
        // A query that cannot run records a non-fatal failure and gives an empty list, so the
        // calling test goes on.
        ADD_FAILURE() << "query failed: " << sql.toStdString() << " "
                      << gDatabase->lastError().description.toStdString();
        return texts;
    }
    for (; !rs->eof(); rs->moveNext()) texts << rs->value(field).toString();
    return texts;
}
