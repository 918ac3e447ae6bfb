// Linking teaching loads that are taught together (one classroom, one time) and
// taking loads out of their link again.

#include <QTreeWidget>

#include "db/DataAccess.h"
#include "db/SchoolTerms.h"
#include "db/SharedState.h"
#include "directories/frmSPRAV.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"

namespace {

struct Selected {
    qint64 key;
    qint64 link;
};

QString placeholders(int n) {
    QStringList marks;
    for (int i = 0; i < n; ++i) marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

int linkSize(qint64 link) {
    return GetRecordCount(QStringLiteral("SELECT SPNAGR.IDN FROM SPNAGR WHERE SPNAGR.IDNN = ?"),
                          {link});
}

// Whether any of the loads, or any load of their links, has lessons: one query.
bool anyLessons(const QList<Selected>& rows) {
    QVariantList keys;
    QVariantList links;
    for (const Selected& r : rows) {
        keys << r.key;
        if (r.link > 0 && !links.contains(QVariant(r.link))) links << r.link;
    }
    QString sql = QStringLiteral("SELECT Count(*) AS N FROM UROKI WHERE UROKI.IDN IN (") +
                  placeholders(int(keys.size())) + QLatin1Char(')');
    if (!links.isEmpty())
        sql += QStringLiteral(
                   " OR UROKI.IDN IN (SELECT SPNAGR.IDN FROM SPNAGR WHERE "
                   "SPNAGR.IDNN IN (") +
               placeholders(int(links.size())) + QStringLiteral("))");
    return ValKey(GetFieldValue(sql, QStringLiteral("N"), keys + links)) > 0;
}

bool isEmptyValue(const QVariant& v) {
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// Whether a load may join the reference load's link: the same classroom type,
// classroom, hours, period and flags (and number of lessons when the reference's
// hours are not calculated). A field the table lacks is not compared; a date or flag
// missing on one side is no difference.
bool sameParameters(const Recordset& ref, const Recordset& load) {
    auto hasBoth = [&](const char* f) {
        return ref.fieldIndex(QString::fromLatin1(f)) >= 0 &&
               load.fieldIndex(QString::fromLatin1(f)) >= 0;
    };
    auto number = [](const QVariant& v) { return ValZero(v); };
    QList<const char*> numbers{"IDT", "IDA", "CHSEM"};
    if (hasBoth("NO_CALC") && ref.value(QStringLiteral("NO_CALC")).toBool()) numbers << "CH";
    for (const char* f : numbers) {
        if (!hasBoth(f)) continue;
        const QString name = QString::fromLatin1(f);
        if (number(ref.value(name)) != number(load.value(name))) return false;
    }
    for (const char* f : {"DATNN", "DATKK", "NO_CALC", "PO_ZAM", "PRAKT", "WITHD"}) {
        if (!hasBoth(f)) continue;
        const QString name = QString::fromLatin1(f);
        const QVariant a = ref.value(name);
        const QVariant b = load.value(name);
        if (isEmptyValue(a) || isEmptyValue(b)) continue;
        if (a != b) return false;
    }
    return true;
}

std::unique_ptr<Recordset> readLoad(qint64 key) {
    std::unique_ptr<Recordset> rs = gDatabase->openRecordset(
        QStringLiteral("SELECT * FROM SPNAGR WHERE SPNAGR.IDN = ?"), {key});
    if (rs && rs->eof()) rs.reset();
    return rs;
}

}  // namespace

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
    QList<Selected> rows;
    qint64 firstLink = 0;
    bool twoLinks = false;
    bool allLinked = true;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (!item->isSelected()) continue;
        const Selected r{ValKey(item->text(keyColumn).trimmed()),
                         ValKey(item->text(keyColumn - 1).trimmed())};
        rows << r;
        if (r.link > 0 && firstLink == 0) firstLink = r.link;
        if (r.link <= 0) allLinked = false;
    }
    for (const Selected& r : rows)
        if (r.link != 0 && r.link != firstLink) twoLinks = true;
    const int selected = int(rows.size());
    const qint64 firstKey = rows.isEmpty() ? 0 : rows.first().key;

    bool linkMode = true;
    const int question = vbYesNo | vbQuestion | vbDefaultButton2;
    if (selected == 0 || (selected == 1 && firstLink == 0)) {
        MsgBox(
            QStringLiteral("Выделите строки, которые необходимо связать, либо одну или несколько "
                           "ранее связанных строк, которые нужно рассоединить."),
            vbExclamation);
        cancel();
        return;
    } else if (selected == 1) {
        linkMode = false;
        if (MsgBox(QStringLiteral("Отсоединить нагрузку от связанных нагрузок?"), question) !=
            vbYes)
            return cancel();
    } else if (allLinked && !twoLinks) {
        linkMode = false;
        const QString verb = linkSize(firstLink) > selected ? QStringLiteral("Отсоединить")
                                                            : QStringLiteral("Рассоединить");
        if (MsgBox(verb + QStringLiteral(" связанные нагрузки?"), question) != vbYes)
            return cancel();
    } else {
        if (MsgBox(QStringLiteral("Связать выделенные нагрузки?"), question) != vbYes)
            return cancel();
        if (twoLinks &&
            MsgBox(QStringLiteral("Выделено несколько связанных в разные связи нагрузок. Связать "
                                  "воедино?"),
                   vbYesNo | vbExclamation | vbDefaultButton2) != vbYes)
            return cancel();
    }

    if (anyLessons(rows) &&
        MsgBox(QStringLiteral("По выделенным нагрузкам имеются назначенные ") +
                   ApplySchoolTerms(QStringLiteral("занятия")) +
                   QStringLiteral(" (см. Журнал занятий). ") +
                   (linkMode ? QStringLiteral("Связывание") : QStringLiteral("Рассоединение")) +
                   QStringLiteral(" нагрузок может привести к нежелательным последствиям, "
                                  "например, к неправильному подсчету количества выполненных "
                                  "часов. Рекомендуется в справочнике нагрузки создать "
                                  "дополнительные аналогичные нагрузки с другими параметрами "
                                  "связывания. Продолжить?"),
               vbYesNo | vbExclamation | vbDefaultButton2) != vbYes)
        return cancel();

    const qint64 target = firstLink > 0 ? firstLink : firstKey;
    if (linkMode) {
        std::unique_ptr<Recordset> reference = readLoad(firstKey);
        for (const Selected& r : rows) {
            std::unique_ptr<Recordset> load = readLoad(r.key);
            if (!reference || !load || sameParameters(*reference, *load)) continue;
            MsgBox(QStringLiteral("Связывание не выполнено, так как связываемые нагрузки должны "
                                  "иметь одинаковые параметры (количество часов, период "
                                  "выполнения и др.), за исключением параметров: ") +
                       ApplySchoolTerms(
                           QStringLiteral("преподаватель, группа, подгруппа, дисциплина.")) +
                       QStringLiteral(" Занятия всех связанных нагрузок проводятся в одной "
                                      "аудитории в одно и то же время."),
                   vbExclamation);
            return cancel();
        }
    }

    // All the changes of one command are stored together or not at all.
    bool ok = false;
    DbError err;
    {
        Transaction tx(gDatabase.get());
        ok = tx.active();
        if (linkMode) {
            for (const Selected& r : rows) {
                if (!ok) break;
                if (r.link > 0 && r.link != target)
                    ok = gDatabase->execute(
                        QStringLiteral("UPDATE SPNAGR SET IDNN = ? WHERE SPNAGR.IDNN = ?"),
                        {target, r.link});
                else if (r.link == 0)
                    ok = gDatabase->execute(
                        QStringLiteral("UPDATE SPNAGR SET IDNN = ? WHERE SPNAGR.IDN = ?"),
                        {target, r.key});
            }
        } else {
            for (const Selected& r : rows) {
                if (!ok) break;
                if (r.key > 0)
                    ok = gDatabase->execute(
                        QStringLiteral("UPDATE SPNAGR SET IDNN = 0 WHERE SPNAGR.IDN = ?"), {r.key});
            }
            // A link left with a single load is no link.
            if (ok && linkSize(firstLink) == 1)
                ok = gDatabase->execute(
                    QStringLiteral("UPDATE SPNAGR SET IDNN = 0 WHERE SPNAGR.IDNN = ?"),
                    {firstLink});
        }
        if (ok) ok = tx.commit();
        if (!ok) err = gDatabase->lastError();
    }
    if (!ok) {
        MsgBox(UnexpectedErrorText(err), vbCritical);
        return cancel();
    }

    if (linkMode)
        ShowStatus(QStringLiteral("Связано нагрузок: ") + QString::number(linkSize(target)));
    else
        ShowStatus(QStringLiteral("Рассоединено нагрузок: ") + QString::number(selected));
    ref();
    list->setFocus();
}
