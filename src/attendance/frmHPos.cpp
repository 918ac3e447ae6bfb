#include "attendance/frmHPos.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <cmath>

#include "attendance/PosGridModel.h"
#include "attendance/PosMarking.h"
#include "attendance/frmHPosStud.h"
#include "db/DataAccess.h"
#include "db/JournalRules.h"
#include "db/ListFill.h"
#include "db/Options.h"
#include "db/SharedState.h"
#include "platform/FrozenGrid.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/TextFit.h"
#include "platform/Units.h"

namespace {

QPointer<frmHPos> g_journal;

const QString kSettings = QStringLiteral("Settings");
const QString kAllSubjects = QStringLiteral("Все дисциплины");
const QString kChooseSubject =
    QStringLiteral("Для установки пропуска выберите дисциплину из списка.");
const QString kCannotChange = QStringLiteral("Данные в этой ячейке невозможно изменить.");

// The Action menu's items this journal shows.
const QStringList kJournalItems = {QStringLiteral("mnuinsert"), QStringLiteral("mnuins_nuv"),
                                   QStringLiteral("mnuins_uv"), QStringLiteral("mnudelet")};

int tw(double twips, const QWidget* w) { return TwipsToPixels(twips, w); }

void selectQuietly(QComboBox* box, int index) {
    const QSignalBlocker block(box);
    box->setCurrentIndex(index < box->count() ? index : -1);
}

}  // namespace

frmHPos::frmHPos(QWidget* parent) : QWidget(parent), activation_(this, kJournalItems) {
    setObjectName(QStringLiteral("frmHPos"));
    setWindowTitle(QStringLiteral("Посещаемость"));
    setAttribute(Qt::WA_DeleteOnClose);
    g_journal = this;
    activation_.onActivate = [this] { Form_Activate(); };

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* views = new QActionGroup(this);
    views->setExclusive(true);
    const std::pair<const char*, const char*> buttons[] = {
        {"keyCal", "Календарь"},           {"keyDay", "Журнал занятий"},
        {"nuv", "Сделать неуважительным"}, {"uv", "Сделать уважительным"},
        {"Den", "Изменить / открыть"},
    };
    for (const auto& [key, text] : buttons) {
        QAction* a = Toolbar1->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(key));
        const QString k = QString::fromLatin1(key);
        connect(a, &QAction::triggered, this, [this, k] { Toolbar1_ButtonClick(k); });
        if (k == QLatin1String("keyCal") || k == QLatin1String("keyDay")) {
            a->setCheckable(true);
            views->addAction(a);
        }
    }
    keyCal_ = Toolbar1->findChild<QAction*>(QStringLiteral("keyCal"));
    keyDay_ = Toolbar1->findChild<QAction*>(QStringLiteral("keyDay"));
    keyCal_->setChecked(true);
    // The views have keys of their own, anywhere in the window, whatever the layout.
    keyCal_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    keyDay_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    for (QAction* a : {keyCal_, keyDay_}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setToolTip(a->text() + QStringLiteral(" (") +
                      a->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')'));
        addAction(a);
    }

    // Month and year together, beside the toolbar's buttons.
    Рамка4 = new QWidget(this);
    Рамка4->setObjectName(QStringLiteral("Рамка4"));
    auto* frame = new QHBoxLayout(Рамка4);
    frame->setContentsMargins(0, 0, 0, 0);
    Cm1 = new QComboBox(Рамка4);
    Cm1->setObjectName(QStringLiteral("Cm1"));
    Text1 = new QLineEdit(Рамка4);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFixedWidth(tw(900, this));
    UD1 = new QSpinBox(Рамка4);
    UD1->setObjectName(QStringLiteral("UD1"));
    UD1->setRange(1999, 2050);
    UD1->setSingleStep(1);
    if (auto* edit = UD1->findChild<QLineEdit*>()) {
        edit->setMaximumWidth(0);
        edit->setFocusPolicy(Qt::NoFocus);
    }
    UD1->setFixedWidth(tw(300, this));
    // The up-down belongs to the year box: it stands right beside it and is worked with
    // the mouse (the year box takes the keys), so Tab goes from the year to the group.
    UD1->setFocusPolicy(Qt::NoFocus);
    frame->setSpacing(0);
    frame->addWidget(Cm1);
    frame->addSpacing(tw(90, this));
    frame->addWidget(Text1);
    frame->addWidget(UD1);
    frame->addStretch(1);
    Toolbar1->addSeparator();
    Toolbar1->addWidget(Рамка4);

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
    HF1 = new FrozenGrid(2, 2, this);
    HF1->setObjectName(QStringLiteral("HF1"));
    HF1->setSelectionMode(QAbstractItemView::SingleSelection);
    HF1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HF1->verticalHeader()->setDefaultSectionSize(HF1->fontMetrics().height() + 6);
    model_ = new PosGridModel(this);
    HF1->setModel(model_);
    // Tab leaves the grid for the next control; the arrows move inside it.
    HF1->setTabKeyNavigation(false);
    HF1->installEventFilter(this);
    HF1->viewport()->installEventFilter(this);
    for (QTableView* v : HF1->overlays()) v->viewport()->installEventFilter(this);
    // A cell the user leaves, by keys or by the mouse, is the remembered one: the next
    // press on the cell reached only selects it.
    connect(HF1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex&, const QModelIndex& previous) {
                if (movingByCode_ || !previous.isValid()) return;
                LastCellRow = previous.row();
                LastCellCol = previous.column();
            });

    OnOptionsSaved(this, [this] { rebuild(false); });

    // Tab runs month, year, group, subgroup, subjects and the grid.
    setTabOrder(Cm1, Text1);
    setTabOrder(Text1, Cm2);
    setTabOrder(Cm2, CmPg);
    setTabOrder(CmPg, List1);
    setTabOrder(List1, HF1);
    // The filters have no captions of their own: each has a key, Alt with a letter of
    // its name (Месяц, Год, гРуппа, Подгруппа, дисциплиНы) that the main menu does not
    // use, putting the focus on it from anywhere in the window.
    const std::pair<QWidget*, const char*> filterKeys[] = {
        {Cm1, "Alt+М"}, {Text1, "Alt+Г"}, {Cm2, "Alt+Р"}, {CmPg, "Alt+П"}, {List1, "Alt+Н"},
    };
    for (const auto& [target, key] : filterKeys) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromUtf8(key)), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, target, [target] {
            target->setFocus(Qt::ShortcutFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->selectAll();
        });
    }

    connect(Cm1, &QComboBox::currentIndexChanged, this, [this] { Cm2_Click(); });
    connect(Cm2, &QComboBox::currentIndexChanged, this, [this] { Cm2_Click(); });
    connect(CmPg, &QComboBox::currentIndexChanged, this, [this] { CmPg_Click(); });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(UD1, &QSpinBox::valueChanged, this, [this] { UD1_Change(); });
    connect(List1, &QListWidget::currentRowChanged, this, [this](int row) { List1_Click(row); });

    Form_Load();
}

frmHPos::~frmHPos() {
    if (g_journal == this) g_journal = nullptr;
}

const PosGrid& frmHPos::grid() const { return model_->grid(); }

// ---- loading, activation, closing ----

void frmHPos::Form_Load() {
    FillList(CmPg, kListSubgroups);
    CmPg->setToolTip(QStringLiteral("Выберите подгруппу"));
    Cm2->setToolTip(QStringLiteral("Выберите группу"));
    Cm1->setToolTip(QStringLiteral("Выберите месяц"));
    LastSubjectIndex = 1;
    LessonView = false;

    const QString view = GetSetting(kSettings, QStringLiteral("keyCal"));
    if (!view.isEmpty() && gUseSchedule) {
        LessonView = ValZero(view) == 1;
        (LessonView ? keyDay_ : keyCal_)->setChecked(true);
    }

    FillList(Cm1, kListMonths);
    const QString mes = GetSetting(kSettings, QStringLiteral("mes1"), QStringLiteral("-1"));
    bool numeric = false;
    const int stored = mes.trimmed().toInt(&numeric);
    const QDate work = gWorkDate.isValid() ? gWorkDate : QDate::currentDate();
    if (!numeric || stored == -1)
        selectQuietly(Cm1, work.month() - 1);
    else
        selectQuietly(Cm1, stored >= 0 && stored < 12 ? stored : -1);

    FillList(Cm2, kListGroups);
    selectQuietly(Cm2, Cm2->count() > 0 ? 0 : -1);

    QString year = GetSetting(kSettings, QStringLiteral("god1"));
    if (year.isEmpty()) {
        Shell* shell = TheShell();
        year = QString::number(shell ? shell->workYear() : work.year());
    }
    {
        const QSignalBlocker block(Text1);
        Text1->setText(year);
    }
    const int y = YearFromText(year);
    if (y >= UD1->minimum() && y <= UD1->maximum() && y != UD1->value()) {
        const QSignalBlocker block(UD1);
        UD1->setValue(y);
        const QSignalBlocker blockText(Text1);
        Text1->setText(QLatin1Char(' ') + QString::number(y));
    }
    loaded_ = true;
    Form_Resize();
    Cm2_Click();
}

void frmHPos::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    activation_.shown();
}

frmHPos::Seen frmHPos::seenNow() {
    return Seen{gChangeCounter, gUseSchedule, JournalHoursPerLesson(), gPeriodStart, gPeriodEnd};
}

void frmHPos::Form_Activate() {
    // Whatever wrote to the database while another window was in front (a card, a
    // delete, an import, the other journal), the grid shows it as it is now; the user's
    // cell stays on the student and day it stood for.
    rebuild(true);
    HF1->setFocus();
}

void frmHPos::rebuild(bool evenUnchanged) {
    // The options also decide the subject list, so that is filled again when they moved.
    if (rebuildPending_) return;
    if (built_ && (lastBuilt_.useSchedule != gUseSchedule ||
                   lastBuilt_.periodStart != gPeriodStart || lastBuilt_.periodEnd != gPeriodEnd))
        CmPg_Click();
    else if (evenUnchanged || !built_ || !(lastBuilt_ == seenNow()))
        requestRebuild();
}

void frmHPos::closeEvent(QCloseEvent* event) {
    SaveSetting(kSettings, QStringLiteral("mes1"), QString::number(Cm1->currentIndex()));
    SaveSetting(kSettings, QStringLiteral("god1"), Text1->text());
    SaveSetting(kSettings, QStringLiteral("keyCal"),
                keyDay_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    activation_.closing();
    QWidget::closeEvent(event);
}

// ---- the filters ----

QString frmHPos::filterRefusal() const {
    if (Cm1->currentIndex() < 0) return QStringLiteral("Ошибка: не выбран месяц.");
    const int m = Cm1->currentIndex() + 1;
    if (m < 1 || m > 12) return QStringLiteral("Ошибка: неверный месяц.");
    const double y = ValZero(Text1->text());
    if (y < 1950 || y > 2100) return QStringLiteral("Ошибка: неверный год.");
    return QString();
}

// A month, a year or a group chosen: back to the whole group, then the subjects.
void frmHPos::Cm2_Click() {
    if (!loaded_) return;
    selectQuietly(CmPg, 0);
    if (Cm2->currentIndex() < 0) return;
    CmPg_Click();
}

void frmHPos::CmPg_Click() {
    if (!loaded_) return;
    {
        const QSignalBlocker block(List1);
        List1->clear();
    }
    const qint64 group = Cm2->currentIndex() >= 0 ? Cm2->currentData().toLongLong() : 0;
    filtersChanged_ = true;
    const QString refusal = filterRefusal();
    if (!refusal.isEmpty()) {
        // Nothing of the filters before stays in view: no subjects and no grid.
        rebuildPending_ = false;
        forgetLastCell();
        PosGrid empty;
        empty.refused = true;
        model_->setGrid(std::move(empty));
        ColCount = 0;
        ShowStatus(refusal);
        return;
    }
    const int y = YearFromText(Text1->text());
    const int m = Cm1->currentIndex() + 1;
    const QDate first(y, m, 1);
    const QDate last(y, m, first.daysInMonth());
    {
        const QSignalBlocker block(List1);
        auto* all = new QListWidgetItem(kAllSubjects);
        all->setData(Qt::UserRole, 0);
        List1->addItem(all);
        if (gDatabase) {
            for (const SubjectEntry& s : SubjectsOfPeriod(
                     *gDatabase, group, qMax(CmPg->currentIndex(), 0), first, last, gUseSchedule)) {
                auto* item = new QListWidgetItem(s.name);
                item->setData(Qt::UserRole, s.id);
                List1->addItem(item);
            }
        }
        List1->setCurrentRow(-1);
    }
    selectRememberedSubject();
    requestRebuild();
}

// The subject at the remembered position; past the end of the list, the first subject.
void frmHPos::selectRememberedSubject() {
    if (List1->currentRow() >= 0 || List1->count() == 0) return;
    int row = LastSubjectIndex;
    if (row >= List1->count()) row = List1->count() > 1 ? 1 : -1;
    if (row < 0) return;
    const QSignalBlocker block(List1);
    List1->setCurrentRow(row);
}

void frmHPos::List1_Click(int row) {
    if (row < 0) return;
    LastSubjectIndex = row;
    filtersChanged_ = true;
    requestRebuild();
}

void frmHPos::Text1_Change() { Cm2_Click(); }

void frmHPos::UD1_Change() {
    const QString text = QLatin1Char(' ') + QString::number(UD1->value());
    if (text == Text1->text()) return;
    {
        const QSignalBlocker block(Text1);
        Text1->setText(text);
    }
    Text1_Change();
}

void frmHPos::pressKeyCal() {
    LessonView = false;
    keyCal_->setChecked(true);
}

void frmHPos::Toolbar1_ButtonClick(const QString& key) {
    if (key == QLatin1String("keyDay")) {
        if (gUseSchedule && List1->currentRow() == 0) {
            MsgBox(QStringLiteral("Вывод посещаемости по ВСЕМ дисциплинам возможен только при "
                                  "отображении ВСЕХ дней месяца. При выборе любой дисциплины из "
                                  "списка дисциплин данный режим станет доступен, нажатием этой "
                                  "кнопки Вы сможете отобразить Журнал занятий по дисциплине."),
                   vbInformation);
            pressKeyCal();
            ShowStatus(QStringLiteral("Пропуски по дням месяца."));
        } else if (gUseSchedule) {
            LessonView = true;
            keyDay_->setChecked(true);
            ShowStatus(
                QStringLiteral("Журнал занятий - каждая графа соответствует одному занятию."));
        } else {
            LessonView = false;
            MsgBox(QStringLiteral("Данная функция будет доступна, если Вы включите в параметрах "
                                  "программы \"Использовать расписание занятий\"."),
                   vbInformation);
            pressKeyCal();
            ShowStatus(
                QStringLiteral("Включите в параметрах программы \"Использовать расписание "
                               "занятий\"."));
        }
        filtersChanged_ = true;
        requestRebuild();
    } else if (key == QLatin1String("keyCal")) {
        LessonView = false;
        filtersChanged_ = true;
        requestRebuild();
    } else if (key == QLatin1String("uv")) {
        ИзменитьТипПропусков(true);
    } else if (key == QLatin1String("nuv")) {
        ИзменитьТипПропусков(false);
    } else if (key == QLatin1String("Den")) {
        if (List1->currentRow() == 0)
            MsgBox(kChooseSubject, vbInformation);
        else
            PosClick();
    }
}

// ---- the grid ----

PosGridFilter frmHPos::currentFilter() const {
    PosGridFilter f;
    f.monthIndex = Cm1->currentIndex();
    f.yearText = Text1->text();
    f.groupChosen = Cm2->currentIndex() >= 0;
    f.groupId = f.groupChosen ? Cm2->currentData().toLongLong() : 0;
    f.subgroup = CmPg->currentIndex();
    f.subjectId =
        List1->currentRow() > 0 ? List1->currentItem()->data(Qt::UserRole).toLongLong() : 0;
    f.lessonView = LessonView;
    f.useSchedule = gUseSchedule;
    f.hoursPerLesson = JournalHoursPerLesson();
    return f;
}

void frmHPos::requestRebuild() {
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (rebuildPending_) FillPosGrid();
    });
}

void frmHPos::FillPosGrid() {
    rebuildPending_ = false;
    selectRememberedSubject();
    const PosGridFilter f = currentFilter();
    const bool otherJournal = !built_ || !SameJournal(f, shownFilter_);
    // A build for a filter or view change starts afresh: no cell of the grid before
    // stands for the same day or lesson.
    const bool fresh = otherJournal || filtersChanged_;
    filtersChanged_ = false;
    shownFilter_ = f;
    const quint64 before = gDatabase ? gDatabase->statementCount() : 0;
    PosGrid g;
    if (gDatabase) {
        g = BuildPosGrid(*gDatabase, f);
    } else {
        g.refused = true;
        g.statusTexts << PosFilterRefusal(f);
    }
    lastBuildStatements_ = gDatabase ? gDatabase->statementCount() - before : 0;
    ++buildCount_;
    built_ = true;
    lastBuilt_ = seenNow();
    const QStringList texts = g.statusTexts;
    // A rebuild of the same journal (F5, a mark, a write seen on activation) keeps the
    // user's cell on the student and day it stands for, wherever they now stand (another
    // window may have renamed a student or added a lesson), and the scroll position; so
    // does the cell pressed before.
    const JournalLines lines = PosGridLines(grid());
    const QModelIndex cell = HF1->currentIndex();
    const int lastRow = LastCellRow;
    const int lastCol = LastCellCol;
    const QPoint scrolled(HF1->horizontalScrollBar()->value(), HF1->verticalScrollBar()->value());
    model_->setGrid(std::move(g));
    ColCount = grid().colCount;
    Form_Resize();
    // Until the user sizes the window himself, it fits the journal it shows.
    if (isVisible() && (otherJournal || !activation_.fitted())) activation_.fit();
    for (const QString& t : texts) ShowStatus(t);
    const JournalLines rebuilt = PosGridLines(grid());
    const JournalCellPlace last = FollowJournalCell(lines, lastRow, lastCol, rebuilt, !fresh);
    if (last.found()) {
        LastCellRow = last.row;
        LastCellCol = last.col;
    } else {
        forgetLastCell();
    }
    if (grid().rows == 0) return;
    const JournalCellPlace place =
        cell.isValid() ? FollowJournalCell(lines, cell.row(), cell.column(), rebuilt, !fresh)
                       : JournalCellPlace{};
    if (place.found()) {
        setCurrentByCode(place.row, place.col);
        HF1->doItemsLayout();
        HF1->horizontalScrollBar()->setValue(scrolled.x());
        HF1->verticalScrollBar()->setValue(scrolled.y());
        static_cast<QAbstractItemView*>(HF1)->scrollTo(HF1->currentIndex());
    } else {
        // No cell of the grid before stands for a student's day still shown: the keys
        // act nowhere until the user chooses a cell.
        leaveBuildCell();
    }
}

// The build's own current cell is the month total of the bottom row, where Space, Enter,
// Insert and Delete do nothing, so that a key pressed after a change of filters or view
// marks no day the user has not chosen. The grid shows its top left corner, not that
// cell: the names, the start of the month and the first days.
void frmHPos::leaveBuildCell() {
    const bool autoScroll = HF1->hasAutoScroll();
    HF1->setAutoScroll(false);
    setCurrentByCode(grid().rows - 1, ColCount + 3);
    HF1->setAutoScroll(autoScroll);
    HF1->doItemsLayout();
    HF1->horizontalScrollBar()->setValue(0);
    HF1->verticalScrollBar()->setValue(0);
}

void frmHPos::buildIfPending() {
    if (rebuildPending_) FillPosGrid();
}

void frmHPos::setCurrentByCode(int row, int col) {
    movingByCode_ = true;
    HF1->setCurrentIndex(model_->index(row, col));
    movingByCode_ = false;
}

void frmHPos::forgetLastCell() {
    LastCellRow = 0;
    LastCellCol = 0;
}

// The build puts the cell back on its student and day (or leaves its own cell when they
// are gone).
void frmHPos::RefreshPosGrid() {
    FillPosGrid();
    HF1->setFocus();
}

PosJournalFilter frmHPos::printFilter() const {
    PosJournalFilter p;
    p.groupId = Cm2->currentIndex() >= 0 ? Cm2->currentData().toLongLong() : 0;
    p.monthIndex = Cm1->currentIndex();
    p.yearText = Text1->text();
    p.subjectId =
        List1->currentRow() >= 0 ? List1->currentItem()->data(Qt::UserRole).toLongLong() : 0;
    return p;
}

// ---- layout ----

void frmHPos::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmHPos::Form_Resize() {
    const QWidget* w = this;
    Toolbar1->setGeometry(0, 0, width(), Toolbar1->sizeHint().height());
    Cm1->setFixedWidth(tw(1925, w));
    const int left = tw(40, w);
    const int width1 = filterWidth(width());
    const int top = Toolbar1->geometry().bottom() + tw(50, w);
    Cm2->setGeometry(left, top, width1, Cm2->sizeHint().height());
    CmPg->setGeometry(left, Cm2->geometry().bottom() + 1 + tw(50, w), width1,
                      CmPg->sizeHint().height());
    const int listTop = CmPg->geometry().bottom() + 1 + tw(50, w);
    // The window's outer height less the list's top and a margin (500 twips).
    const int outer = parentWidget() ? parentWidget()->height() : height();
    List1->setGeometry(left, listTop, width1, qMax(outer - listTop - tw(500, w), tw(300, w)));
    const int gridLeft = Cm2->geometry().right() + 1 + tw(50, w);
    HF1->setGeometry(gridLeft, top, qMax(width() - gridLeft, 0),
                     qMax(List1->geometry().bottom() + 1 - top, 0));
    setColumnWidths();
    // The least size it is usable at (what tiling keeps): the filters' column whole with
    // three subjects, and three rows under the grid's two header rows, the grid as wide as
    // that column and its number and name columns whole. Only a hint: a fit or the user
    // may size the window below it.
    leastSize_ =
        QSize(qMax(gridLeft + width1, gridLeft + FrozenGridWidth(HF1, 2)),
              qMax(listTop + LeastViewHeight(List1) + tw(500, w), top + LeastViewHeight(HF1, 5)));
}

// The filters' column: wide enough for the longest group, subgroup and subject, within
// a third of the window's width `room` so that the grid stays beside it.
int frmHPos::filterWidth(int room) const {
    const int list = List1->sizeHintForColumn(0) + 2 * List1->frameWidth() +
                     List1->verticalScrollBar()->sizeHint().width() + 4;
    const int want = qMax(qMax(ComboContentWidth(Cm2), ComboContentWidth(CmPg)), list);
    return CappedWidth(want, SideColumnCap(room), tw(1925, this));
}

// Each column as wide as its base width, its values and its header (the header of
// row 0 over two lines where it is long); the header row as high as its lines.
QList<int> frmHPos::naturalColumnWidths(int* headerHeight) const {
    const QFontMetrics fm = HF1->fontMetrics();
    const int pad = 8;
    QList<int> widths;
    int lines = 1;
    for (int c = 0; c < grid().cols; ++c) {
        double base = 300;
        if (c == 1) base = 2700;
        if (c == 2 || c >= ColCount + 3) base = 550;
        int wcol = qMax(tw(base, this), HF1->horizontalHeader()->minimumSectionSize());
        for (int r = 1; r < grid().rows; ++r)
            wcol = qMax(wcol, fm.horizontalAdvance(grid().cell(r, c).text) + pad);
        const QString head = grid().rows > 0 ? grid().cell(0, c).text : QString();
        if (!head.isEmpty()) {
            int longestWord = 0;
            for (const QString& word : head.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                longestWord = qMax(longestWord, fm.horizontalAdvance(word));
            const int whole = fm.horizontalAdvance(head);
            const int want =
                (c < 2 ? whole : qMax(longestWord, (whole + 1) / 2 + fm.averageCharWidth())) + pad;
            wcol = qMax(wcol, want);
            const QRect r = fm.boundingRect(QRect(0, 0, wcol - pad, 10000), Qt::TextWordWrap, head);
            lines = qMax(lines, (r.height() + fm.lineSpacing() - 1) / fm.lineSpacing());
        }
        widths << wcol;
    }
    if (headerHeight) *headerHeight = lines * fm.lineSpacing() + 6;
    return widths;
}

void frmHPos::setColumnWidths() {
    const int cols = grid().cols;
    if (cols == 0) return;
    int headerHeight = 0;
    QList<int> widths = naturalColumnWidths(&headerHeight);
    HF1->setRowHeight(0, qMax(headerHeight, HF1->verticalHeader()->defaultSectionSize()));
    int room = HF1->contentsRect().width();
    if (HF1->verticalScrollBar()->isVisible()) room -= HF1->verticalScrollBar()->width();
    // A name longer than half the grid ends in "…" and is whole in its tooltip, so that
    // the days stay within reach of the scroll bar.
    if (cols > 1 && room > 0)
        widths[1] = qMin(widths[1], qMax(tw(2700, this), room / 2 - widths[0]));
    // Width the grid has to spare is shared out among the columns.
    int total = 0;
    for (int wcol : widths) total += wcol;
    const int extra = room > total ? (room - total) / cols : 0;
    for (int c = 0; c < cols; ++c) HF1->setColumnWidth(c, widths[c] + extra);
}

QSize frmHPos::minimumSizeHint() const {
    return leastSize_.isValid() ? leastSize_ : QWidget::minimumSizeHint();
}

QSize frmHPos::sizeHint() const {
    int headerHeight = 0;
    QList<int> widths = naturalColumnWidths(&headerHeight);
    // The names take no more than the other columns beside them (less the numbers), as
    // the cap of the laid-out grid gives them.
    if (widths.size() > 1) {
        int others = 0;
        for (int c = 0; c < widths.size(); ++c)
            if (c != 1) others += widths[c];
        widths[1] = qMin(widths[1], qMax(tw(2700, this), others - widths[0]));
    }
    int gridWidth = 2 * HF1->frameWidth() + 2;
    for (int wcol : widths) gridWidth += wcol;
    // The filters at most half the grid: a third of the window that holds both.
    const int gridLeft = tw(40, this) + filterWidth(gridWidth * 3 / 2) + tw(50, this);
    int gridHeight = 2 * HF1->frameWidth() + 2;
    if (grid().rows > 0)
        gridHeight +=
            headerHeight + (grid().rows - 1) * HF1->verticalHeader()->defaultSectionSize();
    const int top = Toolbar1->sizeHint().height() + tw(50, this);
    // Room for the filters and at least a few subjects under them.
    const int filters = Cm2->sizeHint().height() + CmPg->sizeHint().height() +
                        List1->sizeHintForRow(0) * qMax(List1->count(), 5) + tw(700, this);
    return QSize(qMax(gridLeft + gridWidth, Toolbar1->sizeHint().width()),
                 top + qMax(gridHeight, filters) + tw(500, this));
}

bool frmHPos::eventFilter(QObject* watched, QEvent* event) {
    if (watched == HF1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key typed before the build of a filter change acts on the new grid.
        buildIfPending();
        const QModelIndex cur = HF1->currentIndex();
        const bool data = cur.isValid() && grid().inDataArea(cur.row(), cur.column());
        switch (key->key()) {
            case Qt::Key_F5:
                FillPosGrid();
                return true;
            case Qt::Key_Delete:
                if (data) УдалитьПропуск();
                return true;
            case Qt::Key_Insert:
                if (data)
                    ИзменитьТипПропусков(grid().cell(cur.row(), cur.column()).color !=
                                         PosColor::Blue);
                return true;
            case Qt::Key_Space:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (data) {
                    if (List1->currentRow() == 0)
                        MsgBox(kChooseSubject, vbInformation);
                    else
                        PosClick();
                }
                return true;
            default:
                break;
        }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        bool grid = watched == HF1->viewport();
        for (QTableView* v : HF1->overlays()) grid = grid || watched == v->viewport();
        if (grid) {
            gridMousePress(watched, static_cast<QMouseEvent*>(event));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A left press makes the cell under it current. A press acts only on the cell that was
// current already and reached before: the first press on a cell reached by the mouse or
// by keys only selects it, and a press beside the cells or on another cell (a right one
// does not move the current cell) changes nothing.
void frmHPos::gridMousePress(QObject* viewport, QMouseEvent* event) {
    QTableView* view = HF1;
    for (QTableView* v : HF1->overlays())
        if (viewport == v->viewport()) view = v;
    HF1->setFocus();
    buildIfPending();
    const QModelIndex before = HF1->currentIndex();
    const QModelIndex at = view->indexAt(event->position().toPoint());
    const bool acts = at.isValid() && before.isValid() && at.row() == before.row() &&
                      at.column() == before.column() && before.row() == LastCellRow &&
                      before.column() == LastCellCol;
    if (event->button() == Qt::LeftButton && at.isValid())
        HF1->setCurrentIndex(model_->index(at.row(), at.column()));
    if (acts) {
        if (chosenSubject() <= 0)
            MsgBox(kChooseSubject, vbInformation);
        else if (event->button() == Qt::RightButton)
            ИзменитьТипПропусков(grid().cell(at.row(), at.column()).color != PosColor::Blue);
        else
            PosClick();
    }
    const QModelIndex now = HF1->currentIndex();
    LastCellRow = now.isValid() ? now.row() : 0;
    LastCellCol = now.isValid() ? now.column() : 0;
    updateTypeButtons();
}

void frmHPos::updateTypeButtons() {
    QAction* uv = Toolbar1->findChild<QAction*>(QStringLiteral("uv"));
    QAction* nuv = Toolbar1->findChild<QAction*>(QStringLiteral("nuv"));
    const QModelIndex cur = HF1->currentIndex();
    const PosCell* cell = cur.isValid() && cur.row() < grid().rows && cur.column() < grid().cols
                              ? &grid().cell(cur.row(), cur.column())
                              : nullptr;
    const bool filled = cell && !cell->text.isEmpty();
    uv->setEnabled(filled && cell->color == PosColor::Red);
    nuv->setEnabled(filled && cell->color == PosColor::Blue);
}

// ---- marking ----

qint64 frmHPos::chosenSubject() const {
    return List1->currentRow() >= 0 ? List1->currentItem()->data(Qt::UserRole).toLongLong() : 0;
}

bool frmHPos::readCellContext(int row, int col, QDate* date, qint64* studId) {
    if (Cm1->currentIndex() < 0) {
        ShowStatus(QStringLiteral("Ошибка: не выбран месяц."));
        return false;
    }
    const int m = Cm1->currentIndex() + 1;
    if (m < 1 || m > 12) {
        ShowStatus(QStringLiteral("Ошибка: неверный месяц."));
        return false;
    }
    const double y = ValZero(Text1->text());
    if (y < 1950 || y > 2100) {
        ShowStatus(QStringLiteral("Ошибка: неверный год."));
        return false;
    }
    const double day = ValZero(grid().cell(0, col).text);
    if (day < 1 || day > 31 || !QDate(int(y), m, int(day)).isValid()) {
        ShowStatus(QStringLiteral("Ошибка: неверный день."));
        return false;
    }
    *date = QDate(int(y), m, int(day));
    *studId = row < grid().studIds.size() ? grid().studIds[row] : 0;
    if (*studId < 1) {
        ShowStatus(QStringLiteral("Ошибка: невозможно идентифицировать студента."));
        return false;
    }
    return true;
}

void frmHPos::PosClick() {
    buildIfPending();
    const QModelIndex cur = HF1->currentIndex();
    if (!cur.isValid() || !grid().inDataArea(cur.row(), cur.column()) ||
        grid().cell(cur.row(), cur.column()).text == QLatin1String("X")) {
        MsgBox(kCannotChange, vbExclamation);
        ShowStatus(kCannotChange);
        return;
    }
    QDate date;
    qint64 stud = 0;
    if (!readCellContext(cur.row(), cur.column(), &date, &stud)) return;
    const int lesson = int(ValZero(grid().cell(1, cur.column()).text));
    const qint64 subject = chosenSubject();
    QString status;
    if (gUseSchedule && subject > 0 && LessonView) {
        status =
            StepPosCell(*gDatabase, stud, date, lesson, subject, JournalHoursPerLesson()).status;
    } else {
        frmHPosStud card(this);
        card.OneSubject = !gUseSchedule && subject > 0;
        card.StudId = stud;
        card.PosDate = date;
        card.PredId = card.OneSubject ? subject : 0;
        RunModal(&card);
    }
    RefreshPosGrid();
    // The step's hours (or its error) stay in view after the build's own texts, unless
    // the build failed: its error says why the grid is empty.
    if (!status.isEmpty() && !grid().refused) ShowStatus(status);
}

void frmHPos::ИзменитьТипПропусков(bool excused) {
    buildIfPending();
    const QModelIndex cur = HF1->currentIndex();
    if (!cur.isValid() || !grid().inDataArea(cur.row(), cur.column())) return;
    QDate date;
    qint64 stud = 0;
    if (!readCellContext(cur.row(), cur.column(), &date, &stud)) return;
    const MarkResult r = ChangePosType(*gDatabase, stud, date, chosenSubject(), excused);
    RefreshPosGrid();
    if (!r.ok) ShowStatus(r.status);
}

void frmHPos::УдалитьПропуск() {
    buildIfPending();
    const QModelIndex cur = HF1->currentIndex();
    if (!cur.isValid() || !grid().inDataArea(cur.row(), cur.column())) return;
    QDate date;
    qint64 stud = 0;
    if (!readCellContext(cur.row(), cur.column(), &date, &stud)) return;
    const MarkResult r = DeletePosDay(*gDatabase, stud, date, chosenSubject());
    RefreshPosGrid();
    if (!r.ok) ShowStatus(r.status);
}

// ---- the one window ----

frmHPos* ThePosJournal() { return g_journal; }

frmHPos* ShowPosJournal() {
    frmHPos* w = g_journal;
    if (!w) {
        w = new frmHPos;
        ShowChildWindow(w);
    }
    BringToFront(w);
    return w;
}

void PosJournalMark() {
    if (frmHPos* w = ThePosJournal()) w->PosClick();
}

void PosJournalSetExcused(bool excused) {
    if (frmHPos* w = ThePosJournal()) w->ИзменитьТипПропусков(excused);
}

void PosJournalDeleteAbsence() {
    if (frmHPos* w = ThePosJournal()) w->УдалитьПропуск();
}

PosJournalFilter PosJournalPrintFilter(QWidget* journal) {
    const auto* w = qobject_cast<const frmHPos*>(journal);
    return w ? w->printFilter() : PosJournalFilter{};
}
