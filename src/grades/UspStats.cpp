/*
 * Counts the grades in the grid's texts and writes quotients using exact integer arithmetic.
 * CalcUspStats takes the widest row and marks which columns count. It runs countCell over every
 * row for the group and over the current row for the student, then finish derives the total and
 * the average. RoundedQuotient does all the rounding; QuotientText, ShareText, ShareTenths and
 * UspAverageText only scale or write its result.
 */
#include "grades/UspStats.h"

#include <algorithm>

namespace {

const QString kFinalHeader = QStringLiteral("ИТОГ");
const QString kPassText = QStringLiteral("ЗАЧЕТ");

// Counts one cell's text into the figures.
void countCell(const QString& text, UspStatsFigures& f) {
    // The text is trimmed and upper-cased, so " зачет" counts as a pass. "X", empty or any other
    // text counts nothing.
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("5")) {
        ++f.fives;
        f.sum += 5;
    } else if (t == QLatin1String("4")) {
        ++f.fours;
        f.sum += 4;
    } else if (t == QLatin1String("3")) {
        ++f.threes;
        f.sum += 3;
    } else if (t == QLatin1String("2")) {
        ++f.twos;
        f.sum += 2;
    } else if (t == kPassText) {
        ++f.passes;
    }
}

void finish(UspStatsFigures& f) {
    // Passes are kept out of the total and the sum, so the average covers marks only: 5, 4, 4 and
    // a pass give sum 13, total 3, "4,33".
    f.total = f.fives + f.fours + f.threes + f.twos;
    f.average = UspAverageText(f.sum, f.total);
}

QList<bool> countedColumns(const QStringList& headers, int columns) {
    // Columns 0 and 1 stay false. A column beyond the headers counts, since it has no "ИТОГ"
    // header to exclude it.
    QList<bool> counted(columns, false);
    for (int c = 2; c < columns; ++c)
        counted[c] = c >= headers.size() || headers.at(c).trimmed().toUpper() != kFinalHeader;
    return counted;
}

}  // namespace

QStringList UspStatsFigures::texts() const {
    return {QString::number(fives),
            QString::number(fours),
            QString::number(threes),
            QString::number(twos),
            QString::number(passes),
            QString::number(total),
            average};
}

qint64 RoundedQuotient(qint64 numerator, qint64 denominator, int decimals) {
    if (denominator <= 0) return 0;
    // The clamp to 6 keeps the scale at most 10^6.
    decimals = std::clamp(decimals, 0, 6);
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // The magnitude in units of the last decimal: the quotient, with the remainder
    // deciding the rounding.
    const bool negative = numerator < 0;
    const qint64 scaled = (negative ? -numerator : numerator) * scale;
    qint64 q = scaled / denominator;
    const qint64 r = scaled % denominator;
    // Trace: 2875/100 to one decimal gives scaled 28750, q 287, r 50. Twice r equals the
    // denominator and q is odd, so the result is 288. With 2865, q is 286 and even, so it stays
    // 286.
    if (2 * r > denominator || (2 * r == denominator && q % 2 != 0)) ++q;
    // The magnitude is rounded and then the sign restored, so -2875/100 gives -288.
    return negative ? -q : q;
}

QString QuotientText(qint64 numerator, qint64 denominator, int decimals) {
    if (denominator <= 0) return QStringLiteral("0");
    decimals = std::clamp(decimals, 0, 6);
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const qint64 rounded = RoundedQuotient(numerator, denominator, decimals);
    const qint64 q = rounded < 0 ? -rounded : rounded;
    QString text = QString::number(q / scale);
    // Trailing zeros drop: 450 at two decimals is "4,5", 400 is "4", and -2 at one decimal is
    // "-0,2".
    if (decimals > 0 && q % scale != 0) {
        QString digits = QStringLiteral("%1").arg(q % scale, decimals, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
        text += QLatin1Char(',') + digits;
    }
    return rounded < 0 ? QLatin1Char('-') + text : text;
}

// Trace for 23 of 80: 23000/80 is 287 remainder 40, an exact half with an odd quotient, so 288,
// "28,8".
QString ShareText(qint64 part, qint64 whole) { return QuotientText(part * 100, whole, 1); }

qint64 ShareTenths(qint64 part, qint64 whole) { return RoundedQuotient(part * 100, whole, 1); }

QString UspAverageText(qint64 sum, qint64 count) { return QuotientText(sum, count, 2); }

UspStats CalcUspStats(const QStringList& headers, const QList<QStringList>& rows, int currentRow) {
    int columns = int(headers.size());
    // The column count is the widest of the headers and every row, so counted covers every cell
    // index.
    for (const QStringList& row : rows) columns = std::max(columns, int(row.size()));
    const QList<bool> counted = countedColumns(headers, columns);

    UspStats stats;
    for (const QStringList& row : rows)
        for (int c = 2; c < row.size(); ++c)
            if (counted[c]) countCell(row.at(c), stats.group);
    finish(stats.group);

    // A currentRow outside rows leaves the student counts at zero; finish still sets its average
    // to "0".
    if (currentRow >= 0 && currentRow < rows.size()) {
        const QStringList& row = rows.at(currentRow);
        for (int c = 2; c < row.size(); ++c)
            if (counted[c]) countCell(row.at(c), stats.student);
    }
    finish(stats.student);
    return stats;
}
