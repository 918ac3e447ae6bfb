#pragma once
// Writes of the attendance journal, without widgets: the hour step of one lesson, the
// type change and the delete of a student's day, the student day card (its fill, hour
// entry and save plan) and the absence over a period (a planner that runs slot by slot
// and stops where the student's lesson must be chosen). Every write is one transaction
// and raises the program's change counter.

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class Database;

// ---- the grid ----

struct MarkResult {
    bool ok = true;
    QString status;  // the status line's new text; empty for none
};

// One step of the hour cycle of one lesson: no row → H unexcused hours; then one hour
// less per step, unexcused before excused; at 0 the row goes. Duplicate rows of the
// lesson are removed first, keeping the oldest; a failed delete stops the step with
// "Ошибка: " and the error, and nothing is written.
MarkResult StepPosCell(Database& db, qint64 studId, const QDate& date, int lesson, qint64 subjectId,
                       int hoursPerLesson);
// Moves all hours of the student's day (of one subject, or all with subjectId 0) into
// excused (true) or unexcused hours. Refuses sums above 255.
MarkResult ChangePosType(Database& db, qint64 studId, const QDate& date, qint64 subjectId,
                         bool excused);
// Deletes the student's absences of the day (of one subject, or all with subjectId 0).
MarkResult DeletePosDay(Database& db, qint64 studId, const QDate& date, qint64 subjectId);

// ---- the student day card ----

// The hour fields hold 0 .. 255; the card's refusal of more.
constexpr int kMaxCardHours = 255;
inline const QString kHoursOver255 =
    QStringLiteral("Введите целое положительное число не больше 255.");

// A lesson of the day, or a line of stored rows that fit no lesson (lessonId 0): a
// whole-day row has lesson number 0.
struct CardLesson {
    qint64 lessonId = 0;
    int lesson = 0;  // number in the day
    qint64 subjectId = 0;
    QString subjectName;
    int subgroup = 0;
    bool subgroupNull = false;  // a stored line whose rows have no subgroup
    int nuv = 0;
    int uv = 0;
    QList<qint64> rowIds;  // the stored rows shown in this lesson (rowids of POS)
    // The hours as loaded: a lesson the user left so keeps its stored rows as they are.
    int loadedNuv = 0;
    int loadedUv = 0;
    QList<qint64> emptyRowIds;  // those of its rows that hold no hours
    bool changed() const { return nuv != loadedNuv || uv != loadedUv; }
};

// The card's state, filled with three reads and changed by the hour entry; nothing is
// written until the save.
class DayCard {
public:
    bool oneSubject = false;
    qint64 studId = 0;
    QDate date;
    qint64 predId = 0;

    bool studentFound = false;
    qint64 groupId = 0;
    int studentSubgroup = 0;
    QString studentName;  // "Фамилия Имя Отчество"
    QString groupText;    // "П-11, 2"
    QString subjectName;  // one-subject mode

    // All-subjects mode: the day's lessons by lesson number, then the lines of the
    // stored rows that fit none of them.
    QList<CardLesson> lessons;
    QMap<int, bool> lessonTaken;
    int cardUv = 0;  // one-subject mode
    int cardNuv = 0;
    QList<qint64> subjectRowIds;  // one-subject mode: the rows of the subject that day
    int loadedUv = 0;             // one-subject mode: the counts as loaded
    int loadedNuv = 0;
    QList<qint64> subjectEmptyRowIds;  // those of the subject's rows that hold no hours
    // Set when a read failed: the card then shows less than is stored and must not save.
    QString loadError;

    static DayCard Load(Database& db, bool oneSubject, qint64 studId, const QDate& date,
                        qint64 predId);

    // The hour cycle on a lesson row; kind 0 unexcused, 1 excused. False when the press
    // is ignored (the lesson number holds hours in another row).
    bool press(int row, int kind, int hoursPerLesson);
    // Delete on an hour cell.
    void clear(int row, int kind);
    // The toolbar's type change: one lesson row, or every row (row -1, the totals row);
    // in one-subject mode the card's two counts. A change that would put more than 255
    // hours into one field is refused: false, and nothing changes.
    bool setType(int row, bool excused);
    int totalNuv() const;
    int totalUv() const;

    struct Row {
        int lesson = 0;  // 0: none
        qint64 subjectId = 0;
        int subgroup = -1;  // -1: none
        int nuv = 0;
        int uv = 0;
    };
    struct SavePlan {
        QList<qint64> deleteRowIds;
        QList<Row> inserts;
    };
    // What the save deletes and adds: of what the card showed, the rows of each lesson
    // (or, with one subject, of the subject) whose hours the user changed, replaced by
    // one row of the hours shown, none where they are 0; and the rows that hold no hours.
    // A lesson left as loaded keeps its rows as they are stored (a date with a time, a
    // count beyond the hour field, several rows).
    SavePlan savePlan() const;
};

// Applies a save plan as one transaction; false with the error on a failure (nothing
// written). Hours outside 0 .. 255 fail. An empty plan writes nothing.
bool ApplyDayCardSave(Database& db, qint64 studId, const QDate& date, const DayCard::SavePlan& plan,
                      QString* error);

// The option frame of one kind set from a number of hours.
struct HourOptions {
    QStringList captions;  // the four lesson options: H, 2H, 3H, 4H
    int chosen = -1;       // 0 .. 3 a number of lessons, 4 "другое:", -1 none
    bool otherEnabled = false;
    QString otherText;
};
HourOptions OptionsForHours(int hours, int hoursPerLesson);

// The "другое:" text: its value, the text it should show and the message when the text
// was refused ("" when accepted).
struct OtherHours {
    int value = 0;
    QString text;
    QString message;
};
OtherHours CheckOtherHours(const QString& text);

// ---- the absence over a period ----

struct PeriodLesson {
    qint64 lessonId = 0;
    QDate date;
    int lesson = 0;
    qint64 subjectId = 0;
    int subgroup = 0;
};
struct PeriodRow {
    QDate date;
    int lesson = 0;
    qint64 subjectId = 0;
    int subgroup = 0;
    int uv = 0;
    int nuv = 0;
};
// One write of a run, applied in order: a delete of the student's rows in a slot (of
// one subgroup, or all with subgroup -1), or an insert.
struct PeriodOp {
    bool insert = false;
    PeriodRow row;  // the slot (date, lesson) and, for an insert, the row
    int deleteSubgroup = -1;
};
struct PeriodCandidate {
    qint64 subjectId = 0;
    int subgroup = 0;
    QString caption;  // "Физика (2 п/г)"
};

class PeriodPlanner {
public:
    // The group's lessons of the period by date, lesson number, subgroup and key, and
    // the student's stored rows of the period; subject names for the choice captions.
    PeriodPlanner(QList<PeriodLesson> lessons, QList<PeriodRow> studentRows,
                  QMap<qint64, QString> subjectNames);
    // A failed read gives an empty planner and the error in *error.
    static PeriodPlanner Load(Database& db, qint64 studId, const QDate& first, const QDate& last,
                              QString* error = nullptr);

    struct Step {
        bool done = false;
        QList<PeriodOp> ops;                // the segment's writes, in order
        QList<PeriodCandidate> candidates;  // when a choice is needed
        QDate date;                         // the slot that waits
        int lesson = 0;
    };
    // Runs from where it stood until the end or a slot that needs a choice. The kind
    // and hours are those of this press.
    Step run(bool excused, int hoursPerLesson);
    // Resolves the waiting slot with candidate `index` (remembered for later slots when
    // `remember`), then runs on.
    Step choose(int index, bool remember, bool excused, int hoursPerLesson);
    bool waiting() const { return waiting_; }
    int lessonCount() const { return int(lessons_.size()); }

private:
    QList<PeriodLesson> slotLessons(const QDate& d, int lesson) const;
    QList<int> slotRows(const QDate& d, int lesson) const;
    void apply(const PeriodOp& op, Step* step);

    QList<PeriodLesson> lessons_;
    QList<PeriodRow> rows_;
    QMap<qint64, QString> names_;
    int position_ = 0;
    bool waiting_ = false;
    QList<PeriodCandidate> candidates_;
    QList<QPair<qint64, int>> remembered_;
};

// Applies the writes of a whole run (every segment up to its end) as one transaction.
bool ApplyPeriodOps(Database& db, qint64 studId, const QList<PeriodOp>& ops, QString* error);
