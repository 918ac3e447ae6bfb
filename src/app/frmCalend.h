#pragma once
// A month calendar at today's date. It lives only while it is the active window:
// turning to another window of the program closes it.

#include <QDialog>

class QCalendarWidget;

class frmCalend : public QDialog {
    Q_OBJECT
public:
    explicit frmCalend(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    QCalendarWidget* MonthView1;
};
