/*
 * A test main window: a QMainWindow around a QMdiArea that records status texts and asked-for
 * commands, and builds a hidden Action menu on demand. The setup constructor delegates to the
 * plain one, then applies the menu, child-area and command options, and installs itself as
 * TheShell when asked. SampleShellTest pairs it with the sample database: SetUp resets shared
 * state, opens the sample, then installs and shows a shell; TearDown deletes the shell, processes
 * events and resets the state again.
 */
#include "support/FakeShell.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "db/SharedState.h"
#include "platform/Controls.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

FakeShell::FakeShell(int month, int year) : area_(new QMdiArea(this)), month_(month), year_(year) {
    setCentralWidget(area_);
    resize(1100, 750);
}

FakeShell::FakeShell(const FakeShellSetup& setup) : FakeShell(setup.month, setup.year) {
    if (setup.actionMenu) addActionMenu();
    childArea_ = setup.childArea;
    knowsCommands = setup.knowsCommands;
    if (setup.install) SetShell(this);
}

FakeShell::~FakeShell() {
    // Cleared only while this shell is still the installed one, so a shell installed later is left
    // in place.
    if (TheShell() == this) SetShell(nullptr);
}

void FakeShell::setStatusText(const QString& text) {
    status_ = text;
    statusLog << text;
}

void FakeShell::showChild(QWidget* w) {
    if (!w) return;
    // A widget already inside a subwindow is not wrapped a second time.
    if (childArea_ && !qobject_cast<QMdiSubWindow*>(w->parentWidget())) area_->addSubWindow(w);
    w->show();
}

bool FakeShell::runCommand(const QString& name) {
    commands << name;
    if (onCommand) onCommand(name);
    return knowsCommands;
}

QMenu* FakeShell::addActionMenu() {
    // A second call returns the same menu instead of adding another.
    if (actionMenu_) return actionMenu_;
    actionMenu_ = menuBar()->addMenu(QStringLiteral("&Действия"));
    actionMenu_->setObjectName(QStringLiteral("mnudeistvie"));
    for (const char* name :
         {"mnuins_oc", "mnudel_oc", "mnuinsert", "mnuins_uv", "mnuins_nuv", "mnudelet"}) {
        QAction* a = actionMenu_->addAction(QString::fromLatin1(name));
        a->setObjectName(QString::fromLatin1(name));
    }
    // The menu itself is hidden; itemVisible answers for it under the name "mnudeistvie".
    actionMenu_->menuAction()->setVisible(false);
    return actionMenu_;
}

QAction* FakeShell::item(const char* name) const {
    return actionMenu_ ? actionMenu_->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

bool FakeShell::itemVisible(const QString& name) const {
    if (!actionMenu_) return false;
    if (name == QLatin1String("mnudeistvie")) return actionMenu_->menuAction()->isVisible();
    const QAction* a = item(name.toLatin1().constData());
    return a && a->isVisible();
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
    // The destructor also uninstalls the shell, since SetUp installed this same one.
    delete shell_;
    shell_ = nullptr;
    ProcessEvents();
    ResetSharedState();
}
