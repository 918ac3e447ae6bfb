#pragma once
// The client of the maker's web service: one HTTPS POST of form fields, the answer's
// text back. Certificates are always verified (the system's authorities plus the
// deployment's "CaFile"). While it waits the event loop runs, so the windows stay
// responsive. Nothing of a request is logged: it carries the site password, which is
// also why a redirect to another server is not followed (a connection error).

#include <QString>
#include <QStringList>
#include <functional>

struct ServiceAnswer {
    enum Kind {
        Answer,           // the server answered with status 2xx: text holds the body
        ConnectionError,  // no connection, time-out, TLS refused or an HTTP error status
        Failure,          // the client itself could not make the request
    };
    Kind kind = Failure;
    QString text;
    int errorNumber = 0;
    QString errorText;
};

// Posts names[i]=values[i] (form-encoded, UTF-8) to url and waits at most
// timeoutSeconds (below 1 counts as 1) for the whole exchange.
ServiceAnswer ServiceRequest(const QString& url, int timeoutSeconds, const QStringList& names,
                             const QStringList& values);

// One HTTPS GET (the same verified certificates), for a file to download: ok only with
// status 200 and the whole body, at most maxBytes of it. progress(received, total) is
// called as data arrives (total -1 when unknown); returning false cancels.
struct DownloadAnswer {
    bool ok = false;
    bool cancelled = false;
    int status = 0;
    QByteArray body;
};
DownloadAnswer ServiceDownload(const QString& url, int timeoutSeconds, qint64 maxBytes,
                               const std::function<bool(qint64, qint64)>& progress = {});
