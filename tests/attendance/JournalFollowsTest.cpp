// What the attendance journal shows follows the user: a press acts only on a cell
// reached before, a refused year leaves nothing of the last journal in view, and saved
// options rebuild the open journal.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "AttendanceFixture.h"
#include "app/frmOption.h"
#include "attendance/frmHPos.h"
#include "db/SharedState.h"
#include "platform/FrozenGrid.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"

namespace {

class JournalFollowsTest : public AttendanceTest {
protected:
    frmHPos* open(bool lessonView) {
        SaveSetting(QStringLiteral("Settings"), QStringLiteral("keyCal"),
                    lessonView ? QStringLiteral("1") : QStringLiteral("0"));
        frmHPos* w = ShowPosJournal();
        w->parentWidget()->resize(1200, 600);
        ProcessEvents();
        return w;
    }
    // A student's absences of a day as "subject/lesson:uv/nuv".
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
    static void click(frmHPos* w, Qt::MouseButton button, const QPoint& at) {
        QTest::mouseClick(w->HF1->viewport(), button, {}, at);
        ProcessEvents();
    }
    static QPoint cellAt(frmHPos* w, int row, int col) {
        return w->HF1->visualRect(w->HF1->model()->index(row, col)).center();
    }
    static QString cellText(frmHPos* w, int row, int col) {
        return w->HF1->model()->index(row, col).data().toString();
    }
    // The cell a build for other filters leaves current: the month total of the bottom
    // row.
    static QModelIndex buildCell(frmHPos* w) {
        const QAbstractItemModel* m = w->HF1->model();
        return m->index(m->rowCount() - 1, m->columnCount() - 3);
    }
    // The whole absence table, row by row.
    static QStringList posTable() {
        QStringList out;
        auto rs = gDatabase->openRecordset(QStringLiteral(
            "SELECT rowid, ID, dat, UR, IDD, IDDG, uv, nuv FROM POS ORDER BY rowid"));
        for (; rs && !rs->eof(); rs->moveNext()) {
            QStringList row;
            for (int i = 0; i < 8; ++i) row << rs->value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }
};

const QDate kFifth(2024, 9, 5);

TEST_F(JournalFollowsTest, APressActsOnlyOnTheCellThatWasCurrentAlready) {
    gUseSchedule = true;
    frmHPos* w = open(true);
    // Lesson view of algebra: column 5 is the lesson of 5 September; rows 2, 3 and 4
    // are Антонов (2 excused hours there), Борисова and Волков.
    click(w, Qt::LeftButton, cellAt(w, 2, 5));
    EXPECT_EQ(rows(keys_.antonov, kFifth), QStringLiteral("1/2:2/0"));

    // Reached by a key, the cell below takes its first press as a choice only.
    QTest::keyClick(w->HF1, Qt::Key_Down);
    ProcessEvents();
    ASSERT_EQ(w->HF1->currentIndex().row(), 3);
    click(w, Qt::LeftButton, cellAt(w, 3, 5));
    EXPECT_EQ(rows(keys_.borisova, kFifth), QString());
    click(w, Qt::LeftButton, cellAt(w, 3, 5));
    EXPECT_EQ(rows(keys_.borisova, kFifth), QStringLiteral("1/2:0/2"));

    // A press below the rows lands on no cell.
    const QRect last = w->HF1->visualRect(w->HF1->model()->index(6, 5));
    const QPoint below(last.center().x(), last.bottom() + 20);
    ASSERT_LT(below.y(), w->HF1->viewport()->height());
    ASSERT_FALSE(w->HF1->indexAt(below).isValid());
    click(w, Qt::LeftButton, below);
    EXPECT_EQ(rows(keys_.borisova, kFifth), QStringLiteral("1/2:0/2"));

    // A right press on another cell changes neither that cell nor the current one.
    click(w, Qt::RightButton, cellAt(w, 2, 5));
    EXPECT_EQ(rows(keys_.antonov, kFifth), QStringLiteral("1/2:2/0"));
    EXPECT_EQ(rows(keys_.borisova, kFifth), QStringLiteral("1/2:0/2"));
    EXPECT_EQ(w->HF1->currentIndex().row(), 3);
    // On the current cell it turns the absence excused.
    click(w, Qt::RightButton, cellAt(w, 3, 5));
    EXPECT_EQ(rows(keys_.borisova, kFifth), QStringLiteral("1/2:2/0"));
}

// A grid built for other filters (view, month, year, group, subgroup, subject) shows
// another day or lesson under the cell pressed before: the first press there only
// selects it, and only the next one acts.
TEST_F(JournalFollowsTest, AfterOtherFiltersTheFirstPressOnlySelects) {
    gUseSchedule = true;
    // Algebra in October, and on the 5th of September of the next year.
    Exec(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, 1, 1, 0, 1), "
                        "(?, 1, 1, 0, 1)"),
         {QDate(2024, 10, 2), QDate(2025, 9, 5)});
    const QDate second(2024, 9, 2);
    struct Case {
        const char* change;
        std::function<void(frmHPos*)> apply;
        QString acted;  // what the second press shows
    };
    const QString locked = QStringLiteral("Данные в этой ячейке невозможно изменить.");
    const QString chooseSubject =
        QStringLiteral("Для установки пропуска выберите дисциплину из списка.");
    const Case cases[] = {
        {"Ctrl+2, the lessons of the subject",
         [](frmHPos* w) { QTest::keyClick(w->HF1, Qt::Key_2, Qt::ControlModifier); }, QString()},
        {"the next month",
         [](frmHPos* w) {
             w->Cm1->setFocus();
             QTest::keyClick(w->Cm1, Qt::Key_Down);
         },
         QStringLiteral("Журнал посещаемости")},
        {"another year typed over the last digit",
         [](frmHPos* w) {
             w->Text1->setFocus();
             QTest::keyClick(w->Text1, Qt::Key_End);
             QTest::keyClick(w->Text1, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClick(w->Text1, Qt::Key_5);
         },
         locked},
        {"the next group",
         [](frmHPos* w) {
             w->Cm2->setFocus();
             QTest::keyClick(w->Cm2, Qt::Key_Down);
         },
         chooseSubject},
        {"subgroup 1",
         [](frmHPos* w) {
             w->CmPg->setFocus();
             QTest::keyClick(w->CmPg, Qt::Key_Down);
         },
         chooseSubject},
        {"all subjects",
         [](frmHPos* w) {
             QListWidget* list = w->List1;
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                               list->visualItemRect(list->item(0)).center());
         },
         chooseSubject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        SaveSetting(QStringLiteral("Settings"), QStringLiteral("mes1"), QStringLiteral("8"));
        SaveSetting(QStringLiteral("Settings"), QStringLiteral("god1"), QStringLiteral("2024"));
        Exec(QStringLiteral("UPDATE POS SET uv = 0, nuv = 2 WHERE ID = ? AND dat = ?"),
             {keys_.antonov, second});
        frmHPos* w = open(false);
        ASSERT_EQ(w->List1->currentItem()->text(), QStringLiteral("Алгебра"));
        // Антонов on 2 September, pressed once: chosen, nothing else.
        PromptScript script;
        click(w, Qt::LeftButton, cellAt(w, 2, 2 + 2));
        ASSERT_TRUE(script.records().isEmpty());
        ASSERT_EQ(PosRowsOf(keys_.antonov, second), QStringLiteral("3/1/-:0/2"));

        c.apply(w);
        ProcessEvents();
        // The build's own cell is current, not the one pressed before.
        ASSERT_EQ(w->HF1->currentIndex(), buildCell(w));
        click(w, Qt::LeftButton, cellAt(w, 2, 4));
        EXPECT_TRUE(script.records().isEmpty());
        EXPECT_EQ(PosRowsOf(keys_.antonov, second), QStringLiteral("3/1/-:0/2"));
        // The next press on it acts on what it shows now.
        click(w, Qt::LeftButton, cellAt(w, 2, 4));
        if (c.acted.isEmpty()) {
            // Lesson 3 of the 2nd steps down by one hour.
            EXPECT_TRUE(script.records().isEmpty());
            EXPECT_EQ(PosRowsOf(keys_.antonov, second), QStringLiteral("3/1/-:0/1"));
        } else {
            EXPECT_EQ(script.texts(), QStringList{c.acted});
            EXPECT_EQ(PosRowsOf(keys_.antonov, second), QStringLiteral("3/1/-:0/2"));
        }
        w->parentWidget()->close();
        ProcessEvents();
    }
}

// A cell chosen, then another view or filters by the keyboard, then a key that marks:
// the grid of the new filters has its own current cell, the bottom row's month total,
// where Space, Enter, Insert and Delete change nothing, and it shows its left edge.
TEST_F(JournalFollowsTest, AKeyAfterOtherFiltersMarksNothing) {
    gUseSchedule = true;
    Exec(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, 1, 1, 0, 1)"),
         {QDate(2024, 10, 2)});
    struct Case {
        const char* change;
        bool lessonView;  // the view the journal opens in
        std::function<void(frmHPos*)> apply;
    };
    auto keys = [](QWidget* target, std::initializer_list<Qt::Key> list) {
        target->setFocus();
        for (Qt::Key k : list) QTest::keyClick(target, k);
    };
    const Case cases[] = {
        {"Ctrl+2", false,
         [](frmHPos* w) { QTest::keyClick(w->HF1, Qt::Key_2, Qt::ControlModifier); }},
        {"Ctrl+1", true,
         [](frmHPos* w) { QTest::keyClick(w->HF1, Qt::Key_1, Qt::ControlModifier); }},
        {"the next month", false, [&](frmHPos* w) { keys(w->Cm1, {Qt::Key_Down}); }},
        {"the year retyped", false,
         [&](frmHPos* w) {
             keys(w->Text1, {Qt::Key_End, Qt::Key_Backspace, Qt::Key_5});
         }},
        {"the next group", false, [&](frmHPos* w) { keys(w->Cm2, {Qt::Key_Down}); }},
        {"subgroup 2", false,
         [&](frmHPos* w) {
             keys(w->CmPg, {Qt::Key_Down, Qt::Key_Down});
         }},
        {"all subjects", false, [&](frmHPos* w) { keys(w->List1, {Qt::Key_Up}); }},
    };
    const Qt::Key marks[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Insert,
                             Qt::Key_Delete};
    for (const Case& c : cases) {
        for (bool waited : {true, false}) {
            SCOPED_TRACE(std::string(c.change) + (waited ? ", then" : ", at once"));
            SaveSetting(QStringLiteral("Settings"), QStringLiteral("mes1"), QStringLiteral("8"));
            SaveSetting(QStringLiteral("Settings"), QStringLiteral("god1"), QStringLiteral("2024"));
            frmHPos* w = open(c.lessonView);
            ASSERT_EQ(w->List1->currentItem()->text(), QStringLiteral("Алгебра"));
            const QStringList before = posTable();
            PromptScript script;
            // Антонов on the 2nd (by day), or at the 2nd lesson (of the 2nd), chosen.
            click(w, Qt::LeftButton, cellAt(w, 2, 4));
            ASSERT_EQ(w->HF1->currentIndex(), w->HF1->model()->index(2, 4));
            c.apply(w);
            if (waited) ProcessEvents();
            w->HF1->setFocus();
            for (Qt::Key k : marks) QTest::keyClick(w->HF1, k);
            ProcessEvents();
            EXPECT_EQ(posTable(), before);
            EXPECT_TRUE(script.records().isEmpty()) << script.texts().join('|').toStdString();
            EXPECT_EQ(w->HF1->currentIndex(), buildCell(w));
            EXPECT_EQ(w->HF1->horizontalScrollBar()->value(), 0);
            EXPECT_EQ(w->HF1->verticalScrollBar()->value(), 0);
            // A mark made there through the Action menu is refused as well.
            w->PosClick();
            EXPECT_EQ(script.texts(),
                      QStringList{QStringLiteral("Данные в этой ячейке невозможно изменить.")});
            EXPECT_EQ(posTable(), before);
            w->parentWidget()->close();
            ProcessEvents();
        }
    }
}

TEST_F(JournalFollowsTest, ARefusedYearEmptiesTheSubjectsAndTheGrid) {
    frmHPos* w = open(false);
    ASSERT_EQ(w->List1->count(), 2);
    ASSERT_GT(w->HF1->model()->rowCount(), 0);
    w->Text1->setFocus();
    QTest::keyClick(w->Text1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->Text1, QStringLiteral("20"));
    ProcessEvents();
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Ошибка: неверный год."));
    EXPECT_EQ(w->List1->count(), 0);
    EXPECT_EQ(w->HF1->model()->rowCount(), 0);

    QTest::keyClicks(w->Text1, QStringLiteral("24"));
    ProcessEvents();
    EXPECT_EQ(w->List1->count(), 2);
    EXPECT_EQ(w->HF1->model()->rowCount(), 7);
    EXPECT_EQ(cellText(w, 2, 2 + 2), QStringLiteral("2"));  // Антонов, 2 September
}

TEST_F(JournalFollowsTest, SavedOptionsRebuildTheOpenJournal) {
    if (gDatabase->scalar(QStringLiteral("SELECT count(*) FROM RASP")).toInt() == 0)
        Exec(QStringLiteral("INSERT INTO RASP (MNJ) VALUES (2)"));
    Exec(
        QStringLiteral("UPDATE RASP SET DATR = '2024-09-16', DATN = '2024-09-01', "
                       "DATK = '2025-06-30', MNJ = 2, Uroki = -1"));
    gUseSchedule = true;
    frmHPos* w = open(false);
    // Algebra by day: with the schedule, the 15th has no lesson; the load runs from
    // the 10th to the 20th.
    ASSERT_EQ(w->List1->currentItem()->text(), QStringLiteral("Алгебра"));
    EXPECT_EQ(cellText(w, 2, 2 + 15), QStringLiteral("X"));
    const int builds = w->buildCount();

    frmOption options;
    options.show();
    ProcessEvents();
    auto* schedule = options.findChild<QCheckBox*>(QStringLiteral("Ch1(0)"));
    ASSERT_TRUE(schedule);
    ASSERT_TRUE(schedule->isChecked());
    schedule->setChecked(false);
    {
        PromptScript script;
        QTest::mouseClick(options.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        ProcessEvents();
        EXPECT_TRUE(script.records().isEmpty());
    }
    EXPECT_FALSE(gUseSchedule);
    EXPECT_GT(w->buildCount(), builds);
    EXPECT_EQ(cellText(w, 2, 2 + 15), QString());
    EXPECT_EQ(cellText(w, 2, 2 + 3), QStringLiteral("X"));
}

}  // namespace
