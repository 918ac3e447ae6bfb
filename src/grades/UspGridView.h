#pragma once
// The grades grid: a table whose first two columns (number and name) stay in place
// while the grade columns scroll under their captions, over a model of plain cell texts.
// Grid row r of the journal (1-based; row 0 is the header) is model row r - 1.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QTableView>

#include "platform/FrozenGrid.h"

class UspGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setGrid(const QStringList& headers, const QList<QStringList>& rows);
    void clearGrid() { setGrid({}, {}); }
    const QStringList& headers() const { return headers_; }
    const QList<QStringList>& rows() const { return rows_; }
    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QStringList headers_;
    QList<QStringList> rows_;
};

class UspGridView : public FrozenGrid {
    Q_OBJECT
public:
    explicit UspGridView(QWidget* parent = nullptr);
    // The view over the two fixed columns (it shares the model and the current cell).
    QTableView* frozenView() const { return frozenColumns(); }
    static constexpr int kFrozenColumns = 2;
};
