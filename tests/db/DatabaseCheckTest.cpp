// Checking an existing database file and bringing it up to the current schema.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QSet>

#include "db/DatabaseFile.h"
#include "db/DatabaseUpgrade.h"
#include "db/SharedState.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// Every table with its fields, as "T.F".
QSet<QString> structureOf(Database& db) {
    // Table names go in on their own beside their T.F entries, so set differences catch whole
    // tables as well as single fields gained or lost.
    QSet<QString> items;
    for (const QString& t : db.tableNames()) {
        items << t;
        for (const FieldInfo& f : db.fields(t)) items << t + QLatin1Char('.') + f.name;
    }
    return items;
}

// EXPECT rather than ASSERT lets this helper return a pointer. A failed open still returns null,
// which callers check before use. A handle kept open makes the check report the file as in use, so
// handles are dropped before each check.
std::unique_ptr<Database> openFile(const QString& path) {
    DbError err;
    auto db = Database::open(path, true, &err);
    EXPECT_TRUE(db) << err.description.toStdString();
    return db;
}

// An SQL error fails the running test but the value is still returned, 0 when the scalar is null.
qlonglong count(Database& db, const QString& sql, const QVariantList& params = {}) {
    const QVariant v = db.scalar(sql, params);
    EXPECT_TRUE(db.lastError().ok())
        << sql.toStdString() << ": " << db.lastError().description.toStdString();
    return v.toLongLong();
}

// An up-to-date file, changed by the given statements and closed again.
QString preparedFile(const QStringList& statements,
                     const QString& name = QStringLiteral("case.mdb")) {
    // OpenEmptyDatabase makes a current-schema file that the statements then alter. The file is
    // closed before returning, because a file still open would be refused by the check as in use.
    const QString path = OpenEmptyDatabase(name);
    EXPECT_TRUE(gDatabase);
    for (const QString& sql : statements)
        EXPECT_TRUE(gDatabase->execute(sql))
            << sql.toStdString() << ": " << gDatabase->lastError().description.toStdString();
    CloseTestDatabase();
    return path;
}

}  // namespace

// A created-only file must pass the check with no prompt and end up with every table in the listed
// order, the starting rows and the stamp. A second check must leave the row counts as they were,
// so nothing is inserted twice.
TEST(CheckDatabase, CreateAndCheckGiveTheFullSchema) {
    const QString path = MakeCreatedOnlyFile();
    PromptScript script;
    ASSERT_TRUE(CreateOrCheckDatabase(path, false))
        << script.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(script.records().isEmpty()) << script.texts().join(QLatin1Char('\n')).toStdString();

    auto db = openFile(path);
    ASSERT_TRUE(db);
    // Field order, type codes, sizes and attribute flags as the engine reads them back:
    // the core fields, then the later ones, then those the directories and cards need.
    const std::pair<const char*, const char*> expected[] = {
        {"EXAM", "IDE:4/4/17 ID:4/4/1 IDD:4/4/1 OCEN:4/4/1 TIME:3/2/1"},
        {"MONTH", "MN:2/1/1 NAIM:10/15/2"},
        {"POS", "ID:4/4/1 uv:2/1/1 nuv:2/1/1 dat:8/8/1 UR:3/2/1 IDD:4/4/1 IDDG:4/4/1"},
        {"RASP",
         "IDR:4/4/17 SelKab:1/1/1 LockOR:1/1/1 DATR:8/8/1 URNUL:1/1/1 PrZap:1/1/1 NAIM:10/100/2 "
         "DIR_D:10/50/2 DIR_FIO:10/50/2 OTV_D:10/50/2 OTV_FIO:10/50/2 DIR_P:1/1/1 OTV_P:1/1/1 "
         "TIME_P:1/1/1 DEL_STR:1/1/1 ULAST:1/1/1 UDAY:3/2/1 NO_CALC:1/1/1 ADR:10/255/2 "
         "AUD_GR:1/1/1 "
         "MNJ:2/1/1 AvtSave:1/1/1 Uroki:1/1/1 appMajor:4/4/1 appMinor:4/4/1 appRevision:4/4/1 "
         "DATN:8/8/1 DATK:8/8/1"},
        {"SPGRUP",
         "IDG:4/4/17 IDO:4/4/1 MEMO:10/50/2 IDP:4/4/1 IG:3/2/1 KURS:3/2/1 FINAL:1/1/1 NAIM:10/30/2 "
         "IDF:4/4/1 IDV:4/4/1"},
        {"SPNAGR",
         "IDN:4/4/17 IDP:4/4/1 IDG:4/4/1 IDD:4/4/1 IDT:4/4/1 CHSEM:3/2/1 DATNN:8/8/1 DATKK:8/8/1 "
         "CH:3/2/1 IDGG:2/1/1 MEMO:10/50/2 PRAKT:1/1/1 WITHD:1/1/1 IDZ:4/4/1 IDNN:4/4/1 "
         "NO_CALC:1/1/1 "
         "IDA:4/4/1 PO_ZAM:1/1/1"},
        {"SPOTD", "IDO:4/4/17 SOKR:10/30/2 KOD:10/12/2 NAIM:10/255/2"},
        {"SPPRED", "IDD:4/4/17 KOD:10/20/2 MEMO:10/255/2 NAIM:10/255/2 TRUD:3/2/1"},
        {"SPPREP", "IDP:4/4/17 MEMO:10/50/2 TABNOM:10/10/2 FAMIO:10/255/2 IDK:4/4/1"},
        {"SPSTUD",
         "ID:4/4/17 IDG:4/4/1 IDGG:4/4/1 D_R:8/8/1 DOC:10/255/2 KURS:12/0/2 POL:1/1/1 FAM:10/50/2 "
         "IM:10/50/2 OTCH:10/50/2 MEMO:10/50/2 ADR:10/255/2 TEL:10/255/2 prikazOtch:10/255/2 "
         "prichOtch:10/255/2"},
        {"UROKI",
         "ID:4/4/17 DAT:8/8/1 UR:3/2/1 IDP:4/4/1 IDG:4/4/1 IDGG:2/1/1 IDA:4/4/1 IDD:4/4/1 "
         "IDN:4/4/1 "
         "IDR:4/4/1 ZP:1/1/1 MORE:1/1/1 HAND:1/1/1 IDI:4/4/1 IDNN:4/4/1"},
        {"USP", "ID:4/4/1 IDD:4/4/1 OC:2/1/1 DAT:8/8/1 it:1/1/1 TEK:1/1/1"},
        {"USERS", "IDU:4/4/17 NAIM:10/50/2 ROLE:2/1/1 PSSW:10/255/2"},
        {"SPAUD", "IDT:4/4/17 NAIM:10/20/2 SOKR:10/2/2 IT:3/2/1"},
        {"SPKAUD",
         "IDA:4/4/17 IDT:4/4/1 MEMO:10/20/2 IA:3/2/1 KAUDI:10/10/2 KOL:3/2/1 TIM1:10/10/2 "
         "TIM2:10/10/2"},
        {"SPTIPZ", "IDZ:4/4/17 NAIM:10/50/2 MEMO:10/150/2"},
        {"SPKAF", "IDK:4/4/17 NAIM:10/100/2 MEMO:10/255/2"},
        {"HOLI", "IDH:4/4/17 DAY:2/1/1 MN:2/1/1 NAIM:10/100/2"},
        {"SPPRIH", "IDI:4/4/17 NAIM:10/100/2 TABEL:10/10/2 ALLDAY:1/1/1 RABDAY:1/1/1"},
        {"UR_TIME", "IDUR:3/2/1 NAIM:10/50/2"},
        {"SPTIPG", "IDF:4/4/17 NAIM:10/100/2 MEMO:10/255/2"},
        {"SPRASP", "IDR:4/4/17 DEY:1/1/1 DAT1:8/8/1 DAT2:8/8/1 MEMO:10/255/2"},
        {"SPVID", "IDV:4/4/17 NAIM:10/100/2 MEMO:10/255/2"},
        {"SPBALL", "IDB:4/4/17 OCEN:3/2/1 NAIMOC:10/50/2"},
    };
    // tableNames must equal this list exactly, order included, so a new table has to be placed in
    // the list where tableNames reports it.
    QStringList tables;
    for (const auto& [table, fields] : expected) {
        tables << QString::fromLatin1(table);
        EXPECT_EQ(FieldKinds(*db, QString::fromLatin1(table)), QString::fromLatin1(fields))
            << table;
    }
    EXPECT_EQ(db->tableNames(), tables);

    // The starting rows, the months and the stamp with the study period.
    auto users = db->openTable(QStringLiteral("USERS"));
    ASSERT_TRUE(users);
    QStringList rows;
    // PSSW is shown only as set or null; none of the three starting users has a password.
    for (; !users->eof(); users->moveNext())
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(users->value(QStringLiteral("IDU")).toInt())
                    .arg(users->value(QStringLiteral("NAIM")).toString())
                    .arg(users->value(QStringLiteral("ROLE")).toInt())
                    .arg(users->value(QStringLiteral("PSSW")).isValid() ? QStringLiteral("set")
                                                                        : QStringLiteral("null"));
    EXPECT_EQ(rows, (QStringList{"1 Администратор 0 null", "2 Оператор 1 null",
                                 "3 Пользователь 2 null"}));

    auto months = db->openTable(QStringLiteral("MONTH"), QString(), {}, QStringLiteral("MN"));
    ASSERT_TRUE(months);
    QStringList names;
    // m counts from 1 in step with the MN-ordered rows, so a missing, duplicate or out-of-range
    // month fails the MN check.
    for (int m = 1; !months->eof(); months->moveNext(), ++m) {
        EXPECT_EQ(months->value(QStringLiteral("MN")).toInt(), m);
        names << months->value(QStringLiteral("NAIM")).toString();
    }
    EXPECT_EQ(names, (QStringList{"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль",
                                  "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"}));

    auto rasp = db->openTable(QStringLiteral("RASP"));
    ASSERT_TRUE(rasp);
    EXPECT_EQ(rasp->recordCount(), 1);
    // The stamp is 4.0.0, the same values the check rewrites below; the study period runs from
    // 2022-09-01 to 2023-06-30.
    EXPECT_EQ(rasp->value(QStringLiteral("appMajor")).toInt(), 4);
    EXPECT_EQ(rasp->value(QStringLiteral("appMinor")).toInt(), 0);
    EXPECT_EQ(rasp->value(QStringLiteral("appRevision")).toInt(), 0);
    EXPECT_EQ(rasp->value(QStringLiteral("DATN")), QVariant(QDate(2022, 9, 1)));
    EXPECT_EQ(rasp->value(QStringLiteral("DATK")), QVariant(QDate(2023, 6, 30)));
    // The remaining later tables are created with no rows.
    for (const char* t : {"SPAUD", "SPKAUD", "SPTIPZ", "SPKAF", "HOLI", "SPPRIH", "UR_TIME",
                          "SPTIPG", "SPRASP", "SPVID", "SPBALL"})
        EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t))), 0)
            << t;

    // A second check changes nothing but the stamp, rewritten with the same values.
    db.reset();
    // The handle was released just above, since the check refuses a file that is held open.
    ASSERT_TRUE(CreateOrCheckDatabase(path, false));
    EXPECT_TRUE(script.records().isEmpty());
    db = openFile(path);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM USERS")), 3);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM MONTH")), 12);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM RASP")), 1);
}

// Everything in the created-only file must survive. What is gained must be exactly the listed
// later fields plus every field of the later tables.
TEST(CheckDatabase, CreatedOnlyFileGainsExactlyTheLaterTablesAndFields) {
    const QString path = MakeCreatedOnlyFile();
    QSet<QString> before;
    {
        auto db = openFile(path);
        ASSERT_TRUE(db);
        before = structureOf(*db);
    }
    PromptScript script;
    ASSERT_TRUE(CreateOrCheckDatabase(path, false));
    auto db = openFile(path);
    ASSERT_TRUE(db);
    const QSet<QString> after = structureOf(*db);
    // before minus after must be empty: the upgrade may add but never drop a table or field.
    EXPECT_TRUE(before - after == QSet<QString>()) << "nothing may go";
    const QSet<QString> gained = after - before;
    QSet<QString> expected = {
        "USP.TEK",          "POS.IDDG",      "RASP.DATN",  "RASP.DATK",    "SPSTUD.prikazOtch",
        "SPSTUD.prichOtch", "SPOTD.KOD",     "SPOTD.NAIM", "SPPREP.FAMIO", "SPPRED.NAIM",
        "SPNAGR.IDA",       "SPNAGR.PO_ZAM", "UROKI.IDI",  "UROKI.IDNN",   "SPPREP.IDK",
        "SPGRUP.IDF",       "SPGRUP.IDV",    "SPKAUD.KOL", "SPKAUD.TIM1",  "SPKAUD.TIM2",
        "SPPRED.TRUD",
    };
    // Later tables count as whole: their names plus all their fields, as read back from the
    // checked file.
    for (const char* t : {"USERS", "SPAUD", "SPKAUD", "SPTIPZ", "SPKAF", "HOLI", "SPPRIH",
                          "UR_TIME", "SPTIPG", "SPRASP", "SPVID", "SPBALL"}) {
        const QString table = QString::fromLatin1(t);
        expected << table;
        for (const FieldInfo& f : db->fields(table)) expected << table + QLatin1Char('.') + f.name;
    }
    // extra holds what was gained but not expected, and missing the reverse, so a failure names
    // each stray or absent item.
    QStringList extra = QStringList(gained.begin(), gained.end());
    QStringList missing = QStringList(expected.begin(), expected.end());
    extra.removeIf([&](const QString& s) { return expected.contains(s); });
    missing.removeIf([&](const QString& s) { return gained.contains(s); });
    EXPECT_TRUE(extra.isEmpty()) << extra.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
}

// Each case breaks a current file in one way. The check must fail with exactly one critical,
// OK-only prompt under the program title, and the unchanged hash proves it wrote nothing to the
// file.
TEST(CheckDatabase, StructureFaultsGiveTheirMessageAndLeaveTheFileAlone) {
    const QString sure = QStringLiteral(". Продолжение работы с этим файлом невозможно.");
    const QString format =
        QStringLiteral(" не соответствует формату. Продолжение работы невозможно.");
    // Two missing tables name only SPNAGR, the first in the check's order. A missing field and a
    // missing index in UROKI name the field. Renaming IDG to idg fails as an index fault, while a
    // field name in other case alone passes.
    const struct {
        const char* name;
        QStringList statements;
        QString message;
    } cases[] = {
        {"two tables missing: the first in order is named",
         {"DROP TABLE SPOTD", "DROP TABLE SPNAGR"},
         "Обнаружены ошибки в структуре файла базы данных! Отсутствует таблица: SPNAGR" + sure},
        {"field missing",
         {"ALTER TABLE SPGRUP DROP COLUMN MEMO"},
         "Обнаружены ошибки в структуре файла базы данных! В таблице: SPGRUP отсутствует поле: "
         "MEMO" +
             sure},
        {"field of another kind",
         {"ALTER TABLE SPGRUP DROP COLUMN KURS", "ALTER TABLE SPGRUP ADD COLUMN KURS TEXT(5)"},
         "Тип данных поля KURS таблицы SPGRUP" + format},
        {"field of a kind the program does not know",
         {"ALTER TABLE MONTH DROP COLUMN NAIM", "ALTER TABLE MONTH ADD COLUMN NAIM VARCHAR(15)"},
         "Тип данных поля NAIM таблицы MONTH" + format},
        {"text field of another size",
         {"ALTER TABLE SPGRUP DROP COLUMN NAIM", "ALTER TABLE SPGRUP ADD COLUMN NAIM TEXT(20)"},
         "Размер поля NAIM таблицы SPGRUP" + format},
        {"key that is not numbered automatically",
         {"DROP TABLE EXAM",
          "CREATE TABLE EXAM (IDE INTEGER, ID INTEGER, IDD INTEGER, OCEN INTEGER, TIME SMALLINT)",
          "CREATE UNIQUE INDEX EXAM__PrimaryKey ON EXAM (IDE)"},
         "Параметры поля IDE таблицы EXAM не соответствуют формату. Продолжение работы "
         "невозможно."},
        {"index missing",
         {"DROP INDEX UROKI__IDR"},
         "Обнаружены ошибки в структуре файла базы данных! В таблице: UROKI отсутствует индекс: "
         "IDR" +
             sure},
        {"index on another field",
         {"DROP INDEX UROKI__IDG", "CREATE INDEX UROKI__IDG ON UROKI (IDP)"},
         "Параметры индекса IDG таблицы UROKI" + format},
        {"index field list in other letter case",
         {"ALTER TABLE UROKI RENAME COLUMN IDG TO idg"},
         "Параметры индекса IDG таблицы UROKI" + format},
        {"field missing and index missing in one table: the field is named",
         {"DROP INDEX UROKI__ixUrokiIdgDat", "DROP INDEX UROKI__ixUrokiDat",
          "ALTER TABLE UROKI DROP COLUMN DAT", "DROP INDEX UROKI__IDR"},
         "Обнаружены ошибки в структуре файла базы данных! В таблице: UROKI отсутствует поле: DAT" +
             sure},
    };
    // SCOPED_TRACE labels every failure with the case name, and each case starts from its own
    // freshly prepared file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = preparedFile(c.statements);
        const QByteArray before = FileHash(path);
        PromptScript script;
        // The check is asked after the hash is taken, so any write during a failed check shows up
        // in the comparison below.
        EXPECT_FALSE(CreateOrCheckDatabase(path, false));
        ASSERT_EQ(script.records().size(), 1)
            << script.texts().join(QLatin1Char('\n')).toStdString();
        const PromptRecord& r = script.records().first();
        EXPECT_EQ(r.text, c.message);
        EXPECT_EQ(r.icon, int(vbCritical));
        EXPECT_EQ(r.buttons, int(vbOKOnly));
        EXPECT_EQ(r.title, kProgramTitle);
        EXPECT_EQ(FileHash(path), before);
    }
}

// The check tolerates these differences: a field name in other letter case, an extra table, an
// extra field and an extra index all pass with no prompt.
TEST(CheckDatabase, OtherNamesCaseAndAdditionsPass) {
    const QString path = preparedFile({
        "ALTER TABLE SPGRUP RENAME COLUMN MEMO TO memo",
        "CREATE TABLE OURS (X INTEGER)",
        "ALTER TABLE POS ADD COLUMN EXTRA TEXT(5)",
        "CREATE INDEX POS__byDate ON POS (dat)",
    });
    PromptScript script;
    EXPECT_TRUE(CreateOrCheckDatabase(path, false));
    EXPECT_TRUE(script.records().isEmpty()) << script.texts().join(QLatin1Char('\n')).toStdString();
}

// After the check, every index from SpeedIndexes must exist with its columns. The SQLite query
// plan for each repeated lookup must also mention USING, which it prints when an index serves the
// search instead of a full scan.
TEST(CheckDatabase, SpeedIndexesServeTheRepeatedLookups) {
    const QString path = MakeCreatedOnlyFile();
    auto indexesOf = [](Database& db) {
        QStringList list;
        for (const QString& t : db.tableNames())
            for (const IndexInfo& ix : db.indexes(t))
                list << t.toUpper() + QLatin1Char('.') + ix.name + QLatin1Char(' ') + ix.fields;
        list.sort();
        return list;
    };
    PromptScript script;
    ASSERT_TRUE(CreateOrCheckDatabase(path, false));
    QStringList after;
    {
        auto db = openFile(path);
        ASSERT_TRUE(db);
        after = indexesOf(*db);
        for (const SpeedIndexDef& def : SpeedIndexes())
            EXPECT_TRUE(after.contains(def.table + QLatin1Char('.') + def.index.name +
                                       QLatin1Char(' ') + def.index.columns))
                << def.index.name.toStdString();
        // The lookups a deleted student and the teaching-load list repeat use them.
        for (const char* sql :
             {"SELECT count(*) FROM POS WHERE POS.ID = 5", "SELECT count(*) FROM USP WHERE ID = 5",
              "SELECT * FROM SPNAGR WHERE IDP = 1", "SELECT * FROM SPNAGR WHERE IDNN = 1",
              "SELECT count(*) FROM UROKI WHERE IDNN = 1"}) {
            QString plan;
            auto rs =
                db->openRecordset(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromLatin1(sql));
            ASSERT_TRUE(rs) << sql;
            // All plan rows are joined, since the USING mention may be on any of them.
            for (; !rs->eof(); rs->moveNext())
                plan += rs->value(QStringLiteral("detail")).toString();
            EXPECT_TRUE(plan.contains(QLatin1String("USING"))) << sql << ": " << plan.toStdString();
        }
    }
    // A second check finds them and changes nothing.
    ASSERT_TRUE(CreateOrCheckDatabase(path, false));
    auto db = openFile(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(indexesOf(*db), after);
    EXPECT_TRUE(script.records().isEmpty()) << script.texts().join(QLatin1Char('\n')).toStdString();
}

// Four files the check cannot use: a missing one, a folder, one held open and one that is not a
// database. Each gives one prompt and a false result.
TEST(CheckDatabase, MissingHeldOrForeignFileIsRefused) {
    const QString m2 = QStringLiteral(
        " требуется монопольный доступ. Закройте все программы, использующие эту "
        "базу данных, после чего запустите программу \"Тессора\" заново.");
    {
        const QString path = TestFile(QStringLiteral("nowhere.mdb"));
        PromptScript script;
        EXPECT_FALSE(CreateOrCheckDatabase(path, false));
        ASSERT_EQ(script.records().size(), 1);
        EXPECT_EQ(script.records().first().text,
                  QStringLiteral("Файл базы данных ") + path + QStringLiteral(" не найден!"));
        EXPECT_EQ(script.records().first().icon, int(vbCritical));
        // A missing file is reported and is never created by the check.
        EXPECT_FALSE(QFile::exists(path));
    }
    {
        // A folder is no database file.
        PromptScript script;
        // The state starts as Sound, so Folder afterwards proves the check set it.
        DbFileState state = DbFileState::Sound;
        EXPECT_FALSE(CreateOrCheckDatabase(TestFolder(), false, &state));
        EXPECT_EQ(state, DbFileState::Folder);
        ASSERT_EQ(script.records().size(), 1);
        EXPECT_EQ(script.records().first().text,
                  QStringLiteral("По пути ") + TestFolder() +
                      QStringLiteral(" находится папка, а не файл базы данных."));
    }
    {
        const QString path = preparedFile({});
        DbError err;
        // holder keeps the file open, which is what makes the check report InUse with an
        // exclamation prompt.
        auto holder = Database::open(path, true, &err);
        ASSERT_TRUE(holder);
        PromptScript script;
        DbFileState state = DbFileState::Sound;
        EXPECT_FALSE(CreateOrCheckDatabase(path, false, &state));
        EXPECT_EQ(state, DbFileState::InUse);
        ASSERT_EQ(script.records().size(), 1);
        EXPECT_EQ(script.records().first().text,
                  QStringLiteral("Для открытия базы данных: ") + path + m2);
        EXPECT_EQ(script.records().first().icon, int(vbExclamation));
        // Once the other copy lets go, the file checks fine.
        holder.reset();
        EXPECT_TRUE(CreateOrCheckDatabase(path, false));
        // Still one record: the successful retry raised no prompt.
        EXPECT_EQ(script.records().size(), 1);
    }
    {
        // Text repeated 200 times makes a file with no database structure; its hash shows the
        // check leaves it untouched.
        const QString path =
            WriteTestFile(QStringLiteral("letter.mdb"), QByteArray("Dear reader,\n").repeated(200));
        const QByteArray before = FileHash(path);
        PromptScript script;
        DbFileState state = DbFileState::Sound;
        EXPECT_FALSE(CreateOrCheckDatabase(path, false, &state));
        EXPECT_EQ(state, DbFileState::NotDatabase);
        ASSERT_EQ(script.records().size(), 1);
        EXPECT_EQ(script.records().first().text,
                  QStringLiteral("Файл ") + path +
                      QStringLiteral(" не является базой данных программы \"Тессора\"."));
        EXPECT_EQ(FileHash(path), before);
    }
}

// A stamp above 4.0.0 raises one informational prompt and is kept. Any other stamp passes silently
// and is rewritten to 4.0.0, whether older, equal, null or with a text major part. 3.999.999 is
// older, so the major part outweighs the rest.
TEST(CheckDatabase, VersionStampDecidesTheMessageAndTheRewrite) {
    const struct {
        QVariantList stamp;
        bool newer;
        QVariantList after;
    } cases[] = {
        {{4, 0, 1}, true, {4, 0, 1}},
        {{3, 999, 999}, false, {4, 0, 0}},
        {{4, 0, 0}, false, {4, 0, 0}},
        {{QVariant(), QVariant(), QVariant()}, false, {4, 0, 0}},
        {{QStringLiteral("x"), 5, 0}, false, {4, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp.at(0).toString().toStdString() + "." +
                     c.stamp.at(1).toString().toStdString() + "." +
                     c.stamp.at(2).toString().toStdString());
        // Raw writes: a file of another program need not keep our kinds.
        const QString path = preparedFile({"DROP TABLE SPAUD"});
        {
            auto db = openFile(path);
            ASSERT_TRUE(db->execute(
                QStringLiteral("UPDATE RASP SET appMajor=?, appMinor=?, appRevision=?"), c.stamp));
        }
        PromptScript script;
        // The check succeeds in every case; only the prompt and the rewrite differ.
        EXPECT_TRUE(CreateOrCheckDatabase(path, false));
        if (c.newer) {
            ASSERT_EQ(script.records().size(), 1);
            EXPECT_EQ(script.records().first().text,
                      QStringLiteral(
                          "Версия базы данных новее, чем версия программы. Для работы с этой базой "
                          "рекомендуется обновить программу."));
            EXPECT_EQ(script.records().first().icon, int(vbInformation));
        } else {
            EXPECT_TRUE(script.records().isEmpty())
                << script.texts().join(QLatin1Char('\n')).toStdString();
        }
        auto db = openFile(path);
        auto rasp = db->openTable(QStringLiteral("RASP"));
        // Stamp values read back as 64-bit integers, so the expected values are turned into
        // qlonglong for QVariant equality.
        EXPECT_EQ((QVariantList{rasp->value(QStringLiteral("appMajor")),
                                rasp->value(QStringLiteral("appMinor")),
                                rasp->value(QStringLiteral("appRevision"))}),
                  (QVariantList{qlonglong(c.after[0].toInt()), qlonglong(c.after[1].toInt()),
                                qlonglong(c.after[2].toInt())}));
        // The upgrade runs either way.
        EXPECT_TRUE(db->tableExists(QStringLiteral("SPAUD")));
    }
}

// KOD is declared 10 wide where 12 is wanted, so the check rebuilds it. The rebuilt column moves
// to the end, loses surrounding spaces (' 090305 ' becomes '090305') and keeps nulls and row IDs.
// NAIM already has its size, so '  Экономика' stays as it is.
TEST(CheckDatabase, TextFieldOfAnotherSizeIsRebuiltWithItsTextsTrimmed) {
    const QString path = preparedFile({
        "DROP TABLE SPOTD",
        "CREATE TABLE SPOTD (IDO INTEGER PRIMARY KEY AUTOINCREMENT, KOD TEXT(10) COLLATE RU, "
        "SOKR TEXT(30) COLLATE RU, NAIM TEXT(255) COLLATE RU)",
        "CREATE UNIQUE INDEX SPOTD__PrimaryKey ON SPOTD (IDO)",
        "CREATE INDEX SPOTD__KOD ON SPOTD (KOD)",
        "INSERT INTO SPOTD (KOD, SOKR, NAIM) VALUES (' 090305 ', 'П', 'Программирование')",
        "INSERT INTO SPOTD (KOD, SOKR, NAIM) VALUES (NULL, 'Э', '  Экономика')",
    });
    PromptScript script;
    ASSERT_TRUE(CreateOrCheckDatabase(path, false));
    EXPECT_TRUE(script.records().isEmpty()) << script.texts().join(QLatin1Char('\n')).toStdString();

    auto db = openFile(path);
    // KOD is rebuilt at 12 and stands last; NAIM had its size and keeps its texts untrimmed.
    EXPECT_EQ(FieldKinds(*db, QStringLiteral("SPOTD")),
              QStringLiteral("IDO:4/4/17 SOKR:10/30/2 NAIM:10/255/2 KOD:10/12/2"));
    auto rs = db->openTable(QStringLiteral("SPOTD"));
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->value(QStringLiteral("KOD")), QVariant(QStringLiteral("090305")));
    EXPECT_EQ(rs->value(QStringLiteral("IDO")).toInt(), 1);
    rs->moveNext();
    EXPECT_FALSE(rs->value(QStringLiteral("KOD")).isValid());
    EXPECT_EQ(rs->value(QStringLiteral("NAIM")), QVariant(QStringLiteral("  Экономика")));
    QStringList indexes;
    for (const IndexInfo& ix : db->indexes(QStringLiteral("SPOTD"))) indexes << ix.name;
    // Only PrimaryKey remains; the SPOTD__KOD index on the old column is not carried over.
    EXPECT_EQ(indexes, QStringList{QStringLiteral("PrimaryKey")});
    // The rebuilt field still follows the Russian order and is case-blind.
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM SPOTD WHERE KOD = ?"),
                    {QStringLiteral("090305")}),
              1);
    // SPPRED was not touched and keeps its current-schema form.
    EXPECT_EQ(FieldKinds(*db, QStringLiteral("SPPRED")),
              QStringLiteral("IDD:4/4/17 KOD:10/20/2 MEMO:10/255/2 NAIM:10/255/2 TRUD:3/2/1"));
}

// A 300-wide field is narrowed to 255 only when no stored text is longer; otherwise it stays and a
// warning is shown.
TEST(CheckDatabase, NarrowingNeverCutsTexts) {
    const QString longName = QString(260, QChar(0x0416));  // "ЖЖЖ…", 260 letters
    const QString prep = QStringLiteral(
        "CREATE TABLE SPPREP (IDP INTEGER PRIMARY KEY AUTOINCREMENT, MEMO TEXT(50) COLLATE RU, "
        "TABNOM TEXT(10) COLLATE RU, FAMIO TEXT(300) COLLATE RU)");
    const QString pred = QStringLiteral(
        "CREATE TABLE SPPRED (IDD INTEGER PRIMARY KEY AUTOINCREMENT, KOD TEXT(20) COLLATE RU, "
        "MEMO TEXT(255) COLLATE RU, NAIM TEXT(300) COLLATE RU)");
    const QStringList setUp = {
        "DROP TABLE SPPREP",
        prep,
        "CREATE UNIQUE INDEX SPPREP__PrimaryKey ON SPPREP (IDP)",
        "DROP TABLE SPPRED",
        pred,
        "CREATE UNIQUE INDEX SPPRED__PrimaryKey ON SPPRED (IDD)",
        "INSERT INTO SPPREP (FAMIO) VALUES ('" + longName + "')",
        "INSERT INTO SPPRED (NAIM) VALUES (' Физика ')",
    };
    {
        // Too long texts: the field stays and the user is told; the next field is narrowed.
        const QString path = preparedFile(setUp, QStringLiteral("narrow.mdb"));
        PromptScript script;
        ASSERT_TRUE(CreateOrCheckDatabase(path, false));
        ASSERT_EQ(script.records().size(), 1);
        EXPECT_EQ(script.records().first().text,
                  QStringLiteral(
                      "Поле FAMIO таблицы SPPREP содержит тексты длиннее 255 знаков. Размер поля "
                      "оставлен прежним, чтобы не потерять данные."));
        EXPECT_EQ(script.records().first().icon, int(vbExclamation));
        auto db = openFile(path);
        FieldInfo famio, naim;
        ASSERT_TRUE(db->fieldInfo(QStringLiteral("SPPREP"), QStringLiteral("FAMIO"), &famio));
        // FAMIO holds 260 letters, more than 255, so it keeps its size of 300 and its whole text.
        EXPECT_EQ(famio.size, 300);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT FAMIO FROM SPPREP")).toString(), longName);
        ASSERT_TRUE(db->fieldInfo(QStringLiteral("SPPRED"), QStringLiteral("NAIM"), &naim));
        // NAIM's text fits, so NAIM is narrowed to 255 and trimmed: ' Физика ' becomes 'Физика'.
        EXPECT_EQ(naim.size, 255);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT NAIM FROM SPPRED")).toString(),
                  QStringLiteral("Физика"));
    }
    {
        // A newer program's wider field is left as it is.
        QStringList newer = setUp;
        // A major of 5 is newer than the program. The one prompt is the informational version
        // notice, and NAIM stays 300 wide with its spaces.
        newer << "UPDATE RASP SET appMajor=5";
        // A file name of its own keeps this file apart from the first part's.
        const QString path = preparedFile(newer, QStringLiteral("newer.mdb"));
        PromptScript script;
        ASSERT_TRUE(CreateOrCheckDatabase(path, false));
        ASSERT_EQ(script.records().size(), 1);
        EXPECT_EQ(script.records().first().icon, int(vbInformation));
        auto db = openFile(path);
        FieldInfo naim;
        ASSERT_TRUE(db->fieldInfo(QStringLiteral("SPPRED"), QStringLiteral("NAIM"), &naim));
        EXPECT_EQ(naim.size, 300);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT NAIM FROM SPPRED")).toString(),
                  QStringLiteral(" Физика "));
    }
}

// Rebuilding KOD from 10 to 12 fails here. The check returns false with one prompt whose icon is
// 0, and the field kinds, the stored ' 12 ' and both SPOTD indexes stay as they were.
TEST(CheckDatabase, FailedRebuildLeavesTheFieldAsItWas) {
    // Another index on the field keeps it from being dropped half-way.
    const QString path = preparedFile({
        "ALTER TABLE SPOTD DROP COLUMN KOD",
        "ALTER TABLE SPOTD ADD COLUMN KOD TEXT(10) COLLATE RU",
        "CREATE INDEX SPOTD__ByCode ON SPOTD (KOD)",
        "INSERT INTO SPOTD (SOKR, KOD) VALUES ('П', ' 12 ')",
    });
    // The field kinds are read before the check; the lambda's handle closes before the check opens
    // the file.
    const QString fieldsBefore = [&] {
        auto db = openFile(path);
        return FieldKinds(*db, QStringLiteral("SPOTD"));
    }();
    PromptScript script;
    EXPECT_FALSE(CreateOrCheckDatabase(path, false));
    ASSERT_EQ(script.records().size(), 1);
    const PromptRecord& r = script.records().first();
    EXPECT_TRUE(r.text.startsWith(
        QStringLiteral("Не удалось изменить размер текстового поля в таблице SPOTD. Ошибка: ")))
        << r.text.toStdString();
    EXPECT_TRUE(r.text.endsWith(
        QStringLiteral(" Закройте другие программы, использующие базу данных и отройте "
                       "программу в монопольном режиме.")));
    EXPECT_EQ(r.icon, 0);
    auto db = openFile(path);
    EXPECT_EQ(FieldKinds(*db, QStringLiteral("SPOTD")), fieldsBefore);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT KOD FROM SPOTD")).toString(),
              QStringLiteral(" 12 "));
    EXPECT_EQ(db->indexes(QStringLiteral("SPOTD")).size(), 2);
}

// The check restores MONTH rows 1 to 12 by number and name, keeps the extra month 13 and does not
// refill an emptied USERS. It recreates a dropped SPAUD with no rows, and gives a re-added DATN
// its start value while DATK keeps its own.
TEST(CheckDatabase, MonthRowsAreCompletedAndPresentTablesKept) {
    const QString path = preparedFile({
        "UPDATE MONTH SET NAIM='март' WHERE MN=3",
        "DELETE FROM MONTH WHERE MN=7",
        "UPDATE MONTH SET NAIM=NULL WHERE MN=9",
        "INSERT INTO MONTH (MN, NAIM) VALUES (13, 'Тринадцатый')",
        "DELETE FROM USERS",
        "DROP TABLE SPAUD",
        "ALTER TABLE RASP DROP COLUMN DATN",
        "UPDATE RASP SET DATK='2024-05-31'",
    });
    PromptScript script;
    ASSERT_TRUE(CreateOrCheckDatabase(path, false));
    EXPECT_TRUE(script.records().isEmpty()) << script.texts().join(QLatin1Char('\n')).toStdString();
    auto db = openFile(path);
    QStringList months;
    auto rs = db->openTable(QStringLiteral("MONTH"), QString(), {}, QStringLiteral("MN"));
    for (; !rs->eof(); rs->moveNext())
        months << rs->value(QStringLiteral("MN")).toString() + QLatin1Char('=') +
                      rs->value(QStringLiteral("NAIM")).toString();
    // 'март' becomes 'Март', month 7 comes back, the null name of 9 is filled, and 13 is left
    // alone.
    EXPECT_EQ(months, (QStringList{"1=Январь", "2=Февраль", "3=Март", "4=Апрель", "5=Май", "6=Июнь",
                                   "7=Июль", "8=Август", "9=Сентябрь", "10=Октябрь", "11=Ноябрь",
                                   "12=Декабрь", "13=Тринадцатый"}));
    // A present user table is not refilled; a missing one beside it is created empty.
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM USERS")), 0);
    EXPECT_TRUE(db->tableExists(QStringLiteral("SPAUD")));
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM SPAUD")), 0);
    // A field added now gets its value; a present one keeps its own.
    auto rasp = db->openTable(QStringLiteral("RASP"));
    EXPECT_EQ(rasp->value(QStringLiteral("DATN")), QVariant(QDate(2022, 9, 1)));
    EXPECT_EQ(rasp->value(QStringLiteral("DATK")), QVariant(QDate(2024, 5, 31)));
}

// With no RASP row, the re-added DATN and DATK get no value and no stamp row is inserted, so RASP
// stays empty and no prompt appears.
TEST(CheckDatabase, EmptySettingsTableGetsNoValuesAndNoStamp) {
    const QString path = preparedFile({"DELETE FROM RASP", "ALTER TABLE RASP DROP COLUMN DATN",
                                       "ALTER TABLE RASP DROP COLUMN DATK"});
    PromptScript script;
    EXPECT_TRUE(CreateOrCheckDatabase(path, false));
    EXPECT_TRUE(script.records().isEmpty()) << script.texts().join(QLatin1Char('\n')).toStdString();
    auto db = openFile(path);
    // A null FieldInfo pointer asks only whether the field exists.
    EXPECT_TRUE(db->fieldInfo(QStringLiteral("RASP"), QStringLiteral("DATN"), nullptr));
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM RASP")), 0);
}

// UpgradeDatabase gets a copy of the later tables with one starting value that cannot be stored.
// It still returns true and reports the failed insert once with an exclamation icon. It leaves no
// USERS table and still runs every later step.
TEST(CheckDatabase, UnwritableStartingRowsAreReportedOnceAndTheUpgradeGoesOn) {
    QList<TableDef> later = LaterTables();
    // The edit below depends on USERS being first in the later list.
    ASSERT_EQ(later.first().name, QStringLiteral("USERS"));
    later.first().startRows[6] = QStringLiteral("один");  // the second user's role
    const QString path = MakeCreatedOnlyFile();
    auto db = openFile(path);
    ASSERT_TRUE(db);
    PromptScript script;
    // Called directly on an open handle so the edited table list can be passed in.
    EXPECT_TRUE(UpgradeDatabase(*db, false, later));
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_EQ(
        script.records().first().text,
        QStringLiteral(
            "Произошла непредвиденная ошибка при добавлении строк в таблицу USERS. Ошибка: 3421 "
            "Ошибка преобразования типа данных. Продолжение работы возможно."));
    EXPECT_EQ(script.records().first().icon, int(vbExclamation));
    // No table without its users; the next check makes it again. Every later step has run.
    EXPECT_FALSE(db->tableExists(QStringLiteral("USERS")));
    const std::pair<const char*, const char*> laterFields[] = {{"USP", "TEK"},   {"POS", "IDDG"},
                                                               {"RASP", "DATN"}, {"RASP", "DATK"},
                                                               {"SPOTD", "KOD"}, {"SPKAUD", "KOL"}};
    // Fields from steps after USERS exist, which shows the upgrade went on past the failure.
    for (const auto& [t, f] : laterFields)
        EXPECT_TRUE(db->fieldInfo(QLatin1String(t), QLatin1String(f), nullptr)) << t << "." << f;
    EXPECT_TRUE(db->tableExists(QStringLiteral("SPTIPZ")));
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM MONTH")), 12);
    // count reads the scalar appMajor; 4 shows the stamp was still written.
    EXPECT_EQ(count(*db, QStringLiteral("SELECT appMajor FROM RASP")), 4);
}
