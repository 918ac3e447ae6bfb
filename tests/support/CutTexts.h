#pragma once
// What a user sees of a text that may not fit: the tooltip the widget shows when the
// mouse rests at a point, as the platform asks for it.

#include <QApplication>
#include <QHelpEvent>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QToolTip>
#include <QWidget>

// The tooltip shown after the mouse rested at `pos` of `widget` (empty: none).
inline QString ToolTipAt(QWidget* widget, const QPoint& pos) {
    // A tooltip hidden before lingers for a moment.
    QToolTip::hideText();
    (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
    QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}
