#pragma once
// The lessons import: a schedule program's database (this program's schema, as a file
// of this program or a legacy Jet file) read for a period, its lessons of the period
// listed, and the merge of its directories, teaching loads and lessons into the working
// database by natural keys, in one transaction.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "import/SourceDatabase.h"

// Lessons of the source told in the window and never imported: how many, and the first
// of them in the file's order to name it.
struct ToldLessons {
    qint64 count = 0;
    QVariant firstId;     // its field ID
    QVariant firstValue;  // the value that tells why (a date as the file holds it…)
    void add(const QVariant& id, const QVariant& value) {
        if (count++ == 0) {
            firstId = id;
            firstValue = value;
        }
    }
};
// The lessons of the source (of no timetable project) whose date cannot be read: they lie
// in no period and are never imported.
using UnreadDates = ToldLessons;

// The tables the lessons import reads, as read from the source file for a period.
class LessonsSource {
public:
    // Reads the source for the period `from` to `to`: its directories whole, and of its
    // lessons and teaching loads only what the period takes (the lessons dated within it
    // without a timetable project, the loads they refer to and those whose dates meet
    // it); the other rows are let go as they are read and count nothing against the
    // readers' limits. Tables the file lacks stay empty and missing() names them.
    // nullptr with err filled when the file cannot be opened or read; when what the
    // period takes passes the limits, err says so and asks for a shorter period, and
    // *periodTooLarge is set.
    static std::unique_ptr<LessonsSource> open(const QString& path, const QDate& from,
                                               const QDate& to, DbError* err,
                                               bool* periodTooLarge = nullptr);
    // The same over tables already read (tests and benchmarks).
    static std::unique_ptr<LessonsSource> fromTables(
        const QList<std::pair<QString, SourceTable>>& tables);

    const SourceTable& table(const QString& name) const;
    bool has(const QString& name) const;
    QStringList missing() const;
    // The lessons of the whole file (or, from tables, of the rows given) whose date
    // cannot be read.
    const UnreadDates& unreadDates() const { return unread_; }

private:
    QList<std::pair<QString, SourceTable>> tables_;
    UnreadDates unread_;
};

// What the window says of the lessons whose date cannot be read (empty when there are
// none): how many, the first one's record and date, and that they are not imported.
QString UnreadDatesText(const UnreadDates& unread);

// Why the merge leaves out a lesson the window's list shows: its teacher, its teaching
// load, or the load's own teacher, group or subject cannot be found in the source, or the
// working database holds the lesson already (the same day, number, group, subgroup and
// subject; a second such lesson of the source among them).
enum LessonSkip : int { kSkipNoTeacher, kSkipNoLoad, kSkipLoadIncomplete, kSkipPresent };
inline constexpr int kLessonSkips = 4;

struct SkippedLessons {
    ToldLessons by[kLessonSkips];  // the first one's value: its date
    qint64 total() const {
        qint64 n = 0;
        for (const ToldLessons& t : by) n += t.count;
        return n;
    }
};

// Source teachers who share a name (by NameKey) with different personnel numbers: the
// merge takes each such name as one teacher.
struct NamesakeTeachers {
    qint64 names = 0;          // how many such names
    QString firstName;         // the first such name as the source writes it
    QStringList firstNumbers;  // its personnel numbers, in the source's order
};

// What the window tells under its list before OK, beside the lessons whose date cannot
// be read: the lessons of the period whose timetable project cannot be read (never
// imported), the listed lessons the merge will leave out (by the reasons the source
// alone shows: no teacher, no load, a load without its teacher, group or subject), and
// the namesake teachers.
struct LessonsListNotes {
    ToldLessons unreadProjects;  // the first one's value: its project as the file holds it
    SkippedLessons skipped;
    NamesakeTeachers namesakes;
};

// The texts of the notes (an empty text for each that has nothing to tell).
QString UnreadProjectsText(const ToldLessons& unread);
QString SkippedLessonsText(const SkippedLessons& skipped);
QString NamesakeTeachersText(const NamesakeTeachers& namesakes);

// The columns of the window's list: a hidden first one, then the six of a lesson.
inline constexpr int kLessonListColumns = 7;

// One lesson of the window's list: the texts of its columns 2 to 7 and its date.
struct LessonListRow {
    QDate date;
    QStringList texts;  // date, lesson number, teacher, group, subgroup, subject
};

// The source's lessons from `from` to `to` (inclusive) without a timetable project
// (IDR empty, 0, false or no as a flag's text), with their subject and group (a lesson
// without either is left out) and their teacher (empty when missing), in date order.
// False when the source lacks the tables the list needs. The room of the window's list of
// them is asked for (MakeRoomForList) once they are counted, before the first is built:
// memory too short for the list throws std::bad_alloc there. *notes, when given, gets what
// the window tells beside the list.
bool ListSourceLessons(const LessonsSource& source, const QDate& from, const QDate& to,
                       QList<LessonListRow>* rows, LessonsListNotes* notes = nullptr);

struct LessonsMergeResult {
    bool ok = false;
    int lessonsAdded = 0;
    // The lessons of the list the merge left out, by reason.
    SkippedLessons skipped;
    DbError error;
    // A value of the source that its working field does not take (too long, of another
    // kind, out of range): the source's table, record and field, as a sentence; a row
    // the working database refused: the source's table and record.
    QString refusedAt;
};

// Merges the source into db for the period: specialities, teachers, lesson types,
// groups, subjects, teaching loads (with their links), then the period's lessons that
// the working database does not hold yet (each written with the project 0, whatever form
// its empty project takes in the file). Every text is taken as the record card takes
// it (SourceText: a note keeps its lines, any other text is one line) and trimmed, then
// checked, matched by and stored as that one text: an
// empty one as no value, as the card stores it, and one the card requires empty (or
// missing) stops the merge. One transaction: on any failure nothing is stored.
LessonsMergeResult MergeLessons(Database* db, const LessonsSource& source, const QDate& from,
                                const QDate& to);

// What the user is told of a merge that ran, in its message box and the status line:
// "Импорт успешно завершен." only when it wrote every lesson of the list and at least
// one; else the lessons written and those of the list left out, by reason, as a warning.
struct LessonsMergeDone {
    QString message, status;
    bool warning = false;
};
LessonsMergeDone LessonsMergeDoneTexts(const LessonsMergeResult& result);

// What the user is told of a merge that failed: "Ошибка записи, данные не удалось
// импортировать." and the reason, which names the source's table and, where there is
// one, its record and field.
QString LessonsMergeFailureText(const LessonsMergeResult& result);

// The default period of the window opened on `today`: before the 16th the whole
// previous month, else the whole current month.
void DefaultLessonsPeriod(const QDate& today, QDate* from, QDate* to);
