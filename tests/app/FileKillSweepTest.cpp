// The making of a new database and the restore from a removable disk, each killed at
// the system calls it makes on its files (strace stops the process there as kill -9
// would), each kill followed by the program's next start: the start opens a whole
// database without a question (the earlier one or the new one) and clears every
// temporary the kill left; nothing half made stays under a database's name. So too
// "Сохранить как", the copy to a removable disk and the restore over an earlier database
// that a crash left with its journal: the engine opens under that name the earlier
// database whole (its unfinished write played back) or the new one, never a mix. And the
// making of a new database where the file system fails the calls that name a file
// without replacing one (strace makes them fail as a network share does).
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <cstdio>
#include <memory>

#include "app/DatabaseCommands.h"
#include "app/Startup.h"
#include "app/frmDrive.h"
#include "app/frmMain.h"
#include "db/NewDatabase.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/BadFiles.h"
#include "support/ChildTest.h"
#include "support/DbFixture.h"
#include "support/FaultSweep.h"
#include "support/SyscallTrace.h"
#include "support/TestSupport.h"

namespace {

const char* const kFolderVar = "TESSORA_KILL_FOLDER";
const char* const kCommandVar = "TESSORA_KILL_COMMAND";
const char* const kDiskVar = "TESSORA_KILL_DISK";

const QString kEarlier = QStringLiteral("Рабочая");
const QString kRestored = QStringLiteral("С диска");

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void pressOk(QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("OKButton"))->click(); }

void pointAt(const QString& folder) {
    SetProgramFolder(folder);
    SetSettingsFile(JoinPath(folder, QStringLiteral("tessora.ini")));
}

}  // namespace

// The command, as the user gives it in the main window's "Файл" menu, on the working
// database the parent's settings name; the process is stopped by strace somewhere in it.
CHILD_TEST(KillChild, RunsAFileCommand, kCommandVar) {
    const QString folder = qEnvironmentVariable(kFolderVar);
    const QString command = qEnvironmentVariable(kCommandVar);
    const QString disk = qEnvironmentVariable(kDiskVar);
    pointAt(folder);
    SetDriveLister([disk] { return QList<DriveEntry>{{disk, QStringLiteral("USB"), true}}; });
    const bool start = command == QLatin1String("start");
    if (!start) {
        DbError err;
        gDatabase = Database::open(
            GetSetting(QStringLiteral("User"), QStringLiteral("BD"), QString()), true, &err);
        ASSERT_TRUE(gDatabase) << err.description.toStdString();
        gDbReady = true;
    }
    // strace, started by the parent, may watch this process; the command starts once it
    // does.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    say(QStringLiteral("ready"));
    char go[8] = {};
    if (!std::fgets(go, sizeof go, stdin)) return;
    {
        PromptScript script;
        if (start) {
            // The program's start, as the user starts it; its window then closed.
            script.answer(0);  // the splash
            Main();
            if (frmMain* w = TheMainWindow()) w->close();
            ProcessEvents();
        } else if (command == QLatin1String("restore") ||
                   command == QLatin1String("restore earlier")) {
            script.drive(pressOk)
                .answerText(JoinPath(disk, command == QLatin1String("restore")
                                               ? QStringLiteral("work.mdb")
                                               : QStringLiteral("earlier.mdb")))
                .answer(vbYes);
            RestoreDatabaseFromDiskCommand();
        } else if (command == QLatin1String("save as")) {
            script.answerText(JoinPath(folder, QStringLiteral("earlier.mdb"))).answer(vbYes);
            SaveDatabaseAsCommand();
        } else if (command == QLatin1String("copy")) {
            script.drive(pressOk).answer(vbYes);
            CopyDatabaseToDiskCommand();
        } else if (command == QLatin1String("create planted")) {
            // Another program plants a file under the first free name while the new
            // database is made, after its name was chosen.
            SetSampleTextHook([](const QString& table, const QString& builtIn) {
                if (table == QLatin1String("RASP"))
                    WriteTestFile(JoinPath(ProgramFolder(), QStringLiteral("tess0.mdb")),
                                  "planted by another program");
                return builtIn;
            });
            script.answer(vbYes);  // sample records
            CreateDatabaseCommand();
            SetSampleTextHook(nullptr);
        } else {
            script.answer(vbNo);  // no sample records
            CreateDatabaseCommand();
        }
        for (const PromptRecord& r : script.records())
            if (r.kind == PromptKind::MessageBox && r.icon != vbQuestion)
                say(QStringLiteral("message ") + r.text);
    }
    gDatabase.reset();
    gDbReady = false;
    SetDriveLister(nullptr);
    pointAt(TestFolder());
}

namespace {

class FileKillSweep : public testing::Test {
protected:
    void SetUp() override {
        const QString problem = StraceProblem();
        if (!problem.isEmpty()) GTEST_SKIP() << problem.toStdString();
        disk_ = TestFile(QStringLiteral("usb"));
        QDir().mkpath(disk_);
        work_ = QFileInfo(OpenEmptyDatabase(QStringLiteral("work.mdb"))).absoluteFilePath();
        Exec(QStringLiteral("UPDATE RASP SET NAIM = ?"), {kEarlier});
        CloseTestDatabase();
        const QString onDisk = JoinPath(disk_, QStringLiteral("work.mdb"));
        ASSERT_TRUE(QFile::copy(work_, onDisk));
        {
            DbError err;
            std::unique_ptr<Database> db = Database::open(onDisk, true, &err);
            ASSERT_TRUE(db);
            ASSERT_TRUE(db->execute(QStringLiteral("UPDATE RASP SET NAIM = ?"), {kRestored}));
        }
        earlier_ = contentOf(work_);
    }

    static QByteArray contentOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The program folder as the command finds it: the working database and nothing else
    // (but what the test plants).
    void fresh() {
        for (const QString& name : QDir(TestFolder()).entryList(QDir::Files | QDir::Hidden))
            if (name != QLatin1String("strace.log")) QFile::remove(TestFile(name));
        WriteTestFile(work_, earlier_);
        QFile::setPermissions(work_, QFile::ReadOwner | QFile::WriteOwner);
        SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), work_);
        if (planted_) planted_();
    }

    Traced run(const QString& command, const QStringList& names, const QString& inject) {
        QProcessEnvironment env = TracedEnvironment();
        env.insert(QString::fromLatin1(kFolderVar), TestFolder());
        env.insert(QString::fromLatin1(kCommandVar), command);
        env.insert(QString::fromLatin1(kDiskVar), disk_);
        return RunChildTraced(
            QStringLiteral("KillChild.RunsAFileCommand"), env,
            [names](qint64 pid) {
                QStringList watched;
                for (const QString& name : names) {
                    const QString path = TestFile(name);
                    for (const QString& file : QStringList{path} + TemporariesOf(path, pid))
                        watched << file << file + QStringLiteral("-journal");
                }
                return watched;
            },
            inject);
    }

    // The files of the program folder but the test's own and the main window's icon.
    static QStringList filesLeft() {
        QStringList files = QDir(TestFolder()).entryList(QDir::Files);
        for (const char* name : {"tessora.ini", "strace.log", "1.gif"})
            files.removeAll(QString::fromLatin1(name));
        return files;
    }

    // The program's next start: it opens a whole database without a word but the splash
    // and clears what the kill left. Returns the name in the settings record of the
    // database it opened, and its file's name.
    QString nextStart(QString* file) {
        QString name;
        {
            PromptScript script;
            script.answer(0);  // the splash
            EXPECT_EQ(Main(), StartupResult::MainWindowShown)
                << script.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(script.texts().size(), 1)
                << script.texts().join(QLatin1Char('|')).toStdString();
        }
        if (gDatabase) {
            EXPECT_TRUE(IntegrityOk(*gDatabase));
            name = gDatabase->scalar(QStringLiteral("SELECT NAIM FROM RASP")).toString();
            *file = QFileInfo(gDatabase->path()).fileName();
        }
        if (frmMain* w = TheMainWindow()) w->close();
        ProcessEvents();
        CloseTestDatabase();
        gDbReady = false;
        return name;
    }

    // Runs the command once to learn its calls, then killed at each call of the plan;
    // `check` judges what the next start found.
    void sweep(const QString& command, const QStringList& names,
               const std::function<void(const QString& name, const QString& file,
                                        const QStringList& left)>& check) {
        fresh();
        const Traced full = run(command, names, QString());
        ASSERT_TRUE(full.finished) << full.out.toStdString();
        QStringList told;
        for (const QByteArray& line : full.out.split('\n'))
            if (line.startsWith("message ")) told << QString::fromUtf8(line.mid(8));
        EXPECT_EQ(told, toldAtEnd_) << full.out.toStdString();
        const QMap<QString, int> counts = CallCounts(full.log);
        ASSERT_FALSE(counts.isEmpty()) << full.log.join('\n').toStdString();
        for (const auto& [call, n] : KillPlan(counts)) {
            SCOPED_TRACE((call + QStringLiteral(" #%1").arg(n)).toStdString());
            fresh();
            const Traced t = run(command, names, KillAt(call, n));
            ASSERT_TRUE(t.finished);
            const Stopped stopped = StoppedCall(t);
            const QStringList killedLeft = filesLeft();
            QString file;
            const QString name = nextStart(&file);
            const QStringList left = filesLeft();
            EXPECT_EQ(TemporariesIn(TestFolder()), QStringList());
            for (const QString& f : left) {
                if (!foundBeside_.contains(f)) {
                    EXPECT_FALSE(f.endsWith(QLatin1String("-journal"))) << f.toStdString();
                }
            }
            check(name, file, left);
            std::fprintf(
                stderr, "%s, kill at %s #%d: %s\n  left: %s; the next start opened %s (%s)\n",
                command.toUtf8().constData(), call.toUtf8().constData(), n,
                stopped.call.isEmpty() ? "(not reached)" : stopped.call.toUtf8().constData(),
                killedLeft.join(", ").toUtf8().constData(), file.toUtf8().constData(),
                name.toUtf8().constData());
        }
    }

    QString disk_;
    QString work_;
    QByteArray earlier_;
    std::function<void()> planted_;  // what else the command finds, planted before each run
    QStringList toldAtEnd_;          // what the command tells when it ends
    QStringList foundBeside_;        // what a kill may leave as the command found it
};

}  // namespace

// Over the working file: the next start opens the earlier file or the restored one,
// whole, and nothing is kept beside it.
TEST_F(FileKillSweep, RestoreFromADisk) {
    sweep(QStringLiteral("restore"), {QStringLiteral("work.mdb")},
          [](const QString& name, const QString& file, const QStringList& left) {
              EXPECT_EQ(file, QStringLiteral("work.mdb"));
              EXPECT_TRUE(name == kEarlier || name == kRestored) << name.toStdString();
              EXPECT_EQ(left, QStringList{QStringLiteral("work.mdb")});
          });
}

// A new database beside the working one: the next start opens the working database or
// the new one; a new file under a database's name is always a whole database.
TEST_F(FileKillSweep, ANewDatabase) {
    sweep(QStringLiteral("create"), {QStringLiteral("tess0.mdb")},
          [](const QString& name, const QString& file, const QStringList& left) {
              EXPECT_TRUE((file == QLatin1String("work.mdb") && name == kEarlier) ||
                          (file == QLatin1String("tess0.mdb") && name.isEmpty()))
                  << file.toStdString() << " " << name.toStdString();
              QStringList expected{QStringLiteral("work.mdb")};
              if (left.contains(QStringLiteral("tess0.mdb"))) {
                  expected.prepend(QStringLiteral("tess0.mdb"));
                  DbError err;
                  std::unique_ptr<Database> db =
                      Database::open(TestFile(QStringLiteral("tess0.mdb")), false, &err);
                  ASSERT_TRUE(db) << err.description.toStdString();
                  EXPECT_TRUE(IntegrityOk(*db));
                  EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM MONTH")).toInt(), 12);
              }
              EXPECT_EQ(left, expected);
          });
}

// "Сохранить как", the copy to a disk and the restore, each over an earlier database a
// crash left in the middle of a write (its journal beside it), killed at every call on
// the files of that name: the engine then opens under it the earlier database whole, as
// its unfinished write played back leaves it, or the new one whole; never the new one
// with the earlier one's journal played into it.
TEST_F(FileKillSweep, OverAnEarlierDatabaseACrashLeftWithItsJournal) {
    const QString kLeft = QStringLiteral("Прежняя");
    // The earlier database: 2000 students of its own, an update of them half written.
    const QString made = TestFile(QStringLiteral("made/earlier.mdb"));
    QDir().mkpath(QFileInfo(made).path());
    ASSERT_TRUE(QFile::copy(work_, made));
    {
        DbError err;
        std::unique_ptr<Database> db = Database::open(made, false, &err);
        ASSERT_TRUE(db) << err.description.toStdString();
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE RASP SET NAIM = ?"), {kLeft}));
        ASSERT_TRUE(db->execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO SPSTUD (FAM, IM, IDG) SELECT 'Прежний ' || i, 'Студент', 1 FROM n")));
    }
    LeaveInterruptedWrite(made, QStringLiteral("UPDATE SPSTUD SET FAM = FAM || ' и еще'"));
    const QByteArray file = contentOf(made);
    const QByteArray journal = contentOf(made + QStringLiteral("-journal"));
    // The copy on the disk that the restore takes.
    ASSERT_TRUE(QFile::copy(JoinPath(disk_, QStringLiteral("work.mdb")),
                            JoinPath(disk_, QStringLiteral("earlier.mdb"))));

    const struct {
        const char* command;
        QString target;   // relative to the program folder
        QString written;  // the new database's name in its settings record
    } cases[] = {
        {"save as", QStringLiteral("earlier.mdb"), kEarlier},
        {"copy", QStringLiteral("usb/work.mdb"), kEarlier},
        {"restore earlier", QStringLiteral("earlier.mdb"), kRestored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const QString target = TestFile(c.target);
        planted_ = [&] {
            WriteTestFile(target, file);
            WriteTestFile(target + QStringLiteral("-journal"), journal);
        };
        toldAtEnd_ = QLatin1String(c.command) == QLatin1String("copy")
                         ? QStringList{QStringLiteral("База данных скопирована в файл ") + target +
                                       QLatin1Char('.')}
                         : QStringList();
        foundBeside_ = {QFileInfo(target).fileName() + QStringLiteral("-journal")};
        sweep(QString::fromLatin1(c.command), {c.target},
              [&](const QString& name, const QString&, const QStringList&) {
                  EXPECT_TRUE(name == kEarlier || name == c.written) << name.toStdString();
                  DbError err;
                  std::unique_ptr<Database> db = Database::open(target, false, &err);
                  ASSERT_TRUE(db) << err.description.toStdString();
                  EXPECT_TRUE(IntegrityOk(*db));
                  const QString there =
                      db->scalar(QStringLiteral("SELECT NAIM FROM RASP")).toString();
                  const qint64 students =
                      db->scalar(QStringLiteral("SELECT count(*) FROM SPSTUD")).toLongLong();
                  const qint64 updated =
                      db->scalar(
                            QStringLiteral("SELECT count(*) FROM SPSTUD WHERE FAM LIKE '% и еще'"))
                          .toLongLong();
                  if (there == kLeft) {
                      EXPECT_EQ(students, 2000);
                      EXPECT_EQ(updated, 0);
                  } else {
                      EXPECT_EQ(there, c.written);
                      EXPECT_EQ(students, 0);
                  }
              });
        planted_ = nullptr;
        toldAtEnd_.clear();
        foundBeside_.clear();
    }
}

// Where the file system has neither a rename that replaces nothing nor hard links
// (network and FUSE shares: both calls made to fail here), "Создать..." still gives the
// new database its name: looked up under the start lock, a file that took the first free
// name meanwhile is neither replaced nor opened and the next free one is taken; where the
// folder then refuses the name, the message names the real cause.
TEST_F(FileKillSweep, ANewDatabaseIsNamedWhereTheFileSystemRenamesOnlyOverANameAndHasNoLinks) {
    const QString noSafeNaming = QStringLiteral("renameat2:error=EINVAL link,linkat:error=EPERM");
    const struct {
        const char* name;
        const char* command;
        QString inject;
        const char* made;  // the new working database; nullptr: none
        QString message;   // what the user was told, empty: nothing
    } cases[] = {
        {"named", "create", noSafeNaming, "tess0.mdb", {}},
        {"named at the first start", "start", noSafeNaming, "tess0.mdb", {}},
        {"a file planted under the chosen name", "create planted", noSafeNaming, "tess1.mdb", {}},
        {"the folder refuses the name", "create",
         noSafeNaming + QStringLiteral(" rename,renameat:error=EROFS"), nullptr,
         QStringLiteral("Произошла ошибка при создании файла базы данных. Ошибка: 3024 Папка ") +
             TestFolder() + QStringLiteral(" находится на диске, доступном только для чтения.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The first start: no settings file yet.
        if (QLatin1String(c.command) == QLatin1String("start")) QFile::remove(SettingsFilePath());
        const Traced t = run(QString::fromLatin1(c.command),
                             {QStringLiteral("tess0.mdb"), QStringLiteral("tess1.mdb")}, c.inject);
        ASSERT_TRUE(t.finished) << t.out.toStdString();
        // The calls were made, and failed as a share fails them.
        const QString log = t.log.join(QLatin1Char('\n'));
        EXPECT_TRUE(log.contains(QStringLiteral("EINVAL (Invalid argument) (INJECTED)")))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("EPERM (Operation not permitted) (INJECTED)")))
            << log.toStdString();
        QStringList messages;
        for (const QByteArray& line : t.out.split('\n'))
            if (line.startsWith("message ")) messages << QString::fromUtf8(line.mid(8));
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        const QString working =
            QFileInfo(GetSetting(QStringLiteral("User"), QStringLiteral("BD"))).fileName();
        QStringList expected{QStringLiteral("work.mdb")};
        if (c.made) {
            EXPECT_EQ(working, QString::fromLatin1(c.made));
            expected.prepend(QString::fromLatin1(c.made));
            DbError err;
            std::unique_ptr<Database> db =
                Database::open(TestFile(QString::fromLatin1(c.made)), false, &err);
            ASSERT_TRUE(db) << err.description.toStdString();
            EXPECT_TRUE(IntegrityOk(*db));
            EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM MONTH")).toInt(), 12);
        } else {
            EXPECT_EQ(working, QStringLiteral("work.mdb"));
            EXPECT_EQ(contentOf(work_), earlier_);
        }
        if (QLatin1String(c.command) == QLatin1String("create planted")) {
            expected.prepend(QStringLiteral("tess0.mdb"));
            EXPECT_EQ(contentOf(TestFile(QStringLiteral("tess0.mdb"))),
                      QByteArray("planted by another program"));
        }
        expected.sort();
        QStringList left = filesLeft();
        left.sort();
        EXPECT_EQ(left, expected);
        EXPECT_EQ(TemporariesIn(TestFolder()), QStringList());
    }
}
