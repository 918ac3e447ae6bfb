/*
 * Starts desktop programs through one replaceable starter. StartProgram hands each request to the
 * starter set by SetProgramStarter when there is one, and otherwise to startDetached, which
 * resolves the name, checks that the file can run and launches it detached with a separate
 * argument list. StartCalculator picks the first installed calculator through FindProgram, and
 * OpenDatabaseLocation passes the kept database's folder to the desktop opener. Both turn a
 * failure into a message. g_starter is the only state the file shares.
 */
#include "app/ExternalPrograms.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "db/SharedState.h"
#include "platform/DesktopOpen.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace {

// When empty, StartProgram uses startDetached; SetProgramStarter(nullptr) empties it again.
ProgramStarter g_starter;

// The number this program has always shown for a missing file.
constexpr int kErrFileNotFound = 53;

// An absolute path is used as given and a bare name is looked up on PATH. The failure text names
// the program as it was passed, not a resolved path.
bool startDetached(const QString& program, const QStringList& args, StartError* err) {
    const QString path =
        QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
    // findExecutable returns an empty string when nothing is found, and isExecutable also refuses
    // an absolute path that is missing or lacks execute permission.
    if (path.isEmpty() || !QFileInfo(path).isExecutable()) {
        if (err)
            *err = {kErrFileNotFound,
                    QStringLiteral("Программа ") + program + QStringLiteral(" не найдена")};
        return false;
    }
    QProcess process;
    process.setProgram(path);
    process.setArguments(args);
    if (process.startDetached()) return true;
    // The number is QProcess's error enum value, and the text is its description.
    if (err) *err = {int(process.error()), process.errorString()};
    return false;
}

}  // namespace

void SetProgramStarter(ProgramStarter starter) { g_starter = std::move(starter); }

bool StartProgram(const QString& program, const QStringList& args, StartError* err) {
    StartError local;
    // The starter always gets a non-null err, even when the caller passes none, so a test starter
    // can write into it without checking.
    StartError* e = err ? err : &local;
    if (g_starter) return g_starter(program, args, e);
    return startDetached(program, args, e);
}

// The first name found wins, so the list order is the preference: with kcalc and xcalc both
// installed, kcalc's path is returned.
QString FindProgram(const QStringList& names) {
    for (const QString& name : names) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty()) return path;
    }
    return QString();
}

QStringList CalculatorPrograms() {
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
            QStringLiteral("galculator"), QStringLiteral("mate-calc"), QStringLiteral("xcalc")};
}

QString CalculatorMissingText() {
    return QStringLiteral("Калькулятор не установлен: не найдена ни одна из программ ") +
           CalculatorPrograms().join(QStringLiteral(", ")) +
           QStringLiteral(". Установите одну из них средствами своей системы.");
}

void StartCalculator() {
    const QString program = FindProgram(CalculatorPrograms());
    // Nothing is started when no calculator is found, and only an information box is shown.
    if (program.isEmpty()) {
        MsgBox(CalculatorMissingText(), vbInformation | vbOKOnly, kProgramTitle);
        return;
    }
    StartError err;
    if (!StartProgram(program, {}, &err))
        MsgBox(QStringLiteral("Не удалось запустить программу \"Калькулятор\" (") + program +
                   QStringLiteral("): ") + err.description + QLatin1Char('.'),
               vbExclamation);
}

void OpenDatabaseLocation() {
    const QString kept = GetSetting(QStringLiteral("User"), QStringLiteral("BD"), QString());
    // The setting holds a file path, so its folder is opened: "/home/u/db/base.db" gives
    // "/home/u/db". An empty setting gives the program folder.
    const QString folder = kept.isEmpty() ? ProgramFolder() : QFileInfo(kept).absolutePath();
    // The callback gets the reason for the failure and picks the message ending that matches it.
    OpenWithDesktop(QUrl::fromLocalFile(folder), [folder](DesktopOpenFailure why) {
        MsgBox(QStringLiteral("Не удалось открыть папку базы данных ") + folder +
                   (why == DesktopOpenFailure::NoOpener
                        ? QStringLiteral(": не найдена программа для просмотра папок.")
                        : QStringLiteral(": программа для просмотра папок не смогла ее открыть.")),
               vbExclamation);
    });
}
