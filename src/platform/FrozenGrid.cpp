#include "platform/FrozenGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>

namespace {

// The property of a view whose keys act in sight.
constexpr char kKeysActInSight[] = "keysActInSight";

bool ModifierAlone(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            return true;
        default:
            return false;
    }
}

// Watches the keys of the whole program: the application's filters see an event before
// the filters of the object it goes to, whichever was installed last. The key's shortcut
// check (a shortcut of the window acting on the cell) comes before the key itself.
class KeysInSight : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        if (!watched->isWidgetType() || !watched->property(kKeysActInSight).toBool()) return false;
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        if (!view || ModifierAlone(static_cast<QKeyEvent*>(event)->key())) return false;
        const QModelIndex current = view->currentIndex();
        if (current.isValid()) view->scrollTo(current);
        return false;
    }
};

}  // namespace

void KeysActInSight(QAbstractItemView* view) {
    static QPointer<KeysInSight> filter;
    if (!filter && qApp) {
        filter = new KeysInSight(qApp);
        qApp->installEventFilter(filter);
    }
    view->setProperty(kKeysActInSight, true);
}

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
    KeysActInSight(this);
    // A wheel over the names or the header rows scrolls the whole grid (an edge the grid
    // does not show has a range of its own, and moves nothing).
    connect(top_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (top_->isVisible()) horizontalScrollBar()->setValue(v);
    });
    connect(left_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (left_->isVisible()) verticalScrollBar()->setValue(v);
    });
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
    // The captions of the fixed columns size with the grid's, never by themselves.
    v->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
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
    for (QTableView* v : {left_, top_, corner_}) {
        v->setSelectionMode(selectionMode());
        v->setSelectionBehavior(selectionBehavior());
    }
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

int FrozenGrid::frozenWidth() const {
    const QAbstractItemModel* m = model();
    int w = 0;
    for (int c = 0; m && c < frozenCols_ && c < m->columnCount(); ++c) w += columnWidth(c);
    return w;
}

int FrozenGrid::frozenHeight() const {
    const QAbstractItemModel* m = model();
    int h = 0;
    for (int r = 0; m && r < frozenRows_ && r < m->rowCount(); ++r) h += rowHeight(r);
    return h;
}

void FrozenGrid::placeOverlays() {
    const int w = frozenWidth();
    const int h = frozenHeight();
    // The grid's column captions, when it shows them: the fixed columns show theirs in
    // the same place, as high as the grid's.
    const bool captions = !horizontalHeader()->isHidden();
    const int captionHeight = captions ? horizontalHeader()->height() : 0;
    for (QTableView* v : {left_, corner_}) {
        v->horizontalHeader()->setVisible(captions);
        if (captions) v->horizontalHeader()->setFixedHeight(captionHeight);
    }
    const QRect vp = viewport()->geometry();
    left_->setGeometry(vp.left(), vp.top() - captionHeight, w, captionHeight + vp.height());
    top_->setGeometry(vp.left(), vp.top(), vp.width(), h);
    corner_->setGeometry(vp.left(), vp.top() - captionHeight, w, captionHeight + h);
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

void FrozenGrid::updateGeometries() {
    QTableView::updateGeometries();
    if (left_) placeOverlays();
}

// A key that takes the current cell into the fixed columns (Home, Left from the first
// column beside them) goes back to the start of the rows, as to the start of a line; one
// that takes it into the fixed rows goes back to the top. A click there moves nothing.
QModelIndex FrozenGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    if (byKey_ && next.isValid() && next.column() < frozenCols_) horizontalScrollBar()->setValue(0);
    if (byKey_ && next.isValid() && next.row() < frozenRows_) verticalScrollBar()->setValue(0);
    return next;
}

void FrozenGrid::keyPressEvent(QKeyEvent* event) {
    byKey_ = true;
    QTableView::keyPressEvent(event);
    byKey_ = false;
}

// The cell brought into the room the fixed rows and columns leave, whole where it fits
// there, else with its start in sight. A cell of the fixed columns moves the grid only up
// and down, one of the fixed rows only sideways.
void FrozenGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || !model()) return;
    const bool fixedColumn = index.column() < frozenCols_;
    const bool fixedRow = index.row() < frozenRows_;
    if (hint != EnsureVisible && !fixedColumn && !fixedRow) QTableView::scrollTo(index, hint);
    const QRect cell = visualRect(index);
    if (cell.isEmpty()) return;
    // The scroll bar moved so that [start, end) lies within [from, to) where it fits.
    auto bringIn = [](QScrollBar* bar, int start, int end, int from, int to) {
        if (to <= from) return;
        int by = 0;
        if (start < from)
            by = start - from;
        else if (end > to)
            by = std::min(end - to, start - from);
        if (by != 0) bar->setValue(bar->value() + by);
    };
    if (!fixedColumn)
        bringIn(horizontalScrollBar(), cell.left(), cell.right() + 1, frozenWidth(),
                viewport()->width());
    if (!fixedRow)
        bringIn(verticalScrollBar(), cell.top(), cell.bottom() + 1, frozenHeight(),
                viewport()->height());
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
