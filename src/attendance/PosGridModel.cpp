/*
 * Presents a built PosGrid to Qt views without computing anything. setGrid swaps the grid in
 * inside a model reset, the row and column counts come from it, and data hands out each cell's
 * text, colour and alignment, plus the row's student key under Qt::UserRole. Cells can be enabled
 * and selected but not edited.
 */
#include "attendance/PosGridModel.h"

#include <QBrush>
#include <QFont>

#include "platform/Units.h"

void PosGridModel::setGrid(PosGrid grid) {
    beginResetModel();
    grid_ = std::move(grid);
    endResetModel();
}

int PosGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_.rows;
}

int PosGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_.cols;
}

QVariant PosGridModel::data(const QModelIndex& index, int role) const {
    // An index from before the last reset may point past the new grid; such indexes get no data.
    if (!index.isValid() || index.row() >= grid_.rows || index.column() >= grid_.cols) return {};
    const PosCell& cell = grid_.cell(index.row(), index.column());
    switch (role) {
        case Qt::DisplayRole:
            return cell.text;
        case Qt::ToolTipRole:
            return cell.text.isEmpty() ? QVariant() : QVariant(cell.text);
        case Qt::ForegroundRole:
            if (cell.color == PosColor::Default) return {};
            return QBrush(ColorFromVb(PosColorNumber(cell.color)));
        case Qt::TextAlignmentRole:
            // The caption cell at row 1, column 1 is right-aligned; from column 2 on, every row is
            // centred.
            if (index.row() == 1 && index.column() == 1)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            if (index.column() >= 2 && index.row() >= 0)
                return QVariant::fromValue(Qt::AlignCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::UserRole:
            // The row's student key, which is 0 on header and total rows.
            return index.row() < grid_.studIds.size() ? grid_.studIds[index.row()] : 0;
        default:
            return {};
    }
}

Qt::ItemFlags PosGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
