/*
 * Builds the grades grid for one group and subject. Each student who is not expelled gets a row;
 * the columns are the days of a month (viewMode 0), or the study months followed by a final
 * column. BuildUspGrid reads the students, builds the columns with UspDataColumns, marks locked
 * columns through lockColumns, then reads the grades and drops each into its cell. Where several
 * rows fall on one cell, the one with the higher rowid is kept. Every read increments
 * g.statements. A failed read sets g.error, and finished then removes all student rows.
 * UspShownRange also sets the lookup range that ResolveGradeTarget uses for final grades.
 */
#include "grades/UspGrid.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <vector>

#include "db/DataAccess.h"
#include "db/JournalRules.h"
#include "db/SchoolTerms.h"
#include "db/SharedState.h"
#include "platform/Database.h"

namespace {

const QString kNumberHeader = QStringLiteral("№ п.п");
const QString kNameHeader = QStringLiteral("ФИО студента");

// Blanks are removed before parsing. Only 1..9999 is accepted; on failure *year is left untouched.
bool readYear(const QString& text, int* year) {
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    bool ok = false;
    const int y = digits.toInt(&ok);
    if (!ok || y < 1 || y > 9999) return false;
    *year = y;
    return true;
}

QDate monthStart(int year, int month) { return QDate(year, month, 1); }

// An invalid year or month gives a null date instead of a wrong day.
QDate monthEnd(int year, int month) {
    const QDate first(year, month, 1);
    return first.isValid() ? first.addMonths(1).addDays(-1) : QDate();
}

QString monthName(int month) { return MonthName(month); }

// Months from (y1, m1) to (y2, m2): 0 for the same month.
int monthSteps(int y1, int m1, int y2, int m2) { return (y2 - y1) * 12 + (m2 - m1); }

// Students with a non-empty prikazOtch (expelled) are left out. With subgroup > 0, the row must
// match IDGG, and a null IDGG counts as 0. The parameters are appended in placeholder order, so
// the caller must append earlier placeholders first.
QString studentFilter(const UspFilters& f, const QString& table, QVariantList& params) {
    QString sql = table + QStringLiteral(".IDG = ? AND (") + table +
                  QStringLiteral(".prikazOtch IS NULL OR ") + table +
                  QStringLiteral(".prikazOtch = '')");
    params << f.groupId;
    if (f.subgroup > 0) {
        sql += QStringLiteral(" AND coalesce(") + table + QStringLiteral(".IDGG, 0) = ?");
        params << f.subgroup;
    }
    return sql;
}

QString trimmedText(const QVariant& v) { return v.toString().trimmed(); }

// A build with a failed read shows no student rows: a grid without some of the stored
// grades would invite entering them twice.
UspGridData finished(UspGridData g) {
    // The error text is kept while the rows are emptied, so the caller still learns why the grid
    // is empty.
    if (!g.error.isEmpty()) {
        g.rows.clear();
        g.studentIds.clear();
    }
    return g;
}

// Marks the columns locked: no lesson (schedule option on) or no covering load row
// (off) in their day or month. One statement; a failed read sets *error.
void lockColumns(Database& db, const UspFilters& f, QList<UspColumn>& columns, int* statements,
                 QString* error) {
    // In the month view, open is indexed by day number; a day beyond the vector's size is treated
    // as locked.
    if (f.viewMode == 0) {
        const QVector<bool> open = OpenDaysOfMonth(db, f.groupId, f.subjectId, f.subgroup, f.year1,
                                                   f.month, f.useSchedule);
        ++*statements;
        if (!db.lastError().ok()) *error = db.lastError().description;  // its one read
        for (UspColumn& c : columns) {
            const int day = c.first.day();
            c.locked = !(day < open.size() && open.at(day));
        }
        return;
    }
    // With the schedule option on, each month in the shown range that has at least one UROKI
    // lesson stays open.
    if (f.useSchedule) {
        const UspRange range = UspShownRange(f);
        QSet<int> months;  // year * 100 + month with a lesson
        if (range.isValid()) {
            std::unique_ptr<Recordset> rs = db.openRecordset(
                QStringLiteral("SELECT DISTINCT substr(DAT, 1, 7) FROM UROKI "
                               "WHERE IDG = ? AND IDD = ? AND DAT >= ? AND DAT < ?"),
                {f.groupId, f.subjectId, range.first, range.last.addDays(1)});
            ++*statements;
            if (!rs) *error = db.lastError().description;
            for (; rs && !rs->eof(); rs->moveNext()) {
                // "yyyy-MM", as dates are stored
                const QString ym = rs->value(0).toString();
                // A stored value of the form "yyyy-MM" becomes year * 100 + month; year Y and
                // month 9 give Y*100+9, matching the key built for each column.
                months.insert(ym.left(4).toInt() * 100 + ym.mid(5, 2).toInt());
            }
        }
        // In the study-year view the final column is never locked.
        for (UspColumn& c : columns)
            if (!c.final) c.locked = !months.contains(c.year * 100 + c.month);
        return;
    }
    // Without the schedule option, a month column stays open only where the group's load rows
    // cover it for this subject and subgroup.
    const QList<LoadPeriod> loads = ReadGroupLoads(db, f.groupId);
    ++*statements;
    if (!db.lastError().ok()) *error = db.lastError().description;
    for (UspColumn& c : columns)
        if (!c.final) c.locked = !LoadsOpenPeriod(loads, f.subjectId, f.subgroup, c.first, c.last);
}

}  // namespace

// viewMode 2 expects two years separated by " - "; any other mode takes one year and uses it for
// both.
bool ParseUspYearText(const QString& text, int viewMode, int* y1, int* y2) {
    int a = 0;
    int b = 0;
    if (viewMode == 2) {
        const int dash = int(text.indexOf(QStringLiteral(" - ")));
        if (dash < 0 || !readYear(text.left(dash), &a) || !readYear(text.mid(dash + 3), &b))
            return false;
    } else {
        if (!readYear(text, &a)) return false;
        b = a;
    }
    *y1 = a;
    *y2 = b;
    return true;
}

// Empty stored text becomes a blank followed by the work year, a form that readYear accepts.
QString UspMonthYearText(const QString& stored, int workYear) {
    if (!stored.trimmed().isEmpty()) return stored;
    return QLatin1Char(' ') + QString::number(workYear);
}

// Day columns (month 0) and the final column have no key.
QString UspColumn::monthKey() const {
    if (month == 0 || final) return QString();
    return QString::number(month) + QLatin1Char('/') + QString::number(year);
}

// The count includes both end months. September to June of the next year gives 12 + (6 - 9) + 1 =
// 10; an end before the start gives 0.
int UspStudyMonthCount(const QDate& periodStart, const QDate& periodEnd) {
    if (!periodStart.isValid() || !periodEnd.isValid()) return 0;
    const int n =
        monthSteps(periodStart.year(), periodStart.month(), periodEnd.year(), periodEnd.month()) +
        1;
    return std::max(n, 0);
}

// In the month view the range is that month. Otherwise it runs from the start month in year1 to
// the end month. The end year is year2 in viewMode 2; otherwise it is the period end's year moved
// by year1's offset from the start year, so one year later gives periodEnd.year() + 1.
UspRange UspShownRange(const UspFilters& f) {
    UspRange r;
    if (f.year1 <= 0) return r;
    if (f.viewMode == 0) {
        if (f.month < 1 || f.month > 12) return r;
        r.first = monthStart(f.year1, f.month);
        r.last = monthEnd(f.year1, f.month);
        return r;
    }
    if (!f.periodStart.isValid() || !f.periodEnd.isValid()) return r;
    const int offset = f.year1 - f.periodStart.year();
    const int endYear = f.viewMode == 2 ? f.year2 : f.periodEnd.year() + offset;
    r.first = monthStart(f.year1, f.periodStart.month());
    r.last = monthEnd(endYear, f.periodEnd.month());
    return r;
}

// Final grades are placed in the grid only when they are dated inside this month, the one holding
// the range's last day.
UspRange UspFinalGradeDays(const QDate& periodLast) {
    UspRange r;
    if (!periodLast.isValid()) return r;
    r.first = monthStart(periodLast.year(), periodLast.month());
    r.last = monthEnd(periodLast.year(), periodLast.month());
    return r;
}

// An equal rowid also counts as later, so the first row seen for a cell always replaces the
// starting value of -1.
bool UspLaterRow(qint64 rowid, qint64* shown) {
    if (rowid < *shown) return false;
    *shown = rowid;
    return true;
}

// With year1 <= 0 there are no month columns, and only the final column is built.
QList<UspColumn> UspDataColumns(const UspFilters& f) {
    QList<UspColumn> columns;
    if (f.viewMode == 0) {
        const UspRange range = UspShownRange(f);
        if (!range.isValid()) return columns;
        for (QDate d = range.first; d <= range.last; d = d.addDays(1)) {
            UspColumn c;
            c.header = QString::number(d.day());
            c.first = c.last = d;
            columns << c;
        }
        return columns;
    }
    const int n = UspStudyMonthCount(f.periodStart, f.periodEnd);
    if (f.year1 > 0) {
        int month = f.periodStart.month();
        int year = f.year1;
        for (int i = 0; i < n; ++i) {
            UspColumn c;
            c.header = monthName(month);
            c.month = month;
            c.year = year;
            c.first = monthStart(year, month);
            c.last = monthEnd(year, month);
            columns << c;
            // Wraps from December to January of the next year.
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    // The final column is always appended in the study-year view, even when the range is invalid
    // and its dates are null.
    UspColumn final;
    final.header = kFinalHeaderText;
    final.final = true;
    const UspRange range = UspShownRange(f);
    final.first = range.first;
    final.last = range.last;
    columns << final;
    return columns;
}

// Columns 0 and 1 are leading columns; month columns have month > 0, and day columns keep month 0.
JournalLines UspGridLines(const UspGridData& g) {
    JournalLines lines;
    for (qint64 id : g.studentIds) lines.rows << JournalLine::student(id);
    for (int c = 0; c < g.columnCount(); ++c) {
        const UspColumn* column =
            c >= 2 && c - 2 < g.columns.size() ? &g.columns.at(c - 2) : nullptr;
        if (!column)
            lines.cols << JournalLine::leading(c);
        else if (column->final)
            lines.cols << JournalLine::finalGrade();
        else if (column->month > 0)
            lines.cols << JournalLine::month(column->first);
        else
            lines.cols << JournalLine::ofDay(column->first);
    }
    return lines;
}

// Code 1 is shown as "Зачет", -1 as an empty cell, and any other code as its number.
QString UspGradeText(int code) {
    if (code == 1) return QStringLiteral("Зачет");
    if (code == -1) return QString();
    return QString::number(code);
}

UspGridData BuildUspGrid(Database& db, const UspFilters& f) {
    UspGridData g;
    // Without a group and a subject the result has no headers, rows or statements.
    if (f.groupId <= 0 || f.subjectId <= 0) return g;

    // Students.
    QVariantList params;
    const QString filter = studentFilter(f, QStringLiteral("SPSTUD"), params);
    std::unique_ptr<Recordset> students = db.openRecordset(
        QStringLiteral("SELECT SPSTUD.ID, SPSTUD.FAM, SPSTUD.IM, SPSTUD.OTCH FROM SPSTUD WHERE ") +
            filter + QStringLiteral(" ORDER BY SPSTUD.FAM, SPSTUD.IM, SPSTUD.OTCH, SPSTUD.ID"),
        params);
    ++g.statements;
    if (!students) g.error = db.lastError().description;

    g.columns = UspDataColumns(f);
    g.headers << kNumberHeader << kNameHeader;
    for (const UspColumn& c : g.columns) g.headers << c.header;
    const int columnCount = int(g.headers.size());

    QHash<qint64, int> rowOf;
    for (; students && !students->eof(); students->moveNext()) {
        const qint64 id = ValKey(students->value(0));
        QStringList row;
        row.reserve(columnCount);
        // The row number is 1-based. The name parts are trimmed, joined and trimmed again, so an
        // empty last part leaves no trailing blank.
        row << QString::number(g.rows.size() + 1)
            << QStringList{trimmedText(students->value(1)), trimmedText(students->value(2)),
                           trimmedText(students->value(3))}
                   .join(QLatin1Char(' '))
                   .trimmed();
        for (int c = 2; c < columnCount; ++c) row << QString();
        rowOf.insert(id, int(g.rows.size()));
        g.studentIds << id;
        g.rows << row;
    }

    QString lockError;
    lockColumns(db, f, g.columns, &g.statements, &lockError);
    // A lock error is kept only when the students read succeeded.
    if (g.error.isEmpty()) g.error = lockError;
    // Locked cells get kLockedCellText before the grades are read, so a stored grade in a locked
    // column still replaces the marker.
    for (int c = 0; c < g.columns.size(); ++c)
        if (g.columns.at(c).locked)
            for (QStringList& row : g.rows) row[c + 2] = kLockedCellText;

    const UspRange range = UspShownRange(f);
    // Without students or a valid range, no grades are read.
    if (!range.isValid() || g.rows.isEmpty()) return finished(std::move(g));

    // Grades: lesson grades of the month, or the monthly and final grades of the period.
    // Read student by student (CROSS JOIN keeps SPSTUD outside): the subject's grades of
    // the whole college are never scanned.
    params.clear();
    QString sql = QStringLiteral(
                      "SELECT USP.ID, USP.OC, (USP.it <> 0) AS FIN, substr(USP.DAT, 1, 10) AS D, "
                      "USP.rowid "
                      "FROM SPSTUD CROSS JOIN USP ON USP.ID = SPSTUD.ID "
                      "WHERE USP.IDD = ? AND USP.DAT >= ? AND USP.DAT < ? AND ") +
                  (f.viewMode == 0 ? QStringLiteral("USP.it = 0 AND USP.TEK <> 0 AND ")
                                   : QStringLiteral("USP.TEK = 0 AND "));
    // These parameters go first because their placeholders come before studentFilter's in the SQL.
    params << f.subjectId << range.first << range.last.addDays(1);
    sql += studentFilter(f, QStringLiteral("SPSTUD"), params);
    std::unique_ptr<Recordset> grades = db.openRecordset(sql, params);
    ++g.statements;
    if (!grades) g.error = db.lastError().description;

    // Where rows repeat one cell, the later row shows (UspLaterRow). The rows come in the
    // index's order, not the order they were stored in, so each cell keeps the rowid it
    // shows.
    const int finalColumn = columnCount - 1;
    const UspRange finalDays = UspFinalGradeDays(range.last);
    // One slot per cell, starting at -1.
    std::vector<qint64> shownRowid(size_t(g.rows.size()) * size_t(columnCount), -1);
    for (; grades && !grades->eof(); grades->moveNext()) {
        const auto row = rowOf.constFind(ValKey(grades->value(0)));
        if (row == rowOf.cend()) continue;
        // The day as stored ("yyyy-MM-dd"), read here: the engine's date functions cost
        // more than the rest of the read.
        const QDate day = QDate::fromString(grades->value(3).toString(), Qt::ISODate);
        if (!day.isValid()) continue;
        const int y = day.year();
        const int m = day.month();
        int column = -1;
        if (f.viewMode == 0) {
            // Day 1 lands in grid column 2.
            column = day.day() + 1;
        } else if (ValKey(grades->value(2)) != 0) {
            if (finalDays.contains(day)) column = finalColumn;
        } else {
            // A grade in the first study month of year1 goes to column 2. Grades before the first
            // month give a column below 2 and are skipped; grades past the last month column are
            // dropped.
            column = 2 + monthSteps(f.year1, f.periodStart.month(), y, m);
            if (column >= finalColumn) column = -1;
        }
        if (column < 2 || column >= columnCount) continue;
        qint64& shown = shownRowid[size_t(*row) * size_t(columnCount) + size_t(column)];
        // A row older than the one the cell already shows is ignored.
        if (!UspLaterRow(ValKey(grades->value(4)), &shown)) continue;
        g.rows[*row][column] = UspGradeText(int(ValKey(grades->value(1))));
    }
    return finished(std::move(g));
}
