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

FakeShell::FakeShell() : area_(new QMdiArea(this)) {
    setCentralWidget(area_);
    resize(1100, 750);
}

void FakeShell::showChild(QWidget* w) {
    if (!qobject_cast<QMdiSubWindow*>(w->parentWidget())) area_->addSubWindow(w);
    w->show();
}

void DirectoryTest::SetUp() {
    OpenSampleDatabase();
    ASSERT_TRUE(gDatabase);
    gSchoolMode = 0;
    gSubgroupCount = 9;
    SetComboAutoComplete(true);
    const char* const abbr[2][3] = {{"П", "Г", "А"}, {"У", "К", "А"}};
    for (int wording = 0; wording < 2; ++wording)
        for (int noun = 0; noun < 3; ++noun)
            gTermAbbr[wording][noun] = QString::fromUtf8(abbr[wording][noun]);
    gColorTable = {0xFF0000, 0x008200, 0xCE009C, 0x000084, 0x31CF00, 0x0065FF, 0x9C00CE, 0xAACC00};
    shell_ = new FakeShell;
    SetShell(shell_);
    shell_->show();
    QApplication::setActiveWindow(shell_);
    ProcessEvents();
}

void DirectoryTest::TearDown() {
    SetShell(nullptr);
    delete shell_;
    ProcessEvents();
    gSchoolMode = 0;
    CloseTestDatabase();
}

frmSPRAV* DirectoryTest::open(int kind) {
    gSprKind = -1;  // the menu sets it; LoadNewSpr must not rely on a stale value
    frmSPRAV* w = LoadNewSpr(kind);
    ProcessEvents();
    return w;
}

QMdiSubWindow* DirectoryTest::subOf(frmSPRAV* w) const {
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
        ADD_FAILURE() << "query failed: " << sql.toStdString() << " "
                      << gDatabase->lastError().description.toStdString();
        return texts;
    }
    for (; !rs->eof(); rs->moveNext()) texts << rs->value(field).toString();
    return texts;
}
