#pragma once
// A small journal database for the attendance tests.
//
// Group 1 "П-11" (the first by name) has Антонов (subgroup 1), Борисова (subgroup 2),
// Волков (no subgroup) and the expelled Громов; group 2 "Т-21" has Дёмин. Subjects:
// 1 "Алгебра", 2 "Физика". Lessons of group 1 in September 2024: algebra on the 2nd
// (numbers 1 and 3) and the 5th (number 2), physics of subgroup 2 on the 3rd (number 1).
// Loads of group 1: algebra 10..20 September, physics of subgroup 2 1 September ..
// 31 December. Absences (hours uv/nuv):
//   Антонов  30.08 algebra 0/2; 02.09 algebra lesson 3 0/2; 05.09 algebra lesson 2
//            2/0; 07.10 algebra lesson 1 0/2
//   Борисова 03.09 physics lesson 1 1/1
//   Волков   02.09 algebra lesson 1 0/2; 12.09 algebra (no lesson that day) 0/1
//   Громов   02.09 algebra lesson 1 0/2 (expelled: never shown)
//   Дёмин    02.09 algebra 0/2 (another group)

#include <gtest/gtest.h>

#include <QDate>
#include <QVariantList>

#include "support/DbFixture.h"
#include "support/FakeShell.h"

struct JournalKeys {
    qint64 antonov = 0, borisova = 0, volkov = 0, gromov = 0, demin = 0;
};

// Fills the open database with the rows above.
JournalKeys FillJournalDatabase();
// A student's absence rows of a day as "lesson/subject/subgroup:uv/nuv", '-' for none.
QString PosRowsOf(qint64 student, const QDate& day);

// The journal's tests on the database above, with the main window stand-in (September
// 2024, an MDI area and the Action menu) shown and installed.
class AttendanceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    JournalKeys keys_;
    FakeShell* shell_ = nullptr;
};
