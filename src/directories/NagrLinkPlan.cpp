/*
 * Decides, from the loads selected in a list, whether to refuse, link them into one link or take
 * them out of their link, and writes that decision to SPNAGR. PlanNagrLink only reads: it sorts
 * the selection by link number, picks a mode and its questions, counts lessons of the loads and
 * their links, and for linking compares each load's row with the first one. ApplyNagrLink then
 * writes the plan's lists in one transaction; a Refused plan writes nothing. Both go through the
 * shared gDatabase, and the plan must be computed before it is applied.
 */
#include "directories/NagrLinkPlan.h"

#include <QHash>
#include <QVariantList>
#include <memory>

#include "db/DataAccess.h"
#include "db/SchoolTerms.h"
#include "db/SharedState.h"
#include "platform/Prompt.h"

namespace {

// Invalid, null or empty-string values count as empty, so a date or flag missing on one side is
// not a difference.
bool isEmptyValue(const QVariant& v) {
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// The values of one load, by upper-case field name.
using LoadValues = QHash<QString, QVariant>;

// Whether a load may join the reference load's link: the same classroom type,
// classroom, hours, period and flags (and number of lessons when the reference's
// hours are not calculated). A field the table lacks is not compared; a date or flag
// missing on one side is no difference.
bool sameParameters(const LoadValues& ref, const LoadValues& load) {
    // A column is compared only when both rows carry it, so a table without a field never causes a
    // refusal.
    auto hasBoth = [&](const QString& f) { return ref.contains(f) && load.contains(f); };
    // The numeric fields are compared through ValZero on both sides rather than as raw variants.
    QList<const char*> numbers{"IDT", "IDA", "CHSEM"};
    const QString noCalc = QStringLiteral("NO_CALC");
    // CH joins the compared fields only when the reference has NO_CALC set: with reference CH 36
    // and load CH 34 the loads differ; without NO_CALC the same CH values are ignored.
    if (hasBoth(noCalc) && ref.value(noCalc).toBool()) numbers << "CH";
    for (const char* f : numbers) {
        const QString name = QString::fromLatin1(f);
        if (!hasBoth(name)) continue;
        if (ValZero(ref.value(name)) != ValZero(load.value(name))) return false;
    }
    // Dates and flags are compared as raw variants. NO_CALC is compared here too, so a reference
    // with NO_CALC set refuses a load without it unless one side is empty.
    for (const char* f : {"DATNN", "DATKK", "NO_CALC", "PO_ZAM", "PRAKT", "WITHD"}) {
        const QString name = QString::fromLatin1(f);
        if (!hasBoth(name)) continue;
        const QVariant a = ref.value(name);
        const QVariant b = load.value(name);
        if (isEmptyValue(a) || isEmptyValue(b)) continue;
        if (a != b) return false;
    }
    return true;
}

// Both kinds of question are Yes/No with the second button as the default; they differ only in
// their icon.
const int kQuestion = vbYesNo | vbQuestion | vbDefaultButton2;
const int kWarning = vbYesNo | vbExclamation | vbDefaultButton2;

}  // namespace

// Counts the SPNAGR rows whose link number IDNN equals `link`.
int NagrLinkSize(qint64 link) {
    return GetRecordCount(QStringLiteral("SELECT SPNAGR.IDN FROM SPNAGR WHERE SPNAGR.IDNN = ?"),
                          {link});
}

// firstLink is the first positive link in list order; allLinked fails on any row with link 0 or
// less; twoLinks is set by any nonzero link other than firstLink. With links 0, 7, 9: firstLink 7,
// allLinked false, twoLinks true, so the loads are linked after the merge warning.
NagrLinkPlan PlanNagrLink(const QList<LoadSelection>& rows) {
    NagrLinkPlan plan;
    plan.selected = int(rows.size());
    qint64 firstLink = 0;
    bool allLinked = true;
    for (const LoadSelection& r : rows) {
        if (r.link > 0 && firstLink == 0) firstLink = r.link;
        if (r.link <= 0) allLinked = false;
    }
    bool twoLinks = false;
    for (const LoadSelection& r : rows)
        if (r.link != 0 && r.link != firstLink) twoLinks = true;
    const int selected = plan.selected;
    // The first row's key becomes the link number when no selected row is linked yet.
    const qint64 firstKey = rows.isEmpty() ? 0 : rows.first().key;

    // A refusal is marked with true, unlike the questions, and ends the plan in Refused mode. The
    // lambda's return value is returned from PlanNagrLink itself.
    auto refuse = [&](const QString& text) {
        plan.prompts << CommandPrompt{text, vbExclamation, true};
        plan.mode = NagrLinkPlan::Refused;
        return plan;
    };
    // The fallback error covers a failed read after which the database reports no error. The
    // prompts are cleared so that nothing is asked.
    auto failed = [&] {
        plan.error = gDatabase->lastError();
        if (plan.error.ok()) plan.error = {-1, QStringLiteral("Ошибка чтения.")};
        plan.mode = NagrLinkPlan::Refused;
        plan.prompts.clear();
        return plan;
    };
    // Without a database the plan stays Refused with no prompts and no error.
    if (!gDatabase) return plan;

    // An empty selection, or a single row that belongs to no link, has nothing to link or unlink.
    if (selected == 0 || (selected == 1 && firstLink == 0))
        return refuse(
            QStringLiteral("Выделите строки, которые необходимо связать, либо одну или несколько "
                           "ранее связанных строк, которые нужно рассоединить."));
    // A single linked row leaves its link alone.
    if (selected == 1) {
        plan.mode = NagrLinkPlan::Unlink;
        plan.prompts << CommandPrompt{QStringLiteral("Отсоединить нагрузку от связанных нагрузок?"),
                                      kQuestion, false};
    } else if (allLinked && !twoLinks) {
        // Several rows that all share one link are unlinked; the link's full size picks the
        // wording.
        plan.mode = NagrLinkPlan::Unlink;
        const QVariant size = gDatabase->scalar(
            QStringLiteral("SELECT Count(*) FROM SPNAGR WHERE SPNAGR.IDNN = ?"), {firstLink});
        if (!gDatabase->lastError().ok()) return failed();
        // If the link has more loads than are selected, for example 5 against 2, only those loads
        // leave and the first verb is used. Otherwise the whole link is taken apart and the second
        // verb is used.
        const QString verb = ValKey(size) > selected ? QStringLiteral("Отсоединить")
                                                     : QStringLiteral("Рассоединить");
        plan.prompts << CommandPrompt{verb + QStringLiteral(" связанные нагрузки?"), kQuestion,
                                      false};
    } else {
        // Any other mix is linked: unlinked rows together with linked ones, or rows from several
        // links.
        plan.mode = NagrLinkPlan::Link;
        plan.prompts << CommandPrompt{QStringLiteral("Связать выделенные нагрузки?"), kQuestion,
                                      false};
        if (twoLinks)
            plan.prompts << CommandPrompt{
                QStringLiteral("Выделено несколько связанных в разные связи нагрузок. Связать "
                               "воедино?"),
                kWarning, false};
    }
    const bool linkMode = plan.mode == NagrLinkPlan::Link;

    // Whether any of the loads, or any load of their links, has lessons: one query.
    QList<qint64> keys;
    // The links are kept distinct and positive, so each appears once in the IN list.
    QList<qint64> links;
    for (const LoadSelection& r : rows) {
        keys << r.key;
        if (r.link > 0 && !links.contains(r.link)) links << r.link;
    }
    // One count covers the lessons of the selected loads and of every load in their links.
    QString sql = QStringLiteral("SELECT Count(*) FROM UROKI WHERE UROKI.IDN IN (") +
                  SqlPlaceholders(keys.size()) + QLatin1Char(')');
    if (!links.isEmpty())
        sql += QStringLiteral(
                   " OR UROKI.IDN IN (SELECT SPNAGR.IDN FROM SPNAGR WHERE SPNAGR.IDNN IN (") +
               SqlPlaceholders(links.size()) + QStringLiteral("))");
    // The parameters follow the placeholder order: keys first, then links.
    const QVariant lessons = gDatabase->scalar(sql, KeyParams(keys) + KeyParams(links));
    if (!gDatabase->lastError().ok()) return failed();
    // Lessons only add a warning; the command may still go on.
    if (ValKey(lessons) > 0)
        plan.prompts << CommandPrompt{
            QStringLiteral("По выделенным нагрузкам имеются назначенные ") +
                ApplySchoolTerms(QStringLiteral("занятия")) +
                QStringLiteral(" (см. Журнал занятий). ") +
                (linkMode ? QStringLiteral("Связывание") : QStringLiteral("Рассоединение")) +
                QStringLiteral(" нагрузок может привести к нежелательным последствиям, "
                               "например, к неправильному подсчету количества выполненных "
                               "часов. Рекомендуется в справочнике нагрузки создать "
                               "дополнительные аналогичные нагрузки с другими параметрами "
                               "связывания. Продолжить?"),
            kWarning, false};

    // When no row is linked, the link is numbered by its first load. For keys 12 and 15, both
    // unlinked, the target is 12.
    plan.target = firstLink > 0 ? firstLink : firstKey;
    // In Unlink mode every selected row is in firstLink, so that link is the one left behind. Rows
    // without a positive key are not written.
    if (!linkMode) {
        plan.leftLink = firstLink;
        for (const LoadSelection& r : rows)
            if (r.key > 0) plan.leavingLoads << r.key;
        return plan;
    }

    // The loads to link must agree with the first one: their rows in one query.
    std::unique_ptr<Recordset> loads =
        gDatabase->openRecordset(QStringLiteral("SELECT * FROM SPNAGR WHERE SPNAGR.IDN IN (") +
                                     SqlPlaceholders(keys.size()) + QLatin1Char(')'),
                                 KeyParams(keys));
    // A recordset that cannot be opened stops the plan with an error rather than skipping the
    // comparison.
    if (!loads) return failed();
    // Field names are upper-cased so that the lookups by "IDT", "CH" and the rest do not depend on
    // the case the driver reports.
    QHash<qint64, LoadValues> values;
    for (; !loads->eof(); loads->moveNext()) {
        LoadValues v;
        for (int f = 0; f < loads->fieldCount(); ++f)
            v.insert(loads->fieldName(f).toUpper(), loads->value(f));
        values.insert(ValKey(v.value(QStringLiteral("IDN"))), v);
    }
    // The first row's load is the reference. If it, or a row's own load, was not read back, that
    // row is not compared.
    const auto reference = values.constFind(firstKey);
    for (const LoadSelection& r : rows) {
        const auto load = values.constFind(r.key);
        if (reference == values.constEnd() || load == values.constEnd() ||
            sameParameters(*reference, *load))
            continue;
        // The first mismatch refuses the whole link. The questions already gathered stay, and the
        // refusal comes last.
        return refuse(
            QStringLiteral("Связывание не выполнено, так как связываемые нагрузки "
                           "должны иметь одинаковые параметры (количество часов, "
                           "период выполнения и др.), за исключением параметров: ") +
            ApplySchoolTerms(QStringLiteral("преподаватель, группа, подгруппа, дисциплина.")) +
            QStringLiteral(" Занятия всех связанных нагрузок проводятся в одной "
                           "аудитории в одно и то же время."));
    }
    // Other links move over whole; loads already in the target link are left out. For rows (12,
    // link 7), (15, link 9) and (20, no link): target 7, mergedLinks [9], joiningLoads [20].
    for (const LoadSelection& r : rows) {
        if (r.link > 0 && r.link != plan.target && !plan.mergedLinks.contains(r.link))
            plan.mergedLinks << r.link;
        else if (r.link == 0 && !plan.joiningLoads.contains(r.key))
            plan.joiningLoads << r.key;
    }
    return plan;
}

// A Refused plan, or a missing database, returns false without setting `error`.
bool ApplyNagrLink(const NagrLinkPlan& plan, DbError* error) {
    if (plan.mode == NagrLinkPlan::Refused || !gDatabase) return false;
    bool ok = false;
    {
        // The inner block ends the transaction's lifetime before the function returns.
        Transaction tx(gDatabase.get());
        ok = tx.active();
        if (plan.mode == NagrLinkPlan::Link) {
            // Every load of a merged link moves, including loads that were not selected.
            if (ok && !plan.mergedLinks.isEmpty())
                ok = gDatabase->execute(
                    QStringLiteral("UPDATE SPNAGR SET IDNN = ? WHERE SPNAGR.IDNN IN (") +
                        SqlPlaceholders(plan.mergedLinks.size()) + QLatin1Char(')'),
                    QVariantList{plan.target} + KeyParams(plan.mergedLinks));
            // Each unlinked load is given the target link number.
            if (ok && !plan.joiningLoads.isEmpty())
                ok = gDatabase->execute(
                    QStringLiteral("UPDATE SPNAGR SET IDNN = ? WHERE SPNAGR.IDN IN (") +
                        SqlPlaceholders(plan.joiningLoads.size()) + QLatin1Char(')'),
                    QVariantList{plan.target} + KeyParams(plan.joiningLoads));
        } else {
            // The leaving loads get link number 0.
            if (ok && !plan.leavingLoads.isEmpty())
                ok = gDatabase->execute(
                    QStringLiteral("UPDATE SPNAGR SET IDNN = 0 WHERE SPNAGR.IDN IN (") +
                        SqlPlaceholders(plan.leavingLoads.size()) + QLatin1Char(')'),
                    KeyParams(plan.leavingLoads));
            // A link left with a single load is no link.
            if (ok && plan.leftLink > 0)
                ok = gDatabase->execute(
                    QStringLiteral("UPDATE SPNAGR SET IDNN = 0 WHERE SPNAGR.IDNN = ? AND "
                                   "(SELECT Count(*) FROM SPNAGR WHERE SPNAGR.IDNN = ?) = 1"),
                    {plan.leftLink, plan.leftLink});
        }
        // The transaction is committed only when every statement succeeded.
        if (ok) ok = tx.commit();
        // The error is read only on failure, and `error` may be null.
        if (!ok && error) *error = gDatabase->lastError();
    }
    return ok;
}
