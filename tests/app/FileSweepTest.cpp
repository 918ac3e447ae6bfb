// The database-file commands under a failing statement: a new database, save as, a copy
// to a disk, a restore from one and the compaction each meet a failure at every
// statement in turn. Afterwards the program folder holds either what it held before
// (the user told why) or what the undisturbed command left: never a half-made file, a
// lost working database, or a setting that points at a file that is not the working one.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <memory>

#include "app/frmDrive.h"
#include "app/frmMain.h"
#include "db/Schema.h"
#include "db/Session.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/Folders.h"
#include "platform/PasswordHash.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/DbFixture.h"
#include "support/FaultSweep.h"
#include "support/TestSupport.h"

namespace {

QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// The indexes that only speed queries up: one that could not be made is left out without
// a word and made by the next opening, so the digests leave them out.
QStringList speedIndexNames() {
    QStringList names;
    for (const SpeedIndexDef& def : SpeedIndexes())
        names << Database::storedIndexName(def.table, def.index.name);
    return names;
}

void pressOk(QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("OKButton"))->click(); }

class FileSweepTest : public testing::Test {
protected:
    void SetUp() override {
        SetPasswordIterations(1000);
        gAskWorkDate = false;
        disk_ = TestFile(QStringLiteral("usb"));
        SetDriveLister([this] { return QList<DriveEntry>{{disk_, QStringLiteral("USB"), true}}; });
    }
    void TearDown() override {
        close();
        SetDriveLister(nullptr);
        SetPasswordIterations(kDefaultPasswordIterations);
    }

    // The program folder as the command finds it: the working database open in the main
    // window, and whatever else `prepare` puts beside it.
    void fresh(const std::function<void()>& prepare) {
        close();
        clearFolder();
        QDir().mkpath(disk_);
        work_ = absolute(OpenSampleDatabase(QStringLiteral("work.mdb")));
        gDatabase->execute(QStringLiteral("UPDATE RASP SET NAIM = 'Рабочая'"));
        if (prepare) prepare();
        gDbReady = true;
        SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), work_);
        window_ = std::make_unique<frmMain>();
        window_->showPlaced();
        window_->setStatusText(QString());
        script_ = std::make_unique<PromptScript>();
    }
    void close() {
        script_.reset();
        Session::SignOut();
        if (window_) window_->close();
        window_.reset();
        CloseTestDatabase();
        gDbReady = false;
        ProcessEvents();
    }
    void clearFolder() {
        QDirIterator it(TestFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QLatin1String(".ini"))) QFile::remove(path);
        }
    }

    // Where the working database points, what it holds, and every other file in the
    // folder with its contents (a database by its rows, anything else by its bytes).
    QByteArray state() const {
        QByteArray s = "BD=" + GetSetting(QStringLiteral("User"), QStringLiteral("BD"),
                                          QStringLiteral("<none>"))
                                   .toUtf8();
        const QString working = gDatabase ? absolute(gDatabase->path()) : QString();
        s += "\nworking=" + working.toUtf8();
        if (gDatabase) {
            s += ' ' + DatabaseDigest(*gDatabase, speedIndexNames()).toHex();
            s += " free=" +
                 gDatabase->scalar(QStringLiteral("PRAGMA freelist_count")).toString().toUtf8();
        }
        QStringList files;
        QDirIterator it(TestFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
        files.sort();
        for (const QString& path : files) {
            // The engine's own journal beside the working file is not the user's data.
            if (path.endsWith(QLatin1String(".ini")) || absolute(path) == working ||
                absolute(path) == working + QStringLiteral("-journal"))
                continue;
            s += '\n' + QDir(TestFolder()).relativeFilePath(path).toUtf8() + ' ';
            DbError err;
            std::unique_ptr<Database> db = Database::open(path, false, &err);
            if (db && db->scalar(QStringLiteral("PRAGMA integrity_check")).toString() ==
                          QLatin1String("ok"))
                s += DatabaseDigest(*db, speedIndexNames()).toHex();
            else
                s += "bytes " + FileHash(path).toHex();
        }
        return s;
    }

    // A message of failure and no word of success.
    bool told(const QString& success) const {
        if (!script_) return false;
        if (!success.isEmpty() && window_ && window_->statusText().startsWith(success))
            return false;
        return !failureTexts().isEmpty();
    }
    QStringList failureTexts() const {
        QStringList texts;
        for (const PromptRecord& r : script_->records())
            if (r.kind == PromptKind::MessageBox &&
                (r.icon == vbCritical || r.icon == vbExclamation ||
                 r.text.contains(QStringLiteral("Не удалось"))))
                texts << r.text;
        return texts;
    }
    // One failure message, beginning with one of `starts`.
    bool saidOnce(const QStringList& starts) const {
        const QStringList texts = failureTexts();
        if (texts.size() != 1) return false;
        for (const QString& start : starts)
            if (texts.first().startsWith(start)) return true;
        return false;
    }

    void sweep(const char* name, const std::function<void()>& prepare,
               const std::function<void(PromptScript&)>& answer, const QString& command,
               const QString& success, int maxRuns,
               const std::function<bool()>& partialAccepted = nullptr) {
        FaultSweep s;
        s.setUp = [&] {
            fresh(prepare);
            answer(*script_);
        };
        s.run = [&] { window_->runCommand(command); };
        s.failureReported = [&] { return told(success); };
        s.tearDown = [&] { close(); };
        s.state = [&] { return state(); };
        s.partialAccepted = partialAccepted;
        const SweepReport report = SweepStatementFaults(s, maxRuns);
        EXPECT_GT(report.injected, 0) << name;
        EXPECT_TRUE(report.problems.isEmpty()) << name << ":\n"
                                               << report.problems.join('\n').toStdString();
        NoteSweep(QString::fromUtf8(name), report);
    }

    bool newFileLeftOnPurpose() const;
    void saveAs(bool over);

    std::unique_ptr<frmMain> window_;
    std::unique_ptr<PromptScript> script_;
    QString work_;
    QString disk_;
};

}  // namespace

// Left on purpose, and not a row lost: a step of the new file's check that cannot be
// written (the starting rows of a later table, the month rows) is warned of and made by
// the next check; a settings record that cannot be read once the new file is working
// leaves its working date to be stored at the next opening.
bool FileSweepTest::newFileLeftOnPurpose() const {
    if (!gDatabase || QFileInfo(gDatabase->path()).fileName() != QLatin1String("tess0.mdb"))
        return false;
    return saidOnce(
               {QStringLiteral("Произошла непредвиденная ошибка при добавлении строк в таблицу "),
                QStringLiteral("Произошла непредвиденная ошибка при заполнении справочника "
                               "месяцев. Вы можете заполнить таблицу MONTH вручную. ")}) ||
           gDatabase->scalar(QStringLiteral("SELECT DATR FROM RASP")).isNull();
}

TEST_F(FileSweepTest, ANewEmptyDatabase) {
    sweep(
        "new empty database", nullptr, [](PromptScript& script) { script.answer(vbNo); },
        QStringLiteral("mnuFileCr"), QStringLiteral("Создана новая база данных"), 12,
        [this] { return newFileLeftOnPurpose(); });
}

// Each run writes the whole sample: a few points only.
TEST_F(FileSweepTest, ANewDatabaseWithSampleRecords) {
    sweep(
        "new database with sample records", nullptr,
        [](PromptScript& script) { script.answer(vbYes); }, QStringLiteral("mnuFileCr"),
        QStringLiteral("Создана новая база данных"), 4, [this] { return newFileLeftOnPurpose(); });
}

void FileSweepTest::saveAs(bool over) {
    const QString target = TestFile(QStringLiteral("копия.mdb"));
    sweep(
        over ? "save as over another database" : "save as",
        [&] {
            if (!over) return;
            const QString keep = absolute(gDatabase->path());
            CloseTestDatabase();
            OpenEmptyDatabase(QStringLiteral("копия.mdb"));
            CloseTestDatabase();
            DbError err;
            gDatabase = Database::open(keep, true, &err);
        },
        [&](PromptScript& script) {
            script.answerText(target);
            // The question whether to replace the other database: "Да".
            if (over) script.answer(vbYes);
        },
        QStringLiteral("mnuFileSaveAs"), QStringLiteral("База данных сохранена как"), 10,
        // The copy is made and checked; only its opening failed, and the message says so:
        // the copy could not be opened, or its check found it unfit (a table list that
        // could not be read makes a table look missing, and it cannot be made again).
        // The working database stays as it was.
        [&] {
            return saidOnce({QStringLiteral("Не удалось открыть базу данных ") + target +
                                 QStringLiteral(". Ошибка: "),
                             QStringLiteral("Обнаружены ошибки в структуре файла базы данных! "),
                             QStringLiteral("Не удалось обновить структуру таблицы "),
                             QStringLiteral("Не удалось создать таблицу ")}) &&
                   gDatabase && absolute(gDatabase->path()) == work_;
        });
}

TEST_F(FileSweepTest, SaveAsANewName) { saveAs(false); }

TEST_F(FileSweepTest, SaveAsOverAnotherDatabase) { saveAs(true); }

TEST_F(FileSweepTest, CopyToADisk) {
    sweep(
        "copy to a removable disk", nullptr,
        [](PromptScript& script) { script.drive(pressOk).answer(vbOK); },
        QStringLiteral("mnuFileSaveTo"), QStringLiteral("База данных скопирована"), 10);
}

TEST_F(FileSweepTest, RestoreFromADisk) {
    // The disk holds an older copy of the working database; restoring it replaces the
    // working file only whole.
    sweep(
        "restore from a removable disk over the working database",
        [&] {
            const QString onDisk = JoinPath(disk_, QStringLiteral("work.mdb"));
            QFile::copy(work_, onDisk);
            QFile(onDisk).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            DbError err;
            std::unique_ptr<Database> db = Database::open(onDisk, true, &err);
            ASSERT_TRUE(db);
            db->execute(QStringLiteral("UPDATE RASP SET NAIM = 'С диска'"));
        },
        [&](PromptScript& script) {
            script.drive(pressOk)
                .answerText(JoinPath(disk_, QStringLiteral("work.mdb")))
                .answer(vbYes);
        },
        QStringLiteral("mnuFileOpenFrom"), QStringLiteral("База данных восстановлена"), 10);
}

TEST_F(FileSweepTest, Compaction) {
    sweep(
        "compaction",
        [] {
            gDatabase->execute(QStringLiteral("CREATE TABLE filler (x)"));
            gDatabase->execute(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                "INSERT INTO filler SELECT randomblob(1000) FROM n"));
            gDatabase->execute(QStringLiteral("DROP TABLE filler"));
        },
        [](PromptScript&) {}, QStringLiteral("mnuToolsAcc"), QStringLiteral("База данных сжата"),
        8);
}
