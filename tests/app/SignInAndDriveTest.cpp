/*
 * Tests the sign-in dialog, the session's sign-in and rights rules, the drive chooser and the
 * reading of mounted drives. The sign-in tests open the sample database with the administrator's
 * password stored as a hash. They lower the hash iteration count and restore it in TearDown, and
 * they answer dialogs and message boxes through a PromptScript queued before the call that opens
 * them. The drive tests swap in a lister of three test folders, one never created. The mount tests
 * feed mount-table lines and a fake sysfs tree to the parsers instead of reading the machine.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "app/frmDrive.h"
#include "app/frmLogin.h"
#include "app/frmLogin2.h"
#include "app/frmLoginMulti.h"
#include "db/Session.h"
#include "db/SharedState.h"
#include "directories/SprDelete.h"
#include "platform/PasswordHash.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "record_editor/frmSD1.h"
#include "support/DbFixture.h"
#include "support/PasteWays.h"
#include "support/TestSupport.h"

namespace {

// Clicks the named push button through click(), which emits clicked() as a mouse click would.
void press(QWidget* w, const char* button) {
    w->findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

QLineEdit* edit(QWidget* w, const char* name) {
    return w->findChild<QLineEdit*>(QString::fromLatin1(name));
}

// Sets both boxes directly and presses OK. This is used where typing key by key does not matter.
std::function<void(QDialog*)> signIn(const QString& name, const QString& password) {
    return [name, password](QDialog* d) {
        edit(d, "txtLogin")->setText(name);
        edit(d, "txtPassword")->setText(password);
        press(d, "cmdOK");
    };
}

// What the message boxes said, the dialogs the script drove aside.
QStringList messages(const PromptScript& script) {
    // Only message-box records are kept, so a dialog the script drove does not appear among the
    // messages.
    QStringList out;
    for (const PromptRecord& r : script.records())
        if (r.kind == PromptKind::MessageBox) out << r.text;
    return out;
}

// Keys typed into a box; the test library spells only ASCII keys, other letters go as
// the key's text.
void typeKeys(QWidget* w, const QString& text) {
    // ASCII characters go through keyClick. Others go as the text of a Key_unknown event; for
    // example, in "п2" the letter is sent as text and "2" as a key.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The sign-in as the user makes it: the name the box proposes kept, or typed over it
// when `name` is given; the password typed key by key; Enter.
std::function<void(QDialog*)> typedSignIn(const QString& password,
                                          const std::optional<QString>& name = std::nullopt) {
    // With no name given, the login box keeps the name the dialog proposed, which comes from the
    // stored User/Login setting.
    return [name, password](QDialog* d) {
        if (name) {
            QLineEdit* login = edit(d, "txtLogin");
            login->setFocus();
            // Selecting all first makes the typed text replace what the box held.
            login->selectAll();
            typeKeys(login, *name);
        }
        QLineEdit* box = edit(d, "txtPassword");
        box->setFocus();
        box->selectAll();
        typeKeys(box, password);
        // Return, not a click on OK, confirms the dialog, as a user typing the password would.
        QTest::keyClick(box, Qt::Key_Return);
    };
}

// ---- the sign-in dialog ----

TEST(LoginMultiTest, HandsTheEntriesBackAndRemembersTheName) {
    PromptScript script;
    {
        frmLoginMulti d;
        EXPECT_FALSE(d.confirmed());
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Тессора"));
        EXPECT_EQ(d.findChild<QGroupBox*>(QStringLiteral("Frame1"))->title(),
                  QStringLiteral("Введите данные для входа"));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblLabels(0)"))->text(),
                  QStringLiteral("Пользователь:"));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblLabels(1)"))->text(),
                  QStringLiteral("Пароль:"));
        EXPECT_EQ(edit(&d, "txtPassword")->echoMode(), QLineEdit::Password);
        // The administrator's name is proposed before any name has been remembered in this test.
        EXPECT_EQ(edit(&d, "txtLogin")->text(), QStringLiteral("Администратор"));
        // The password's leading and trailing blanks come back unchanged in entry(), so the dialog
        // does not trim them.
        signIn(QStringLiteral("Иванов"), QStringLiteral("  пароль "))(&d);
        EXPECT_TRUE(d.confirmed());
        EXPECT_EQ(d.entry().name, QStringLiteral("Иванов"));
        EXPECT_EQ(d.entry().password, QStringLiteral("  пароль "));
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // Once the first dialog is gone, the confirmed name sits in User/Login, and the next dialog
    // proposes it.
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("Login")),
              QStringLiteral("Иванов"));
    {
        frmLoginMulti d;
        EXPECT_EQ(edit(&d, "txtLogin")->text(), QStringLiteral("Иванов"));
        // Closing by the frame leaves the result as it was; Cancel clears it, and so
        // does the retry after a refused entry.
        signIn(QStringLiteral("Иванов"), QString())(&d);
        d.show();
        d.close();
        EXPECT_TRUE(d.confirmed());
        press(&d, "cmdCancel");
        EXPECT_FALSE(d.confirmed());
        signIn(QStringLiteral("Иванов"), QString())(&d);
        // prepareRetry clears both the confirmation and the password.
        d.prepareRetry();
        EXPECT_FALSE(d.confirmed());
        EXPECT_EQ(d.entry().password, QString());
    }
    // Nothing of the password is stored.
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("Passw"), QStringLiteral("<none>")),
              QStringLiteral("<none>"));
}

class SignInTest : public testing::Test {
protected:
    void SetUp() override {
        // 1000 iterations keep the hashing fast. The hash of "Секрет" makes AnyUserHasPassword
        // true, so SignInWithDialog asks for a password.
        SetPasswordIterations(1000);
        OpenSampleDatabase();
        ASSERT_TRUE(gDatabase->execute(
            QStringLiteral("UPDATE USERS SET PSSW = ? WHERE NAIM = ?"),
            {HashPassword(QStringLiteral("Секрет")), QStringLiteral("Администратор")}));
    }
    void TearDown() override {
        // Signing out comes before the database closes. The iterations are restored so later tests
        // hash with the default count.
        Session::SignOut();
        SetPasswordIterations(kDefaultPasswordIterations);
        CloseTestDatabase();
    }
    PromptScript script_;
};

TEST_F(SignInTest, AWrongEntryIsRefusedAndAskedAgain) {
    ASSERT_TRUE(Session::AnyUserHasPassword());
    // The script queues a wrong-case password, then an unknown name, then the right entry. Each
    // refusal is followed by an OK on its message, so the same message appears twice before the
    // third try succeeds.
    script_.drive(signIn(QStringLiteral("Администратор"), QStringLiteral("секрет")))
        .answer(vbOK)
        .drive(signIn(QStringLiteral("Никто"), QStringLiteral("Секрет")))
        .answer(vbOK)
        .drive(signIn(QStringLiteral("Администратор"), QStringLiteral("Секрет")));
    EXPECT_TRUE(SignInWithDialog());
    EXPECT_EQ(script_.texts().count(
                  QStringLiteral("Неверное имя пользователя или пароль, введите заново!")),
              2);
    EXPECT_TRUE(Session::SignedIn());
    EXPECT_EQ(Session::CurrentUserName(), QStringLiteral("Администратор"));
}

TEST_F(SignInTest, SignInAgainTakesTheSameUserOnlyWhileItIsThere) {
    ASSERT_TRUE(Session::SignIn(QStringLiteral("Администратор"), QStringLiteral("Секрет")));
    // The id and role are kept so SignInAgain can be compared against a full sign-in.
    const qint64 id = Session::CurrentUserId();
    const int role = Session::CurrentRole();
    Session::SignOut();

    EXPECT_TRUE(Session::SignInAgain(id, QStringLiteral("Администратор")));
    EXPECT_EQ(Session::CurrentUserId(), id);
    EXPECT_EQ(Session::CurrentRole(), role);
    // Another name under that key, or no row of that key: nobody is signed in.
    EXPECT_FALSE(Session::SignInAgain(id, QStringLiteral("Оператор")));
    EXPECT_FALSE(Session::SignedIn());
    // With the row deleted, the same id and name that just worked are refused.
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("DELETE FROM USERS WHERE IDU = ?"), {id}));
    EXPECT_FALSE(Session::SignInAgain(id, QStringLiteral("Администратор")));
    EXPECT_FALSE(Session::SignedIn());
}

TEST_F(SignInTest, CancelOrTheCloseBoxGivesUp) {
    // Cancel and the close box both make SignInWithDialog return false.
    script_.drive([](QDialog* d) { press(d, "cmdCancel"); });
    EXPECT_FALSE(SignInWithDialog());
    script_.drive([](QDialog* d) { d->close(); });
    EXPECT_FALSE(SignInWithDialog());
    EXPECT_FALSE(Session::SignedIn());
}

TEST_F(SignInTest, APlainTextPasswordOfAnOlderVersionIsHashedOnceGiven) {
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("UPDATE USERS SET PSSW = ? WHERE NAIM = ?"),
                                   {QStringLiteral("старый"), QStringLiteral("Оператор")}));
    // Reads the stored PSSW text of the operator as it is, hash or plain.
    const auto storedPassword = [] {
        return gDatabase
            ->scalar(QStringLiteral("SELECT PSSW FROM USERS WHERE NAIM = ?"),
                     {QStringLiteral("Оператор")})
            .toString();
    };
    // A wrong entry changes nothing.
    EXPECT_FALSE(Session::SignIn(QStringLiteral("Оператор"), QStringLiteral("Старый")));
    EXPECT_EQ(storedPassword(), QStringLiteral("старый"));

    script_.drive(signIn(QStringLiteral("Оператор"), QStringLiteral("старый")));
    ASSERT_TRUE(SignInWithDialog());
    EXPECT_EQ(Session::CurrentUserName(), QStringLiteral("Оператор"));
    // After the dialog sign-in the plain text is replaced by a hash that verifies against the same
    // password.
    const QString hash = storedPassword();
    EXPECT_TRUE(IsPasswordHash(hash)) << hash.toStdString();
    EXPECT_TRUE(VerifyPassword(QStringLiteral("старый"), hash));
    // And the same password goes on opening the program.
    Session::SignOut();
    EXPECT_TRUE(Session::SignIn(QStringLiteral("Оператор"), QStringLiteral("старый")));
    // A later sign-in with the hash stored leaves the hash as it was.
    EXPECT_EQ(storedPassword(), hash);
}

// A name an older file or another tool stored with a blank of any kind at either end is
// found by the name the sign-in box shows, and by the name as it is stored.
TEST_F(SignInTest, AStoredNameWithABlankAtEitherEndSignsIn) {
    const qint64 id = gDatabase
                          ->scalar(QStringLiteral("SELECT IDU FROM USERS WHERE NAIM = ?"),
                                   {QStringLiteral("Администратор")})
                          .toLongLong();
    ASSERT_GT(id, 0);
    // Seven kinds of blank, each tried at both ends of the name, make 14 cases.
    const std::pair<const char*, QString> blanks[] = {
        {"a blank", QStringLiteral(" ")},
        {"a no-break space", QStringLiteral("\u00A0")},
        {"a narrow no-break space", QStringLiteral("\u202F")},
        {"an em space", QStringLiteral("\u2003")},
        {"an ideographic space", QStringLiteral("\u3000")},
        {"a tab", QStringLiteral("\t")},
        {"two blanks", QStringLiteral("  ")},
    };
    for (const auto& [what, blank] : blanks) {
        for (const bool atEnd : {true, false}) {
            // For example, "Администратор" followed by a no-break space, or a tab put before it.
            const QString stored = atEnd ? QStringLiteral("Администратор") + blank
                                         : blank + QStringLiteral("Администратор");
            SCOPED_TRACE(std::string(what) + (atEnd ? " at the end" : " at the start"));
            ASSERT_TRUE(gDatabase->execute(
                QStringLiteral("UPDATE USERS SET NAIM = ? WHERE IDU = ?"), {stored, id}));
            // User/Login holds the bare name, so the dialog proposes it and only the password is
            // typed.
            SaveSetting(QStringLiteral("User"), QStringLiteral("Login"),
                        QStringLiteral("Администратор"));
            PromptScript script;
            script.drive(typedSignIn(QStringLiteral("Секрет")));
            EXPECT_TRUE(SignInWithDialog());
            // No message box means the sign-in was accepted on the first try.
            EXPECT_EQ(messages(script), QStringList());
            EXPECT_EQ(Session::CurrentUserId(), id);
            Session::SignOut();
            // Typed as stored, with its blank.
            EXPECT_TRUE(Session::SignIn(stored, QStringLiteral("Секрет")));
            EXPECT_EQ(Session::CurrentUserId(), id);
            EXPECT_FALSE(Session::SignIn(stored, QStringLiteral("секрет")));
            Session::SignOut();
        }
    }
}

// A password reaches the users' card or a password dialog with a line break or a tab
// (a spreadsheet's cell copied, a text of several lines): the break is no character of
// the password, so the password typed later opens the program. Blanks typed in it stay.
TEST_F(SignInTest, APasswordPastedWithALineBreakOrATabIsTheOneTypedAtSignIn) {
    const qint64 id = gDatabase
                          ->scalar(QStringLiteral("SELECT IDU FROM USERS WHERE NAIM = ?"),
                                   {QStringLiteral("Оператор")})
                          .toLongLong();
    ASSERT_GT(id, 0);
    struct Case {
        const char* what;
        QString pasted;
        QString typed;
    };
    // Each pasted text holds line breaks, a tab or a line separator that must be dropped. The
    // typed text is what remains: for "Sec\tret1" that is "Secret1", and the inner blank of
    // "Secret 1" stays.
    const Case cases[] = {
        {"a spreadsheet's cell", QStringLiteral("Secret1\r\n"), QStringLiteral("Secret1")},
        {"a line feed", QStringLiteral("Secret1\n"), QStringLiteral("Secret1")},
        {"a break before", QStringLiteral("\r\nSecret1"), QStringLiteral("Secret1")},
        {"a tab inside", QStringLiteral("Sec\tret1"), QStringLiteral("Secret1")},
        {"a line separator inside", QStringLiteral("Sec\u2028ret1"), QStringLiteral("Secret1")},
        {"a blank typed, a break after", QStringLiteral("Secret 1\r\n"),
         QStringLiteral("Secret 1")},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            PromptScript script;
            frmSD1 card;
            ASSERT_TRUE(card.load(CardRequest(kKindUsers, id, false)));
            card.show();
            ProcessEvents();
            // The same clipboard text is pasted with Ctrl+V into both of these boxes of the users'
            // card.
            for (const char* name : {"Text1(2)", "Text1(3)"}) {
                clipboard->setText(c.pasted);
                PasteWith(edit(&card, name), PasteBy::CtrlV);
            }
            // The card saves with no message, so the two pasted boxes were read as the same
            // password.
            press(&card, "Ok");
            EXPECT_TRUE(card.cardResult().saved);
            EXPECT_EQ(messages(script), QStringList());
        }
        // Each case is typed once as expected and once with a trailing blank. The second must be
        // refused, because blanks are part of the password.
        for (const QString& typed : {c.typed, c.typed + QLatin1Char(' ')}) {
            PromptScript script;
            script.drive(typedSignIn(typed, QStringLiteral("Оператор")));
            if (typed != c.typed)
                script.answer(vbOK).drive([](QDialog* d) { press(d, "cmdCancel"); });
            EXPECT_EQ(SignInWithDialog(), typed == c.typed) << typed.toStdString();
            EXPECT_EQ(Session::CurrentUserName(),
                      typed == c.typed ? QStringLiteral("Оператор") : QString());
            Session::SignOut();
        }
    }

    // The program's own password, set by pasting into both of its dialogs, is asked
    // for at the next start and typed.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("the program password, ") + c.what);
        // Pastes the case's text into the dialog's password box and confirms it with Return.
        const auto paste = [&c, clipboard](QDialog* d) {
            clipboard->setText(c.pasted);
            PasteWith(edit(d, "txtPassword"), PasteBy::CtrlV);
            QTest::keyClick(edit(d, "txtPassword"), Qt::Key_Return);
        };
        {
            PromptScript script;
            frmLogin set(PasswordMode::Set);
            // Setting the program password asks for it twice, both pasted, then reports "Пароль
            // установлен.", which is acknowledged with OK.
            script.drive(paste).drive(paste).answer(vbOK);
            RunModal(&set);
            EXPECT_EQ(messages(script), QStringList({QStringLiteral("Пароль установлен.")}));
        }
        PromptScript script;
        frmLogin check(PasswordMode::Check);
        script.drive(typedSignIn(c.typed));
        RunModal(&check);
        EXPECT_TRUE(check.LoginOk);
        EXPECT_EQ(messages(script), QStringList());
    }
    // The stored program password is cleared so later tests start without one.
    SaveSetting(QStringLiteral("User"), QStringLiteral("Passw"), QString());
}

// A role stored in a form the roles' list does not hold (another number, a fraction, a
// text, none) is a plain user's, at the sign-in and in every right checked after it:
// changing another user, adding one, deleting one, choosing a role. His own password he
// changes whatever his role, and a save that leaves the role as stored keeps it so.
TEST_F(SignInTest, EveryStoredRoleFormHasOneReadingInEveryRight) {
    struct RoleForm {
        const char* what;
        QVariant stored;
        int role;
    };
    // Only 0, 1, 2 and the text "1" map to named roles. Every other form, NULL and the empty text
    // included, reads as a plain user.
    const RoleForm forms[] = {
        {"0", 0, kRoleAdministrator},
        {"1", 1, kRoleDispatcher},
        {"2", 2, kRoleUser},
        {"1 as the text 1", QStringLiteral("1"), kRoleDispatcher},
        {"-1", -1, kRoleUser},
        {"3", 3, kRoleUser},
        {"255", 255, kRoleUser},
        {"the text abc", QStringLiteral("abc"), kRoleUser},
        {"the text 0x", QStringLiteral("0x"), kRoleUser},
        {"none (NULL)", QVariant(), kRoleUser},
        {"2.5", 2.5, kRoleUser},
        {"0.5", 0.5, kRoleUser},
        {"an empty text", QStringLiteral(""), kRoleUser},
    };
    const qint64 other = gDatabase
                             ->scalar(QStringLiteral("SELECT IDU FROM USERS WHERE NAIM = ?"),
                                      {QStringLiteral("Оператор")})
                             .toLongLong();
    ASSERT_GT(other, 0);
    const QString onlyAdmin = QStringLiteral(
        "Добавлять пользователей и изменять других пользователей может только Администратор.");
    // quote() renders the stored value as an SQL literal. The integer 1, the text '1' and NULL
    // therefore compare as different strings.
    const auto storedRole = [](qint64 id) {
        return gDatabase
            ->scalar(QStringLiteral("SELECT quote(ROLE) FROM USERS WHERE IDU = ?"), {id})
            .toString();
    };
    const auto userCount = [] {
        return gDatabase->scalar(QStringLiteral("SELECT Count(*) FROM USERS")).toLongLong();
    };
    for (const RoleForm& form : forms) {
        SCOPED_TRACE(std::string("a stored role of ") + form.what);
        // Only the stored 0 gives the administrator role, and only that case may change other
        // users.
        const bool admin = form.role == kRoleAdministrator;
        ASSERT_TRUE(gDatabase->execute(
            QStringLiteral("INSERT INTO USERS (NAIM, ROLE, PSSW) VALUES (?, ?, ?)"),
            {QStringLiteral("Проверяемый"), form.stored, HashPassword(QStringLiteral("п1"))}));
        // The new user's key comes from lastInsertId, and the role is read back in its quoted form
        // for the final comparison.
        const qint64 self = gDatabase->lastInsertId();
        const QString roleBefore = storedRole(self);
        {
            PromptScript script;
            script.drive(typedSignIn(QStringLiteral("п1"), QStringLiteral("Проверяемый")));
            ASSERT_TRUE(SignInWithDialog());
        }
        EXPECT_EQ(Session::CurrentUserId(), self);
        EXPECT_EQ(Session::CurrentRole(), form.role);
        EXPECT_EQ(Session::IsAdministrator(), admin);

        // Another user's card: the administrator renames him, anyone else sees it only,
        // and a change made behind its disabled boxes is refused.
        {
            PromptScript script;
            frmSD1 card;
            ASSERT_TRUE(card.load(CardRequest(kKindUsers, other, false)));
            card.show();
            ProcessEvents();
            // These four controls are enabled only for the administrator.
            for (const char* name : {"Text1(0)", "Cm1(1)", "Text1(2)", "Text1(3)"})
                EXPECT_EQ(card.findChild<QWidget*>(QString::fromLatin1(name))->isEnabled(), admin)
                    << name;
            // setText still works on a disabled box, and MarkCardModified makes Ok_Click attempt
            // the save. For anyone but the administrator the save is refused with the single
            // message.
            edit(&card, "Text1(0)")->setText(QStringLiteral("Оператор2"));
            card.MarkCardModified();
            card.Ok_Click();
            EXPECT_EQ(card.cardResult().saved, admin);
            EXPECT_EQ(messages(script), admin ? QStringList() : QStringList({onlyAdmin}));
            EXPECT_EQ(
                gDatabase->scalar(QStringLiteral("SELECT NAIM FROM USERS WHERE IDU = ?"), {other}),
                admin ? QStringLiteral("Оператор2") : QStringLiteral("Оператор"));
            // The other user's name is put back, so the next role form starts from the same data.
            ASSERT_TRUE(
                gDatabase->execute(QStringLiteral("UPDATE USERS SET NAIM = ? WHERE IDU = ?"),
                                   {QStringLiteral("Оператор"), other}));
        }
        // A new user.
        {
            PromptScript script;
            const qint64 before = userCount();
            frmSD1 card;
            ASSERT_TRUE(card.load(CardRequest(kKindUsers, 0, false)));
            card.show();
            ProcessEvents();
            edit(&card, "Text1(0)")->setText(QStringLiteral("Новенький"));
            card.MarkCardModified();
            card.Ok_Click();
            EXPECT_EQ(card.cardResult().saved, admin);
            // The user count grows by one only for the administrator.
            EXPECT_EQ(userCount(), before + (admin ? 1 : 0));
            EXPECT_EQ(messages(script), admin ? QStringList() : QStringList({onlyAdmin}));
            gDatabase->execute(QStringLiteral("DELETE FROM USERS WHERE NAIM = ?"),
                               {QStringLiteral("Новенький")});
        }
        // Deleting another user.
        {
            DeleteSelection row;
            row.key = other;
            row.name = QStringLiteral("Оператор");
            // The delete plan for one selected row always has one step. For the administrator it
            // deletes; for others it refuses without asking.
            const DeletePlan plan = PlanSprDelete(kKindUsers, {row});
            ASSERT_EQ(plan.steps.size(), 1);
            if (admin) {
                EXPECT_EQ(plan.steps.at(0).kind, DeleteStep::Delete);
            } else {
                EXPECT_EQ(plan.steps.at(0).kind, DeleteStep::RefuseNoQuestion);
                EXPECT_EQ(
                    plan.steps.at(0).text,
                    QStringLiteral("Невозможно удалить пользователя без прав Администратора."));
            }
        }
        // His own card: the role's list only for the administrator; the password typed
        // anew is saved, and the role stays as stored.
        {
            PromptScript script;
            frmSD1 card;
            ASSERT_TRUE(card.load(CardRequest(kKindUsers, self, false)));
            card.show();
            ProcessEvents();
            EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("Cm1(1)"))->isEnabled(), admin);
            // With no stored role the list shows the administrator entry. The role read is still a
            // plain user's, and the save below must not write that shown entry back.
            if (!form.stored.isValid()) {
                EXPECT_EQ(card.findChild<QComboBox*>(QStringLiteral("Cm1(1)"))->currentText(),
                          QStringLiteral("Администратор"));
            }
            for (const char* name : {"Text1(2)", "Text1(3)"}) {
                QLineEdit* box = edit(&card, name);
                box->setFocus();
                typeKeys(box, QStringLiteral("п2"));
            }
            press(&card, "Ok");
            EXPECT_TRUE(card.cardResult().saved);
            EXPECT_EQ(messages(script), QStringList());
        }
        // The quoted stored value is unchanged, its type included, after the user saved a new
        // password on his own card.
        EXPECT_EQ(storedRole(self), roleBefore);
        Session::SignOut();
        // The new password "п2" works, and the role is read the same way as before the save.
        EXPECT_TRUE(Session::SignIn(QStringLiteral("Проверяемый"), QStringLiteral("п2")));
        EXPECT_EQ(Session::CurrentRole(), form.role);
        Session::SignOut();
        // The test user is deleted so the next form can insert the same name again.
        ASSERT_TRUE(gDatabase->execute(QStringLiteral("DELETE FROM USERS WHERE IDU = ?"), {self}));
    }
}

// ---- the drive chooser ----

class DriveTest : public testing::Test {
protected:
    void SetUp() override {
        // The usb and disk folders are created. The gone folder is not, so the lister offers a
        // removable drive that does not exist.
        usb_ = TestFile(QStringLiteral("usb"));
        disk_ = TestFile(QStringLiteral("disk"));
        gone_ = TestFile(QStringLiteral("gone"));
        QDir().mkpath(usb_);
        QDir().mkpath(disk_);
        // The lister is replaced for each test, and TearDown restores the default by passing
        // nullptr.
        SetDriveLister([this] {
            return QList<DriveEntry>{{usb_, QStringLiteral("USB - съемный"), true},
                                     {disk_, QStringLiteral("Диск"), false},
                                     {gone_, QStringLiteral("Извлечен"), true}};
        });
    }
    void TearDown() override { SetDriveLister(nullptr); }
    QString selected(QDialog* d) {
        // Reads the root path kept as the selected item's data.
        return d->findChild<QComboBox*>(QStringLiteral("Drive1"))->currentData().toString();
    }
    void choose(QDialog* d, const QString& drive) {
        auto* list = d->findChild<QComboBox*>(QStringLiteral("Drive1"));
        // findData returns -1 for a path not in the list, which leaves nothing selected.
        list->setCurrentIndex(list->findData(drive));
    }

    PromptScript script_;
    QString usb_, disk_, gone_;
};

TEST_F(DriveTest, ARemovableDriveIsSelectedFirstNeverAFixedOne) {
    {
        // The requested removable drive is selected. The list holds all three entries, the missing
        // one included.
        frmDrive d({usb_});
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Выбор диска"));
        EXPECT_FALSE(d.confirmed());
        EXPECT_EQ(d.choice().drive, QString());
        EXPECT_EQ(selected(&d), usb_);
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("Drive1"))->count(), 3);
    }
    // A fixed disk asked for, or a removable one no longer there: the removable one.
    for (const QString& requested : {disk_, gone_, QString()}) {
        frmDrive d({requested});
        EXPECT_EQ(selected(&d), usb_) << requested.toStdString();
    }
}

// With fixed disks only, nothing is selected: Enter takes no disk the user did not
// choose, and the chooser says so.
TEST_F(DriveTest, WithoutRemovableMediaNothingIsSelectedAndEnterTakesNothing) {
    SetDriveLister([this] {
        return QList<DriveEntry>{{QStringLiteral("/"), QStringLiteral("/"), false},
                                 {disk_, QStringLiteral("Диск"), false}};
    });
    script_.drive([&](QDialog* d) {
        auto* list = d->findChild<QComboBox*>(QStringLiteral("Drive1"));
        EXPECT_EQ(list->count(), 2);
        // An index of -1 means nothing is selected. Return then keeps the chooser open and adds
        // the refusal message.
        EXPECT_EQ(list->currentIndex(), -1);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        // The user's own choice of a fixed disk is taken.
        list->setFocus();
        // From no selection, the first Down selects "/" and the second selects the disk.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(selected(d), disk_);
        QTest::keyClick(list, Qt::Key_Return);
    });
    const DriveResult chosen = ChooseDrive({disk_});
    // The first record is the chooser the script drove, and the second is the refusal raised by
    // the first Return.
    ASSERT_EQ(script_.texts().size(), 2);
    EXPECT_EQ(script_.texts()[1],
              QStringLiteral("Выбранный диск не существует, либо не готов носитель. Выберите "
                             "другой диск или нажмите Отмена."));
    EXPECT_TRUE(chosen.chosen);
    EXPECT_EQ(chosen.drive, disk_);
}

// Enter in the chooser takes the removable medium it selected first.
TEST_F(DriveTest, EnterTakesTheRemovableMediumSelectedFirst) {
    SetDriveLister([this] {
        return QList<DriveEntry>{{usb_, QStringLiteral("USB - съемный"), true},
                                 {disk_, QStringLiteral("Диск"), false}};
    });
    script_.drive([](QDialog* d) {
        QTest::keyClick(d->findChild<QComboBox*>(QStringLiteral("Drive1")), Qt::Key_Return);
    });
    // The fixed disk was requested, yet Return takes the removable drive selected when the chooser
    // opened.
    const DriveResult chosen = ChooseDrive({disk_});
    EXPECT_TRUE(chosen.chosen);
    EXPECT_EQ(chosen.drive, usb_);
}

TEST_F(DriveTest, OkTakesAnExistingDriveOnly) {
    script_.drive([&](QDialog* d) {
        // The missing drive is refused with an exclamation message and the chooser stays open.
        // Choosing the existing disk then closes it.
        choose(d, gone_);
        press(d, "OKButton");
        EXPECT_TRUE(d->isVisible());
        choose(d, disk_);
        press(d, "OKButton");
    });
    const DriveResult chosen = ChooseDrive({});
    ASSERT_EQ(script_.records().size(), 2);
    EXPECT_EQ(script_.records()[1].text,
              QStringLiteral("Выбранный диск не существует, либо не готов носитель. Выберите "
                             "другой диск или нажмите Отмена."));
    EXPECT_EQ(script_.records()[1].icon, vbExclamation);
    EXPECT_TRUE(chosen.chosen);
    EXPECT_EQ(chosen.drive, disk_);
}

TEST_F(DriveTest, CancelAndTheCloseBoxChooseNothing) {
    // Cancel and the close box both return chosen false and an empty drive.
    script_.drive([](QDialog* d) { press(d, "CancelButton"); });
    DriveResult chosen = ChooseDrive({usb_});
    EXPECT_FALSE(chosen.chosen);
    EXPECT_EQ(chosen.drive, QString());
    script_.drive([](QDialog* d) { d->close(); });
    chosen = ChooseDrive({usb_});
    EXPECT_FALSE(chosen.chosen);
    EXPECT_EQ(chosen.drive, QString());
}

// A laptop's mount table: only what the kernel marks removable or hot-plug, or what the
// desktop mounted as media, is labelled removable; a fixed disk under /mnt is not.
TEST(MountedDrivesTest, OnlyMediaTheKernelMarksRemovableAreLabelledSo) {
    // Virtual filesystems, loop images and the per-user runtime and fuse mounts are absent from
    // the expected result. The network share is kept as a fixed drive.
    const QStringList lines = {
        QStringLiteral("sysfs /sys sysfs rw,nosuid,nodev,noexec,relatime 0 0"),
        QStringLiteral("proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0"),
        QStringLiteral("udev /dev devtmpfs rw,nosuid,relatime 0 0"),
        QStringLiteral("tmpfs /run tmpfs rw,nosuid,nodev 0 0"),
        QStringLiteral("/dev/nvme0n1p2 / ext4 rw,relatime,errors=remount-ro 0 0"),
        QStringLiteral("/dev/nvme0n1p1 /boot/efi vfat rw,relatime 0 0"),
        QStringLiteral("/dev/loop3 /snap/core22/1380 squashfs ro,nodev,relatime 0 0"),
        QStringLiteral("tmpfs /run/user/1000 tmpfs rw,nosuid,nodev 0 0"),
        QStringLiteral("/dev/sda1 /mnt/data ext4 rw,relatime 0 0"),
        QStringLiteral("/dev/sdb1 /mnt/usb vfat rw,relatime 0 0"),
        QStringLiteral("/dev/sdc1 /mnt/cards vfat rw,relatime 0 0"),
        QStringLiteral("/dev/sdd1 /media/ivan/KINGSTON vfat rw,nosuid,nodev 0 0"),
        QStringLiteral("/dev/sde1 /run/media/ivan/My\\040Disk exfat rw,nosuid,nodev 0 0"),
        QStringLiteral("server:/export /mnt/share nfs4 rw,relatime 0 0"),
        QStringLiteral("gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0"),
    };
    QStringList asked;
    // Records every device asked about. One device reports hot-plug and another reports removable.
    const auto flagsOf = [&asked](const QString& device) {
        asked << device;
        BlockDeviceFlags flags;
        flags.hotplug = device == QLatin1String("/dev/sdb1");    // a USB stick
        flags.removable = device == QLatin1String("/dev/sdc1");  // a card reader
        return flags;
    };
    // Only one media root has a volume name, which goes in front of its path in the label.
    const auto nameOf = [](const QString& root) {
        return root == QLatin1String("/media/ivan/KINGSTON") ? QStringLiteral("KINGSTON")
                                                             : QString();
    };
    QStringList shown;
    for (const DriveEntry& d : DrivesFromMounts(lines, flagsOf, nameOf))
        shown << d.rootPath + QLatin1Char('|') + d.label + QLatin1Char('|') +
                     QString::number(d.removable);
    // Removable entries come first and fixed ones after, each group in path order. The mount
    // table's \040 escape becomes a blank, and removable labels end in " - съемный".
    EXPECT_EQ(shown, (QStringList{
                         "/media/ivan/KINGSTON|KINGSTON (/media/ivan/KINGSTON) - съемный|1",
                         "/mnt/cards|/mnt/cards - съемный|1",
                         "/mnt/usb|/mnt/usb - съемный|1",
                         "/run/media/ivan/My Disk|/run/media/ivan/My Disk - съемный|1",
                         "/|/|0",
                         "/boot/efi|/boot/efi|0",
                         "/mnt/data|/mnt/data|0",
                         "/mnt/share|/mnt/share|0",
                     }));
    // Devices only; media folders need no asking.
    EXPECT_FALSE(asked.contains(QStringLiteral("server:/export")));
    // A mount under a media folder is labelled removable by its folder alone, without asking its
    // device.
    EXPECT_FALSE(asked.contains(QStringLiteral("/dev/sdd1")));

    // The root of a container is a drive whatever its device; a later mount on the same
    // folder hides the earlier one.
    const QList<DriveEntry> container = DrivesFromMounts(
        {QStringLiteral("overlay / overlay rw 0 0"), QStringLiteral("/dev/sdb1 /mnt/x vfat rw 0 0"),
         QStringLiteral("/dev/sda1 /mnt/x ext4 rw 0 0")},
        flagsOf);
    ASSERT_EQ(container.size(), 2);
    EXPECT_EQ(container[0].rootPath, QStringLiteral("/"));
    EXPECT_EQ(container[1].rootPath, QStringLiteral("/mnt/x"));
    EXPECT_FALSE(container[1].removable);
}

// The flags as the kernel keeps them: a partition's disk, its "removable" flag, and the
// devices above it up to the first that says whether it is plugged in or built in.
TEST(MountedDrivesTest, TheKernelsFlagsAreReadFromSysfs) {
    // A fake sysfs tree: devices under devices/ and links to them under class/block/.
    const QString sys = TestFile(QStringLiteral("sys"));
    const auto file = [&sys](const QString& path, const QByteArray& text) {
        WriteTestFile(sys + QLatin1Char('/') + path, text + '\n');
    };
    // ASSERT inside this void lambda leaves only the lambda when the link cannot be made.
    const auto link = [&sys](const QString& name, const QString& target) {
        QDir().mkpath(sys + QStringLiteral("/class/block"));
        ASSERT_TRUE(QFile::link(sys + QStringLiteral("/devices/") + target,
                                sys + QStringLiteral("/class/block/") + name));
    };
    // A USB stick: a disk that says it is not removable, on a port marked hot-plug.
    file(QStringLiteral("devices/pci0/usb1/1-2/removable"), "removable");
    file(QStringLiteral("devices/pci0/usb1/1-2/host6/block/sdb/removable"), "0");
    file(QStringLiteral("devices/pci0/usb1/1-2/host6/block/sdb/sdb1/partition"), "1");
    link(QStringLiteral("sdb1"), QStringLiteral("pci0/usb1/1-2/host6/block/sdb/sdb1"));
    // A card reader built in: its medium removable.
    file(QStringLiteral("devices/pci0/mmc0/removable"), "fixed");
    file(QStringLiteral("devices/pci0/mmc0/block/mmcblk0/removable"), "1");
    link(QStringLiteral("mmcblk0"), QStringLiteral("pci0/mmc0/block/mmcblk0"));
    // A second disk inside, mounted under /mnt: its port says built in, above a USB hub
    // that would say otherwise.
    file(QStringLiteral("devices/pci0/usb2/removable"), "removable");
    file(QStringLiteral("devices/pci0/usb2/ata1/removable"), "fixed");
    file(QStringLiteral("devices/pci0/usb2/ata1/host0/block/sda/removable"), "0");
    file(QStringLiteral("devices/pci0/usb2/ata1/host0/block/sda/sda1/partition"), "1");
    link(QStringLiteral("sda1"), QStringLiteral("pci0/usb2/ata1/host0/block/sda/sda1"));

    const struct {
        const char* device;
        bool removable, hotplug;
    } cases[] = {
        {"/dev/sdb1", false, true},
        {"/dev/mmcblk0", true, false},
        {"/dev/sda1", false, false},
        {"/dev/nvme0n1p1", false, false},  // not in the tree
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        const BlockDeviceFlags flags = ReadBlockDeviceFlags(QString::fromLatin1(c.device), sys);
        EXPECT_EQ(flags.removable, c.removable);
        EXPECT_EQ(flags.hotplug, c.hotplug);
    }
}

TEST(MountedDrivesTest, RemovableOnesComeFirstAndAllAreThere) {
    // Reads the real machine's drives, so only the order and the existence of each entry are
    // checked, not their number.
    const QList<DriveEntry> drives = MountedDrives();
    bool fixedSeen = false;
    for (const DriveEntry& d : drives) {
        // Once a fixed drive has been seen, any later removable one fails the ordering check.
        if (!d.removable) fixedSeen = true;
        EXPECT_FALSE(d.removable && fixedSeen) << d.rootPath.toStdString();
        EXPECT_TRUE(DriveExists(d.rootPath)) << d.rootPath.toStdString();
    }
    // An empty path and a folder that was never created do not count as existing drives.
    EXPECT_FALSE(DriveExists(QString()));
    EXPECT_FALSE(DriveExists(TestFile(QStringLiteral("no such folder"))));
}

}  // namespace
