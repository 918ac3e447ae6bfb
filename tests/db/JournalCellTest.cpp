// Where a journal's cell goes when its grid is built again: onto the student and the
// day, lesson or month it stood for, wherever they now stand, or nowhere.
#include <gtest/gtest.h>

#include <QDate>

#include "db/JournalCell.h"

namespace {

using L = JournalLine;

QDate D(int day) { return QDate(2024, 9, day); }

// A grid laid out as the attendance journal's: two header rows, the students, two total
// rows; the number, name and opening columns, the day or lesson columns, three totals.
JournalLines grid(const QList<qint64>& students, const QList<JournalLine>& days) {
    JournalLines g;
    g.rows << L::leading(0) << L::leading(1);
    for (qint64 id : students) g.rows << L::student(id);
    g.rows << L::trailing(1) << L::trailing(0);
    g.cols << L::leading(0) << L::leading(1) << L::leading(2) << days << L::trailing(2)
           << L::trailing(1) << L::trailing(0);
    return g;
}

QList<JournalLine> dayColumns(const QList<int>& days) {
    QList<JournalLine> out;
    for (int d : days) out << L::ofDay(D(d));
    return out;
}

TEST(JournalCellFollows, TheStudentAndTheDayWhereverTheyStand) {
    // Students 11, 12 and 13; the lessons of the 2nd (numbers 1 and 3) and the 5th.
    const QList<JournalLine> lessons = {L::lesson(D(2), 1, 0), L::lesson(D(2), 3, 0),
                                        L::lesson(D(5), 2, 0)};
    const JournalLines before = grid({11, 12, 13}, lessons);
    struct Case {
        const char* name;
        int row, col;  // in `before`
        JournalLines after;
        bool sameJournal;
        int wantRow, wantCol;  // -1: nowhere
    };
    const Case cases[] = {
        {"built again unchanged", 3, 4, before, true, 3, 4},
        {"renamed: the student sorts last", 3, 4, grid({11, 13, 12}, lessons), true, 4, 4},
        {"a student added above", 3, 4, grid({10, 11, 12, 13}, lessons), true, 4, 4},
        {"the student expelled or moved to another group", 3, 4, grid({11, 13}, lessons), true, -1,
         -1},
        {"a lesson added before the day", 3, 4,
         grid({11, 12, 13}, {L::lesson(D(1), 1, 0), lessons[0], lessons[1], lessons[2]}), true, 3,
         5},
        {"the lesson deleted", 3, 4, grid({11, 12, 13}, {lessons[0], lessons[2]}), true, -1, -1},
        {"another lesson of the day is not this one", 3, 3,
         grid({11, 12, 13}, {lessons[1], lessons[2]}), true, -1, -1},
        {"the same view of other filters", 3, 4, before, false, -1, -1},
        {"a header row stays a header row", 1, 4, grid({10, 11, 12, 13}, lessons), true, 1, 4},
        {"a total row follows the bottom", 5, 4, grid({10, 11, 12, 13}, lessons), true, 6, 4},
        {"a total column follows the right edge", 2, 8,
         grid({11, 12, 13}, {L::lesson(D(1), 1, 0), lessons[0], lessons[1], lessons[2]}), true, 2,
         9},
        {"the name column stays", 4, 1, grid({13, 11}, lessons), true, 2, 1},
        {"a cell outside the grid", 9, 4, before, true, -1, -1},
        {"no cell", -1, -1, before, true, -1, -1},
        {"a grid refused", 3, 4, JournalLines{}, true, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JournalCellPlace p = FollowJournalCell(before, c.row, c.col, c.after, c.sameJournal);
        EXPECT_EQ(p.row, c.wantRow);
        EXPECT_EQ(p.col, c.wantCol);
        EXPECT_EQ(p.found(), c.wantRow >= 0);
    }
}

// Two lessons of one day with the same number are two columns: each keeps its own.
TEST(JournalCellFollows, LessonsOfOneNumberKeepTheirOrder) {
    const JournalLines before =
        grid({1}, {L::lesson(D(2), 1, 0), L::lesson(D(2), 1, 1), L::lesson(D(3), 1, 0)});
    const JournalLines after = grid({1}, {L::lesson(D(1), 1, 0), L::lesson(D(2), 1, 0),
                                          L::lesson(D(2), 1, 1), L::lesson(D(3), 1, 0)});
    EXPECT_EQ(FollowJournalCell(before, 2, 3, after, true).col, 4);
    EXPECT_EQ(FollowJournalCell(before, 2, 4, after, true).col, 5);
    EXPECT_EQ(FollowJournalCell(before, 2, 5, after, true).col, 6);
}

// The grades grid: students from the first row, the number and name columns, then the
// days of a month, or the months of the study year and the final grade.
TEST(JournalCellFollows, GradesDaysMonthsAndTheFinalColumn) {
    auto grades = [](const QList<qint64>& students, const QList<JournalLine>& columns) {
        JournalLines g;
        for (qint64 id : students) g.rows << L::student(id);
        g.cols << L::leading(0) << L::leading(1) << columns;
        return g;
    };
    const QList<JournalLine> year = {L::month(QDate(2024, 9, 1)), L::month(QDate(2024, 10, 1)),
                                     L::finalGrade()};
    const JournalLines months = grades({7, 8}, year);
    EXPECT_EQ(FollowJournalCell(months, 1, 4, grades({6, 7, 8}, year), true).row, 2);
    EXPECT_EQ(FollowJournalCell(months, 1, 4, grades({6, 7, 8}, year), true).col, 4);
    EXPECT_EQ(FollowJournalCell(months, 0, 3, grades({8, 7}, year), true).row, 1);
    // The month view of the same students has none of those columns.
    const JournalLines days = grades({7, 8}, dayColumns({1, 2, 3}));
    EXPECT_FALSE(FollowJournalCell(months, 0, 3, days, true).found());
    EXPECT_FALSE(FollowJournalCell(days, 0, 2, grades({7, 8}, dayColumns({2, 3})), true).found());
    EXPECT_EQ(FollowJournalCell(days, 0, 3, grades({7, 8}, dayColumns({2, 3})), true).col, 2);
}

}  // namespace
