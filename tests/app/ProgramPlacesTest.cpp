// Every name the program itself keeps or reads in its data folder and beside it (the
// list ProgramPlaces gives), with each kind of thing a crash, another program or the
// user may leave under it: a FIFO, a folder, a socket, a link to each and a link to
// nothing. A start under a time bound shows its window and leaves what it found as it
// was; where it needs that name to go on (the settings file, its folder and its lock, the
// start lock), it names the thing and the name instead, and ends before it reads or
// writes there. It never waits on what stands there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "app/frmDrive.h"
#include "app/frmMain.h"
#include "db/ChangeLog.h"
#include "db/SharedState.h"
#include "platform/Deployment.h"
#include "platform/DesktopOpen.h"
#include "platform/FileLocks.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "services/SupportLetter.h"
#include "support/BadFiles.h"
#include "support/DbFixture.h"
#include "support/FifoWatchdog.h"
#include "support/TestSupport.h"

namespace {

enum class Thing { Fifo, Folder, Socket, LinkToFifo, LinkToFolder, LinkToSocket, LinkToNothing };

const struct {
    Thing thing;
    const char* name;
    const char* said;  // how a message names it
} kThings[] = {
    {Thing::Fifo, "a FIFO", "именованный канал"},
    {Thing::Folder, "a folder", "папка"},
    {Thing::Socket, "a socket", "сокет"},
    {Thing::LinkToFifo, "a link to a FIFO", "ссылка на именованный канал"},
    {Thing::LinkToFolder, "a link to a folder", "ссылка на папку"},
    {Thing::LinkToSocket, "a link to a socket", "ссылка на сокет"},
    {Thing::LinkToNothing, "a link to nothing", "ссылка, которая никуда не ведет"},
};

bool isLink(Thing t) {
    return t == Thing::LinkToFifo || t == Thing::LinkToFolder || t == Thing::LinkToSocket ||
           t == Thing::LinkToNothing;
}

// Puts the thing at path (a link's end in the folder elsewhere): the FIFO there or where
// the link leads in *fifo, where a link leads in *led.
bool makeThing(Thing thing, const QString& path, const QString& elsewhere, QString* fifo,
               QString* led) {
    const auto mkfifo = [](const QString& at) {
        return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
    };
    const auto folder = [](const QString& at) {
        return !WriteTestFile(JoinPath(at, QStringLiteral("внутри.txt")), "kept").isEmpty();
    };
    bool made = true;
    switch (thing) {
        case Thing::Fifo:
            made = mkfifo(path);
            *fifo = path;
            break;
        case Thing::Folder:
            made = folder(path);
            break;
        case Thing::Socket:
            made = MakeSocketAt(path);
            break;
        case Thing::LinkToFifo:
            *led = JoinPath(elsewhere, QStringLiteral("fifo"));
            made = mkfifo(*led);
            *fifo = *led;
            break;
        case Thing::LinkToFolder:
            *led = JoinPath(elsewhere, QStringLiteral("folder"));
            made = folder(*led);
            break;
        case Thing::LinkToSocket:
            *led = JoinPath(elsewhere, QStringLiteral("socket"));
            made = MakeSocketAt(*led);
            break;
        case Thing::LinkToNothing:
            *led = JoinPath(elsewhere, QStringLiteral("nothing"));
            break;
    }
    return made && (!isLink(thing) || QFile::link(*led, path));
}

// The places that are folders of the program's own: a folder, or a link to one, is what
// the program itself puts there.
bool folderPlace(ProgramPlace p) {
    return p == ProgramPlace::Archive || p == ProgramPlace::Documents ||
           p == ProgramPlace::RemoteAccess || p == ProgramPlace::SettingsFolder;
}

// The places without which a start cannot go on, as its message names them.
const char* neededToGoOn(ProgramPlace p) {
    switch (p) {
        case ProgramPlace::StartLock:
            return "служебного файла программы";
        case ProgramPlace::SettingsFolder:
            return "папки настроек программы";
        case ProgramPlace::SettingsLock:
            return "служебного файла настроек программы";
        case ProgramPlace::SettingsFile:
            return "файла настроек программы";
        default:
            return nullptr;
    }
}

// What stands at path, told apart: its kind and identity, a link's text, a folder's
// content.
QString standing(const QString& path) {
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return QStringLiteral("nothing");
    QString what = QStringLiteral("mode %1, number %2").arg(info.st_mode, 0, 8).arg(info.st_ino);
    if (S_ISLNK(info.st_mode)) what += QStringLiteral(", a link to ") + QFile::symLinkTarget(path);
    if (S_ISDIR(info.st_mode))
        what += QStringLiteral(", holding ") + QDir(path)
                                                   .entryList(QDir::AllEntries | QDir::Hidden |
                                                              QDir::System | QDir::NoDotAndDotDot)
                                                   .join(QStringLiteral(", "));
    if (S_ISREG(info.st_mode)) what += QStringLiteral(", %1 bytes").arg(info.st_size);
    return what;
}

constexpr std::chrono::seconds kStartBound(10);

const char* testName(ProgramPlace p) {
    switch (p) {
        case ProgramPlace::StartLock:
            return "StartLock";
        case ProgramPlace::TemporaryList:
            return "TemporaryList";
        case ProgramPlace::TemporaryListLock:
            return "TemporaryListLock";
        case ProgramPlace::Icon:
            return "Icon";
        case ProgramPlace::ChangeLog:
            return "ChangeLog";
        case ProgramPlace::ChangeLogBackup:
            return "ChangeLogBackup";
        case ProgramPlace::Archive:
            return "Archive";
        case ProgramPlace::Documents:
            return "Documents";
        case ProgramPlace::Manual:
            return "Manual";
        case ProgramPlace::RemoteAccess:
            return "RemoteAccess";
        case ProgramPlace::SettingsFolder:
            return "SettingsFolder";
        case ProgramPlace::SettingsLock:
            return "SettingsLock";
        case ProgramPlace::SettingsFile:
            return "SettingsFile";
    }
    return "Place";
}

// A start of its own for each case, and the default places again after them.
template <class Param>
class StartCases : public testing::TestWithParam<Param> {
protected:
    void TearDown() override {
        finish();
        SetProgramFolder(TestFolder());
        SetSettingsFile(JoinPath(TestFolder(), QStringLiteral("tessora.ini")));
    }

    // A data folder of the case's own, a folder beside it where links lead (*elsewhere)
    // and the settings beside them; with working, the working database of an earlier run
    // in the data folder, named in the settings. Its path, or the empty text.
    static QString newCase(int number, bool working, QString* elsewhere) {
        finish();
        const QString root = TestFile(QStringLiteral("case %1").arg(number));
        const QString data = JoinPath(root, QStringLiteral("data"));
        *elsewhere = JoinPath(root, QStringLiteral("elsewhere"));
        QDir().mkpath(data);
        QDir().mkpath(*elsewhere);
        SetProgramFolder(data);
        SetSettingsFile(JoinPath(root, QStringLiteral("config/tessora.conf")));
        if (!working) return QString();
        const QString path =
            OpenSampleDatabase(QStringLiteral("case %1/data/work.mdb").arg(number));
        CloseTestDatabase();
        EXPECT_TRUE(SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), path));
        return path;
    }

    // A start, and whether it waited on the FIFO (when there is one) past the time bound.
    static StartupResult startWatching(const QString& fifo) {
        std::optional<FifoWatchdog> watchdog;
        if (!fifo.isEmpty()) watchdog.emplace(fifo, kStartBound);
        const StartupResult result = Main();
        if (watchdog) {
            watchdog->stop();
            EXPECT_FALSE(watchdog->acted()) << "the start waited on the FIFO";
        }
        return result;
    }

    static void finish() {
        if (frmMain* w = TheMainWindow()) w->close();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmSplash")) w->close();
        ResetSharedState();
        ProcessEvents();
    }
};

using ProgramPlacesAtStart = StartCases<ProgramPlace>;

}  // namespace

TEST_P(ProgramPlacesAtStart, NeverWaitOnWhatStandsThereAndLeaveItOrNameIt) {
    const ProgramPlace place = GetParam();
    int number = 0;
    for (const auto& row : kThings) {
        if (folderPlace(place) &&
            (row.thing == Thing::Folder || row.thing == Thing::LinkToFolder)) {
            continue;
        }
        SCOPED_TRACE(row.name);
        QString elsewhere;
        newCase(++number, true, &elsewhere);
        const QString path = ProgramPlacePath(place);
        if (place == ProgramPlace::SettingsFile || place == ProgramPlace::SettingsFolder)
            QFile::remove(SettingsFilePath());
        if (place == ProgramPlace::SettingsFolder) QDir().rmdir(path);

        QString fifo;
        QString led;  // where a link leads
        ASSERT_TRUE(makeThing(row.thing, path, elsewhere, &fifo, &led));
        const QString before = standing(path);
        const QString ledBefore = led.isEmpty() ? QString() : standing(led);

        const char* needed = neededToGoOn(place);
        PromptScript script;
        if (!needed) script.answer(0);  // the splash
        const StartupResult result = startWatching(fifo);
        const QStringList texts = script.texts();
        if (needed) {
            // Named before anything reads or writes there, and the program ends.
            EXPECT_EQ(result, StartupResult::ProgramPlaceTaken);
            EXPECT_EQ(texts,
                      QStringList{QStringLiteral("Программа не может начать работу: на месте ") +
                                  QString::fromUtf8(needed) + QLatin1Char(' ') + path +
                                  QStringLiteral(" находится ") + QString::fromUtf8(row.said) +
                                  QStringLiteral(". Переименуйте или перенесите то, что "
                                                 "находится под этим именем, после чего "
                                                 "запустите программу \"Тессора\" заново.")});
            EXPECT_EQ(TheMainWindow(), nullptr);
        } else {
            EXPECT_EQ(result, StartupResult::MainWindowShown);
            EXPECT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(TheMainWindow() && TheMainWindow()->isVisible());
        }
        EXPECT_EQ(standing(path), before);
        if (!led.isEmpty()) {
            EXPECT_EQ(standing(led), ledBefore);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Places, ProgramPlacesAtStart, testing::ValuesIn(ProgramPlaces()),
                         [](const testing::TestParamInfo<ProgramPlace>& info) {
                             return std::string(testName(info.param));
                         });

namespace {

// Beside the kinds of thing above: a link to a file outside the data folder, and an empty
// file (a lock or a list a kill left between its making and its first write).
enum class More { None, LinkToFile, EmptyFile };

const struct {
    std::optional<Thing> thing;
    More more;
    const char* name;
} kCommandThings[] = {
    {Thing::Fifo, More::None, "a FIFO"},
    {Thing::Folder, More::None, "a folder"},
    {Thing::Socket, More::None, "a socket"},
    {Thing::LinkToFifo, More::None, "a link to a FIFO"},
    {Thing::LinkToFolder, More::None, "a link to a folder"},
    {Thing::LinkToSocket, More::None, "a link to a socket"},
    {Thing::LinkToNothing, More::None, "a link to nothing"},
    {std::nullopt, More::LinkToFile, "a link to a file"},
    {std::nullopt, More::EmptyFile, "an empty file"},
};

// What a folder holds, told apart, with what stands under each name.
QString holding(const QString& folder) {
    QStringList all;
    for (const QString& name : QDir(folder).entryList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        all << name + QStringLiteral(": ") + standing(JoinPath(folder, name));
    return all.join(QStringLiteral("; "));
}

void pressDriveOk(QDialog* d) {
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
}

// A command of the program that opens names of the program's list, given as the user
// gives it (the menu's command with its dialogs answered) or, for the support letter and
// the program update, by the steps of theirs that open them (the letter's attachments
// and its entry in the change log, the update's entry there: the rest talks to servers).
struct Command {
    const char* name;
    std::function<void(frmMain* window, PromptScript& script, int number)> run;
};

std::vector<Command> commands(const QString& disk) {
    return {
        {"F1",
         [](frmMain* w, PromptScript&, int) { w->runCommand(QStringLiteral("mnuHelpManual")); }},
        {"the support letter",
         [](frmMain*, PromptScript&, int) {
             SupportLetterAttachments({});
             WriteLog(QStringLiteral("Отправка письма в ТП"));
         }},
        {"the program update",
         [](frmMain*, PromptScript&, int) { WriteLog(QStringLiteral("Обновление программы")); }},
        {"a settings write",
         [](frmMain*, PromptScript&, int n) {
             SaveSetting(QStringLiteral("Settings"), QStringLiteral("Probe"), QString::number(n));
         }},
        {"Сохранить как",
         [](frmMain* w, PromptScript& script, int n) {
             script.answerText(JoinPath(ProgramFolder(), QStringLiteral("копия %1.mdb").arg(n)));
             w->runCommand(QStringLiteral("mnuFileSaveAs"));
         }},
        {"Скопировать на съемный диск",
         [](frmMain* w, PromptScript& script, int) {
             script.drive(pressDriveOk).answer(vbYes);
             w->runCommand(QStringLiteral("mnuFileSaveTo"));
         }},
        {"Архивировать",
         [](frmMain* w, PromptScript&, int) { w->runCommand(QStringLiteral("mnuToolsArh")); }},
        {"Сжать",
         [](frmMain* w, PromptScript&, int) { w->runCommand(QStringLiteral("mnuToolsAcc")); }},
        {"Восстановить со съемного диска",
         [disk](frmMain* w, PromptScript& script, int) {
             script.drive(pressDriveOk)
                 .answerText(JoinPath(disk, QStringLiteral("work.mdb")))
                 .answer(vbYes);
             w->runCommand(QStringLiteral("mnuFileOpenFrom"));
         }},
        {"Создать",
         [](frmMain* w, PromptScript& script, int) {
             script.answer(vbNo);  // without sample records
             w->runCommand(QStringLiteral("mnuFileCr"));
         }},
        {"Открыть",
         [](frmMain* w, PromptScript& script, int) {
             script.answerText(JoinPath(ProgramFolder(), QStringLiteral("work.mdb")));
             w->runCommand(QStringLiteral("mnuFileOpen"));
         }},
    };
}

using ProgramPlacesInCommandsSweep = StartCases<ProgramPlace>;

}  // namespace

// Every name of the program's list, with each kind of thing put there during a run, by
// every command that opens one: under a time bound, each command ends, leaves the thing
// as it was or names it, and writes nothing outside the data folder (where the links
// lead).
TEST_P(ProgramPlacesInCommandsSweep, NeverWaitOnWhatStandsThereLeaveItOrNameItAndStayInTheFolder) {
    const ProgramPlace place = GetParam();
    // The maker's service does not answer (nothing listens on port 1): F1 opens the
    // installed manual, which the desktop takes.
    SetDeploymentFile(
        WriteTestFile(QStringLiteral("deployment.conf"),
                      "[General]\nUpdateServiceAddress=https://127.0.0.1:1/webservices/update/\n"));
    SetInstalledResourceFolder(QStringLiteral(TESSORA_BUILD_SHARE_DIR));
    SetDesktopOpener([](const QUrl&) { return true; });
    int number = 0;
    for (const auto& row : kCommandThings) {
        if (folderPlace(place) &&
            (row.thing == Thing::Folder || row.thing == Thing::LinkToFolder)) {
            continue;
        }
        SCOPED_TRACE(row.name);
        QString elsewhere;
        const QString work = newCase(++number, true, &elsewhere);
        const QString disk = JoinPath(QFileInfo(elsewhere).absolutePath(), QStringLiteral("usb"));
        QDir().mkpath(disk);
        ASSERT_TRUE(QFile::copy(work, JoinPath(disk, QStringLiteral("work.mdb"))));
        SetDriveLister([disk] { return QList<DriveEntry>{{disk, QStringLiteral("USB"), true}}; });
        {
            PromptScript script;
            script.answer(0);  // the splash
            ASSERT_EQ(Main(), StartupResult::MainWindowShown)
                << script.texts().join(QLatin1Char('|')).toStdString();
        }
        frmMain* window = TheMainWindow();
        ASSERT_TRUE(window);

        // Put there during the run, in place of what the program made there.
        const QString path = ProgramPlacePath(place);
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
        QString fifo;
        QString led;
        if (row.thing) {
            ASSERT_TRUE(makeThing(*row.thing, path, elsewhere, &fifo, &led));
        } else if (row.more == More::LinkToFile) {
            led = WriteTestFile(JoinPath(elsewhere, QStringLiteral("file")), "kept elsewhere\n");
            ASSERT_TRUE(QFile::link(led, path));
        } else {
            ASSERT_FALSE(WriteTestFile(path, QByteArray()).isEmpty());
        }
        const QString before = standing(path);
        const QString elsewhereBefore = holding(elsewhere);

        for (const Command& command : commands(disk)) {
            SCOPED_TRACE(command.name);
            PromptScript script;
            const auto started = std::chrono::steady_clock::now();
            {
                std::optional<FifoWatchdog> watchdog;
                if (!fifo.isEmpty()) watchdog.emplace(fifo, kStartBound);
                command.run(TheMainWindow(), script, number);
                ProcessEvents();
                if (watchdog) {
                    watchdog->stop();
                    EXPECT_FALSE(watchdog->acted()) << "the command waited on the FIFO";
                }
            }
            EXPECT_LT(std::chrono::steady_clock::now() - started, kStartBound);
            const QStringList texts = script.texts();
            const bool named = std::any_of(texts.begin(), texts.end(),
                                           [&path](const QString& t) { return t.contains(path); });
            // An empty file or a link to a file may be used as the program's own (the
            // change log, the settings file): then it holds what the program wrote.
            if (!named && !(row.more == More::EmptyFile)) {
                EXPECT_EQ(standing(path), before) << texts.join(QLatin1Char('|')).toStdString();
            }
            // Nothing written where a link leads, but to the settings the user keeps
            // elsewhere himself, through a link of his own.
            if (!(row.more == More::LinkToFile && place == ProgramPlace::SettingsFile)) {
                EXPECT_EQ(holding(elsewhere), elsewhereBefore);
            }
            if (!TheMainWindow()) break;
        }
        finish();
        SetDriveLister(nullptr);
    }
    SetDesktopOpener(nullptr);
    SetInstalledResourceFolder(QString());
    SetDeploymentFile(QString());
}

INSTANTIATE_TEST_SUITE_P(Places, ProgramPlacesInCommandsSweep, testing::ValuesIn(ProgramPlaces()),
                         [](const testing::TestParamInfo<ProgramPlace>& info) {
                             return std::string(testName(info.param));
                         });

// A file of mode 000 under each name of the program's list that is a file (what a killed
// run of another account leaves), met by what opens that name as an unprivileged user
// (the system lets root open it): the start lock names the lock file, not its folder; the
// settings' lock is named; the change log and the letter's attachments pass it by; the
// list of temporaries is left unread. None waits, and the file stays as it is.
TEST(ProgramPlacesOfMode000, AreNamedOrPassedByAndNeverWaitedOn) {
    const QString data = TestFile(QStringLiteral("shared/data"));
    const QString config = TestFile(QStringLiteral("shared/config"));
    QDir().mkpath(data);
    QDir().mkpath(config);
    SetProgramFolder(data);
    SetSettingsFile(JoinPath(config, QStringLiteral("tessora.conf")));
    if (RunningAsRoot()) {
        ASSERT_EQ(::chmod(QFile::encodeName(TestFolder()).constData(), 0711), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(TestFile(QStringLiteral("shared"))).constData(), 0711),
                  0);
        for (const QString& folder : {data, config})
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobodyId, kNobodyId), 0);
    }
    for (const ProgramPlace place : ProgramPlaces()) {
        if (!IsOwnFilePlace(place)) continue;
        SCOPED_TRACE(testName(place));
        const QString path = ProgramPlacePath(place);
        WriteTestFile(path, QByteArray());
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
        const auto attempt = [&]() -> int {
            const auto started = std::chrono::steady_clock::now();
            switch (place) {
                case ProgramPlace::StartLock: {
                    FolderLock lock(ProgramFolder(), StartLockName());
                    if (lock.acquire(kStartLockWaitMs)) return 1;
                    if (!lock.fileRefused() || !lock.fileRefusedText().contains(path)) return 2;
                    break;
                }
                case ProgramPlace::SettingsLock:
                    if (!SettingsLockProblem().contains(path)) return 3;
                    if (SaveSetting(QStringLiteral("User"), QStringLiteral("X"),
                                    QStringLiteral("1")))
                        return 4;
                    if (!SettingsWriteFailureText().contains(path)) return 5;
                    break;
                case ProgramPlace::ChangeLog:
                case ProgramPlace::ChangeLogBackup:
                    WriteLog(QStringLiteral("Открытие руководства"));
                    if (SupportLetterAttachments({}).contains(path)) return 6;
                    break;
                default: {
                    // The list of temporaries and its lock, the icon: a file noted and
                    // forgotten.
                    const QString noted = JoinPath(ProgramFolder(), QStringLiteral("x.part"));
                    NoteTemporaryFile(noted);
                    ForgetTemporaryFile(noted);
                    RemoveLeftoverTemporaryFiles();
                    break;
                }
            }
            return std::chrono::steady_clock::now() - started < std::chrono::seconds(3) ? 0 : 9;
        };
        EXPECT_EQ(RunningAsRoot() ? RunAsNobody(attempt) : std::optional<int>(attempt()), 0);
        EXPECT_EQ(PermissionBits(path), 0);
        EXPECT_EQ(QFileInfo(path).size(), 0);
        QFile::remove(path);
    }
    ::chmod(QFile::encodeName(TestFolder()).constData(), 0700);
    SetProgramFolder(TestFolder());
    SetSettingsFile(JoinPath(TestFolder(), QStringLiteral("tessora.ini")));
}

// What the database engine keeps beside a database file under names of its own (the
// journal, the write-ahead log and its index), beside the working database the settings
// name and beside the first start's new one, with each of the same kinds of thing under
// it. The engine would take whatever stands there for the file's own: wait on it, play it
// back into the file or remove it. The start never waits on it, never opens the database
// beside it, leaves it as it was, and names the thing and the name.
struct EngineName {
    bool firstStart;  // beside the first start's new database, else the working one
    int index;        // in EngineFilesBeside
};

void PrintTo(const EngineName& name, std::ostream* out) {
    *out << (name.firstStart ? "the first start's database, " : "the working database, ")
         << EngineFilesBeside(QString()).at(name.index).toStdString();
}

class EngineFilesAtStart : public StartCases<EngineName> {};

TEST_P(EngineFilesAtStart, NeverWaitOnWhatStandsThereLeaveItAndNameIt) {
    const EngineName param = GetParam();
    int number = 0;
    for (const auto& row : kThings) {
        SCOPED_TRACE(row.name);
        QString elsewhere;
        QString database = newCase(++number, !param.firstStart, &elsewhere);
        if (param.firstStart) database = JoinPath(ProgramFolder(), QStringLiteral("tess0.mdb"));
        const QString at =
            EngineFilesBeside(QFileInfo(database).absoluteFilePath()).at(param.index);
        QString fifo;
        QString led;
        ASSERT_TRUE(makeThing(row.thing, at, elsewhere, &fifo, &led));
        const QString before = standing(at);
        const QString ledBefore = led.isEmpty() ? QString() : standing(led);
        const QString databaseBefore = standing(database);

        PromptScript script;
        script.answer(0);  // the splash
        script.answer(vbOK);
        if (!param.firstStart) script.answer(vbCancel);  // no other database chosen
        const StartupResult result = startWatching(fifo);
        const QString named = QStringLiteral("на месте журнала базы данных ") + at +
                              QStringLiteral(" находится ") + QString::fromUtf8(row.said);
        const QStringList expected =
            param.firstStart
                ? QStringList{QStringLiteral("Произошла ошибка при создании файла базы данных. "
                                             "Ошибка: 3024 Н") +
                              named.mid(1) + QLatin1Char('.')}
                : QStringList{QStringLiteral("Базу данных ") + database +
                                  QStringLiteral(" открыть нельзя: ") + named +
                                  QStringLiteral(". Переименуйте или перенесите то, что "
                                                 "находится под этим именем."),
                              QStringLiteral("Рабочую базу данных ") + database +
                                  QStringLiteral(" открыть не удалось.\n\n\"Да\" - открыть "
                                                 "другой файл базы данных;\n\"Нет\" - создать "
                                                 "новую базу данных;\n\"Отмена\" - завершить "
                                                 "работу программы.")};
        const QStringList texts = script.texts();
        EXPECT_EQ(texts.mid(1), expected) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(result, StartupResult::DatabaseFailed);
        EXPECT_EQ(TheMainWindow(), nullptr);
        EXPECT_EQ(standing(at), before);
        if (!led.isEmpty()) {
            EXPECT_EQ(standing(led), ledBefore);
        }
        EXPECT_EQ(standing(database), databaseBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineFilesAtStart, testing::ValuesIn([] {
                             std::vector<EngineName> all;
                             for (const bool firstStart : {false, true})
                                 for (int i = 0; i < EngineFilesBeside(QString()).size(); ++i)
                                     all.push_back({firstStart, i});
                             return all;
                         }()),
                         [](const testing::TestParamInfo<EngineName>& info) {
                             // The name's ending, as "journal", "wal", "shm".
                             const QString ending =
                                 EngineFilesBeside(QString()).at(info.param.index).mid(1);
                             return std::string(info.param.firstStart ? "FirstStart_"
                                                                      : "WorkingDatabase_") +
                                    ending.toStdString();
                         });
