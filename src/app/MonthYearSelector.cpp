/*
 * Month and year setters that ignore values outside their ranges and keep the year text in step
 * with the up-down. year() reads the value back from the text.
 */
#include "app/MonthYearSelector.h"

void MonthYearSelector::setMonth(int month) {
    if (month >= 1 && month <= 12) Cm1.ListIndex = month - 1;
}

bool MonthYearSelector::setYear(int year) {
    if (year < YearUpDown::Min || year > YearUpDown::Max) return false;
    UD1.Value = year;
    // The text form of a positive number has a leading blank.
    Text1.Text = QLatin1Char(' ') + QString::number(UD1.Value);
    return true;
}

// An invalid date changes nothing. For a date in 1990, the month is set but setYear refuses 1990,
// so the year keeps its earlier value.
void MonthYearSelector::setDate(const QDate& date) {
    if (!date.isValid()) return;
    setMonth(date.month());
    setYear(date.year());
}

int MonthYearSelector::year() const { return Text1.Text.trimmed().toInt(); }
