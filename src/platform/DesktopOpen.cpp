#include "platform/DesktopOpen.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

extern char** environ;

namespace {

DesktopOpener g_opener;

// xdg-open's code for "no method available": nothing on the desktop opens such a file.
constexpr int kNoMethod = 3;
// Where the system cannot tell when a process ends, the opener is looked at this often.
constexpr int kPollMilliseconds = 250;

// Starts the opener with its one argument, in a session of its own (it outlives the
// program if need be) and its input from /dev/null. Its process id, or -1 when it did not
// start.
pid_t startOpener(const QString& program, const QString& argument) {
    const QByteArray path = QFile::encodeName(program);
    const QByteArray arg = QFile::encodeName(argument);
    char* argv[] = {const_cast<char*>(path.constData()), const_cast<char*>(arg.constData()),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Waits for one opener without blocking the windows and says when it failed. The program
// ending first lets the opener go: it runs on by itself, nobody is told about it, and no
// message comes while the program is ending.
class OpenerWatch : public QObject {
public:
    OpenerWatch(pid_t pid, std::function<void(DesktopOpenFailure)> failed)
        : QObject(QCoreApplication::instance()), pid_(pid), failed_(std::move(failed)) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { letGo(); });
        // The system tells through a descriptor when the process ends; an older kernel
        // without one: looked at now and then.
        pidfd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd_ >= 0) {
            ended_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
            connect(ended_, &QSocketNotifier::activated, this, [this] { look(); });
        } else {
            poll_ = new QTimer(this);
            poll_->setInterval(kPollMilliseconds);
            connect(poll_, &QTimer::timeout, this, [this] { look(); });
            poll_->start();
        }
    }
    ~OpenerWatch() override {
        if (pidfd_ >= 0) ::close(pidfd_);
    }
    OpenerWatch(const OpenerWatch&) = delete;
    OpenerWatch& operator=(const OpenerWatch&) = delete;

private:
    void look() {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == 0) return;  // still running
        stop();
        const auto failed = std::move(failed_);
        failed_ = nullptr;
        deleteLater();
        if (ended != pid_ || !failed) return;  // (not ours to wait for after all)
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        failed(WIFEXITED(status) && WEXITSTATUS(status) == kNoMethod
                   ? DesktopOpenFailure::NoOpener
                   : DesktopOpenFailure::OpenerFailed);
    }
    void letGo() {
        stop();
        failed_ = nullptr;
    }
    void stop() {
        if (ended_) ended_->setEnabled(false);
        if (poll_) poll_->stop();
    }

    pid_t pid_;
    std::function<void(DesktopOpenFailure)> failed_;
    int pidfd_ = -1;
    QSocketNotifier* ended_ = nullptr;
    QTimer* poll_ = nullptr;
};

}  // namespace

void SetDesktopOpener(DesktopOpener opener) { g_opener = std::move(opener); }

void OpenWithDesktop(const QUrl& url, std::function<void(DesktopOpenFailure)> failed) {
    const auto fail = [&failed](DesktopOpenFailure why) {
        if (failed) failed(why);
    };
    if (g_opener) {
        if (!g_opener(url)) fail(DesktopOpenFailure::NoOpener);
        return;
    }
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        // A desktop without xdg-utils: Qt's own way, which tells only whether it started.
        if (!QDesktopServices::openUrl(url)) fail(DesktopOpenFailure::NoOpener);
        return;
    }
    const pid_t pid = startOpener(xdgOpen, url.isLocalFile() ? url.toLocalFile() : url.toString());
    if (pid < 0) {
        fail(DesktopOpenFailure::NoOpener);
        return;
    }
    new OpenerWatch(pid, std::move(failed));
}
