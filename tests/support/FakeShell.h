#pragma once
// The main window of the tests: an area of child windows, the status line, a working
// month, the Action menu the journals fill and the commands asked of it, installed for
// one scope.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Shell.h"

class QAction;
class QMdiArea;
class QMenu;

// What a suite wants of the fake main window.
struct FakeShellSetup {
    int month = 9;
    int year = 2022;
    bool actionMenu = false;     // with the Action menu (addActionMenu)
    bool childArea = true;       // false: child windows shown on their own
    bool knowsCommands = false;  // runCommand answers true
    bool install = false;        // installed as TheShell() while it lives
};

class FakeShell : public QMainWindow, public Shell {
public:
    explicit FakeShell(int month = 9, int year = 2022);
    explicit FakeShell(const FakeShellSetup& setup);
    ~FakeShell() override;
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;

    // Panel 1; every text is kept in statusLog as well.
    void setStatusText(const QString& text) override;
    QString statusText() const override { return status_; }
    int workMonth() const override { return month_; }
    int workYear() const override { return year_; }
    // nullptr after withoutChildArea().
    QMdiArea* mdiArea() override { return childArea_ ? area_ : nullptr; }
    // As the main window does: into the area unless already there, then shown; without
    // a child area, shown on its own.
    void showChild(QWidget* w) override;
    // nullptr until addActionMenu().
    QMenu* actionMenu() override { return actionMenu_; }
    // Records the command and hands it to onCommand; true when knowsCommands says so.
    bool runCommand(const QString& name) override;

    // Shows the window as the active main window of the program.
    void showActive();
    // Adds the Action menu ("&Действия") with the items the journals name, hidden as the
    // main window leaves it; returns it.
    QMenu* addActionMenu();
    // Child windows are shown on their own from now on, as with no main window area.
    void withoutChildArea() { childArea_ = false; }
    // An item of the Action menu by its name (nullptr when none); whether it is shown
    // ("mnudeistvie": the menu itself).
    QAction* item(const char* name) const;
    bool itemVisible(const QString& name) const;

    QStringList commands;
    bool knowsCommands = false;
    std::function<void(const QString&)> onCommand;
    QStringList statusLog;  // every status text in order

private:
    QMdiArea* area_;
    QMenu* actionMenu_ = nullptr;
    bool childArea_ = true;
    QString status_;
    int month_;
    int year_;
};

// Installs a fake main window for one scope (as TheShell()) and removes it afterwards.
class ScopedShell {
public:
    explicit ScopedShell(Shell* shell);
    ~ScopedShell();
    ScopedShell(const ScopedShell&) = delete;
    ScopedShell& operator=(const ScopedShell&) = delete;
};

// A test on the sample database with the shared state as the start-up leaves it and a
// fake main window shown and installed.
class SampleShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    FakeShell* shell_ = nullptr;
};
