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
#include <string>

#include "app/Startup.h"
#include "app/frmMain.h"
#include "db/SharedState.h"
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

class ProgramPlacesAtStart : public testing::TestWithParam<ProgramPlace> {
protected:
    void TearDown() override {
        finish();
        SetProgramFolder(TestFolder());
        SetSettingsFile(JoinPath(TestFolder(), QStringLiteral("tessora.ini")));
    }

    static void finish() {
        if (frmMain* w = TheMainWindow()) w->close();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmSplash")) w->close();
        ResetSharedState();
        ProcessEvents();
    }
};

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
        finish();
        // A data folder of the case's own, the settings beside it, and the working
        // database of an earlier run in the data folder.
        const QString root = TestFile(QStringLiteral("case %1").arg(++number));
        const QString data = JoinPath(root, QStringLiteral("data"));
        const QString elsewhere = JoinPath(root, QStringLiteral("elsewhere"));
        QDir().mkpath(data);
        QDir().mkpath(elsewhere);
        SetProgramFolder(data);
        SetSettingsFile(JoinPath(root, QStringLiteral("config/tessora.conf")));
        const QString working =
            OpenSampleDatabase(QStringLiteral("case %1/data/work.mdb").arg(number));
        CloseTestDatabase();
        ASSERT_TRUE(SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), working));
        const QString path = ProgramPlacePath(place);
        if (place == ProgramPlace::SettingsFile || place == ProgramPlace::SettingsFolder)
            QFile::remove(SettingsFilePath());
        if (place == ProgramPlace::SettingsFolder) QDir().rmdir(path);

        QString fifo;
        QString led;  // where a link leads
        switch (row.thing) {
            case Thing::Fifo:
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                fifo = path;
                break;
            case Thing::Folder:
                QDir().mkpath(path);
                WriteTestFile(JoinPath(path, QStringLiteral("внутри.txt")), "kept");
                break;
            case Thing::Socket:
                ASSERT_TRUE(MakeSocketAt(path));
                break;
            case Thing::LinkToFifo:
                led = JoinPath(elsewhere, QStringLiteral("fifo"));
                ASSERT_EQ(::mkfifo(QFile::encodeName(led).constData(), 0600), 0);
                fifo = led;
                break;
            case Thing::LinkToFolder:
                led = JoinPath(elsewhere, QStringLiteral("folder"));
                WriteTestFile(JoinPath(led, QStringLiteral("внутри.txt")), "kept");
                break;
            case Thing::LinkToSocket:
                led = JoinPath(elsewhere, QStringLiteral("socket"));
                ASSERT_TRUE(MakeSocketAt(led));
                break;
            case Thing::LinkToNothing:
                led = JoinPath(elsewhere, QStringLiteral("nothing"));
                break;
        }
        if (isLink(row.thing)) {
            ASSERT_TRUE(QFile::link(led, path));
        }
        const QString before = standing(path);
        const QString ledBefore = led.isEmpty() ? QString() : standing(led);

        const char* needed = neededToGoOn(place);
        PromptScript script;
        if (!needed) script.answer(0);  // the splash
        std::optional<FifoWatchdog> watchdog;
        if (!fifo.isEmpty()) watchdog.emplace(fifo, kStartBound);
        const StartupResult result = Main();
        if (watchdog) {
            watchdog->stop();
            EXPECT_FALSE(watchdog->acted()) << "the start waited on the FIFO";
        }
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
