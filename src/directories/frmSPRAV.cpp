/*
 * Shows one kind of directory list as an MDI sub-window; the kind is taken from gSprKind when the
 * window is built. The constructor builds a toolbar, a filter row, the main list Спр, the
 * linked-load list Спр2 and a totals row; setUpForKind then shows what the kind uses and sets its
 * columns and query. On activation, Form_Activate restores the filter of the teaching-load and
 * students kinds from the user settings, calls ref(), and sizes the window once from a stored size
 * or from its content. The event filter routes list keys, double-clicks, clicks on the filter
 * label and viewport resizes, which refit the columns. Closing, or destruction without closing,
 * saves the filter and the user's size once.
 */
#include "directories/frmSPRAV.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <cmath>

#include "db/DataAccess.h"
#include "db/ListFill.h"
#include "db/SchoolTerms.h"
#include "db/SharedState.h"
#include "directories/LessonListModel.h"
#include "platform/Controls.h"
#include "platform/ListView.h"
#include "platform/NoTypeAhead.h"
#include "platform/Numbers.h"
#include "platform/Settings.h"
#include "platform/Units.h"
#include "record_editor/RecordCard.h"

namespace {

// The settings section that every setting read or written here uses.
const QString kUser = QStringLiteral("User");

QString arrayName(const char* name, int index) {
    return QString::fromUtf8(name) + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

// Names the widget "name(index)", tags its index property and returns the same pointer, so
// creation and naming fit in one expression.
template <typename W>
W* arrayElement(W* w, const char* name, int index) {
    w->setObjectName(arrayName(name, index));
    w->setProperty(kIndexProperty, index);
    return w;
}

QStyle::StandardPixmap buttonIcon(const QString& key) {
    static const QHash<QString, QStyle::StandardPixmap> icons = {
        {"keyAdd", QStyle::SP_FileIcon},           {"keyEdit", QStyle::SP_FileDialogContentsView},
        {"keyCopy", QStyle::SP_FileLinkIcon},      {"keyDel", QStyle::SP_TrashIcon},
        {"keyImp", QStyle::SP_ArrowDown},          {"keyCopyTo", QStyle::SP_FileDialogNewFolder},
        {"keyNagrLock", QStyle::SP_CommandLink},   {"keyAllDay", QStyle::SP_DialogDiscardButton},
        {"keyAnl", QStyle::SP_FileDialogInfoView}, {"keyJur", QStyle::SP_FileDialogDetailedView},
        {"keyPlac", QStyle::SP_DesktopIcon},       {"keyIndRasp", QStyle::SP_FileDialogListView},
    };
    // Keys without an entry get the plain file icon.
    return icons.value(key, QStyle::SP_FileIcon);
}

// A missing or non-numeric setting reads as 0.
int settingNumber(const QString& key) {
    bool ok = false;
    const int v = GetSetting(kUser, key, QStringLiteral("0")).trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

frmSPRAV::frmSPRAV(QWidget* parent) : QWidget(parent), activation_(this) {
    setObjectName(QStringLiteral("frmSPRAV"));
    activation_.onActivate = [this] { Form_Activate(); };
    setAttribute(Qt::WA_DeleteOnClose);
    // The kind is copied once, so a later change to gSprKind does not affect this window.
    WindowKind = gSprKind;
    // setUpForKind uses the controls, so they must exist first.
    buildControls();
    setUpForKind();
    resize(TwipsToPixels(13500, this), TwipsToPixels(8000, this));
}

frmSPRAV::~frmSPRAV() {
    // A window removed without closing (the main window going away) keeps its filter.
    if (!settingsSaved_) SaveFilterSettings();
    // The lessons view goes first: its events reach this window's handlers.
    delete LessonView;
    LessonView = nullptr;
}

void frmSPRAV::buildControls() {
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setIconSize(QSize(16, 16));
    QList<::ToolbarButton> buttons;
    for (const ToolbarButtonDef& def : DirectoryToolbarButtons()) {
        const QString key = QString::fromLatin1(def.key);
        if (def.separator)
            buttons.append({key, QString(), QString(), QIcon(), true});
        else
            buttons.append({key, QString(), QString::fromUtf8(def.tooltip),
                            style()->standardIcon(buttonIcon(key))});
    }
    AddToolbarButtons(Toolbar1, buttons, [this](const QString& key) { Toolbar1_ButtonClick(key); });

    Рамка4 = new QWidget(this);
    Рамка4->setObjectName(QStringLiteral("Рамка4"));
    auto* filterRow = new QHBoxLayout(Рамка4);
    filterRow->setContentsMargins(0, 0, 0, 0);
    Метка2[0] = arrayElement(new QLabel(Рамка4), "Метка2", 0);
    Метка2[0]->setAlignment(Qt::AlignCenter);
    Метка2[0]->setFrameShape(QFrame::Panel);
    Метка2[0]->setFrameShadow(QFrame::Raised);
    Метка2[0]->setMinimumWidth(22);
    Метка2[0]->setCursor(Qt::PointingHandCursor);
    // Clicks on the label toggle the filter type, through eventFilter and Метка2_MouseDown.
    Метка2[0]->installEventFilter(this);
    filterRow->addWidget(Метка2[0]);
    for (int i = 0; i < 2; ++i) {
        Cm1[i] = arrayElement(new QComboBox(Рамка4), "Cm1", i);
        Cm1[i]->setMaxVisibleItems(25);
        Cm1[i]->installEventFilter(this);
        filterRow->addWidget(Cm1[i]);
        // Every index change calls ref(); chooseQuietly blocks this when code changes the choice
        // and calls ref() itself.
        connect(Cm1[i], &QComboBox::currentIndexChanged, this, [this] { onFilterChosen(); });
    }
    Cm1[0]->setMinimumWidth(TwipsToPixels(3500, this));
    Cm1[1]->setMinimumWidth(TwipsToPixels(2300, this));
    AttachComboAutoComplete(Cm1[0], false);
    // Lets Enter typed in the combo's edit field move the focus to the list.
    Cm1[0]->lineEdit()->installEventFilter(this);
    // A name that no entry begins with, but which names one as stored names are found (a
    // group's name pasted with the line break a spreadsheet's cell carries), chooses it as
    // the typed name does.
    connect(Cm1[0]->lineEdit(), &QLineEdit::textEdited, this, [combo = Cm1[0]] {
        if (!ComboAutoComplete()) return;
        const QString typed = combo->currentText();
        // Typing that already matches the current entry exactly needs no lookup.
        if (combo->currentIndex() >= 0 && combo->itemText(combo->currentIndex()) == typed) return;
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        // A negative result means no entry is named by the typed text, and the text stays as
        // typed.
        const int named = ListItemNamed(items, typed);
        if (named < 0) return;
        // Choosing the index that is already current emits nothing, so the entry's own text is put
        // back into the edit field instead.
        if (combo->currentIndex() == named)
            combo->setEditText(combo->itemText(named));
        else
            combo->setCurrentIndex(named);
    });

    auto makeList = [this](const char* name) {
        QTreeWidget* list = new NoTypeAhead<QTreeWidget>(this);
        list->setObjectName(QString::fromUtf8(name));
        // Several rows can be selected at once, and the commands receive the whole list.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Key presses reach SprListKeyDown through eventFilter; the list handles only the keys
        // that function declines.
        list->installEventFilter(this);
        return list;
    };
    Спр = makeList("Спр");
    Спр2 = makeList("Спр2");
    // The main viewport is filtered for double-clicks as well as for resizes.
    Спр->viewport()->installEventFilter(this);
    // The columns follow the width of the rows' area (the list's own resize comes before
    // its viewport has its new width).
    Спр2->viewport()->installEventFilter(this);
    connect(Спр->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { Спр_ColumnClick(ListHeaderNumber(section)); });
    connect(Спр2->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { Спр2_ColumnClick(ListHeaderNumber(section)); });
    // The linked loads follow the selection once it has settled: the current row
    // changes before the click or key has selected it.
    connect(Спр, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Only the teaching-load kind has linked loads to refill.
        if (WindowKind == kKindNagr) FillLinkedNagrList(SelectedRow(Спр));
    });

    auto* totals = new QWidget(this);
    totals->setObjectName(QStringLiteral("totals"));
    auto* totalsRow = new QHBoxLayout(totals);
    totalsRow->setContentsMargins(0, 0, 0, 0);
    // Even entries are captions; the odd ones hold the values beside them.
    const char* const texts[6] = {"Всего часов:",     "0", "План в 2-х нед.:", "",
                                  "Факт в 2-х нед.:", ""};
    for (int i = 0; i < 6; ++i) {
        Label1[i] = arrayElement(new QLabel(QString::fromUtf8(texts[i]), totals), "Label1", i);
        totalsRow->addWidget(Label1[i]);
    }
    totalsRow->addStretch();

    lblVib = new QLabel(QStringLiteral("Все"), this);
    lblVib->setObjectName(QStringLiteral("lblVib"));
    lblVib->hide();

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(Toolbar1);
    top->addWidget(Рамка4);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    layout->addLayout(top);
    // Both lists stretch equally; Спр2 is hidden for every kind but the teaching load.
    layout->addWidget(Спр, 1);
    layout->addWidget(Спр2, 1);
    layout->addWidget(totals);
}

void frmSPRAV::setUpForKind() {
    const bool nagr = WindowKind == kKindNagr;
    const bool students = WindowKind == kKindStudents;

    for (QAction* a : Toolbar1->actions()) {
        const QString key = a->objectName();
        // Visibility follows the kind; whether a button works depends on CommandBuilt. Separators
        // are never disabled.
        a->setVisible(ToolbarButtonShown(WindowKind, key));
        bool enabled = CommandBuilt(key);
        // The lessons list opens no card.
        if (WindowKind == kKindLessons &&
            (key == QLatin1String("keyAdd") || key == QLatin1String("keyEdit") ||
             key == QLatin1String("keyCopy")))
            enabled = false;
        if (!a->isSeparator()) a->setEnabled(enabled);
    }

    Метка2[0]->setVisible(nagr || students);
    Cm1[0]->setVisible(nagr || students);
    Cm1[1]->setVisible(false);  // the students' first activation shows it
    Рамка4->setVisible(nagr || students);
    Спр2->setVisible(nagr);
    // The totals labels share one parent row, shown only for the teaching load.
    Label1[0]->parentWidget()->setVisible(nagr);

    // The columns depend on the kind and on whether gSchoolMode is zero.
    Columns = DirectoryColumns(WindowKind, gSchoolMode);
    ListQuery = FixedDirectoryQuery(WindowKind).sql;
    ListParams.clear();
    setWindowTitle(DirectoryTitle(WindowKind));

    QVariantList captions;
    QVariantList alignments;
    for (const DirectoryColumn& c : Columns) {
        captions << c.caption;
        alignments << c.alignment;
    }
    SetupListViewColumns(Спр, captions, alignments);
    fitColumns(Спр);
    if (nagr) {
        SetupListViewColumns(Спр2, captions, alignments);
        // Спр2 is set up only for the teaching load, the only kind that shows it.
        fitColumns(Спр2);
    }
    SetUpLessonView();
}

// ---- helpers ----

int frmSPRAV::FilterType() const {
    bool ok = false;
    const int type = ControlTag(Метка2[0]).trimmed().toInt(&ok);
    // An untagged or non-numeric label reads as filter type 0.
    return ok ? type : 0;
}

QAction* frmSPRAV::ToolbarButton(const QString& key) const {
    for (QAction* a : Toolbar1->actions())
        if (a->objectName() == key) return a;
    // Returns null when no button has that key.
    return nullptr;
}

void frmSPRAV::chooseQuietly(QComboBox* combo, int index) {
    // Blocks currentIndexChanged, so the choice does not call ref(); callers call it once
    // afterwards.
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
}

namespace {

// Rows whose texts a column is fitted to: enough to see the usual width of names and
// notes without measuring a whole college.
constexpr int kMeasuredRows = 300;
// No column asks for more than this for its texts (twips); longer ones show an ellipsis.
constexpr int kWidestTarget = 9000;

}  // namespace

// Each column is at least as wide as its caption, and as wide as its texts while the
// list has room; the room beyond that goes by the columns' shares.
void frmSPRAV::fitColumns(QTreeWidget* list) {
    // A hidden list is skipped; showing it later and its viewport's resize fit it.
    if (!list || !list->isVisibleTo(this)) return;
    QList<int> floors, targets;
    QList<double> shares;
    const int widest = TwipsToPixels(kWidestTarget, this);
    for (int c = 0; c < Columns.size() && c < list->columnCount(); ++c) {
        const DirectoryColumn& col = Columns.at(c);
        // A column with neither a divisor nor a minimum width gets no floor, target or share.
        if (col.divisor <= 0 && col.minWidth <= 0) {
            floors << 0;
            targets << 0;
            shares << 0;
            continue;
        }
        // The floor is the larger of the design minimum and the caption's width.
        int floor = std::max(TwipsToPixels(col.minWidth, this), HeaderTextWidth(list, c));
        // The linked loads take the widths of the main list, so the two line up.
        int content = ColumnContentWidth(Спр, c, kMeasuredRows);
        if (WindowKind == kKindNagr) {
            content = std::max(content, ColumnContentWidth(Спр2, c, kMeasuredRows));
            floor = std::max({floor, HeaderTextWidth(Спр, c), HeaderTextWidth(Спр2, c)});
        }
        floors << floor;
        // A target never exceeds kWidestTarget; if 9000 twips come to 600 px, an 800 px text asks
        // for 600 px, unless the floor is higher.
        targets << std::max(floor, std::min(content, widest));
        // The spare room goes by 1/divisor; for example, divisor 4 gives a share of 0.25, and
        // divisor 0 gets none of it.
        shares << (col.divisor > 0 ? 1.0 / col.divisor : 0.0);
    }
    const QList<int> widths =
        DistributeColumnWidths(list->viewport()->width(), floors, targets, shares);
    // Lets narrow computed widths stand instead of being raised to the header's default minimum.
    list->header()->setMinimumSectionSize(0);
    for (int c = 0; c < widths.size(); ++c) {
        // Columns given no width are hidden instead of being left at a sliver.
        list->setColumnHidden(c, widths.at(c) <= 0);
        if (widths.at(c) > 0) list->setColumnWidth(c, widths.at(c));
    }
}

// The width of a sub-window whose title bar shows its caption whole.
int frmSPRAV::TitleBarWidth(const QMdiSubWindow* sub) {
    QStyleOptionTitleBar opt;
    // Builds the title bar's style option as the sub-window would, then measures its label area in
    // a bar 2000 px wide.
    opt.initFrom(sub);
    opt.text = sub->windowTitle();
    opt.icon = sub->windowIcon();
    opt.titleBarFlags = sub->windowFlags();
    opt.titleBarState = int(sub->windowState());
    opt.subControls = QStyle::SC_All;
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub);
    constexpr int kWide = 2000;
    opt.rect = QRect(0, 0, kWide, height);
    const QRect label =
        sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarLabel, sub);
    // The active window's caption is drawn bold.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int frame = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    // 2000 less the label's width is the room the icon and buttons take. For example, a label of
    // 1900 px, a 250 px caption and a frame of 4 give 100+250+8+12 = 370.
    return kWide - label.width() + QFontMetrics(font).horizontalAdvance(opt.text) + 2 * frame + 12;
}

// The lessons view's columns: each at least its caption, as wide as the texts of the
// rows read so far while the view has room.
void frmSPRAV::lessonColumnWants(QList<int>* floors, QList<int>* targets,
                                 QList<double>* shares) const {
    const int widest = TwipsToPixels(kWidestTarget, this);
    const QFontMetrics metrics(LessonView->font());
    // Room around a cell's text: the focus frame's margin plus 1 on each side, plus 6.
    const int margin =
        2 * (LessonView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, LessonView) +
             1) +
        6;
    // Only rows the model already holds are measured, at most kMeasuredRows of them.
    const int rows = std::min(LessonModel->rowCount(), kMeasuredRows);
    for (int c = 0; c < Columns.size(); ++c) {
        const DirectoryColumn& col = Columns.at(c);
        // Column 0 of the lessons view always gets zero floor, target and share.
        if (c == 0 || (col.divisor <= 0 && col.minWidth <= 0)) {
            *floors << 0;
            *targets << 0;
            *shares << 0;
            continue;
        }
        const int floor = std::max(TwipsToPixels(col.minWidth, this),
                                   HeaderCaptionWidth(LessonView->header(), c, col.caption));
        int content = 0;
        for (int r = 0; r < rows; ++r)
            content = std::max(
                content, metrics.horizontalAdvance(LessonModel->index(r, c).data().toString()));
        // An empty column gets no margin, so its target stays at its floor.
        if (content > 0) content += margin;
        *floors << floor;
        *targets << std::max(floor, std::min(content, widest));
        *shares << (col.divisor > 0 ? 1.0 / col.divisor : 0.0);
    }
}

QSize frmSPRAV::naturalSize() const {
    // The list: every column at its target, the frame and a vertical scroll bar.
    QList<int> floors, targets;
    const int widest = TwipsToPixels(kWidestTarget, this);
    int listWidth = 0;
    if (LessonView) {
        QList<int> lessonFloors;
        QList<double> shares;
        // Only the targets count toward the natural width; the floors and shares are discarded.
        lessonColumnWants(&lessonFloors, &targets, &shares);
        for (const int t : std::as_const(targets)) listWidth += t;
    }
    // The !LessonView condition limits this sum to windows without a lessons view.
    for (int c = 0; c < Columns.size() && c < Спр->columnCount() && !LessonView; ++c) {
        const DirectoryColumn& col = Columns.at(c);
        if (col.divisor <= 0 && col.minWidth <= 0) continue;
        int floor = std::max(TwipsToPixels(col.minWidth, this), HeaderTextWidth(Спр, c));
        int content = ColumnContentWidth(Спр, c, kMeasuredRows);
        if (WindowKind == kKindNagr) {
            content = std::max(content, ColumnContentWidth(Спр2, c, kMeasuredRows));
            floor = std::max(floor, HeaderTextWidth(Спр2, c));
        }
        listWidth += std::max(floor, std::min(content, widest));
    }
    // Uses the frame of whichever view the kind shows.
    const QFrame* shown = LessonView ? static_cast<const QFrame*>(LessonView) : Спр;
    listWidth += 2 * shown->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;

    // The top row: the toolbar with every button shown, then the filters.
    const QMargins margins = layout()->contentsMargins();
    const int spacing = std::max(0, layout()->spacing());
    int topWidth = Toolbar1->sizeHint().width();
    if (Рамка4->isVisibleTo(this)) topWidth += spacing + Рамка4->sizeHint().width();
    const int width = std::max(listWidth, topWidth) + margins.left() + margins.right();

    // Height: the top row and about twenty rows (ten in each of the teaching load's lists).
    const int row = std::max(LessonView ? LessonView->sizeHintForRow(0) : Спр->sizeHintForRow(0),
                             fontMetrics().height() + 4);
    const int header = Спр->header()->sizeHint().height();
    const int topHeight = std::max(Toolbar1->sizeHint().height(), Рамка4->sizeHint().height());
    int height = margins.top() + margins.bottom() + topHeight + spacing;
    const int frame = 2 * Спр->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The teaching load has two lists, each with a header, ten rows and a frame, plus the totals
    // row and the spacing between them.
    if (WindowKind == kKindNagr)
        height += 2 * (header + 10 * row + frame) + spacing +
                  Label1[0]->parentWidget()->sizeHint().height() + spacing;
    else
        height += header + 20 * row + frame;
    return {width, height};
}

// The least size it is usable at: the toolbar and the filters whole (the layout keeps
// them), and three rows under the header of each list it shows.
void frmSPRAV::setLeastSize() {
    // A missing view, such as a null LessonView, is skipped.
    for (QAbstractItemView* list :
         {static_cast<QAbstractItemView*>(Спр), static_cast<QAbstractItemView*>(Спр2),
          static_cast<QAbstractItemView*>(LessonView)})
        if (list) list->setMinimumHeight(LeastViewHeight(list));
}

void frmSPRAV::applyOpeningSize() {
    // Set first: saveUserSize stores nothing until this opening size has been applied.
    sized_ = true;
    setLeastSize();
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Opened over a maximized window, it is maximized too: what is sized here is the frame
    // it is restored to.
    const NormalForSizing normal(sub);
    QWidget* outer = sub ? static_cast<QWidget*>(sub) : static_cast<QWidget*>(this);
    // The frame and caption of the sub-window around this widget.
    decoration_ = outer->size() - size();

    QSize inner;
    // Stored per kind, as "width height" in twips.
    const QStringList stored =
        GetSetting(kUser, QStringLiteral("SprSize") + QString::number(KindNumber(WindowKind)),
                   QString())
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (stored.size() == 2) {
        const int w = stored.at(0).toInt(), h = stored.at(1).toInt();
        // Any other form, or a size that is not positive, leaves inner invalid, and the natural
        // size is used.
        if (w > 0 && h > 0) inner = QSize(TwipsToPixels(w, this), TwipsToPixels(h, this));
    }
    QSize wanted;
    if (inner.isValid()) {
        // Never below the least size it is usable at (a size kept by an older version
        // may be a strip).
        wanted = inner.expandedTo(minimumSizeHint()) + decoration_;
    } else {
        wanted = naturalSize() + decoration_;
        // The caption shows whole beside the sub-window's buttons.
        if (sub) wanted.setWidth(std::max(wanted.width(), TitleBarWidth(sub)));
    }

    if (sub && sub->mdiArea()) {
        const QSize room = sub->mdiArea()->viewport()->size();
        // The window is kept within the area's viewport. The position is pulled back so that it
        // fits; for example, with room 1000 wide, width 400 and x 800, x becomes 600, and it never
        // goes below 0.
        wanted = wanted.boundedTo(room);
        QPoint at = sub->pos();
        at.setX(std::max(0, std::min(at.x(), room.width() - wanted.width())));
        at.setY(std::max(0, std::min(at.y(), room.height() - wanted.height())));
        sub->resize(wanted);
        sub->move(at);
        KeepOwnFrameSize(sub);
    } else {
        // Outside a sub-window, only the widget itself is sized.
        resize(wanted - decoration_);
    }
    // The column widths depend on the viewport's final width, so they are fitted after resizing.
    fitColumns(Спр);
    if (WindowKind == kKindNagr) fitColumns(Спр2);
    // The lessons view has its first page of rows by now: its columns fit their texts.
    FitLessonColumns();
}

// Only a size the user gave the window is the one it opens at next time: never one that
// tiling or the cascade gave it.
void frmSPRAV::saveUserSize() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Saves nothing outside a sub-window or before the opening size is applied, and saves only a
    // frame size that UserSizedFrame accepts.
    if (!sized_ || !sub || !UserSizedFrame(sub)) return;
    const QSize inner = OwnFrameSize(sub) - decoration_;
    // Saved in rounded twips, in the same "width height" form that applyOpeningSize reads.
    SaveSetting(kUser, QStringLiteral("SprSize") + QString::number(KindNumber(WindowKind)),
                QString::number(qRound(PixelsToTwips(inner.width(), this))) + QLatin1Char(' ') +
                    QString::number(qRound(PixelsToTwips(inner.height(), this))));
}

void frmSPRAV::Form_Activate() {
    // Only the first activation restores the filter. Later activations of this kind and of
    // students skip ref(); other kinds call it on every activation.
    if (WindowKind == kKindNagr && FirstActivation) {
        FirstActivation = false;
        const int tip = settingNumber(QStringLiteral("Tip"));
        // A stored type outside the filter range falls back to the teacher filter and leaves the
        // sort columns unchanged.
        const bool known = tip >= kFilterTeacher && tip <= kFilterClassroom;
        SetControlTag(Метка2[0], QString::number(known ? tip : kFilterTeacher));
        if (known) {
            // Sorted by group under the teacher and classroom filters, by teacher under
            // the group filter.
            SortColumn = LinkedSortColumn = tip == kFilterGroup ? 2 : 3;
        }
        SetNagrFilterCaption(0, FilterType());
        const int index = settingNumber(QStringLiteral("ListIndex"));
        if (Cm1[0]->count() > 0)
            chooseQuietly(Cm1[0], index >= 0 && index < Cm1[0]->count() ? index : 0);
        ref();
    } else if (WindowKind == kKindStudents && FirstActivation) {
        FirstActivation = false;
        SetNagrFilterCaption(0, kFilterGroup);
        const int index = settingNumber(QStringLiteral("ListIndexStud"));
        if (Cm1[0]->count() > 0)
            chooseQuietly(Cm1[0], index >= 0 && index < Cm1[0]->count() ? index : 0);
        {
            // Blocked so that clearing and filling the subgroups does not call ref() for each
            // change; the first entry, with data -1, stands for every subgroup.
            const QSignalBlocker block(Cm1[1]);
            Cm1[1]->clear();
            Cm1[1]->addItem(QStringLiteral("Все подгруппы"), -1);
            FillList(Cm1[1], kListSubgroups, true);
            Cm1[1]->setCurrentIndex(0);
        }
        Cm1[1]->show();
        ref();
    } else if (WindowKind != kKindNagr && WindowKind != kKindStudents) {
        ref();
    }
    // Sized only once, after the first fill, so that the natural size can measure rows.
    if (!sized_) applyOpeningSize();
    Спр->setFocus();
}

void frmSPRAV::SetNagrFilterCaption(int index, int type) {
    // Only the first filter and a type within the filter range are handled; anything else leaves
    // the label and combo as they are.
    if (index != 0 || type < kFilterTeacher || type > kFilterClassroom) return;
    static const char* const words[3] = {"преподавателя", "группы", "аудитории"};
    // The label's text depends on the type and on whether gSchoolMode is zero.
    Метка2[index]->setText(gTermAbbr[gSchoolMode == 0 ? 0 : 1][type]);
    Метка2[index]->setToolTip(QStringLiteral("Нагрузка ") +
                              ApplySchoolTerms(QString::fromUtf8(words[type])));
    FillList(Cm1[index], NagrFilterList(type), false);
}

void frmSPRAV::onFilterChosen() { ref(); }

// ---- commands ----

void frmSPRAV::Toolbar1_ButtonClick(const QString& key) {
    // Edit, copy and delete act on the linked loads when that list has the focus.
    QTreeWidget* list = focusWidget() == Спр2 ? Спр2 : Спр;
    // Keys without a branch here do nothing.
    if (key == QLatin1String("keyAdd"))
        AddSprRow();
    else if (key == QLatin1String("keyEdit"))
        EditSprRow(list);
    else if (key == QLatin1String("keyCopy"))
        CopySprRow(list);
    else if (key == QLatin1String("keyDel"))
        DeleteSprRows(list);
    else if (key == QLatin1String("keyImp"))
        RunImport();
    else if (key == QLatin1String("keyCopyTo"))
        CopyNagrToGroups(list);
    else if (key == QLatin1String("keyNagrLock"))
        LinkNagr();
    else if (key == QLatin1String("keyAllDay"))
        DeleteAllNagr();
}

// Returns true when the key was handled, so that eventFilter consumes it; list 1 means Спр2.
bool frmSPRAV::SprListKeyDown(int key, Qt::KeyboardModifiers modifiers, int list) {
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    QTreeWidget* from = list == 1 ? Спр2 : Спр;
    if (held == Qt::NoModifier) {
        switch (key) {
            case Qt::Key_Insert:
                AddSprRow();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                EditSprRow(from);
                return true;
            case Qt::Key_F9:
                CopySprRow(from);
                return true;
            case Qt::Key_Delete:
                DeleteSprRows(from);
                return true;
            case Qt::Key_Escape:
                // Outside the two filtered kinds, Escape is not consumed. From Спр2 it goes back
                // to Спр, and from Спр to the filter combo.
                if (WindowKind != kKindNagr && WindowKind != kKindStudents) return false;
                if (list == 1)
                    Спр->setFocus();
                else
                    Cm1[0]->setFocus();
                return true;
            default:
                return false;
        }
    }
    // Ctrl+Delete links loads, and only in the teaching-load kind.
    if (held == Qt::ControlModifier && key == Qt::Key_Delete && WindowKind == kKindNagr) {
        LinkNagr();
        return true;
    }
    return false;
}

void frmSPRAV::Спр_DblClick() {
    // On an empty list, a double-click adds a row instead.
    if (Спр->topLevelItemCount() > 0)
        EditSprRow(Спр);
    else
        AddSprRow();
}

void frmSPRAV::Метка2_MouseDown() {
    // The students kind shows the label too, but clicks on it change nothing.
    if (WindowKind != kKindNagr) return;
    ToggleLabelTag(Метка2[0]);
    const int type = FilterType();

    // Stay on the teacher or group of the load the user is on.
    QString name;
    QTreeWidgetItem* current = Спр->currentItem();
    // The name is used only when the current row is also selected.
    const bool onRow = Спр->topLevelItemCount() > 0 && current && current->isSelected();
    // Under the teacher filter the name comes from column 1, under the other filters from column
    // 2.
    if (onRow) name = current->text(type == kFilterTeacher ? 1 : 2).trimmed();

    SetNagrFilterCaption(0, type);
    // If no entry matches the name, the first entry is chosen; an empty combo gets no choice.
    int index = Cm1[0]->count() > 0 ? 0 : -1;
    if (onRow)
        for (int i = 0; i < Cm1[0]->count(); ++i)
            if (Cm1[0]->itemText(i).trimmed() == name) {
                index = i;
                break;
            }
    if (index >= 0) chooseQuietly(Cm1[0], index);
    ref();
}

// ---- settings ----

void frmSPRAV::SaveFilterSettings() {
    // Set before saving, so that the destructor does not save a second time after close.
    settingsSaved_ = true;
    saveUserSize();
    if (WindowKind == kKindNagr) {
        const int index = Cm1[0]->currentIndex();
        // With no entry chosen, neither the filter type nor the index is saved.
        if (index < 0) return;
        SaveSetting(kUser, QStringLiteral("Tip"), QString::number(FilterType()));
        SaveSetting(kUser, QStringLiteral("ListIndex"), QString::number(index));
    } else if (WindowKind == kKindStudents) {
        // An index of -1 is saved as it is; on reading it back, Form_Activate falls back to 0.
        SaveSetting(kUser, QStringLiteral("ListIndexStud"),
                    QString::number(Cm1[0]->currentIndex()));
    }
}

// ---- events ----

void frmSPRAV::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs only once. The sub-window is watched and activation_.shown() is called on the first
    // show only.
    if (activationHooked_) return;
    activationHooked_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->installEventFilter(this);
    activation_.shown();
}

void frmSPRAV::closeEvent(QCloseEvent* event) {
    // Called before saving, at each close.
    activation_.closing();
    SaveFilterSettings();
    QWidget::closeEvent(event);
}

bool frmSPRAV::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (watched == Спр || watched == Спр2)
                return SprListKeyDown(key->key(), key->modifiers(), watched == Спр2 ? 1 : 0);
            const bool combo =
                watched == Cm1[0] || watched == Cm1[1] || (Cm1[0] && watched == Cm1[0]->lineEdit());
            const Qt::KeyboardModifiers held =
                key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            // Enter without Shift, Ctrl or Alt in a filter combo moves the focus to the list and
            // is consumed.
            if (combo && held == Qt::NoModifier &&
                (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                Спр->setFocus();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            // Only double-clicks on the main list are taken over; those on Спр2 pass through.
            if (watched == Спр->viewport()) {
                Спр_DblClick();
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
            if (watched == Метка2[0]) {
                Метка2_MouseDown();
                return true;
            }
            break;
        case QEvent::Resize:
            // The resize is not consumed; the viewport still handles it after the columns are
            // refitted.
            if (watched == Спр->viewport()) fitColumns(Спр);
            if (watched == Спр2->viewport()) fitColumns(Спр2);
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}
