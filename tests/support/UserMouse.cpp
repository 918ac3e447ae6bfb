/*
 * Drives widgets as a user's mouse would. Each helper asks the style where a frame corner, caption
 * button, scroll bar part, link or menu item lies, then sends presses, moves, clicks or wheel
 * turns there through QTest or direct events. Most then run the posted events with ProcessEvents.
 * The frame helpers first wait and move the pointer through HoverAt, and ScrollBarPart rebuilds a
 * scroll bar's style option so its geometry matches the drawing. A helper that finds nothing to
 * click fails the current test through a gtest assertion, or returns false.
 */
#include "support/UserMouse.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QWheelEvent>
#include <cstdlib>

#include "support/TestSupport.h"

// The moves carry no button and go straight to the widget, with the global point taken from
// mapToGlobal.
void HoverAt(QWidget* widget, QPoint at) {
    // A frame finds its border and buttons again a fifth of a second after it was sized;
    // a hand is never quicker.
    QTest::qWait(250);
    for (int step = 0; step < 2; ++step) {
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
}

void DragFrameCorner(QMdiSubWindow* sub, int dx, int dy) {
    // Two pixels in from the bottom-right edge, so the press lands on the frame's border and not
    // on its content.
    const QPoint corner(sub->width() - 2, sub->height() - 2);
    HoverAt(sub, corner);
    QTest::mousePress(sub, Qt::LeftButton, {}, corner);
    // Halfway, then the whole way. With dx = 40 and dy = -20 the pointer goes to +(20,-10) and
    // then +(40,-20); integer division drops odd halves toward zero.
    QTest::mouseMove(sub, corner + QPoint(dx / 2, dy / 2));
    QTest::mouseMove(sub, corner + QPoint(dx, dy));
    QTest::mouseRelease(sub, Qt::LeftButton, {}, corner + QPoint(dx, dy));
    ProcessEvents();
}

void ClickTitleButton(QMdiSubWindow* sub, QStyle::SubControl button) {
    // The option mirrors the frame's own caption: its flags, its state, the full width and the
    // style's title bar height. subControlRect then gives the button where the style draws it.
    QStyleOptionTitleBar opt;
    opt.initFrom(sub);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = sub->windowFlags();
    opt.titleBarState = int(sub->windowState());
    opt.rect =
        QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub));
    const QRect at = sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, button, sub);
    // A failed assertion also returns from this function, so nothing is clicked.
    ASSERT_TRUE(at.isValid()) << "no such button on the caption";
    HoverAt(sub, at.center());
    QTest::mouseClick(sub, Qt::LeftButton, {}, at.center());
    ProcessEvents();
}

// When the window's QMainWindow has a menu bar with a visible top-right corner widget, the restore
// button is looked for in that widget.
void ClickRestoreButton(QMdiSubWindow* sub) {
    auto* main = qobject_cast<QMainWindow*>(sub->window());
    auto* bar = main ? qobject_cast<QMenuBar*>(main->menuWidget()) : nullptr;
    QWidget* controls = bar ? bar->cornerWidget(Qt::TopRightCorner) : nullptr;
    if (!controls || !controls->isVisible()) {
        // No menu bar to take them: the window keeps its caption and its buttons.
        ClickTitleButton(sub, QStyle::SC_TitleBarNormalButton);
        return;
    }
    // The same three MDI buttons the controls show, so the normal button's rect comes out where it
    // is drawn.
    QStyleOptionComplex opt;
    opt.initFrom(controls);
    opt.subControls =
        QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
    const QRect at = controls->style()->subControlRect(QStyle::CC_MdiControls, &opt,
                                                       QStyle::SC_MdiNormalButton, controls);
    HoverAt(controls, at.center());
    QTest::mouseClick(controls, Qt::LeftButton, {}, at.center());
    ProcessEvents();
}

void TurnWheel(QWidget* widget, QPoint at, int notches, Qt::Orientation orientation) {
    // One notch is 120 units of angle. A positive count gives negative deltas, which in Qt turn
    // the wheel toward the user. Three notches send three events of -120, each followed by
    // ProcessEvents; zero sends none.
    const int step = notches > 0 ? -120 : 120;
    for (int i = 0; i < std::abs(notches); ++i) {
        const QPoint angle = orientation == Qt::Vertical ? QPoint(0, step) : QPoint(step, 0);
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
        ProcessEvents();
    }
}

namespace {

// Where the style draws a part of the scroll bar.
QRect ScrollBarPart(QScrollBar* bar, QStyle::SubControl part) {
    // The option carries the bar's range, position, steps and direction, so the style computes the
    // same parts it paints.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    // Without this flag the style lays a horizontal bar out as a vertical one.
    if (bar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

}  // namespace

void ClickTrough(QScrollBar* bar, bool back) {
    const QRect trough =
        ScrollBarPart(bar, back ? QStyle::SC_ScrollBarSubPage : QStyle::SC_ScrollBarAddPage);
    // Empty when the handle touches that end of the bar. The assertion then fails and returns
    // before any click.
    ASSERT_FALSE(trough.isEmpty()) << "no trough on that side of the handle";
    QTest::mouseClick(bar, Qt::LeftButton, {}, trough.center());
    ProcessEvents();
}

void DragHandle(QScrollBar* bar, int pixels) {
    const QPoint from = ScrollBarPart(bar, QStyle::SC_ScrollBarSlider).center();
    const QPoint by = bar->orientation() == Qt::Vertical ? QPoint(0, pixels) : QPoint(pixels, 0);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    // Four moves, each a further quarter of the way, the last one landing exactly on pixels. Their
    // buttons state holds the left button, so the bar takes them as a drag.
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + by * step / 4;
        QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, from + by);
    ProcessEvents();
}

// Looks at each fragment of each block and clicks the first one whose anchor equals href exactly.
// Returns false when no fragment matches; no events are processed afterwards.
bool ClickLink(QTextBrowser* browser, const QString& href) {
    for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().anchorHref() != href) continue;
            QTextCursor c(browser->document());
            // One past the fragment's start, so the cursor rect lies inside the link and not at
            // its left edge.
            c.setPosition(f.position() + 1);
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {},
                              browser->cursorRect(c).center());
            return true;
        }
    }
    return false;
}

void ChooseFromMenu(QMenuBar* bar, QMenu* menu, QAction* item) {
    // Opens the menu by its title in the bar. ProcessEvents lets it show before the assertion
    // checks it.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ProcessEvents();
    ASSERT_TRUE(menu->isVisible()) << menu->title().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    ProcessEvents();
}
