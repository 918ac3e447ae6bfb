#include "support/FakeShell.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "db/SharedState.h"
#include "platform/Controls.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

FakeShell::FakeShell(int month, int year) : area_(new QMdiArea(this)), month_(month), year_(year) {
    setCentralWidget(area_);
    resize(1100, 750);
}

FakeShell::~FakeShell() {
    if (TheShell() == this) SetShell(nullptr);
}

void FakeShell::showChild(QWidget* w) {
    if (!w) return;
    if (!qobject_cast<QMdiSubWindow*>(w->parentWidget())) area_->addSubWindow(w);
    w->show();
}

bool FakeShell::runCommand(const QString& name) {
    commands << name;
    return knowsCommands;
}

void FakeShell::showActive() {
    show();
    QApplication::setActiveWindow(this);
    ProcessEvents();
}

ScopedShell::ScopedShell(Shell* shell) { SetShell(shell); }

ScopedShell::~ScopedShell() { SetShell(nullptr); }

void SampleShellTest::SetUp() {
    ResetSharedState();
    OpenSampleDatabase();
    ASSERT_TRUE(gDatabase);
    shell_ = new FakeShell;
    SetShell(shell_);
    shell_->showActive();
}

void SampleShellTest::TearDown() {
    delete shell_;
    shell_ = nullptr;
    ProcessEvents();
    ResetSharedState();
}
