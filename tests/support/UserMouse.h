#pragma once
// The mouse as the user's hand moves it: onto a point, over a frame's corner to size the
// window, onto a link of a page, through a menu of the menu bar.

#include <QPoint>
#include <QString>
#include <QStyle>

class QAction;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QScrollBar;
class QTextBrowser;
class QWidget;

// The mouse moved onto a point of a widget with no button held, a moment after the last
// action, in two steps as a hand moves it (a frame takes what lies under the mouse from
// the step before). QTest moves
// the cursor instead, which the offscreen screen keeps within its own 800 pixels, short
// of a main window at a laptop's size.
void HoverAt(QWidget* widget, QPoint at);

// The frame's bottom right corner dragged by the mouse by (dx, dy), as the user sizes a
// window.
void DragFrameCorner(QMdiSubWindow* sub, int dx, int dy);

// A click on a button of the frame's caption (minimize, maximize, restore, its window
// menu), where the style draws it.
void ClickTitleButton(QMdiSubWindow* sub, QStyle::SubControl button);

// A click on the restore button of a maximized child window: where the main window's menu
// bar took its buttons, there; otherwise on its caption.
void ClickRestoreButton(QMdiSubWindow* sub);

// Notches of the mouse wheel turned over a point of a widget, one event each as a wheel
// sends them (120 eighths of a degree): down, or to the right sideways (a tilted wheel),
// for a positive count.
void TurnWheel(QWidget* widget, QPoint at, int notches, Qt::Orientation orientation = Qt::Vertical);

// A click in the scroll bar's trough past its handle (before it when `back`), where the
// style draws the trough.
void ClickTrough(QScrollBar* bar, bool back = false);

// The scroll bar's handle dragged by the mouse by `pixels` along the bar.
void DragHandle(QScrollBar* bar, int pixels);

// A click on the first link of the page that leads to href; false: the page has none.
bool ClickLink(QTextBrowser* browser, const QString& href);

// A click on the menu's title in the menu bar, then on its item.
void ChooseFromMenu(QMenuBar* bar, QMenu* menu, QAction* item);
