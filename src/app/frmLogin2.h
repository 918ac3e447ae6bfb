#pragma once
// The confirmation of a new program password.

#include <QDialog>

class frmLogin;
class QLabel;
class QLineEdit;
class QPushButton;

// The parts both password dialogs share: the prompt, the hidden text and the
// OK / "Отмена" / "Помощь" buttons (Enter presses OK, Esc cancels, F1 opens the manual).
struct PasswordDialogParts {
    QLabel* lblLabels = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdApply = nullptr;
};
PasswordDialogParts BuildPasswordDialog(QDialog* dialog, const QString& okCaption);

class frmLogin2 : public QDialog {
    Q_OBJECT
public:
    // OK hands the typed text to owner->ConfirmText; Cancel hands back nothing.
    explicit frmLogin2(frmLogin* owner);

private:
    frmLogin* owner_;
    PasswordDialogParts ui_;
};
