#include "services/UserManual.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "db/ChangeLog.h"
#include "db/SharedState.h"
#include "platform/AppInfo.h"
#include "platform/Deployment.h"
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

}  // namespace

QString LocalManualFileName() { return QStringLiteral("Руководство пользователя.pdf"); }

void OpenUserManual() {
    WriteLog(QStringLiteral("Открытие руководства"));
    const ServiceAnswer answer = ServiceRequest(UpdateServiceAddress(), kVersionTimeoutSeconds,
                                                {QStringLiteral("mode"), QStringLiteral("prog")},
                                                {QStringLiteral("getVersion"), ProductName()});
    if (answer.kind == ServiceAnswer::Answer && !answer.text.isEmpty() &&
        !answer.text.startsWith(QStringLiteral("N ")) &&
        !answer.text.startsWith(QStringLiteral("N|"))) {
        QDesktopServices::openUrl(QUrl(ManualSiteAddress() + QStringLiteral("index.html")));
        return;
    }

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
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        MsgBox(QStringLiteral("Не удается открыть Руководство пользователя. Файл руководства: ") +
                   path + QStringLiteral(". ") + howToOpen(),
               vbOKOnly);
}
