#pragma once
// A small journal database and a main window stand-in for the attendance tests.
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
#include <QMainWindow>
#include <QVariantList>

#include "platform/Shell.h"
#include "support/DbFixture.h"

class QMdiArea;
class QMenu;

struct JournalKeys {
    qint64 antonov = 0, borisova = 0, volkov = 0, gromov = 0, demin = 0;
};

// Fills the open database with the rows above.
JournalKeys FillJournalDatabase();
// A student's absence rows of a day as "lesson/subject/subgroup:uv/nuv", '-' for none.
QString PosRowsOf(qint64 student, const QDate& day);

// The main window stand-in: an MDI area, a status line and the Action menu with its
// items, hidden as the main window leaves it.
class JournalShell : public QMainWindow, public Shell {
public:
    JournalShell();
    void setStatusText(const QString& text) override;
    QString statusText() const override { return status_; }
    int workMonth() const override { return 9; }
    int workYear() const override { return 2024; }
    QMdiArea* mdiArea() override { return area_; }
    void showChild(QWidget* w) override;
    QMenu* actionMenu() override { return menu_; }
    bool runCommand(const QString&) override { return false; }
    // Every status text in order.
    QStringList statusLog;
    bool itemVisible(const QString& name) const;

private:
    QMdiArea* area_;
    QMenu* menu_;
    QString status_;
};

class AttendanceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    JournalKeys keys_;
    JournalShell* shell_ = nullptr;
};
