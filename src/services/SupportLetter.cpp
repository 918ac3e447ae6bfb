/*
 * Checks the reply contact, builds the support letter's body and attachment list, and turns a mail
 * sender's status into the outcome and report the letter window shows. The address check splits
 * the list on ";", trims and lower-cases each part and hands it to addressProblem, whose first
 * non-empty verdict stops the loop. The mailbox functions read deployment values, with the "mail"
 * settings taking precedence for the server and the user. After a send, OutcomeFor maps the status
 * and ReportFor gives the message, icon, status text, their order and whether the window closes.
 */
#include "services/SupportLetter.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFileInfo>
#include <QRegularExpression>

#include "platform/AppInfo.h"
#include "platform/Deployment.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/SitePassword.h"

namespace {

// Only the space character is trimmed, not tabs or line breaks. For example, "  a b " gives "a b",
// while "\n" stays, so IsBlankField counts it as content.
QString trimSpaces(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

// Upper-case letters are absent because the caller lower-cases first; any non-ASCII character
// fails.
bool allowedChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || u == u'@' || u == u'.' ||
           u == u'_' || u == u'+' || u == u'-';
}

// The verdict on one address, already trimmed and lower-cased.
QString addressProblem(const QString& p) {
    if (p.size() < 7) return p + QStringLiteral(": Слишком короткая!");
    for (const QChar c : p)
        if (!allowedChar(c)) return p + QStringLiteral(": Встречаются невалидные символы!");
    const qsizetype at = p.indexOf(QLatin1Char('@'));
    // The "." must come after the first "@": "a.b@cd" has no later dot and fails here.
    if (at < 0 || p.indexOf(QLatin1Char('.'), at + 1) < 0)
        return p + QStringLiteral(": Отсутствуют @ или .!");
    if (p.count(QLatin1Char('@')) > 1) return p + QStringLiteral(": Очень много @!");
    // Something before "@", something between it and a ".", something after that ".".
    const QString domain = p.mid(at + 1);
    const qsizetype dot = domain.indexOf(QLatin1Char('.'), 1);
    const bool shaped = at >= 1 && dot >= 1 && dot < domain.size() - 1;
    const auto isMark = [](QChar c) { return c == QLatin1Char('@') || c == QLatin1Char('.'); };
    if (shaped && !isMark(p.front()) && !isMark(p.back()) && !p.contains(QStringLiteral(".."))) {
        const qsizetype suffix = p.size() - 1 - p.lastIndexOf(QLatin1Char('.'));
        if (suffix > 10) return p + QStringLiteral(": Суффикс слишком длинный!");
        if (suffix < 2) return p + QStringLiteral(": Суффикс слишком короткий!");
        return QString();
    }
    return p + QStringLiteral(": Невалидная электронная почта!");
}

}  // namespace

bool IsValidEmailAddress(const QString& address, QString& message) {
    QString list = address;
    if (list.endsWith(QLatin1Char(';'))) list.chop(1);
    // Every address must pass; ";" alone leaves one empty address, which does not.
    for (const QString& part : list.split(QLatin1Char(';'))) {
        // message is overwritten on each round, so after every part passes it ends empty.
        message = addressProblem(trimSpaces(part).toLower());
        if (!message.isEmpty()) return false;
    }
    return true;
}

bool IsValidPhoneNumber(const QString& number) {
    // Both patterns are static, so each is compiled once. They differ only in the hyphens:
    // "8(495)123-45-67" matches the first, and "84951234567" the second, where the leading digits
    // give up the last seven.
    static const QRegularExpression hyphens(
        QStringLiteral("^[0-9]+(\\([0-9]+\\)){0,1}[0-9]{3}-[0-9]{2}-[0-9]{2}$"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression together(
        QStringLiteral("^[0-9]+(\\([0-9]+\\)){0,1}[0-9]{3}[0-9]{2}[0-9]{2}$"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    return hyphens.match(number).hasMatch() || together.match(number).hasMatch();
}

bool IsBlankField(const QString& text) { return trimSpaces(text).isEmpty(); }

QString SupportLetterBody(const SupportLetterFields& f) {
    QString message = f.message;
    // CR LF is first collapsed to LF, then every LF is expanded, so existing pairs are not
    // doubled: "a\r\nb\nc" becomes "a\r\nb\r\nc".
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    message.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The subject is not part of the body.
    const QStringList lines = {
        QStringLiteral("Программа: ") + ProductName() + QStringLiteral(" Версии:") +
            QStringLiteral("%1.%2.%3").arg(kAppMajor).arg(kAppMinor).arg(kAppRevision),
        QStringLiteral("ФИО пользователя: ") + f.name,
        QStringLiteral("Логин пользователя: ") + f.login,
        (f.emailReply ? QStringLiteral("Эл. почта для обратной связи: ")
                      : QStringLiteral("Телефон для обратной связи: ")) +
            f.contact,
        QStringLiteral("Текст сообщения: "),
        message,
    };
    return lines.join(QStringLiteral("\r\n"));
}

QStringList SupportLetterAttachments(const QStringList& rowPaths) {
    QStringList files;
    // Empty rows and paths that are not regular files, such as folders or missing files, are
    // dropped without a word.
    for (const QString& path : rowPaths)
        if (!path.isEmpty() && QFileInfo(path).isFile()) files << path;
    // The program's own logs, looked at before they are read: only a file of the data
    // folder that can be read, never a link out of it nor anything to wait on.
    for (const ProgramPlace log : {ProgramPlace::ChangeLogBackup, ProgramPlace::ChangeLog}) {
        // A failed open skips that log. The descriptor is closed at once, and only the path goes
        // on, the backup before the current log.
        const int fd = OpenProgramPlaceFile(log, O_RDONLY);
        if (fd < 0) continue;
        ::close(fd);
        files << ProgramPlacePath(log);
    }
    return files;
}

QString SupportMailbox() { return DeploymentValue(QStringLiteral("SupportMailbox")); }

QString SupportSenderAddress() { return DeploymentValue(QStringLiteral("SupportMailAccount")); }

MailAccount SupportMailAccount() {
    const QString mail = QStringLiteral("mail");
    MailAccount a;
    // The stored "smtpserver" setting wins, and the deployment value is only its default;
    // "sendusername" works the same way.
    a.server = GetSetting(mail, QStringLiteral("smtpserver"),
                          DeploymentValue(QStringLiteral("SupportSmtpServer")));
    a.user = GetSetting(mail, QStringLiteral("sendusername"), SupportSenderAddress());
    // The password has no setting that overrides it.
    a.password = SupportMailPassword();
    return a;
}

// Every enum value has a case. The return after the switch maps any value outside the enum to
// NoConnection.
LetterOutcome OutcomeFor(MailStatus status) {
    switch (status) {
        case MailStatus::Sent:
            return LetterOutcome::Sent;
        case MailStatus::NoConnection:
            return LetterOutcome::NoConnection;
        case MailStatus::MessageRefused:
            return LetterOutcome::Refused;
        case MailStatus::ServerRefused:
            return LetterOutcome::LoginRefused;
        case MailStatus::AttachmentUnreadable:
            return LetterOutcome::FileBusy;
        case MailStatus::BadServer:
            return LetterOutcome::NotConfigured;
    }
    return LetterOutcome::NoConnection;
}

// Only Sent closes the window. Sent and NoConnection show the message box before the status text,
// and the others show the status first.
OutcomeReport ReportFor(LetterOutcome outcome) {
    const QString failed = QStringLiteral("При отправке сообщения произошла ошибка");
    switch (outcome) {
        case LetterOutcome::Sent:
            return {QStringLiteral("Сообщение успешно отправлено. Ждите ответа на указанную вами "
                                   "почту. Срок ответа на обращения составляет от 1 до 3 рабочих "
                                   "дней."),
                    vbInformation, QStringLiteral("Сообщение успешно отправлено"), true, true};
        case LetterOutcome::NoConnection:
            return {QStringLiteral("При отправке сообщения произошла ошибка. Проверьте интернет "
                                   "соединение или повторите попытку позже."),
                    vbExclamation, failed, true, false};
        case LetterOutcome::Refused:
            return {QStringLiteral("Превышен лимит отправок сообщений в техническую поддержку. "
                                   "Попробуйте позже."),
                    vbExclamation, failed, false, false};
        case LetterOutcome::LoginRefused:
            return {QStringLiteral("SMTP сервер ответил отказом"), vbExclamation, failed, false,
                    false};
        case LetterOutcome::FileBusy:
            return {QStringLiteral("Произошел сбой при отправке. Не удается отправить сообщение, "
                                   "так как приложенный файл занят другим процессом."),
                    vbExclamation, failed, false, false};
        case LetterOutcome::NotConfigured:
            // NotConfigured falls through to the report after the switch, which any value outside
            // the enum also reaches.
            break;
    }
    return {QStringLiteral("Почтовый сервер технической поддержки не настроен: его задают "
                           "параметры SupportSmtpServer и SupportMailPassword в файле "
                           "/etc/tessora/tessora.conf."),
            vbExclamation, failed, false, false};
}
