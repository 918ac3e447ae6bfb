#include "MainWindowFixture.h"

#include <QAction>

#include "db/SharedState.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

void MainWindowFixture::SetUp() {
    gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
    gAskWorkDate = false;
    OpenSampleDatabase();
    gRaspRs.reset();
    gDbReady = true;
    prepare();
    window_ = std::make_unique<frmMain>();
    showWindow();
}

void MainWindowFixture::TearDown() {
    if (window_) window_->close();
    window_.reset();
    gDbReady = false;
    ProcessEvents();
    CloseTestDatabase();
}

void MainWindowFixture::showWindow() { window_->showPlaced(); }

QAction* MainWindowFixture::action(const char* name) const {
    return window_->commandAction(QString::fromLatin1(name));
}
