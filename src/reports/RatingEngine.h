#pragma once
// The ratings of the specialities and of the groups of one speciality over a period:
// grade counts, progress, teaching hours, absences and competition places. No widget
// here: the rating window shows these rows, tests and benchmarks drive them directly.
//
// One load reads the database with a fixed number of statements (specialities,
// groups, students, one grades query, one lessons query, one absences query and the
// hours per lesson), whatever the number of specialities, groups and students; both
// ratings are then aggregated from what it read. The grades and the absences of the
// period are read by their date indexes and summed per student as the rows come.

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <array>

class Database;

enum class RatingGradeKind {
    Month,  // monthly grades dated start <= date < end of the period
    Final,  // final grades dated within the final-grade window, both ends included
};

struct RatingQuery {
    // Lessons, absences and monthly grades count from periodStart to the day before
    // periodEnd.
    QDate periodStart;
    QDate periodEnd;
    RatingGradeKind gradeKind = RatingGradeKind::Month;
    QDate finalStart;
    QDate finalEnd;
    // Whether the lessons are counted (the teaching hours and man-hours); the summary
    // report prints neither.
    bool countLessons = true;
    // Monthly grades as the grades journal shows them: of the rows of one cell (a
    // student's grade of a subject in a month), dated anywhere in that month, only the
    // later (UspLaterRow), whatever its code, and that one only when its date lies within
    // the period. The rating counts every row of the period; the summary report counts
    // what the journal shows.
    bool shownMonthGrades = false;
};

// The window of final grades for a working date and the start of the rating period:
// from the first day of the working date's month in the period start's year to the
// day before the same day one year later (15.03.2023 and 10.09.2022 give
// 01.03.2022 – 28.02.2023).
void FinalGradeWindow(const QDate& workDate, const QDate& periodStart, QDate* start, QDate* end);

// Columns of the speciality list (0..26) and of the group list (0..25).
inline constexpr int kSpecialityColumnCount = 27;
inline constexpr int kGroupColumnCount = 26;
// The column of the final place, charted by default.
inline constexpr int kFinalPlaceColumn = 25;

// Captions of the columns, as the lists show them (column 0 and, for specialities,
// column 26 are the hidden keys).
QStringList SpecialityColumnCaptions();
QStringList GroupColumnCaptions();
// Whether a column holds a share (one decimal) rather than a whole number.
bool IsShareColumn(int column);

struct RatingRow {
    qint64 key = 0;  // the speciality's IDO or the group's IDG
    QString name;
    // Columns 2..25 (0 and 1 unused). Shares hold the one-decimal value they show, the
    // exact quotient rounded (ShareTenths); every other column a whole number.
    std::array<double, 26> values{};
    double value(int column) const {
        return column >= 0 && column < int(values.size()) ? values[size_t(column)] : 0;
    }
};

// A whole number, halves to the even neighbour.
double RoundHalfEven(double value);
// A cell as the lists and the printed rating show it: whole numbers as digits, shares
// with the decimal comma ("66,7", "50").
QString RatingCellText(int column, double value);

// Places (1 = best) into `column`, ranked by the column before it; direction 1 means
// a greater value is better, any other a smaller one. Equal values share a place and
// the following places are skipped (1, 1, 3).
// The speciality list compares whole numbers (66.6 and 67.4 share a place); the group
// list compares the one-decimal values it shows.
void RankListColumn(QList<RatingRow>& rows, int column, int direction);
void RankGroupColumn(QList<RatingRow>& rows, int column, int direction);

// What one load read of one group.
struct RatingGroup {
    qint64 key = 0;
    qint64 speciality = 0;
    QString name;
    qint64 students = 0;
    qint64 grades[4] = {};       // 5, 4, 3, 2
    qint64 gradedStudents = 0;   // with at least one of those marks
    qint64 goodStudents = 0;     // no 2 and no 3, a student without marks too
    qint64 failingStudents = 0;  // at least one 2
    qint64 lessons = 0;
    qint64 excused = 0;
    qint64 unexcused = 0;
};

struct RatingSpeciality {
    qint64 key = 0;
    QString name;
};

// What one load read, summed per group.
class RatingData {
public:
    // Reads the database for the query: every speciality (speciality == 0) or only
    // the groups of one speciality. ok() is false when a statement failed; the rows
    // then hold what was read before it.
    static RatingData load(Database& db, const RatingQuery& query, qint64 speciality = 0);

    bool ok() const { return ok_; }
    // The hours per lesson the rows count with: the settings record's value by the
    // journals' rule (1 stays 1, anything else counts 2).
    int lessonHours() const { return lessonHours_; }

    // One row per speciality, in key order, with all places.
    QList<RatingRow> specialityRows() const;
    // One row per group of the speciality, in key order, with all places.
    QList<RatingRow> groupRows(qint64 speciality) const;

    // What was read, as read: the specialities and the groups, each in key order.
    const QList<RatingSpeciality>& specialities() const { return specialities_; }
    const QList<RatingGroup>& groups() const { return groups_; }

private:
    bool ok_ = true;
    int lessonHours_ = 2;
    QList<RatingSpeciality> specialities_;
    QList<RatingGroup> groups_;  // in key order
};
