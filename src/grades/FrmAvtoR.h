#pragma once
// "Параметры авторасчета": the group, subject and period of the automatic grade
// calculation, opened from the grades journal's study-year view through ShowAutoCalc.
// The journal hands in its presets as an AutoCalcDialogRequest; the AutoCalcDialogResult
// tells whether the cancel button closed the dialog, in which case the journal keeps
// its grid as it was.

#include <QDialog>
#include <QString>

#include "grades/AutoCalc.h"

class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;

// The presets: what the journal shows when it opens the dialog.
struct AutoCalcDialogRequest {
    qint64 groupId = 0;    // the group chosen; none selected when no list entry has it
    int month = 0;         // 0 = January
    QString yearText{};    // the year, as text; blanks are ignored
    qint64 subjectId = 0;  // the subject chosen; none selected when no list entry has it
};

// How the dialog ended.
struct AutoCalcDialogResult {
    // The cancel button closed it. A calculation that ran, and the close box, leave it
    // false: the journal builds its grid anew.
    bool cancelled = false;
};

// Shows the dialog modally with these presets; a calculation confirmed there is
// written before it returns.
AutoCalcDialogResult ShowAutoCalc(const AutoCalcDialogRequest& request, QWidget* parent = nullptr);

class FrmAvtoR : public QDialog {
    Q_OBJECT
public:
    explicit FrmAvtoR(const AutoCalcDialogRequest& presets = {}, QWidget* parent = nullptr);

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
    const AutoCalcDialogResult& result() const { return result_; }

private:
    void Form_Load();
    int yearPreset() const;
    AutoCalcDialogRequest presets_;
    AutoCalcDialogResult result_;
};
