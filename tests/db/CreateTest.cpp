// Creating a database file: tables, fields, indexes and the settings row.
#include <gtest/gtest.h>

#include <QFile>

#include "db/DatabaseFile.h"
#include "db/SharedState.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

// A new path with the flag set is created without any prompt being shown.
TEST(CreateDatabase, MakesTheCoreTablesAsDefined) {
    PromptScript script;
    const QString path = TestFile(QStringLiteral("new.mdb"));
    ASSERT_TRUE(CreateOrCheckDatabase(path, true));
    EXPECT_TRUE(script.records().isEmpty());

    DbError err;
    auto db = Database::open(path, true, &err);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->tableNames(),
              (QStringList{"EXAM", "MONTH", "POS", "RASP", "SPGRUP", "SPNAGR", "SPOTD", "SPPRED",
                           "SPPREP", "SPSTUD", "UROKI", "USP"}));
    // Field order, type codes, sizes and attributes as the definitions give them.
    const std::pair<const char*, const char*> expected[] = {
        {"EXAM", "IDE:4/4/17 ID:4/4/1 IDD:4/4/1 OCEN:4/4/1 TIME:3/2/1"},
        {"MONTH", "MN:2/1/1 NAIM:10/15/2"},
        {"POS", "ID:4/4/1 uv:2/1/1 nuv:2/1/1 dat:8/8/1 UR:3/2/1 IDD:4/4/1"},
        {"SPGRUP",
         "IDG:4/4/17 IDO:4/4/1 MEMO:10/50/2 IDP:4/4/1 IG:3/2/1 KURS:3/2/1 FINAL:1/1/1 "
         "NAIM:10/30/2"},
        {"SPOTD", "IDO:4/4/17 SOKR:10/30/2"},
        {"SPPRED", "IDD:4/4/17 KOD:10/20/2 MEMO:10/255/2"},
        {"SPPREP", "IDP:4/4/17 MEMO:10/50/2 TABNOM:10/10/2"},
        {"SPSTUD",
         "ID:4/4/17 IDG:4/4/1 IDGG:4/4/1 D_R:8/8/1 DOC:10/255/2 KURS:12/0/2 POL:1/1/1 FAM:10/50/2 "
         "IM:10/50/2 OTCH:10/50/2 MEMO:10/50/2 ADR:10/255/2 TEL:10/255/2"},
        {"UROKI",
         "ID:4/4/17 DAT:8/8/1 UR:3/2/1 IDP:4/4/1 IDG:4/4/1 IDGG:2/1/1 IDA:4/4/1 IDD:4/4/1 "
         "IDN:4/4/1 "
         "IDR:4/4/1 ZP:1/1/1 MORE:1/1/1 HAND:1/1/1"},
        {"USP", "ID:4/4/1 IDD:4/4/1 OC:2/1/1 DAT:8/8/1 it:1/1/1"},
    };
    // Checks every table except RASP, whose 26 fields are checked only by count.
    for (const auto& [table, fields] : expected)
        EXPECT_EQ(FieldKinds(*db, QString::fromLatin1(table)), QString::fromLatin1(fields))
            << table;
    EXPECT_EQ(db->fields(QStringLiteral("RASP")).size(), 26);

    // Thirteen indexes: one primary key per table but POS and USP; UROKI has four, primary last.
    int total = 0;
    // Adds up the indexes of all tables, so an extra index on any table changes the total.
    for (const QString& t : db->tableNames()) total += int(db->indexes(t).size());
    // Ten tables with one primary key each, plus the three extra indexes of UROKI, give 13.
    EXPECT_EQ(total, 13);
    EXPECT_TRUE(db->indexes(QStringLiteral("POS")).isEmpty());
    EXPECT_TRUE(db->indexes(QStringLiteral("USP")).isEmpty());
    const auto uroki = db->indexes(QStringLiteral("UROKI"));
    ASSERT_EQ(uroki.size(), 4);
    QStringList names;
    for (const IndexInfo& ix : uroki) names << ix.name + QLatin1Char('=') + ix.fields;
    // Each index is shown as its name and field list, where the field is prefixed with "+"; the
    // primary key comes last.
    EXPECT_EQ(names, (QStringList{"IDG=+IDG", "IDP=+IDP", "IDR=+IDR", "PrimaryKey=+ID"}));
    EXPECT_TRUE(uroki.last().primary);
    EXPECT_EQ(db->indexes(QStringLiteral("MONTH")).at(0).fields, QStringLiteral("+MN"));

    // One settings row with only its key set; the other tables are empty.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM RASP")).toInt(), 1);
    auto rasp = db->openTable(QStringLiteral("RASP"));
    EXPECT_EQ(rasp->value(QStringLiteral("IDR")).toInt(), 1);
    // Every field after the first must be unset: booleans read back as false, all others as an
    // invalid QVariant.
    for (int i = 1; i < rasp->fieldCount(); ++i) {
        const QVariant v = rasp->value(i);
        if (v.typeId() == QMetaType::Bool)
            EXPECT_FALSE(v.toBool()) << rasp->fieldName(i).toStdString();
        else
            EXPECT_FALSE(v.isValid()) << rasp->fieldName(i).toStdString();
    }
    for (const char* t : {"MONTH", "POS", "USP", "EXAM", "SPSTUD"})
        EXPECT_EQ(
            db->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t))).toInt(), 0)
            << t;
}

TEST(CreateDatabase, ExistingPathIsReportedAndKept) {
    const QString path = TestFile(QStringLiteral("taken.mdb"));
    ASSERT_TRUE(CreateOrCheckDatabase(path, true));
    // The file's hash is taken before the second attempt so it can be compared afterwards.
    const QByteArray before = FileHash(path);
    // The prompt script starts only after the first creation, so it records nothing but the second
    // call's message.
    PromptScript script;
    EXPECT_FALSE(CreateOrCheckDatabase(path, true));
    ASSERT_EQ(script.records().size(), 1);
    const PromptRecord& r = script.records().first();
    EXPECT_EQ(r.text,
              QStringLiteral("Произошла непредвиденная ошибка при создании файла базы данных: 3204 "
                             "База данных уже существует."));
    EXPECT_EQ(r.icon, int(vbCritical));
    EXPECT_EQ(r.buttons, int(vbOKOnly));
    EXPECT_EQ(r.title, QStringLiteral("Тессора"));
    EXPECT_EQ(FileHash(path), before);
}

TEST(CreateDatabase, FailingStatementKeepsEarlierTables) {
    // A definition list whose third table repeats the first one fails there.
    QList<TableDef> tables = CoreTables().mid(0, 2);
    // The third entry repeats CoreTables().at(0), so creation fails on that table and never
    // reaches the fourth.
    tables << CoreTables().at(0) << CoreTables().at(3);
    const QString path = TestFile(QStringLiteral("broken.mdb"));
    PromptScript script;
    EXPECT_FALSE(CreateDatabaseFile(path, tables));
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_TRUE(script.records().first().text.startsWith(
        QStringLiteral("Произошла непредвиденная ошибка при создании файла базы данных: ")));
    DbError err;
    auto db = Database::open(path, false, &err);
    ASSERT_TRUE(db);
    // The two tables created before the failing statement remain in the file.
    EXPECT_EQ(db->tableNames(), (QStringList{"EXAM", "MONTH"}));
}
