/*
 * Helpers shared by the directory command tests. They add teachers and loads directly with INSERT
 * statements, which return the new key. They drive a frmSPRAV window's first filter combo and its
 * tree selection. They also pick message box texts out of a PromptScript.
 */
#include "directories/CommandSupport.h"

#include <QComboBox>
#include <QTreeWidget>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "directories/frmSPRAV.h"
#include "support/TestSupport.h"

qint64 AddTeacher(const QString& name) {
    return Insert(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES (?)"), {name});
}

// Fixes every field the tests don't vary: IDT 0, dates 2022-09-01 to 2022-12-28, subgroup 0 and
// flags 0. link goes into IDNN.
qint64 AddLoad(qint64 teacher, qint64 group, qint64 subject, qint64 link, int hours) {
    return Insert(
        QStringLiteral("INSERT INTO SPNAGR (IDP, IDG, IDD, IDT, CHSEM, DATNN, DATKK, CH, "
                       "IDGG, IDNN, NO_CALC, PRAKT, WITHD) "
                       "VALUES (?, ?, ?, 0, ?, '2022-09-01', '2022-12-28', 0, 0, ?, 0, 0, "
                       "0)"),
        {teacher, group, subject, hours, link});
}

void ChooseFilter(frmSPRAV* w, qint64 key) {
    QComboBox* combo = w->Cm1[0];
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toLongLong() != key) continue;
        // Setting the index that is already current would not rebuild the list, so the window's
        // ref() is called directly instead.
        if (combo->currentIndex() == i)
            w->ref();
        else
            combo->setCurrentIndex(i);
        return;
    }
    ADD_FAILURE() << "no filter entry with key " << key;
}

// Every top-level item whose key column matches is selected, so duplicate keys are all selected.
// The first match becomes current. A key with no row adds a test failure without stopping.
void SelectKeys(frmSPRAV* w, QTreeWidget* list, const QList<qint64>& keys) {
    list->clearSelection();
    bool first = true;
    for (qint64 key : keys) {
        bool found = false;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            if (frmSPRAV::RowKey(item, w->KeyColumn()) != key) continue;
            if (first) list->setCurrentItem(item);
            item->setSelected(true);
            first = false;
            found = true;
        }
        EXPECT_TRUE(found) << "no row with key " << key;
    }
}

QStringList MessageTexts(const PromptScript& script) {
    QStringList texts;
    for (const PromptRecord& r : script.records())
        if (r.kind == PromptKind::MessageBox) texts << r.text;
    return texts;
}
