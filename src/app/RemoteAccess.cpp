/*
 * Implements the remote-access menu commands on top of the settings, the deployment values and the
 * prompt layer. The AnyDesk command goes through OpenRemoteAccessTool, which tries an installed
 * tool, then a verified copy at RemoteAccessToolPath, then an offered download. Every start of the
 * tool passes through LaunchRemoteAccessTool, which shows the help message first. Both wordings of
 * the help message share one off switch in the settings, so turning it off in either command
 * silences it for both.
 */
#include "app/RemoteAccess.h"

#include <QDir>
#include <QFileInfo>

#include "app/ExternalPrograms.h"
#include "platform/AppInfo.h"
#include "platform/Deployment.h"
#include "platform/Folders.h"
#include "platform/Numbers.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/SitePassword.h"
#include "services/RemoteAccessDownload.h"
#include "services/ServiceWindows.h"

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kHelpKey = QStringLiteral("УдаленДоступСооб");

// A stored truth value: "True" or a number other than 0. Anything else is false.
bool truthValue(const QString& text) {
    // Trimmed first, and the compare ignores case, so " true " counts as true. Text that is
    // neither "True" nor a number is false, and so is a number equal to 0.
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
    const std::optional<double> v = NumberFromText(t);
    return v && *v != 0;
}

void showPage(QWidget* owner, const QString& url) {
    // A false return from RunWebPageWindow is reported only as a cancel by the user; nothing else
    // follows.
    if (!RunWebPageWindow(owner, url)) ShowStatus(QStringLiteral("Отменено пользователем."));
}

}  // namespace

QString RemoteAccessHelpText(int wording) {
    // Wording 1 is the one used as the tool is launched, and it leaves out the download step. Any
    // other value, 2 included, gets the longer lead that asks the user to download a tool first.
    const QString lead =
        wording == 1 ? QStringLiteral(
                           "Сообщите нам название программы и данные для подключения к Вашему "
                           "компьютеру по бесплатному телефону ")
                     : QStringLiteral(
                           "Скачайте с официального сайта программу для удаленного доступа, "
                           "после сообщите нам название программы и данные для подключения к "
                           "Вашему компьютеру по бесплатному телефону ");
    return lead + DeploymentValue(QStringLiteral("SupportPhone")) +
           QStringLiteral(" или e-mail: ") + DeploymentValue(QStringLiteral("SupportEmail")) +
           QStringLiteral("\r\n\r\nПоказывать это сообщение в дальнейшем?");
}

void ShowRemoteAccessHelp(int wording) {
    // The default "False" means a missing key shows the message. Only an answer of No writes
    // "True", which skips the message on every later call for both wordings. Yes writes nothing,
    // so the message comes again next time.
    if (truthValue(GetSetting(kSettings, kHelpKey, QStringLiteral("False")))) return;
    if (MsgBox(RemoteAccessHelpText(wording), vbYesNo | vbInformation) == vbNo)
        SaveSetting(kSettings, kHelpKey, QStringLiteral("True"));
}

QString RemoteAccessFolder() { return ProgramPlacePath(ProgramPlace::RemoteAccess); }

QString RemoteAccessToolPath() { return JoinPath(RemoteAccessFolder(), QStringLiteral("AnyDesk")); }

// An absolute command is used only if it is an existing executable file, and a relative one is
// looked up with FindProgram. An empty command, an absolute path that fails the check, or a
// relative name that is not found all fall through to "anydesk".
QString InstalledRemoteAccessTool() {
    const QString command = GetSetting(kSettings, QStringLiteral("RemoteAccessCommand"),
                                       DeploymentValue(QStringLiteral("RemoteAccessCommand")))
                                .trimmed();
    if (!command.isEmpty()) {
        const QFileInfo info(command);
        if (info.isAbsolute() && info.isFile() && info.isExecutable()) return command;
        if (!info.isAbsolute()) {
            const QString found = FindProgram({command});
            if (!found.isEmpty()) return found;
        }
    }
    return FindProgram({QStringLiteral("anydesk")});
}

void mnuAnyDesk_Click() {
    OpenRemoteAccessTool(RemoteAccessToolPath(),
                         DeploymentValue(QStringLiteral("RemoteAccessDownload")));
}

void OpenRemoteAccessTool(const QString& path, const QString& address) {
    const QString installed = InstalledRemoteAccessTool();
    if (!installed.isEmpty()) {
        LaunchRemoteAccessTool(installed);
        return;
    }
    // This is reached only when nothing is installed. The copy at path is started only if
    // RemoteAccessToolVerified accepts it.
    if (RemoteAccessToolVerified(path)) {
        LaunchRemoteAccessTool(path);
        return;
    }
    // Nothing is downloaded unless the deployment says what the file must be.
    if (RemoteAccessToolHash().isEmpty() || address.isEmpty()) {
        MsgBox(QStringLiteral("Программа для удаленного доступа AnyDesk не установлена. "
                              "Установите ее с официального сайта производителя (anydesk.com) "
                              "и повторите команду."),
               vbExclamation);
        return;
    }
    if (MsgBox(QStringLiteral("К сожалению, программа для удаленного доступа не найдена. Скачать "
                              "с официального сайта и запустить программу AnyDesk?"),
               vbYesNo | vbQuestion) != vbYes)
        return;
    // The target's folder is created when it is missing, before the download writes to path.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) MakePrivateFolder(folder);
    if (DownloadRemoteAccessTool(address, path))
        LaunchRemoteAccessTool(path);
    else
        ShowStatus(QStringLiteral("Не удалось скачать программу удаленного доступа."));
}

void LaunchRemoteAccessTool(const QString& program) {
    ShowRemoteAccessHelp(1);
    // A downloaded copy is checked again before each start.
    const bool downloaded =
        QFileInfo(program).absolutePath() == QFileInfo(RemoteAccessToolPath()).absolutePath();
    if ((downloaded && !RemoteAccessToolVerified(program)) || !StartProgram(program, {})) {
        ShowStatus(QStringLiteral("Не удалось запустить программу удаленного доступа."));
        return;
    }
    ShowStatus(QStringLiteral("Запуск программы удаленного доступа..."));
}

void mnuAA_Click(QWidget* owner) {
    // The help message comes before the page opens, in wording 2.
    ShowRemoteAccessHelp(2);
    showPage(owner, DeploymentValue(QStringLiteral("AmmyyAdminPage"),
                                    QStringLiteral("https://www.ammyy.com/ru/")));
}

void mnuSpravUD_Click(QWidget* owner) {
    showPage(owner,
             DeploymentValue(QStringLiteral("RemoteAccessInstructions"),
                             MakerSiteAddress() + QStringLiteral("/journal/instructions/313854")));
}
