/*
 * Builds the period dialog and runs its OK as a series of steps. The first press loads a
 * PeriodPlanner for the student and the two dates and runs it; each later press answers the
 * subgroup choice the last step asked for. Writes collect in pending_ and are applied together by
 * ApplyPeriodOps once a step reports done. Until then the dialog stays open with the choice shown
 * in Frame2.
 */
#include "attendance/frmHPosStudPer.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "db/JournalRules.h"
#include "db/SharedState.h"
#include "platform/Controls.h"
#include "platform/DateBox.h"
#include "platform/Help.h"
#include "platform/Prompt.h"
#include "platform/TextFit.h"

frmHPosStudPer::frmHPosStudPer(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmHPosStudPer"));
    setWindowTitle(QStringLiteral("Пропуск на период"));
    auto* layout = new QVBoxLayout(this);
    auto* frame1 = new QGroupBox(QStringLiteral("Пропуск"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame1);
    DT1 = new DatePicker(frame1);
    DT1->setObjectName(QStringLiteral("DT1"));
    DT2 = new DatePicker(frame1);
    DT2->setObjectName(QStringLiteral("DT2"));
    for (QDateEdit* d : {DT1, DT2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    grid->addWidget(new QLabel(QStringLiteral("C"), frame1), 0, 0);
    grid->addWidget(DT1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("По"), frame1), 1, 0);
    grid->addWidget(DT2, 1, 1);
    O1 = new QRadioButton(QStringLiteral("По уважительной причине"), frame1);
    O1->setObjectName(QStringLiteral("O1"));
    O2 = new QRadioButton(QStringLiteral("По неуважительной причине"), frame1);
    O2->setObjectName(QStringLiteral("O2"));
    grid->addWidget(O1, 2, 0, 1, 2);
    grid->addWidget(O2, 3, 0, 1, 2);
    layout->addWidget(frame1);

    Frame2 = new QGroupBox(QStringLiteral("Конфликт"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* conflict = new QVBoxLayout(Frame2);
    Ch1 = new QCheckBox(
        QStringLiteral("Применить выбранную подгруппу ко всем последующим занятиям этого предмета"),
        Frame2);
    Ch1->setObjectName(QStringLiteral("Ch1"));
    conflict->addWidget(Ch1);
    // Hidden until a step asks for a subgroup.
    Frame2->hide();
    layout->addWidget(Frame2);

    auto* buttons = new QHBoxLayout;
    Ok = MakeDialogButton(this, QStringLiteral("ОК"), QStringLiteral("Ok"), true);
    Cancel = MakeDialogButton(this, QStringLiteral("Отмена"), QStringLiteral("Cancel"), false);
    HelpButton =
        MakeDialogButton(this, QStringLiteral("Помощь"), QStringLiteral("HelpButton"), false);
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    buttons->addWidget(HelpButton);
    layout->addLayout(buttons);
    connect(Ok, &QPushButton::clicked, this, [this] { Ok_Click(); });
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    WireHelp(this, HelpButton);
}

// Both dates start at the given day, and the reason starts at excused.
void frmHPosStudPer::start(qint64 studId, const QString& studName, const QDate& date) {
    studId_ = studId;
    DT1->setDate(date);
    DT2->setDate(date);
    O1->setChecked(true);
    setWindowTitle(studName);
    // The caption is the student's whole name: the dialog is as wide as its title bar
    // needs to show it, within the screen.
    constexpr int kFrame = 16;
    setMinimumWidth(CappedWidth(TitleWidthFor(this, studName), ScreenRoomWidth(this) - kFrame));
}

void frmHPosStudPer::Ok_Click() {
    if (!gDatabase) return;
    // The kind and the hours per lesson are those of this press.
    const bool excused = O1->isChecked();
    const int h = ReadHoursPerLesson(*gDatabase);
    const QString failed = QStringLiteral(
        "Произошла непредвиденная ошибка при сохранении пропусков. Проверьте, сохранены ли "
        "данные. Ошибка: ");
    PeriodPlanner::Step step;
    // The dates are read only on the first press; once a planner exists, later changes to DT1 or
    // DT2 are not used.
    if (!planner_) {
        QString error;
        PeriodPlanner planner =
            PeriodPlanner::Load(*gDatabase, studId_, DT1->date(), DT2->date(), &error);
        if (!error.isEmpty()) {
            MsgBox(failed + error, vbInformation);
            // A load error closes the dialog with nothing written.
            reject();
            return;
        }
        planner_ = std::move(planner);
        step = planner_->run(excused, h);
    } else {
        // Passes the checked candidate's position in pred1; with none checked it is 0, the first.
        int chosen = 0;
        for (int i = 0; i < pred1.size(); ++i)
            if (pred1[i]->isChecked()) chosen = i;
        step = planner_->choose(chosen, Ch1->isChecked(), excused, h);
        clearChoice();
    }
    // Ops are appended, not applied, so a cancel between choices leaves the database as it was.
    pending_ << step.ops;
    if (!step.done) {
        showChoice(step);
        return;
    }
    QString error;
    // The whole run's ops go in one call; a failure shows the message and closes the dialog.
    if (!ApplyPeriodOps(*gDatabase, studId_, pending_, &error)) {
        MsgBox(failed + error, vbInformation);
        reject();
        return;
    }
    accept();
}

// The title names the lesson and day of the choice. One radio per candidate is inserted above Ch1
// in candidate order, the first is checked, and the dialog resizes to show them.
void frmHPosStudPer::showChoice(const PeriodPlanner::Step& step) {
    Frame2->setTitle(QStringLiteral("Выберите подгруппу для ") + QString::number(step.lesson) +
                     QStringLiteral(" занятия ") +
                     step.date.toString(QStringLiteral("dd.MM.yyyy")));
    auto* box = static_cast<QVBoxLayout*>(Frame2->layout());
    for (int i = 0; i < step.candidates.size(); ++i) {
        auto* o = new QRadioButton(step.candidates[i].caption, Frame2);
        o->setObjectName(QStringLiteral("pred1"));
        o->setProperty("Index", i + 1);
        box->insertWidget(i, o);
        pred1 << o;
    }
    if (!pred1.isEmpty()) pred1.first()->setChecked(true);
    Frame2->show();
    adjustSize();
}

// Deletes the last choice's buttons, so showChoice starts from an empty list and pred1's positions
// match the next step's candidates. Frame2 stays shown.
void frmHPosStudPer::clearChoice() {
    for (QRadioButton* o : pred1) delete o;
    pred1.clear();
}
