#pragma once
// The letter with the archived database: once the archive file named by Start()
// exists, the user's mail program opens a new letter to technical support with the
// file attached, for the user to complete and send. The program sends nothing itself.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/ExternalPrograms.h"

class QTimer;

// Technical support, the letter's recipient.
QString SupportMailAddress();
// The letter's subject and body (lines end with CR LF, the last one too).
QString ArchiveLetterSubject();
QString ArchiveLetterBody(const QString& institutionName);
// The arguments of xdg-email for a letter with the file attached.
QStringList ArchiveLetterArguments(const QString& file, const QString& institutionName);

class ArchiveLetter : public QObject {
    Q_OBJECT
public:
    static constexpr int kWaitInterval = 500;  // ms between looks for the file
    static constexpr int kMaxWaits = 40;

    explicit ArchiveLetter(QObject* parent = nullptr);

    // Starts the program that opens the letter; tests put a recorder here.
    ProgramStarter MailLauncher;

    // Waits for the archive file `archive` from the start: the wait count back to 0,
    // Timer1 started.
    void Start(const QString& archive);
    // A tick: stops the timer; without the file it waits again, up to 40 times, then
    // gives up with a message; with the file it opens the letter.
    void Timer1_Timer();

    QTimer* Timer1 = nullptr;
    // Ticks that found no file.
    int WaitCount = 0;
    // The archive file waited for.
    QString ArchiveFile;
};
