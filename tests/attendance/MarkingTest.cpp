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
#include "attendance/FrozenGrid.h"
#include "attendance/frmHPos.h"
#include "attendance/frmHPosStud.h"
#include "db/SharedState.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"

namespace {

class MarkingTest : public AttendanceTest {
protected:
    frmHPos* open(bool lessonView) {
        SaveSetting(QStringLiteral("Settings"), QStringLiteral("keyCal"),
                    lessonView ? QStringLiteral("1") : QStringLiteral("0"));
        frmHPos* w = ShowPosJournal();
        ProcessEvents();
        return w;
    }
    static void press(frmHPos* w, int row, int col, Qt::Key key) {
        w->HF1->setCurrentIndex(w->HF1->model()->index(row, col));
        QTest::keyClick(w->HF1, key);
        ProcessEvents();
    }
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
        return out.join(QLatin1Char(' '));
    }
};

TEST_F(MarkingTest, SpaceStepsTheLessonThroughItsHours) {
    gUseSchedule = true;
    frmHPos* w = open(true);
    ASSERT_TRUE(w->LessonView);
    ASSERT_EQ(w->List1->currentRow(), 1);  // algebra
    ASSERT_EQ(w->grid().colCount, 3);
    const QDate d(2024, 9, 2);
    const int counter = gChangeCounter;
    press(w, 3, 3, Qt::Key_Space);  // Борисова, lesson 1 of the 2nd
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Количество неуважительных пропусков: 2"));
    EXPECT_EQ(rows(keys_.borisova, d), QStringLiteral("1/1:0/2"));
    EXPECT_EQ(w->grid().cell(3, 3).text, QStringLiteral("2"));
    EXPECT_NE(gChangeCounter, counter);
    press(w, 3, 3, Qt::Key_Space);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Количество неуважительных пропусков: 1"));
    EXPECT_EQ(rows(keys_.borisova, d), QStringLiteral("1/1:0/1"));
    press(w, 3, 3, Qt::Key_Space);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Количество пропусков: 0"));
    EXPECT_EQ(rows(keys_.borisova, d), QString());
    // The cell stays current through the rebuilds.
    EXPECT_EQ(w->HF1->currentIndex().row(), 3);
    EXPECT_EQ(w->HF1->currentIndex().column(), 3);
}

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

TEST_F(MarkingTest, DeleteWithAllSubjectsClearsTheWholeDay) {
    Exec(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (?, 0, 2, ?, 2, 1)"),
         {keys_.borisova, QDate(2024, 9, 3)});
    frmHPos* w = open(false);
    w->List1->setCurrentRow(0);
    ProcessEvents();
    EXPECT_EQ(w->grid().cell(3, 5).text, QStringLiteral("4"));
    press(w, 3, 5, Qt::Key_Delete);
    EXPECT_EQ(rows(keys_.borisova, QDate(2024, 9, 3)), QString());
    EXPECT_EQ(w->grid().cell(3, 5).text, QString());
}

TEST_F(MarkingTest, LockedAndOutsideCellsRefuse) {
    gUseSchedule = true;
    frmHPos* w = open(false);
    ASSERT_EQ(w->grid().cell(3, 3).text, QStringLiteral("X"));
    PromptScript script;
    press(w, 3, 3, Qt::Key_Space);
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_EQ(script.records().at(0).text,
              QStringLiteral("Данные в этой ячейке невозможно изменить."));
    EXPECT_EQ(script.records().at(0).icon, vbExclamation);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Данные в этой ячейке невозможно изменить."));
    // Keys outside the data area do nothing; Den with all subjects asks for a subject.
    press(w, 2, 2, Qt::Key_Delete);
    press(w, 2, 1, Qt::Key_Space);
    EXPECT_EQ(script.records().size(), 1);
    w->List1->setCurrentRow(0);
    ProcessEvents();
    w->Toolbar1->findChild<QAction*>(QStringLiteral("Den"))->trigger();
    ASSERT_EQ(script.records().size(), 2);
    EXPECT_EQ(script.records().at(1).text,
              QStringLiteral("Для установки пропуска выберите дисциплину из списка."));
    EXPECT_EQ(script.records().at(1).icon, vbInformation);
}

TEST_F(MarkingTest, WithTheOptionOffTheCardOpensForTheSubject) {
    frmHPos* w = open(false);
    ASSERT_EQ(w->List1->currentRow(), 1);
    PromptScript script;
    bool oneSubject = false;
    qint64 pred = 0;
    QDate day;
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
    EXPECT_EQ(rows(keys_.borisova, QDate(2024, 9, 12)), QStringLiteral("1/-:0/4"));
    EXPECT_EQ(w->grid().cell(3, 14).text, QStringLiteral("4"));
}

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
    EXPECT_EQ(rows(keys_.antonov, QDate(2024, 9, 5)), QStringLiteral("1/2:0/2"));
    EXPECT_TRUE(w->Toolbar1->findChild<QAction*>(QStringLiteral("uv"))->isEnabled());
}

}  // namespace
