/*
 * Builds and runs the student day card. The constructor lays out the toolbar, the read-only header
 * fields, the lesson grid HF1 and the two option frames, and the first showEvent calls Fill. Fill
 * loads a DayCard and shows one of two views: the grid, with one row per lesson between a header
 * row and a totals row, or, for one subject, the two frames set from the card's counts. Each mark,
 * whether by mouse, key, toolbar or option, changes card_ first, and the cells or options are then
 * rewritten from it, so card_ holds what OK saves. The period command runs frmHPosStudPer modally
 * and then fills the card again.
 */
#include "attendance/frmHPosStud.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "attendance/frmHPosStudPer.h"
#include "db/JournalRules.h"
#include "db/SharedState.h"
#include "platform/Controls.h"
#include "platform/FrozenGrid.h"
#include "platform/Help.h"
#include "platform/NoTypeAhead.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "platform/Units.h"

namespace {

// A read-only field with the given object name, so the values the card shows cannot be typed over.
QLineEdit* readOnlyText(QWidget* parent, const char* name) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setReadOnly(true);
    return t;
}

// Zero or fewer hours give empty text, so a lesson with no absence shows a blank cell rather than
// 0.
QString hoursText(int v) { return v > 0 ? QString::number(v) : QString(); }

}  // namespace

frmHPosStud::frmHPosStud(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmHPosStud"));
    setWindowTitle(QStringLiteral("Журнал посещаемости"));
    auto* layout = new QVBoxLayout(this);

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const std::pair<const char*, const char*> buttons[] = {
        {"nuv", "Сделать неуважительными"},
        {"uv", "Сделать уважительными"},
        {"per", "Заполнить на период"},
    };
    // Each action takes its key as its object name; Fill and updateTypeButtons find the actions by
    // that name, and the key captured in the lambda picks the command.
    for (const auto& [key, text] : buttons) {
        QAction* a = Toolbar1->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(key));
        const QString k = QString::fromLatin1(key);
        connect(a, &QAction::triggered, this, [this, k] {
            if (k == QLatin1String("uv")) SetPosStudType(true);
            if (k == QLatin1String("nuv")) SetPosStudType(false);
            if (k == QLatin1String("per")) openPeriod();
        });
    }
    // Every button of the toolbar in view, none behind its extension arrow.
    Toolbar1->setMinimumWidth(Toolbar1->sizeHint().width());
    layout->addWidget(Toolbar1);

    auto* form = new QGridLayout;
    Text2 = readOnlyText(this, "Text2");
    Text3 = readOnlyText(this, "Text3");
    Text1 = readOnlyText(this, "Text1");
    Text4 = readOnlyText(this, "Text4");
    Label4 = new QLabel(QStringLiteral("Дисциплина:"), this);
    form->addWidget(new QLabel(QStringLiteral("Студент:"), this), 0, 0);
    form->addWidget(Text2, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Группа:"), this), 1, 0);
    form->addWidget(Text3, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Дата:"), this), 2, 0);
    form->addWidget(Text1, 2, 1);
    form->addWidget(Label4, 3, 0);
    form->addWidget(Text4, 3, 1);
    layout->addLayout(form);

    // Keys on the table and presses on its viewport go through eventFilter below, which does the
    // marking.
    HF1 = new NoTypeAhead<QTableWidget>(this);
    HF1->setObjectName(QStringLiteral("HF1"));
    HF1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HF1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The arrows move between the cells; Tab goes on to the card's other controls.
    HF1->setTabKeyNavigation(false);
    // A key acts on the cell the user sees, wherever the wheel or a resize left the view.
    KeysActInSight(HF1);
    HF1->horizontalHeader()->hide();
    HF1->verticalHeader()->hide();
    HF1->setMinimumSize(TwipsToPixels(3855, this), TwipsToPixels(3135, this));
    HF1->installEventFilter(this);
    HF1->viewport()->installEventFilter(this);
    layout->addWidget(HF1);

    auto* frames = new QHBoxLayout;
    // The two frames are built alike: f 0 is unexcused hours and f 1 excused. Each option's Index
    // is f*10+i, so frame 0 uses Option1[0..4] and frame 1 uses Option1[10..14]. The fifth option,
    // 'другое', goes with the Text5 field for a typed count.
    for (int f = 0; f < 2; ++f) {
        auto* box = new QGroupBox(f == 0 ? QStringLiteral("Кол-во неуважительных, час.:")
                                         : QStringLiteral("Кол-во уважительных, час.:"),
                                  this);
        box->setObjectName(f == 0 ? QStringLiteral("Frame2") : QStringLiteral("Frame3"));
        box->setStyleSheet(f == 0 ? QStringLiteral("QGroupBox { color: #ff0000; }")
                                  : QStringLiteral("QGroupBox { color: #0000ff; }"));
        auto* v = new QVBoxLayout(box);
        group_[f] = new QButtonGroup(this);
        for (int i = 0; i < 5; ++i) {
            const int index = f * 10 + i;
            auto* o = new QRadioButton(i == 4 ? QStringLiteral("другое:") : QString(), box);
            o->setObjectName(QStringLiteral("Option1"));
            o->setProperty("Index", index);
            Option1[index] = o;
            group_[f]->addButton(o, index);
            v->addWidget(o);
            // Only the option being checked reacts; the toggled(false) of the one being unchecked
            // is ignored, so one click runs Option1_Click once.
            connect(o, &QRadioButton::toggled, this, [this, index](bool on) {
                if (on) Option1_Click(index);
            });
        }
        // Disabled until 'другое' is chosen. Its Index is the frame number, which Text5_Change
        // uses to choose between cardNuv and cardUv.
        Text5[f] = new QLineEdit(box);
        Text5[f]->setObjectName(QStringLiteral("Text5"));
        Text5[f]->setProperty("Index", f);
        Text5[f]->setEnabled(false);
        v->addWidget(Text5[f]);
        connect(Text5[f], &QLineEdit::textChanged, this, [this, f] { Text5_Change(f); });
        (f == 0 ? Frame2 : Frame3) = box;
        frames->addWidget(box);
    }
    layout->addLayout(frames);

    auto* buttonsRow = new QHBoxLayout;
    Command1 = MakeDialogButton(this, QStringLiteral("ОК"), QStringLiteral("Command1"), true);
    Command2 = MakeDialogButton(this, QStringLiteral("Отмена"), QStringLiteral("Command2"), false);
    cmdApply = MakeDialogButton(this, QStringLiteral("Помощь"), QStringLiteral("cmdApply"), false);
    buttonsRow->addStretch();
    buttonsRow->addWidget(Command1);
    buttonsRow->addWidget(Command2);
    buttonsRow->addWidget(cmdApply);
    layout->addLayout(buttonsRow);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // Cancel only closes the dialog; nothing is written outside Command1_Click.
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    WireHelp(this, cmdApply);
}

void frmHPosStud::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Fills only on the first show, so a later show keeps the card's unsaved marks.
    if (!filled_) Fill();
}

void frmHPosStud::Fill() {
    filled_ = true;
    ShowStatus(QStringLiteral("Установите нужное количество пропусков."));
    // Without a database the card keeps what it held, and Command1_Click writes nothing.
    if (gDatabase) card_ = DayCard::Load(*gDatabase, OneSubject, StudId, PosDate, PredId);
    // A card read only in part is not saved over what it did not read.
    Command1->setEnabled(card_.loadError.isEmpty());
    if (!card_.loadError.isEmpty()) {
        MsgBox(QStringLiteral("Не удалось прочитать пропуски студента, сохранение невозможно. "
                              "Ошибка: ") +
                   card_.loadError,
               vbExclamation);
        ShowStatus(QStringLiteral("Ошибка чтения пропусков."));
    }
    // The header fields are set only for a found student; otherwise they keep their text.
    if (card_.studentFound) {
        Text3->setText(card_.groupText);
        Text2->setText(card_.studentName);
        Text1->setText(PosDate.toString(QStringLiteral("dd.MM.yyyy")));
    }
    // The period command and the grid belong to the all-lessons card. The frames, the subject
    // label and the subject field belong to the one-subject card.
    Toolbar1->findChild<QAction*>(QStringLiteral("per"))->setEnabled(!OneSubject);
    HF1->setVisible(!OneSubject);
    for (QWidget* w : {static_cast<QWidget*>(Frame2), static_cast<QWidget*>(Frame3),
                       static_cast<QWidget*>(Label4), static_cast<QWidget*>(Text4)})
        w->setVisible(OneSubject);
    // The one-subject card ends here: its frames are set from the two counts and the grid is not
    // built.
    if (OneSubject) {
        Text4->setText(card_.subjectName);
        ПоставитьТочкиЧасы(card_.cardNuv, false);
        ПоставитьТочкиЧасы(card_.cardUv, true);
        return;
    }
    showGrid();
    // Every column shows its header and values whole, and the card is as wide as its
    // columns.
    int tableWidth = 2 * HF1->frameWidth() + HF1->verticalScrollBar()->sizeHint().width();
    // A column never shrinks below the width showGrid gave it. It takes the larger of that width
    // and its content's hint, and tableWidth adds each result to the frames and the scroll bar.
    for (int c = 0; c < HF1->columnCount(); ++c) {
        HF1->setColumnWidth(c,
                            std::max(HF1->columnWidth(c),
                                     static_cast<QAbstractItemView*>(HF1)->sizeHintForColumn(c)));
        tableWidth += HF1->columnWidth(c);
    }
    // The grid is at least its designed minimum and at least as wide as its columns. expandedTo
    // only grows the dialog and never shrinks it.
    HF1->setMinimumWidth(std::max(TwipsToPixels(3855, this), tableWidth));
    resize(size().expandedTo(sizeHint()));
    // The card opens where Space and Enter mark: the first lesson's unexcused hours;
    // a day without lessons has only its totals row.
    if (card_.lessons.isEmpty())
        HF1->setCurrentCell(HF1->rowCount() - 1, 1);
    else
        HF1->setCurrentCell(1, 3);
    HF1->setFocus();
}

// Lays out n+2 rows: row 0 holds the headers, rows 1..n the lessons in card order and row n+1 the
// totals. Lesson i therefore sits in row i+1, the offset each handler undoes with currentRow() -
// 1. With 3 lessons there are 5 rows and the totals are in row 4.
void frmHPosStud::showGrid() {
    const int n = int(card_.lessons.size());
    const int h = JournalHoursPerLesson();
    // clear also drops the items of an earlier fill, so a second Fill starts from an empty grid.
    HF1->clear();
    HF1->setColumnCount(5);
    HF1->setRowCount(n + 2);
    // Widths are in twips, scaled by 1.6 before conversion; for example, the subject column's 2000
    // becomes 3200 twips.
    const int widths[] = {300, 2000, 300, 500, 500};
    for (int c = 0; c < 5; ++c) HF1->setColumnWidth(c, TwipsToPixels(widths[c] * 1.6, this));
    // The first header names the unit: 'Пара' when a lesson counts two hours, otherwise 'Час'.
    const QStringList headers = {h == 2 ? QStringLiteral("Пара") : QStringLiteral("Час"),
                                 QStringLiteral("Дисциплина"), QStringLiteral("П/г"),
                                 QStringLiteral("Неуважительные"), QStringLiteral("Уважительные")};
    for (int c = 0; c < 5; ++c) HF1->setItem(0, c, new QTableWidgetItem(headers[c]));
    for (int i = 0; i < n; ++i) {
        const CardLesson& l = card_.lessons[i];
        // A whole-day line has no lesson number.
        HF1->setItem(i + 1, 0,
                     new QTableWidgetItem(l.lesson > 0 ? QString::number(l.lesson) : QString()));
        HF1->setItem(i + 1, 1, new QTableWidgetItem(l.subjectName));
        HF1->setItem(i + 1, 2, new QTableWidgetItem(QString::number(l.subgroup)));
        auto* nuv = new QTableWidgetItem(hoursText(l.nuv));
        nuv->setForeground(ColorFromVb(255));
        auto* uv = new QTableWidgetItem(hoursText(l.uv));
        uv->setForeground(ColorFromVb(16711680));
        HF1->setItem(i + 1, 3, nuv);
        HF1->setItem(i + 1, 4, uv);
    }
    // The totals row has text only in the subject column; its hour cells come from
    // CalcPosStudTotals.
    auto* total = new QTableWidgetItem(QStringLiteral("ИТОГО:"));
    total->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    HF1->setItem(n + 1, 1, total);
    CalcPosStudTotals();
}

// Writes the card's day totals into the last row's hour cells, replacing the items there. A grid
// of fewer than two rows has no totals row and is left alone.
void frmHPosStud::CalcPosStudTotals() {
    const int r = HF1->rowCount() - 1;
    if (r < 1) return;
    auto* nuv = new QTableWidgetItem(hoursText(card_.totalNuv()));
    nuv->setForeground(ColorFromVb(255));
    auto* uv = new QTableWidgetItem(hoursText(card_.totalUv()));
    uv->setForeground(ColorFromVb(16711680));
    HF1->setItem(r, 3, nuv);
    HF1->setItem(r, 4, uv);
}

// The hour cycle on the current cell.
void frmHPosStud::pressCell() {
    // When there is a database, the hours per lesson are read from it at each press, so a press
    // steps by the current setting.
    const int h = gDatabase ? ReadHoursPerLesson(*gDatabase) : JournalHoursPerLesson();
    // Grid row 1 is lesson 0, so the header row gives -1 and the totals row gives lessons.size(),
    // both outside the lesson range. Only columns 3 (unexcused) and 4 (excused) are hour cells,
    // and col - 3 gives the kind, 0 or 1.
    const int row = HF1->currentRow() - 1;
    const int col = HF1->currentColumn();
    if (row >= 0 && row < card_.lessons.size() && (col == 3 || col == 4)) {
        // A refused press changes nothing, not even the buttons. Both cells of the row are read
        // back from the card, not just the pressed one.
        if (!card_.press(row, col - 3, h)) return;
        const CardLesson& l = card_.lessons[row];
        HF1->item(row + 1, 3)->setText(hoursText(l.nuv));
        HF1->item(row + 1, 4)->setText(hoursText(l.uv));
        CalcPosStudTotals();
    }
    // Also reached after a press off the hour cells, so the toolbar follows the cell the user
    // moved to.
    updateTypeButtons();
}

// Sets 'uv' and 'nuv' by the current lesson: a lesson with excused hours offers making them
// unexcused, and one with unexcused hours offers the reverse. When both are present the second
// test wins and only 'uv' stays enabled. The totals row disables both, while the header row and a
// lesson with no hours leave the buttons as they were.
void frmHPosStud::updateTypeButtons() {
    QAction* uv = Toolbar1->findChild<QAction*>(QStringLiteral("uv"));
    QAction* nuv = Toolbar1->findChild<QAction*>(QStringLiteral("nuv"));
    const int row = HF1->currentRow() - 1;
    if (row >= card_.lessons.size()) {
        uv->setEnabled(false);
        nuv->setEnabled(false);
        return;
    }
    if (row < 0) return;
    const CardLesson& l = card_.lessons[row];
    if (l.uv > 0) {
        nuv->setEnabled(true);
        uv->setEnabled(false);
    }
    if (l.nuv > 0) {
        nuv->setEnabled(false);
        uv->setEnabled(true);
    }
}

// On the grid, the header row does nothing and the totals row passes -1 to setType, as the
// one-subject card always does; a lesson row passes its lesson index.
void frmHPosStud::SetPosStudType(bool excused) {
    const int row = OneSubject ? -1 : HF1->currentRow() - 1;
    if (!OneSubject && row < 0) return;
    // When setType refuses, the kHoursOver255 message is shown and the view stays unchanged.
    if (!card_.setType(row >= card_.lessons.size() ? -1 : row, excused)) {
        MsgBox(kHoursOver255, vbInformation);
        return;
    }
    if (OneSubject) {
        ПоставитьТочкиЧасы(card_.cardNuv, false);
        ПоставитьТочкиЧасы(card_.cardUv, true);
        return;
    }
    // All lesson rows are read back, since -1 does not name a single lesson.
    for (int i = 0; i < card_.lessons.size(); ++i) {
        HF1->item(i + 1, 3)->setText(hoursText(card_.lessons[i].nuv));
        HF1->item(i + 1, 4)->setText(hoursText(card_.lessons[i].uv));
    }
    CalcPosStudTotals();
}

// Sets frame f from a count of hours. OptionsForHours gives the four captions and the option that
// fits: 0 to 3 for a listed count, 4 for 'другое' with its text, and below 0 for none.
// settingOptions_ stops Text5_Change from parsing the text set here.
void frmHPosStud::ПоставитьТочкиЧасы(int hours, bool excused) {
    const int f = excused ? 1 : 0;
    const HourOptions o = OptionsForHours(hours, JournalHoursPerLesson());
    settingOptions_ = true;
    // An exclusive group cannot be left with no option checked, so exclusivity is turned off while
    // all five options are cleared.
    group_[f]->setExclusive(false);
    for (int i = 0; i < 5; ++i) {
        Option1[f * 10 + i]->setChecked(false);
        if (i < 4) Option1[f * 10 + i]->setText(o.captions[i]);
    }
    group_[f]->setExclusive(true);
    Text5[f]->setEnabled(false);
    // Checking an option fires toggled, so Option1_Click runs and sets the card's count from that
    // option. For 'другое' it also rewrites Text5 with the card's count.
    if (o.chosen >= 0 && o.chosen < 4) Option1[f * 10 + o.chosen]->setChecked(true);
    if (o.chosen == 4) {
        Text5[f]->setEnabled(true);
        Text5[f]->setText(o.otherText);
        Option1[f * 10 + 4]->setChecked(true);
    }
    settingOptions_ = false;
}

// Options 0 to 3 set the frame's count to (i+1) times the hours per lesson; with 2 hours, the
// third option (i = 2) gives 6. Index 12 means frame 1, option 2. The fifth option enables Text5,
// and typing there sets the count through Text5_Change.
void frmHPosStud::Option1_Click(int index) {
    const int h = JournalHoursPerLesson();
    const int f = index >= 10 ? 1 : 0;
    const int i = index % 10;
    int& value = f == 0 ? card_.cardNuv : card_.cardUv;
    if (i < 4) {
        value = (i + 1) * h;
        Text5[f]->setEnabled(false);
        return;
    }
    // Outside ПоставитьТочкиЧасы this setText runs Text5_Change, which checks the shown count and
    // stores it back.
    Text5[f]->setText(value > 0 ? QString::number(value) : QString());
    Text5[f]->setEnabled(true);
}

void frmHPosStud::Text5_Change(int index) {
    // The count the card was filled with is shown as it is, however many hours it holds:
    // left so, the save keeps the stored rows.
    if (settingOptions_) return;
    // CheckOtherHours returns the count to keep and, for a refused entry, a message and the text
    // to show instead. The text is replaced with signals blocked so this handler does not run on
    // its own correction.
    const OtherHours r = CheckOtherHours(Text5[index]->text());
    if (!r.message.isEmpty()) {
        MsgBox(r.message, vbInformation);
        const QSignalBlocker block(Text5[index]);
        Text5[index]->setText(r.text);
    }
    (index == 0 ? card_.cardNuv : card_.cardUv) = r.value;
}

// Saves only a card that was read whole: savePlan gives the writes and ApplyDayCardSave runs them.
// On failure the message asks the user to check the data, and the card stays open for another try
// or Cancel.
void frmHPosStud::Command1_Click() {
    if (!gDatabase || !card_.loadError.isEmpty()) return;
    QString error;
    if (!ApplyDayCardSave(*gDatabase, StudId, PosDate, card_.savePlan(), &error)) {
        MsgBox(QStringLiteral("Произошла непредвиденная ошибка при сохранении пропусков. "
                              "Проверьте, сохранены ли данные. Ошибка: ") +
                   error,
               vbInformation);
        ShowStatus(QStringLiteral("Ошибка сохранения пропусков."));
        return;
    }
    accept();
}

// Runs the period dialog modally for this student and day. Once it closes, by OK or Cancel, Fill
// runs again, so the card's unsaved marks give way to what the database now holds.
void frmHPosStud::openPeriod() {
    if (OneSubject) return;
    frmHPosStudPer dialog(this);
    dialog.setWindowIcon(windowIcon());
    dialog.start(StudId, Text2->text(), PosDate);
    RunModal(&dialog);
    Fill();
}

bool frmHPosStud::eventFilter(QObject* watched, QEvent* event) {
    // A press on a cell makes it current; then pressCell acts on the current cell. The press is
    // consumed, so the table's own handling does not also run.
    if (watched == HF1->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* m = static_cast<QMouseEvent*>(event);
        const QModelIndex index = HF1->indexAt(m->position().toPoint());
        if (index.isValid()) HF1->setCurrentCell(index.row(), index.column());
        pressCell();
        return true;
    }
    if (watched == HF1 && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        const int row = HF1->currentRow() - 1;
        const int col = HF1->currentColumn();
        // Uses the same row offset as pressCell: lesson rows only, hour columns 3 and 4.
        const bool hourCell = row >= 0 && row < card_.lessons.size() && (col == 3 || col == 4);
        switch (k->key()) {
            case Qt::Key_Delete:
                if (hourCell) {
                    // Delete empties only this kind for this lesson, then refreshes the totals.
                    card_.clear(row, col - 3);
                    HF1->item(row + 1, col)->setText(QString());
                    CalcPosStudTotals();
                }
                // These keys are consumed even off an hour cell, so they never reach the table or
                // the dialog. Other keys, the arrows among them, go on to the table.
                return true;
            case Qt::Key_Insert:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                if (hourCell) pressCell();
                return true;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
