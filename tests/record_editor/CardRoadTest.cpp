// The road from a directory window through the card and back: the window opens the
// card, and after a save lists, follows and selects the saved row.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidget>

#include "db/DataAccess.h"
#include "directories/DirectoryWindows.h"
#include "directories/frmSPRAV.h"
#include "platform/Controls.h"
#include "record_editor/CardSupport.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"

namespace {

// Built on the SampleShellTest fixture. open() loads a directory window of the given kind and
// handles pending events, so the window's list is filled before a test reads it.
class CardRoadTest : public SampleShellTest {
protected:
    frmSPRAV* open(DirectoryKind kind) {
        frmSPRAV* w = LoadNewSpr(kind);
        ProcessEvents();
        return w;
    }
};

// The keys of the selected rows of a list.
QList<qint64> SelectedKeys(frmSPRAV* w, QTreeWidget* list) {
    // Each selected item gives the key held in the window's key column. Comparing the result with
    // a one-element list therefore checks that exactly that one row is selected.
    QList<qint64> keys;
    for (QTreeWidgetItem* item : list->selectedItems())
        keys << frmSPRAV::RowKey(item, w->KeyColumn());
    return keys;
}

void SaveByKeys(frmSD1& card) {
    // Ctrl+Return goes to the focused control, or to the card itself when nothing in it has focus.
    // This lets the shortcut reach the card whichever field was typed into last.
    QWidget* target = card.focusWidget() ? card.focusWidget() : static_cast<QWidget*>(&card);
    QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
}

// The next card is driven by `drive`; `result` (when given) receives what the card did.
void DriveCard(PromptScript& script, const std::function<void(frmSD1&)>& drive,
               CardResult* result = nullptr) {
    // The handler is registered before the action that opens the card. The card's result is read
    // after drive has run, while the dialog still exists.
    script.drive([drive, result](QDialog* d) {
        auto* card = qobject_cast<frmSD1*>(d);
        // If the dialog is not an frmSD1, its class name is reported and the handler returns
        // without driving anything.
        ASSERT_TRUE(card) << d->metaObject()->className();
        drive(*card);
        if (result) *result = card->cardResult();
    });
}

// Insert on the list opens an empty teacher card. After the save, the list has one more row, the
// database holds the typed name under the returned key, and that key is the only selected one.
TEST_F(CardRoadTest, InsertInTheTeachersWindowAddsAndSelectsTheNewTeacher) {
    frmSPRAV* w = open(kKindTeachers);
    ASSERT_TRUE(w);
    const int rows = w->Спр->topLevelItemCount();
    PromptScript script;
    CardResult result;
    DriveCard(
        script,
        [](frmSD1& card) {
            EXPECT_EQ(card.windowTitle(), QStringLiteral("Преподаватель: Новая"));
            TypeInto(card, "Text1(1)", "Новикова Н.Н.");
            SaveByKeys(card);
        },
        &result);
    w->Спр->setFocus();
    QTest::keyClick(w->Спр, Qt::Key_Insert);
    // Exactly one dialog was shown, the card, so no message box came up along the way.
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_EQ(script.records().first().dialogObjectName, QStringLiteral("frmSD1"));
    EXPECT_EQ(w->Спр->topLevelItemCount(), rows + 1);
    ASSERT_TRUE(result.saved);
    const qint64 key = result.rowId;
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT FAMIO FROM SPPREP WHERE IDP=?"), {key}),
              QStringLiteral("Новикова Н.Н."));
    EXPECT_EQ(SelectedKeys(w, w->Спр), QList<qint64>{key});
}

// The load window is filtered by teacher (filter type 0). Saving a load for a different teacher
// must move the window's filter to that teacher, so the new row is listed and selected.
TEST_F(CardRoadTest, AddingALoadForAnotherTeacherSwitchesTheFilterToHim) {
    frmSPRAV* w = open(kKindNagr);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->FilterType(), 0);
    // Three entries are needed so that index 1 or 2 can always differ from the current one.
    ASSERT_GE(w->Cm1[0]->count(), 3);
    const QVariant before = w->Cm1[0]->currentData();
    QVariant chosen;
    PromptScript script;
    CardResult result;
    DriveCard(
        script,
        [&](frmSD1& card) {
            auto* teacher = Child<QComboBox>(card, "Cm1(0)");
            EXPECT_EQ(teacher->currentData(), before);  // the window's teacher is offered
            // Picks index 2 unless it is already current, else index 1, so the selection always
            // changes.
            ChooseIn(card, "Cm1(0)", teacher->currentIndex() == 2 ? 1 : 2);
            chosen = teacher->currentData();
            ChooseIn(card, "Cm1(1)", 0);
            ChooseIn(card, "Cm1(3)", 0);
            TypeInto(card, "Text1(4)", "24");
            // Queued ahead of the save, so the question is answered without blocking the test.
            PromptScript::current()->answer(vbYes);  // should the same load exist already
            SaveByKeys(card);
        },
        &result);
    w->Toolbar1_ButtonClick(QStringLiteral("keyAdd"));
    EXPECT_TRUE(result.saved);
    ASSERT_NE(chosen, before);
    EXPECT_EQ(w->Cm1[0]->currentData(), chosen);
    // IDP holds the load's teacher. It is compared as text with the chosen box data.
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT IDP FROM SPNAGR WHERE IDN=?"), {result.rowId}),
              chosen.toString());
    EXPECT_EQ(SelectedKeys(w, w->Спр), QList<qint64>{result.rowId});
}

TEST_F(CardRoadTest, EscInTheCardLeavesTheDatabaseAndTheListAlone) {
    frmSPRAV* w = open(kKindTeachers);
    ASSERT_TRUE(w);
    ASSERT_GT(w->Спр->topLevelItemCount(), 1);
    // Row 1 is selected by hand rather than row 0, so the final check shows the selection was
    // kept, not reset to the first row.
    QTreeWidgetItem* row = w->Спр->topLevelItem(1);
    w->Спр->clearSelection();
    w->Спр->setCurrentItem(row);
    row->setSelected(true);
    const qint64 key = frmSPRAV::RowKey(row, w->KeyColumn());
    // Name and memo are read in one string. coalesce keeps a null memo from turning the whole
    // concatenation null.
    const QString stored =
        ReadBack(QStringLiteral("SELECT FAMIO||coalesce(MEMO,'') FROM SPPREP WHERE IDP=?"), {key});
    const int counter = gChangeCounter;
    PromptScript script;
    // Starts as saved with an impossible key, so the check below proves that the card itself
    // reported no save.
    CardResult result{true, -1};
    DriveCard(
        script,
        [](frmSD1& card) {
            TypeInto(card, "Text1(2)", "не сохранять");
            QTest::keyClick(card.focusWidget(), Qt::Key_Escape);
        },
        &result);
    w->Спр->setFocus();
    // Return on the list opens the current row's card for editing.
    QTest::keyClick(w->Спр, Qt::Key_Return);
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(gChangeCounter, counter);
    EXPECT_EQ(
        ReadBack(QStringLiteral("SELECT FAMIO||coalesce(MEMO,'') FROM SPPREP WHERE IDP=?"), {key}),
        stored);
    EXPECT_EQ(SelectedKeys(w, w->Спр), QList<qint64>{key});
}

}  // namespace
