#pragma once
// A main window stand-in with an MDI area, the sample database and the start-up's
// shared values, for the directory window tests.

#include <gtest/gtest.h>

#include <QStringList>

#include "db/DirectoryKind.h"
#include "support/FakeShell.h"

class QMdiArea;
class QMdiSubWindow;
class QTreeWidget;
class QTreeWidgetItem;
class frmSPRAV;

class DirectoryTest : public SampleShellTest {
protected:
    // Opens (or brings to the front) the window of a kind as the menu would.
    frmSPRAV* open(DirectoryKind kind);
    QMdiSubWindow* subOf(frmSPRAV* w) const;
    int windowCount() const;
};

// The captions of the columns a user sees.
QStringList VisibleHeaders(QTreeWidget* list);
// The texts of one tree column, top to bottom.
QStringList ColumnTexts(QTreeWidget* list, int column);
// The row keys (last column) top to bottom.
QList<qint64> RowKeys(frmSPRAV* w, QTreeWidget* list);
// Column texts of a query, in its order.
QStringList QueryTexts(const QString& sql, const QString& field, const QVariantList& params = {});
