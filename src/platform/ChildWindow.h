#pragma once
// How a child window of the main window is activated and fitted. The journals, the
// directory windows, the rating window and the lessons import each hold one
// ChildActivation (the assistant page and the rating's print choice hold none): it tells
// the window once when it becomes the active child and once when it stops being it, and
// keeps the main window's Action menu ("&Действия") showing the items the active child
// names, hidden while that child names none.

#include <QPointer>
#include <QSize>
#include <QStringList>
#include <functional>

class QAbstractItemView;
class QMdiArea;
class QMdiSubWindow;
class QRect;
class QTableView;
class QWidget;

class ChildActivation {
public:
    // actionItems: the object names of the Action menu's items shown while the window
    // is the active child.
    explicit ChildActivation(QWidget* window, const QStringList& actionItems = {});
    ChildActivation(const ChildActivation&) = delete;
    ChildActivation& operator=(const ChildActivation&) = delete;

    // Called when the window becomes, and stops being, the active child.
    std::function<void()> onActivate;
    std::function<void()> onDeactivate;

    // From the window's showEvent: the first show follows the child area's activation
    // (a window of its own is active from its first show).
    void shown();
    // From the window's closeEvent: the window stops being active and its items leave
    // the menu.
    void closing();
    bool isActive() const { return active_; }

    // The window's frame sized to hold the window at its size hint, bounded by the child
    // area and moved to lie within it, for as long as the user has not sized the window
    // himself (UserSizedFrame): then the size stays his. A frame that tiling or the
    // cascade gave another size keeps it. A maximized or minimized window keeps its
    // state; its fit is the size it is restored to.
    void fit();
    // fit() the first time only: a window that fits once, when it is first shown.
    void fitOnce();
    bool fitted() const { return fitted_; }
    bool userSized() const { return userSized_; }

private:
    void areaActivated(QMdiSubWindow* sub);
    void activate();
    void deactivate();

    QPointer<QWidget> window_;
    QStringList items_;
    bool hooked_ = false;
    bool active_ = false;
    bool fitted_ = false;
    bool userSized_ = false;
    QSize fittedSize_;  // the size after the last fit of a window of its own
};

// Shows the Action menu items named by the area's active child; hides the menu when it
// names none or no child is left.
void UpdateActionMenu(QMdiArea* area);

// ---- the size of a child window's frame ----
//
// A frame has a size of its own: the one the program opened it at (or fitted it to), or
// the one the user gave it. Tiling and cascading place the frames without changing it,
// and the cascade gives it back; a window keeps for its next opening only a size the user
// gave it. The user sizes a frame by dragging its border or by "Размер" of its window
// menu, nothing else: maximizing, minimizing, restoring, tiling, the cascade and the
// program's own sizing never count as his.

// While it lives, a maximized frame is restored, so that what the program sizes is the
// frame it is restored to; at its end the frame is maximized again. Nothing is painted in
// between.
class NormalForSizing {
public:
    explicit NormalForSizing(QMdiSubWindow* sub);
    ~NormalForSizing();
    NormalForSizing(const NormalForSizing&) = delete;
    NormalForSizing& operator=(const NormalForSizing&) = delete;

private:
    QPointer<QMdiSubWindow> sub_;
    bool maximized_ = false;
};

// The program has just sized the frame as its own (its opening size, a fit).
void KeepOwnFrameSize(QMdiSubWindow* sub);
// The frame placed by "Расположить горизонтально/вертикально" or "Каскад", never below its
// least size: its own size stays.
void ArrangeFrame(QMdiSubWindow* sub, const QRect& frame);
// The least size the frame is usable at: its window's least size and the frame around it.
QSize LeastFrameSize(QMdiSubWindow* sub);
// The least height of a list or grid that shows rows rows under its header, with its
// frame and a horizontal scroll bar: a window's least size holds three.
int LeastViewHeight(const QAbstractItemView* view, int rows = 3);
// The least width of a journal's grid: its columns that stay in place while the rest
// scrolls, one more, its frame and a vertical scroll bar.
int FrozenGridWidth(const QTableView* grid, int columns);
// The frame's own size; its size now for a frame the program never sized.
QSize OwnFrameSize(QMdiSubWindow* sub);
// Whether the user has sized the frame himself since it opened.
bool UserSizedFrame(QMdiSubWindow* sub);
