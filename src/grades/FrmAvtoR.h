#pragma once
// "Параметры авторасчета": the group, subject and period of the automatic grade
// calculation, opened from the grades journal's study-year view. The presets come in
// gAutoCalcGroupId, gAutoCalcMonth, gAutoCalcYearText and gAutoCalcPredId; Cancel sets
// gCancelFlag, so the journal keeps its grid as it was.

#include <QDialog>

#include "grades/AutoCalc.h"

class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;

class FrmAvtoR : public QDialog {
    Q_OBJECT
public:
    explicit FrmAvtoR(QWidget* parent = nullptr);

    QComboBox* Cm1 = nullptr;     // groups
    QComboBox* Cm2 = nullptr;     // months
    QComboBox* Combo1 = nullptr;  // subjects
    QRadioButton* Op1[4] = {};
    QDateEdit* DTPicker1[2] = {};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The request the choices make now (keys 0 when none is chosen).
    AutoCalcRequest request() const;

    void Op1_Click(int index);
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    void Form_Load();
    int yearPreset() const;
};
