/*
 * Sends a form to an HTTPS service, or downloads a file from one, and waits for the answer in a
 * nested event loop. Both functions turn away any address that is not HTTPS before using the
 * network. They check the server's certificate against the default authorities plus an optional
 * deployment CA file. A single-shot timer aborts the reply when it fires. ServiceRequest reports
 * the reply as an answer, a connection error or another error, while ServiceDownload keeps the
 * body only when it arrived whole and within the size limit.
 */
#include "platform/ServiceClient.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "platform/Deployment.h"

namespace {

// Starts from the default authorities and adds every PEM certificate read from the deployment's
// CaFile value; with no such value, only the defaults are trusted.
QSslConfiguration verifiedConfiguration() {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = DeploymentValue(QStringLiteral("CaFile"));
    if (!caFile.isEmpty()) {
        QList<QSslCertificate> cas = conf.caCertificates();
        cas += QSslCertificate::fromPath(caFile, QSsl::Pem);
        conf.setCaCertificates(cas);
    }
    return conf;
}

// Only the two protocol errors fall outside this test, so they are reported as other errors;
// ServiceRequest also uses ProtocolUnknownError for an address that is not HTTPS.
bool isConnectionError(QNetworkReply::NetworkError e) {
    // Everything between the program and a usable answer: the network, the server's
    // certificate, the time-out, and an HTTP error status.
    return e != QNetworkReply::NoError && e != QNetworkReply::ProtocolUnknownError &&
           e != QNetworkReply::ProtocolInvalidOperationError;
}

}  // namespace

ServiceAnswer ServiceRequest(const QString& url, int timeoutSeconds, const QStringList& names,
                             const QStringList& values) {
    ServiceAnswer result;
    const QUrl target(url);
    if (!target.isValid() ||
        target.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive)) {
        // Kind is not set here, so it keeps the default of ServiceAnswer.
        result.errorNumber = QNetworkReply::ProtocolUnknownError;
        result.errorText = QStringLiteral("Адрес службы не является адресом HTTPS: ") + url;
        return result;
    }

    QUrlQuery form;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString name = names[i];
        // A name written with a trailing '=' loses it, so "user=" is sent as "user"; a name that
        // has no matching value is sent with the empty text.
        if (name.endsWith(QLatin1Char('='))) name.chop(1);
        form.addQueryItem(name, i < values.size() ? values[i] : QString());
    }
    // '+' and '&' inside values must survive: encode fully.
    const QByteArray body = form.toString(QUrl::FullyEncoded).replace('+', "%2B").toUtf8();

    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setSslConfiguration(verifiedConfiguration());
    // The form carries the site password: a redirect is followed only within the same
    // scheme, host and port, never handing the form to another server.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.post(request, body);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A time-out of zero or less still waits one second, so 0 gives a 1000 ms timer.
    timer.start(std::max(1, timeoutSeconds) * 1000);
    // The windows repaint while the request runs; user input waits, so no command
    // can start inside another.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // This is checked first because abort also leaves an error on the reply, and only this flag
    // tells that the time-out caused it.
    if (timedOut) {
        result.kind = ServiceAnswer::ConnectionError;
        result.errorNumber = QNetworkReply::TimeoutError;
        result.errorText = QStringLiteral("Сервер не ответил за отведенное время.");
    } else if (error == QNetworkReply::NoError && status >= 200 && status < 300) {
        result.kind = ServiceAnswer::Answer;
        result.text = QString::fromUtf8(reply->readAll());
    } else if (error == QNetworkReply::NoError || isConnectionError(error)) {
        result.kind = ServiceAnswer::ConnectionError;
        // When there is no network error but the status is outside 2xx, the status itself is the
        // number; for example, 304 gives errorNumber 304.
        result.errorNumber = error == QNetworkReply::NoError ? status : int(error);
        result.errorText = reply->errorString();
    } else {
        result.errorNumber = int(error);
        result.errorText = reply->errorString();
    }
    // The reply is deleted while its manager is still alive, before both leave scope.
    delete reply;
    return result;
}

DownloadAnswer ServiceDownload(const QString& url, int timeoutSeconds, qint64 maxBytes,
                               const std::function<bool(qint64, qint64)>& progress) {
    DownloadAnswer result;
    const QUrl target(url);
    if (!target.isValid() || target.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive))
        return result;
    QNetworkRequest request(target);
    request.setSslConfiguration(verifiedConfiguration());
    // No form is sent here, so a redirect may go to another host; it is only refused when it would
    // drop from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool stopped = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        stopped = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                     [&](qint64 received, qint64 total) {
                         if (stopped) return;
                         // A total of -1 (unknown) never trips the limit. Cancelled is true only
                         // when the callback stopped the download: with maxBytes 1000 and an
                         // announced total of 5000, cancelled stays false.
                         if (received > maxBytes || total > maxBytes ||
                             (progress && !progress(received, total))) {
                             stopped = true;
                             result.cancelled = received <= maxBytes && total <= maxBytes;
                             reply->abort();
                         }
                     });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(std::max(1, timeoutSeconds) * 1000);
    // The progress dialog stays usable (its Cancel) while the file arrives.
    if (!reply->isFinished()) loop.exec();
    timer.stop();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Stopped covers the time-out, the size limit and a cancel; only status 200 counts as success.
    if (!stopped && reply->error() == QNetworkReply::NoError && result.status == 200) {
        result.body = reply->readAll();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A body shorter than its Content-Length fails: a header of 2048 with 1500 bytes received
        // leaves ok false and the body empty.
        result.ok = result.body.size() <= maxBytes &&
                    (!length.isValid() || length.toLongLong() == result.body.size());
        if (!result.ok) result.body.clear();
    }
    delete reply;
    return result;
}
