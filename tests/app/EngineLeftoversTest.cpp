// What a crash and a copy made by hand leave beside a database file (its own journal,
// another database's journal, its own write-ahead log, another copy's log beside a file
// that keeps none), met by every way the program opens a database: the start, "Открыть…"
// and the restore's copy on a removable disk. The file's own leftovers are played in as
// the engine plays them; another's never changes the file: the file and what stands
// beside it are kept byte for byte (or the log set aside under the name the message
// gives), and the message names what stands there. Checked by the engine's reading of
// the database afterwards and by the bytes of every file beside it.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <memory>
#include <optional>

#include "app/DatabaseCommands.h"
#include "app/Startup.h"
#include "app/frmDrive.h"
#include "app/frmMain.h"
#include "db/Session.h"
#include "db/SharedState.h"
#include "platform/FileLocks.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/DbFixture.h"
#include "support/EngineLeftovers.h"
#include "support/TestSupport.h"

namespace {

const QString kRestoreNotChanged =
    QStringLiteral(" Восстановление отменено: рабочая база данных не изменена.");

QStringList messagesOf(const PromptScript& script) {
    QStringList texts;
    for (const PromptRecord& r : script.records())
        if (r.kind == PromptKind::MessageBox) texts << r.text;
    return texts;
}

qint64 workingStudents() {
    return gDatabase ? gDatabase->scalar(QStringLiteral("SELECT count(*) FROM SPSTUD")).toLongLong()
                     : -1;
}

QString workingPath() {
    return gDatabase ? QFileInfo(gDatabase->path()).absoluteFilePath() : QString();
}

// Nothing beside the working database that the engine would take into it: no
// write-ahead log, no log index, no journal still to be played back.
void expectNothingToPlayBeside(const QString& path) {
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));
    QFile journal(path + QStringLiteral("-journal"));
    char first = 0;
    EXPECT_FALSE(journal.open(QIODevice::ReadOnly) && journal.getChar(&first) && first != 0)
        << "a journal to play back";
}

// The database at path is the working one, read as the file alone holds it, and the log
// that stood beside it (with its index) is kept under the name the message gave.
void expectWorkingWithLogSetAside(const QString& path, qint64 students,
                                  const QMap<QString, QByteArray>& before) {
    EXPECT_EQ(workingPath(), path);
    EXPECT_EQ(workingStudents(), students);
    expectNothingToPlayBeside(path);
    for (const QString& ending : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        EXPECT_EQ(FileHash(path + ending + QStringLiteral(".old")), before[path + ending]);
}

class LeftoversBesideADatabase : public testing::Test {
protected:
    void TearDown() override {
        finish();
        for (const QString& disk : std::as_const(mounted_))
            ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
        SetDriveLister(nullptr);
        SetProgramFolder(TestFolder());
        SetSettingsFile(JoinPath(TestFolder(), QStringLiteral("tessora.ini")));
    }

    // A data folder of the case's own with the settings beside it, and in it the working
    // database of an earlier run, named in the settings. Its path.
    QString newCase(const char* name) {
        finish();
        const QString root = TestFile(QString::fromLatin1(name));
        data_ = JoinPath(root, QStringLiteral("data"));
        disk_ = JoinPath(root, QStringLiteral("usb"));
        QDir().mkpath(data_);
        QDir().mkpath(disk_);
        SetProgramFolder(data_);
        SetSettingsFile(JoinPath(root, QStringLiteral("config/tessora.conf")));
        const QString path =
            databaseAt(QString::fromLatin1(name) + QStringLiteral("/data/work.mdb"));
        EXPECT_TRUE(SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), path));
        return path;
    }

    // A copy of the sample database at the test folder's relative path, closed.
    static QString databaseAt(const QString& relative) {
        const QString path = OpenSampleDatabase(relative);
        CloseTestDatabase();
        return path;
    }

    // The main window on the working database at path.
    void showMainWindow(const QString& path) {
        ASSERT_TRUE(OpenWorkingDatabase(path));
        gDbReady = true;
        window_ = std::make_unique<frmMain>();
        window_->showPlaced();
    }

    void finish() {
        script_.reset();
        Session::SignOut();
        if (window_) window_->close();
        window_.reset();
        if (frmMain* w = TheMainWindow()) w->close();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmSplash")) w->close();
        ResetSharedState();
        ProcessEvents();
    }

    // The removable disk as a disk of its own that may only be read, holding a copy of
    // each file given (under its own name); false where this process may not mount one.
    bool readOnlyDiskWith(const QStringList& files) {
        const QByteArray at = QFile::encodeName(disk_);
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=16m,mode=0755") != 0) return false;
        mounted_ << disk_;
        for (const QString& file : files)
            if (!QFile::copy(file, JoinPath(disk_, QFileInfo(file).fileName()))) return false;
        return ::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // The restore of the disk's file source, chosen as the user chooses it.
    void restore(const QString& source, bool refused) {
        const QString disk = disk_;
        SetDriveLister([disk] { return QList<DriveEntry>{{disk, QStringLiteral("USB"), true}}; });
        script_.emplace();
        script_
            ->drive(
                [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("OKButton"))->click(); })
            .answerText(source);
        if (refused) script_->answer(vbOK);
        window_->runCommand(QStringLiteral("mnuFileOpenFrom"));
    }

    std::unique_ptr<frmMain> window_;
    std::optional<PromptScript> script_;
    QString data_;
    QString disk_;
    QStringList mounted_;
};

}  // namespace

TEST_F(LeftoversBesideADatabase, TheStartPlaysInOnlyWhatIsTheFilesOwn) {
    for (const LeftoverRow& row : Leftovers()) {
        SCOPED_TRACE(row.name);
        const QString path = newCase(row.name);
        const qint64 students = LeaveBeside(row.leftover, path);
        const QMap<QString, QByteArray> before = FilesAt(path);
        PromptScript script;
        script.answer(0);  // the splash
        if (row.leftover == Leftover::AnotherDatabasesJournal)
            script.answer(vbOK).answer(vbCancel);  // no other database chosen
        if (row.leftover == Leftover::AnotherCopysLog) script.answer(vbOK);
        const StartupResult result = Main();
        const QStringList texts = script.texts().mid(1);
        switch (row.leftover) {
            case Leftover::OwnJournal:
            case Leftover::OwnWriteAheadLog:
                EXPECT_EQ(result, StartupResult::MainWindowShown);
                EXPECT_EQ(texts, QStringList());
                EXPECT_EQ(workingPath(), path);
                EXPECT_EQ(workingStudents(), students);
                break;
            case Leftover::AnotherDatabasesJournal:
                EXPECT_EQ(result, StartupResult::DatabaseFailed);
                EXPECT_EQ(texts,
                          QStringList(
                              {ExpectedJournalNotFitting(path),
                               QStringLiteral("Рабочую базу данных ") + path +
                                   QStringLiteral(" открыть не удалось.\n\n\"Да\" - открыть другой "
                                                  "файл базы данных;\n\"Нет\" - создать новую базу "
                                                  "данных;\n\"Отмена\" - завершить работу "
                                                  "программы.")}));
                EXPECT_EQ(FilesAt(path), before);
                EXPECT_EQ(TemporariesIn(data_), QStringList());
                break;
            case Leftover::AnotherCopysLog:
                EXPECT_EQ(result, StartupResult::MainWindowShown);
                EXPECT_EQ(texts, QStringList{ExpectedLogSetAside(path)});
                expectWorkingWithLogSetAside(path, students, before);
                break;
        }
    }
}

TEST_F(LeftoversBesideADatabase, OpeningAFilePlaysInOnlyWhatIsItsOwn) {
    for (const LeftoverRow& row : Leftovers()) {
        SCOPED_TRACE(row.name);
        const QString work = newCase(row.name);
        const QString path =
            databaseAt(QString::fromLatin1(row.name) + QStringLiteral("/data/other.mdb"));
        const qint64 students = LeaveBeside(row.leftover, path);
        const QMap<QString, QByteArray> before = FilesAt(path);
        showMainWindow(work);
        PromptScript script;
        script.answerText(path);
        if (row.leftover == Leftover::AnotherDatabasesJournal ||
            row.leftover == Leftover::AnotherCopysLog)
            script.answer(vbOK);
        window_->runCommand(QStringLiteral("mnuFileOpen"));
        const QStringList texts = messagesOf(script);
        switch (row.leftover) {
            case Leftover::OwnJournal:
            case Leftover::OwnWriteAheadLog:
                EXPECT_EQ(texts, QStringList());
                EXPECT_EQ(workingPath(), path);
                EXPECT_EQ(workingStudents(), students);
                EXPECT_EQ(window_->statusText(), QStringLiteral("Открыта база данных: ") + path);
                break;
            case Leftover::AnotherDatabasesJournal:
                EXPECT_EQ(texts, QStringList{ExpectedJournalNotFitting(path)});
                EXPECT_EQ(workingPath(), work);
                EXPECT_EQ(FilesAt(path), before);
                EXPECT_EQ(TemporariesIn(data_), QStringList());
                break;
            case Leftover::AnotherCopysLog:
                EXPECT_EQ(texts, QStringList{ExpectedLogSetAside(path)});
                expectWorkingWithLogSetAside(path, students, before);
                break;
        }
    }
}

TEST_F(LeftoversBesideADatabase, TheRestoreTakesTheCopyAsTheEngineReadsItInTheProgramsMode) {
    for (const LeftoverRow& row : Leftovers()) {
        SCOPED_TRACE(row.name);
        const QString work = newCase(row.name);
        const QString source =
            databaseAt(QString::fromLatin1(row.name) + QStringLiteral("/usb/копия.mdb"));
        const QString target = JoinPath(data_, QStringLiteral("копия.mdb"));
        const qint64 students = LeaveBeside(row.leftover, source);
        const QMap<QString, QByteArray> before = FilesAt(source);
        showMainWindow(work);
        restore(source, !LeftoverIsOwn(row.leftover));
        const QStringList texts = messagesOf(*script_);
        // The disk's file and what stands beside it are only read.
        EXPECT_EQ(FilesAt(source), before);
        EXPECT_EQ(TemporariesIn(data_), QStringList());
        switch (row.leftover) {
            case Leftover::OwnJournal:
            case Leftover::OwnWriteAheadLog:
                EXPECT_EQ(texts, QStringList());
                EXPECT_EQ(window_->statusText(),
                          QStringLiteral("База данных восстановлена: ") + target);
                EXPECT_EQ(workingPath(), target);
                EXPECT_EQ(workingStudents(), students);
                EXPECT_FALSE(HeaderSaysWriteAheadLog(target));
                expectNothingToPlayBeside(target);
                break;
            case Leftover::AnotherDatabasesJournal:
            case Leftover::AnotherCopysLog:
                EXPECT_EQ(texts, QStringList{(row.leftover == Leftover::AnotherCopysLog
                                                  ? ExpectedStrayLog(source)
                                                  : ExpectedJournalNotFitting(source)) +
                                             kRestoreNotChanged});
                EXPECT_EQ(window_->statusText(),
                          QStringLiteral("База данных не восстановлена: ") + target);
                EXPECT_EQ(workingPath(), work);
                EXPECT_FALSE(QFileInfo::exists(target));
                break;
        }
    }
}

// A copy on a disk that may only be read, with the journal of its own unfinished write
// beside it: the engine cannot play the journal back there, the restore plays it on its
// own copy of the pair and puts that in place; the disk's files are only read.
TEST_F(LeftoversBesideADatabase, TheRestoreReadsACopyWithItsJournalFromAReadOnlyDisk) {
    const QString work = newCase("ReadOnlyDisk");
    QDir().mkpath(TestFile(QStringLiteral("ReadOnlyDisk/made")));
    const QString made = databaseAt(QStringLiteral("ReadOnlyDisk/made/копия.mdb"));
    const qint64 students = LeaveBeside(Leftover::OwnJournal, made);
    const QList<QByteArray> before = FilesAt(made).values();
    if (!readOnlyDiskWith(FilesAt(made).keys()))
        GTEST_SKIP() << "no disk of its own: it takes root";
    const QString source = JoinPath(disk_, QStringLiteral("копия.mdb"));
    const QString target = JoinPath(data_, QStringLiteral("копия.mdb"));
    showMainWindow(work);
    restore(source, false);
    EXPECT_EQ(messagesOf(*script_), QStringList());
    EXPECT_EQ(window_->statusText(), QStringLiteral("База данных восстановлена: ") + target);
    EXPECT_EQ(workingPath(), target);
    EXPECT_EQ(workingStudents(), students);
    expectNothingToPlayBeside(target);
    EXPECT_EQ(FilesAt(source).values(), before);
}
