#include "app/frmCalend.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QEvent>
#include <QVBoxLayout>

frmCalend::frmCalend(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCalend"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Календарь"));
    MonthView1 = new QCalendarWidget(this);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    MonthView1->setSelectedDate(QDate::currentDate());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MonthView1);
}

void frmCalend::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || isActiveWindow()) return;
    // Another window of the program took over; leaving the program altogether
    // keeps the calendar for when the user comes back to it.
    QWidget* active = QApplication::activeWindow();
    if (active && active != this)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
