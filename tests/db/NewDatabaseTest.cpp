// The working database: a new file in the program folder, checked, opened and filled
// with the sample records.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "db/DatabaseFile.h"
#include "db/NewDatabase.h"
#include "db/SharedState.h"
#include "platform/FileWrite.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "support/BadFiles.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// The tables the sample records fill. A database made without sample records must hold zero rows
// in each of them, while the schema tables such as USERS and MONTH keep their own rows.
const char* const kSampleTables[] = {"SPPREP", "SPGRUP", "SPPRED", "SPOTD", "SPNAGR",
                                     "SPSTUD", "UROKI",  "USP",    "POS"};

// Runs a one-value query on the working database and returns it as a number. A failed query is
// recorded as a non-fatal failure showing the SQL and the engine's description, and the invalid
// result converts to 0, so the caller's own comparison fails as well and the test keeps running.
qlonglong count(const QString& sql, const QVariantList& params = {}) {
    const QVariant v = gDatabase->scalar(sql, params);
    EXPECT_TRUE(gDatabase->lastError().ok())
        << sql.toStdString() << ": " << gDatabase->lastError().description.toStdString();
    return v.toLongLong();
}

// Returns the row count of one table. The name is pasted into the SQL text, so only the fixed
// table names written in these tests should be passed.
qlonglong rows(const char* table) {
    return count(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
}

// Returns the SHA-256 of the whole file, so a test can show that a file it did not own is
// unchanged byte for byte after a failed creation.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Checks that the one settings row carries the version stamp. The three parts are packed as major
// * 1000000 + minor * 1000 + revision, so 4000000 reads as 4.0.0, which agrees with appMajor being
// 4.
void expectStampedSettingsRow() {
    EXPECT_EQ(rows("RASP"), 1);
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT appMajor * 1000000 + appMinor * 1000 + appRevision FROM RASP")),
              4000000);
}

// Breaks one lesson's date far into the lessons, so rows before it are already written.
QString breakOneLesson(const QString& table, const QString& builtIn) {
    // Only the UROKI text is changed. Every other table gets its built-in sample text back as it
    // was, so those tables are written normally first.
    if (table != QLatin1String("UROKI")) return builtIn;
    // Splitting on the apostrophe and joining back on it restores the text exactly, except for the
    // one piece replaced. That piece is at 4000 * 12 = 48000, so the text must split into more
    // pieces than that. The piece becomes a 31st of February, which the conversion cannot accept.
    QStringList values = builtIn.split(QLatin1Char('\''));
    values[4000 * 12] = QStringLiteral("31.02.2022");
    return values.join(QLatin1Char('\''));
}

// Installs a sample-text hook for one scope and removes it in the destructor. A failing ASSERT
// that returns early therefore cannot leave the hook active for the tests that follow.
struct HookGuard {
    explicit HookGuard(SampleTextHook hook) { SetSampleTextHook(hook); }
    ~HookGuard() { SetSampleTextHook(nullptr); }
};

}  // namespace

TEST(NewDatabase, TakesTheFirstFreeNameInTheProgramFolder) {
    // Each case lists the files already in the program folder and the name the new database must
    // take. The lowest free number wins, so a gap at tess0 is filled before tess2 is used.
    const struct {
        QStringList present;
        QString expected;
    } cases[] = {
        {{}, QStringLiteral("tess0.mdb")},
        {{"tess0.mdb", "tess1.mdb"}, QStringLiteral("tess2.mdb")},
        {{"tess1.mdb"}, QStringLiteral("tess0.mdb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // All three candidate names are deleted first, so each case starts from its own files and
        // not from the database the previous case made.
        for (const char* name : {"tess0.mdb", "tess1.mdb", "tess2.mdb"})
            QFile::remove(TestFile(name));
        // The files put in place hold plain text, not a database, so afterwards they can be told
        // apart and shown untouched.
        for (const QString& name : c.present) WriteTestFile(name, "someone else's");
        // Collects the prompts raised while it is in scope. An empty record list means the
        // creation showed the user nothing.
        PromptScript script;
        QString path;
        // An empty path lets CreateNewDatabase pick the name, and the chosen full path is written
        // back into it. With true no sample records are added, as the next test shows.
        EXPECT_TRUE(CreateNewDatabase(path, true));
        EXPECT_TRUE(script.records().isEmpty())
            << script.texts().join(QLatin1Char('\n')).toStdString();
        // The chosen name must sit in the program folder and match the file the working database
        // actually opened.
        EXPECT_EQ(path, JoinPath(ProgramFolder(), c.expected));
        ASSERT_TRUE(gDatabase);
        EXPECT_EQ(QFileInfo(gDatabase->path()).fileName(), c.expected);
        for (const QString& name : c.present) {
            QFile f(TestFile(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("someone else's")) << "left as it was";
        }
        // Closes the working database so the next case can delete its file and start over.
        CloseTestDatabase();
    }
}

TEST(NewDatabase, WithoutSampleRecordsHoldsOnlyTheSchemaRows) {
    // A name the caller gives is used as it is. The function must not swap it for a tessN name,
    // which the comparison with the copy checks.
    QString path = TestFile(QStringLiteral("given.mdb"));
    const QString given = path;
    PromptScript script;
    ASSERT_TRUE(CreateNewDatabase(path, true));
    EXPECT_TRUE(script.records().isEmpty());
    EXPECT_EQ(path, given);
    ASSERT_TRUE(gDatabase);
    // RASP already has its row without the sample records, but NAIM stays an invalid value there.
    // The sample records fill it, as the next test checks.
    std::unique_ptr<Recordset> rasp = gDatabase->openTable(QStringLiteral("RASP"));
    ASSERT_TRUE(rasp);
    EXPECT_FALSE(rasp->eof());
    EXPECT_EQ(rasp->value(QStringLiteral("appMajor")).toInt(), 4);
    EXPECT_FALSE(rasp->value(QStringLiteral("NAIM")).isValid());
    // Every sample table exists but is empty.
    for (const char* t : kSampleTables) EXPECT_EQ(rows(t), 0) << t;
    expectStampedSettingsRow();
    // USERS and MONTH rows come with the schema itself, so they are present even when no sample
    // records are made.
    EXPECT_EQ(rows("USERS"), 3);
    EXPECT_EQ(rows("MONTH"), 12);
    // The file is held: nobody else gets in while it is the working database.
    DbError err;
    // A second open of the same path must fail while this database is the working one.
    EXPECT_FALSE(Database::open(path, false, &err));
}

TEST(NewDatabase, SampleRecordsHaveTheirCountsShapesAndRelations) {
    QString path;
    PromptScript script;
    // With false the sample records are written. The empty path makes the file land as tess0.mdb
    // in the program folder.
    ASSERT_TRUE(CreateNewDatabase(path, false));
    EXPECT_TRUE(script.records().isEmpty()) << script.texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(gDatabase);
    EXPECT_EQ(path, JoinPath(ProgramFolder(), QStringLiteral("tess0.mdb")));

    // These are the exact row counts of the built-in sample text. Any change to that text must
    // change these numbers too.
    const std::pair<const char*, int> counts[] = {
        {"SPPREP", 57}, {"SPGRUP", 25},  {"SPPRED", 84}, {"SPOTD", 4}, {"SPNAGR", 351},
        {"SPSTUD", 99}, {"UROKI", 7787}, {"USP", 2039},  {"POS", 179},
    };
    for (const auto& [table, n] : counts) EXPECT_EQ(rows(table), n) << table;

    // Directory keys run from 1 without gaps.
    const std::pair<const char*, const char*> keys[] = {
        {"SPPREP", "IDP"}, {"SPGRUP", "IDG"}, {"SPPRED", "IDD"}, {"SPOTD", "IDO"},
        {"SPSTUD", "ID"},  {"SPNAGR", "IDN"}, {"UROKI", "ID"},
    };
    // The query packs the lowest key, highest key, distinct count and total count into one text.
    // For SPOTD, with 4 rows, it must read "1-4-4-4". The keys start at 1 and end at the row
    // count. Distinct equal to total means no duplicates and no NULLs, because count(DISTINCT)
    // skips NULLs and count(*) does not. Together this leaves no gaps.
    for (const auto& [table, key] : keys) {
        const QString sql =
            QStringLiteral(
                "SELECT min(%2) || '-' || max(%2) || '-' || count(DISTINCT %2) || '-' "
                "|| count(*) FROM %1")
                .arg(QLatin1String(table), QLatin1String(key));
        const qlonglong n = rows(table);
        EXPECT_EQ(gDatabase->scalar(sql).toString(), QStringLiteral("1-%1-%1-%1").arg(n)) << table;
    }

    // Every key names an existing row.
    const char* const references[][4] = {
        {"SPGRUP", "IDO", "SPOTD", "IDO"},  {"SPGRUP", "IDP", "SPPREP", "IDP"},
        {"SPNAGR", "IDP", "SPPREP", "IDP"}, {"SPNAGR", "IDG", "SPGRUP", "IDG"},
        {"SPNAGR", "IDD", "SPPRED", "IDD"}, {"SPSTUD", "IDG", "SPGRUP", "IDG"},
        {"UROKI", "IDP", "SPPREP", "IDP"},  {"UROKI", "IDG", "SPGRUP", "IDG"},
        {"UROKI", "IDD", "SPPRED", "IDD"},  {"USP", "ID", "SPSTUD", "ID"},
        {"USP", "IDD", "SPPRED", "IDD"},    {"POS", "ID", "SPSTUD", "ID"},
        {"POS", "IDD", "SPPRED", "IDD"},
    };
    // Counts child rows whose key is NULL or missing from the parent. NULL keys are counted
    // separately because NOT IN on a NULL value never yields true.
    for (const auto& r : references) {
        const QString sql =
            QStringLiteral(
                "SELECT count(*) FROM %1 WHERE %2 IS NULL OR %2 NOT IN (SELECT %4 FROM %3)")
                .arg(QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2]),
                     QLatin1String(r[3]));
        EXPECT_EQ(count(sql), 0) << r[0] << "." << r[1];
    }
    // Every lesson has its teaching load; every absence is on a lesson of the student's group.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UROKI u WHERE NOT EXISTS (SELECT 1 FROM "
                                   "SPNAGR n WHERE n.IDG = u.IDG "
                                   "AND n.IDGG = u.IDGG AND n.IDD = u.IDD AND n.IDP = u.IDP)")),
              0);
    // Each POS row, joined to its student, must match a UROKI row of the student's group with the
    // same date, UR and IDD. A POS row whose ID has no student drops out of this join; the
    // reference check above catches it instead.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT count(*) FROM POS p JOIN SPSTUD s ON s.ID = p.ID WHERE NOT EXISTS "
                  "(SELECT 1 FROM UROKI u "
                  "WHERE u.IDG = s.IDG AND u.DAT = p.dat AND u.UR = p.UR AND u.IDD = p.IDD)")),
              0);

    // Shapes that pass through the conversions: flags, dates, codes with a leading zero.
    EXPECT_EQ(
        gDatabase
            ->scalar(QStringLiteral("SELECT group_concat(c) FROM (SELECT count(*) AS c FROM SPGRUP "
                                    "GROUP BY IDO ORDER BY IDO)"))
            .toString(),
        QStringLiteral("12,5,5,3"));
    // IDGG = 0 is counted because zero values must survive the conversion rather than turn into
    // NULL.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SPNAGR WHERE IDGG = 0")), 276);
    // The two POL counts add up to all 99 SPSTUD rows (69 + 30), so no student has a third value.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SPSTUD WHERE POL = -1")), 69);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SPSTUD WHERE POL = 0")), 30);
    // The three USP combinations add up to all 2039 rows (1471 + 374 + 194), so every row falls
    // into exactly one of them.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM USP WHERE it = 0 AND TEK = -1")), 1471);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM USP WHERE it = 0 AND TEK = 0")), 374);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM USP WHERE it = -1 AND TEK = 0")), 194);
    // The four POS combinations add up to all 179 rows (104 + 68 + 6 + 1).
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM POS WHERE uv = 0 AND nuv = 2")), 104);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM POS WHERE uv = 2 AND nuv = 0")), 68);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM POS WHERE uv = 1 AND nuv = 1")), 6);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM POS WHERE uv = 1 AND nuv = 0")), 1);
    // The lesson dates come back as ISO text, so min and max order them as dates. There are 102
    // distinct days between the first and last lesson.
    EXPECT_EQ(gDatabase
                  ->scalar(QStringLiteral(
                      "SELECT min(DAT) || ' ' || max(DAT) || ' ' || count(DISTINCT DAT) "
                      "FROM UROKI"))
                  .toString(),
              QStringLiteral("2022-09-01 2022-12-29 102"));
    // openTable returns a cursor; eof and moveNext walk every SPOTD row.
    auto spotd = gDatabase->openTable(QStringLiteral("SPOTD"));
    for (; !spotd->eof(); spotd->moveNext()) {
        const QString code = spotd->value(QStringLiteral("KOD")).toString();
        // KOD must keep all six characters. The LIKE '0%' count below shows that all four codes
        // start with a zero, which a numeric conversion would drop.
        EXPECT_EQ(code.size(), 6) << code.toStdString();
        EXPECT_EQ(spotd->value(QStringLiteral("SOKR")).toString().size(), 1);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SPOTD WHERE KOD LIKE '0%'")), 4);

    // The settings row: still one, sample values in, the stamp and study period kept.
    expectStampedSettingsRow();
    std::unique_ptr<Recordset> rasp = gDatabase->openTable(QStringLiteral("RASP"));
    ASSERT_TRUE(rasp);
    EXPECT_FALSE(rasp->eof());
    // The settings row keeps its first key after the sample values are written into it.
    EXPECT_EQ(rasp->value(QStringLiteral("IDR")).toInt(), 1);
    // DATR and DATN are compared as QDate values, not as text.
    EXPECT_EQ(rasp->value(QStringLiteral("DATR")), QVariant(QDate(2022, 9, 1)));
    EXPECT_EQ(rasp->value(QStringLiteral("DATN")), QVariant(QDate(2022, 9, 1)));
    // The yes/no fields compare equal to bool values.
    EXPECT_EQ(rasp->value(QStringLiteral("AvtSave")), QVariant(true));
    EXPECT_EQ(rasp->value(QStringLiteral("Uroki")), QVariant(true));
    EXPECT_EQ(rasp->value(QStringLiteral("LockOR")), QVariant(false));
    EXPECT_EQ(rasp->value(QStringLiteral("MNJ")).toInt(), 0);
    // NAIM is now filled, while it stayed invalid in the database made without sample records.
    EXPECT_FALSE(rasp->value(QStringLiteral("NAIM")).toString().isEmpty());
    // The schema rows are untouched by the sample records.
    EXPECT_EQ(rows("USERS"), 3);
    EXPECT_EQ(rows("MONTH"), 12);
    // EXAM is empty whether or not sample records are made.
    EXPECT_EQ(rows("EXAM"), 0);
}

TEST(NewDatabase, FailureInTheSampleRecordsLeavesNoneOfThem) {
    // The hook puts an impossible date deep in the UROKI text, so many lesson rows are already
    // written when the conversion fails.
    HookGuard hook(breakOneLesson);
    QString path;
    PromptScript script;
    // The failure shows exactly one message, with the engine's error number and description and
    // the exclamation icon.
    EXPECT_FALSE(CreateNewDatabase(path, false));
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_EQ(
        script.records().first().text,
        QStringLiteral(
            "Произошла ошибка при создании файла базы данных. Ошибка: 3421 Ошибка преобразования "
            "типа данных."));
    EXPECT_EQ(script.records().first().icon, int(vbExclamation));
    // No working database remains after the failure, even one half filled.
    EXPECT_FALSE(gDatabase);
    // Nothing half made is left behind: no database, no file under a temporary name.
    EXPECT_EQ(path, JoinPath(ProgramFolder(), QStringLiteral("tess0.mdb")));
    EXPECT_EQ(QDir(TestFolder()).entryList({QStringLiteral("tess*")}, QDir::Files), QStringList());
}

// The disk filling up while the sample records are written: the engine's description
// closes the message with its own full stop.
TEST(NewDatabase, AFullDiskIsToldInOneSentence) {
    QString path;
    {
        PromptScript script;
        // Arming at 0 lets this first creation succeed, as the ASSERT requires, while the
        // statements it runs are counted. That count tells where the middle of the sample records
        // lies.
        ArmStatementFault(0, SQLITE_FULL);
        ASSERT_TRUE(CreateNewDatabase(path, false));
    }
    // The count is read before disarming, so it covers exactly the statements of the first
    // creation.
    const quint64 statements = StatementsSinceArmed();
    DisarmStatementFault();
    CloseTestDatabase();
    // The first database is closed and its file deleted, so the second run takes the same name
    // again.
    QFile::remove(path);
    // Halfway through the sample records.
    ArmStatementFault(statements / 2, SQLITE_FULL);
    path.clear();
    PromptScript script;
    // With the full-disk error raised halfway through, creation fails and shows only the single
    // message below.
    EXPECT_FALSE(CreateNewDatabase(path, false));
    DisarmStatementFault();
    EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Произошла ошибка при создании файла "
                                                         "базы данных. Ошибка: 3035 Недостаточно "
                                                         "места на диске.")});
    EXPECT_FALSE(gDatabase);
    EXPECT_EQ(QDir(TestFolder()).entryList({QStringLiteral("tess*")}, QDir::Files), QStringList());
    // No leftover temporary remains in the folder after the failure either.
    EXPECT_EQ(TemporariesIn(TestFolder()), QStringList());
}

TEST(NewDatabase, IsBuiltUnderATemporaryNameOfItsOwnAndPrivate) {
    // A file of the name an earlier version built under is someone else's: it stays.
    const QString earlierVersions = WriteTestFile(QStringLiteral("tess0.mdb.part"), "half a file");
    // The hook lambda captures nothing, so it reaches this test's local list through a static
    // pointer set just before.
    static QStringList* seen = nullptr;
    QStringList seenWhileBuilding;
    seen = &seenWhileBuilding;
    HookGuard hook([](const QString& table, const QString& builtIn) {
        // When the SPPREP text is asked for, the build is under way. The listing, with hidden and
        // system files included, shows the folder mid-build.
        if (table == QLatin1String("SPPREP"))
            *seen = QDir(TestFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        return builtIn;
    });
    QString path;
    PromptScript script;
    ASSERT_TRUE(CreateNewDatabase(path, false));
    // While it is built: one short temporary of this process, noted for the next start
    // to clear should the process be killed, and its journal.
    seenWhileBuilding.removeAll(QStringLiteral("tess0.mdb.part"));
    seenWhileBuilding.removeAll(QStringLiteral("tessora.ini"));
    // Exactly one name of the form tessora-….part must be present.
    const QStringList temporaries =
        seenWhileBuilding.filter(QRegularExpression(QStringLiteral("^tessora-.*\\.part$")));
    ASSERT_EQ(temporaries.size(), 1) << seenWhileBuilding.join(QLatin1Char(' ')).toStdString();
    const QString temporary = temporaries.first();
    // The temporary is tied to this process's id.
    EXPECT_EQ(TemporaryWriterOf(temporary), QCoreApplication::applicationPid());
    // QStringList::filter matches substrings, which is why the planted tess0.mdb.part had to be
    // removed first. The final name must not appear until the build ends.
    EXPECT_TRUE(seenWhileBuilding.filter(QStringLiteral("tess0.mdb")).isEmpty())
        << seenWhileBuilding.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(seenWhileBuilding.contains(QStringLiteral(".tessora-temporary")));
    // Done: the database under its name, nothing of the temporary beside it.
    EXPECT_EQ(TemporariesIn(TestFolder()), QStringList());
    // The note made during the build is gone once the database is in place.
    EXPECT_FALSE(QFileInfo::exists(TestFile(QStringLiteral(".tessora-temporary"))));
    EXPECT_EQ(QDir(TestFolder()).entryList({QStringLiteral("tess*")}, QDir::Files),
              (QStringList{QStringLiteral("tess0.mdb"), QStringLiteral("tess0.mdb.part")}));
    // Owner read and write only (octal 0600).
    EXPECT_EQ(PermissionBits(path), 0600);
    QFile left(earlierVersions);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    // The file that was there before the build keeps its content.
    EXPECT_EQ(left.readAll(), QByteArray("half a file"));
}

// Another copy of the program takes the name while the new database is built: the file
// it made stays as it is, and the new database takes the next free name; a name the
// caller gave is not taken over either.
TEST(NewDatabase, TakesItsNameOnlyWhereNoFileHasIt) {
    // A static pointer for the same reason as in the previous test: the hook lambda captures
    // nothing.
    static QString* planted = nullptr;
    // One round with a name the caller gives and one where the function picks the first free name.
    for (const bool nameGiven : {true, false}) {
        SCOPED_TRACE(nameGiven ? "a name given" : "the first free name");
        QString other =
            TestFile(nameGiven ? QStringLiteral("своя.mdb") : QStringLiteral("tess0.mdb"));
        planted = &other;
        HookGuard hook([](const QString& table, const QString& builtIn) {
            // The RASP text is asked for while the build is under way, so the other file appears
            // after the name was chosen but before the database takes it.
            if (table == QLatin1String("RASP")) WriteTestFile(*planted, "another copy's file");
            return builtIn;
        });
        QString path = nameGiven ? other : QString();
        PromptScript script;
        // The planted file must survive either way, and no temporary may be left beside it.
        const bool made = CreateNewDatabase(path, false);
        QFile kept(other);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("another copy's file"));
        EXPECT_EQ(TemporariesIn(TestFolder()), QStringList());
        if (nameGiven) {
            // A taken given name makes the creation fail with the "already exists" message. Only
            // the planted file remains among the *.mdb* names.
            EXPECT_FALSE(made);
            EXPECT_FALSE(gDatabase);
            EXPECT_EQ(script.texts(),
                      QStringList{QStringLiteral("Произошла ошибка при создании файла базы данных. "
                                                 "Ошибка: 3204 База данных уже существует.")});
            EXPECT_EQ(QDir(TestFolder()).entryList({QStringLiteral("*.mdb*")}, QDir::Files),
                      QStringList{QStringLiteral("своя.mdb")});
        } else {
            ASSERT_TRUE(made) << script.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(script.texts(), QStringList());
            // When the name was picked, the planted tess0.mdb is passed over and tess1.mdb is
            // taken, sample records included.
            EXPECT_EQ(path, TestFile(QStringLiteral("tess1.mdb")));
            ASSERT_TRUE(gDatabase);
            EXPECT_EQ(gDatabase->path(), path);
            EXPECT_EQ(rows("SPSTUD"), 99);
        }
        // Closes whatever database the round left, so the next round starts without one.
        CloseTestDatabase();
    }
}

TEST(NewDatabase, FailedCreationIsReportedAndClosesTheOpenDatabase) {
    // A database is open before the call, so the test can show that the failure closes it.
    OpenEmptyDatabase(QStringLiteral("open.mdb"));
    ASSERT_TRUE(gDatabase);
    // path names an existing file that is not a database, with a hash taken to show it stays
    // untouched.
    QString path = WriteTestFile(QStringLiteral("taken.mdb"), "not ours");
    const QByteArray before = fileHash(path);
    PromptScript script;
    // Two messages come in order: the unexpected-error one with error 3204, then the general one
    // with error 0 and an empty description.
    EXPECT_FALSE(CreateNewDatabase(path, true));
    EXPECT_EQ(
        script.texts(),
        (QStringList{
            QStringLiteral("Произошла непредвиденная ошибка при создании файла базы данных: 3204 "
                           "База данных уже существует."),
            QStringLiteral("Произошла ошибка при создании файла базы данных. Ошибка: 0 .")}));
    // The last message carries the exclamation icon.
    EXPECT_EQ(script.records().last().icon, int(vbExclamation));
    // The earlier working database is closed even though nothing new was made.
    EXPECT_FALSE(gDatabase);
    EXPECT_EQ(fileHash(path), before);
}
