#pragma once
// The attendance month grid as a table model: texts, colours and alignment straight
// from the built grid description; nothing is computed here.

#include <QAbstractTableModel>

#include "attendance/PosGrid.h"

class PosGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PosGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setGrid(PosGrid grid);
    const PosGrid& grid() const { return grid_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    PosGrid grid_;
};
