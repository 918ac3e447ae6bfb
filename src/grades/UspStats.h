#pragma once
// The figures under the grades grid: how many fives, fours, threes, twos and passes
// the grid holds, their total and the average mark, for the whole group and for the
// student of the current row. Computed from the grid's texts alone.

#include <QList>
#include <QString>
#include <QStringList>

struct UspStatsFigures {
    int fives = 0;
    int fours = 0;
    int threes = 0;
    int twos = 0;
    int passes = 0;
    int total = 0;                          // the four mark counts; passes are not marks
    qint64 sum = 0;                         // 5, 4, 3 or 2 per counted mark
    QString average = QStringLiteral("0");  // two decimals at most, halves to even, decimal comma

    // The seven figures in the order of the group panel: fives .. passes, total, average.
    QStringList texts() const;
};

struct UspStats {
    UspStatsFigures group;
    UspStatsFigures student;
};

// The quotient numerator / denominator in units of its last decimal: rounded to
// `decimals` decimals (0 to 6), halves going to the even last digit, in exact integer
// arithmetic (2875 / 100 to one decimal is 288, 28,8); 0 when denominator is not above 0.
// Every average and share the program shows or prints is rounded by it, never from a
// floating-point value, where 23 / 80 is a hair below 0.2875 and 49 / 80 a hair above
// 0.6125.
qint64 RoundedQuotient(qint64 numerator, qint64 denominator, int decimals);

// The quotient rounded by RoundedQuotient, written with a decimal comma and without
// trailing zeros ("28,8" for 2875 / 100 to one decimal, "4,5", "4", "-0,2"); "0" when
// denominator is not above 0.
QString QuotientText(qint64 numerator, qint64 denominator, int decimals);

// A share in per cent as the documents, the rating window and its print show it: part of
// whole to one decimal ("28,8" for 23 of 80, "28,7" for 577 of 2007, "50"); "0" when
// whole is not above 0.
QString ShareText(qint64 part, qint64 whole);
// The same share in tenths of a per cent (288 for 23 of 80).
qint64 ShareTenths(qint64 part, qint64 whole);

// The average sum / count rounded to two decimals by QuotientText ("4,12", "4,5", "4");
// "0" when count is 0.
QString UspAverageText(qint64 sum, qint64 count);

// headers: the texts of the header row; rows: the texts of each student row, column 0
// onwards. Columns from 2 on count, except one whose header reads "Итог" (trimmed, any
// letter case). currentRow indexes rows; the student figures stay zero without one.
UspStats CalcUspStats(const QStringList& headers, const QList<QStringList>& rows, int currentRow);
