/*
 * The sign-in dialog and its retry loop. The constructor fills in the user name from the setting
 * "User"/"Login". OK keeps both entries in entry_, saves the name back to that setting and
 * accepts, while Cancel clears confirmed_ and rejects. SignInWithDialog reuses one dialog: it
 * shows it, passes a confirmed entry to Session::SignIn, and after a refusal calls prepareRetry,
 * so the next showing starts unconfirmed with the password selected.
 */
#include "app/frmLoginMulti.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "db/Session.h"
#include "db/SharedState.h"
#include "platform/Controls.h"
#include "platform/Help.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace {

const QString kUser = QStringLiteral("User");
const QString kLoginKey = QStringLiteral("Login");

}  // namespace

frmLoginMulti::frmLoginMulti(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLoginMulti"));
    setWindowTitle(kProgramTitle);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Frame1 = new QGroupBox(QStringLiteral("Введите данные для входа"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    lblLabels[0] = new QLabel(QStringLiteral("Пользователь:"), Frame1);
    lblLabels[1] = new QLabel(QStringLiteral("Пароль:"), Frame1);
    lblLabels[0]->setObjectName(QStringLiteral("lblLabels(0)"));
    lblLabels[1]->setObjectName(QStringLiteral("lblLabels(1)"));
    txtLogin = new QLineEdit(Frame1);
    txtLogin->setObjectName(QStringLiteral("txtLogin"));
    txtPassword = new QLineEdit(Frame1);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    lblLabels[0]->setBuddy(txtLogin);
    lblLabels[1]->setBuddy(txtPassword);
    auto* frameLayout = new QGridLayout(Frame1);
    frameLayout->addWidget(lblLabels[0], 0, 0);
    frameLayout->addWidget(txtLogin, 0, 1);
    frameLayout->addWidget(lblLabels[1], 1, 0);
    frameLayout->addWidget(txtPassword, 1, 1);

    const DialogButtons row =
        MakeOkCancelHelp(this, QStringLiteral("OK"), QStringLiteral("cmdOK"),
                         QStringLiteral("cmdCancel"), QStringLiteral("cmdApply"));
    cmdOK = row.ok;
    cmdCancel = row.cancel;
    cmdApply = row.help;
    connect(cmdOK, &QPushButton::clicked, this, &frmLoginMulti::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLoginMulti::cmdCancel_Click);
    WireHelp(this, cmdApply);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(MakeButtonRow({cmdOK, cmdCancel, cmdApply}));
    setMinimumWidth(340);

    // When the name comes out empty, focus is not moved here.
    txtLogin->setText(GetSetting(kUser, kLoginKey, QStringLiteral("Администратор")));
    // The name is usually the last one; the password is what is typed first.
    if (!txtLogin->text().isEmpty()) txtPassword->setFocus();
}

void frmLoginMulti::prepareRetry() {
    confirmed_ = false;
    // The refused entry is dropped, so its password does not stay in the dialog while it waits for
    // the next try.
    entry_ = {};
    txtPassword->setFocus();
    txtPassword->selectAll();
}

void frmLoginMulti::cmdOK_Click() {
    confirmed_ = true;
    entry_ = {txtLogin->text(), txtPassword->text()};
    // The name is saved on every OK, including one that the sign-in then refuses.
    SaveSetting(kUser, kLoginKey, entry_.name);
    accept();
}

void frmLoginMulti::cmdCancel_Click() {
    confirmed_ = false;
    reject();
}

bool SignInWithDialog() {
    frmLoginMulti dialog;
    for (;;) {
        // Closing the dialog by its frame counts as Cancel here: a refused entry's OK
        // is forgotten before the dialog is shown again.
        RunModal(&dialog);
        // The result of RunModal is not used; confirmed() decides. After a refusal prepareRetry
        // has already cleared it, so the close box ends the loop.
        if (!dialog.confirmed()) return false;
        if (Session::SignIn(dialog.entry().name, dialog.entry().password)) return true;
        MsgBox(QStringLiteral("Неверное имя пользователя или пароль, введите заново!"), vbCritical);
        dialog.prepareRetry();
    }
}
