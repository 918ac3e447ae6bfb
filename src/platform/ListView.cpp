#include "platform/ListView.h"

#include <QHeaderView>
#include <QLocale>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Database.h"
#include "platform/Units.h"

namespace {

// A tree widget aligns cells one by one; this gives every cell its column's alignment
// unless the cell has one of its own.
class ColumnAlignDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(Qt::TextAlignmentRole).isValid() || !index.model()) return;
        const QVariant align =
            index.model()->headerData(index.column(), Qt::Horizontal, Qt::TextAlignmentRole);
        if (align.isValid()) option->displayAlignment = Qt::Alignment(align.toInt());
    }
};

Qt::Alignment alignmentOf(const QVariant& code) {
    switch (code.toInt()) {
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
    if (!dynamic_cast<ColumnAlignDelegate*>(list->itemDelegate()))
        list->setItemDelegate(new ColumnAlignDelegate(list));
}

// Width in twips from a divisor and a minimum; false when the divisor is no number.
bool columnWidth(double listWidth, const QVariant& divisor, const QVariant& minimum,
                 double* width) {
    bool ok = false;
    const double d = divisor.toDouble(&ok);
    if (!ok) return false;
    double w = d > 0 ? listWidth / d : 0;
    const double m = minimum.toDouble();
    if (w < m) w = m;
    *width = w;
    return true;
}

void setColumnTwips(QTreeWidget* list, int column, double twips) {
    const int px = TwipsToPixels(twips, list);
    list->setColumnHidden(column, px <= 0);
    if (px > 0) list->setColumnWidth(column, px);
}

// ---- sort keys ----

const QString kNumberTotalsKey = QStringLiteral("000999999999999.000");
const QString kDateTotalsKey = QStringLiteral("99999999");
const QString kWeekdayTotalsKey = QStringLiteral("99");

bool parseNumber(const QString& text, double* value) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Fifteen integer digits and three decimals after an offset, so that keys in text
// order are numbers in numeric order (down to -100000000000).
QString numberKey(double value) { return QString::asprintf("%019.3f", value + 100000000000.0); }

bool isWeekRow(const QString& text) { return text.trimmed().left(3) == QStringLiteral("Нед"); }

// The key of an ordinary cell; `keep` is the key the row has now.
QString cellKey(int kind, const QString& cell, const QString& keep) {
    switch (kind) {
        case kSortText:
            return cell;
        case kSortNumber: {
            if (cell.trimmed().isEmpty()) return numberKey(0);
            double v = 0;
            return parseNumber(cell, &v) ? numberKey(v) : keep;
        }
        case kSortDate: {
            if (isWeekRow(cell)) return cell;
            bool ok = false;
            const QDateTime dt = ParseDateText(cell.trimmed(), &ok);
            return ok ? dt.date().toString(QStringLiteral("yyyyMMdd")) : cell;
        }
        case kSortWeekday: {
            static const QStringList days = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
            const qsizetype p = days.indexOf(cell);
            return p >= 0 ? QStringLiteral("0%1").arg(p) : keep;
        }
        default:
            return keep;
    }
}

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

}  // namespace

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

void SortListViewByColumn(QTreeWidget* list, int column, bool descending, int sortKind,
                          int totalsSubItem) {
    if (!list || column < 1) return;
    // Turning Qt's sorting off also makes the headers unclickable, so only when it is on.
    if (list->isSortingEnabled()) {
        list->setSortingEnabled(false);
        list->header()->setSectionsClickable(true);
    }

    const int n = list->topLevelItemCount();
    std::vector<SortRow> rows;
    rows.reserve(size_t(n));
    const QString totalsMark = QStringLiteral("ИТОГО:");
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const bool totals = totalsSubItem > 0 && item->text(totalsSubItem).toUpper() == totalsMark;
        QString key = item->text(0);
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
            const bool otherBeyond = sortKind == kSortDate && isWeekRow(other.key);
            return a.totals ? otherBeyond : !otherBeyond;
        }
        return CompareRussian(a.key, b.key) < 0;
    };
    if (descending)
        std::stable_sort(rows.begin(), rows.end(),
                         [&less](const SortRow& a, const SortRow& b) { return less(b, a); });
    else
        std::stable_sort(rows.begin(), rows.end(), less);

    bool changed = false;
    for (int i = 0; i < n; ++i) changed = changed || list->topLevelItem(i) != rows[size_t(i)].item;
    if (!changed) return;

    const QSignalBlocker block(list);
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    QTreeWidgetItem* current = list->currentItem();
    const int currentColumn = list->currentColumn();
    QList<QTreeWidgetItem*> ordered;
    ordered.reserve(n);
    for (const SortRow& r : rows) ordered << r.item;
    list->invisibleRootItem()->takeChildren();
    list->addTopLevelItems(ordered);
    if (current) list->setCurrentItem(current, currentColumn, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected) item->setSelected(true);
}
