/*
 * Tests the letter that sends the database archive to support through the desktop mail program.
 * Each test swaps the real launcher for one that records its calls, uses a fake shell for the
 * status text and a prompt script that records message boxes. Start arms a timer whose ticks
 * (Timer1_Timer) wait for the archive file and, once it exists, launch the mail program with
 * subject, body, the file and the recipient. The last test runs the same path from the main
 * window's menu command.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTimer>
#include <memory>

#include "app/ArchiveLetter.h"
#include "app/DatabaseCommands.h"
#include "app/frmMain.h"
#include "db/SharedState.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"

namespace {

// One recorded call to the mail launcher: the program and its arguments in order.
struct Launch {
    QString program;
    QStringList args;
};

class ArchiveLetterTest : public testing::Test {
protected:
    void SetUp() override {
        SetShell(&shell_);
        OpenSampleDatabase();
        // Every call is recorded. When launcherWorks_ is false the launcher fills err with code 53
        // and a message and returns false, so the letter takes its failure path and no real mail
        // program starts.
        letter_.MailLauncher = [this](const QString& program, const QStringList& args,
                                      StartError* err) {
            launches_ << Launch{program, args};
            if (!launcherWorks_) *err = {53, QStringLiteral("Программа xdg-email не найдена")};
            return launcherWorks_;
        };
    }
    void TearDown() override {
        SetShell(nullptr);
        CloseTestDatabase();
    }
    // Sets NAIM on every RASP row; the body's institution line is read from that column.
    void setInstitution(const QString& name) {
        ASSERT_TRUE(gDatabase->execute(QStringLiteral("UPDATE RASP SET NAIM = ?"), {name}));
    }

    FakeShell shell_{1, 2024};
    PromptScript script_;
    ArchiveLetter letter_;
    QList<Launch> launches_;
    bool launcherWorks_ = true;
};

// The expected body, lines joined by CRLF, with %1 where the institution name goes.
const QString kBody = QStringLiteral(
    "Здравствуйте!\r\n"
    "\r\n"
    "Высылаем Вам базу данных для разрешения возникших затруднений \r\n"
    "(кратко опишите причины затруднений)\r\n"
    "\r\n"
    "Наименование учебного заведения: \r\n"
    "%1\r\n"
    "\r\n"
    "Тессора  Версия: 4.0.0\r\n"
    "\r\n"
    "С уважением,\r\n"
    "(укажите фамилию, имя, отчество полностью, должность)\r\n");

TEST_F(ArchiveLetterTest, TheMailProgramGetsTheLetterWithTheFile) {
    setInstitution(QStringLiteral("Колледж связи"));
    letter_.ArchiveFile = WriteTestFile(QStringLiteral("Архив/work 1.zip"), "zip");
    letter_.Timer1_Timer();
    ASSERT_EQ(launches_.size(), 1);
    EXPECT_EQ(launches_[0].program, QStringLiteral("xdg-email"));
    // Argument order is subject, body, attachment, then the recipient last. Later tests rely on
    // it: args[3] is the body and args[5] the attached file.
    EXPECT_EQ(launches_[0].args,
              (QStringList{"--subject", "Тессора - база данных.", "--body",
                           kBody.arg(QStringLiteral("Колледж связи")), "--attach",
                           letter_.ArchiveFile, "support@tessora.ru"}));
    EXPECT_EQ(shell_.statusText(), QStringLiteral("Письмо успешно сформировано."));
    EXPECT_TRUE(script_.records().isEmpty());
    EXPECT_FALSE(letter_.Timer1->isActive());

    // An empty name leaves its line empty.
    setInstitution(QString());
    letter_.Timer1_Timer();
    ASSERT_EQ(launches_.size(), 2);
    EXPECT_EQ(launches_[1].args[3], kBody.arg(QString()));
}

// Start arms a 500 ms timer and resets WaitCount. Each tick without the file raises WaitCount and
// keeps the timer running. The 41st tick stops it, shows one critical box and sets the status
// without launching anything, so the wait lasts 40 × 500 ms = 20 s.
TEST_F(ArchiveLetterTest, WaitsFortyTicksForTheFileThenGivesUp) {
    letter_.Start(TestFile(QStringLiteral("Архив/never.zip")));
    EXPECT_TRUE(letter_.Timer1->isActive());
    EXPECT_EQ(letter_.Timer1->interval(), 500);
    for (int tick = 1; tick <= 40; ++tick) {
        letter_.Timer1_Timer();
        ASSERT_TRUE(letter_.Timer1->isActive()) << tick;
        EXPECT_EQ(letter_.Timer1->interval(), 500);
        EXPECT_EQ(letter_.WaitCount, tick);
    }
    EXPECT_TRUE(script_.records().isEmpty());
    letter_.Timer1_Timer();
    EXPECT_FALSE(letter_.Timer1->isActive());
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text, QStringLiteral("Архивный файл не найден."));
    EXPECT_EQ(script_.records()[0].icon, vbCritical);
    EXPECT_EQ(shell_.statusText(), QStringLiteral("Архивная копия базы данных не найдена."));
    EXPECT_TRUE(launches_.isEmpty());

    // The next letter waits its full time again.
    letter_.Start(letter_.ArchiveFile);
    EXPECT_EQ(letter_.WaitCount, 0);
    letter_.Timer1_Timer();
    EXPECT_TRUE(letter_.Timer1->isActive());
    EXPECT_EQ(script_.records().size(), 1);
}

// The file appears after two empty ticks. The third tick attaches it and stops the timer without
// any box.
TEST_F(ArchiveLetterTest, AFileThatAppearsBetweenTicksIsAttachedAtTheNext) {
    letter_.Start(TestFile(QStringLiteral("Архив/later.zip")));
    letter_.Timer1_Timer();
    letter_.Timer1_Timer();
    EXPECT_TRUE(launches_.isEmpty());
    WriteTestFile(letter_.ArchiveFile, "zip");
    letter_.Timer1_Timer();
    ASSERT_EQ(launches_.size(), 1);
    EXPECT_EQ(launches_[0].args[5], letter_.ArchiveFile);
    EXPECT_FALSE(letter_.Timer1->isActive());
    EXPECT_TRUE(script_.records().isEmpty());
}

// The error box joins the error number, its text and advice, then ends with the archive path. The
// file itself is kept.
TEST_F(ArchiveLetterTest, AMissingMailProgramIsReported) {
    launcherWorks_ = false;
    letter_.ArchiveFile = WriteTestFile(QStringLiteral("Архив/a.zip"), "zip");
    letter_.Timer1_Timer();
    EXPECT_EQ(shell_.statusText(), QStringLiteral("Письмо не было сформировано."));
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].icon, vbCritical);
    EXPECT_EQ(script_.records()[0].text,
              QStringLiteral("В процессе создания электронного письма произошла ошибка: 53 "
                             "Программа xdg-email не найдена. Возможно у Вас не установлена "
                             "программа Microsoft Outlook, либо Вы ответили Нет на один из "
                             "вопросов почтовой программы. Создайте письмо вручную, в которое "
                             "вложите файл: ") +
                  letter_.ArchiveFile);
    EXPECT_TRUE(QFileInfo::exists(letter_.ArchiveFile));  // left for attaching by hand
}

// With no fake shell the window's own status bar takes the text. The globals set here are put back
// at the end, so later tests again see the fake shell and no ready database.
TEST_F(ArchiveLetterTest, TheMainWindowArchivesAndStartsTheWait) {
    SetShell(nullptr);
    gDbReady = true;
    gAskWorkDate = false;
    gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
    {
        frmMain window;
        // The window's own letter gets the recording launcher, so its launch lands in launches_.
        window.archiveLetter()->MailLauncher = letter_.MailLauncher;
        window.runCommand(QStringLiteral("mnuToolsMail"));
        EXPECT_TRUE(window.archiveLetter()->ArchiveFile.startsWith(ArchiveFolder()))
            << window.archiveLetter()->ArchiveFile.toStdString();
        EXPECT_TRUE(QFileInfo::exists(window.archiveLetter()->ArchiveFile));
        // The timer is found by object name among the window's children, so it must be parented
        // under the window.
        auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
        ASSERT_NE(timer, nullptr);
        EXPECT_TRUE(timer->isActive());
        window.archiveLetter()->Timer1_Timer();
        ASSERT_EQ(launches_.size(), 1);
        EXPECT_EQ(launches_[0].args[5], window.archiveLetter()->ArchiveFile);
        EXPECT_EQ(window.statusText(), QStringLiteral("Письмо успешно сформировано."));
        window.close();
    }
    gDbReady = false;
    SetShell(&shell_);
}

}  // namespace
