#include "platform/DesktopOpen.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace {

DesktopOpener g_opener;

}  // namespace

void SetDesktopOpener(DesktopOpener opener) { g_opener = std::move(opener); }

void OpenWithDesktop(const QUrl& url, std::function<void()> failed) {
    const auto fail = [failed = std::move(failed)] {
        if (failed) failed();
    };
    if (g_opener) {
        if (!g_opener(url)) fail();
        return;
    }
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        // A desktop without xdg-utils: Qt's own way, which tells only whether it started.
        if (!QDesktopServices::openUrl(url)) fail();
        return;
    }
    // Some desktops keep xdg-open running as long as the viewer it started: the process
    // lives on its own until it ends, and the answer comes then.
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(xdgOpen);
    opener->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString()});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, fail](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) fail();
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, fail](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;  // finished follows
                         fail();
                         opener->deleteLater();
                     });
    opener->start();
}
