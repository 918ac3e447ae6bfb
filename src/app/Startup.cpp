#include "app/Startup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <exception>
#include <functional>
#include <memory>

#include "app/DatabaseCommands.h"
#include "app/frmLogin.h"
#include "app/frmLoginMulti.h"
#include "app/frmMain.h"
#include "app/frmSplash.h"
#include "db/DatabaseFile.h"
#include "db/NewDatabase.h"
#include "db/ReadErrors.h"
#include "db/Session.h"
#include "db/SharedState.h"
#include "platform/AppInfo.h"
#include "platform/Controls.h"
#include "platform/FileLocks.h"
#include "platform/Folders.h"
#include "platform/Help.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/SitePassword.h"
#include "services/Assistant.h"
#include "services/UserManual.h"

namespace {

const QString kUser = QStringLiteral("User");

void reportUnexpected(const std::exception& e) {
    MsgBox(QStringLiteral("Произошла непредвиденная ошибка. ") + QStringLiteral("0 ") +
               QString::fromLocal8Bit(e.what()),
           vbCritical);
}

// A step after the defaults: an unexpected failure is reported and the next step runs.
void runStep(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        reportUnexpected(e);
    }
}

void setDefaults() {
    gSubgroupCount = 9;
    SaveSetting(kUser, QStringLiteral("AppClose"), QStringLiteral("1"));
    gSchoolMode = 0;
    gHoursPerLesson = 2;
    SetComboAutoComplete(true);
    // Only the installed page: its links run the program's commands.
    gAssistantPage = TrustedAssistantPage();
    SetWordingTables();
    ReportReadErrorsOfWorkingDatabase();
    // "Помощь" and F1 open the manual from the first dialog on, the password box too.
    SetUserManualOpener([] { OpenUserManual(); });
}

// The program password, when one is set. False: not given, the program ends.
bool askPassword() {
    const QString stored = GetSetting(kUser, QStringLiteral("Passw"), QString());
    if (stored.isEmpty()) return true;
    frmLogin login(PasswordMode::Check);
    RunModal(&login);
    return login.LoginOk;
}

// Keeps the path of the working database for the next start; tells the user when the
// settings store would not take it.
void keepWorkingPath(const QString& path) {
    if (!SaveSetting(kUser, QStringLiteral("BD"), QFileInfo(path).absoluteFilePath()))
        MsgBox(SettingsWriteFailureText() +
                   QStringLiteral(" Путь к рабочей базе данных не запомнен: при следующем "
                                  "запуске откройте ее командой \"Файл\" - \"Открыть...\"."),
               vbExclamation);
}

// The way on when the stored database cannot be used: another file, a new database or
// the end of the program. Nothing is created and "BD" is not touched unless the user
// chose so.
bool chooseAnotherDatabase(QString failed) {
    for (;;) {
        const int answer =
            MsgBox(QStringLiteral("Рабочую базу данных ") + failed +
                       QStringLiteral(" открыть не удалось.\n\n\"Да\" - открыть другой файл базы "
                                      "данных;\n\"Нет\" - создать новую базу данных;\n\"Отмена\" - "
                                      "завершить работу программы."),
                   vbYesNoCancel | vbQuestion | vbDefaultButton3);
        if (answer == vbYes) {
            const QFileInfo last(failed);
            const QString folder =
                last.absoluteDir().exists() ? last.absolutePath() : ProgramFolder();
            const QString path = GetOpenFileName(QStringLiteral("Открыть базу данных"), folder,
                                                 DatabaseFileFilter());
            if (path.isEmpty()) continue;
            if (OpenWorkingDatabase(path)) {
                keepWorkingPath(path);
                return true;
            }
            failed = path;
            continue;
        }
        if (answer == vbNo) {
            // Cancelled: the choice is offered again.
            const std::optional<bool> samples = AskSampleRecords();
            if (!samples) continue;
            QString path;
            if (!CreateNewDatabase(path, !*samples)) continue;
            keepWorkingPath(path);
            return true;
        }
        return false;
    }
}

// The database of the last run, checked before anything touches it. The first start
// (no stored path) makes a new one with sample records. Which file, its creation and
// its exclusive open are decided under the start lock: of two copies started at once,
// the second reads the path the first kept and finds the file held.
bool makeDatabaseReady() {
    FolderLock lock(ProgramFolder(), StartLockName());
    if (!lock.acquire(kStartLockWaitMs)) {
        const QString stored = GetSetting(kUser, QStringLiteral("BD"), QString());
        const QString path = stored.isEmpty() ? ProgramFolder() : stored;
        // Held by another copy, or a data folder this user may not write.
        const DbFileState why = lock.refused() ? DbFileState::NoWriteRights : DbFileState::InUse;
        MsgBox(DatabaseFileProblemText(path, why), DatabaseFileProblemIcon(why));
        return false;
    }
    const QString stored = GetSetting(kUser, QStringLiteral("BD"), QString());
    if (stored.isEmpty()) {
        QString path;
        if (!CreateNewDatabase(path, false)) return false;
        keepWorkingPath(path);
        return true;
    }
    DbFileState state = DbFileState::Sound;
    if (OpenWorkingDatabase(stored, &state)) return true;
    // Another copy of the program works in it: this one says so and ends.
    if (state == DbFileState::InUse) return false;
    return chooseAnotherDatabase(stored);
}

}  // namespace

QString GetWindowsDir() { return QString(); }

int ExitCodeOf(StartupResult result) {
    switch (result) {
        case StartupResult::MainWindowShown:
        case StartupResult::PasswordNotGiven:
        case StartupResult::SignInNotGiven:
            return 0;
        case StartupResult::DatabaseFailed:
            return 1;
    }
    return 1;
}

StartupResult Main() {
    try {
        setDefaults();
        QApplication::setWindowIcon(ProgramIcon());
        RunModal(new frmSplash);
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("Ошибка при запуске программы: ") + QString::fromLocal8Bit(e.what()),
               vbCritical);
    }

    bool passwordGiven = true;
    runStep([&] { passwordGiven = askPassword(); });
    // Cancel ends the program at once: no database, no window, no setting written.
    if (!passwordGiven) return StartupResult::PasswordNotGiven;

    runStep([] {
        auto* splash = new frmSplash;
        splash->show();
        splash->repaint();
    });

    bool ready = false;
    runStep([&] { ready = makeDatabaseReady(); });
    if (!ready) {
        gDatabase.reset();
        return StartupResult::DatabaseFailed;
    }
    // What a killed run of a file command left under a temporary name.
    runStep([] { RemoveLeftoverTemporaryFiles(); });

    // Once a user of the database has a password, nobody works without signing in.
    bool signedIn = true;
    runStep([&] {
        Session::SignOut();
        if (Session::AnyUserHasPassword()) signedIn = SignInWithDialog();
    });
    if (!signedIn) {
        gDatabase.reset();
        return StartupResult::SignInNotGiven;
    }
    // Passwords an older run left in the settings file go to the desktop's secret store.
    runStep([] { MoveKeptPasswordsIntoSecretStore(); });

    gDbReady = true;
    frmMain* window = nullptr;
    runStep([&] {
        window = new frmMain;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->showPlaced();
    });
    return window ? StartupResult::MainWindowShown : StartupResult::DatabaseFailed;
}
