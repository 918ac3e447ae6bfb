// Marking absences on the month grid: the hour step, the type change, the delete, the
// refusals and the day card opened from the grid.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>

#include "AttendanceFixture.h"
#include "attendance/PosMarking.h"
#include "attendance/frmHPos.h"
#include "attendance/frmHPosStud.h"
#include "db/SharedState.h"
#include "platform/FrozenGrid.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// Fixture helpers that open the journal in a chosen view, make a cell current and press one key on
// it, and read back one student's rows for a day.
class MarkingTest : public AttendanceTest {
protected:
    frmHPos* open(bool lessonView) {
        // The view setting is saved before the journal is shown, so the journal opens in that
        // view: "1" gives the lesson view (LessonView is true), and "0" gives the day view.
        SaveSetting(QStringLiteral("Settings"), QStringLiteral("keyCal"),
                    lessonView ? QStringLiteral("1") : QStringLiteral("0"));
        frmHPos* w = ShowPosJournal();
        ProcessEvents();
        return w;
    }
    // Makes the cell current before the key is sent, so the key acts on that cell and not on
    // whatever was current before; ProcessEvents lets the grid's rebuild finish before the caller
    // checks it.
    static void press(frmHPos* w, int row, int col, Qt::Key key) {
        w->HF1->setCurrentIndex(w->HF1->model()->index(row, col));
        QTest::keyClick(w->HF1, key);
        ProcessEvents();
    }
    // Formats each row as "subject/lesson:uv/nuv", with '-' for a null lesson, ordered by subject
    // and then lesson; for example "1/2:2/0" is subject 1, lesson 2, 2 excused and 0 unexcused
    // hours. No rows gives an empty string.
    static QString rows(qint64 id, const QDate& d) {
        QStringList out;
        auto rs = gDatabase->openRecordset(
            QStringLiteral("SELECT IDD, coalesce(UR, '-'), uv, nuv FROM POS WHERE ID = ? AND "
                           "dat = ? ORDER BY IDD, UR"),
            {id, d});
        for (; rs && !rs->eof(); rs->moveNext())
            out << QStringLiteral("%1/%2:%3/%4")
                       .arg(rs->value(0).toString(), rs->value(1).toString(),
                            rs->value(2).toString(), rs->value(3).toString());
        // Rows are separated by single spaces, so two rows read like "1/1:0/2 1/3:0/1".
        return out.join(QLatin1Char(' '));
    }
};

// In the lesson view with the schedule, an empty lesson cell cycles through 2 unexcused hours,
// then 1, then no row at all, with the status line following each step.
TEST_F(MarkingTest, SpaceStepsTheLessonThroughItsHours) {
    gUseSchedule = true;
    frmHPos* w = open(true);
    ASSERT_TRUE(w->LessonView);
    ASSERT_EQ(w->List1->currentRow(), 1);  // algebra
    // The algebra lesson view has three lesson columns here, and the data area starts at grid
    // column 3.
    ASSERT_EQ(w->grid().colCount, 3);
    const QDate d(2024, 9, 2);
    // The shared change counter is read first, so the check below proves that a mark moves it.
    const int counter = gChangeCounter;
    press(w, 3, 3, Qt::Key_Space);  // Борисова, lesson 1 of the 2nd
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Количество неуважительных пропусков: 2"));
    EXPECT_EQ(rows(keys_.borisova, d), QStringLiteral("1/1:0/2"));
    EXPECT_EQ(w->grid().cell(3, 3).text, QStringLiteral("2"));
    EXPECT_NE(gChangeCounter, counter);
    press(w, 3, 3, Qt::Key_Space);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Количество неуважительных пропусков: 1"));
    EXPECT_EQ(rows(keys_.borisova, d), QStringLiteral("1/1:0/1"));
    // The third press deletes the row, so the status switches to the all-absences wording with 0.
    press(w, 3, 3, Qt::Key_Space);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Количество пропусков: 0"));
    EXPECT_EQ(rows(keys_.borisova, d), QString());
    // The cell stays current through the rebuilds.
    EXPECT_EQ(w->HF1->currentIndex().row(), 3);
    EXPECT_EQ(w->HF1->currentIndex().column(), 3);
}

// Insert moves the hours between kinds: 2 excused become 2 unexcused and the cell turns red, and a
// second Insert moves them back. The cell stays current through the rebuild.
TEST_F(MarkingTest, InsertTurnsBlueUnexcusedAndAnythingElseExcused) {
    gUseSchedule = true;
    frmHPos* w = open(true);
    ASSERT_EQ(w->grid().cell(2, 5).color, PosColor::Blue);  // Антонов, 5th: 2 excused
    press(w, 2, 5, Qt::Key_Insert);
    EXPECT_EQ(rows(keys_.antonov, QDate(2024, 9, 5)), QStringLiteral("1/2:0/2"));
    EXPECT_EQ(w->grid().cell(2, 5).color, PosColor::Red);
    EXPECT_EQ(w->HF1->currentIndex().column(), 5);
    press(w, 2, 5, Qt::Key_Insert);
    EXPECT_EQ(rows(keys_.antonov, QDate(2024, 9, 5)), QStringLiteral("1/2:2/0"));
}

// Borisova gets 2 more unexcused hours on the 3rd (column 2 + 3). With all subjects chosen, Delete
// removes every row of that day, whatever its subject or lesson.
TEST_F(MarkingTest, DeleteWithAllSubjectsClearsTheWholeDay) {
    Exec(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (?, 0, 2, ?, 2, 1)"),
         {keys_.borisova, QDate(2024, 9, 3)});
    // Opened in the day view.
    frmHPos* w = open(false);
    w->List1->setCurrentRow(0);
    ProcessEvents();
    EXPECT_EQ(w->grid().cell(3, 5).text, QStringLiteral("4"));
    press(w, 3, 5, Qt::Key_Delete);
    EXPECT_EQ(rows(keys_.borisova, QDate(2024, 9, 3)), QString());
    EXPECT_EQ(w->grid().cell(3, 5).text, QString());
}

// With the schedule on, a day without a lesson shows "X" and refuses marks, both with an
// exclamation box and in the status line.
TEST_F(MarkingTest, LockedAndOutsideCellsRefuse) {
    gUseSchedule = true;
    frmHPos* w = open(false);
    ASSERT_EQ(w->grid().cell(3, 3).text, QStringLiteral("X"));
    // Snapshot of the whole absence table: the row count plus every row in rowid order. Any
    // insert, delete or change in any column shows up as a difference.
    const auto allRows = [] {
        return QString::number(Number(QStringLiteral("SELECT count(*) FROM POS"))) +
               QStringLiteral(" ") +
               gDatabase
                   ->scalar(QStringLiteral("SELECT group_concat(ID || '/' || dat || '/' || "
                                           "coalesce(UR, '-') || '/' || IDD || ':' || uv || "
                                           "'/' || nuv, ' ') FROM (SELECT * FROM POS ORDER BY "
                                           "rowid)"))
                   .toString();
    };
    const QString before = allRows();
    PromptScript script;
    press(w, 3, 3, Qt::Key_Space);
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_EQ(script.records().at(0).text,
              QStringLiteral("Данные в этой ячейке невозможно изменить."));
    EXPECT_EQ(script.records().at(0).icon, vbExclamation);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Данные в этой ячейке невозможно изменить."));
    EXPECT_EQ(allRows(), before);
    // Keys outside the data area change nothing and say nothing: the header rows, the
    // first three columns, the two total rows and the three total columns. Антонов
    // (row 2) has absences in September and before it.
    const int k = w->grid().colCount;
    const std::pair<int, int> outside[] = {{0, 5}, {1, 5}, {2, 0},     {2, 1},     {2, 2},
                                           {5, 5}, {6, 5}, {2, k + 3}, {2, k + 4}, {2, k + 5}};
    for (const auto& [row, col] : outside)
        for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Space, Qt::Key_Return}) {
            press(w, row, col, key);
            EXPECT_EQ(allRows(), before) << row << "," << col << " " << key;
        }
    // Still only the first refusal's prompt: keys outside the data area stay silent.
    EXPECT_EQ(script.records().size(), 1);
    // With all subjects chosen, the "Den" toolbar action asks for a subject (information icon)
    // instead of opening the card.
    w->List1->setCurrentRow(0);
    ProcessEvents();
    w->Toolbar1->findChild<QAction*>(QStringLiteral("Den"))->trigger();
    ASSERT_EQ(script.records().size(), 2);
    EXPECT_EQ(script.records().at(1).text,
              QStringLiteral("Для установки пропуска выберите дисциплину из списка."));
    EXPECT_EQ(script.records().at(1).icon, vbInformation);
    EXPECT_EQ(allRows(), before);
}

// One step of a lesson's hours, from the rows stored for it: each step's status text
// and the rows that remain (uv/nuv, oldest first).
TEST_F(MarkingTest, TheHourStepOfOneLesson) {
    const QDate d(2024, 9, 16);
    struct Step {
        const char* status;
        const char* rows;
    };
    struct Case {
        const char* name;
        int h;
        QList<std::pair<int, int>> stored;  // uv, nuv
        QList<Step> steps;
    } cases[] = {
        {"empty, H = 2",
         2,
         {},
         {{"Количество неуважительных пропусков: 2", "0/2"},
          {"Количество неуважительных пропусков: 1", "0/1"},
          {"Количество пропусков: 0", ""},
          {"Количество неуважительных пропусков: 2", "0/2"}}},
        {"empty, H = 1",
         1,
         {},
         {{"Количество неуважительных пропусков: 1", "0/1"}, {"Количество пропусков: 0", ""}}},
        {"excused",
         2,
         {{2, 0}},
         {{"Количество уважительных пропусков: 1", "1/0"}, {"Количество пропусков: 0", ""}}},
        {"mixed: unexcused hours go first",
         2,
         {{1, 2}},
         {{"Количество неуважительных пропусков: 1", "1/1"},
          {"Количество неуважительных пропусков: 0", "1/0"},
          {"Количество пропусков: 0", ""}}},
        {"three rows: the oldest stays and steps",
         2,
         {{0, 2}, {2, 0}, {1, 1}},
         {{"Количество неуважительных пропусков: 1", "0/1"}}},
        {"a row without hours takes H", 2, {{0, 0}}, {{"", "0/2"}}},
        {"a row without hours, H = 1", 1, {{0, 0}}, {{"", "0/1"}}},
    };
    // Reads only that lesson's rows in rowid order, so the oldest row comes first and the other
    // lessons are left out.
    const auto lessonRows = [&] {
        QStringList out;
        auto rs = gDatabase->openRecordset(
            QStringLiteral("SELECT uv, nuv FROM POS WHERE ID = ? AND dat = ? AND UR = 4 AND "
                           "IDD = 1 ORDER BY rowid"),
            {keys_.volkov, d});
        for (; rs && !rs->eof(); rs->moveNext())
            out << rs->value(0).toString() + QLatin1Char('/') + rs->value(1).toString();
        return out.join(QLatin1Char(' '));
    };
    for (const Case& c : cases) {
        // Clears the day before each case so that rows from the last case cannot leak into it.
        Exec(QStringLiteral("DELETE FROM POS WHERE ID = ? AND dat = ?"), {keys_.volkov, d});
        for (const auto& [uv, nuv] : c.stored)
            Exec(QStringLiteral(
                     "INSERT INTO POS (ID, dat, UR, IDD, uv, nuv) VALUES (?, ?, 4, 1, ?, ?)"),
                 {keys_.volkov, d, uv, nuv});
        for (int i = 0; i < c.steps.size(); ++i) {
            // Called directly rather than through the grid, so each step's result and status can
            // be checked without a journal open.
            const MarkResult r = StepPosCell(*gDatabase, keys_.volkov, d, 4, 1, c.h);
            EXPECT_TRUE(r.ok) << c.name << " #" << i;
            EXPECT_EQ(r.status, QString::fromUtf8(c.steps[i].status)) << c.name << " #" << i;
            EXPECT_EQ(lessonRows(), QString::fromUtf8(c.steps[i].rows)) << c.name << " #" << i;
        }
    }
    // Other lessons, subjects and students keep their rows.
    EXPECT_EQ(rows(keys_.volkov, QDate(2024, 9, 2)), QStringLiteral("1/1:0/2"));
}

// Without the schedule option, Space on a day cell opens the day card scoped to the chosen subject
// and date. Nothing is stored until the card's save button is pressed.
TEST_F(MarkingTest, WithTheOptionOffTheCardOpensForTheSubject) {
    frmHPos* w = open(false);
    ASSERT_EQ(w->List1->currentRow(), 1);
    PromptScript script;
    bool oneSubject = false;
    qint64 pred = 0;
    QDate day;
    // The script runs this when a dialog is shown. An ASSERT here only leaves the lambda, so the
    // flags captured by reference are checked again below.
    script.drive([&](QDialog* d) {
        auto* card = qobject_cast<frmHPosStud*>(d);
        ASSERT_TRUE(card);
        oneSubject = card->OneSubject;
        pred = card->PredId;
        day = card->PosDate;
        card->Option1[1]->setChecked(true);  // two lessons: 4 unexcused hours
        card->Command1->click();
    });
    press(w, 3, 14, Qt::Key_Space);  // Борисова, the 12th
    EXPECT_TRUE(oneSubject);
    EXPECT_EQ(pred, 1);
    EXPECT_EQ(day, QDate(2024, 9, 12));
    // The card stores one row without a lesson (shown as '-'), holding both lessons' hours.
    EXPECT_EQ(rows(keys_.borisova, QDate(2024, 9, 12)), QStringLiteral("1/-:0/4"));
    EXPECT_EQ(w->grid().cell(3, 14).text, QStringLiteral("4"));
}

// The first left press on a cell that is not current only selects it, yet it already sets the type
// buttons: with 2 excused hours, only the unexcused button is enabled.
TEST_F(MarkingTest, TheMouseActsOnTheSecondPressAndSetsTheTypeButtons) {
    gUseSchedule = true;
    frmHPos* w = open(true);
    QWidget* vp = w->HF1->viewport();
    const QRect cell = w->HF1->visualRect(w->HF1->model()->index(2, 5));
    QTest::mouseClick(vp, Qt::LeftButton, {}, cell.center());
    ProcessEvents();
    EXPECT_EQ(w->HF1->currentIndex().column(), 5);
    EXPECT_EQ(rows(keys_.antonov, QDate(2024, 9, 5)), QStringLiteral("1/2:2/0"));
    EXPECT_TRUE(w->Toolbar1->findChild<QAction*>(QStringLiteral("nuv"))->isEnabled());
    EXPECT_FALSE(w->Toolbar1->findChild<QAction*>(QStringLiteral("uv"))->isEnabled());
    // The right press lands on the current cell where the grid now shows it.
    const QRect current = w->HF1->visualRect(w->HF1->currentIndex());
    QTest::mouseClick(vp, Qt::RightButton, {}, current.center());
    ProcessEvents();
    // The right press on the current cell turns the excused hours unexcused, and so the excused
    // button becomes enabled.
    EXPECT_EQ(rows(keys_.antonov, QDate(2024, 9, 5)), QStringLiteral("1/2:0/2"));
    EXPECT_TRUE(w->Toolbar1->findChild<QAction*>(QStringLiteral("uv"))->isEnabled());
}

}  // namespace
