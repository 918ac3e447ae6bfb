#pragma once
// The program's main window on a copy of the sample database, made after the suite's
// own preparations and shown as the start-up shows it: the fixture of the tests of the
// main window's commands and child windows.

#include <gtest/gtest.h>

#include <memory>

#include "app/frmMain.h"
#include "platform/Prompt.h"

class QAction;

class MainWindowFixture : public testing::Test {
protected:
    // The sample database opened, prepare(), the window made and showWindow().
    void SetUp() override;
    // The window closed and deleted, the events run, the database closed.
    void TearDown() override;

    // What a suite sets up before the window is made.
    virtual void prepare() {}
    // Shows the new window: by default placed as the start-up places it.
    virtual void showWindow();
    // Shows it instead at the size of a common laptop screen, the active window of the
    // program.
    void showAtLaptopSize();

    // A main-window command by its menu item name.
    QAction* action(const char* name) const;

    PromptScript script_;
    std::unique_ptr<frmMain> window_;
};
