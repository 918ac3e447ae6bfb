// The figures under the grades grid describe the grid shown, a refused year shows
// nothing stale, and saved options rebuild the open journal.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "app/frmOption.h"
#include "db/SharedState.h"
#include "grades/GradesFixture.h"
#include "grades/UspGridView.h"
#include "grades/frmHUsp.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"

namespace {

// Fixture: group ИС-21 with two students, both subjects loaded for the 2022–2023 study year, and a
// journal window opened on the October 2022 month view.
class UspShownTest : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        group = AddGroup("ИС-21");
        math = AddSubject("Математика");
        physics = AddSubject("Физика");
        a = AddStudent(group, "Антонов");
        b = AddStudent(group, "Борисов");
        AddLoad(group, math, QDate(2022, 9, 1), QDate(2023, 6, 30));
        AddLoad(group, physics, QDate(2022, 9, 1), QDate(2023, 6, 30));
        AddGrade(a, math, 5, QDate(2022, 10, 3), false, true);
        AddGrade(b, math, 4, QDate(2022, 10, 4), false, true);
        AddGrade(a, physics, 3, QDate(2022, 10, 5), false, true);
        // The last flag is false, so this is a monthly grade. The month view ignores it, and only
        // the study-year view counts it.
        AddGrade(a, math, 2, QDate(2022, 10, 1), false, false);  // the October grade
        // The month view of October 2022.
        SaveSetting("Settings", "rejim", "0");
        // The year is stored with its leading space, the form in which the window's year box shows
        // it.
        SaveSetting("Settings", "god", " 2022");
        // Month 9 is October, so months are counted from zero.
        SaveSetting("Settings", "mes", "9");
        window = std::make_unique<frmHUsp>();
        window->show();
        ProcessEvents();
    }
    void TearDown() override {
        // The window is closed and destroyed before the base teardown, so its close handling runs
        // while the fixture's state still exists.
        window->close();
        window.reset();
        GradesTest::TearDown();
    }
    // The group's figures: fives, fours, threes, twos, passes, total, average.
    QString groupFigures() const {
        QStringList out;
        // Only the first seven labels of Label2 are read; the labels after them hold the current
        // student's figures.
        for (int k = 0; k < 7; ++k) out << window->Label2[k]->text();
        // Joined with spaces; the average is written with a decimal comma, e.g. "4,5".
        return out.join(QLatin1Char(' '));
    }
    void chooseSubject(int row) {
        QListWidget* list = window->List1;
        // A click at the item's centre selects it the way a user would, through the view rather
        // than setCurrentRow.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
        ProcessEvents();
    }

    FakeShell shell{JournalShellSetup()};
    std::unique_ptr<frmHUsp> window;
    qint64 group = 0, math = 0, physics = 0, a = 0, b = 0;
};

TEST_F(UspShownTest, TheFiguresFollowEveryGridShown) {
    ASSERT_EQ(window->List1->currentItem()->text(), QStringLiteral("Математика"));
    // Mathematics in October: Антонов's 5 and Борисов's 4 give one five, one four, two grades and
    // an average of (5+4)/2 = 4,5.
    EXPECT_EQ(groupFigures(), QStringLiteral("1 1 0 0 0 2 4,5"));
    chooseSubject(1);
    EXPECT_EQ(groupFigures(), QStringLiteral("0 0 1 0 0 1 3"));
    chooseSubject(0);
    EXPECT_EQ(groupFigures(), QStringLiteral("1 1 0 0 0 2 4,5"));

    // The study year shows the monthly grades.
    QTest::mouseClick(window->Option1[1], Qt::LeftButton);
    ProcessEvents();
    ASSERT_EQ(window->List1->currentItem()->text(), QStringLiteral("Математика"));
    // In the study year, only the monthly 2 counts: one two, a total of 1 and an average of 2.
    EXPECT_EQ(groupFigures(), QStringLiteral("0 0 0 1 0 1 2"));
}

TEST_F(UspShownTest, ARefusedYearIsSaidAndShowsNothing) {
    ASSERT_EQ(window->List1->count(), 2);
    QLineEdit* year = window->Text1;
    year->setFocus();
    // Ctrl+A selects the whole text, so typing "20" replaces it and leaves a year the window
    // refuses.
    QTest::keyClick(year, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(year, QStringLiteral("20"));
    ProcessEvents();
    EXPECT_EQ(shell.statusText(), QStringLiteral("Ошибка: неверный год."));
    // The subjects, the grid and the figures are all emptied rather than left from 2022.
    EXPECT_EQ(window->List1->count(), 0);
    EXPECT_EQ(window->gridModel()->rowCount(), 0);
    EXPECT_EQ(groupFigures(), QStringLiteral("0 0 0 0 0 0 0"));

    // Appending "22" makes "2022" again, which clears the status and rebuilds the journal.
    QTest::keyClicks(year, QStringLiteral("22"));
    ProcessEvents();
    EXPECT_EQ(shell.statusText(), QString());
    EXPECT_EQ(window->List1->count(), 2);
    EXPECT_EQ(groupFigures(), QStringLiteral("1 1 0 0 0 2 4,5"));
}

TEST_F(UspShownTest, SavedOptionsRebuildTheOpenJournal) {
    // With the schedule the subjects come from the lessons: only physics has one.
    AddLesson(group, physics, QDate(2022, 10, 5));
    ASSERT_EQ(window->List1->count(), 2);
    frmOption options;
    options.show();
    ProcessEvents();
    auto* schedule = options.findChild<QCheckBox*>(QStringLiteral("Ch1(0)"));
    ASSERT_TRUE(schedule);
    schedule->setChecked(true);
    PromptScript script;
    QTest::mouseClick(options.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    ProcessEvents();
    EXPECT_TRUE(gUseSchedule);
    // Saving sets gUseSchedule, and the open window rebuilds: only physics has a lesson, so it
    // alone is listed, with Антонов's 3 as the figures.
    ASSERT_EQ(window->List1->count(), 1);
    EXPECT_EQ(window->List1->currentItem()->text(), QStringLiteral("Физика"));
    EXPECT_EQ(groupFigures(), QStringLiteral("0 0 1 0 0 1 3"));
}

}  // namespace
