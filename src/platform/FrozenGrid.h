#pragma once
// A table view whose first rows and columns stay in place while the rest scrolls, as
// the journals' grids keep their header rows and the number and name columns. The
// fixed parts are views of the same model and selection laid over the edges. The
// view's own headers are hidden (the model's first rows are the headers) unless the
// window shows the horizontal one again: the fixed columns then show their captions
// in its place.
//
// Every move of the current cell, by a key, a click or the program, scrolls the grid so
// that the cell is in sight and not under the fixed rows or columns (a cell of the fixed
// columns is always in sight sideways, one of the fixed rows up and down; a key that
// goes there takes the grid back to its start), so that what the next key acts on is the
// cell the user sees chosen. The view may move without the cell (the wheel, the scroll
// bars, a smaller window): every key pressed in the grid then brings its current cell
// back into sight before the window's own handlers act on it (KeysActInSight).

#include <QTableView>

#include "platform/NoTypeAhead.h"

class QAbstractItemView;

// Every key pressed in the view (but Shift, Ctrl, Alt and the other modifiers alone)
// first scrolls its current cell into sight, before any handler of the key, the window's
// event filters among them, acts on that cell: a digit, Space or Delete writes on the cell
// the user sees, however the wheel, the scroll bars or a resize left the view. The frozen
// grid does it for itself; a plain view of the journals' cards asks for it.
void KeysActInSight(QAbstractItemView* view);

class FrozenGrid : public NoTypeAhead<QTableView> {
    Q_OBJECT
public:
    FrozenGrid(int frozenRows, int frozenCols, QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
    // The overlay views (the fixed columns, the fixed rows, their corner), so that a
    // window can watch their mouse presses too.
    QList<QTableView*> overlays() const { return {left_, top_, corner_}; }
    // The view over the fixed columns.
    QTableView* frozenColumns() const { return left_; }

    // The room the fixed columns and rows take at the grid's left and top edges.
    int frozenWidth() const;
    int frozenHeight() const;

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTableView* makeOverlay();
    void syncShape();
    void placeOverlays();
    void snapToColumn(int value);

    int frozenRows_;
    int frozenCols_;
    QTableView* left_ = nullptr;
    QTableView* top_ = nullptr;
    QTableView* corner_ = nullptr;
    int snapped_ = 0;     // the last sideways scroll position
    bool byKey_ = false;  // a key moves the current cell
};
