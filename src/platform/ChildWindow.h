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

class QMdiArea;
class QMdiSubWindow;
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
    // himself: once the frame's size is no longer the one the last fit gave it (the user
    // dragged its edge, or arranged the windows), the size stays his. A maximized or
    // minimized window keeps its state; its first fit is the size it is restored to.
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
    QSize fittedSize_;  // the frame's size after the last fit
};

// Shows the Action menu items named by the area's active child; hides the menu when it
// names none or no child is left.
void UpdateActionMenu(QMdiArea* area);
