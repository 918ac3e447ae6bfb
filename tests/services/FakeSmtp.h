#pragma once
// A fake SMTP server for tests: 127.0.0.1 only, STARTTLS with the test authority's
// certificate, AUTH PLAIN/LOGIN, MAIL, RCPT and DATA with scripted reply codes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <functional>

class QSslSocket;

class FakeSmtp : public QTcpServer {
    Q_OBJECT
public:
    FakeSmtp();
    ~FakeSmtp() override;

    QString address() const;  // "127.0.0.1:<port>"

    // The script.
    bool offerStartTls = true;
    int authReply = 235;
    int mailReply = 250;
    int rcptReply = 250;
    int endOfDataReply = 250;
    // Runs when the DATA command arrives, while the client waits.
    std::function<void()> onData;

    // What happened, in order: commands as received (credentials left out), and
    // "<TLS>" when the channel became encrypted.
    QStringList events;
    int connections = 0;
    QString user;
    QString password;
    QString mailFrom;
    QStringList rcptTo;
    QByteArray message;  // the DATA, dot-unstuffed, without the final "."

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QSslSocket* socket);
};

// A letter as received, taken apart.
struct ReceivedPart {
    QByteArray contentType;
    QByteArray disposition;
    QByteArray body;  // decoded from base64
};
struct ReceivedMessage {
    QString subject;  // encoded words decoded
    QByteArray from;
    QByteArray to;
    QList<ReceivedPart> parts;
};
ReceivedMessage ParseReceived(const QByteArray& message);
