#pragma once
// Sends one letter by SMTP through libcurl: STARTTLS is required before the login and
// the server's certificate is verified (the system's authorities plus the deployment's
// "CaFile"). The message is built by curl's MIME code: a text part in KOI8-R and the
// files attached in order. While it runs, the event loop goes on (the windows repaint,
// user input waits). Nothing of the account is logged or shown.

#include <QString>
#include <QStringList>

struct MailAccount {
    QString server;  // "host" (port 25) or "host:port"
    QString user;
    QString password;
};

struct MailLetter {
    QString from;
    QString to;
    QString subject;
    QString body;             // sent in KOI8-R
    QStringList attachments;  // full paths, in order; empty entries are skipped
};

enum class MailStatus {
    Sent,
    NoConnection,          // not resolved, no connection, time-out, TLS handshake failed
    MessageRefused,        // the server refused MAIL, RCPT or DATA (a 4xx/5xx reply)
    ServerRefused,         // login refused, no STARTTLS, or another refusal of the server
    AttachmentUnreadable,  // a file to attach cannot be read
    BadServer,             // the server setting is not a host name
};

struct MailResult {
    MailStatus status = MailStatus::BadServer;
    int curlCode = 0;
    long serverCode = 0;  // the server's last reply code
};

struct MailTimeouts {
    int connectSeconds = 30;
    int totalSeconds = 300;
};

MailResult SendMailMessage(const MailAccount& account, const MailLetter& letter,
                           const MailTimeouts& timeouts = MailTimeouts());

// A header value: line breaks become blanks; a value that is not plain ASCII becomes
// RFC 2047 encoded words (UTF-8, base64), each at most 75 characters long.
QByteArray EncodeMailHeader(const QString& value);

// The text in KOI8-R (characters it lacks are transliterated or become "?").
QByteArray ToKoi8r(const QString& text);
