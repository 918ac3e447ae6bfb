#include "services/ProgramUpdate.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>

#include "db/ChangeLog.h"
#include "db/SharedState.h"
#include "platform/AppInfo.h"
#include "platform/Deployment.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "platform/SitePassword.h"
#include "services/SiteLogin.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kNoInternet =
    QStringLiteral("Не удалось обновить программу! Проверьте интернет-подключение.");
constexpr int kAccountRounds = 100;

QString failedPrefix() { return kNoInternet + kCrLf + QStringLiteral("Сообщение: "); }

// The updater gets the program code, the program folder, the login and our own
// executable as arguments, and the password on its standard input: arguments are
// readable by every user of the machine through the process list. The input is a pipe
// holding the password, so the password never touches the disk.
bool startUpdater(const QString& updater, const QString& progCode, const QString& login,
                  const QString& password, QString* error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const auto closeBoth = qScopeGuard([&] {
        ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
    });
    // The whole password goes into the pipe's buffer before the updater starts; a
    // password longer than the buffer fails here instead of blocking.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const QByteArray bytes = password.toUtf8();
    const ssize_t written = ::write(fds[1], bytes.constData(), size_t(bytes.size()));
    if (written != ssize_t(bytes.size())) {
        *error = written < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                             : QStringLiteral("пароль слишком длинный");
        return false;
    }
    ::close(fds[1]);
    fds[1] = -1;  // the updater reads the end of its input after the password
    QProcess process;
    process.setProgram(updater);
    process.setArguments(
        {progCode, ProgramFolder(), login, QCoreApplication::applicationFilePath()});
    // The child opens the pipe's reading end as its standard input while it starts.
    process.setStandardInputFile(QStringLiteral("/proc/self/fd/%1").arg(fds[0]));
    // The child has opened its standard input by the time a detached start returns.
    if (!process.startDetached()) {
        *error = process.errorString();
        return false;
    }
    return true;
}

}  // namespace

QString UpdateConnectionErrorText() {
    return QStringLiteral("Не удалось обновить программу!") + kCrLf +
           QStringLiteral("Ошибка соединения с сервером ") + UpdateServiceAddress() +
           QStringLiteral(
               ". Сервер не доступен. Пожалуйста, обратитесь в службу технической поддержки.") +
           kCrLf + QStringLiteral("Код ошибки: 797 - Сервер недоступен.");
}

UpdateVerdict JudgeUpdateAnswer(const ServiceAnswer& answer) {
    UpdateVerdict v;
    if (answer.kind == ServiceAnswer::ConnectionError) {
        v.message = UpdateConnectionErrorText();
        return v;
    }
    if (answer.kind == ServiceAnswer::Failure) {
        v.message = QStringLiteral("Не удалось обновить программу!") + kCrLf +
                    QStringLiteral(
                        "Непредвиденная ошибка в модуле соединения с сервером. "
                        "Проверьте правильность установки библиотеки "
                        "\"libQt6Network.so.6\". Ошибка: ") +
                    QString::number(answer.errorNumber) + QLatin1Char(' ') + answer.errorText;
        return v;
    }
    const QString& text = answer.text;
    if (text.toUpper() == QStringLiteral("Y")) {
        v.permitted = true;
    } else if (text.isEmpty()) {
        v.message = kNoInternet;
    } else if (text.startsWith(QStringLiteral("N "))) {
        v.message = text.mid(2);
    } else if (text.startsWith(QStringLiteral("N|"))) {
        QString rest = text.mid(2);
        rest.remove(QStringLiteral("Ошибка запроса о возможности отправки пакета на сервере ") +
                    UpdateServiceAddress() + QStringLiteral(". Проверьте интернет-подключение."));
        v.message = failedPrefix() + rest;
        v.message.remove(kCrLf + QStringLiteral("Отправка невозможна."));
    } else {
        v.message = failedPrefix() + text;
    }
    return v;
}

namespace {
bool g_updateBusy = false;
}  // namespace

bool ProgramUpdateBusy() { return g_updateBusy; }

bool RunProgramUpdate() {
    if (g_updateBusy) return false;
    const QString progCode = ProductName();
    g_updateBusy = true;
    bool started = false;
    const QString updater = UpdaterPath();
    [&] {
        // Files that dpkg installed are replaced by dpkg alone: no updater of ours runs
        // over them, and there is none to install by hand.
        if (InstalledByPackage()) {
            MsgBox(QStringLiteral("Эта копия программы установлена из пакета и обновляется "
                                  "менеджером пакетов системы."),
                   vbInformation);
            ShowStatus(QStringLiteral("Обновление невозможно."));
            return;
        }
        if (!QFileInfo(updater).isFile()) {
            MsgBox(QStringLiteral("Автоматическое обновление программы невозможно, так как не "
                                  "найден файл программы обновления ") +
                       updater +
                       QStringLiteral(". Установите программу снова поверх в ту же папку вручную."),
                   vbExclamation);
            ShowStatus(QStringLiteral("Обновление невозможно."));
            return;
        }
        QString login;
        QString password;
        for (int round = 0; round < kAccountRounds; ++round) {
            if (AskSiteLogin(login, password) == vbNo) break;
            if (!login.isEmpty() && !password.isEmpty()) break;
        }
        if (login.isEmpty() || password.isEmpty()) {
            ShowStatus(QStringLiteral("Отменено пользователем."));
            return;
        }
        const ServiceAnswer answer =
            ServiceRequest(UpdateServiceAddress(), SiteTimeoutSeconds(),
                           {QStringLiteral("mode"), QStringLiteral("prog"), QStringLiteral("login"),
                            QStringLiteral("passw")},
                           {QStringLiteral("isPermit"), progCode, login, password});
        const UpdateVerdict verdict = JudgeUpdateAnswer(answer);
        if (!verdict.permitted) {
            MsgBox(verdict.message, vbCritical);
            ShowStatus(answer.kind == ServiceAnswer::Answer
                           ? QStringLiteral("Обновление не выполнено.")
                           : QStringLiteral("Обновление невозможно."));
            return;
        }
        QString error;
        if (!startUpdater(updater, progCode, login, password, &error)) {
            MsgBox(QStringLiteral("Не удалось запустить программу обновления ") + updater +
                       QStringLiteral(". Ошибка: ") + error,
                   vbCritical);
            ShowStatus(QStringLiteral("Обновление не выполнено."));
            return;
        }
        WriteLog(QStringLiteral("Обновление программы"));
        started = true;
        if (MsgBox(QStringLiteral("Программа обновления запущена. Закрыть программу, чтобы "
                                  "обновление могло заменить ее файлы?"),
                   vbYesNo | vbQuestion) == vbYes) {
            if (Shell* shell = TheShell()) shell->runCommand(QStringLiteral("mnuexit"));
        }
    }();
    g_updateBusy = false;
    return started;
}
