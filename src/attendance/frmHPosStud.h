#pragma once
// The student day card "Журнал посещаемости": one student's absences on one day, for all
// lessons of the day (a grid whose hour cells step through a cycle) or for one subject
// as a whole (two frames of options). It fills when shown and after the period dialog,
// and on "ОК" writes, in one transaction, only the rows it showed.

#include <QDate>
#include <QDialog>

#include "attendance/PosMarking.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolBar;

class frmHPosStud : public QDialog {
    Q_OBJECT
public:
    explicit frmHPosStud(QWidget* parent = nullptr);

    // Set by the opener before the card is shown.
    bool OneSubject = false;
    qint64 StudId = 0;
    QDate PosDate;
    qint64 PredId = 0;

    // Reads the card's data afresh (3 reads) and shows it.
    void Fill();
    const DayCard& card() const { return card_; }
    // Sets one frame's options from a number of hours.
    void ПоставитьТочкиЧасы(int hours, bool excused);

    QToolBar* Toolbar1 = nullptr;
    QLineEdit* Text1 = nullptr;  // the day
    QLineEdit* Text2 = nullptr;  // the student
    QLineEdit* Text3 = nullptr;  // the group
    QLineEdit* Text4 = nullptr;  // the subject
    QLabel* Label4 = nullptr;
    QTableWidget* HF1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QRadioButton* Option1[15] = {};
    QLineEdit* Text5[2] = {};
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* cmdApply = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showGrid();
    void CalcPosStudTotals();
    void pressCell();
    void updateTypeButtons();
    void SetPosStudType(bool excused);
    void Option1_Click(int index);
    void Text5_Change(int index);
    void Command1_Click();
    void openPeriod();

    DayCard card_;
    bool filled_ = false;
    bool settingOptions_ = false;
    QButtonGroup* group_[2] = {};
};
