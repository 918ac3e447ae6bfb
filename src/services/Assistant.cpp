/*
 * Decides, without any window, whether the assistant opens at start, where its window goes and
 * what a link on its page does. Stored settings become optional whole numbers, which
 * PlaceAssistant then checks against the main window's inner size. Link decisions compare
 * canonical folders, so command words and the thank-you link take effect only on a page in the
 * folder of TrustedAssistantPage.
 */
#include "services/Assistant.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

#include "platform/Folders.h"
#include "platform/Numbers.h"
#include "platform/Settings.h"

namespace {

const QString kSettings = QStringLiteral("Settings");

// Empty when the text is null, does not parse, or lies outside ±2e9, which keeps the int
// conversion in range; int() drops the fraction, so 12.7 gives 12.
std::optional<int> storedNumber(const QString& key) {
    const QString text = GetSetting(kSettings, key);
    if (text.isNull()) return std::nullopt;
    const std::optional<double> v = NumberFromText(text.trimmed());
    if (!v || *v < -2e9 || *v > 2e9) return std::nullopt;
    return int(*v);
}

// A folder that does not exist has no canonical path, so its cleaned absolute path is compared
// instead.
QString canonicalFolder(const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

}  // namespace

bool AssistantWishFromText(const QString& text) {
    // The leading number of text + "0", blanks skipped, as a whole number.
    const QString t = (text + QLatin1Char('0')).trimmed();
    // The appended 0 makes an empty text read as 0: "1" gives "10", true; "0" gives "00", false;
    // "-1" gives "-10", false; "нет0" starts with no digit, false. A blank after the sign also
    // counts as no number.
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    bool digit = false;
    bool positive = false;
    for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i) {
        digit = true;
        if (t[i] != QLatin1Char('0')) positive = true;
    }
    return digit && positive && !negative;
}

bool AssistantAtStart() {
    const QString user = QStringLiteral("User");
    QString text = GetSetting(user, QStringLiteral("IsOurHelp"));
    if (text.isEmpty()) {
        text = QStringLiteral("1");
        SaveSetting(user, QStringLiteral("IsOurHelp"), text);
    }
    return AssistantWishFromText(text);
}

QString TrustedAssistantPage() {
    return JoinPath(InstalledResourceFolder(), QStringLiteral("Помощник/index.htm"));
}

AssistantPlacement PlaceAssistant(const StoredAssistantPlacement& s, int innerWidth,
                                  int innerHeight, int minWidth, int minHeight) {
    AssistantPlacement p;
    // A stored 1 becomes 0, and any value other than 0 or 2 falls back to 0, so a stored 5 opens
    // the window normal.
    if (s.state) p.state = *s.state == 1 ? 0 : *s.state;
    if (p.state != 0 && p.state != 2) p.state = 0;
    if (s.left) p.left = *s.left;
    // With innerWidth 12000 any left from 0 to 11600 stands, and anything else becomes 0. The top
    // follows the same rule with the height.
    if (p.left < 0 || p.left > innerWidth - 400) p.left = 0;
    if (s.top) p.top = *s.top;
    if (p.top < 0 || p.top > innerHeight - 400) p.top = 0;
    if (s.width) p.width = *s.width;
    // Example: innerWidth 12000 and a stored 300 give 11600; an absent width keeps 11000 only
    // while 11000 fits.
    if (p.width > innerWidth || p.width < std::max(400, minWidth)) p.width = innerWidth - 400;
    if (s.height) p.height = *s.height;
    if (p.height > innerHeight || p.height < std::max(400, minHeight)) p.height = innerHeight - 400;
    // A main window too small for it still gets a usable assistant.
    p.width = std::max(p.width, minWidth);
    p.height = std::max(p.height, minHeight);
    return p;
}

StoredAssistantPlacement ReadAssistantPlacement() {
    StoredAssistantPlacement s;
    s.state = storedNumber(QStringLiteral("BrowserState"));
    s.left = storedNumber(QStringLiteral("BrowserLeft"));
    s.top = storedNumber(QStringLiteral("BrowserTop"));
    s.width = storedNumber(QStringLiteral("BrowserWidth"));
    s.height = storedNumber(QStringLiteral("BrowserHeight"));
    return s;
}

QString AssistantCommand(const QString& word) {
    // Built once on the first call; an unknown word gives an empty string, which callers take as
    // no command.
    static const QHash<QString, QString> commands = {
        {QStringLiteral("СоздатьБазуДанных"), QStringLiteral("mnuFileCr")},
        {QStringLiteral("СервисПараметры"), QStringLiteral("mnuNastroiki")},
        {QStringLiteral("СправочникПреподаватели"), QStringLiteral("mnuprepod")},
        {QStringLiteral("СправочникДисциплины"), QStringLiteral("mnuPred")},
        {QStringLiteral("СправочникНагрузка"), QStringLiteral("mnunagr")},
        {QStringLiteral("СправочникСпециальности"), QStringLiteral("mnuspez")},
        {QStringLiteral("СправочникУчебныеГруппы"), QStringLiteral("mnugrup")},
        {QStringLiteral("СправочникСтуденты"), QStringLiteral("mnustud")},
        {QStringLiteral("ЖурналПосещаемость"), QStringLiteral("mnuposechaemost")},
        {QStringLiteral("ЖурналУспеваемость"), QStringLiteral("mnuuspevaemost")},
        {QStringLiteral("РуководствоПользователя"), QStringLiteral("mnuHelpManual")},
        {QStringLiteral("Ведомостьпосещаемости"), QStringLiteral("mnuotpos")},
        {QStringLiteral("Ведомостьуспеваемости"), QStringLiteral("mnuVedMess")},
        {QStringLiteral("Ведомостьуспеваемостипопредметам"), QStringLiteral("mnuotusp")},
        {QStringLiteral("Табельстудента"), QStringLiteral("mnuTab")},
        {QStringLiteral("Итоговыйотчет"), QStringLiteral("mnuotitog")},
        {QStringLiteral("Сводныйотчет"), QStringLiteral("mnuotsvod")},
        {QStringLiteral("Отчетпопрогулам"), QStringLiteral("mnuotchProgul")},
        {QStringLiteral("Отчетпоспециальностям"), QStringLiteral("mnuototd")},
    };
    return commands.value(word);
}

AssistantLink DecideAssistantLink(const QUrl& href, const QString& currentPage, bool pageOpened) {
    AssistantLink link;
    const QUrl base = QUrl::fromLocalFile(currentPage);
    link.url = href.isRelative() ? base.resolved(href) : href;
    if (!link.url.isLocalFile()) {
        // A scheme such as http sends the address to the user's browser; an invalid address, or
        // one without a scheme, is ignored.
        link.action = link.url.isValid() && !link.url.scheme().isEmpty()
                          ? AssistantLink::OpenOutside
                          : AssistantLink::Ignore;
        return link;
    }
    const QString path = QDir::cleanPath(link.url.toLocalFile());
    // With no separator lastIndexOf gives -1, so the whole path is the name.
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(slash + 1);
    const bool inFolder = canonicalFolder(path) == canonicalFolder(currentPage);
    if (name == QFileInfo(currentPage).fileName() && inFolder) {
        link.action = pageOpened ? AssistantLink::Ignore : AssistantLink::LoadInside;
        return link;
    }
    // Command links count only on our own installed page.
    const bool trusted =
        inFolder && canonicalFolder(currentPage) == canonicalFolder(TrustedAssistantPage());
    const QString command = AssistantCommand(name);
    // Example: on a page in the installed assistant folder, the href СправочникСтуденты resolves
    // to a file of that folder, maps to mnustud and gives RunCommand; the same href on a page
    // elsewhere returns Ignore, with the resolved url still set.
    if (!command.isEmpty() || name == QStringLiteral("Ссылка") ||
        name == QStringLiteral("ссылка")) {
        if (!trusted) return link;  // Ignore
        link.action = command.isEmpty() ? AssistantLink::LinkMessage : AssistantLink::RunCommand;
        link.command = command;
        return link;
    }
    link.action = inFolder ? AssistantLink::LoadInside : AssistantLink::OpenOutside;
    return link;
}

QString AssistantLinkMessage() {
    return QStringLiteral(
        "Вы нажали на ссылку. С помощью других ссылок можно открывать справочники программы и "
        "другие возможности. Спасибо за работу в программе \"Тессора\".");
}

QString MissingAssistantPageMessage(const QString& page) {
    return QStringLiteral(
               "Файл страницы Помощника не найден. Он должен находиться в папке "
               "программы в файле: ") +
           page +
           QStringLiteral(
               " Вы можете воспользоваться руководством пользователя (Справка - "
               "Руководство пользователя).");
}
