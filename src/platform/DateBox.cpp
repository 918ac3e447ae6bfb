#include "platform/DateBox.h"

#include <QAction>
#include <QCalendarWidget>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

namespace {

bool allDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

int fullYear(int twoDigits, const QDate& today) {
    const int base = today.isValid() ? today.year() : QDate::currentDate().year();
    int year = 2000 + twoDigits;
    if (year > base + 20) year -= 100;
    return year;
}

TypedDate make(int year, int month, int day, QDate* out) {
    const QDate d(year, month, day);
    if (!d.isValid() || year < 1000) return TypedDate::Invalid;
    if (out) *out = d;
    return TypedDate::Valid;
}

}  // namespace

TypedDate ReadTypedDate(const QString& text, QDate* date, const QDate& today) {
    if (date) *date = QDate();
    QString s = text.trimmed();
    if (s.isEmpty()) return TypedDate::Empty;
    // "05.11.2022 г." as written in letters and documents.
    static const QRegularExpression yearMark(QStringLiteral("\\s*г\\.?$"));
    s.remove(yearMark);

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
    if (parts.size() != 3) return TypedDate::Invalid;
    for (const QString& p : parts)
        if (!allDigits(p)) return TypedDate::Invalid;
    if (parts.at(0).size() == 4 && parts.at(1).size() <= 2 && parts.at(2).size() <= 2)
        return make(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt(), date);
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

QDate DateBox::date() const {
    QDate d;
    return ReadTypedDate(text(), &d) == TypedDate::Valid ? d : QDate();
}

void DateBox::setDate(const QDate& date) { setText(DateBoxText(date)); }

TypedDate DateBox::state() const { return ReadTypedDate(text(), nullptr); }

void DateBox::keyPressEvent(QKeyEvent* event) {
    const bool altDown =
        event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier) != 0;
    if (altDown || (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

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
    calendar_->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    calendar_->adjustSize();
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
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        !lineEdit()->hasSelectedText())
        setSelectedSection(currentSection());
    return QDateEdit::eventFilter(watched, event);
}
