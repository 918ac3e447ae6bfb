// The rows of a directory list computed without a window: cell texts, the link colours
// handed out in entry order, the sort keys that keep each link group together in the
// order of the sort column, and the total of the hours, from one query.
#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>

#include "db/SharedState.h"
#include "directories/DirectoryFixture.h"
#include "directories/DirectoryRows.h"
#include "platform/Database.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// Columns of the teaching load in list numbering.
constexpr int kGroupCol = 2;
constexpr int kHoursCol = 5;
constexpr int kStartCol = 6;
constexpr int kMemoCol = 8;
constexpr int kLinkCol = 9;

class DirectoryRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenSampleDatabase();
        gColorTable.clear();  // the link colours' own table
        teacher_ = insert(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Линков Л.Л.')"));
    }

    qint64 insert(const QString& sql, const QVariantList& params = {}) {
        EXPECT_TRUE(gDatabase->execute(sql, params))
            << gDatabase->lastError().description.toStdString();
        return gDatabase->lastInsertId();
    }

    // One load of the teacher: group key, hours, link, start date.
    void load(int group, int hours, qint64 link, const QDate& start, const QString& memo = {}) {
        insert(QStringLiteral("INSERT INTO SPNAGR (IDP, IDG, IDD, CHSEM, IDGG, IDNN, DATNN, MEMO) "
                              "VALUES (?, ?, 1, ?, 0, ?, ?, ?)"),
               {teacher_, group, hours, link, start, memo});
    }

    DirectoryRows build(int sortColumn) {
        return BuildDirectoryRows(NagrListQuery(kFilterTeacher, teacher_),
                                  DirectoryColumns(kKindNagr, 0), true, sortColumn);
    }

    // The rows as one sort by column 0 puts them: the window's own order.
    static QList<DirectoryRow> sortedByKey(QList<DirectoryRow> rows) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const DirectoryRow& a, const DirectoryRow& b) {
                             return a.texts.at(0) < b.texts.at(0);
                         });
        return rows;
    }

    static QStringList column(const QList<DirectoryRow>& rows, int c) {
        QStringList texts;
        for (const DirectoryRow& r : rows) texts << r.texts.at(c);
        return texts;
    }

    qint64 teacher_ = 0;
};

}  // namespace

TEST_F(DirectoryRowsTest, LinkGroupsTakeTheTableColoursInEntryOrder) {
    // In entry order: link 900, unlinked, link 100, link 900, link 100, link 900.
    const QList<qint64> links = {900, 0, 100, 900, 100, 900};
    for (int i = 0; i < links.size(); ++i) load(1, 10 + i, links[i], QDate(2024, 9, 1));
    const quint64 before = gDatabase->statementCount();
    const DirectoryRows rows = build(kGroupCol);
    EXPECT_EQ(gDatabase->statementCount() - before, 1u);

    ASSERT_EQ(rows.rows.size(), 6);
    EXPECT_EQ(column(rows.rows, kLinkCol),
              (QStringList{"900", "0", "100", "900", "100", "900"}));  // the query's order
    for (const DirectoryRow& r : rows.rows) {
        SCOPED_TRACE(r.texts.at(kLinkCol).toStdString());
        EXPECT_EQ(r.texts.size(), DirectoryColumns(kKindNagr, 0).size());
        const QString link = r.texts.at(kLinkCol);
        EXPECT_EQ(r.linked, link != QLatin1String("0"));
        const long expected = link == QLatin1String("900")   ? LinkColour(0)
                              : link == QLatin1String("100") ? LinkColour(1)
                                                             : 0;
        EXPECT_EQ(r.colour, expected);
    }
    EXPECT_EQ(rows.hours, 10 + 11 + 12 + 13 + 14 + 15);
}

TEST_F(DirectoryRowsTest, TheNinthLinkGroupTakesTheFirstColourAgain) {
    for (int link = 1; link <= 9; ++link) load(1, 1, link, QDate(2024, 9, 1));
    const DirectoryRows rows = build(kGroupCol);
    ASSERT_EQ(rows.rows.size(), 9);
    EXPECT_EQ(rows.rows.at(7).colour, LinkColour(7));
    EXPECT_EQ(rows.rows.at(8).colour, LinkColour(0));
    EXPECT_NE(rows.rows.at(7).colour, rows.rows.at(8).colour);
}

TEST_F(DirectoryRowsTest, SortKeysKeepLinkGroupsTogetherInTheSortColumnsOwnOrder) {
    // Hours and dates that a text order would put wrong: 9 before 10, and 02.10 after
    // 15.09 though "02" sorts before "15".
    load(1, 10, 7, QDate(2024, 10, 2));
    load(1, 9, 0, QDate(2024, 9, 15));
    load(1, 100, 7, QDate(2024, 9, 15));
    load(1, 9, 7, QDate(2025, 1, 1));
    load(1, 20, 0, QDate(2024, 9, 1));

    struct Case {
        int sortColumn;
        QStringList order;  // of the sort column, unlinked first, then link 7
    } cases[] = {
        {kHoursCol, {"9", "20", "9", "10", "100"}},
        {kStartCol, {"01.09.2024", "15.09.2024", "15.09.2024", "02.10.2024", "01.01.2025"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sortColumn);
        const QList<DirectoryRow> sorted = sortedByKey(build(c.sortColumn).rows);
        EXPECT_EQ(column(sorted, c.sortColumn), c.order);
        EXPECT_EQ(column(sorted, kLinkCol), (QStringList{"0", "0", "7", "7", "7"}));
    }

    // Outside the list's columns: no keys, the query's order stays.
    for (int sortColumn : {0, 11}) {
        const DirectoryRows rows = build(sortColumn);
        EXPECT_EQ(column(rows.rows, 0), QStringList(5, QString())) << sortColumn;
    }
}

TEST_F(DirectoryRowsTest, ListsWithoutLinkGroupsHaveNoKeysColoursOrHours) {
    const QList<DirectoryColumn> columns = DirectoryColumns(kKindTeachers, 0);
    const DirectoryRows rows =
        BuildDirectoryRows(FixedDirectoryQuery(kKindTeachers), columns, false, 2);
    const QStringList names = QueryTexts(
        QStringLiteral("SELECT FAMIO FROM SPPREP ORDER BY FAMIO, IDP"), QStringLiteral("FAMIO"));
    ASSERT_EQ(rows.rows.size(), names.size());
    EXPECT_EQ(column(rows.rows, 2), names);
    for (const DirectoryRow& r : rows.rows) {
        EXPECT_TRUE(r.texts.at(0).isEmpty());
        EXPECT_FALSE(r.linked);
    }
    EXPECT_EQ(rows.hours, 0);

    // A query that cannot run gives no rows.
    EXPECT_TRUE(
        BuildDirectoryRows({QStringLiteral("SELECT * FROM NO_SUCH_TABLE"), {}}, columns, false, 1)
            .rows.isEmpty());
}

TEST(DirectoryCellText, ShowsValuesAsTheListDoes) {
    const struct {
        QVariant value;
        QString text;
    } cases[] = {
        {QVariant(), ""},
        {QVariant(QMetaType(QMetaType::QString)), ""},
        {QDate(2024, 9, 1), "01.09.2024"},
        {QDateTime(QDate(2024, 9, 1), QTime(0, 0)), "01.09.2024"},
        {QDateTime(QDate(2024, 9, 1), QTime(8, 30, 5)), "01.09.2024 08:30:05"},
        {true, "Да"},
        {false, "Нет"},
        {qint64(42), "42"},
        {QStringLiteral("две\r\nстроки"), "две строки"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirectoryCellText(c.value), c.text) << c.text.toStdString();
}
