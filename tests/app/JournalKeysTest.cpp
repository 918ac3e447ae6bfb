// Both journals inside the main window, built again for each reason a grid is rebuilt
// while the user has a student's day chosen, then a key or a click as a keyboard and a
// mouse send them: a write lands on the student and the day the user chose, or nothing
// is written.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <optional>

#include "JournalSupport.h"
#include "MainWindowFixture.h"
#include "app/frmMain.h"
#include "attendance/frmHPos.h"
#include "attendance/frmHPosStud.h"
#include "db/SharedState.h"
#include "grades/UspGridView.h"
#include "grades/frmHUsp.h"
#include "platform/Database.h"
#include "platform/FrozenGrid.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"
#include "support/TypedKeys.h"
#include "support/WindowKeys.h"

namespace {

// The attendance journal by lesson ("Журнал занятий") and by day ("Календарь"), and the
// grades journal: the lesson grades of a month ("Текущие"), and in the study year's view
// ("Итоговые") September's monthly grade and the final one.
enum class Journal { AttendanceLessons, AttendanceDays, Grades, GradesMonth, GradesFinal };

bool IsGrades(Journal j) { return j != Journal::AttendanceLessons && j != Journal::AttendanceDays; }

// Group "П-11" (1): five students, Борисова (2) the one chosen; group "Т-21" (2) has no
// one. Algebra lessons of group 1 in September 2024: the 3rd, the 5th, the 10th (numbers
// 1 and 3) and the 12th. Every student misses every lesson (2 unexcused hours), has
// a 5 on every day of a lesson, for September and October and for the year.
constexpr qint64 kChosen = 2;
const QDate kDay(2024, 9, 10);
constexpr int kLessonOfDay = 3;  // the column by lesson: lesson 3 of the 10th

void Baseline(const std::function<void(const QString&, const QVariantList&)>& run) {
    const char* names[] = {"Антонов", "Борисова", "Волков", "Григорьев", "Дмитриева"};
    for (int i = 0; i < 5; ++i)
        run(QStringLiteral("INSERT INTO SPSTUD (ID, IDG, IDGG, FAM, IM, OTCH) VALUES (?, 1, 0, ?, "
                           "'Анна', 'Ивановна')"),
            {i + 1, QString::fromUtf8(names[i])});
    const std::pair<int, int> lessons[] = {{3, 1}, {5, 1}, {10, 1}, {10, 3}, {12, 2}};
    for (const auto& [day, number] : lessons) {
        const QDate d(2024, 9, day);
        run(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, ?, 1, 0, 1)"),
            {d, number});
        for (int s = 1; s <= 5; ++s)
            run(QStringLiteral(
                    "INSERT INTO POS (ID, dat, UR, IDD, uv, nuv) VALUES (?, ?, ?, 1, 0, 2)"),
                {s, d, number});
    }
    for (int day : {3, 5, 10, 12})
        for (int s = 1; s <= 5; ++s)
            run(QStringLiteral(
                    "INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES (?, 1, 5, ?, 0, -1)"),
                {s, QDate(2024, 9, day)});
    for (int s = 1; s <= 5; ++s)
        run(QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES (?, 1, 5, "
                           "'2024-09-01', 0, 0), (?, 1, 5, '2024-10-01', 0, 0), "
                           "(?, 1, 5, '2025-06-30', 1, 0)"),
            {s, s, s});
}

void FillCollege() {
    FillStatement(QStringLiteral("INSERT INTO SPGRUP (IDG, NAIM) VALUES (1, 'П-11'), (2, 'Т-21')"));
    FillAlgebraStudyYear();
    Baseline(FillStatement);
}

// Why the grid is built again after the user chose Борисова's day.
struct Reason {
    const char* name;
    bool shown;               // Борисова and the day are still in the grid
    const char* sql;          // the change
    bool counted;             // made by a window that tells the journals (the change counter)
    bool f5;                  // the journal stays active and F5 builds it again; else it comes
                              // back from another window
    bool lessonGone = false;  // the chosen lesson is deleted: gone from the view by lesson
                              // only (the day keeps another lesson)
};

const Reason kReasons[] = {
    {"Renamed", true, "UPDATE SPSTUD SET FAM = 'Яковлева' WHERE ID = 2", true, false},
    {"AddedAbove", true,
     "INSERT INTO SPSTUD (ID, IDG, IDGG, FAM, IM, OTCH) VALUES (6, 1, 0, 'Абрамов', 'Олег', '')",
     true, false},
    {"Expelled", false, "UPDATE SPSTUD SET prikazOtch = '15-к' WHERE ID = 2", true, false},
    {"MovedToAnotherGroup", false, "UPDATE SPSTUD SET IDG = 2 WHERE ID = 2", true, false},
    {"LessonAddedBeforeTheDay", true,
     "INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES ('2024-09-04', 1, 1, 0, 1)", true, false},
    {"LessonDeletedBeforeTheDay", true, "DELETE FROM UROKI WHERE substr(DAT, 1, 10) = '2024-09-05'",
     true, false},
    {"TheLessonDeleted", true,
     "DELETE FROM UROKI WHERE substr(DAT, 1, 10) = '2024-09-10' AND UR = 3", true, false, true},
    {"WrittenInAnotherWindow", true,
     "UPDATE POS SET uv = 2, nuv = 0 WHERE ID = 1; UPDATE USP SET OC = 3 WHERE ID = 1", true,
     false},
    {"F5", true, "UPDATE SPSTUD SET FAM = 'Яковлева' WHERE ID = 2", false, true},
    {"BackAfterAChangeAnywhere", true, "UPDATE SPSTUD SET FAM = 'Яковлева' WHERE ID = 2", false,
     false},
};

// A key or a click of the user.
struct Input {
    const char* name;
    // Writes for the chosen student's day in this journal when it is still shown (in the
    // attendance journal by day, Space and Enter open the day card, where Space and "OK"
    // mark the day's first lesson).
    bool writesInAttendance, writesInGrades;
    // Marks the cell in the attendance journal: one lesson by lesson, the day card by day
    // (Insert and Delete act on the whole day).
    bool marks;
};

const Input kInputs[] = {
    {"Space", true, true, true},    {"Enter", true, false, true},
    {"Insert", true, false, false}, {"Delete", true, true, false},
    {"4", false, true, false},      {"Shift+4", false, true, false},
    {"a click", false, true, true}, {"a click where the day now stands", true, false, true},
};

// The day card a key opened: Space on its first lesson, and "OK".
void MarkTheFirstLesson(QDialog* d) {
    auto* card = qobject_cast<frmHPosStud*>(d);
    ASSERT_NE(card, nullptr);
    QTest::keyClick(card->HF1, Qt::Key_Space);
    QTest::mouseClick(card->Command1, Qt::LeftButton);
}

// A journal opened from its menu inside the main window, on the college above.
class JournalKeys : public MainWindowFixture {
protected:
    virtual Journal journal() const = 0;

    void prepare() override {
        OpenFilledDatabase(QStringLiteral("journal-keys"), FillCollege);
        ASSERT_TRUE(gDatabase);
        // The lessons of algebra in September 2024, and the lesson grades of that month.
        OpenJournalsOnSeptember2024(
            journal() != Journal::AttendanceDays,
            journal() == Journal::GradesMonth || journal() == Journal::GradesFinal);
    }
    void showWindow() override { showAtLaptopSize(); }

    // The journal opened from its menu item, and the students' window beside it.
    void open() {
        window_->runCommand(QStringLiteral("mnustud"));
        ProcessEvents();
        other = window_->mdiArea()->activeSubWindow();
        ASSERT_NE(other, nullptr);
        window_->runCommand(IsGrades(journal()) ? QStringLiteral("mnuuspevaemost")
                                                : QStringLiteral("mnuposechaemost"));
        ProcessEvents();
        pos = ThePosJournal();
        usp = FindUspJournal();
        ASSERT_TRUE(IsGrades(journal()) ? usp != nullptr : pos != nullptr);
        if (pos) {
            ASSERT_EQ(pos->LessonView, journal() == Journal::AttendanceLessons);
        }
        sub = window_->mdiArea()->activeSubWindow();
        ASSERT_NE(sub, other);
        QListWidget* subjects = pos ? pos->List1 : usp->List1;
        ASSERT_NE(subjects->currentItem(), nullptr);
        ASSERT_EQ(subjects->currentItem()->text(), QStringLiteral("Алгебра"));
    }
    QTableView* grid() const {
        return pos ? static_cast<QTableView*>(pos->HF1) : static_cast<QTableView*>(usp->HF1);
    }
    // Where Борисова's day stands now: her row and the column of the 10th (of its third
    // lesson in the attendance journal).
    QModelIndex chosenCell() const {
        int row = -1, col = -1;
        if (pos) {
            const PosGrid& g = pos->grid();
            for (int r = 0; r < g.rows; ++r)
                if (g.studIds.value(r) == kChosen) row = r;
            for (int c = 3; c < g.cols - 3; ++c)
                if (g.colDates.value(c) == day &&
                    (!pos->LessonView || g.colLessons.value(c) == kLessonOfDay))
                    col = c;
        } else {
            const UspGridData& g = usp->grid();
            row = int(g.studentIds.indexOf(kChosen));
            for (int c = 0; c < g.columns.size(); ++c) {
                const UspColumn& column = g.columns.at(c);
                const bool chosen = journal() == Journal::GradesFinal ? column.final
                                    : journal() == Journal::GradesMonth
                                        ? !column.final && column.month == 9
                                        : column.first == day;
                if (chosen) col = c + 2;
            }
        }
        return grid()->model()->index(row, col);
    }
    // Everything back as it was, and the grid built from it.
    void resetData() {
        {
            Transaction tx(gDatabase.get());
            ASSERT_TRUE(tx.active());
            for (const char* table : {"SPSTUD", "UROKI", "POS", "USP"})
                Exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
            Baseline(Exec);
            ASSERT_TRUE(tx.commit());
        }
        BumpChangeCounter();
        // The offscreen platform gives the activation back to no window after a modal
        // card; a desktop gives it back to the main window.
        QApplication::setActiveWindow(window_.get());
        grid()->setFocus();
        // A view chosen again (attendance), F5 (grades): the keys start from the build's
        // own cell, as after the window opens.
        if (journal() == Journal::AttendanceLessons)
            QTest::keyClick(grid(), Qt::Key_2, Qt::ControlModifier);
        else if (journal() == Journal::AttendanceDays)
            QTest::keyClick(grid(), Qt::Key_1, Qt::ControlModifier);
        else
            QTest::keyClick(grid(), Qt::Key_F5);
        ProcessEvents();
    }
    // Why a changed absence or grade is not the chosen student's day (in the view by
    // lesson, when `lesson` is set, its lesson), the month's grade or the final one in the
    // study year's view; empty when it is.
    QString misplaced(const QString& row, bool lesson) const {
        const QString student = row.section(QLatin1Char('|'), 2, 2);
        const QStringList rest = row.section(QLatin1Char('|'), 4).split(QLatin1Char('/'));
        const bool grade = row.startsWith(QLatin1String("USP|")) && rest.size() == 4;
        const bool chosenStudent = student == QString::number(kChosen);
        if (journal() == Journal::GradesMonth) {
            // September's monthly grade (it and TEK both 0) of Борисова.
            return grade && chosenStudent &&
                           row.section(QLatin1Char('|'), 3, 3).startsWith(u"2024-09") &&
                           rest[2] == u"0" && rest[3] == u"0"
                       ? QString()
                       : QStringLiteral("written for another student or month");
        }
        if (journal() == Journal::GradesFinal) {
            // Борисова's final grade, whatever date the entry gives it.
            return grade && chosenStudent && rest[2] != u"0"
                       ? QString()
                       : QStringLiteral("written for another student or grade");
        }
        const QString chosenDay = QString::number(kChosen) + QLatin1Char('|') +
                                  day.toString(Qt::ISODate) + QLatin1Char('|');
        if (row.section(QLatin1Char('|'), 2, 3) + QLatin1Char('|') != chosenDay)
            return QStringLiteral("written for another student or day");
        const QString chosenLesson = QString::number(kLessonOfDay) + QLatin1Char('/');
        if (lesson && journal() == Journal::AttendanceLessons &&
            row.startsWith(QLatin1String("POS|")) &&
            !row.section(QLatin1Char('|'), 4).startsWith(chosenLesson))
            return QStringLiteral("written for another lesson");
        return QString();
    }

    QDate day = kDay;  // the chosen day
    QMdiSubWindow* other = nullptr;
    QMdiSubWindow* sub = nullptr;
    frmHPos* pos = nullptr;
    frmHUsp* usp = nullptr;
};

class KeysAfterRebuild : public JournalKeys,
                         public testing::WithParamInterface<std::tuple<Journal, int>> {
protected:
    Journal journal() const override { return std::get<0>(GetParam()); }
    const Reason& reason() const { return kReasons[std::get<1>(GetParam())]; }

    void applyReason() {
        const Reason& r = reason();
        if (!r.f5) {
            QApplication::setActiveWindow(window_.get());
            PressCtrlTab();
            ASSERT_EQ(window_->mdiArea()->activeSubWindow(), other);
        }
        for (const QString& sql : QString::fromUtf8(r.sql).split(QStringLiteral("; "))) Exec(sql);
        if (r.counted) BumpChangeCounter();
        if (r.f5) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        } else {
            PressCtrlTab();
            ASSERT_EQ(window_->mdiArea()->activeSubWindow(), sub);
        }
        ProcessEvents();
    }
    // The user's key, or his click: "a click" on the place he pressed before (attendance),
    // on the toolbar's "Оценка 3" (grades); or on the chosen day where it now stands.
    void press(const Input& in, const QPoint& pressedBefore) {
        const QString name = QString::fromLatin1(in.name);
        QWidget* focused = QApplication::focusWidget();
        if (name == QLatin1String("a click where the day now stands")) {
            // A second press on the cell the user chose acts in the attendance journal; in
            // the grades journal a click only chooses.
            const QModelIndex now = chosenCell();
            const QPoint at = now.isValid() ? grid()->visualRect(now).center() : pressedBefore;
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
        } else if (name == QLatin1String("a click")) {
            if (pos) {
                QTest::mouseClick(pos->HF1->viewport(), Qt::LeftButton, {}, pressedBefore);
            } else {
                QAction* three = usp->ToolbarButton(QStringLiteral("k3"));
                QTest::mouseClick(usp->Toolbar1->widgetForAction(three), Qt::LeftButton);
            }
        } else if (name == QLatin1String("Shift+4")) {
            // As a keyboard sends it: the layout's symbol, the digit key's native code.
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Dollar, Qt::ShiftModifier, 13, 0x24, 0x1,
                           QStringLiteral("$"));
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Dollar, Qt::ShiftModifier, 13, 0x24, 0x1,
                         QStringLiteral("$"));
            QApplication::sendEvent(focused, &down);
            QApplication::sendEvent(focused, &up);
        } else {
            const Qt::Key key = name == QLatin1String("Space")    ? Qt::Key_Space
                                : name == QLatin1String("Enter")  ? Qt::Key_Return
                                : name == QLatin1String("Insert") ? Qt::Key_Insert
                                : name == QLatin1String("Delete") ? Qt::Key_Delete
                                                                  : Qt::Key_4;
            QTest::keyClick(focused, key);
        }
        ProcessEvents();
    }
};

TEST_P(KeysAfterRebuild, AWriteLandsOnTheChosenStudentAndDayOrNowhere) {
    PromptScript& script = script_;
    open();
    const Reason& r = reason();
    for (const Input& in : kInputs) {
        SCOPED_TRACE(in.name);
        script.clear();
        resetData();
        // Борисова's day chosen with one click: a choice, nothing written.
        const QModelIndex chosen = chosenCell();
        ASSERT_TRUE(chosen.isValid());
        const QRect rect = grid()->visualRect(chosen);
        ASSERT_TRUE(grid()->viewport()->rect().contains(rect.center()));
        const QStringList untouched = JournalRows();
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, rect.center());
        ProcessEvents();
        ASSERT_EQ(grid()->currentIndex(), chosen);
        ASSERT_EQ(JournalRows(), untouched);

        applyReason();
        if (HasFatalFailure()) return;
        ASSERT_EQ(QApplication::focusWidget(), grid());
        const QStringList before = JournalRows();
        // The day card, when a key opens it: Space on its first lesson, and "OK".
        int cards = 0;
        script.drive([&](QDialog* d) {
            auto* card = qobject_cast<frmHPosStud*>(d);
            ASSERT_NE(card, nullptr);
            ++cards;
            QTest::keyClick(card->HF1, Qt::Key_Space);
            QTest::mouseClick(card->Command1, Qt::LeftButton);
        });
        press(in, rect.center());
        const QStringList after = JournalRows();

        const QStringList changed = ChangedRows(before, after);
        for (const QString& row : changed)
            EXPECT_EQ(misplaced(row, in.marks), QString()) << row.toStdString();
        const bool writes = IsGrades(journal()) ? in.writesInGrades : in.writesInAttendance;
        const bool shown = r.shown && !(r.lessonGone && journal() == Journal::AttendanceLessons);
        if (shown && writes) {
            EXPECT_FALSE(changed.isEmpty()) << "the chosen student's day was not written";
        }
        if (!shown) {
            EXPECT_TRUE(changed.isEmpty());
        }
        // Nothing asked; the day card only where a key opens it.
        EXPECT_EQ(script.records().size(), cards) << script.texts().join('|').toStdString();
        if (journal() != Journal::AttendanceDays || !in.marks) {
            EXPECT_EQ(cards, 0);
        }
    }
}

std::string CaseName(const testing::TestParamInfo<std::tuple<Journal, int>>& info) {
    const char* journals[] = {"AttendanceLessons_", "AttendanceDays_", "Grades_", "GradesMonth_",
                              "GradesFinal_"};
    return std::string(journals[int(std::get<0>(info.param))]) +
           kReasons[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(
    Journals, KeysAfterRebuild,
    testing::Combine(testing::Values(Journal::AttendanceLessons, Journal::AttendanceDays,
                                     Journal::Grades, Journal::GradesMonth, Journal::GradesFinal),
                     testing::Range(0, int(std::size(kReasons)))),
    CaseName);

// ---- typed characters ----

// The grade the grades journal enters for a key, by the physical key whatever the layout
// and Shift: the main row's and the keypad's 0 (a clear, -1) and 2 to 5, and the key of
// the Latin P, which carries З, without Ctrl ("Зачет", 1). None for every other key.
std::optional<int> GradeOfKey(const TypedKey& k) {
    if (k.modifiers & Qt::ControlModifier) return std::nullopt;
    int digit = -1;
    if (k.scanCode >= 10 && k.scanCode <= 19)
        digit = int(k.scanCode - 9) % 10;
    else if ((k.modifiers & Qt::KeypadModifier) && k.key >= Qt::Key_0 && k.key <= Qt::Key_9)
        digit = k.key - Qt::Key_0;
    if (digit == 0) return -1;
    if (digit >= 2 && digit <= 5) return digit;
    if (k.scanCode == 33) return 1;
    return std::nullopt;
}

class TypedKeys : public JournalKeys, public testing::WithParamInterface<Journal> {
protected:
    Journal journal() const override { return GetParam(); }

    SpacedTyping spaced_;

    // Ctrl with a letter that a menu item or a window takes as its shortcut; a desktop
    // also matches a Russian letter by the Latin one of its key.
    bool isShortcut(const TypedKey& k) const {
        QList<QKeySequence> bound;
        for (const QAction* a : window_->findChildren<QAction*>()) bound << a->shortcuts();
        for (const QShortcut* s : window_->findChildren<QShortcut*>()) bound << s->keys();
        return bound.contains(QKeySequence(QKeyCombination(k.modifiers, Qt::Key(k.key)))) ||
               bound.contains(QKeySequence(QKeyCombination(k.modifiers, Qt::Key(k.latinKey))));
    }
    // Борисова's cell chosen again with a click: in the grades journal a click only
    // chooses (in the attendance journal a second one would act).
    void chooseAgain(const QModelIndex& chosen) {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          grid()->visualRect(chosen).center());
        ProcessEvents();
    }
};

// Every character typed on the journal's grid (both layouts, with and without Shift,
// the keypad, Ctrl with a letter that is no shortcut), each followed by a key that acts.
// A key the journal gives no role leaves the cell where the user put it and writes
// nothing; the key after it acts on the chosen student's day. In the grades journal the
// keys of its table enter their grade there and move the cursor one row down.
TEST_P(TypedKeys, AKeyWithoutARoleMovesNothingAndTheNextKeyActsOnTheChosenDay) {
    PromptScript& script = script_;
    open();
    resetData();
    if (journal() == Journal::Grades) {
        // The lesson grades: a day without a lesson, where only Борисова has a grade (an
        // older lesson's), the others "X".
        day = QDate(2024, 9, 11);
        Exec(QStringLiteral(
                 "INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES (?, 1, 4, ?, 0, -1)"),
             {kChosen, day});
        QTest::keyClick(grid(), Qt::Key_F5);
        ASSERT_EQ(grid()->model()->index(chosenCell().row() + 1, chosenCell().column()).data(),
                  QStringLiteral("X"));
    }
    const QModelIndex chosen = chosenCell();
    ASSERT_TRUE(chosen.isValid());
    ASSERT_TRUE(grid()->viewport()->rect().contains(grid()->visualRect(chosen).center()));
    chooseAgain(chosen);
    ASSERT_EQ(RowAndColumn(grid()->currentIndex()), RowAndColumn(chosen));
    const QModelIndex below = chosen.sibling(chosen.row() + 1, chosen.column());

    QList<TypedKey> keys = PrintableKeys();
    for (const TypedKey& k : CtrlLetterKeys())
        if (!isShortcut(k)) keys << k;
    const std::pair<const char*, Qt::Key> actions[] = {{"Space", Qt::Key_Space},
                                                       {"Enter", Qt::Key_Return},
                                                       {"Insert", Qt::Key_Insert},
                                                       {"Delete", Qt::Key_Delete}};
    // Each key is followed by one of the keys that act, in turn, so that each of them
    // comes after keys of every kind.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const TypedKey& k = keys.at(i);
        const auto& [actionName, action] = actions[i % std::size(actions)];
        SCOPED_TRACE(
            (k.name + QStringLiteral(", then ") + QLatin1String(actionName)).toStdString());
        script.clear();
        QStringList before = JournalRows();
        PressKey(QApplication::focusWidget(), k);
        ProcessEvents();
        QStringList changed = ChangedRows(before, JournalRows());
        const std::optional<int> grade = IsGrades(journal()) ? GradeOfKey(k) : std::optional<int>();
        if (grade) {
            for (const QString& row : changed)
                EXPECT_EQ(misplaced(row, false), QString()) << row.toStdString();
            const QString shown = *grade == 1    ? QStringLiteral("Зачет")
                                  : *grade == -1 ? QString()
                                                 : QString::number(*grade);
            EXPECT_EQ(chosen.data().toString(), shown);
            ASSERT_EQ(RowAndColumn(grid()->currentIndex()), RowAndColumn(below));
            chooseAgain(chosen);
        } else {
            EXPECT_EQ(changed, QStringList());
            ASSERT_EQ(RowAndColumn(grid()->currentIndex()), RowAndColumn(chosen));
        }

        // The key that acts: in the attendance journal by day Space and Enter open the
        // day card, where Space marks the first lesson and "ОК" saves.
        const bool card = journal() == Journal::AttendanceDays &&
                          (action == Qt::Key_Space || action == Qt::Key_Return);
        if (card) script.drive(MarkTheFirstLesson);
        before = JournalRows();
        QTest::keyClick(QApplication::focusWidget(), action);
        ProcessEvents();
        changed = ChangedRows(before, JournalRows());
        // Space and Enter mark one lesson; Insert and Delete act on the whole day.
        const bool marks = action == Qt::Key_Space || action == Qt::Key_Return;
        for (const QString& row : changed)
            EXPECT_EQ(misplaced(row, marks), QString()) << row.toStdString();
        EXPECT_EQ(script.records().size(), card ? 1 : 0) << script.texts().join('|').toStdString();
        // The offscreen platform gives the activation back to no window after a modal
        // card; a desktop gives it back to the main window.
        if (card) QApplication::setActiveWindow(window_.get());
        if (IsGrades(journal()) && (action == Qt::Key_Space || action == Qt::Key_Delete)) {
            // A clear, and the cursor one row down.
            ASSERT_EQ(RowAndColumn(grid()->currentIndex()), RowAndColumn(below));
            chooseAgain(chosen);
        } else {
            ASSERT_EQ(RowAndColumn(grid()->currentIndex()), RowAndColumn(chosen));
        }
        ASSERT_EQ(QApplication::focusWidget(), grid());
    }
    // The arrows move the cell as ever.
    QTest::keyClick(grid(), Qt::Key_Down);
    EXPECT_EQ(RowAndColumn(grid()->currentIndex()), RowAndColumn(below));
}

std::string JournalName(const testing::TestParamInfo<Journal>& info) {
    const char* names[] = {"AttendanceLessons", "AttendanceDays", "Grades", "GradesMonth",
                           "GradesFinal"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Journals, TypedKeys,
                         testing::Values(Journal::AttendanceLessons, Journal::AttendanceDays,
                                         Journal::Grades, Journal::GradesMonth,
                                         Journal::GradesFinal),
                         JournalName);

// ---- the keypad ----

// What a key of the keypad does on the chosen day, by what the desktop sends it as.
enum class KeypadAct { Nothing, Writes, Moves };

KeypadAct KeypadActOf(const KeypadKey& k, bool grades) {
    if (k.digit >= 0)
        return grades && (k.digit == 0 || (k.digit >= 2 && k.digit <= 5)) ? KeypadAct::Writes
                                                                          : KeypadAct::Nothing;
    switch (k.key) {
        case Qt::Key_Delete:
            return KeypadAct::Writes;  // clears the grade, deletes the day's absences
        case Qt::Key_Insert:
        case Qt::Key_Enter:
            // The absences' type, or the mark of the lesson (by day: the day card).
            return grades ? KeypadAct::Nothing : KeypadAct::Writes;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return KeypadAct::Moves;
        default:
            return KeypadAct::Nothing;
    }
}

class JournalKeypad : public JournalKeys, public testing::WithParamInterface<Journal> {
protected:
    Journal journal() const override { return GetParam(); }
    SpacedTyping spaced_;
};

// Every key of the keypad, with and without Shift, Num Lock on and off, as the desktop
// sends it, on the chosen student's day: a key that types its digit enters that grade
// (0 clears); a key the desktop sends as its other meaning acts as that key: Delete and
// (in the attendance journal) Insert and Enter act on the chosen day, the arrows move,
// and Shift with a keypad digit under Num Lock never enters the digit.
TEST_P(JournalKeypad, AKeypadKeyActsAsTheKeyTheDesktopSends) {
    PromptScript& script = script_;
    open();
    resetData();
    const bool grades = IsGrades(journal());
    const QModelIndex chosen = chosenCell();
    ASSERT_TRUE(chosen.isValid());
    auto choose = [&] {
        if (grid()->currentIndex() == chosen) return;
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          grid()->visualRect(chosen).center());
        ProcessEvents();
        ASSERT_EQ(RowAndColumn(grid()->currentIndex()), RowAndColumn(chosen));
    };
    choose();
    for (const KeypadKey& k : KeypadKeys()) {
        SCOPED_TRACE(k.name.toStdString());
        script.clear();
        const bool card = journal() == Journal::AttendanceDays && k.key == Qt::Key_Enter;
        if (card) script.drive(MarkTheFirstLesson);
        const QStringList before = JournalRows();
        PressKey(QApplication::focusWidget(), k);
        ProcessEvents();
        if (card) QApplication::setActiveWindow(window_.get());
        const QStringList changed = ChangedRows(before, JournalRows());
        const KeypadAct act = KeypadActOf(k, grades);
        if (act == KeypadAct::Writes) {
            for (const QString& row : changed)
                EXPECT_EQ(misplaced(row, k.key == Qt::Key_Enter), QString()) << row.toStdString();
            if (grades && k.digit >= 2) {
                EXPECT_EQ(chosen.data().toString(), QString::number(k.digit));
            }
        } else {
            EXPECT_EQ(changed, QStringList());
        }
        if (k.shift && k.numLock && grades) {
            EXPECT_NE(chosen.data().toString(), QString::number(k.digit));
        }
        EXPECT_EQ(script.records().size(), card ? 1 : 0) << script.texts().join('|').toStdString();
        const QModelIndex now = grid()->currentIndex();
        if (act == KeypadAct::Nothing) {
            EXPECT_EQ(RowAndColumn(now), RowAndColumn(chosen));
        } else if (act == KeypadAct::Moves) {
            const std::pair<int, int> step = k.key == Qt::Key_Down    ? std::pair{1, 0}
                                             : k.key == Qt::Key_Up    ? std::pair{-1, 0}
                                             : k.key == Qt::Key_Left  ? std::pair{0, -1}
                                             : k.key == Qt::Key_Right ? std::pair{0, 1}
                                                                      : std::pair{0, 0};
            // An arrow to the next cell, where there is one.
            const QModelIndex next =
                chosen.sibling(chosen.row() + step.first, chosen.column() + step.second);
            if (step != std::pair{0, 0}) {
                EXPECT_EQ(RowAndColumn(now), RowAndColumn(next.isValid() ? next : chosen));
            }
        }
        ASSERT_EQ(QApplication::focusWidget(), grid());
        // The journal as it was, the chosen day chosen again, for the next key.
        if (!changed.isEmpty()) resetData();
        choose();
    }
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalKeypad,
                         testing::Values(Journal::AttendanceLessons, Journal::AttendanceDays,
                                         Journal::Grades, Journal::GradesMonth,
                                         Journal::GradesFinal),
                         JournalName);

}  // namespace
