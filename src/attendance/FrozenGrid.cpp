#include "attendance/FrozenGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

FrozenGrid::FrozenGrid(int frozenRows, int frozenCols, QWidget* parent)
    : NoTypeAhead<QTableView>(parent), frozenRows_(frozenRows), frozenCols_(frozenCols) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    left_ = makeOverlay();
    top_ = makeOverlay();
    corner_ = makeOverlay();
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, top_->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, left_->verticalScrollBar(),
            &QScrollBar::setValue);
    // The frozen edges never scroll along the axis they are frozen on.
    for (QScrollBar* pinned : {left_->horizontalScrollBar(), top_->verticalScrollBar(),
                               corner_->horizontalScrollBar(), corner_->verticalScrollBar()})
        connect(pinned, &QScrollBar::valueChanged, pinned, [pinned](int v) {
            if (v != 0) pinned->setValue(0);
        });
    // Sideways the grid moves by whole columns, as the journal's grid always has: no
    // column stands half under the frozen ones with its header cut.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int v) { snapToColumn(v); });
    // A wheel over the names or the header rows scrolls the whole grid.
    connect(top_->horizontalScrollBar(), &QScrollBar::valueChanged, horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(left_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                for (QTableView* v : {left_, top_, corner_}) v->setColumnWidth(section, size);
                placeOverlays();
            });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                for (QTableView* v : {left_, top_, corner_}) v->setRowHeight(section, size);
                placeOverlays();
            });
}

QTableView* FrozenGrid::makeOverlay() {
    auto* v = new QTableView(this);
    v->setFocusPolicy(Qt::NoFocus);
    v->horizontalHeader()->hide();
    v->verticalHeader()->hide();
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setHorizontalScrollMode(ScrollPerPixel);
    v->setVerticalScrollMode(ScrollPerPixel);
    v->setFrameShape(QFrame::NoFrame);
    v->setStyleSheet(QStringLiteral("QTableView { background-color: palette(window); }"));
    v->setEditTriggers(NoEditTriggers);
    // The overlays share the current cell with the grid: only the grid scrolls to it,
    // the overlays follow the grid's scroll bars on the axis they scroll along.
    v->setAutoScroll(false);
    viewport()->stackUnder(v);
    return v;
}

void FrozenGrid::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    for (QTableView* v : {left_, top_, corner_}) {
        v->setModel(model);
        v->setSelectionModel(selectionModel());
    }
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &FrozenGrid::syncShape);
        connect(model, &QAbstractItemModel::layoutChanged, this, &FrozenGrid::syncShape);
    }
    syncShape();
}

void FrozenGrid::syncShape() {
    QAbstractItemModel* m = model();
    if (!m) return;
    const int rows = m->rowCount();
    const int cols = m->columnCount();
    for (int c = 0; c < cols; ++c) {
        left_->setColumnHidden(c, c >= frozenCols_);
        corner_->setColumnHidden(c, c >= frozenCols_);
        top_->setColumnHidden(c, false);
        for (QTableView* v : {left_, top_, corner_}) v->setColumnWidth(c, columnWidth(c));
    }
    for (int r = 0; r < rows; ++r) {
        top_->setRowHidden(r, r >= frozenRows_);
        corner_->setRowHidden(r, r >= frozenRows_);
        left_->setRowHidden(r, false);
        for (QTableView* v : {left_, top_, corner_}) v->setRowHeight(r, rowHeight(r));
    }
    placeOverlays();
}

void FrozenGrid::placeOverlays() {
    QAbstractItemModel* m = model();
    int w = 0;
    int h = 0;
    if (m) {
        for (int c = 0; c < frozenCols_ && c < m->columnCount(); ++c) w += columnWidth(c);
        for (int r = 0; r < frozenRows_ && r < m->rowCount(); ++r) h += rowHeight(r);
    }
    const QRect vp = viewport()->geometry();
    const int fw = frameWidth();
    left_->setGeometry(fw, fw, w, vp.height());
    top_->setGeometry(fw, fw, vp.width(), h);
    corner_->setGeometry(fw, fw, w, h);
    left_->setVisible(w > 0);
    top_->setVisible(h > 0);
    corner_->setVisible(w > 0 && h > 0);
    // All three above the grid's cells, the corner on top.
    left_->raise();
    top_->raise();
    corner_->raise();
    left_->verticalScrollBar()->setValue(verticalScrollBar()->value());
    top_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
}

void FrozenGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    placeOverlays();
}

// A cell that scrolls under the frozen edges is brought out from under them.
void FrozenGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableView::scrollTo(index, hint);
    if (!index.isValid()) return;
    int w = 0;
    int h = 0;
    for (int c = 0; c < frozenCols_; ++c) w += columnWidth(c);
    for (int r = 0; r < frozenRows_; ++r) h += rowHeight(r);
    if (index.column() >= frozenCols_) {
        const int x = columnViewportPosition(index.column());
        if (x < w) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - w);
    }
    if (index.row() >= frozenRows_) {
        const int y = rowViewportPosition(index.row());
        if (y < h) verticalScrollBar()->setValue(verticalScrollBar()->value() + y - h);
    }
}

// The scroll position moved on to the next column edge the way it went (back to the
// edge before when it went back); the far end stays reachable as it is.
void FrozenGrid::snapToColumn(int value) {
    QScrollBar* bar = horizontalScrollBar();
    const int before = snapped_;
    snapped_ = value;
    QAbstractItemModel* m = model();
    if (!m || value == 0 || value == bar->maximum()) return;
    int edge = 0;
    for (int c = frozenCols_; c < m->columnCount(); ++c) {
        if (isColumnHidden(c)) continue;
        const int next = edge + columnWidth(c);
        if (value > edge && value < next) {
            const int target = value > before ? std::min(next, bar->maximum()) : edge;
            snapped_ = target;
            bar->setValue(target);
            return;
        }
        if (value <= edge) return;
        edge = next;
    }
}
