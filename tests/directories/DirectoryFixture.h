#pragma once
// A main window stand-in with an MDI area, the sample database and the start-up's
// shared values, for the directory window tests.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QStringList>

#include "platform/Shell.h"

class QMdiArea;
class QMdiSubWindow;
class QTreeWidget;
class QTreeWidgetItem;
class frmSPRAV;

class FakeShell : public QMainWindow, public Shell {
public:
    FakeShell();
    void setStatusText(const QString& text) override { status_ = text; }
    QString statusText() const override { return status_; }
    int workMonth() const override { return 9; }
    int workYear() const override { return 2022; }
    QMdiArea* mdiArea() override { return area_; }
    void showChild(QWidget* w) override;
    QMenu* actionMenu() override { return nullptr; }
    bool runCommand(const QString&) override { return false; }

private:
    QMdiArea* area_;
    QString status_;
};

class DirectoryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens (or brings to the front) the window of a kind as the menu would.
    frmSPRAV* open(int kind);
    QMdiSubWindow* subOf(frmSPRAV* w) const;
    int windowCount() const;

    FakeShell* shell_ = nullptr;
};

// The captions of the columns a user sees.
QStringList VisibleHeaders(QTreeWidget* list);
// The texts of one tree column, top to bottom.
QStringList ColumnTexts(QTreeWidget* list, int column);
// The row keys (last column) top to bottom.
QList<qint64> RowKeys(frmSPRAV* w, QTreeWidget* list);
// Column texts of a query, in its order.
QStringList QueryTexts(const QString& sql, const QString& field, const QVariantList& params = {});
