// Both journals inside the main window, every view, the grid scrolled right or down,
// then each key that moves the current cell as a keyboard sends it: the cell the key
// leaves current is in sight, not under the fixed rows or columns, and drawn chosen;
// the key that writes (a grade's digit, Space) then writes on that cell and no other.
// And every way the view moves without the current cell (the wheel, the scroll bars,
// a smaller frame, maximizing, restoring), in both journals and the student's day card:
// a digit, Space or Delete finds the cell in sight as it acts, writes there, and leaves
// it in sight after the move that follows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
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
#include "support/UserMouse.h"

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

// The college above with a long day, 15 October 2024: algebra in lessons 1 to 8, the
// first student absent from each, 2 hours unexcused, so that the day card scrolls.
const QDate kLongDay(2024, 10, 15);

void FillCollegeWithLongDay() {
    FillCollege();
    for (int n = 2; n <= 8; ++n)
        FillStatement(
            QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, ?, 1, 0, 1)"),
            {kLongDay, n});
    for (int n = 1; n <= 8; ++n)
        FillStatement(QStringLiteral("INSERT INTO POS (ID, dat, UR, IDD, IDDG, uv, nuv) "
                                     "VALUES (1, ?, ?, 1, 0, 0, 2)"),
                      {kLongDay, n});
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

// A journal opened in its view inside the main window, and where its grid shows a cell.
class GridSight : public MainWindowFixture {
protected:
    virtual View view() const = 0;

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

    // Why the cell is not where the user sees it, whole where it fits, not under the
    // fixed rows or columns; empty when it is.
    QString outOfSight(const QModelIndex& cell) const {
        if (!drawnBy(cell)) return QStringLiteral("no view shows the cell");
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
        return {};
    }

    // Why the current cell is not where the user sees it chosen; empty when it is.
    QString notInSight(const QModelIndex& cell) {
        const QString away = outOfSight(cell);
        if (!away.isEmpty()) return away;
        QTableView* by = drawnBy(cell);
        // Drawn chosen where it shows: the whole grid as the screen shows it.
        const QImage image = grid->grab().toImage();
        const QRect shown = by->visualRect(cell)
                                .intersected(by->viewport()->rect())
                                .translated(by->viewport()->mapTo(grid, QPoint(0, 0)));
        const QString fault =
            ChosenDrawingFault(image, shown, grid, !cell.data().toString().trimmed().isEmpty());
        return fault.isEmpty() ? QString() : QStringLiteral("not drawn chosen: ") + fault;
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

class CellInSight : public GridSight, public testing::WithParamInterface<std::tuple<View, bool>> {
protected:
    View view() const override { return std::get<0>(GetParam()); }
    // The grid scrolled right to its end, or down to its end.
    bool scrolledRight() const { return std::get<1>(GetParam()); }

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

// ---- the view moves, the cell stays ----

// Every way the user moves the view and not the current cell.
enum class Move {
    Wheel,
    WheelSideways,
    Trough,
    TroughSideways,
    DragHandle,
    DragHandleSideways,
    SmallerFrame,
    Maximize,
    MaximizedNarrower,
    Restore,
};

struct MoveRow {
    Move move;
    const char* name;
    // The cell is chosen where the view's own move hides it: at the start of the rows and
    // columns for a scroll, at the far corner of what shows for a smaller view.
    bool farCorner;
    // The frame is maximized before the cell is chosen.
    bool maximizedFirst;
    // The move takes the cell out of sight (a larger view keeps it there).
    bool hidesCell;
};

const MoveRow kMoves[] = {
    {Move::Wheel, "Wheel", false, false, true},
    {Move::WheelSideways, "WheelSideways", false, false, true},
    {Move::Trough, "Trough", false, false, true},
    {Move::TroughSideways, "TroughSideways", false, false, true},
    {Move::DragHandle, "DragHandle", false, false, true},
    {Move::DragHandleSideways, "DragHandleSideways", false, false, true},
    {Move::SmallerFrame, "SmallerFrame", true, false, true},
    {Move::Maximize, "Maximize", true, false, false},
    {Move::MaximizedNarrower, "MaximizedNarrower", true, true, true},
    {Move::Restore, "Restore", true, true, true},
};

const MoveRow& RowOf(Move move) {
    for (const MoveRow& row : kMoves)
        if (row.move == move) return row;
    return kMoves[0];
}

// The keys that act on the current cell, as a keyboard sends them.
enum class Acting { Digit, Space, Delete };
const std::pair<Acting, const char*> kActing[] = {
    {Acting::Digit, "digit"}, {Acting::Space, "Space"}, {Acting::Delete, "Delete"}};

void PressActing(QWidget* grid, Acting key, const QModelIndex& cell) {
    switch (key) {
        case Acting::Digit:
            PressKey(grid, DigitKey(cell.data().toString() == QLatin1String("5") ? u'4' : u'5'));
            break;
        case Acting::Space:
            QTest::keyClick(grid, Qt::Key_Space);
            break;
        case Acting::Delete:
            QTest::keyClick(grid, Qt::Key_Delete);
            break;
    }
}

// What the window's own handlers of a key find: the view's watcher installed last sees
// the key before every other watcher of the view.
class KeyWatch : public QObject {
public:
    KeyWatch(QWidget* view, std::function<QString()> look) : view_(view), look_(std::move(look)) {
        view_->installEventFilter(this);
    }
    ~KeyWatch() override { view_->removeEventFilter(this); }
    // Why the cell was out of sight when a key reached the view; empty when it was not.
    QStringList seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) seen << look_();
        return false;
    }

private:
    QWidget* view_;
    std::function<QString()> look_;
};

// The moves the view itself makes, on a scroll bar, the wheel, the frame, the main window.
void MoveTheView(Move move, QAbstractScrollArea* area, QMdiSubWindow* sub, QWidget* main) {
    QScrollBar* down = area->verticalScrollBar();
    QScrollBar* across = area->horizontalScrollBar();
    const QPoint middle = area->viewport()->rect().center();
    switch (move) {
        case Move::Wheel:
            TurnWheel(area->viewport(), middle, 5);
            break;
        case Move::WheelSideways:
            TurnWheel(area->viewport(), middle, 5, Qt::Horizontal);
            break;
        case Move::Trough:
        case Move::TroughSideways: {
            // Two clicks, the second where the first left trough to click.
            QScrollBar* bar = move == Move::Trough ? down : across;
            for (int i = 0; i < 2 && bar->value() < bar->maximum(); ++i) ClickTrough(bar);
            break;
        }
        case Move::DragHandle:
            DragHandle(down, down->height() / 2);
            break;
        case Move::DragHandleSideways:
            DragHandle(across, across->width() / 2);
            break;
        case Move::SmallerFrame:
            // The frame was just sized back to the journal's own size: it takes a while to
            // find its border again, however busy the desktop.
            QTest::qWait(300);
            DragFrameCorner(sub, -sub->width() / 3, -sub->height() / 3);
            break;
        case Move::Maximize:
            QTest::qWait(300);
            ClickTitleButton(sub, QStyle::SC_TitleBarMaxButton);
            break;
        case Move::MaximizedNarrower:
            main->resize(main->width() * 2 / 3, main->height() * 3 / 4);
            break;
        case Move::Restore:
            QTest::qWait(300);
            ClickRestoreButton(sub);
            break;
    }
    ProcessEvents();
}

class KeysAfterViewMoves : public GridSight,
                           public testing::WithParamInterface<std::tuple<View, Move>> {
protected:
    View view() const override { return std::get<0>(GetParam()); }
    const MoveRow& move() const { return RowOf(std::get<1>(GetParam())); }

    QMdiSubWindow* frame() const { return window_->mdiArea()->activeSubWindow(); }

    // A cell of a student's day, or lesson, or month that a key writes on, and not the last
    // row (a grade written there moves to the first).
    bool writable(const QModelIndex& cell) const {
        if (!cell.isValid() || cell.row() + 1 >= grid->model()->rowCount()) return false;
        if (pos) return pos->grid().inDataArea(cell.row(), cell.column());
        return !target(cell).isEmpty();
    }

    // The frame as the journal opened, the grid at its start; then the cell the user
    // chooses with a click.
    QModelIndex choose() {
        QMdiSubWindow* sub = frame();
        if (sub->isMaximized()) sub->showNormal();
        window_->resize(1366, 768);
        sub->resize(view() == View::GradesYear ? 560 : 720, 440);
        ProcessEvents();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        ProcessEvents();
        if (move().maximizedFirst) {
            // The frame just sized finds its buttons again a while later.
            QTest::qWait(300);
            ClickTitleButton(sub, QStyle::SC_TitleBarMaxButton);
            if (!sub->isMaximized()) return {};
        }
        const QSize room = grid->viewport()->size();
        const QPoint at = move().farCorner ? QPoint(room.width() - 3, room.height() - 3)
                                           : QPoint(fixedWidth() + 3, fixedHeight() + 3);
        // Beyond the last row or column where the grid ends short of the view's edge.
        int row = grid->rowAt(at.y());
        int column = grid->columnAt(at.x());
        if (row < 0) row = move().farCorner ? grid->model()->rowCount() - 1 : 0;
        if (column < 0) column = move().farCorner ? grid->model()->columnCount() - 1 : 0;
        const QModelIndex cell = grid->model()->index(row, column);
        // Towards the grid's inside until the cell is one a key writes on, whole in sight.
        const int by = move().farCorner ? -1 : 1;
        for (int r = cell.row(); r >= 0 && r < grid->model()->rowCount(); r += by) {
            for (int c = cell.column(); c >= 0 && c < grid->model()->columnCount(); c += by) {
                const QModelIndex i = grid->model()->index(r, c);
                if (writable(i) && outOfSight(i).isEmpty()) {
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                      grid->visualRect(i).center());
                    ProcessEvents();
                    return i;
                }
            }
        }
        return {};
    }
};

TEST_P(KeysAfterViewMoves, AKeyActsOnTheCellInSightAndLeavesItThere) {
    PromptScript& script = script_;
    open();
    for (const auto& [key, keyName] : kActing) {
        SCOPED_TRACE(keyName);
        script.clear();
        const QModelIndex start = choose();
        ASSERT_TRUE(start.isValid());
        ASSERT_EQ(RowAndColumn(grid->currentIndex()), RowAndColumn(start));
        ASSERT_EQ(outOfSight(start), QString());
        const int row = start.row();
        const int column = start.column();
        SCOPED_TRACE(QStringLiteral("the cell %1, %2").arg(row).arg(column).toStdString());
        MoveTheView(move().move, grid, frame(), window_.get());
        if (move().hidesCell) {
            ASSERT_NE(outOfSight(start), QString()) << "the move left the cell in sight";
        }

        const QString expected = target(start);
        QString card;
        QString cardFound;
        if (view() == View::AttendanceDays && key == Acting::Space)
            script.drive([&](QDialog* d) {
                auto* dayCard = qobject_cast<frmHPosStud*>(d);
                ASSERT_NE(dayCard, nullptr);
                card = QString::number(dayCard->StudId) + QLatin1Char('|') +
                       dayCard->PosDate.toString(Qt::ISODate);
                cardFound = outOfSight(grid->model()->index(row, column));
            });
        const QStringList before = JournalRows();
        {
            KeyWatch watch(grid, [this] { return outOfSight(grid->currentIndex()); });
            PressActing(grid, key, start);
            ProcessEvents();
            EXPECT_EQ(watch.seen, QStringList{QString()}) << "as the key reached the journal";
        }
        QApplication::setActiveWindow(window_.get());
        EXPECT_EQ(cardFound, QString()) << "as the day card opened";
        // The cell written, after the write and the move that follows.
        EXPECT_EQ(outOfSight(grid->model()->index(row, column)), QString()) << "after the key";
        EXPECT_EQ(notInSight(grid->currentIndex()), QString()) << "the cell the key left current";

        const QStringList changed = ChangedRows(before, JournalRows());
        for (const QString& r : changed)
            EXPECT_EQ(r.section(QLatin1Char('|'), 2, 3), expected) << r.toStdString();
        // A digit writes a grade; Space marks a lesson, or opens the card of the day.
        if (usp && key == Acting::Digit) {
            EXPECT_FALSE(changed.isEmpty());
        }
        if (pos && !pos->LessonView) {
            EXPECT_EQ(card, key == Acting::Space ? expected : QString());
        }
        if (pos && pos->LessonView && key == Acting::Space) {
            EXPECT_FALSE(changed.isEmpty());
        }
    }
}

std::string MoveCaseName(const testing::TestParamInfo<std::tuple<View, Move>>& info) {
    const char* views[] = {"AttendanceLessons", "AttendanceDays", "Grades", "GradesYear"};
    return std::string(views[int(std::get<0>(info.param))]) + "_" +
           RowOf(std::get<1>(info.param)).name;
}

std::vector<Move> AllMoves() {
    std::vector<Move> moves;
    for (const MoveRow& row : kMoves) moves.push_back(row.move);
    return moves;
}

INSTANTIATE_TEST_SUITE_P(Journals, KeysAfterViewMoves,
                         testing::Combine(testing::Values(View::AttendanceLessons,
                                                          View::AttendanceDays, View::Grades,
                                                          View::GradesYear),
                                          testing::ValuesIn(AllMoves())),
                         MoveCaseName);

// The student's day card, opened as the journal by day opens it, on a day of eight lessons:
// its grid scrolls up and down (it is as wide as its columns), and the card is a dialog the
// user sizes but never maximizes.
class DayCardKeysAfterViewMoves : public MainWindowFixture,
                                  public testing::WithParamInterface<Move> {
protected:
    void prepare() override {
        OpenFilledDatabase(QStringLiteral("card-in-sight"), FillCollegeWithLongDay);
        ASSERT_TRUE(gDatabase);
    }
    void showWindow() override { showAtLaptopSize(); }
};

// Why the card's cell is not whole in sight; empty when it is.
QString CardOutOfSight(QTableWidget* table, const QModelIndex& cell) {
    const QRect rect = table->visualRect(cell);
    const QRect room = table->viewport()->rect();
    if (rect.top() < 0 || rect.bottom() > room.bottom())
        return QStringLiteral("the cell is not in sight: %1..%2 of 0..%3")
            .arg(rect.top())
            .arg(rect.bottom())
            .arg(room.bottom());
    return {};
}

QStringList CardTexts(QTableWidget* table) {
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            texts << (table->item(r, c) ? table->item(r, c)->text() : QString());
    return texts;
}

TEST_P(DayCardKeysAfterViewMoves, AKeyActsOnTheCellInSightAndLeavesItThere) {
    const MoveRow& row = RowOf(GetParam());
    for (const auto& [key, keyName] : kActing) {
        SCOPED_TRACE(keyName);
        frmHPosStud card(window_.get());
        card.StudId = 1;
        card.PosDate = kLongDay;
        card.show();
        ProcessEvents();
        QTableWidget* table = card.HF1;
        ASSERT_EQ(table->rowCount(), 10);  // the header, eight lessons, the totals
        // The card as small as the user may make it: its grid scrolls.
        const QSize opened = card.minimumSizeHint();
        card.resize(opened);
        ProcessEvents();
        ASSERT_GT(table->verticalScrollBar()->maximum(), 0);
        // The card opens on the first lesson's unexcused hours; for a smaller card the
        // user goes to the last lesson's of a taller one first.
        if (row.farCorner) {
            card.resize(opened.width(), opened.height() + 300);
            ProcessEvents();
            for (int i = 0; i < 7; ++i) QTest::keyClick(table, Qt::Key_Down);
            ProcessEvents();
        }
        const QModelIndex start = table->currentIndex();
        ASSERT_EQ(RowAndColumn(start), (std::pair<int, int>(row.farCorner ? 8 : 1, 3)));
        ASSERT_EQ(CardOutOfSight(table, start), QString());
        if (row.farCorner) {
            card.resize(opened);
            ProcessEvents();
        } else {
            MoveTheView(row.move, table, nullptr, &card);
        }
        ASSERT_NE(CardOutOfSight(table, start), QString()) << "the move left the cell in sight";

        const QStringList before = CardTexts(table);
        {
            KeyWatch watch(table, [table] { return CardOutOfSight(table, table->currentIndex()); });
            PressActing(table, key, start);
            ProcessEvents();
            EXPECT_EQ(watch.seen, QStringList{QString()}) << "as the key reached the card";
        }
        EXPECT_EQ(CardOutOfSight(table, start), QString()) << "after the key";
        EXPECT_EQ(ChosenCellFault(table, table->currentIndex()), QString());
        // Space steps the lesson's hours, Delete clears them; the totals follow.
        const QStringList after = CardTexts(table);
        QStringList changed;
        for (int i = 0; i < after.size(); ++i)
            if (after.at(i) != before.value(i))
                changed << QStringLiteral("%1,%2")
                               .arg(i / table->columnCount())
                               .arg(i % table->columnCount());
        for (const QString& cell : changed) {
            const int r = cell.section(QLatin1Char(','), 0, 0).toInt();
            EXPECT_TRUE(r == start.row() || r == table->rowCount() - 1) << cell.toStdString();
        }
        EXPECT_EQ(changed.isEmpty(), key == Acting::Digit) << changed.join(' ').toStdString();
        card.reject();
    }
}

INSTANTIATE_TEST_SUITE_P(Card, DayCardKeysAfterViewMoves,
                         testing::Values(Move::Wheel, Move::Trough, Move::DragHandle,
                                         Move::SmallerFrame),
                         [](const testing::TestParamInfo<Move>& info) {
                             return std::string(RowOf(info.param).name);
                         });

}  // namespace
