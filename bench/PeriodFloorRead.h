#pragma once
// The read of the floor of the reports that sum a period per group (the ratings, the
// summary report): the least the engine must read for their figures. The specialities,
// the groups and the studying students with their group, then one plain read each of
// the period's marks and absences (and lessons, where the report counts them) by date
// range, summed per student in C++ as the rows come: no GROUP BY. The summary's marks
// are the monthly grades the journal shows, read in the order of their dates (which the
// date index gives without a sort), so that each student keeps only his current month.
// Apart from the benchmarks (PeriodFloor.h), so that a test can hold its figures against
// the program's.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "platform/Database.h"
#include "reports/RatingEngine.h"

struct PeriodFloorQuery {
    QDate start;  // absences and lessons: start <= date < end
    QDate end;
    bool monthMarks = true;  // the marks of the month, else the final marks
    QDate marksStart;        // marks: marksStart <= date < marksEnd
    QDate marksEnd;
    // The monthly marks the journal shows (the summary): of the rows of one cell (a
    // student's subject in a month), dated anywhere in that month, the last stored, counted
    // when it is dated from marksStart to marksEnd. Otherwise every row of those dates.
    bool shownMarks = false;
    bool lessons = true;
};

// The floor of a load of the program (RatingData::load of every speciality).
inline PeriodFloorQuery PeriodFloorQueryOf(const RatingQuery& program) {
    PeriodFloorQuery q;
    q.start = program.periodStart;
    q.end = program.periodEnd;
    q.monthMarks = program.gradeKind == RatingGradeKind::Month;
    q.marksStart = q.monthMarks ? program.periodStart : program.finalStart;
    q.marksEnd = q.monthMarks ? program.periodEnd : program.finalEnd.addDays(1);
    q.shownMarks = program.shownMonthGrades;
    q.lessons = program.countLessons;
    return q;
}

// What the floor sums, per group.
struct PeriodFloorGroup {
    qint64 students = 0;
    qint64 marks[4] = {};  // 5, 4, 3, 2
    qint64 graded = 0;     // students with a mark
    qint64 good = 0;       // with marks, none of them a 2 or a 3
    qint64 failing = 0;    // with a 2
    qint64 lessons = 0;
    qint64 excused = 0;
    qint64 unexcused = 0;
};
using PeriodFloorFigures = QHash<qint64, PeriodFloorGroup>;  // by group key

// The rows read; -1 when a statement fails. The figures per group go to `figures` when
// it is given.
inline qint64 ReadPeriodFloor(Database& db, const PeriodFloorQuery& q,
                              PeriodFloorFigures* figures = nullptr) {
    struct Cell {
        qint64 subject = 0;
        qint64 rowid = -1;
        int mark = 0;
        bool counts = false;
    };
    struct Student {
        qint64 group = 0;
        qint64 excused = 0;
        qint64 unexcused = 0;
        qint64 marks[4] = {};
        int low = 0;  // bit 1: a 2, bit 2: a 3
        qint64 month = -1;
        std::vector<Cell> cells;  // the shown row of each subject of the current month
    };
    qint64 rows = 0;
    // The names of the specialities and groups, as every figure is printed beside one.
    QHash<qint64, QString> names;
    for (const char* sql : {"SELECT IDO, NAIM FROM SPOTD", "SELECT IDG, NAIM FROM SPGRUP"}) {
        std::unique_ptr<Recordset> rs = db.openRecordset(QString::fromLatin1(sql));
        if (!rs) return -1;
        for (; !rs->eof(); rs->moveNext(), ++rows)
            names.insert(rs->value(0).toLongLong(), rs->value(1).toString());
    }
    QHash<qint64, Student> students;
    QHash<qint64, qint64> lessons;  // per group
    auto read = [&](const QString& sql, const QVariantList& params,
                    const std::function<void(std::span<const qint64>)>& row) {
        return db.readIntegers(sql, params, [&](std::span<const qint64> values) {
            ++rows;
            row(values);
        });
    };
    auto addMark = [](Student& s, int mark) {
        if (mark < 2 || mark > 5) return;
        ++s.marks[5 - mark];
        s.low |= mark == 2 ? 1 : (mark == 3 ? 2 : 0);
    };
    if (!read(QStringLiteral("SELECT ID, IDG FROM SPSTUD WHERE coalesce(prikazOtch, '') = ''"), {},
              [&](std::span<const qint64> row) { students[row[0]].group = row[1]; }))
        return -1;
    if (q.monthMarks && q.shownMarks) {
        auto closeMonth = [&](Student& s) {
            for (const Cell& c : s.cells)
                if (c.counts) addMark(s, c.mark);
            s.cells.clear();
        };
        // The whole months the dates touch.
        const QDate last = q.marksEnd.addDays(-1);
        const QDate from(q.marksStart.year(), q.marksStart.month(), 1);
        const QDate to = QDate(last.year(), last.month(), 1).addMonths(1);
        const bool wholeMonths = from == q.marksStart && to == q.marksEnd;
        QVariantList params;
        if (!wholeMonths) params << q.marksStart << q.marksEnd;
        params << from << to;
        if (!read(QStringLiteral("SELECT ID, IDD, DAT, substr(DAT, 6, 2), OC, rowid, ") +
                      (wholeMonths ? QStringLiteral("1") : QStringLiteral("DAT >= ? AND DAT < ?")) +
                      QStringLiteral(" FROM USP WHERE DAT >= ? AND DAT < ? AND TEK = 0 AND it = 0 "
                                     "ORDER BY DAT"),
                  params, [&](std::span<const qint64> row) {
                      const auto s = students.find(row[0]);
                      if (s == students.end()) return;
                      const qint64 month = row[2] * 12 + row[3];
                      if (month != s->month) {
                          closeMonth(*s);
                          s->month = month;
                      }
                      Cell* cell = nullptr;
                      for (Cell& c : s->cells)
                          if (c.subject == row[1]) cell = &c;
                      if (!cell) cell = &s->cells.emplace_back(Cell{row[1]});
                      if (row[5] > cell->rowid)
                          *cell = Cell{row[1], row[5], int(row[4]), row[6] != 0};
                  }))
            return -1;
        for (Student& s : students) closeMonth(s);
    } else {
        const QString kind = q.monthMarks ? QStringLiteral("it = 0") : QStringLiteral("it <> 0");
        if (!read(QStringLiteral("SELECT ID, OC FROM USP WHERE DAT >= ? AND DAT < ? AND OC "
                                 "BETWEEN 2 AND 5 AND TEK = 0 AND ") +
                      kind,
                  {q.marksStart, q.marksEnd}, [&](std::span<const qint64> row) {
                      const auto s = students.find(row[0]);
                      if (s != students.end()) addMark(*s, int(row[1]));
                  }))
            return -1;
    }
    if (q.lessons &&
        !read(QStringLiteral("SELECT IDG FROM UROKI WHERE DAT >= ? AND DAT < ? AND "
                             "coalesce(IDGG, 0) IN (0, 1)"),
              {q.start, q.end}, [&](std::span<const qint64> row) { ++lessons[row[0]]; }))
        return -1;
    if (!read(QStringLiteral("SELECT ID, uv, nuv FROM POS WHERE dat >= ? AND dat < ?"),
              {q.start, q.end}, [&](std::span<const qint64> row) {
                  const auto s = students.find(row[0]);
                  if (s == students.end()) return;
                  s->excused += row[1];
                  s->unexcused += row[2];
              }))
        return -1;
    PeriodFloorFigures sums;
    for (const Student& s : std::as_const(students)) {
        PeriodFloorGroup& g = sums[s.group];
        ++g.students;
        g.excused += s.excused;
        g.unexcused += s.unexcused;
        qint64 marks = 0;
        for (int k = 0; k < 4; ++k) {
            g.marks[k] += s.marks[k];
            marks += s.marks[k];
        }
        if (marks > 0) {
            ++g.graded;
            if (s.low == 0) ++g.good;
            if (s.low & 1) ++g.failing;
        }
    }
    for (auto l = lessons.cbegin(); l != lessons.cend(); ++l) sums[l.key()].lessons = l.value();
    if (figures) *figures = std::move(sums);
    return rows;
}

// Where the floor's figures differ from what the program read (RatingData::load), group
// by group: empty when they agree, so that a floor is known to count what its operation
// counts. The program counts a student without marks among the good ones; the floor not.
inline QString PeriodFloorDifference(const PeriodFloorFigures& floor, const RatingData& program) {
    QString text;
    for (const RatingGroup& g : program.groups()) {
        const PeriodFloorGroup f = floor.value(g.key);
        const qint64 mine[] = {f.students, f.marks[0], f.marks[1], f.marks[2], f.marks[3], f.graded,
                               f.good,     f.failing,  f.lessons,  f.excused,  f.unexcused};
        const qint64 theirs[] = {g.students,
                                 g.grades[0],
                                 g.grades[1],
                                 g.grades[2],
                                 g.grades[3],
                                 g.gradedStudents,
                                 g.goodStudents - (g.students - g.gradedStudents),
                                 g.failingStudents,
                                 g.lessons,
                                 g.excused,
                                 g.unexcused};
        QStringList a;
        QStringList b;
        for (size_t i = 0; i < std::size(mine); ++i) {
            a << QString::number(mine[i]);
            b << QString::number(theirs[i]);
        }
        if (a != b)
            text += QStringLiteral("group %1: floor %2, program %3\n")
                        .arg(g.key)
                        .arg(a.join(QLatin1Char(' ')), b.join(QLatin1Char(' ')));
    }
    return text;
}
