// The college-size database of the benchmarks, generated small: a file the program's
// own check accepts, with sound references and the same rows for the same seed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "CollegeGenerator.h"
#include "bench/SmallCollege.h"
#include "db/DatabaseFile.h"
#include "db/Schema.h"
#include "db/SharedState.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

qint64 count(Database& db, const char* sql) {
    const QVariant v = db.scalar(QString::fromUtf8(sql));
    EXPECT_TRUE(db.lastError().ok()) << sql << ": " << db.lastError().description.toStdString();
    return v.toLongLong();
}

// The rows of the journal tables and the load, in a stable order, as one text.
QString journalRows(Database& db) {
    QString text;
    for (const char* sql :
         {"SELECT group_concat(ID || uv || nuv || dat || UR || IDD || IDDG, ',') FROM "
          "(SELECT * FROM POS ORDER BY rowid)",
          "SELECT group_concat(ID || IDD || OC || DAT || it || TEK, ',') FROM "
          "(SELECT * FROM USP ORDER BY rowid)",
          "SELECT group_concat(IDP || IDG || IDD || IDGG || IDNN, ',') FROM "
          "(SELECT * FROM SPNAGR ORDER BY IDN)",
          "SELECT group_concat(FAM || IM || IDGG || coalesce(prikazOtch, ''), ',') FROM "
          "(SELECT * FROM SPSTUD ORDER BY ID)"})
        text += db.scalar(QString::fromUtf8(sql)).toString() + QLatin1Char('\n');
    return text;
}

}  // namespace

TEST(CollegeGenerator, WritesAFileTheProgramAcceptsWithSoundReferences) {
    const QString path = TestFile(QStringLiteral("college.mdb"));
    CollegeCounts counts;
    QString error;
    ASSERT_TRUE(GenerateCollegeDatabase(path, SmallCollege(), 7, &counts, &error))
        << error.toStdString();

    PromptScript script;
    ASSERT_TRUE(CreateOrCheckDatabase(path, false));
    EXPECT_TRUE(script.records().isEmpty()) << script.texts().join(QLatin1Char('\n')).toStdString();

    DbError err;
    std::unique_ptr<Database> db = Database::open(path, true, &err);
    ASSERT_TRUE(db);
    // What the counts say is what the file holds.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM SPOTD"), 2);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM SPGRUP"), 3);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM SPSTUD"), counts.students);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM SPSTUD WHERE coalesce(prikazOtch, '') <> ''"),
              counts.expelled);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM SPPREP"), 6);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM SPPRED"), 24);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM SPNAGR"), counts.loads);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM UROKI"), counts.lessons);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM POS"), counts.absences);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM USP"), counts.grades());
    EXPECT_EQ(count(*db, "SELECT count(*) FROM HOLI"), counts.holidays);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM USERS"), counts.users);
    // Near the asked-for sizes, every kind of grade present.
    EXPECT_NEAR(double(counts.absences), 3000.0, 600.0);
    EXPECT_NEAR(double(counts.grades()), 4000.0, 800.0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM USP WHERE it = 0 AND TEK = -1"),
              counts.lessonGrades);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM USP WHERE it = 0 AND TEK = 0"),
              counts.monthlyGrades);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM USP WHERE it = -1 AND TEK = 0"), counts.finalGrades);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM USP WHERE OC = 1"), counts.passes);
    // Monthly grades entered over: a cell's second row, stored later, dated in its month
    // and with another mark; never a third.
    EXPECT_EQ(count(*db,
                    "SELECT count(*) FROM USP u JOIN USP v ON v.ID = u.ID AND v.IDD = u.IDD "
                    "AND substr(v.DAT, 1, 7) = substr(u.DAT, 1, 7) AND v.rowid > u.rowid AND "
                    "v.OC <> u.OC WHERE u.it = 0 AND u.TEK = 0 AND v.it = 0 AND v.TEK = 0"),
              counts.regradedMonthly);
    EXPECT_EQ(count(*db,
                    "SELECT count(*) FROM (SELECT 1 FROM USP WHERE it = 0 AND TEK = 0 GROUP BY "
                    "ID, IDD, substr(DAT, 1, 7) HAVING count(*) > 2)"),
              0);
    EXPECT_GT(counts.regradedMonthly, 0);
    EXPECT_GT(counts.lessonGrades, 0);
    EXPECT_GT(counts.monthlyGrades, 0);
    EXPECT_GT(counts.passes, 0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM USP WHERE OC NOT BETWEEN 1 AND 5"), 0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM POS WHERE uv + nuv = 0"), 0);

    // Every reference leads to a row.
    for (const char* orphan : {
             "SELECT count(*) FROM POS WHERE ID NOT IN (SELECT ID FROM SPSTUD)",
             "SELECT count(*) FROM USP WHERE ID NOT IN (SELECT ID FROM SPSTUD)",
             "SELECT count(*) FROM USP WHERE IDD NOT IN (SELECT IDD FROM SPPRED)",
             "SELECT count(*) FROM SPSTUD WHERE IDG NOT IN (SELECT IDG FROM SPGRUP)",
             "SELECT count(*) FROM SPGRUP WHERE IDO NOT IN (SELECT IDO FROM SPOTD)",
             "SELECT count(*) FROM SPNAGR WHERE IDP NOT IN (SELECT IDP FROM SPPREP)",
             "SELECT count(*) FROM SPNAGR WHERE IDD NOT IN (SELECT IDD FROM SPPRED)",
             "SELECT count(*) FROM SPNAGR WHERE IDA NOT IN (SELECT IDA FROM SPKAUD)",
             "SELECT count(*) FROM UROKI WHERE IDN NOT IN (SELECT IDN FROM SPNAGR)",
             "SELECT count(*) FROM UROKI WHERE IDR NOT IN (SELECT IDR FROM SPRASP)",
             "SELECT count(*) FROM UROKI u JOIN SPNAGR n ON n.IDN = u.IDN WHERE n.IDG <> u.IDG "
             "OR n.IDD <> u.IDD OR n.IDP <> u.IDP OR n.IDGG <> u.IDGG OR n.IDNN <> u.IDNN",
             // A student's absence belongs to a lesson of his group on that day and hour.
             "SELECT count(*) FROM POS p JOIN SPSTUD s ON s.ID = p.ID WHERE NOT EXISTS (SELECT 1 "
             "FROM UROKI u WHERE u.IDG = s.IDG AND u.DAT = p.dat AND u.UR = p.UR AND u.IDD = "
             "p.IDD AND u.IDGG = p.IDDG)",
         })
        EXPECT_EQ(count(*db, orphan), 0) << orphan;
    // Both subgroups are used, by students and by loads.
    EXPECT_EQ(count(*db, "SELECT count(DISTINCT IDGG) FROM SPSTUD"), 2);
    EXPECT_EQ(count(*db, "SELECT count(DISTINCT IDGG) FROM SPNAGR WHERE IDGG > 0"), 2);
    // Linked loads: each link has two members, the first of which gives its key.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM SPNAGR WHERE IDNN > 0"), counts.linkedLoads);
    EXPECT_GT(counts.linkedLoads, 0);
    EXPECT_EQ(count(*db,
                    "SELECT count(*) FROM (SELECT IDNN, count(*) AS n, min(IDN) AS first FROM "
                    "SPNAGR WHERE IDNN > 0 GROUP BY IDNN) WHERE n <> 2 OR first <> IDNN"),
              0);
    // A load's hours are its lessons.
    EXPECT_EQ(count(*db,
                    "SELECT count(*) FROM SPNAGR n WHERE n.CH <> (SELECT count(*) FROM UROKI u "
                    "WHERE u.IDN = n.IDN) OR n.CHSEM <> 2 * n.CH"),
              0);
    // The study period is the last year the lessons cover.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT DATN || ' ' || DATK FROM RASP")).toString(),
              QStringLiteral("2022-09-01 2023-06-30"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT max(DAT) FROM UROKI")).toString(),
              QStringLiteral("2023-06-30"));
}

// The journals are written as a college fills them: day after day, each day's rows of
// every group, so a student's rows are spread over the whole file, not packed together.
TEST(CollegeGenerator, JournalsAreWrittenDayByDayAcrossAllGroups) {
    const QString path = TestFile(QStringLiteral("days.mdb"));
    QString error;
    ASSERT_TRUE(GenerateCollegeDatabase(path, SmallCollege(), 5, nullptr, &error))
        << error.toStdString();
    DbError err;
    std::unique_ptr<Database> db = Database::open(path, true, &err);
    ASSERT_TRUE(db);
    // No row of a day comes after a row of a later day (lessons, absences, lesson grades).
    for (const char* backwards : {
             "SELECT count(*) FROM UROKI a JOIN UROKI b ON b.rowid = (SELECT min(rowid) FROM "
             "UROKI WHERE rowid > a.rowid) WHERE b.DAT < a.DAT",
             "SELECT count(*) FROM POS a JOIN POS b ON b.rowid = (SELECT min(rowid) FROM POS "
             "WHERE rowid > a.rowid) WHERE b.dat < a.dat",
             "SELECT count(*) FROM (SELECT rowid AS r, DAT FROM USP WHERE TEK <> 0) a JOIN "
             "(SELECT rowid AS r, DAT FROM USP WHERE TEK <> 0) b ON b.r = (SELECT min(rowid) "
             "FROM USP WHERE TEK <> 0 AND rowid > a.r) WHERE b.DAT < a.DAT",
         })
        EXPECT_EQ(count(*db, backwards), 0) << backwards;
    // Every group has lessons on the first study day, written before the second day's.
    EXPECT_EQ(count(*db,
                    "SELECT count(DISTINCT IDG) FROM UROKI WHERE rowid < (SELECT min(rowid) "
                    "FROM UROKI WHERE DAT > (SELECT min(DAT) FROM UROKI))"),
              3);
    // A month's monthly grades come after its lessons' grades and before the next
    // month's lessons.
    EXPECT_EQ(count(*db,
                    "SELECT count(*) FROM USP m JOIN USP l ON l.TEK <> 0 AND "
                    "substr(l.DAT, 1, 7) > substr(m.DAT, 1, 7) WHERE m.TEK = 0 AND m.it = 0 "
                    "AND l.rowid < m.rowid"),
              0);
}

TEST(CollegeGenerator, SameSeedSameRowsOtherSeedOtherRows) {
    auto rowsOf = [](const QString& name, quint32 seed) {
        const QString path = TestFile(name);
        QString error;
        EXPECT_TRUE(GenerateCollegeDatabase(path, SmallCollege(), seed, nullptr, &error))
            << error.toStdString();
        DbError err;
        std::unique_ptr<Database> db = Database::open(path, true, &err);
        return db ? journalRows(*db) : QString();
    };
    const QString first = rowsOf(QStringLiteral("a.mdb"), 11);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(rowsOf(QStringLiteral("b.mdb"), 11), first);
    EXPECT_NE(rowsOf(QStringLiteral("c.mdb"), 12), first);
}

TEST(CollegeGenerator, ExistingFileIsNeitherOverwrittenNorRemoved) {
    const QString path = WriteTestFile(QStringLiteral("taken.mdb"), "not ours");
    QString error;
    EXPECT_FALSE(GenerateCollegeDatabase(path, SmallCollege(), 1, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not ours"));
}

// The command that writes one file: help is printed, anything it does not know is refused
// with its usage, and neither writes a file.
TEST(CollegeGeneratorCommand, HelpAndWrongArgumentsWriteNothing) {
    struct Case {
        QStringList args;
        int exitCode;
        const char* out;  // in standard output
        const char* err;  // in standard error
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: tessora_gen_college [--scale N] [--seed S] FILE", ""},
        {{"--scale", "2", "--help", "x.mdb"}, 0, "usage:", ""},
        {{"--version"}, 2, "", "unknown option: --version\nusage: tessora_gen_college"},
        {{"x.mdb", "--sede", "3"}, 2, "", "unknown option: --sede"},
        {{"--scale"}, 2, "", "--scale needs a value"},
        {{"--scale", "0", "x.mdb"}, 2, "", "bad value for --scale: 0"},
        {{"a.mdb", "b.mdb"}, 2, "", "one FILE only: b.mdb"},
        {{}, 2, "", "no FILE given"},
    };
    const QDir folder(TestFolder());
    for (const Case& c : cases) {
        const std::string what = c.args.join(QLatin1Char(' ')).toStdString();
        QProcess p;
        p.setWorkingDirectory(folder.path());
        p.start(QStringLiteral(TESSORA_GEN_COLLEGE), c.args);
        // A wrong argument must not start a generation: a bounded wait, then stop it.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << what << ": still running after 30 s";
        }
        EXPECT_EQ(p.exitCode(), c.exitCode) << what;
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QLatin1String(c.out)))
            << what;
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QLatin1String(c.err)))
            << what;
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{}) << what;
    }
}
