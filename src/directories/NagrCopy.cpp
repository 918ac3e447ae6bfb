// Copying the selected teaching loads to other groups or subgroups in one step,
// optionally tied to their sources as linked loads.

#include <QLabel>
#include <QTreeWidget>

#include "db/DataAccess.h"
#include "db/SchoolTerms.h"
#include "db/SharedState.h"
#include "directories/frmPrintV.h"
#include "directories/frmSPRAV.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"

namespace {

// The copy of a source row (positioned on its load) with `overrides` in place of the
// source's values; the new key comes from the database.
bool addCopy(Recordset& target, const Recordset& source,
             const QHash<QString, QVariant>& overrides) {
    if (!target.addNew()) return false;
    for (int f = 0; f < source.fieldCount(); ++f) {
        const QString name = source.fieldName(f);
        const QString upper = name.toUpper();
        if (upper == QLatin1String("IDN")) continue;
        const QVariant value = overrides.contains(upper) ? overrides.value(upper) : source.value(f);
        if (!target.setValue(name, value)) {
            target.cancelUpdate();
            return false;
        }
    }
    return target.update();
}

}  // namespace

void frmSPRAV::CopyNagrToGroups(QTreeWidget* list) {
    if (WindowKind != kKindNagr || !gDatabase) return;
    if (!list) list = Спр;

    ShowStatus(ApplySchoolTerms(
        QStringLiteral("Выберите учебные группы для копирования в них выбранной нагрузки.")));
    CopyChoiceLink = true;
    PrepareGroupChoice(CopyChoiceOption, CopyChoiceCount, CopyChoiceIds, lblVib, 0, true,
                       CopyChoiceLink, this);
    if (!gDialogOk) {
        ShowStatus(QStringLiteral("Готово"));
        list->setFocus();
        return;
    }

    ShowStatus(QStringLiteral("Нажмите \"Да\" для копирования или \"Нет\" для отмены."));
    const bool toSubgroups = CopyChoiceOption == 3;
    const QString question =
        ApplySchoolTerms(
            QStringLiteral("Сейчас произойдет копирование выделенных Вами строк "
                           "нагрузки на ") +
            (toSubgroups ? QStringLiteral("подгруппы") : QStringLiteral("учебные группы")) +
            QStringLiteral(": ")) +
        lblVib->text() +
        QStringLiteral(". После нажатия \"Да\" это будет невозможно отменить. Копировать?");
    if (MsgBox(question, vbYesNo | vbExclamation | vbDefaultButton2) != vbYes) {
        ShowStatus(QStringLiteral("Строки не были скопированы."));
        list->setFocus();
        return;
    }

    ShowStatus(QStringLiteral("Идет копирование строк..."));
    // The chosen keys as the group test reads them: entry 0 unused.
    QList<QVariant> ids{QVariant()};
    for (qint64 id : CopyChoiceIds.mid(0, CopyChoiceCount)) ids << QVariant(qlonglong(id));
    const bool linkCopies = gChoiceLinkLoads;

    // The whole copy is one change: a failure stores none of it.
    int created = 0;
    DbError failure;
    {
        Transaction tx(gDatabase.get());
        std::unique_ptr<Recordset> target =
            tx.active() ? gDatabase->openTable(QStringLiteral("SPNAGR"), QStringLiteral("0 = 1"))
                        : nullptr;
        auto fail = [&](const DbError& err) {
            failure = err.ok() ? DbError{-1, QStringLiteral("Ошибка записи.")} : err;
        };
        if (!target) fail(gDatabase->lastError());

        for (int i = 0; failure.ok() && i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            if (!item->isSelected()) continue;
            const qint64 key = RowKey(item, KeyColumn());
            std::unique_ptr<Recordset> source = gDatabase->openRecordset(
                QStringLiteral("SELECT * FROM SPNAGR WHERE SPNAGR.IDN = ?"), {key});
            if (!source) {
                fail(gDatabase->lastError());
                break;
            }
            if (source->eof()) continue;  // gone since the list was built

            qint64 link = 0;
            if (linkCopies) {
                link = ValKey(source->value(QStringLiteral("IDNN")));
                if (link == 0) {
                    // An unlinked source heads a new link of its own.
                    link = key;
                    if (!gDatabase->execute(
                            QStringLiteral("UPDATE SPNAGR SET IDNN = ? WHERE SPNAGR.IDN = ?"),
                            {link, key})) {
                        fail(gDatabase->lastError());
                        break;
                    }
                }
            }

            QHash<QString, QVariant> overrides{{QStringLiteral("IDNN"), link}};
            if (toSubgroups) {
                const qint64 own = ValKey(source->value(QStringLiteral("IDGG")));
                for (int s = 0; s <= gSubgroupCount; ++s) {
                    if (s == own || !ReadGroupIds(nullptr, 3, CopyChoiceCount, ids, qlonglong(s)))
                        continue;
                    overrides.insert(QStringLiteral("IDGG"), s);
                    if (!addCopy(*target, *source, overrides)) {
                        fail(target->error());
                        break;
                    }
                    ++created;
                }
            } else {
                const qint64 own = ValKey(source->value(QStringLiteral("IDG")));
                std::unique_ptr<Recordset> groups = gDatabase->openRecordset(
                    QStringLiteral("SELECT SPGRUP.* FROM SPGRUP ORDER BY SPGRUP.rowid"));
                if (!groups) {
                    fail(gDatabase->lastError());
                    break;
                }
                for (; own != 0 && groups && !groups->eof(); groups->moveNext()) {
                    const qint64 group = ValKey(groups->value(QStringLiteral("IDG")));
                    if (group == own ||
                        !ReadGroupIds(groups.get(), CopyChoiceOption, CopyChoiceCount, ids))
                        continue;
                    overrides.insert(QStringLiteral("IDG"), group);
                    if (!addCopy(*target, *source, overrides)) {
                        fail(target->error());
                        break;
                    }
                    ++created;
                }
            }
        }
        if (failure.ok() && !tx.commit()) fail(gDatabase->lastError());
    }

    if (!failure.ok()) {
        ShowStatus(QStringLiteral("Строки не были скопированы."));
        MsgBox(UnexpectedErrorText(failure, QStringLiteral("Строки не были скопированы.")),
               vbCritical);
    } else {
        ShowStatus(QStringLiteral("Готово"));
        MsgBox(QStringLiteral("Создано строк: ") + QString::number(created) + QLatin1Char('.'),
               vbInformation);
    }
    ref();
    list->setFocus();
}
