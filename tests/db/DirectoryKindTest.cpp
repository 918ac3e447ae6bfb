// The one description of the directory kinds: every kind names a table and a key the
// schema defines, and the numbers the settings and menus carry stay where they are.
#include <gtest/gtest.h>

#include "db/DirectoryKind.h"
#include "db/Schema.h"

TEST(DirectoryKind, EveryKindNamesATableAndKeyOfTheSchema) {
    int previous = -1;
    for (const DirectoryKindDef& d : DirectoryKindDefs()) {
        SCOPED_TRACE(d.kind);
        EXPECT_GT(int(d.kind), previous);  // in number order
        previous = d.kind;
        EXPECT_EQ(FindDirectoryKind(d.kind), &d);
        const TableDef* table = FindTableDef(DirectoryTable(d.kind));
        ASSERT_TRUE(table) << d.table;
        const FieldDef* key = table->field(DirectoryKeyField(d.kind));
        ASSERT_TRUE(key) << d.key;
        // The lesson times are keyed by the lesson number the user types.
        if (d.kind != kKindLessonTimes) {
            EXPECT_EQ(key->kind, FieldKind::AutoNumber) << d.key;
        }
        EXPECT_FALSE(DirectoryKindTitle(d.kind).isEmpty());
        EXPECT_EQ(QString::fromUtf8(d.rowTitle).isEmpty(), d.kind == kKindLessons);
    }
    EXPECT_EQ(previous, int(kKindLessons));
}

TEST(DirectoryKind, NumbersOutsideTheKindsHaveNoFacts) {
    for (int number : {-1, 13, 19}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(FindDirectoryKind(number), nullptr);
        EXPECT_TRUE(DirectoryTable(number).isEmpty());
        EXPECT_TRUE(DirectoryKeyField(number).isEmpty());
        EXPECT_TRUE(DirectoryKindTitle(number).isEmpty());
        EXPECT_TRUE(DirectoryRowTitle(number).isEmpty());
    }
}

TEST(DirectoryKind, TitlesAreListedByNumberWithTheUnusedOneEmpty) {
    const QStringList titles = DirectoryTitles();
    ASSERT_EQ(titles.size(), kLastTitledKind + 1);
    EXPECT_EQ(titles.at(kKindNagr), QStringLiteral("Нагрузка"));
    EXPECT_EQ(titles.at(kKindHolidays), QStringLiteral("Праздничные дни"));
    EXPECT_EQ(titles.at(13), QString());
    EXPECT_EQ(titles.at(kKindStudyForms), QStringLiteral("Виды обучения"));
    EXPECT_EQ(DirectoryKindTitle(kKindLessons), QStringLiteral("Занятия"));
    EXPECT_EQ(DirectoryRowTitle(kKindStudents), QStringLiteral("Студент"));
}
