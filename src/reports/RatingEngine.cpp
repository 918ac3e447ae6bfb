#include "reports/RatingEngine.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "db/DataAccess.h"
#include "db/JournalRules.h"
#include "grades/UspGrid.h"
#include "grades/UspStats.h"
#include "platform/Database.h"

namespace {

// The not-expelled students; an expulsion order of empty text counts as none.
const QString kStudying = QStringLiteral("coalesce(SPSTUD.prikazOtch, '') = ''");

// A speciality's students, groups or lessons: "AND <key> IN (...)" for one speciality.
QString ofSpeciality(const QString& keyExpr, const char* subquery, qint64 speciality) {
    if (speciality == 0) return QString();
    return QStringLiteral(" AND ") + keyExpr + QStringLiteral(" IN (") +
           QString::fromLatin1(subquery) + QStringLiteral(")");
}

const char* const kStudentsOfSpeciality =
    "SELECT SPSTUD.ID FROM SPSTUD INNER JOIN SPGRUP ON SPSTUD.IDG = SPGRUP.IDG "
    "WHERE SPGRUP.IDO = ?";
const char* const kGroupsOfSpeciality = "SELECT SPGRUP.IDG FROM SPGRUP WHERE SPGRUP.IDO = ?";

// A share as the documents count it (ShareTenths), kept as the one-decimal value shown.
double share(qint64 part, qint64 whole) { return double(ShareTenths(part, whole)) / 10.0; }

// The measure columns and the places, from the counts already in columns 2..7, 10,
// 15..20 and the students and man-hours of each row.
void completeRows(QList<RatingRow>& rows, const QList<qint64>& students,
                  const QList<qint64>& manHours, bool specialityList) {
    for (int i = 0; i < rows.size(); ++i) {
        auto& v = rows[i].values;
        const auto whole = [&v](int c) { return qint64(v[size_t(c)]); };
        v[3] = double(whole(4) + whole(5) + whole(6) + whole(7));
        v[8] = share(whole(4) + whole(5), whole(3));
        v[11] = share(whole(10), students[i]);
        v[13] = share(students[i] - whole(15), students[i]);
        v[17] = double(manHours[i]);
        v[21] = share(manHours[i] - whole(18), manHours[i]);
        v[22] = share(manHours[i] - whole(20), manHours[i]);
    }
    const auto rank = specialityList ? RankListColumn : RankGroupColumn;
    for (int column : {9, 12, 14, 23}) rank(rows, column, 1);
    for (RatingRow& row : rows)
        row.values[24] = row.values[9] + row.values[12] + row.values[14] + row.values[23];
    rank(rows, kFinalPlaceColumn, -1);
}

void rankBy(QList<RatingRow>& rows, int column, int direction, double (*reading)(double)) {
    if (column < 1 || column >= int(RatingRow{}.values.size())) return;
    QList<double> values;
    values.reserve(rows.size());
    for (const RatingRow& row : rows) values << reading(row.values[size_t(column - 1)]);
    for (int i = 0; i < rows.size(); ++i) {
        int place = 1;
        for (double other : values)
            if (direction == 1 ? other > values[i] : other < values[i]) ++place;
        rows[i].values[size_t(column)] = place;
    }
}

// The shown one-decimal value, as tenths, so that equal texts compare equal.
double tenths(double value) { return RoundHalfEven(value * 10.0); }

}  // namespace

void FinalGradeWindow(const QDate& workDate, const QDate& periodStart, QDate* start, QDate* end) {
    const QDate from(periodStart.year(), workDate.month(), 1);
    if (start) *start = from;
    if (end) *end = from.addYears(1).addDays(-1);
}

QStringList SpecialityColumnCaptions() {
    return {QString(),
            QStringLiteral("Специальность"),
            QStringLiteral("Количество групп"),
            QStringLiteral("Количество оценок"),
            QStringLiteral("5"),
            QStringLiteral("4"),
            QStringLiteral("3"),
            QStringLiteral("2"),
            QStringLiteral("% повышенных оценок"),
            QStringLiteral("Место"),
            QStringLiteral("Учащихся на 4 и 5"),
            QStringLiteral("Качественная успеваемость"),
            QStringLiteral("Место"),
            QStringLiteral("Успеваемость общая"),
            QStringLiteral("Место"),
            QStringLiteral("Количество не успевающих"),
            QStringLiteral("Выдано учебных часов"),
            QStringLiteral("Человеко/часов"),
            QStringLiteral("Пропуски учебных часов"),
            QStringLiteral("По уваж. причинам"),
            QStringLiteral("По не уваж. причинам"),
            QStringLiteral("Посещаемость"),
            QStringLiteral("С учетом уваж. причин"),
            QStringLiteral("Место"),
            QStringLiteral("Баллов по местам"),
            QStringLiteral("Место по уч. заведению"),
            QString()};
}

QStringList GroupColumnCaptions() {
    QStringList captions = SpecialityColumnCaptions();
    captions.removeLast();
    captions[1] = QStringLiteral("Группа");
    captions[2] = QStringLiteral("Человек в группе");
    captions[13] = QStringLiteral("Успеваемост общая");
    captions[21] = QStringLiteral("Посещаемоть");
    return captions;
}

bool IsShareColumn(int column) {
    return column == 8 || column == 11 || column == 13 || column == 21 || column == 22;
}

double RoundHalfEven(double value) {
    // The default rounding mode rounds halves to the even neighbour.
    return std::nearbyint(value);
}

QString RatingCellText(int column, double value) {
    if (!IsShareColumn(column)) return QString::number(qint64(std::llround(value)));
    // A share holds the one-decimal value it shows: its tenths are whole.
    return QuotientText(qint64(RoundHalfEven(value * 10.0)), 10, 1);
}

void RankListColumn(QList<RatingRow>& rows, int column, int direction) {
    rankBy(rows, column, direction, RoundHalfEven);
}

void RankGroupColumn(QList<RatingRow>& rows, int column, int direction) {
    rankBy(rows, column, direction, tenths);
}

RatingData RatingData::load(Database& db, const RatingQuery& query, qint64 speciality) {
    RatingData data;
    const QVariantList one = speciality ? QVariantList{speciality} : QVariantList{};
    auto open = [&](const QString& sql, const QVariantList& params) {
        std::unique_ptr<Recordset> rs = db.openRecordset(sql, params);
        if (!rs) data.ok_ = false;
        return rs;
    };

    // Hours per lesson of the settings record, read as the journals read it (1 or 2).
    data.lessonHours_ = NormalizedHoursPerLesson(
        ValKey(db.scalar(QStringLiteral("SELECT MNJ FROM RASP ORDER BY rowid LIMIT 1"))));

    if (speciality == 0) {
        if (auto rs = open(QStringLiteral("SELECT IDO, NAIM FROM SPOTD ORDER BY IDO"), {}))
            for (rs->moveFirst(); !rs->eof(); rs->moveNext())
                data.specialities_.append({rs->value(0).toLongLong(), rs->value(1).toString()});
    }

    QHash<qint64, int> groupIndex;
    {
        QString sql = QStringLiteral("SELECT IDG, IDO, NAIM FROM SPGRUP");
        if (speciality) sql += QStringLiteral(" WHERE IDO = ?");
        if (auto rs = open(sql + QStringLiteral(" ORDER BY IDG"), one)) {
            for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
                RatingGroup g;
                g.key = rs->value(0).toLongLong();
                g.speciality = rs->value(1).toLongLong();
                g.name = rs->value(2).toString();
                groupIndex.insert(g.key, int(data.groups_.size()));
                data.groups_.append(g);
            }
        }
    }

    // The big reads take their numbers one row at a time and sum them as they come: no
    // sort, and nothing kept but the sums.
    auto read = [&](const QString& sql, const QVariantList& params,
                    const std::function<void(std::span<const qint64>)>& row) {
        if (!db.readIntegers(sql, params, row)) data.ok_ = false;
    };

    // A subject of a student's month and the row of it the journal shows.
    struct ShownCell {
        qint64 subject = 0;
        qint64 rowid = -1;
        int code = 0;
        bool inPeriod = false;  // the shown row's date lies within the period
    };
    // Students who count, with their group and the marks they have (bit 1: a 2, bit 2:
    // a 3, bit 3: any mark); expelled ones stay out of every count.
    struct Student {
        int group = 0;
        int marks = 0;
        // The monthly grades shown in the month read last (year * 12 + month).
        qint64 month = -1;
        std::vector<ShownCell> cells;
    };
    QHash<qint64, Student> students;
    {
        QString sql = QStringLiteral("SELECT SPSTUD.ID, SPSTUD.IDG FROM SPSTUD WHERE ") + kStudying;
        sql += ofSpeciality(QStringLiteral("SPSTUD.IDG"), kGroupsOfSpeciality, speciality);
        read(sql, one, [&](std::span<const qint64> row) {
            const int g = groupIndex.value(row[1], -1);
            if (g < 0) return;
            students[row[0]].group = g;
            ++data.groups_[g].students;
        });
    }

    // A mark of a student who counts: into his group's counts and his own.
    auto countMark = [&](Student& student, int mark) {
        if (mark < 2 || mark > 5) return;
        ++data.groups_[student.group].grades[5 - mark];
        student.marks |= 4 | (mark == 2 ? 1 : 0) | (mark == 3 ? 2 : 0);
    };
    // Monthly grades as the journal shows them. Its cell (student, subject, month) shows
    // the later of the rows dated anywhere in its month, so the months the period touches
    // are read whole; the shown row counts when its own date lies within the period (a
    // period from the 15th leaves out a cell whose shown row is dated the 5th, even when an
    // earlier row of the cell is dated the 20th). The rows are read in the order of their
    // dates, which the date index gives without a sort (it holds the subject too, so no
    // table row is read): the rows of one student's month come together, and he keeps only
    // the shown row of each subject of his current month, counted when his next month
    // begins or the read ends. Without the index the engine sorts, and the figures stay.
    if (query.shownMonthGrades && query.gradeKind == RatingGradeKind::Month) {
        const auto countMonth = [&](Student& student) {
            for (const ShownCell& cell : student.cells)
                if (cell.inPeriod) countMark(student, cell.code);
            student.cells.clear();
        };
        const QDate last = query.periodEnd.addDays(-1);
        if (query.periodStart.isValid() && last.isValid() && query.periodStart <= last) {
            const QDate readFrom(query.periodStart.year(), query.periodStart.month(), 1);
            const QDate readTo = QDate(last.year(), last.month(), 1).addMonths(1);
            // A period of whole months holds every row read: no date to compare.
            const bool wholeMonths = readFrom == query.periodStart && readTo == query.periodEnd;
            QVariantList params;
            if (!wholeMonths) params << query.periodStart << query.periodEnd;
            params << readFrom << readTo;
            // The year and the month as the engine reads the leading number of a text.
            QString sql =
                QStringLiteral(
                    "SELECT USP.ID, USP.IDD, USP.DAT, substr(USP.DAT, 6, 2), USP.OC, USP.rowid, ") +
                (wholeMonths ? QStringLiteral("1")
                             : QStringLiteral("USP.DAT >= ? AND USP.DAT < ?")) +
                QStringLiteral(
                    " FROM USP WHERE USP.DAT >= ? AND USP.DAT < ? AND coalesce(USP.TEK, 0) = 0 "
                    "AND coalesce(USP.it, 0) = 0");
            sql += ofSpeciality(QStringLiteral("USP.ID"), kStudentsOfSpeciality, speciality);
            sql += QStringLiteral(" ORDER BY USP.DAT");
            read(sql, params + one, [&](std::span<const qint64> row) {
                const auto found = students.find(row[0]);
                if (found == students.end()) return;
                Student& student = *found;
                const qint64 month = row[2] * 12 + row[3];
                if (month != student.month) {
                    countMonth(student);
                    student.month = month;
                }
                auto cell = std::find_if(student.cells.begin(), student.cells.end(),
                                         [&](const ShownCell& c) { return c.subject == row[1]; });
                if (cell == student.cells.end())
                    cell = student.cells.insert(cell, ShownCell{row[1], -1, 0, false});
                if (UspLaterRow(row[5], &cell->rowid)) {
                    cell->code = int(row[4]);
                    cell->inPeriod = row[6] != 0;
                }
            });
        }
        for (Student& student : students) countMonth(student);
    } else {
        // Grades of the kind in its window, marks 2..5 only ("Зачет" counts nowhere).
        QString sql = QStringLiteral(
            "SELECT USP.ID, USP.OC FROM USP WHERE USP.OC BETWEEN 2 AND 5 "
            "AND coalesce(USP.TEK, 0) = 0 AND USP.DAT >= ? AND USP.DAT < ?");
        QVariantList params;
        if (query.gradeKind == RatingGradeKind::Month) {
            sql += QStringLiteral(" AND coalesce(USP.it, 0) = 0");
            params << query.periodStart << query.periodEnd;
        } else {
            sql += QStringLiteral(" AND coalesce(USP.it, 0) <> 0");
            // The last day of the window counts whole.
            params << query.finalStart << query.finalEnd.addDays(1);
        }
        sql += ofSpeciality(QStringLiteral("USP.ID"), kStudentsOfSpeciality, speciality);
        read(sql, params + one, [&](std::span<const qint64> row) {
            const auto student = students.find(row[0]);
            if (student != students.end()) countMark(*student, int(row[1]));
        });
    }
    {
        for (const Student& student : std::as_const(students)) {
            RatingGroup& g = data.groups_[student.group];
            if (student.marks != 0) ++g.gradedStudents;
            if ((student.marks & 3) == 0) ++g.goodStudents;
            if (student.marks & 1) ++g.failingStudents;
        }
    }

    // Lessons of the whole group (subgroup empty or 0) or of its first subgroup, by the
    // date index.
    if (query.countLessons) {
        QString sql = QStringLiteral(
            "SELECT UROKI.IDG FROM UROKI WHERE UROKI.DAT >= ? AND UROKI.DAT < ? "
            "AND coalesce(UROKI.IDGG, 0) IN (0, 1)");
        sql += ofSpeciality(QStringLiteral("UROKI.IDG"), kGroupsOfSpeciality, speciality);
        read(sql, QVariantList{query.periodStart, query.periodEnd} + one,
             [&](std::span<const qint64> row) {
                 const int g = groupIndex.value(row[0], -1);
                 if (g >= 0) ++data.groups_[g].lessons;
             });
    }

    // Absent hours of the period, by the date index.
    {
        QString sql = QStringLiteral(
            "SELECT POS.ID, POS.uv, POS.nuv FROM POS WHERE POS.dat >= ? AND POS.dat < ?");
        sql += ofSpeciality(QStringLiteral("POS.ID"), kStudentsOfSpeciality, speciality);
        read(sql, QVariantList{query.periodStart, query.periodEnd} + one,
             [&](std::span<const qint64> row) {
                 const auto student = students.constFind(row[0]);
                 if (student == students.cend()) return;
                 RatingGroup& g = data.groups_[student->group];
                 g.excused += row[1];
                 g.unexcused += row[2];
             });
    }
    return data;
}

QList<RatingRow> RatingData::specialityRows() const {
    QList<RatingRow> rows;
    QList<qint64> students;
    QList<qint64> manHours;
    QHash<qint64, int> rowOf;
    for (const RatingSpeciality& s : specialities_) {
        rowOf.insert(s.key, int(rows.size()));
        RatingRow row;
        row.key = s.key;
        row.name = s.name;
        rows << row;
        students << 0;
        manHours << 0;
    }
    for (const RatingGroup& g : groups_) {
        const int r = rowOf.value(g.speciality, -1);
        if (r < 0) continue;
        auto& v = rows[r].values;
        const auto add = [&v](int c, qint64 n) { v[size_t(c)] = double(qint64(v[size_t(c)]) + n); };
        add(2, 1);
        for (int k = 0; k < 4; ++k) add(4 + k, g.grades[k]);
        add(10, g.goodStudents);
        add(15, g.failingStudents);
        add(16, g.lessons * lessonHours_);
        add(18, g.excused + g.unexcused);
        add(19, g.excused);
        add(20, g.unexcused);
        students[r] += g.students;
        // Each group's own hours times its own students.
        manHours[r] += g.lessons * lessonHours_ * g.students;
    }
    completeRows(rows, students, manHours, true);
    return rows;
}

QList<RatingRow> RatingData::groupRows(qint64 speciality) const {
    QList<RatingRow> rows;
    QList<qint64> students;
    QList<qint64> manHours;
    for (const RatingGroup& g : groups_) {
        if (g.speciality != speciality) continue;
        RatingRow row;
        row.key = g.key;
        row.name = g.name;
        auto& v = row.values;
        v[2] = double(g.students);
        for (int k = 0; k < 4; ++k) v[size_t(4 + k)] = double(g.grades[k]);
        v[10] = double(g.goodStudents);
        v[15] = double(g.failingStudents);
        v[16] = double(g.lessons * lessonHours_);
        v[18] = double(g.excused + g.unexcused);
        v[19] = double(g.excused);
        v[20] = double(g.unexcused);
        rows << row;
        students << g.students;
        manHours << g.lessons * lessonHours_ * g.students;
    }
    completeRows(rows, students, manHours, false);
    return rows;
}
