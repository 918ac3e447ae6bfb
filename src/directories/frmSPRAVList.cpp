// The directory window's list: filling it with the rows built for it (DirectoryRows.h),
// the keys and texts of its rows, sorting by a column, and the second list of the
// teaching load (the loads linked with the chosen one).

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <cmath>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "directories/DirectoryRows.h"
#include "directories/frmSPRAV.h"
#include "platform/ListView.h"
#include "platform/Units.h"

namespace {

void sortRows(QTreeWidget* list, int header, bool descending, int sortType) {
    SortListViewByColumn(list, header, descending, sortType, 0);
}

}  // namespace

int frmSPRAV::KeyColumn() const {
    if (WindowKind == kKindLessons) return -1;  // its last column is the subject
    return int(Columns.size()) - 1;
}

qint64 frmSPRAV::RowKey(const QTreeWidgetItem* item, int keyColumn) {
    if (!item || keyColumn < 0) return 0;
    bool ok = false;
    const qint64 key = item->text(keyColumn).trimmed().toLongLong(&ok);
    return ok && key >= 1 ? key : 0;
}

QTreeWidgetItem* frmSPRAV::SelectedRow(QTreeWidget* list) {
    if (!list) return nullptr;
    QTreeWidgetItem* current = list->currentItem();
    if (current && current->isSelected()) return current;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QString frmSPRAV::CellText(const QVariant& value) { return DirectoryCellText(value); }

void frmSPRAV::ref() {
    if (LessonView) {
        RefLessons();
        return;
    }
    const bool nagr = WindowKind == kKindNagr;
    if (nagr) {
        const int i = Cm1[0]->currentIndex();
        const DirectoryQuery q =
            NagrListQuery(FilterType(), i >= 0 ? Cm1[0]->itemData(i) : QVariant());
        ListQuery = q.sql;
        ListParams = q.params;
    } else if (WindowKind == kKindStudents) {
        const int group = Cm1[0]->currentIndex();
        const int subgroup = Cm1[1]->currentIndex();  // 0 "Все подгруппы", k: subgroup k-1
        const DirectoryQuery q = StudentListQuery(group >= 0 ? Cm1[0]->itemData(group) : QVariant(),
                                                  subgroup > 0 ? subgroup - 1 : -1);
        ListQuery = q.sql;
        ListParams = q.params;
    }

    const DirectoryRows built =
        BuildDirectoryRows({ListQuery, ListParams}, Columns, nagr, SortColumn - 1);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(built.rows.size());
    for (const DirectoryRow& row : built.rows) {
        auto* item = new QTreeWidgetItem(row.texts);
        if (row.linked) {
            const QColor colour = ColorFromVb(row.colour);
            for (int c = 1; c < row.texts.size(); ++c) item->setForeground(c, colour);
        }
        rows << item;
    }

    {
        const QSignalBlocker block(Спр);
        Спр->setUpdatesEnabled(false);
        Спр->clear();
        Спр->addTopLevelItems(rows);
        // One sort at the end, by the keys of column 0; rows without a key keep the
        // order of the query.
        sortRows(Спр, 1, false, kSortText);
        ChooseListRow(Спр, Спр->topLevelItem(0));
        Спр->setUpdatesEnabled(true);
    }

    if (nagr) {
        Label1[1]->setText(QString::number(std::llround(built.hours)));
        for (int i = 2; i <= 5; ++i) Label1[i]->hide();
    } else if (WindowKind != kKindStudents) {
        Спр->setFocus();
    }

    if (nagr) {
        Спр2->clear();
        if (QTreeWidgetItem* row = SelectedRow(Спр)) FillLinkedNagrList(row);
        // The loads come sorted by the sort column, ascending.
        if (SortColumn >= 2) {
            const QSignalBlocker blockHeader(Спр->header());
            Спр->header()->setSortIndicator(ListColumnOfHeader(SortColumn), Qt::AscendingOrder);
            Спр->header()->setSortIndicatorShown(true);
        }
    }
    fitColumns(Спр);
    if (nagr) fitColumns(Спр2);
}

void frmSPRAV::sortList(QTreeWidget* list, int header, int& sortColumn, bool& descending) {
    if (header < 2) return;
    if (header == sortColumn) descending = !descending;
    sortColumn = header;
    const int sortType = Columns.value(ListColumnOfHeader(header)).sortType;
    sortRows(list, sortColumn, descending, sortType);
    fitColumns(list);  // the sorted column's arrow may need room
}

void frmSPRAV::Спр_ColumnClick(int header) {
    if (LessonView) {
        // The lessons are sorted by their query: the list is read again from the top.
        if (header < 2) return;
        if (header == SortColumn) SortDescending = !SortDescending;
        SortColumn = header;
        RefLessons(false);
        return;
    }
    sortList(Спр, header, SortColumn, SortDescending);
}

void frmSPRAV::Спр2_ColumnClick(int header) {
    sortList(Спр2, header, LinkedSortColumn, LinkedSortDescending);
}

bool frmSPRAV::SelectRowByKey(QTreeWidget* list, qint64 key) {
    const int keyColumn = KeyColumn();
    if (!list || keyColumn < 0 || key < 1) return false;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (RowKey(item, keyColumn) != key) continue;
        ChooseListRow(list, item);
        list->scrollToItem(item);
        return true;
    }
    return false;
}

// The second list of the teaching-load window: every load of the link that the chosen
// load belongs to, so that a link can be seen and worked on as a whole.
void frmSPRAV::FillLinkedNagrList(QTreeWidgetItem* item) {
    if (WindowKind != kKindNagr) return;
    Спр2->clear();
    if (Спр->topLevelItemCount() == 0 || !gDatabase) return;
    const QTreeWidgetItem* chosen = item ? item : SelectedRow(Спр);
    const int keyColumn = KeyColumn();
    const qint64 link = chosen ? ValKey(chosen->text(keyColumn - 1).trimmed()) : 0;
    if (link <= 0) return;

    // Outer joins: a load whose teacher, subject or group is gone is still a member.
    std::unique_ptr<Recordset> rs = gDatabase->openRecordset(
        QStringLiteral("SELECT SPNAGR.*, SPPREP.FAMIO, SPGRUP.NAIM AS SPGRUP_NAIM, "
                       "SPPRED.NAIM AS SPPRED_NAIM, SPNAGR.MEMO AS spnagr_MEMO "
                       "FROM ((SPNAGR LEFT JOIN SPPREP ON SPNAGR.IDP = SPPREP.IDP) "
                       "LEFT JOIN SPPRED ON SPNAGR.IDD = SPPRED.IDD) "
                       "LEFT JOIN SPGRUP ON SPNAGR.IDG = SPGRUP.IDG "
                       "WHERE SPNAGR.IDNN = ? ORDER BY SPNAGR.IDN"),
        {link});
    if (!rs) return;

    const int n = keyColumn;
    QList<int> fieldAt(n + 1, -1);
    for (int c = 1; c <= n; ++c) fieldAt[c] = rs->fieldIndex(Columns.at(c).field);
    // The link keeps the colour the main list gave it.
    const QBrush colour = item ? item->foreground(1) : QBrush();
    QList<QTreeWidgetItem*> rows;
    for (; !rs->eof(); rs->moveNext()) {
        auto* row = new QTreeWidgetItem(n + 1);
        for (int c = 1; c <= n; ++c) {
            if (fieldAt[c] >= 0) row->setText(c, CellText(rs->value(fieldAt[c])));
            row->setForeground(c, colour);
        }
        rows << row;
    }
    Спр2->addTopLevelItems(rows);
    if (LinkedSortColumn >= 2)
        SortListViewByColumn(Спр2, LinkedSortColumn, LinkedSortDescending,
                             Columns.value(ListColumnOfHeader(LinkedSortColumn)).sortType, 0);
}
