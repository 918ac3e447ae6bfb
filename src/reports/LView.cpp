#include "reports/LView.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCalendarWidget>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "db/Options.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/DateBox.h"
#include "platform/ListView.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/Units.h"
#include "reports/ChartScale.h"
#include "reports/ReportWindows.h"

namespace {

const QString kUser = QStringLiteral("User");
constexpr int kToolbarTwips = 435;
// The charts' size while the mouse is not over them (twips).
constexpr int kSmallChartWidth = 4000;
constexpr int kSmallChartHeight = 2000;
// Before Load sets them, the pickers show this date; a stored period that is no
// date leaves it in place.
const QDate kPickerStart(2013, 3, 20);
// "No date": the final-grade window before any build with final grades.
const QDate kZeroDate(1899, 12, 30);

template <typename T>
T* arrayElement(T* control, const char* name, int index) {
    control->setObjectName(QString::fromUtf8(name) + QLatin1Char('(') + QString::number(index) +
                           QLatin1Char(')'));
    control->setProperty("Index", index);
    return control;
}

// The default end of the period: the working date's day in the next month, a day
// beyond that month's length running on into the month after (31.01.2024 gives
// 02.03.2024).
QDate monthAfter(const QDate& date) {
    return QDate(date.year(), date.month(), 1).addMonths(1).addDays(date.day() - 1);
}

// The number a cell keeps; a cell that holds none charts as 0.
double cellNumber(const QTreeWidgetItem* item, int column) {
    const QVariant kept = item->data(column, Qt::UserRole);
    if (kept.isValid()) return kept.toDouble();
    bool ok = false;
    const double v =
        item->text(column).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : 0;
}

// The width a column asks for: its caption and its widest value whole.
int columnWant(const QTreeWidget* list, int column) {
    auto* view = static_cast<const QAbstractItemView*>(list);
    return std::max(view->sizeHintForColumn(column), list->header()->sectionSizeHint(column));
}

// A list keeps its sideways scroll while it is built again: the user stays at the
// columns he was reading.
class KeepSideways {
public:
    explicit KeepSideways(QTreeWidget* list)
        : list_(list), value_(list->horizontalScrollBar()->value()) {}
    ~KeepSideways() {
        // The scroll range follows the new columns only once the list is laid out.
        list_->doItemsLayout();
        list_->horizontalScrollBar()->setValue(value_);
    }
    KeepSideways(const KeepSideways&) = delete;
    KeepSideways& operator=(const KeepSideways&) = delete;

private:
    QTreeWidget* list_;
    int value_;
};

}  // namespace

// ---- finding and opening ----

LView* FindRatingWindow() {
    if (Shell* shell = TheShell())
        if (QMdiArea* area = shell->mdiArea())
            for (QMdiSubWindow* sub : area->subWindowList())
                if (auto* w = qobject_cast<LView*>(sub->widget()); w && !sub->isHidden()) return w;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<LView*>(top); w && !w->isHidden()) return w;
    return nullptr;
}

LView* ShowRatingWindow() {
    if (LView* open = FindRatingWindow()) {
        BringToFront(open);
        return open;
    }
    auto* w = new LView;
    ShowChildWindow(w);
    return w;
}

// ---- the window ----

LView::LView(QWidget* parent) : QWidget(parent), activation_(this) {
    activation_.onActivate = [this] { onActivated(); };
    setObjectName(QStringLiteral("LView"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Отчет по специальностям"));
    FinalPeriodStart = kZeroDate;
    FinalPeriodEnd = kZeroDate;
    buildControls();
    resize(sizeHint());
    Form_Resize();
    Form_Load();
    OnOptionsSaved(this, [this] { BuildSpecialityRating(); });
}

LView::~LView() = default;

QSize LView::sizeHint() const {
    // Wide enough for every column of both lists whole (the lists sit 50 twips short of
    // the window's right edge), never narrower than the usual size; the child area
    // bounds a child window, the screen a window of its own.
    int lists = 0;
    for (const QTreeWidget* list : {Lv1, LV2}) {
        if (!list) continue;
        int columns = 0;
        for (int c = 0; c < list->columnCount(); ++c)
            if (!list->isColumnHidden(c) && list->columnWidth(c) > 0)
                columns += columnWant(list, c);
        if (columns > 0)
            lists = std::max(lists, columns + 2 * list->frameWidth() +
                                        style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }
    int width = std::max(TwipsToPixels(15000, this), lists + TwipsToPixels(50, this) + 1);
    const QScreen* s = screen();
    if (s && !qobject_cast<const QMdiSubWindow*>(parentWidget()))
        width = std::min(width, s->availableGeometry().width());
    return QSize(width, TwipsToPixels(9000, this));
}

void LView::buildControls() {
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    auto* bar = new QWidget(Toolbar1);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 4, 0);
    for (int i = 0; i < 2; ++i) {
        DTPicker1[i] = arrayElement(new DatePicker(bar), "DTPicker1", i);
        DTPicker1[i]->setCalendarPopup(true);
        DTPicker1[i]->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        DTPicker1[i]->setDate(kPickerStart);
        row->addWidget(DTPicker1[i]);
        connect(DTPicker1[i], &QDateEdit::editingFinished, this, [this] { onPickerEdited(); });
        // A date taken from the calendar finishes the edit as well.
        connect(DTPicker1[i]->calendarWidget(), &QCalendarWidget::clicked, this,
                [this] { onPickerEdited(); });
    }
    row->addSpacing(12);
    const char* const captions[2] = {"Оценки за месяц", "Итоговые оценки"};
    for (int i = 0; i < 2; ++i) {
        Option1[i] =
            arrayElement(new QRadioButton(QString::fromUtf8(captions[i]), bar), "Option1", i);
        // Both may be off (a stored choice that is neither); the window keeps them
        // exclusive itself.
        Option1[i]->setAutoExclusive(false);
        row->addWidget(Option1[i]);
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    }
    row->addStretch(1);
    Toolbar1->addWidget(bar);

    auto makeList = [this](const char* name) {
        auto* list = new QTreeWidget(this);
        list->setObjectName(QString::fromUtf8(name));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setMouseTracking(true);
        list->viewport()->setMouseTracking(true);
        list->viewport()->installEventFilter(this);
        return list;
    };
    Lv1 = makeList("Lv1");
    LV2 = makeList("LV2");
    connect(Lv1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { Lv1_ColumnClick(ListHeaderNumber(section)); });
    connect(LV2->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { LV2_ColumnClick(ListHeaderNumber(section)); });
    connect(Lv1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { Lv1_ItemClick(item); });
    // A row chosen with the keys counts as clicked; a mouse press waits for its click.
    connect(Lv1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (!quiet_ && !pressing_ && current) Lv1_ItemClick(current);
    });

    auto makeChart = [this](const char* name) {
        auto* view = new QChartView(new QChart, this);
        view->setObjectName(QString::fromUtf8(name));
        view->setRenderHint(QPainter::Antialiasing);
        view->chart()->legend()->hide();
        view->setMouseTracking(true);
        view->viewport()->setMouseTracking(true);
        view->viewport()->installEventFilter(this);
        view->raise();
        return view;
    };
    MSChart2 = makeChart("MSChart2");
    MSChart1 = makeChart("MSChart1");

    NOTD = new QLineEdit(this);
    NOTD->setObjectName(QStringLiteral("NOTD"));
    NOTD->hide();
}

// ---- Load ----

void LView::Form_Load() {
    // The period: the working date and a month on, unless both ends are stored.
    const QString stored1 = GetSetting(kUser, QStringLiteral("LWdate1"));
    const QString stored2 = GetSetting(kUser, QStringLiteral("LWdate2"));
    if (stored1.trimmed().isEmpty() || stored2.trimmed().isEmpty()) {
        DTPicker1[0]->setDate(gWorkDate);
        DTPicker1[1]->setDate(monthAfter(gWorkDate));
    } else {
        const QString texts[2] = {stored1, stored2};
        for (int i = 0; i < 2; ++i) {
            bool ok = false;
            const QDateTime date = ParseDateText(texts[i].trimmed(), &ok);
            if (ok) DTPicker1[i]->setDate(date.date());
        }
    }

    // The grade kind: 0 (or nothing stored, or no number) monthly, 1 final, any other
    // number neither.
    bool ok = false;
    double optr = GetSetting(kUser, QStringLiteral("optr")).trimmed().toDouble(&ok);
    if (!ok) optr = -2;
    if (optr == -2 || optr == 0) {
        Option1[0]->setChecked(true);
        Option1[1]->setChecked(false);
    } else if (optr == 1) {
        Option1[0]->setChecked(false);
        Option1[1]->setChecked(true);
    }

    SortStep = 0;
    // Builds the specialities and the groups of the first one.
    BuildSpecialityRating();
    if (QTreeWidgetItem* first = Lv1->topLevelItem(0)) NOTD->setText(first->text(0));
}

// ---- building ----

RatingQuery LView::currentQuery() const {
    RatingQuery q;
    q.periodStart = RatingPeriodStart;
    q.periodEnd = RatingPeriodEnd;
    // Neither option on counts final grades in the window of the last final build.
    q.gradeKind = Option1[0]->isChecked() ? RatingGradeKind::Month : RatingGradeKind::Final;
    q.finalStart = FinalPeriodStart;
    q.finalEnd = FinalPeriodEnd;
    return q;
}

void LView::setUpColumns(QTreeWidget* list, const QStringList& captions) {
    QVariantList texts;
    QVariantList alignments;
    QVariantList divisors;
    QVariantList minWidths;
    ColumnSortKinds.clear();
    for (int c = 0; c < captions.size(); ++c) {
        texts << captions[c];
        alignments << 0;
        int divisor = 20;
        if (c == 0 || c == kSpecialityColumnCount - 1)
            divisor = 0;
        else if (c == 1)
            divisor = 8;
        else if (c >= 4 && c <= 7)
            divisor = 30;
        divisors << divisor;
        minWidths << (divisor > 0 ? 100 : 0);
        ColumnSortKinds << (c == 1 ? kSortText : kSortNumber);
    }
    SetupListViewColumns(list, texts, alignments);
    FitListViewColumns(list, divisors, minWidths);
    for (int c = 0; c < captions.size(); ++c) list->headerItem()->setToolTip(c, captions[c]);
}

void LView::fillList(QTreeWidget* list, const QList<RatingRow>& rows, bool specialities) {
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const RatingRow& row = rows[r];
        auto* item = new QTreeWidgetItem;
        const qint64 rowKey = specialities ? row.key : r + 1;
        item->setText(0, QString::number(rowKey));
        item->setData(0, Qt::UserRole, double(rowKey));
        item->setText(1, row.name);
        for (int c = 2; c <= kFinalPlaceColumn; ++c) {
            item->setText(c, RatingCellText(c, row.value(c)));
            item->setData(c, Qt::UserRole, row.value(c));
        }
        if (specialities) {
            item->setText(kSpecialityColumnCount - 1, QString::number(row.key));
            item->setData(kSpecialityColumnCount - 1, Qt::UserRole, double(row.key));
        } else {
            item->setData(1, Qt::UserRole + 1, row.key);
        }
        items << item;
    }
    list->addTopLevelItems(items);
    // No column narrower than its header or its widest value.
    for (int c = 0; c < list->columnCount(); ++c) {
        if (list->isColumnHidden(c) || list->columnWidth(c) == 0) continue;
        const int want = columnWant(list, c);
        if (list->columnWidth(c) < want) list->setColumnWidth(c, want);
    }
}

void LView::BuildSpecialityRating() {
    if (!gDatabase) return;
    const KeepSideways keepSpecialities(Lv1);
    const KeepSideways keepGroups(LV2);
    builtAtChange_ = gChangeCounter;
    builtAtImport_ = gImportCounter;
    quiet_ = true;
    setUpColumns(Lv1, SpecialityColumnCaptions());
    RatingPeriodStart = DTPicker1[0]->date();
    RatingPeriodEnd = DTPicker1[1]->date();
    if (Option1[1]->isChecked())
        FinalGradeWindow(gWorkDate, RatingPeriodStart, &FinalPeriodStart, &FinalPeriodEnd);

    const quint64 before = gDatabase->statementCount();
    const RatingData data = RatingData::load(*gDatabase, currentQuery());
    fillList(Lv1, data.specialityRows(), true);
    int column = kFinalPlaceColumn;
    grafik(column);
    ChooseListRow(Lv1, Lv1->topLevelItem(0));
    quiet_ = false;
    // The groups of the chosen speciality come from the same reading.
    NOTD->setText(QStringLiteral("1"));
    buildGroups(&data);
    LastBuildStatements = gDatabase->statementCount() - before;
}

void LView::BuildGroupRating(const QVariant& argument) {
    NOTD->setText(argument.toString());
    if (!gDatabase) return;
    const KeepSideways keep(LV2);
    const quint64 before = gDatabase->statementCount();
    buildGroups(nullptr);
    LastBuildStatements = gDatabase->statementCount() - before;
}

void LView::buildGroups(const RatingData* data) {
    setUpColumns(LV2, GroupColumnCaptions());
    QTreeWidgetItem* chosen = Lv1->currentItem();
    if (!chosen || !chosen->isSelected()) {
        const QList<QTreeWidgetItem*> selected = Lv1->selectedItems();
        chosen = selected.isEmpty() ? nullptr : selected.first();
    }
    if (!chosen) return;
    // The key column survives the sort, which rewrites column 0.
    const qint64 speciality = chosen->data(kSpecialityColumnCount - 1, Qt::UserRole).toLongLong();
    if (data) {
        fillList(LV2, data->groupRows(speciality), false);
    } else {
        const RatingData own = RatingData::load(*gDatabase, currentQuery(), speciality);
        fillList(LV2, own.groupRows(speciality), false);
    }
    int column = kFinalPlaceColumn;
    grafik2(column);
}

// ---- charts ----

namespace {

// The bar names in a small font; each shows whole across, whole upright when the bars
// are narrow, or not at all when neither fits (the bar's tooltip names it then).
void fitChartLabels(QChartView* view) {
    QChart* chart = view->chart();
    const auto across = chart->axes(Qt::Horizontal);
    auto* names = across.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(across.first());
    if (!names || names->count() == 0) return;
    QFont font = view->font();
    font.setPointSizeF(std::max(font.pointSizeF() * 0.8, 6.0));
    names->setLabelsFont(font);
    names->setTruncateLabels(false);
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical)) {
        axis->setLabelsFont(font);
        axis->setTruncateLabels(false);
    }
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& name : names->categories())
        widest = std::max(widest, metrics.horizontalAdvance(name));
    // The plot takes the chart's width less the value labels and the margins.
    const int plotWidth =
        view->width() - metrics.horizontalAdvance(QStringLiteral("0000")) - 4 * metrics.height();
    const int band = plotWidth / names->count();
    if (widest <= band) {
        names->setLabelsAngle(0);
        names->setLabelsVisible(true);
    } else if (metrics.height() <= band && widest <= view->height() / 3) {
        names->setLabelsAngle(-90);
        names->setLabelsVisible(true);
    } else {
        names->setLabelsVisible(false);
    }
}

// The value axis over whole values from low to high: its ticks at whole steps from 0,
// as many as stand apart on the chart's height at the labels' size.
void fitValueAxis(QChartView* view, QValueAxis* axis, double low, double high) {
    const QRectF plot = view->chart()->plotArea();
    const double height = plot.height() > 0 ? plot.height() : view->height() / 2.0;
    const int labelHeight = std::max(QFontMetrics(axis->labelsFont()).height(), 1);
    constexpr int kMostSteps = 10;
    const ChartScale scale =
        ChartScaleFor(low, high, std::clamp(int(height / (1.5 * labelHeight)), 1, kMostSteps));
    if (axis->min() != scale.low || axis->max() != scale.high)
        axis->setRange(scale.low, scale.high);
    if (axis->tickCount() != scale.ticks) axis->setTickCount(scale.ticks);
}

}  // namespace

void LView::grafik(int& column) { chart(MSChart2, Lv1, column); }

void LView::grafik2(int& column) { chart(MSChart1, LV2, column); }

void LView::chart(QChartView* view, QTreeWidget* list, int& column) {
    const int n = list->topLevelItemCount();
    int c = column;
    if (c == 1) {
        c = kFinalPlaceColumn;
        if (n > 0) column = c;
    }
    QChart* chart = view->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    if (n == 0) return;

    // One series with a bar per row: the chart's size follows the rows, not their square.
    auto* series = new QBarSeries;
    auto* set = new QBarSet(QString());
    QStringList names;
    double low = 0;
    double high = 0;
    for (int i = 0; i < n; ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        const double value = RoundHalfEven(cellNumber(item, c));
        low = std::min(low, value);
        high = std::max(high, value);
        QString name = item->text(1);
        // Categories must differ; two rows of one name still get a bar each.
        while (names.contains(name)) name += QChar(0x200B);
        names << name;
        *set << value;
    }
    series->append(set);
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(names);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    // The values at whole-number ticks, bars standing on 0; the ticks set again as the
    // chart grows and shrinks under the mouse.
    auto* axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%d"));
    axisY->setTickType(QValueAxis::TicksFixed);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    connect(chart, &QChart::plotAreaChanged, axisY,
            [view, axisY, low, high] { fitValueAxis(view, axisY, low, high); });
    if (c < list->columnCount()) chart->setTitle(list->headerItem()->text(c));
    chart->legend()->hide();
    // A bar under the mouse names its row and value.
    connect(series, &QBarSeries::hovered, view, [view, names](bool on, int index, QBarSet* bars) {
        view->setToolTip(on && index >= 0 && index < names.size()
                             ? QString(names.at(index)).remove(QChar(0x200B)) +
                                   QStringLiteral(": ") + QString::number(bars->at(index))
                             : QString());
    });
    fitChartLabels(view);
    fitValueAxis(view, axisY, low, high);
}

// ---- user actions ----

void LView::Lv1_ItemClick(QTreeWidgetItem* item) {
    if (!item) return;
    BuildGroupRating(item->text(0));
}

void LView::Option1_Click(int index) {
    if (index < 0 || index > 1) return;
    Option1[index]->setChecked(true);
    Option1[1 - index]->setChecked(false);
    BuildSpecialityRating();
}

void LView::onPickerEdited() {
    // Only a date that differs from the built period rebuilds.
    if (DTPicker1[0]->date() == RatingPeriodStart && DTPicker1[1]->date() == RatingPeriodEnd)
        return;
    BuildSpecialityRating();
}

void LView::sortList(QTreeWidget* list, int header) {
    if (SortStep == 2) SortStep = 0;
    const int kind = ColumnSortKinds.value(header - 1, -1);
    if (kind >= 0) {
        quiet_ = true;
        SortListViewByColumn(list, header, SortStep != 0, kind, 0);
        quiet_ = false;
    }
    ++SortStep;
    int column = header - 1;
    if (list == Lv1)
        grafik(column);
    else
        grafik2(column);
}

void LView::Lv1_ColumnClick(int header) { sortList(Lv1, header); }

void LView::LV2_ColumnClick(int header) { sortList(LV2, header); }

// ---- print texts ----

QString LView::periodText() const {
    const QString format = QStringLiteral("dd.MM.yyyy");
    return QStringLiteral("с ") + RatingPeriodStart.toString(format) + QStringLiteral(" по ") +
           RatingPeriodEnd.toString(format);
}

QString LView::gradeKindText() const {
    if (Option1[0]->isChecked()) return Option1[0]->text();
    const QString format = QStringLiteral("dd.MM.yyyy");
    return Option1[1]->text() + QStringLiteral(" с ") + FinalPeriodStart.toString(format) +
           QStringLiteral(" по ") + FinalPeriodEnd.toString(format);
}

QString LView::selectedSpecialityName() const {
    const QList<QTreeWidgetItem*> selected = Lv1->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(1);
}

// ---- layout ----

void LView::setChartSize(int chart, int width, int height) {
    if (chart == 1) {
        chart1Width_ = width;
        chart1Height_ = height;
    } else {
        chart2Width_ = width;
        chart2Height_ = height;
    }
}

void LView::Form_Resize() {
    // Sizes in twips: H and W of the window with its frame, SW inside it.
    const QWidget* outer = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!outer) outer = this;
    const int H = int(PixelsToTwips(outer->height(), this));
    const int W = int(PixelsToTwips(outer->width(), this));
    const int SW = int(PixelsToTwips(width(), this));
    const int T = kToolbarTwips;
    const auto px = [this](int twips) { return TwipsToPixels(twips, this); };

    Toolbar1->setGeometry(0, 0, width(), px(T));

    // A step whose size comes out negative leaves its control as it was.
    if (SW - 50 >= 0 && H / 5 * 2 >= 0)
        Lv1->setGeometry(Lv1->x(), px(T + 10), px(SW - 50), px(H / 5 * 2));
    const int lv1Height = int(PixelsToTwips(Lv1->height(), this));
    if (SW - 50 >= 0 && H / 5 * 3 - 1230 >= 0)
        LV2->setGeometry(LV2->x(), px(lv1Height + T + 10), px(SW - 50), px(H / 5 * 3 - 1230));

    if (W - chart1Width_ - 50 >= 0 && H - chart1Height_ - 300 >= 0)
        MSChart1->setGeometry(px(W - chart1Width_ - 50), px(H - chart1Height_ - 300),
                              px(chart1Width_), px(chart1Height_));
    if (W - chart2Width_ - 50 >= 0) {
        const int top = lv1Height < chart2Height_ ? 0 : lv1Height - chart2Height_ + 100;
        MSChart2->setGeometry(px(W - chart2Width_ - 50), px(top), px(chart2Width_),
                              px(chart2Height_));
    }
    MSChart1->raise();
    MSChart2->raise();
    fitChartLabels(MSChart1);
    fitChartLabels(MSChart2);

    // The least size it is usable at: the period's boxes whole, and three rows in each
    // list (the specialities take two fifths of the height, the groups the rest less
    // 1230 twips).
    const int need1 = int(std::ceil(PixelsToTwips(LeastViewHeight(Lv1), this)));
    const int need2 = int(std::ceil(PixelsToTwips(LeastViewHeight(LV2), this)));
    const int leastOuter = std::max(need1 * 5 / 2, (need2 + 1230) * 5 / 3) + 15;
    setMinimumSize(Toolbar1->sizeHint().width(),
                   std::max(0, px(leastOuter) - (outer->height() - height())));
}

void LView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void LView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Form_Resize();
    activation_.fitOnce();
    activation_.shown();
}

void LView::leaveEvent(QEvent* event) {
    // The mouse gone from the window: an enlarged chart gives the lists back their room,
    // as when the mouse moves over a list.
    if (chart1Width_ != kSmallChartWidth || chart1Height_ != kSmallChartHeight ||
        chart2Width_ != kSmallChartWidth || chart2Height_ != kSmallChartHeight) {
        setChartSize(1, kSmallChartWidth, kSmallChartHeight);
        setChartSize(2, kSmallChartWidth, kSmallChartHeight);
        Form_Resize();
    }
    QWidget::leaveEvent(event);
}

void LView::closeEvent(QCloseEvent* event) {
    activation_.closing();
    QWidget::closeEvent(event);
}

bool LView::event(QEvent* event) {
    // A window of its own is activated as a whole.
    if (event->type() == QEvent::WindowActivate && isWindow()) onActivated();
    return QWidget::event(event);
}

void LView::onActivated() {
    // Brought to the front after a counted write or an import, it shows what is stored.
    if (builtAtChange_ != gChangeCounter || builtAtImport_ != gImportCounter)
        BuildSpecialityRating();
}

void LView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_F5 && held == Qt::NoModifier) {
        BuildSpecialityRating();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool LView::eventFilter(QObject* watched, QEvent* event) {
    const bool overLv1 = watched == Lv1->viewport();
    const bool overLists = overLv1 || watched == LV2->viewport();
    switch (event->type()) {
        case QEvent::MouseMove:
            if (watched == MSChart1->viewport()) {
                setChartSize(1, 10000, 5000);
                Form_Resize();
            } else if (watched == MSChart2->viewport()) {
                setChartSize(2, 10000, 4500);
                Form_Resize();
            } else if (overLists) {
                setChartSize(1, kSmallChartWidth, kSmallChartHeight);
                setChartSize(2, kSmallChartWidth, kSmallChartHeight);
                Form_Resize();
            }
            break;
        case QEvent::MouseButtonPress:
            if (overLv1) pressing_ = true;
            break;
        case QEvent::MouseButtonRelease:
            if (overLv1) pressing_ = false;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void OpenRatingWindow() { ShowRatingWindow(); }
