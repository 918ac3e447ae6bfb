#pragma once
// The month grid of the attendance journal, built without widgets: the filters go in,
// a plain description of every cell comes out. The window shows it through
// PosGridModel; the marking reads the student of a row and the day and lesson of a
// column from it.
//
// Layout, with n students and k day or lesson columns: n + 4 rows and k + 6 columns.
// Rows 0 and 1 are headers, rows 2 .. n + 1 the students, row n + 2 "Итого за день,
// час." and row n + 3 its unexcused part. Column 0 is the ordinal, 1 the name, 2 the
// hours before the month, 3 .. k + 2 the days (or lessons), k + 3 the month, k + 4 the
// end of the month and k + 5 the unexcused hours up to the month's end.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "db/JournalCell.h"

class Database;

struct PosGridFilter {
    int monthIndex = -1;  // position in the month list, 0 = January; -1 none chosen
    QString yearText;     // the year box's text, read as its leading number
    bool groupChosen = false;
    qint64 groupId = 0;
    int subgroup = 0;      // 0 (or -1) the whole group, 1 .. 9 a subgroup
    qint64 subjectId = 0;  // 0: "Все дисциплины" (or no subject chosen)
    bool lessonView = false;
    bool useSchedule = false;
    int hoursPerLesson = 2;  // read by the journals' rule: outside 1 .. 2 counts as 2
};

enum class PosColor { Default, Red, Blue, Grey };

// The colour numbers the program has always used (blue in the high byte).
long PosColorNumber(PosColor c);

struct PosCell {
    QString text;
    PosColor color = PosColor::Default;
};

struct PosGrid {
    // A filter refused the build: the grid is empty and status() holds the refusal.
    bool refused = false;
    int rows = 0;
    int cols = 0;
    int colCount = 0;         // k
    bool lessonView = false;  // a column per lesson (else per day)
    int year = 0;
    int month = 0;
    QVector<PosCell> cells;   // row by row
    QVector<qint64> studIds;  // per grid row: the student's key, 0 outside student rows
    // Per grid column: the day (valid for the k day or lesson columns) and, in the
    // lesson view, the lesson number.
    QVector<QDate> colDates;
    QVector<int> colLessons;
    QStringList statusTexts;  // in the order they were written; the last one stays
    // Per student (0 .. students() - 1): the unexcused part of the month's hours.
    QVector<qint64> monthUnexcused;

    const PosCell& cell(int r, int c) const { return cells[r * cols + c]; }
    PosCell& cell(int r, int c) { return cells[r * cols + c]; }
    int students() const { return rows - 4; }
    QString status() const { return statusTexts.isEmpty() ? QString() : statusTexts.last(); }
    // The data area: student rows by day or lesson columns.
    bool inDataArea(int r, int c) const { return r >= 2 && r < rows - 2 && c >= 3 && c < cols - 3; }
};

// What each row and column of the grid stands for: the students by key, the day
// columns by day, the lesson columns by day and lesson number, the header and name rows
// and columns from the top and left, the totals from the bottom and right.
JournalLines PosGridLines(const PosGrid& g);

// The first day of the study year that holds the month: 1 September.
QDate StudyYearStart(int year, int month);

// Builds the grid with a handful of set queries (students, lessons or open days, the
// sums before the month and the sums of the month), never one per day or cell.
PosGrid BuildPosGrid(Database& db, const PosGridFilter& filter);

// The refusal of the filters the journal checks before it reads anything, in the
// order of its checks; empty when they pass. The year is the leading number of the
// text and must lie in 1950 .. 2100.
QString PosFilterRefusal(const PosGridFilter& filter);
// Whether two filters show the same journal: the same view, month, year, group,
// subgroup and subject, and the option that decides its days. Only then does a cell of
// one grid stand for the same student's day or lesson in the other.
bool SameJournal(const PosGridFilter& a, const PosGridFilter& b);
// The year read from a year box's text (its leading number, blanks skipped); 0 when
// it holds none.
int YearFromText(const QString& text);
