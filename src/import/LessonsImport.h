#pragma once
// The lessons import: a schedule program's database (this program's schema, as a file
// of this program or a legacy Jet file) read for a period, its lessons of the period
// listed, and the merge of its directories, teaching loads and lessons into the working
// database by natural keys, in one transaction.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "import/SourceDatabase.h"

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

private:
    QList<std::pair<QString, SourceTable>> tables_;
};

// One lesson of the window's list: the texts of its columns 2 to 7 and its date.
struct LessonListRow {
    QDate date;
    QStringList texts;  // date, lesson number, teacher, group, subgroup, subject
};

// The source's lessons from `from` to `to` (inclusive) without a timetable project
// (IDR 0 or empty), with their subject and group (a lesson without either is left
// out) and their teacher (empty when missing), in date order. False when the source
// lacks the tables the list needs.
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
// the working database does not hold yet. Every text is trimmed as the record card
// trims it (TrimmedText), then checked, matched by and stored as that one text: an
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
