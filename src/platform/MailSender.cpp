#include "platform/MailSender.h"

#include <curl/curl.h>
#include <iconv.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Deployment.h"

namespace {

// Line breaks of any kind never reach a header or an SMTP command.
QString oneLine(QString value) {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
    return value.replace(breaks, QStringLiteral(" "));
}

QString bareAddress(const QString& address) {
    QString a = oneLine(address).trimmed();
    a.remove(QLatin1Char('<'));
    a.remove(QLatin1Char('>'));
    return a;
}

// "host" or "host:port" as an smtp:// address; empty when it is not a host name.
QString serverUrl(const QString& server) {
    QString host = server.trimmed();
    int port = 25;
    static const QRegularExpression withPort(QStringLiteral("^(.+):(\\d{1,5})$"));
    const QRegularExpressionMatch m = withPort.match(host);
    if (m.hasMatch()) {
        host = m.captured(1);
        port = m.captured(2).toInt();
    }
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9.-]+$"));
    if (host.isEmpty() || !hostName.match(host).hasMatch() || port < 1 || port > 65535)
        return QString();
    QUrl url;
    url.setScheme(QStringLiteral("smtp"));
    url.setHost(host, QUrl::StrictMode);
    url.setPort(port);
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : QString();
}

CURLcode addCaFile(CURL*, void* sslctx, void* path) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
    if (store) X509_STORE_load_file(store, static_cast<const char*>(path));
    return CURLE_OK;
}

MailStatus statusFor(CURLcode code, long reply) {
    switch (code) {
        case CURLE_OK:
            return MailStatus::Sent;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_GOT_NOTHING:
            return MailStatus::NoConnection;
        case CURLE_LOGIN_DENIED:
        case CURLE_USE_SSL_FAILED:
            return MailStatus::ServerRefused;
        case CURLE_READ_ERROR:
            return MailStatus::AttachmentUnreadable;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_WEIRD_SERVER_REPLY:
            // A refusal has the server's reply code; a broken connection has not.
            return reply >= 400 ? MailStatus::MessageRefused : MailStatus::NoConnection;
        default:
            return reply >= 400 ? MailStatus::ServerRefused : MailStatus::NoConnection;
    }
}

struct CurlEasy {
    CURL* h = curl_easy_init();
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* recipients = nullptr;
    ~CurlEasy() {
        curl_slist_free_all(headers);
        curl_slist_free_all(recipients);
        curl_mime_free(mime);
        curl_easy_cleanup(h);
    }
};

// The password lives in this buffer only while curl needs it; it is wiped afterwards.
struct Secret {
    QByteArray bytes;
    ~Secret() {
        if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
};

}  // namespace

QByteArray ToKoi8r(const QString& text) {
    QByteArray in = text.toUtf8();
    iconv_t cd = iconv_open("KOI8-R//TRANSLIT", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return text.toLatin1();
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char* src = in.data();
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1)) break;
        if ((errno != EILSEQ && errno != EINVAL) || dstLeft == 0) break;
        // A character KOI8-R cannot hold: skip its UTF-8 bytes, write "?".
        int skip = 1;
        const unsigned char lead = static_cast<unsigned char>(*src);
        if (lead >= 0xF0)
            skip = 4;
        else if (lead >= 0xE0)
            skip = 3;
        else if (lead >= 0xC0)
            skip = 2;
        skip = int(std::min<size_t>(size_t(skip), srcLeft));
        src += skip;
        srcLeft -= size_t(skip);
        *dst++ = '?';
        --dstLeft;
    }
    iconv_close(cd);
    out.truncate(qsizetype(dst - out.data()));
    return out;
}

QByteArray EncodeMailHeader(const QString& value) {
    const QString text = oneLine(value);
    bool plain = true;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) plain = false;
    if (plain) return text.toLatin1();
    // Encoded words of whole characters: 75 - len("=?UTF-8?B??=") = 63 base64 characters,
    // that is at most 45 bytes of UTF-8 each.
    QByteArray result;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty()) return;
        if (!result.isEmpty()) result += "\r\n ";
        result += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype n = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) n = 2;
        const QByteArray ch = text.mid(i, n).toUtf8();
        if (chunk.size() + ch.size() > 45) flush();
        chunk += ch;
        i += n - 1;
    }
    flush();
    return result;
}

MailResult SendMailMessage(const MailAccount& account, const MailLetter& letter,
                           const MailTimeouts& timeouts) {
    MailResult result;
    const QString url = serverUrl(account.server);
    if (url.isEmpty()) return result;

    QStringList files;
    for (const QString& path : letter.attachments) {
        if (path.isEmpty()) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            result.status = MailStatus::AttachmentUnreadable;
            return result;
        }
        files << path;
    }

    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CurlEasy c;
    if (!c.h) {
        result.status = MailStatus::NoConnection;
        return result;
    }
    const QByteArray urlBytes = url.toLatin1();
    const QByteArray user = account.user.toUtf8();
    Secret password{account.password.toUtf8()};
    const QByteArray from = bareAddress(letter.from).toUtf8();
    const QByteArray to = bareAddress(letter.to).toUtf8();
    const QByteArray caFile = DeploymentValue(QStringLiteral("CaFile")).toLocal8Bit();

    curl_easy_setopt(c.h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) {
        curl_easy_setopt(c.h, CURLOPT_SSL_CTX_FUNCTION, addCaFile);
        curl_easy_setopt(c.h, CURLOPT_SSL_CTX_DATA, caFile.constData());
    }
    curl_easy_setopt(c.h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c.h, CURLOPT_PASSWORD, password.bytes.constData());
    curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT, long(std::max(1, timeouts.connectSeconds)));
    curl_easy_setopt(c.h, CURLOPT_TIMEOUT, long(std::max(1, timeouts.totalSeconds)));
    curl_easy_setopt(c.h, CURLOPT_MAIL_FROM, ("<" + from + ">").constData());
    c.recipients = curl_slist_append(c.recipients, ("<" + to + ">").constData());
    curl_easy_setopt(c.h, CURLOPT_MAIL_RCPT, c.recipients);

    const QByteArray date = QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1();
    c.headers = curl_slist_append(c.headers, ("Date: " + date).constData());
    c.headers = curl_slist_append(
        c.headers, ("From: " + EncodeMailHeader(QString::fromUtf8(from))).constData());
    c.headers = curl_slist_append(c.headers,
                                  ("To: " + EncodeMailHeader(QString::fromUtf8(to))).constData());
    c.headers =
        curl_slist_append(c.headers, ("Subject: " + EncodeMailHeader(letter.subject)).constData());
    curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.headers);

    c.mime = curl_mime_init(c.h);
    const QByteArray body = ToKoi8r(letter.body);
    curl_mimepart* text = curl_mime_addpart(c.mime);
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=koi8-r");
    curl_mime_encoder(text, "base64");
    for (const QString& path : files) {
        curl_mimepart* part = curl_mime_addpart(c.mime);
        if (curl_mime_filedata(part, QFile::encodeName(path).constData()) != CURLE_OK) {
            result.status = MailStatus::AttachmentUnreadable;
            return result;
        }
        curl_mime_type(part, "application/octet-stream");
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c.h, CURLOPT_MIMEPOST, c.mime);

    // The exchange runs on a worker; this thread keeps the windows painted meanwhile.
    std::atomic<bool> done{false};
    CURLcode code = CURLE_OK;
    QEventLoop loop;
    long reply = 0;
    std::thread worker([&] {
        code = curl_easy_perform(c.h);
        curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &reply);
        // The goodbye to the server happens here too, off the windows' thread.
        curl_easy_cleanup(c.h);
        c.h = nullptr;
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    while (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();

    result.curlCode = int(code);
    result.serverCode = reply;
    result.status = statusFor(code, reply);
    return result;
}
