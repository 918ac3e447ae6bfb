#include "grades/frmHUsp.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolBar>
#include <algorithm>
#include <cmath>

#include "db/DataAccess.h"
#include "db/JournalRules.h"
#include "db/ListFill.h"
#include "db/Options.h"
#include "db/SharedState.h"
#include "grades/FrmAvtoR.h"
#include "grades/GradeEntry.h"
#include "grades/GradeKeys.h"
#include "grades/UspGridView.h"
#include "grades/UspStats.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/TextFit.h"
#include "platform/Units.h"

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kChooseSubject = QStringLiteral("Выберите дисциплину.");
const QString kLockedMessage = QStringLiteral("Данные в этой ячейке невозможно изменить.");
const QString kSaveFailed = QStringLiteral("Ошибка сохранения оценки: ");

QPointer<frmHUsp> g_journal;

// Twips of the design.
constexpr int kYearLeft = 2000;
constexpr int kYearWidth = 975;
constexpr int kWideYearLeft = 25;
constexpr int kWideYearWidth = 2950;
constexpr int kUpDownLeft = 2950;
constexpr int kUpDownWidth = 255;
constexpr int kMonthWidth = 1935;
constexpr int kOptionLeft = 3350;
constexpr int kOptionWidth = 1300;

int roundHalfEven(double v) { return int(std::nearbyint(v)); }

// The Action menu's item this journal shows.
const QStringList kActionItems = {QStringLiteral("mnudel_oc")};

struct ToolButton {
    const char* key;
    const char* text;
};
const ToolButton kToolButtons[] = {
    {"Save", "Сохранить"},
    {"aSave", "Автосохранение"},
    {"k5", "Оценка 5 (отлично)"},
    {"k4", "Оценка 4 (хорошо)"},
    {"k3", "Оценка 3 (удовлетворительно)"},
    {"k2", "Оценка 2 (неудовлетворительно)"},
    {"kz", "Зачет"},
    {"keyAvtoR", "Авторасчет"},
};

const char* const kFigureCaptions[7] = {"Оценка 5 -", "Оценка 4 -", "Оценка 3 -", "Оценка 2 -",
                                        "Зачет -",    "Всего -",    "Ср. балл -"};

// The year text names years the journal keeps (1950 … 2100, both years of the
// two-year form); any other text is refused before anything is read.
bool yearRefused(const QString& text, int viewMode) {
    int y1 = 0;
    int y2 = 0;
    if (!ParseUspYearText(text, viewMode, &y1, &y2)) return true;
    return y1 < 1950 || y1 > 2100 || y2 < 1950 || y2 > 2100;
}

const QString kBadYear = QStringLiteral("Ошибка: неверный год.");

// The month view's year text: the one the journal was left with, else the main
// window's working year (this year without a main window).
QString monthViewYearText() {
    const Shell* shell = TheShell();
    return UspMonthYearText(GetSetting(kSettings, QStringLiteral("god")),
                            shell ? shell->workYear() : QDate::currentDate().year());
}

}  // namespace

frmHUsp* FindUspJournal() {
    frmHUsp* w = g_journal.data();
    return w && !w->isHidden() ? w : g_journal.data();
}

frmHUsp* ShowUspJournal() {
    frmHUsp* w = g_journal.data();
    if (!w) {
        w = new frmHUsp;
        w->setAttribute(Qt::WA_DeleteOnClose);
        ShowChildWindow(w);
    }
    BringToFront(w);
    return w;
}

frmHUsp::frmHUsp(QWidget* parent) : QWidget(parent), activation_(this, kActionItems) {
    setObjectName(QStringLiteral("frmHUsp"));
    setWindowTitle(QStringLiteral("Успеваемость"));
    g_journal = this;
    activation_.onActivate = [this] { Form_Activate(); };
    buildControls();
    Form_Load();
    OnOptionsSaved(this, [this] { optionsSaved(); });
}

frmHUsp::~frmHUsp() {
    if (!unloaded_) Form_Unload();
}

// ---- building ----

void frmHUsp::buildControls() {
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    for (const ToolButton& b : kToolButtons) {
        QAction* a = Toolbar1->addAction(QString::fromUtf8(b.text));
        const QString key = QString::fromLatin1(b.key);
        a->setObjectName(key);
        a->setToolTip(QString::fromUtf8(b.text));
        if (key == QLatin1String("aSave")) a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
    }
    // The calculation has a key of its own, anywhere in the window.
    if (QAction* calc = ToolbarButton(QStringLiteral("keyAvtoR"))) {
        calc->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
        calc->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        calc->setToolTip(calc->text() + QStringLiteral(" (") +
                         calc->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')'));
        addAction(calc);
    }

    Cm1 = new QComboBox(this);
    Cm1->setObjectName(QStringLiteral("Cm1"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    UD1 = new QScrollBar(Qt::Vertical, this);
    UD1->setObjectName(QStringLiteral("UD1"));
    UD1->setRange(1900, 2100);
    UD1->setSingleStep(1);
    UD1->setPageStep(1);
    UD1->setInvertedAppearance(true);
    UD1->setInvertedControls(true);
    UD1->setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < 2; ++i) {
        Option1[i] =
            new QRadioButton(i == 0 ? QStringLiteral("Текущие") : QStringLiteral("Итоговые"), this);
        Option1[i]->setObjectName(QStringLiteral("Option1"));
        Option1[i]->setProperty("Index", i);
    }
    Option1[0]->setChecked(true);

    Cm2 = new QComboBox(this);
    Cm2->setObjectName(QStringLiteral("Cm2"));
    CmPg = new QComboBox(this);
    CmPg->setObjectName(QStringLiteral("CmPg"));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    // A group, subgroup or subject longer than the filters' column ends in "…" and is
    // whole in its tooltip.
    ElideComboText(Cm2);
    ElideComboText(CmPg);
    ShowCutTextsInToolTips(List1);

    model_ = new UspGridModel(this);
    HF1 = new UspGridView(this);
    HF1->setObjectName(QStringLiteral("HF1"));
    HF1->setModel(model_);
    HF1->installEventFilter(this);
    HF1->viewport()->installEventFilter(this);
    HF1->frozenView()->viewport()->installEventFilter(this);
    Cm1->installEventFilter(this);
    // Tab runs month, year, group, subgroup, subjects, the view and the grid; the
    // arrows move inside the grid and between the two views.
    setTabOrder(Cm1, Text1);
    setTabOrder(Text1, Cm2);
    setTabOrder(Cm2, CmPg);
    setTabOrder(CmPg, List1);
    setTabOrder(List1, Option1[0]);
    setTabOrder(Option1[0], Option1[1]);
    setTabOrder(Option1[1], HF1);

    for (int p = 0; p < 2; ++p) {
        QGroupBox* frame = new QGroupBox(
            p == 0 ? QStringLiteral("По группе") : QStringLiteral("По студенту"), this);
        frame->setObjectName(p == 0 ? QStringLiteral("Frame1") : QStringLiteral("Frame2"));
        auto* grid = new QGridLayout(frame);
        grid->setContentsMargins(6, 2, 6, 2);
        grid->setVerticalSpacing(0);
        for (int k = 0; k < 7; ++k) {
            // The student panel holds the same figures under the mirrored indexes.
            const int index = p == 0 ? k : 13 - k;
            Label1[index] = new QLabel(QString::fromUtf8(kFigureCaptions[k]), frame);
            Label1[index]->setObjectName(QStringLiteral("Label1"));
            Label1[index]->setProperty("Index", index);
            Label2[index] = new QLabel(QStringLiteral("0"), frame);
            // Room for any figure ("3100", "3,68"), so that a longer one never squeezes
            // its caption.
            Label2[index]->setMinimumWidth(
                Label2[index]->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
            Label2[index]->setObjectName(QStringLiteral("Label2"));
            Label2[index]->setProperty("Index", index);
            grid->addWidget(Label1[index], k / 4, (k % 4) * 2);
            grid->addWidget(Label2[index], k / 4, (k % 4) * 2 + 1);
        }
        (p == 0 ? Frame1 : Frame2) = frame;
    }

    // User choices; code sets these controls with their signals blocked.
    connect(Cm1, &QComboBox::currentIndexChanged, this, [this] { Cm1_Click(); });
    connect(Cm2, &QComboBox::currentIndexChanged, this, [this] { Cm2_Click(); });
    connect(CmPg, &QComboBox::currentIndexChanged, this, [this] { CmPg_Click(); });
    connect(List1, &QListWidget::currentRowChanged, this, [this] { List1_Click(); });
    connect(Text1, &QLineEdit::textEdited, this, [this] { Text1_Change(); });
    connect(UD1, &QScrollBar::valueChanged, this, [this] { UD1_Change(); });
    for (int i = 0; i < 2; ++i)
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] {
            if (Option1[i]->isChecked()) Option1_Click(i);
        });
    resize(TwipsToPixels(12000, this), TwipsToPixels(7000, this));
}

QAction* frmHUsp::ToolbarButton(const QString& key) const {
    return Toolbar1->findChild<QAction*>(key, Qt::FindDirectChildrenOnly);
}

// ---- loading, activation, closing ----

void frmHUsp::Form_Load() {
    // The view: "0" the month view; "1", or "-1" for a missing key, the study year.
    const QString rejim = GetSetting(kSettings, QStringLiteral("rejim"), QStringLiteral("-1"));
    if (rejim == QLatin1String("0"))
        applyView(0);
    else if (rejim == QLatin1String("1") || rejim == QLatin1String("-1"))
        applyView(1);

    CmPg->setToolTip(QStringLiteral("Выберите подгруппу"));
    Cm2->setToolTip(QStringLiteral("Выберите группу"));
    Cm1->setToolTip(QStringLiteral("Выберите месяц"));

    {
        const QSignalBlocker b1(CmPg);
        const QSignalBlocker b2(Cm1);
        FillList(CmPg, kListSubgroups);
        FillList(Cm1, kListMonths);
        CmPg->setCurrentIndex(0);
    }
    selectMonthFromSettings();
    SaveSetting(kSettings, QStringLiteral("mes"), QString::number(Cm1->currentIndex()));

    // The year text of the view: the study period's in the study-year views.
    if (ViewMode == 0) setYearText(monthViewYearText());

    {
        const QSignalBlocker b(Cm2);
        FillList(Cm2, kListGroups);
        if (Cm2->count() > 0) Cm2->setCurrentIndex(0);
    }
    GroupId = Cm2->currentIndex() >= 0 ? Cm2->currentData().toLongLong() : 0;
    if (Cm2->currentIndex() >= 0)
        SaveSetting(kSettings, QStringLiteral("group"), QStringLiteral("0"));
    fillSubjects();
}

void frmHUsp::selectMonthFromSettings() {
    bool ok = false;
    int mes =
        GetSetting(kSettings, QStringLiteral("mes"), QStringLiteral("-1")).trimmed().toInt(&ok);
    if (!ok) return;
    if (mes == -1) mes = (gWorkDate.isValid() ? gWorkDate : QDate::currentDate()).month() - 1;
    if (mes < 0 || mes >= Cm1->count()) return;
    const QSignalBlocker b(Cm1);
    Cm1->setCurrentIndex(mes);
    MonthNo = mes + 1;
}

void frmHUsp::Form_Activate() {
    if (QAction* a = ToolbarButton(QStringLiteral("aSave")); a && gAutoSave) a->setChecked(true);
    selectMonthFromSettings();

    // The stored group; the first one without a key.
    bool ok = false;
    int group = GetSetting(kSettings, QStringLiteral("group"), QStringLiteral("0")).toInt(&ok);
    if (!ok) group = -1;
    if (group >= 0 && group < Cm2->count() && group != Cm2->currentIndex()) {
        const QSignalBlocker b1(Cm2);
        const QSignalBlocker b2(CmPg);
        Cm2->setCurrentIndex(group);
        CmPg->setCurrentIndex(0);
    }
    GroupId = Cm2->currentIndex() >= 0 ? Cm2->currentData().toLongLong() : 0;
    // The subjects as they are now, with the user's subject still chosen, and one build
    // that keeps the current cell: grades typed next go where the user left off.
    refillKeepingSubject();
    activation_.fitOnce();
    HF1->setFocus();
}

void frmHUsp::refillKeepingSubject() {
    const qint64 subject = currentFilters().subjectId;
    fillSubjects();
    // The subject shown stays chosen while the new list has it; else the first.
    int chosen = List1->count() > 0 ? 0 : -1;
    for (int row = 0; row < List1->count(); ++row)
        if (List1->item(row)->data(Qt::UserRole).toLongLong() == subject) chosen = row;
    {
        const QSignalBlocker b(List1);
        List1->setCurrentRow(chosen);
    }
    FillUspGrid();
}

void frmHUsp::optionsSaved() {
    if (unloaded_) return;
    // The options decide the subjects, the locked cells and the study year's columns.
    if (Option1[1]->isChecked()) applyView(1);
    refillKeepingSubject();
}

void frmHUsp::Form_Unload() {
    unloaded_ = true;
    activation_.closing();
    SaveSetting(kSettings, QStringLiteral("mes"), QString::number(Cm1->currentIndex()));
    if (ViewMode == 0 || ViewMode == 1)
        SaveSetting(kSettings, QStringLiteral("god"), Text1->text());
    if (Option1[0]->isChecked())
        SaveSetting(kSettings, QStringLiteral("rejim"), QStringLiteral("0"));
    if (Option1[1]->isChecked())
        SaveSetting(kSettings, QStringLiteral("rejim"), QStringLiteral("1"));
}

void frmHUsp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!unloaded_) activation_.shown();
}

void frmHUsp::closeEvent(QCloseEvent* event) {
    if (!unloaded_) Form_Unload();
    QWidget::closeEvent(event);
}

// ---- the view and the year ----

void frmHUsp::setYearText(const QString& text) {
    {
        const QSignalBlocker b(Text1);
        Text1->setText(text);
    }
    int y1 = 0;
    int y2 = 0;
    if (ParseUspYearText(text, ViewMode, &y1, &y2)) {
        const QSignalBlocker b(UD1);
        UD1->setValue(ViewMode == 2 ? y2 : y1);
    }
}

void frmHUsp::applyView(int index) {
    ViewMode = 0;
    {
        const QSignalBlocker b0(Option1[0]);
        const QSignalBlocker b1(Option1[1]);
        Option1[index == 0 ? 0 : 1]->setChecked(true);
    }
    QAction* avtoR = ToolbarButton(QStringLiteral("keyAvtoR"));
    if (index == 0) {
        avtoR->setEnabled(false);
        SaveSetting(kSettings, QStringLiteral("rejim"), QStringLiteral("0"));
        Cm1->setVisible(true);
        Cm1->setEnabled(true);
        setYearText(monthViewYearText());
    } else {
        avtoR->setEnabled(true);
        SaveSetting(kSettings, QStringLiteral("rejim"), QStringLiteral("1"));
        const int thisYear = QDate::currentDate().year();
        const int s = gPeriodStart.isValid() ? gPeriodStart.year() : thisYear;
        const int e = gPeriodEnd.isValid() ? gPeriodEnd.year() : thisYear;
        if (s == e) {
            ViewMode = 1;
            Cm1->setVisible(true);
            Cm1->setEnabled(true);
            setYearText(QString::number(s));
        } else {
            ViewMode = 2;
            Cm1->setVisible(false);
            setYearText(QString::number(s) + QStringLiteral(" - ") + QString::number(e));
        }
    }
    Form_Resize();
}

void frmHUsp::Option1_Click(int index) {
    applyView(index);
    refillSubjectsAndBuild();
}

void frmHUsp::Text1_Change() {
    Cm2_Click();
    if (ViewMode == 0) SaveSetting(kSettings, QStringLiteral("god"), Text1->text());
}

void frmHUsp::UD1_Change() {
    const int v = UD1->value();
    const QString text = ViewMode == 2
                             ? QString::number(v - 1) + QStringLiteral(" -  ") + QString::number(v)
                             : QStringLiteral(" ") + QString::number(v);
    {
        const QSignalBlocker b(Text1);
        Text1->setText(text);
    }
    Text1_Change();
}

// ---- filter reactions ----

void frmHUsp::Cm1_Click() {
    MonthNo = Cm1->currentIndex() + 1;
    Cm2_Click();
    SaveSetting(kSettings, QStringLiteral("mes"), QString::number(Cm1->currentIndex()));
}

void frmHUsp::Cm2_Click() {
    {
        const QSignalBlocker b(CmPg);
        CmPg->setCurrentIndex(0);
    }
    GroupId = Cm2->currentIndex() >= 0 ? Cm2->currentData().toLongLong() : 0;
    if (Cm2->currentIndex() < 0) return;
    MonthNo = Cm1->currentIndex() + 1;
    SaveSetting(kSettings, QStringLiteral("group"), QString::number(Cm2->currentIndex()));
    refillSubjectsAndBuild();
}

void frmHUsp::CmPg_Click() { refillSubjectsAndBuild(); }

void frmHUsp::List1_Click() {
    if (List1->currentRow() >= 0) FillUspGrid();
}

void frmHUsp::fillSubjects() {
    const QSignalBlocker b(List1);
    List1->clear();
    GroupId = Cm2->currentIndex() >= 0 ? Cm2->currentData().toLongLong() : 0;
    if (Cm2->currentIndex() < 0 || !gDatabase) return;
    MonthNo = Cm1->currentIndex() + 1;
    if (yearRefused(Text1->text(), ViewMode)) return;
    UspFilters f = currentFilters();
    const UspRange period = UspShownRange(f);
    if (!period.isValid()) return;
    const quint64 before = gDatabase->statementCount();
    for (const SubjectEntry& s : SubjectsOfPeriod(*gDatabase, GroupId, f.subgroup, period.first,
                                                  period.last, gUseSchedule)) {
        auto* item = new QListWidgetItem(s.name, List1);
        item->setData(Qt::UserRole, s.id);
    }
    lastStatements_ = gDatabase->statementCount() - before;
    // The filters' column follows the longest subject of the new list.
    Form_Resize();
}

void frmHUsp::refillSubjectsAndBuild() {
    if (Cm2->currentIndex() < 0) {
        const QSignalBlocker b(List1);
        List1->clear();
        GroupId = 0;
        return;
    }
    fillSubjects();
    const quint64 subjectStatements = lastStatements_;
    FillUspGrid();
    lastStatements_ += subjectStatements;
}

UspFilters frmHUsp::currentFilters() const {
    UspFilters f;
    f.viewMode = ViewMode;
    f.month = MonthNo;
    ParseUspYearText(Text1->text(), ViewMode, &f.year1, &f.year2);
    f.groupId = Cm2->currentIndex() >= 0 ? Cm2->currentData().toLongLong() : 0;
    f.subgroup = std::max(CmPg->currentIndex(), 0);
    if (QListWidgetItem* item = List1->currentItem(); item && List1->currentRow() >= 0)
        f.subjectId = item->data(Qt::UserRole).toLongLong();
    f.useSchedule = gUseSchedule;
    f.periodStart = gPeriodStart;
    f.periodEnd = gPeriodEnd;
    return f;
}

// ---- the grid ----

void frmHUsp::FillUspGrid() {
    if (ViewMode == 0) MonthNo = Cm1->currentIndex() + 1;
    ShowStatus(QString());
    const bool badYear = yearRefused(Text1->text(), ViewMode);
    if (Cm2->currentIndex() < 0 || List1->count() == 0 || !gDatabase || badYear) {
        grid_ = UspGridData{};
        model_->clearGrid();
        lastStatements_ = 0;
        CalcUspStats();
        if (badYear) ShowStatus(kBadYear);
        return;
    }
    if (List1->currentRow() < 0) {
        const QSignalBlocker b(List1);
        List1->setCurrentRow(0);
    }
    const UspFilters filters = currentFilters();
    const bool otherJournal = builds_ == 0 || !(filters == shownFilters_);
    shownFilters_ = filters;
    const JournalLines lines = UspGridLines(grid_);
    const quint64 before = gDatabase->statementCount();
    grid_ = BuildUspGrid(*gDatabase, filters);
    lastStatements_ = gDatabase->statementCount() - before;
    ++builds_;
    // A rebuild of the same journal (F5, the calculation, new options, the window coming
    // back after a change made elsewhere) keeps the user's cell on the student and day
    // (or month) it stands for, wherever they now stand, and the scroll position, so that
    // a grade typed next goes to the student and day the user chose. Other filters, or a
    // student or day no longer shown, leave the build's own state: no current cell, where
    // keys enter nothing.
    const QModelIndex cell = HF1->currentIndex();
    const QPoint scrolled(HF1->horizontalScrollBar()->value(), HF1->verticalScrollBar()->value());
    model_->setGrid(grid_.headers, grid_.rows);
    applyColumnWidths(false);
    const JournalCellPlace place = cell.isValid()
                                       ? FollowJournalCell(lines, cell.row(), cell.column(),
                                                           UspGridLines(grid_), !otherJournal)
                                       : JournalCellPlace{};
    if (place.found()) {
        HF1->setCurrentIndex(model_->index(place.row, place.col));
        HF1->doItemsLayout();
        HF1->horizontalScrollBar()->setValue(scrolled.x());
        HF1->verticalScrollBar()->setValue(scrolled.y());
        static_cast<QAbstractItemView*>(HF1)->scrollTo(HF1->currentIndex());
    }
    // Until the user sizes the window himself, it fits the journal it shows (its first
    // fit comes with its first activation).
    if (otherJournal && activation_.fitted()) activation_.fit();
    // The figures under the grid always describe the grid shown.
    CalcUspStats();
    if (!grid_.error.isEmpty()) ShowStatus(QStringLiteral("Ошибка чтения оценок: ") + grid_.error);
}

void frmHUsp::applyColumnWidths(bool fromResize) {
    const int columns = model_->columnCount();
    if (columns == 0) return;
    const bool monthView = Option1[0]->isChecked();
    // Each column's width in units: the names 7, a month of the study year 1.5 (2 as
    // the grid is built), any other column 1.
    auto units = [&](int c) {
        if (c == 1) return 7.0;
        if (c >= 2 && !monthView) return fromResize ? 1.5 : 2.0;
        return 1.0;
    };
    QList<int> content;
    for (int c = 0; c < columns; ++c) content << contentWidth(c);
    // A name longer than its cap ends in "…" and is whole in its tooltip, so that the
    // grades stay within reach of the scroll bar.
    const int room = HF1->viewport()->width();
    if (columns > 1 && room > 0) content[1] = std::min(content[1], nameColumnCap(room));
    auto widthOf = [&](int c, int unit) {
        const double twips = units(c) == 1.5 ? roundHalfEven(unit * 1.5) : units(c) * unit;
        return std::max(TwipsToPixels(twips, this), content[c]);
    };
    auto widthAt = [&](int unit) {
        int sum = 0;
        for (int c = 0; c < columns; ++c) sum += widthOf(c, unit);
        return sum;
    };
    // The unit grows with the grid, but never so far that the columns run past it (31
    // days and the names would, in any window wider than about 1200 pixels): the
    // widest unit, down to 300 twips, whose columns the grid holds.
    int unit = std::max(ColumnUnit, 300);
    if (room > 0 && widthAt(unit) > room) {
        int low = 300;
        int high = unit;
        while (low < high) {
            const int mid = (low + high + 1) / 2;
            if (widthAt(mid) <= room)
                low = mid;
            else
                high = mid - 1;
        }
        unit = low;
    }
    for (int c = 0; c < columns; ++c) HF1->setColumnWidth(c, widthOf(c, unit));
}

// The width a column needs for its header and its widest value (and no less than the
// header lets a column be).
int frmHUsp::contentWidth(int column) const {
    const int pad = 12;
    int w = std::max(HF1->horizontalHeader()->minimumSectionSize(),
                     HF1->horizontalHeader()->fontMetrics().horizontalAdvance(
                         model_->headerData(column, Qt::Horizontal).toString()) +
                         pad);
    const QFontMetrics fm = HF1->fontMetrics();
    for (const QStringList& row : model_->rows())
        if (column < row.size()) w = std::max(w, fm.horizontalAdvance(row.at(column)) + pad);
    return w;
}

// The filters' column: wide enough for the longest group, subgroup and subject, within
// a third of the window's width `room` so that the grid stays beside it.
int frmHUsp::filterWidth(int room) const {
    const int list = List1->sizeHintForColumn(0) + 2 * List1->frameWidth() +
                     List1->verticalScrollBar()->sizeHint().width() + 4;
    const int want = std::max({ComboContentWidth(Cm2), ComboContentWidth(CmPg), list});
    return CappedWidth(want, SideColumnCap(room), TwipsToPixels(kMonthWidth, this));
}

// The most the names' column takes of a grid `room` pixels wide: the numbers and names
// leave half of it to the grades, which scroll beside them.
int frmHUsp::nameColumnCap(int room) const {
    const int number = HF1->columnWidth(0);
    return std::max(TwipsToPixels(2100, this), room / 2 - number);
}

QSize frmHUsp::sizeHint() const {
    auto px = [this](double twips) { return TwipsToPixels(twips, this); };
    const bool monthView = Option1[0]->isChecked();
    // The names take no more than the other columns beside them (less the numbers), as
    // the cap of the laid-out grid gives them.
    int others = 0, name = 0;
    for (int c = 0; c < model_->columnCount(); ++c) {
        double twips = 300;
        if (c >= 2 && !monthView) twips = 450;
        if (c == 1) twips = 2100;
        const int width = std::max(px(twips), contentWidth(c));
        if (c == 1)
            name = width;
        else
            others += width;
    }
    const int number = model_->columnCount() > 0 ? std::max(px(300), contentWidth(0)) : 0;
    name = std::min(name, std::max(px(2100), others - number));
    const int gridWidth = 2 * HF1->frameWidth() + 2 + others + name;
    const int rowTop = Toolbar1->sizeHint().height() + px(60);
    const int top = rowTop + Cm1->sizeHint().height() + px(60);
    const int rows = std::max(model_->rowCount(), 5);
    const int gridHeight = 2 * HF1->frameWidth() + 2 +
                           HF1->horizontalHeader()->sizeHint().height() +
                           rows * HF1->verticalHeader()->defaultSectionSize() +
                           HF1->horizontalScrollBar()->sizeHint().height();
    const int figures = 2 * (Frame1->minimumSizeHint().width() + px(25));
    // The filters at most half the grid: a third of the window that holds both.
    const int grid = std::max(gridWidth, figures);
    const int width = std::max({filterWidth(grid * 3 / 2) + px(50) + grid,
                                Toolbar1->sizeHint().width(), px(kOptionLeft + 2 * kOptionWidth)});
    return QSize(width, top + gridHeight + Frame1->sizeHint().height() + px(150));
}

int frmHUsp::currentGridRow() const {
    const QModelIndex i = HF1->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

int frmHUsp::currentGridColumn() const {
    const QModelIndex i = HF1->currentIndex();
    return i.isValid() ? i.column() : -1;
}

void frmHUsp::setCurrentCell(int gridRow, int gridColumn) {
    const QModelIndex i = model_->index(gridRow - 1, gridColumn);
    if (i.isValid()) HF1->setCurrentIndex(i);
}

void frmHUsp::CalcUspStats() {
    const UspStats s = ::CalcUspStats(model_->headers(), model_->rows(), currentGridRow() - 1);
    const QStringList group = s.group.texts();
    const QStringList student = s.student.texts();
    for (int k = 0; k < 7; ++k) {
        Label2[k]->setText(group.at(k));
        Label2[13 - k]->setText(student.at(k));
    }
}

// ---- grade entry ----

void frmHUsp::ВписатьОценку(int code) {
    if (List1->currentRow() < 0) {
        ShowStatus(kChooseSubject);
        return;
    }
    const int row = currentGridRow();
    const int column = currentGridColumn();
    if (row > 0 && model_->text(row - 1, column) == kLockedCellText) {
        MsgBox(kLockedMessage, vbOKOnly | vbExclamation);
        ShowStatus(kLockedMessage);
        return;
    }
    ShowStatus(QString());
    // The name columns stand for no grade.
    if (row > 0 && row <= grid_.studentIds.size() && column >= 2) {
        const qint64 student = grid_.studentIds.at(row - 1);
        const UspFilters f = currentFilters();
        const GradeTarget target = ResolveGradeTarget(f, grid_.columns, column);
        QString error;
        if (gDatabase && SaveUspGrade(*gDatabase, student, f.subjectId, target, code, &error)) {
            model_->setText(row - 1, column, UspGradeText(code));
            // "Зачет" in a day column: the column widens to show it whole.
            if (HF1->columnWidth(column) < contentWidth(column))
                HF1->setColumnWidth(column, contentWidth(column));
            moveDown(row, column);
        } else {
            if (error.isEmpty()) error = QStringLiteral("база данных не открыта");
            // Nothing was stored: the cell keeps what the grid read, not what was typed.
            ShowStatus(kSaveFailed + error);
        }
    }
    CalcUspStats();
}

void frmHUsp::moveDown(int gridRow, int gridColumn) {
    const int next = gridRow + 1 > model_->rowCount() ? 1 : gridRow + 1;
    setCurrentCell(next, gridColumn);
}

void frmHUsp::DeleteGradeCommand() {
    if (currentGridColumn() == 1) return;
    ВписатьОценку(kGradeClear);
}

void frmHUsp::HF1_KeyDown(const QKeyEvent& key) {
    const GradeKeyCommand cmd = GradeKeyFor(key);
    switch (cmd.action) {
        case GradeKeyAction::Enter:
            ВписатьОценку(cmd.code);
            break;
        case GradeKeyAction::Stats:
            CalcUspStats();
            break;
        case GradeKeyAction::Rebuild:
            FillUspGrid();
            break;
        case GradeKeyAction::None:
            break;
    }
}

void frmHUsp::HF1_RightClick(const QPoint& viewportPos, QWidget* viewport) {
    QTableView* view = viewport == HF1->frozenView()->viewport() ? HF1->frozenView()
                                                                 : static_cast<QTableView*>(HF1);
    const QModelIndex index = view->indexAt(viewportPos);
    if (index.isValid()) HF1->setCurrentIndex(index);
    CalcUspStats();
    // The main window's grade menu; its items enter into the cell made current above.
    if (Shell* shell = TheShell()) shell->runCommand(QStringLiteral("Men"));
}

void frmHUsp::Toolbar1_ButtonClick(const QString& key) {
    if (key == QLatin1String("k5"))
        ВписатьОценку(5);
    else if (key == QLatin1String("k4"))
        ВписатьОценку(4);
    else if (key == QLatin1String("k3"))
        ВписатьОценку(3);
    else if (key == QLatin1String("k2"))
        ВписатьОценку(2);
    else if (key == QLatin1String("kz"))
        ВписатьОценку(kGradePass);
    else if (key == QLatin1String("keyAvtoR") && Option1[1]->isChecked())
        OpenAutoCalc();
}

void frmHUsp::OpenAutoCalc() {
    const UspFilters f = currentFilters();
    AutoCalcDialogRequest presets;
    presets.groupId = f.groupId;
    // The month of the current column; on "Итог" or the names, the working month when
    // the grid shows it, else the first month shown; each with its own year.
    const int column = currentGridColumn() - 2;
    const bool monthColumn =
        column >= 0 && column < grid_.columns.size() && !grid_.columns.at(column).final;
    int month = 1;
    int year = f.year1;
    if (monthColumn) {
        month = grid_.columns.at(column).month;
        year = grid_.columns.at(column).year;
    } else {
        const UspRange shown = UspShownRange(f);
        const QDate day = shown.isValid() && gWorkDate >= shown.first && gWorkDate <= shown.last
                              ? gWorkDate
                              : shown.first;
        if (day.isValid()) {
            month = day.month();
            year = day.year();
        }
    }
    presets.month = month - 1;
    presets.yearText =
        ViewMode == 2 || !monthColumn ? QString::number(year) : Text1->text().trimmed();
    presets.subjectId = f.subjectId;
    if (!ShowAutoCalc(presets, this).cancelled) FillUspGrid();
}

bool frmHUsp::eventFilter(QObject* watched, QEvent* event) {
    if (forwarding_) return false;
    // Lets the grid handle an event first (moving its cursor), then goes on.
    auto forward = [this](QObject* target, QEvent* e) {
        forwarding_ = true;
        QCoreApplication::sendEvent(target, e);
        forwarding_ = false;
    };
    if (watched == HF1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const GradeKeyCommand cmd = GradeKeyFor(*key);
        if (cmd.action == GradeKeyAction::Stats) {
            // The grid moves first, so the figures are those of the row arrived at.
            forward(HF1, event);
            CalcUspStats();
            return true;
        }
        if (cmd.action != GradeKeyAction::None) {
            HF1_KeyDown(*key);
            return true;
        }
        return false;
    }
    if ((watched == HF1->viewport() || watched == HF1->frozenView()->viewport()) &&
        event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            HF1_RightClick(mouse->position().toPoint(), static_cast<QWidget*>(watched));
            return true;
        }
        if (mouse->button() == Qt::LeftButton) {
            forward(watched, event);
            CalcUspStats();
            return true;
        }
        return false;
    }
    if (watched == Cm1 && event->type() == QEvent::KeyPress) {
        // A key in the month list sets the month of the entries; the list's own
        // choice, if the key makes one, refills as any choice does.
        MonthNo = Cm1->currentIndex() + 1;
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- layout ----

void frmHUsp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmHUsp::Form_Resize() {
    auto px = [this](double twips) { return TwipsToPixels(twips, this); };
    const int w = width();
    const int h = height();
    const int barHeight = Toolbar1->sizeHint().height();
    Toolbar1->setGeometry(0, 0, w, barHeight);
    const int rowTop = barHeight + px(60);
    const int rowHeight = Cm1->sizeHint().height();

    Cm1->setGeometry(0, rowTop, px(kMonthWidth), rowHeight);
    if (ViewMode == 2)
        Text1->setGeometry(px(kWideYearLeft), rowTop, px(kWideYearWidth), rowHeight);
    else
        Text1->setGeometry(px(kYearLeft), rowTop, px(kYearWidth), rowHeight);
    UD1->setGeometry(px(kUpDownLeft), rowTop, px(kUpDownWidth), rowHeight);
    for (int i = 0; i < 2; ++i)
        Option1[i]->setGeometry(px(kOptionLeft + i * kOptionWidth), rowTop, px(kOptionWidth),
                                rowHeight);

    const int top = rowTop + rowHeight + px(60);
    Cm2->setGeometry(Cm1->x(), top, filterWidth(w), Cm2->sizeHint().height());
    CmPg->setGeometry(Cm2->x(), Cm2->geometry().bottom() + 1 + px(50), Cm2->width(),
                      CmPg->sizeHint().height());
    const int listTop = CmPg->geometry().bottom() + 1 + px(50);
    List1->setGeometry(Cm2->x(), listTop, Cm2->width(), std::max(h - listTop - px(50), 0));

    const int frameHeight = Frame1->sizeHint().height();
    const int gridLeft = List1->geometry().right() + 1 + px(50);
    const int gridWidth = std::max(w - gridLeft, 0);
    // The two panels of figures side by side when each holds its texts in half the
    // grid's width, else one above the other.
    const int halfWidth = std::max(gridWidth / 2 - px(25), 0);
    const bool sideBySide = halfWidth >= Frame1->minimumSizeHint().width();
    const int figuresHeight = sideBySide ? frameHeight : 2 * frameHeight;
    const int gridHeight = std::max(h - top - figuresHeight - px(150), 0);
    HF1->setGeometry(gridLeft, top, gridWidth, gridHeight);
    const int frameTop = top + gridHeight + px(5);
    if (sideBySide) {
        Frame1->setGeometry(gridLeft + px(25), frameTop, halfWidth, frameHeight);
        Frame2->setGeometry(Frame1->geometry().right() + 1, frameTop, halfWidth, frameHeight);
    } else {
        const int fullWidth = std::max(gridWidth - px(25), 0);
        Frame1->setGeometry(gridLeft + px(25), frameTop, fullWidth, frameHeight);
        Frame2->setGeometry(gridLeft + px(25), frameTop + frameHeight, fullWidth, frameHeight);
    }

    ColumnUnit = roundHalfEven(PixelsToTwips(gridWidth, this) / 30.0) - 150;
    if (ColumnUnit < 300) ColumnUnit = 300;
    applyColumnWidths(true);
    // The least size it is usable at: the filters whole, three subjects, and three rows of
    // the grid (as wide as the filters' column) with the figures under it.
    setMinimumSize(std::max({Option1[1]->geometry().right() + 1, gridLeft + List1->width(),
                             gridLeft + FrozenGridWidth(HF1, UspGridView::kFrozenColumns)}),
                   std::max(listTop + LeastViewHeight(List1) + px(50),
                            top + LeastViewHeight(HF1) + figuresHeight + px(150)));
}

// ---- the main window's commands ----

UspPrintFilters frmHUsp::printFilters() const {
    UspPrintFilters p;
    p.byStudyYear = Option1[1]->isChecked();
    p.groupId = Cm2->currentIndex() >= 0 ? Cm2->currentData().toLongLong() : 0;
    p.month = Cm1->currentIndex();
    p.yearText = Text1->text();
    if (QListWidgetItem* item = List1->currentItem(); item && List1->currentRow() >= 0)
        p.predId = item->data(Qt::UserRole).toLongLong();
    return p;
}

void UspJournalEnterGrade(int code) {
    if (frmHUsp* w = FindUspJournal()) w->ВписатьОценку(code);
}

void UspJournalDeleteGrade() {
    if (frmHUsp* w = FindUspJournal()) w->DeleteGradeCommand();
}

UspPrintFilters UspJournalPrintFilters(QWidget* journal) {
    const auto* w = qobject_cast<const frmHUsp*>(journal);
    return w ? w->printFilters() : UspPrintFilters{};
}
