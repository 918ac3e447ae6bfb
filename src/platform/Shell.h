#pragma once
// What a feature window needs of the main window. frmMain implements it; tests
// install a small fake, so every window can be tested without the main window.

#include <QString>

class QMdiArea;
class QMenu;
class QWidget;

class Shell {
public:
    virtual ~Shell() = default;
    // Panel 1 of the status bar: the one message line of the program.
    virtual void setStatusText(const QString& text) = 0;
    virtual QString statusText() const = 0;
    // The working month (1..12) and year of the hidden month and year selector.
    virtual int workMonth() const = 0;
    virtual int workYear() const = 0;
    // The area child windows live in (nullptr: show them as top-level windows).
    virtual QMdiArea* mdiArea() = 0;
    // Shows a window as a child of the main window.
    virtual void showChild(QWidget* w) = 0;
    // The Action menu ("&Действия") that journals show and fill; nullptr when none.
    virtual QMenu* actionMenu() = 0;
    // Runs a main-window command by its menu item name ("mnugrup"); false if unknown.
    virtual bool runCommand(const QString& name) = 0;
    // Whether the main window offers that command now: its item shown and enabled.
    virtual bool commandOffered(const QString& name) const { return !name.isEmpty(); }
};

// The installed shell (the main window, or a test's fake); may be nullptr.
Shell* TheShell();
void SetShell(Shell* shell);
// Writes panel 1 when a shell is installed.
void ShowStatus(const QString& text);
// Shows a new window as a child of the main window, or on its own without a shell.
void ShowChildWindow(QWidget* w);
// Brings an open window to the front: its frame restored, shown and made the active
// child, or the window itself raised and activated when it has no frame.
void BringToFront(QWidget* w);
