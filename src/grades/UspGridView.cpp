#include "grades/UspGridView.h"

#include <QHeaderView>
#include <QScrollBar>

void UspGridModel::setGrid(const QStringList& headers, const QList<QStringList>& rows) {
    beginResetModel();
    headers_ = headers;
    rows_ = rows;
    endResetModel();
}

QString UspGridModel::text(int row, int column) const {
    if (row < 0 || row >= rows_.size()) return QString();
    return rows_.at(row).value(column);
}

void UspGridModel::setText(int row, int column, const QString& text) {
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
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    if (role == Qt::TextAlignmentRole)
        return index.column() == 1 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                   : QVariant(Qt::AlignCenter);
    return {};
}

QVariant UspGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::ToolTipRole && orientation == Qt::Horizontal) return headers_.value(section);
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return headers_.value(section);
    return section + 1;
}

UspGridView::UspGridView(QWidget* parent) : NoTypeAhead<QTableView>(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);

    frozen_ = new QTableView(this);
    frozen_->setObjectName(QStringLiteral("HF1Fixed"));
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollMode(ScrollPerPixel);
    frozen_->setSelectionMode(QAbstractItemView::SingleSelection);
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    // Only the grid scrolls to the shared current cell; the names never scroll sideways.
    frozen_->setAutoScroll(false);
    connect(frozen_->horizontalScrollBar(), &QAbstractSlider::valueChanged, frozen_, [this](int v) {
        if (v != 0) frozen_->horizontalScrollBar()->setValue(0);
    });
    viewport()->stackUnder(frozen_);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) {
                if (logical < kFrozenColumns) {
                    frozen_->setColumnWidth(logical, size);
                    updateFrozenGeometry();
                }
            });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { frozen_->setRowHeight(logical, size); });
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
}

void UspGridView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    frozen_->setModel(model);
    frozen_->setSelectionModel(selectionModel());
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &UspGridView::syncFrozen);
        connect(model, &QAbstractItemModel::columnsInserted, this, &UspGridView::syncFrozen);
    }
    syncFrozen();
}

void UspGridView::syncFrozen() {
    QAbstractItemModel* m = model();
    const int columns = m ? m->columnCount() : 0;
    for (int c = 0; c < columns; ++c) {
        frozen_->setColumnHidden(c, c >= kFrozenColumns);
        if (c < kFrozenColumns) frozen_->setColumnWidth(c, columnWidth(c));
    }
    frozen_->setVisible(columns > 0);
    updateFrozenGeometry();
}

int UspGridView::frozenWidth() const {
    int w = 0;
    const int columns = model() ? model()->columnCount() : 0;
    for (int c = 0; c < std::min(columns, int(kFrozenColumns)); ++c) w += columnWidth(c);
    return w;
}

void UspGridView::updateFrozenGeometry() {
    frozen_->setGeometry(frameWidth(), frameWidth(), frozenWidth(),
                         viewport()->height() + horizontalHeader()->height());
}

void UspGridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    updateFrozenGeometry();
}

void UspGridView::updateGeometries() {
    QTableView::updateGeometries();
    if (frozen_) updateFrozenGeometry();
}

QModelIndex UspGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = QTableView::moveCursor(action, modifiers);
    // Moving left under the fixed columns scrolls the grade column into sight.
    if (action == MoveLeft && current.column() >= kFrozenColumns &&
        visualRect(current).topLeft().x() < frozenWidth()) {
        const int value =
            horizontalScrollBar()->value() + visualRect(current).topLeft().x() - frozenWidth();
        horizontalScrollBar()->setValue(value);
    }
    return current;
}

void UspGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (index.column() >= kFrozenColumns) QTableView::scrollTo(index, hint);
}
