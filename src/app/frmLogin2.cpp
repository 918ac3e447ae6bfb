/*
 * Builds the layout both password dialogs share, and the dialog that confirms a new password.
 * BuildPasswordDialog creates the prompt, the hidden text box and the three buttons on the dialog
 * it is given, lays them out and returns pointers to them. frmLogin2 then wires its own OK: it
 * copies the typed text into its owner's ConfirmText before accepting, so the owner can read it
 * once the modal run returns.
 */
#include "app/frmLogin2.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/frmLogin.h"
#include "platform/Controls.h"
#include "platform/Help.h"

PasswordDialogParts BuildPasswordDialog(QDialog* dialog, const QString& okCaption) {
    PasswordDialogParts ui;
    ui.lblLabels = new QLabel(QStringLiteral("Введите пароль:"), dialog);
    ui.lblLabels->setObjectName(QStringLiteral("lblLabels"));
    ui.txtPassword = new QLineEdit(dialog);
    ui.txtPassword->setObjectName(QStringLiteral("txtPassword"));
    ui.txtPassword->setEchoMode(QLineEdit::Password);
    // The buddy ties the prompt label to the text box it describes.
    ui.lblLabels->setBuddy(ui.txtPassword);

    const DialogButtons row =
        MakeOkCancelHelp(dialog, okCaption, QStringLiteral("cmdOK"), QStringLiteral("cmdCancel"),
                         QStringLiteral("cmdApply"));
    ui.cmdOK = row.ok;
    ui.cmdCancel = row.cancel;
    ui.cmdApply = row.help;
    // The third button is wired to the help through WireHelp.
    WireHelp(dialog, ui.cmdApply);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(ui.lblLabels);
    layout->addWidget(ui.txtPassword);
    layout->addLayout(MakeButtonRow({ui.cmdOK, ui.cmdCancel, ui.cmdApply}));
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog->setMinimumWidth(320);
    return ui;
}

frmLogin2::frmLogin2(frmLogin* owner) : QDialog(owner), owner_(owner) {
    setObjectName(QStringLiteral("frmLogin2"));
    setWindowTitle(QStringLiteral("Подтверждение пароля"));
    // "ОК" in Cyrillic letters, as this dialog has always shown it.
    ui_ = BuildPasswordDialog(this, QStringLiteral("ОК"));
    // With no owner, OK only accepts. Cancel leaves ConfirmText as it was, and frmLogin reads it
    // only after an accepted run.
    connect(ui_.cmdOK, &QPushButton::clicked, this, [this] {
        if (owner_) owner_->ConfirmText = ui_.txtPassword->text();
        accept();
    });
    connect(ui_.cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}
