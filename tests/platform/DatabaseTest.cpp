// The engine layer: field kinds, checks on write, collation, transactions.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>

#include "platform/Database.h"
#include "support/TestSupport.h"

namespace {

// Database::create refuses a path that already exists (see ExclusiveOpenAndBadFiles), so a test
// calls this at most once for layer.db and gets a fresh table T with no rows.
std::unique_ptr<Database> makeDb() {
    DbError err;
    auto db = Database::create(TestFile(QStringLiteral("layer.db")), &err);
    EXPECT_TRUE(db) << err.description.toStdString();
    // Each column's declared type maps to a different kind in DescribeDeclaredType: ID Long as
    // primary key, L Long, I Integer, B Byte, F Boolean, D Date, S Text of 50, M Memo. COLLATE RU
    // puts S and M under the Russian caseless order the Collation test checks.
    EXPECT_TRUE(db->execute(QStringLiteral(
        "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, L INTEGER, I SMALLINT, B TINYINT, "
        "F BIT NOT NULL DEFAULT 0, D DATETIME TEXT, S TEXT(50) COLLATE RU, M MEMO TEXT COLLATE "
        "RU)")));
    return db;
}

}  // namespace

// Each row gives a declared type, whether it is the primary key, and the type, size and attributes
// expected. The same INTEGER gives attributes 17 as a key and 1 otherwise, the size of a text
// comes from its brackets in any case, and an unknown or empty declaration gives all zeros.
TEST(DeclaredTypes, MapToClassicKinds) {
    struct Case {
        const char* decl;
        bool pk;
        int type, size, attributes;
    } cases[] = {
        {"INTEGER", true, 4, 4, 17},    {"INTEGER", false, 4, 4, 1},
        {"SMALLINT", false, 3, 2, 1},   {"TINYINT", false, 2, 1, 1},
        {"BIT", false, 1, 1, 1},        {"DATETIME TEXT", false, 8, 8, 1},
        {"TEXT(50)", false, 10, 50, 2}, {"text(12)", false, 10, 12, 2},
        {"MEMO TEXT", false, 12, 0, 2}, {"STRING(15)", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const FieldInfo f = DescribeDeclaredType(QString::fromLatin1(c.decl), c.pk);
        EXPECT_EQ(f.type, c.type) << c.decl;
        EXPECT_EQ(f.size, c.size) << c.decl;
        EXPECT_EQ(f.attributes, c.attributes) << c.decl;
    }
    // Every kind written by the layer reads back as itself.
    for (FieldKind k : {FieldKind::Long, FieldKind::Integer, FieldKind::Byte, FieldKind::Boolean,
                        FieldKind::Date, FieldKind::Text, FieldKind::Memo})
        EXPECT_EQ(DescribeDeclaredType(DeclaredTypeFor(k, 30), false).kind, k)
            << KindName(k).toStdString();
}

TEST(Recordset, RefusesWhatTheFieldCannotHold) {
    auto db = makeDb();
    auto rs = db->openTable(QStringLiteral("T"));
    ASSERT_TRUE(rs);
    ASSERT_TRUE(rs->addNew());
    struct Case {
        const char* field;
        QVariant value;
        int error;
    } cases[] = {
        {"S", QString(51, QChar(0x0416)), kErrFieldTooSmall},
        {"L", QStringLiteral("abc"), kErrTypeConversion},
        {"B", 300, kErrNumericOverflow},
        {"B", -1, kErrNumericOverflow},
        {"I", 40000, kErrNumericOverflow},
        {"L", 3000000000.0, kErrNumericOverflow},
        {"D", QStringLiteral("32.13.2022"), kErrTypeConversion},
        {"F", QStringLiteral("может быть"), kErrTypeConversion},
    };
    // Every case must fail on its own and leave its error number and a description. Byte takes 0
    // to 255, so 300 and -1 are refused, and 40000 is too much for SMALLINT. The text limit counts
    // characters: 51 Cyrillic letters fail, while the next test stores 50.
    for (const Case& c : cases) {
        EXPECT_FALSE(rs->setValue(QString::fromLatin1(c.field), c.value)) << c.field;
        EXPECT_EQ(rs->error().number, c.error) << c.field;
        EXPECT_FALSE(rs->error().description.isEmpty());
    }
    // Nothing refused was stored.
    rs->cancelUpdate();
    // The refused values and the cancelled new row leave the table empty.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM T")).toInt(), 0);
}

TEST(Recordset, ConvertsAndReadsBack) {
    auto db = makeDb();
    auto rs = db->openTable(QStringLiteral("T"));
    ASSERT_TRUE(rs->addNew());
    // The field is named in lower case and still found; 50 characters is exactly the declared
    // size, so it is accepted.
    ASSERT_TRUE(rs->setValue(QStringLiteral("s"), QString(50, QChar(0x0416))));
    // Text is converted to the field's kind; the spaces around 12 do not stop it, as "abc" did
    // above.
    ASSERT_TRUE(rs->setValue(QStringLiteral("L"), QStringLiteral(" 12 ")));
    ASSERT_TRUE(rs->setValue(QStringLiteral("B"), QStringLiteral("255")));
    ASSERT_TRUE(rs->setValue(QStringLiteral("F"), QStringLiteral("1")));
    // A date typed as day.month.year is accepted and stored as 2022-09-01, as checked below.
    ASSERT_TRUE(rs->setValue(QStringLiteral("D"), QStringLiteral("01.09.2022")));
    // A memo keeps "007" as text, leading zeros and all, with no number conversion.
    ASSERT_TRUE(rs->setValue(QStringLiteral("M"), QStringLiteral("007")));
    ASSERT_TRUE(rs->update()) << rs->error().description.toStdString();
    EXPECT_EQ(rs->lastModified(), 1);  // the auto number starts at 1

    auto back = db->openRecordset(QStringLiteral("SELECT * FROM T"));
    ASSERT_TRUE(back && !back->eof());
    EXPECT_EQ(back->value(QStringLiteral("ID")).toLongLong(), 1);
    EXPECT_EQ(back->value(QStringLiteral("l")).toLongLong(), 12);
    EXPECT_EQ(back->value(QStringLiteral("B")).toLongLong(), 255);
    EXPECT_EQ(back->value(QStringLiteral("F")), QVariant(true));
    EXPECT_EQ(back->value(QStringLiteral("D")).toDate(), QDate(2022, 9, 1));
    EXPECT_EQ(back->value(QStringLiteral("M")).toString(), QStringLiteral("007"));
    EXPECT_FALSE(back->value(QStringLiteral("I")).isValid());  // never set: Null
    // True is stored as -1, dates as ISO text.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT F FROM T")).toInt(), -1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT D FROM T")).toString(),
              QStringLiteral("2022-09-01"));
    // A Boolean never set reads False, not Null.
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO T (L) VALUES (?)"), {5}));
    // F gets 0 from its column's DEFAULT 0 when the insert leaves it out.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT F FROM T WHERE L=5")).toInt(), 0);
}

// A text an older file holds that is longer than its field goes back where it came from,
// whole or edited, within the room the writer gives it: the length it was read with.
// Beyond that room, and without one, the field's size holds.
TEST(Recordset, GivesBackALongerTextWithinItsRoom) {
    auto db = makeDb();
    const QString older = QString(60, QChar(0x0416));
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO T (S) VALUES (?)"), {older}));
    auto rs = db->openTable(QStringLiteral("T"));
    ASSERT_TRUE(rs && rs->edit());
    // Without a room, the 60-character text read from the file is refused by the 50-character
    // size, even unchanged.
    EXPECT_FALSE(rs->setValue(QStringLiteral("S"), older));
    EXPECT_EQ(rs->error().number, kErrFieldTooSmall);
    // The room of 60 does not stretch to 61 characters.
    EXPECT_FALSE(rs->setValue(QStringLiteral("S"), older + QStringLiteral("Я"), 60));
    EXPECT_EQ(rs->error().number, kErrFieldTooSmall);
    const QString edited = older.chopped(1) + QStringLiteral("Я");
    // The same length with its last letter changed fits the room, so an edit keeps the text's
    // length.
    ASSERT_TRUE(rs->setValue(QStringLiteral("S"), edited, 60));
    // A field of no size takes any length, whatever room is given.
    ASSERT_TRUE(rs->setValue(QStringLiteral("M"), QString(100, QChar(0x0416)), 10));
    ASSERT_TRUE(rs->update()) << rs->error().description.toStdString();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT S FROM T")).toString(), edited);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT length(M) FROM T")).toInt(), 100);
    // The room lasts for one edit only.
    ASSERT_TRUE(rs->edit());
    EXPECT_FALSE(rs->setValue(QStringLiteral("S"), older));
}

// Dates as other tools write them: with a time, with a time and its fractions. A text
// that is no date in any form the program knows reads back as the text it is.
TEST(Recordset, ReadsDatesWithATimeAndItsFractions) {
    auto db = makeDb();
    const struct {
        const char* stored;
        QDateTime read;  // invalid: read back as the stored text
    } cases[] = {
        {"2005-06-16", QDateTime(QDate(2005, 6, 16), QTime(0, 0))},
        {"2005-06-16 00:00:00.000", QDateTime(QDate(2005, 6, 16), QTime(0, 0))},
        {"2005-06-16 13:45:10.250", QDateTime(QDate(2005, 6, 16), QTime(13, 45, 10, 250))},
        {"2005-06-16 13:45:10", QDateTime(QDate(2005, 6, 16), QTime(13, 45, 10))},
        {"38873.0", QDateTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The table is emptied each time, so the single row read back is this case's.
        ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM T")));
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO T (D) VALUES (?)"),
                                {QString::fromLatin1(c.stored)}));
        auto rs = db->openRecordset(QStringLiteral("SELECT D FROM T"));
        ASSERT_TRUE(rs && !rs->eof());
        const QVariant v = rs->value(0);
        bool ok = false;
        // The parser is checked directly as well: "38873.0" fails it, and the recordset then gives
        // back the stored text rather than a date.
        const QDateTime parsed = ParseDateText(QString::fromLatin1(c.stored), &ok);
        EXPECT_EQ(ok, c.read.isValid());
        if (c.read.isValid()) {
            EXPECT_EQ(parsed, c.read);
            EXPECT_EQ(v.toDateTime(), c.read);
        } else {
            EXPECT_EQ(v.toString(), QString::fromLatin1(c.stored));
        }
    }
}

TEST(Recordset, EditDeleteAndMissingFields) {
    auto db = makeDb();
    for (int i = 1; i <= 3; ++i)
        db->execute(QStringLiteral("INSERT INTO T (L, S) VALUES (?, ?)"), {i, QString::number(i)});
    // The filter's parameter keeps the rows with L equal to 2 and 3.
    auto rs = db->openTable(QStringLiteral("T"), QStringLiteral("L >= ?"), {2});
    ASSERT_EQ(rs->recordCount(), 2);
    ASSERT_TRUE(rs->edit());
    ASSERT_TRUE(rs->setValue(QStringLiteral("S"), QStringLiteral("два")));
    ASSERT_TRUE(rs->update());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT S FROM T WHERE L=2")).toString(),
              QStringLiteral("два"));
    // The move goes to the row with L = 3, and remove deletes that row. Afterwards there is no
    // current record, so reading S fails with kErrNoCurrentRecord.
    rs->moveNext();
    ASSERT_TRUE(rs->remove());
    EXPECT_FALSE(rs->value(QStringLiteral("S")).isValid());
    EXPECT_EQ(rs->error().number, kErrNoCurrentRecord);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM T")).toInt(), 2);
    // An unknown field name gives an invalid value and kErrItemNotFound, not an exception.
    EXPECT_FALSE(rs->value(QStringLiteral("NOPE")).isValid());
    EXPECT_EQ(rs->error().number, kErrItemNotFound);
    // A query is read-only.
    auto ro = db->openRecordset(QStringLiteral("SELECT L FROM T"));
    // A recordset opened from a SELECT refuses edit() with kErrReadOnly; only openTable gives an
    // editable one.
    EXPECT_FALSE(ro->edit());
    EXPECT_EQ(ro->error().number, kErrReadOnly);
}

TEST(Recordset, JoinedFieldsResolveByTable) {
    auto db = makeDb();
    db->execute(QStringLiteral("CREATE TABLE A (ID INTEGER, NAIM TEXT(10))"));
    db->execute(QStringLiteral("CREATE TABLE B (ID INTEGER, NAIM TEXT(10))"));
    db->execute(QStringLiteral("INSERT INTO A VALUES (1, 'группа')"));
    db->execute(QStringLiteral("INSERT INTO B VALUES (1, 'отделение')"));
    auto rs = db->openRecordset(QStringLiteral("SELECT A.*, B.* FROM A JOIN B ON A.ID = B.ID"));
    ASSERT_TRUE(rs);
    // A name qualified by its table picks that table's column, in any case ("b.naim"). A bare name
    // that two tables share gives the first column in select order.
    EXPECT_EQ(rs->value(QStringLiteral("A.NAIM")).toString(), QStringLiteral("группа"));
    EXPECT_EQ(rs->value(QStringLiteral("b.naim")).toString(), QStringLiteral("отделение"));
    EXPECT_EQ(rs->value(QStringLiteral("NAIM")).toString(), QStringLiteral("группа"));  // first one
}

TEST(Collation, RussianWithoutCase) {
    EXPECT_EQ(CompareRussian(QStringLiteral("ёлка"), QStringLiteral("ЁЛКА")), 0);
    auto db = makeDb();
    const QStringList words = {"Яковлев", "борисов", "Ёлкин",  "Абрамов",
                               "жуков",   "Ежов",    "Вавилов"};
    for (const QString& w : words) db->execute(QStringLiteral("INSERT INTO T (S) VALUES (?)"), {w});
    QStringList sorted;
    auto rs = db->openRecordset(QStringLiteral("SELECT S FROM T ORDER BY S"));
    for (; !rs->eof(); rs->moveNext()) sorted << rs->value(0).toString();
    // Case is ignored and Ё sorts between Е and Ж, so "борисов" falls between "Абрамов" and
    // "Вавилов", and "Ёлкин" between "Ежов" and "жуков".
    EXPECT_EQ(sorted,
              (QStringList{"Абрамов", "борисов", "Вавилов", "Ежов", "Ёлкин", "жуков", "Яковлев"}));
    // An equals on S uses the same caseless order, so "ЁЛКИН" matches the one stored "Ёлкин".
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT count(*) FROM T WHERE S = ?"), {QStringLiteral("ЁЛКИН")})
            .toInt(),
        1);
}

TEST(Database, DoubleQuotedUnknownNameFails) {
    auto db = makeDb();
    // SQLite can read an unknown double-quoted name as a string literal; here the statement must
    // fail instead.
    EXPECT_FALSE(db->execute(QStringLiteral("SELECT \"NOSUCH\" FROM T")));
    EXPECT_NE(db->lastError().number, 0);
    // A missing table gives a null recordset and kErrTableNotFound in lastError.
    EXPECT_FALSE(db->openRecordset(QStringLiteral("SELECT * FROM NOSUCH WHERE 1=1")));
    EXPECT_EQ(db->lastError().number, kErrTableNotFound);
}

TEST(Database, TransactionRollsBackEveryRow) {
    auto db = makeDb();
    {
        Transaction tx(db.get());
        ASSERT_TRUE(tx.active());
        db->execute(QStringLiteral("INSERT INTO T (L) VALUES (1)"));
        auto rs = db->openTable(QStringLiteral("T"));
        rs->addNew();
        rs->setValue(QStringLiteral("L"), 2);
        rs->update();
        {
            Transaction inner(db.get());
            db->execute(QStringLiteral("INSERT INTO T (L) VALUES (3)"));
            // The inner commit only settles the nested level; the outer transaction ends without
            // commit below and takes this row with it.
            ASSERT_TRUE(inner.commit());
        }
        // No commit: everything goes.
    }
    // The rows from execute, from the recordset's update, and from the committed inner level are
    // all gone.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM T")).toInt(), 0);
    {
        Transaction tx(db.get());
        db->execute(QStringLiteral("INSERT INTO T (L) VALUES (1)"));
        {
            Transaction inner(db.get());
            db->execute(QStringLiteral("INSERT INTO T (L) VALUES (2)"));
        }  // inner rolled back alone
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT group_concat(L) FROM T")).toString(),
              QStringLiteral("1"));
}

TEST(Database, ExclusiveOpenAndBadFiles) {
    const QString path = TestFile(QStringLiteral("held.db"));
    DbError err;
    auto first = Database::create(path, &err);
    ASSERT_TRUE(first);
    first->execute(QStringLiteral("CREATE TABLE X (A INTEGER)"));
    // While the first handle is alive the file is held, so a second open fails with kErrFileInUse.
    auto second = Database::open(path, true, &err);
    EXPECT_FALSE(second);
    EXPECT_EQ(err.number, kErrFileInUse);
    EXPECT_FALSE(Database::create(path, &err));
    EXPECT_EQ(err.number, kErrFileExists);
    // Releasing the first handle frees the file, so the open below succeeds.
    first.reset();
    EXPECT_TRUE(Database::open(path, true, &err));

    EXPECT_FALSE(Database::open(TestFile(QStringLiteral("missing.db")), true, &err));
    EXPECT_EQ(err.number, kErrCannotOpen);
    // A failed open of a missing path must not create the file.
    EXPECT_FALSE(QFile::exists(TestFile(QStringLiteral("missing.db"))));
    const QString junk = WriteTestFile(QStringLiteral("junk.mdb"), QByteArray(4096, 'x'));
    EXPECT_FALSE(Database::open(junk, true, &err));
    EXPECT_EQ(err.number, kErrNotDatabase);
}

TEST(Database, CountsStatements) {
    auto db = makeDb();
    const quint64 before = db->statementCount();
    db->execute(QStringLiteral("INSERT INTO T (L) VALUES (?)"), {1});
    db->openRecordset(QStringLiteral("SELECT * FROM T WHERE L=?"), {1});
    // One execute and one openRecordset count as exactly two statements.
    EXPECT_EQ(db->statementCount() - before, 2u);
}

namespace {
// The hooks are given lambdas without captures, so the counts they raise live at namespace scope.
int g_progressCalls = 0;
int g_failuresTold = 0;
}  // namespace

TEST(Database, NumbersReadOneAtATimeTellTheirProgressAndFailures) {
    auto db = makeDb();
    // The 601 inserts are done in one transaction.
    ASSERT_TRUE(db->begin());
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO T (L, S) VALUES (?, ?)"),
                                {i, QStringLiteral("%1 шт.").arg(i % 3)}));
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO T (L, I, S) VALUES (650, 2.75, NULL)")));
    ASSERT_TRUE(db->commit());
    SetReadProgressHook([] { ++g_progressCalls; });
    // Before the first row and every 256 rows after: rows 0 and 256 of 501.
    qint64 sum = 0;
    qint64 texts = 0;
    qint64 rows = 0;
    qint64 real = -1;
    // Bounds 100 and 700 take L from 100 to 599 (500 rows) plus the row with L = 650, giving 501
    // rows. Each row is handed over as three integers in the order of the SELECT.
    ASSERT_TRUE(db->readIntegers(QStringLiteral("SELECT L, S, I FROM T WHERE L >= ? AND L < ?"),
                                 {100, 700}, [&](std::span<const qint64> row) {
                                     ASSERT_EQ(row.size(), 3u);
                                     ++rows;
                                     sum += row[0];
                                     texts += row[1];  // a text's leading number, Null 0
                                     if (row[0] == 650) real = row[2];
                                 }));
    // The fractional part of 2.75 is dropped and 2 is handed over.
    EXPECT_EQ(real, 2);  // 2.75
    EXPECT_EQ(rows, 501);
    EXPECT_EQ(sum, (100 + 599) * 500 / 2 + 650);
    // The 500 rows give 166 full cycles of 1+2+0 = 498, then L = 598 gives 1 and L = 599 gives 2,
    // making 501. The row with L = 650 has a Null S and adds 0.
    EXPECT_EQ(texts, 501);  // 1, 2, 0 over and over from row 100 to row 599
    EXPECT_EQ(g_progressCalls, 2);
    g_progressCalls = 0;
    ASSERT_TRUE(db->openRecordset(QStringLiteral("SELECT L FROM T")));
    // The table holds 601 rows, so reading them all reports at rows 0, 256 and 512: three calls.
    EXPECT_EQ(g_progressCalls, 3);
    SetReadProgressHook(nullptr);
    ASSERT_TRUE(db->openRecordset(QStringLiteral("SELECT L FROM T")));
    // With the hook cleared, no read reports, and the count stays 3.
    EXPECT_EQ(g_progressCalls, 3);

    // A read that fails on the file is told, as a recordset's is.
    SetReadFailureHook([](Database*, const DbError& e) {
        if (e.number == kErrDiskIo) ++g_failuresTold;
    });
    // The fault gives the next read SQLite's I/O error code, so readIntegers returns false,
    // lastError is kErrDiskIo, and the failure hook counts it once.
    ArmStatementFault(1, 10 /* SQLITE_IOERR */);
    EXPECT_FALSE(db->readIntegers(QStringLiteral("SELECT L FROM T WHERE L > ?"), {1},
                                  [](std::span<const qint64>) {}));
    // The fault is disarmed, and the hook cleared, before any later statement can meet them.
    DisarmStatementFault();
    SetReadFailureHook(nullptr);
    EXPECT_EQ(db->lastError().number, kErrDiskIo);
    EXPECT_EQ(g_failuresTold, 1);
}
