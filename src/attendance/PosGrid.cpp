#include "attendance/PosGrid.h"

#include <QHash>

#include "db/DataAccess.h"
#include "db/JournalRules.h"
#include "platform/Database.h"

namespace {

const QString kExpelledOut =
    QStringLiteral(" AND (SPSTUD.prikazOtch IS NULL OR SPSTUD.prikazOtch = '')");

QString sumText(qint64 v) { return v == 0 ? QString() : QString::number(v); }

// The students' condition shared by the student list and both sums.
QString studentCondition(const PosGridFilter& f, QVariantList* params) {
    QString sql = QStringLiteral(" SPSTUD.IDG = ?") + kExpelledOut;
    *params << f.groupId;
    if (f.subgroup > 0) {
        sql += QStringLiteral(" AND coalesce(SPSTUD.IDGG, 0) = ?");
        *params << f.subgroup;
    }
    return sql;
}

}  // namespace

long PosColorNumber(PosColor c) {
    switch (c) {
        case PosColor::Red:
            return 255;
        case PosColor::Blue:
            return 16711680;
        case PosColor::Grey:
            return 8421504;
        case PosColor::Default:
            break;
    }
    return -1;
}

QDate StudyYearStart(int year, int month) { return QDate(month >= 9 ? year : year - 1, 9, 1); }

int YearFromText(const QString& text) {
    const double v = ValZero(text);
    return v > 0 && v < 100000 ? int(v) : 0;
}

bool SameJournal(const PosGridFilter& a, const PosGridFilter& b) {
    return a.monthIndex == b.monthIndex && YearFromText(a.yearText) == YearFromText(b.yearText) &&
           a.groupChosen == b.groupChosen && a.groupId == b.groupId &&
           qMax(a.subgroup, 0) == qMax(b.subgroup, 0) && a.subjectId == b.subjectId &&
           a.lessonView == b.lessonView && a.useSchedule == b.useSchedule;
}

JournalLines PosGridLines(const PosGrid& g) {
    JournalLines lines;
    for (int r = 0; r < g.rows; ++r) {
        if (r < 2)
            lines.rows << JournalLine::leading(r);
        else if (r < g.rows - 2)
            lines.rows << JournalLine::student(g.studIds.value(r));
        else
            lines.rows << JournalLine::trailing(g.rows - 1 - r);
    }
    for (int c = 0; c < g.cols; ++c) {
        if (c < 3) {
            lines.cols << JournalLine::leading(c);
        } else if (c < g.cols - 3) {
            const QDate day = g.colDates.value(c);
            if (!g.lessonView) {
                lines.cols << JournalLine::ofDay(day);
                continue;
            }
            // Lessons of one day with the same number are told apart by their order.
            const int number = g.colLessons.value(c);
            int nth = 0;
            for (int before = 3; before < c; ++before)
                if (g.colDates.value(before) == day && g.colLessons.value(before) == number) ++nth;
            lines.cols << JournalLine::lesson(day, number, nth);
        } else {
            lines.cols << JournalLine::trailing(g.cols - 1 - c);
        }
    }
    return lines;
}

QString PosFilterRefusal(const PosGridFilter& f) {
    if (f.monthIndex < 0) return QStringLiteral("Ошибка: не выбран месяц.");
    const double y = ValZero(f.yearText);
    if (y < 1950 || y > 2100) return QStringLiteral("Ошибка: неверный год.");
    if (!f.groupChosen) return QStringLiteral("Ошибка: не выбрана группа.");
    if (f.monthIndex + 1 < 1 || f.monthIndex + 1 > 12)
        return QStringLiteral("Ошибка: неверный месяц.");
    return QString();
}

namespace {

// The month the grid shows and the dates its queries are bound with.
struct GridMonth {
    int year = 0;
    int month = 0;
    QDate first;
    QDate last;
    QDate next;        // stored dates may carry a time: the month's end is bound exclusive
    QDate studyStart;  // the hours before the month count from here
};

GridMonth monthOfFilter(const PosGridFilter& f) {
    GridMonth m;
    m.year = YearFromText(f.yearText);
    m.month = f.monthIndex + 1;
    m.first = QDate(m.year, m.month, 1);
    m.last = QDate(m.year, m.month, m.first.daysInMonth());
    m.next = m.last.addDays(1);
    m.studyStart = StudyYearStart(m.year, m.month);
    return m;
}

// A read that failed makes the whole build fail: a grid without some of the stored
// absences would invite entering them twice. The first failure's text is kept.
class ReadFailures {
public:
    explicit ReadFailures(Database& db) : db_(db) {}
    void note() {
        if (error_.isEmpty()) error_ = db_.lastError().description;
    }
    const QString& error() const { return error_; }

private:
    Database& db_;
    QString error_;
};

// The students of the group (or subgroup) without an expulsion order, in name order.
struct GridStudents {
    QList<qint64> ids;
    QStringList names;
    QHash<qint64, int> rowOf;  // student → index 0 .. count() - 1
    int count() const { return int(ids.size()); }
};

GridStudents readStudents(Database& db, const PosGridFilter& f, ReadFailures& failures) {
    GridStudents s;
    QVariantList params;
    const QString sql = QStringLiteral("SELECT ID, FAM, IM, OTCH FROM SPSTUD WHERE") +
                        studentCondition(f, &params) +
                        QStringLiteral(" ORDER BY FAM, IM, OTCH, ID");
    if (std::unique_ptr<Recordset> rs = db.openRecordset(sql, params)) {
        for (; !rs->eof(); rs->moveNext()) {
            s.ids << ValKey(rs->value(0));
            s.names << rs->value(1).toString().trimmed() + QLatin1Char(' ') +
                           rs->value(2).toString().trimmed() + QLatin1Char(' ') +
                           rs->value(3).toString().trimmed();
        }
    } else {
        failures.note();
    }
    for (int i = 0; i < s.count(); ++i) s.rowOf.insert(s.ids[i], i);
    return s;
}

// The day or lesson columns, numbered 1 .. count() (entry 0 stands for none): the day of
// each, its lesson number (0 in the day view), and per day of the month its first and
// last column (0 when none). The day view also holds the days open for marking.
struct GridColumns {
    QVector<QDate> day{QDate()};
    QVector<int> lesson{0};
    QVector<int> firstOfDay = QVector<int>(32, 0);
    QVector<int> lastOfDay = QVector<int>(32, 0);
    QVector<bool> open;
    int count() const { return int(day.size()) - 1; }
};

// The lesson view: a column per lesson of the chosen subject in the month, in the order
// of their dates and numbers; none when all subjects are chosen.
GridColumns readLessonColumns(Database& db, const PosGridFilter& f, const GridMonth& m,
                              ReadFailures& failures) {
    GridColumns cols;
    if (f.subjectId <= 0) return cols;
    std::unique_ptr<Recordset> rs = db.openRecordset(
        QStringLiteral("SELECT substr(DAT, 1, 10), UR FROM UROKI WHERE IDG = ? AND IDD = ? "
                       "AND DAT >= ? AND DAT < ? ORDER BY DAT, UR, ID"),
        {f.groupId, f.subjectId, m.first, m.next});
    if (!rs) failures.note();
    for (; rs && !rs->eof(); rs->moveNext()) {
        const QDate d = QDate::fromString(rs->value(0).toString(), Qt::ISODate);
        if (!d.isValid()) continue;
        cols.day << d;
        cols.lesson << int(ValKey(rs->value(1)));
        const int j = cols.count();
        if (cols.firstOfDay[d.day()] == 0) cols.firstOfDay[d.day()] = j;
        cols.lastOfDay[d.day()] = j;
    }
    return cols;
}

// The day view: a column per day of the month, and which of them are open for marking.
GridColumns dayColumns(Database& db, const PosGridFilter& f, const GridMonth& m,
                       ReadFailures& failures) {
    GridColumns cols;
    for (int d = 1; d <= m.last.day(); ++d) {
        cols.day << QDate(m.year, m.month, d);
        cols.lesson << 0;
        cols.firstOfDay[d] = cols.lastOfDay[d] = d;
    }
    cols.open =
        OpenDaysOfMonth(db, f.groupId, f.subjectId, f.subgroup, m.year, m.month, f.useSchedule);
    if (!db.lastError().ok()) failures.note();  // its one read
    return cols;
}

// Sizes the grid for n students and the columns, and records each column's day and lesson.
void shapeGrid(PosGrid& g, const GridMonth& m, int n, const GridColumns& cols, bool lessonView) {
    const int k = cols.count();
    g.year = m.year;
    g.month = m.month;
    g.colCount = k;
    g.lessonView = lessonView;
    g.rows = n + 4;
    g.cols = k + 6;
    g.cells.resize(g.rows * g.cols);
    g.studIds.fill(0, g.rows);
    g.colDates.resize(g.cols);
    g.colLessons.fill(0, g.cols);
    for (int j = 1; j <= k; ++j) {
        g.colDates[j + 2] = cols.day[j];
        if (lessonView) g.colLessons[j + 2] = cols.lesson[j];
    }
}

int totalRowOf(const PosGrid& g) { return g.rows - 2; }
int unexcusedRowOf(const PosGrid& g) { return g.rows - 1; }

// The captions of the header rows, the total rows and the day (or lesson) columns.
void writeHeaders(PosGrid& g, const PosGridFilter& f) {
    const int k = g.colCount;
    g.cell(0, 0).text = QStringLiteral("№ п.п");
    g.cell(0, 1).text = QStringLiteral("ФИО студента");
    g.cell(0, 2).text = QStringLiteral("На начало месяца, час.");
    g.cell(0, k + 3).text = QStringLiteral("ИТОГО за месяц, час.");
    g.cell(0, k + 4).text = QStringLiteral("На конец месяца, час.");
    g.cell(0, k + 5) = {QStringLiteral("в т.ч. неуважительных, час."), PosColor::Red};
    g.cell(1, 1) = {QStringLiteral("№ ") + (NormalizedHoursPerLesson(f.hoursPerLesson) == 1
                                                ? QStringLiteral("часа")
                                                : QStringLiteral("пары")),
                    PosColor::Grey};
    g.cell(totalRowOf(g), 1).text = QStringLiteral("Итого за день, час.");
    g.cell(unexcusedRowOf(g), 1) = {QStringLiteral("в т.ч. неуважительных, час."), PosColor::Red};
    for (int c = 3; c <= k + 2; ++c) {
        g.cell(0, c).text = QString::number(g.colDates[c].day());
        if (f.lessonView) g.cell(1, c) = {QString::number(g.colLessons[c]), PosColor::Grey};
    }
}

// Per student row: the ordinal and the name, and in the day view "X" on every day closed
// for marking.
void writeStudentRows(PosGrid& g, const GridStudents& s, const GridColumns& cols, bool lessonView) {
    const int k = cols.count();
    for (int i = 0; i < s.count(); ++i) {
        const int r = i + 2;
        g.studIds[r] = s.ids[i];
        g.cell(r, 0).text = QString::number(i + 1);
        g.cell(r, 1).text = s.names[i];
        if (!lessonView)
            for (int d = 1; d <= k; ++d)
                if (d >= cols.open.size() || !cols.open[d])
                    g.cell(r, d + 2).text = QStringLiteral("X");
    }
}

// The hours since the start of the study year up to the month.
struct HoursBefore {
    QVector<qint64> unexcused;  // per student
    qint64 total = 0;
};

// Reads the hours before the month in one query and writes them per student in column 2,
// their sum in the total row.
HoursBefore addHoursBeforeMonth(Database& db, const PosGridFilter& f, const GridMonth& m,
                                const GridStudents& s, PosGrid& g, ReadFailures& failures) {
    HoursBefore before;
    before.unexcused.fill(0, s.count());
    if (s.count() > 0) {
        QVariantList params;
        QString sql = QStringLiteral(
            "SELECT POS.ID, sum(POS.uv), sum(POS.nuv) FROM POS INNER JOIN SPSTUD ON POS.ID = "
            "SPSTUD.ID WHERE");
        if (f.lessonView || f.subjectId > 0) {
            sql += QStringLiteral(" POS.IDD = ? AND");
            params << f.subjectId;
        }
        sql += QStringLiteral(" POS.dat < ? AND POS.dat >= ? AND");
        params << m.first << m.studyStart;
        sql += studentCondition(f, &params) + QStringLiteral(" GROUP BY POS.ID");
        std::unique_ptr<Recordset> rs = db.openRecordset(sql, params);
        if (!rs) failures.note();
        for (; rs && !rs->eof(); rs->moveNext()) {
            const auto it = s.rowOf.constFind(ValKey(rs->value(0)));
            if (it == s.rowOf.constEnd()) continue;
            const qint64 uv = ValKey(rs->value(1));
            const qint64 nuv = ValKey(rs->value(2));
            before.unexcused[*it] = nuv;
            before.total += uv + nuv;
            g.cell(*it + 2, 2).text = sumText(uv + nuv);
        }
    }
    g.cell(totalRowOf(g), 2).text = sumText(before.total);
    return before;
}

// The column (1 .. k) an absence of the day goes to, 0 when the grid has none. In the
// lesson view it is the column of its lesson among the columns of its own day, searched
// back from the day's last one (of two columns with its number, two subgroups, the later
// takes it); without one, the day's last lesson column.
int columnOfAbsence(const GridColumns& cols, const QDate& day, int lesson, bool lessonView) {
    const int c = day.isValid() ? cols.lastOfDay[day.day()] : 0;
    if (!lessonView || c <= 0) return c;
    for (int j = cols.lastOfDay[day.day()]; j >= cols.firstOfDay[day.day()]; --j)
        if (cols.lesson[j] == lesson) return j;
    return c;
}

// The month's hours, summed per student and per column.
struct MonthHours {
    QVector<qint64> perStudent;
    QVector<qint64> unexcusedPerStudent;
    QVector<qint64> perColumn;  // 1 .. k
    QVector<qint64> unexcusedPerColumn;
};

// Reads the month's absences in one query, per student and day (and lesson number in the
// lesson view), and writes each into its cell, red when only unexcused, blue when only
// excused. An absence the grid has no column for is told in the status.
MonthHours placeMonthAbsences(Database& db, const PosGridFilter& f, const GridMonth& m,
                              const GridStudents& s, const GridColumns& cols, PosGrid& g,
                              ReadFailures& failures) {
    const int n = s.count();
    const int k = cols.count();
    MonthHours hours;
    hours.perStudent.fill(0, n);
    hours.unexcusedPerStudent.fill(0, n);
    hours.perColumn.fill(0, k + 1);
    hours.unexcusedPerColumn.fill(0, k + 1);
    if (n == 0) return hours;
    QVariantList params;
    QString sql =
        QStringLiteral("SELECT POS.ID, substr(POS.dat, 1, 10) AS d, ") +
        (f.lessonView ? QStringLiteral("coalesce(POS.UR, 0) AS u, ") : QStringLiteral("0 AS u, ")) +
        QStringLiteral(
            "sum(POS.uv), sum(POS.nuv) FROM POS INNER JOIN SPSTUD ON "
            "POS.ID = SPSTUD.ID WHERE");
    if (f.subjectId > 0) {
        sql += QStringLiteral(" POS.IDD = ? AND");
        params << f.subjectId;
    }
    sql += QStringLiteral(" POS.dat >= ? AND POS.dat < ? AND");
    params << m.first << m.next;
    sql += studentCondition(f, &params) +
           (f.lessonView ? QStringLiteral(" GROUP BY POS.ID, d, u ORDER BY POS.ID, d, u")
                         : QStringLiteral(" GROUP BY POS.ID, d ORDER BY POS.ID, d"));
    std::unique_ptr<Recordset> rs = db.openRecordset(sql, params);
    if (!rs) failures.note();
    for (; rs && !rs->eof(); rs->moveNext()) {
        const auto it = s.rowOf.constFind(ValKey(rs->value(0)));
        if (it == s.rowOf.constEnd()) continue;
        const int i = *it;
        const QDate day = QDate::fromString(rs->value(1).toString(), Qt::ISODate);
        const int c = columnOfAbsence(cols, day, int(ValKey(rs->value(2))), f.lessonView);
        if (c < 1 || c > k) {
            g.statusTexts << QStringLiteral("Невозможно отобразить пропуск: ") +
                                 day.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('.');
            continue;
        }
        const qint64 uv = ValKey(rs->value(3));
        const qint64 nuv = ValKey(rs->value(4));
        hours.perStudent[i] += uv + nuv;
        hours.unexcusedPerStudent[i] += nuv;
        hours.perColumn[c] += uv + nuv;
        hours.unexcusedPerColumn[c] += nuv;
        PosCell& cell = g.cell(i + 2, c + 2);
        cell.text = QString::number(qint64(ValZero(cell.text)) + uv + nuv);
        if (nuv > 0 && uv == 0) cell.color = PosColor::Red;
        if (nuv == 0 && uv > 0) cell.color = PosColor::Blue;
    }
    return hours;
}

// The sums: per student the month, the end of the month and the unexcused hours up to
// it; per column the day's hours and their unexcused part; and the totals of both.
void writeSums(PosGrid& g, const HoursBefore& before, const MonthHours& month) {
    const int n = g.students();
    const int k = g.colCount;
    const int totalRow = totalRowOf(g);
    const int unexcusedRow = unexcusedRowOf(g);
    qint64 unexcusedTotal = 0;
    for (int i = 0; i < n; ++i) {
        const int r = i + 2;
        const qint64 start = qint64(ValZero(g.cell(r, 2).text));
        g.cell(r, k + 3).text = sumText(month.perStudent[i]);
        g.cell(r, k + 4).text = sumText(start + month.perStudent[i]);
        const qint64 u = month.unexcusedPerStudent[i] + before.unexcused[i];
        g.cell(r, k + 5) = {sumText(u), PosColor::Red};
        unexcusedTotal += u;
    }
    qint64 monthTotal = 0;
    qint64 monthUnexcusedTotal = 0;
    for (int c = 1; c <= k; ++c) {
        g.cell(totalRow, c + 2).text = sumText(month.perColumn[c]);
        g.cell(unexcusedRow, c + 2) = {sumText(month.unexcusedPerColumn[c]), PosColor::Red};
        monthTotal += month.perColumn[c];
        monthUnexcusedTotal += month.unexcusedPerColumn[c];
    }
    g.cell(totalRow, k + 3).text = sumText(monthTotal);
    g.cell(totalRow, k + 4).text = sumText(before.total + monthTotal);
    g.cell(totalRow, k + 5) = {sumText(unexcusedTotal), PosColor::Red};
    g.cell(unexcusedRow, k + 3) = {sumText(monthUnexcusedTotal), PosColor::Red};
    g.monthUnexcused = month.unexcusedPerStudent;
}

// What a build whose read failed returns: no grid, its first status and the failure.
PosGrid failedRead(const PosGrid& g, const QString& error) {
    PosGrid failed;
    failed.refused = true;
    failed.statusTexts << g.statusTexts.first()
                       << QStringLiteral("Ошибка чтения пропусков: ") + error;
    return failed;
}

}  // namespace

PosGrid BuildPosGrid(Database& db, const PosGridFilter& f) {
    PosGrid g;
    g.statusTexts << QStringLiteral("Идет заполнение таблицы посещаемости...");
    const QString refusal = PosFilterRefusal(f);
    if (!refusal.isEmpty()) {
        g.refused = true;
        g.statusTexts << refusal;
        return g;
    }
    const GridMonth m = monthOfFilter(f);
    ReadFailures failures(db);

    const GridStudents students = readStudents(db, f, failures);
    GridColumns cols;
    if (f.lessonView) {
        cols = readLessonColumns(db, f, m, failures);
        if (cols.count() < 1)
            g.statusTexts << QStringLiteral("Справочник занятий не заполнен на этот месяц.");
    } else {
        cols = dayColumns(db, f, m, failures);
    }

    shapeGrid(g, m, students.count(), cols, f.lessonView);
    writeHeaders(g, f);
    writeStudentRows(g, students, cols, f.lessonView);
    const HoursBefore before = addHoursBeforeMonth(db, f, m, students, g, failures);
    const MonthHours month = placeMonthAbsences(db, f, m, students, cols, g, failures);
    writeSums(g, before, month);

    if (!failures.error().isEmpty()) return failedRead(g, failures.error());
    g.statusTexts << QStringLiteral("Готово.");
    return g;
}
