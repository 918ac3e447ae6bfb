#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/frmDrive.h"
#include "app/frmLoginMulti.h"
#include "db/Session.h"
#include "db/SharedState.h"
#include "platform/PasswordHash.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

void press(QWidget* w, const char* button) {
    w->findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

QLineEdit* edit(QWidget* w, const char* name) {
    return w->findChild<QLineEdit*>(QString::fromLatin1(name));
}

std::function<void(QDialog*)> signIn(const QString& name, const QString& password) {
    return [name, password](QDialog* d) {
        edit(d, "txtLogin")->setText(name);
        edit(d, "txtPassword")->setText(password);
        press(d, "cmdOK");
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
        EXPECT_EQ(edit(&d, "txtLogin")->text(), QStringLiteral("Администратор"));
        signIn(QStringLiteral("Иванов"), QStringLiteral("  пароль "))(&d);
        EXPECT_TRUE(d.confirmed());
        EXPECT_EQ(d.entry().name, QStringLiteral("Иванов"));
        EXPECT_EQ(d.entry().password, QStringLiteral("  пароль "));
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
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
        SetPasswordIterations(1000);
        OpenSampleDatabase();
        ASSERT_TRUE(gDatabase->execute(
            QStringLiteral("UPDATE USERS SET PSSW = ? WHERE NAIM = ?"),
            {HashPassword(QStringLiteral("Секрет")), QStringLiteral("Администратор")}));
    }
    void TearDown() override {
        Session::SignOut();
        SetPasswordIterations(kDefaultPasswordIterations);
        CloseTestDatabase();
    }
    PromptScript script_;
};

TEST_F(SignInTest, AWrongEntryIsRefusedAndAskedAgain) {
    ASSERT_TRUE(Session::AnyUserHasPassword());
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
    const qint64 id = Session::CurrentUserId();
    const int role = Session::CurrentRole();
    Session::SignOut();

    EXPECT_TRUE(Session::SignInAgain(id, QStringLiteral("Администратор")));
    EXPECT_EQ(Session::CurrentUserId(), id);
    EXPECT_EQ(Session::CurrentRole(), role);
    // Another name under that key, or no row of that key: nobody is signed in.
    EXPECT_FALSE(Session::SignInAgain(id, QStringLiteral("Оператор")));
    EXPECT_FALSE(Session::SignedIn());
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("DELETE FROM USERS WHERE IDU = ?"), {id}));
    EXPECT_FALSE(Session::SignInAgain(id, QStringLiteral("Администратор")));
    EXPECT_FALSE(Session::SignedIn());
}

TEST_F(SignInTest, CancelOrTheCloseBoxGivesUp) {
    script_.drive([](QDialog* d) { press(d, "cmdCancel"); });
    EXPECT_FALSE(SignInWithDialog());
    script_.drive([](QDialog* d) { d->close(); });
    EXPECT_FALSE(SignInWithDialog());
    EXPECT_FALSE(Session::SignedIn());
}

TEST_F(SignInTest, APlainTextPasswordOfAnOlderVersionIsHashedOnceGiven) {
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("UPDATE USERS SET PSSW = ? WHERE NAIM = ?"),
                                   {QStringLiteral("старый"), QStringLiteral("Оператор")}));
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
    const QString hash = storedPassword();
    EXPECT_TRUE(IsPasswordHash(hash)) << hash.toStdString();
    EXPECT_TRUE(VerifyPassword(QStringLiteral("старый"), hash));
    // And the same password goes on opening the program.
    Session::SignOut();
    EXPECT_TRUE(Session::SignIn(QStringLiteral("Оператор"), QStringLiteral("старый")));
    EXPECT_EQ(storedPassword(), hash);
}

// ---- the drive chooser ----

class DriveTest : public testing::Test {
protected:
    void SetUp() override {
        usb_ = TestFile(QStringLiteral("usb"));
        disk_ = TestFile(QStringLiteral("disk"));
        gone_ = TestFile(QStringLiteral("gone"));
        QDir().mkpath(usb_);
        QDir().mkpath(disk_);
        SetDriveLister([this] {
            return QList<DriveEntry>{{usb_, QStringLiteral("USB - съемный"), true},
                                     {disk_, QStringLiteral("Диск"), false},
                                     {gone_, QStringLiteral("Извлечен"), true}};
        });
    }
    void TearDown() override { SetDriveLister(nullptr); }
    QString selected(QDialog* d) {
        return d->findChild<QComboBox*>(QStringLiteral("Drive1"))->currentData().toString();
    }
    void choose(QDialog* d, const QString& drive) {
        auto* list = d->findChild<QComboBox*>(QStringLiteral("Drive1"));
        list->setCurrentIndex(list->findData(drive));
    }

    PromptScript script_;
    QString usb_, disk_, gone_;
};

TEST_F(DriveTest, RequestedDriveIsSelectedWhenItExists) {
    {
        frmDrive d({disk_});
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Выбор диска"));
        EXPECT_FALSE(d.confirmed());
        EXPECT_EQ(d.choice().drive, QString());
        EXPECT_EQ(selected(&d), disk_);
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("Drive1"))->count(), 3);
    }
    frmDrive d({gone_});
    EXPECT_EQ(selected(&d), usb_);  // the list's own first choice
}

TEST_F(DriveTest, OkTakesAnExistingDriveOnly) {
    script_.drive([&](QDialog* d) {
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
    script_.drive([](QDialog* d) { press(d, "CancelButton"); });
    DriveResult chosen = ChooseDrive({usb_});
    EXPECT_FALSE(chosen.chosen);
    EXPECT_EQ(chosen.drive, QString());
    script_.drive([](QDialog* d) { d->close(); });
    chosen = ChooseDrive({usb_});
    EXPECT_FALSE(chosen.chosen);
    EXPECT_EQ(chosen.drive, QString());
}

TEST(MountedDrivesTest, RemovableOnesComeFirstAndAllAreThere) {
    const QList<DriveEntry> drives = MountedDrives();
    bool fixedSeen = false;
    for (const DriveEntry& d : drives) {
        if (!d.removable) fixedSeen = true;
        EXPECT_FALSE(d.removable && fixedSeen) << d.rootPath.toStdString();
        EXPECT_TRUE(DriveExists(d.rootPath)) << d.rootPath.toStdString();
    }
    EXPECT_FALSE(DriveExists(QString()));
    EXPECT_FALSE(DriveExists(TestFile(QStringLiteral("no such folder"))));
}

}  // namespace
