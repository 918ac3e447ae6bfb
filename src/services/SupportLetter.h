#pragma once
// The letter to technical support without its window: the checks of the reply contact,
// the required fields, the letter's body and attachments, the mailbox it goes out
// through, and what the window reports for each outcome.

#include <QString>
#include <QStringList>

#include "platform/MailSender.h"

// An address, or several separated by ";" (one trailing ";" is dropped). Each is
// checked lower-cased and trimmed; the first one that fails decides, its reason in
// message ("<address>: Слишком короткая!" ...). Empty message: every address passed.
bool IsValidEmailAddress(const QString& address, QString& message);

// Digits, an optional group of digits in parentheses, then seven digits written
// "ddd-dd-dd" or run together.
bool IsValidPhoneNumber(const QString& number);

// Blank means nothing but spaces; line breaks count as content.
bool IsBlankField(const QString& text);

struct SupportLetterFields {
    QString subject;
    QString name;
    bool emailReply = true;
    QString contact;
    QString login;
    QString message;
};

// The six parts of the body, joined by CR LF; the message keeps its line breaks
// (as CR LF).
QString SupportLetterBody(const SupportLetterFields& f);

// The rows' files that exist, then "logger_backup" and "logger" of the program folder
// when they exist.
QStringList SupportLetterAttachments(const QStringList& rowPaths);

// ---- the support mailbox (deployment values; the "mail" settings override three) ----

QString SupportMailbox();
QString SupportSenderAddress();
// Server, account and password; any of them empty means the mailbox is not set up.
MailAccount SupportMailAccount();

enum class LetterOutcome { Sent, NotConfigured, NoConnection, Refused, LoginRefused, FileBusy };

LetterOutcome OutcomeFor(MailStatus status);

struct OutcomeReport {
    QString message;
    int icon = 0;  // MsgBox icon flag
    QString status;
    bool messageFirst = false;  // the message box before the status text
    bool closes = false;        // the window closes
};
OutcomeReport ReportFor(LetterOutcome outcome);
