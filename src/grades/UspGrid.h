#pragma once
// The grades grid without widgets: its columns (the days of a month, or the months of
// the study period and "Итог"), which of them are locked, the students, and the grades
// placed in the cells. One build reads the students, the open days or months and the
// grades: three set queries whatever the size of the group.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "db/JournalCell.h"

class Database;

// What the window's filters say, read at the moment of a build or an entry.
struct UspFilters {
    // 0 the month view; 1 the study-year view over one calendar year; 2 over two.
    int viewMode = 0;
    int month = 0;  // 1..12, the month of the month view
    // The year text as numbers: the year (views 0 and 1), or the first and the second
    // year (view 2); 0 when the text does not read.
    int year1 = 0;
    int year2 = 0;
    qint64 groupId = 0;    // 0: no group chosen
    int subgroup = 0;      // 0: the whole group
    qint64 subjectId = 0;  // 0: no subject chosen
    bool useSchedule = false;
    QDate periodStart;  // the study period of the settings record
    QDate periodEnd;
    bool operator==(const UspFilters&) const = default;
};

// Reads the year text of a view: a year with blanks anywhere (" 2024"), or in view 2
// the years before and after the first " - " ("2023 -  2024"). False when it does not
// read; *y2 equals *y1 outside view 2.
bool ParseUspYearText(const QString& text, int viewMode, int* y1, int* y2);
// The year text the month view opens with: the stored one, or, when none is stored (or
// only blanks), the working year after a blank (" 2024").
QString UspMonthYearText(const QString& stored, int workYear);

// A data column: grid column 2 onwards.
struct UspColumn {
    QString header;
    QDate first;    // the day (month view), the month's first day, or the shown period's
    QDate last;     // the same day, the month's last day, or the shown period's end
    int month = 0;  // month columns of the study-year view: month and year
    int year = 0;
    bool final = false;  // "Итог"
    bool locked = false;
    // "9/2022": the month without a leading zero, "/", the four-digit year; empty for
    // day columns and "Итог".
    QString monthKey() const;
};

// The days the grid shows: the month of the month view, or in the study-year views
// from the first day of the study period's first month to the last day of its last
// month, moved to the years of the year text. Invalid dates when it cannot be formed.
struct UspRange {
    QDate first;
    QDate last;
    bool isValid() const { return first.isValid() && last.isValid() && first <= last; }
    bool contains(const QDate& day) const { return isValid() && first <= day && day <= last; }
};
UspRange UspShownRange(const UspFilters& f);

// ---- which stored grade shows ----
// The grid's cells and every document that prints these grades take them by the two
// rules below, so a paper agrees with the journal it is checked against.

// The days a final grade must be dated on to be the final grade ("Итог") of a period
// ending on `periodLast`: that last month, whole. A final grade of an earlier month (a
// first semester's, dated in December) is not the year's.
UspRange UspFinalGradeDays(const QDate& periodLast);
// Of several stored rows for one cell (one student's monthly grade of a month, or his
// final grade), the later one (the greater rowid) shows: it is the one an entry
// changes. `shown` holds the rowid shown so far (-1: none); true when `rowid` takes its
// place.
bool UspLaterRow(qint64 rowid, qint64* shown);

// The months of the study period, counted inclusively from its first to its last
// month (0 without a valid period).
int UspStudyMonthCount(const QDate& periodStart, const QDate& periodEnd);

// The data columns of a view, without locks.
QList<UspColumn> UspDataColumns(const UspFilters& f);

// The text a grade code shows: "Зачет" for 1, nothing for -1, else its digits.
QString UspGradeText(int code);

inline const QString kLockedCellText = QStringLiteral("X");
inline const QString kFinalHeaderText = QStringLiteral("Итог");

struct UspGridData {
    QStringList headers;       // every column, "№ п.п" and "ФИО студента" first
    QList<qint64> studentIds;  // student of grid row r (1-based): studentIds[r - 1]
    QList<QStringList> rows;   // the texts of each student row, every column
    QList<UspColumn> columns;  // grid column c: columns[c - 2]
    int statements = 0;        // statements the build ran
    QString error;             // a read failed: no student rows are shown
    int columnCount() const { return int(headers.size()); }
};

// What each row and column of the grid stands for (rows as the view numbers them, the
// first student 0): the students by key, the day and month columns by their first day,
// "Итог" as the final grade's, the number and name columns from the left.
JournalLines UspGridLines(const UspGridData& g);

// Builds the grid. Without a group or a subject it gives an empty grid.
UspGridData BuildUspGrid(Database& db, const UspFilters& f);
