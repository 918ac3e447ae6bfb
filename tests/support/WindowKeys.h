#pragma once
// Keys of the main window as a keyboard sends them to the widget that has the focus.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "support/TestSupport.h"

// Ctrl+Tab: the child area's next window becomes the active one.
inline void PressCtrlTab() {
    QWidget* from = QApplication::focusWidget();
    ASSERT_NE(from, nullptr);
    QTest::keyPress(from, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(from, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
    ProcessEvents();
}
