/*
 * Checks and stores the program password kept in the setting "User"/"Passw". In check mode, OK
 * compares the typed text with the setting and, after a correct entry, turns a plain-text value
 * into a hash. In set mode, OK asks for the text again through frmLogin2, which writes it into
 * ConfirmText, and then saves its hash, or an empty value that removes the password. Every failure
 * shows a message and leaves the dialog open with the text selected for retyping.
 */
#include "app/frmLogin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/frmLogin2.h"
#include "db/SharedState.h"
#include "platform/PasswordHash.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace {

const QString kSection = QStringLiteral("User");
const QString kKey = QStringLiteral("Passw");

}  // namespace

QString NormalizeProgramPassword(const QString& typed) { return typed.trimmed(); }

bool ProgramPasswordMatches(const QString& typed, const QString& stored) {
    const QString password = NormalizeProgramPassword(typed);
    // The stored value decides the check: a hash is verified against the trimmed text, and
    // anything else, an empty setting included, is compared as trimmed text. Stored "abc" matches
    // a typed " abc "; with an empty setting only a blank entry matches.
    if (IsPasswordHash(stored)) return VerifyPassword(password, stored);
    return password == NormalizeProgramPassword(stored);
}

bool MakeStoredProgramPassword(const QString& newPassword, QString* stored) {
    const QString password = NormalizeProgramPassword(newPassword);
    // A password of blanks only trims to empty, so it clears the setting instead of being hashed.
    if (password.isEmpty()) {
        stored->clear();
        return true;
    }
    const QString hash = HashPassword(password);
    if (hash.isEmpty()) return false;
    *stored = hash;
    return true;
}

frmLogin::frmLogin(PasswordMode mode, QWidget* parent) : QDialog(parent), mode_(mode) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(kProgramTitle);
    const PasswordDialogParts ui = BuildPasswordDialog(this, QStringLiteral("OK"));
    lblLabels = ui.lblLabels;
    txtPassword = ui.txtPassword;
    cmdOK = ui.cmdOK;
    cmdCancel = ui.cmdCancel;
    cmdApply = ui.cmdApply;
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::reject);
}

void frmLogin::reject() {
    // Both Cancel and the paths Qt routes through reject, such as Esc and the close box, leave
    // LoginOk false.
    LoginOk = false;
    QDialog::reject();
}

void frmLogin::showEvent(QShowEvent* event) {
    // A password typed before must not wait in the box for the next person.
    txtPassword->clear();
    txtPassword->setFocus();
    QDialog::showEvent(event);
}

void frmLogin::cmdOK_Click() {
    if (mode_ == PasswordMode::Set)
        setPassword();
    else
        checkPassword();
}

void frmLogin::checkPassword() {
    const QString stored = GetSetting(kSection, kKey, QString());
    if (!ProgramPasswordMatches(txtPassword->text(), stored)) {
        MsgBox(QStringLiteral("Неверный пароль, введите заново!"), vbCritical);
        retry();
        return;
    }
    // A password kept as plain text by an older version is replaced by its hash; a store
    // that cannot be written keeps it as it is and tries again at the next start.
    if (!IsPasswordHash(stored)) {
        QString hash;
        // The typed text is hashed, since it has just been shown to match. A blank entry that
        // matched an empty setting makes no hash, so an empty setting is never rewritten.
        if (MakeStoredProgramPassword(txtPassword->text(), &hash) && !hash.isEmpty())
            SaveSetting(kSection, kKey, hash);
    }
    LoginOk = true;
    accept();
}

void frmLogin::setPassword() {
    frmLogin2 confirm(this);
    // Cancel in the confirmation sets nothing and removes nothing.
    if (RunModal(&confirm) != QDialog::Accepted) {
        retry();
        return;
    }
    // The two texts are compared before trimming, so "x " and "x" count as different here.
    if (txtPassword->text() != ConfirmText) {
        MsgBox(QStringLiteral("Повторный ввод неверен."), vbCritical);
        retry();
        return;
    }
    QString stored;
    if (!MakeStoredProgramPassword(ConfirmText, &stored)) {
        MsgBox(QStringLiteral(
                   "Не удалось сохранить пароль: ошибка вычисления хэша. Пароль не изменен."),
               vbCritical);
        retry();
        return;
    }
    // When the store cannot be written, the setting keeps its old value and the dialog stays open.
    if (!SaveSetting(kSection, kKey, stored)) {
        MsgBox(QStringLiteral("Пароль не изменен. ") + SettingsWriteFailureText(), vbCritical);
        retry();
        return;
    }
    MsgBox(QStringLiteral("Пароль ") +
               (stored.isEmpty() ? QStringLiteral("снят.") : QStringLiteral("установлен.")),
           vbInformation);
    accept();
}

void frmLogin::retry() {
    // The text stays and is selected, so typing replaces it at once.
    txtPassword->setFocus();
    txtPassword->selectAll();
}
