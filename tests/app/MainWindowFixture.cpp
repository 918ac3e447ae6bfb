/*
 * Builds the main window for command tests: shared state reset, sample database opened and marked
 * ready, the suite's prepare() run, then the window made and shown.
 */
#include "MainWindowFixture.h"

#include <QAction>
#include <QApplication>

#include "db/SharedState.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

void MainWindowFixture::SetUp() {
    ResetSharedState();
    gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
    gAskWorkDate = false;
    OpenSampleDatabase();
    gDbReady = true;
    prepare();
    window_ = std::make_unique<frmMain>();
    showWindow();
}

// Events run after deletion, so pending deletions finish before the state is reset.
void MainWindowFixture::TearDown() {
    if (window_) window_->close();
    window_.reset();
    ProcessEvents();
    ResetSharedState();
}

void MainWindowFixture::showWindow() { window_->showPlaced(); }

void MainWindowFixture::showAtLaptopSize() {
    window_->resize(1366, 768);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    ProcessEvents();
}

QAction* MainWindowFixture::action(const char* name) const {
    return window_->commandAction(QString::fromLatin1(name));
}
