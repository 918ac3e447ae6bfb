// The program ends normally while the desktop's opener still runs (xdg-open waits for the
// viewer it started on some desktops): the manual, the database's folder, the
// assistant's link to the manual, each opened and the program quit through "Файл" -
// "Выход" at once. The program is a child process of this test program that runs the
// real start-up, the real commands and the event loop as the program does, and ends as
// the program ends; the opener runs on by itself until its viewer is closed.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "app/Startup.h"
#include "app/frmMain.h"
#include "platform/Deployment.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "services/UserManual.h"
#include "services/frmBrowser.h"
#include "support/ChildTest.h"
#include "support/FakeOpener.h"
#include "support/TestSupport.h"
#include "support/UserMouse.h"

namespace {

const char* const kCaseVar = "TESSORA_OPENER_CASE";
const char* const kOpenedVar = "TESSORA_OPENER_LOG";

struct OpenerCase {
    const char* name;
    void (*open)(frmMain* w);
    QString (*opened)();  // what the opener is given
};

const OpenerCase kCases[] = {
    {"manual",
     [](frmMain* w) {
         ChooseFromMenu(w->menuBar(), w->menu(QStringLiteral("mnuhelp")),
                        w->commandAction(QStringLiteral("mnuHelpManual")));
     },
     [] { return QStringLiteral(TESSORA_BUILD_SHARE_DIR "/") + LocalManualFileName(); }},
    {"folder",
     [](frmMain* w) {
         ChooseFromMenu(w->menuBar(), w->menu(QStringLiteral("mnuFile")),
                        w->commandAction(QStringLiteral("mnuFileOpenR")));
     },
     [] { return ProgramFolder(); }},
    {"assistant",
     [](frmMain*) {
         frmBrowser* assistant = frmBrowser::instance();
         ASSERT_NE(assistant, nullptr);
         ASSERT_TRUE(ClickLink(assistant->WebBrowser1, QStringLiteral("РуководствоПользователя")));
     },
     [] { return QStringLiteral(TESSORA_BUILD_SHARE_DIR "/") + LocalManualFileName(); }},
};

const OpenerCase* caseNamed(const QString& name) {
    for (const OpenerCase& c : kCases)
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The process adopts the processes its children leave behind, for as long as it lives.
class AdoptOrphans {
public:
    AdoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~AdoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    AdoptOrphans(const AdoptOrphans&) = delete;
    AdoptOrphans& operator=(const AdoptOrphans&) = delete;
};

}  // namespace

// The program: starts, opens what the case names, and once the opener runs quits through
// the menu; the exit code of its event loop is the program's.
CHILD_TEST(OpenerAtExitChild, QuitsThroughTheMenu, kCaseVar) {
    const OpenerCase* c = caseNamed(qEnvironmentVariable(kCaseVar));
    ASSERT_NE(c, nullptr);
    const QString log = qEnvironmentVariable(kOpenedVar);
    // The maker's service does not answer (nothing listens on port 1): the installed
    // manual, in the desktop's viewer.
    SetDeploymentFile(
        WriteTestFile(QStringLiteral("tessora.conf"),
                      "[General]\nUpdateServiceAddress=https://127.0.0.1:1/webservices/update/\n"));
    SetInstalledResourceFolder(QStringLiteral(TESSORA_BUILD_SHARE_DIR));
    PromptScript script;
    script.answer(0);  // the splash
    ASSERT_EQ(Main(), StartupResult::MainWindowShown);
    frmMain* w = TheMainWindow();
    ASSERT_NE(w, nullptr);
    const int before = int(script.records().size());
    bool opened = false;
    QTimer::singleShot(0, w, [&] {
        c->open(w);
        opened = QTest::qWaitFor([&] { return !fileText(log).isEmpty(); }, 30000);
        ChooseFromMenu(w->menuBar(), w->menu(QStringLiteral("mnuFile")),
                       w->commandAction(QStringLiteral("mnuexit")));
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(opened);
    EXPECT_EQ(fileText(log), c->opened() + QLatin1Char('\n'));
    // Nothing failed: nothing was said.
    EXPECT_EQ(int(script.records().size()), before) << script.texts().join('\n').toStdString();
    SetDeploymentFile(QString());
}

TEST(OpenerAtExit, TheProgramEndsNormallyAndTheOpenerRunsOn) {
    const AdoptOrphans adopt;
    const FakeOpener opener(0, FakeOpener::KeepsRunning);
    for (const OpenerCase& c : kCases) {
        SCOPED_TRACE(c.name);
        opener.forget();
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kCaseVar), QString::fromLatin1(c.name));
        env.insert(QString::fromLatin1(kOpenedVar), opener.logFile());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=OpenerAtExitChild.QuitsThroughTheMenu")});
        ASSERT_TRUE(program.waitForFinished(180000));
        const QString said = QString::fromLocal8Bit(program.readAll());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("QProcess: Destroyed"))) << said.toStdString();

        // The opener outlived the program, and ends by itself when its viewer closes.
        const QList<qint64> started = opener.started();
        ASSERT_EQ(started.size(), 1);
        const pid_t pid = pid_t(started.first());
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the opener ended with the program";
        opener.release();
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}
