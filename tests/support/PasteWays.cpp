/*
 * Drives each paste way through the events a user's action produces on a QLineEdit. PasteWith
 * first gives the box the focus and selects its whole text. It then sends a key click, or a
 * right-click event followed by picking Paste in the menu that opens, or a drag-enter and a drop
 * that carry the clipboard's text.
 */
#include "support/PasteWays.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

const char* PasteByName(PasteBy way) {
    switch (way) {
        case PasteBy::CtrlV:
            return "Ctrl+V";
        case PasteBy::ShiftInsert:
            return "Shift+Insert";
        case PasteBy::ContextMenu:
            return "the context menu";
        case PasteBy::Drop:
            return "a drop";
    }
    // Reached only by a value outside the four enumerators.
    return "";
}

void PasteWith(QLineEdit* edit, PasteBy way) {
    edit->setFocus(Qt::OtherFocusReason);
    // With everything selected, a key or menu paste replaces the whole text rather than inserting
    // at the cursor.
    edit->selectAll();
    switch (way) {
        case PasteBy::CtrlV:
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            break;
        case PasteBy::ShiftInsert:
            QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case PasteBy::ContextMenu: {
            // A right click: the platform asks the box for its menu, the user picks Paste.
            const QPoint at = edit->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
            QApplication::sendEvent(edit, &event);
            // The box's menu is open by the time sendEvent returns, and is found as the
            // application's active popup.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            // The menu's Paste, known by the key it names.
            const QString key =
                QLatin1Char('\t') +
                QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
            QAction* paste = nullptr;
            for (QAction* a : menu->actions())
                if (a->text().endsWith(key)) paste = a;
            ASSERT_TRUE(paste);
            menu->setActiveAction(paste);
            // Return triggers the active action, just as a user confirming the highlighted entry
            // does.
            QTest::keyClick(menu, Qt::Key_Return);
            break;
        }
        case PasteBy::Drop: {
            // The events only point at this data, so it must outlive both sendEvent calls in this
            // block.
            QMimeData data;
            data.setText(QGuiApplication::clipboard()->text());
            const QPointF at = edit->rect().center();
            // A real drag sends the enter before the drop, at the same point, and the drop follows
            // it here.
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(edit, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &drop);
            break;
        }
    }
}
