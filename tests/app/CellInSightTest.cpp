// Both journals inside the main window, every view, the grid scrolled right or down,
// then each key that moves the current cell as a keyboard sends it: the cell the key
// leaves current is in sight, not under the fixed rows or columns, and drawn chosen;
// the key that writes (a grade's digit, Space) then writes on that cell and no other.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <functional>

#include "JournalSupport.h"
#include "MainWindowFixture.h"
#include "app/frmMain.h"
#include "attendance/PosGrid.h"
#include "attendance/PosJournal.h"
#include "attendance/frmHPos.h"
#include "attendance/frmHPosStud.h"
#include "db/SharedState.h"
#include "grades/UspGrid.h"
#include "grades/UspJournal.h"
#include "grades/frmHUsp.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/ChosenCells.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"
#include "support/TypedKeys.h"

namespace {

// Group "П-11" with thirty students; algebra every day of September 2024 in two lessons,
// and on the 15th of every other month of the study year, so that no cell of either
// journal is closed.
void FillCollege() {
    FillStatement(QStringLiteral("INSERT INTO SPGRUP (IDG, NAIM) VALUES (1, 'П-11')"));
    FillAlgebraStudyYear();
    for (int i = 1; i <= 30; ++i)
        FillStatement(QStringLiteral("INSERT INTO SPSTUD (ID, IDG, IDGG, FAM, IM, OTCH) "
                                     "VALUES (?, 1, 0, ?, 'Анна', 'Ивановна')"),
                      {i, QStringLiteral("Студентова %1").arg(i, 2, 10, QLatin1Char('0'))});
    const QString lesson =
        QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, ?, 1, 0, 1)");
    for (int d = 1; d <= 30; ++d)
        for (int n : {1, 2}) FillStatement(lesson, {QDate(2024, 9, d), n});
    for (int m = 1; m <= 9; ++m) FillStatement(lesson, {QDate(2024, 9, 15).addMonths(m), 1});
}

// The journal and its view: the attendance journal by lesson and by day, the grades
// journal's "Текущие" (the lesson grades of September) and "Итоговые".
enum class View { AttendanceLessons, AttendanceDays, Grades, GradesYear };

bool IsGrades(View v) { return v == View::Grades || v == View::GradesYear; }

// Each key as the user presses it: a key with its modifiers, or a run of keys.
struct Keys {
    const char* name;
    QList<QKeyCombination> presses;
};

const Keys kKeys[] = {
    {"Home", {Qt::Key_Home}},
    {"End", {Qt::Key_End}},
    {"Ctrl+Home", {Qt::ControlModifier | Qt::Key_Home}},
    {"Ctrl+End", {Qt::ControlModifier | Qt::Key_End}},
    {"Left", {Qt::Key_Left}},
    {"Right", {Qt::Key_Right}},
    {"Up", {Qt::Key_Up}},
    {"Down", {Qt::Key_Down}},
    {"PageUp", {Qt::Key_PageUp}},
    {"PageDown", {Qt::Key_PageDown}},
    // Tab leaves the grid for the next control; Shift+Tab comes back.
    {"Tab", {Qt::Key_Tab, Qt::ShiftModifier | Qt::Key_Backtab}},
    {"Home, Right x4", {Qt::Key_Home, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}},
    {"Ctrl+Home, Down x3, Right x3",
     {Qt::ControlModifier | Qt::Key_Home, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right,
      Qt::Key_Right, Qt::Key_Right}},
    {"Ctrl+End, Left x3, Up x3",
     {Qt::ControlModifier | Qt::Key_End, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Up,
      Qt::Key_Up, Qt::Key_Up}},
};

// The key that types "5" and the one that types "4", as a keyboard sends them.
TypedKey DigitKey(QChar digit) {
    for (const TypedKey& k : PrintableKeys())
        if (k.text == QString(digit) && k.modifiers == Qt::NoModifier) return k;
    return {};
}

class CellInSight : public MainWindowFixture,
                    public testing::WithParamInterface<std::tuple<View, bool>> {
protected:
    View view() const { return std::get<0>(GetParam()); }
    // The grid scrolled right to its end, or down to its end.
    bool scrolledRight() const { return std::get<1>(GetParam()); }

    void prepare() override {
        OpenFilledDatabase(QStringLiteral("cell-in-sight"), FillCollege);
        ASSERT_TRUE(gDatabase);
        OpenJournalsOnSeptember2024(view() != View::AttendanceDays, view() == View::GradesYear);
    }
    void showWindow() override { showAtLaptopSize(); }

    // The journal opened from its menu, its frame made small enough that the grid scrolls
    // both ways.
    void open() {
        window_->runCommand(IsGrades(view()) ? QStringLiteral("mnuuspevaemost")
                                             : QStringLiteral("mnuposechaemost"));
        ProcessEvents();
        pos = IsGrades(view()) ? nullptr : ThePosJournal();
        usp = IsGrades(view()) ? FindUspJournal() : nullptr;
        ASSERT_TRUE(pos || usp);
        QWidget* journal = pos ? static_cast<QWidget*>(pos) : static_cast<QWidget*>(usp);
        grid = journal->findChild<QTableView*>(QStringLiteral("HF1"));
        ASSERT_NE(grid, nullptr);
        window_->mdiArea()->activeSubWindow()->resize(view() == View::GradesYear ? 560 : 720, 440);
        ProcessEvents();
        QListWidget* subjects = pos ? pos->List1 : usp->List1;
        ASSERT_NE(subjects->currentItem(), nullptr);
        ASSERT_EQ(subjects->currentItem()->text(), QStringLiteral("Алгебра"));
        ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0);
        ASSERT_GT(grid->verticalScrollBar()->maximum(), 0);
    }

    // The fixed rows and columns of the journal: the two header rows of the attendance
    // journal, the number and the name columns of both.
    int fixedRows() const { return pos ? 2 : 0; }
    int fixedColumns() const { return 2; }
    int fixedWidth() const { return grid->columnWidth(0) + grid->columnWidth(1); }
    int fixedHeight() const {
        int h = 0;
        for (int r = 0; r < fixedRows(); ++r) h += grid->rowHeight(r);
        return h;
    }

    // The view that draws the cell: the grid's own viewport, or the view over the fixed
    // columns or rows that lies on top there.
    QTableView* drawnBy(const QModelIndex& cell) const {
        if (cell.row() >= fixedRows() && cell.column() >= fixedColumns()) return grid;
        QTableView* top = nullptr;
        for (QObject* child : grid->children()) {
            auto* overlay = qobject_cast<QTableView*>(child);
            if (!overlay || !overlay->isVisible()) continue;
            if (overlay->isColumnHidden(cell.column()) || overlay->isRowHidden(cell.row()))
                continue;
            top = overlay;  // the later child lies above the earlier ones
        }
        return top;
    }

    // Why the current cell is not where the user sees it chosen; empty when it is.
    QString notInSight(const QModelIndex& cell) {
        QTableView* by = drawnBy(cell);
        if (!by) return QStringLiteral("no view shows the cell");
        const QRect rect = grid->visualRect(cell);
        const int width = grid->viewport()->width();
        const int height = grid->viewport()->height();
        if (cell.column() >= fixedColumns() &&
            (rect.left() < fixedWidth() ||
             (rect.right() >= width && rect.width() <= width - fixedWidth())))
            return QStringLiteral("the cell is not in sight sideways: %1..%2 of %3..%4")
                .arg(rect.left())
                .arg(rect.right())
                .arg(fixedWidth())
                .arg(width - 1);
        if (cell.row() >= fixedRows() && (rect.top() < fixedHeight() || rect.bottom() >= height))
            return QStringLiteral("the cell is not in sight up and down: %1..%2 of %3..%4")
                .arg(rect.top())
                .arg(rect.bottom())
                .arg(fixedHeight())
                .arg(height - 1);
        // Drawn chosen where it shows: the whole grid as the screen shows it.
        const QImage image = grid->grab().toImage();
        const QRect shown = by->visualRect(cell)
                                .intersected(by->viewport()->rect())
                                .translated(by->viewport()->mapTo(grid, QPoint(0, 0)));
        const QString fault =
            ChosenDrawingFault(image, shown, grid, !cell.data().toString().trimmed().isEmpty());
        return fault.isEmpty() ? QString() : QStringLiteral("not drawn chosen: ") + fault;
    }

    // Where the user starts: a day's cell of a student in the middle of what the scrolled
    // grid shows, chosen with a click.
    void startScrolled() {
        // Somewhere else first, so that the click only chooses.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        if (scrolledRight())
            grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        else
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        ProcessEvents();
        QPoint at((fixedWidth() + grid->viewport()->width()) / 2,
                  (fixedHeight() + grid->viewport()->height()) / 2);
        QModelIndex cell = grid->indexAt(at);
        // Beside the attendance journal's totals, on a day.
        while (pos && cell.isValid() && !pos->grid().inDataArea(cell.row(), cell.column()))
            cell = cell.sibling(cell.row(), cell.column() - 1);
        ASSERT_TRUE(cell.isValid());
        ASSERT_GE(cell.column(), fixedColumns());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        ProcessEvents();
        ASSERT_EQ(RowAndColumn(grid->currentIndex()), RowAndColumn(cell));
    }

    // What a key that writes on the cell should store: "student|day" of an absence or a
    // grade (the day of a month's grade its first, of the final grade the period's end);
    // empty where the cell stands for none.
    QString target(const QModelIndex& cell) const {
        if (pos) {
            const PosGrid& g = pos->grid();
            if (!g.inDataArea(cell.row(), cell.column())) return {};
            return QString::number(g.studIds.value(cell.row())) + QLatin1Char('|') +
                   g.colDates.value(cell.column()).toString(Qt::ISODate);
        }
        const UspGridData& g = usp->grid();
        const int c = cell.column() - 2;
        if (c < 0 || c >= g.columns.size() || cell.row() >= g.studentIds.size()) return {};
        const UspColumn& column = g.columns.at(c);
        const QDate day = column.final ? QDate(2025, 6, 30) : column.first;
        return QString::number(g.studentIds.at(cell.row())) + QLatin1Char('|') +
               day.toString(Qt::ISODate);
    }

    frmHPos* pos = nullptr;
    frmHUsp* usp = nullptr;
    QTableView* grid = nullptr;
};

TEST_P(CellInSight, EveryMoveLeavesTheCellInSightAndTheNextKeyWritesThere) {
    PromptScript& script = script_;
    open();
    for (const Keys& keys : kKeys) {
        SCOPED_TRACE(keys.name);
        script.clear();
        startScrolled();
        if (HasFatalFailure()) return;
        for (const QKeyCombination& k : keys.presses) {
            QTest::keyClick(QApplication::focusWidget(), k.key(), k.keyboardModifiers());
            ProcessEvents();
        }
        ASSERT_EQ(QApplication::focusWidget(), grid);
        const QModelIndex cell = grid->currentIndex();
        ASSERT_TRUE(cell.isValid());
        SCOPED_TRACE(
            QStringLiteral("the cell %1, %2").arg(cell.row()).arg(cell.column()).toStdString());
        EXPECT_EQ(notInSight(cell), QString());

        // The key that writes: a grade's digit, Space for an absence (by day it opens the
        // student's day card for the cell's student and day).
        const QString expected = target(cell);
        QString card;
        if (view() == View::AttendanceDays)
            script.drive([&card](QDialog* d) {
                auto* dayCard = qobject_cast<frmHPosStud*>(d);
                ASSERT_NE(dayCard, nullptr);
                card = QString::number(dayCard->StudId) + QLatin1Char('|') +
                       dayCard->PosDate.toString(Qt::ISODate);
            });
        const QStringList before = JournalRows();
        if (usp)
            PressKey(grid, DigitKey(cell.data().toString() == QLatin1String("5") ? u'4' : u'5'));
        else
            QTest::keyClick(grid, Qt::Key_Space);
        ProcessEvents();
        QApplication::setActiveWindow(window_.get());
        const QStringList changed = ChangedRows(before, JournalRows());
        if (view() == View::AttendanceDays) {
            EXPECT_EQ(card, expected);
            EXPECT_EQ(changed, QStringList());
        } else if (expected.isEmpty()) {
            EXPECT_EQ(changed, QStringList());
        } else {
            // A new row, or the row of the cell before and after the change.
            EXPECT_FALSE(changed.isEmpty());
            for (const QString& row : changed)
                EXPECT_EQ(row.section(QLatin1Char('|'), 2, 3), expected) << row.toStdString();
        }
        EXPECT_TRUE(script.records().isEmpty() || view() == View::AttendanceDays)
            << script.texts().join('|').toStdString();
    }
}

std::string CaseName(const testing::TestParamInfo<std::tuple<View, bool>>& info) {
    const char* views[] = {"AttendanceLessons", "AttendanceDays", "Grades", "GradesYear"};
    return std::string(views[int(std::get<0>(info.param))]) +
           (std::get<1>(info.param) ? "_ScrolledRight" : "_ScrolledDown");
}

INSTANTIATE_TEST_SUITE_P(Journals, CellInSight,
                         testing::Combine(testing::Values(View::AttendanceLessons,
                                                          View::AttendanceDays, View::Grades,
                                                          View::GradesYear),
                                          testing::Bool()),
                         CaseName);

}  // namespace
