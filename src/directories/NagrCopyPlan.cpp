/*
 * Builds a plan for copying the selected loads and then writes it. PlanNagrCopy reads each
 * source's full field list once and, for group copies, every group with its speciality. It pairs
 * each source with each chosen target other than its own, collecting NagrCopyRow entries; a failed
 * read lands in plan.error. ApplyNagrCopy consumes the plan inside one transaction. It first marks
 * unlinked sources as the heads of their own link, then adds one record per row from the source's
 * stored values, with the target field and the link replaced. The caller checks plan.error before
 * applying the plan.
 */
#include "directories/NagrCopyPlan.h"

#include <memory>

#include "db/CommandPlan.h"
#include "db/DataAccess.h"
#include "db/SharedState.h"

namespace {

// Returns the database's error when it reports one, and otherwise a generic read error, so a
// failed open never looks like success.
DbError readFailure() {
    const DbError err = gDatabase->lastError();
    return err.ok() ? DbError{-1, QStringLiteral("Ошибка чтения.")} : err;
}

}  // namespace

NagrCopyPlan PlanNagrCopy(const QList<qint64>& sourceKeys, const NagrCopyChoice& choice) {
    NagrCopyPlan plan;
    // With no database or an empty selection, the plan is empty and its error is ok, so applying
    // it adds nothing.
    if (!gDatabase || sourceKeys.isEmpty()) return plan;
    const bool toSubgroups = choice.option == 3;

    // All sources are read in one query, with their keys bound as parameters.
    std::unique_ptr<Recordset> sources =
        gDatabase->openRecordset(QStringLiteral("SELECT * FROM SPNAGR WHERE SPNAGR.IDN IN (") +
                                     SqlPlaceholders(sourceKeys.size()) + QLatin1Char(')'),
                                 KeyParams(sourceKeys));
    if (!sources) {
        plan.error = readFailure();
        return plan;
    }
    for (; !sources->eof(); sources->moveNext()) {
        QList<QPair<QString, QVariant>> values;
        for (int f = 0; f < sources->fieldCount(); ++f)
            values << qMakePair(sources->fieldName(f), sources->value(f));
        // Keyed by IDN, so sources are looked up later in selection order. A key selected twice
        // maps to one entry.
        plan.sources.insert(ValKey(sources->value(QStringLiteral("IDN"))), values);
    }

    // The groups in stored order, with their speciality.
    QList<QPair<qint64, qint64>> groups;
    if (!toSubgroups) {
        std::unique_ptr<Recordset> rs = gDatabase->openRecordset(
            QStringLiteral("SELECT SPGRUP.IDG, SPGRUP.IDO FROM SPGRUP ORDER BY SPGRUP.rowid"));
        if (!rs) {
            plan.error = readFailure();
            return plan;
        }
        for (; !rs->eof(); rs->moveNext())
            groups << qMakePair(ValKey(rs->value(QStringLiteral("IDG"))),
                                ValKey(rs->value(QStringLiteral("IDO"))));
    }
    // Option 0 takes every group, 1 the groups of the chosen specialities, and 2 the chosen
    // groups. Any other option takes none.
    auto chosenGroup = [&](qint64 group, qint64 speciality) {
        switch (choice.option) {
            case 0:
                return true;
            case 1:
                return choice.keys.contains(speciality);
            case 2:
                return choice.keys.contains(group);
            default:
                return false;
        }
    };

    for (qint64 key : sourceKeys) {
        const auto found = plan.sources.constFind(key);
        if (found == plan.sources.constEnd()) continue;  // gone since the list was built
        // Finds a field by name ignoring case and returns its ValKey; a field that is not found
        // gives 0.
        auto value = [&](const char* name) {
            for (const auto& [field, v] : *found)
                if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return ValKey(v);
            return qint64(0);
        };
        qint64 link = 0;
        if (choice.link) {
            // Linking keeps an existing link number. For example, a source 40 with IDNN 12 gives
            // copies carrying 12, while a source 41 with IDNN 0 becomes a head and its copies
            // carry 41.
            link = value("IDNN");
            if (link == 0) {
                // An unlinked source heads a new link of its own.
                link = key;
                // The check keeps each head once in the single UPDATE.
                if (!plan.newLinkHeads.contains(key)) plan.newLinkHeads << key;
            }
        }
        if (toSubgroups) {
            const qint64 own = value("IDGG");
            // Subgroups run from 0 to subgroupCount inclusive, skipping the source's own. For
            // example, with subgroupCount 2, keys {1,2} and own 1, one row is made with IDGG 2.
            for (int s = 0; s <= choice.subgroupCount; ++s)
                if (s != own && choice.keys.contains(s))
                    plan.rows << NagrCopyRow{key, QStringLiteral("IDGG"), s, link};
        } else {
            const qint64 own = value("IDG");
            // A source with no group gets no group copies.
            if (own == 0) continue;
            for (const auto& [group, speciality] : groups)
                if (group != own && chosenGroup(group, speciality))
                    plan.rows << NagrCopyRow{key, QStringLiteral("IDG"), group, link};
        }
    }
    return plan;
}

bool ApplyNagrCopy(const NagrCopyPlan& plan, DbError* error) {
    if (!gDatabase) return false;
    DbError failure;
    auto fail = [&](const DbError& err) {
        // An error without a code is replaced by a generic write error, so a failure never reads
        // as ok.
        failure = err.ok() ? DbError{-1, QStringLiteral("Ошибка записи.")} : err;
    };
    {
        // Every write below happens inside this block, and commit is called only when every step
        // has succeeded.
        Transaction tx(gDatabase.get());
        std::unique_ptr<Recordset> target =
            tx.active() ? gDatabase->openTable(QStringLiteral("SPNAGR"), QStringLiteral("0 = 1"))
                        : nullptr;
        if (!target) fail(gDatabase->lastError());
        // The heads get their own key as IDNN before any copy is added.
        if (failure.ok() && !plan.newLinkHeads.isEmpty() &&
            !gDatabase->execute(QStringLiteral("UPDATE SPNAGR SET IDNN = SPNAGR.IDN WHERE "
                                               "SPNAGR.IDN IN (") +
                                    SqlPlaceholders(plan.newLinkHeads.size()) + QLatin1Char(')'),
                                KeyParams(plan.newLinkHeads)))
            fail(gDatabase->lastError());
        for (const NagrCopyRow& row : plan.rows) {
            // Stops at the first failure.
            if (!failure.ok()) break;
            // The copy of the source with the other group or subgroup and the link; the
            // new key comes from the database.
            if (!target->addNew()) {
                fail(target->error());
                break;
            }
            for (const auto& [name, value] : plan.sources.value(row.source)) {
                const QString upper = name.toUpper();
                if (upper == QLatin1String("IDN")) continue;
                // The row's field takes the target group or subgroup, and IDNN takes row.link.
                // Without linking the link is 0, so copies store IDNN 0 even when their source was
                // linked.
                const QVariant v = upper == row.field               ? QVariant(row.value)
                                   : upper == QLatin1String("IDNN") ? QVariant(row.link)
                                                                    : value;
                if (!target->setValue(name, v)) {
                    // The pending record is cancelled before the error is reported.
                    target->cancelUpdate();
                    fail(target->error());
                    break;
                }
            }
            if (failure.ok() && !target->update()) fail(target->error());
        }
        if (failure.ok() && !tx.commit()) fail(gDatabase->lastError());
    }
    // error is written only on failure and left untouched on success.
    if (!failure.ok() && error) *error = failure;
    return failure.ok();
}
