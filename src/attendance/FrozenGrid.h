#pragma once
// A table view whose first rows and columns stay in place while the rest scrolls, as
// the journals' grids keep their header rows and the number and name columns. The
// frozen parts are views of the same model and selection laid over the edges; the
// view's own headers are hidden (the model's first rows are the headers).

#include <QTableView>

#include "platform/NoTypeAhead.h"

class FrozenGrid : public NoTypeAhead<QTableView> {
    Q_OBJECT
public:
    FrozenGrid(int frozenRows, int frozenCols, QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
    // The overlay views, so that a window can watch their mouse presses too.
    QList<QTableView*> overlays() const { return {left_, top_, corner_}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    QTableView* makeOverlay();
    void syncShape();
    void placeOverlays();
    void snapToColumn(int value);

    int frozenRows_;
    int frozenCols_;
    QTableView* left_;
    QTableView* top_;
    QTableView* corner_;
    int snapped_ = 0;  // the last sideways scroll position
};
