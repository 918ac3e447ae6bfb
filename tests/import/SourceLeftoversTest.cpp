// Both imports' database sources (the directory import from a database, the lessons
// import) with what a crash and a copy made by hand leave beside them: the source is read
// without anything made or changed beside it (a file in the write-ahead log's mode read
// from a private copy, where the engine plays its log in and makes the log's index), and a
// journal of an unfinished write or another copy's log is named as what stops the read.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFileInfo>

#include "db/SharedState.h"
#include "import/Form1.h"
#include "import/ImportConfig.h"
#include "import/ImportLoaders.h"
#include "import/ImportWindows.h"
#include "import/LessonsImport.h"
#include "import/SourceDatabase.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "support/DbFixture.h"
#include "support/EngineLeftovers.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"

namespace {

QString refusalFor(Leftover leftover, const QString& path) {
    switch (leftover) {
        case Leftover::OwnJournal:
        case Leftover::AnotherDatabasesJournal:
            return ExpectedUnfinishedWrite(path);
        case Leftover::AnotherCopysLog:
            return ExpectedStrayLog(path);
        case Leftover::OwnWriteAheadLog:
            break;
    }
    return QString();
}

class SourceLeftovers : public testing::Test {
protected:
    void SetUp() override {
        OpenEmptyDatabase(QStringLiteral("work.mdb"));
        ASSERT_TRUE(gDatabase);
        gSchoolMode = 0;
    }
    void TearDown() override { CloseTestDatabase(); }

    // A source of the program's (the sample database) in a folder of the case's own, with
    // the leftover beside it; *students: how many students it holds as it should be read.
    static QString source(const LeftoverRow& row, qint64* students) {
        const QString work = gDatabase->path();
        QDir().mkpath(TestFile(QString::fromLatin1(row.name)));
        const QString path =
            OpenSampleDatabase(QString::fromLatin1(row.name) + QStringLiteral("/source.mdb"));
        CloseTestDatabase();
        *students = LeaveBeside(row.leftover, path);
        DbError err;
        gDatabase = Database::open(work, true, &err);
        return path;
    }
};

class SourceLeftoversWindows : public SourceLeftovers {
protected:
    void SetUp() override {
        SourceLeftovers::SetUp();
        shell_ = new FakeShell(3, 2026);
        SetShell(shell_);
    }
    void TearDown() override {
        SetShell(nullptr);
        delete shell_;
        ProcessEvents();
        SourceLeftovers::TearDown();
    }
    FakeShell* shell_ = nullptr;
};

}  // namespace

TEST_F(SourceLeftovers, BothImportsReadTheSourceAsItStandsOrNameWhatStopsTheRead) {
    for (const LeftoverRow& row : Leftovers()) {
        SCOPED_TRACE(row.name);
        qint64 students = 0;
        const QString path = source(row, &students);
        const QMap<QString, QByteArray> before = FilesAt(path);
        const QString refusal = refusalFor(row.leftover, path);

        // The directory import of students from the database.
        const ImportLoadResult loaded = LoadImportFile(
            MakeImportConfig(kKindStudents, 0, gDatabase.get()), kFileDatabase, path, QString());
        EXPECT_EQ(FilesAt(path), before);
        if (refusal.isEmpty()) {
            EXPECT_EQ(loaded.message, QString());
            EXPECT_EQ(loaded.rows.size(), students);
        } else {
            EXPECT_EQ(loaded.message, refusal);
            EXPECT_EQ(loaded.style, vbExclamation);
            EXPECT_TRUE(loaded.closeDialog);
            EXPECT_EQ(loaded.rows.size(), 0);
        }

        // The lessons import's reading of the same file.
        DbError err;
        const std::unique_ptr<LessonsSource> lessons =
            LessonsSource::open(path, QDate(2026, 2, 1), QDate(2026, 2, 28), &err);
        EXPECT_EQ(FilesAt(path), before);
        if (refusal.isEmpty()) {
            EXPECT_TRUE(lessons) << err.description.toStdString();
        } else {
            EXPECT_FALSE(lessons);
            EXPECT_EQ(err.description, refusal);
        }
        // Every private copy gone with its reading.
        EXPECT_EQ(TemporariesIn(ProgramFolder()), QStringList());
    }
}

// The windows: the lessons import names the journal alone; the directory import names it
// and never opens empty.
TEST_F(SourceLeftoversWindows, AJournalBesideTheSourceIsNamedAndNoWindowOpensEmpty) {
    LeftoverRow row = Leftovers().front();
    ASSERT_EQ(row.leftover, Leftover::OwnJournal);
    qint64 students = 0;
    const QString path = source(row, &students);
    const QMap<QString, QByteArray> before = FilesAt(path);
    {
        PromptScript script;
        script.answerText(path);
        Form1 w;
        EXPECT_FALSE(w.Form_Load(QDate(2026, 3, 15)));
        EXPECT_EQ(script.texts().mid(1), QStringList{ExpectedUnfinishedWrite(path)});
        EXPECT_EQ(script.records().value(1).icon, vbExclamation);
        EXPECT_EQ(shell_->statusText(), QStringLiteral("Файл не был открыт."));
    }
    {
        PromptScript script;
        script.answerFileOfType(path, 5);
        gSprKind = kKindStudents;
        RunImportDialog(nullptr);
        QStringList shown;
        for (const PromptRecord& r : script.records())
            if (r.kind == PromptKind::MessageBox)
                shown << r.text;
            else if (r.kind != PromptKind::OpenFile)
                shown << r.dialogClass;
        EXPECT_EQ(shown, QStringList{ExpectedUnfinishedWrite(path)});
        EXPECT_NE(shell_->statusText(), QStringLiteral("Данные загружены в окно диалога."));
    }
    EXPECT_EQ(FilesAt(path), before);
}
