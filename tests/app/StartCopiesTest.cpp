// Copies of the program against one another and against a kill: two copies started
// together (exactly one gets the database, the other says it is in use), and file
// commands killed midway (no half-written file under a final name; the next start
// clears what they left), a database reached through a link killed in the middle of a
// large commit (the next start recovers it). The copies are child processes of this
// test program that run the real start-up, the real command or the real commit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <functional>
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
#include "support/ChildTest.h"
#include "support/DbFixture.h"
#include "support/FaultSweep.h"
#include "support/TestSupport.h"
#include "support/WriteWatch.h"

namespace {

const char* const kFolderVar = "TESSORA_COPY_FOLDER";
const char* const kStopAtVar = "TESSORA_COPY_STOP_AT";
const char* const kCommandVar = "TESSORA_COPY_COMMAND";
const char* const kTargetVar = "TESSORA_COPY_TARGET";
const char* const kLinkedDbVar = "TESSORA_LINKED_DB";
constexpr int kStoppedCode = 3;

void pointAt(const QString& folder) {
    SetProgramFolder(folder);
    SetSettingsFile(JoinPath(folder, QStringLiteral("tessora.ini")));
}

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

bool fileThere(const QString& folder, const char* name) {
    return QFileInfo::exists(JoinPath(folder, QString::fromLatin1(name)));
}

struct Copy {
    QByteArray out;
    int exitCode = -1;
    bool finished = false;
};

QProcess* startCopy(const char* filter, const QList<QPair<const char*, QString>>& vars) {
    auto* child = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : vars) env.insert(QString::fromLatin1(name), value);
    child->setProcessEnvironment(env);
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    return child;
}

}  // namespace

// ---- the copies ----

// One start of the program in the folder the parent names: waits for the parent's
// "go", starts, tells what it showed, and holds the database until "release".
CHILD_TEST(CopyChild, Starts, kFolderVar) {
    const QString folder = qEnvironmentVariable(kFolderVar);
    if (folder.isEmpty() || qEnvironmentVariableIsSet(kCommandVar))
        GTEST_SKIP() << "run by a copy test";
    pointAt(folder);
    say(QStringLiteral("ready"));
    QElapsedTimer clock;
    clock.start();
    while (!fileThere(folder, "go") && clock.elapsed() < 60000) QThread::usleep(500);
    StartupResult result;
    {
        PromptScript script;
        script.answer(0);  // the splash
        result = Main();
        for (const PromptRecord& r : script.records())
            if (r.kind == PromptKind::MessageBox) say(QStringLiteral("prompt ") + r.text);
    }
    say(QStringLiteral("result %1").arg(int(result)));
    if (result == StartupResult::MainWindowShown) {
        while (!fileThere(folder, "release") && clock.elapsed() < 120000) {
            ProcessEvents();
            QThread::msleep(5);
        }
        if (frmMain* w = TheMainWindow()) w->close();
        ProcessEvents();
    }
    gDatabase.reset();
    pointAt(TestFolder());
}

namespace {

void stopHere(const char* point) {
    if (std::strcmp(point, qgetenv(kStopAtVar).constData()) == 0) ::_exit(kStoppedCode);
}

}  // namespace

// One file command on the database "work.mdb" of the parent's folder, the process
// ending at the point the parent names as a kill would end it.
CHILD_TEST(CopyChild, RunsAFileCommand, kCommandVar) {
    const QString folder = qEnvironmentVariable(kFolderVar);
    const QString command = qEnvironmentVariable(kCommandVar);
    if (folder.isEmpty() || command.isEmpty()) GTEST_SKIP() << "run by a copy test";
    pointAt(folder);
    DbError err;
    gDatabase = Database::open(JoinPath(folder, QStringLiteral("work.mdb")), true, &err);
    ASSERT_TRUE(gDatabase) << err.description.toStdString();
    SetFileCommandPointHook(stopHere);
    QString error;
    if (command == QStringLiteral("archive")) {
        ArchiveWorkingDatabase(&error);
    } else if (command == QStringLiteral("copy to disk")) {
        // "С&копировать на съемный диск" onto the disk the target lies on.
        const QString disk = QFileInfo(qEnvironmentVariable(kTargetVar)).absolutePath();
        SetDriveLister([disk] { return QList<DriveEntry>{{disk, QStringLiteral("USB"), true}}; });
        PromptScript script;
        script.drive(
            [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("OKButton"))->click(); });
        CopyDatabaseToDiskCommand();
        SetDriveLister(nullptr);
    } else {
        CopyWorkingDatabase(qEnvironmentVariable(kTargetVar), &error);
    }
    SetFileCommandPointHook(nullptr);
    gDatabase.reset();
    pointAt(TestFolder());
    ADD_FAILURE() << "the command ran to its end: " << error.toStdString();
}

// ---- the tests ----

TEST(StartCopies, OfTwoCopiesStartedTogetherExactlyOneGetsTheDatabase) {
    const int rounds = qMax(1, qEnvironmentVariableIntValue("TESSORA_COPY_ROUNDS") ?: 2);
    for (const bool firstStart : {true, false}) {
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE((firstStart ? "first start, round " : "existing file, round ") +
                         std::to_string(round));
            const QString run = QStringLiteral("run%1-%2").arg(int(firstStart)).arg(round);
            const QString folder = TestFile(run);
            QDir().mkpath(folder);
            if (!firstStart) {
                const QString path = OpenSampleDatabase(run + QStringLiteral("/work.mdb"));
                CloseTestDatabase();
                QSettings(JoinPath(folder, QStringLiteral("tessora.ini")), QSettings::IniFormat)
                    .setValue(QStringLiteral("User/BD"), QFileInfo(path).absoluteFilePath());
            }
            QList<QProcess*> copies;
            for (int i = 0; i < 2; ++i)
                copies << startCopy("CopyChild.Starts", {{kFolderVar, folder}});
            QList<QByteArray> out(2);
            QElapsedTimer clock;
            clock.start();
            const auto readAll = [&] {
                for (int i = 0; i < 2; ++i) {
                    copies[i]->waitForReadyRead(20);
                    out[i] += copies[i]->readAllStandardOutput();
                }
            };
            while ((!out[0].contains("ready") || !out[1].contains("ready")) &&
                   clock.elapsed() < 60000)
                readAll();
            WriteTestFile(JoinPath(folder, QStringLiteral("go")), "go");
            // Each copy either holds the database or has ended.
            while ((!out[0].contains("result") || !out[1].contains("result")) &&
                   clock.elapsed() < 120000)
                readAll();
            WriteTestFile(JoinPath(folder, QStringLiteral("release")), "release");
            for (int i = 0; i < 2; ++i) {
                // waitForFinished says false for a copy that has already ended.
                EXPECT_TRUE(copies[i]->state() == QProcess::NotRunning ||
                            copies[i]->waitForFinished(60000));
                out[i] += copies[i]->readAllStandardOutput();
            }
            int winners = 0;
            int toldInUse = 0;
            for (int i = 0; i < 2; ++i) {
                const QString text = QString::fromUtf8(out[i]);
                if (text.contains(
                        QStringLiteral("result %1").arg(int(StartupResult::MainWindowShown)))) {
                    ++winners;
                    EXPECT_FALSE(text.contains(QStringLiteral("prompt "))) << text.toStdString();
                } else {
                    EXPECT_TRUE(text.contains(
                        QStringLiteral("result %1").arg(int(StartupResult::DatabaseFailed))))
                        << text.toStdString();
                    EXPECT_EQ(text.count(QStringLiteral("prompt ")), 1) << text.toStdString();
                    if (text.contains(QStringLiteral(" требуется монопольный доступ.")))
                        ++toldInUse;
                }
            }
            EXPECT_EQ(winners, 1) << out[0].toStdString() << "\n---\n" << out[1].toStdString();
            EXPECT_EQ(toldInUse, 1);
            // One database, and nothing half made beside it.
            EXPECT_EQ(
                QDir(folder).entryList({QStringLiteral("*.mdb*")}, QDir::Files),
                QStringList{firstStart ? QStringLiteral("tess0.mdb") : QStringLiteral("work.mdb")});
            qDeleteAll(copies);
            std::fprintf(stderr, "%s: %lld ms\n", qPrintable(run), qint64(clock.elapsed()));
        }
    }
}

namespace {

// Runs the file command in a copy that ends at the point; true when it ended there.
bool killedAt(const QString& folder, const char* command, const char* point,
              const QString& target = QString()) {
    std::unique_ptr<QProcess> copy(
        startCopy("CopyChild.RunsAFileCommand", {{kFolderVar, folder},
                                                 {kCommandVar, QString::fromLatin1(command)},
                                                 {kStopAtVar, QString::fromLatin1(point)},
                                                 {kTargetVar, target}}));
    if (copy->state() != QProcess::NotRunning && !copy->waitForFinished(60000)) return false;
    EXPECT_EQ(copy->exitCode(), kStoppedCode) << copy->readAllStandardOutput().toStdString();
    return copy->exitStatus() == QProcess::NormalExit && copy->exitCode() == kStoppedCode;
}

}  // namespace

TEST(StartCopies, AFileCommandKilledMidwayLeavesNoFileUnderItsNameAndTheNextStartClearsUp) {
    const QString folder = TestFolder();
    const QString work = OpenSampleDatabase(QStringLiteral("work.mdb"));
    CloseTestDatabase();
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), QFileInfo(work).absoluteFilePath());
    const QByteArray workBefore = FileHash(work);
    const QString archives = ArchiveFolder();
    const QString elsewhere = TestFile(QStringLiteral("Документы пользователя"));
    QDir().mkpath(elsewhere);
    const QString saved = JoinPath(elsewhere, QStringLiteral("saved.mdb"));

    ASSERT_TRUE(killedAt(folder, "archive", "archive half written"));
    ASSERT_TRUE(killedAt(folder, "archive", "copy written"));
    ASSERT_TRUE(killedAt(folder, "save as", "copy written", saved));

    // No archive and no saved file under a final name; only temporaries.
    EXPECT_TRUE(QDir(archives).entryList({QStringLiteral("*.zip")}, QDir::Files).isEmpty());
    EXPECT_FALSE(QDir(archives).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(saved));
    EXPECT_FALSE(TemporariesIn(elsewhere).isEmpty());

    // The next start clears them all, and leaves the working database alone.
    {
        PromptScript script;
        script.answer(0);
        ASSERT_EQ(Main(), StartupResult::MainWindowShown);
        EXPECT_EQ(script.texts().size(), 1) << script.texts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(QDir(archives).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files), QStringList());
    if (frmMain* w = TheMainWindow()) w->close();
    ProcessEvents();
    CloseTestDatabase();
    EXPECT_EQ(FileHash(work), workBefore);

    // A whole archive after all: complete, and under its final name.
    OpenSampleDatabase(QStringLiteral("work2.mdb"));
    QString error;
    const QString zip = ArchiveWorkingDatabase(&error);
    ASSERT_FALSE(zip.isEmpty()) << error.toStdString();
    EXPECT_EQ(QDir(archives).entryList(QDir::Files), QStringList{QFileInfo(zip).fileName()});
    CloseTestDatabase();
}

// A copy to a removable disk killed midway leaves its temporary on the disk; a start
// while the disk is out (its folder gone, or an empty folder in its place, as a mount
// point stays) cannot remove it and keeps its note, and the first start that finds the
// disk again removes it: nothing is left on the disk, nor of the note.
TEST(StartCopies, ACopyToADiskKilledMidwayIsRemovedByTheFirstStartThatFindsTheDisk) {
    const QString folder = TestFolder();
    const QString work = OpenSampleDatabase(QStringLiteral("work.mdb"));
    CloseTestDatabase();
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), QFileInfo(work).absoluteFilePath());
    const auto start = [] {
        PromptScript script;
        script.answer(0);  // the splash
        EXPECT_EQ(Main(), StartupResult::MainWindowShown);
        EXPECT_EQ(script.texts().size(), 1) << script.texts().join(QLatin1Char('|')).toStdString();
        if (frmMain* w = TheMainWindow()) w->close();
        ProcessEvents();
        CloseTestDatabase();
        gDbReady = false;
    };
    const QString note = JoinPath(folder, QStringLiteral(".tessora-temporary"));
    for (const bool emptyFolderInItsPlace : {false, true}) {
        SCOPED_TRACE(emptyFolderInItsPlace ? "an empty folder in the disk's place" : "no folder");
        const QString disk =
            TestFile(emptyFolderInItsPlace ? QStringLiteral("usb-b") : QStringLiteral("usb-a"));
        const QString away = disk + QStringLiteral("-out");
        QDir().mkpath(disk);
        ASSERT_TRUE(killedAt(folder, "copy to disk", "copy written",
                             JoinPath(disk, QStringLiteral("work.mdb"))));
        const QStringList left = TemporariesIn(disk);
        ASSERT_EQ(left.size(), 1);
        EXPECT_GT(QFileInfo(JoinPath(disk, left.first())).size(), 4096);
        EXPECT_TRUE(QFileInfo::exists(note));

        // The disk is out at the next start.
        ASSERT_TRUE(QDir().rename(disk, away));
        if (emptyFolderInItsPlace) QDir().mkpath(disk);
        start();
        EXPECT_TRUE(QFileInfo::exists(note));

        // The disk is back: the start after it removes what the kill left there.
        if (emptyFolderInItsPlace) QDir().rmdir(disk);
        ASSERT_TRUE(QDir().rename(away, disk));
        EXPECT_EQ(TemporariesIn(disk), left);
        start();
        EXPECT_EQ(QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        EXPECT_FALSE(QFileInfo::exists(note));
    }
}

// ---- a database reached through a link, killed in the middle of a large commit ----

namespace {

// The write of the database file the commit is killed after: well inside the commit,
// whose new pages alone are many more.
constexpr int kKillAtDatabaseWrite = 12;

}  // namespace

// Opens the database through the link the parent names, as the program opens its working
// database, and writes one large commit; the process kills itself right after the
// chosen write of the database file, the journal of the commit beside it.
CHILD_TEST(LinkChild, KilledInALargeCommit, kLinkedDbVar) {
    const QString link = qEnvironmentVariable(kLinkedDbVar);
    if (link.isEmpty()) GTEST_SKIP() << "run by StartCopies";
    int databaseWrites = 0;
    ScopedWriteWatch watch([&databaseWrites](int fileFlags) {
        if ((fileFlags & SQLITE_OPEN_MAIN_DB) && ++databaseWrites == kKillAtDatabaseWrite)
            ::kill(::getpid(), SIGKILL);
    });
    DbError err;
    std::unique_ptr<Database> db = Database::open(link, true, &err);
    ASSERT_TRUE(db) << err.description.toStdString();
    say(QStringLiteral("commit"));
    watch.arm(true);
    // Two thousand students with long addresses: hundreds of new pages in one commit.
    Transaction t(db.get());
    ASSERT_TRUE(db->execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO SPSTUD (FAM, IM, ADR, IDG) SELECT 'Пакет ' || i, 'Студент', "
        "printf('%.200c', 'x'), 1 FROM n")));
    ASSERT_TRUE(t.commit());
    ADD_FAILURE() << "the commit ended after " << databaseWrites << " writes of the database";
}

TEST(StartCopies, ADatabaseReachedThroughALinkAndKilledInALargeCommitOpensAtTheNextStart) {
    // The data folder holds a link; the database itself is on another disk.
    const QString disk = TestFile(QStringLiteral("Диск"));
    QDir().mkpath(disk);
    const QString target = JoinPath(disk, QStringLiteral("college.mdb"));
    const QString link = TestFile(QStringLiteral("work.mdb"));
    OpenSampleDatabase(QStringLiteral("college.mdb"));
    const qint64 students =
        gDatabase->scalar(QStringLiteral("SELECT count(*) FROM SPSTUD")).toLongLong();
    const QString sample = gDatabase->path();
    CloseTestDatabase();
    ASSERT_GT(students, 0);
    ASSERT_TRUE(QFile::rename(sample, target));
    ASSERT_TRUE(QFile::link(target, link));
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), link);

    std::unique_ptr<QProcess> child(
        startCopy("LinkChild.KilledInALargeCommit", {{kLinkedDbVar, link}}));
    ASSERT_TRUE(child->state() == QProcess::NotRunning || child->waitForFinished(120000));
    const QByteArray out = child->readAllStandardOutput();
    ASSERT_TRUE(out.contains("commit")) << out.toStdString();
    ASSERT_EQ(child->exitStatus(), QProcess::CrashExit) << out.toStdString();
    // The commit stopped half written: its journal beside the file the link leads to.
    ASSERT_GT(QFileInfo(target + QStringLiteral("-journal")).size(), 0);
    ASSERT_FALSE(QFileInfo::exists(link + QStringLiteral("-journal")));

    // The program's own start recovers it: nothing to tell, the main window on it.
    {
        PromptScript script;
        script.answer(0);  // the splash
        ASSERT_EQ(Main(), StartupResult::MainWindowShown)
            << script.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(script.texts().size(), 1) << script.texts().join(QLatin1Char('|')).toStdString();
    }
    ASSERT_TRUE(gDatabase);
    EXPECT_EQ(gDatabase->path(), link);
    // The commit is all gone, the file whole.
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT count(*) FROM SPSTUD")).toLongLong(),
              students);
    EXPECT_TRUE(IntegrityOk(*gDatabase));
    if (frmMain* w = TheMainWindow()) w->close();
    ProcessEvents();
    CloseTestDatabase();
    // The link is still the link, and nothing of the engine's stands beside it.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    EXPECT_FALSE(QFileInfo::exists(link + QStringLiteral("-journal")));
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("BD"), QString()), link);
}

// ---- two copies restoring one name, or making new databases in one folder, at once ----

namespace {

const char* const kRestoreDiskVar = "TESSORA_COPY_RESTORE_DISK";
const char* const kNewDatabaseVar = "TESSORA_COPY_NEW_DATABASE";
const char* const kSettingsVar = "TESSORA_COPY_SETTINGS";
const char* const kWorkingVar = "TESSORA_COPY_WORKING";
const char* const kGoVar = "TESSORA_COPY_GO";
const char* const kHoldVar = "TESSORA_COPY_HOLD";

// Waits up to a minute for the file `name` in the folder of the copies.
bool waitForFile(const char* name) {
    const QString path = JoinPath(qEnvironmentVariable(kFolderVar), QString::fromLatin1(name));
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(path) && clock.elapsed() < 60000) QThread::usleep(500);
    return QFileInfo::exists(path);
}

// A copy's own program folder and settings, its "ready", and its start on its go file.
bool startWhenTold() {
    SetProgramFolder(qEnvironmentVariable(kFolderVar));
    SetSettingsFile(qEnvironmentVariable(kSettingsVar));
    say(QStringLiteral("ready"));
    return waitForFile(qgetenv(kGoVar).constData());
}

// Where a held copy waits: it says "held" and goes on once the parent makes its file.
void holdHere() {
    if (!qEnvironmentVariableIsSet(kHoldVar)) return;
    say(QStringLiteral("held"));
    waitForFile(qgetenv(kHoldVar).constData());
}

// What the copy was told, then its working database until the parent says "release".
void tellAndHold(const PromptScript& script) {
    for (const PromptRecord& r : script.records())
        if (r.kind == PromptKind::MessageBox && r.icon != vbQuestion)
            say(QStringLiteral("message ") + r.text);
    say(QStringLiteral("working ") +
        (gDatabase ? QFileInfo(gDatabase->path()).fileName() + QLatin1Char(' ') +
                         gDatabase->scalar(QStringLiteral("SELECT NAIM FROM RASP")).toString()
                   : QStringLiteral("none")));
    waitForFile("release");
    gDatabase.reset();
    gDbReady = false;
    pointAt(TestFolder());
}

}  // namespace

// "Восстановить со съемного диска" of the file shared.mdb from the copy's own disk, over
// the shared.mdb in the folder; the copy works in its own database till then.
CHILD_TEST(CopyChild, RestoresFromADisk, kRestoreDiskVar) {
    const QString disk = qEnvironmentVariable(kRestoreDiskVar);
    if (!startWhenTold()) return;
    SetDriveLister([disk] { return QList<DriveEntry>{{disk, QStringLiteral("USB"), true}}; });
    DbError err;
    gDatabase = Database::open(qEnvironmentVariable(kWorkingVar), true, &err);
    ASSERT_TRUE(gDatabase) << err.description.toStdString();
    gDbReady = true;
    SetFileCommandPointHook([](const char* point) {
        if (std::strcmp(point, "restore copy checked") == 0) holdHere();
    });
    PromptScript script;
    script
        .drive([](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("OKButton"))->click(); })
        .answerText(JoinPath(disk, QStringLiteral("shared.mdb")))
        .answer(vbYes);
    RestoreDatabaseFromDiskCommand();
    SetFileCommandPointHook(nullptr);
    SetDriveLister(nullptr);
    tellAndHold(script);
}

// A new database in the folder, with sample records when told (held, when told, while
// the last of them are written).
CHILD_TEST(CopyChild, MakesANewDatabase, kNewDatabaseVar) {
    const bool samples = qEnvironmentVariable(kNewDatabaseVar) == QLatin1String("samples");
    if (!startWhenTold()) return;
    SetSampleTextHook([](const QString& table, const QString& builtIn) {
        if (table == QLatin1String("RASP")) holdHere();
        return builtIn;
    });
    PromptScript script;
    QString path;
    CreateNewDatabase(path, !samples);
    SetSampleTextHook(nullptr);
    tellAndHold(script);
}

namespace {

// A copy of the program started by a test, and what it has said so far.
class RunningCopy {
public:
    RunningCopy(const char* filter, const QList<QPair<const char*, QString>>& vars)
        : process_(startCopy(filter, vars)) {}
    ~RunningCopy() {
        if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(60000))
            process_->kill();
        delete process_;
    }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    // Reads until the copy has said a line starting with `head`; that line without it.
    QString waitFor(const QString& head) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            for (const QString& line : said())
                if (line.startsWith(head)) return line.mid(head.size());
            if (clock.elapsed() > 90000 || process_->state() == QProcess::NotRunning) break;
            process_->waitForReadyRead(20);
            out_ += process_->readAllStandardOutput();
        }
        out_ += process_->readAllStandardOutput();
        ADD_FAILURE() << "no \"" << head.toStdString() << "\" from the copy:\n"
                      << out_.toStdString();
        return QString();
    }
    QStringList said() const { return QString::fromUtf8(out_).split(QLatin1Char('\n')); }
    QStringList messages() const {
        QStringList texts;
        for (const QString& line : said())
            if (line.startsWith(QLatin1String("message "))) texts << line.mid(8);
        return texts;
    }

private:
    QProcess* process_;
    QByteArray out_;
};

void tell(const QString& folder, const char* name) {
    WriteTestFile(JoinPath(folder, QString::fromLatin1(name)), name);
}

// A database of the folder with its settings record named `name`, copied from `from`.
QString namedCopy(const QString& from, const QString& to, const QString& name) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    EXPECT_TRUE(QFile::copy(from, to));
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    DbError err;
    std::unique_ptr<Database> db = Database::open(to, true, &err);
    EXPECT_TRUE(db && db->execute(QStringLiteral("UPDATE RASP SET NAIM = ?"), {name}));
    return to;
}

QString nameIn(const QString& path) {
    DbError err;
    std::unique_ptr<Database> db = Database::open(path, true, &err);
    return db ? db->scalar(QStringLiteral("SELECT NAIM FROM RASP")).toString()
              : QStringLiteral("<no database>");
}

QStringList databaseFilesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.mdb*"), QStringLiteral("*.part")},
                                  QDir::Files | QDir::Hidden);
}

// Copies A and B of the child test `filter` in folder, each with its own settings and
// the variables `more` gives it: A held at its hold point while B runs to its end, or
// both started at once. What each works in at the end, and the copies, holding it till
// the folder's "release".
struct TwoCopies {
    std::unique_ptr<RunningCopy> a;
    std::unique_ptr<RunningCopy> b;
    QString aWorks;
    QString bWorks;
};

TwoCopies runTwoCopies(
    const char* filter, const QString& folder, bool aHeld,
    const std::function<QList<QPair<const char*, QString>>(const QString& own)>& more) {
    TwoCopies two;
    for (const char* who : {"A", "B"}) {
        const QString own = QString::fromLatin1(who);
        QList<QPair<const char*, QString>> vars = {
            {kFolderVar, folder},
            {kSettingsVar, JoinPath(folder, own + QStringLiteral(".ini"))},
            {kGoVar, aHeld ? QStringLiteral("go-") + own : QStringLiteral("go")}};
        if (aHeld && own == QLatin1String("A")) vars.append({kHoldVar, QStringLiteral("on-A")});
        (own == QLatin1String("A") ? two.a : two.b) =
            std::make_unique<RunningCopy>(filter, vars + more(own));
    }
    two.a->waitFor(QStringLiteral("ready"));
    two.b->waitFor(QStringLiteral("ready"));
    if (aHeld) {
        tell(folder, "go-A");
        two.a->waitFor(QStringLiteral("held"));
        tell(folder, "go-B");
        two.bWorks = two.b->waitFor(QStringLiteral("working "));
        tell(folder, "on-A");
        two.aWorks = two.a->waitFor(QStringLiteral("working "));
    } else {
        tell(folder, "go");
        two.aWorks = two.a->waitFor(QStringLiteral("working "));
        two.bWorks = two.b->waitFor(QStringLiteral("working "));
    }
    return two;
}

}  // namespace

// Copy A is held after the check of its copy while copy B restores the same name; then
// both go at once. Whoever puts its file in place first works in it, and the other is
// told so and works on in its own database: no file the other made is touched, and
// nothing of either stays beside them.
TEST(StartCopies, TwoCopiesRestoringOneNameTouchNothingOfEachOther) {
    const QString empty = OpenEmptyDatabase(QStringLiteral("empty.mdb"));
    CloseTestDatabase();
    for (const bool aHeld : {true, false}) {
        SCOPED_TRACE(aHeld ? "A held after its check" : "both at once");
        const QString folder =
            TestFile(aHeld ? QStringLiteral("held") : QStringLiteral("together"));
        const QString shared = namedCopy(empty, JoinPath(folder, QStringLiteral("shared.mdb")),
                                         QStringLiteral("Прежняя"));
        TwoCopies two =
            runTwoCopies("CopyChild.RestoresFromADisk", folder, aHeld, [&](const QString& own) {
                const QString disk =
                    TestFile(QFileInfo(folder).fileName() + QStringLiteral("-disk-") + own);
                namedCopy(empty, JoinPath(disk, QStringLiteral("shared.mdb")),
                          QStringLiteral("Копия ") + own);
                const QString working =
                    namedCopy(empty, JoinPath(folder, own.toLower() + QStringLiteral(".mdb")), own);
                return QList<QPair<const char*, QString>>{{kRestoreDiskVar, disk},
                                                          {kWorkingVar, working}};
            });
        const QString& aWorks = two.aWorks;
        const QString& bWorks = two.bWorks;
        RunningCopy& a = *two.a;
        RunningCopy& b = *two.b;
        const QString inUse = QStringLiteral("Файл ") + shared +
                              QStringLiteral(
                                  " открыт другой копией программы или другой "
                                  "программой. Восстановление отменено: файл ") +
                              shared + QStringLiteral(" не заменен.");
        // Exactly one works in the restored file, its own copy; the other in its own
        // database, told why.
        const bool aGotIt = aWorks == QStringLiteral("shared.mdb Копия A");
        const bool bGotIt = bWorks == QStringLiteral("shared.mdb Копия B");
        EXPECT_NE(aGotIt, bGotIt) << aWorks.toStdString() << " / " << bWorks.toStdString();
        if (aHeld) {
            EXPECT_TRUE(bGotIt);
        }
        RunningCopy& winner = aGotIt ? a : b;
        RunningCopy& loser = aGotIt ? b : a;
        EXPECT_EQ(aGotIt ? bWorks : aWorks,
                  aGotIt ? QStringLiteral("b.mdb B") : QStringLiteral("a.mdb A"));
        EXPECT_EQ(winner.messages(), QStringList());
        EXPECT_EQ(loser.messages(), QStringList{inUse});
        tell(folder, "release");
        two = {};
        EXPECT_EQ(nameIn(shared), aGotIt ? QStringLiteral("Копия A") : QStringLiteral("Копия B"));
        EXPECT_EQ(nameIn(JoinPath(folder, QStringLiteral("a.mdb"))), QStringLiteral("A"));
        EXPECT_EQ(nameIn(JoinPath(folder, QStringLiteral("b.mdb"))), QStringLiteral("B"));
        EXPECT_EQ(databaseFilesIn(folder),
                  (QStringList{QStringLiteral("a.mdb"), QStringLiteral("b.mdb"),
                               QStringLiteral("shared.mdb")}));
        EXPECT_EQ(TemporariesIn(folder), QStringList());
    }
}

// Copy A is held while it writes the last sample records of its new database, and copy
// B makes one meanwhile; then both at once. Each gets a database of its own under the
// next free name, and neither touches the other's.
TEST(StartCopies, TwoCopiesMakingNewDatabasesInOneFolderGetOneEach) {
    for (const bool aHeld : {true, false}) {
        SCOPED_TRACE(aHeld ? "A held in its sample records" : "both at once");
        const QString folder =
            TestFile(aHeld ? QStringLiteral("held") : QStringLiteral("together"));
        QDir().mkpath(folder);
        TwoCopies two =
            runTwoCopies("CopyChild.MakesANewDatabase", folder, aHeld, [aHeld](const QString& own) {
                return QList<QPair<const char*, QString>>{
                    {kNewDatabaseVar, aHeld && own == QLatin1String("A")
                                          ? QStringLiteral("samples")
                                          : QStringLiteral("empty")}};
            });
        if (aHeld) {
            EXPECT_EQ(two.bWorks, QStringLiteral("tess0.mdb "));
            EXPECT_TRUE(two.aWorks.startsWith(QStringLiteral("tess1.mdb ")))
                << two.aWorks.toStdString();
            EXPECT_NE(two.aWorks, QStringLiteral("tess1.mdb "));  // the sample institution
        } else {
            EXPECT_EQ(QStringList({two.aWorks, two.bWorks}).join(QLatin1Char('|')),
                      two.aWorks == QLatin1String("tess0.mdb ")
                          ? QStringLiteral("tess0.mdb |tess1.mdb ")
                          : QStringLiteral("tess1.mdb |tess0.mdb "));
        }
        EXPECT_EQ(two.a->messages(), QStringList());
        EXPECT_EQ(two.b->messages(), QStringList());
        tell(folder, "release");
        two = {};
        EXPECT_EQ(databaseFilesIn(folder),
                  (QStringList{QStringLiteral("tess0.mdb"), QStringLiteral("tess1.mdb")}));
        for (const char* name : {"tess0.mdb", "tess1.mdb"}) {
            DbError err;
            std::unique_ptr<Database> db =
                Database::open(JoinPath(folder, QString::fromLatin1(name)), true, &err);
            ASSERT_TRUE(db) << name;
            EXPECT_TRUE(IntegrityOk(*db)) << name;
        }
        EXPECT_EQ(TemporariesIn(folder), QStringList());
    }
}
