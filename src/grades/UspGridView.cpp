/*
 * A table model over plain cell texts, and the view that shows it with two fixed columns. setGrid
 * swaps the headers and rows inside one model reset. setText changes a single cell and signals
 * only that cell, so the view repaints it without a reset. The view keeps single-cell selection
 * and has no edit triggers, so data answers only the display, tooltip and alignment roles.
 */
#include "grades/UspGridView.h"

#include <QHeaderView>

void UspGridModel::setGrid(const QStringList& headers, const QList<QStringList>& rows) {
    beginResetModel();
    headers_ = headers;
    rows_ = rows;
    endResetModel();
}

QString UspGridModel::text(int row, int column) const {
    // A row out of range reads empty, and value() also reads a column past the row's end as empty.
    if (row < 0 || row >= rows_.size()) return QString();
    return rows_.at(row).value(column);
}

void UspGridModel::setText(int row, int column, const QString& text) {
    // An out-of-range row or column changes nothing and emits nothing, so a missing cell is never
    // appended.
    if (row < 0 || row >= rows_.size() || column < 0 || column >= rows_.at(row).size()) return;
    rows_[row][column] = text;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

int UspGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int UspGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(headers_.size());
}

QVariant UspGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return text(index.row(), index.column());
    if (role == Qt::ToolTipRole) {
        const QString t = text(index.row(), index.column());
        // Empty cells return no tooltip rather than an empty one.
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    // The names column (1) is left-aligned; numbers and grades are centred.
    if (role == Qt::TextAlignmentRole)
        return index.column() == 1 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                   : QVariant(Qt::AlignCenter);
    return {};
}

QVariant UspGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::ToolTipRole && orientation == Qt::Horizontal) return headers_.value(section);
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return headers_.value(section);
    // Vertical header numbers are 1-based: section 0 shows 1.
    return section + 1;
}

UspGridView::UspGridView(QWidget* parent) : FrozenGrid(0, kFrozenColumns, parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    // The grades' captions are the grid's own header.
    horizontalHeader()->show();
    QTableView* frozen = frozenColumns();
    frozen->setObjectName(QStringLiteral("HF1Fixed"));
    // No border on the fixed view, so it joins the scrolling one.
    frozen->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
}
