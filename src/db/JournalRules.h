#pragma once
// Rules the attendance and grades journals share, without widgets: which days and
// months are open for marking, which subjects a period lists, and how many academic
// hours one lesson counts. Each read below is one set query on the database passed in.
//
// Terms. A group's journal is filtered by a subject (0 = "Все дисциплины", all
// subjects) and a subgroup (n > 0 = subgroup n; 0 or -1 = the whole group). Dates are
// whole days; "first .. last" is a period with both ends included.

#include <QDate>
#include <QList>
#include <QString>
#include <QVector>

class Database;

// ---- hours per lesson ----

// A stored hours-per-lesson value as the journals use it: 1 or 2; anything else
// (0, negative, above 2, empty) reads as 2, as the options dialog reads it.
int NormalizedHoursPerLesson(qint64 stored);
// gHoursPerLesson by that rule.
int JournalHoursPerLesson();
// RASP.mnj read afresh by that rule (2 when it cannot be read); gHoursPerLesson takes
// the value, so every later reader sees it.
int ReadHoursPerLesson(Database& db);

// ---- the open-period rule (schedule option off) ----

// One teaching-load row of a group. An invalid start limits no day; an invalid end
// closes every day (the row covers nothing).
struct LoadPeriod {
    qint64 subjectId = 0;
    int subgroup = 0;  // 0 = the whole group
    QDate start;
    QDate end;
};

// The load rows of a group, in stored order (one statement). Empty on a failure.
QList<LoadPeriod> ReadGroupLoads(Database& db, qint64 groupId);

// Whether the rows open some day of first .. last. A row counts when it is of the
// chosen subject (of any subject for subjectId 0); for a chosen subgroup n > 0, when it
// is of subgroup n or of the whole group (0); for the whole group (n <= 0), of any
// subgroup. It opens the days from its start (or from always, without one) to its end
// (none, without one). Row order never matters.
bool LoadsOpenPeriod(const QList<LoadPeriod>& loads, qint64 subjectId, int subgroup,
                     const QDate& first, const QDate& last);
inline bool LoadsOpenDay(const QList<LoadPeriod>& loads, qint64 subjectId, int subgroup,
                         const QDate& day) {
    return LoadsOpenPeriod(loads, subjectId, subgroup, day, day);
}

// ---- open days and months, either option ----

// The days of a month open for marking: element d (1 .. days of the month) is true
// when day d is open; element 0 is unused. Schedule option on: the group has a lesson
// that day (of the chosen subject; lessons of every subgroup count). Off: the load
// rule above. One statement.
QVector<bool> OpenDaysOfMonth(Database& db, qint64 groupId, qint64 subjectId, int subgroup,
                              int year, int month, bool useSchedule);
// Whether some day of first .. last is open by the same rules (the grades journal asks
// this of a month). One statement.
bool IsPeriodOpen(Database& db, qint64 groupId, qint64 subjectId, int subgroup, const QDate& first,
                  const QDate& last, bool useSchedule);

// ---- the subjects of a period ----

struct SubjectEntry {
    qint64 id = 0;  // SPPRED.IDD
    QString name;   // SPPRED.NAIM
};

// The subjects a group's journal lists for first .. last, each once, by name. Schedule
// option on: subjects with a lesson of the group in the period. Off: subjects with a
// load row of the group that overlaps the period (start <= last and end >= first; a
// row without either date lists nothing). Either way the row's subgroup (empty = 0)
// must equal `subgroup` itself, so the whole group (0) lists only whole-group lessons
// and loads. One statement; empty on a failure.
QList<SubjectEntry> SubjectsOfPeriod(Database& db, qint64 groupId, int subgroup, const QDate& first,
                                     const QDate& last, bool useSchedule);
