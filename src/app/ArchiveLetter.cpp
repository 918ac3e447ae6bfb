/*
 * Sends a database archive to support by composing a mail through xdg-email. Start records the
 * archive path and arms a single-shot timer. Each timeout checks whether the file exists yet and
 * rearms the timer until kMaxWaits extra waits have passed, then reports the file missing. Once
 * the file is there, the subject, the body (with the institution name and the version) and the
 * attachment become command arguments. These go to MailLauncher, which by default starts the
 * program through StartProgram. The status line and message boxes report the result.
 */
#include "app/ArchiveLetter.h"

#include <QFileInfo>
#include <QTimer>

#include "db/Options.h"
#include "db/Schema.h"
#include "db/SharedState.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString institutionName() {
    Options stored;
    // The settings record is read again for every letter, so the name is the one stored when the
    // letter is made.
    ReadSettingsRecord(gDatabase.get(), stored);
    return stored.instName;
}

}  // namespace

QString SupportMailAddress() { return QStringLiteral("support@tessora.ru"); }

QString ArchiveLetterSubject() { return QStringLiteral("Тессора - база данных."); }

QString ArchiveLetterBody(const QString& institutionName) {
    const QStringList lines = {
        QStringLiteral("Здравствуйте!"),
        QString(),
        QStringLiteral("Высылаем Вам базу данных для разрешения возникших затруднений "),
        QStringLiteral("(кратко опишите причины затруднений)"),
        QString(),
        QStringLiteral("Наименование учебного заведения: "),
        institutionName,
        QString(),
        QStringLiteral("Тессора ") + QStringLiteral(" Версия: ") + QString::number(kAppMajor) +
            QLatin1Char('.') + QString::number(kAppMinor) + QLatin1Char('.') +
            QString::number(kAppRevision),
        QString(),
        QStringLiteral("С уважением,"),
        QStringLiteral("(укажите фамилию, имя, отчество полностью, должность)"),
    };
    QString body;
    // Every line ends in CR LF, the last one too; the empty entries give blank lines between the
    // paragraphs.
    for (const QString& line : lines) body += line + kCrLf;
    return body;
}

QStringList ArchiveLetterArguments(const QString& file, const QString& institutionName) {
    // The options come first, and the recipient follows as the last, positional argument.
    return {QStringLiteral("--subject"), ArchiveLetterSubject(),
            QStringLiteral("--body"),    ArchiveLetterBody(institutionName),
            QStringLiteral("--attach"),  file,
            SupportMailAddress()};
}

ArchiveLetter::ArchiveLetter(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("ArchiveLetter"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &ArchiveLetter::Timer1_Timer);
    // The default launcher only passes the call on; since MailLauncher is a member, another
    // function can be put in its place.
    MailLauncher = [](const QString& program, const QStringList& args, StartError* err) {
        return StartProgram(program, args, err);
    };
}

void ArchiveLetter::Start(const QString& archive) {
    // Every letter gets its own full wait.
    ArchiveFile = archive;
    // Starting the timer again while it runs restarts it, so a second Start drops the earlier wait
    // and checks only the new archive.
    WaitCount = 0;
    Timer1->start(kWaitInterval);
}

void ArchiveLetter::Timer1_Timer() {
    Timer1->stop();
    if (!QFileInfo::exists(ArchiveFile)) {
        // The file is checked kMaxWaits plus one times in all; with kMaxWaits 3 that is four
        // checks, one interval apart, before the error.
        if (WaitCount < kMaxWaits) {
            ++WaitCount;
            Timer1->start(kWaitInterval);
            return;
        }
        MsgBox(QStringLiteral("Архивный файл не найден."), vbCritical);
        ShowStatus(QStringLiteral("Архивная копия базы данных не найдена."));
        return;
    }

    StartError err;
    const QStringList args = ArchiveLetterArguments(ArchiveFile, institutionName());
    // An empty MailLauncher counts as a failure, and err then keeps whatever values it started
    // with.
    if (MailLauncher && MailLauncher(QStringLiteral("xdg-email"), args, &err)) {
        ShowStatus(QStringLiteral("Письмо успешно сформировано."));
        return;
    }
    ShowStatus(QStringLiteral("Письмо не было сформировано."));
    // The message ends with the archive's path, so the user can attach the file by hand.
    MsgBox(QStringLiteral("В процессе создания электронного письма произошла ошибка: ") +
               QString::number(err.number) + QLatin1Char(' ') + err.description +
               QStringLiteral(". Возможно у Вас не установлена программа Microsoft Outlook, либо "
                              "Вы ответили Нет на один из вопросов почтовой программы. Создайте "
                              "письмо вручную, в которое вложите файл: ") +
               ArchiveFile,
           vbCritical);
}
