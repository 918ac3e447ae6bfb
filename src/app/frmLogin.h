#pragma once
// The program password: frmLogin asks for it at start (check mode) and takes a new
// one for the set-password command (set mode); frmLogin2 asks for a new password a
// second time.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Blanks at both ends never count, neither when a password is set nor when it is
// typed at start, so every password that can be set can also be entered.
QString NormalizeProgramPassword(const QString& typed);
// Whether a typed password matches the stored setting: by its hash, or, for a value
// kept as plain text by older versions, by the text itself (case counts).
bool ProgramPasswordMatches(const QString& typed, const QString& stored);
// The setting's value for a new password: empty for none, else its hash. Returns
// false when the hash cannot be made.
bool MakeStoredProgramPassword(const QString& newPassword, QString* stored);

// What OK does: check the password typed against the stored one, or store a new one.
enum class PasswordMode { Check, Set };

class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(PasswordMode mode = PasswordMode::Check, QWidget* parent = nullptr);

    // The text typed in the confirmation dialog, handed back by frmLogin2.
    QString ConfirmText;
    // True after a correct password in check mode.
    bool LoginOk = false;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cmdOK_Click();
    void checkPassword();
    void setPassword();
    void retry();

    PasswordMode mode_;
    QLabel* lblLabels;
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdApply;
};
