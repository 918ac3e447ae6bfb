#include "app/Startup.h"

#include <errno.h>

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
#include "platform/FileWrite.h"
#include "platform/Folders.h"
#include "platform/Help.h"
#include "platform/PasswordHash.h"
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

// Why the start goes on to the choice of a database, when the one it tried will not open.
QString cannotOpen(const QString& path) {
    return QStringLiteral("Рабочую базу данных ") + path + QStringLiteral(" открыть не удалось.");
}
const QString kOpenAnother = QStringLiteral("открыть другой файл базы данных");

// Where the file chooser opens after a file that would not open: its folder, when there.
QString folderOf(const QString& path) {
    const QFileInfo last(path);
    return last.absoluteDir().exists() ? last.absolutePath() : ProgramFolder();
}

// The way on when there is no database to open (why says so): another file, a new
// database or the end of the program. Nothing is created and "BD" is not touched unless
// the user chose so; the file chooser opens in folder.
bool chooseDatabase(QString why, QString openWhat, QString folder) {
    for (;;) {
        const int answer = MsgBox(why + QStringLiteral("\n\n\"Да\" - ") + openWhat +
                                      QStringLiteral(";\n\"Нет\" - создать новую базу данных;\n"
                                                     "\"Отмена\" - завершить работу программы."),
                                  vbYesNoCancel | vbQuestion | vbDefaultButton3);
        if (answer == vbYes) {
            const QString path = GetOpenFileName(QStringLiteral("Открыть базу данных"), folder,
                                                 DatabaseFileFilter());
            if (path.isEmpty()) continue;
            if (OpenWorkingDatabase(path)) {
                KeepWorkingPath(path);
                return true;
            }
            why = cannotOpen(path);
            openWhat = kOpenAnother;
            folder = folderOf(path);
            continue;
        }
        if (answer == vbNo) {
            // Cancelled: the choice is offered again.
            const std::optional<bool> samples = AskSampleRecords();
            if (!samples) continue;
            QString path;
            if (!CreateNewDatabase(path, !*samples)) continue;
            KeepWorkingPath(path);
            return true;
        }
        return false;
    }
}

// The database files of the data folder, by name.
QStringList databasesInDataFolder() {
    return QDir(ProgramFolder())
        .entryList({QStringLiteral("*.mdb")}, QDir::Files | QDir::Hidden, QDir::Name);
}

// Why a start whose settings name no working database asks which to open: the settings
// file was set aside as damaged, or names none; and the databases the data folder holds.
QString noWorkingDatabaseText(bool settingsDamaged, const QStringList& found) {
    QString text = settingsDamaged
                       ? QStringLiteral(
                             "Файл настроек программы был поврежден, поэтому "
                             "неизвестно, какая база данных рабочая.")
                       : QStringLiteral("В настройках программы не указана рабочая база данных.");
    if (!found.isEmpty()) {
        constexpr int kNamesShown = 10;
        QStringList names = found.mid(0, kNamesShown);
        if (found.size() > kNamesShown) names << QStringLiteral("…");
        text += QStringLiteral(" В папке ") + ProgramFolder() +
                QStringLiteral(" есть базы данных: ") + names.join(QStringLiteral(", ")) +
                QLatin1Char('.');
    }
    return text;
}

// Why a start cannot go on: what stands under a name of the program's that it needs.
QString placeTakenText(ProgramPlace place, const QString& thing) {
    const QString what = place == ProgramPlace::SettingsFolder ? QStringLiteral("папки настроек")
                         : place == ProgramPlace::SettingsFile ? QStringLiteral("файла настроек")
                         : place == ProgramPlace::SettingsLock
                             ? QStringLiteral("служебного файла настроек")
                             : QStringLiteral("служебного файла");
    return QStringLiteral("Программа не может начать работу: на месте ") + what +
           QStringLiteral(" программы ") + ProgramPlacePath(place) + QStringLiteral(" находится ") +
           thing +
           QStringLiteral(
               ". Переименуйте или перенесите то, что находится под этим именем, после чего "
               "запустите программу \"") +
           kProgramTitle + QStringLiteral("\" заново.");
}

// Why a start cannot go on: a lock file of the program's that it may not open.
QString lockRefusedText(const QString& reason) {
    return QStringLiteral("Программа не может начать работу: ") + reason +
           QStringLiteral(". Удалите этот файл, после чего запустите программу \"") +
           kProgramTitle + QStringLiteral("\" заново.");
}

// Why the data folder takes no start lock: a read-only disk, or no right to write there.
QString dataFolderRefusedText(int error) {
    const QString folder = ProgramFolder();
    return (error == EROFS ? QStringLiteral("Папка данных программы ") + folder +
                                 QStringLiteral(" находится на диске, доступном только для чтения.")
                           : QStringLiteral("Нет прав на запись в папку данных программы ") +
                                 folder + QLatin1Char('.')) +
           QStringLiteral(" Без записи в эту папку программа не может начать работу.");
}

// The database of the last run, checked before anything touches it. The first start
// (no settings file at all) makes a new one with sample records; so does a start whose
// settings name no database while the data folder holds none. Otherwise a start without
// a stored path (the settings file was set aside as damaged, or a start ended before it
// kept one) lets the user choose. Which file, its creation and its exclusive open are
// decided under the start lock: of two copies started at once, the second reads the path
// the first kept and finds the file held.
bool makeDatabaseReady(SettingsFileState settings, bool damaged) {
    FolderLock lock(ProgramFolder(), StartLockName());
    if (!lock.acquire(kStartLockWaitMs)) {
        // Something else under the lock's name, a data folder this user may not write, or
        // held by another copy.
        if (!lock.blockedBy().isEmpty()) {
            MsgBox(placeTakenText(ProgramPlace::StartLock, lock.blockedBy()), vbCritical);
        } else if (lock.fileRefused()) {
            MsgBox(lockRefusedText(lock.fileRefusedText()), vbCritical);
        } else if (lock.refused()) {
            MsgBox(dataFolderRefusedText(lock.refusal()), vbCritical);
        } else {
            const QString stored = GetSetting(kUser, QStringLiteral("BD"), QString());
            const QString path = stored.isEmpty() ? ProgramFolder() : stored;
            MsgBox(DatabaseFileProblemText(path, DbFileState::InUse),
                   DatabaseFileProblemIcon(DbFileState::InUse));
        }
        return false;
    }
    const QString stored = GetSetting(kUser, QStringLiteral("BD"), QString());
    if (stored.isEmpty()) {
        const QStringList found = databasesInDataFolder();
        if (settings == SettingsFileState::Missing || (!damaged && found.isEmpty())) {
            QString path;
            if (!CreateNewDatabase(path, false)) return false;
            KeepWorkingPath(path);
            return true;
        }
        return chooseDatabase(noWorkingDatabaseText(damaged, found),
                              QStringLiteral("открыть файл базы данных"), ProgramFolder());
    }
    DbFileState state = DbFileState::Sound;
    if (OpenWorkingDatabase(stored, &state)) return true;
    // Another copy of the program works in it: this one says so and ends.
    if (state == DbFileState::InUse) return false;
    return chooseDatabase(cannotOpen(stored), kOpenAnother, folderOf(stored));
}

// Why the start cannot trust the settings file, in the words of its message; the empty
// text where it can. A file cut short may have lost the program password with its end,
// and a password kept as a hash cut short would refuse every password typed.
QString settingsDamage(SettingsFileState settings) {
    switch (settings) {
        case SettingsFileState::Unreadable:
            return QStringLiteral("прочитать его не удалось");
        case SettingsFileState::CutShort:
            return QStringLiteral("он записан не полностью");
        case SettingsFileState::Missing:
            return QString();
        case SettingsFileState::Sound:
            break;
    }
    if (IsDamagedPasswordHash(GetSetting(kUser, QStringLiteral("Passw"), QString())))
        return QStringLiteral("пароль программы записан в нем не полностью");
    return QString();
}

// A damaged settings file holds what the program cannot know now: the working
// database's path and the program password among it. The user is told, and only when he
// agrees to go on without them is the file kept aside under a name of its own (never
// removed) and the start goes on with new settings. False: the program ends and the file
// stays as it is.
bool setDamagedSettingsAside(const QString& damage) {
    const QString file = SettingsFilePath();
    const QString aside = DamagedSettingsFileName();
    const int answer = MsgBox(
        QStringLiteral("Файл настроек программы ") + file + QStringLiteral(" поврежден: ") +
            damage + QStringLiteral(". Программа сохранит его под именем ") + aside +
            QStringLiteral(" и начнет работу с новыми настройками. Если для запуска программы "
                           "был установлен пароль, он хранился в этом файле: программа "
                           "откроется без пароля.\n\nПродолжить работу без пароля программы?"),
        vbYesNo | vbExclamation | vbDefaultButton2);
    if (answer != vbYes) return false;
    if (const int error = SetSettingsFileAside(aside)) {
        MsgBox(QStringLiteral("Не удалось сохранить поврежденный файл настроек ") + file +
                   QStringLiteral(" под именем ") + aside + QStringLiteral(": ") +
                   FileWriteErrorText(error, aside) +
                   QStringLiteral(". Программа завершает работу, файл оставлен как есть."),
               vbCritical);
        return false;
    }
    return true;
}

}  // namespace

QString GetWindowsDir() { return QString(); }

int ExitCodeOf(StartupResult result) {
    switch (result) {
        case StartupResult::MainWindowShown:
        case StartupResult::PasswordNotGiven:
        case StartupResult::SignInNotGiven:
        case StartupResult::DamagedSettingsKept:
            return 0;
        case StartupResult::DatabaseFailed:
        case StartupResult::ProgramPlaceTaken:
            return 1;
    }
    return 1;
}

StartupResult Main() {
    // The names a start cannot go on without, looked at before anything reads or writes
    // there: anything else under one of them is named and left as it is.
    for (const ProgramPlace place : {ProgramPlace::SettingsFolder, ProgramPlace::SettingsFile,
                                     ProgramPlace::SettingsLock, ProgramPlace::StartLock}) {
        if (const QString thing = ProgramPlaceProblem(place); !thing.isEmpty()) {
            MsgBox(placeTakenText(place, thing), vbCritical);
            return StartupResult::ProgramPlaceTaken;
        }
    }
    // The settings' lock, which every write of them takes: one this user may not open is
    // named; one a killed run left is removed, and so is what killed writes left beside
    // the settings file.
    if (const QString refusal = SettingsLockProblem(); !refusal.isEmpty()) {
        MsgBox(lockRefusedText(refusal), vbCritical);
        return StartupResult::ProgramPlaceTaken;
    }
    RemoveLeftoverSettingsTemporaries();
    // Looked at before anything writes the settings: a damaged file goes aside first.
    const SettingsFileState settings = LookAtSettingsFile();
    const QString damage = settingsDamage(settings);
    if (!damage.isEmpty() && !setDamagedSettingsAside(damage))
        return StartupResult::DamagedSettingsKept;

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
    runStep([&] { ready = makeDatabaseReady(settings, !damage.isEmpty()); });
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
