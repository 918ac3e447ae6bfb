#pragma once
// Where the user's cell of a journal goes when its grid is built again, without widgets;
// the attendance and grades journals share it.
//
// A cell stands for a student's day: its row for the student (by his key), its column
// for the day, the lesson or the month it shows. A rebuild of the same journal may show
// the student on another row (renamed, or a student added above him) and the day in
// another column (a lesson added before it): the cell follows them there, and so does
// the cell the window remembers as pressed before. When the new grid no longer shows
// that student or that day (expelled, moved to another group, the lesson deleted), or
// shows another journal (other filters or view), the cell goes nowhere: the window then
// leaves the build's own cell, where the keys write nothing.

#include <QDate>
#include <QList>

// What one row or one column of a journal's grid stands for.
struct JournalLine {
    enum class Kind {
        Student,   // a student's row: `id` is his key
        Day,       // a day's column: `day`
        Lesson,    // a lesson's column: its `day` and `number`; `nth` tells apart the
                   // columns of one day with the same number (0 for the first)
        Month,     // a month's column: `day` is its first day
        Final,     // the final grade's column
        Leading,   // a header row, or the number, name or opening column: `place`
                   // counted from the first row or column (0)
        Trailing,  // a total row or column: `place` counted from the last one (0)
    };
    Kind kind = Kind::Leading;
    qint64 id = 0;
    QDate day{};
    int number = 0;
    int nth = 0;
    int place = 0;
    bool operator==(const JournalLine&) const = default;

    static JournalLine student(qint64 id) { return {.kind = Kind::Student, .id = id}; }
    static JournalLine ofDay(const QDate& day) { return {.kind = Kind::Day, .day = day}; }
    static JournalLine lesson(const QDate& day, int number, int nth) {
        return {.kind = Kind::Lesson, .day = day, .number = number, .nth = nth};
    }
    static JournalLine month(const QDate& first) { return {.kind = Kind::Month, .day = first}; }
    static JournalLine finalGrade() { return {.kind = Kind::Final}; }
    static JournalLine leading(int place) { return {.kind = Kind::Leading, .place = place}; }
    static JournalLine trailing(int place) { return {.kind = Kind::Trailing, .place = place}; }
};

// A grid's rows and columns by what they stand for, in grid order.
struct JournalLines {
    QList<JournalLine> rows;
    QList<JournalLine> cols;
};

struct JournalCellPlace {
    int row = -1;
    int col = -1;
    bool found() const { return row >= 0 && col >= 0; }
};

// Where the cell at (row, col) of the grid `before` goes in the grid `after`: the row
// standing for the same student (or header or total row) and the column standing for the
// same day, lesson or month (or fixed column). Nowhere when `after` shows another journal
// (`sameJournal` false), when (row, col) is no cell of `before`, or when `after` lacks
// its row or its column.
JournalCellPlace FollowJournalCell(const JournalLines& before, int row, int col,
                                   const JournalLines& after, bool sameJournal);
