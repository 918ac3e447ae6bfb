#pragma once
// A small college whose rating is computed by hand: two specialities with three
// groups, a third speciality without groups, an expelled student, monthly and final
// grades, lessons of the whole group and of subgroups 1 and 2, and absences. The
// period is September 2023 (01.09.2023 to 01.10.2023, the end excluded).

#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>
#include <memory>

#include "reports/RatingEngine.h"

// Opens an empty database as gDatabase and fills it; hours per lesson 2.
void OpenRatingFixture();

inline const QDate kFixtureStart(2023, 9, 1);
inline const QDate kFixtureEnd(2023, 10, 1);
// The working date the fixture's final grades are placed for.
inline const QDate kFixtureWorkDate(2023, 9, 15);

RatingQuery FixtureMonthQuery();
RatingQuery FixtureFinalQuery();

// A row as "name: c2|c3|...|c25", the cells as the lists show them.
QString RowText(const RatingRow& row);
QStringList RowTexts(const QList<RatingRow>& rows);

class frmMain;

// The main window over the fixture, the fixture's month stored as a user left it and
// the working date the fixture's final grades are placed for.
class RatingMainWindowTest : public testing::Test {
protected:
    RatingMainWindowTest();
    ~RatingMainWindowTest() override;
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<frmMain> main_;
};
