#pragma once
// The lessons list as a table model: rows are read a page at a time as the view
// scrolls to them (canFetchMore/fetchMore), sorted by the query, and kept as a few
// numbers each, so that opening and re-sorting the list cost the same however many
// lessons the college has. Column 0 is the hidden sort-key column every directory list
// starts with; columns 1..6 are the list's own. Qt::UserRole of any cell is the
// lesson's key.

#include <QAbstractTableModel>
#include <QList>

#include "directories/DirectoryKinds.h"
#include "directories/LessonPages.h"

class LessonListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Rows read at a time: a few screens.
    static constexpr int kPageRows = 200;

    explicit LessonListModel(const QList<DirectoryColumn>& columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Reads the list again from its first row in the order of list column `column`
    // (1..6), descending or not, and at least `rows` rows (one page at the least), so
    // that the rows the user had scrolled to are there again.
    void reload(int column, bool descending, int rows = 0);
    int orderColumn() const { return pages_.orderColumn(); }
    bool descending() const { return pages_.descending(); }

    // The key of a row read so far (0 outside them), and the row of a key (-1 when it
    // is not among the rows read).
    qint64 rowKey(int row) const;
    int rowOfKey(qint64 key) const;
    // The text of a cell as the list shows it.
    QString cellText(int row, int column) const;

    // The rows a page size of its own: the tests read small pages.
    void setPageRows(int rows) { pageRows_ = rows > 0 ? rows : kPageRows; }

private:
    QList<DirectoryColumn> columns_;
    LessonPages pages_;
    QList<LessonRow> rows_;
    int pageRows_ = kPageRows;
};
