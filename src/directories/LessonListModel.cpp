/*
 * A table model over lesson rows read page by page from pages_. rows_ holds only the rows fetched
 * so far: fetchMore appends the next page, and reload empties the model, sets the sort order and
 * preloads at least one page. columns_ supplies the captions and alignments. The row id comes out
 * through Qt::UserRole, and rowKey and rowOfKey convert between row numbers and ids within the
 * loaded rows only.
 */
#include "directories/LessonListModel.h"

#include <algorithm>

LessonListModel::LessonListModel(const QList<DirectoryColumn>& columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns) {}

int LessonListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int LessonListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QString LessonListModel::cellText(int row, int column) const {
    // Column 0, the sort key, always gives an empty text in this model, as does any row not yet
    // fetched.
    if (row < 0 || row >= rows_.size() || column < 1) return QString();
    return pages_.text(rows_.at(row), column);
}

QVariant LessonListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return QVariant();
    switch (role) {
        case Qt::DisplayRole:
            return cellText(index.row(), index.column());
        case Qt::TextAlignmentRole: {
            // value() gives a default column for an index past the columns, so alignment 0 means
            // left. Alignment 1 means right and 2 means centred.
            const int align = columns_.value(index.column()).alignment;
            return QVariant::fromValue(Qt::Alignment(align == 2   ? Qt::AlignHCenter
                                                     : align == 1 ? Qt::AlignRight
                                                                  : Qt::AlignLeft) |
                                       Qt::AlignVCenter);
        }
        case Qt::UserRole:
            return rows_.at(index.row()).id;
        default:
            return QVariant();
    }
}

QVariant LessonListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QVariant();
    if (role == Qt::DisplayRole) return columns_.at(section).caption;
    if (role == Qt::TextAlignmentRole) {
        const int align = columns_.at(section).alignment;
        return QVariant::fromValue(Qt::Alignment(align == 2   ? Qt::AlignHCenter
                                                 : align == 1 ? Qt::AlignRight
                                                              : Qt::AlignLeft) |
                                   Qt::AlignVCenter);
    }
    return QVariant();
}

bool LessonListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !pages_.atEnd();
}

void LessonListModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || pages_.atEnd()) return;
    // Each page asks pages_ for pageRows_ rows.
    const QList<LessonRow> more = pages_.next(pageRows_);
    // An empty page inserts nothing and signals no rows.
    if (more.isEmpty()) return;
    const int first = int(rows_.size());
    beginInsertRows(QModelIndex(), first, first + int(more.size()) - 1);
    rows_.append(more);
    endInsertRows();
}

void LessonListModel::reload(int column, bool descending, int rows) {
    beginResetModel();
    rows_.clear();
    // squeeze releases the old rows' memory before the new order is read.
    rows_.squeeze();
    pages_.setOrder(column, descending);
    // At least one page is loaded. With pageRows_ 100 and rows 250, the first request is for 250
    // rows, and further pages follow only when fewer arrive and pages_ is not at its end.
    const int wanted = std::max(rows, pageRows_);
    while (rows_.size() < wanted && !pages_.atEnd())
        rows_.append(pages_.next(std::max(pageRows_, wanted - int(rows_.size()))));
    endResetModel();
}

qint64 LessonListModel::rowKey(int row) const {
    return row >= 0 && row < rows_.size() ? rows_.at(row).id : 0;
}

int LessonListModel::rowOfKey(qint64 key) const {
    // A linear search over the loaded rows; a key not yet fetched gives -1.
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).id == key) return i;
    return -1;
}
