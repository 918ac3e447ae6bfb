#include "services/UserManual.h"

#include <QFileInfo>
#include <QUrl>

#include "db/ChangeLog.h"
#include "db/SharedState.h"
#include "platform/AppInfo.h"
#include "platform/Deployment.h"
#include "platform/DesktopOpen.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/ServiceClient.h"
#include "platform/SitePassword.h"

namespace {

constexpr int kVersionTimeoutSeconds = 15;

QString howToOpen() {
    return QStringLiteral(
               "Для открытия Руководства пользователя выберите в меню приложений "
               "рабочего стола: ") +
           ProductName() +
           QStringLiteral(
               " - Руководство пользователя, либо найдите файл руководства "
               "самостоятельно с помощью файлового менеджера.");
}

// The manual installed with the program, in the desktop's PDF viewer.
void openLocalManual() {
    WriteLog(QStringLiteral("Открытие руководства"));
    const QString path = ResourcePath(LocalManualFileName());
    if (!QFileInfo(path).isFile()) {
        MsgBox(QStringLiteral("Руководство пользователя не найдено. Оно должно находиться в "
                              "папке программы: ") +
                   InstalledResourceFolder() + QStringLiteral(" в файле: \"") +
                   LocalManualFileName() + QStringLiteral("\". ") + howToOpen(),
               vbExclamation);
        return;
    }
    // No viewer for PDF files, or one that failed (the opener ends with an error): the
    // file is named, on a line of its own. Where no program shows PDF files, the desktop's
    // menu entry of the manual fails the same way: the user is told what is missing.
    OpenWithDesktop(QUrl::fromLocalFile(path), [path](DesktopOpenFailure why) {
        if (why == DesktopOpenFailure::NoOpener) {
            MsgBox(QStringLiteral("Не удается открыть Руководство пользователя: на компьютере не "
                                  "установлена программа для просмотра файлов PDF. Установите "
                                  "такую программу и откройте файл руководства:\n") +
                       path,
                   vbOKOnly);
            return;
        }
        MsgBox(QStringLiteral("Не удается открыть Руководство пользователя. Файл руководства:\n") +
                   path + QStringLiteral("\n") + howToOpen(),
               vbOKOnly);
    });
}

}  // namespace

QString LocalManualFileName() { return ProgramPlaceName(ProgramPlace::Manual); }

void OpenUserManual() {
    WriteLog(QStringLiteral("Открытие руководства"));
    const ServiceAnswer answer = ServiceRequest(UpdateServiceAddress(), kVersionTimeoutSeconds,
                                                {QStringLiteral("mode"), QStringLiteral("prog")},
                                                {QStringLiteral("getVersion"), ProductName()});
    if (answer.kind == ServiceAnswer::Answer && !answer.text.isEmpty() &&
        !answer.text.startsWith(QStringLiteral("N ")) &&
        !answer.text.startsWith(QStringLiteral("N|"))) {
        // No browser takes the online manual: the installed one is opened instead.
        OpenWithDesktop(QUrl(ManualSiteAddress() + QStringLiteral("index.html")),
                        [](DesktopOpenFailure) { openLocalManual(); });
        return;
    }
    openLocalManual();
}
