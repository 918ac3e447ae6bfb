#pragma once
// The sign-in dialog: a user name and a password, handed back as a LoginEntry with
// confirmed() True after OK. The dialog checks nothing itself; SignInWithDialog checks
// the entries against the users of the working database.

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The entries OK took. The password lives only as long as this value; it is never
// stored.
struct LoginEntry {
    QString name;
    QString password;
};

class frmLoginMulti : public QDialog {
    Q_OBJECT
public:
    // Load: the program's title as caption and the last user name entered (setting
    // "User"/"Login", default "Администратор").
    explicit frmLoginMulti(QWidget* parent = nullptr);

    // Before the dialog is shown again after a refused entry: the password is selected
    // for typing over.
    void prepareRetry();

    // True after OK, false after Cancel; set only by those two, so the close box leaves
    // it as it was. prepareRetry() clears it.
    bool confirmed() const { return confirmed_; }
    // What was typed when OK was pressed; empty before.
    const LoginEntry& entry() const { return entry_; }

private:
    void cmdOK_Click();
    void cmdCancel_Click();

    QGroupBox* Frame1 = nullptr;
    QLabel* lblLabels[2] = {};
    QLineEdit* txtLogin = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdApply = nullptr;
    bool confirmed_ = false;
    LoginEntry entry_;
};

// Asks for a name and password until they match a user of the working database
// (Session::SignIn); a wrong entry is refused with a message and asked again. Returns
// false when the user cancels or closes the dialog.
bool SignInWithDialog();
