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
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "app/frmMain.h"
#include "db/SharedState.h"
#include "platform/FileLocks.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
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
