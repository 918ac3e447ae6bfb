// The widget-free rules of grade entry: the key table, the figures under the grid,
// what a cell stands for, and the one change of USP an entry makes.

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "db/SharedState.h"
#include "grades/GradeEntry.h"
#include "grades/GradeKeys.h"
#include "grades/GradesFixture.h"
#include "grades/UspStats.h"
#include "platform/Database.h"
#include "support/TestSupport.h"
#include "support/TypedKeys.h"

namespace {

// Table-driven check of GradeKeyFor on a Qt key and modifiers alone. Delete, Backspace, Space and
// 0 clear the cell, 2 to 4 enter that grade, and the letter keys enter 1. Ctrl turns a letter into
// no action, and 1 and 6 are never grades.
TEST(GradeKeys, EachKeyDoesWhatTheTableSays) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        GradeKeyAction action;
        // Grade code the command should carry: 2 to 5 are grades, 1 comes from the letter keys, -1
        // clears, and 0 goes with every action that enters nothing, Stats and Rebuild included.
        int code;
    } cases[] = {
        {Qt::Key_Delete, Qt::NoModifier, GradeKeyAction::Enter, -1},
        {Qt::Key_Backspace, Qt::NoModifier, GradeKeyAction::Enter, -1},
        {Qt::Key_Space, Qt::NoModifier, GradeKeyAction::Enter, -1},
        {Qt::Key_0, Qt::NoModifier, GradeKeyAction::Enter, -1},
        {Qt::Key_0, Qt::KeypadModifier, GradeKeyAction::Enter, -1},
        {Qt::Key_2, Qt::NoModifier, GradeKeyAction::Enter, 2},
        {Qt::Key_3, Qt::KeypadModifier, GradeKeyAction::Enter, 3},
        {Qt::Key_4, Qt::NoModifier, GradeKeyAction::Enter, 4},
        {Qt::Key_P, Qt::NoModifier, GradeKeyAction::Enter, 1},
        {0x0417, Qt::NoModifier, GradeKeyAction::Enter, 1},  // З in the Russian layout
        {0x0437, Qt::ShiftModifier, GradeKeyAction::Enter, 1},
        {Qt::Key_P, Qt::ControlModifier, GradeKeyAction::None, 0},
        {0x0417, Qt::ControlModifier, GradeKeyAction::None, 0},
        {Qt::Key_1, Qt::NoModifier, GradeKeyAction::None, 0},
        {Qt::Key_1, Qt::KeypadModifier, GradeKeyAction::None, 0},
        {Qt::Key_6, Qt::NoModifier, GradeKeyAction::None, 0},
        {Qt::Key_Up, Qt::NoModifier, GradeKeyAction::Stats, 0},
        {Qt::Key_Left, Qt::NoModifier, GradeKeyAction::Stats, 0},
        {Qt::Key_F5, Qt::NoModifier, GradeKeyAction::Rebuild, 0},
        {Qt::Key_A, Qt::NoModifier, GradeKeyAction::None, 0},
    };
    for (const Case& c : cases) {
        const GradeKeyCommand got = GradeKeyFor(c.key, c.mods);
        // The enum is cast to int so gtest can print both sides, and the key is streamed in hex so
        // a failing row names its key code.
        EXPECT_EQ(int(got.action), int(c.action)) << std::hex << c.key;
        EXPECT_EQ(got.code, c.code) << std::hex << c.key;
    }
}

// Key events as an X11 keyboard sends them: the digit is that of the physical key,
// whatever the layout, the shift state and the symbol it types.
TEST(GradeKeys, DigitsAreKnownByThePhysicalKey) {
    // Native modifier bits handed to QKeyEvent as the event's native state; one Russian-layout row
    // sets the second bit as well as Shift and still expects the digit.
    constexpr quint32 shift = 0x1, numLock = 0x10;
    const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        quint32 scan, keysym, native;
        GradeKeyAction action;
        int code;
    } cases[] = {
        {"5", Qt::Key_5, Qt::NoModifier, 14, 0x35, 0, GradeKeyAction::Enter, 5},
        {"Shift+5, US: %", Qt::Key_Percent, Qt::ShiftModifier, 14, 0x25, shift,
         GradeKeyAction::Enter, 5},
        {"Shift+5, RU: %", Qt::Key_Percent, Qt::ShiftModifier, 14, 0x25, shift | numLock,
         GradeKeyAction::Enter, 5},
        {"Shift+2, RU: \"", Qt::Key_QuoteDbl, Qt::ShiftModifier, 11, 0x22, shift,
         GradeKeyAction::Enter, 2},
        {"Shift+3, RU: №", 0x2116, Qt::ShiftModifier, 12, 0x6b0, shift, GradeKeyAction::Enter, 3},
        {"Shift+4, RU: ;", Qt::Key_Semicolon, Qt::ShiftModifier, 13, 0x3b, shift,
         GradeKeyAction::Enter, 4},
        {"Shift+0, US: )", Qt::Key_ParenRight, Qt::ShiftModifier, 19, 0x29, shift,
         GradeKeyAction::Enter, -1},
        {"Shift+1, US: !", Qt::Key_Exclam, Qt::ShiftModifier, 10, 0x21, shift, GradeKeyAction::None,
         0},
        {"Shift+6, RU: :", Qt::Key_Colon, Qt::ShiftModifier, 15, 0x3a, shift, GradeKeyAction::None,
         0},
        {"keypad 2", Qt::Key_2, pad, 88, 0xffb2, numLock, GradeKeyAction::Enter, 2},
        {"keypad 3", Qt::Key_3, pad, 89, 0xffb3, numLock, GradeKeyAction::Enter, 3},
        {"keypad 4", Qt::Key_4, pad, 83, 0xffb4, numLock, GradeKeyAction::Enter, 4},
        {"keypad 5", Qt::Key_5, pad, 84, 0xffb5, numLock, GradeKeyAction::Enter, 5},
        {"keypad 0", Qt::Key_0, pad, 90, 0xffb0, numLock, GradeKeyAction::Enter, -1},
        {"keypad 2, Num Lock off: Down", Qt::Key_Down, pad, 88, 0xff99, 0, GradeKeyAction::Stats,
         0},
        {"З, RU", 0x0417, Qt::NoModifier, 33, 0x6da, 0, GradeKeyAction::Enter, 1},
        {"Ctrl+З, RU", 0x0417, Qt::ControlModifier, 33, 0x6da, 0x4, GradeKeyAction::None, 0},
    };
    for (const Case& c : cases) {
        // The scan code names the physical key (10 to 19 along the digit row, 83 to 90 on the
        // keypad here), so Shift+5 arriving as Qt::Key_Percent must still enter 5, while keypad 2
        // with Num Lock off arrives as Qt::Key_Down and must act as an arrow.
        const QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.scan, c.keysym, c.native);
        const GradeKeyCommand got = GradeKeyFor(e);
        EXPECT_EQ(int(got.action), int(c.action)) << c.what;
        EXPECT_EQ(got.code, c.code) << c.what;
    }
}

// Every key of the keypad, with and without Shift, Num Lock on and off, as the desktop
// sends it: a key acts by what it is then. Its digit where it types one (Num Lock on
// without Shift, or off with Shift); where it is its other key, that key: the arrows
// move (and recompute the figures), Delete clears, Insert, Home, End, the pages and the
// key between the arrows enter nothing; Shift with a keypad digit under Num Lock is
// never the digit.
TEST(GradeKeys, KeypadKeysActAsWhatTheDesktopSendsThem) {
    // The expected action is worked out from each key's fields by the rule in the heading comment
    // rather than written per key, so the loop covers whatever keys KeypadKeys lists.
    for (const KeypadKey& k : KeypadKeys()) {
        SCOPED_TRACE(k.name.toStdString());
        GradeKeyAction action = GradeKeyAction::None;
        int code = 0;
        // A digit of 0 and the keypad Delete key (no digit, Qt::Key_Delete) both clear the cell.
        if (k.digit == 0 || (k.digit < 0 && k.key == Qt::Key_Delete)) {
            action = GradeKeyAction::Enter;
            code = kGradeClear;
        } else if (k.digit >= 2 && k.digit <= 5) {
            action = GradeKeyAction::Enter;
            code = k.digit;
        } else if (k.digit < 0 && (k.key == Qt::Key_Left || k.key == Qt::Key_Right ||
                                   k.key == Qt::Key_Up || k.key == Qt::Key_Down)) {
            // Only the four arrow keys recompute the figures; Insert, Home, End, the pages, the
            // middle key and the digits 1 and 6 to 9 keep None with code 0.
            action = GradeKeyAction::Stats;
        }
        // Guards the table itself: a key listed with both Shift and Num Lock must carry no digit,
        // otherwise the expectation built above would ask for one.
        if (k.shift && k.numLock) {
            ASSERT_EQ(k.digit, -1);
        }
        // The event also carries the key's text, so GradeKeyFor sees events as complete as the
        // desktop sends them.
        const QKeyEvent e(QEvent::KeyPress, k.key, k.modifiers, k.scanCode, k.keysym,
                          k.nativeModifiers, k.text);
        const GradeKeyCommand got = GradeKeyFor(e);
        EXPECT_EQ(int(got.action), int(action));
        EXPECT_EQ(got.code, code);
    }
}

// CalcUspStats yields seven figures: counts of 5, 4, 3 and 2, a count of "Зачет" cells in any case
// and with spaces, the number of numeric grades, and their mean with a decimal comma. For
// 5,5,5,4,4,4,3,3 that is 33 over 8, 4.125, written "4,12"; passes never enter the total or the
// mean, and 0, 1, 6 and "X" count nowhere.
TEST(UspStatsTable, CountsTotalsAndAverages) {
    struct Case {
        QStringList cells;  // one student row's grade cells
        QStringList group;  // the seven figures
    } cases[] = {
        {{"", "", "X"}, {"0", "0", "0", "0", "0", "0", "0"}},
        {{"Зачет", " зачет ", ""}, {"0", "0", "0", "0", "2", "0", "0"}},
        {{"5", "5", "5", "4", "4", "4", "3", "3"}, {"3", "3", "2", "0", "0", "8", "4,12"}},
        {{"5", "4"}, {"1", "1", "0", "0", "0", "2", "4,5"}},
        {{" 5 ", "3"}, {"1", "0", "1", "0", "0", "2", "4"}},
        {{"2", "2", "3"}, {"0", "0", "1", "2", "0", "3", "2,33"}},
        {{"5", "5", "4"}, {"2", "1", "0", "0", "0", "3", "4,67"}},
        {{"0", "1", "6"}, {"0", "0", "0", "0", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        // The first two columns hold the row number and name and are not grades; each grade cell
        // gets a dummy header, since the headers decide which columns count.
        const QStringList headers = QStringList{"№ п.п", "ФИО"} + QStringList(c.cells.size(), "h");
        const QList<QStringList> rows = {QStringList{"1", "Иванов"} + c.cells};
        const UspStats s = CalcUspStats(headers, rows, 0);
        EXPECT_EQ(s.group.texts(), c.group) << c.cells.join(",").toStdString();
        // With a single row and the student at index 0, the student's figures must equal the
        // group's.
        EXPECT_EQ(s.student.texts(), c.group);
    }
}

// The " итог " header is matched through its spaces and its column skipped, so row А counts 5 and
// 4 and row Б counts 3 and a pass, giving a group mean of (5+4+3)/3 = 4. Student index 1 gets row
// Б alone, mean 3 over one grade; index -1 picks no row and yields all zeros.
TEST(UspStatsTable, TheFinalColumnNeverCountsAndTheStudentIsHisRow) {
    const QStringList headers = {"№", "ФИО", "Сентябрь", "Октябрь", " итог "};
    const QList<QStringList> rows = {{"1", "А", "5", "4", "5"}, {"2", "Б", "3", "Зачет", "3"}};
    UspStats s = CalcUspStats(headers, rows, 1);
    EXPECT_EQ(s.group.texts(), (QStringList{"1", "1", "1", "0", "1", "3", "4"}));
    EXPECT_EQ(s.student.texts(), (QStringList{"0", "0", "1", "0", "1", "1", "3"}));
    s = CalcUspStats(headers, rows, -1);
    EXPECT_EQ(s.student.texts(), (QStringList{"0", "0", "0", "0", "0", "0", "0"}));
    // UspAverageText takes a sum and a count: 33/8 = 4.125 is a half at the third decimal and goes
    // to the even 2.
    EXPECT_EQ(UspAverageText(33, 8), "4,12");
    EXPECT_EQ(UspAverageText(35, 8), "4,38");  // 4.375 rounds up to the even 8
    // Trailing zeros are dropped, 4.50 becoming "4,5", and a count of 0 gives "0" rather than
    // dividing.
    EXPECT_EQ(UspAverageText(9, 2), "4,5");
    EXPECT_EQ(UspAverageText(0, 0), "0");
}

// Quotients rounded exactly: a half of the last decimal goes to the even digit, where
// the same quotient in floating point lies a hair below or above the half.
TEST(UspStatsTable, QuotientsRoundHalvesToTheEvenDigitExactly) {
    // QuotientText works the quotient exactly and rounds it to the given decimals, halves going to
    // the even digit, then drops trailing zeros.
    struct Case {
        qint64 numerator;
        qint64 denominator;
        int decimals;
        const char* text;
    };
    // 63.75 goes up to the even 8 and 2500/100 prints "25" without ",0"; -0.25 rounds to -0.2,
    // while -0.04 rounds to zero and prints "0" with no sign; 7/2 and 5/2 send halves to 4 and 2;
    // a zero or negative denominator gives "0".
    const Case cases[] = {
        {2300, 80, 1, "28,8"},  // 28.749999… in floating point
        {4900, 80, 1, "61,2"},  // 61.250000…1
        {5100, 80, 1, "63,8"}, {2500, 100, 1, "25"}, {-25, 100, 1, "-0,2"},
        {-4, 100, 1, "0"},     {7, 2, 0, "4"},       {5, 2, 0, "2"},
        {1, 3, 2, "0,33"},     {12, 0, 1, "0"},      {12, -4, 1, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuotientText(c.numerator, c.denominator, c.decimals), c.text)
            << c.numerator << '/' << c.denominator;
}

// Builds filters for a view mode and year pair with October as the month and the period 1
// September 2022 to 25 June 2023; tests override the period where it matters.
UspFilters filtersOf(int viewMode, int y1, int y2) {
    UspFilters f;
    f.viewMode = viewMode;
    f.month = 10;
    f.year1 = y1;
    f.year2 = y2;
    f.periodStart = QDate(2022, 9, 1);
    f.periodEnd = QDate(2023, 6, 25);
    return f;
}

// ResolveGradeTarget maps a grid column to the grade it stands for, using the column list
// UspDataColumns builds for the same filters.
TEST(GradeTargets, EachCellStandsForItsGrade) {
    // Month view: column 2 is the 1st.
    UspFilters m = filtersOf(0, 2022, 2022);
    // In month view the column is the day plus one, so column 2 is 1 October 2022 and a lesson
    // covers that single day; column 1, and column 33, one past October's 31 days, stand for no
    // grade.
    GradeTarget t = ResolveGradeTarget(m, UspDataColumns(m), 2);
    EXPECT_EQ(t.kind, GradeKind::Lesson);
    EXPECT_EQ(t.newDate, QDate(2022, 10, 1));
    EXPECT_EQ(t.from, t.to);
    EXPECT_EQ(ResolveGradeTarget(m, UspDataColumns(m), 1).kind, GradeKind::None);
    EXPECT_EQ(ResolveGradeTarget(m, UspDataColumns(m), 33).kind, GradeKind::None);

    // Two calendar years: the column keyed 1/2023 and "Итог".
    UspFilters y = filtersOf(2, 2022, 2023);
    const QList<UspColumn> columns = UspDataColumns(y);
    // The two-year view starts at September in column 2, so 2 + 4 is January 2023, a monthly grade
    // spanning the whole month and dated its 1st.
    t = ResolveGradeTarget(y, columns, 2 + 4);
    EXPECT_EQ(t.kind, GradeKind::Monthly);
    EXPECT_EQ(t.newDate, QDate(2023, 1, 1));
    EXPECT_EQ(t.to, QDate(2023, 1, 31));
    // Ten months fill columns 2 to 11, so 2 + 10 is the final; it runs from the period start to
    // the end of June, past the period end of 25 June, and is dated 30 June.
    t = ResolveGradeTarget(y, columns, 2 + 10);
    EXPECT_EQ(t.kind, GradeKind::Final);
    EXPECT_EQ(t.from, QDate(2022, 9, 1));
    EXPECT_EQ(t.to, QDate(2023, 6, 30));
    EXPECT_EQ(t.newDate, QDate(2023, 6, 30));

    // One calendar year moved on a year: the final grade of that year.
    UspFilters one = filtersOf(1, 2025, 2025);
    one.periodStart = QDate(2024, 1, 9);
    one.periodEnd = QDate(2024, 5, 25);
    const QList<UspColumn> oneColumns = UspDataColumns(one);
    // Size plus one is the last listed column when the first sits at column 2, as in the two-year
    // case where 2 + 10 was the final. Its range is the period's months moved into 2025, ending 31
    // May, while its date keeps the 25th of the period end.
    t = ResolveGradeTarget(one, oneColumns, int(oneColumns.size()) + 1);
    EXPECT_EQ(t.kind, GradeKind::Final);
    EXPECT_EQ(t.from, QDate(2025, 1, 1));
    EXPECT_EQ(t.to, QDate(2025, 5, 31));
    EXPECT_EQ(t.newDate, QDate(2025, 5, 25));
}

// Fixture with one student in one group and one subject; every save goes through the shared
// gDatabase, and rows are read back with GradeRows.
class GradeSave : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        student = AddStudent(AddGroup("ИС-21"), "Антонов");
        subject = AddSubject("Математика");
    }
    GradeTarget lesson(const QDate& d) {
        GradeTarget t;
        t.kind = GradeKind::Lesson;
        t.from = t.to = t.newDate = d;
        return t;
    }
    // Fails the test with SaveUspGrade's error text when a save that should succeed does not, and
    // still returns the result.
    bool save(const GradeTarget& t, int code) {
        QString error;
        const bool ok = SaveUspGrade(*gDatabase, student, subject, t, code, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
    qint64 student = 0, subject = 0;
};

// One row is created, changed in place by the second save and deleted by the clear; gChangeCounter
// rises once for each save that writes.
TEST_F(GradeSave, AddChangeAndClear) {
    const GradeTarget t = lesson(QDate(2022, 10, 3));
    save(t, 5);
    EXPECT_EQ(GradeRows(student), QStringList{"5 0 1 2022-10-03"});
    save(t, 4);
    EXPECT_EQ(GradeRows(student), QStringList{"4 0 1 2022-10-03"});
    EXPECT_EQ(ReadUspGrade(*gDatabase, student, subject, t), 4);
    EXPECT_EQ(gChangeCounter, 2);
    save(t, -1);
    EXPECT_TRUE(GradeRows(student).isEmpty());
    EXPECT_EQ(ReadUspGrade(*gDatabase, student, subject, t), -1);
    // Clearing an empty cell writes nothing.
    save(t, -1);
    // The counter stays at 3 after the second clear, which found no row.
    EXPECT_EQ(gChangeCounter, 3);
}

TEST_F(GradeSave, RepeatedRowsChangeTheOneThatShowsAndClearAll) {
    AddGrade(student, subject, 5, QDate(2022, 10, 3), false, true);
    Exec(
        "INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES (?, ?, 3, '2022-10-03 10:30:00', 0, "
        "-1)",
        {student, subject});
    AddGrade(student, subject, 2, QDate(2022, 10, 3), false, false);  // a monthly grade stays
    const GradeTarget t = lesson(QDate(2022, 10, 3));
    // Of the two lesson rows on that date, the one inserted directly, holding 3, is the one read
    // back.
    EXPECT_EQ(ReadUspGrade(*gDatabase, student, subject, t), 3);
    // Only the row that shows becomes 4; the other lesson row keeps its 5.
    save(t, 4);
    EXPECT_EQ(GradeRows(student),
              (QStringList{"5 0 1 2022-10-03", "4 0 1 2022-10-03", "2 0 0 2022-10-03"}));
    EXPECT_EQ(ReadUspGrade(*gDatabase, student, subject, t), 4);
    // Clearing removes every lesson row on that date and leaves the monthly one.
    save(t, -1);
    EXPECT_EQ(GradeRows(student), QStringList{"2 0 0 2022-10-03"});
}

TEST_F(GradeSave, AFinalGradeIsFoundOverThePeriodAndReDated) {
    AddGrade(student, subject, 3, QDate(2022, 12, 20), true, false);
    GradeTarget t;
    t.kind = GradeKind::Final;
    t.from = QDate(2022, 9, 1);
    t.to = QDate(2023, 6, 30);
    t.newDate = QDate(2023, 6, 30);
    t.redateOnChange = true;
    // The old final grade of 3, dated 20 December inside the range, is found and overwritten
    // rather than added to, and redateOnChange moves its date to the target's 30 June.
    save(t, 5);
    EXPECT_EQ(GradeRows(student), QStringList{"5 1 0 2023-06-30"});
    GradeTarget monthly;
    monthly.kind = GradeKind::Monthly;
    monthly.from = monthly.newDate = QDate(2023, 1, 1);
    monthly.to = QDate(2023, 1, 31);
    // Entering 1 and then 2 for the same month leaves one monthly row holding 2, beside the final.
    save(monthly, 1);
    save(monthly, 2);
    EXPECT_EQ(GradeRows(student), (QStringList{"5 1 0 2023-06-30", "2 0 0 2023-01-01"}));
}

TEST_F(GradeSave, AFailedWriteSaysWhyAndStoresNothing) {
    AddGrade(student, subject, 5, QDate(2022, 10, 3), false, true);
    Exec(
        "CREATE TRIGGER usp_full BEFORE UPDATE ON USP BEGIN SELECT RAISE(ABORT, 'диск полон'); "
        "END");
    QString error;
    // The trigger aborts every UPDATE on USP, and changing the existing 5 needs one. So the save
    // must return false, pass the trigger's message through error, leave the row as it was and not
    // bump gChangeCounter.
    EXPECT_FALSE(SaveUspGrade(*gDatabase, student, subject, lesson(QDate(2022, 10, 3)), 4, &error));
    EXPECT_TRUE(error.contains("диск полон")) << error.toStdString();
    EXPECT_EQ(GradeRows(student), QStringList{"5 0 1 2022-10-03"});
    EXPECT_EQ(gChangeCounter, 0);
}

}  // namespace
