#pragma once
// The lessons list read a screen at a time. A college has hundreds of thousands of
// lessons: the list never reads them all at once, and each read starts where the last
// one stopped (by the sort value and the row key of the last row read), so that every
// page costs about the same however far down the list it is.
//
// Orders (list columns 1..6): the date, the lesson number and the subgroup by their
// values, the teacher, the group and the subject by their names (in the Russian
// alphabetical order of their own directories). Rows with the same value follow in
// the order they were entered (their key); a descending order is the exact reverse of
// the ascending one. Lessons without a value (an empty date, number or subgroup) come
// first ascending and last descending. Like the full list always did, a lesson whose
// subject, teacher or group is missing is not shown.
//
// Every page is one query (two when a run of equal values ends inside it; one more
// per teacher, group or subject without lessons passed over), with bound values only.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <limits>

struct LessonRow {
    static constexpr qint32 kEmpty = std::numeric_limits<qint32>::min();

    qint64 id = 0;
    QString day;  // the date as stored (shared by the lessons of one day)
    qint32 number = kEmpty;
    qint32 subgroup = kEmpty;
    qint32 teacher = 0;
    qint32 group = 0;
    qint32 subject = 0;
};

class LessonPages {
public:
    enum Column : int {
        kDate = 1,
        kNumber = 2,
        kTeacher = 3,
        kGroup = 4,
        kSubgroup = 5,
        kSubject = 6,
    };

    // The order (a list column 1..6; any other number orders by date) and its direction;
    // reading starts again from the first row.
    void setOrder(int column, bool descending);
    int orderColumn() const { return column_; }
    bool descending() const { return descending_; }

    // Back to the first row of the order. The names' order of the teachers, groups or
    // subjects is read again when the list is ordered by one of them.
    void restart();

    // Up to `count` rows that follow the ones read since the last restart; fewer only
    // at the end of the list (or when the database fails, which ends the list too).
    QList<LessonRow> next(int count);
    bool atEnd() const { return atEnd_; }

    // The text of a row in list column 1..6, as the list shows it.
    QString text(const LessonRow& row, int column) const;

    // The last page query run and its values, for checks of how the engine runs it.
    QString lastQuery() const { return lastSql_; }
    QVariantList lastParams() const { return lastParams_; }

private:
    bool byName() const;
    QString valueField() const;  // the field a value order reads ("DAT", "UR", "IDGG")
    QString nameField() const;   // the key a name order reads ("IDP", "IDG", "IDD")
    // Runs one page query and appends its rows; the number of rows it gave.
    int read(const QString& where, const QVariantList& params, const QString& order, int limit,
             QList<LessonRow>* out);
    QString intern(const QString& text);

    int column_ = kDate;
    bool descending_ = false;
    bool atEnd_ = false;

    // Value orders: the empty values and the others are two stretches, read in the
    // direction's order; within the values the last row read is (lastValue_, lastId_).
    int stretch_ = 0;  // 0 or 1: which of the two stretches is being read
    bool haveLast_ = false;
    bool sameValueDone_ = false;  // the rows with lastValue_ after lastId_ are read
    QVariant lastValue_;
    qint64 lastId_ = 0;

    // Name orders: the teachers, groups or subjects in the order of their names.
    QList<qint64> owners_;
    int owner_ = 0;

    QHash<qint32, QString> teachers_;
    QHash<qint32, QString> groups_;
    QHash<qint32, QString> subjects_;
    QHash<QString, QString> days_;
    QString lastSql_;
    QVariantList lastParams_;
};
