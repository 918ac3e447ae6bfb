/*
 * The documents dialog. It fills the group, month and subject lists from the open database,
 * restores the positions the last Print stored under "Settings", keeps the year text and its
 * up-down in step, and lets ApplyBoxRule settle which document boxes stay ticked together. Print
 * stores the choice and asks PlanDocuments for requests or a message. When there are requests, it
 * closes the dialog and hands them to PrintJournals, which routes report cards through frmTab's
 * student choice. FindDocumentsDialog and ShowDocumentsDialog reuse one loaded dialog and unload
 * one whose lists came from another database.
 */
#include "reports/frmHPrint.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include "db/ListFill.h"
#include "db/SharedState.h"
#include "platform/Controls.h"
#include "platform/Database.h"
#include "platform/DateBox.h"
#include "platform/Numbers.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/TextFit.h"
#include "platform/Units.h"
#include "reports/ReportWindows.h"
#include "reports/frmTab.h"

namespace {

// Settings section shared by storeSettings and Form_Load; the year bounds limit the up-down and
// decide which typed years it follows.
const QString kSettings = QStringLiteral("Settings");
constexpr int kYearMin = 1999;
constexpr int kYearMax = 2050;

QCheckBox* makeBox(const char* caption, const char* name, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A stored list position: empty gives `empty`; a position the list no longer has (or
// a text that is no number) leaves the list without a choice.
void restorePosition(QComboBox* list, const QString& key, int empty) {
    // Stored "2.7" truncates to position 2. Stored "5" in a three-item list is out of range and
    // leaves no choice.
    const QString text = GetSetting(kSettings, key).trimmed();
    int position = empty;
    if (!text.isEmpty()) {
        const std::optional<double> v = NumberFromText(text);
        position = v ? int(*v) : -1;
    }
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

// No current item gives nullopt, which keeps "nothing chosen" apart from an item whose data is 0
// or -1.
std::optional<int> chosenData(const QComboBox* list) {
    if (list->currentIndex() < 0) return std::nullopt;
    return list->currentData().toInt();
}

}  // namespace

// Unloaded dialogs are skipped because WA_DeleteOnClose deletes them only later, so they can still
// be among the top-level widgets. The first loaded dialog of the current database is returned, and
// any loaded dialog of another database met before it is unloaded.
frmHPrint* FindDocumentsDialog() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* w = qobject_cast<frmHPrint*>(top);
        if (!w || w->isUnloaded()) continue;
        if (w->ofCurrentDatabase()) return w;
        w->Unload();
    }
    return nullptr;
}

frmHPrint* ShowDocumentsDialog(std::optional<DocumentBox> preset) {
    frmHPrint* w = FindDocumentsDialog();
    // A dialog without a shell widget to parent it becomes a top-level window of its own.
    if (!w) w = new frmHPrint(dynamic_cast<QWidget*>(TheShell()));
    w->show();
    w->raise();
    w->activateWindow();
    // setChecked emits toggled only on a change, which goes through boxChanged, so the box rule
    // may untick others.
    if (preset) w->box(*preset)->setChecked(true);
    return w;
}

void PrintJournals(const QList<DocumentRequest>& requests) {
    for (const DocumentRequest& request : requests) {
        if (request.kind != DocumentKind::ReportCards) {
            ShowDocument(request);
            continue;
        }
        // The copy carries the marked students and the no-grades flag; the request itself is left
        // as it was.
        const std::optional<DocumentRequest> chosen = ChooseReportCardStudents(request);
        if (!chosen) return;
        ShowDocument(*chosen);
    }
}

frmHPrint::frmHPrint(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmHPrint"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Вывод документов"));
    setModal(false);

    Label1 = new QLabel(QStringLiteral("Группа:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Cm2 = new QComboBox(this);
    Cm2->setObjectName(QStringLiteral("Cm2"));
    Label1->setBuddy(Cm2);

    Frame1 = new QGroupBox(QStringLiteral("Текущая"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Cm1 = new QComboBox(Frame1);
    Cm1->setObjectName(QStringLiteral("Cm1"));
    Cm1->setToolTip(QStringLiteral("Выберите месяц"));
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    // 900 twips is the widest the year text may grow.
    Text1->setMaximumWidth(TwipsToPixels(900, this));
    UD1 = new QSpinBox(Frame1);
    UD1->setObjectName(QStringLiteral("UD1"));
    UD1->setRange(kYearMin, kYearMax);
    UD1->setSingleStep(1);
    UD1->setToolTip(QStringLiteral("Выберите год"));
    UD1->setFocusPolicy(Qt::NoFocus);
    // Only the arrows show: the year is the text box beside them.
    if (auto* edit = UD1->findChild<QLineEdit*>()) edit->setMaximumWidth(0);
    // 300 twips holds the arrows alone, with the edit part shrunk to nothing above.
    UD1->setFixedWidth(TwipsToPixels(300, this));
    Label2 = new QLabel(QStringLiteral("Предмет:"), Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Combo1 = new QComboBox(Frame1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Label2->setBuddy(Combo1);
    Ch1 = makeBox("Ведомость посещаемости за месяц", "Ch1", Frame1);
    Ck1 = makeBox("Ведомость успеваемости за месяц", "Ck1", Frame1);
    Ch2 = makeBox("Ведомость успеваемости по предметам", "Ch2", Frame1);
    Ch6 = makeBox("Табель успеваемости за месяц", "Ch6", Frame1);
    Check1 = makeBox("Отчет по прогулам по преподавателям/группам", "Check1", Frame1);

    auto* monthRow = new QHBoxLayout;
    monthRow->setSpacing(2);
    monthRow->addWidget(Cm1, 1);
    monthRow->addSpacing(6);
    monthRow->addWidget(Text1);
    monthRow->addWidget(UD1);
    auto* subjectRow = new QHBoxLayout;
    subjectRow->addWidget(Label2);
    subjectRow->addWidget(Combo1, 1);
    auto* current = new QVBoxLayout(Frame1);
    current->addLayout(monthRow);
    current->addLayout(subjectRow);
    for (QCheckBox* b : {Ch1, Ck1, Ch2, Ch6, Check1}) current->addWidget(b);

    Frame2 = new QGroupBox(QStringLiteral("Периодическая"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Ch3 = makeBox("Итоговый отчет", "Ch3", Frame2);
    Text2 = new DatePicker(Frame2);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text3 = new DatePicker(Frame2);
    Text3->setObjectName(QStringLiteral("Text3"));
    for (QDateEdit* d : {Text2, Text3}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    auto* period = new QHBoxLayout(Frame2);
    period->addWidget(Ch3, 1);
    period->addWidget(Text2);
    period->addWidget(Text3);

    Frame3 = new QGroupBox(QStringLiteral("Сводная"), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Ch4 = makeBox("Сводный отчет", "Ch4", Frame3);
    auto* summary = new QVBoxLayout(Frame3);
    summary->addWidget(Ch4);

    Command1 = MakeDialogButton(this, QStringLiteral("Печать"), QStringLiteral("Command1"), true);
    Command2 = MakeDialogButton(this, QStringLiteral("Отмена"), QStringLiteral("Command2"), false);
    // Enter on the focused "Отмена" cancels; elsewhere it prints.
    Command2->setAutoDefault(true);

    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(Label1);
    groupRow->addWidget(Cm2, 1);
    auto* page = new QVBoxLayout(this);
    page->addLayout(groupRow);
    page->addWidget(Frame1);
    page->addWidget(Frame2);
    page->addWidget(Frame3);
    page->addLayout(MakeButtonRow({Command1, Command2}));
    // This floor for the group list enters sizeHint, the compact size fitToScreen starts from.
    Cm2->setMinimumWidth(TwipsToPixels(3000, this));

    // The chain skips UD1, which takes no focus, and the two disabled date boxes.
    QWidget* previous = Cm2;
    for (QWidget* next : std::initializer_list<QWidget*>{Cm1, Text1, Combo1, Ch1, Ck1, Ch2, Ch6,
                                                         Check1, Ch3, Ch4, Command1, Command2}) {
        setTabOrder(previous, next);
        previous = next;
    }

    // Each box reports its own DocumentBox value, so boxChanged knows which one the user changed.
    for (DocumentBox b : {DocumentBox::Ch1, DocumentBox::Ck1, DocumentBox::Ch2, DocumentBox::Ch6,
                          DocumentBox::Check1, DocumentBox::Ch3, DocumentBox::Ch4})
        connect(box(b), &QCheckBox::toggled, this, [this, b](bool on) { boxChanged(b, on); });
    // Text1 and UD1 mirror each other; each handler blocks the other's signals, so one edit never
    // bounces back.
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(UD1, &QSpinBox::valueChanged, this, [this] { UD1_Change(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // Cancel unloads, unlike Esc, so the next opening starts from the stored settings.
    connect(Command2, &QPushButton::clicked, this, [this] { Unload(); });

    // The lists must be filled before fitToScreen measures their contents.
    Form_Load();
    fitToScreen();
}

// As wide as the longest group and subject ask, within two thirds of the screen (the
// main window stays in view beside it): a longer name ends in "…" in its list and is
// whole in its tooltip.
void frmHPrint::fitToScreen() {
    // Minimum contents length 1 stops the lists from asking for their longest item, so sizeHint
    // gives the compact layout; ElideComboText then shortens what does not fit.
    for (QComboBox* list : {Cm2, Combo1}) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(1);
        ElideComboText(list);
    }
    // The resize and activate lay the compact size out, so each list's width() below is the real
    // one.
    const QSize least = sizeHint();
    resize(least);
    layout()->activate();
    int extra = 0;
    // extra is the most any list lacks: content 420 pixels in a 300-pixel list gives 120.
    for (QComboBox* list : {Cm2, Combo1})
        extra = std::max(extra, ComboContentWidth(list) - list->width());
    // What the window manager's frame takes beside the dialog.
    constexpr int kFrame = 16;
    // With 1500 pixels of screen room the cap is 1500 * 2 / 3 − 16 = 984.
    const int width =
        CappedWidth(least.width() + extra, ScreenRoomWidth(this) * 2 / 3 - kFrame, least.width());
    // The height stays the compact one; only the width grows.
    setFixedSize(width, least.height());
}

bool frmHPrint::ofCurrentDatabase() const {
    // A new database can sit at the same address, so the path is compared too. With no database
    // open, both pointers are null and the path is not compared.
    return database_ == gDatabase.get() && (!gDatabase || databasePath_ == gDatabase->path());
}

void frmHPrint::Form_Load() {
    // Recorded for ofCurrentDatabase: the lists below come from this database.
    database_ = gDatabase.get();
    databasePath_ = gDatabase ? gDatabase->path() : QString();
    FillList(Cm2, kListGroups);
    FillList(Cm1, kListMonths);
    {
        // Signals are blocked while the list is rebuilt. "Все предметы" goes in first with -1 as
        // data, so position 0, the empty default below, means every subject.
        const QSignalBlocker block(Combo1);
        Combo1->clear();
        Combo1->addItem(QStringLiteral("Все предметы"), -1);
    }
    FillList(Combo1, kListSubjects, true);

    restorePosition(Cm2, QStringLiteral("Cm2"), 0);
    // The work date's month 1..12 becomes an index 0..11: March gives 2. Without a valid work
    // date, no month is chosen.
    restorePosition(Cm1, QStringLiteral("Cm1"), gWorkDate.isValid() ? gWorkDate.month() - 1 : -1);
    restorePosition(Combo1, QStringLiteral("Combo1"), 0);
    // A year stored by the last Print comes first, then the shell's work year, then the current
    // year.
    QString year = GetSetting(kSettings, QStringLiteral("Text1"));
    if (year.isEmpty()) {
        const Shell* shell = TheShell();
        year = QString::number(shell ? shell->workYear() : QDate::currentDate().year());
    }
    Text1->setText(year);
    Text1_Change();

    // The final report always covers the study period of the options.
    Text2->setDate(gPeriodStart);
    Text3->setDate(gPeriodEnd);
    Text2->setEnabled(false);
    Text3->setEnabled(false);
    // Whether subjects can be picked follows the box rule for the boxes ticked now.
    Combo1->setEnabled(SubjectListEnabled(boxes()));
}

QCheckBox* frmHPrint::box(DocumentBox which) const {
    switch (which) {
        case DocumentBox::Ch1:
            return Ch1;
        case DocumentBox::Ck1:
            return Ck1;
        case DocumentBox::Ch2:
            return Ch2;
        case DocumentBox::Ch6:
            return Ch6;
        case DocumentBox::Check1:
            return Check1;
        case DocumentBox::Ch3:
            return Ch3;
        case DocumentBox::Ch4:
            return Ch4;
    }
    // boxes() and boxChanged() dereference the result for every index below kDocumentBoxCount, so
    // each such index must be one of the cases above.
    return nullptr;
}

DocumentBoxes frmHPrint::boxes() const {
    // The states are indexed by DocumentBox value, the order ApplyBoxRule and SubjectListEnabled
    // receive.
    DocumentBoxes b;
    for (int i = 0; i < kDocumentBoxCount; ++i)
        b.ticked[size_t(i)] = box(DocumentBox(i))->isChecked();
    return b;
}

DocumentChoice frmHPrint::choice() const {
    // Group and subject are nullopt without a current item, monthIndex is -1 then, and the year
    // text goes as typed, perhaps with UD1's leading space.
    DocumentChoice c;
    c.boxes = boxes();
    c.groupId = chosenData(Cm2);
    c.monthIndex = Cm1->currentIndex();
    c.yearText = Text1->text();
    c.subjectId = chosenData(Combo1);
    c.subjectText = Combo1->currentText();
    c.periodStart = Text2->date();
    c.periodEnd = Text3->date();
    return c;
}

void frmHPrint::boxChanged(DocumentBox which, bool ticked) {
    // toggled fires after the change, so boxes() already holds the new state; the rule also gets
    // which box changed and how.
    const DocumentBoxes after = ApplyBoxRule(boxes(), which, ticked);
    for (int i = 0; i < kDocumentBoxCount; ++i) {
        QCheckBox* b = box(DocumentBox(i));
        // Writing back with the box's signals blocked keeps setChecked from re-entering
        // boxChanged.
        const QSignalBlocker block(b);
        b->setChecked(after.ticked[size_t(i)]);
    }
    Combo1->setEnabled(SubjectListEnabled(after));
}

void frmHPrint::Text1_Change() {
    // A year the up-down cannot show leaves it where it was, and the text as typed.
    const std::optional<int> year = WholeYear(Text1->text());
    // "2024" moves the up-down to 2024; "1998" and "abc" leave it where it was.
    if (!year || *year < kYearMin || *year > kYearMax) return;
    const QSignalBlocker block(UD1);
    UD1->setValue(*year);
}

void frmHPrint::UD1_Change() {
    const QSignalBlocker block(Text1);
    // Value 2025 shows as " 2025"; Text1 is blocked so Text1_Change does not run back.
    Text1->setText(QLatin1Char(' ') + QString::number(UD1->value()));
}

void frmHPrint::storeSettings() {
    // The list positions are stored as numbers, -1 for no choice, which restorePosition turns back
    // into no choice.
    SaveSettings(kSettings, {{QStringLiteral("Date1"), DateBoxText(Text2->date())},
                             {QStringLiteral("Date2"), DateBoxText(Text3->date())},
                             {QStringLiteral("Cm2"), QString::number(Cm2->currentIndex())},
                             {QStringLiteral("Cm1"), QString::number(Cm1->currentIndex())},
                             {QStringLiteral("Combo1"), QString::number(Combo1->currentIndex())},
                             {QStringLiteral("Text1"), Text1->text()}});
}

void frmHPrint::Command1_Click() {
    // Stored before anything is checked: a refused Print keeps the choice too.
    storeSettings();
    const DocumentPlan plan = PlanDocuments(choice());
    // A message from the plan keeps the dialog open, so the user can correct the choice.
    if (!plan.message.isEmpty()) {
        MsgBox(plan.message, plan.messageStyle);
        return;
    }
    // The dialog is gone before anything is produced; the requests are values of
    // their own.
    const QList<DocumentRequest> requests = plan.requests;
    Unload();
    PrintJournals(requests);
}

void frmHPrint::Unload() {
    // Set before close, so FindDocumentsDialog passes over the dialog while it awaits deletion.
    unloaded_ = true;
    close();
}

void frmHPrint::closeEvent(QCloseEvent* event) {
    // Also covers closing from the title bar, which bypasses Unload.
    unloaded_ = true;
    QDialog::closeEvent(event);
}

void frmHPrint::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing centres the dialog and focuses the group list; showings after an Esc
    // keep where the user left it.
    if (placed_) return;
    placed_ = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    Cm2->setFocus();
}

void frmHPrint::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Hidden, not closed: the choice waits for the next opener.
        const QWidget* focus = focusWidget();
        // Esc elsewhere does nothing. It is still accepted, so QDialog's own Esc handling, which
        // rejects and closes, never runs.
        for (const QWidget* w : std::initializer_list<const QWidget*>{Cm2, Cm1, Ch1, Ch2, Ch3, Ch4})
            if (focus == w) {
                hide();
                break;
            }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The entry point ReportWindows.h gives the other windows.
void OpenDocumentsDialog(std::optional<DocumentBox> preset) { ShowDocumentsDialog(preset); }
