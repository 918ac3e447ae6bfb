#pragma once
// What a cell of the grades grid stands for, and the one change of USP that an entry
// makes there: add, change or delete the grade of one student in one subject.

#include <QDate>
#include <QList>
#include <QString>

#include "grades/UspGrid.h"

class Database;

enum class GradeKind { None, Lesson, Monthly, Final };

// The grade a cell stands for. Rows of USP are looked up by the student, the subject,
// the kind's flags and a date from..to (both days included, whatever time of day a
// stored date carries).
struct GradeTarget {
    GradeKind kind = GradeKind::None;
    QDate from;
    QDate to;
    QDate newDate;                // DAT of a new row
    bool redateOnChange = false;  // a changed final grade takes newDate
    bool isFinal() const { return kind == GradeKind::Final; }
    bool isLesson() const { return kind == GradeKind::Lesson; }
};

// The cell of grid column gridColumn (2 onwards; the name columns stand for nothing)
// under the filters, with the data columns of the last build:
// - month view: the lesson grade of day gridColumn - 1 of the month and year;
// - study-year view, a month column: the monthly grade of that month, dated its 1st;
// - "Итог": the final grade, looked up over the period the grid shows and dated the
//   end of the study period in the grid's years (over two calendar years: the last
//   day of the shown period).
GradeTarget ResolveGradeTarget(const UspFilters& f, const QList<UspColumn>& columns,
                               int gridColumn);

// Writes the code for the cell: -1 deletes every matching row; another code changes
// the last stored matching row, the one the grid shows (re-dating a final grade), or
// adds one. One transaction;
// false with the reason in *error when nothing was stored.
bool SaveUspGrade(Database& db, qint64 studentId, qint64 subjectId, const GradeTarget& t, int code,
                  QString* error);

// The code the database holds for the cell: the last stored matching row's grade, -1 when
// there is none (or it cannot be read).
int ReadUspGrade(Database& db, qint64 studentId, qint64 subjectId, const GradeTarget& t);
