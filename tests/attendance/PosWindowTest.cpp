// The attendance journal window: loading, the filter reactions, one build per action,
// the views, the settings and the Action menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTextLayout>
#include <QToolBar>
#include <functional>

#include "AttendanceFixture.h"
#include "attendance/frmHPos.h"
#include "db/SharedState.h"
#include "platform/FrozenGrid.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/TextFit.h"
#include "support/TestSupport.h"
#include "support/UserMouse.h"

namespace {

class PosWindowTest : public AttendanceTest {
protected:
    frmHPos* open() {
        frmHPos* w = ShowPosJournal();
        ProcessEvents();
        return w;
    }
    static QAction* button(frmHPos* w, const char* key) {
        return w->Toolbar1->findChild<QAction*>(QString::fromLatin1(key));
    }
    static QStringList subjects(frmHPos* w) {
        QStringList out;
        for (int i = 0; i < w->List1->count(); ++i) out << w->List1->item(i)->text();
        return out;
    }
};

TEST_F(PosWindowTest, FirstOpeningShowsTheWorkingMonthTheFirstGroupAndSubject) {
    frmHPos* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Посещаемость"));
    EXPECT_EQ(w->Cm1->currentIndex(), 8);  // September of the working date
    EXPECT_EQ(w->Text1->text(), QStringLiteral(" 2024"));
    EXPECT_EQ(w->UD1->value(), 2024);
    EXPECT_EQ(w->Cm2->currentText(), QStringLiteral("П-11"));
    EXPECT_EQ(w->CmPg->currentIndex(), 0);
    EXPECT_EQ(w->CmPg->itemText(0), QStringLiteral("0 (группа полностью)"));
    EXPECT_EQ(subjects(w), (QStringList{"Все дисциплины", "Алгебра"}));
    EXPECT_EQ(w->List1->currentRow(), 1);
    EXPECT_FALSE(w->LessonView);
    EXPECT_TRUE(button(w, "keyCal")->isChecked());
    EXPECT_EQ(w->buildCount(), 1);
    EXPECT_LE(w->lastBuildStatements(), 10u);
    EXPECT_EQ(w->grid().colCount, 30);
    EXPECT_EQ(w->HF1->model()->rowCount(), 7);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Готово."));
    // Opening it again brings the same window to the front without a build.
    EXPECT_EQ(open(), w);
    EXPECT_EQ(w->buildCount(), 1);
    EXPECT_EQ(shell_->mdiArea()->subWindowList().size(), 1);
}

TEST_F(PosWindowTest, AGroupChangeResetsTheSubgroupAndBuildsOnce) {
    frmHPos* w = open();
    w->CmPg->setCurrentIndex(2);
    ProcessEvents();
    EXPECT_EQ(w->buildCount(), 2);
    EXPECT_EQ(subjects(w), (QStringList{"Все дисциплины", "Физика"}));
    EXPECT_EQ(w->grid().students(), 1);
    w->Cm2->setCurrentIndex(1);
    ProcessEvents();
    EXPECT_EQ(w->CmPg->currentIndex(), 0);
    EXPECT_EQ(w->buildCount(), 3);
    EXPECT_EQ(w->grid().students(), 1);
    EXPECT_EQ(w->grid().cell(2, 1).text, QStringLiteral("Дёмин Егор Ильич"));
    // No subject for that group: "Все дисциплины" only, none chosen.
    EXPECT_EQ(subjects(w), QStringList{"Все дисциплины"});
    EXPECT_EQ(w->List1->currentRow(), -1);
    EXPECT_EQ(w->printFilter().groupId, 2);
}

TEST_F(PosWindowTest, ATypedYearBuildsOnlyWhenComplete) {
    frmHPos* w = open();
    w->Text1->clear();
    ProcessEvents();
    const int builds = w->buildCount();
    w->Text1->setFocus();
    QTest::keyClicks(w->Text1, QStringLiteral("20"));
    ProcessEvents();
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Ошибка: неверный год."));
    EXPECT_EQ(w->buildCount(), builds);
    QTest::keyClicks(w->Text1, QStringLiteral("24"));
    ProcessEvents();
    EXPECT_EQ(w->buildCount(), builds + 1);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Готово."));
    // The up-down continues from its own value and writes " 2025".
    w->UD1->stepUp();
    ProcessEvents();
    EXPECT_EQ(w->Text1->text(), QStringLiteral(" 2025"));
    EXPECT_EQ(w->buildCount(), builds + 2);
}

TEST_F(PosWindowTest, TheSubjectIsKeptByPosition) {
    gUseSchedule = true;
    frmHPos* w = open();
    // September lessons of the whole group: algebra only.
    EXPECT_EQ(subjects(w), (QStringList{"Все дисциплины", "Алгебра"}));
    w->List1->setCurrentRow(0);
    ProcessEvents();
    EXPECT_EQ(w->LastSubjectIndex, 0);
    w->Cm1->setCurrentIndex(9);  // October: no lessons
    ProcessEvents();
    EXPECT_EQ(w->List1->currentRow(), 0);
    w->List1->setCurrentRow(-1);
    w->LastSubjectIndex = 5;  // past the end: the first subject
    w->Cm1->setCurrentIndex(8);
    ProcessEvents();
    EXPECT_EQ(w->List1->currentRow(), 1);
}

TEST_F(PosWindowTest, LessonViewNeedsTheOptionAndASubject) {
    frmHPos* w = open();
    PromptScript script;
    script.answer(vbOK);
    button(w, "keyDay")->trigger();
    ProcessEvents();
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_EQ(script.records().at(0).text,
              QStringLiteral("Данная функция будет доступна, если Вы включите в параметрах "
                             "программы \"Использовать расписание занятий\"."));
    EXPECT_TRUE(button(w, "keyCal")->isChecked());
    EXPECT_FALSE(w->LessonView);
    EXPECT_TRUE(shell_->statusLog.contains(
        QStringLiteral("Включите в параметрах программы \"Использовать расписание занятий\".")));

    gUseSchedule = true;
    w->List1->setCurrentRow(0);
    ProcessEvents();
    script.answer(vbOK);
    button(w, "keyDay")->trigger();
    ProcessEvents();
    ASSERT_EQ(script.records().size(), 2);
    EXPECT_TRUE(script.records().at(1).text.startsWith(
        QStringLiteral("Вывод посещаемости по ВСЕМ дисциплинам возможен только")));
    EXPECT_TRUE(button(w, "keyCal")->isChecked());
    EXPECT_FALSE(w->LessonView);

    w->List1->setCurrentRow(1);
    ProcessEvents();
    const int builds = w->buildCount();
    button(w, "keyDay")->trigger();
    ProcessEvents();
    EXPECT_EQ(script.records().size(), 2);
    EXPECT_TRUE(w->LessonView);
    EXPECT_TRUE(button(w, "keyDay")->isChecked());
    EXPECT_EQ(w->buildCount(), builds + 1);
    EXPECT_EQ(w->grid().colCount, 3);
    EXPECT_TRUE(shell_->statusLog.contains(
        QStringLiteral("Журнал занятий - каждая графа соответствует одному занятию.")));
}

TEST_F(PosWindowTest, ClosingStoresMonthYearAndView) {
    gUseSchedule = true;
    frmHPos* w = open();
    w->Cm1->setCurrentIndex(0);
    ProcessEvents();
    button(w, "keyDay")->trigger();
    ProcessEvents();
    w->parentWidget()->close();
    ProcessEvents();
    EXPECT_EQ(GetSetting(QStringLiteral("Settings"), QStringLiteral("mes1")), QStringLiteral("0"));
    EXPECT_EQ(GetSetting(QStringLiteral("Settings"), QStringLiteral("god1")),
              QStringLiteral(" 2024"));
    EXPECT_EQ(GetSetting(QStringLiteral("Settings"), QStringLiteral("keyCal")),
              QStringLiteral("1"));
    EXPECT_FALSE(ThePosJournal());
    // Reopened: January, the lesson view while the option is on.
    frmHPos* again = open();
    EXPECT_EQ(again->Cm1->currentIndex(), 0);
    EXPECT_TRUE(again->LessonView);
    EXPECT_TRUE(button(again, "keyDay")->isChecked());
}

TEST_F(PosWindowTest, TheActionMenuFollowsTheActiveWindow) {
    EXPECT_FALSE(shell_->itemVisible(QStringLiteral("mnudeistvie")));
    frmHPos* w = open();
    EXPECT_TRUE(shell_->itemVisible(QStringLiteral("mnudeistvie")));
    for (const char* item : {"mnuinsert", "mnuins_uv", "mnuins_nuv", "mnudelet"})
        EXPECT_TRUE(shell_->itemVisible(QString::fromLatin1(item))) << item;
    EXPECT_FALSE(shell_->itemVisible(QStringLiteral("mnuins_oc")));
    EXPECT_FALSE(shell_->itemVisible(QStringLiteral("mnudel_oc")));

    auto* other = new QWidget;
    shell_->showChild(other);
    shell_->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->parentWidget()));
    ProcessEvents();
    EXPECT_FALSE(shell_->itemVisible(QStringLiteral("mnudeistvie")));
    EXPECT_FALSE(shell_->itemVisible(QStringLiteral("mnuinsert")));

    // Back: one build from the database as it is now, whatever wrote to it meanwhile (a
    // write counted or not), and an option change too.
    const int builds = w->buildCount();
    ShowPosJournal();
    ProcessEvents();
    EXPECT_TRUE(shell_->itemVisible(QStringLiteral("mnudeistvie")));
    EXPECT_EQ(w->buildCount(), builds + 1);
    shell_->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->parentWidget()));
    BumpChangeCounter();
    ShowPosJournal();
    ProcessEvents();
    EXPECT_EQ(w->buildCount(), builds + 2);
    shell_->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->parentWidget()));
    gHoursPerLesson = 1;
    ShowPosJournal();
    ProcessEvents();
    EXPECT_EQ(w->buildCount(), builds + 3);
    EXPECT_EQ(w->grid().cell(1, 1).text, QStringLiteral("№ часа"));

    w->parentWidget()->close();
    ProcessEvents();
    EXPECT_FALSE(shell_->itemVisible(QStringLiteral("mnudeistvie")));
}

TEST_F(PosWindowTest, F5RebuildsAndTheRefreshKeepsTheCell) {
    frmHPos* w = open();
    const int builds = w->buildCount();
    w->HF1->setCurrentIndex(w->HF1->model()->index(3, 5));
    QTest::keyClick(w->HF1, Qt::Key_F5);
    EXPECT_EQ(w->buildCount(), builds + 1);
    EXPECT_EQ(w->HF1->currentIndex().row(), 3);
    EXPECT_EQ(w->HF1->currentIndex().column(), 5);
    w->RefreshPosGrid();
    EXPECT_EQ(w->HF1->currentIndex().row(), 3);
    EXPECT_EQ(w->HF1->currentIndex().column(), 5);
}

// The frozen edges stay in place and line up with the grid; a rebuild of the same
// journal keeps the user's cell and scroll position.
TEST_F(PosWindowTest, FrozenEdgesStayAlignedAndARebuildKeepsCellAndScroll) {
    frmHPos* w = open();
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    sub->resize(520, 300);
    ProcessEvents();
    FrozenGrid* g = w->HF1;
    const QList<QTableView*> overlays = g->overlays();  // names, header rows, corner
    QTableView* names = overlays[0];
    QTableView* headers = overlays[1];
    auto aligned = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(names->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(headers->verticalScrollBar()->value(), 0);
        EXPECT_EQ(overlays[2]->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(overlays[2]->verticalScrollBar()->value(), 0);
        EXPECT_EQ(names->width(), g->columnWidth(0) + g->columnWidth(1));
        EXPECT_EQ(headers->height(), g->rowHeight(0) + g->rowHeight(1));
        // Each frozen edge lies over the cells that scroll under it.
        const int fw = g->frameWidth();
        QWidget* atName = g->childAt(fw + 5, fw + headers->height() + 5);
        EXPECT_TRUE(atName && (atName == names || names->isAncestorOf(atName)));
        QWidget* atHeader = g->childAt(fw + names->width() + 5, fw + 5);
        EXPECT_TRUE(atHeader && (atHeader == headers || headers->isAncestorOf(atHeader)));
        for (int c = 2; c < g->model()->columnCount(); ++c)
            ASSERT_EQ(headers->columnViewportPosition(c), g->columnViewportPosition(c)) << c;
        for (int r = 2; r < g->model()->rowCount(); ++r)
            ASSERT_EQ(names->rowViewportPosition(r), g->rowViewportPosition(r)) << r;
    };
    aligned("opened");

    // A click on a day cell, then the arrow keys far to the right.
    const QModelIndex day = g->model()->index(3, 4);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(day).center());
    for (int i = 0; i < 20; ++i) QTest::keyClick(g, Qt::Key_Right);
    ASSERT_EQ(g->currentIndex().column(), 24);
    const int scrolled = g->horizontalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    aligned("scrolled");

    // F5: one build, same cell, same scroll position.
    QTest::keyClick(g, Qt::Key_F5);
    aligned("after F5");
    EXPECT_EQ(g->currentIndex().row(), 3);
    EXPECT_EQ(g->currentIndex().column(), 24);
    EXPECT_EQ(g->horizontalScrollBar()->value(), scrolled);
    const int builds = w->buildCount();
    w->Cm1->setFocus();
    QTest::keyClick(w->Cm1, Qt::Key_Down);
    ProcessEvents();
    ASSERT_EQ(w->buildCount(), builds + 1);
    ASSERT_EQ(w->Cm1->currentIndex(), 9);
    // The next month: one build of another journal, with its own current cell (the month
    // total of the bottom row) and shown from its left edge.
    aligned("after the month");
    EXPECT_EQ(g->currentIndex().row(), g->model()->rowCount() - 1);
    EXPECT_EQ(g->currentIndex().column(), g->model()->columnCount() - 3);
    EXPECT_EQ(g->horizontalScrollBar()->value(), 0);
    // Further right, the names still show from their first letter.
    QTest::keyClick(g, Qt::Key_End);
    aligned("at the end");
    EXPECT_EQ(names->horizontalScrollBar()->value(), 0);
}

// The journal opens holding its filters and whole grid, within the area, also when it
// opens maximized; the size the user gives stays through rebuilds.
TEST_F(PosWindowTest, OpensFittedToItsGridAndKeepsTheUsersSize) {
    shell_->resize(1920, 1080);
    ProcessEvents();
    frmHPos* w = open();
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    const QSize room = shell_->mdiArea()->viewport()->size();
    EXPECT_LE(sub->width(), room.width());
    EXPECT_LE(sub->height(), room.height());
    EXPECT_GE(w->width(), w->sizeHint().width());
    EXPECT_GE(w->height(), w->sizeHint().height());
    ProcessEvents();
    // The whole grid shows: nothing to scroll.
    int gridWidth = 0, gridHeight = 0;
    for (int c = 0; c < w->HF1->model()->columnCount(); ++c) gridWidth += w->HF1->columnWidth(c);
    for (int r = 0; r < w->HF1->model()->rowCount(); ++r) gridHeight += w->HF1->rowHeight(r);
    EXPECT_LE(gridWidth, w->HF1->contentsRect().width());
    EXPECT_LE(gridHeight, w->HF1->contentsRect().height());
    EXPECT_TRUE(w->List1->isVisible());

    // A size the user gives stays through a rebuild.
    sub->resize(600, 350);
    QTest::keyClick(w->HF1, Qt::Key_F5);
    ProcessEvents();
    EXPECT_EQ(sub->size(), QSize(600, 350));
    sub->close();
    ProcessEvents();

    // Opened while another child is maximized: maximized too, and restored to the fitted
    // size, not to a bare caption.
    auto* other = new QWidget;
    shell_->showChild(other);
    qobject_cast<QMdiSubWindow*>(other->parentWidget())->showMaximized();
    ProcessEvents();
    w = open();
    sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isMaximized());
    sub->showNormal();
    ProcessEvents();
    EXPECT_GE(w->width(), w->sizeHint().width());
    EXPECT_GE(w->height(), w->sizeHint().height());

    // On a smaller screen it is bounded by the area and the grid scrolls.
    sub->showMaximized();
    shell_->resize(1366, 768);
    ProcessEvents();
    sub->close();
    ProcessEvents();
    w = open();
    sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    sub->showNormal();
    ProcessEvents();
    const QSize smaller = shell_->mdiArea()->viewport()->size();
    EXPECT_EQ(sub->width(), smaller.width());
    EXPECT_GE(w->height(), w->sizeHint().height());
    EXPECT_LE(sub->height(), smaller.height());
}

// Until the user sizes the journal himself, it fits each journal it shows within the
// area: a group of 15 shows every student and the totals at 1920 x 1080. A size the
// user drags it to stays through the next group.
TEST_F(PosWindowTest, RefitsToEachGroupUntilTheUserSizesIt) {
    for (int i = 1; i <= 14; ++i)
        Exec(QStringLiteral("INSERT INTO SPSTUD (IDG, FAM, IM, OTCH) VALUES (2, ?, 'Иван', "
                            "'Петрович')"),
             {QStringLiteral("Студентов-%1").arg(i, 2, 10, QLatin1Char('0'))});
    shell_->resize(1920, 1080);
    ProcessEvents();
    frmHPos* w = open();
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    const QSize first = sub->size();
    auto wholeJournalShows = [&](const char* when) {
        SCOPED_TRACE(when);
        const QRect area(QPoint(0, 0), shell_->mdiArea()->viewport()->size());
        EXPECT_TRUE(area.contains(sub->geometry()));
        int gridWidth = 0, gridHeight = 0;
        for (int c = 0; c < w->HF1->model()->columnCount(); ++c)
            gridWidth += w->HF1->columnWidth(c);
        for (int r = 0; r < w->HF1->model()->rowCount(); ++r) gridHeight += w->HF1->rowHeight(r);
        EXPECT_LE(gridWidth, w->HF1->viewport()->width());
        EXPECT_LE(gridHeight, w->HF1->viewport()->height());
    };
    wholeJournalShows("the first group");

    w->Cm2->setFocus();
    QTest::keyClick(w->Cm2, Qt::Key_Down);
    ProcessEvents();
    ASSERT_EQ(w->grid().students(), 15);
    EXPECT_GT(sub->height(), first.height());
    wholeJournalShows("a group of 15");
    QTest::keyClick(w->Cm2, Qt::Key_Up);
    ProcessEvents();
    EXPECT_EQ(sub->size(), first);

    // The user drags the window's corner.
    DragFrameCorner(sub, -200, -40);
    const QSize users = sub->size();
    ASSERT_EQ(users, first - QSize(200, 40));
    w->Cm2->setFocus();
    QTest::keyClick(w->Cm2, Qt::Key_Down);
    ProcessEvents();
    ASSERT_EQ(w->grid().students(), 15);
    EXPECT_EQ(sub->size(), users);
}

// A student whose surname, name and patronymic have 50 characters each: the names'
// column keeps to half the grid, the name ends in "…" with the whole of it in its
// tooltip, and the scroll bar brings the month's last columns into view beside it.
TEST_F(PosWindowTest, ALongNameLeavesTheDaysWithinReach) {
    const QString fam = QString(50, QChar(0x0416));
    Exec(QStringLiteral("INSERT INTO SPSTUD (IDG, FAM, IM, OTCH) VALUES (1, ?, ?, ?)"),
         {fam, QString(50, QChar(0x0428)), QString(50, QChar(0x0429))});
    shell_->resize(1366, 768);
    ProcessEvents();
    frmHPos* w = open();
    FrozenGrid* g = w->HF1;
    QAbstractItemModel* m = g->model();
    int row = -1;
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 1).data().toString().startsWith(fam)) row = r;
    ASSERT_GE(row, 0);
    const int frozen = g->columnWidth(0) + g->columnWidth(1);
    EXPECT_LE(frozen, g->viewport()->width() / 2);
    const QModelIndex name = m->index(row, 1);
    EXPECT_TRUE(CellTextCut(g, name));
    EXPECT_EQ(name.data(Qt::ToolTipRole).toString(), name.data().toString());
    g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
    ProcessEvents();
    const int last = m->columnCount() - 1;
    EXPECT_GE(g->columnViewportPosition(last), frozen);
    EXPECT_LE(g->columnViewportPosition(last) + g->columnWidth(last), g->viewport()->width());
}

// Sideways the grid moves by whole columns, by keys and by the scroll bar: no column
// (the start of the month with its long header above all) stands half under the
// names. Only the far end, where the last column shows whole, may cut one.
TEST_F(PosWindowTest, SidewaysTheGridMovesByWholeColumns) {
    // A small screen: the journal is as wide as the area and scrolls to its totals.
    shell_->resize(900, 600);
    ProcessEvents();
    frmHPos* w = open();
    FrozenGrid* g = w->HF1;
    QScrollBar* bar = g->horizontalScrollBar();
    const int frozen = g->columnWidth(0) + g->columnWidth(1);
    auto noHalfColumn = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_LT(bar->value(), bar->maximum());
        for (int c = 2; c < g->model()->columnCount(); ++c) {
            const int x = g->columnViewportPosition(c);
            if (x + g->columnWidth(c) <= frozen) continue;
            EXPECT_EQ(x, frozen) << "column " << c;
            break;
        }
    };
    // Opened at its left edge, though the month total of the last row is current; a key
    // that moves the cell from there brings it into view.
    ASSERT_EQ(bar->value(), 0);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Up);
    ASSERT_GT(bar->value(), 0);
    noHalfColumn("at the month total");
    for (int i = 0; i < 12; ++i) QTest::keyClick(g, Qt::Key_Left);
    noHalfColumn("twelve to the left");
    QTest::keyClick(g, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    for (int i = 0; i < 25; ++i) QTest::keyClick(g, Qt::Key_Right);
    noHalfColumn("twenty-five to the right");
    // The scroll bar's arrow, one step at a time.
    for (int i = 0; i < 3; ++i) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        noHalfColumn("the scroll bar's step back");
    }
}

// The year's up-down stands right beside the year box and takes no Tab stop: Tab goes
// from the year to the group; a click on its upper arrow turns the year on.
TEST_F(PosWindowTest, TheYearUpDownStandsBesideTheYear) {
    frmHPos* w = open();
    const QRect year = w->Text1->geometry();
    const QRect upDown = w->UD1->geometry();
    EXPECT_EQ(w->UD1->parentWidget(), w->Text1->parentWidget());
    EXPECT_GE(upDown.left(), year.right());
    EXPECT_LE(upDown.left() - year.right(), 3);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
    w->Text1->setFocus();
    QTest::keyClick(w->Text1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->Cm2);
    QTest::keyClick(w->Cm2, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w->Text1);
    QTest::mouseClick(w->UD1, Qt::LeftButton, {}, QPoint(w->UD1->width() / 2, 3));
    ProcessEvents();
    EXPECT_EQ(w->Text1->text(), QStringLiteral(" 2025"));
}

// Every column holds its header and values; long headers wrap onto lines the header
// row is high enough for; each text is also a tooltip.
TEST_F(PosWindowTest, HeadersAndValuesShowWholeWithTooltips) {
    frmHPos* w = open();
    FrozenGrid* g = w->HF1;
    QAbstractItemModel* m = g->model();
    const QFontMetrics fm = g->fontMetrics();
    for (int c = 0; c < m->columnCount(); ++c) {
        for (int r = 1; r < m->rowCount(); ++r) {
            const QString text = m->index(r, c).data().toString();
            EXPECT_LE(fm.horizontalAdvance(text), g->columnWidth(c)) << r << " " << c;
        }
        const QString head = m->index(0, c).data().toString();
        if (head.isEmpty()) continue;
        const QRect need =
            fm.boundingRect(QRect(0, 0, g->columnWidth(c) - 6, 10000), Qt::TextWordWrap, head);
        EXPECT_LE(need.width(), g->columnWidth(c)) << head.toStdString();
        EXPECT_LE(need.height(), g->rowHeight(0)) << head.toStdString();
        EXPECT_EQ(m->index(0, c).data(Qt::ToolTipRole).toString(), head);
    }
    EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("На начало месяца, час."));
    // The subgroup list shows its first item whole.
    EXPECT_GE(w->CmPg->width(), w->CmPg->sizeHint().width());
    EXPECT_GE(w->List1->viewport()->width(), w->List1->sizeHintForColumn(0));
}

// Tab and Shift+Tab go from control to control (the arrows move inside the grid), and
// the two views have keys of their own.
TEST_F(PosWindowTest, TabRunsThroughTheControlsAndTheViewsHaveKeys) {
    gUseSchedule = true;
    frmHPos* w = open();
    ASSERT_GT(w->List1->currentRow(), 0);
    w->HF1->setFocus();
    ProcessEvents();
    // Left arrow: the cell before, the focus stays in the grid.
    const QModelIndex before = w->HF1->currentIndex();
    QTest::keyClick(w->HF1, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), w->HF1);
    EXPECT_NE(w->HF1->currentIndex(), before);

    QList<QWidget*> forward;
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget();
        if (forward.last() == w->HF1) break;
    }
    for (QWidget* control : {static_cast<QWidget*>(w->Cm1), static_cast<QWidget*>(w->Text1),
                             static_cast<QWidget*>(w->Cm2), static_cast<QWidget*>(w->CmPg),
                             static_cast<QWidget*>(w->List1)})
        EXPECT_TRUE(forward.contains(control)) << control->objectName().toStdString();
    EXPECT_EQ(forward.last(), w->HF1);
    EXPECT_LT(forward.indexOf(w->Cm2), forward.indexOf(w->List1));
    // Shift+Tab goes back: from the grid to the subjects.
    QTest::keyClick(w->HF1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w->List1);

    // Ctrl+2 the lessons view, Ctrl+1 the calendar, from any control of the window.
    QTest::keyClick(w->List1, Qt::Key_2, Qt::ControlModifier);
    ProcessEvents();
    EXPECT_TRUE(w->LessonView);
    EXPECT_TRUE(button(w, "keyDay")->isChecked());
    QTest::keyClick(w->List1, Qt::Key_1, Qt::ControlModifier);
    ProcessEvents();
    EXPECT_FALSE(w->LessonView);
    EXPECT_TRUE(button(w, "keyCal")->isChecked());
}

// Alt with a letter of a filter's name puts the focus on that filter from anywhere in
// the window, as a Russian keyboard sends it: the Cyrillic key with its text.
TEST_F(PosWindowTest, AltWithALetterReachesEachFilter) {
    frmHPos* w = open();
    auto altKey = [](char16_t upper) {
        QWidget* from = QApplication::focusWidget();
        ASSERT_NE(from, nullptr);
        QTest::sendKeyEvent(QTest::Click, from, Qt::Key(upper), QString(QChar(upper)).toLower(),
                            Qt::AltModifier);
        ProcessEvents();
    };
    const std::pair<char16_t, QWidget*> cases[] = {
        {u'М', w->Cm1},  {u'Р', w->Cm2},   {u'Н', w->List1},
        {u'П', w->CmPg}, {u'Г', w->Text1}, {u'М', w->Cm1},
    };
    w->HF1->setFocus();
    ProcessEvents();
    ASSERT_EQ(QApplication::focusWidget(), w->HF1);
    for (const auto& [letter, target] : cases) {
        altKey(letter);
        EXPECT_EQ(QApplication::focusWidget(), target) << target->objectName().toStdString();
    }
    // The year's text is selected whole, ready to be typed over.
    altKey(u'Г');
    EXPECT_EQ(w->Text1->selectedText(), w->Text1->text());
    EXPECT_FALSE(w->Text1->text().isEmpty());
    // A letter no filter has leaves the focus where it is; the filters keep their values.
    const QString group = w->Cm2->currentText();
    altKey(u'Ы');
    EXPECT_EQ(QApplication::focusWidget(), w->Text1);
    EXPECT_EQ(w->Cm2->currentText(), group);
}

// Does the header of column c show whole in the header row the grid paints, wrapped at
// words as the cell's delegate wraps it (the text margins and the grid line off)?
bool HeaderWhole(QTableView* v, int c, QString* why) {
    const QString head = v->model()->index(0, c).data().toString();
    if (head.isEmpty()) return true;
    const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
    const int width = v->columnWidth(c) - 1 - 2 * margin;
    const int height = v->rowHeight(0) - 1;
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    QTextLayout layout(head, v->font());
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    bool fits = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        fits = fits && line.naturalTextWidth() <= width;
        y += line.height();
    }
    layout.endLayout();
    *why = QStringLiteral("%1: %2x%3 for %4 high").arg(head).arg(width).arg(height).arg(y);
    return fits && y <= height;
}

// On the sample database in a 1366x768 main window the journal opens at the left edge of
// its grid, the start of the month beside the names, though the cell the build leaves
// current is on the totals; every column's header shows whole, by day and by lesson.
class PosSampleTest : public SampleShellTest {};

TEST_F(PosSampleTest, At1366By768ItOpensAtItsLeftEdgeWithEveryHeaderWhole) {
    shell_->resize(1366, 768);
    ProcessEvents();
    gUseSchedule = true;
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("mes1"), QStringLiteral("9"));
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("god1"), QStringLiteral("2022"));
    PromptScript script;
    frmHPos* w = ShowPosJournal();
    ProcessEvents();
    FrozenGrid* g = w->HF1;
    QTableView* headers = g->overlays()[1];
    struct Step {
        const char* name;
        std::function<void()> apply;
        bool wide;  // wider than the room the window has
    };
    const Step steps[] = {
        {"opened", [] {}, true},
        {"П 21", [w] { w->Cm2->setCurrentIndex(w->Cm2->findText(QStringLiteral("П 21"))); }, true},
        {"by lesson",
         [w] { w->Toolbar1->findChild<QAction*>(QStringLiteral("keyDay"))->trigger(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        ProcessEvents();
        ASSERT_GT(g->model()->rowCount(), 4);
        // Shown from its left edge.
        if (step.wide) {
            EXPECT_GT(g->horizontalScrollBar()->maximum(), 0);
        }
        EXPECT_EQ(g->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(g->verticalScrollBar()->value(), 0);
        EXPECT_EQ(g->columnViewportPosition(2), g->columnWidth(0) + g->columnWidth(1));
        const QModelIndex cur = g->currentIndex();
        EXPECT_EQ(cur.row(), g->model()->rowCount() - 1);
        EXPECT_EQ(cur.column(), g->model()->columnCount() - 3);
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            QString why;
            EXPECT_TRUE(HeaderWhole(headers, c, &why)) << why.toStdString();
        }
        EXPECT_TRUE(script.records().isEmpty());
    }
}

}  // namespace
