// Short reads: counts, single values, directory lookups, keys and dates.
#include <gtest/gtest.h>

#include <QDate>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "support/DbFixture.h"

namespace {

class DataAccess : public ::testing::Test {
protected:
    void SetUp() override {
        OpenEmptyDatabase();
        ASSERT_TRUE(gDatabase);
        auto& db = *gDatabase;
        db.execute(QStringLiteral(
            "INSERT INTO SPOTD (SOKR, KOD, NAIM) VALUES ('П', '090207', 'Программирование')"));
        db.execute(
            QStringLiteral("INSERT INTO SPPREP (FAMIO, TABNOM) VALUES ('Орехов А.Б.', '0042')"));
        db.execute(QStringLiteral("INSERT INTO SPGRUP (IDO, NAIM, KURS) VALUES (1, 'П 11', 1)"));
        db.execute(QStringLiteral("INSERT INTO SPPRED (NAIM) VALUES ('Алгебра')"));
        db.execute(QStringLiteral("INSERT INTO SPAUD (NAIM, SOKR) VALUES ('Лаборатория', 'Л')"));
        db.execute(
            QStringLiteral("INSERT INTO SPKAUD (IDT, MEMO, KAUDI) VALUES (1, 'корпус Б', '214')"));
        db.execute(QStringLiteral("INSERT INTO SPTIPZ (NAIM) VALUES ('Лекция')"));
        db.execute(QStringLiteral("INSERT INTO SPTIPG (NAIM) VALUES ('Очная')"));
        db.execute(QStringLiteral("INSERT INTO SPKAF (NAIM) VALUES ('Кафедра информатики')"));
        db.execute(QStringLiteral("UPDATE SPPREP SET IDK = 1"));
        db.execute(QStringLiteral(
            "INSERT INTO MONTH (MN, NAIM) VALUES (9, 'Сентябрь') ON CONFLICT DO NOTHING"));
        for (int i = 0; i < 250; ++i)
            db.execute(QStringLiteral("INSERT INTO POS (ID, nuv, dat) VALUES (?, 2, ?)"),
                       {i, QDate(2022, 9, 1)});
    }
    void TearDown() override { CloseTestDatabase(); }
};

}  // namespace

// Failures count as zero: a missing table and text that is not SQL both give 0 instead of an
// error, while ID = ? bound to {7} matches exactly one of the 250 POS rows.
TEST_F(DataAccess, RecordCount) {
    EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT * FROM POS WHERE ID < 0")), 0);
    EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT * FROM POS WHERE ID = ?"), {7}), 1);
    EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT * FROM POS")), 250);
    EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT * FROM NOWHERE")), 0);
    EXPECT_EQ(GetRecordCount(QStringLiteral("this is not sql")), 0);
}

// Three empty outcomes differ. A matched row whose field is null gives an invalid QVariant, while
// no matching row and an unknown field name both give a valid empty string.
TEST_F(DataAccess, FieldValue) {
    EXPECT_FALSE(GetFieldValue(QStringLiteral("SELECT * FROM POS WHERE ID=0"), QStringLiteral("uv"))
                     .isValid());
    const QVariant none =
        GetFieldValue(QStringLiteral("SELECT * FROM POS WHERE ID<0"), QStringLiteral("uv"));
    EXPECT_TRUE(none.isValid());
    EXPECT_EQ(none.toString(), QString());
    EXPECT_EQ(
        GetFieldValue(QStringLiteral("SELECT * FROM POS"), QStringLiteral("nosuch")).toString(),
        QString());
    EXPECT_TRUE(
        GetFieldValue(QStringLiteral("SELECT * FROM POS"), QStringLiteral("nosuch")).isValid());
    // The empty database already holds one RASP row whose DATN falls in 2022 and whose IDR is 1,
    // which this and the table-name read below rely on.
    EXPECT_EQ(GetFieldValue(QStringLiteral("SELECT strftime('%Y', DATN) AS period FROM RASP"),
                            QStringLiteral("period"))
                  .toString(),
              QStringLiteral("2022"));
    // A table name as the source.
    EXPECT_EQ(GetFieldValue(QStringLiteral("RASP"), QStringLiteral("IDR")).toInt(), 1);
    // A bare table name is taken as the whole table, so the single SPOTD row inserted in SetUp is
    // read.
    EXPECT_EQ(GetFieldValue(QStringLiteral("SPOTD"), QStringLiteral("KOD")).toString(),
              QStringLiteral("090207"));
}

// Each case gives a kind, a key and an optional field. An empty field picks the kind's default,
// e.g. kind 2 joins KAUDI '214', two spaces and MEMO 'корпус Б', and kind 7 joins KOD '090207' and
// NAIM the same way.
TEST_F(DataAccess, SprFieldByIdKinds) {
    struct Case {
        int kind;
        qint64 key;
        const char* field;
        QVariant expected;
    } cases[] = {
        {0, 1, "", QStringLiteral("Орехов А.Б.")},
        {0, 1, "TABNOM", QStringLiteral("0042")},
        {1, 1, "", QStringLiteral("П 11")},
        {1, 1, "Sokr", QStringLiteral("П")},
        {2, 1, "", QStringLiteral("214  корпус Б")},
        {3, 1, "", QStringLiteral("Лаборатория")},
        {4, 1, "", QStringLiteral("П")},
        {5, 1, "", QStringLiteral("Кафедра информатики")},
        {6, 9, "", QStringLiteral("Сентябрь")},
        {7, 1, "", QStringLiteral("090207  Программирование")},
        {8, 1, "", QStringLiteral("Алгебра")},
        {9, 1, "", QStringLiteral("Программирование")},
        {10, 1, "", QStringLiteral("")},
        {11, 1, "", 1.0},
        {12, 1, "", 1.0},
        {12, 99, "", 0.0},
        {13, 1, "", 1.0},
        {14, 1, "", 0.0},  // SPPREP has no IDA
        {15, 1, "", 0.0},
        {16, 2, "", 2.0},
        {17, 1, "", 1.0},
        {18, 1, "", 1.0},
        {0, 99, "", QStringLiteral("")},
    };
    // Numeric expectations also require a Double result, so a kind that returns an integer or text
    // fails even when the number matches; the other cases compare as strings.
    for (const Case& c : cases) {
        const QVariant v = GetSprFieldById(c.kind, c.key, QString::fromLatin1(c.field));
        if (c.expected.typeId() == QMetaType::Double) {
            EXPECT_EQ(v.typeId(), QMetaType::Double) << c.kind;
            EXPECT_EQ(v.toDouble(), c.expected.toDouble()) << c.kind;
        } else {
            EXPECT_EQ(v.toString(), c.expected.toString()) << c.kind;
        }
    }
    // Key 0 for kind 1 and any key for kind 19 give an empty variant; the unchanged statement
    // count then shows kind 19 is answered without running a statement.
    EXPECT_TRUE(IsEmptyVariant(GetSprFieldById(1, 0, QString())));
    EXPECT_TRUE(IsEmptyVariant(GetSprFieldById(19, 5, QString())));
    const quint64 before = gDatabase->statementCount();
    GetSprFieldById(19, 5, QString());
    EXPECT_EQ(gDatabase->statementCount(), before);
}

// Lookups on a dropped table or a closed database give the neutral value of their type, empty text
// or 0.0, and the test goes on with no exception.
TEST_F(DataAccess, BrokenDatabaseGivesNeutralResults) {
    gDatabase->execute(QStringLiteral("DROP TABLE SPPREP"));
    EXPECT_EQ(GetSprFieldById(0, 1, QString()).toString(), QString());
    EXPECT_EQ(GetSprFieldById(11, 1, QString()).toDouble(), 0.0);
    CloseTestDatabase();
    EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT 1")), 0);
    EXPECT_EQ(GetFieldValue(QStringLiteral("RASP"), QStringLiteral("IDR")).toString(), QString());
}

// Rows in IDG order are 1 ('П 11', IDO 1), 2 ('Б', IDO 7) and 3 ('В', IDO null). Mode 1 compares
// the current row's IDO with ids[2], which is 7: row 1 fails, row 2 matches, and the null on row 3
// matches nothing.
TEST_F(DataAccess, ReadGroupIds) {
    gDatabase->execute(QStringLiteral("INSERT INTO SPGRUP (IDO, NAIM) VALUES (7, 'Б')"));
    gDatabase->execute(QStringLiteral("INSERT INTO SPGRUP (IDO, NAIM) VALUES (NULL, 'В')"));
    auto rs = gDatabase->openRecordset(QStringLiteral("SELECT * FROM SPGRUP ORDER BY IDG"));
    const QList<QVariant> ids = {QVariant(), 5, 7};
    // Mode 0 with an empty list is accepted on any row.
    EXPECT_TRUE(ReadGroupIds(rs.get(), 0, 0, {}));
    EXPECT_FALSE(ReadGroupIds(rs.get(), 1, 0, ids));
    EXPECT_FALSE(ReadGroupIds(rs.get(), 1, 2, ids));  // IDO 1
    rs->moveNext();
    EXPECT_TRUE(ReadGroupIds(rs.get(), 1, 2, ids));  // IDO 7
    rs->moveNext();
    EXPECT_FALSE(ReadGroupIds(rs.get(), 1, 2, ids));              // IDO Null
    EXPECT_TRUE(ReadGroupIds(rs.get(), 2, 2, {QVariant(), 3}));   // IDG 3
    EXPECT_FALSE(ReadGroupIds(rs.get(), 2, 5, {QVariant(), 9}));  // beyond the list: not equal
    // Modes 3 and 4 are given no recordset and an extra value 5; with the same ids and index, mode
    // 3 accepts and mode 4 rejects.
    EXPECT_TRUE(ReadGroupIds(nullptr, 3, 2, ids, 5));
    EXPECT_FALSE(ReadGroupIds(nullptr, 4, 2, ids, 5));
}

// ValZero reads the leading number of a text, skipping spaces ('1 2' gives 12) and stopping at the
// first other character ('12abc' gives 12, '2e' gives 2, '1e2' gives 100). Null, empty text,
// leading letters, booleans and negative integers give 0.
TEST(ValRule, LeadingNumberOfZeroPrefixedText) {
    struct Case {
        QVariant in;
        double out;
    } cases[] = {
        {QVariant(), 0},
        {QStringLiteral(""), 0},
        {QStringLiteral("012"), 12},
        {qlonglong(42), 42},
        {qlonglong(-5), 0},
        {QStringLiteral("12abc"), 12},
        {QStringLiteral("1 2"), 12},
        {QStringLiteral("3.5"), 3.5},
        {QStringLiteral("x7"), 0},
        {true, 0},
        {QStringLiteral("1e2"), 100},
        {QStringLiteral("2e"), 2},
    };
    for (const Case& c : cases) EXPECT_EQ(ValZero(c.in), c.out) << c.in.toString().toStdString();
}

TEST(SqlDateText, TheStoredFormWhateverTheLocale) {
    // Under the Russian default locale dates print as day.month.year, yet SqlDate must still give
    // the ISO form. The default goes back to C at the end so later tests are not affected.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(SqlDate(QDate(2023, 12, 31)).toString(), QStringLiteral("2023-12-31"));
    EXPECT_EQ(SqlDate(QDate(2022, 9, 1)).toString(), QStringLiteral("2022-09-01"));
    EXPECT_EQ(SqlDate(QDateTime(QDate(2022, 9, 1), QTime(10, 30))).toString(),
              QStringLiteral("2022-09-01"));
    // Day.month.year text is parsed as well, so '01.09.2022' becomes 1 September 2022.
    EXPECT_EQ(SqlDate(QStringLiteral("01.09.2022")).toString(), QStringLiteral("2022-09-01"));
    EXPECT_FALSE(SqlDate(QVariant()).isValid());
    QLocale::setDefault(QLocale::c());
}

// ArrayUBound is the last valid index, count minus one: five items give 4 and none give -1.
TEST(ArrayBound, EmptyIsMinusOne) {
    EXPECT_EQ(ArrayUBound(QList<int>{1, 2, 3, 4, 5}), 4);
    EXPECT_EQ(ArrayUBound(QList<int>{}), -1);
}
