/*
 * The modal letter to technical support. The constructor builds the form, installs the dialog as
 * event filter on every child and fills the fields from stored settings. Ok_Click checks the
 * required fields, missing attachments and the reply contact. It then sends through Send_Mail,
 * stores the sender's fields and reports the outcome through ReportFor. While sending_ is true,
 * keys, Ok, Cancel, Esc and closing are all ignored. An attachment row shows only a file name; the
 * full path sent lives in the row's control tag.
 */
#include "services/frmTPmail.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "db/ChangeLog.h"
#include "platform/AppInfo.h"
#include "platform/Controls.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/SitePassword.h"
#include "services/ServiceWindows.h"

namespace {

// The settings group of the stored sender fields, the reply choice and the last attachment folder.
const QString kUser = QStringLiteral("User");
const QString kTitle = QStringLiteral("Письмо в техническую поддержку");
// Label5 switches between these two. checkRequired quotes the label text, "!" included, so its
// message names e-mail or phone as chosen.
const QString kEmailLabel = QStringLiteral("! Эл. почта для обратной связи");
const QString kPhoneLabel = QStringLiteral("! Телефон для обратной связи");

QLabel* fieldLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// The three attachment rows, their buttons and the two options share one name each and are told
// apart by this index.
void setIndex(QObject* o, const QString& name, int index) {
    o->setObjectName(name);
    o->setProperty(kIndexProperty, index);
}

}  // namespace

frmTPmail::frmTPmail(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmTPmail"));
    setWindowTitle(kTitle);
    setWindowIcon(parent ? parent->windowIcon() : ProgramIcon());

    Frame2 = new QGroupBox(QStringLiteral("Заполните форму обращения"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* grid = new QGridLayout(Frame2);

    Label1 = fieldLabel(QStringLiteral("! Тема сообщения"), QStringLiteral("Label1"), Frame2);
    Text1 = new QLineEdit(Frame2);
    Text1->setObjectName(QStringLiteral("Text1"));
    Label4 = fieldLabel(QStringLiteral("! Ваши фамилия, имя, отчество"), QStringLiteral("Label4"),
                        Frame2);
    Text4 = new QLineEdit(Frame2);
    Text4->setObjectName(QStringLiteral("Text4"));
    // Both buttons have Frame2 as parent, so Qt's auto-exclusion keeps only one checked: index 0
    // is e-mail, 1 is phone.
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(i == 0 ? QStringLiteral("Получить ответ по эл. почте")
                                          : QStringLiteral("Получить ответ по телефону"),
                                   Frame2);
        setIndex(o, QStringLiteral("Option1"), i);
        connect(o, &QRadioButton::clicked, this, [this] { Option1_Click(); });
        Option1 << o;
    }
    Label5 = fieldLabel(kEmailLabel, QStringLiteral("Label5"), Frame2);
    Text5 = new QLineEdit(Frame2);
    Text5->setObjectName(QStringLiteral("Text5"));
    Label6 = fieldLabel(QStringLiteral("! Логин для входа на сайт ") + MakerSiteAddress(),
                        QStringLiteral("Label6"), Frame2);
    Text6 = new QLineEdit(Frame2);
    Text6->setObjectName(QStringLiteral("Text6"));
    Label2 = fieldLabel(QStringLiteral("! Текст сообщения"), QStringLiteral("Label2"), Frame2);
    Text2 = new QPlainTextEdit(Frame2);
    Text2->setObjectName(QStringLiteral("Text2"));
    // Tab leaves the message box instead of being typed into it.
    Text2->setTabChangesFocus(true);
    Label3 = fieldLabel(QStringLiteral("Файлы вложения"), QStringLiteral("Label3"), Frame2);

    int row = 0;
    grid->addWidget(Label1, row++, 0, 1, 3);
    grid->addWidget(Text1, row++, 0, 1, 3);
    grid->addWidget(Label4, row++, 0, 1, 3);
    grid->addWidget(Text4, row++, 0, 1, 3);
    auto* options = new QHBoxLayout;
    options->addWidget(Option1[0]);
    options->addWidget(Option1[1]);
    options->addStretch(1);
    grid->addLayout(options, row++, 0, 1, 3);
    grid->addWidget(Label5, row++, 0, 1, 3);
    grid->addWidget(Text5, row++, 0, 1, 3);
    grid->addWidget(Label6, row++, 0, 1, 3);
    grid->addWidget(Text6, row++, 0, 1, 3);
    grid->addWidget(Label2, row++, 0, 1, 3);
    grid->addWidget(Text2, row++, 0, 1, 3);
    // Only the message row grows when the window is taller.
    grid->setRowStretch(row - 1, 1);
    grid->addWidget(Label3, row++, 0, 1, 3);
    // Each of the three rows holds a line edit, a "..." chooser and a clear button, and all three
    // share index i in their handlers.
    for (int i = 0; i < 3; ++i) {
        auto* text = new QLineEdit(Frame2);
        setIndex(text, QStringLiteral("Text3"), i);
        auto* choose = new QPushButton(QStringLiteral("..."), Frame2);
        setIndex(choose, QStringLiteral("Command1"), i);
        // No button is auto-default, so Enter is left to Form_KeyDown and never presses a button
        // by itself.
        choose->setAutoDefault(false);
        choose->setFixedWidth(choose->fontMetrics().horizontalAdvance(QStringLiteral("...")) * 3);
        choose->setToolTip(QStringLiteral("Выбрать файл"));
        auto* clear = new QPushButton(Frame2);
        setIndex(clear, QStringLiteral("Command2"), i);
        clear->setAutoDefault(false);
        clear->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
        clear->setToolTip(QStringLiteral("Очистить поле"));
        connect(choose, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        connect(clear, &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
        grid->addWidget(text, row, 0);
        grid->addWidget(choose, row, 1);
        grid->addWidget(clear, row, 2);
        ++row;
        Text3 << text;
        Command1 << choose;
        Command2 << clear;
    }

    Ok = new QPushButton(QStringLiteral("OK"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setAutoDefault(false);
    Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setAutoDefault(false);
    connect(Ok, &QPushButton::clicked, this, [this] { Ok_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame2, 1);
    layout->addLayout(MakeButtonRow({Ok, Cancel}));
    resize(560, 620);

    // The window sees every key before the focused field does.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    Form_Load();
}

frmTPmail::~frmTPmail() = default;

void frmTPmail::Form_Load() {
    // The subject starts as the product name.
    Text1->setText(ProductName());
    Text4->setText(GetSetting(kUser, QStringLiteral("mailTPNaim")));
    bool ok = false;
    // Missing or non-numeric settings, and "0", choose e-mail; any other number chooses phone.
    const int kind = GetSetting(kUser, QStringLiteral("mailOrTelTPmail"), QStringLiteral("0"))
                         .trimmed()
                         .toInt(&ok);
    Option1[ok && kind != 0 ? 1 : 0]->setChecked(true);
    // setChecked does not emit clicked, so the label is brought in line with the choice by hand.
    Option1_Click();
    Text5->setText(GetSetting(kUser, QStringLiteral("mailTPmail")));
    const QString login = GetSetting(kUser, QStringLiteral("mailTPlogin"));
    // Only a null login, not a stored empty one, falls back to "Логин" under "Settings".
    Text6->setText(login.isNull() ? GetSetting(QStringLiteral("Settings"), QStringLiteral("Логин"))
                                  : login);
    Text2->setFocus();
}

void frmTPmail::Option1_Click() {
    Label5->setText(Option1[0]->isChecked() ? kEmailLabel : kPhoneLabel);
}

void frmTPmail::Command1_Click(int index) {
    // The last folder chosen, or the program folder the first time.
    const QString folder = GetSetting(kUser, QStringLiteral("frmMAILFile"), ProgramFolder());
    const QString file = GetOpenFileName(kTitle, folder, QStringLiteral("Все файлы (*.*)"));
    if (file.trimmed().isEmpty()) return;  // cancelled: the row keeps its file
    const QFileInfo info(file);
    SaveSetting(kUser, QStringLiteral("frmMAILFile"), info.absolutePath());
    // The row shows the file name, and the tag keeps the absolute path that Ok_Click sends.
    Text3[index]->setText(info.fileName());
    SetControlTag(Text3[index], info.absoluteFilePath());
}

void frmTPmail::Command2_Click(int index) {
    // An empty row is cleared without a question.
    if (Text3[index]->text().isEmpty()) return;
    // vbDefaultButton2 makes No the default answer.
    if (MsgBox(QStringLiteral("Очистить поле?"), vbYesNo | vbQuestion | vbDefaultButton2) != vbYes)
        return;
    Text3[index]->clear();
    SetControlTag(Text3[index], QString());
}

bool frmTPmail::checkRequired() {
    // Checked in form order, and the first blank field stops the check and takes the focus.
    const QList<std::pair<QWidget*, QLabel*>> required = {
        {Text1, Label1}, {Text4, Label4}, {Text5, Label5}, {Text6, Label6}, {Text2, Label2}};
    for (const auto& [field, label] : required) {
        // Text2 is the one QPlainTextEdit; the other fields are line edits.
        const QString text =
            field == Text2 ? Text2->toPlainText() : static_cast<QLineEdit*>(field)->text();
        if (!IsBlankField(text)) continue;
        MsgBox(QStringLiteral("Необходимо обязательно заполнить поле \"") + label->text() +
                   QStringLiteral("\"."),
               vbExclamation);
        field->setFocus();
        return false;
    }
    return true;
}

void frmTPmail::Ok_Click() {
    if (sending_) return;
    if (Text2->hasFocus()) return;  // Ctrl+Enter in the message box sends nothing
    if (!checkRequired()) return;

    QStringList rows;
    // The tags, not the shown names: a cleared row gives an empty path.
    for (QLineEdit* row : Text3) rows << ControlTag(row);
    // One question covers any number of missing files. After Yes they stay in rows, and
    // SupportLetterAttachments drops them because they are not files.
    for (const QString& path : rows) {
        if (path.isEmpty() || QFileInfo::exists(path)) continue;
        if (MsgBox(QStringLiteral("Некоторых приложенных файлов не обнаружено на вашем "
                                  "компьютере. Продолжить отправку без них?"),
                   vbYesNo | vbExclamation | vbDefaultButton1) != vbYes)
            return;
        break;
    }

    const bool email = Option1[0]->isChecked();
    if (email) {
        QString message;
        // The return value is not used: a non-empty message means the check failed.
        IsValidEmailAddress(Text5->text(), message);
        if (!message.isEmpty()) {
            MsgBox(QStringLiteral("Сообщение не отправлено. Введенная электронная почта "
                                  "некорректна. ") +
                       message,
                   vbExclamation);
            Text5->setFocus();
            return;
        }
    } else if (!IsValidPhoneNumber(Text5->text())) {
        MsgBox(QStringLiteral("Сообщение не отправлено. Введенный номер телефона некорректен. "),
               vbExclamation);
        Text5->setFocus();
        return;
    }

    WriteLog(QStringLiteral("Отправка письма в ТП"));
    const QStringList attachments = SupportLetterAttachments(rows);
    SupportLetterFields fields;
    fields.subject = Text1->text();
    fields.name = Text4->text();
    fields.emailReply = email;
    fields.contact = Text5->text();
    fields.login = Text6->text();
    fields.message = Text2->toPlainText();
    const QString body = SupportLetterBody(fields);

    // Both buttons are disabled and sending_ is set for the whole Send_Mail call, which makes
    // every sending_ check refuse meanwhile.
    sending_ = true;
    Ok->setEnabled(false);
    Cancel->setEnabled(false);
    ShowStatus(QStringLiteral("Подождите, идет отправка письма в техническую поддержку"));
    const LetterOutcome outcome = Send_Mail(SupportMailbox(), fields.subject, body, attachments);
    Ok->setEnabled(true);
    Cancel->setEnabled(true);
    sending_ = false;

    // Stored after every send attempt, successful or not, but only once the contact has passed its
    // check. "0" means e-mail and "1" phone, as Form_Load reads them.
    SaveSettings(kUser, {{QStringLiteral("mailTPNaim"), Text4->text()},
                         {QStringLiteral("mailTPmail"), Text5->text()},
                         {QStringLiteral("mailTPlogin"), Text6->text()},
                         {QStringLiteral("mailOrTelTPmail"),
                          email ? QStringLiteral("0") : QStringLiteral("1")}});

    const OutcomeReport report = ReportFor(outcome);
    // The report decides whether the message box or the status text comes first.
    if (report.messageFirst) {
        MsgBox(report.message, report.icon);
        ShowStatus(report.status);
    } else {
        ShowStatus(report.status);
        MsgBox(report.message, report.icon);
    }
    // Per ReportFor, only Sent closes the dialog.
    if (report.closes) accept();
}

LetterOutcome frmTPmail::Send_Mail(const QString& recipient, const QString& subject,
                                   const QString& body, const QStringList& attachments) {
    const MailAccount account = SupportMailAccount();
    const QString sender = SupportSenderAddress();
    // The server and recipient are trimmed, and the user, password and sender must simply be
    // non-empty. Any blank one gives NotConfigured before any connection is made.
    if (account.server.trimmed().isEmpty() || account.user.isEmpty() ||
        account.password.isEmpty() || recipient.trimmed().isEmpty() || sender.isEmpty())
        return LetterOutcome::NotConfigured;
    MailLetter letter;
    letter.from = sender;
    letter.to = recipient;
    letter.subject = subject;
    letter.body = body;
    letter.attachments = attachments;
    return OutcomeFor(SendMailMessage(account, letter).status);
}

void frmTPmail::Cancel_Click() {
    if (sending_) return;
    // Goes straight to QDialog::reject, which is what the override does when nothing is being
    // sent.
    QDialog::reject();
}

void frmTPmail::reject() {
    // Esc and the title bar: nothing while the letter is on its way.
    if (!sending_) QDialog::reject();
}

void frmTPmail::closeEvent(QCloseEvent* event) {
    if (sending_) {
        // Ignoring the event keeps the window open during the send.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool frmTPmail::Form_KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Only Shift, Ctrl and Alt count, so keypad Enter, which carries the keypad modifier, acts as
    // plain Enter.
    const Qt::KeyboardModifiers mods =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Ctrl+Enter anywhere calls Ok_Click, which does nothing while the message box has the focus.
    if (enter && mods == Qt::ControlModifier) {
        Ok_Click();
        return true;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        Cancel_Click();
        return true;
    }
    // Other keys, and Enter with a modifier, return false and reach the field: Shift+Enter puts a
    // line break into the message.
    if (!enter || mods != Qt::NoModifier) return false;
    // Plain Enter moves the focus along this list. Enter in the message box moves to Ok, and Enter
    // on Ok moves to Cancel, so only Ctrl+Enter or a click sends.
    const QList<QWidget*> order = {Text1, Text4, Option1[0], Option1[1], Text5,
                                   Text6, Text2, Ok,         Cancel};
    QWidget* focused = QApplication::focusWidget();
    const qsizetype at = order.indexOf(focused);
    if (at >= 0 && at + 1 < order.size()) {
        order[at + 1]->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Any other button: Enter presses it, as everywhere in the program.
    if (auto* button = qobject_cast<QPushButton*>(focused)) {
        if (button->isEnabled()) button->click();
        return true;
    }
    // Every plain Enter is consumed, so a line edit never receives it.
    return true;
}

bool frmTPmail::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // While sending, every key press is swallowed before Form_KeyDown sees it.
        if (sending_) return true;
        // The filter sits on every child, so this runs for a key pressed in any field; returning
        // true keeps the key from the field.
        if (Form_KeyDown(key->key(), key->modifiers())) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void RunSupportLetter(QWidget* parent) {
    // A local object: it lives only for the RunModal call, and anything it keeps is stored in the
    // settings before then.
    frmTPmail letter(parent);
    RunModal(&letter);
}
