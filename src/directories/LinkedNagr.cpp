// The second list of the teaching-load window: every load of the link that the chosen
// load belongs to, so that a link can be seen and worked on as a whole.

#include <QTreeWidget>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "directories/frmSPRAV.h"
#include "platform/ListView.h"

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
