/*
 * Tests the main window's remote-access menu items against a deployment file that gives the
 * support phone, e-mail and any extra keys. The fixture swaps in a program starter that records
 * each program and answers with `startWorks`, and a desktop opener that reports success for any
 * URL. It also points PATH at the test's own `bin` folder, so a tool is found only when a test
 * writes one there. Each test triggers a command's action, answers the fixture's prompt script,
 * then checks the prompts, the status line, the programs started and what was made on disk.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>

#include "MainWindowFixture.h"
#include "app/ExternalPrograms.h"
#include "app/RemoteAccess.h"
#include "app/frmMain.h"
#include "db/SharedState.h"
#include "platform/Deployment.h"
#include "platform/DesktopOpen.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "services/FrmObnova.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// The help message before the tool starts; the phone and e-mail are the ones `deploy` writes.
const QString kHelp1 = QStringLiteral(
    "Сообщите нам название программы и данные для подключения к Вашему компьютеру по "
    "бесплатному телефону 8-800-111-22-33 или e-mail: help@tessora.test\r\n\r\n"
    "Показывать это сообщение в дальнейшем?");
// The help message of "mnuAA", which asks the user to fetch a tool first.
const QString kHelp2 = QStringLiteral(
    "Скачайте с официального сайта программу для удаленного доступа, после сообщите нам "
    "название программы и данные для подключения к Вашему компьютеру по бесплатному "
    "телефону 8-800-111-22-33 или e-mail: help@tessora.test\r\n\r\n"
    "Показывать это сообщение в дальнейшем?");

class RemoteAccessTest : public MainWindowFixture {
protected:
    void prepare() override {
        // Records each program, ignores its arguments, and returns `startWorks`, so a test can
        // make the next start fail.
        SetProgramStarter([this](const QString& program, const QStringList& args, StartError*) {
            started << program;
            Q_UNUSED(args);
            return startWorks;
        });
        SetDesktopOpener([](const QUrl&) { return true; });
        // No tool on PATH for these tests.
        path_ = std::make_unique<ScopedEnv>("PATH", TestFile(QStringLiteral("bin")));
    }
    // The base teardown runs first, while the starter and opener are still replaced; PATH and the
    // hooks are restored after it.
    void TearDown() override {
        MainWindowFixture::TearDown();
        path_.reset();
        SetDesktopOpener(nullptr);
        SetProgramStarter(nullptr);
        SetDeploymentFile(QString());
    }

    // Each call writes the file anew, so keys from an earlier call's `extra` are gone.
    void deploy(const QString& extra) {
        SetDeploymentFile(WriteTestFile(QStringLiteral("conf/tessora.conf"),
                                        (QStringLiteral("[General]\nSupportPhone=8-800-111-22-33\n"
                                                        "SupportEmail=help@tessora.test\n") +
                                         extra)
                                            .toUtf8()));
    }
    // Goes through the same QAction a menu uses, found by its command name.
    void run(const char* item) { window_->commandAction(QString::fromLatin1(item))->trigger(); }

    QStringList started;
    bool startWorks = true;
    std::unique_ptr<ScopedEnv> path_;
};

}  // namespace

// An executable `bin/anydesk` on PATH counts as installed; it is started by its full path after
// one Yes/No message.
TEST_F(RemoteAccessTest, AnInstalledToolStartsAfterTheHelpMessage) {
    deploy(QString());
    const QString tool = WriteTestFile(QStringLiteral("bin/anydesk"), "#!/bin/sh\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner);
    script_.answer(vbYes);
    run("mnuAnyDesk");
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text, kHelp1);
    EXPECT_EQ(script_.records()[0].buttons, vbYesNo);
    EXPECT_EQ(script_.records()[0].icon, vbInformation);
    EXPECT_EQ(started, QStringList{tool});
    EXPECT_EQ(window_->statusText(), QStringLiteral("Запуск программы удаленного доступа..."));

    // "Нет" switches the message off for both items.
    script_.clear();
    // "Нет" still starts the tool (the count of 3 below includes this run) and stores "True" under
    // `УдаленДоступСооб`. After that, runs show no message box, only the page window.
    script_.answer(vbNo);
    run("mnuAnyDesk");
    EXPECT_EQ(GetSetting(QStringLiteral("Settings"), QStringLiteral("УдаленДоступСооб")),
              QStringLiteral("True"));
    script_.clear();
    run("mnuAnyDesk");
    script_.add(PromptAnswer{});  // the page window
    run("mnuAA");
    for (const PromptRecord& r : script_.records()) EXPECT_EQ(r.kind, PromptKind::Modal);
    EXPECT_EQ(started.size(), 3);

    // A tool that does not start says so.
    startWorks = false;
    run("mnuAnyDesk");
    EXPECT_EQ(window_->statusText(),
              QStringLiteral("Не удалось запустить программу удаленного доступа."));
}

TEST_F(RemoteAccessTest, AMissingToolIsDownloadedOnlyWhenAskedAndConfigured) {
    // No hash configured: no question, nothing fetched, a word on how to get the tool.
    deploy(QStringLiteral("RemoteAccessDownload=https://127.0.0.1:1/AnyDesk\n"));
    run("mnuAnyDesk");
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_TRUE(script_.records()[0].text.startsWith(
        QStringLiteral("Программа для удаленного доступа AnyDesk не установлена.")));
    EXPECT_FALSE(QFileInfo::exists(RemoteAccessFolder()));

    // Configured, and the user says "Нет": no folder, no download.
    deploy(
        QStringLiteral("RemoteAccessDownload=https://127.0.0.1:1/AnyDesk\n"
                       "RemoteAccessSha256=00ff\n"));
    script_.clear();
    script_.answer(vbNo);
    run("mnuAnyDesk");
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text,
              QStringLiteral("К сожалению, программа для удаленного доступа не найдена. Скачать с "
                             "официального сайта и запустить программу AnyDesk?"));
    EXPECT_EQ(script_.records()[0].icon, vbQuestion);
    EXPECT_FALSE(QFileInfo::exists(RemoteAccessFolder()));
    EXPECT_TRUE(started.isEmpty());

    // "Да" with nothing listening: the folder is made (owner only), the failure said.
    script_.clear();
    // The folder is made before the download and keeps no read access for group or others and no
    // write access for others, even though the download fails.
    script_.answer(vbYes);
    run("mnuAnyDesk");
    EXPECT_TRUE(QFileInfo(RemoteAccessFolder()).isDir());
    EXPECT_EQ(QFileInfo(RemoteAccessFolder()).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_EQ(window_->statusText(),
              QStringLiteral("Не удалось скачать программу удаленного доступа."));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(RemoteAccessTest, ThePagesOpenInTheWebPageWindow) {
    deploy(
        QStringLiteral("AmmyyAdminPage=https://127.0.0.1:1/ru/\n"
                       "RemoteAccessInstructions=https://127.0.0.1:1/journal/instructions/"
                       "313854\n"));
    // Each page window must be a FrmObnova. Its text is kept and it is left with Cancel, which is
    // what gives the status "Отменено пользователем.".
    QStringList pages;
    auto leave = [&](QDialog* d) {
        auto* w = qobject_cast<FrmObnova*>(d);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Удаленный доступ"));
        pages << w->WebBrowser1->toPlainText();
        w->Cancel->click();
    };
    // Two records: the help message, answered Да, then the page window.
    script_.answer(vbYes).drive(leave);
    run("mnuAA");
    ASSERT_EQ(script_.records().size(), 2);
    EXPECT_EQ(script_.records()[0].text, kHelp2);
    EXPECT_EQ(window_->statusText(), QStringLiteral("Отменено пользователем."));

    // Cleared so the next status check sees only what "mnuSpravUD" sets.
    window_->setStatusText(QString());
    script_.clear();
    script_.drive(leave);
    run("mnuSpravUD");
    ASSERT_EQ(script_.records().size(), 1);  // no help message before the instructions
    EXPECT_EQ(window_->statusText(), QStringLiteral("Отменено пользователем."));
    ASSERT_EQ(pages.size(), 2);
    // The page text ends with the URL from the deployment file.
    EXPECT_TRUE(pages[0].endsWith(QStringLiteral("https://127.0.0.1:1/ru/")));
    EXPECT_TRUE(
        pages[1].endsWith(QStringLiteral("https://127.0.0.1:1/journal/instructions/313854")));
}
