/*
 * Checks that ApplySchoolTerms and ApplySchoolTermsArray rewrite college wording into school
 * wording only while the program-wide flag gSchoolMode is set. The fixture sets the flag to 1
 * before each test and back to 0 after it, so school wording is the default inside these tests.
 * Most tests run a table of text, all, skip and expected values through the function one row at a
 * time and compare the result with the expected text, and a failure message names the row's input
 * and flags.
 */
#include <gtest/gtest.h>

#include "db/SchoolTerms.h"
#include "db/SharedState.h"

namespace {

class SchoolTermsTest : public testing::Test {
protected:
    void SetUp() override { gSchoolMode = 1; }
    // Puts the flag back to 0, the value ResetSharedState also gives it, so a later test in the
    // same process does not start in school mode.
    void TearDown() override { gSchoolMode = 0; }
};

// The fields all and skip go unchanged into ApplySchoolTerms as its second and third arguments;
// text and expected are UTF-8 and are converted with QString::fromUtf8.
struct TermCase {
    const char* text;
    int all;
    int skip;
    const char* expected;
};

}  // namespace

// Every college word of the table on its own: the first pair that matches decides.
TEST_F(SchoolTermsTest, EveryCollegeWordTurnsIntoItsSchoolWord) {
    // Each row is checked on its own, so the order of rows here does not matter. "группы" appears
    // twice: with skip 0 it becomes "класса", and with skip 1 it becomes "классы".
    const TermCase cases[] = {
        {"пара", 0, 0, "час"},
        {"поточное занятие", 0, 0, "поточный урок"},
        {"учебные занятия", 0, 0, "уроки"},
        {"занятие", 0, 0, "урок"},
        {"занятия", 0, 0, "урока"},
        {"занятий", 0, 0, "уроков"},
        {"преподаватель", 0, 0, "учитель"},
        {"преподаватели", 0, 0, "учителя"},
        {"преподавателя", 0, 0, "учителя"},
        {"преподавателям", 0, 0, "учителям"},
        {"преподавателем", 0, 0, "учителем"},
        {"преподавателей", 0, 0, "учителей"},
        {"преподавателю", 0, 0, "учителю"},
        {"учебные группы", 0, 0, "классы"},
        {"подгруппы", 0, 0, "подгруппы"},
        {"подгруппа", 0, 0, "подгруппа"},
        {"группы", 0, 0, "класса"},
        {"группы", 0, 1, "классы"},
        {"группе", 0, 0, "классе"},
        {"группах", 0, 0, "классах"},
        {"группам", 0, 0, "классам"},
        {"группа", 0, 0, "класс"},
        {"группу", 0, 0, "класс"},
        {"групп", 0, 0, "классов"},
        {"курс", 0, 0, "год"},
        {"специальности", 0, 0, "параллели"},
        {"специальность", 0, 0, "параллель"},
        {"специальностей", 0, 0, "параллелей"},
        {"специальностям", 0, 0, "параллелям"},
        {"кафедры", 0, 0, "методические объединения"},
        {"кафедра", 0, 0, "методическое объединение"},
        {"кафедру", 0, 0, "методическое объединение"},
        {"кафедр", 0, 0, "объединений"},
        {"дисциплины", 0, 0, "предметы"},
        {"дисциплинами", 0, 0, "предметами"},
        {"дисциплина", 0, 0, "предмет"},
        {"дисциплине", 0, 0, "предмету"},
        {"дисциплину", 0, 0, "предмет"},
        {"дисциплин", 0, 0, "предметов"},
        {"часов в семестре", 0, 0, "часов в неделю"},
        {"студентов", 0, 0, "учащихся"},
        {"студенты", 0, 0, "учащиеся"},
        {"студент", 0, 0, "учащийся"},
    };
    for (const TermCase& c : cases) {
        // The streamed text prints the raw UTF-8 bytes of the input, so a failing row can be found
        // by its word and its skip value.
        EXPECT_EQ(ApplySchoolTerms(QString::fromUtf8(c.text), c.all, c.skip),
                  QString::fromUtf8(c.expected))
            << c.text << " skip " << c.skip;
    }
}

TEST_F(SchoolTermsTest, CaseEndingsSkipAndAll) {
    // "преподаватель группы" shows how the flags combine. With all 0 only the first word turns.
    // With all 1 both words turn. With skip 1 "преподаватель" stays and "группы" becomes "класса".
    const TermCase cases[] = {
        // Only the first letter follows the text.
        {"Преподаватель", 0, 0, "Учитель"},
        {"ПРЕПОДАВАТЕЛЬ", 0, 0, "Учитель"},
        {"Кафедра", 0, 0, "Методическое объединение"},
        // A pair catches longer forms that begin with its word.
        {"преподавателями", 0, 0, "учителями"},
        {"Нагрузка преподавателя", 0, 0, "Нагрузка учителя"},
        // The first occurrence decides the form of all of them.
        {"Группа и группа", 0, 0, "Класс и Класс"},
        {"группа и Группа", 0, 0, "класс и класс"},
        // The self pairs keep "подгруппа" away from the group pairs when one is wanted.
        {"подгруппа", 1, 0, "подкласс"},
        {"преподаватель группы", 0, 0, "учитель группы"},
        {"преподаватель группы", 1, 0, "учитель класса"},
        {"преподаватель группы", 0, 1, "преподаватель класса"},
        {"Список студентов группы", 1, 0, "Список учащихся класса"},
        // "пара" inside "параллель" is never looked at again: its pair ran earlier.
        {"Специальность", 1, 0, "Параллель"},
        {"Дата", 1, 0, "Дата"},
        {"", 1, 0, ""},
        {"   ", 1, 0, "   "},
    };
    for (const TermCase& c : cases) {
        EXPECT_EQ(ApplySchoolTerms(QString::fromUtf8(c.text), c.all, c.skip),
                  QString::fromUtf8(c.expected))
            << c.text << " all " << c.all << " skip " << c.skip;
    }
}

TEST_F(SchoolTermsTest, CollegeWordingLeavesEveryTextAlone) {
    // This overrides the school mode set in SetUp for this test only; TearDown sets the flag to 0
    // again in any case.
    gSchoolMode = 0;
    // Both flag combinations are tried for each text, so neither all nor skip makes the function
    // change anything in college mode, and empty or blank texts come back as given.
    for (const char* text : {"Преподаватель", "группы", "Список студентов группы", "", "  "}) {
        EXPECT_EQ(ApplySchoolTerms(QString::fromUtf8(text), 1, 0), QString::fromUtf8(text));
        EXPECT_EQ(ApplySchoolTerms(QString::fromUtf8(text), 0, 1), QString::fromUtf8(text));
    }
}

TEST_F(SchoolTermsTest, ArrayTurnsEveryElementAndKeepsTheGivenOne) {
    const QStringList given = {QString(), "Дата", "Преподаватель", "Группа"};
    const QStringList school = ApplySchoolTermsArray(given, 0);
    EXPECT_EQ(school, (QStringList{"", "Дата", "Учитель", "Класс"}));
    // The null first element comes back as an empty string that is not null.
    EXPECT_FALSE(school.at(0).isNull());
    // The input list is still unchanged after the call.
    EXPECT_EQ(given.at(2), QStringLiteral("Преподаватель"));

    gSchoolMode = 0;
    EXPECT_EQ(ApplySchoolTermsArray(given, 0),
              (QStringList{"", "Дата", "Преподаватель", "Группа"}));
    // An empty list gives an empty list.
    EXPECT_TRUE(ApplySchoolTermsArray({}, 0).isEmpty());
}
