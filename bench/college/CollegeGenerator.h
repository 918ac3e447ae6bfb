#pragma once
// A college-size program database for benchmarks: departments, groups with students
// in two subgroups (some expelled), teachers, subjects, a teaching load per group and
// semester with linked rows, several study years of lessons, absences and grades of
// every kind (some monthly grades entered over), holidays and users. The journals are
// written day by day across all groups, as a college fills its file, so that one
// student's rows lie spread over the file as they would in a real one. The same seed and
// size give the same file.

#include <QString>
#include <QtGlobal>

struct CollegeSize {
    int departments = 4;
    int groups = 80;
    int studentsPerGroup = 25;  // about: each group gets 2 fewer to 2 more
    int teachers = 120;
    int subjects = 60;
    int studyYears = 3;  // ending with the study year 2022/23, the file's study period
    int lessonsPerDay = 6;
    qint64 absences = 2000000;  // about: rows of POS
    qint64 grades = 1000000;    // about: rows of USP, of every kind
    // False: no absences and no grades at all; the directories, the teaching load and
    // the lessons are written as they are with them (for what reads no journal).
    bool journals = true;

    // The default college times scale (scale 1 is the default).
    static CollegeSize atScale(int scale);
};

struct CollegeCounts {
    qint64 departments = 0;
    qint64 groups = 0;
    qint64 students = 0;
    qint64 expelled = 0;
    qint64 teachers = 0;
    qint64 subjects = 0;
    qint64 loads = 0;
    qint64 linkedLoads = 0;
    qint64 lessons = 0;
    qint64 absences = 0;
    qint64 lessonGrades = 0;
    qint64 monthlyGrades = 0;
    qint64 regradedMonthly = 0;  // second rows of a monthly grade's cell, among the monthly
    qint64 finalGrades = 0;
    qint64 passes = 0;  // final grades "Зачет", counted among the final grades
    qint64 holidays = 0;
    qint64 users = 0;
    qint64 grades() const { return lessonGrades + monthlyGrades + finalGrades; }
    // One line per table, for reports.
    QString toText() const;
};

// Writes a new database at path (which must not exist): the schema through the program's
// own create and check, then the rows in one transaction. False with error set on a
// failure; the half-written file is removed.
bool GenerateCollegeDatabase(const QString& path, const CollegeSize& size, quint32 seed,
                             CollegeCounts* counts, QString* error);
