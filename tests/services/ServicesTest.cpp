/*
 * Checks the program-update and manual services, and the update window, against a local
 * FakeService, a FakeShell status bar and a scripted PromptScript. The fixture sends the status
 * bar to shell_ and records every URL handed to the desktop in urls_. It also lowers the
 * site-password iteration count, and TearDown undoes each of these hooks. A typical test points
 * the deployment at the fake service, stores an account with an encrypted password, and calls
 * RunProgramUpdate or OpenUserManual. It then checks the recorded prompts, the request bodies the
 * service saw, the status text, and the files a shell-script updater leaves behind. Pure functions
 * such as JudgeUpdateAnswer and CleanUpdateNews are checked case by case without the fixture.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTextBrowser>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include "FakeService.h"
#include "db/SharedState.h"
#include "platform/Deployment.h"
#include "platform/DesktopOpen.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/ServiceClient.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/SitePassword.h"
#include "services/FrmObnova.h"
#include "services/ProgramUpdate.h"
#include "services/UserManual.h"
#include "support/FakeShell.h"
#include "support/MemorySecretStore.h"
#include "support/TestSupport.h"

namespace {

// kNoInternet is the bare failure text; kPrefix adds a line break and a message label, and the
// verdict cases expect the raw answer text to follow it.
const QString kNoInternet =
    QStringLiteral("Не удалось обновить программу! Проверьте интернет-подключение.");
const QString kPrefix = kNoInternet + QStringLiteral("\r\nСообщение: ");

// The main window as far as these services use it: panel 1 of the status bar and the
// commands asked of it.
FakeShellSetup StatusShellSetup() {
    // Without a child area and with commands known, tests can read statusText and also check that
    // declining to quit left shell_.commands empty.
    FakeShellSetup setup;
    setup.childArea = false;
    setup.knowsCommands = true;
    return setup;
}

// Catches what the program hands to the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Holds every URL in the order it was opened; tests clear it between calls that they count
    // separately.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class ServicesTest : public testing::Test {
protected:
    // Order matters: the shell and opener must be in place before any test builds a window or runs
    // a service that reports through them.
    void SetUp() override {
        // 1000 iterations keeps EncryptSitePassword quick; TearDown puts back
        // kDefaultSitePasswordIterations so other suites see the normal cost.
        SetSitePasswordIterations(1000);
        SetShell(&shell_);
        // Every URL is recorded. Only a local file with noFileViewer_ set reports failure, so web
        // pages always open and the manual's file fallback can be made to fail on demand.
        SetDesktopOpener([this](const QUrl& url) {
            urls_.open(url);
            return !(url.isLocalFile() && noFileViewer_);
        });
    }
    void TearDown() override {
        // Clearing the deployment file means the next test's UseFakeDeployment or
        // SetDeploymentFile starts from the default configuration.
        SetDesktopOpener(nullptr);
        SetShell(nullptr);
        SetDeploymentFile(QString());
        SetSitePasswordIterations(kDefaultSitePasswordIterations);
    }

    // The login is stored as typed and the password only through EncryptSitePassword;
    // RunProgramUpdate reads both back, which is what the form checks on login and passw rely on.
    void storeAccount(const QString& login, const QString& password) {
        SaveSetting(QStringLiteral("Settings"), QStringLiteral("Логин"), login);
        SaveSetting(QStringLiteral("Settings"), QStringLiteral("Пароль"),
                    EncryptSitePassword(password));
    }

    // A stand-in updater that records its arguments and its standard input.
    QString stubUpdater() {
        // The script writes one argument per line to args.part and copies its input to stdin, then
        // renames args.part to args. Because the rename comes last, args appearing means stdin is
        // complete, and tests use the absence of args to show the updater never ran.
        const QString path =
            WriteTestFile(QStringLiteral("bin/tessora-update"),
                          QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1/args.part\"\n"
                                         "cat > \"%1/stdin\"\nmv \"%1/args.part\" \"%1/args\"\n")
                              .arg(TestFolder())
                              .toUtf8());
        // Owner execute permission lets the script be started directly as a program.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Returns an empty list when no log exists yet; lines are trimmed and blank ones dropped, so a
    // trailing newline does not count as an entry.
    QStringList logLines() {
        QFile f(JoinPath(ProgramFolder(), QStringLiteral("logger")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty()) lines << l.trimmed();
        return lines;
    }

    // Built from StatusShellSetup before SetUp hands its address to SetShell.
    FakeShell shell_{StatusShellSetup()};
    UrlCatcher urls_;
    bool noFileViewer_ = false;  // the desktop has no program for files
    // Tests queue answers for the prompts in order and read back what was shown through records
    // and texts.
    PromptScript script_;
};

}  // namespace

// ---- the answer of the update service ----

TEST(UpdateAnswer, EachAnswerGetsItsVerdict) {
    // The service's own text about a failed server check; an "N|" answer carrying it maps to
    // kPrefix alone, while any other "N|" text is kept after the prefix.
    const QString failure =
        QStringLiteral("Ошибка запроса о возможности отправки пакета на сервере ") +
        UpdateServiceAddress() + QStringLiteral(". Проверьте интернет-подключение.");
    struct Case {
        QString answer;
        bool permitted;
        QString message;
    };
    // Only exactly "Y" or "y" permits; "Y " with a trailing space is reported raw after kPrefix.
    // "N " followed by text shows that text alone, lowercase "n " is not a refusal and is reported
    // raw, and an empty answer gives kNoInternet with no prefix.
    const Case cases[] = {
        {QStringLiteral("Y"), true, {}},
        {QStringLiteral("y"), true, {}},
        {QStringLiteral("Y "), false, kPrefix + QStringLiteral("Y ")},
        {QStringLiteral("N Срок подписки истек"), false, QStringLiteral("Срок подписки истек")},
        {QStringLiteral("N|") + failure + QStringLiteral("\r\nОтправка невозможна."), false,
         kPrefix},
        {QStringLiteral("N|Сбой базы"), false, kPrefix + QStringLiteral("Сбой базы")},
        {QStringLiteral("n Нет"), false, kPrefix + QStringLiteral("n Нет")},
        {QString(), false, kNoInternet},
        {QStringLiteral("что-то"), false, kPrefix + QStringLiteral("что-то")},
    };
    // Each answer is wrapped as kind Answer; the streamed text names the failing case in the test
    // output.
    for (const Case& c : cases) {
        ServiceAnswer a;
        a.kind = ServiceAnswer::Answer;
        a.text = c.answer;
        const UpdateVerdict v = JudgeUpdateAnswer(a);
        EXPECT_EQ(v.permitted, c.permitted) << c.answer.toStdString();
        EXPECT_EQ(v.message, c.message) << c.answer.toStdString();
    }
    // A ConnectionError ignores any text and yields UpdateConnectionErrorText, whose tail is
    // checked to carry code 797.
    ServiceAnswer down;
    down.kind = ServiceAnswer::ConnectionError;
    EXPECT_EQ(JudgeUpdateAnswer(down).message, UpdateConnectionErrorText());
    EXPECT_TRUE(UpdateConnectionErrorText().endsWith(
        QStringLiteral("\r\nКод ошибки: 797 - Сервер недоступен.")));
    // broken keeps its default kind and carries only an error number and text; the message must
    // end with the network library's file name followed by both.
    ServiceAnswer broken;
    broken.errorNumber = 301;
    broken.errorText = QStringLiteral("нет протокола");
    EXPECT_TRUE(JudgeUpdateAnswer(broken).message.endsWith(
        QStringLiteral("\"libQt6Network.so.6\". Ошибка: 301 нет протокола")));
}

// ---- the client against a fake service ----

TEST_F(ServicesTest, RequestPostsTheFormAndReadsTheAnswer) {
    FakeService service;
    // The second argument is the updater path; none is needed for a bare request.
    UseFakeDeployment(service, QString());
    service.answer(QByteArrayLiteral("4.0.1"));
    // The 5 is the time-out, as the 1 used below shows. Names and values pair up by position, and
    // the value holds &, =, + and Cyrillic so each must be form-encoded to come back intact.
    const ServiceAnswer a =
        ServiceRequest(UpdateServiceAddress(), 5, {QStringLiteral("mode"), QStringLiteral("passw")},
                       {QStringLiteral("getVersion"), QStringLiteral("a&b=c+d е")});
    EXPECT_EQ(a.kind, ServiceAnswer::Answer);
    EXPECT_EQ(a.text, QStringLiteral("4.0.1"));
    ASSERT_EQ(service.requests.size(), 1);
    // requests holds each raw POST body, parsed here as a URL query.
    QUrlQuery form(QString::fromUtf8(service.requests[0]));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("mode")), QStringLiteral("getVersion"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("passw"), QUrl::FullyDecoded),
              QStringLiteral("a&b=c+d е"));
}

TEST_F(ServicesTest, EveryWayOfNotReachingTheServiceIsAConnectionError) {
    // A closed port.
    QTcpServer probe;
    // Port 0 asks the system for a free port; closing the listener at once leaves a port that
    // refuses connections.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = probe.serverPort();
    probe.close();
    EXPECT_EQ(ServiceRequest(QStringLiteral("https://127.0.0.1:%1/").arg(closed), 5, {}, {}).kind,
              ServiceAnswer::ConnectionError);

    // A certificate nobody vouches for.
    {
        // Built with false, the service's certificate is not one the deployment accepts, so the
        // request body never arrives and requests stays empty.
        FakeService untrusted(false);
        UseFakeDeployment(untrusted, QString());
        untrusted.answer(QByteArrayLiteral("Y"));
        EXPECT_EQ(ServiceRequest(untrusted.url(QStringLiteral("/")), 5, {}, {}).kind,
                  ServiceAnswer::ConnectionError);
        EXPECT_TRUE(untrusted.requests.isEmpty());
    }

    // An error status.
    FakeService service;
    UseFakeDeployment(service, QString());
    // Status 500 counts as a connection error even though the body says "Y".
    service.answer(QByteArrayLiteral("Y"), 500);
    EXPECT_EQ(ServiceRequest(service.url(QStringLiteral("/")), 5, {}, {}).kind,
              ServiceAnswer::ConnectionError);

    // A server that never answers: the time-out ends the wait.
    service.silent();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ServiceRequest(service.url(QStringLiteral("/")), 1, {}, {}).kind,
              ServiceAnswer::ConnectionError);
    EXPECT_LT(clock.elapsed(), 10000);

    // Not HTTPS: refused before anything is sent.
    EXPECT_EQ(
        ServiceRequest(QStringLiteral("http://127.0.0.1:%1/").arg(service.port()), 1, {}, {}).kind,
        ServiceAnswer::Failure);
}

// ---- the update ----

TEST_F(ServicesTest, AMissingUpdaterStopsBeforeAnyRequest) {
    FakeService service;
    // The updater path names a file that does not exist, and this is checked before any request is
    // made.
    UseFakeDeployment(service, TestFile(QStringLiteral("bin/none")));
    storeAccount(QStringLiteral("college"), QStringLiteral("secret"));
    // vbOK dismisses the single warning prompt.
    script_.answer(vbOK);
    EXPECT_FALSE(RunProgramUpdate());
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text,
              QStringLiteral("Автоматическое обновление программы невозможно, так как не найден "
                             "файл программы обновления ") +
                  TestFile(QStringLiteral("bin/none")) +
                  QStringLiteral(". Установите программу снова поверх в ту же папку вручную."));
    EXPECT_EQ(script_.records()[0].icon, vbExclamation);
    EXPECT_EQ(shell_.statusText(), QStringLiteral("Обновление невозможно."));
    EXPECT_TRUE(service.requests.isEmpty());
    // The busy flag is cleared again, so a refused start does not block a later update.
    EXPECT_FALSE(ProgramUpdateBusy());
}

TEST_F(ServicesTest, APackageInstallLeavesTheUpdateToThePackageManager) {
    FakeService service;
    // Even with an updater at hand: dpkg's files are not replaced by it.
    UseFakeDeployment(service, stubUpdater());
    storeAccount(QStringLiteral("college"), QStringLiteral("secret"));
    // An empty file is made the executable, and a package list naming it makes this copy count as
    // installed from a package.
    const QString program = WriteTestFile(QStringLiteral("usr/bin/tessora"), QByteArray());
    SetExecutablePath(program);
    SetPackageFileList(WriteTestFile(QStringLiteral("tessora.list"), program.toUtf8() + "\n"));
    script_.answer(vbOK);
    EXPECT_FALSE(RunProgramUpdate());
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text,
              QStringLiteral("Эта копия программы установлена из пакета и обновляется менеджером "
                             "пакетов системы."));
    EXPECT_EQ(script_.records()[0].icon, vbInformation);
    EXPECT_EQ(shell_.statusText(), QStringLiteral("Обновление невозможно."));
    EXPECT_TRUE(service.requests.isEmpty());
    // The updater exists, yet no args file appears, so it was never started.
    EXPECT_FALSE(QFileInfo::exists(TestFile(QStringLiteral("args"))));
    EXPECT_FALSE(ProgramUpdateBusy());
}

TEST_F(ServicesTest, ARefusalIsShownAndNothingStarts) {
    FakeService service;
    UseFakeDeployment(service, stubUpdater());
    storeAccount(QStringLiteral("college"), QStringLiteral("secret"));
    // A refusal with text is shown verbatim with the critical icon.
    service.answer(QStringLiteral("N Доступ к обновлениям закрыт").toUtf8());
    script_.answer(vbOK);
    EXPECT_FALSE(RunProgramUpdate());
    ASSERT_EQ(service.requests.size(), 1);
    QUrlQuery form(QString::fromUtf8(service.requests[0]));
    // The permission check sends mode isPermit with the program name, login and decrypted
    // password.
    EXPECT_EQ(form.queryItemValue(QStringLiteral("mode")), QStringLiteral("isPermit"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("prog")), QStringLiteral("Тессора"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("login")), QStringLiteral("college"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("passw")), QStringLiteral("secret"));
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text, QStringLiteral("Доступ к обновлениям закрыт"));
    EXPECT_EQ(script_.records()[0].icon, vbCritical);
    EXPECT_EQ(shell_.statusText(), QStringLiteral("Обновление не выполнено."));
    EXPECT_FALSE(QFileInfo::exists(TestFile(QStringLiteral("args"))));
}

TEST_F(ServicesTest, ThePasswordKeptInTheSecretStoreGoesWithTheRequest) {
    FakeService service;
    UseFakeDeployment(service, stubUpdater());
    // The password is kept only under site-password in the memory store, and no encrypted Пароль
    // setting is saved here.
    MemorySecretStore* store = UseMemorySecretStore();
    store->values.insert(QStringLiteral("site-password"), QStringLiteral("из хранилища"));
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("Логин"), QStringLiteral("college"));
    service.answer(QStringLiteral("N Доступ к обновлениям закрыт").toUtf8());
    script_.answer(vbOK);
    EXPECT_FALSE(RunProgramUpdate());
    ASSERT_EQ(service.requests.size(), 1);
    QUrlQuery form(QString::fromUtf8(service.requests[0]));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("login")), QStringLiteral("college"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("passw"), QUrl::FullyDecoded),
              QStringLiteral("из хранилища"));
    // Nothing was asked about the account: the store held the password.
    EXPECT_EQ(script_.texts(), QStringList{QStringLiteral("Доступ к обновлениям закрыт")});
}

TEST_F(ServicesTest, AnUnreachableServiceGivesTheConnectionMessage) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = probe.serverPort();
    probe.close();
    // The deployment file is written directly so the closed port, and thus the address in the
    // message, is known.
    const QString conf =
        WriteTestFile(QStringLiteral("closed.conf"),
                      QStringLiteral("[General]\nUpdateServiceAddress=https://127.0.0.1:%1/ws/\n"
                                     "Updater=%2\n")
                          .arg(closed)
                          .arg(stubUpdater())
                          .toUtf8());
    SetDeploymentFile(conf);
    storeAccount(QStringLiteral("college"), QStringLiteral("secret"));
    script_.answer(vbOK);
    EXPECT_FALSE(RunProgramUpdate());
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text,
              QStringLiteral("Не удалось обновить программу!\r\nОшибка соединения с сервером "
                             "https://127.0.0.1:%1/ws/. Сервер не доступен. Пожалуйста, обратитесь "
                             "в службу технической поддержки.\r\nКод ошибки: 797 - Сервер "
                             "недоступен.")
                  .arg(closed));
    EXPECT_EQ(shell_.statusText(), QStringLiteral("Обновление невозможно."));
}

TEST_F(ServicesTest, PermissionStartsTheUpdaterWithThePasswordOnItsInput) {
    FakeService service;
    UseFakeDeployment(service, stubUpdater());
    // A password with a space shows it reaches the updater whole rather than split.
    storeAccount(QStringLiteral("college"), QStringLiteral("s3cr3t pass"));
    service.answer(QByteArrayLiteral("y"));
    // Declining to quit means no command is sent to the main window.
    script_.answer(vbNo);  // do not quit now
    EXPECT_TRUE(RunProgramUpdate());
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].buttons, vbYesNo);
    EXPECT_TRUE(shell_.commands.isEmpty());

    const QString args = TestFile(QStringLiteral("args"));
    // The updater runs on its own; this polls for up to 500 × 10 ms = 5 s for args to appear.
    for (int i = 0; i < 500 && !QFileInfo::exists(args); ++i) QThread::msleep(10);
    QFile a(args);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    const QStringList got = QString::fromUtf8(a.readAll()).split(QLatin1Char('\n'));
    // The first four arguments are the program name, program folder, login and application path;
    // the password is not among them but arrives on standard input.
    EXPECT_EQ(got.mid(0, 4),
              (QStringList{QStringLiteral("Тессора"), ProgramFolder(), QStringLiteral("college"),
                           QCoreApplication::applicationFilePath()}));
    EXPECT_FALSE(got.join(QLatin1Char(' ')).contains(QStringLiteral("s3cr3t")));
    QFile in(TestFile(QStringLiteral("stdin")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(in.readAll()), QStringLiteral("s3cr3t pass"));
    // Starting the update writes a log line ending with its action name.
    EXPECT_TRUE(logLines().last().endsWith(QStringLiteral("): Обновление программы")));
}

TEST_F(ServicesTest, ThePasswordReachesTheUpdaterThroughAPipeAndNeverADiskFile) {
    // The temporary folder is the test's own, so anything put there can be found.
    const QString temp = TestFile(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.toLocal8Bit());
    // The guard restores TMPDIR even when an ASSERT returns early, unsetting it if it was not set
    // before.
    const auto restore = qScopeGuard([&] {
        if (oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    });
    // The stand-in updater records what its input is and what it read, in hexadecimal.
    const QString updater =
        WriteTestFile(QStringLiteral("bin/tessora-update"),
                      QStringLiteral("#!/bin/sh\nstat -L -c %F /dev/stdin > \"%1/kind.part\"\n"
                                     "od -An -v -tx1 | tr -d ' \\n' > \"%1/input\"\n"
                                     "mv \"%1/kind.part\" \"%1/kind\"\n")
                          .arg(TestFolder())
                          .toUtf8());
    QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FakeService service;
    UseFakeDeployment(service, updater);
    const QString password = QStringLiteral("pipe-only s3cr3t");
    storeAccount(QStringLiteral("college"), password);
    service.answer(QByteArrayLiteral("Y"));
    script_.answer(vbNo);
    ASSERT_TRUE(RunProgramUpdate());

    const QString kind = TestFile(QStringLiteral("kind"));
    for (int i = 0; i < 500 && !QFileInfo::exists(kind); ++i) QThread::msleep(10);
    QFile k(kind);
    ASSERT_TRUE(k.open(QIODevice::ReadOnly));
    // "fifo" means the input was a pipe rather than a regular file.
    EXPECT_EQ(k.readAll().trimmed(), QByteArrayLiteral("fifo"));
    QFile input(TestFile(QStringLiteral("input")));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray::fromHex(input.readAll()), password.toUtf8());

    // Nothing in the program's folder or the temporary folder holds the password.
    QStringList holding;
    // Scans every file, hidden ones included, in both folders and their subfolders for the
    // password bytes.
    for (const QString& folder : {ProgramFolder(), temp}) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(password.toUtf8()))
                holding << f.fileName();
        }
    }
    EXPECT_TRUE(holding.isEmpty()) << holding.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ServicesTest, ThePasswordFollowsNoRedirectToAnotherServer) {
    // Another port is another origin, as another host would be.
    FakeService elsewhere;
    elsewhere.answer(QByteArrayLiteral("Y"));
    FakeService service;
    UseFakeDeployment(service, stubUpdater());
    storeAccount(QStringLiteral("college"), QStringLiteral("s3cr3t pass"));
    // 307 and 308 keep the POST and its body on redirect, and 302 may not; every case must stop at
    // the first server.
    for (const int status : {307, 308, 302}) {
        SCOPED_TRACE(status);
        // Requests and prompts are reset so each status is counted on its own.
        service.requests.clear();
        service.redirect(elsewhere.url(QStringLiteral("/webservices/update/")), status);
        script_.clear();
        script_.answer(vbOK);
        EXPECT_FALSE(RunProgramUpdate());
        // Exactly one request reached service and none reached elsewhere; the redirect is reported
        // as a connection error.
        EXPECT_EQ(service.requests.size(), 1);
        EXPECT_TRUE(elsewhere.requests.isEmpty());
        ASSERT_EQ(script_.records().size(), 1);
        EXPECT_EQ(script_.records()[0].text, UpdateConnectionErrorText());
        EXPECT_FALSE(QFileInfo::exists(TestFile(QStringLiteral("args"))));
    }
}

TEST_F(ServicesTest, NoAccountMeansCancelled) {
    FakeService service;
    UseFakeDeployment(service, stubUpdater());
    // No account is stored; the single vbNo prompt answer leads to the cancelled status with no
    // request sent.
    script_.answer(vbNo);
    EXPECT_FALSE(RunProgramUpdate());
    EXPECT_EQ(shell_.statusText(), QStringLiteral("Отменено пользователем."));
    EXPECT_TRUE(service.requests.isEmpty());
}

// ---- the manual ----

TEST_F(ServicesTest, TheManualOpensOnlineOrFromTheInstalledFile) {
    FakeService service;
    UseFakeDeployment(service, QString());
    // The build's share folder holds the generated manual, so the fallback finds a real file.
    SetInstalledResourceFolder(QStringLiteral(TESSORA_BUILD_SHARE_DIR));

    // A version answer: the online manual.
    service.answer(QByteArrayLiteral("4.0.3"));
    OpenUserManual();
    ASSERT_EQ(urls_.opened.size(), 1);
    EXPECT_EQ(urls_.opened[0], QUrl(service.url(QStringLiteral("/docs/tess/index.html"))));
    QUrlQuery form(QString::fromUtf8(service.requests.last()));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("mode")), QStringLiteral("getVersion"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("prog")), QStringLiteral("Тессора"));
    // The online open writes one log line.
    EXPECT_EQ(logLines().size(), 1);

    // No answer, or a refusal: the installed manual, without a word.
    for (const QByteArray& answer : {QByteArray(), QByteArrayLiteral("N закрыто")}) {
        urls_.opened.clear();
        service.answer(answer);
        OpenUserManual();
        ASSERT_EQ(urls_.opened.size(), 1);
        EXPECT_TRUE(urls_.opened[0].isLocalFile());
        EXPECT_EQ(QFileInfo(urls_.opened[0].toLocalFile()).fileName(), LocalManualFileName());
    }
    EXPECT_TRUE(script_.records().isEmpty());
    // Two lines for each call that falls back to the file.
    EXPECT_EQ(logLines().size(), 5);
    EXPECT_TRUE(logLines().last().endsWith(QStringLiteral("): Открытие руководства")));
}

TEST_F(ServicesTest, AMissingManualIsNamedWithItsFolder) {
    FakeService service;
    UseFakeDeployment(service, QString());
    // A share folder that holds no manual.
    SetInstalledResourceFolder(TestFile(QStringLiteral("share")));
    service.answer(QByteArray());
    script_.answer(vbOK);
    OpenUserManual();
    EXPECT_TRUE(urls_.opened.isEmpty());
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].icon, vbExclamation);
    EXPECT_TRUE(script_.records()[0].text.startsWith(
        QStringLiteral("Руководство пользователя не найдено. Оно должно находиться в папке "
                       "программы: ") +
        TestFile(QStringLiteral("share")) +
        QStringLiteral(" в файле: \"Руководство пользователя.pdf\". ")));
    EXPECT_FALSE(script_.records()[0].text.contains(QStringLiteral("Пуск")));
}

TEST_F(ServicesTest, AManualThatCannotBeOpenedIsNamedWithItsPath) {
    FakeService service;
    UseFakeDeployment(service, QString());
    // The file only needs to exist and start like a PDF.
    const QString pdf = WriteTestFile(QStringLiteral("share/") + LocalManualFileName(), "%PDF-");
    SetInstalledResourceFolder(TestFile(QStringLiteral("share")));
    // No program takes the file: the desktop refuses to open it.
    noFileViewer_ = true;
    // An empty answer sends the call to the local file, which the desktop then refuses.
    service.answer(QByteArray());
    script_.answer(vbOK);
    OpenUserManual();
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text,
              QStringLiteral("Не удается открыть Руководство пользователя: на компьютере не "
                             "установлена программа для просмотра файлов PDF. Установите такую "
                             "программу и откройте файл руководства:\n") +
                  pdf);
    // The message offers only OK.
    EXPECT_EQ(script_.records()[0].buttons, vbOKOnly);
}

TEST(UserManualFile, TheBuildMakesThePdfWithItsTitle) {
    // TESSORA_BUILD_SHARE_DIR is the build's share folder, where the manual is generated.
    const QString pdf = QStringLiteral(TESSORA_BUILD_SHARE_DIR "/") + LocalManualFileName();
    ASSERT_TRUE(QFileInfo(pdf).isFile());
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Checks the five-byte PDF header before running the text extractor.
    EXPECT_TRUE(f.read(5) == "%PDF-");
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The test needs pdftotext on the path to read the PDF's text.
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is needed";
    QProcess p;
    p.start(pdftotext, {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // simplified collapses line breaks and runs of spaces, so titles split across lines still
    // match.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Тессора. Руководство пользователя")));
    EXPECT_TRUE(text.contains(QStringLiteral("Журнал посещаемости")));
}

// ---- the update window ----

TEST(UpdateNews, CleanUpKeepsNewerEntriesAndLinkTexts) {
    struct Case {
        QString news;
        QString shown;
    };
    const Case cases[] = {
        // Escapes: "&amp;" goes first, so "&amp;lt;" becomes "<".
        {QStringLiteral("a &amp;lt; b &gt; c"), QStringLiteral("a < b > c")},
        // The running version's entry and the older ones are cut at the "<br" before it.
        {QStringLiteral("4.1.0 новое<br><b>4.0.0</b> старое<br>3.9.9"),
         QStringLiteral("4.1.0 новое")},
        // A "<br" that ends right before the version is not looked at.
        {QStringLiteral("4.1.0 x<br>4.0.0 y"), QStringLiteral("4.1.0 x<br>4.0.0 y")},
        // Without the running version everything stays.
        {QStringLiteral("4.2.0 x<br>4.1.0 y"), QStringLiteral("4.2.0 x<br>4.1.0 y")},
        // Links keep their text; the "all changes" link text goes.
        {QStringLiteral("see <a href=\"u\">here</a> and <a href=x>Смотреть все изменения >></a>"),
         QStringLiteral("see here and ")},
        // An "<a" without its closing tag ends the removal.
        {QStringLiteral("x <a href=y>broken"), QStringLiteral("x <a href=y>broken")},
    };
    // Every result is wrapped in an HTML body, with 4.0.0 as the running version.
    for (const Case& c : cases)
        EXPECT_EQ(CleanUpdateNews(c.news, QStringLiteral("4.0.0")),
                  QStringLiteral("<HTML><body>") + c.shown + QStringLiteral("</body></HTML>"))
            << c.news.toStdString();
}

TEST_F(ServicesTest, PageModeOpensTheBrowserAndOnlyCloses) {
    const QString page = QStringLiteral("https://127.0.0.1:1/remote");
    {
        // Given a page address, the window is titled for remote access, hides Ok, opens the page
        // in the browser at once and shows the address; Cancel never sets confirmed.
        FrmObnova w(nullptr, page);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Удаленный доступ"));
        EXPECT_TRUE(w.Ok->isHidden());
        ASSERT_EQ(urls_.opened.size(), 1);
        EXPECT_EQ(urls_.opened[0], QUrl(page));
        EXPECT_TRUE(w.WebBrowser1->toPlainText().contains(page));
        EXPECT_FALSE(w.confirmed());
        w.Cancel->click();
        EXPECT_FALSE(w.confirmed());
    }

    // With no page and some news text, the window shows the cleaned news, keeping the link text,
    // and offers Обновить and Закрыть.
    FrmObnova news(nullptr, QString(), QStringLiteral("4.1.0 <a href=\"x\">исправления</a>"));
    EXPECT_EQ(news.windowTitle(), QStringLiteral("Информация об обновлениях"));
    EXPECT_FALSE(news.Ok->isHidden());
    EXPECT_EQ(news.Ok->text(), QStringLiteral("Обновить"));
    EXPECT_EQ(news.Cancel->text(), QStringLiteral("Закрыть"));
    EXPECT_EQ(news.WebBrowser1->toPlainText(), QStringLiteral("4.1.0 исправления"));
}

#include "ServicesTest.moc"
