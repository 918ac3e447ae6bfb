#pragma once
// "Пропуск на период": marks one student absent, excused or unexcused, at every lesson of
// the student's group between two dates. Where a slot holds lessons of several subgroups
// it stops and offers them; OK goes on. The whole run is written in one transaction once
// its last choice is made: a cancelled run writes nothing.

#include <QDate>
#include <QDialog>
#include <QList>
#include <optional>

#include "attendance/PosMarking.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;

class frmHPosStudPer : public QDialog {
    Q_OBJECT
public:
    explicit frmHPosStudPer(QWidget* parent = nullptr);
    // The student by key (the caption shows the full name) and the day both dates start at.
    void start(qint64 studId, const QString& studName, const QDate& date);

    QDateEdit* DT1 = nullptr;
    QDateEdit* DT2 = nullptr;
    QRadioButton* O1 = nullptr;
    QRadioButton* O2 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QList<QRadioButton*> pred1;  // the candidates of the waiting choice
    QCheckBox* Ch1 = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* HelpButton = nullptr;

private:
    void Ok_Click();
    void showChoice(const PeriodPlanner::Step& step);
    void clearChoice();

    qint64 studId_ = 0;
    std::optional<PeriodPlanner> planner_;
    QList<PeriodOp> pending_;  // the run's writes so far
};
