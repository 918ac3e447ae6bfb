/*
 * The dialog that collects the group, subject and period for the automatic grade calculation and
 * runs it when OK is pressed. The constructor builds the widgets and wires the four period buttons
 * and the two dialog buttons, then Form_Load fills the lists and applies the presets. request()
 * turns the current choices into an AutoCalcRequest. cmdOK_Click checks that request, counts the
 * stored grades it would replace, asks before replacing them, and writes everything in one
 * WriteAutoGrades call. Only cmdCancel_Click sets result_.cancelled, which ShowAutoCalc returns
 * once the modal run ends.
 */
#include "grades/FrmAvtoR.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "db/ListFill.h"
#include "db/SharedState.h"
#include "platform/Controls.h"
#include "platform/DateBox.h"
#include "platform/Prompt.h"

namespace {

// Shown only when CountReplacedGrades finds at least one stored grade; "Нет" is the default
// button.
const QString kReplaceQuestion = QStringLiteral(
    "За выбранный период уже проставлены итоговые оценки. Продолжить автоматический расчет? "
    "\"Да\" - продолжить, оценки будут заменены, \"Нет\" - отменить.");

// Selects the first entry whose item data equals key; when no entry matches, the current index is
// left unchanged.
void selectByKey(QComboBox* combo, qint64 key) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toLongLong() == key) {
            combo->setCurrentIndex(i);
            return;
        }
}

}  // namespace

// The dialog lives on the stack, and result() is read after RunModal returns, so the cancel flag
// is still available once the dialog has closed.
AutoCalcDialogResult ShowAutoCalc(const AutoCalcDialogRequest& request, QWidget* parent) {
    FrmAvtoR dialog(request, parent);
    RunModal(&dialog);
    return dialog.result();
}

// Form_Load runs last because it needs every combo box, radio button and date picker to exist
// already.
FrmAvtoR::FrmAvtoR(const AutoCalcDialogRequest& presets, QWidget* parent)
    : QDialog(parent), presets_(presets) {
    setObjectName(QStringLiteral("FrmAvtoR"));
    setWindowTitle(QStringLiteral("Параметры авторасчета"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    Cm1 = new QComboBox(this);
    Cm1->setObjectName(QStringLiteral("Cm1"));
    Cm2 = new QComboBox(this);
    Cm2->setObjectName(QStringLiteral("Cm2"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    grid->addWidget(new QLabel(QStringLiteral("Группа"), this), 0, 0);
    grid->addWidget(Cm1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Дисциплина"), this), 1, 0);
    grid->addWidget(Combo1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Месяц"), this), 2, 0);
    grid->addWidget(Cm2, 2, 1);
    layout->addLayout(grid);

    // The captions follow AutoCalcChoice's order, and request() relies on it: button 0 is
    // WholePeriod, 1 is Month, 3 is FinalOnly, and any other button is Range.
    const QString captions[4] = {QStringLiteral("За весь период обучения"),
                                 QStringLiteral("За текущий месяц"), QStringLiteral("За период"),
                                 QStringLiteral("Итог (по текущим оценкам за весь период)")};
    for (int i = 0; i < 4; ++i) {
        Op1[i] = new QRadioButton(captions[i], this);
        Op1[i]->setObjectName(QStringLiteral("Op1"));
        Op1[i]->setProperty(kIndexProperty, i);
        layout->addWidget(Op1[i]);
        // Capturing i lets one handler serve all four buttons.
        connect(Op1[i], &QRadioButton::clicked, this, [this, i] { Op1_Click(i); });
        // The two range pickers are placed directly under the third button, "За период".
        if (i == 2) {
            auto* dates = new QHBoxLayout;
            for (int k = 0; k < 2; ++k) {
                DTPicker1[k] = new DatePicker(this);
                DTPicker1[k]->setObjectName(QStringLiteral("DTPicker1"));
                DTPicker1[k]->setProperty(kIndexProperty, k);
                DTPicker1[k]->setCalendarPopup(true);
                DTPicker1[k]->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
                dates->addWidget(DTPicker1[k]);
            }
            layout->addLayout(dates);
        }
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK = MakeDialogButton(this, QStringLiteral("OK"), QStringLiteral("cmdOK"), true);
    cmdCancel =
        MakeDialogButton(this, QStringLiteral("Отмена"), QStringLiteral("cmdCancel"), false);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &FrmAvtoR::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmAvtoR::cmdCancel_Click);

    Form_Load();
}

// Blanks are stripped before parsing; text that does not parse to a positive number falls back to
// the current year.
int FrmAvtoR::yearPreset() const {
    QString text = presets_.yearText;
    text.remove(QLatin1Char(' '));
    const int y = text.toInt();
    return y > 0 ? y : QDate::currentDate().year();
}

void FrmAvtoR::Form_Load() {
    FillList(Cm2, kListMonths);
    // A preset outside the month list's range leaves the list's own default selection.
    if (presets_.month >= 0 && presets_.month < Cm2->count()) Cm2->setCurrentIndex(presets_.month);
    FillList(Cm1, kListGroups);
    selectByKey(Cm1, presets_.groupId);
    FillList(Combo1, kListSubjects);
    selectByKey(Combo1, presets_.subjectId);
    // The clamp keeps a bad preset from building an invalid date: month 11 gives December and -3
    // gives January. The range pickers start on the 1st of that month and the 1st of the next
    // month.
    const QDate first(yearPreset(), std::clamp(presets_.month + 1, 1, 12), 1);
    DTPicker1[0]->setDate(first);
    DTPicker1[1]->setDate(first.addMonths(1));
    // setChecked does not emit clicked, so Op1_Click(0) is called directly to disable the month
    // list and the pickers.
    Op1[0]->setChecked(true);
    Op1_Click(0);
}

void FrmAvtoR::Op1_Click(int index) {
    // FinalOnly returns early, so the month list and the pickers keep whatever enabled state the
    // previous choice left.
    if (index == 3) return;
    Cm2->setEnabled(index == 1);
    for (QDateEdit* picker : DTPicker1) picker->setEnabled(index == 2);
}

AutoCalcRequest FrmAvtoR::request() const {
    AutoCalcRequest r;
    // A key of 0 stands for no selection; cmdOK_Click rejects any key <= 0.
    r.groupId = Cm1->currentIndex() >= 0 ? Cm1->currentData().toLongLong() : 0;
    r.subjectId = Combo1->currentIndex() >= 0 ? Combo1->currentData().toLongLong() : 0;
    // The final date and the whole-period bounds come from the shared gPeriodStart and gPeriodEnd.
    r.finalDate = gPeriodEnd;
    if (Op1[0]->isChecked() || Op1[3]->isChecked()) {
        r.choice = Op1[0]->isChecked() ? AutoCalcChoice::WholePeriod : AutoCalcChoice::FinalOnly;
        r.from = gPeriodStart;
        r.to = gPeriodEnd;
    } else if (Op1[1]->isChecked()) {
        r.choice = AutoCalcChoice::Month;
        // The month comes from Cm2's index (0 = January) and the year from the preset. Index 1
        // gives February 1st, and addMonths(1).addDays(-1) finds the last day of February in leap
        // years too.
        r.from = QDate(yearPreset(), std::max(Cm2->currentIndex(), 0) + 1, 1);
        r.to = r.from.addMonths(1).addDays(-1);
    } else {
        r.choice = AutoCalcChoice::Range;
        // The two dates bound the period in either order.
        r.from = std::min(DTPicker1[0]->date(), DTPicker1[1]->date());
        r.to = std::max(DTPicker1[0]->date(), DTPicker1[1]->date());
    }
    return r;
}

void FrmAvtoR::cmdOK_Click() {
    const AutoCalcRequest r = request();
    if (r.groupId <= 0) {
        MsgBox(QStringLiteral("Необходимо обязательно выбрать группу."), vbOKOnly | vbExclamation);
        Cm1->setFocus();
        return;
    }
    if (r.subjectId <= 0) {
        MsgBox(QStringLiteral("Необходимо обязательно выбрать дисциплину."),
               vbOKOnly | vbExclamation);
        Combo1->setFocus();
        return;
    }
    // Without a database or with an invalid bound, the click does nothing and the dialog stays
    // open.
    if (!gDatabase || !r.from.isValid() || !r.to.isValid()) return;
    // An empty reason is replaced by a generic one, so the message always names a cause.
    const auto failed = [](QString error) {
        if (error.isEmpty()) error = QStringLiteral("база данных не приняла изменение");
        MsgBox(QStringLiteral("Произошла непредвиденная ошибка при расчете оценок: ") + error +
                   QStringLiteral("\nОценки не изменены."),
               vbOKOnly | vbCritical);
    };
    // Only the grades the run replaces are asked about; "Нет" is the default answer.
    const int stored = CountReplacedGrades(*gDatabase, r);
    // -1 means the count could not be read, so nothing is written.
    if (stored < 0) {
        failed(gDatabase->lastError().description);
        return;
    }
    // replace stays false when no stored grade is affected, and WriteAutoGrades then deletes
    // nothing.
    bool replace = false;
    if (stored > 0) {
        if (MsgBox(kReplaceQuestion, vbYesNo | vbQuestion | vbDefaultButton2) != vbYes) return;
        replace = true;
    }
    QString error;
    // The written counts are not shown here, so no result is requested.
    if (!WriteAutoGrades(*gDatabase, r, replace, nullptr, &error)) {
        failed(error);
        return;
    }
    // Accepting leaves result_.cancelled false, which makes the journal rebuild its grid.
    accept();
}

// This is the only place the flag is set; the close box rejects the dialog without setting it.
void FrmAvtoR::cmdCancel_Click() {
    result_.cancelled = true;
    reject();
}
