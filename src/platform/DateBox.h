#pragma once
// A date as people type it: a text box that reads "05.11.2022", "5.11.2022", "05112022",
// "5.11.22", "2022-11-05" and the like, may stay empty, and never turns what was typed
// into another date. A button at its end drops a calendar down.

#include <QDate>
#include <QDateEdit>
#include <QLineEdit>

enum class TypedDate { Empty, Valid, Invalid };

// Reads a typed or pasted date. Blanks around it are ignored. Accepted:
//   day, month and year separated by ".", "/", "-", "," or blanks, in that order
//   (one- or two-digit day and month; a four- or two-digit year);
//   the ISO order "yyyy-mm-dd" (a four-digit year first);
//   digits alone: "ddmmyyyy" (8) or "ddmmyy" (6).
// A two-digit year is taken in the century that puts it no more than 20 years after
// `today`'s year. A day or month that does not exist (31.02, 13th month) is Invalid,
// never moved to a neighbouring date; so is any other text.
TypedDate ReadTypedDate(const QString& text, QDate* date,
                        const QDate& today = QDate::currentDate());

// The form a date is shown in: "dd.MM.yyyy".
QString DateBoxText(const QDate& date);

class QCalendarWidget;

class DateBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // The date typed; invalid when the box is empty or holds no real date.
    QDate date() const;
    // Shows the date; an invalid date empties the box.
    void setDate(const QDate& date);
    // Empty, a real date, or text that is no date.
    TypedDate state() const;

    // Drops the calendar down (the button at the box's end does the same).
    void showCalendar();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCalendarWidget* calendar_ = nullptr;
};

// A date picker as the system's date pickers behave: a click on a part of the date (the
// day, the month or the year) selects that part, so that the digits typed next replace
// it ("1", "5" makes the 15th); the arrow keys and the calendar work as in QDateEdit.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

    // Whether the box is handling the user's own input (a key, the wheel, its arrows and
    // their repeat): a date changed meanwhile is one the user is still typing or stepping
    // through, unlike a date chosen in the calendar or set by the program.
    bool editingByHand() const { return handling_ > 0; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int handling_ = 0;
};
