/*
 * Builds report-style QTreeWidget lists from a window's column arrays, sizes their columns either
 * as fractions of the list width or from their texts, and sorts rows with its own keys.
 * SetupListViewColumns flattens grouped captions into columns and installs ColumnAlignDelegate;
 * FitListViewColumns walks the divisor arrays in the same flattened order. SortListViewByColumn
 * writes a key per row into hidden column 0, orders rows stably in Russian order with totals rows
 * placed apart, and re-inserts them, restoring the selection.
 */
#include "platform/ListView.h"

#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Database.h"
#include "platform/Numbers.h"
#include "platform/TextFit.h"
#include "platform/Units.h"

namespace {

// Set on a list that shows grid lines between its cells.
const char* const kGridLines = "tessoraGridLines";

// A tree widget aligns cells one by one; this gives every cell its column's alignment
// unless the cell has one of its own, and draws the list's grid lines where it has them.
class ColumnAlignDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Default drawing first, then the cell's right and bottom edges in light grey, so
        // neighbouring cells share one line each.
        QStyledItemDelegate::paint(painter, option, index);
        if (!gridLines()) return;
        const QRect r = option.rect;
        painter->save();
        painter->setPen(QColor(0xd4, 0xd4, 0xd4));
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
    // A line's pixel beside the text, as a border would take it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return gridLines() ? size + QSize(1, 1) : size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // A cell's own alignment wins; only cells without one take the header's alignment for
        // their column.
        if (index.data(Qt::TextAlignmentRole).isValid() || !index.model()) return;
        const QVariant align =
            index.model()->headerData(index.column(), Qt::Horizontal, Qt::TextAlignmentRole);
        if (align.isValid()) option->displayAlignment = Qt::Alignment(align.toInt());
    }

private:
    // The delegate's parent is the list it was created for, so the flag is read from that list's
    // kGridLines property at each paint.
    bool gridLines() const { return parent() && parent()->property(kGridLines).toBool(); }
};

Qt::Alignment alignmentOf(const QVariant& code) {
    switch (code.toInt()) {
        // Alignment codes from the window arrays: 1 right, 2 centred, anything else left,
        // including a missing element, which reads as 0; all are vertically centred.
        case 1:
            return Qt::AlignRight | Qt::AlignVCenter;
        case 2:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

bool isGroup(const QVariant& v) { return v.typeId() == QMetaType::QVariantList; }

void prepareReportForm(QTreeWidget* list) {
    list->setSortingEnabled(false);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setMinimumSectionSize(0);
    // Installed only once, so setting a list up again keeps the delegate already there and the
    // grid lines the list's property asks for.
    if (!dynamic_cast<ColumnAlignDelegate*>(list->itemDelegate()))
        list->setItemDelegate(new ColumnAlignDelegate(list));
    // A cell too narrow for its text ends it in "…" and shows it whole in its tooltip.
    ShowCutTextsInToolTips(list);
}

}  // namespace

void ShowListGridLines(QTreeWidget* list) {
    list->setProperty(kGridLines, true);
    if (!dynamic_cast<ColumnAlignDelegate*>(list->itemDelegate()))
        list->setItemDelegate(new ColumnAlignDelegate(list));
}

namespace {

// Width in twips from a divisor and a minimum; false when the divisor is no number.
bool columnWidth(double listWidth, const QVariant& divisor, const QVariant& minimum,
                 double* width) {
    bool ok = false;
    const double d = divisor.toDouble(&ok);
    if (!ok) return false;
    // A divisor of 0 or less gives 0 before the minimum; e.g. 4000 twips over divisor 4 is 1000,
    // raised to 1200 if that is the minimum.
    double w = d > 0 ? listWidth / d : 0;
    const double m = minimum.toDouble();
    if (w < m) w = m;
    *width = w;
    return true;
}

void setColumnTwips(QTreeWidget* list, int column, double twips) {
    // A column of 0 pixels or less is hidden; any other is shown again, so a later fit can bring
    // back a hidden column.
    const int px = TwipsToPixels(twips, list);
    list->setColumnHidden(column, px <= 0);
    if (px > 0) list->setColumnWidth(column, px);
}

// ---- sort keys ----

const QString kNumberTotalsKey = QStringLiteral("000999999999999.000");
const QString kDateTotalsKey = QStringLiteral("99999999");
const QString kWeekdayTotalsKey = QStringLiteral("99");

bool isWeekRow(const QString& text) { return text.trimmed().left(3) == QStringLiteral("Нед"); }

// The key of an ordinary cell; `keep` is the key the row has now.
QString cellKey(int kind, const QString& cell, const QString& keep) {
    switch (kind) {
        case kSortText:
            return cell;
        case kSortNumber: {
            // A blank number cell sorts as 0; text that does not parse keeps the key column 0
            // already held.
            if (cell.trimmed().isEmpty()) return NumberSortKey(0);
            const std::optional<double> v = NumberFromText(cell, kDecimalComma | kGroupSpaces);
            return v ? NumberSortKey(*v) : keep;
        }
        case kSortDate: {
            if (isWeekRow(cell)) return cell;
            bool ok = false;
            const QDateTime dt = ParseDateText(cell.trimmed(), &ok);
            // An eight-digit year-month-day key, so text order matches date order; a cell that
            // does not parse sorts as its own text.
            return ok ? dt.date().toString(QStringLiteral("yyyyMMdd")) : cell;
        }
        case kSortWeekday: {
            static const QStringList days = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
            const qsizetype p = days.indexOf(cell);
            // Exact match only; the position becomes a two-character key, e.g. "Ср" at index 2
            // gives "02".
            return p >= 0 ? QStringLiteral("0%1").arg(p) : keep;
        }
        default:
            return keep;
    }
}

// The fixed key a totals row writes into column 0 for the kind; within this sort the comparator
// places totals rows by their flag, not by these keys.
QString totalsKey(int kind, const QString& keep) {
    switch (kind) {
        case kSortText:
            return QString(100, QChar(0x044F));
        case kSortNumber:
            return kNumberTotalsKey;
        case kSortDate:
            return kDateTotalsKey;
        case kSortWeekday:
            return kWeekdayTotalsKey;
        default:
            return keep;
    }
}

struct SortRow {
    QTreeWidgetItem* item;
    QString key;
    bool totals;
};

// The first column after the key column that the list shows; the key column when none.
int firstShownColumn(const QTreeWidget* list) {
    for (int c = 1; c < list->columnCount(); ++c)
        if (!list->isColumnHidden(c)) return c;
    return 0;
}

// A text's width in a cell of the list: the text and the cell's margins.
int textWithMargins(const QTreeWidget* list, int textWidth) {
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list);
    // Focus frame margin plus one pixel on each side, and 6 more; e.g. a margin of 2 and text 50
    // wide gives 50 + 6 + 6 = 62.
    return textWidth + 2 * (margin + 1) + 6;
}

}  // namespace

// E.g. 5 becomes "000100000000005.000" and -5 "000099999999995.000", 19 characters each, so text
// order follows numeric order.
QString NumberSortKey(double value) { return QString::asprintf("%019.3f", value + 100000000000.0); }

void SetupListViewColumns(QTreeWidget* list, const QVariantList& captions,
                          const QVariantList& alignments) {
    if (!list) return;
    prepareReportForm(list);
    list->clear();

    QStringList texts;
    QList<Qt::Alignment> aligns;
    for (int i = 0; i < captions.size(); ++i) {
        const QVariant& caption = captions.at(i);
        const QVariant align = alignments.value(i);
        // A group caption expands into its inner captions, each paired with the inner list at the
        // same place of alignments.
        if (isGroup(caption)) {
            const QVariantList inner = caption.toList();
            const QVariantList innerAlign = align.toList();
            for (int j = 0; j < inner.size(); ++j) {
                texts << inner.at(j).toString();
                aligns << alignmentOf(innerAlign.value(j));
            }
        } else {
            texts << caption.toString();
            aligns << alignmentOf(align);
        }
    }

    list->setColumnCount(0);
    list->setColumnCount(int(texts.size()));
    QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; c < texts.size(); ++c) {
        header->setText(c, texts.at(c));
        header->setTextAlignment(c, aligns.at(c));
        setColumnTwips(list, c, 10);
    }
}

void FitListViewColumns(QTreeWidget* list, const QVariantList& divisors,
                        const QVariantList& minWidths) {
    if (!list) return;
    list->header()->setMinimumSectionSize(0);
    // Repainting is off while widths change, so the list redraws once when updates come back.
    list->setUpdatesEnabled(false);
    const double listWidth = PixelsToTwips(list->width(), list);
    const int count = list->columnCount();
    int column = 0;
    for (int k = 0; k < divisors.size() && column < count; ++k) {
        const QVariant& divisor = divisors.at(k);
        const QVariant minimum = minWidths.value(k);
        if (isGroup(divisor)) {
            const QVariantList inner = divisor.toList();
            const QVariantList innerMin = minimum.toList();
            // The column counter advances for each inner element even when its divisor is not a
            // number, so later array elements stay matched to the flattened columns.
            for (int j = 0; j < inner.size() && column < count; ++j, ++column) {
                double w = 0;
                if (columnWidth(listWidth, inner.at(j), innerMin.value(j), &w))
                    setColumnTwips(list, column, w);
            }
        } else {
            double w = 0;
            if (columnWidth(listWidth, divisor, minimum, &w)) setColumnTwips(list, column, w);
            ++column;
        }
    }
    list->setUpdatesEnabled(true);
    list->setVisible(true);
}

QList<int> DistributeColumnWidths(int width, const QList<int>& floors, const QList<int>& targets,
                                  const QList<double>& shares) {
    const int n = int(floors.size());
    QList<int> widths(n, 0);
    qint64 floorSum = 0, targetSum = 0;
    double shareSum = 0;
    QList<int> want(n, 0);
    for (int c = 0; c < n; ++c) {
        if (floors.at(c) <= 0) continue;
        want[c] = std::max(floors.at(c), targets.value(c));
        floorSum += floors.at(c);
        targetSum += want.at(c);
        shareSum += std::max(0.0, shares.value(c));
    }
    // E.g. floors {0,50,40}, targets {0,80,60}, shares {0,1,1}, width 201: wants sum to 140, spare
    // 61 splits as floor(30.5) = 30 each, giving 110 and 90, and the pixel left by rounding makes
    // the last 91. With no shares, nothing beyond the targets is handed out.
    if (width >= targetSum) {
        // Everything in full; the rest goes by the shares.
        const double spare = double(width - targetSum);
        int given = 0, last = -1;
        for (int c = 0; c < n; ++c) {
            if (floors.at(c) <= 0) continue;
            const double share = shareSum > 0 ? std::max(0.0, shares.value(c)) / shareSum : 0.0;
            widths[c] = want.at(c) + int(std::floor(spare * share));
            given += widths.at(c);
            if (share > 0) last = c;
        }
        // What rounding left over goes to the last column that takes a share.
        if (last >= 0) widths[last] += int(width - given);
    } else if (width > floorSum && targetSum > floorSum) {
        // The short texts stay whole; only the longest are cut, to one width.
        widths = CapWidthsToRoom(width, floors, want);
    } else {
        for (int c = 0; c < n; ++c) widths[c] = std::max(0, floors.at(c));
    }
    return widths;
}

QList<int> ShareColumnWidths(int width, const QList<int>& divisors, const QList<int>& floors) {
    QList<int> widths;
    for (int c = 0; c < divisors.size(); ++c) {
        const int divisor = divisors.at(c);
        // Integer division; e.g. width 300 with divisors {0,3,6} and floors {0,120,20} gives
        // {0,120,50}.
        widths << (divisor > 0 ? std::max(floors.value(c), width / divisor) : 0);
    }
    return widths;
}

int ListWidthForTargets(const QList<int>& divisors, const QList<int>& targets) {
    int width = 0;
    for (int c = 0; c < divisors.size(); ++c)
        if (divisors.at(c) > 0) width = std::max(width, targets.value(c) * divisors.at(c));
    return width;
}

int ListWidthForFloors(const QList<int>& divisors, const QList<int>& floors) {
    auto total = [&](int width) {
        int sum = 0;
        for (int w : ShareColumnWidths(width, divisors, floors)) sum += w;
        return sum;
    };
    // From the total of the floors up, to the width at which every column takes its
    // share (which fits, unless the divisors share out more than the whole).
    int width = 0;
    int shares = 0;
    for (int c = 0; c < divisors.size(); ++c) {
        if (divisors.at(c) <= 0) continue;
        // width starts at the sum of the floors, which no narrower list could hold; shares is the
        // width from which every column's share is at least its floor, where the search stops at
        // the latest.
        width += std::max(0, floors.value(c));
        shares = std::max(shares, std::max(0, floors.value(c)) * divisors.at(c));
    }
    while (width < shares && total(width) > width) ++width;
    // E.g. divisors {2,2}, floors {100,30}: start at 130, where the columns take 100 + 65 = 165;
    // each step adds at most one pixel to that total, and it first fits at 199 (100 + 99).
    return width;
}

int HeaderTextWidth(const QTreeWidget* list, int column) {
    if (!list || column < 0 || column >= list->columnCount()) return 0;
    return HeaderCaptionWidth(list->header(), column, list->headerItem()->text(column));
}

int HeaderCaptionWidth(const QHeaderView* header, int column, const QString& caption) {
    if (!header) return 0;
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.section = column;
    opt.orientation = Qt::Horizontal;
    opt.state |= QStyle::State_Horizontal;
    opt.text = caption;
    // A wide fixed rect keeps the label from being squeezed; the height is at least the size hint,
    // so a header whose height is still 0 gets a usable one.
    opt.rect = QRect(0, 0, 1000, std::max(header->height(), header->sizeHint().height()));
    // The column sorted by keeps room for the arrow where the style puts it beside the text.
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == column)
        opt.sortIndicator = QStyleOptionHeader::SortDown;
    const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
    // What the style keeps around the label, the sort arrow included when set, is the rect width
    // minus the label width; 4 more pixels go on the text's advance.
    const int around = std::max(0, opt.rect.width() - label.width());
    return header->fontMetrics().horizontalAdvance(opt.text) + around + 4;
}

int ColumnContentWidth(const QTreeWidget* list, int column, int maxRows) {
    if (!list || column < 0 || column >= list->columnCount()) return 0;
    const QFontMetrics metrics(list->font());
    const int rows = std::min(list->topLevelItemCount(), maxRows);
    int widest = 0;
    for (int i = 0; i < rows; ++i)
        widest = std::max(widest, metrics.horizontalAdvance(list->topLevelItem(i)->text(column)));
    // All-blank texts give 0, not the margins alone.
    if (widest == 0) return 0;
    return textWithMargins(list, widest);
}

int CellTextWidth(const QTreeWidget* list, const QString& text) {
    if (!list) return 0;
    return textWithMargins(list, QFontMetrics(list->font()).horizontalAdvance(text));
}

void ChooseListRow(QTreeWidget* list, QTreeWidgetItem* row) {
    if (!list) return;
    if (!row) {
        list->setCurrentItem(nullptr, 0, QItemSelectionModel::Clear);
        return;
    }
    list->setCurrentItem(row, firstShownColumn(list),
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void SortListViewByColumn(QTreeWidget* list, int column, bool descending, int sortKind,
                          int totalsSubItem) {
    if (!list || column < 1) return;
    // Turning Qt's sorting off also makes the headers unclickable, so only when it is on.
    if (list->isSortingEnabled()) {
        list->setSortingEnabled(false);
        list->header()->setSectionsClickable(true);
    }
    {
        QHeaderView* header = list->header();
        const QSignalBlocker blockHeader(header);
        // Only the four known kinds on header 2 and later show an indicator; header 1 hides it,
        // and an unknown kind leaves it as it was.
        if (column >= 2 && sortKind >= kSortText && sortKind <= kSortWeekday) {
            header->setSortIndicator(ListColumnOfHeader(column),
                                     descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            header->setSortIndicatorShown(true);
        } else if (column < 2) {
            header->setSortIndicatorShown(false);
        }
    }

    const int n = list->topLevelItemCount();
    std::vector<SortRow> rows;
    rows.reserve(size_t(n));
    const QString totalsMark = QStringLiteral("ИТОГО:");
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        // Compared uppercased, so any case of the mark counts; totalsSubItem is a tree column, not
        // a header number.
        const bool totals = totalsSubItem > 0 && item->text(totalsSubItem).toUpper() == totalsMark;
        QString key = item->text(0);
        // The key comes from tree column column - 1, the cell under the clicked header, and
        // replaces column 0; for header 1 or an unknown kind the key already in column 0 is used.
        if (column >= 2 && sortKind >= kSortText && sortKind <= kSortWeekday) {
            key =
                totals ? totalsKey(sortKind, key) : cellKey(sortKind, item->text(column - 1), key);
            item->setText(0, key);
        }
        rows.push_back({item, key, totals});
    }

    // Keys are compared in Russian order; a totals row goes beyond every other row
    // (the Russian order would put Latin text after it), except a date column's
    // week rows, whose keys are words.
    auto less = [sortKind](const SortRow& a, const SortRow& b) {
        if (a.totals != b.totals) {
            const SortRow& other = a.totals ? b : a;
            // E.g. in a date column, a totals row compared with a week row is the lesser, so the
            // week row goes after it; against any other row the totals row comes last.
            const bool otherBeyond = sortKind == kSortDate && isWeekRow(other.key);
            return a.totals ? otherBeyond : !otherBeyond;
        }
        return CompareRussian(a.key, b.key) < 0;
    };
    // Swapping the arguments reverses the order, while stable_sort still keeps rows with equal
    // keys in their current order.
    if (descending)
        std::stable_sort(rows.begin(), rows.end(),
                         [&less](const SortRow& a, const SortRow& b) { return less(b, a); });
    else
        std::stable_sort(rows.begin(), rows.end(), less);

    bool changed = false;
    for (int i = 0; i < n; ++i) changed = changed || list->topLevelItem(i) != rows[size_t(i)].item;
    // An unchanged order leaves the rows, selection and current item untouched.
    if (!changed) return;

    const QSignalBlocker block(list);
    // Saved before takeChildren, which removes every row and with them the selection and current
    // item.
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    QTreeWidgetItem* current = list->currentItem();
    const int currentColumn = list->currentColumn();
    QList<QTreeWidgetItem*> ordered;
    ordered.reserve(n);
    for (const SortRow& r : rows) ordered << r.item;
    list->invisibleRootItem()->takeChildren();
    list->addTopLevelItems(ordered);
    // NoUpdate makes the old current item current again without touching the selection; a hidden
    // current column moves to the first shown one.
    if (current)
        list->setCurrentItem(
            current, list->isColumnHidden(currentColumn) ? firstShownColumn(list) : currentColumn,
            QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected) item->setSelected(true);
}
