// The lessons list read a page at a time: every order and direction gives every
// lesson once, in the same order whatever the page size, at a cost per page that does
// not grow with the list; the model keeps the user's row across a reload.
#include <gtest/gtest.h>

#include <QSet>
#include <QSignalSpy>
#include <algorithm>

#include "db/SharedState.h"
#include "directories/DirectoryKinds.h"
#include "directories/LessonListModel.h"
#include "directories/LessonPages.h"
#include "platform/Database.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// Runs one statement and returns the key it created; a failure is a non-fatal expectation carrying
// the database's message, so the test goes on.
qint64 insert(const QString& sql, const QVariantList& params = {}) {
    EXPECT_TRUE(gDatabase->execute(sql, params))
        << gDatabase->lastError().description.toStdString();
    return gDatabase->lastInsertId();
}

// One listed lesson as the tables hold it, with the keys of its teacher, group and subject so that
// expectedOrder can break ties between equal names.
struct Lesson {
    qint64 id;
    QVariant day;  // stored text or Null
    QVariant number;
    QVariant subgroup;
    QString teacher, group, subject;
    qint64 teacherKey, groupKey, subjectKey;
};

// Each test starts from the sample database with these four tables emptied and refilled with a
// small set whose order is worked out in plain C++.
class LessonPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenSampleDatabase();
        // Lessons go first, before the directories they point to are emptied.
        for (const char* table : {"UROKI", "SPPREP", "SPGRUP", "SPPRED"})
            gDatabase->execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        // Names that sort differently from their keys, a name twice, a teacher without
        // lessons, case that the Russian order ignores.
        const QStringList teachers = {"Яковлев Я.Я.", "аксенова А.А.", "Борисов Б.Б.",
                                      "Борисов Б.Б.", "Без занятий"};
        // The keys are kept in insertion order. Lessons take teacherKeys.at(i % 4), so the fifth
        // teacher, "Без занятий", has none, while both "Борисов Б.Б." rows get lessons under
        // different keys.
        for (const QString& t : teachers)
            teacherKeys << insert(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES (?)"), {t});
        for (const char* g : {"ТМ-21", "АБ-11", "бв-12"})
            groupKeys << insert(QStringLiteral("INSERT INTO SPGRUP (NAIM) VALUES (?)"),
                                {QString::fromUtf8(g)});
        for (const char* d : {"Физика", "Алгебра", "история"})
            subjectKeys << insert(QStringLiteral("INSERT INTO SPPRED (NAIM) VALUES (?)"),
                                  {QString::fromUtf8(d)});
        // 40 lessons over a few days, numbers and subgroups, some of them empty.
        for (int i = 0; i < 40; ++i) {
            // A day is empty when i % 13 == 5, that is for i = 5, 18 and 31; the test further down
            // skips exactly these three. Otherwise i = 0 gives "2023-01-10" and i = 1 gives
            // "2023-02-12". Stored as ISO text, the days sort as dates when compared as strings.
            const QVariant day =
                i % 13 == 5
                    ? QVariant()
                    : QVariant(QStringLiteral("2023-0%1-%2").arg(1 + i % 3).arg(10 + (i * 7) % 5));
            // The number is empty for i = 3, 14, 25 and 36; the others run from 1 to 4, for
            // example i = 1 gives 1 + 5 % 4 = 2.
            const QVariant number = i % 11 == 3 ? QVariant() : QVariant(1 + (i * 5) % 4);
            // The subgroup is empty for i = 2, 11, 20, 29 and 38; the others are 0, 1 or 2.
            const QVariant subgroup = i % 9 == 2 ? QVariant() : QVariant(i % 3);
            addLesson(day, number, subgroup, teacherKeys.at(i % 4), groupKeys.at(i % 3),
                      subjectKeys.at((i / 2) % 3));
        }
        // Lessons whose teacher, group or subject is gone are not listed.
        addLesson(QStringLiteral("2023-01-10"), 1, 0, 999, groupKeys.at(0), subjectKeys.at(0));
        // Key 999 belongs to no row of these freshly filled directories. UROKI therefore holds 43
        // lessons while listed() returns 40, which the first test checks.
        addLesson(QStringLiteral("2023-01-10"), 1, 0, teacherKeys.at(0), 999, subjectKeys.at(0));
        addLesson(QStringLiteral("2023-01-10"), 1, 0, teacherKeys.at(0), groupKeys.at(0), 999);
    }
    void TearDown() override { CloseTestDatabase(); }

    void addLesson(const QVariant& day, const QVariant& number, const QVariant& subgroup,
                   qint64 teacher, qint64 group, qint64 subject) {
        insert(QStringLiteral(
                   "INSERT INTO UROKI (DAT, UR, IDGG, IDP, IDG, IDD) VALUES (?, ?, ?, ?, ?, ?)"),
               {day, number, subgroup, teacher, group, subject});
    }

    // Every listed lesson, straight from the tables.
    QList<Lesson> listed() const {
        QList<Lesson> all;
        // The inner joins drop the three lessons whose directory row is missing.
        std::unique_ptr<Recordset> rs = gDatabase->openRecordset(QStringLiteral(
            "SELECT U.ID, coalesce(U.DAT, NULL) AS D, U.UR, U.IDGG, P.FAMIO, G.NAIM AS GN, "
            "D.NAIM AS DN, P.IDP, G.IDG, D.IDD FROM UROKI U JOIN SPPREP P ON U.IDP = P.IDP "
            "JOIN SPGRUP G ON U.IDG = G.IDG JOIN SPPRED D ON U.IDD = D.IDD"));
        // A failed query leaves the list empty rather than crashing.
        for (; rs && !rs->eof(); rs->moveNext())
            all << Lesson{rs->value(0).toLongLong(),
                          rs->value(1),
                          rs->value(2),
                          rs->value(3),
                          rs->value(4).toString(),
                          rs->value(5).toString(),
                          rs->value(6).toString(),
                          rs->value(7).toLongLong(),
                          rs->value(8).toLongLong(),
                          rs->value(9).toLongLong()};
        return all;
    }

    // The order the list promises: empty values first, names in the Russian order with
    // equal names by the directory's key, then the lesson's key; descending reversed.
    QList<qint64> expectedOrder(int column, bool descending) const {
        QList<Lesson> all = listed();
        // Only date, number and subgroup are read here; name columns are decided before valueOf is
        // called.
        auto valueOf = [column](const Lesson& l) -> QVariant {
            switch (column) {
                case LessonPages::kNumber:
                    return l.number;
                case LessonPages::kSubgroup:
                    return l.subgroup;
                default:
                    return l.day;
            }
        };
        auto less = [&](const Lesson& a, const Lesson& b) {
            // Names compare in the Russian order. Equal names, such as the two "Борисов Б.Б.",
            // fall back to the directory key, so the earlier-inserted teacher's lessons come
            // first.
            if (column == LessonPages::kTeacher || column == LessonPages::kGroup ||
                column == LessonPages::kSubject) {
                const QString& na = column == LessonPages::kTeacher ? a.teacher
                                    : column == LessonPages::kGroup ? a.group
                                                                    : a.subject;
                const QString& nb = column == LessonPages::kTeacher ? b.teacher
                                    : column == LessonPages::kGroup ? b.group
                                                                    : b.subject;
                const int c = CompareRussian(na, nb);
                if (c != 0) return c < 0;
                const qint64 ka = column == LessonPages::kTeacher ? a.teacherKey
                                  : column == LessonPages::kGroup ? a.groupKey
                                                                  : a.subjectKey;
                const qint64 kb = column == LessonPages::kTeacher ? b.teacherKey
                                  : column == LessonPages::kGroup ? b.groupKey
                                                                  : b.subjectKey;
                if (ka != kb) return ka < kb;
                return a.id < b.id;
            }
            // An empty value sorts before any value.
            const QVariant va = valueOf(a), vb = valueOf(b);
            if (va.isNull() != vb.isNull()) return va.isNull();
            if (!va.isNull()) {
                // Text compares as strings (ISO days), anything else as integers, so 10 follows 9.
                const bool text = va.typeId() == QMetaType::QString;
                const bool differ =
                    text ? va.toString() != vb.toString() : va.toLongLong() != vb.toLongLong();
                if (differ)
                    return text ? va.toString() < vb.toString() : va.toLongLong() < vb.toLongLong();
            }
            // The lesson key makes the order total, so the result does not depend on std::sort
            // being unstable.
            return a.id < b.id;
        };
        std::sort(all.begin(), all.end(), less);
        // Descending is the exact reverse: empty values last and ties by descending key.
        if (descending) std::reverse(all.begin(), all.end());
        QList<qint64> ids;
        for (const Lesson& l : all) ids << l.id;
        return ids;
    }

    // Reads pages until atEnd, counting next() calls for the cost test. The cap of 1000 stops a
    // LessonPages that never reports its end.
    static QList<qint64> readAll(LessonPages& pages, int pageRows, int* calls = nullptr) {
        QList<qint64> ids;
        int n = 0;
        while (!pages.atEnd()) {
            const QList<LessonRow> rows = pages.next(pageRows);
            ++n;
            // Only the last page is short.
            if (!pages.atEnd()) {
                EXPECT_EQ(rows.size(), pageRows);
            }
            for (const LessonRow& r : rows) ids << r.id;
            if (n > 1000) break;
        }
        if (calls) *calls = n;
        return ids;
    }

    QList<qint64> teacherKeys, groupKeys, subjectKeys;
};

TEST_F(LessonPagesTest, EveryOrderGivesEveryLessonOnceWhateverThePageSize) {
    ASSERT_EQ(listed().size(), 40);
    // The loop relies on the column constants from kDate to kSubject being consecutive.
    for (int column = LessonPages::kDate; column <= LessonPages::kSubject; ++column) {
        for (bool descending : {false, true}) {
            const QList<qint64> expected = expectedOrder(column, descending);
            // Page size 1 puts every boundary between two lessons, 40 reads the whole list in one
            // page, and 4 lies between.
            for (int pageRows : {1, 4, 40}) {
                SCOPED_TRACE(testing::Message() << "column " << column << " descending "
                                                << descending << " page " << pageRows);
                LessonPages pages;
                pages.setOrder(column, descending);
                EXPECT_EQ(readAll(pages, pageRows), expected);
                // A call after the end gives nothing more.
                EXPECT_TRUE(pages.next(pageRows).isEmpty());
            }
        }
    }
}

TEST_F(LessonPagesTest, CellsReadAsTheListShowsThem) {
    // The expected text shows this CRLF name as "Две строки", with the line break turned into a
    // space.
    gDatabase->execute(QStringLiteral("UPDATE SPPREP SET FAMIO = ? WHERE IDP = ?"),
                       {QStringLiteral("Две\r\nстроки"), teacherKeys.at(2)});
    // This lesson has the latest day, so a descending first page of one row is this lesson. It
    // also carries a time of day, which the date column shows.
    const qint64 id = insert(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDGG, IDP, IDG, IDD) "
                                            "VALUES ('2023-05-06 10:30:00', 4, 2, ?, ?, ?)"),
                             {teacherKeys.at(2), groupKeys.at(1), subjectKeys.at(2)});
    LessonPages pages;
    pages.setOrder(LessonPages::kDate, true);
    const QList<LessonRow> rows = pages.next(1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, id);
    // Columns 1 to 6 are day, number, teacher, group, subgroup and subject, in the order of the
    // expected texts.
    const QStringList texts = {pages.text(rows[0], 1), pages.text(rows[0], 2),
                               pages.text(rows[0], 3), pages.text(rows[0], 4),
                               pages.text(rows[0], 5), pages.text(rows[0], 6)};
    EXPECT_EQ(texts,
              QStringList({"06.05.2023 10:30:00", "4", "Две строки", "АБ-11", "2", "история"}));

    // Empty values show empty; a day without a time shows the date alone.
    pages.setOrder(LessonPages::kDate, false);
    // Ascending, the empty days come first, so the first row's day shows empty.
    const LessonRow first = pages.next(1).value(0);
    EXPECT_EQ(pages.text(first, LessonPages::kDate), QString());
    pages.setOrder(LessonPages::kNumber, false);
    EXPECT_EQ(pages.text(pages.next(1).value(0), LessonPages::kNumber), QString());
    pages.setOrder(LessonPages::kDate, false);
    // After the three days that are empty, the earliest day is that of i = 0, 2023-01-10. It has
    // no time, so only the date is shown.
    pages.next(3);  // past the three lessons without a day
    EXPECT_EQ(pages.text(pages.next(1).value(0), LessonPages::kDate), QStringLiteral("10.01.2023"));
}

// With 160 lessons, 120 of them on one day, pages of 10 fall inside long runs of equal values in
// every column.
TEST_F(LessonPagesTest, APageCostsAFewStatementsWhereverItIs) {
    // More lessons than pages, so that pages fall inside runs of equal values.
    for (int i = 0; i < 120; ++i)
        addLesson(QStringLiteral("2023-02-11"), 1 + i % 2, i % 2, teacherKeys.at(i % 2),
                  groupKeys.at(0), subjectKeys.at(0));
    for (int column = LessonPages::kDate; column <= LessonPages::kSubject; ++column) {
        LessonPages pages;
        // Even columns read descending and odd ones ascending, so both directions are costed.
        pages.setOrder(column, column % 2 == 0);
        const quint64 before = gDatabase->statementCount();
        int calls = 0;
        const QList<qint64> ids = readAll(pages, 10, &calls);
        EXPECT_EQ(ids.size(), 160);
        // One query a page, one more where a run of equal values or the empty values
        // end, and one per teacher, group or subject (the one without lessons included)
        // plus their order.
        const char* const runs[] = {"SELECT count(DISTINCT DAT) FROM UROKI",
                                    "SELECT count(DISTINCT UR) FROM UROKI",
                                    "SELECT count(*) FROM SPPREP",
                                    "SELECT count(*) FROM SPGRUP",
                                    "SELECT count(DISTINCT IDGG) FROM UROKI",
                                    "SELECT count(*) FROM SPPRED"};
        // runs[column - 1] assumes kDate is 1 and follows the column order of date, number,
        // teacher, group, subgroup, subject. count(DISTINCT …) leaves empty values out, and the +2
        // margin below covers them.
        const int ends = gDatabase->scalar(QString::fromLatin1(runs[column - 1])).toInt();
        const quint64 used = gDatabase->statementCount() - before;
        EXPECT_LE(used, quint64(calls + ends + 2)) << "column " << column;
        // At most one call may run no statement at all.
        EXPECT_GE(used, quint64(calls - 1)) << "column " << column;
    }
}

// SQLite's plan text names a full table read "SCAN UROKI" and a sort "TEMP B-TREE"; a seek shows
// as "SEARCH UROKI USING".
TEST_F(LessonPagesTest, EveryPageQuerySeeksByAnIndex) {
    // Each kind of page query of each order: the first page, a page inside a run of
    // equal values, a page after it; none scans the lessons or sorts them.
    for (int column = LessonPages::kDate; column <= LessonPages::kSubject; ++column) {
        for (bool descending : {false, true}) {
            LessonPages pages;
            pages.setOrder(column, descending);
            QSet<QString> seen;
            while (!pages.atEnd()) {
                pages.next(2);
                const QString sql = pages.lastQuery();
                // Calls that ran no query, and queries already explained, are skipped; the query
                // is explained with the parameters it last ran with.
                if (sql.isEmpty() || seen.contains(sql)) continue;
                seen.insert(sql);
                QString plan;
                auto rs = gDatabase->openRecordset(QStringLiteral("EXPLAIN QUERY PLAN ") + sql,
                                                   pages.lastParams());
                ASSERT_TRUE(rs) << sql.toStdString();
                for (; !rs->eof(); rs->moveNext())
                    plan += rs->value(QStringLiteral("detail")).toString() + QLatin1Char(';');
                SCOPED_TRACE(sql.toStdString());
                EXPECT_FALSE(plan.contains(QLatin1String("SCAN UROKI"))) << plan.toStdString();
                EXPECT_FALSE(plan.contains(QLatin1String("TEMP B-TREE"))) << plan.toStdString();
                EXPECT_TRUE(plan.contains(QLatin1String("SEARCH UROKI USING")))
                    << plan.toStdString();
            }
            // Every order must run at least two different page queries, so the later, keyed ones
            // are checked too.
            EXPECT_GE(seen.size(), 2) << column;
        }
    }
}

// Dropping SPPRED makes the next page query fail. The list then ends empty, and a new order still
// reads nothing.
TEST_F(LessonPagesTest, AFailingReadEndsTheList) {
    LessonPages pages;
    pages.setOrder(LessonPages::kTeacher, false);
    EXPECT_EQ(pages.next(5).size(), 5);
    gDatabase->execute(QStringLiteral("DROP TABLE SPPRED"));
    EXPECT_TRUE(pages.next(5).isEmpty());
    EXPECT_TRUE(pages.atEnd());
    pages.setOrder(LessonPages::kDate, false);
    EXPECT_TRUE(pages.next(5).isEmpty());
}

TEST_F(LessonPagesTest, TheModelFetchesPagesAndKeepsTheRowsAcrossAReload) {
    // Seven columns: the six lesson columns after column 0. Column 3 carries the lesson key under
    // Qt::UserRole, and column 2 is centred.
    LessonListModel model(DirectoryColumns(kKindLessons, 0));
    // Pages of 6, so the model holds 6 rows after the reload and 12 after one fetchMore.
    model.setPageRows(6);
    model.reload(LessonPages::kSubject, false);
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("Дисциплина"));
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 12);

    const QList<qint64> expected = expectedOrder(LessonPages::kSubject, false);
    for (int r = 0; r < model.rowCount(); ++r) {
        EXPECT_EQ(model.rowKey(r), expected.at(r));
        EXPECT_EQ(model.data(model.index(r, 3), Qt::UserRole).toLongLong(), expected.at(r));
    }
    EXPECT_EQ(model.data(model.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignHCenter | Qt::AlignVCenter);

    // A reload reads as many rows as were read, so the user's row is found again; after
    // a delete and an insert the rest of the rows are still in order.
    const qint64 chosen = model.rowKey(9);
    gDatabase->execute(QStringLiteral("DELETE FROM UROKI WHERE ID = ?"), {model.rowKey(2)});
    addLesson(QStringLiteral("2023-03-01"), 2, 0, teacherKeys.at(0), groupKeys.at(0),
              subjectKeys.at(1));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Passing the current row count reads at least that many rows again, so row 9's key is still
    // among them. The reload emits exactly one modelReset.
    model.reload(model.orderColumn(), model.descending(), model.rowCount());
    EXPECT_EQ(resets.size(), 1);
    EXPECT_GE(model.rowCount(), 12);
    EXPECT_GE(model.rowOfKey(chosen), 0);
    const QList<qint64> after = expectedOrder(LessonPages::kSubject, false);
    for (int r = 0; r < model.rowCount(); ++r) EXPECT_EQ(model.rowKey(r), after.at(r));

    // Fetching to the end reads every lesson once.
    while (model.canFetchMore(QModelIndex())) model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), after.size());
    // An unknown key gives -1, and a row past the end gives key 0.
    EXPECT_EQ(model.rowOfKey(123456), -1);
    EXPECT_EQ(model.rowKey(model.rowCount()), 0);
}

}  // namespace
