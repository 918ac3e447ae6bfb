/*
 * Generates a test certificate authority, a server certificate it signs and a separate self-signed
 * certificate once per test program, then serves canned HTTPS replies on a free loopback port. The
 * constructor chooses which certificate to present and starts listening. Each accepted connection
 * goes to serve, which buffers bytes until the headers and a Content-Length body have arrived,
 * records the body in requests and writes the reply last set by answer, redirect, cutShort or
 * silent. That reply setting is shared by all connections, so a change applies to the next request
 * on any socket. UseFakeDeployment writes a config file that points service addresses at the fake.
 */
#include "FakeService.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <memory>

#include "platform/Deployment.h"
#include "support/TestSupport.h"

namespace {

// Turns an OpenSSL free function into a unique_ptr deleter, so keys and certificates are released
// when the generator lambda in Certificates returns, after their PEM has been copied out.
template <typename T, void (*F)(T*)>
struct Deleter {
    void operator()(T* p) const { F(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;

// Generates an elliptic-curve key on the P-256 curve with OpenSSL's one-call generator.
Key makeKey() { return Key(EVP_EC_gen("P-256")); }

// Builds the extension from its config string, such as "critical,CA:TRUE", with issuer and subject
// set in the context, and appends it at the end (-1). X509_add_ext stores its own copy, so the
// local one is freed.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

Cert makeCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, bool ca,
              long serial) {
    Cert cert(X509_new());
    // The value 2 means X.509 v3, which is needed for the extensions added below.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from one hour in the past to one day ahead, so a small clock difference does not make
    // the certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                               -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (ca) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE");
        addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

// Writes to a memory BIO. BIO_get_mem_data only points into the BIO's buffer, so the QByteArray
// copies the bytes before BIO_free releases it.
QByteArray certPem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, int(n));
    BIO_free(bio);
    return pem;
}

// Same steps as certPem, for an unencrypted private key (no cipher, no passphrase).
QByteArray keyPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, int(n));
    BIO_free(bio);
    return pem;
}

}  // namespace

const TestCertificates& Certificates() {
    // The function-local static is built on the first call and reused afterwards, so every fake in
    // one test program presents certificates from the same CA. Serials 1 to 3 keep the three
    // certificates distinct.
    static const TestCertificates certs = [] {
        TestCertificates c;
        const Key caKey = makeKey();
        const Cert ca = makeCert(caKey.get(), "Tessora Test CA", nullptr, nullptr, true, 1);
        const Key serverKey = makeKey();
        const Cert server = makeCert(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), false, 2);
        const Key selfKey = makeKey();
        // Same CN and IP name as the server certificate, so a client that has the CA file can
        // reject it only because of who issued it.
        const Cert self = makeCert(selfKey.get(), "127.0.0.1", nullptr, nullptr, false, 3);
        c.caPem = certPem(ca.get());
        c.server = QSslCertificate(certPem(server.get()));
        c.serverKey = QSslKey(keyPem(serverKey.get()), QSsl::Ec);
        c.selfSigned = QSslCertificate(certPem(self.get()));
        c.selfSignedKey = QSslKey(keyPem(selfKey.get()), QSsl::Ec);
        return c;
    }();
    return certs;
}

FakeService::FakeService(bool trusted) : server_(new QSslServer(this)) {
    const TestCertificates& c = Certificates();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(trusted ? c.server : c.selfSigned);
    conf.setPrivateKey(trusted ? c.serverKey : c.selfSignedKey);
    // Clients are not asked for certificates of their own.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_->setSslConfiguration(conf);
    // Port 0 lets the system pick a free port; port() and url() read it back.
    server_->listen(QHostAddress::LocalHost, 0);
    // Drains every queued connection each time the signal fires, handing each one to serve.
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) serve(socket);
    });
}

FakeService::~FakeService() = default;

quint16 FakeService::port() const { return server_->serverPort(); }

QString FakeService::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

// Clears cutShort_ and the Location header, so answer undoes an earlier cutShort or redirect.
void FakeService::answer(const QByteArray& body, int status) {
    mode_ = Mode::Answer;
    cutShort_ = false;
    body_ = body;
    status_ = status;
    location_.clear();
}

void FakeService::redirect(const QString& target, int status) {
    mode_ = Mode::Answer;
    body_.clear();
    status_ = status;
    location_ = target.toUtf8();
}

void FakeService::serve(QTcpSocket* socket) {
    // Reparents the socket to the fake, so the socket is destroyed with the fake.
    socket->setParent(this);
    // Each connection has its own buffer, shared with the lambda so it outlives this call.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        qsizetype length = 0;
        // Content-Length is found regardless of case; mid(15) skips the 15 characters of
        // "content-length:". With "Content-Length: 5", the request is complete once the buffer
        // holds end + 4 + 5 bytes.
        for (const QByteArray& line : buffer->left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer->size() < end + 4 + length) return;
        // The body is recorded before the Silent check, so tests can count requests that got no
        // answer.
        requests.append(buffer->mid(end + 4, length));
        buffer->clear();
        if (mode_ == Mode::Silent) return;
        // The reason phrase is "OK" only for 200. With cutShort_, the declared length is 100 bytes
        // larger than the body: a 30-byte body declares 130, and the close at 164 leaves the
        // client short.
        QByteArray reply =
            "HTTP/1.1 " + QByteArray::number(status_) + (status_ == 200 ? " OK" : " Error") +
            "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
            QByteArray::number(body_.size() + (cutShort_ ? 100 : 0)) + "\r\nConnection: close\r\n" +
            (location_.isEmpty() ? QByteArray() : "Location: " + location_ + "\r\n") + "\r\n" +
            body_;
        socket->write(reply);
        socket->disconnectFromHost();
    });
}

// Writes the CA PEM and a config with the update address, the manual address, CaFile and Updater,
// installs it with SetDeploymentFile and returns its path.
QString UseFakeDeployment(const FakeService& service, const QString& updater) {
    const QString ca = WriteTestFile(QStringLiteral("test-ca.pem"), Certificates().caPem);
    const QString conf =
        WriteTestFile(QStringLiteral("tessora.conf"),
                      (QStringLiteral("[General]\nUpdateServiceAddress=") +
                       service.url(QStringLiteral("/webservices/update/")) +
                       QStringLiteral("\nManualSiteAddress=") +
                       service.url(QStringLiteral("/docs/tess/")) + QStringLiteral("\nCaFile=") +
                       ca + QStringLiteral("\nUpdater=") + updater + QStringLiteral("\n"))
                          .toUtf8());
    SetDeploymentFile(conf);
    return conf;
}
