#pragma once
// A fake of the maker's web service for tests: HTTPS on 127.0.0.1 only, with a
// certificate authority and server certificates made at run time.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

class QSslServer;
class QTcpSocket;

struct TestCertificates {
    QByteArray caPem;        // the authority the program is told to trust
    QSslCertificate server;  // issued by it for 127.0.0.1
    QSslKey serverKey;
    QSslCertificate selfSigned;  // for 127.0.0.1 too, but trusted by nobody
    QSslKey selfSignedKey;
};
// Made once per test program.
const TestCertificates& Certificates();

class FakeService : public QObject {
    Q_OBJECT
public:
    enum class Mode { Answer, Silent };
    explicit FakeService(bool trusted = true);
    ~FakeService() override;

    quint16 port() const;
    QString url(const QString& path) const;

    // What the next requests get.
    void answer(const QByteArray& body, int status = 200);
    void silent() { mode_ = Mode::Silent; }
    // Answers with the redirect status and a Location header naming target.
    void redirect(const QString& target, int status = 307);
    // The answer claims more bytes than it sends, then the connection closes.
    void cutShort(const QByteArray& body) {
        answer(body);
        cutShort_ = true;
    }

    // The bodies of the requests received, in order.
    QList<QByteArray> requests;

private:
    void serve(QTcpSocket* socket);

    QSslServer* server_;
    Mode mode_ = Mode::Answer;
    QByteArray body_;
    int status_ = 200;
    QByteArray location_;
    bool cutShort_ = false;
};

// Writes a deployment file pointing every service address at the fake, trusting the
// test authority, and installs it; the updater path as given.
QString UseFakeDeployment(const FakeService& service, const QString& updater);
