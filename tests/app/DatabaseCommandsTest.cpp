/*
 * Drives the main window's database commands end to end: opening, creating, saving under another
 * name, compacting, archiving, copying to and restoring from a removable disk, the full check,
 * signing in when the database changes, and the wait shown by long commands. The fixture builds
 * two sample databases with different working dates, leaves the one called work open as the
 * working database, stores its path under User/BD, and shows a frmMain. Each test loads script_
 * with answers in the order the prompts will come (a file name, a button, or a function that
 * handles a dialog). It then runs a menu command by its object name. Afterwards it checks what
 * script_ recorded about each prompt and what the working database, setting, title and status line
 * now hold.
 */
#include <JlCompress.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>

#include "app/DatabaseCommands.h"
#include "app/frmDrive.h"
#include "app/frmMain.h"
#include "db/Session.h"
#include "db/SharedState.h"
#include "platform/FileWrite.h"
#include "platform/Folders.h"
#include "platform/PasswordHash.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "support/BadFiles.h"
#include "support/DbFixture.h"
#include "support/SlowDisk.h"
#include "support/TestSupport.h"

namespace {

// Comparisons with workingPath() and keptPath() go through this, so a relative test path and the
// absolute path the program stores compare equal.
QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

QString keptPath() {
    return GetSetting(QStringLiteral("User"), QStringLiteral("BD"), QStringLiteral("<none>"));
}

// The table name is pasted into the SQL unchanged, so callers pass only the fixed table names of
// the tests. It counts in whatever gDatabase is at the time of the call, which changes after every
// successful switch.
int count(const QString& table) {
    return gDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// Reads one value from a database file that is not the working one.
QVariant valueIn(const QString& path, const QString& sql) {
    // On failure this returns a text that carries the engine's description instead of stopping the
    // test, so a failed expectation prints why the file did not open. The database is closed when
    // db goes out of scope at return.
    DbError err;
    std::unique_ptr<Database> db = Database::open(path, false, &err);
    if (!db) return QStringLiteral("<cannot open: %1>").arg(err.description);
    return db->scalar(sql);
}

// The button is looked up by object name on each call, so this fits any dialog whose OK button is
// named OKButton, such as the drive chooser.
void pressOk(QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("OKButton"))->click(); }

// Fills the sign-in dialog and presses its OK.
std::function<void(QDialog*)> signIn(const char* name, const char* password) {
    // The lambda keeps the raw pointers, so the strings must outlive the script; every caller
    // passes a string literal.
    return [name, password](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("txtLogin"))->setText(QString::fromUtf8(name));
        d->findChild<QLineEdit*>(QStringLiteral("txtPassword"))
            ->setText(QString::fromUtf8(password));
        d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    };
}

// A copy of the database at from whose user "Оператор" has the password "Секрет".
void copyWithPassword(const QString& from, const QString& to) {
    // The ASSERTs end only this helper, and the calling test continues. The database is opened
    // with true so it can take the UPDATE, and it is closed at return, before the program is asked
    // to open the copy.
    ASSERT_TRUE(QFile::copy(from, to));
    DbError err;
    std::unique_ptr<Database> db = Database::open(to, true, &err);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE USERS SET PSSW = ? WHERE NAIM = ?"),
                            {HashPassword(QStringLiteral("Секрет")), QStringLiteral("Оператор")}));
}

// A child window that refuses to close, as a card with unsaved changes may.
class Stubborn : public QWidget {
protected:
    // The ignored close event makes the window's attempt to close its children fail, which is the
    // case the command must give up on.
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

// Shared by every test below: SetUp leaves work_ open as gDatabase with working date 2024-03-15
// and other_ closed with 2023-10-05, so a successful switch shows in the status panel as a change
// from 15.03.2024 to 05.10.2023.
class DatabaseCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        // This is lower than kDefaultPasswordIterations, which TearDown puts back. Hashes made by
        // HashPassword in the tests use the same count as the program's checks.
        SetPasswordIterations(1000);
        gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
        gAskWorkDate = false;
        // A second database with a working date of its own.
        other_ = OpenSampleDatabase(QStringLiteral("other.mdb"));
        gDatabase->execute(QStringLiteral("UPDATE RASP SET DATR = ?"), {QDate(2023, 10, 5)});
        CloseTestDatabase();
        work_ = absolute(OpenSampleDatabase(QStringLiteral("work.mdb")));
        gDatabase->execute(QStringLiteral("UPDATE RASP SET DATR = ?"), {QDate(2024, 3, 15)});
        // expectWorkingIs checks gDbReady as well, so the fixture starts with it already set as
        // the program would have it.
        gDbReady = true;
        // After this, keptPath() equals work_, which lets a refused or failed command be checked
        // by seeing the setting unchanged.
        SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), work_);
        window_ = std::make_unique<frmMain>();
        window_->showPlaced();
    }
    void TearDown() override {
        // Cleanup runs in this order: the drive lister is removed, the iteration count is restored
        // and the user is signed out before the window closes. Shared state is reset after the
        // window is gone, and pending events are processed last so deferred deletions happen
        // before the next test.
        SetDriveLister(nullptr);
        SetPasswordIterations(kDefaultPasswordIterations);
        Session::SignOut();
        if (window_) window_->close();
        window_.reset();
        ResetSharedState();
        ProcessEvents();
    }

    QString panel2() const {
        // In these tests the sbPanel2 label shows the working date as dd.MM.yyyy, and it changes
        // with every successful switch.
        return window_->findChild<QLabel*>(QStringLiteral("sbPanel2"))->text();
    }
    // Empty when no database is open, so a test that loses the database fails with an empty path
    // instead of crashing here.
    QString workingPath() const { return gDatabase ? absolute(gDatabase->path()) : QString(); }
    // Only visible subwindows count, so a child hidden but still in the list of the MDI area is
    // not counted.
    int openChildren() const {
        int n = 0;
        for (QMdiSubWindow* sub : window_->mdiArea()->subWindowList())
            if (!sub->isHidden()) ++n;
        return n;
    }
    void openChild() {
        // mnuprepod opens one child window. Tests use it to see whether a command closed the
        // children (switch made) or left them (switch refused).
        window_->runCommand(QStringLiteral("mnuprepod"));
        ASSERT_EQ(openChildren(), 1);
    }
    // A folder standing for a removable disk, the only drive offered.
    QString plugDisk() {
        // The folder stands for the disk. The lister returns it as the only entry, flagged true,
        // until TearDown or a later SetDriveLister replaces the lister.
        const QString disk = TestFile(QStringLiteral("usb"));
        QDir().mkpath(disk);
        SetDriveLister([disk] { return QList<DriveEntry>{{disk, QStringLiteral("USB"), true}}; });
        return disk;
    }
    void expectWorkingIs(const QString& path) {
        EXPECT_EQ(workingPath(), absolute(path));
        EXPECT_EQ(keptPath(), absolute(path));
        EXPECT_EQ(window_->windowTitle(),
                  QStringLiteral("Тессора - ") + QFileInfo(path).fileName());
        EXPECT_TRUE(gDbReady);
        EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM RASP")).toInt(), 1);
    }

    // script_ answers prompts in the order they were loaded and records each prompt it sees.
    // clear() empties both, so each step of a test starts its own count.
    PromptScript script_;
    std::unique_ptr<frmMain> window_;
    QString other_;
    QString work_;
};

// ---- switching ----

TEST_F(DatabaseCommandsTest, OpeningSwitchesTheWholeWindow) {
    // A child is opened first so the test can see that a successful switch closes it.
    openChild();
    EXPECT_EQ(panel2(), QStringLiteral("15.03.2024"));
    script_.answerText(other_);
    window_->runCommand(QStringLiteral("mnuFileOpen"));

    // Exactly one prompt, the open-file dialog, is asked here: the switch to a sound file asks no
    // question. The dialog opens in the folder of the current working file.
    ASSERT_EQ(script_.records().size(), 1) << script_.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(script_.records()[0].kind, PromptKind::OpenFile);
    EXPECT_EQ(script_.records()[0].defaultText, QFileInfo(work_).absolutePath());
    expectWorkingIs(other_);
    EXPECT_EQ(panel2(), QStringLiteral("05.10.2023"));
    EXPECT_EQ(gWorkDate, QDate(2023, 10, 5));
    EXPECT_EQ(window_->workMonth(), 10);
    EXPECT_EQ(window_->workYear(), 2023);
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT DATR FROM RASP")).toDate(),
              QDate(2023, 10, 5));
    EXPECT_EQ(openChildren(), 0);
    EXPECT_EQ(window_->statusText(), QStringLiteral("Открыта база данных: ") + other_);
    // The old file is free again: another program may open it exclusively.
    DbError err;
    // Opening with true succeeds only because the program no longer holds work_ after the switch.
    EXPECT_TRUE(Database::open(work_, true, &err)) << err.description.toStdString();
}

TEST_F(DatabaseCommandsTest, FailedOpenKeepsThePreviousDatabase) {
    // The file has the .mdb role but holds plain text, so the check made while opening must fail.
    const QString broken = WriteTestFile(QStringLiteral("broken.mdb"), "not a database at all");
    script_.answerText(broken);
    window_->runCommand(QStringLiteral("mnuFileOpen"));

    // The check reports the file; the previous database is back.
    ASSERT_GE(script_.records().size(), 2);
    // Record 0 is the file dialog and record 1 is the check's report, which names the chosen file.
    EXPECT_TRUE(script_.records()[1].text.contains(broken))
        << script_.records()[1].text.toStdString();
    expectWorkingIs(work_);
    EXPECT_EQ(panel2(), QStringLiteral("15.03.2024"));
    // "Сохранить как" stays enabled, which shows that the window still treats a database as open
    // after the failed attempt.
    EXPECT_TRUE(window_->commandAction(QStringLiteral("mnuFileSaveAs"))->isEnabled());
    EXPECT_GT(count(QStringLiteral("SPSTUD")), 0);
}

TEST_F(DatabaseCommandsTest, AChildThatWillNotCloseKeepsTheDatabase) {
    // Because this child refuses to close, the switch must stop before the working database or the
    // stored setting change.
    window_->showChild(new Stubborn);
    script_.answerText(other_);
    window_->runCommand(QStringLiteral("mnuFileOpen"));
    EXPECT_EQ(workingPath(), work_);
    EXPECT_EQ(keptPath(), work_);
}

TEST_F(DatabaseCommandsTest, CreateAsksForSampleRecordsNoByDefault) {
    openChild();
    // vbNo is the answer for the first creation; a second answer is loaded later for the toolbar
    // button.
    script_.answer(vbNo);
    window_->runCommand(QStringLiteral("mnuFileCr"));
    ASSERT_GE(script_.records().size(), 1);
    const PromptRecord& question = script_.records()[0];
    EXPECT_EQ(question.text, QStringLiteral("Заполнить новую базу данных примерами записей?"));
    // Three answers: "Отмена" (Esc, the close box) creates nothing.
    EXPECT_EQ(question.buttons, vbYesNoCancel);
    EXPECT_EQ(question.icon, vbQuestion);
    EXPECT_EQ(question.defaultButton, vbDefaultButton2);
    // The new file gets the first free number in ProgramFolder: tess0.mdb here, and tess1.mdb for
    // the next creation because tess0.mdb then exists.
    const QString first = absolute(JoinPath(ProgramFolder(), QStringLiteral("tess0.mdb")));
    expectWorkingIs(first);
    EXPECT_EQ(count(QStringLiteral("SPSTUD")), 0);
    EXPECT_EQ(openChildren(), 0);
    // The new database takes today's date as its working date, so the panel shows the current
    // date.
    EXPECT_EQ(panel2(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(window_->statusText(), QStringLiteral("Создана новая база данных: ") + first);

    // The toolbar button does the same; Yes fills the next one.
    script_.answer(vbYes);
    window_->commandAction(QStringLiteral("keyNew"))->trigger();
    expectWorkingIs(JoinPath(ProgramFolder(), QStringLiteral("tess1.mdb")));
    EXPECT_GT(count(QStringLiteral("SPSTUD")), 0);
}

// Esc or the close box on the question answers "Отмена": no file is made, the working
// database and every window stay as they were.
TEST_F(DatabaseCommandsTest, CreateCancelledLeavesEverythingAsItWas) {
    openChild();
    const QString before = window_->statusText();
    // The list of files in the program folder is taken before the command so the test can show
    // that cancelling made no file.
    const QStringList files = QDir(ProgramFolder()).entryList(QDir::Files);
    script_.answer(vbCancel);
    window_->runCommand(QStringLiteral("mnuFileCr"));
    // The question is the only prompt: no file dialog or message follows a cancel.
    ASSERT_EQ(script_.texts(),
              QStringList{QStringLiteral("Заполнить новую базу данных примерами записей?")});
    expectWorkingIs(work_);
    EXPECT_EQ(openChildren(), 1);
    EXPECT_EQ(QDir(ProgramFolder()).entryList(QDir::Files), files);
    EXPECT_EQ(panel2(), QStringLiteral("15.03.2024"));
    EXPECT_EQ(window_->statusText(), before);
}

TEST_F(DatabaseCommandsTest, SaveAsMakesTheCopyTheWorkingDatabase) {
    const int students = count(QStringLiteral("SPSTUD"));
    // A marker row value written before the save shows that the copy carries unsaved work and that
    // the program then works in the copy.
    gDatabase->execute(QStringLiteral("UPDATE RASP SET NAIM = 'Сохраненный'"));
    const QString target = TestFile(QStringLiteral("saved copy.mdb"));
    // Typed without the extension.
    script_.answerText(TestFile(QStringLiteral("saved copy")));
    window_->runCommand(QStringLiteral("mnuFileSaveAs"));
    expectWorkingIs(target);
    EXPECT_EQ(count(QStringLiteral("SPSTUD")), students);
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT NAIM FROM RASP")).toString(),
              QStringLiteral("Сохраненный"));
    EXPECT_TRUE(QFileInfo::exists(work_));
    // No temporary file is left beside the target after the copy is moved into place.
    EXPECT_EQ(TemporariesIn(TestFolder()), QStringList());
    EXPECT_EQ(window_->statusText(), QStringLiteral("База данных сохранена как ") + target);

    // Over the working file itself: refused, and the file dialog comes back with the name
    // typed (here closed); nothing changes.
    script_.clear();
    // Only one answer is loaded, so record 2, the file dialog shown again after the refusal, gets
    // none and is closed, which ends the command.
    script_.answerText(target);
    window_->commandAction(QStringLiteral("Save"))->trigger();
    ASSERT_EQ(script_.records().size(), 3);
    EXPECT_EQ(script_.records()[1].text,
              QStringLiteral("Этот файл - открытая рабочая база данных. Выберите другое имя "
                             "файла."));
    EXPECT_EQ(script_.records()[2].kind, PromptKind::SaveFile);
    EXPECT_EQ(script_.records()[2].defaultText, target);
    expectWorkingIs(target);

    // Over another file: replaced by the copy once the user agrees ("Нет" the default).
    script_.clear();
    // The file name answers the dialog and vbYes answers the replace question. With "Нет" as the
    // default, an empty answer would refuse.
    script_.answerText(other_).answer(vbYes);
    window_->runCommand(QStringLiteral("mnuFileSaveAs"));
    ASSERT_EQ(script_.records().size(), 2);
    EXPECT_EQ(script_.records()[1].text,
              QStringLiteral("Файл ") + other_ + QStringLiteral(" уже существует. Заменить его?"));
    EXPECT_EQ(script_.records()[1].defaultButton, vbDefaultButton2);
    expectWorkingIs(other_);
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT NAIM FROM RASP")).toString(),
              QStringLiteral("Сохраненный"));
}

// A name that is a link: the copy goes into the file the link leads to, which the program
// then works in through the link; the link stays. A save that fails says so in the status
// line too, after the save that went well.
TEST_F(DatabaseCommandsTest, SaveAsThroughALinkWritesTheFileItLeadsTo) {
    // This marker must reach other.mdb through the link, not replace the link itself.
    gDatabase->execute(QStringLiteral("UPDATE RASP SET NAIM = 'Через ссылку'"));
    const QString links = TestFile(QStringLiteral("Ссылки"));
    QDir().mkpath(links);
    const QString link = JoinPath(links, QStringLiteral("ссылка.mdb"));
    // The relative target "../other.mdb" is resolved from the Ссылки folder, so it reaches the
    // other.mdb in the test folder. vbYes is needed because that file already exists.
    ASSERT_EQ(::symlink("../other.mdb", QFile::encodeName(link).constData()), 0);
    script_.answerText(link).answer(vbYes);
    window_->runCommand(QStringLiteral("mnuFileSaveAs"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    expectWorkingIs(link);
    EXPECT_EQ(window_->statusText(), QStringLiteral("База данных сохранена как ") + link);
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT NAIM FROM RASP")).toString(),
              QStringLiteral("Через ссылку"));
    // The working database is closed first so valueIn can open other_ and read what the save wrote
    // into it.
    CloseTestDatabase();
    EXPECT_EQ(valueIn(other_, QStringLiteral("SELECT NAIM FROM RASP")).toString(),
              QStringLiteral("Через ссылку"));
    // Temporaries are looked for in both folders: the one holding the real file and the one
    // holding the link.
    EXPECT_EQ(TemporariesIn(TestFolder()) + TemporariesIn(links), QStringList());
}

TEST_F(DatabaseCommandsTest, AFailedSaveAsIsToldInTheStatusLine) {
    // A first save that succeeds, so the status line holds its text before the failed one replaces
    // it.
    const QString saved = TestFile(QStringLiteral("saved.mdb"));
    script_.answerText(saved);
    window_->runCommand(QStringLiteral("mnuFileSaveAs"));
    EXPECT_EQ(window_->statusText(), QStringLiteral("База данных сохранена как ") + saved);
    // The folder in this path does not exist, so the copy cannot be written.
    const QString nowhere = TestFile(QStringLiteral("нет такой папки/copy.mdb"));
    script_.clear();
    script_.answerText(nowhere);
    window_->runCommand(QStringLiteral("mnuFileSaveAs"));
    ASSERT_EQ(script_.records().size(), 2);
    EXPECT_TRUE(script_.records()[1].text.startsWith(
        QStringLiteral("Не удалось сохранить базу данных в файл ") + nowhere));
    EXPECT_EQ(window_->statusText(), QStringLiteral("База данных не сохранена: ") + nowhere);
    // The failed save changes nothing: the copy saved first stays the working database.
    expectWorkingIs(saved);
}

TEST_F(DatabaseCommandsTest, CompactLeavesNoFreePages) {
    // 2000 random blobs of 1000 bytes each, about 2 MB, are written and the table is then dropped.
    // That leaves freed pages in the file, which freelist_count > 0 confirms before compacting.
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("CREATE TABLE filler (x)")));
    ASSERT_TRUE(gDatabase->execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO filler SELECT randomblob(1000) FROM n")));
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("DROP TABLE filler")));
    EXPECT_GT(gDatabase->scalar(QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
    const int students = count(QStringLiteral("SPSTUD"));

    window_->runCommand(QStringLiteral("mnuToolsAcc"));
    // Compacting asks nothing and reports only through the status line.
    EXPECT_TRUE(script_.records().isEmpty())
        << script_.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("SPSTUD")), students);
    EXPECT_EQ(window_->statusText(), QStringLiteral("База данных сжата."));
    // Still the working database, still held alone.
    DbError err;
    // Opening with true fails here because the program still holds the compacted file as its
    // working database.
    EXPECT_FALSE(Database::open(work_, true, &err));
}

// The journal the engine keeps beside the working file is cut back after every
// transaction: neither compacting nor one large write leaves one as large as the file
// for the rest of the run.
TEST_F(DatabaseCommandsTest, TheJournalBesideTheDatabaseStaysSmallBetweenCommands) {
    // Pages of a larger college: 6 MB kept, 2 MB freed.
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("CREATE TABLE kept (x)")));
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("CREATE TABLE dropped (x)")));
    ASSERT_TRUE(gDatabase->execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
        "INSERT INTO kept SELECT randomblob(1000) FROM n")));
    ASSERT_TRUE(gDatabase->execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO dropped SELECT randomblob(1000) FROM n")));
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("DROP TABLE dropped")));
    // The journal the engine keeps beside the file is its name plus "-journal"; the test reads its
    // size after each case.
    const QString journal = work_ + QStringLiteral("-journal");

    struct Case {
        const char* what;
        std::function<void()> run;
    };
    // The cases run in this order on the same file: compaction, then an UPDATE that rewrites every
    // one of the 6000 kept rows in one transaction.
    const Case cases[] = {
        {"Сжать базу данных", [this] { window_->runCommand(QStringLiteral("mnuToolsAcc")); }},
        {"one large write",
         [] {
             ASSERT_TRUE(
                 gDatabase->execute(QStringLiteral("UPDATE kept SET x = randomblob(1000)")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        EXPECT_TRUE(script_.records().isEmpty())
            << script_.texts().join(QLatin1Char('|')).toStdString();
        // The database stays above 5 times kJournalKeptBytes, so a journal that were not cut back
        // would be far over the limit checked next.
        EXPECT_GT(QFileInfo(work_).size(), 5 * Database::kJournalKeptBytes);
        const QFileInfo left(journal);
        // A missing journal counts as size 0, so both removing it and truncating it pass.
        EXPECT_LE(left.exists() ? left.size() : 0, Database::kJournalKeptBytes);
    }
    // Only compaction writes the status line: the plain UPDATE leaves "База данных сжата." in
    // place.
    EXPECT_EQ(window_->statusText(), QStringLiteral("База данных сжата."));
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM kept")).toInt(), 6000);
}

TEST_F(DatabaseCommandsTest, ArchiveIsAZipOfTheDatabaseInTheArchiveFolder) {
    const int students = count(QStringLiteral("SPSTUD"));
    window_->runCommand(QStringLiteral("mnuToolsArh"));
    EXPECT_TRUE(script_.records().isEmpty())
        << script_.texts().join(QLatin1Char('|')).toStdString();
    // The archive folder is expected to hold exactly one file after one archive: named after the
    // database's base name and ending in .zip.
    const QStringList zips = QDir(ArchiveFolder()).entryList({QStringLiteral("*")}, QDir::Files);
    ASSERT_EQ(zips.size(), 1) << zips.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(zips[0].startsWith(QStringLiteral("work_")));
    EXPECT_TRUE(zips[0].endsWith(QStringLiteral(".zip")));
    const QString zip = JoinPath(ArchiveFolder(), zips[0]);
    EXPECT_EQ(window_->statusText(), QStringLiteral("Архивная копия базы данных создана: ") + zip);

    // The zip holds only work.mdb under its own name. Extracting it and counting SPSTUD shows it
    // is a full copy.
    EXPECT_EQ(JlCompress::getFileList(zip), QStringList{QStringLiteral("work.mdb")});
    const QString out = JlCompress::extractFile(zip, QStringLiteral("work.mdb"),
                                                TestFile(QStringLiteral("unzipped.mdb")));
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(valueIn(out, QStringLiteral("SELECT COUNT(*) FROM SPSTUD")).toInt(), students);

    // A second archive in the same second does not overwrite the first.
    EXPECT_FALSE(window_->АрхивироватьБазу().isEmpty());
    EXPECT_FALSE(window_->АрхивироватьБазу().isEmpty());
    EXPECT_EQ(QDir(ArchiveFolder()).entryList(QDir::Files).size(), 3);
}

// ---- removable disks ----

TEST_F(DatabaseCommandsTest, CopyToDiskAndRestoreOverTheWorkingFile) {
    const QString disk = plugDisk();
    // pressOk accepts the drive chooser with the only disk. Record 1 is then the information
    // message naming the copied file.
    script_.drive(pressOk);
    window_->runCommand(QStringLiteral("mnuFileSaveTo"));
    const QString onDisk = JoinPath(disk, QStringLiteral("work.mdb"));
    ASSERT_TRUE(QFileInfo::exists(onDisk));
    ASSERT_EQ(script_.records().size(), 2);
    EXPECT_EQ(script_.records()[1].text,
              QStringLiteral("База данных скопирована в файл ") + onDisk + QLatin1Char('.'));
    EXPECT_EQ(script_.records()[1].icon, vbInformation);
    EXPECT_EQ(valueIn(onDisk, QStringLiteral("SELECT DATR FROM RASP")).toDate(),
              QDate(2024, 3, 15));
    expectWorkingIs(work_);

    // Copied again: the chooser opens on the disk used last, and the disk's file is
    // replaced only when the user agrees; "Нет" brings the chooser back, on that disk,
    // where Escape ends the copy.
    const QString second = TestFile(QStringLiteral("second"));
    QDir().mkpath(second);
    // A second drive, listed first, so a chooser that opened on the first entry and not on the
    // disk used last would select the wrong one.
    SetDriveLister([disk, second] {
        return QList<DriveEntry>{{second, QStringLiteral("Другой"), true},
                                 {disk, QStringLiteral("USB"), true}};
    });
    gDatabase->execute(QStringLiteral("UPDATE RASP SET NAIM = 'Изменено'"));
    script_.clear();
    QStringList selected;
    // This records which drive the chooser had selected when it opened, before the scripted
    // handler acts.
    const auto chosen = [&selected](QDialog* d) {
        selected << d->findChild<QComboBox*>(QStringLiteral("Drive1"))->currentData().toString();
    };
    // The scripted answers come in this order: the chooser accepts, "Нет" refuses the replacement,
    // and the chooser that comes back is closed with Escape. That makes three records: chooser,
    // question, chooser again.
    script_
        .drive([&chosen](QDialog* d) {
            chosen(d);
            pressOk(d);
        })
        .answer(vbNo)
        .drive([&chosen](QDialog* d) {
            chosen(d);
            QTest::keyClick(d, Qt::Key_Escape);
        });
    window_->runCommand(QStringLiteral("mnuFileSaveTo"));
    // Both chooser openings selected the disk used last, not the first drive in the list.
    EXPECT_EQ(selected, QStringList({disk, disk}));
    ASSERT_EQ(script_.records().size(), 3) << script_.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(script_.records()[1].text,
              QStringLiteral("Файл ") + onDisk + QStringLiteral(" уже существует. Заменить его?"));
    EXPECT_EQ(script_.records()[1].defaultButton, vbDefaultButton2);
    EXPECT_EQ(script_.records()[2].dialogObjectName, QStringLiteral("frmDrive"));
    // "Нет" kept the disk's file, so it lacks the marker written into the working database.
    EXPECT_NE(valueIn(onDisk, QStringLiteral("SELECT NAIM FROM RASP")).toString(),
              QStringLiteral("Изменено"));
    // Escape ended the command, so nothing was written to the other drive.
    EXPECT_EQ(QDir(second).entryList(QDir::Files), QStringList());

    // Restoring the disk's copy over the working file brings its contents back.
    script_.clear();
    script_
        .drive([disk](QDialog* d) {
            // The disk is chosen by its data, because the lister now offers two drives.
            auto* drives = d->findChild<QComboBox*>(QStringLiteral("Drive1"));
            drives->setCurrentIndex(drives->findData(disk));
            pressOk(d);
        })
        .answerText(onDisk)
        .answer(vbYes);
    window_->runCommand(QStringLiteral("mnuFileOpenFrom"));
    ASSERT_EQ(script_.records().size(), 3) << script_.texts().join(QLatin1Char('|')).toStdString();
    // The file dialog opens on the chosen disk, and its file has the working file's name, so the
    // replace question names work_.
    EXPECT_EQ(script_.records()[1].defaultText, disk);
    EXPECT_EQ(script_.records()[2].text,
              QStringLiteral("Файл ") + work_ +
                  QStringLiteral(" уже существует. Заменить его восстанавливаемой базой данных?"));
    expectWorkingIs(work_);
    EXPECT_NE(gDatabase->scalar(QStringLiteral("SELECT NAIM FROM RASP")).toString(),
              QStringLiteral("Изменено"));
    EXPECT_EQ(window_->statusText(), QStringLiteral("База данных восстановлена: ") + work_);
    // No .bak or .part file is left after a restore that succeeded.
    EXPECT_FALSE(QFileInfo::exists(work_ + QStringLiteral(".bak")));
    EXPECT_FALSE(QFileInfo::exists(work_ + QStringLiteral(".part")));
}

TEST_F(DatabaseCommandsTest, RestoreOfAFileThatDoesNotOpenPutsTheOldOneBack) {
    const QString disk = plugDisk();
    // flash.mdb has a name not yet in the program folder and is used in the second half of the
    // test. The disk's work.mdb is plain text, so its check fails.
    QFile::copy(other_, JoinPath(disk, QStringLiteral("flash.mdb")));
    WriteTestFile(JoinPath(disk, QStringLiteral("work.mdb")), "not a database at all");
    gDatabase->execute(QStringLiteral("UPDATE RASP SET NAIM = 'Рабочая'"));

    script_.drive(pressOk).answerText(JoinPath(disk, QStringLiteral("work.mdb"))).answer(vbYes);
    window_->runCommand(QStringLiteral("mnuFileOpenFrom"));
    // The failed restore leaves the marker in the working database and no .bak behind, so the old
    // file was put back and not taken from a backup.
    expectWorkingIs(work_);
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT NAIM FROM RASP")).toString(),
              QStringLiteral("Рабочая"));
    EXPECT_FALSE(QFileInfo::exists(work_ + QStringLiteral(".bak")));

    // A file of a new name is copied into the program folder and opened.
    script_.clear();
    // No replace question is scripted because ProgramFolder has no flash.mdb yet. The copy goes
    // there, and its working date 2023-10-05 shows it is open.
    script_.drive(pressOk).answerText(JoinPath(disk, QStringLiteral("flash.mdb")));
    window_->runCommand(QStringLiteral("mnuFileOpenFrom"));
    expectWorkingIs(JoinPath(ProgramFolder(), QStringLiteral("flash.mdb")));
    EXPECT_EQ(panel2(), QStringLiteral("05.10.2023"));
    EXPECT_TRUE(QFileInfo::exists(work_));
}

TEST_F(DatabaseCommandsTest, RestoreOfADamagedCopyReplacesNothing) {
    const QString disk = plugDisk();
    // A copy of other_ with a damaged page in UROKI, placed under the working file's name so a
    // restore would replace work_.
    const QString onDisk = MakeCopyWithDamagedPage(
        other_, JoinPath(disk, QStringLiteral("work.mdb")), QStringLiteral("UROKI"));
    // An existing .bak with known contents. The test checks that a refused restore does not
    // overwrite it.
    const QString backup = WriteTestFile(work_ + QStringLiteral(".bak"), "an earlier backup");
    gDatabase->execute(QStringLiteral("UPDATE RASP SET NAIM = 'Рабочая'"));
    openChild();
    const QByteArray workBefore = FileHash(work_);

    script_.drive(pressOk).answerText(onDisk);
    window_->runCommand(QStringLiteral("mnuFileOpenFrom"));
    // Three records: chooser, file dialog, refusal. The check runs before the replace question, so
    // no vbYes is needed.
    ASSERT_EQ(script_.records().size(), 3) << script_.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(script_.records()[2].text,
              QStringLiteral("Файл базы данных ") + onDisk +
                  QStringLiteral(" поврежден. Продолжение работы с этим файлом невозможно. "
                                 "Восстановите базу данных из архивной или резервной копии. "
                                 "Восстановление отменено: рабочая база данных не изменена."));
    EXPECT_EQ(script_.records()[2].icon, vbCritical);
    // The working database stays open as it was, its windows too; the backup is untouched.
    expectWorkingIs(work_);
    EXPECT_EQ(openChildren(), 1);
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT NAIM FROM RASP")).toString(),
              QStringLiteral("Рабочая"));
    EXPECT_EQ(FileHash(work_), workBefore);
    QFile b(backup);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), QByteArray("an earlier backup"));
    // No .part file is left either, so no copy was started toward the working file.
    EXPECT_FALSE(QFileInfo::exists(work_ + QStringLiteral(".part")));
}

// Something other than a file under the start lock's name, which the restore takes to
// put its copy in place: named as what it is (not another copy of the program at work),
// left as it is, and nothing replaced.
TEST_F(DatabaseCommandsTest, RestoreNamesWhatStandsUnderTheStartLocksName) {
    const QString disk = plugDisk();
    const QString onDisk = JoinPath(disk, QStringLiteral("work.mdb"));
    ASSERT_TRUE(QFile::copy(other_, onDisk));
    // A folder with a file in it is placed at the lock's path, so the restore cannot take the lock
    // the way it expects.
    const QString lock = ProgramPlacePath(ProgramPlace::StartLock);
    WriteTestFile(JoinPath(lock, QStringLiteral("внутри.txt")), "kept");
    const QByteArray workBefore = FileHash(work_);

    script_.drive(pressOk).answerText(onDisk).answer(vbYes);
    window_->runCommand(QStringLiteral("mnuFileOpenFrom"));
    // Four records: chooser, file dialog, the replace question answered vbYes, then the refusal
    // that names the folder.
    ASSERT_EQ(script_.records().size(), 4) << script_.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(script_.records()[3].text,
              QStringLiteral("На месте служебного файла программы ") + lock +
                  QStringLiteral(" находится папка. Восстановление отменено: файл ") + work_ +
                  QStringLiteral(" не заменен."));
    EXPECT_EQ(script_.records()[3].icon, vbCritical);
    expectWorkingIs(work_);
    EXPECT_EQ(FileHash(work_), workBefore);
    // The folder keeps exactly its one file, so the restore removed and replaced nothing there.
    EXPECT_EQ(QDir(lock).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("внутри.txt")});
    EXPECT_EQ(window_->statusText(), QStringLiteral("База данных не восстановлена: ") + work_);
}

// A sound file of the engine that holds another program's tables, under the working
// database's name and under a new one: the check's own words, with the copy named and
// the working database told unchanged, before any question; nothing written, and the
// status line says the restore did not happen.
TEST_F(DatabaseCommandsTest, RestoreOfAnotherProgramsDatabaseReplacesNothing) {
    const QString disk = plugDisk();
    gDatabase->execute(QStringLiteral("UPDATE RASP SET NAIM = 'Рабочая'"));
    const QByteArray workBefore = FileHash(work_);
    // Under work.mdb the target is the working file, which exists already; under чужая.mdb the
    // target is new. Both must be refused the same way.
    for (const QString& name : {QStringLiteral("work.mdb"), QStringLiteral("чужая.mdb")}) {
        SCOPED_TRACE(name.toStdString());
        // A file the engine opens but whose tables belong to another program, so only the table
        // check can reject it. The message names EXAM as the missing table.
        const QString onDisk = MakeForeignSqliteFile(JoinPath(disk, name));
        const QString target = JoinPath(ProgramFolder(), name);
        script_.clear();
        script_.drive(pressOk).answerText(onDisk);
        window_->runCommand(QStringLiteral("mnuFileOpenFrom"));
        ASSERT_EQ(script_.records().size(), 3)
            << script_.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(script_.records()[2].text,
                  QStringLiteral("Копию базы данных ") + onDisk +
                      QStringLiteral(" восстановить нельзя. Обнаружены ошибки в структуре файла "
                                     "базы данных! Отсутствует таблица: EXAM. Продолжение работы "
                                     "с этим файлом невозможно. Восстановление отменено: рабочая "
                                     "база данных не изменена."));
        EXPECT_EQ(script_.records()[2].icon, vbCritical);
        // The status names the target in the program folder, not the file on the disk.
        EXPECT_EQ(window_->statusText(), QStringLiteral("База данных не восстановлена: ") + target);
        expectWorkingIs(work_);
        EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT NAIM FROM RASP")).toString(),
                  QStringLiteral("Рабочая"));
        EXPECT_EQ(FileHash(work_), workBefore);
        // The target exists afterwards only when it was the working file already, so a new name
        // leaves no file behind.
        EXPECT_EQ(QFileInfo::exists(target), name == QLatin1String("work.mdb"));
        EXPECT_EQ(TemporariesIn(ProgramFolder()), QStringList());
    }
}

// A name too long to leave the engine room for its journal beside the file (8 bytes
// more) is refused before anything changes, and the message names the limit; the
// longest name that fits is restored, and the restored file takes changes.
TEST_F(DatabaseCommandsTest, RestoreOfANameTooLongForItsJournalIsRefusedWithItsCause) {
    const QString disk = plugDisk();
    // The longest name that leaves room for the 8 extra bytes of "-journal" in this folder. At
    // least 20 is required so the names built below make sense.
    const int longest = LongestDatabaseNameIn(ProgramFolder());
    ASSERT_GE(longest, 20);
    // The lengths are 255, one past the limit, then the limit itself. The names are ASCII, so
    // characters equal bytes: 255 means 251 'x' plus ".mdb".
    for (const int length : {255, longest + 1, longest}) {
        SCOPED_TRACE(length);
        const QString name = QString(length - 4, QLatin1Char('x')) + QStringLiteral(".mdb");
        const QString onDisk = JoinPath(disk, name);
        const QString target = JoinPath(ProgramFolder(), name);
        ASSERT_TRUE(QFile::copy(other_, onDisk));
        const QString before = workingPath();
        script_.clear();
        script_.drive(pressOk).answerText(onDisk);
        window_->runCommand(QStringLiteral("mnuFileOpenFrom"));
        EXPECT_EQ(TemporariesIn(ProgramFolder()), QStringList());
        // Too long: three records (chooser, file dialog, refusal naming both byte counts) and no
        // file in the program folder. Fitting: two records and the copy opens.
        if (length > longest) {
            ASSERT_EQ(script_.records().size(), 3)
                << script_.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(script_.records()[2].text,
                      QStringLiteral("Имя выбранного файла занимает %1 байт, а имя файла базы "
                                     "данных в папке ")
                              .arg(length) +
                          ProgramFolder() +
                          QStringLiteral(" может занимать не более %1 байт: рядом с базой "
                                         "данных ведется журнал, имя которого на 8 байт "
                                         "длиннее. Переименуйте файл на диске. Восстановление "
                                         "отменено: рабочая база данных не изменена.")
                              .arg(longest));
            EXPECT_EQ(script_.records()[2].icon, vbCritical);
            expectWorkingIs(before);
            EXPECT_FALSE(QFileInfo::exists(target));
        } else {
            EXPECT_EQ(script_.records().size(), 2)
                << script_.texts().join(QLatin1Char('|')).toStdString();
            expectWorkingIs(target);
            EXPECT_EQ(panel2(), QStringLiteral("05.10.2023"));
            // The restored file must also accept writes, which needs room for its journal beside
            // it.
            EXPECT_TRUE(gDatabase->execute(QStringLiteral("UPDATE RASP SET NAIM = 'Изменено'")))
                << gDatabase->lastError().text().toStdString();
        }
    }
}

// "Открыть..." of a file whose name leaves the engine no room for its journal beside it
// (the name with "-journal", 8 bytes more): refused before any window closes, with the
// message "Сохранить как" gives, the file untouched; the longest name that fits opens
// and takes changes. Through a link, the name of the file it leads to counts.
TEST_F(DatabaseCommandsTest, OpeningANameTooLongForItsJournalIsRefusedWithItsCause) {
    const int longest = LongestDatabaseNameIn(ProgramFolder());
    // 247 plus the 8 bytes of "-journal" gives 255. The message below uses 247 for the folder long
    // inside the test folder as well.
    ASSERT_EQ(longest, 247);
    const QString folder = TestFile(QStringLiteral("long"));
    QDir().mkpath(folder);
    const struct {
        const char* name;
        QString file;  // in folder
        QString link;  // empty: the file itself is chosen
        int bytes;     // of the file's name; 0 when it fits
    } cases[] = {
        {"250 bytes", QString(246, QLatin1Char('x')) + QStringLiteral(".mdb"), {}, 250},
        {"248 bytes", QString(244, QLatin1Char('y')) + QStringLiteral(".mdb"), {}, 248},
        {"248 bytes in Russian letters",
         QString(122, QChar(0x0431)) + QStringLiteral(".mdb"),
         {},
         248},
        {"a short link to 250 bytes", QString(246, QLatin1Char('z')) + QStringLiteral(".mdb"),
         QStringLiteral("short.mdb"), 250},
        {"247 bytes", QString(243, QLatin1Char('w')) + QStringLiteral(".mdb"), {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = JoinPath(folder, c.file);
        ASSERT_TRUE(QFile::copy(other_, file));
        // Permissions are set to owner read and write only, as with a file the program made
        // itself.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QString chosen = file;
        if (!c.link.isEmpty()) {
            chosen = TestFile(c.link);
            ASSERT_TRUE(QFile::link(file, chosen));
        }
        const QByteArray before = FileHash(file);
        const QString previous = workingPath();
        // A child is opened each time, so a refusal can be seen to close no window;
        // closeChildWindows clears it at the end of each case.
        openChild();
        script_.clear();
        script_.answerText(chosen);
        window_->runCommand(QStringLiteral("mnuFileOpen"));
        if (c.bytes > 0) {
            ASSERT_EQ(script_.records().size(), 2)
                << script_.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(script_.records()[1].text,
                      QStringLiteral("Имя выбранного файла занимает %1 байт, а имя файла базы "
                                     "данных в папке ")
                              .arg(c.bytes) +
                          folder +
                          QStringLiteral(" может занимать не более 247 байт: рядом с базой "
                                         "данных ведется журнал, имя которого на 8 байт "
                                         "длиннее. Переименуйте файл так, чтобы его имя стало "
                                         "короче."));
            EXPECT_EQ(script_.records()[1].icon, vbCritical);
            // The working database and its windows as they were; the file untouched.
            expectWorkingIs(previous);
            EXPECT_EQ(openChildren(), 1);
            EXPECT_EQ(FileHash(file), before);
            // No journal was created beside the file, so the refused file was never opened for
            // writing.
            EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-journal")));
        } else {
            // The name that fits gives only the file dialog, and a write into it succeeds.
            EXPECT_EQ(script_.records().size(), 1)
                << script_.texts().join(QLatin1Char('|')).toStdString();
            expectWorkingIs(file);
            EXPECT_TRUE(gDatabase->execute(QStringLiteral("UPDATE RASP SET NAIM = 'Изменено'")))
                << gDatabase->lastError().text().toStdString();
        }
        window_->closeChildWindows();
    }
}

TEST_F(DatabaseCommandsTest, OpeningADamagedFileClosesNothing) {
    openChild();
    const QString damaged =
        MakeCopyWithDamagedPage(other_, QStringLiteral("damaged.mdb"), QStringLiteral("UROKI"));
    script_.answerText(damaged);
    window_->runCommand(QStringLiteral("mnuFileOpen"));
    // Two records: file dialog and the report. The open child stays because the check runs before
    // any window closes.
    ASSERT_EQ(script_.records().size(), 2);
    EXPECT_TRUE(script_.records()[1].text.contains(QStringLiteral(" поврежден.")));
    expectWorkingIs(work_);
    EXPECT_EQ(openChildren(), 1);
}

TEST_F(DatabaseCommandsTest, CopiesAndArchivesArePrivate) {
    const QString target = TestFile(QStringLiteral("saved.mdb"));
    QString error;
    ASSERT_TRUE(CopyWorkingDatabase(target, &error)) << error.toStdString();
    // A new copy is created with mode 0600.
    EXPECT_EQ(PermissionBits(target), 0600);
    // A file already there is replaced in one step by the checked copy.
    const QByteArray first = FileHash(target);
    gDatabase->execute(QStringLiteral("UPDATE RASP SET NAIM = 'Другое'"));
    ASSERT_TRUE(CopyWorkingDatabase(target, &error)) << error.toStdString();
    EXPECT_NE(FileHash(target), first);
    EXPECT_EQ(PermissionBits(target), 0600);
    EXPECT_EQ(TemporariesIn(TestFolder()), QStringList());

    // The archive folder is removed first, so the command creates it itself, and it gets mode
    // 0700.
    QDir(ArchiveFolder()).removeRecursively();
    const QString zip = ArchiveWorkingDatabase(&error);
    ASSERT_FALSE(zip.isEmpty()) << error.toStdString();
    EXPECT_EQ(PermissionBits(zip), 0600);
    EXPECT_EQ(PermissionBits(ArchiveFolder()), 0700);
}

// ---- sign-in on a switch ----

TEST_F(DatabaseCommandsTest, ADatabaseWithPasswordsAsksForSignIn) {
    {
        // The password is set in its own scope so this handle is closed before the program opens
        // other_.
        DbError err;
        std::unique_ptr<Database> db = Database::open(other_, true, &err);
        ASSERT_TRUE(db);
        ASSERT_TRUE(
            db->execute(QStringLiteral("UPDATE USERS SET PSSW = ? WHERE NAIM = ?"),
                        {HashPassword(QStringLiteral("Секрет")), QStringLiteral("Оператор")}));
    }
    // Cancelled: the previous database stays.
    script_.answerText(other_).drive(signIn("Оператор", "неверно"));
    window_->runCommand(QStringLiteral("mnuFileOpen"));
    EXPECT_TRUE(script_.texts().contains(
        QStringLiteral("Неверное имя пользователя или пароль, введите заново!")));
    expectWorkingIs(work_);
    EXPECT_FALSE(Session::SignedIn());

    // Signed in: the operator works in it.
    script_.clear();
    // The name is typed in lower case, and the user is found as "Оператор", so the sign-in does
    // not depend on letter case here.
    script_.answerText(other_).drive(signIn("оператор", "Секрет"));
    window_->runCommand(QStringLiteral("mnuFileOpen"));
    expectWorkingIs(other_);
    EXPECT_TRUE(Session::SignedIn());
    EXPECT_EQ(Session::CurrentUserName(), QStringLiteral("Оператор"));

    // Back to a database without passwords: nobody needs to sign in.
    script_.clear();
    script_.answerText(work_);
    window_->runCommand(QStringLiteral("mnuFileOpen"));
    expectWorkingIs(work_);
    EXPECT_FALSE(Session::SignedIn());
    // A database without passwords asks only the file dialog, and the earlier sign-in is dropped.
    EXPECT_EQ(script_.records().size(), 1);
}

TEST_F(DatabaseCommandsTest, AFailedSwitchSignsThePreviousUserInAgainWithoutAsking) {
    const auto setPassword = [](Database* db, const char* name) {
        return db->execute(QStringLiteral("UPDATE USERS SET PSSW = ? WHERE NAIM = ?"),
                           {HashPassword(QStringLiteral("Секрет")), QString::fromUtf8(name)});
    };
    {
        DbError err;
        std::unique_ptr<Database> db = Database::open(other_, true, &err);
        ASSERT_TRUE(db);
        ASSERT_TRUE(setPassword(db.get(), "Оператор"));
    }
    // The working database gets a password too, so a user is signed in before the switch is tried.
    ASSERT_TRUE(setPassword(gDatabase.get(), "Администратор"));
    ASSERT_TRUE(Session::SignIn(QStringLiteral("Администратор"), QStringLiteral("Секрет")));
    const qint64 user = Session::CurrentUserId();

    script_.answerText(other_).drive(
        [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click(); });
    window_->runCommand(QStringLiteral("mnuFileOpen"));
    expectWorkingIs(work_);
    // Only the sign-in to the other database was asked for.
    EXPECT_EQ(script_.records().size(), 2) << script_.texts().join('|').toStdString();
    EXPECT_TRUE(Session::SignedIn());
    EXPECT_EQ(Session::CurrentUserId(), user);
    EXPECT_EQ(Session::CurrentUserName(), QStringLiteral("Администратор"));
}

// A restored database whose users have passwords is signed in to while it is still the
// copy: a cancelled sign-in leaves the working file as it was; a given one is asked once.
TEST_F(DatabaseCommandsTest, ARestoredDatabaseWithPasswordsIsSignedInToBeforeItReplacesAnything) {
    const QString disk = plugDisk();
    const QString onDisk = JoinPath(disk, QStringLiteral("work.mdb"));
    copyWithPassword(other_, onDisk);
    gDatabase->execute(QStringLiteral("UPDATE RASP SET NAIM = 'Рабочая'"));
    // Four prompts: chooser, file dialog, replace question, then the sign-in into the copy, which
    // is cancelled here.
    script_.drive(pressOk).answerText(onDisk).answer(vbYes).drive(
        [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click(); });
    window_->runCommand(QStringLiteral("mnuFileOpenFrom"));
    EXPECT_EQ(script_.records().size(), 4) << script_.texts().join('|').toStdString();
    expectWorkingIs(work_);
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT NAIM FROM RASP")).toString(),
              QStringLiteral("Рабочая"));
    // Cancelling at sign-in leaves no temporary copy in the program folder.
    EXPECT_EQ(TemporariesIn(ProgramFolder()), QStringList());

    script_.clear();
    script_.drive(pressOk).answerText(onDisk).answer(vbYes).drive(signIn("Оператор", "Секрет"));
    window_->runCommand(QStringLiteral("mnuFileOpenFrom"));
    EXPECT_EQ(script_.records().size(), 4) << script_.texts().join('|').toStdString();
    expectWorkingIs(work_);
    // The path stays work_, but its date is now that of other_, so the copy replaced the working
    // file.
    EXPECT_EQ(panel2(), QStringLiteral("05.10.2023"));
    EXPECT_EQ(Session::CurrentUserName(), QStringLiteral("Оператор"));
    EXPECT_EQ(window_->statusText(), QStringLiteral("База данных восстановлена: ") + work_);
    EXPECT_EQ(TemporariesIn(ProgramFolder()), QStringList());
}

}  // namespace

// ---- the full check ----

TEST_F(DatabaseCommandsTest, TheFullCheckReadsEveryPageAndSaysWhatItFound) {
    QAction* item = window_->findChild<QAction*>(QStringLiteral("mnuToolsCheck"));
    ASSERT_TRUE(item);
    // The "&" marks the menu's accelerator letter.
    EXPECT_EQ(item->text(), QStringLiteral("Про&верить базу данных полностью"));
    EXPECT_TRUE(item->isEnabled());

    window_->runCommand(QStringLiteral("mnuToolsCheck"));
    const QString whole = QStringLiteral("Проверка базы данных ") + work_ +
                          QStringLiteral(" завершена: ошибок не найдено.");
    // A sound file gives exactly one information message, and the status line repeats it.
    EXPECT_EQ(script_.texts(), QStringList{whole});
    EXPECT_EQ(script_.records().value(0).icon, int(vbInformation));
    EXPECT_EQ(window_->statusText(), whole);

    // Damage deep in a table, which the check at opening does not read.
    const QString damaged =
        absolute(MakeCopyWithDamagedLastPage(work_, QStringLiteral("deep.mdb")));
    DbError err;
    // The damaged copy is put in place without a command, so the check runs on it as the working
    // database. The previous Database is released by the assignment.
    gDatabase = Database::open(damaged, true, &err);
    ASSERT_TRUE(gDatabase) << err.description.toStdString();
    script_.clear();
    window_->runCommand(QStringLiteral("mnuToolsCheck"));
    // One message with the critical icon: it names the file, the cause after the colon, and the
    // advice at the end.
    ASSERT_EQ(script_.texts().size(), 1) << script_.texts().join('|').toStdString();
    const QString told = script_.texts().at(0);
    EXPECT_TRUE(told.startsWith(QStringLiteral("Файл базы данных ") + damaged +
                                QStringLiteral(" поврежден: ")))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(
        QStringLiteral(" Восстановите базу данных из архивной или резервной копии.")));
    EXPECT_EQ(script_.records().value(0).icon, int(vbCritical));
}

// An index that misses rows of its table has every page whole: only the engine's full
// integrity check compares the two, and the full check names what it found.
TEST_F(DatabaseCommandsTest, TheFullCheckFindsAnIndexThatMissesRowsOfItsTable) {
    // Each case damages one index, for two tables, and the message must name that index.
    for (const char* index : {"UROKI__IDG", "UROKI__PrimaryKey", "SPSTUD__ixSpstudIdg"}) {
        SCOPED_TRACE(index);
        const QString name = QString::fromLatin1(index);
        const QString file =
            absolute(MakeCopyWithIndexMissingRows(work_, name + QStringLiteral(".mdb"), name));
        DbError err;
        gDatabase = Database::open(file, true, &err);
        ASSERT_TRUE(gDatabase) << err.description.toStdString();
        script_.clear();
        window_->runCommand(QStringLiteral("mnuToolsCheck"));
        ASSERT_EQ(script_.texts().size(), 1) << script_.texts().join('|').toStdString();
        const QString told = script_.texts().at(0);
        EXPECT_TRUE(told.startsWith(QStringLiteral("Файл базы данных ") + file +
                                    QStringLiteral(" поврежден: ")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(name)) << told.toStdString();
        EXPECT_TRUE(told.endsWith(
            QStringLiteral(" Восстановите базу данных из архивной или резервной копии.")));
        EXPECT_EQ(script_.records().value(0).icon, int(vbCritical));
        // Here the status line repeats the whole message too.
        EXPECT_EQ(window_->statusText(), told);
    }
}

// ---- the wait of the long commands ----

namespace {

// What the user saw at a moment of the work: the shape of the program's cursor (-1 for
// none of its own) and the status line.
struct Glimpse {
    // The shape of the override cursor as an int, or -1 when the program set none.
    int cursor;
    QString status;
    // The defaulted comparison lets glimpses be compared whole when duplicates are dropped and
    // when a case is searched for.
    bool operator==(const Glimpse&) const = default;
};

Glimpse glimpse() {
    // Only the application's override cursor is read, not a cursor set on a widget.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return {cursor ? int(cursor->shape()) : -1, TheShell()->statusText()};
}

}  // namespace

// The commands whose work grows with the file, on a disk that keeps the engine waiting:
// while they work, the wait cursor and their text in the status line; over every
// question, the sign-in and every refusal no wait cursor; at the end no wait cursor left,
// and their own closing text (or the earlier one) in the status line.
TEST_F(DatabaseCommandsTest, LongCommandsShowTheWaitWhileTheyWorkAndNeverOverAPrompt) {
    const QString disk = plugDisk();
    const QString onDisk = JoinPath(disk, QStringLiteral("work.mdb"));
    const QString broken = MakeCopyWithDamagedPage(
        other_, JoinPath(disk, QStringLiteral("broken.mdb")), QStringLiteral("UROKI"));
    // A copy whose user "Оператор" has a password, for the case where the sign-in is cancelled.
    const QString locked = JoinPath(disk, QStringLiteral("locked.mdb"));
    copyWithPassword(other_, locked);
    const QString savedAs = absolute(TestFile(QStringLiteral("saved.mdb")));
    const QString ready = QStringLiteral("Готово");
    const auto cancelSignIn = [](QDialog* d) {
        d->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    };

    // prompts is the number of records expected, and closing is a prefix of the final status text.
    struct Case {
        const char* what;
        const char* command;
        std::function<void(PromptScript&)> answers;
        QString wait;
        QString closing;
        int prompts;
    };
    const QString restoring = QStringLiteral("Восстановление базы данных со съемного диска…");
    const QString notRestored = QStringLiteral("База данных не восстановлена: ");
    // The cases share the disk and run in order: the first copy makes the disk's work.mdb, the
    // second replaces it (hence "Да" and three prompts), and the restores read it.
    const Case cases[] = {
        {"compact", "mnuToolsAcc", [](PromptScript&) {}, QStringLiteral("Сжатие базы данных…"),
         QStringLiteral("База данных сжата."), 0},
        {"archive", "mnuToolsArh", [](PromptScript&) {},
         QStringLiteral("Архивирование базы данных…"),
         QStringLiteral("Архивная копия базы данных создана: "), 0},
        {"full check", "mnuToolsCheck", [](PromptScript&) {},
         QStringLiteral("Проверка базы данных…"),
         QStringLiteral("Проверка базы данных ") + work_ +
             QStringLiteral(" завершена: ошибок не найдено."),
         1},
        {"save as", "mnuFileSaveAs", [&](PromptScript& s) { s.answerText(savedAs); },
         QStringLiteral("Сохранение базы данных…"),
         QStringLiteral("База данных сохранена как ") + savedAs, 1},
        {"copy to a disk", "mnuFileSaveTo", [](PromptScript& s) { s.drive(pressOk); },
         QStringLiteral("Копирование базы данных на съемный диск…"),
         QStringLiteral("База данных скопирована в файл ") + onDisk, 2},
        {"copy over the disk's copy", "mnuFileSaveTo",
         [](PromptScript& s) { s.drive(pressOk).answer(vbYes); },
         QStringLiteral("Копирование базы данных на съемный диск…"),
         QStringLiteral("База данных скопирована в файл ") + onDisk, 3},
        {"restore, \"Да\"", "mnuFileOpenFrom",
         [&](PromptScript& s) { s.drive(pressOk).answerText(onDisk).answer(vbYes); }, restoring,
         QStringLiteral("База данных восстановлена: ") + work_, 3},
        {"restore, \"Нет\"", "mnuFileOpenFrom",
         [&](PromptScript& s) { s.drive(pressOk).answerText(onDisk).answer(vbNo); }, restoring,
         notRestored + work_, 3},
        {"restore of a damaged copy", "mnuFileOpenFrom",
         [&](PromptScript& s) { s.drive(pressOk).answerText(broken); }, restoring, notRestored, 3},
        {"restore, sign-in cancelled", "mnuFileOpenFrom",
         [&](PromptScript& s) { s.drive(pressOk).answerText(locked).drive(cancelSignIn); },
         restoring, notRestored, 3},
    };

    // The slow disk calls the watcher during the engine's file access, so glimpses are taken while
    // a command is working.
    SlowDisk slow;
    QList<Glimpse> seen;
    // The work of a command runs aside of the windows: what they show is looked at on
    // their own thread.
    QObject windows;
    // Work may run off the windows' thread. A glimpse from there is queued to the thread of
    // windows, since the cursor and status line are read on that thread.
    slow.setWatcher([&seen, &windows] {
        const auto look = [&seen] {
            const Glimpse now = glimpse();
            // Only changes are kept, so the list holds each distinct state once in a row.
            if (seen.isEmpty() || !(seen.last() == now)) seen << now;
        };
        if (QThread::currentThread() == windows.thread())
            look();
        else
            QMetaObject::invokeMethod(&windows, look, Qt::QueuedConnection);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The working file on the slow disk, nothing of it read yet.
        gDatabase.reset();
        DbError err;
        gDatabase = Database::open(work_, true, &err);
        ASSERT_TRUE(gDatabase) << err.description.toStdString();
        // "Готово" in the status line before each case, so a case that never writes its own text
        // shows up as a failure.
        ShowStatus(ready);
        script_.clear();
        c.answers(script_);
        seen.clear();
        // stallNext(400) holds up the next access so the wait is on screen long enough to be seen.
        slow.stallNext(400);
        window_->runCommand(QString::fromLatin1(c.command));

        // The wait cursor and the command's own wait text must have been shown together at least
        // once.
        EXPECT_TRUE(seen.contains(Glimpse{int(Qt::WaitCursor), c.wait}))
            << seen.size() << " glimpses, the last: " << seen.value(seen.size() - 1).cursor << " "
            << seen.value(seen.size() - 1).status.toStdString();
        EXPECT_EQ(script_.records().size(), c.prompts)
            << script_.texts().join(QLatin1Char('|')).toStdString();
        // Every prompt recorded no override cursor, so the wait was taken down before each
        // question, dialog and refusal.
        for (const PromptRecord& prompt : script_.records())
            EXPECT_EQ(prompt.cursor, -1) << prompt.text.toStdString();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // Only a prefix is compared, since some closing texts end with a path or a file name made
        // at run time.
        EXPECT_TRUE(window_->statusText().startsWith(c.closing))
            << window_->statusText().toStdString();
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
}
