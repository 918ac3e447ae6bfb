#pragma once
// The automatic calculation of monthly and final grades from lesson grades: the
// averages (without widgets) and the writer that replaces the grades of one group in
// one subject in one transaction.

#include <QDate>
#include <QList>
#include <QString>

class Database;

// The calculation's choices, as the dialog offers them.
enum class AutoCalcChoice {
    WholePeriod = 0,  // "За весь период обучения": monthly and final grades
    Month = 1,        // "За текущий месяц": monthly grades
    Range = 2,        // "За период": monthly grades
    FinalOnly = 3,  // "Итог (по текущим оценкам за весь период)": final grades
};

struct LessonGrade {
    qint64 student = 0;
    QDate date;
    int code = 0;
};

struct CalculatedGrade {
    qint64 student = 0;
    QDate date;  // the 1st of its month, or the final grade's date
    int code = 0;
    bool final = false;
};

// sum / count rounded to a whole grade, halves going to the even number (4.5 → 4,
// 3.5 → 4), in integers.
int RoundedAverage(qint64 sum, qint64 count);

// Lesson grades, ordered by student and date, in; per student a monthly grade for each
// month with counted grades (dated its 1st) and a final grade over all of them (dated
// finalDate). Passes (code 1) are not counted; a student or month with passes only
// gets nothing.
QList<CalculatedGrade> CalcAutoGrades(const QList<LessonGrade>& lessons, bool monthly, bool final,
                                      const QDate& finalDate);

struct AutoCalcRequest {
    qint64 groupId = 0;
    qint64 subjectId = 0;
    AutoCalcChoice choice = AutoCalcChoice::WholePeriod;
    QDate from;  // the lesson grades counted: from .. to, both days included
    QDate to;
    QDate finalDate;  // the end of the study period
    bool writesMonthly() const { return choice != AutoCalcChoice::FinalOnly; }
    bool writesFinal() const {
        return choice == AutoCalcChoice::WholePeriod || choice == AutoCalcChoice::FinalOnly;
    }
};

// The stored grades the calculation would replace, of every student of the group
// (expelled ones included), dated from .. to: a monthly grade only where the run writes
// a new one for the same student and month, and with FinalOnly a final grade only where
// the run writes the student's new one. Every other stored grade stays (a monthly grade
// dated the 1st lies before a range that starts later in its month). -1 when it could
// not be read.
int CountReplacedGrades(Database& db, const AutoCalcRequest& r);

struct AutoCalcResult {
    int monthly = 0;  // monthly grades written
    int finals = 0;   // final grades written (added or changed)
    int deleted = 0;  // stored grades replaced
};

// Reads the lesson grades of the group's students in the subject and range, deletes
// the grades they replace (as counted above) when `replace` is set, adds the monthly
// grades, and adds the final grades or changes the first stored final grade of from .. to
// in place. One transaction: false with the reason in *error leaves USP as it was.
bool WriteAutoGrades(Database& db, const AutoCalcRequest& r, bool replace, AutoCalcResult* result,
                     QString* error);
