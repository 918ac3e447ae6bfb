#pragma once
// The main window's month and year of the working date. Never shown: the journals
// and the documents dialog read it as their default month and year, the main
// window's start and the options dialog's OK write it. The members keep the names
// the rest of the program knows them by: the month list Cm1, the year text Text1
// and the year up-down UD1.

#include <QDate>
#include <QString>

class MonthYearSelector {
public:
    struct MonthList {
        int ListIndex = -1;  // month - 1, 0..11; -1 before the first set
    };
    struct YearText {
        QString Text;  // a blank and the year's digits, " 2024"
    };
    struct YearUpDown {
        static constexpr int Min = 1999;
        static constexpr int Max = 2050;
        int Value = Min;
    };

    MonthList Cm1;
    YearText Text1;
    YearUpDown UD1;

    // Selects month 1..12; other values change nothing.
    void setMonth(int month);
    // Sets the up-down and, through its change, the year text. A year outside
    // 1999..2050 is refused and nothing changes; returns whether it was taken.
    bool setYear(int year);
    // Month and year of a date.
    void setDate(const QDate& date);

    // The month 1..12 (0 before the first set) and the numeric value of the year text.
    int month() const { return Cm1.ListIndex + 1; }
    int year() const;
};
