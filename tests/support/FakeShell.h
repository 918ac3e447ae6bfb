#pragma once
// The main window of the tests: an area of child windows, the status line, a working
// month and the commands asked of it, installed for one scope.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "platform/Shell.h"

class QMdiArea;

class FakeShell : public QMainWindow, public Shell {
public:
    explicit FakeShell(int month = 9, int year = 2022);
    ~FakeShell() override;
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;

    void setStatusText(const QString& text) override { status_ = text; }
    QString statusText() const override { return status_; }
    int workMonth() const override { return month_; }
    int workYear() const override { return year_; }
    QMdiArea* mdiArea() override { return area_; }
    // As the main window does: into the area unless already there, then shown.
    void showChild(QWidget* w) override;
    QMenu* actionMenu() override { return nullptr; }
    // Records the command; true when knowsCommands says so.
    bool runCommand(const QString& name) override;

    // Shows the window as the active main window of the program.
    void showActive();

    QStringList commands;
    bool knowsCommands = false;

private:
    QMdiArea* area_;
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
