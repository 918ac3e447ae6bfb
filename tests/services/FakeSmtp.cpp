/*
 * Accepts loopback connections, wraps each in a QSslSocket set up with the CA-issued test
 * certificate, and runs a line-based SMTP dialogue whose reply codes come from the public script
 * fields. Per-connection state lives in a shared Session: the pending bytes, and whether the next
 * line is a command, an authentication step or message data. Events, credentials, sender,
 * recipients and message text accumulate on the server object across all connections.
 * ParseReceived then splits a captured message into headers and base64-decoded MIME parts.
 */
#include "FakeSmtp.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <memory>

#include "FakeService.h"

// Port 0 picks a free port; address() reports it.
FakeSmtp::FakeSmtp() { listen(QHostAddress::LocalHost, 0); }

FakeSmtp::~FakeSmtp() = default;

QString FakeSmtp::address() const { return QStringLiteral("127.0.0.1:%1").arg(serverPort()); }

// Creating the socket here makes it a QSslSocket that starts in plain text; encryption begins only
// on STARTTLS. The socket is handled directly rather than queued as a pending connection, and if
// the descriptor is refused, nothing is counted.
void FakeSmtp::incomingConnection(qintptr descriptor) {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const TestCertificates& c = Certificates();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(c.server);
    conf.setPrivateKey(c.serverKey);
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->setSslConfiguration(conf);
    ++connections;
    serve(socket);
}

void FakeSmtp::serve(QSslSocket* socket) {
    enum class State { Command, AuthPlain, AuthUser, AuthPass, Data };
    struct Session {
        QByteArray buffer;
        State state = State::Command;
    };
    auto session = std::make_shared<Session>();
    // Formats a one-line reply: reply(250, "ok") writes "250 ok\r\n".
    auto reply = [socket](int code, const QByteArray& text) {
        socket->write(QByteArray::number(code) + ' ' + text + "\r\n");
        socket->flush();
    };
    // "<TLS>" is appended when the handshake finishes, so it follows the STARTTLS entry in events.
    connect(socket, &QSslSocket::encrypted, this, [this] { events << QStringLiteral("<TLS>"); });
    // deleteLater rather than delete, because the signal comes from the socket itself.
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, this, [this, socket, session, reply] {
        session->buffer += socket->readAll();
        // Answers every complete CRLF line in the buffer, so several commands arriving in one read
        // are each handled; a partial line waits for more bytes.
        for (;;) {
            const qsizetype end = session->buffer.indexOf("\r\n");
            if (end < 0) return;
            const QByteArray line = session->buffer.left(end);
            session->buffer.remove(0, end + 2);
            // In data mode, a lone "." ends the message. Other lines lose one leading dot, so
            // "..x" is stored as ".x". message keeps growing across messages and connections.
            if (session->state == State::Data) {
                if (line == ".") {
                    session->state = State::Command;
                    events << QStringLiteral("<END>");
                    reply(endOfDataReply, endOfDataReply < 400 ? "queued" : "refused");
                } else {
                    message += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
                }
                continue;
            }
            if (session->state == State::AuthPlain) {
                // The AUTH PLAIN payload is base64 of three fields separated by NUL bytes; fields
                // 1 and 2 are the user and password, and value() gives an empty array for a
                // missing field.
                const QList<QByteArray> f = QByteArray::fromBase64(line).split('\0');
                user = QString::fromUtf8(f.value(1));
                password = QString::fromUtf8(f.value(2));
                session->state = State::Command;
                reply(authReply, authReply < 400 ? "ok" : "bad credentials");
                continue;
            }
            // AUTH LOGIN takes the user and then the password, each on its own base64 line, with a
            // 334 prompt in between.
            if (session->state == State::AuthUser) {
                user = QString::fromUtf8(QByteArray::fromBase64(line));
                session->state = State::AuthPass;
                reply(334, "UGFzc3dvcmQ6");
                continue;
            }
            if (session->state == State::AuthPass) {
                password = QString::fromUtf8(QByteArray::fromBase64(line));
                session->state = State::Command;
                reply(authReply, authReply < 400 ? "ok" : "bad credentials");
                continue;
            }
            // AUTH commands are logged only as their first 10 upper-case characters ("AUTH PLAIN"
            // or "AUTH LOGIN"), so an inline credential never reaches events; other lines are
            // logged as received.
            const QByteArray upper = line.toUpper();
            events << QString::fromUtf8(upper.startsWith("AUTH") ? upper.left(10) : line);
            // Multi-line reply: "250-" continues and the last line "250 " ends. AUTH is advertised
            // only once encrypted, and STARTTLS only before that and when offerStartTls is set.
            if (upper.startsWith("EHLO")) {
                QByteArray r = "250-fake\r\n";
                if (socket->isEncrypted())
                    r += "250-AUTH PLAIN LOGIN\r\n";
                else if (offerStartTls)
                    r += "250-STARTTLS\r\n";
                r += "250 8BITMIME\r\n";
                socket->write(r);
            } else if (upper.startsWith("HELO")) {
                reply(250, "fake");
            } else if (upper == "STARTTLS" && offerStartTls && !socket->isEncrypted()) {
                reply(220, "ready");
                socket->startServerEncryption();
            } else if (upper.startsWith("AUTH PLAIN")) {
                // mid(10) skips "AUTH PLAIN". An inline response is pushed back into the buffer as
                // a line, so the AuthPlain branch handles it on the next loop pass, just as a
                // response sent separately after "334 ".
                const QByteArray initial = line.mid(10).trimmed();
                if (initial.isEmpty()) {
                    session->state = State::AuthPlain;
                    socket->write("334 \r\n");
                } else {
                    session->state = State::AuthPlain;
                    session->buffer.prepend(initial + "\r\n");
                }
            } else if (upper.startsWith("AUTH LOGIN")) {
                session->state = State::AuthUser;
                reply(334, "VXNlcm5hbWU6");
            } else if (upper.startsWith("MAIL FROM:")) {
                // mid(10) skips "MAIL FROM:" and keeps the rest as sent, angle brackets included;
                // "RCPT TO:" below is handled the same way with 8 characters.
                mailFrom = QString::fromUtf8(line.mid(10).trimmed());
                reply(mailReply, "sender");
            } else if (upper.startsWith("RCPT TO:")) {
                rcptTo << QString::fromUtf8(line.mid(8).trimmed());
                reply(rcptReply, "recipient");
            } else if (upper == "DATA") {
                // onData runs before the 354 reply is sent, so the client is still waiting while
                // it runs.
                if (onData) onData();
                session->state = State::Data;
                reply(354, "go on");
            } else if (upper == "QUIT") {
                reply(221, "bye");
                // The return drops any lines still buffered after QUIT.
                socket->disconnectFromHost();
                return;
            } else if (upper == "RSET" || upper == "NOOP") {
                reply(250, "ok");
            } else {
                reply(502, "unknown");
            }
        }
    });
    // The greeting is sent once the handlers are connected.
    socket->write("220 fake ESMTP\r\n");
}

namespace {

// Returns the trimmed value of the first line starting with "Name:", in any case. For example,
// "Subject: Hi\r\n there" unfolds to "Subject: Hi there" and gives "Hi there"; a missing header
// gives an empty array.
QByteArray headerValue(const QByteArray& headers, const QByteArray& name) {
    // Unfold, then find "Name:".
    QByteArray unfolded = headers;
    unfolded.replace("\r\n ", " ").replace("\r\n\t", " ");
    for (const QByteArray& line : unfolded.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.toLower().startsWith(name.toLower() + ':')) return l.mid(name.size() + 1).trimmed();
    }
    return {};
}

// Handles only UTF-8 B-encoded words. When any are found, they are decoded and joined, dropping
// any text outside them, and the whitespace eaten after each word joins adjacent words. A value
// with none is returned unchanged.
QString decodeWords(const QByteArray& value) {
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?=\\s*"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString text = QString::fromUtf8(value);
    QByteArray decoded;
    bool any = false;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        any = true;
        decoded += QByteArray::fromBase64(it.next().captured(1).toLatin1());
    }
    return any ? QString::fromUtf8(decoded) : text;
}

}  // namespace

ReceivedMessage ParseReceived(const QByteArray& message) {
    ReceivedMessage m;
    // The headers end at the first blank line; everything after it is the body.
    const qsizetype split = message.indexOf("\r\n\r\n");
    const QByteArray headers = message.left(split);
    m.subject = decodeWords(headerValue(headers, "Subject"));
    m.from = headerValue(headers, "From");
    m.to = headerValue(headers, "To");
    const QByteArray type = headerValue(headers, "Content-Type");
    const qsizetype b = type.indexOf("boundary=");
    if (b < 0) return m;
    // Takes the text after "boundary=", dropping quotes when present: boundary="abc" gives abc.
    QByteArray boundary = type.mid(b + 9);
    if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    QByteArray all = message.mid(split + 4);
    const QByteArray delimiter = "--" + boundary;
    // Walks from one "--boundary" delimiter to the next. A delimiter followed by "--" is the
    // closing one. Each part is trimmed, its headers are read, and its body is base64-decoded; a
    // part with no blank line gets an empty body.
    qsizetype pos = all.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (all.mid(pos, 2) == "--") break;
        const qsizetype next = all.indexOf(delimiter, pos);
        if (next < 0) break;
        const QByteArray part = all.mid(pos, next - pos).trimmed();
        const qsizetype hs = part.indexOf("\r\n\r\n");
        ReceivedPart p;
        const QByteArray ph = hs < 0 ? part : part.left(hs);
        p.contentType = headerValue(ph, "Content-Type");
        p.disposition = headerValue(ph, "Content-Disposition");
        p.body = QByteArray::fromBase64(hs < 0 ? QByteArray() : part.mid(hs + 4));
        m.parts << p;
        pos = next;
    }
    return m;
}
