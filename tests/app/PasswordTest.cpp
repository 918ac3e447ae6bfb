/*
 * Tests the program password through three layers: HashPassword, IsPasswordHash and VerifyPassword
 * on strings of the form "pbkdf2-sha256$iterations$...$...", ProgramPasswordMatches against either
 * a hash or a plain stored value, and the frmLogin dialog when checking at start and in
 * PasswordMode::Set. Dialogs run under RunModal while a PromptScript gives each prompt its queued
 * entries in order: a drive function for a dialog, an answer for a message box. The script records
 * every prompt it served. The password lives in the "User"/"Passw" setting, which stored() and
 * store() read and write directly around each dialog.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/frmLogin.h"
#include "db/SharedState.h"
#include "platform/PasswordHash.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"

namespace {

const QString kTitle = QStringLiteral("Тессора");

// Hashes are made with few iterations here; the program uses the full count.
class PasswordTest : public testing::Test {
protected:
    // 1000 iterations keeps hashing quick and is the count the prefix check expects after the
    // first '$'. TearDown restores the default so the lowered count never outlives a test.
    void SetUp() override { SetPasswordIterations(1000); }
    void TearDown() override { SetPasswordIterations(kDefaultPasswordIterations); }
};

// Reads with an empty default, so a removed or never-written password reads as an empty string,
// which the removal cases rely on.
QString stored() { return GetSetting(QStringLiteral("User"), QStringLiteral("Passw"), QString()); }
void store(const QString& value) {
    SaveSetting(QStringLiteral("User"), QStringLiteral("Passw"), value);
}

// Types into the dialog's password box and presses one of its buttons.
void typeAndPress(QDialog* d, const QString& text, const char* button = "cmdOK") {
    // The lookups rely on the object names txtPassword, cmdOK and cmdCancel. The click runs the
    // dialog's handler before returning, so a check placed right after it, such as isVisible,
    // already sees the outcome of the press.
    d->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(text);
    d->findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

std::function<void(QDialog*)> typing(const QString& text, const char* button = "cmdOK") {
    return [text, button](QDialog* d) { typeAndPress(d, text, button); };
}

// ---- the hash ----

struct MatchCase {
    // typed is the raw entry with its blanks; matches is the expected outcome against a hash of
    // "Abc".
    const char* typed;
    bool matches;
};

class StoredHashOfAbc : public PasswordTest, public testing::WithParamInterface<MatchCase> {};

// The cases show that typed text is trimmed before matching, so " Abc " passes. Case and length
// still count, so "abc" and "Ab" fail.
TEST_P(StoredHashOfAbc, MatchesTypedText) {
    const QString hash = HashPassword(QStringLiteral("Abc"));
    EXPECT_EQ(ProgramPasswordMatches(QString::fromUtf8(GetParam().typed), hash),
              GetParam().matches);
}

// Test names allow only letters, digits and underscores, so each blank is spelled out and the
// outcome is appended. For example, " Abc " expected to match becomes BlankAbcBlank_Matches.
INSTANTIATE_TEST_SUITE_P(Typed, StoredHashOfAbc,
                         testing::Values(MatchCase{"Abc", true}, MatchCase{" Abc ", true},
                                         MatchCase{"abc", false}, MatchCase{"Ab", false}),
                         [](const testing::TestParamInfo<MatchCase>& info) {
                             // The typed text with its blanks named: "BlankAbcBlank".
                             std::string name;
                             for (const char* c = info.param.typed; *c; ++c)
                                 name += *c == ' ' ? std::string("Blank") : std::string(1, *c);
                             return name + (info.param.matches ? "_Matches" : "_Refused");
                         });

TEST_F(PasswordTest, SamePasswordTwiceGivesTwoStringsWithoutThePassword) {
    const QString first = HashPassword(QStringLiteral("Секрет1"));
    const QString second = HashPassword(QStringLiteral("Секрет1"));
    // Two hashes of one password differ, so a stored hash can't be checked by comparing it with a
    // fresh hash; only VerifyPassword can check it.
    EXPECT_NE(first, second);
    for (const QString& h : {first, second}) {
        EXPECT_TRUE(h.startsWith(QStringLiteral("pbkdf2-sha256$1000$"))) << h.toStdString();
        EXPECT_FALSE(h.contains(QStringLiteral("Секрет1")));
        EXPECT_TRUE(IsPasswordHash(h));
        EXPECT_TRUE(VerifyPassword(QStringLiteral("Секрет1"), h));
    }
}

TEST_F(PasswordTest, DamagedOrPlainValuesNeverVerify) {
    const QString good = HashPassword(QStringLiteral("Abc"));
    // A good hash splits on '$' into four fields. Apart from the plain and empty values, each
    // damaged value changes one thing: iterations "x" or "0", the last field replaced by "AAAA",
    // the third replaced by "!!", or a fifth field added.
    const QStringList parts = good.split(QLatin1Char('$'));
    const QStringList damaged = {
        QStringLiteral("Abc"),
        QString(),
        parts[0] + QStringLiteral("$x$") + parts[2] + QLatin1Char('$') + parts[3],
        parts[0] + QStringLiteral("$0$") + parts[2] + QLatin1Char('$') + parts[3],
        parts[0] + QLatin1Char('$') + parts[1] + QLatin1Char('$') + parts[2] +
            QStringLiteral("$AAAA"),
        parts[0] + QLatin1Char('$') + parts[1] + QStringLiteral("$!!$") + parts[3],
        good + QStringLiteral("$more"),
    };
    for (const QString& d : damaged) {
        EXPECT_FALSE(IsPasswordHash(d)) << d.toStdString();
        EXPECT_FALSE(VerifyPassword(QStringLiteral("Abc"), d)) << d.toStdString();
    }
}

TEST_F(PasswordTest, OldPlainValueIsComparedAsText) {
    // A stored value that isn't a hash is compared as text: the typed side is trimmed, as " Abc"
    // shows, but case still counts.
    EXPECT_TRUE(ProgramPasswordMatches(QStringLiteral(" Abc"), QStringLiteral("Abc")));
    EXPECT_FALSE(ProgramPasswordMatches(QStringLiteral("abc"), QStringLiteral("Abc")));
}

// ---- the dialogs ----

TEST_F(PasswordTest, DialogsCarryTheirCaptions) {
    // Set mode is used here only to read the captions; cmdApply carries the help caption.
    frmLogin login(PasswordMode::Set);
    EXPECT_EQ(login.windowTitle(), kTitle);
    EXPECT_EQ(login.findChild<QLabel*>(QStringLiteral("lblLabels"))->text(),
              QStringLiteral("Введите пароль:"));
    EXPECT_EQ(login.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->echoMode(),
              QLineEdit::Password);
    EXPECT_EQ(login.findChild<QPushButton*>(QStringLiteral("cmdOK"))->text(), QStringLiteral("OK"));
    EXPECT_EQ(login.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->text(),
              QStringLiteral("Отмена"));
    EXPECT_EQ(login.findChild<QPushButton*>(QStringLiteral("cmdApply"))->text(),
              QStringLiteral("Помощь"));

    // The first drive confirms "Abc", which opens the confirmation dialog frmLogin2. The second
    // drive inspects that dialog and rejects it, so no message box follows and exactly two prompts
    // are recorded.
    PromptScript script;
    script.drive(typing(QStringLiteral("Abc")));
    script.drive([](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("frmLogin2"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Подтверждение пароля"));
        // Cyrillic letters.
        EXPECT_EQ(d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->text(),
                  QStringLiteral("\u041E\u041A"));
        d->reject();
    });
    RunModal(&login);
    EXPECT_EQ(script.records().size(), 2);
}

TEST_F(PasswordTest, WrongThenRightAtStart) {
    store(HashPassword(QStringLiteral("Abc")));
    frmLogin login;
    PromptScript script;
    script.drive([](QDialog* d) {
        typeAndPress(d, QStringLiteral("abc"));
        // A wrong password keeps the dialog open and selects the typed text, so the next typing
        // replaces it. The message box raised by that press takes the queued vbOK while this drive
        // is still running.
        EXPECT_TRUE(d->isVisible());
        auto* box = d->findChild<QLineEdit*>(QStringLiteral("txtPassword"));
        EXPECT_EQ(box->selectedText(), QStringLiteral("abc"));
        typeAndPress(d, QStringLiteral(" Abc "));
    });
    script.answer(vbOK);
    EXPECT_EQ(RunModal(&login), QDialog::Accepted);
    EXPECT_TRUE(login.LoginOk);
    // Record 0 is the login dialog and record 1 the wrong-password message. The retyped " Abc "
    // passes through trimming without raising a second message.
    ASSERT_EQ(script.records().size(), 2);
    const PromptRecord& wrong = script.records()[1];
    EXPECT_EQ(wrong.text, QStringLiteral("Неверный пароль, введите заново!"));
    EXPECT_EQ(wrong.icon, vbCritical);
    EXPECT_EQ(wrong.title, kTitle);
}

TEST_F(PasswordTest, CancelAtStartLeavesLoginFalse) {
    store(HashPassword(QStringLiteral("Abc")));
    frmLogin login;
    PromptScript script;
    // The right password is still discarded on Cancel: the dialog is rejected and LoginOk stays
    // false.
    script.drive(typing(QStringLiteral("Abc"), "cmdCancel"));
    EXPECT_EQ(RunModal(&login), QDialog::Rejected);
    EXPECT_FALSE(login.LoginOk);
}

TEST_F(PasswordTest, PlainValueIsAcceptedOnceAndReplacedByItsHash) {
    store(QStringLiteral("Abc"));
    {
        // The scope closes this dialog before the setting is read; the successful check must
        // already have replaced the plain value with its hash.
        frmLogin login;
        PromptScript script;
        script.drive(typing(QStringLiteral("Abc")));
        RunModal(&login);
        EXPECT_TRUE(login.LoginOk);
    }
    EXPECT_TRUE(IsPasswordHash(stored()));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("Abc"), stored()));

    frmLogin again;
    PromptScript script;
    script.drive(typing(QStringLiteral("Abc")));
    RunModal(&again);
    EXPECT_TRUE(again.LoginOk);
}

struct SetCase {
    const char* name;
    const char* typed;
    const char* confirmed;  // nullptr: the confirmation is cancelled
    const char* message;    // nullptr: none
    int icon;
    // Whether the Set dialog was hidden once its OK press, the confirmation and any message had
    // all finished.
    bool dialogCloses;
    // What the setting holds afterwards: "old" (unchanged), "" (removed), or the
    // password its hash is of.
    const char* result;
};

class SetPassword : public PasswordTest, public testing::WithParamInterface<SetCase> {};

TEST_P(SetPassword, StoresOnlyAConfirmedPassword) {
    const SetCase& c = GetParam();
    // Starting from a hash of "Old" lets an unchanged setting be told apart from a removed or
    // replaced one.
    const QString old = HashPassword(QStringLiteral("Old"));
    store(old);
    frmLogin login(PasswordMode::Set);
    bool closed = false;
    PromptScript script;
    // This press opens the confirmation, which the second queued drive handles, and any message
    // takes the vbOK answer, all before typeAndPress returns. Only then is visibility read.
    script.drive([&](QDialog* d) {
        typeAndPress(d, QString::fromUtf8(c.typed));
        closed = !d->isVisible();
    });
    if (c.confirmed)
        script.drive(typing(QString::fromUtf8(c.confirmed)));
    else
        script.drive(typing(QStringLiteral("Old"), "cmdCancel"));
    script.answer(vbOK);
    RunModal(&login);

    EXPECT_EQ(closed, c.dialogCloses);
    QStringList messages;
    // Records also hold the dialogs, so only message boxes are collected; when a message is
    // expected it is the last record, whose icon is checked.
    for (const PromptRecord& r : script.records())
        if (r.kind == PromptKind::MessageBox) messages << r.text;
    if (c.message) {
        ASSERT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(script.records().last().icon, c.icon);
    } else {
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    }
    // "old" means untouched and empty means removed. Any other value must verify against the
    // stored hash and must not appear inside it as plain text.
    const QString result = QString::fromUtf8(c.result);
    if (result == QStringLiteral("old")) {
        EXPECT_EQ(stored(), old);
    } else if (result.isEmpty()) {
        EXPECT_TRUE(stored().isEmpty());
    } else {
        EXPECT_TRUE(VerifyPassword(result, stored()));
        EXPECT_FALSE(stored().contains(result));
    }
}

// Blanks at both ends are dropped, so " Abc " stores a hash of "Abc" and all-blank input counts as
// empty, which removes the password. A differing confirmation reports an error and keeps both the
// dialog and the old hash. A cancelled confirmation keeps both silently, even after an empty first
// entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetPassword,
    testing::Values(
        SetCase{"Confirmed", "Новый1", "Новый1", "Пароль установлен.", vbInformation, true,
                "Новый1"},
        SetCase{"BlanksAtTheEndsAreNotPartOfIt", " Abc ", " Abc ", "Пароль установлен.",
                vbInformation, true, "Abc"},
        SetCase{"BothEmptyRemovesIt", "", "", "Пароль снят.", vbInformation, true, ""},
        SetCase{"OnlyBlanksRemovesIt", "  ", "  ", "Пароль снят.", vbInformation, true, ""},
        SetCase{"ConfirmationDiffers", "Abc", "abc", "Повторный ввод неверен.", vbCritical, false,
                "old"},
        SetCase{"ConfirmationCancelled", "Abc", nullptr, nullptr, 0, false, "old"},
        SetCase{"EmptyThenCancelRemovesNothing", "", nullptr, nullptr, 0, false, "old"}),
    [](const testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

TEST_F(PasswordTest, ASetPasswordIsAskedForAtTheNextCheck) {
    {
        frmLogin login(PasswordMode::Set);
        PromptScript script;
        // Both entries carry a trailing blank while the later check types "Abc" without it, so the
        // blank must have been dropped before hashing.
        script.drive(typing(QStringLiteral("Abc ")))
            .drive(typing(QStringLiteral("Abc ")))
            .answer(vbOK);
        RunModal(&login);
    }
    frmLogin check;
    PromptScript script;
    script.drive(typing(QStringLiteral("Abc")));
    RunModal(&check);
    EXPECT_TRUE(check.LoginOk);
}

TEST_F(PasswordTest, TypedTextIsClearedWhenShownAgain) {
    // One dialog object is shown twice to see whether text typed in the first showing survives
    // into the second.
    frmLogin login(PasswordMode::Set);
    {
        PromptScript script;
        script.drive(typing(QStringLiteral("Abc"), "cmdCancel"));
        RunModal(&login);
    }
    // The marker stays if the drive never runs, so that case fails too.
    QString seen = QStringLiteral("unset");
    PromptScript script;
    script.drive([&seen](QDialog* d) {
        seen = d->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->text();
        d->reject();
    });
    RunModal(&login);
    EXPECT_EQ(seen, QString());
}

}  // namespace

namespace {

// A settings store that cannot be written: its folder is a plain file (so also for root).
void blockSettingsStore() {
    // A plain file named "blocked" occupies the folder path, so the settings file inside it can't
    // be created or written.
    WriteTestFile(QStringLiteral("blocked"), "a file where the settings folder should be");
    SetSettingsFile(TestFile(QStringLiteral("blocked/tessora.ini")));
}

}  // namespace

TEST_F(PasswordTest, AStoreThatCannotBeWrittenIsToldAndTheDialogStaysOpen) {
    blockSettingsStore();
    frmLogin login(PasswordMode::Set);
    // Starting true makes the check fail if the drive never runs.
    bool closed = true;
    PromptScript script;
    script.drive([&](QDialog* d) {
        typeAndPress(d, QStringLiteral("Новый1"));
        closed = !d->isVisible();
    });
    script.drive(typing(QStringLiteral("Новый1"))).answer(vbOK);
    RunModal(&login);

    EXPECT_FALSE(closed);
    QStringList messages;
    for (const PromptRecord& r : script.records())
        if (r.kind == PromptKind::MessageBox) messages << r.text;
    // Exactly one message box appears, the save failure naming the settings file and its folder;
    // no success message follows a failed write.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(
        messages.first(),
        QStringLiteral("Пароль не изменен. Не удалось сохранить настройки программы в файл ") +
            TestFile(QStringLiteral("blocked/tessora.ini")) +
            QStringLiteral(". Проверьте, что папка ") + TestFile(QStringLiteral("blocked")) +
            QStringLiteral(" и файл доступны для записи."));
    EXPECT_EQ(script.records().last().icon, vbCritical);
    // Not even this run goes on with a password that was never stored.
    EXPECT_TRUE(stored().isEmpty());
}
