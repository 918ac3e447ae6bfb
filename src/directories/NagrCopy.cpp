// Copying the selected teaching loads to other groups or subgroups in one step,
// optionally tied to their sources as linked loads: the window asks the chooser and the
// question, then applies the plan.

#include <QLabel>
#include <QTreeWidget>

#include "db/DataAccess.h"
#include "db/SchoolTerms.h"
#include "db/SharedState.h"
#include "directories/NagrCopyPlan.h"
#include "directories/frmPrintV.h"
#include "directories/frmSPRAV.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"

// Runs in three steps: choose the targets, confirm, then plan and apply. Cancelling at either of
// the first two steps sets the status and returns focus to the list without writing anything.
void frmSPRAV::CopyNagrToGroups(QTreeWidget* list) {
    if (WindowKind != kKindNagr || !gDatabase) return;
    // A null list means the main list Спр.
    if (!list) list = Спр;

    ShowStatus(ApplySchoolTerms(
        QStringLiteral("Выберите учебные группы для копирования в них выбранной нагрузки.")));
    // The chooser starts from the last confirmed choice.
    const GroupChoiceResult chosen = ShowGroupChoice({.of = GroupChoiceOf::Groups,
                                                      .subgroups = true,
                                                      .offerLink = true,
                                                      .option = CopyChoiceOption,
                                                      .ids = CopyChoiceIds.mid(0, CopyChoiceCount)},
                                                     this);
    if (!chosen.confirmed) {
        ShowStatus(QStringLiteral("Готово"));
        list->setFocus();
        return;
    }
    // The choice is saved in the window's fields before the question is asked, so it is kept even
    // if the answer is No.
    lblVib->setText(chosen.text);
    CopyChoiceOption = chosen.option;
    CopyChoiceCount = int(chosen.ids.size());
    CopyChoiceIds = chosen.ids;
    CopyChoiceLink = chosen.linkLoads;

    ShowStatus(QStringLiteral("Нажмите \"Да\" для копирования или \"Нет\" для отмены."));
    // Option 3 is the subgroup copy, the same code the plan tests.
    const bool toSubgroups = CopyChoiceOption == 3;
    const QString question =
        ApplySchoolTerms(
            QStringLiteral("Сейчас произойдет копирование выделенных Вами строк "
                           "нагрузки на ") +
            (toSubgroups ? QStringLiteral("подгруппы") : QStringLiteral("учебные группы")) +
            QStringLiteral(": ")) +
        lblVib->text() +
        QStringLiteral(". После нажатия \"Да\" это будет невозможно отменить. Копировать?");
    // The default button is the second one (No), so pressing Enter does not copy.
    if (MsgBox(question, vbYesNo | vbExclamation | vbDefaultButton2) != vbYes) {
        ShowStatus(QStringLiteral("Строки не были скопированы."));
        list->setFocus();
        return;
    }

    ShowStatus(QStringLiteral("Идет копирование строк..."));
    QList<qint64> sources;
    // The sources are the selected rows in list order, taken by their key column.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->isSelected()) sources << RowKey(item, KeyColumn());
    }
    // gSubgroupCount bounds the subgroup numbers the plan may target.
    const NagrCopyChoice choice{CopyChoiceOption, CopyChoiceIds, CopyChoiceLink, gSubgroupCount};

    // The whole copy is one change: a failure stores none of it.
    const NagrCopyPlan plan = PlanNagrCopy(sources, choice);
    // A failure while planning skips the apply step entirely, so nothing is written.
    DbError failure = plan.error;
    if (failure.ok()) ApplyNagrCopy(plan, &failure);

    if (!failure.ok()) {
        ShowStatus(QStringLiteral("Строки не были скопированы."));
        MsgBox(UnexpectedErrorText(failure, QStringLiteral("Строки не были скопированы.")),
               vbCritical);
    } else {
        ShowStatus(QStringLiteral("Готово"));
        // The count is the number of planned rows, all of which were stored once the apply
        // succeeded.
        MsgBox(QStringLiteral("Создано строк: ") + QString::number(plan.rows.size()) +
                   QLatin1Char('.'),
               vbInformation);
    }
    // ref() is called after both success and failure.
    ref();
    list->setFocus();
}
