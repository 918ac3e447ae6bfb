/*
 * Tests the support-letter window frmTPmail and its checks against a FakeSmtp server. SetUp stores
 * the mailbox password encrypted under mail/sendpassword, and deploy writes a configuration naming
 * the trusted certificate authority, the mailbox, the sender account and, optionally, the SMTP
 * server. Window tests show the form, fill it, press Ctrl+Enter, and check the prompts, status
 * text, SMTP events, the parsed message and the User settings saved. The address, phone and header
 * helpers are checked directly with tables of cases.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTest>

#include "FakeService.h"
#include "FakeSmtp.h"
#include "platform/Controls.h"
#include "platform/Deployment.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/SitePassword.h"
#include "services/SupportLetter.h"
#include "services/frmTPmail.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"

namespace {

// Mixing Latin and Cyrillic lets any leak of the password be searched for as UTF-8 bytes.
const QString kPassword = QStringLiteral("Zx9-mailbox-Секрет");
const QString kMailbox = QStringLiteral("tp@tessora.test");
const QString kSender = QStringLiteral("letters@tessora.test");
// The status text after any failed send.
const QString kFailed = QStringLiteral("При отправке сообщения произошла ошибка");

// Converts KOI8-R bytes to a QString through iconv. Each KOI8-R byte becomes at most three UTF-8
// bytes, so four per input byte plus four leaves room.
QString fromKoi8r(const QByteArray& bytes) {
    iconv_t cd = iconv_open("UTF-8", "KOI8-R");
    QByteArray in = bytes;
    QByteArray out(in.size() * 4 + 4, '\0');
    char* src = in.data();
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // dst has moved past the last byte written, so the difference is the converted length.
    out.truncate(qsizetype(dst - out.data()));
    return QString::fromUtf8(out);
}

// Returns an empty string when the file cannot be opened, so a missing log or settings file reads
// as not holding the password.
QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class SupportLetterTest : public testing::Test {
protected:
    // The password is stored before any window is built, so sending can decrypt it; the low
    // iteration count keeps that quick.
    void SetUp() override {
        SetSitePasswordIterations(1000);
        SetShell(&shell_);
        SaveSetting(QStringLiteral("mail"), QStringLiteral("sendpassword"),
                    EncryptSitePassword(kPassword));
    }
    void TearDown() override {
        SetShell(nullptr);
        SetDeploymentFile(QString());
        SetSitePasswordIterations(kDefaultSitePasswordIterations);
    }

    // The deployment: the mailbox on the given server, the test authority trusted.
    void deploy(const QString& server) {
        // The CA file lets FakeSmtp's certificate pass the TLS check.
        const QString ca = WriteTestFile(QStringLiteral("conf/ca.pem"), Certificates().caPem);
        QString conf = QStringLiteral(
                           "[General]\nCaFile=%1\nSupportMailbox=%2\n"
                           "SupportMailAccount=%3\n")
                           .arg(ca, kMailbox, kSender);
        // An empty server leaves SupportSmtpServer out entirely, giving the unconfigured case.
        if (!server.isEmpty()) conf += QStringLiteral("SupportSmtpServer=%1\n").arg(server);
        SetDeploymentFile(WriteTestFile(QStringLiteral("conf/tessora.conf"), conf.toUtf8()));
    }

    // Waits until the window is active so key clicks reach it; the ASSERT ends only this helper.
    void open(frmTPmail& w) {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    void fill(frmTPmail& w) {
        w.Text1->setText(QStringLiteral("Тессора: не открывается журнал"));
        w.Text4->setText(QStringLiteral("Иванов Иван Иванович"));
        // Option1[0] chooses e-mail as the reply kind, so Text5 is checked as an address.
        w.Option1[0]->click();
        w.Text5->setText(QStringLiteral("Ivanov@Mail.ru"));
        w.Text6->setText(QStringLiteral("ivanov"));
        w.Text2->setPlainText(QStringLiteral("Строка один\nСтрока два"));
    }

    // Ctrl+Enter typed in the subject.
    void send(frmTPmail& w) {
        w.Text1->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    }

    // Reads from the User group, where the window keeps the sender's details.
    QString user(const char* key) { return GetSetting(QStringLiteral("User"), QLatin1String(key)); }

    FakeShell shell_;
    PromptScript script_;
};

}  // namespace

TEST_F(SupportLetterTest, OkDeliversOneLetterOverStartTls) {
    FakeSmtp smtp;
    deploy(smtp.address());
    const QString chosen = WriteTestFile(QStringLiteral("files/отчет.txt"), "report body");
    const QString gone = WriteTestFile(QStringLiteral("files/gone.txt"), "x");
    WriteTestFile(QStringLiteral("logger_backup"), "older log\n");
    frmTPmail w(&shell_);
    open(w);
    fill(w);
    // The tag holds the full path and the text only the shown name; gone's file is deleted after
    // it is chosen, so that row points at nothing.
    SetControlTag(w.Text3[0], gone);
    w.Text3[0]->setText(QStringLiteral("gone.txt"));
    SetControlTag(w.Text3[1], chosen);
    w.Text3[1]->setText(QStringLiteral("отчет.txt"));
    w.Text3[2]->setText(QStringLiteral("typed by hand.txt"));  // no tag: attaches nothing
    QFile::remove(gone);

    // While the letter is on its way the buttons are off, and Esc and the close box do
    // nothing.
    bool buttonsOff = false;
    // onData runs while the server receives the letter. At that moment both buttons must be
    // disabled, and Esc and close must leave the window visible.
    smtp.onData = [&] {
        buttonsOff = !w.Ok->isEnabled() && !w.Cancel->isEnabled();
        QTest::keyClick(w.Text1, Qt::Key_Escape);
        w.close();
        buttonsOff = buttonsOff && w.isVisible();
    };
    // vbYes agrees to send without the missing file, and vbOK dismisses the success message.
    script_.answer(vbYes).answer(vbOK);
    // Both streams are captured so they can be searched for the password afterwards.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    send(w);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();

    ASSERT_EQ(script_.records().size(), 2);
    EXPECT_EQ(script_.records()[0].text,
              QStringLiteral("Некоторых приложенных файлов не обнаружено на вашем компьютере. "
                             "Продолжить отправку без них?"));
    EXPECT_EQ(script_.records()[0].buttons, vbYesNo);
    EXPECT_EQ(script_.records()[0].icon, vbExclamation);
    EXPECT_EQ(script_.records()[0].defaultButton, vbDefaultButton1);
    EXPECT_EQ(script_.records()[1].text,
              QStringLiteral("Сообщение успешно отправлено. Ждите ответа на указанную вами почту. "
                             "Срок ответа на обращения составляет от 1 до 3 рабочих дней."));
    EXPECT_EQ(script_.records()[1].icon, vbInformation);
    EXPECT_EQ(shell_.statusText(), QStringLiteral("Сообщение успешно отправлено"));
    EXPECT_TRUE(buttonsOff);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());

    // One letter, the login only inside TLS.
    EXPECT_EQ(smtp.connections, 1);
    // AUTH must come after the <TLS> event, so the login and password only travel encrypted.
    const qsizetype tls = smtp.events.indexOf(QStringLiteral("<TLS>"));
    const qsizetype auth = smtp.events.indexOf(QRegularExpression(QStringLiteral("AUTH .*")));
    ASSERT_GE(tls, 0) << smtp.events.join(QLatin1Char('|')).toStdString();
    ASSERT_GT(auth, tls);
    EXPECT_EQ(smtp.events.count(QStringLiteral("<END>")), 1);
    EXPECT_EQ(smtp.events.last(), QStringLiteral("QUIT"));
    EXPECT_EQ(smtp.user, kSender);
    EXPECT_EQ(smtp.password, kPassword);
    EXPECT_EQ(smtp.mailFrom, QStringLiteral("<") + kSender + QStringLiteral(">"));
    EXPECT_EQ(smtp.rcptTo, QStringList{QStringLiteral("<") + kMailbox + QStringLiteral(">")});

    const ReceivedMessage m = ParseReceived(smtp.message);
    EXPECT_EQ(m.subject, QStringLiteral("Тессора: не открывается журнал"));
    EXPECT_EQ(m.from, kSender.toUtf8());
    EXPECT_EQ(m.to, kMailbox.toUtf8());
    // The four parts are the text in KOI8-R, the chosen file, the backup log and the current log;
    // the missing file and the untagged row add nothing.
    ASSERT_EQ(m.parts.size(), 4);
    EXPECT_EQ(m.parts[0].contentType, "text/plain; charset=koi8-r");
    EXPECT_EQ(fromKoi8r(m.parts[0].body),
              QStringLiteral("Программа: Тессора Версии:4.0.0\r\n"
                             "ФИО пользователя: Иванов Иван Иванович\r\n"
                             "Логин пользователя: ivanov\r\n"
                             "Эл. почта для обратной связи: Ivanov@Mail.ru\r\n"
                             "Текст сообщения: \r\n"
                             "Строка один\r\nСтрока два"));
    EXPECT_EQ(m.parts[1].body, "report body");
    EXPECT_TRUE(m.parts[1].disposition.contains("filename=")) << m.parts[1].disposition.data();
    EXPECT_EQ(m.parts[2].body, "older log\n");
    const QString attachedLog = QString::fromUtf8(m.parts[3].body);
    // The current log already ends with this send's entry, so the entry is written before the log
    // is attached.
    EXPECT_TRUE(attachedLog.trimmed().endsWith(QStringLiteral("Отправка письма в ТП")))
        << attachedLog.toStdString();

    // The sender's details are kept; the password is nowhere in the clear.
    EXPECT_EQ(user("mailTPNaim"), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(user("mailTPmail"), QStringLiteral("Ivanov@Mail.ru"));
    EXPECT_EQ(user("mailTPlogin"), QStringLiteral("ivanov"));
    EXPECT_EQ(user("mailOrTelTPmail"), QStringLiteral("0"));
    // The password is searched for in both captured streams, the log, the settings file, the
    // letter and every prompt.
    const QByteArray secret = kPassword.toUtf8();
    EXPECT_EQ(err.find(secret.constData()), std::string::npos);
    EXPECT_EQ(out.find(secret.constData()), std::string::npos);
    EXPECT_FALSE(readFile(JoinPath(ProgramFolder(), QStringLiteral("logger"))).contains(kPassword));
    EXPECT_FALSE(readFile(SettingsFilePath()).contains(kPassword));
    EXPECT_FALSE(smtp.message.contains(secret));
    for (const PromptRecord& r : script_.records()) EXPECT_FALSE(r.text.contains(kPassword));
}

TEST_F(SupportLetterTest, EachFailureGivesItsRowAndKeepsTheWindow) {
    struct Case {
        const char* name;
        std::function<void(FakeSmtp&)> script;
        bool closedPort;
        QString message;
        bool messageFirst;
    };
    // Each case names a failure point: no listener, a refusal at DATA, RCPT or AUTH, or a server
    // that does not offer STARTTLS.
    const QList<Case> cases = {
        {"closed port", nullptr, true,
         QStringLiteral("При отправке сообщения произошла ошибка. Проверьте интернет соединение "
                        "или повторите попытку позже."),
         true},
        {"552 at DATA", [](FakeSmtp& s) { s.endOfDataReply = 552; }, false,
         QStringLiteral("Превышен лимит отправок сообщений в техническую поддержку. Попробуйте "
                        "позже."),
         false},
        {"550 at RCPT", [](FakeSmtp& s) { s.rcptReply = 550; }, false,
         QStringLiteral("Превышен лимит отправок сообщений в техническую поддержку. Попробуйте "
                        "позже."),
         false},
        {"535 at AUTH", [](FakeSmtp& s) { s.authReply = 535; }, false,
         QStringLiteral("SMTP сервер ответил отказом"), false},
        {"no STARTTLS", [](FakeSmtp& s) { s.offerStartTls = false; }, false,
         QStringLiteral("SMTP сервер ответил отказом"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtp smtp;
        QString server = smtp.address();
        if (c.closedPort) {
            // A closed port is found the same way as in the update tests: listen on port 0, note
            // it, close.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            server = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
            probe.close();
        } else {
            c.script(smtp);
        }
        deploy(server);
        DeleteSetting(QStringLiteral("User"), QString());
        script_.clear();
        shell_.setStatusText(QString());

        frmTPmail w(&shell_);
        open(w);
        fill(w);
        // One default answer dismisses the failure message.
        script_.add(PromptAnswer{});
        send(w);

        ASSERT_EQ(script_.records().size(), 1);
        EXPECT_EQ(script_.records()[0].text, c.message);
        EXPECT_EQ(script_.records()[0].icon, vbExclamation);
        EXPECT_EQ(shell_.statusText(), kFailed);
        // A failed send keeps the window open, enables both buttons again and leaves every field
        // as typed.
        EXPECT_TRUE(w.isVisible());
        EXPECT_NE(w.result(), QDialog::Accepted);
        EXPECT_TRUE(w.Ok->isEnabled());
        EXPECT_TRUE(w.Cancel->isEnabled());
        EXPECT_EQ(w.Text2->toPlainText(), QStringLiteral("Строка один\nСтрока два"));
        EXPECT_EQ(w.Text5->text(), QStringLiteral("Ivanov@Mail.ru"));
        // Saved after the attempt, whatever its outcome.
        EXPECT_EQ(user("mailTPNaim"), QStringLiteral("Иванов Иван Иванович"));
        // Only the letter refused after its data was sent got that far.
        EXPECT_EQ(smtp.events.count(QStringLiteral("<END>")),
                  std::string(c.name) == "552 at DATA" ? 1 : 0);
        // Without STARTTLS the client stops before AUTH and MAIL, so the password is never sent in
        // the clear.
        if (!c.closedPort && !smtp.offerStartTls) {
            EXPECT_TRUE(smtp.password.isEmpty());
            EXPECT_FALSE(smtp.events.join(QLatin1Char('|')).contains(QStringLiteral("AUTH")));
            EXPECT_FALSE(smtp.events.join(QLatin1Char('|')).contains(QStringLiteral("MAIL")));
        }
        w.close();
    }
}

// Names where the administrator sets the server, as the README does.
const QString kNotConfigured = QStringLiteral(
    "Почтовый сервер технической поддержки не настроен: его задают параметры "
    "SupportSmtpServer и SupportMailPassword в файле /etc/tessora/tessora.conf.");

TEST_F(SupportLetterTest, AnUnconfiguredMailboxSendsNothing) {
    FakeSmtp smtp;
    // No SupportSmtpServer line is written, so no server is configured.
    deploy(QString());
    frmTPmail w(&shell_);
    open(w);
    fill(w);
    send(w);
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text, kNotConfigured);
    EXPECT_EQ(shell_.statusText(), kFailed);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Text1->text(), QStringLiteral("Тессора: не открывается журнал"));
    EXPECT_EQ(smtp.connections, 0);

    // A server setting of the user's that is empty counts as none too.
    deploy(smtp.address());
    // Even with a server in the deployment, a user setting of one space counts as no server at
    // all.
    SaveSetting(QStringLiteral("mail"), QStringLiteral("smtpserver"), QStringLiteral(" "));
    script_.clear();
    send(w);
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text, kNotConfigured);
    EXPECT_EQ(smtp.connections, 0);
}

TEST(SupportLetterChecks, EmailAddresses) {
    struct Case {
        const char* address;
        bool valid;
        const char* message;
    };
    // Seven characters is the shortest valid address and six fails; the part after the last dot
    // may be 2 to 10 characters. Addresses may be split by ";" and are trimmed, a trailing ";" is
    // ignored, the first bad address is named, and a valid one sets the message to empty.
    const Case cases[] = {
        {"Ivan.Petrov@Mail.RU", true, ""},
        {"a@b.cd", false, "a@b.cd: Слишком короткая!"},
        {"ab@c.de", true, ""},
        {"ab cd@mail.ru", false, "ab cd@mail.ru: Встречаются невалидные символы!"},
        {"иван@mail.ru", false, "иван@mail.ru: Встречаются невалидные символы!"},
        {"abcdefg", false, "abcdefg: Отсутствуют @ или .!"},
        {"abc.def@ghi", false, "abc.def@ghi: Отсутствуют @ или .!"},
        {"ab@cd@ef.gh", false, "ab@cd@ef.gh: Очень много @!"},
        {".ab@cd.ef", false, ".ab@cd.ef: Невалидная электронная почта!"},
        {"ab@cd.ef.", false, "ab@cd.ef.: Невалидная электронная почта!"},
        {"ab@cd..ef", false, "ab@cd..ef: Невалидная электронная почта!"},
        {"abcd@.ef", false, "abcd@.ef: Невалидная электронная почта!"},
        {"abcd@ef.g", false, "abcd@ef.g: Суффикс слишком короткий!"},
        {"abcd@ef.ghijklmnopq", false, "abcd@ef.ghijklmnopq: Суффикс слишком длинный!"},
        {"abcd@ef.ghijklmnop", true, ""},
        {"ivan@mail.ru;", true, ""},
        {" ivan@mail.ru ", true, ""},
        {"ivan@mail.ru;petr@mail.ru", true, ""},
        {"bad;ivan@mail.ru", false, "bad: Слишком короткая!"},
        {"ivan@mail.ru;petr@mail", false, "petr@mail: Отсутствуют @ или .!"},
        {";", false, ": Слишком короткая!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        QString message = QStringLiteral("before");
        // message starts as "before" to show the function always overwrites it.
        EXPECT_EQ(IsValidEmailAddress(QString::fromUtf8(c.address), message), c.valid);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
}

TEST(SupportLetterChecks, TelephoneNumbers) {
    struct Case {
        const char* number;
        bool valid;
    };
    // Eight or eleven digits pass, plain or with the brackets and dashes in place, and seven fail.
    // Spaces, a plus sign, misplaced dashes, empty brackets and non-ASCII digits also fail.
    const Case cases[] = {
        {"8(495)123-45-67", true},
        {"84951234567", true},
        {"81234567", true},
        {"1234567", false},
        {"1123-45-67", true},
        {"123-45-67", false},
        {"8 (495)123-45-67", false},
        {"+74951234567", false},
        {"8(495)12-345-67", false},
        {"8()1234567", false},
        {"", false},
        {"٨٤٩٥١٢٣٤٥٦٧", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(IsValidPhoneNumber(QString::fromUtf8(c.number)), c.valid);
    }
}

TEST_F(SupportLetterTest, RequiredFieldsAndContactAreCheckedInOrder) {
    FakeSmtp smtp;
    deploy(smtp.address());
    frmTPmail w(&shell_);
    open(w);
    // A new window starts with the program name as its subject and the focus in the message box.
    EXPECT_EQ(w.Text1->text(), QStringLiteral("Тессора"));
    EXPECT_EQ(QApplication::focusWidget(), w.Text2);

    struct Step {
        std::function<void()> change;
        QString label;  // the field named; empty: the text below
        QWidget* focus;
        QString text = QString();
    };
    const QString prefix = QStringLiteral("Необходимо обязательно заполнить поле \"");
    // Each step fills the field the previous step complained about, so the next check in order
    // fires and takes the focus.
    const QList<Step> steps = {
        {[&] { w.Text1->setText(QStringLiteral("   ")); }, QStringLiteral("! Тема сообщения"),
         w.Text1},
        {[&] { w.Text1->setText(QStringLiteral("Вопрос")); },
         QStringLiteral("! Ваши фамилия, имя, отчество"), w.Text4},
        {[&] { w.Text4->setText(QStringLiteral("Иванов")); },
         QStringLiteral("! Эл. почта для обратной связи"), w.Text5},
        {[&] { w.Text5->setText(QStringLiteral("ivan@mail.ru")); },
         QStringLiteral("! Логин для входа на сайт https://tessora.ru"), w.Text6},
        {[&] { w.Text6->setText(QStringLiteral("ivan")); }, QStringLiteral("! Текст сообщения"),
         w.Text2},
        // A message of line breaks only is not blank: the contact is checked next.
        {[&] {
             w.Text2->setPlainText(QStringLiteral("\n\n"));
             w.Text5->setText(QStringLiteral("bad;ivan@mail.ru"));
         },
         QString(), w.Text5,
         QStringLiteral("Сообщение не отправлено. Введенная электронная почта некорректна. bad: "
                        "Слишком короткая!")},
        {[&] {
             w.Option1[1]->click();
             w.Text5->setText(QStringLiteral("123-45-67"));
         },
         QString(), w.Text5,
         QStringLiteral("Сообщение не отправлено. Введенный номер телефона некорректен. ")},
    };
    for (const Step& s : steps) {
        s.change();
        script_.clear();
        // Sending from the name field shows Ctrl+Enter works outside the subject too.
        w.Text4->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        ASSERT_EQ(script_.records().size(), 1);
        // An empty label means a contact message, which has its own text rather than the field
        // prefix.
        const QString expected = s.label.isEmpty() ? s.text : prefix + s.label + "\".";
        EXPECT_EQ(script_.records()[0].text, expected);
        EXPECT_EQ(script_.records()[0].icon, vbExclamation);
        EXPECT_EQ(QApplication::focusWidget(), s.focus) << expected.toStdString();
    }
    EXPECT_EQ(w.Label5->text(), QStringLiteral("! Телефон для обратной связи"));
    // Switching the reply kind to phone changed Label5 but kept what was typed in Text5.
    EXPECT_EQ(w.Text5->text(), QStringLiteral("123-45-67"));  // the reply kind kept the text
    // Nothing was sent, logged or saved.
    EXPECT_EQ(smtp.connections, 0);
    // A null value means the details were never saved, and no log file was created.
    EXPECT_TRUE(user("mailTPNaim").isNull());
    EXPECT_FALSE(QFile::exists(JoinPath(ProgramFolder(), QStringLiteral("logger"))));

    // Ctrl+Enter in the message box sends nothing and keeps the focus there.
    w.Text5->setText(QStringLiteral("84951234567"));
    script_.clear();
    w.Text2->setFocus();
    // In the message box Ctrl+Enter does not send and the focus stays there.
    QTest::keyClick(w.Text2, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(script_.records().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w.Text2);
    EXPECT_EQ(smtp.connections, 0);
}

TEST_F(SupportLetterTest, EnterMovesAlongTheFormAndEscCloses) {
    // A saved reply kind of 1 selects the phone option, and the site login fills Text6.
    SaveSetting(QStringLiteral("User"), QStringLiteral("mailOrTelTPmail"), QStringLiteral("1"));
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("Логин"), QStringLiteral("site-login"));
    frmTPmail w(&shell_);
    open(w);
    EXPECT_TRUE(w.Option1[1]->isChecked());
    EXPECT_EQ(w.Label5->text(), QStringLiteral("! Телефон для обратной связи"));
    EXPECT_EQ(w.Text6->text(), QStringLiteral("site-login"));

    // Enter moves the focus through this order; on Ok it only moves on.
    const QList<QWidget*> order = {w.Text1, w.Text4, w.Option1[0], w.Option1[1], w.Text5,
                                   w.Text6, w.Text2, w.Ok,         w.Cancel};
    w.Text1->setFocus();
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), order[i]) << i;
    }
    EXPECT_TRUE(script_.records().isEmpty());  // Enter on OK moved on, sent nothing
    EXPECT_TRUE(w.Text2->toPlainText().isEmpty());
    // Enter on "Отмена" presses it.
    QTest::keyClick(w.Cancel, Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.isVisible());

    frmTPmail again(&shell_);
    open(again);
    again.Text4->setFocus();
    // Esc closes the window without any prompt.
    QTest::keyClick(again.Text4, Qt::Key_Escape);
    EXPECT_FALSE(again.isVisible());
    EXPECT_TRUE(script_.records().isEmpty());
}

TEST_F(SupportLetterTest, AttachmentRowsKeepTheChosenPath) {
    const QString file = WriteTestFile(QStringLiteral("docs/журнал.pdf"), "pdf");
    frmTPmail w(&shell_);
    open(w);
    // The file dialog answers with this path.
    script_.answerText(file);
    w.Command1[0]->click();
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].kind, PromptKind::OpenFile);
    EXPECT_EQ(script_.records()[0].text, QStringLiteral("Письмо в техническую поддержку"));
    // The first dialog starts in the program folder; the chosen file's folder is then saved as
    // User/frmMAILFile.
    EXPECT_EQ(script_.records()[0].defaultText, ProgramFolder());
    EXPECT_EQ(w.Text3[0]->text(), QStringLiteral("журнал.pdf"));
    EXPECT_EQ(ControlTag(w.Text3[0]), file);
    EXPECT_EQ(user("frmMAILFile"), JoinPath(TestFolder(), QStringLiteral("docs")));

    // A cancelled choice keeps the row; the next dialog starts in the last folder.
    script_.clear();
    // A cancelled dialog changes nothing, but the next one starts in the remembered folder.
    script_.cancel();
    w.Command1[0]->click();
    EXPECT_EQ(script_.records()[0].defaultText, JoinPath(TestFolder(), QStringLiteral("docs")));
    EXPECT_EQ(ControlTag(w.Text3[0]), file);

    // Clearing asks, "Нет" by default; an empty row is cleared without a word.
    script_.clear();
    // vbNo keeps the row and vbYes clears it; the third click, on an empty row, asks nothing, so
    // only two prompts are recorded.
    script_.answer(vbNo).answer(vbYes);
    w.Command2[0]->click();
    EXPECT_EQ(ControlTag(w.Text3[0]), file);
    w.Command2[0]->click();
    EXPECT_TRUE(ControlTag(w.Text3[0]).isEmpty());
    EXPECT_TRUE(w.Text3[0]->text().isEmpty());
    w.Command2[1]->click();
    ASSERT_EQ(script_.records().size(), 2);
    for (const PromptRecord& r : script_.records()) {
        EXPECT_EQ(r.text, QStringLiteral("Очистить поле?"));
        EXPECT_EQ(r.buttons, vbYesNo);
        EXPECT_EQ(r.icon, vbQuestion);
        EXPECT_EQ(r.defaultButton, vbDefaultButton2);
    }
}

TEST(SupportLetterHeaders, LongSubjectsBecomeEncodedWordsWithoutLineBreaks) {
    // The CR LF followed by a Bcc header, plus 40 Ж characters, make a long subject that tries to
    // smuggle in a header line.
    const QString subject =
        QStringLiteral("Тема\r\nBcc: someone@else.test ") + QString(40, QChar(0x0416));
    const QByteArray header = EncodeMailHeader(subject);
    // Each header line stays within 75 characters, the limit for an encoded word.
    for (const QByteArray& line : header.split('\n')) EXPECT_LE(line.trimmed().size(), 75);
    EXPECT_FALSE(header.contains("\r\nBcc"));
    QByteArray decoded;
    for (const QByteArray& word : header.split(' ')) {
        const QByteArray w = word.trimmed();
        // Each encoded word drops its 10-character "=?UTF-8?B?" opening and 2-character "?="
        // ending before base64 decoding; the CR LF must have become a single space.
        if (w.startsWith("=?UTF-8?B?")) decoded += QByteArray::fromBase64(w.mid(10, w.size() - 12));
    }
    EXPECT_EQ(QString::fromUtf8(decoded),
              QStringLiteral("Тема Bcc: someone@else.test ") + QString(40, QChar(0x0416)));
    // Plain ASCII stays unencoded, with its line break turned into a space.
    EXPECT_EQ(EncodeMailHeader(QStringLiteral("plain\nsubject")), "plain subject");
}
