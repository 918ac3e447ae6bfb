/*
 * Looks up cells of a TableGrid and formats numbers, spreadsheet serial dates and flags as the
 * Russian texts the readers put in cells. NumberText gives whole values as integers and other
 * values with a decimal comma. SerialDateText turns a day count plus day fraction into a date, a
 * time or both.
 */
#include "import/TableGrid.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

// Scans the row from its first cell and stops at the first cell past the wanted column, so it
// depends on every row being kept in ascending column order.
const GridCell* TableGrid::cell(int row, int column) const {
    if (row < 0 || row >= rows.size()) return nullptr;
    for (const GridCell& c : rows.at(row)) {
        if (c.column == column) return &c;
        if (c.column > column) break;
    }
    return nullptr;
}

// Whole values under 1e15 print without a fraction (3.0 gives "3"). Other values use 15
// significant digits with a comma (1.5 gives "1,5"), so 1e20 gives "1e+20". Infinities and NaN
// give an empty text.
QString NumberText(double value) {
    if (!std::isfinite(value)) return QString();
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qlonglong>(value));
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

QString SerialDateText(double serial, bool date1904, bool timeOnly) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) return NumberText(serial);
    const double whole = std::floor(serial);
    qint64 seconds = std::llround((serial - whole) * 86400.0);
    qint64 days = static_cast<qint64>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    if (timeOnly) return time.toString(QStringLiteral("HH:mm:ss"));
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const QDate date = base.addDays(days);
    if (seconds == 0) return date.toString(QStringLiteral("dd.MM.yyyy"));
    return date.toString(QStringLiteral("dd.MM.yyyy ")) + time.toString(QStringLiteral("HH:mm:ss"));
}

QString FlagText(bool value) { return value ? QStringLiteral("Да") : QStringLiteral("Нет"); }
