// The one description of the directory kinds: every kind names a table and a key the
// schema defines, and the numbers the settings and menus carry stay where they are.
#include <gtest/gtest.h>

#include <iterator>
#include <utility>

#include "db/DirectoryKind.h"
#include "db/Schema.h"

TEST(DirectoryKind, EveryKindNamesATableAndKeyOfTheSchema) {
    int previous = -1;
    for (const DirectoryKindDef& d : DirectoryKindDefs()) {
        SCOPED_TRACE(KindNumber(d.kind));
        EXPECT_GT(KindNumber(d.kind), previous);  // in number order
        previous = KindNumber(d.kind);
        EXPECT_EQ(KindFromNumber(previous), d.kind);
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
    EXPECT_EQ(previous, KindNumber(kKindLessons));
}

// The numbers the stored settings and files carry: each kind keeps its own.
TEST(DirectoryKind, EveryKindKeepsItsNumber) {
    const std::pair<DirectoryKind, int> numbers[] = {
        {kKindNagr, 0},         {kKindSpecialities, 1}, {kKindGroups, 2},
        {kKindTeachers, 3},     {kKindClassrooms, 4},   {kKindClassroomTypes, 5},
        {kKindSubjects, 6},     {kKindChairs, 7},       {kKindHolidays, 8},
        {kKindBanReasons, 9},   {kKindLessonTimes, 10}, {kKindUsers, 11},
        {kKindLessonTypes, 12}, {kKindGroupTypes, 14},  {kKindStudents, 15},
        {kKindProjects, 16},    {kKindStudyForms, 17},  {kKindLessons, 18},
    };
    ASSERT_EQ(DirectoryKindDefs().size(), qsizetype(std::size(numbers)));
    for (const auto& [kind, number] : numbers) {
        SCOPED_TRACE(number);
        EXPECT_EQ(KindNumber(kind), number);
        EXPECT_EQ(KindFromNumber(number), kind);
    }
}

TEST(DirectoryKind, NumbersOutsideTheKindsHaveNoFacts) {
    for (int number : {-1, 13, 19}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(KindFromNumber(number), std::nullopt);
    }
}

TEST(DirectoryKind, TitlesAreListedByNumberWithTheUnusedOneEmpty) {
    const QStringList titles = DirectoryTitles();
    ASSERT_EQ(titles.size(), KindNumber(kLastTitledKind) + 1);
    EXPECT_EQ(titles.at(0), QStringLiteral("Нагрузка"));
    EXPECT_EQ(titles.at(8), QStringLiteral("Праздничные дни"));
    EXPECT_EQ(titles.at(13), QString());
    EXPECT_EQ(titles.at(17), QStringLiteral("Виды обучения"));
    EXPECT_EQ(DirectoryKindTitle(kKindLessons), QStringLiteral("Занятия"));
    EXPECT_EQ(DirectoryRowTitle(kKindStudents), QStringLiteral("Студент"));
}
