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
// A date is typed as people write it, at any pace: a part whose digits are complete
// ("02", "4", "2023") moves on to the next part by itself, a separator (".", "/", "-",
// ",", a blank) ends a shorter one ("2.4.2023"), and the separator that follows a part
// which moved on by itself is taken as written, not as a move past the next part. The
// digits of a month go in also where the month shows as a word. A day beyond the month
// typed so far waits for the month and year that make it ("31" then "01" is 31
// January, "29.02." then "2024" the 29th). A date pasted with blanks or a line break at
// either end, or written in another form ReadTypedDate reads, is taken.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

    // Whether the box is handling the user's own input (a key, the wheel, its arrows and
    // their repeat): a date changed meanwhile is one the user is still typing or stepping
    // through, unlike a date chosen in the calendar or set by the program.
    bool editingByHand() const { return handling_ > 0; }

    QValidator::State validate(QString& input, int& pos) const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // A digit typed into the part `section`; false when no date can begin so (a 13th
    // month, a day 00), and the key is refused.
    bool typeDigit(Section section, QChar digit);
    // The part typed so far taken as it stands (a year of two digits in its century).
    void takeTyped();
    void moveTo(Section section);
    void showTyped(int day, int month, int year);

    int handling_ = 0;
    QString digits_;  // the digits typed into the part being typed
    Section digitsSection_ = NoSection;
    int wantedDay_ = 0;     // the day typed, kept while the month and year come
    bool movedOn_ = false;  // the last digit completed its part and moved on
    bool showingTyped_ = false;
};
