// Linking teaching loads that are taught together (one classroom, one time) and
// taking loads out of their link again: the window collects the selection, asks the
// plan's questions and applies it.

#include <QTreeWidget>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "directories/NagrLinkPlan.h"
#include "directories/frmSPRAV.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"

void frmSPRAV::LinkNagr() {
    if (WindowKind != kKindNagr || !gDatabase) return;
    QWidget* active = focusWidget();
    if (active != Спр && active != Спр2) {
        ref();
        return;
    }
    QTreeWidget* list = static_cast<QTreeWidget*>(active);
    auto cancel = [&] {
        ShowStatus(QStringLiteral("Операция отменена."));
        list->setFocus();
    };

    // The selection, as the list shows it.
    const int keyColumn = KeyColumn();
    QList<LoadSelection> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (!item->isSelected()) continue;
        rows << LoadSelection{ValKey(item->text(keyColumn).trimmed()),
                              ValKey(item->text(keyColumn - 1).trimmed())};
    }

    const NagrLinkPlan plan = PlanNagrLink(rows);
    if (!plan.error.ok()) {
        MsgBox(UnexpectedErrorText(plan.error), vbCritical);
        return cancel();
    }
    if (!AskCommandPrompts(plan.prompts) || plan.mode == NagrLinkPlan::Refused) return cancel();

    // All the changes of one command are stored together or not at all.
    DbError err;
    if (!ApplyNagrLink(plan, &err)) {
        MsgBox(UnexpectedErrorText(err), vbCritical);
        return cancel();
    }

    if (plan.mode == NagrLinkPlan::Link)
        ShowStatus(QStringLiteral("Связано нагрузок: ") +
                   QString::number(NagrLinkSize(plan.target)));
    else
        ShowStatus(QStringLiteral("Рассоединено нагрузок: ") + QString::number(plan.selected));
    ref();
    list->setFocus();
}
