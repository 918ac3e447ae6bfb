#pragma once
// The grades grid: a table whose first two columns (number and name) stay in place
// while the grade columns scroll, over a model of plain cell texts. Grid row r of the
// journal (1-based; row 0 is the header) is model row r - 1.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QTableView>

#include "platform/NoTypeAhead.h"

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

class UspGridView : public NoTypeAhead<QTableView> {
    Q_OBJECT
public:
    explicit UspGridView(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
    // The view over the two fixed columns (it shares the model and the current cell).
    QTableView* frozenView() const { return frozen_; }
    static constexpr int kFrozenColumns = 2;

protected:
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;

private:
    void syncFrozen();
    void updateFrozenGeometry();
    int frozenWidth() const;

    QTableView* frozen_ = nullptr;
};
