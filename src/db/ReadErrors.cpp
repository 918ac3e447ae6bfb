/*
 * Sends read failures of the working database, through the database's read-failure hook, to the
 * status line at once and to a message box posted once per turn of the event loop. g_quiet counts
 * the live ReadErrorsReportedHere scopes that silence all of it.
 */
#include "db/ReadErrors.h"

#include <QTimer>

#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"

namespace {

int g_quiet = 0;
bool g_pending = false;
QString g_text;

void tell() {
    g_pending = false;
    // After the window's own status (a list's "Готово"), so the status line keeps it.
    ShowStatus(g_text);
    MsgBox(g_text, vbCritical);
}

void onReadFailure(Database* db, const DbError& error) {
    if (g_quiet > 0 || !db || db != gDatabase.get()) return;
    g_text = ReadErrorText(error.text());
    ShowStatus(g_text);
    // While a box is already posted, only g_text changes, so the box shows the last failure of
    // that turn.
    if (g_pending) return;
    g_pending = true;
    QTimer::singleShot(0, tell);
}

}  // namespace

QString ReadErrorText(const QString& errorText) {
    return QStringLiteral("Ошибка чтения базы данных: ") + errorText +
           QStringLiteral(
               " Показаны не все данные. Проверьте базу данных командой \"Сервис\" - "
               "\"Проверить базу данных полностью\".");
}

void ReportReadErrorsOfWorkingDatabase() { SetReadFailureHook(onReadFailure); }

void StopReportingReadErrors() { SetReadFailureHook(nullptr); }

ReadErrorsReportedHere::ReadErrorsReportedHere() { ++g_quiet; }
ReadErrorsReportedHere::~ReadErrorsReportedHere() { --g_quiet; }
