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

// The lessons of the source (of no timetable project) whose date cannot be read: they lie
// in no period and are never imported. The first of them in the file's order is kept to
// name it.
struct UnreadDates {
    qint64 count = 0;
    QVariant firstId;     // its field ID
    QVariant firstValue;  // its date as the file holds it
};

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

// The columns of the window's list: a hidden first one, then the six of a lesson.
inline constexpr int kLessonListColumns = 7;

// One lesson of the window's list: the texts of its columns 2 to 7 and its date.
struct LessonListRow {
    QDate date;
    QStringList texts;  // date, lesson number, teacher, group, subgroup, subject
};

// The source's lessons from `from` to `to` (inclusive) without a timetable project
// (IDR empty, 0 or false), with their subject and group (a lesson without either is
// left out) and their teacher (empty when missing), in date order. False when the source
// lacks the tables the list needs. The room of the window's list of them is asked for
// (MakeRoomForList) once they are counted, before the first is built: memory too short
// for the list throws std::bad_alloc there.
bool ListSourceLessons(const LessonsSource& source, const QDate& from, const QDate& to,
                       QList<LessonListRow>* rows);

struct LessonsMergeResult {
    bool ok = false;
    int lessonsAdded = 0;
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

// What the user is told of a merge that failed: "Ошибка записи, данные не удалось
// импортировать." and the reason, which names the source's table and, where there is
// one, its record and field.
QString LessonsMergeFailureText(const LessonsMergeResult& result);

// The default period of the window opened on `today`: before the 16th the whole
// previous month, else the whole current month.
void DefaultLessonsPeriod(const QDate& today, QDate* from, QDate* to);
