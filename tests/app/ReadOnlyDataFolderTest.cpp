// A data folder the program may not write: on a read-only disk, or a folder this user
// may not write in. The start, which takes its lock there, names the data folder and
// the cause, never a database file (nor a file in use), whether it is the first start or
// a later one whose settings name a database on a disk it may write; and it leaves
// everything as it was. The refusal is the system's own where a read-only disk can be
// mounted here (it takes root), and made by strace at the lock's opening everywhere.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <string>

#include "app/Startup.h"
#include "app/frmMain.h"
#include "db/SharedState.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/BadFiles.h"
#include "support/ChildTest.h"
#include "support/DbFixture.h"
#include "support/SyscallTrace.h"
#include "support/TestSupport.h"

namespace {

const char* const kDataVar = "TESSORA_START_DATA";
const char* const kSettingsVar = "TESSORA_START_SETTINGS";

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

// The program's start as the user starts it, in a process of its own: what it said and
// how it ended.
CHILD_TEST(StartChild, StartsTheProgram, kDataVar) {
    SetProgramFolder(qEnvironmentVariable(kDataVar));
    SetSettingsFile(qEnvironmentVariable(kSettingsVar));
    say(QStringLiteral("ready"));
    char go[8] = {};
    if (!std::fgets(go, sizeof go, stdin)) return;
    StartupResult result;
    {
        PromptScript script;
        script.answer(0);  // the splash
        result = Main();
        for (const PromptRecord& r : script.records())
            if (r.kind == PromptKind::MessageBox)
                say(QStringLiteral("message %1 %2").arg(r.icon).arg(r.text));
    }
    say(QStringLiteral("result %1").arg(int(result)));
    if (frmMain* w = TheMainWindow()) w->close();
    ProcessEvents();
    gDatabase.reset();
    SetProgramFolder(TestFolder());
    SetSettingsFile(JoinPath(TestFolder(), QStringLiteral("tessora.ini")));
}

namespace {

enum class Cause { InjectedReadOnly, InjectedNoRights, ReadOnlyDisk };

struct CauseRow {
    Cause cause;
    const char* name;
};

enum class Start { First, DatabaseElsewhere, DatabaseInTheDataFolder };

const struct {
    Start start;
    const char* name;
} kStarts[] = {
    {Start::First, "the first start"},
    {Start::DatabaseElsewhere, "a later start, the database on a disk it may write"},
    {Start::DatabaseInTheDataFolder,
     "a later start, the database and the start's lock file in the data folder"},
};

// What stands in a folder, by name, kind and content.
QStringList contentOf(const QString& folder) {
    QStringList found;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot)) {
        found << f.fileName() +
                     (f.isFile()
                          ? QStringLiteral(" ") +
                                QString::fromLatin1(FileHash(f.absoluteFilePath()).toHex().left(12))
                          : QStringLiteral(" /"));
    }
    return found;
}

class ReadOnlyDataFolder : public testing::TestWithParam<CauseRow> {
protected:
    void TearDown() override {
        for (const QString& disk : std::as_const(mounted_))
            ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
    }

    // The program's start in a process of its own, with the data folder and settings
    // given; the lock's opening made to fail with `error` unless it is empty.
    QByteArray startProgram(const QString& data, const QString& settings, const QString& error) {
        QProcessEnvironment env = TracedEnvironment();
        env.insert(QString::fromLatin1(kDataVar), data);
        env.insert(QString::fromLatin1(kSettingsVar), settings);
        const QString filter = QStringLiteral("StartChild.StartsTheProgram");
        const QString lock = JoinPath(data, ProgramPlaceName(ProgramPlace::StartLock));
        if (!error.isEmpty()) {
            const Traced t = RunChildTraced(
                filter, env, [lock](qint64) { return QStringList{lock}; },
                QStringLiteral("openat:error=") + error);
            EXPECT_TRUE(t.finished) << t.out.toStdString();
            EXPECT_TRUE(t.log.join(QLatin1Char('\n')).contains(QStringLiteral("(INJECTED)")))
                << t.log.join(QLatin1Char('\n')).toStdString();
            return t.out;
        }
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=") + filter});
        QByteArray out;
        if (!child.waitForStarted(10000) || !PollUntil(child, [&] {
                out += child.readAllStandardOutput();
                return out.contains("ready\n");
            }))
            return out;
        child.write("go\n");
        EXPECT_TRUE(child.waitForFinished(180000));
        return out + child.readAllStandardOutput();
    }

    QStringList mounted_;
};

}  // namespace

TEST_P(ReadOnlyDataFolder, TheStartNamesTheDataFolderAndWhyItMayNotBeWritten) {
    const Cause cause = GetParam().cause;
    const bool injected = cause != Cause::ReadOnlyDisk;
    if (injected) {
        const QString problem = StraceProblem();
        if (!problem.isEmpty()) GTEST_SKIP() << problem.toStdString();
    } else if (!RunningAsRoot()) {
        GTEST_SKIP() << "a read-only disk of its own takes root";
    }
    const QString sound = OpenSampleDatabase(QStringLiteral("sound.mdb"));
    CloseTestDatabase();
    int number = 0;
    for (const auto& row : kStarts) {
        SCOPED_TRACE(row.name);
        const QString root = TestFile(QStringLiteral("case %1").arg(++number));
        const QString data = JoinPath(root, QStringLiteral("data"));
        const QString writable = JoinPath(root, QStringLiteral("writable"));
        const QString settings = JoinPath(root, QStringLiteral("config/tessora.conf"));
        QDir().mkpath(data);
        QDir().mkpath(writable);
        if (cause == Cause::ReadOnlyDisk) {
            ASSERT_EQ(::mount("tmpfs", QFile::encodeName(data).constData(), "tmpfs", 0,
                              "size=4m,mode=0755"),
                      0);
            mounted_ << data;
        }
        // The database of an earlier run, and what that run left in the data folder.
        QString working;
        if (row.start != Start::First) {
            working = JoinPath(row.start == Start::DatabaseElsewhere ? writable : data,
                               QStringLiteral("work.mdb"));
            ASSERT_TRUE(QFile::copy(sound, working));
            QFile::setPermissions(working, QFile::ReadOwner | QFile::WriteOwner);
            SetSettingsFile(settings);
            ASSERT_TRUE(SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), working));
            SetSettingsFile(JoinPath(TestFolder(), QStringLiteral("tessora.ini")));
            if (row.start == Start::DatabaseInTheDataFolder)
                WriteTestFile(JoinPath(data, ProgramPlaceName(ProgramPlace::StartLock)), "");
        }
        if (cause == Cause::ReadOnlyDisk) {
            ASSERT_EQ(::mount(nullptr, QFile::encodeName(data).constData(), nullptr,
                              MS_REMOUNT | MS_RDONLY, nullptr),
                      0);
        }
        const QStringList before = contentOf(data);
        const QByteArray workingBefore = working.isEmpty() ? QByteArray() : FileHash(working);

        const QByteArray out =
            startProgram(data, settings,
                         cause == Cause::InjectedReadOnly   ? QStringLiteral("EROFS")
                         : cause == Cause::InjectedNoRights ? QStringLiteral("EACCES")
                                                            : QString());
        QStringList said;
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith("message ")) said << QString::fromUtf8(line.mid(8));
        const QString why =
            cause == Cause::InjectedNoRights
                ? QStringLiteral("Нет прав на запись в папку данных программы ") + data +
                      QLatin1Char('.')
                : QStringLiteral("Папка данных программы ") + data +
                      QStringLiteral(" находится на диске, доступном только для чтения.");
        EXPECT_EQ(said, QStringList{QString::number(vbCritical) + QLatin1Char(' ') + why +
                                    QStringLiteral(" Без записи в эту папку программа не может "
                                                   "начать работу.")})
            << out.toStdString();
        EXPECT_TRUE(out.contains(
            QStringLiteral("result %1").arg(int(StartupResult::DatabaseFailed)).toUtf8()))
            << out.toStdString();
        // Nothing made or changed: no database, no lock file, the settings' database kept.
        EXPECT_EQ(contentOf(data), before);
        EXPECT_EQ(contentOf(writable),
                  working.isEmpty() || row.start != Start::DatabaseElsewhere
                      ? QStringList()
                      : QStringList{QStringLiteral("work.mdb ") +
                                    QString::fromLatin1(workingBefore.toHex().left(12))});
        if (!working.isEmpty()) {
            EXPECT_EQ(FileHash(working), workingBefore);
            SetSettingsFile(settings);
            EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("BD")), working);
            SetSettingsFile(JoinPath(TestFolder(), QStringLiteral("tessora.ini")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Causes, ReadOnlyDataFolder,
                         testing::Values(CauseRow{Cause::InjectedReadOnly, "ReadOnlyDiskInjected"},
                                         CauseRow{Cause::InjectedNoRights, "NoRightsInjected"},
                                         CauseRow{Cause::ReadOnlyDisk, "ReadOnlyDisk"}),
                         [](const testing::TestParamInfo<CauseRow>& info) {
                             return std::string(info.param.name);
                         });
