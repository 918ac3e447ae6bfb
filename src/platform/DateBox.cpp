/*
 * Reads dates typed day first, as people write them, and provides two widgets built on that
 * reading. ReadTypedDate takes eight or six bare digits or three digit groups split by dots,
 * slashes, dashes, commas or blanks, year first only when the first group has four digits. DateBox
 * is a line edit whose date is always read back from its text, with a calendar popup made on first
 * use. DatePicker is a QDateEdit that takes digits one at a time into the current part and moves
 * on once a part is whole; it keeps a typed day the month cannot yet hold, so a later month or
 * year can show it. Its pending digits, their part, the kept day and the moved-on flag are cleared
 * on focus in, and the pending digits end on any other key, a click or focus out.
 */
#include "platform/DateBox.h"

#include <QAction>
#include <QCalendarWidget>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace {

bool allDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// A two-digit year goes to this century unless that lands more than 20 years after today's year,
// then to the century before: with today in 2024, 44 gives 2044 and 45 gives 1945. An invalid
// today falls back to the current date.
int fullYear(int twoDigits, const QDate& today) {
    const int base = today.isValid() ? today.year() : QDate::currentDate().year();
    int year = 2000 + twoDigits;
    if (year > base + 20) year -= 100;
    return year;
}

// What ends a part of a date as people write it.
bool isDateSeparator(QChar c) {
    switch (c.unicode()) {
        case u'.':
        case u'/':
        case u'\\':
        case u'-':
        case u',':
        case u' ':
            return true;
        default:
            return false;
    }
}

bool isDigitKey(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// QDate refuses impossible days such as 31.04; years below 1000 (a four-digit "0999") are refused
// too. *out is written only on success.
TypedDate make(int year, int month, int day, QDate* out) {
    const QDate d(year, month, day);
    if (!d.isValid() || year < 1000) return TypedDate::Invalid;
    if (out) *out = d;
    return TypedDate::Valid;
}

}  // namespace

TypedDate ReadTypedDate(const QString& text, QDate* date, const QDate& today) {
    // Reset first, so any refusal leaves the caller an invalid date.
    if (date) *date = QDate();
    QString s = text.trimmed();
    if (s.isEmpty()) return TypedDate::Empty;
    // "05.11.2022 г." as written in letters and documents.
    static const QRegularExpression yearMark(QStringLiteral("\\s*г\\.?$"));
    s.remove(yearMark);

    // "05112022" reads as day 05, month 11, year 2022; "051122" the same with the year through
    // fullYear; any other length of bare digits is refused.
    if (allDigits(s)) {
        if (s.size() == 8)
            return make(s.mid(4, 4).toInt(), s.mid(2, 2).toInt(), s.left(2).toInt(), date);
        if (s.size() == 6)
            return make(fullYear(s.mid(4, 2).toInt(), today), s.mid(2, 2).toInt(),
                        s.left(2).toInt(), date);
        return TypedDate::Invalid;
    }

    static const QRegularExpression separators(QStringLiteral("[./\\-,\\s]+"));
    const QStringList parts = s.split(separators);
    // A separator left at the end gives an empty fourth group, so such text is refused.
    if (parts.size() != 3) return TypedDate::Invalid;
    for (const QString& p : parts)
        if (!allDigits(p)) return TypedDate::Invalid;
    // Year first, as in "2022-11-05", only with a four-digit first group and at most two digits
    // after it.
    if (parts.at(0).size() == 4 && parts.at(1).size() <= 2 && parts.at(2).size() <= 2)
        return make(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt(), date);
    // Otherwise day, month, year: day and month at most two digits, the year two digits (through
    // fullYear) or four.
    if (parts.at(0).size() > 2 || parts.at(1).size() > 2) return TypedDate::Invalid;
    const QString& y = parts.at(2);
    int year = 0;
    if (y.size() == 4)
        year = y.toInt();
    else if (y.size() == 2)
        year = fullYear(y.toInt(), today);
    else
        return TypedDate::Invalid;
    return make(year, parts.at(1).toInt(), parts.at(0).toInt(), date);
}

// The form ReadTypedDate reads back; an invalid date gives empty text, which reads as Empty.
QString DateBoxText(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

DateBox::DateBox(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    const QIcon icon = QIcon::fromTheme(QStringLiteral("x-office-calendar"),
                                        style()->standardIcon(QStyle::SP_ArrowDown));
    QAction* drop = addAction(icon, QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("calendar"));
    drop->setToolTip(QStringLiteral("Календарь (Alt+Стрелка вниз)"));
    connect(drop, &QAction::triggered, this, &DateBox::showCalendar);
}

// Invalid both for empty and for unreadable text; state() tells the two apart.
QDate DateBox::date() const {
    QDate d;
    return ReadTypedDate(text(), &d) == TypedDate::Valid ? d : QDate();
}

void DateBox::setDate(const QDate& date) { setText(DateBoxText(date)); }

TypedDate DateBox::state() const { return ReadTypedDate(text(), nullptr); }

// Alt+Down or a plain F4 opens the calendar and is not passed to the line edit.
void DateBox::keyPressEvent(QKeyEvent* event) {
    const bool altDown =
        event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier) != 0;
    if (altDown || (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// Does nothing on a box the user may not change. The popup is made once, as a child of the box,
// and reused; a click or activation writes the day and gives focus back to the box.
void DateBox::showCalendar() {
    if (!isEnabled() || isReadOnly()) return;
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setObjectName(QStringLiteral("calendarPopup"));
        calendar_->setGridVisible(true);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate& d) {
            setDate(d);
            calendar_->hide();
            setFocus(Qt::PopupFocusReason);
        });
        connect(calendar_, &QCalendarWidget::activated, this, [this](const QDate& d) {
            setDate(d);
            calendar_->hide();
            setFocus(Qt::PopupFocusReason);
        });
    }
    const QDate shown = date();
    // The box's own date is preselected when it reads as one, today otherwise.
    calendar_->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    calendar_->adjustSize();
    // Below the box; when its bottom would pass the screen's free area it goes above the box, and
    // it is kept inside the area sideways.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        if (at.y() + calendar_->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - calendar_->height());
        at.setX(qBound(area.left(), at.x(), area.right() - calendar_->width()));
    }
    calendar_->move(at);
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent) {
    lineEdit()->installEventFilter(this);
    // A date the user steps to, chooses or the program sets is the day from then on.
    connect(this, &QDateEdit::dateChanged, this, [this] {
        // showTyped sets showingTyped_ around its own setDate, so only changes from elsewhere drop
        // the kept day.
        if (!showingTyped_) wantedDay_ = 0;
    });
}

QValidator::State DatePicker::validate(QString& input, int& pos) const {
    // Only what the date edit's own check refuses is read as typed text; an accepted date is
    // rewritten in this box's display form with the caret at its end, and one outside the minimum
    // and maximum stays refused.
    const QValidator::State own = QDateEdit::validate(input, pos);
    if (own != QValidator::Invalid) return own;
    // A date pasted with a line break or blanks at its ends, or in another form; a break
    // inside it is refused, as in a number box.
    const QString inner = input.trimmed();
    if (inner.contains(u'\n') || inner.contains(u'\r') || inner.contains(u'\t')) return own;
    QDate typed;
    if (ReadTypedDate(input, &typed) != TypedDate::Valid || typed < minimumDate() ||
        typed > maximumDate())
        return own;
    input = textFromDateTime(QDateTime(typed, QTime(0, 0)));
    pos = int(input.size());
    return QValidator::Acceptable;
}

void DatePicker::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const Section section = currentSection();
    const bool part = section == DaySection || section == MonthSection || section == YearSection;
    const bool plain =
        (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
    // Only a single plain digit or separator in the day, month or year part is handled here; every
    // other key ends the pending digits and goes to QDateEdit.
    if (part && plain && !isReadOnly() && text.size() == 1) {
        const QChar c = text.at(0);
        if (isDigitKey(c)) {
            typeDigit(section, c);
            event->accept();
            return;
        }
        if (isDateSeparator(c)) {
            // The separator after a part that moved on by itself is the one written
            // there; any other ends the part and goes to the next.
            const bool typed = !digits_.isEmpty() && digitsSection_ == section;
            takeTyped();
            if (typed || !movedOn_) {
                for (int i = 0; i + 1 < sectionCount(); ++i)
                    if (sectionAt(i) == section) {
                        moveTo(sectionAt(i + 1));
                        break;
                    }
            }
            movedOn_ = false;
            event->accept();
            return;
        }
    }
    takeTyped();
    movedOn_ = false;
    QDateEdit::keyPressEvent(event);
}

// Digits gather per part; a new part starts them afresh. A day is whole at two digits or a first
// digit above 3 ("4" is day 4 at once, "3" waits), a month at two digits or a first digit above 1,
// a year at four digits within the allowed years. A digit that cannot lead to a valid part (day
// 32, month 13, month 00) returns false and leaves the pending digits as they were.
bool DatePicker::typeDigit(Section section, QChar digit) {
    if (digitsSection_ != section) {
        digits_.clear();
        digitsSection_ = section;
    }
    const QString digits = digits_ + digit;
    const int value = digits.toInt();
    const QDate shown = date();
    // The kept day comes back, so 31 shown as 30 in a 30-day month is 31 again in a month that
    // holds it.
    int day = wantedDay_ > 0 ? wantedDay_ : shown.day();
    int month = shown.month();
    int year = shown.year();
    bool complete = false;
    switch (section) {
        case DaySection:
            complete = digits.size() >= 2 || value > 3;
            if (value > 31 || (complete && value < 1)) return false;
            if (value > 0) day = value;
            break;
        case MonthSection:
            complete = digits.size() >= 2 || value > 1;
            if (value > 12 || (complete && value < 1)) return false;
            if (value > 0) month = value;
            break;
        default:
            complete = digits.size() >= 4;
            if (complete && (value < minimumDate().year() || value > maximumDate().year()))
                return false;
            if (complete) year = value;
            break;
    }
    movedOn_ = false;
    digits_ = complete ? QString() : digits;
    // A part of a lone 0 (or a year not yet whole) shows once the digits after it come.
    if (value > 0 && (section != YearSection || complete)) {
        if (section == DaySection) wantedDay_ = day;
        showTyped(day, month, year);
    }
    Section next = section;
    if (complete)
        for (int i = 0; i + 1 < sectionCount(); ++i)
            if (sectionAt(i) == section) {
                next = sectionAt(i + 1);
                movedOn_ = true;
                break;
            }
    moveTo(next);
    return true;
}

// Ends the pending digits. Only a two-digit year still does something here, through fullYear: "24"
// shows the year 2024. Day and month digits were shown as typed, and a year of one or three digits
// is dropped.
void DatePicker::takeTyped() {
    const QString digits = digits_;
    const Section section = digitsSection_;
    digits_.clear();
    if (section != YearSection || digits.size() != 2) return;
    const QDate shown = date();
    showTyped(wantedDay_ > 0 ? wantedDay_ : shown.day(), shown.month(),
              fullYear(digits.toInt(), QDate::currentDate()));
}

void DatePicker::moveTo(Section section) {
    if (section == NoSection) return;
    // The caret may stand just where the part now begins (a month's name shorter than
    // the one before it): from the first part the move is always seen.
    if (currentSection() != section) setCurrentSection(sectionAt(0));
    setSelectedSection(section);
}

// A month or year with no valid first day is ignored. Example: day 31 with February 2023 shows
// 28.02.2023 while the kept day stays 31.
void DatePicker::showTyped(int day, int month, int year) {
    // The day the month cannot hold yet shows as its last, and is kept for the month
    // and the year still to come.
    const QDate first(year, month, 1);
    if (!first.isValid()) return;
    showingTyped_ = true;
    setDate(QDate(year, month, std::min(day, first.daysInMonth())));
    showingTyped_ = false;
}

// A new visit to the box starts with nothing pending and no kept day.
void DatePicker::focusInEvent(QFocusEvent* event) {
    digits_.clear();
    wantedDay_ = 0;
    movedOn_ = false;
    QDateEdit::focusInEvent(event);
}

void DatePicker::focusOutEvent(QFocusEvent* event) {
    // A pending two-digit year takes effect before QDateEdit handles the focus loss.
    takeTyped();
    QDateEdit::focusOutEvent(event);
}

bool DatePicker::event(QEvent* event) {
    ++handling_;
    const bool handled = QDateEdit::event(event);
    --handling_;
    return handled;
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event) {
    // The press has put the caret into the part clicked; a part the mouse dragged over
    // stays selected as the user chose it.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) {
        takeTyped();
        movedOn_ = false;
    }
    // A plain left click, with no dragged selection, selects the whole part under the caret.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        !lineEdit()->hasSelectedText())
        setSelectedSection(currentSection());
    return QDateEdit::eventFilter(watched, event);
}
